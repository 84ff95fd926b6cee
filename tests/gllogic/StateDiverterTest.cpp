// State diverters route their input to the output whose limit equals their holder's float
// state, else to "Else"; which limits are set depends on the table's dirid version.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/StateDiverter.h"
#include "gllogic/RoutingRig.h"
#include "gllogic/StateRouterChecks.h"

namespace routingtest {

// A state diverter of a value type of its own (bool), built the way the display
// subsystems build theirs; it counts the calls of its overrides.
class BoolStateDiverterForTest : public StateDiverterBase {
    GL_DECLARE_TARGET(BoolStateDiverterForTest)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const bool& value) { HandleInput(&value); }
    // The index counts from 0 while the names count from 1: index 0 is "Signal1", the output of
    // limit_1. "Else" has signal index 0, so the outputs start at 1.
    void CallSignalSignals(int index, const void* data) override {
        ++signalCalls;
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    // Called by the base when no limit equals the state. It is separate from the outputs, so the
    // counters can show which of the two paths was taken.
    void CallElseSignal(const void* data) override {
        ++elseCalls;
        EmitSignal(SignalElseIndex(), data);
    }
    int signalCalls = 0;
    int elseCalls = 0;
};

GL_IMPLEMENT_TARGET(BoolStateDiverterForTest)

void BoolStateDiverterForTest::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateDiverterBase::GetDescStatic(), registered, "BoolStateDiverterForTest",
                   &BoolStateDiverterForTest::Create, false);
    // Adds the input, "Else" and the outputs for the value type. The base descriptor has to be set
    // up first, and registration follows when all members are in.
    AddRoutingMembers(desc, "bool", GLSetter::Make<&BoolStateDiverterForTest::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace routingtest

namespace {

using routingtest::BoolStateDiverterForTest;

using gltest::ClearEvents;
using gltest::Events;
using gltest::Holder;
using gltest::LoadRouter;
using gltest::RouterProperties;
using gltest::Slot;
using Lines = std::vector<std::string>;

// NaN compares unequal to every number, itself included, so as a state it can match no limit.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Negated, it is the value that marks a limit as unset. A holder at exactly that state must still
// go to "Else" and not match an unset limit.
const float kFltMax = std::numeric_limits<float>::max();

class StateDiverterTest : public gltest::ProbeLogTest {};

// The size is the suffix of the type name; an empty one means no outputs, so even a matching
// limit_1 is ignored. The limits are texts, since the version rule applies to what the table
// holds.
struct DiverterCase {
    int diridVersion;
    const char* size;
    RouterProperties limits;
    float state;
    Lines expected;
};

// The gap between 2 and 5 matters: states 2.5 and 3 must reach "Else", so a limit is matched
// exactly and is not the start of a range.
const RouterProperties k125 = {{"limit_1", "1"}, {"limit_2", "2"}, {"limit_3", "5"}};

// Input 9 with the holder at the state.
const DiverterCase kDiverterCases[] = {
    {8, "", {{"limit_1", "0"}}, 0.0f, {"Else 9"}},
    {8, "X3", {}, 0.0f, {"Else 9"}},
    {8, "X3", {}, -kFltMax, {"Else 9"}},
    {8, "X3", k125, 2.0f, {"Signal2 9"}},
    {8, "X3", k125, 5.0f, {"Signal3 9"}},
    {8, "X3", k125, 1.0f, {"Signal1 9"}},
    {8, "X3", k125, 3.0f, {"Else 9"}},
    {8, "X3", k125, 2.5f, {"Else 9"}},
    // Equal limits: the higher output wins.
    {8, "X2", {{"limit_1", "4"}, {"limit_2", "4"}}, 4.0f, {"Signal2 9"}},
    // Old tables leave limits at or below -1e-6 unset; newer ones only -FLT_MAX.
    {7, "X1", {{"limit_1", "-1"}}, -1.0f, {"Else 9"}},
    {8, "X1", {{"limit_1", "-1"}}, -1.0f, {"Signal1 9"}},
    {7, "X1", {{"limit_1", "-0.000001"}}, -1e-6f, {"Else 9"}},
    {7, "X1", {{"limit_1", "-0.0000009"}}, -9e-7f, {"Signal1 9"}},
    {8, "X1", {{"limit_1", "None"}}, -kFltMax, {"Else 9"}},
    // Zero matches both zeros at both versions.
    {7, "X1", {{"limit_1", "0"}}, 0.0f, {"Signal1 9"}},
    {7, "X1", {{"limit_1", "0"}}, -0.0f, {"Signal1 9"}},
    {8, "X1", {{"limit_1", "0"}}, -0.0f, {"Signal1 9"}},
    // A NaN state matches nothing.
    {7, "X3", k125, kNaN, {"Else 9"}},
    {8, "X3", k125, kNaN, {"Else 9"}},
    // Limits beyond N are ignored; the last of the 32 takes part.
    {8, "X2", {{"limit_3", "7"}}, 7.0f, {"Else 9"}},
    {8, "X32", {{"limit_32", "7"}, {"limit_1", "7"}}, 7.0f, {"Signal32 9"}},
};

TEST_F(StateDiverterTest, StateEqualToALimitSelectsItsOutputElseElse) {
    // Both spellings of the type name must exist and behave alike, so each runs the full table.
    for (const char* stem : {"StateDiverterINT", "StateDiverterInt"}) {
        for (const DiverterCase& c : kDiverterCases) {
            const std::string type = std::string(stem) + c.size;
            SCOPED_TRACE(type + " dirid " + std::to_string(c.diridVersion) + " state " +
                         std::to_string(c.state));
            // The version goes into the engine before the router is loaded, because it decides
            // which limits count as set. A limit of -1 is unset at 7 but selects Signal1 at 8.
            gltest::TestEngine engine(c.diridVersion);
            GLTarget* router = LoadRouter(engine, type, c.limits, true);
            ASSERT_NE(router, nullptr);
            // Set directly and not as a text, so that NaN, -0.0 and the smallest differences reach
            // the router unchanged.
            Holder(engine)->SetNumber(c.state);
            ClearEvents();
            Slot(router, "input", 9ll);
            EXPECT_EQ(Events(), c.expected);
        }
    }
}

TEST_F(StateDiverterTest, ChosenOutputThatIsNotConnectedSwallowsTheInput) {
    // State 4 equals both limits, so output 2 wins and has no receiver. Signal1 matches too and is
    // connected, as is "Else", yet neither may step in.
    gltest::ExpectUnconnectedChoiceSwallowsTheInput("StateDiverterINTX2", "4", "4", "4");
}

TEST_F(StateDiverterTest, TypedMembersPassTheReceivedValueAndVoidPassesAZero) {
    // With limit_1 at 3, state 3 takes the output and state 4 takes "Else", so both paths are
    // checked for handing on the received pointer.
    for (const float state : {3.0f, 4.0f}) {
        const std::string output = state == 3.0f ? "Signal1" : "Else";
        SCOPED_TRACE(output);
        gltest::ExpectStateMembersPassTheInput("StateDiverter", {{"limit_1", "3"}}, state, output,
                                               {-42, kNaN, "nan", "ramp"});
    }
}

TEST_F(StateDiverterTest, WithoutAStateHolderNothingFires) {
    // The outcome must not depend on the debug version: a holder that was never set and one of the
    // wrong class both stay silent.
    for (const int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        ClearEvents();
        gltest::TestEngine engine(8, debugVersion);
        gltest::Snippet snippet({"StateDiverterVOIDX1", "HarnessProbe"});
        snippet.Object("probe", "HarnessProbe");
        // limit_1 is 0 so that a missing holder read as state 0 would fire Signal1. "Else" is
        // connected as well, so taking that path would also be seen.
        snippet.Object("unset", "StateDiverterVOIDX1").Property("unset", "limit_1", "0");
        snippet.Object("wrong", "StateDiverterVOIDX1").Property("wrong", "limit_1", "0");
        // The probe is not a float number and is refused as a holder, so the pointer checked below
        // stays null.
        snippet.Property("wrong", "StateHolder", "probe");
        for (const char* key : {"unset", "wrong"})
            snippet.Connect(key, "Else", "probe", "void").Connect(key, "Signal1", "probe", "void");
        gltest::LoadSnippet(engine, snippet);
        auto* wrong = gltest::Find<StateDiverterVOID>(engine, "wrong");
        EXPECT_EQ(*wrong->GetStateHolder(), nullptr);
        Slot(wrong, "input");
        Slot(gltest::FindKey(engine, "unset"), "input");
        EXPECT_EQ(Events(), Lines());
    }
}

TEST_F(StateDiverterTest, NothingIsSavedAndSizesAreClampedToThirtyTwo) {
    // The size 40 in the name is cut to 32. limit_32 is then set to 1, and with the holder at 1
    // the input must come out of Signal32.
    gltest::ExpectNothingSavedAndSizesClamped<StateDiverterBase>("StateDiverterFLOATX3",
                                                                 "StateDiverterINTX40", 32, "1");
}

TEST_F(StateDiverterTest, BaseFiresNothingAndSubclassesRouteThroughTheirOverrides) {
    // The base is tried at 1, which equals its limit, and at 2, which does not, and fires on
    // neither path. The subclass has limits 1 and 2: states 2 and 1 pick their outputs and 1.5
    // goes to "Else", which makes two output calls and one "Else" call.
    gltest::ExpectBaseSilentAndOwnSubclassRoutes<StateDiverterBase, BoolStateDiverterForTest>(
        32, 1.0f, {1.0f, 2.0f}, 1.0f, 2.0f,
        {{2.0f, true, "Signal2 true"}, {1.0f, false, "Signal1 false"}, {1.5f, true, "Else true"}});
}

TEST_F(StateDiverterTest, RoutingAllocatesNothing) {
    // Two diverters of all 32 outputs are chained. limit_1 is 1 like the holder and the other
    // limits are 100, so the input passes through Signal1 of the first into the second.
    gltest::ExpectRoutingAllocatesNothing<StateDiverterINT>(32, 1.0f);
}

} // namespace
