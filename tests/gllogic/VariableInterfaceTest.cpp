/*
 * Drives interface objects that pass slot calls on to a number object they refer to, once for
 * integers and once for floats. A test loads or makes the objects, watches their signals, sends
 * slots by name and compares the event log with the expected lines in exact order. The log is
 * shared by all watched objects and lives outside the fixtures, so it has to be cleared before
 * each step whose events matter. The integer cases run for two registered class names; the rest
 * cover float comparisons, references of the wrong kind, printing and saving.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Logic/RangedNumbers.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

const Lines kNumberSignals = {"old", "setted", "changed", "overflow", "underflow"};
// The order of names here has no effect on the log: "changed" stands before "setted", yet the
// expected lines show "setted" first, because events are logged as they are emitted.
const Lines kInterfaceSignals = {"changed", "setted", "equals", "Number_above_N", "N_above_Number", "number"};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every case runs over both registered names of the integer interface.
class IntInterfaceTest : public ::testing::TestWithParam<const char*> {
protected:
    // The snippet gives r a Max of 10 and n no limit, so the vr cases show clamping and the vn
    // cases plain arithmetic. The value "r" or "n" given to an interface's Number is the key of
    // another object in the same snippet, which the load resolves to a pointer.
    void SetUp() override {
        ClearEvents();
        gltest::Snippet snippet({GetParam(), "IntRangedNumber", "IntNumber"});
        snippet.Object("r", "IntRangedNumber").Property("r", "Number", "7").Property("r", "Max", "10");
        snippet.Object("n", "IntNumber").Property("n", "Number", "7");
        snippet.Object("vr", GetParam()).Property("vr", "Number", "r");
        snippet.Object("vn", GetParam()).Property("vn", "Number", "n");
        gltest::LoadSnippet(engine, snippet);
        // The load creates the objects, so they can only be looked up by key afterwards.
        r = gltest::Find<IntRangedNumber>(engine, "r");
        n = gltest::Find<IntNumber>(engine, "n");
        vr = gltest::Find<VariableInterfaceInt>(engine, "vr");
        vn = gltest::Find<VariableInterfaceInt>(engine, "vn");
        // The prefixes tell the three sources apart in the one log. The plain number n is not
        // watched, so the cases on vn list the interface's own events alone.
        Watch(engine, r, kNumberSignals, "r.");
        Watch(engine, vr, kInterfaceSignals, "vr.");
        Watch(engine, vn, kInterfaceSignals, "vn.");
    }

    gltest::TestEngine engine;
    // These pointers are looked up in the engine, and the fixture never deletes them.
    IntRangedNumber* r = nullptr;
    IntNumber* n = nullptr;
    VariableInterfaceInt* vr = nullptr;
    VariableInterfaceInt* vn = nullptr;
};

TEST_P(IntInterfaceTest, IsMadeUnderItsName) {
    EXPECT_EQ(std::string(vr->desc->name.GetText()), GetParam());
    EXPECT_EQ(vr->GetVariable(), r);
    EXPECT_EQ(vn->GetVariable(), n);
}

TEST_P(IntInterfaceTest, SetsThroughTheNumberAndReportsWhatItKeeps) {
    // Max is 10, so 15 is stored as 10. The number's signals come before the interface's, and vr
    // reports the kept 10, not the requested 15.
    Slot(vr, "set", 15ll);
    EXPECT_EQ(Events(), Lines({"r.old 7", "r.setted 10", "r.changed 10", "r.overflow", "vr.setted 10",
                               "vr.changed 10"}));
    ClearEvents();
    // 12 is clamped to 10, which the number already holds: r emits only its overflow, and vr still
    // says "setted" but not "changed".
    Slot(vr, "set", 12ll);
    EXPECT_EQ(Events(), Lines({"r.overflow", "vr.setted 10"}));
    ClearEvents();
    Slot(vr, "dec1");
    EXPECT_EQ(Events(), Lines({"r.old 10", "r.setted 9", "r.changed 9", "vr.setted 9", "vr.changed 9"}));
}

TEST_P(IntInterfaceTest, TestComparesTheNumberWithTheArgument) {
    // The event name is read from the number's side: with 7 stored, an argument of 5 gives
    // Number_above_N and 9 gives N_above_Number.
    const struct {
        long long argument;
        const char* event;
    } cases[] = {{5, "vn.Number_above_N"}, {9, "vn.N_above_Number"}, {7, "vn.equals"}};
    for (const auto& c : cases) {
        ClearEvents();
        Slot(vn, "test", c.argument);
        EXPECT_EQ(Events(), Lines({c.event})) << c.argument;
    }
}

TEST_P(IntInterfaceTest, ArithmeticWorksOnTheNumbersValue) {
    const long long kMin = std::numeric_limits<long long>::min();
    // Each row gives the start value, the slot, its argument, the stored result and the events.
    // Division rounds toward zero (7 / -2 is -3), and dividing by 0 leaves 7 in place without any
    // event. The smallest value divided by -1 stays as it is, hence "setted" without "changed",
    // and inc1 on the largest value wraps to the smallest.
    const struct {
        long long start;
        const char* slot;
        long long argument;
        long long result;
        Lines events;
    } cases[] = {
        {7, "add", 2, 9, {"vn.setted 9", "vn.changed 9"}},
        {7, "sub", 9, -2, {"vn.setted -2", "vn.changed -2"}},
        {7, "mul", 3, 21, {"vn.setted 21", "vn.changed 21"}},
        {7, "div", -2, -3, {"vn.setted -3", "vn.changed -3"}},
        {7, "div", 0, 7, {}},
        {kMin, "div", -1, kMin, {"vn.setted -9223372036854775808"}},
        {std::numeric_limits<long long>::max(),
         "inc1",
         0,
         kMin,
         {"vn.setted -9223372036854775808", "vn.changed -9223372036854775808"}},
        {7, "dec1", 0, 6, {"vn.setted 6", "vn.changed 6"}},
        {7, "set", 7, 7, {"vn.setted 7"}},
        {7, "get", 0, 7, {"vn.number 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + c.slot + " " + std::to_string(c.argument));
        // The start value is written straight to the number before the log is cleared, so nothing
        // caused by the preparation can mix with the slot's events.
        n->SetNumber(c.start);
        ClearEvents();
        // Void slots ignore whatever value arrives with them.
        Slot(vn, c.slot, c.argument);
        EXPECT_EQ(n->GetNumber(), c.result);
        EXPECT_EQ(Events(), c.events);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, IntInterfaceTest,
                         ::testing::Values("VariableInterface", "VariableInterfaceInt"));

class VariableInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }
};

TEST_F(VariableInterfaceTest, FloatInterfaceUsesPlainComparisons) {
    gltest::TestEngine engine;
    auto* f = engine.Make<FloatNumber>("f");
    auto* vi = engine.Make<VariableInterfaceFloat>("vi");
    vi->SetNumber(f);
    f->SetNumber(2.0f);
    Watch(engine, vi, kInterfaceSignals);
    // NaN is neither above nor below 2, so the test falls through to "equals". An argument of 1
    // then gives Number_above_N, and 3 gives N_above_Number.
    Slot(vi, "test", kNaN);
    Slot(vi, "test", 1.0f);
    Slot(vi, "test", 3.0f);
    EXPECT_EQ(Events(), Lines({"equals", "Number_above_N", "N_above_Number"}));
    ClearEvents();
    // Negative zero compares equal to zero, so both divisions are skipped and the number stays 2.
    // The later division by 4 therefore gives 0.5.
    Slot(vi, "div", -0.0f);
    Slot(vi, "div", 0.0f);
    EXPECT_EQ(Events(), Lines());
    Slot(vi, "div", 4.0f);
    EXPECT_EQ(Events(), Lines({"setted 0.5", "changed 0.5"}));
    ClearEvents();
    // NaN differs even from itself, so the second identical set is reported as a change again.
    Slot(vi, "set", kNaN);
    Slot(vi, "set", kNaN);
    Slot(vi, "set", 1.0f);
    EXPECT_EQ(Events(),
              Lines({"setted nan", "changed nan", "setted nan", "changed nan", "setted 1", "changed 1"}));
    ClearEvents();
    f->SetNumber(kNaN);
    Slot(vi, "test", 1.0f);
    EXPECT_EQ(Events(), Lines({"equals"}));
}

TEST_F(VariableInterfaceTest, NumberOfTheWrongKindIsNoneAndEverySlotIdles) {
    // The result must be the same at each debug version, so a new engine is built and loaded on
    // every pass.
    for (const int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        ClearEvents();
        gltest::TestEngine engine(20, debugVersion);
        gltest::Snippet snippet({"VariableInterfaceInt", "VariableInterfaceFloat", "FloatNumber",
                                 "FloatRangedNumber", "IntNumber"});
        snippet.Object("f", "FloatNumber").Property("f", "Number", "2.5");
        snippet.Object("fr", "FloatRangedNumber");
        snippet.Object("i", "IntNumber").Property("i", "Number", "4");
        snippet.Object("vi", "VariableInterfaceInt").Property("vi", "Number", "f");
        snippet.Object("vf", "VariableInterfaceFloat").Property("vf", "Number", "i");
        snippet.Object("vfr", "VariableInterfaceFloat").Property("vfr", "Number", "fr");
        gltest::LoadSnippet(engine, snippet);
        auto* vi = gltest::Find<VariableInterfaceInt>(engine, "vi");
        auto* vf = gltest::Find<VariableInterfaceFloat>(engine, "vf");
        EXPECT_EQ(vi->GetVariable(), nullptr);
        EXPECT_EQ(vf->GetVariable(), nullptr);
        // A ranged float number is accepted where a float number is expected; only the mismatch
        // between int and float ends as null.
        EXPECT_EQ(gltest::Find<VariableInterfaceFloat>(engine, "vfr")->GetVariable(),
                  gltest::FindKey(engine, "fr"));
        Watch(engine, vi, kInterfaceSignals, "vi.");
        Watch(engine, vf, kInterfaceSignals, "vf.");
        // With a null variable every slot has to return without emitting anything. The values 2.5
        // and 4 checked afterwards show that the rejected numbers were not written either.
        for (const char* slot : {"set", "test", "add", "sub", "mul", "div", "inc1", "dec1", "get"}) {
            Slot(vi, slot, 3ll);
            Slot(vf, slot, 3.0f);
        }
        EXPECT_EQ(Events(), Lines());
        EXPECT_EQ(gltest::Find<FloatNumber>(engine, "f")->GetNumber(), 2.5f);
        EXPECT_EQ(gltest::Find<IntNumber>(engine, "i")->GetNumber(), 4);
    }
}

TEST_F(VariableInterfaceTest, NumberPrintsAsTheVariablesIdAndIsNotSaved) {
    gltest::TestEngine engine;
    auto* n = engine.Make<IntNumber>("counter");
    auto* vi = engine.Make<VariableInterfaceInt>("vi");
    IntNumber* none = nullptr;
    EXPECT_EQ(std::string(VariableInterfaceInt::p_Number.ToString(&engine, none).GetText()), "None");
    vi->SetNumber(n);
    IntNumber* number = vi->GetVariable();
    EXPECT_EQ(std::string(VariableInterfaceInt::p_Number.ToString(&engine, number).GetText()), "counter");
    unsigned char area[16] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    // vi refers to a number at this point, yet the write position stays 0, so the reference adds
    // no bytes to a save.
    vi->Save(io, 38);
    EXPECT_EQ(io.GetPosition(), 0u);
}

} // namespace
