/*
 * Checks testers that compare the state of a referenced object with a limit and emit "under",
 * "over", "equals" or "notEquals" when their "test" slot is called. The tester classes differ in
 * comparing as integers or floats and in whether their signals carry the state. The first fixture
 * builds objects by hand for the comparison rules, including a listener that moves the limit
 * during a test. The second loads them from a snippet under two logic versions and follows an
 * unset limit through initialisation, reset, saving and loading. Both use one shared event log,
 * cleared before each checked step.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/VariableTester.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/ValueProbes.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace variable_tester_test {

namespace {

using gltest::ClearEvents;
using gltest::Events;
using gltest::Slot;
using gltest::Watch;
using Lines = std::vector<std::string>;

// An unequal state gives two events, first "under" or "over" and then "notEquals". Only NaN gives
// "notEquals" alone.
const Lines kTesterSignals = {"under", "over", "equals", "notEquals"};
// An unset limit is an ordinary smallest value, not a flag: where it is kept, a state such as -7
// counts as "over".
constexpr long long kUnset = std::numeric_limits<long long>::min();
// The negated maximum is needed because min() for float is the smallest positive normal number,
// not the lowest one.
const float kUnsetFloat = -std::numeric_limits<float>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class VariableTesterTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }
    gltest::TestEngine engine;
};

TEST_F(VariableTesterTest, IntTestersCompareTheStateWithTheLimit) {
    auto* number = engine.Make<IntNumber>("n");
    auto* withValue = engine.Make<VariableTesterINT_INT>("t");
    auto* withoutValue = engine.Make<VariableTesterINT_VOID>("v");
    Watch(engine, withValue, kTesterSignals, "t.");
    Watch(engine, withoutValue, kTesterSignals, "v.");
    withValue->SetNumber(number);
    withoutValue->SetNumber(number);
    withValue->Setlimit(5);
    withoutValue->Setlimit(5);
    // Both testers share one number and one limit, so each row lists the same outcome twice, with
    // and without the value. The low 32 bits are read as signed: a state of -1 stays -1 and is
    // under 5, not a huge positive number.
    const struct {
        long long state;
        Lines events;
    } cases[] = {
        {5, {"t.equals 5", "v.equals"}},
        {4, {"t.under 4", "t.notEquals 4", "v.under", "v.notEquals"}},
        {6, {"t.over 6", "t.notEquals 6", "v.over", "v.notEquals"}},
        // The state is the number's low 32 bits.
        {0x100000005ll, {"t.equals 5", "v.equals"}},
        {-1, {"t.under -1", "t.notEquals -1", "v.under", "v.notEquals"}},
    };
    for (const auto& c : cases) {
        ClearEvents();
        // Changing the number does not make the testers emit by itself; the expected lines hold
        // one result for each "test" call below.
        number->SetNumber(c.state);
        Slot(withValue, "test");
        Slot(withoutValue, "test");
        EXPECT_EQ(Events(), c.events) << "state " << c.state;
    }
}

TEST_F(VariableTesterTest, ListenerOfUnderThatMovesTheLimitMakesTheTestEndWithEquals) {
    auto* number = engine.Make<IntNumber>("n");
    auto* t = engine.Make<VariableTesterINT_INT>("t");
    t->SetNumber(number);
    t->Setlimit(5);
    number->SetNumber(4);
    Watch(engine, t, kTesterSignals);
    // The probe is found under the signal's name because Watch got no prefix. Its reaction is
    // chosen by the type of the signal's argument, and value points to the emitted state, here 4.
    gltest::Find<gltest::HarnessProbe>(engine, "under")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&,
                                                                                    const void* value) {
        Slot(t, "setLimit", *static_cast<const long long*>(value));
    };
    // The state 4 is under the limit 5, so "under 4" fires and its listener sets the limit to 4.
    // The tester then reads the limit again for its equality check and ends with "equals 4". Had
    // it kept the old limit in a local, the second event would be "notEquals 4".
    Slot(t, "test");
    EXPECT_EQ(Events(), Lines({"under 4", "equals 4"}));
    EXPECT_EQ(t->Getlimit(), 4);
}

TEST_F(VariableTesterTest, IntTesterReadsAFloatNumbersRoundedState) {
    auto* number = engine.Make<FloatNumber>("f");
    auto* t = engine.Make<VariableTesterINT_INT>("t");
    t->SetNumber(number);
    t->Setlimit(3);
    Watch(engine, t, kTesterSignals);
    // Halves round away from zero: 2.5 is read as 3 and equals the limit, while -2.5 is read as -3
    // and lies under it.
    number->SetNumber(2.5f);
    Slot(t, "test");
    number->SetNumber(-2.5f);
    Slot(t, "test");
    EXPECT_EQ(Events(), Lines({"equals 3", "under -3", "notEquals -3"}));
}

TEST_F(VariableTesterTest, FloatTestersCompareInFloatAndSignalTheTruncatedState) {
    auto* number = engine.Make<FloatNumber>("f");
    auto* withValue = engine.Make<VariableTesterFLOAT_INT>("t");
    auto* withoutValue = engine.Make<VariableTesterFLOAT_VOID>("v");
    withValue->SetNumber(number);
    withoutValue->SetNumber(number);
    Watch(engine, withValue, kTesterSignals, "t.");
    Watch(engine, withoutValue, kTesterSignals, "v.");
    // The comparison uses the full float and only the signalled value is truncated: 2.7 is over
    // 2.5 but is reported as 2, and -2.7 as -2. NaN on either side fails both ordered comparisons
    // and leaves only "notEquals", and a NaN state is sent as 0. A state of 3e38 does not fit a
    // 64-bit integer and is sent as the largest one.
    const struct {
        float state;
        float limit;
        Lines events;
    } cases[] = {
        {2.7f, 2.5f, {"t.over 2", "t.notEquals 2", "v.over", "v.notEquals"}},
        {-2.7f, 2.5f, {"t.under -2", "t.notEquals -2", "v.under", "v.notEquals"}},
        {2.5f, 2.5f, {"t.equals 2", "v.equals"}},
        {kNaN, 2.5f, {"t.notEquals 0", "v.notEquals"}},
        {2.5f, kNaN, {"t.notEquals 2", "v.notEquals"}},
        {3e38f,
         0.0f,
         {"t.over 9223372036854775807", "t.notEquals 9223372036854775807", "v.over", "v.notEquals"}},
    };
    for (const auto& c : cases) {
        ClearEvents();
        number->SetNumber(c.state);
        withValue->Setlimit(c.limit);
        withoutValue->Setlimit(c.limit);
        Slot(withValue, "test");
        Slot(withoutValue, "test");
        EXPECT_EQ(Events(), c.events) << "state " << c.state << " limit " << c.limit;
    }
}

// No object, or one that holds no state (refused at every debug version).
TEST_F(VariableTesterTest, WithoutATestedObjectTestEmitsNothing) {
    gltest::Snippet snippet({"VariableTesterINT_INT", "VariableTesterFLOAT_VOID", "IntNumber", "String"});
    snippet.Object("s", "String");
    // This tester has a limit but no Number at all, while the next two name a String, which is
    // refused as a tested object.
    snippet.Object("none", "VariableTesterINT_INT").Property("none", "limit", "5");
    snippet.Object("wrong", "VariableTesterINT_INT").Property("wrong", "Number", "s");
    snippet.Object("float", "VariableTesterFLOAT_VOID").Property("float", "Number", "s");
    for (int debugVersion : {1, 2}) {
        ClearEvents();
        gltest::TestEngine table(20, debugVersion);
        gltest::LoadSnippet(table, snippet);
        for (const char* key : {"none", "wrong", "float"}) {
            GLTarget* t = gltest::FindKey(table, key);
            // The three testers are of two classes, so the reference is read through the generic
            // pointer to property 0 instead of a typed getter.
            EXPECT_EQ(*static_cast<StateHolder* const*>(t->GetPropertyPointer(0)), nullptr) << key;
            Watch(table, t, kTesterSignals, std::string(key) + ".");
            Slot(t, "test");
        }
        EXPECT_EQ(Events(), Lines()) << "debug version " << debugVersion;
    }
}

// Logic versions 8 and lower turn an unset limit into 0, at initialisation and after a load.
class VariableTesterByVersion : public ::testing::TestWithParam<int> {
protected:
    // The states are negative on purpose: -7 and -7.5 lie below 0 but above the unset value, so
    // the sign of the result shows which limit is in force. The tester "given" has an explicit
    // limit of 3 that no version may alter.
    void SetUp() override {
        ClearEvents();
        gltest::Snippet snippet(
            {"VariableTesterINT_INT", "VariableTesterFLOAT_INT", "IntNumber", "FloatNumber"});
        snippet.Object("n", "IntNumber").Property("n", "Number", "-7");
        snippet.Object("f", "FloatNumber").Property("f", "Number", "-7.5");
        snippet.Object("t", "VariableTesterINT_INT").Property("t", "Number", "n");
        snippet.Object("tf", "VariableTesterFLOAT_INT").Property("tf", "Number", "f");
        snippet.Object("given", "VariableTesterINT_INT")
            .Property("given", "Number", "n")
            .Property("given", "limit", "3");
        gltest::LoadSnippet(engine, snippet);
        t = gltest::Find<VariableTesterINT_INT>(engine, "t");
        tf = gltest::Find<VariableTesterFLOAT_INT>(engine, "tf");
        given = gltest::Find<VariableTesterINT_INT>(engine, "given");
    }
    bool Old() const { return GetParam() <= 8; }

    // The engine gets its logic version as a member, before SetUp loads the snippet into it, so
    // the rule for unset limits already applies during that load.
    gltest::TestEngine engine{GetParam()};
    VariableTesterINT_INT* t = nullptr;
    VariableTesterFLOAT_INT* tf = nullptr;
    VariableTesterINT_INT* given = nullptr;
};

TEST_P(VariableTesterByVersion, UnsetLimitBecomesZeroOnlyInOldTables) {
    EXPECT_EQ(t->Getlimit(), Old() ? 0 : kUnset);
    EXPECT_EQ(tf->Getlimit(), Old() ? 0.0f : kUnsetFloat);
    EXPECT_EQ(given->Getlimit(), 3);
    Watch(engine, t, kTesterSignals, "t.");
    Watch(engine, tf, kTesterSignals, "tf.");
    // With a limit of 0 the state -7 is "under"; with the unset value kept it is "over". The float
    // state -7.5 is reported as -7 because the signal truncates.
    Slot(t, "test");
    Slot(tf, "test");
    if (Old())
        EXPECT_EQ(Events(), Lines({"t.under -7", "t.notEquals -7", "tf.under -7", "tf.notEquals -7"}));
    else
        EXPECT_EQ(Events(), Lines({"t.over -7", "t.notEquals -7", "tf.over -7", "tf.notEquals -7"}));
}

TEST_P(VariableTesterByVersion, ResetUndoesSetLimit) {
    Slot(t, "setLimit", 10ll);
    Slot(given, "setLimit", 10ll);
    Slot(tf, "setLimit", 10.0f);
    // A reset returns to the limit held after initialisation, so old tables go back to the
    // converted 0 and "given" goes back to 3, not to the 10 set by the slot.
    engine.Reset();
    EXPECT_EQ(t->Getlimit(), Old() ? 0 : kUnset);
    EXPECT_EQ(tf->Getlimit(), Old() ? 0.0f : kUnsetFloat);
    EXPECT_EQ(given->Getlimit(), 3);
}

TEST_P(VariableTesterByVersion, LoadedUnsetLimitBecomesZeroOnlyInOldTables) {
    // Old tables have already turned these limits into 0, so the unset values are put back by hand
    // to get them into the saved bytes.
    t->Setlimit(kUnset);
    tf->Setlimit(kUnsetFloat);
    Slot(given, "setLimit", 9ll);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // The limits of t and given are overwritten after the save, so the values checked below must
    // come from the load.
    t->Setlimit(1);
    given->Setlimit(1);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(t->Getlimit(), Old() ? 0 : kUnset);
    EXPECT_EQ(tf->Getlimit(), Old() ? 0.0f : kUnsetFloat);
    EXPECT_EQ(given->Getlimit(), 9);
    // The reference to the tested number survives the load as well and still points to the object
    // under the key "n".
    EXPECT_EQ(*t->GetNumber(), gltest::FindKey(engine, "n"));
    // The initial limit is not touched by a load.
    engine.Reset();
    EXPECT_EQ(given->Getlimit(), 3);
}

// 8 and 9 are the two sides of the version boundary.
INSTANTIATE_TEST_SUITE_P(LogicVersions, VariableTesterByVersion, ::testing::Values(8, 9));

} // namespace

} // namespace variable_tester_test
