/*
 * Drives a float value that moves frame by frame toward a goal or counts up or down, and checks
 * which signals it fires, when it is queued for processing and what it saves. Most cases go
 * through Rig, which wires the object to probes, runs the start phases and then fires slots and
 * steps frames. A rule chosen from a list gives the object its own metric instance, which decides
 * how values are brought into the range and which way a step goes. The rule and range must be set
 * before the start phases, since initialisation builds the instance. Later cases cover logic
 * files, loading, hot-seat saving and the lifetime of that instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "ZIvozo/Common/LogicControl/InterpolatorNG.h"
#include "glcontrol/InterpolatorProbes.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// At this frame length one step moves the value by the plain speed: with speed 0.1 two steps give
// 0.1 and 0.2.
constexpr float frame = 1.0f / 60.0f;
typedef std::vector<std::string> Lines;

// The numbers are indexes into MetricValueList, and the name table of the circular test is indexed
// by them as well, so the order must stay the same in all three.
enum Rule { Linear = 0, LinearElastic = 1, Circular = 2, CircularCW = 3, CircularCCW = 4 };

// Hands out the list's own object as a plain pointer. Tests compare its address with GetMetric()
// to learn which rule an interpolator holds.
Metric* Prototype(int rule) {
    return MetricValueList::GetValue(rule).Get();
}

// Stream output drops trailing zeros, so traces read "350" where std::to_string would give
// "350.000000".
std::string Number(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// An InterpolatorNG wired to probes named after what they receive: "pos" (position) and the
// void signals "reached", "setted" (goalAlreadySetted) and "already" (goalAlreadyReached).
// Events read "<value>" for a position, else the probe's name.
struct Rig {
    // The order of the Wire calls fixes the indexes in probes: 0 is "pos" and 3 is "already", and
    // tests rely on both. The reaction captures this, so a Rig must not be copied or moved while
    // signals can still fire.
    explicit Rig(TestEngine& e) : engine(e) {
        ng = engine.Make<InterpolatorNG>("ng");
        Wire("position", "pos", "float");
        Wire("goalReached", "reached", "void");
        Wire("goalAlreadySetted", "setted", "void");
        Wire("goalAlreadyReached", "already", "void");
        probes[0]->reactions["float"] = [this](HarnessProbe&, const void* v) {
            values.push_back(*static_cast<const float*>(v));
        };
    }
    void Wire(const char* signal, const char* probe, const char* slot) {
        auto* p = engine.Make<HarnessProbe>(probe);
        probes.push_back(p);
        // The current connector count is passed as the number of the new connection, so successive
        // calls get successive numbers.
        GLTarget::Connect(ng, GLStr::Ref(signal), p, GLStr::Ref(slot), unsigned(engine.GetConnectorCount()));
    }
    // Metric, range, start and speed, then the phases and the reset the host runs.
    void Start(int rule = Linear, float lo = 0.0f, float hi = 1.0f, float start = 0.0f, float delta = 0.0f) {
        // All of this has to come before the start phases: they build the metric instance from
        // rule and range and copy the starting position and speed into the working values.
        // Afterwards the mode is Mode_None, and Clear drops whatever the phases logged.
        ng->SetMetric(GLPointer<Metric>(Prototype(rule)));
        ng->Setrange_min(lo);
        ng->Setrange_max(hi);
        ng->SetstartingPosition(start);
        ng->SetstartingDeltaPerFrame(delta);
        gltest::StartPhases(engine);
        Clear();
    }

    Lines Events() const { return gltest::PositionEvents(); }
    void Clear() {
        // The log is shared by all probes, even those of another engine, whereas values belongs to
        // this rig alone. Clearing both keeps them in step.
        HarnessProbe::Log().clear();
        values.clear();
    }
    void Step(float dt = frame) { gltest::StepFrame(engine, dt); }
    void Fire(const char* slot, float value) { gltest::FireSlot(ng, slot, value); }
    // A void slot is given a 64-bit zero as its value.
    void Fire(const char* slot) { gltest::FireSlot(ng, slot, 0ll); }
    // Frames until the object leaves its queue (at most limit).
    int RunToArrival(int limit = 1000) {
        // An object that is idle from the start gives 0. One that does not leave its queue gives
        // the limit, so a count that should have ended shows up as a wrong number instead of a
        // hang.
        int frames = 0;
        while (ng->IsQueued() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }

    // Held by reference, so the engine must be declared before the rig and outlive it.
    TestEngine& engine;
    InterpolatorNG* ng = nullptr;
    std::vector<HarnessProbe*> probes;
    std::vector<float> values;
};

TEST(InterpolatorNG, DescriptorPinsTheLogicFileVocabulary) {
    gltest::ClassVocabulary golden;
    golden.name = "InterpolatorNG";
    // The third field holds the expected flags. "Metric" is the one entry with 0, and it is also
    // the one that the hot-seat test does not find among the saved properties.
    golden.properties = {{"originalProcessEnabled", "bool", 3},
                         {"processEnabled", "bool", 2},
                         {"Position", "float", 2},
                         {"Goal", "float", 2},
                         {"LastDelta", "float", 2},
                         {"Delta", "float", 2},
                         {"Mode", "s64", 2},
                         {"orig_range_min", "float", 2},
                         {"orig_range_max", "float", 2},
                         {"skipHotSeat", "bool", 2},
                         {"PositionVsHotseat_SmartWorkaround", "bool", 2},
                         {"startingPosition", "float", 2},
                         {"epsilon", "float", 2},
                         {"startingDeltaPerFrame", "float", 2},
                         {"smoothStop", "bool", 2},
                         {"range_min", "float", 2},
                         {"range_max", "float", 2},
                         {"Metric", "Metric", 0}};
    golden.slots = {
        {"enableProcess", "void"},          {"disableProcess", "void"}, {"setPosition", "float"},
        {"setPosition_and_check", "float"}, {"setGoal", "float"},       {"setMaxDeltaPerFrame", "float"},
        {"manualControll", "void"},         {"setMin", "float"},        {"setMax", "float"},
        {"setLastDelta", "float"},          {"countUp", "void"},        {"countDown", "void"}};
    golden.signals = {{"position", "float"},
                      {"goalReached", "void"},
                      {"goalAlreadySetted", "void"},
                      {"goalAlreadyReached", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*InterpolatorNG::GetDescStatic(), golden));
}

TEST(InterpolatorNG, PropertyDefaultsAndTheLinearDefaultRangeBoundIncomingValues) {
    TestEngine engine;
    Rig rig(engine);
    EXPECT_EQ(rig.ng->GetMetric().Get(), Prototype(Linear));
    EXPECT_EQ(rig.ng->Getrange_max(), 1.0f);
    EXPECT_EQ(rig.ng->Getepsilon(), 0.001f);
    EXPECT_EQ(rig.ng->GetMode(), 0);
    EXPECT_EQ(rig.ng->GetMetricInstance(), nullptr) << "made by the initialisation";
    rig.ng->SetstartingPosition(0.5f);
    rig.ng->SetstartingDeltaPerFrame(0.25f);
    rig.ng->SetMode(1);
    // The phases are run one by one here instead of through Start, so that the state between
    // initialisation and reset can be seen: the mode set by hand survives the first and is cleared
    // by the second.
    engine.PreInitialize();
    engine.Initialize();
    EXPECT_EQ(rig.ng->GetMode(), 1) << "initialisation keeps the mode";
    EXPECT_EQ(rig.ng->GetPosition(), 0.5f);
    EXPECT_EQ(rig.ng->GetGoal(), 0.5f);
    EXPECT_EQ(rig.ng->GetDelta(), 0.25f);
    EXPECT_EQ(rig.ng->Getorig_range_max(), 1.0f);
    ASSERT_NE(rig.ng->GetMetricInstance(), nullptr);
    EXPECT_EQ(typeid(*rig.ng->GetMetricInstance()), typeid(LinearMetric));
    EXPECT_FALSE(rig.ng->IsQueued());
    engine.PostInitialize();
    engine.Reset();
    EXPECT_EQ(rig.ng->GetMode(), InterpolatorNG::Mode_None) << "the reset clears the mode";
    rig.Clear();

    // The default range is 0 to 1 and the linear rule clamps, so 5 becomes 1 and -3 becomes 0.
    // Setting the goal moves nothing before the next frame, which is why the position put in by
    // hand gives the one event.
    rig.Fire("setGoal", 5.0f);
    EXPECT_EQ(rig.ng->GetGoal(), 1.0f);
    rig.Fire("setPosition", -3.0f);
    EXPECT_EQ(rig.ng->GetPosition(), 0.0f);
    EXPECT_EQ(rig.Events(), (Lines{"0"}));
}

// One trip around the circle at speed 1, where the number of frames equals the distance travelled
// in units.
struct CircleCase {
    int rule;
    float from, goal;
    int frames;
    // The positions of the first frames and of the last ones.
    std::vector<float> head, tail;
};

TEST(InterpolatorNG, CircularRulesStepAroundTheCircleTheirWay) {
    // From 350 up to 10 is 20 units across the seam, and the way down is 340. Circular takes the
    // shorter way, CircularCW counts up and CircularCCW counts down even when that is the long
    // way. The value 360 wraps to 0, so 359 is followed by 0.
    const CircleCase cases[] = {
        {Circular, 350, 10, 20, {351, 352}, {359, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {Circular, 10, 350, 20, {9, 8}, {1, 0, 359, 358, 357, 356, 355, 354, 353, 352, 351, 350}},
        {CircularCW, 350, 10, 20, {351, 352}, {359, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {CircularCW, 10, 350, 340, {11, 12}, {348, 349, 350}},
        {CircularCCW, 350, 10, 340, {349, 348}, {12, 11, 10}},
        {CircularCCW, 10, 350, 20, {9, 8}, {1, 0, 359, 358, 357, 356, 355, 354, 353, 352, 351, 350}},
    };
    const char* const names[] = {"Linear", "LinearElastic", "Circular", "CircularCW", "CircularCCW"};
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(std::string(names[c.rule]) + " from " + Number(c.from) + " to " + Number(c.goal));
        TestEngine engine;
        Rig rig(engine);
        rig.Start(c.rule, 0.0f, 360.0f, c.from, 1.0f);
        rig.Fire("setGoal", c.goal);
        EXPECT_EQ(rig.RunToArrival(), c.frames);
        // Has to be fatal: the iterator arithmetic below needs at least as many values as head and
        // tail hold.
        ASSERT_EQ(rig.values.size(), size_t(c.frames));
        EXPECT_EQ(std::vector<float>(rig.values.begin(), rig.values.begin() + long(c.head.size())), c.head);
        EXPECT_EQ(std::vector<float>(rig.values.end() - long(c.tail.size()), rig.values.end()), c.tail);
        const Lines events = rig.Events();
        // Arrival must be the last event, after the final position, and must be reported once.
        EXPECT_EQ(events.back(), "reached");
        EXPECT_EQ(std::count(events.begin(), events.end(), "reached"), 1);
        EXPECT_EQ(rig.ng->GetPosition(), c.goal);
    }
}

TEST(InterpolatorNG, TheElasticRuleReflectsIncomingValues) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(LinearElastic, 0.0f, 10.0f, 0.0f, 1.0f);
    rig.Fire("setGoal", 12.0f);
    // 12 lies 2 beyond the upper end 10 and is mirrored to 8; below, -3 lies 3 under the lower end
    // 0 and becomes 3.
    EXPECT_EQ(rig.ng->GetGoal(), 8.0f);
    rig.Fire("setPosition", -3.0f);
    EXPECT_EQ(rig.ng->GetPosition(), 3.0f);
}

// Both report signals fire before the goal changes, then the check decides.
TEST(InterpolatorNG, AGoalAlreadySetOrReachedIsReportedBeforeTheCheck) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 10.0f, 0.0f, 0.1f);
    float goalSeen = -1.0f;
    // Probe 3 hears goalAlreadyReached. It notes the goal at the moment of the signal, which shows
    // whether the report comes before or after the change.
    rig.probes[3]->reactions["void"] = [&](HarnessProbe&, const void*) { goalSeen = rig.ng->GetGoal(); };
    // Goal and position are both 0 after the start, so both reports fire. No "reached" follows,
    // because the object was not moving, yet the mode still changes to seeking.
    rig.Fire("setGoal", 0.0f);
    EXPECT_EQ(rig.Events(), (Lines{"setted", "already"}));
    EXPECT_FALSE(rig.ng->IsQueued()) << "an idle object at its goal stays silent";
    EXPECT_EQ(rig.ng->GetMode(), InterpolatorNG::Mode_Seek);

    rig.Clear();
    rig.Fire("setGoal", 1.0f);
    rig.Step();
    rig.Step();
    EXPECT_EQ(rig.values, (std::vector<float>{0.1f, 0.2f}));
    rig.Fire("setGoal", 1.0f);
    EXPECT_TRUE(rig.ng->IsQueued());
    rig.Clear();
    // The current position as the goal: reported, then the moving object finishes at once.
    rig.Fire("setGoal", rig.ng->GetPosition());
    // The old goal was 1 and the new one is 0.2, so "setted" stays out. The position is 0.2 as
    // well, so "already" fires, and the check then ends the movement with "reached".
    EXPECT_EQ(rig.Events(), (Lines{"already", "reached"}));
    EXPECT_EQ(goalSeen, 1.0f) << "the report saw the old goal";
    EXPECT_FALSE(rig.ng->IsQueued());
}

TEST(InterpolatorNG, AnIdleGoalWithinTheToleranceSnapsAndArrives) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 1.0f, 0.0f, 1.0f);
    // The distance 0.0005 is below the default tolerance 0.001, so the value jumps to the goal
    // inside the slot call, without a frame. The "already" report stays out because goal and
    // position are near but not equal.
    rig.Fire("setGoal", 0.0005f);
    EXPECT_EQ(rig.Events(), (Lines{"0.0005", "reached"}));
    EXPECT_EQ(rig.ng->GetPosition(), 0.0005f);
    EXPECT_FALSE(rig.ng->IsQueued());
}

TEST(InterpolatorNG, AfterAResetNothingMovesUntilAGoalOrCountingSetsAMode) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 10.0f, 5.0f, 1.0f);
    ASSERT_EQ(rig.ng->GetMode(), InterpolatorNG::Mode_None);
    // SetGoal is the plain setter and leaves the mode at Mode_None, unlike the slot "setGoal".
    // Goal 8 and position 5 therefore differ without starting anything, and the slots below run
    // their checks in that state.
    rig.ng->SetGoal(8.0f);
    rig.Fire("setMaxDeltaPerFrame", 2.0f);
    rig.Fire("setMin", 1.0f);
    rig.Fire("setMax", 9.0f);
    rig.Fire("setPosition_and_check", 3.0f);
    EXPECT_FALSE(rig.ng->IsQueued());
    rig.ng->EnableProcess();
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"3"})) << "only the position put there";
    // Counting sets a mode, so the next frame moves the value from 3 by the new speed 2 to 5.
    rig.Fire("countUp");
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"3", "5"}));
}

TEST(InterpolatorNG, CountingMovesAtConstantSpeedUntilTheRangeEndOrManualControl) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 2.0f, 0.0f, 0.5f);
    rig.Fire("countUp");
    EXPECT_EQ(rig.ng->GetMode(), InterpolatorNG::Mode_CountUp);
    for (int k = 0; k < 6; ++k)
        rig.Step();
    // Six frames give four values: after 2.0 the clamped value no longer changes, and an unchanged
    // position fires no signal.
    EXPECT_EQ(rig.values, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_TRUE(rig.ng->IsQueued()) << "the range end stops the value, not the counting";
    rig.Fire("countDown");
    rig.Step();
    EXPECT_EQ(rig.values.back(), 1.5f);
    rig.Fire("manualControll");
    EXPECT_EQ(rig.ng->GetMode(), InterpolatorNG::Mode_Manual);
    EXPECT_FALSE(rig.ng->IsQueued());
    rig.Step();
    // Four values from counting up and one from counting down make five; the frame under manual
    // control adds none.
    EXPECT_EQ(rig.values.size(), 5u);
    // Under manual control the check does nothing.
    rig.Fire("setMaxDeltaPerFrame", 1.0f);
    rig.Fire("setPosition_and_check", 0.25f);
    EXPECT_FALSE(rig.ng->IsQueued());

    // A circle keeps wrapping.
    TestEngine round;
    Rig wheel(round);
    wheel.Start(Circular, 0.0f, 1.0f, 0.0f, 0.5f);
    wheel.Fire("countDown");
    for (int k = 0; k < 4; ++k)
        wheel.Step();
    // Counting down from 0 gives -0.5, which wraps to 0.5, and the next step gives 0. As the value
    // keeps changing, every frame fires a signal, unlike at the end of a line.
    EXPECT_EQ(wheel.values, (std::vector<float>{0.5f, 0.0f, 0.5f, 0.0f}));
}

TEST(InterpolatorNG, StepsAreRoundedToMultiplesOfAHundredThousandth) {
    struct Case {
        float step, rounded;
    };
    // Halves round upward, not away from zero: 0.000005 gives 0.00001, but -0.000005 gives 0. Just
    // past the half, -0.0000051 goes down to -0.00001.
    const Case cases[] = {{0.000004f, 0.0f},     {-0.000005f, 0.0f},       {0.0000049f, 0.0f},
                          {0.000005f, 0.00001f}, {-0.0000051f, -0.00001f}, {1.0f, 1.0f},
                          {0.123456f, 0.12346f}, {-0.123454f, -0.12345f},  {2.5f, 2.5f}};
    for (const Case& c : cases)
        EXPECT_EQ(InterpolatorNG::RoundStep(c.step), c.rounded) << c.step;

    // A step that rounds to 0 leaves the value where it is; with no tolerance the nearness
    // test never holds, so the object stays queued.
    TestEngine engine;
    Rig rig(engine);
    // With the default tolerance the tiny goal below would be taken as reached at once, as in the
    // snapping test, and no step would be tried.
    rig.ng->Setepsilon(0.0f);
    rig.Start(Linear, 0.0f, 1.0f, 0.0f, 1.0f);
    rig.Fire("setGoal", 0.000004f);
    EXPECT_TRUE(rig.ng->IsQueued());
    rig.Step();
    rig.Step();
    EXPECT_TRUE(rig.Events().empty());
    EXPECT_EQ(rig.ng->GetPosition(), 0.0f);
    EXPECT_TRUE(rig.ng->IsQueued());
}

TEST(InterpolatorNG, MovingTheRangeNormalisesPositionAndGoalAndChecks) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 10.0f, 8.0f, 1.0f);
    Metric* instance = rig.ng->GetMetricInstance();
    rig.Fire("setGoal", 9.0f);
    rig.Clear();
    // Position 8 and goal 9 both lie above the new maximum and are clamped to 6, which makes them
    // equal.
    rig.Fire("setMax", 6.0f);
    EXPECT_EQ(rig.ng->GetMetricInstance(), instance) << "re-ranged in place";
    EXPECT_EQ(rig.ng->GetPosition(), 6.0f);
    EXPECT_EQ(rig.ng->GetGoal(), 6.0f);
    // Position and goal now agree: the check of the moving object finishes it.
    EXPECT_EQ(rig.Events(), (Lines{"6", "reached"}));

    rig.Clear();
    // Goal 1 lies below the new minimum 3 and is raised to it. Position 6 is still inside the
    // range, so no position signal fires.
    rig.Fire("setGoal", 1.0f);
    rig.Fire("setMin", 3.0f);
    EXPECT_EQ(rig.ng->GetGoal(), 3.0f) << "silently";
    EXPECT_EQ(rig.Events(), Lines{});
    EXPECT_EQ(rig.ng->Getrange_min(), 3.0f);
    EXPECT_EQ(rig.ng->Getorig_range_min(), 0.0f);
    // The reset takes the range back from the orig_range values, which setMin and setMax leave
    // alone: 3 to 6 becomes 0 to 10 again.
    engine.Reset();
    EXPECT_EQ(rig.ng->Getrange_min(), 0.0f);
    EXPECT_EQ(rig.ng->Getrange_max(), 10.0f);
    EXPECT_NE(rig.ng->GetMetricInstance(), nullptr);
    EXPECT_EQ(rig.ng->GetMetricInstance()->max, 10.0f);
    EXPECT_EQ(rig.ng->GetMetricInstance()->GetRefCount(), 1);
}

TEST(InterpolatorNG, SetLastDeltaTakesTheSignOfAStepTowardTheGoal) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 10.0f, 5.0f, 1.0f);
    // The slot keeps the size and chooses the sign. From position 5 a goal of 8 gives +0.5 and a
    // goal of 2 gives -0.5; at the goal itself the value is negated. SetGoal is used in between
    // because it moves only the goal and starts no seeking.
    rig.Fire("setLastDelta", 0.5f);
    EXPECT_EQ(rig.ng->GetLastDelta(), -0.5f) << "at the goal: the negation";
    rig.ng->SetGoal(8.0f);
    rig.Fire("setLastDelta", 0.5f);
    EXPECT_EQ(rig.ng->GetLastDelta(), 0.5f);
    rig.ng->SetGoal(2.0f);
    rig.Fire("setLastDelta", 0.5f);
    EXPECT_EQ(rig.ng->GetLastDelta(), -0.5f);
}

TEST(InterpolatorNG, ZeroSpeedWhileSeekingStopsWithoutArrival) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start(Linear, 0.0f, 10.0f, 0.0f, 1.0f);
    rig.Fire("setGoal", 5.0f);
    rig.Step();
    // Takes the object out of its queue at position 1 without "reached". The goal and the seeking
    // survive, so the next speed change alone starts it again: 1, 3, 5 in two frames.
    rig.Fire("setMaxDeltaPerFrame", 0.0f);
    EXPECT_FALSE(rig.ng->IsQueued());
    rig.Fire("setMaxDeltaPerFrame", 2.0f);
    EXPECT_EQ(rig.RunToArrival(), 2);
    EXPECT_EQ(rig.Events(), (Lines{"1", "3", "5", "reached"}));
}

// ---- the logic file, loading and the metric's lifetime --------------------------------------

TEST(InterpolatorNG, ALogicFileChoosesTheMetricAndAnUnknownLabelFallsBackToTheLine) {
    InterpolatorNG::GetDescStatic();
    TestEngine engine;
    gltest::Snippet snippet({"InterpolatorNG"});
    snippet.Object("round", "InterpolatorNG").Text("round", "Metric", "CircularCCW");
    snippet.Property("round", "range_max", "360");
    // "Spiral" is not a known label, so the property stays null, while the instance is still built
    // as a linear one over -1 to 1.
    snippet.Object("odd", "InterpolatorNG").Text("odd", "Metric", "Spiral");
    snippet.Property("odd", "range_min", "-1").Property("odd", "range_max", "1");
    gltest::LoadSnippet(engine, snippet);
    auto* round = gltest::Find<InterpolatorNG>(engine, "round");
    auto* odd = gltest::Find<InterpolatorNG>(engine, "odd");
    ASSERT_NE(round, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(round->GetMetric().Get(), Prototype(CircularCCW));
    EXPECT_EQ(typeid(*round->GetMetricInstance()), typeid(CCWMetric));
    // -90 plus one turn of 360 is 270, which shows that the instance uses the range from the file.
    EXPECT_EQ(round->GetMetricInstance()->Normalize(-90.0f), 270.0f);

    EXPECT_EQ(odd->GetMetric().Get(), nullptr);
    ASSERT_NE(odd->GetMetricInstance(), nullptr);
    EXPECT_EQ(typeid(*odd->GetMetricInstance()), typeid(LinearMetric));
    odd->OnsetGoal(5.0f);
    // 5 is clamped to the maximum 1 by the fallback instance.
    EXPECT_EQ(odd->GetGoal(), 1.0f);

    const std::string dump = gltest::DumpEngine(engine);
    // The dump writes the rule as its quoted label, and a null rule as None without quotes.
    EXPECT_NE(dump.find("Metric = \"CircularCCW\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Metric = None\n"), std::string::npos) << dump;
}

struct PostLoadCase {
    int diridVersion;
    bool hotseat;
    bool workaround;
    // Whether the object is expected to be queued after the load.
    bool checks;
};

// An idle object saved away from its goal: whether the load's check starts it.
TEST(InterpolatorNG, PostLoadChecksOnOlderTablesAndOnHotSeatRestoresOnly) {
    // Without hot seat the version decides: 5 checks, 6 and 7 do not. With hot seat and the
    // workaround the check runs at 6 too. With hot seat but no workaround the version decides
    // again, so 6 stays idle and 5 starts.
    const PostLoadCase cases[] = {
        {5, false, true, true}, {6, false, true, false}, {7, false, true, false},
        {6, true, true, true},  {6, true, false, false}, {5, true, false, true},
    };
    for (const PostLoadCase& c : cases) {
        SCOPED_TRACE("dirid " + std::to_string(c.diridVersion) + (c.hotseat ? " hot seat" : "") +
                     (c.workaround ? " workaround" : ""));
        // Both engines are built by the same steps so that the saved layout fits the loading side.
        // The flag and the workaround matter for saving as well as loading and are set before
        // either happens.
        auto build = [&](TestEngine& engine, Rig& rig) {
            if (c.hotseat)
                engine.userFlags.insert("HotseatSaveMode");
            rig.ng->SetPositionVsHotseat_SmartWorkaround(c.workaround);
            rig.Start(Linear, 0.0f, 10.0f, 2.0f, 1.0f);
        };
        TestEngine first(c.diridVersion);
        Rig saved(first);
        build(first, saved);
        // Plain setters are used so that nothing is queued before saving: the object rests at 2
        // with goal 6 in seek mode, and any movement after the load comes from the load's own
        // check.
        saved.ng->SetGoal(6.0f);
        saved.ng->SetMode(InterpolatorNG::Mode_Seek);
        const std::vector<unsigned char> bytes = gltest::SaveEngine(first);

        TestEngine second(c.diridVersion);
        Rig loaded(second);
        build(second, loaded);
        ASSERT_TRUE(gltest::LoadEngine(second, bytes));
        EXPECT_EQ(loaded.ng->GetGoal(), 6.0f);
        EXPECT_EQ(loaded.ng->IsQueued(), c.checks);
    }
}

TEST(InterpolatorNG, HotSeatSavingKeepsGoalAndModeOnly) {
    TestEngine engine;
    Rig rig(engine);
    rig.Start();
    auto serializable = [&]() {
        return gltest::SerializableProperties(rig.ng, *InterpolatorNG::GetDescStatic());
    };
    // These are the descriptor's properties in their order, with the metric left out.
    const std::string all = "originalProcessEnabled processEnabled Position Goal LastDelta Delta Mode "
                            "orig_range_min orig_range_max skipHotSeat PositionVsHotseat_SmartWorkaround "
                            "startingPosition epsilon startingDeltaPerFrame smoothStop range_min range_max";
    EXPECT_EQ(serializable(), all) << "never the metric";
    engine.userFlags.insert("HotseatSaveMode");
    // The flag alone cuts the list to two; skipHotSeat then empties it. With the workaround off
    // the full list returns although the flag is still set.
    EXPECT_EQ(serializable(), "Goal Mode");
    rig.ng->SetskipHotSeat(true);
    EXPECT_EQ(serializable(), "");
    rig.ng->SetskipHotSeat(false);
    rig.ng->SetPositionVsHotseat_SmartWorkaround(false);
    EXPECT_EQ(serializable(), all);
}

// The metric is not saved: the loading object keeps its own rule and gives it the loaded
// range. Replaced and destroyed instances are freed (AddressSanitizer watches).
TEST(InterpolatorNG, ALoadKeepsTheMetricKindAndGivesTheInstanceTheLoadedRange) {
    TestEngine first;
    Rig saved(first);
    saved.Start(Circular, 0.0f, 360.0f, 0.0f, 1.0f);
    // Makes the current range differ from the starting one, so the loaded 100 can be told from the
    // 360 that the second object starts with.
    saved.Fire("setMax", 100.0f);
    saved.Fire("setGoal", 30.0f);
    saved.Step();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(first);

    TestEngine second;
    Rig loaded(second);
    // A different rule from the saved object's, so a load that replaced it would be noticed.
    loaded.Start(CircularCW, 0.0f, 360.0f, 0.0f, 1.0f);
    Metric* instance = loaded.ng->GetMetricInstance();
    ASSERT_TRUE(gltest::LoadEngine(second, bytes));
    EXPECT_EQ(loaded.ng->GetMetric().Get(), Prototype(CircularCW));
    // The same address means that the instance was given the new range in place: its period
    // becomes 100, and 150 then wraps to 50.
    EXPECT_EQ(loaded.ng->GetMetricInstance(), instance);
    EXPECT_EQ(loaded.ng->Getrange_max(), 100.0f);
    EXPECT_EQ(static_cast<CircularMetric*>(instance)->period, 100.0f);
    loaded.Fire("setPosition", 150.0f);
    EXPECT_EQ(loaded.ng->GetPosition(), 50.0f);

    // Resets replace the instance; the engine's end releases the last one.
    for (int k = 0; k < 3; ++k) {
        second.Reset();
        EXPECT_NE(loaded.ng->GetMetricInstance(), nullptr);
        // A count of 1 after each reset shows that the interpolator's reference is the sole one
        // and that the resets pile up no extra ones.
        EXPECT_EQ(loaded.ng->GetMetricInstance()->GetRefCount(), 1);
    }
    // The reset goes back to the original range, 360 in both engines, and not to the loaded 100.
    EXPECT_EQ(static_cast<CircularMetric*>(loaded.ng->GetMetricInstance())->period, 360.0f);
}

} // namespace
