// Boosters, upgrades, user properties and the external slot/signal bridge: logic read by
// both readers, values on probes, saves at chosen versions, a recording user-property store.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/MOK3/Booster.h"
#include "ZIvozo/MOK3/ExternalSlot.h"
#include "ZIvozo/MOK3/UserPropertyInt.h"
#include "demo/DemoLogic.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "mok/HostFixture.h"

#include "Qo/InputStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace moktest {
namespace {

// Uses the stored length instead of looking for a terminator, so a text with a zero byte inside
// would be compared whole.
std::string Str(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// The parameter: the logic through the binary reader (else the text reader).
class TableExtrasTest : public ::testing::TestWithParam<bool> {
protected:
    // The probe log is static and outlives a test, so entries left by an earlier test would
    // otherwise be counted as this one's.
    void SetUp() override { gltest::HarnessProbe::Log().clear(); }
    void TearDown() override { UserPropertyInt::m_Interface = nullptr; }
    // Feeds one description through the reader the parameter picks: the binary form for true, the
    // script form for false. A failed ASSERT ends this helper but not the test that called it.
    void Load(const qotest::DemoLogic& logic) {
        if (GetParam())
            ASSERT_TRUE(gltest::ParseBinary(*engine, logic.binary()));
        else
            ASSERT_EQ(gltest::LoadScript(*engine, logic.script()), 0);
    }
    // Reading also empties the log, so each call returns what was emitted since the call before.
    // Keep the result in a variable if it is needed twice.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    template <class T> T* Get(const std::string& key) { return gltest::Find<T>(*engine, key); }

    std::unique_ptr<gltest::TestEngine> engine = std::make_unique<gltest::TestEngine>();
};

// b7 carries an identifier and b0 has none, so b0 shows the default of 0. The two Gets on b7 must
// give two equal lines, which shows that a Get neither uses the value up nor suppresses a repeat.
TEST_P(TableExtrasTest, TheBoosterHandsOutItsIdentifierOnEveryGet) {
    qotest::DemoLogic logic;
    logic.object("b7", "Booster").number("b7", "BoosterID", "7").object("b0", "Booster");
    logic.object("p7", "HarnessProbe").object("p0", "HarnessProbe");
    // The probe's slots are named after the type they take, and a log entry reads probe, slot,
    // value. That is how 7 sent to slot Qo::s64 of p7 becomes "p7.Qo::s64=7".
    logic.connect("b7", "Value", "p7", "Qo::s64").connect("b0", "Value", "p0", "Qo::s64");
    Load(logic);
    Get<Booster>("b7")->OnGet();
    Get<Booster>("b7")->OnGet();
    Get<Booster>("b0")->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p7.Qo::s64=7", "p7.Qo::s64=7", "p0.Qo::s64=0"}));
}

// The object intFloat connects its float signal first and its integer signal second, yet the
// integer line is expected first. The order thus belongs to the upgrade's Get and not to the order
// of the connections.
TEST_P(TableExtrasTest, TheUpgradeEmitsOnlyOnItsConnectedValueSignalsInOrder) {
    qotest::DemoLogic logic;
    logic.object("none", "Upgrade").object("onlyBool", "Upgrade").object("intFloat", "Upgrade");
    logic.object("all", "Upgrade").object("p", "HarnessProbe");
    logic.connect("onlyBool", "BoolValue", "p", "bool");
    logic.connect("intFloat", "FloatValue", "p", "float").connect("intFloat", "IntValue", "p", "Qo::s64");
    // All four signals end in one probe, so the log keeps their relative order. Value shares the
    // Qo::s64 slot with IntValue, so an emission of Value would show up as a fourth line.
    for (const char* s : {"IntValue", "FloatValue", "BoolValue", "Value"})
        logic.connect("all", s, "p",
                      std::string(s) == "FloatValue"  ? "float"
                      : std::string(s) == "BoolValue" ? "bool"
                                                      : "Qo::s64");
    Load(logic);
    Get<Upgrade>("none")->OnGet();
    EXPECT_TRUE(Lines().empty());
    Get<Upgrade>("onlyBool")->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.bool=false"}));
    Get<Upgrade>("intFloat")->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.Qo::s64=0", "p.float=0"}));

    // A value set by the test alone (nothing in the game sets one); "Value" never fires.
    struct Case {
        float value;
        const char* asInt;
        const char* asBool;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The integers fit adding 0.5 and cutting toward zero: 2.5 becomes 3.0 and gives 3, 2.4
    // becomes 2.9 and gives 2, -0.7 becomes -0.2 and gives 0, -1.7 becomes -1.2 and gives -1.
    // Values outside the 32-bit range stop at its ends, and NaN gives 0. The bool asks whether the
    // float differs from zero, so -0.7 and NaN are true although their integer is 0.
    for (const Case& c : {Case{2.5f, "3", "true"}, Case{2.4f, "2", "true"}, Case{-0.7f, "0", "true"},
                          Case{-1.7f, "-1", "true"}, Case{nan, "0", "true"}, Case{3e9f, "2147483647", "true"},
                          Case{-3e9f, "-2147483648", "true"}}) {
        SCOPED_TRACE(c.value);
        Upgrade* all = Get<Upgrade>("all");
        all->value = c.value;
        all->OnGet();
        const std::vector<std::string> lines = Lines();
        // Three lines, not four, show that Value stayed silent. The check is an ASSERT because
        // lines[0] and lines[2] are indexed next. The float line in the middle is counted, but its
        // text is not compared.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::string("p.Qo::s64=") + c.asInt);
        EXPECT_EQ(lines[2], std::string("p.bool=") + c.asBool);
    }
}

// The two labels differ in the case of the first letter alone, so a lookup that ignored case would
// accept both. The value 5 is the label's position in the list, counted from 0.
TEST_P(TableExtrasTest, TheUpgradeTypeTakesItsLabelsExactly) {
    qotest::DemoLogic logic;
    logic.object("good", "Upgrade").text("good", "UpgradeType", "BumperScoreMultiplier");
    logic.object("bad", "Upgrade").text("bad", "UpgradeType", "bumperScoreMultiplier");
    Load(logic);
    EXPECT_EQ(Get<Upgrade>("good")->UpgradeType, 5);
    EXPECT_EQ(Get<Upgrade>("bad")->UpgradeType, GLConstants::invalidInt);
    EXPECT_EQ(Str(Get<Upgrade>("good")->ToString()).find("UpgradeType = \"BumperScoreMultiplier\"") !=
                  std::string::npos,
              true)
        << Str(Get<Upgrade>("good")->ToString());
    // A rejected label is stored as invalidInt and prints as None without quotes. That keeps it
    // apart from the list's own entry "Invalid", which is a proper label at index 0.
    EXPECT_NE(Str(Get<Upgrade>("bad")->ToString()).find("UpgradeType = None"), std::string::npos);
}

// Runs each TEST_P of this fixture twice. The suffix function gives the runs readable names, and
// gtest accepts just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(BothReaders, TableExtrasTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Binary" : "Text"; });

// Goes to the provider directly, without a logic file, because the error text and the decoding of
// single bytes do not show in the loading tests above.
TEST(UpgradeTypeTest, TheProviderReportsUnknownLabelsAndReadsBinaryBytes) {
    gltest::TestEngine engine;
    Upgrade* u = engine.Make<Upgrade>("u");
    GLPropertyValueProviderBase* provider =
        u->GetProperty(u->FindProperty(Qo::PureString("UpgradeType")))->provider;
    // The static_cast is unchecked: it holds as long as the UpgradeType property is described with
    // an UpgradeTypePVP.
    auto* types = static_cast<UpgradeTypePVP*>(provider);
    EXPECT_EQ(types->ParseValue(&engine, Qo::PureString("bumperScoreMultiplier")), GLConstants::invalidInt);
    EXPECT_EQ(
        Str(types->GetErrorText()),
        "Invalid enum value : bumperScoreMultiplier\nEnum definition:\nStringListProvider([\"Invalid\", "
        "\"StartingKickback\", \"ComboTimerMultiplier\", \"SkillshotScoreMultiplier\", "
        "\"SlingshotScoreMultiplier\", \"BumperScoreMultiplier\", \"BalloutBonusMultiplier\"])");
    // The message of the rejected label stays on the provider until it is cleared, so it is
    // dropped before the provider is used again.
    types->ClearError();
    EXPECT_EQ(Str(types->GetSignature()), "int");

    // Each byte is an index into the label list. 03 is the fourth label and 06 the last; 07 is one
    // past the end and ff far beyond it, and both come out as None.
    const std::vector<unsigned char> bytes = gltest::HexBytes("03 06 07 ff");
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    GLStreamReader reader(stream);
    const char* expected[] = {"\"SkillshotScoreMultiplier\"", "\"BalloutBonusMultiplier\"", "None", "None"};
    for (const char* text : expected) {
        int value = 0;
        // One reader serves all four rounds, so Parse has to consume exactly one byte each time,
        // also for an index outside the list, or the later rounds would read the wrong byte.
        types->Parse(&engine, reader, value);
        EXPECT_EQ(Str(types->ToString(&engine, value)), text);
    }
}

// ---- saves at chosen versions ---------------------------------------------------------------------

std::vector<unsigned char> SaveAt(GLTarget* object, unsigned version) {
    // The buffer is larger than the saves here need (the longest has 15 bytes) and is cut to the
    // position the writer reached, so the size of the result is the number of bytes saved. The
    // 0xEE filling makes a byte that was counted but not written stand out in the comparison.
    std::vector<unsigned char> area(256, 0xEE);
    DataBufferIOHandler io(area.data(), int(area.size()));
    object->Save(io, version);
    area.resize(io.GetPosition());
    return area;
}

// Loading must end exactly at the last byte. A load that stops early or reads on disagrees with
// the save about which properties the version holds, even if the fields look right.
void LoadAt(GLTarget* object, std::vector<unsigned char> bytes, unsigned version) {
    DataBufferIOHandler io(bytes.data(), int(bytes.size()));
    object->Load(io, version);
    EXPECT_FALSE(io.HasFailed());
    EXPECT_EQ(io.GetPosition(), bytes.size());
}

TEST(TableExtrasSaveTest, EachPropertyIsSavedOnlyInsideItsVersionRanges) {
    gltest::TestEngine engine;
    auto* booster = engine.Make<Booster>("b");
    booster->BoosterID = 7;
    auto* upgrade = engine.Make<Upgrade>("u");
    upgrade->UpgradeID = 9;
    upgrade->UpgradeStringID.Set("up");
    // Set to something other than the default, so that its absence from the expected bytes means
    // that the type is left out and not that it had nothing to say.
    upgrade->UpgradeType = 3;
    auto* user = engine.Make<UserPropertyInt>("p");
    user->PropertyName.Set("coins");
    user->DefaultValue = -2;

    struct Case {
        GLTarget* object;
        unsigned version;
        const char* golden;
    };
    // The versions sit on both sides of each limit: 19 and 20, 25 and 26, 27 and 28, 30 and 31.
    // The first byte is 01 where one property is saved and 03 where two are. Numbers take eight
    // bytes, low byte first, so fe followed by seven ff is -2; a string is its length and then its
    // characters, so 02 75 70 is "up". An empty text means that nothing is written, not even the
    // first byte.
    const Case cases[] = {
        {booster, 38, "01 07 00 00 00 00 00 00 00"},
        {booster, 20, "01 07 00 00 00 00 00 00 00"},
        {booster, 19, ""},
        {upgrade, 38, ""},
        {upgrade, 28, ""},
        {upgrade, 25, "01 09 00 00 00 00 00 00 00"},
        {upgrade, 20, "01 09 00 00 00 00 00 00 00"},
        {upgrade, 26, "01 02 75 70"},
        {upgrade, 27, "01 02 75 70"},
        {upgrade, 19, ""},
        {user, 38, "03 05 63 6f 69 6e 73 fe ff ff ff ff ff ff ff"},
        {user, 31, "03 05 63 6f 69 6e 73 fe ff ff ff ff ff ff ff"},
        {user, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.object->desc->name) + " at " + std::to_string(c.version));
        const std::vector<unsigned char> bytes = SaveAt(c.object, c.version);
        EXPECT_EQ(gltest::ToHex(bytes), gltest::ToHex(gltest::HexBytes(c.golden)));
        // Back into a fresh object of the class.
        GLTarget* fresh = GLTarget::Create(&engine, c.object->desc->name, GLStr::Ref("fresh"), false);
        // Load followed by a second save must reproduce the bytes. For the versions with an empty
        // save this also shows that the load reads nothing.
        LoadAt(fresh, bytes, c.version);
        EXPECT_EQ(gltest::ToHex(SaveAt(fresh, c.version)), gltest::ToHex(bytes));
    }
    // What came back, field by field.
    auto* b =
        static_cast<Booster*>(GLTarget::Create(&engine, GLStr::Ref("Booster"), GLStr::Ref("b2"), false));
    LoadAt(b, SaveAt(booster, 38), 38);
    EXPECT_EQ(b->BoosterID, 7);
    auto* u =
        static_cast<Upgrade*>(GLTarget::Create(&engine, GLStr::Ref("Upgrade"), GLStr::Ref("u2"), false));
    // One object takes both saves, and the order matters. Version 26 holds the string alone, so
    // UpgradeID must still be 0 after it; version 25 then brings the number.
    LoadAt(u, SaveAt(upgrade, 26), 26);
    EXPECT_EQ(Str(u->UpgradeStringID), "up");
    EXPECT_EQ(u->UpgradeID, 0);
    LoadAt(u, SaveAt(upgrade, 25), 25);
    EXPECT_EQ(u->UpgradeID, 9);
    EXPECT_EQ(u->UpgradeType, 0) << "the type is never saved";
    auto* p = static_cast<UserPropertyInt*>(
        GLTarget::Create(&engine, GLStr::Ref("UserPropertyInt"), GLStr::Ref("p2"), false));
    LoadAt(p, SaveAt(user, 38), 38);
    EXPECT_EQ(Str(p->PropertyName), "coins");
    EXPECT_EQ(p->DefaultValue, -2);
}

// ---- user properties ------------------------------------------------------------------------------

class RecordingStore : public UserPropertyInterface {
public:
    void SetUserProperty(const GLStr& name, int value) override {
        values[Str(name)] = value;
        sets.push_back(Str(name) + "=" + std::to_string(value));
    }
    // An unknown name returns false and leaves the out parameter as it was. The property then
    // works from its default, as the first increment on an empty store shows.
    bool GetUserProperty(const GLStr& name, int& value) override {
        auto it = values.find(Str(name));
        if (it == values.end())
            return false;
        value = it->second;
        return true;
    }
    // The current value of each name. Tests also write here directly to play a change made outside
    // the property, and such a change leaves no entry in sets.
    std::map<std::string, int> values;
    // Each write that came through the interface, in call order, so a test can tell two increments
    // from one write of the final value.
    std::vector<std::string> sets;
};

class UserPropertyTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::HarnessProbe::Log().clear(); }
    // The static pointer may hold the address of this fixture's store, which dies with the test.
    // Without the reset the next test would call into a destroyed object.
    void TearDown() override { UserPropertyInt::m_Interface = nullptr; }
    // The default is passed as text so that a test can give a number wider than 32 bits. Value is
    // wired to a probe because the answer to a Get leaves the object as a signal, not as a return
    // value.
    UserPropertyInt* Make(const std::string& defaultValue) {
        gltest::Snippet s({"UserPropertyInt", "HarnessProbe"});
        s.Object("u", "UserPropertyInt")
            .Text("u", "PropertyName", "coins")
            .Property("u", "DefaultValue", defaultValue);
        s.Object("p", "HarnessProbe").Connect("u", "Value", "p", "Qo::s64");
        EXPECT_EQ(gltest::LoadSnippet(engine, s), 0);
        return gltest::Find<UserPropertyInt>(engine, "u");
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    gltest::TestEngine engine;
    RecordingStore store;
};

TEST_F(UserPropertyTest, WithoutAnInterfaceGetAnswersTheDefaultAndTheOtherSlotsDoNothing) {
    UserPropertyInt* u = Make("5");
    u->OnGet();
    // These three calls stand between two Gets that must both answer 5, so neither the set nor the
    // increment may touch DefaultValue when there is no store to write to.
    u->OnSet(9);
    u->OnInc();
    u->OnSetDefault();
    u->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.Qo::s64=5", "p.Qo::s64=5"}));
}

TEST_F(UserPropertyTest, TheInterfaceKeepsThirtyTwoBitValuesUnderTheName) {
    UserPropertyInt::m_Interface = &store;
    UserPropertyInt* u = Make("5");
    // An increment reads, adds one and writes back. The store is empty at first, so the first one
    // starts from the default: 5 gives 6, and the second reads 6 and gives 7.
    u->OnInc();
    u->OnInc();
    EXPECT_EQ(store.sets, (std::vector<std::string>{"coins=6", "coins=7"}));
    u->OnGet();
    // Changed behind the property's back: the next Get must answer 12, so the property may not
    // remember the 7 it wrote itself.
    store.values["coins"] = 12;
    u->OnGet();
    u->OnSet(-3);
    u->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.Qo::s64=7", "p.Qo::s64=12", "p.Qo::s64=-3"}));

    // Counting wraps at the 32-bit end.
    store.values["coins"] = 2147483647;
    u->OnInc();
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int has no
    // direct literal of that type.
    EXPECT_EQ(store.values["coins"], -2147483647 - 1);
}

TEST_F(UserPropertyTest, ADefaultBeyondThirtyTwoBitsIsAnsweredWholeButStoredInItsLowBits) {
    UserPropertyInt::m_Interface = &store;
    // While the name is missing from the store, Get answers the 64-bit default untouched. The
    // store takes an int, so OnSetDefault writes just the low 32 bits: 2^33 + 5 leaves 5.
    UserPropertyInt* u = Make("8589934597"); // 2^33 + 5
    u->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.Qo::s64=8589934597"}));
    u->OnSetDefault();
    EXPECT_EQ(store.sets, (std::vector<std::string>{"coins=5"}));
    // 2^32 + 1 leaves 1 in the low 32 bits. From here the store has a value, so the following Get
    // answers 1 and not the large default.
    u->OnSet(4294967296LL + 1);
    EXPECT_EQ(store.values["coins"], 1);
    u->OnGet();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.Qo::s64=1"}));
}

// ---- the bridge -----------------------------------------------------------------------------------

class ExternalBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gltest::HarnessProbe::Log().clear();
        gltest::Snippet s({"ExternalSlot", "ExternalSignal", "HarnessProbe"});
        s.Object("in", "ExternalSlot").Object("out", "ExternalSignal").Object("p", "HarnessProbe");
        // Each signal of out goes to the probe slot of its own type, so the log entry tells which
        // signal fired.
        s.Connect("out", "Void", "p", "void").Connect("out", "Boolean", "p", "bool");
        s.Connect("out", "Int", "p", "Qo::s64").Connect("out", "Float", "p", "float");
        s.Connect("out", "String", "p", "GLUcs2");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with in and out
        // still null.
        ASSERT_EQ(gltest::LoadSnippet(*engine, s), 0);
        in = gltest::Find<ExternalSlot>(*engine, "in");
        out = gltest::Find<ExternalSignal>(*engine, "out");
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    // Held by pointer so that a test can destroy the engine, with a linked pair inside, before the
    // fixture itself goes.
    std::unique_ptr<gltest::TestEngine> engine = std::make_unique<gltest::TestEngine>();
    // Both objects belong to the engine, so these pointers are stale once it has been reset.
    ExternalSlot* in = nullptr;
    ExternalSignal* out = nullptr;
};

TEST_F(ExternalBridgeTest, ALinkedSlotComesOutAsTheSameNamedSignalOfItsPartner) {
    in->OnFloat(1.5f);
    EXPECT_TRUE(Lines().empty()) << "unlinked";

    ExternalSlot::Link(in, out);
    // A named variable gives the value an address to compare. The signal must pass on the very
    // reference that the slot received, not a copy of it.
    const float f = 1.5f;
    in->OnFloat(f);
    // Done when the slot returns, with the very value.
    ASSERT_EQ(gltest::HarnessProbe::Log().size(), 1u);
    // Looks into the log directly, because the pointer is not part of the text lines and Lines()
    // empties the log.
    EXPECT_EQ(gltest::HarnessProbe::Log()[0].pointer, &f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p.float=1.5"}));

    GLUcs2 text;
    // One accented letter in two UTF-8 bytes. Plain ASCII would come through unharmed even if the
    // conversion to GLUcs2 and back treated each byte as a character.
    text.Set("\xc3\xa9");
    in->OnVoid();
    in->OnBoolean(true);
    in->OnInt(-5);
    in->OnString(text);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"p.void=0", "p.bool=true", "p.Qo::s64=-5", "p.GLUcs2=\xc3\xa9"}));
    text.Clear();

    // Unlinking names the slot side alone, yet the signal must forget its partner too, since each
    // side holds a pointer to the other.
    ExternalSlot::Unlink(in);
    EXPECT_EQ(out->partner, nullptr);
    in->OnInt(1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ExternalBridgeTest, DestroyingOneSideLeavesTheOtherUnlinked) {
    // Objects go with their engine: the partner lives in a second one, whose memory is
    // released (a call reaching it would be a use after free).
    auto other = std::make_unique<gltest::TestEngine>();
    gltest::Snippet s({"ExternalSignal", "HarnessProbe"});
    s.Object("far", "ExternalSignal").Object("q", "HarnessProbe").Connect("far", "Float", "q", "float");
    ASSERT_EQ(gltest::LoadSnippet(*other, s), 0);
    ExternalSlot::Link(in, gltest::Find<ExternalSignal>(*other, "far"));
    in->OnFloat(2.0f);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"q.float=2"}));
    // far dies with this engine and has to clear the pointer that in, living in the fixture's
    // engine, holds to it.
    other.reset();
    EXPECT_EQ(in->partner, nullptr);
    in->OnFloat(2.0f);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ExternalBridgeTest, TheEngineTearsALinkedPairDownInEitherOrder) {
    ExternalSlot::Link(in, out);
    // There is no EXPECT after this: finishing without a crash is the result. Whichever object
    // dies first must detach from the other. The fixture's in and out are stale from here on,
    // which is why the second half looks its objects up afresh.
    engine.reset();
    // Linked the other way round: the signal made first.
    engine = std::make_unique<gltest::TestEngine>();
    gltest::Snippet s({"ExternalSignal", "ExternalSlot"});
    s.Object("out", "ExternalSignal").Object("in", "ExternalSlot");
    ASSERT_EQ(gltest::LoadSnippet(*engine, s), 0);
    ExternalSlot::Link(gltest::Find<ExternalSlot>(*engine, "in"),
                       gltest::Find<ExternalSignal>(*engine, "out"));
    engine.reset();
}

// ---- vocabularies ---------------------------------------------------------------------------------

TEST(TableExtrasVocabularyTest, TheClassesListTheirPropertiesSlotsSignalsAndVersions) {
    gltest::ClassVocabulary booster;
    booster.name = "Booster";
    booster.versionFrom = 20;
    booster.properties = {{"BoosterID", "s64", 2}};
    booster.slots = {{"Get", "void"}};
    booster.signals = {{"Value", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Booster::GetDescStatic(), booster));

    gltest::ClassVocabulary upgrade;
    upgrade.name = "Upgrade";
    upgrade.versionFrom = 20;
    // The last two numbers are the first and last version of a property and match the saved bytes
    // above: the number up to 25, the string for 26 and 27. UpgradeType is listed from 28 although
    // saves at 28 and 38 contain nothing.
    upgrade.properties = {{"UpgradeID", "s64", 3, 0, 25},
                          {"UpgradeStringID", "GLStr", 2, 26, 27},
                          {"UpgradeType", "int", 0, 28}};
    upgrade.slots = {{"Get", "void"}};
    // The first three stand in the order in which Get emits them. Value is declared as well,
    // although Get sends nothing on it.
    upgrade.signals = {
        {"IntValue", "Qo::s64"}, {"FloatValue", "float"}, {"BoolValue", "bool"}, {"Value", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Upgrade::GetDescStatic(), upgrade));

    gltest::ClassVocabulary user;
    user.name = "UserPropertyInt";
    user.versionFrom = 31;
    user.properties = {{"PropertyName", "GLStr", 2}, {"DefaultValue", "s64", 2}};
    user.slots = {{"SetDefault", "void"}, {"Get", "void"}, {"Set", "Qo::s64"}, {"Inc", "void"}};
    user.signals = {{"Value", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*UserPropertyInt::GetDescStatic(), user));

    // One list serves both classes, because the bridge hands each slot on to the signal of the
    // same name. A member added to one class alone would fail one of the two checks.
    const std::vector<gltest::MemberLine> five = {
        {"Void", "void"}, {"Boolean", "bool"}, {"Int", "Qo::s64"}, {"Float", "float"}, {"String", "GLUcs2"}};
    gltest::ClassVocabulary slot;
    slot.name = "ExternalSlot";
    slot.versionFrom = 34;
    slot.slots = five;
    EXPECT_TRUE(gltest::MatchesVocabulary(*ExternalSlot::GetDescStatic(), slot));
    gltest::ClassVocabulary signal;
    signal.name = "ExternalSignal";
    signal.versionFrom = 34;
    signal.signals = five;
    EXPECT_TRUE(gltest::MatchesVocabulary(*ExternalSignal::GetDescStatic(), signal));

    // Defaults.
    gltest::TestEngine engine;
    auto* u = engine.Make<Upgrade>("u");
    EXPECT_EQ(u->UpgradeID, 0);
    EXPECT_EQ(Str(u->UpgradeStringID), "");
    EXPECT_EQ(u->UpgradeType, 0);
    EXPECT_EQ(u->value, 0.0f);
    EXPECT_EQ(engine.Make<Booster>("b")->BoosterID, 0);
    EXPECT_EQ(engine.Make<UserPropertyInt>("p")->DefaultValue, 0);
}

// ---- on the logic host ----------------------------------------------------------------------------

class TableExtrasHostTest : public HostTest, public ::testing::WithParamInterface<bool> {};

// HostTest is already a gtest fixture, so the parameter is mixed in through WithParamInterface. It
// decides here which file the host finds on disk, and the rest of the test is the same for both.
TEST_P(TableExtrasHostTest, OnTheLogicHostTheExtrasAnswerThroughEitherReader) {
    gltest::HarnessProbe::Log().clear();
    qotest::DemoLogic logic;
    logic.object("b", "Booster").number("b", "BoosterID", "7");
    logic.object("u", "Upgrade").text("u", "UpgradeType", "BumperScoreMultiplier");
    logic.object("up", "UserPropertyInt")
        .text("up", "PropertyName", "coins")
        .number("up", "DefaultValue", "5");
    logic.object("in", "ExternalSlot").object("out", "ExternalSignal").object("p", "HarnessProbe");
    logic.connect("b", "Value", "p", "Qo::s64").connect("u", "IntValue", "p", "Qo::s64");
    logic.connect("up", "Value", "p", "Qo::s64").connect("out", "Float", "p", "float");
    if (GetParam())
        qotest::writeTreeFile(dir, "game/GL/1/skeleton.bgl", logic.binary());
    else
        qotest::writeTreeFile(dir, "game/GL/1/skeleton_00.py", logic.script());
    Build();
    table->Initialize();
    // Drops whatever loading and initialising logged, so that the final comparison covers just the
    // calls below.
    gltest::HarnessProbe::Log().clear();

    gltest::Find<Booster>(*table, "b")->OnGet();
    EXPECT_EQ(gltest::Find<Upgrade>(*table, "u")->UpgradeType, 5);
    gltest::Find<Upgrade>(*table, "u")->OnGet();
    auto* up = gltest::Find<UserPropertyInt>(*table, "up");
    // This test sets no property store, so the increment has no effect and the Get after it
    // answers the default 5, not 6.
    up->OnInc();
    up->OnGet();
    auto* in = gltest::Find<ExternalSlot>(*table, "in");
    // Called before the link on purpose. It must leave no line, so the float shows up once in the
    // log although the slot is called twice.
    in->OnFloat(1.5f);
    ExternalSlot::Link(in, gltest::Find<ExternalSignal>(*table, "out"));
    in->OnFloat(1.5f);
    EXPECT_EQ(gltest::HarnessProbe::LogLines(),
              (std::vector<std::string>{"p.Qo::s64=7", "p.Qo::s64=0", "p.Qo::s64=5", "p.float=1.5"}));
    // Destroys the table while the slot and the signal are still linked, so the teardown of a pair
    // is covered on the host too.
    table.reset();
}

INSTANTIATE_TEST_SUITE_P(BothReaders, TableExtrasHostTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Binary" : "Text"; });

} // namespace
} // namespace moktest
