// Boolean fields: per-bit and shared change signals, the all-on/all-off test, rotations,
// overwriting from a number, the passive interface, reset and hot-seat saves.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/BooleanField.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::TestEngine;
using gltest::Watch;
using Lines = std::vector<std::string>;

// Every signal of an n-bit field that a change or a query can fire.
Lines FieldSignals(int n) {
    // The numbered names count from 1, while the plain turnOn and turnOff carry a bit number that
    // counts from 0. Bit 2 therefore appears twice in the expected lists, as "turnOn3" and as
    // "turnOn 2".
    Lines names;
    for (const char* base : {"turnOn", "turnOff", "changed", "value"})
        for (int k = 1; k <= n; ++k)
            names.push_back(base + std::to_string(k));
    for (const char* single : {"turnOn", "turnOff", "allTurnedOn", "allTurnedOff", "intValue"})
        names.push_back(single);
    return names;
}

// The event log is reached through free functions and does not belong to an engine, so it can
// outlive the engine of one test. It is emptied before and after the test body for that reason.
class BooleanFieldTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }
    void TearDown() override { ClearEvents(); }

    // Stores the bits before attaching the probes, so the log starts with what the test itself
    // triggers. The bits are passed on unmasked, which AllTestCountsBitsAboveTheLength relies on.
    // A probe can be found again under its bare signal name, such as "turnOn1".
    BooleanField* MakeField(int n, int bits, const std::string& id = "f") {
        auto* field = engine.Make<BooleanField>(id, "", n);
        field->SetField(bits);
        Watch(engine, field, FieldSignals(n));
        return field;
    }

    TestEngine engine;
};

TEST_F(BooleanFieldTest, DescriptorsPinTheVocabulary) {
    gltest::ClassVocabulary base;
    base.name = "BooleanFieldBase";
    EXPECT_TRUE(gltest::MatchesVocabulary(*BooleanFieldBase::GetDescStatic(), base));

    gltest::ClassVocabulary field;
    field.name = "BooleanField";
    field.multiSizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 20};
    field.properties = {{"Field", "int", 2}, {"skipHotseat", "bool", 2}};
    field.slots = gltest::MemberArray("setOn", 20, 1, "void");
    gltest::Append(field.slots, gltest::MemberArray("setOff", 20, 1, "void"));
    gltest::Append(field.slots, gltest::MemberArray("get", 20, 1, "void"));
    // setOn, setOff and get exist in two forms: numbered slots without an argument, counted from
    // 1, and one slot that takes the bit number, counted from 0. setOn3 and setOn with 2 reach the
    // same bit.
    gltest::Append(field.slots, {{"setAllOn", "void"},
                                 {"setAllOff", "void"},
                                 {"setAll", "bool"},
                                 {"shiftUp", "void"},
                                 {"shiftDown", "void"},
                                 {"setOn", "Qo::s64"},
                                 {"setOff", "Qo::s64"},
                                 {"invert", "Qo::s64"},
                                 {"get", "Qo::s64"},
                                 {"getIntValue", "void"},
                                 {"setIntValue", "Qo::s64"}});
    field.signals = gltest::MemberArray("turnOn", 20, 1, "void");
    gltest::Append(field.signals, gltest::MemberArray("turnOff", 20, 1, "void"));
    gltest::Append(field.signals, gltest::MemberArray("changed", 20, 1, "bool"));
    gltest::Append(field.signals, gltest::MemberArray("value", 20, 1, "bool"));
    gltest::Append(field.signals, {{"turnOn", "Qo::s64"},
                                   {"turnOff", "Qo::s64"},
                                   {"allTurnedOn", "void"},
                                   {"allTurnedOff", "void"},
                                   {"intValue", "Qo::s64"}});
    EXPECT_TRUE(gltest::MatchesVocabulary(*BooleanField::GetDescStatic(), field));
    EXPECT_EQ(BooleanField::SignalturnOnsIndex(), 0);
    // The four arrays of 20 take the indices in order: turnOn from 0, turnOff from 20, changed
    // from 40, value from 60. The single signals follow from 80, which puts intValue, the fifth of
    // them, at 84.
    EXPECT_EQ(BooleanField::SignalvaluesIndex(), 60);
    EXPECT_EQ(BooleanField::SignalintValueIndex(), 84);

    gltest::ClassVocabulary passive;
    passive.name = "BooleanFieldPassiveInterface";
    passive.multiSizes = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 20};
    passive.properties = {{"field", "BooleanFieldBase", 2}};
    passive.slots = {{"get", "Qo::s64"}};
    passive.signals = gltest::MemberArray("value", 18, 1, "bool");
    EXPECT_TRUE(gltest::MatchesVocabulary(*BooleanFieldPassiveInterface::GetDescStatic(), passive));
    EXPECT_EQ(BooleanFieldPassiveInterface::SignalvaluesIndex(), 0);
}

TEST_F(BooleanFieldTest, ThirdCommonListHoldsTheFieldsAfterTheCircularRandomSwitches) {
    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects3Registrars(count);
    const Lines order = {"CircularRandomSwitchBase",
                         "CircularRandomSwitchVOID",
                         "CircularRandomSwitchINT",
                         "BooleanFieldBase",
                         "SemiAutomaticCircularSwitchControllOverABooleanField",
                         "BooleanField",
                         "BooleanFieldPassiveInterface"};
    // Collects the known names in list order. Other registrars in between do not matter, but a
    // missing, swapped or doubled name makes the two lists differ.
    Lines listed;
    for (int i = 0; i < count; ++i)
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    EXPECT_EQ(listed, order);
}

TEST_F(BooleanFieldTest, SizesAboveTwentyAreClampedAtCreation) {
    EXPECT_EQ(engine.Make<BooleanField>("big", "", 25)->GetLength(), 20);
    EXPECT_EQ(engine.Make<BooleanFieldPassiveInterface>("p", "", 300)->size, 20);
    // Here the size comes from the digits at the end of the class name: 32 is asked for and 20 is
    // given.
    GLTarget* named = GLTarget::Create(&engine, GLStr::Ref("BooleanField32"), GLStr::Ref("named"), true);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->size, 20);
}

TEST_F(BooleanFieldTest, SettingABitFiresItsSignalsThenTheAllTestOnlyOnAChange) {
    auto* field = MakeField(8, 0xFB); // bit 2 is the only one off
    Slot(field, "setOn3");
    // The numbered signal comes first, then the shared one with the bit number, then changed with
    // the new state. The all-test comes last; 0xFB plus bit 2 is 0xFF, so it reports all eight
    // bits on.
    EXPECT_EQ(Events(), Lines({"turnOn3", "turnOn 2", "changed3 true", "allTurnedOn"}));
    EXPECT_EQ(field->GetField(), 0xFF);
    ClearEvents();
    // The bit is already on, so neither its signals nor the all-test run. setIntValue behaves
    // differently in this case.
    Slot(field, "setOn3");
    EXPECT_EQ(Events(), Lines());

    // SetField stores the word silently. The next setOn3 makes it 0x05, two bits of eight, so the
    // all-test has nothing to report.
    field->SetField(0x01);
    Slot(field, "setOn3");
    EXPECT_EQ(Events(), Lines({"turnOn3", "turnOn 2", "changed3 true"}));
    ClearEvents();
    Slot(field, "setOff", 0ll);
    Slot(field, "setOff3");
    EXPECT_EQ(Events(), Lines({"turnOff1", "turnOff 0", "changed1 false", "turnOff3", "turnOff 2",
                               "changed3 false", "allTurnedOff"}));
}

TEST_F(BooleanFieldTest, IndicesOutsideTheLengthDoNothing) {
    auto* field = MakeField(8, 0x0F);
    struct Case {
        const char* slot;
        long long argument;
    };
    // -1 and 8 are the nearest numbers outside the range, and 32 is past the last bit of an int.
    // 1ll << 32 has zeros in its low 32 bits: an index narrowed before the range test would make
    // invert flip bit 0 and turn 0x0F into 0x0E.
    const Case cases[] = {{"setOn", -1}, {"setOn", 8}, {"setOff", -1}, {"setOff", 8}, {"invert", -1},
                          {"invert", 8}, {"get", -1},  {"get", 8},     {"setOn", 32}, {"invert", 1ll << 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + std::to_string(c.argument));
        Slot(field, c.slot, c.argument);
        EXPECT_EQ(Events(), Lines());
        EXPECT_EQ(field->GetField(), 0x0F);
    }
    // The numbered slots exist up to 20 whatever the length, so they need the range test too.
    // setOn9 means bit 8, the first one outside.
    for (const char* slot : {"setOn15", "setOff15", "get15", "setOn9", "setOff20"}) {
        SCOPED_TRACE(slot);
        Slot(field, slot);
        EXPECT_EQ(Events(), Lines());
        EXPECT_EQ(field->GetField(), 0x0F);
    }
}

TEST_F(BooleanFieldTest, InvertTwiceRestoresTheBitAndFiresBothSequences) {
    auto* field = MakeField(4, 0x02);
    Slot(field, "invert", 3ll);
    Slot(field, "invert", 3ll);
    EXPECT_EQ(Events(),
              Lines({"turnOn4", "turnOn 3", "changed4 true", "turnOff4", "turnOff 3", "changed4 false"}));
    EXPECT_EQ(field->GetField(), 0x02);
}

TEST_F(BooleanFieldTest, GetReportsTheBitThroughItsValueSignal) {
    auto* field = MakeField(8, 0x09);
    Slot(field, "get", 3ll);
    Slot(field, "get2");
    Slot(field, "get1");
    Slot(field, "getIntValue");
    EXPECT_EQ(Events(), Lines({"value4 true", "value2 false", "value1 true", "intValue 9"}));
    ClearEvents();
    // The whole word, sign-extended, bits above the length included.
    field->SetField(-1);
    Slot(field, "getIntValue");
    EXPECT_EQ(Events(), Lines({"intValue -1"}));
}

TEST_F(BooleanFieldTest, SetAllChangesBitsInAscendingOrderThenRunsTheAllTestOnce) {
    // A row holds the word before, the slot to call, the complete log and the word after. An empty
    // log also states that the all-test is skipped when no bit changes.
    struct Case {
        const char* name;
        int before;
        std::function<void(BooleanField*)> call;
        Lines expected;
        int after;
    };
    const std::vector<Case> cases = {
        {"setAllOn with bits 1 and 3 off",
         0x5,
         [](BooleanField* f) { Slot(f, "setAllOn"); },
         {"turnOn2", "turnOn 1", "changed2 true", "turnOn4", "turnOn 3", "changed4 true", "allTurnedOn"},
         0xF},
        {"setAllOn on an all-on field", 0xF, [](BooleanField* f) { Slot(f, "setAllOn"); }, {}, 0xF},
        {"setAllOff",
         0x9,
         [](BooleanField* f) { Slot(f, "setAllOff"); },
         {"turnOff1", "turnOff 0", "changed1 false", "turnOff4", "turnOff 3", "changed4 false",
          "allTurnedOff"},
         0x0},
        {"setAllOff on an all-off field", 0x0, [](BooleanField* f) { Slot(f, "setAllOff"); }, {}, 0x0},
        {"setAll true",
         0xE,
         [](BooleanField* f) { Slot(f, "setAll", true); },
         {"turnOn1", "turnOn 0", "changed1 true", "allTurnedOn"},
         0xF},
        {"setAll false",
         0x8,
         [](BooleanField* f) { Slot(f, "setAll", false); },
         {"turnOff4", "turnOff 3", "changed4 false", "allTurnedOff"},
         0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine local;
        auto* field = local.Make<BooleanField>("f", "", 4);
        field->SetField(c.before);
        Watch(local, field, FieldSignals(4));
        c.call(field);
        EXPECT_EQ(Events(), c.expected);
        EXPECT_EQ(field->GetField(), c.after);
        ClearEvents();
    }
}

TEST_F(BooleanFieldTest, SetIntValueOverwritesTheLowBitsAndAlwaysRunsTheAllTest) {
    auto* field = MakeField(8, 0);
    // Equal bits: no bit signal, but the all-test still runs.
    Slot(field, "setIntValue", 0ll);
    EXPECT_EQ(Events(), Lines({"allTurnedOff"}));
    ClearEvents();
    // Bits at or above the length and above 32 bits are ignored.
    Slot(field, "setIntValue", (long long)0x1000000F05ll);
    // The low eight bits of 0x1000000F05 are 0x05, so bits 0 and 2 go on. The all-test runs but
    // reports nothing with two of eight bits set.
    EXPECT_EQ(Events(),
              Lines({"turnOn1", "turnOn 0", "changed1 true", "turnOn3", "turnOn 2", "changed3 true"}));
    EXPECT_EQ(field->GetField(), 0x05);
    ClearEvents();
    // From 0x05 to 0x0E, bit 0 goes off, bits 1 and 3 go on, and bit 2 is equal and stays quiet.
    // The signals follow the bit order, mixing offs and ons.
    Slot(field, "setIntValue", 0x0Ell);
    EXPECT_EQ(Events(), Lines({"turnOff1", "turnOff 0", "changed1 false", "turnOn2", "turnOn 1",
                               "changed2 true", "turnOn4", "turnOn 3", "changed4 true"}));
    ClearEvents();
    Slot(field, "setIntValue", 0xFFll);
    EXPECT_EQ(Events().back(), "allTurnedOn");
}

TEST_F(BooleanFieldTest, ShiftsRotateWithinTheLengthInTheirOwnOrder) {
    // Up moves a bit to the next higher number and wraps the top one round, so 1000 becomes 0001.
    // It reports from the top bit down, while shiftDown wraps the other way and reports from bit 0
    // up.
    auto* field = MakeField(4, 0x8);
    Slot(field, "shiftUp");
    EXPECT_EQ(Events(),
              Lines({"turnOff4", "turnOff 3", "changed4 false", "turnOn1", "turnOn 0", "changed1 true"}));
    EXPECT_EQ(field->GetField(), 0x1);
    ClearEvents();
    Slot(field, "shiftDown");
    EXPECT_EQ(Events(),
              Lines({"turnOff1", "turnOff 0", "changed1 false", "turnOn4", "turnOn 3", "changed4 true"}));
    EXPECT_EQ(field->GetField(), 0x8);
    ClearEvents();
    // 0110 becomes 1100. Bit 2 is on before and after, because bit 1 moves into it, so just bits 3
    // and 1 are reported.
    field->SetField(0x6);
    Slot(field, "shiftUp");
    EXPECT_EQ(Events(),
              Lines({"turnOn4", "turnOn 3", "changed4 true", "turnOff2", "turnOff 1", "changed2 false"}));
    EXPECT_EQ(field->GetField(), 0xC);
}

TEST_F(BooleanFieldTest, ShiftsOfUniformOrOneBitFieldsFireNothing) {
    struct Case {
        int size;
        int bits;
    };
    // A word of equal bits, or a single bit, rotates into itself. Even where all bits are on or
    // off, the all-test gives no signal.
    for (const Case c : {Case{4, 0x0}, Case{4, 0xF}, Case{1, 0x1}, Case{1, 0x0}, Case{20, 0xFFFFF}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bits " + std::to_string(c.bits));
        TestEngine local;
        auto* field = local.Make<BooleanField>("f", "", c.size);
        field->SetField(c.bits);
        Watch(local, field, FieldSignals(c.size));
        Slot(field, "shiftUp");
        Slot(field, "shiftDown");
        EXPECT_EQ(Events(), Lines());
        EXPECT_EQ(field->GetField(), c.bits);
        ClearEvents();
    }
    TestEngine local;
    auto* empty = local.Make<BooleanField>("e", "", 0);
    Slot(empty, "shiftUp");
    Slot(empty, "shiftDown");
    EXPECT_EQ(empty->GetField(), 0);
}

TEST_F(BooleanFieldTest, AllTestCountsBitsAboveTheLength) {
    // Bit 4 is set through the property only: with bits 0, 1 and 4 on, switching bit 2 on
    // makes four set bits, which is the length, although bit 3 is still off.
    auto* field = MakeField(4, 0x13);
    Slot(field, "setOn3");
    EXPECT_EQ(Events(), Lines({"turnOn3", "turnOn 2", "changed3 true", "allTurnedOn"}));
    ClearEvents();
    // All four bits of the field are on now, but bit 4 brings the count to five. That is not the
    // length of 4, so allTurnedOn stays out.
    Slot(field, "setOn4");
    EXPECT_EQ(Events(), Lines({"turnOn4", "turnOn 3", "changed4 true"}));
    ClearEvents();
    // The four low bits go off in ascending order. Bit 4 is outside the length and is kept, so the
    // word ends at 0x10 and allTurnedOff does not fire.
    Slot(field, "setAllOff");
    EXPECT_EQ(Events(),
              Lines({"turnOff1", "turnOff 0", "changed1 false", "turnOff2", "turnOff 1", "changed2 false",
                     "turnOff3", "turnOff 2", "changed3 false", "turnOff4", "turnOff 3", "changed4 false"}));
    EXPECT_EQ(field->GetField(), 0x10);
    // A rotation keeps it too: nothing fires while the high bit stays.
    ClearEvents();
    Slot(field, "shiftUp");
    EXPECT_EQ(Events(), Lines());
}

TEST_F(BooleanFieldTest, HandlersSeeTheChangedBitAndMayCallTheFieldAgain) {
    auto* field = MakeField(4, 0);
    auto* probe = gltest::Find<gltest::HarnessProbe>(engine, "turnOn1");
    int seen = -1;
    // The reaction is keyed by the signal's type and runs in the middle of setOn1. The bit is
    // stored before the first signal, so the handler reads 0x1. Its own setOn2 finishes before
    // setOn1 goes on, which puts the three events of bit 1 between "turnOn1" and "turnOn 0".
    probe->reactions["void"] = [&](gltest::HarnessProbe&, const void*) {
        seen = field->GetField();
        Slot(field, "setOn2");
    };
    Slot(field, "setOn1");
    EXPECT_EQ(seen, 0x1);
    EXPECT_EQ(Events(),
              Lines({"turnOn1", "turnOn2", "turnOn 1", "changed2 true", "turnOn 0", "changed1 true"}));
}

TEST_F(BooleanFieldTest, PassiveInterfaceAnswersBitsTheFieldHas) {
    auto* twelve = engine.Make<BooleanField>("twelve", "", 12);
    twelve->SetField(0x800);
    auto* twenty = engine.Make<BooleanField>("twenty", "", 20);
    twenty->SetField(0xE0000);
    auto* bare = engine.Make<BooleanFieldBase>("bare");
    auto* passive = engine.Make<BooleanFieldPassiveInterface>("pi", "", 20);
    Lines values;
    for (int k = 1; k <= 18; ++k)
        values.push_back("value" + std::to_string(k));
    Watch(engine, passive, values);

    Slot(passive, "get", 3ll);
    EXPECT_EQ(Events(), Lines());

    passive->Setfield(twelve);
    // 11 and 0 lie inside the twelve bits and are answered on value12 and value1. 12 is below the
    // interface's own size of 20 but outside the field, so it gets no answer.
    for (long long v : {11ll, 12ll, -1ll, 0ll})
        Slot(passive, "get", v);
    EXPECT_EQ(Events(), Lines({"value12 true", "value1 false"}));
    ClearEvents();

    passive->Setfield(twenty);
    // Bits 17, 18 and 19 are on in the field, but the interface has no signal past value18. 20 is
    // outside the field as well.
    for (long long v : {17ll, 18ll, 19ll, 20ll})
        Slot(passive, "get", v);
    EXPECT_EQ(Events(), Lines({"value18 true"}));
    ClearEvents();

    passive->Setfield(bare);
    Slot(passive, "get", 0ll);
    EXPECT_EQ(Events(), Lines());
}

TEST_F(BooleanFieldTest, ReferencesToAnotherClassAreNoneAtEveryDebugVersion) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        TestEngine local(20, debugVersion);
        gltest::Snippet snippet({"IntNumber", "BooleanField8", "BooleanFieldPassiveInterface8"});
        snippet.Object("n", "IntNumber")
            .Object("f", "BooleanField8")
            .Object("good", "BooleanFieldPassiveInterface8")
            .Object("bad", "BooleanFieldPassiveInterface8")
            .Property("good", "field", "f")
            .Property("bad", "field", "n");
        gltest::LoadSnippet(local, snippet);
        // The good reference is the control: it shows that references are resolved at all, so the
        // null below comes from the class mismatch. Getfield returns a pointer to the stored
        // reference.
        EXPECT_EQ(*gltest::Find<BooleanFieldPassiveInterface>(local, "good")->Getfield(),
                  gltest::Find<BooleanFieldBase>(local, "f"));
        EXPECT_EQ(*gltest::Find<BooleanFieldPassiveInterface>(local, "bad")->Getfield(), nullptr);
    }
}

TEST_F(BooleanFieldTest, ResetClearsTheFieldWithoutSignals) {
    // The size comes with the class name of the type table.
    gltest::Snippet snippet({"BooleanField4"});
    snippet.Object("f", "BooleanField4").Property("f", "Field", "5");
    // Stopping before the reset leaves the loaded 5 in place for the check.
    gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::BeforeReset);
    auto* field = gltest::Find<BooleanField>(engine, "f");
    EXPECT_EQ(field->GetField(), 5);
    EXPECT_EQ(field->GetLength(), 4);
    Watch(engine, field, FieldSignals(4));
    // 5 has bits 0 and 2 on, yet the reset fires neither turnOff nor allTurnedOff for them.
    engine.Reset();
    EXPECT_EQ(field->GetField(), 0);
    EXPECT_EQ(Events(), Lines());
}

// Writes one object into a buffer and returns the written bytes as hex text. GetPosition gives the
// count, so an object that writes nothing yields an empty string.
std::string SavedRecord(GLTarget* object) {
    unsigned char area[64] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    object->Save(io, gltest::harnessSaveVersion);
    return gltest::ToHex(area, io.GetPosition());
}

TEST_F(BooleanFieldTest, SavesCarryTheBitsUnlessHotseatModeSkipsTheField) {
    auto* kept = engine.Make<BooleanField>("kept", "", 8);
    auto* skipped = engine.Make<BooleanField>("skipped", "", 8);
    // The first byte tells which properties follow: 00 for none, 01 for the field, 03 for the
    // field and skipHotseat. The field takes four bytes, low byte first, and the bool takes one.
    EXPECT_EQ(SavedRecord(kept), "00");
    kept->SetField(0x81);
    EXPECT_EQ(SavedRecord(kept), "01 81 00 00 00");
    skipped->SetField(0x3);
    skipped->SetskipHotseat(true);
    EXPECT_EQ(SavedRecord(skipped), "03 03 00 00 00 01");

    // From here the skipping field writes no bytes, not even the leading one. The flag stays set
    // during the load as well, so the reader passes over the same object as the writer.
    engine.userFlags.insert("HotseatSaveMode");
    EXPECT_EQ(SavedRecord(skipped), "");
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Both fields change after the save: kept has to return to 0x81, while skipped has to hold the
    // 0x30 it gets here.
    kept->SetField(0x7);
    skipped->SetField(0x30);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(kept->GetField(), 0x81);
    EXPECT_EQ(skipped->GetField(), 0x30);
    EXPECT_TRUE(skipped->GetskipHotseat());

    // Outside hot-seat mode the skipping field saves and loads like any other.
    engine.userFlags.clear();
    const std::vector<unsigned char> normal = gltest::SaveEngine(engine);
    skipped->SetField(0);
    skipped->SetskipHotseat(false);
    ASSERT_TRUE(gltest::LoadEngine(engine, normal));
    EXPECT_EQ(skipped->GetField(), 0x30);
    EXPECT_TRUE(skipped->GetskipHotseat());
}

} // namespace
