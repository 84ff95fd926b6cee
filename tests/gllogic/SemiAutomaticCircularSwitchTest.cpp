// The semi-automatic circular switch moves a number over the selectable bits of a boolean
// field: next and previous with wrap-around, random and different random steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/BooleanField.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/SemiAutomaticCircularSwitch.h"
#include "glcore/support/DescriptorVocabulary.h"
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
// Drives the switch through its four slots and reads the result from the number it points at. Most
// tests build a Rig, which wires a field, a number and the switch in one engine with a seeded
// random generator. The field's bits decide which indices are selectable, and the number holds the
// current position. Where the order of signals matters, probes write them to a log shared by all
// rigs, so loops that build several rigs clear it after each round.
typedef SemiAutomaticCircularSwitchControllOverABooleanField SemiSwitch;

// The lowest 64-bit integer, which a newly made IntNumber holds. Its low 32 bits are zero, so the
// switch reads it as position 0.
constexpr long long kUnset = (long long)0x8000000000000000ull;

// An 8-bit field, a number and the switch over them, seeded.
struct Rig {
    explicit Rig(int bits, bool selectableValue = false, unsigned seed = 7) {
        // The engine is a member and so already exists here. Seeding comes before any step, so
        // equal seeds replay equal picks.
        gltest::SeedRandom(seed, &engine);
        field = engine.Make<BooleanField>("field", "", 8);
        field->SetField(bits);
        number = engine.Make<IntNumber>("number");
        semi = engine.Make<SemiSwitch>("semi");
        semi->Setfiled(field);
        semi->Setpointer(number);
        semi->SetselectableValue(selectableValue);
    }
    // Tests that compare events call this after setting the start number, so that the log holds
    // nothing but what the slots cause.
    void Watching() {
        Watch(engine, number, {"setted"});
        Watch(engine, semi, {"cantStep", "allCasesClosed", "pointerValue"});
    }

    TestEngine engine;
    // The engine makes these three objects and the rig does not delete them.
    BooleanField* field;
    IntNumber* number;
    SemiSwitch* semi;
};

class SemiAutomaticCircularSwitchTest : public gltest::ProbeLogTest {};

TEST_F(SemiAutomaticCircularSwitchTest, DescriptorPinsTheVocabulary) {
    gltest::ClassVocabulary golden;
    golden.name = "SemiAutomaticCircularSwitchControllOverABooleanField";
    golden.properties = {
        {"filed", "BooleanFieldBase", 2}, {"pointer", "IntNumber", 2}, {"selectableValue", "bool", 2}};
    golden.slots = {
        {"setRandom", "void"}, {"setDifferentRandom", "void"}, {"setNext", "void"}, {"setPrev", "void"}};
    golden.signals = {{"cantStep", "void"}, {"allCasesClosed", "void"}, {"pointerValue", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SemiSwitch::GetDescStatic(), golden));
}

TEST_F(SemiAutomaticCircularSwitchTest, NextAndPreviousCompareBitIndicesAndWrapAround) {
    // Bits 0, 2, 3 and 5 on: the off bits 1, 4, 6 and 7 are the cases.
    struct Case {
        long long start;
        const char* slot;
        long long expected;
    };
    // The start need not be a case itself: from 5, which is on, next finds 6 and previous finds 4.
    // From 100 nothing lies above, so next wraps to 1.
    const Case cases[] = {
        {4, "setNext", 6},
        {4, "setPrev", 1},
        {7, "setNext", 1},
        {1, "setPrev", 7},
        {5, "setNext", 6},
        {5, "setPrev", 4},
        {6, "setNext", 7},
        {6, "setPrev", 4},
        // Only the low 32 bits count: 0x100000005 is 5, -1 is below every bit.
        {0x100000005ll, "setNext", 6},
        {-1, "setNext", 1},
        {-1, "setPrev", 7},
        {100, "setNext", 1},
        {kUnset, "setNext", 1},
        {kUnset, "setPrev", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " from " + std::to_string(c.start));
        // A new rig for each row keeps the position from carrying over.
        Rig rig(0x2D);
        rig.number->SetNumber(c.start);
        Slot(rig.semi, c.slot);
        EXPECT_EQ(rig.number->GetNumber(), c.expected);
    }
}

// The unset number counts as 0, and next looks for an index strictly above it. Bit 0 is off but is
// passed over at first, so the steps go 3, 5 and then round to 0.
TEST_F(SemiAutomaticCircularSwitchTest, UnsetNumberCountsAsZeroSoBitZeroComesOnlyByWrapping) {
    Rig rig(0xD6); // off bits 0, 3, 5
    EXPECT_EQ(rig.number->GetNumber(), kUnset);
    Slot(rig.semi, "setNext");
    EXPECT_EQ(rig.number->GetNumber(), 3);
    Slot(rig.semi, "setNext");
    Slot(rig.semi, "setNext");
    EXPECT_EQ(rig.number->GetNumber(), 0);
}

TEST_F(SemiAutomaticCircularSwitchTest, NumberSignalsComeBeforePointerValueWhichCarriesTheNumbersValue) {
    Rig rig(0x2D);
    rig.number->SetNumber(4);
    rig.Watching();
    Slot(rig.semi, "setNext");
    // The number is written before the switch fires its own signal, so whoever handles
    // "pointerValue" already finds the new value in the number.
    EXPECT_EQ(Events(), Lines({"setted 6", "pointerValue 6"}));
    ClearEvents();
    // A handler of the number moves it on: "pointerValue" reports where it ended.
    auto* setted = gltest::Find<gltest::HarnessProbe>(rig.engine, "setted");
    bool moved = false;
    setted->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        // Onset fires "setted" again and so comes back into this handler; without the flag it
        // would call itself without end.
        if (!moved) {
            moved = true;
            rig.number->Onset(42);
        }
    };
    // The step goes from 6 to 7, the handler then sets 42, and the switch reads the number again
    // after that instead of reporting the 7 it wrote.
    Slot(rig.semi, "setNext");
    EXPECT_EQ(Events(), Lines({"setted 7", "setted 42", "pointerValue 42"}));
}

TEST_F(SemiAutomaticCircularSwitchTest, OneCaseFiresCantStepThenMovesEvenOntoTheSameBit) {
    for (const char* slot : {"setNext", "setPrev", "setRandom", "setDifferentRandom"}) {
        SCOPED_TRACE(slot);
        Rig rig(0xEF); // only bit 4 off
        rig.Watching();
        Slot(rig.semi, slot);
        // The first call moves the unset number to 4. The second finds it there already and must
        // still fire all three signals, also for setDifferentRandom, which has no other bit to go
        // to.
        Slot(rig.semi, slot);
        EXPECT_EQ(Events(), Lines({"cantStep", "setted 4", "pointerValue 4", "cantStep", "setted 4",
                                   "pointerValue 4"}));
        ClearEvents();
    }
}

TEST_F(SemiAutomaticCircularSwitchTest, NoCaseFiresOnlyAllCasesClosed) {
    for (const char* slot : {"setNext", "setPrev", "setRandom", "setDifferentRandom"}) {
        SCOPED_TRACE(slot);
        Rig rig(0xFF);
        rig.number->SetNumber(3);
        rig.Watching();
        Slot(rig.semi, slot);
        // With all bits on there is nothing to select, so neither "cantStep" nor "pointerValue"
        // fires and the number keeps its 3.
        EXPECT_EQ(Events(), Lines({"allCasesClosed"}));
        EXPECT_EQ(rig.number->GetNumber(), 3);
        ClearEvents();
    }
}

TEST_F(SemiAutomaticCircularSwitchTest, DifferentRandomOverTwoCasesAlternates) {
    Rig rig(0xF5); // off bits 1 and 3
    rig.number->SetNumber(1);
    std::vector<long long> seen;
    for (int i = 0; i < 20; ++i) {
        Slot(rig.semi, "setDifferentRandom");
        seen.push_back(rig.number->GetNumber());
    }
    // The number starts at 1, so step 0 must give 3 and step 1 must give 1 again, whatever the
    // generator draws.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i % 2 == 0 ? 3 : 1) << "step " << i;
    // From a value that is no case, the first draw is taken.
    rig.number->SetNumber(6);
    Slot(rig.semi, "setDifferentRandom");
    EXPECT_TRUE(rig.number->GetNumber() == 1 || rig.number->GetNumber() == 3);
}

TEST_F(SemiAutomaticCircularSwitchTest, RandomReachesEveryCaseMayRepeatAndReplaysFromTheSeed) {
    // Builds its own rig for each call, so two runs with one seed start from the same generator
    // state.
    auto run = [](unsigned seed) {
        Rig rig(0x2D, false, seed);
        std::vector<long long> picks;
        for (int i = 0; i < 60; ++i) {
            Slot(rig.semi, "setRandom");
            picks.push_back(rig.number->GetNumber());
        }
        return picks;
    };
    const std::vector<long long> picks = run(11);
    // Equal seeds must give the same 60 picks, while another seed must differ somewhere in the
    // sequence.
    EXPECT_EQ(picks, run(11));
    EXPECT_NE(picks, run(12));
    bool repeated = false;
    for (size_t i = 1; i < picks.size(); ++i)
        repeated = repeated || picks[i] == picks[i - 1];
    EXPECT_TRUE(repeated);
    // This loop shows that each off bit is reached, and the next one that no other bit is.
    for (long long bit : {1, 4, 6, 7})
        EXPECT_NE(std::count(picks.begin(), picks.end(), bit), 0) << bit;
    for (long long p : picks)
        EXPECT_TRUE(p == 1 || p == 4 || p == 6 || p == 7) << p;
}

TEST_F(SemiAutomaticCircularSwitchTest, RandomDrawsFromTheEnginesGeneratorOverThePositions) {
    Rig rig(0x2D);
    // Copied by value before the first step, so drawing from the copy does not advance the
    // engine's generator.
    Qo::GoodRandom reference = rig.engine.GetRandom();
    const long long cases[] = {1, 4, 6, 7};
    for (int i = 0; i < 30; ++i) {
        Slot(rig.semi, "setRandom");
        // The draw is a position in the list of cases and not a bit number: 2 stands for bit 6.
        // The argument 3 is the highest position. One draw a step keeps both generators level; an
        // extra one would put later steps out.
        EXPECT_EQ(rig.number->GetNumber(), cases[reference.getU32(3)]) << "step " << i;
    }
}

// The field is read anew at each step. From 2 the switch goes to 5, then to 7 once that bit is on.
// With bit 2 off, next from 7 wraps to 5, the lowest bit left.
TEST_F(SemiAutomaticCircularSwitchTest, SelectableValueTrueFollowsTheOnBitsAsTheyChange) {
    Rig rig(0x24, true); // bits 2 and 5 on
    rig.number->SetNumber(2);
    Slot(rig.semi, "setNext");
    EXPECT_EQ(rig.number->GetNumber(), 5);
    Slot(rig.field, "setOn", 7ll);
    Slot(rig.semi, "setNext");
    EXPECT_EQ(rig.number->GetNumber(), 7);
    Slot(rig.field, "setOff", 2ll);
    Slot(rig.semi, "setNext");
    EXPECT_EQ(rig.number->GetNumber(), 5);
    // Bits 5 and 7 are the ones still on.
    EXPECT_EQ(rig.semi->GetSelectableBits().count, 2);
}

TEST_F(SemiAutomaticCircularSwitchTest, WithoutFieldOrNumberNothingHappens) {
    for (int missing = 0; missing < 2; ++missing) {
        SCOPED_TRACE(missing == 0 ? "no field" : "no number");
        Rig rig(0x2D);
        rig.number->SetNumber(4);
        rig.Watching();
        if (missing == 0)
            rig.semi->Setfiled(nullptr);
        else
            rig.semi->Setpointer(nullptr);
        for (const char* slot : {"setNext", "setPrev", "setRandom", "setDifferentRandom"})
            Slot(rig.semi, slot);
        // Not even "cantStep" or "allCasesClosed" fires, so a missing reference differs from a
        // field without cases.
        EXPECT_EQ(Events(), Lines());
        EXPECT_EQ(rig.number->GetNumber(), 4);
        ClearEvents();
    }
}

// A name in a logic file that leads to an object of the wrong class must leave the reference null.
// The good switch in the same file shows that matching classes do resolve.
TEST_F(SemiAutomaticCircularSwitchTest, ReferencesOfAnotherClassAreNoneAtEveryDebugVersion) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        TestEngine engine(20, debugVersion);
        gltest::Snippet snippet({"BooleanField8", "IntNumber", "FloatNumber", "BooleanFieldPassiveInterface8",
                                 "SemiAutomaticCircularSwitchControllOverABooleanField"});
        snippet.Object("field", "BooleanField8")
            .Object("n", "IntNumber")
            .Object("fl", "FloatNumber")
            .Object("pi", "BooleanFieldPassiveInterface8")
            .Object("good", "SemiAutomaticCircularSwitchControllOverABooleanField")
            .Object("bad", "SemiAutomaticCircularSwitchControllOverABooleanField")
            .Property("good", "filed", "field")
            .Property("good", "pointer", "n")
            .Property("good", "selectableValue", "True")
            .Property("bad", "filed", "pi")
            .Property("bad", "pointer", "fl");
        gltest::LoadSnippet(engine, snippet);
        auto* good = gltest::Find<SemiSwitch>(engine, "good");
        auto* bad = gltest::Find<SemiSwitch>(engine, "bad");
        // The getter returns the address of the reference, so it takes one dereference to compare
        // the object it points at.
        EXPECT_EQ(*good->Getfiled(), gltest::Find<BooleanFieldBase>(engine, "field"));
        EXPECT_EQ(*good->Getpointer(), gltest::Find<IntNumber>(engine, "n"));
        EXPECT_TRUE(good->GetselectableValue());
        EXPECT_EQ(*bad->Getfiled(), nullptr);
        EXPECT_EQ(*bad->Getpointer(), nullptr);
        // Both references are null here, and the step must simply return.
        Slot(bad, "setNext");
    }
}

TEST_F(SemiAutomaticCircularSwitchTest, PositionLivesInTheNumberAcrossSaveAndLoad) {
    Rig rig(0x2D);
    rig.number->SetNumber(4);
    // Saved while the number is 4 and the off bits are selectable; the two changes that follow
    // have to be undone by the load.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(rig.engine);
    Slot(rig.semi, "setNext");
    rig.semi->SetselectableValue(true);
    ASSERT_TRUE(gltest::LoadEngine(rig.engine, bytes));
    EXPECT_EQ(rig.number->GetNumber(), 4);
    EXPECT_FALSE(rig.semi->GetselectableValue());
    // Loading restores into the existing objects, so the rig's pointers stay good for comparison.
    EXPECT_EQ(*rig.semi->Getfiled(), rig.field);
    EXPECT_EQ(*rig.semi->Getpointer(), rig.number);
    // Going from 4 to 6 shows that the off bits count again; with the on bits it would have gone
    // to 5.
    Slot(rig.semi, "setNext");
    EXPECT_EQ(rig.number->GetNumber(), 6);
}

} // namespace
