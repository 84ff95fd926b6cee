// State switches route their input by the float state of their holder, read when the input
// arrives, against the limits of their first N outputs, else to "Else".

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/StateSwitch.h"
#include "gllogic/RoutingRig.h"
#include "gllogic/StateRouterChecks.h"

namespace routingtest {

// A state switch of a value type of its own (bool), built the way the display subsystems
// build theirs; it counts the calls of its overrides.
class BoolStateSwitchForTest : public StateSwitchBase {
    // Routing stays in the base class: Oninput only hands over the address of the bool,
    // HandleInput picks an output, and the choice comes back through CallSignal or CallElse. The
    // data travels as an untyped pointer the whole way, so it must point to a bool, the type named
    // in SetupTargetDesc.
    GL_DECLARE_TARGET(BoolStateSwitchForTest)
public:
    GL_SIGNAL_INDEX(Else)
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const bool& value) { HandleInput(&value); }
    // The index counts from the first numbered output, so index 1 emits "Signal2".
    void CallSignal(int index, const void* data) override {
        ++signalCalls;
        EmitSignal(SignalSignalsIndex() + index, data);
    }
    void CallElse(const void* data) override {
        ++elseCalls;
        EmitSignal(SignalElseIndex(), data);
    }
    // Both counters go up before the emit, so a call is counted even when nothing is connected to
    // the signal.
    int signalCalls = 0;
    int elseCalls = 0;
};

GL_IMPLEMENT_TARGET(BoolStateSwitchForTest)

void BoolStateSwitchForTest::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The descriptor starts from the one of StateSwitchBase, then gains the members for bool, and
    // is registered last, when it is complete.
    desc.SetupFrom(*StateSwitchBase::GetDescStatic(), registered, "BoolStateSwitchForTest",
                   &BoolStateSwitchForTest::Create, false);
    AddRoutingMembers(desc, "bool", GLSetter::Make<&BoolStateSwitchForTest::Oninput>(), SignalElseIndex(),
                      SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace routingtest

namespace {

using routingtest::BoolStateSwitchForTest;

using gltest::ClearEvents;
using gltest::Events;
using gltest::Holder;
using gltest::LoadRouter;
using gltest::RouterProperties;
using gltest::Slot;
using Lines = std::vector<std::string>;

// NaN compares false with each number, so neither a NaN state nor a NaN limit can satisfy "state
// >= limit".
const float kSwitchNaN = std::numeric_limits<float>::quiet_NaN();
const float kSwitchFltMax = std::numeric_limits<float>::max();
// -3.0e38 written out: the reader takes no exponent after a decimal point.
const char* const kMinus3e38 = "-300000000000000000000000000000000000000";

// The probe log is static and outlives each engine; without the clearing, entries of one test
// would show up in the events of the next.
class StateSwitchTest : public gltest::ProbeLogTest {};

// One row of the routing table: a switch, its limits, the holder's state, and the log expected
// after a single input.
struct StateCase {
    // Suffix appended to the class name: "X3" gives StateSwitchINTX3 with three outputs, "" gives
    // the bare class.
    const char* size;
    // Limits as property texts; one that is left out stays unset and cannot be chosen.
    RouterProperties limits;
    float state;
    Lines expected;
};

// Input 7 with the holder at the state.
const StateCase kStateCases[] = {
    // Without a size everything goes to "Else".
    {"", {{"limit_1", "0"}}, 5.0f, {"Else 7"}},
    {"X3", {}, 5.0f, {"Else 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_2", "10"}, {"limit_3", "20"}}, 15.0f, {"Signal2 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_2", "10"}, {"limit_3", "20"}}, 20.0f, {"Signal3 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_2", "10"}, {"limit_3", "20"}}, 10.0f, {"Signal2 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_2", "10"}, {"limit_3", "20"}}, -0.0f, {"Signal1 7"}},
    {"X3", {{"limit_1", "0"}, {"limit_2", "10"}, {"limit_3", "20"}}, -1.0f, {"Else 7"}},
    // Unordered limits: the highest-numbered qualifying output wins.
    {"X2", {{"limit_1", "5"}, {"limit_2", "3"}}, 6.0f, {"Signal2 7"}},
    {"X2", {{"limit_1", "5"}, {"limit_2", "3"}}, 4.0f, {"Signal2 7"}},
    {"X2", {{"limit_1", "5"}, {"limit_2", "3"}}, 2.0f, {"Else 7"}},
    // Only exactly -FLT_MAX is unset: -3.0e38 is a threshold.
    {"X1", {{"limit_1", kMinus3e38}}, -1.0e38f, {"Signal1 7"}},
    {"X1", {{"limit_1", kMinus3e38}}, -kSwitchFltMax, {"Else 7"}},
    {"X1", {{"limit_1", "None"}}, -kSwitchFltMax, {"Else 7"}},
    // A NaN state reaches no limit.
    {"X2", {{"limit_1", "0"}, {"limit_2", kMinus3e38}}, kSwitchNaN, {"Else 7"}},
    // Limits beyond N are ignored; the last of the 16 takes part.
    {"X2", {{"limit_3", "0"}}, 5.0f, {"Else 7"}},
    {"X16", {{"limit_16", "0"}, {"limit_15", "-1"}}, 5.0f, {"Signal16 7"}},
};

// Example: with limits 0, 10 and 20, a state of 15 misses 20 but reaches 10, so output 2 gets the
// input although 0 is reached as well. Exactly 20 already selects output 3, and -1 reaches nothing
// and goes to "Else".
TEST_F(StateSwitchTest, StateSelectsTheHighestOutputWhoseLimitItReachesElseElse) {
    // Both spellings of the class name are run through the same table and have to route alike.
    for (const char* stem : {"StateSwitchINT", "StateSwitchInt"}) {
        for (const StateCase& c : kStateCases) {
            const std::string type = std::string(stem) + c.size;
            SCOPED_TRACE(type + " state " + std::to_string(c.state));
            // A new engine per row keeps the limits and state of one row out of the next.
            gltest::TestEngine engine;
            GLTarget* router = LoadRouter(engine, type, c.limits, true);
            ASSERT_NE(router, nullptr);
            Holder(engine)->SetNumber(c.state);
            // Clearing comes after the state is set, so the log holds only what the input itself
            // causes.
            ClearEvents();
            // The suffix matters: Slot passes the address of its argument untyped, and the handler
            // reads 64 bits there. A plain 7 would give it the address of a 32-bit int.
            Slot(router, "input", 7ll);
            EXPECT_EQ(Events(), c.expected);
        }
    }
}

// State 5 reaches limit 0 but not NaN, so output 2 is passed over and output 1 gets the input. A
// NaN limit neither matches nor ends the search.
TEST_F(StateSwitchTest, NaNLimitIsSkipped) {
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "StateSwitchFLOATX2", {{"limit_1", "0"}}, true);
    gltest::SetProperty(router, "limit_2", kSwitchNaN);
    Holder(engine)->SetNumber(5.0f);
    ClearEvents();
    Slot(router, "input", 1.5f);
    EXPECT_EQ(Events(), Lines({"Signal1 1.5"}));
}

// The state is read anew for each input, even for one sent while an earlier input is still being
// delivered. Input 7 at state 15 goes to output 2; its receiver sets 20 and sends 8, which goes to
// output 3.
TEST_F(StateSwitchTest, EachInputReadsTheStateOfItsOwnMoment) {
    gltest::TestEngine engine;
    GLTarget* router = LoadRouter(engine, "StateSwitchINTX3",
                                  {{"limit_1", "0"}, {"limit_2", "10"}, {"limit_3", "20"}}, true);
    FloatNumber* holder = Holder(engine);
    holder->SetNumber(15.0f);
    // The receiver of output 2 moves the state on and sends a second input at once.
    int reactions = 0;
    // The reaction is keyed by the argument type of the probe slot that the INT switch's outputs
    // connect to, and it runs inside the delivery of input 7.
    gltest::Find<gltest::HarnessProbe>(engine, "Signal2")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&,
                                                                                      const void*) {
        // Reacting once bounds the nesting: if input 8 came back to output 2, the reaction would
        // otherwise call itself without end.
        if (reactions++ == 0) {
            holder->SetNumber(20.0f);
            Slot(router, "input", 8ll);
        }
    };
    ClearEvents();
    Slot(router, "input", 7ll);
    EXPECT_EQ(Events(), Lines({"Signal2 7", "Signal3 8"}));
    ClearEvents();
    // -5 lies below all three limits, so the earlier choice of output 3 leaves no trace and the
    // input goes to "Else".
    holder->SetNumber(-5.0f);
    Slot(router, "input", 9ll);
    EXPECT_EQ(Events(), Lines({"Else 9"}));
}

TEST_F(StateSwitchTest, ChosenOutputThatIsNotConnectedSwallowsTheInput) {
    gltest::ExpectUnconnectedChoiceSwallowsTheInput("StateSwitchINTX2", "5", "0", "1");
}

TEST_F(StateSwitchTest, TypedMembersPassTheReceivedValueAndVoidPassesAZero) {
    // State 1 reaches limit 0 and leads to "Signal1", state -1 misses it and leads to "Else", so
    // both ways out are checked.
    for (const float state : {1.0f, -1.0f}) {
        const std::string output = state > 0 ? "Signal1" : "Else";
        SCOPED_TRACE(output);
        gltest::ExpectStateMembersPassTheInput("StateSwitch", {{"limit_1", "0"}}, state, output,
                                               {42, 0.25f, "0.25", "lane"});
    }
}

TEST_F(StateSwitchTest, WithoutAStateHolderNothingFires) {
    for (const int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        // The log has to be emptied per pass, since it is shared by the engines of all three
        // passes.
        ClearEvents();
        gltest::TestEngine engine(20, debugVersion);
        gltest::Snippet snippet({"StateSwitchINTX1", "HarnessProbe"});
        snippet.Object("probe", "HarnessProbe");
        // Two ways of having no holder: "unset" lacks the property, "wrong" names a probe, which
        // is not a state holder. Both have limit 0 and both outputs connected, so an input treated
        // as state 0 would show up as an event.
        snippet.Object("unset", "StateSwitchINTX1").Property("unset", "limit_1", "0");
        snippet.Object("wrong", "StateSwitchINTX1").Property("wrong", "limit_1", "0");
        snippet.Property("wrong", "StateHolder", "probe");
        for (const char* key : {"unset", "wrong"})
            snippet.Connect(key, "Else", "probe", "Qo::s64").Connect(key, "Signal1", "probe", "Qo::s64");
        gltest::LoadSnippet(engine, snippet);
        auto* wrong = gltest::Find<StateSwitchINT>(engine, "wrong");
        // The reference to an object of the wrong class resolves to null.
        EXPECT_EQ(*wrong->GetStateHolder(), nullptr);
        Slot(wrong, "input", 1ll);
        Slot(gltest::FindKey(engine, "unset"), "input", 2ll);
        EXPECT_EQ(Events(), Lines());
    }
}

TEST_F(StateSwitchTest, NothingIsSavedAndSizesAreClampedToSixteen) {
    gltest::ExpectNothingSavedAndSizesClamped<StateSwitchBase>("StateSwitchSTRINGX3", "StateSwitchINTX20", 16,
                                                               "0");
}

TEST_F(StateSwitchTest, BaseFiresNothingAndSubclassesRouteThroughTheirOverrides) {
    // In the three routed rows 12 reaches both 0 and 10 and goes to output 2, 3 reaches only 0 and
    // goes to output 1, and -3 goes to "Else".
    gltest::ExpectBaseSilentAndOwnSubclassRoutes<StateSwitchBase, BoolStateSwitchForTest>(
        16, 0.0f, {1.0f, -1.0f}, 0.0f, 10.0f,
        {{12.0f, true, "Signal2 true"}, {3.0f, false, "Signal1 false"}, {-3.0f, true, "Else true"}});
}

TEST_F(StateSwitchTest, RoutingAllocatesNothing) {
    gltest::ExpectRoutingAllocatesNothing<StateSwitchINT>(16, 0.0f);
}

} // namespace
