/*
 * Drives an Interpolator frame by frame in a small engine and checks, through its getters and two
 * probes, how the position travels to a goal, when the object enters and leaves the queue, and
 * what reset, saving and loading keep. A test builds an engine and a rig, sets the starting
 * properties, calls Start, and then fires slots and steps frames. Slots take effect at once, while
 * movement comes with Step, so the order of calls decides what the log holds. That log is static
 * and shared by all rigs, so each start clears it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/Interpolator.h"
#include "glcontrol/InterpolatorProbes.h"
#include "glcore/support/SaveHarness.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace interpolator_test {

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// Speeds are given per frame of a sixtieth of a second. A Step of this length moves by the set
// delta, and one of 2 * frame by twice as much.
constexpr float frame = 1.0f / 60.0f;

// An interpolator wired to two probes: "pos" receives "position", "reached" receives
// "goalReached". Events read "<value>" for a position and "reached" for an arrival.
struct InterpolatorRig {
    // The engine must outlive the rig, which keeps a reference to it. The rig must also stay where
    // it was built: the reaction installed below captures this, so a copy would leave the probe
    // writing into the first rig's values.
    explicit InterpolatorRig(TestEngine& e) : engine(e) {
        ip = engine.Make<Interpolator>("ip");
        auto* pos = engine.Make<HarnessProbe>("pos");
        auto* reached = engine.Make<HarnessProbe>("reached");
        GLTarget::Connect(ip, GLStr::Ref("position"), pos, GLStr::Ref("float"),
                          unsigned(engine.GetConnectorCount()));
        GLTarget::Connect(ip, GLStr::Ref("goalReached"), reached, GLStr::Ref("void"),
                          unsigned(engine.GetConnectorCount()));
        // The log holds text, so the raw floats are kept beside it for tests that compare exact
        // values or distances, such as the smooth stop.
        pos->reactions["float"] = [this](HarnessProbe&, const void* v) {
            values.push_back(*static_cast<const float*>(v));
        };
    }

    // The phases and the reset, as the host runs them after reading a logic file.
    void Start() {
        gltest::StartPhases(engine);
        // Drops whatever the phases and the reset sent to the probes, so that a test's log begins
        // with its own first slot call or step.
        Clear();
    }

    std::vector<std::string> Events() const { return gltest::PositionEvents(); }
    // Empties both records together so that they cover the same frames. Clearing through one rig
    // also removes what the probes of another rig logged.
    void Clear() {
        HarnessProbe::Log().clear();
        values.clear();
    }
    void Step(float dt = frame) { gltest::StepFrame(engine, dt); }
    // The value is passed on by address as a float, so this suits the slots declared with a float
    // and not the two void ones.
    void Fire(const char* slot, float value) { gltest::FireSlot(ip, slot, value); }

    TestEngine& engine;
    // Made by the engine in the constructor. The rig just points to it and does not delete it.
    Interpolator* ip = nullptr;
    std::vector<float> values;
};

// Lets an expected log stand directly in EXPECT_EQ. The extra parentheses around it there keep the
// macro from splitting the list at its commas.
typedef std::vector<std::string> Lines;

TEST(Interpolator, DescriptorPinsTheLogicFileVocabulary) {
    gltest::ClassVocabulary golden;
    golden.name = "Interpolator";
    // The order matters beyond this test: the hot-seat test spells out the same twelve names in
    // descriptor order.
    golden.properties = {{"originalProcessEnabled", "bool", 3},
                         {"processEnabled", "bool", 2},
                         {"Position", "float", 2},
                         {"Goal", "float", 2},
                         {"LastDelta", "float", 2},
                         {"Delta", "float", 2},
                         {"skipHotSeat", "bool", 2},
                         {"PositionVsHotseat_SmartWorkaround", "bool", 2},
                         {"startingPosition", "float", 2},
                         {"epsilon", "float", 2},
                         {"startingDeltaPerFrame", "float", 2},
                         {"smoothStop", "bool", 2}};
    golden.slots = {{"enableProcess", "void"},
                    {"disableProcess", "void"},
                    {"setPosition", "float"},
                    {"setGoal", "float"},
                    {"setMaxDeltaPerFrame", "float"}};
    golden.signals = {{"position", "float"}, {"goalReached", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Interpolator::GetDescStatic(), golden));
}

// Position 9 and LastDelta 3 are set before the start and must be gone after it: position and goal
// both take the starting 4, Delta takes 0.5 and LastDelta becomes 0.
TEST(Interpolator, PropertiesDefaultAndInitialisationStartsAtTheStartingValues) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    EXPECT_EQ(rig.ip->Getepsilon(), 0.001f);
    EXPECT_TRUE(rig.ip->GetPositionVsHotseat_SmartWorkaround());
    EXPECT_FALSE(rig.ip->GetskipHotSeat());
    rig.ip->SetstartingPosition(4.0f);
    rig.ip->SetstartingDeltaPerFrame(0.5f);
    rig.ip->SetPosition(9.0f);
    rig.ip->SetLastDelta(3.0f);
    // Marks the object as processing without queueing it. The start copies this value to
    // originalProcessEnabled, and the object is still outside the queue afterwards.
    rig.ip->SetprocessEnabled(true);
    rig.Start();
    EXPECT_EQ(rig.ip->GetPosition(), 4.0f);
    EXPECT_EQ(rig.ip->GetGoal(), 4.0f);
    EXPECT_EQ(rig.ip->GetDelta(), 0.5f);
    EXPECT_EQ(rig.ip->GetLastDelta(), 0.0f);
    EXPECT_TRUE(rig.ip->GetoriginalProcessEnabled());
    EXPECT_FALSE(rig.ip->IsQueued()) << "initialisation never queues";
    // Setting Position or Goal as a property starts nothing.
    rig.ip->SetGoal(8.0f);
    rig.Step();
    EXPECT_EQ(rig.ip->GetPosition(), 4.0f);
    EXPECT_TRUE(rig.Events().empty());
}

// With a delta of 1 and a goal of 10, ten frames give the positions 1 to 10. The arrival follows
// the last position within the same frame, which makes eleven entries.
TEST(Interpolator, MovesDeltaPerFrameLandsOnTheGoalAndLeavesItsQueue) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.Start();
    rig.Fire("setGoal", 10.0f);
    EXPECT_TRUE(rig.ip->IsQueued());
    EXPECT_TRUE(rig.Events().empty()) << "the first step comes with the next frame";
    for (int k = 1; k <= 9; ++k) {
        rig.Step();
        EXPECT_EQ(rig.Events().back(), std::to_string(k));
        EXPECT_TRUE(rig.ip->IsQueued());
    }
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "reached"}));
    EXPECT_EQ(rig.ip->GetPosition(), 10.0f);
    EXPECT_FALSE(rig.ip->IsQueued());
    EXPECT_FALSE(rig.ip->GetprocessEnabled());
    // IsQueued is already false on arrival, but the queue position becomes -1 when a later frame
    // walks the queue, hence this extra step. It must add nothing to the log.
    rig.Step();
    EXPECT_EQ(rig.ip->GetQueuePosition(), -1) << "dropped by the next walk";
    EXPECT_EQ(rig.Events().size(), 11u);

    // Downward, two frames' worth in one longer frame.
    rig.Clear();
    // From 10 to 6 at two units per long frame gives 8, then 6. The direction comes from the goal,
    // so the delta stays positive on the way down.
    rig.Fire("setGoal", 6.0f);
    rig.Step(2.0f * frame);
    rig.Step(2.0f * frame);
    EXPECT_EQ(rig.Events(), (Lines{"8", "6", "reached"}));
}

// For an idle object the tolerance is inclusive: at position 0 with the default epsilon of 0.001,
// a goal of exactly 0.001 counts as reached. The new goal is still stored, but no movement,
// position or arrival follows.
TEST(Interpolator, AnIdleGoalWithinTheToleranceChangesNothingElse) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.Start();
    rig.Fire("setGoal", 0.001f); // the tolerance itself
    rig.Fire("setGoal", -0.0005f);
    EXPECT_FALSE(rig.ip->IsQueued());
    rig.Step();
    EXPECT_TRUE(rig.Events().empty());
    EXPECT_EQ(rig.ip->GetPosition(), 0.0f);
    EXPECT_EQ(rig.ip->GetGoal(), -0.0005f);
}

// A frame time of zero scales the step to nothing. The object has to stay queued, unlike with a
// speed of zero, so that the movement can go on once time passes.
TEST(Interpolator, AFrameOfNoTimeTakesNoStep) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.Start();
    rig.Fire("setGoal", 10.0f);
    rig.Step(0.0f);
    EXPECT_TRUE(rig.Events().empty());
    EXPECT_EQ(rig.ip->GetPosition(), 0.0f);
    EXPECT_TRUE(rig.ip->IsQueued());
}

// Stopping by speed keeps the goal. After 1 and 2 the speed drops to 0 and the object leaves the
// queue; a speed of 4 then queues it again and gives 6 and 10 without another setGoal.
TEST(Interpolator, ZeroSpeedStopsWithoutArrivalAndANewSpeedRestarts) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.Start();
    rig.Fire("setGoal", 10.0f);
    rig.Step();
    rig.Step();
    rig.Fire("setMaxDeltaPerFrame", 0.0f);
    EXPECT_FALSE(rig.ip->IsQueued());
    rig.Step();
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"1", "2"}));
    rig.Fire("setMaxDeltaPerFrame", 4.0f);
    EXPECT_TRUE(rig.ip->IsQueued());
    rig.Step();
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"1", "2", "6", "10", "reached"}));

    // A new speed at the goal starts nothing.
    rig.Clear();
    rig.Fire("setMaxDeltaPerFrame", 2.0f);
    EXPECT_FALSE(rig.ip->IsQueued());
}

// The slot sends the new position at once instead of waiting for a frame, and stays silent when
// the value is the current one: 0 at position 0 logs nothing, 5 is logged.
TEST(Interpolator, SetPositionFiresOnlyOnAChangeAndNeverStartsOrStops) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.Start();
    rig.Fire("setPosition", 0.0f);
    EXPECT_TRUE(rig.Events().empty());
    rig.Fire("setPosition", 5.0f);
    EXPECT_EQ(rig.Events(), (Lines{"5"}));
    EXPECT_FALSE(rig.ip->IsQueued()) << "the value stays where it was put";
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"5"}));

    // While moving, the movement continues from the new value.
    rig.Clear();
    // From 5 toward 8 the first frame gives 6. The jump to 2 is logged immediately, and the next
    // frame adds one step to it and gives 3, not 7; the goal is untouched.
    rig.Fire("setGoal", 8.0f);
    rig.Step();
    rig.Fire("setPosition", 2.0f);
    rig.Step();
    EXPECT_EQ(rig.Events(), (Lines{"6", "2", "3"}));
}

// Here a step is blended with the previous one, which LastDelta carries from frame to frame. With
// a last step of 0 and a full step of 1, the first frame moves by 1/31 instead of 1.
TEST(Interpolator, SmoothStopAveragesTheStepsAndHalvesThemOnTheLastStretch) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.ip->SetsmoothStop(true);
    rig.Start();
    rig.Fire("setGoal", 10.0f);
    rig.Step();
    ASSERT_EQ(rig.values.size(), 1u);
    EXPECT_EQ(rig.values[0], 1.0f / 31.0f) << "the running average starts from no step";
    EXPECT_EQ(rig.ip->GetLastDelta(), 1.0f / 31.0f);
    int frames = 1;
    // Clearing before each step leaves just the arrival frame in the log when the loop ends. The
    // frame limit stops the loop if the object does not arrive, and the assertion after it then
    // fails.
    while (rig.ip->IsQueued() && frames < 10000) {
        rig.Clear();
        rig.Step();
        ++frames;
    }
    ASSERT_FALSE(rig.ip->IsQueued());
    // The arrival frame: the halved step short of the goal, then the snap, then the arrival.
    const Lines last = rig.Events();
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[2], "reached");
    ASSERT_EQ(rig.values.size(), 2u);
    // The first value came within 0.001 of the goal without being equal to it, and the second is
    // the goal itself. One frame can therefore send the position twice, which receivers have to
    // expect.
    EXPECT_NE(rig.values[0], 10.0f);
    EXPECT_LE(std::fabs(rig.values[0] - 10.0f), 0.001f);
    EXPECT_EQ(rig.values[1], 10.0f);
    // Cleared on arrival, so that the next movement builds its average from rest again.
    EXPECT_EQ(rig.ip->GetLastDelta(), 0.0f);
}

// The reset puts the values back but not the processing state: the object stays queued and
// silent until something takes it out.
TEST(Interpolator, ResetLeavesAMovingObjectQueuedAndSilent) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.ip->SetstartingPosition(3.0f);
    rig.Start();
    rig.Fire("setGoal", 10.0f);
    rig.Step();
    // A speed changed on the way does not survive the reset: Delta returns to the starting 1, not
    // to 2.
    rig.Fire("setMaxDeltaPerFrame", 2.0f);
    engine.Reset();
    EXPECT_EQ(rig.ip->GetPosition(), 3.0f);
    EXPECT_EQ(rig.ip->GetGoal(), 3.0f);
    EXPECT_EQ(rig.ip->GetDelta(), 1.0f);
    // Cleared after the reset, so that signals sent by the reset itself do not count as output of
    // the next frames.
    rig.Clear();
    rig.Step();
    rig.Step();
    EXPECT_TRUE(rig.Events().empty());
    EXPECT_TRUE(rig.ip->IsQueued());
}

// The selection depends on the engine's mode flag and two properties. Outside the mode everything
// is saved. Inside it skipHotSeat comes first and leaves nothing; without it the workaround, which
// is on by default, leaves the goal; with both off everything is saved again.
TEST(Interpolator, HotSeatSavingKeepsOnlyTheGoalOrNothing) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.Start();
    // Asks the object afresh on each call, since the answer follows the flags and properties of
    // that moment.
    auto serializable = [&]() {
        return gltest::SerializableProperties(rig.ip, *Interpolator::GetDescStatic());
    };
    const std::string all =
        "originalProcessEnabled processEnabled Position Goal LastDelta Delta skipHotSeat "
        "PositionVsHotseat_SmartWorkaround startingPosition epsilon startingDeltaPerFrame "
        "smoothStop";
    EXPECT_EQ(serializable(), all);
    rig.ip->SetskipHotSeat(true);
    EXPECT_EQ(serializable(), all) << "the skip counts only in hot-seat saving";
    engine.userFlags.insert("HotseatSaveMode");
    EXPECT_EQ(serializable(), "");
    rig.ip->SetskipHotSeat(false);
    EXPECT_EQ(serializable(), "Goal");
    rig.ip->SetPositionVsHotseat_SmartWorkaround(false);
    EXPECT_EQ(serializable(), all);
}

// A player change restores the goal only: the position stays and the check after the load
// moves it toward the restored goal.
TEST(Interpolator, AHotSeatRestoreMovesTheCurrentPositionTowardTheRestoredGoal) {
    TestEngine first;
    InterpolatorRig player1(first);
    player1.ip->SetstartingDeltaPerFrame(1.0f);
    player1.Start();
    first.userFlags.insert("HotseatSaveMode");
    // The first player is at 1 on the way to 5 when saved. The second stands at 2 and receives the
    // goal alone, so its movement runs 3, 4, 5 and not 2, 3, 4, 5.
    player1.Fire("setGoal", 5.0f);
    player1.Step();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(first);

    TestEngine second;
    second.userFlags.insert("HotseatSaveMode");
    InterpolatorRig player2(second);
    player2.ip->SetstartingDeltaPerFrame(1.0f);
    player2.Start();
    player2.Fire("setPosition", 2.0f);
    player2.Clear();
    ASSERT_TRUE(gltest::LoadEngine(second, bytes));
    EXPECT_EQ(player2.ip->GetGoal(), 5.0f);
    EXPECT_EQ(player2.ip->GetPosition(), 2.0f);
    // No slot was fired after the load, so the load itself must have queued the object on finding
    // 2 away from 5.
    EXPECT_TRUE(player2.ip->IsQueued());
    player2.Step();
    player2.Step();
    player2.Step();
    EXPECT_EQ(player2.Events(), (Lines{"3", "4", "5", "reached"}));

    // With skipHotSeat nothing of the object is saved or loaded.
    TestEngine skipping;
    skipping.userFlags.insert("HotseatSaveMode");
    InterpolatorRig player3(skipping);
    player3.ip->SetskipHotSeat(true);
    player3.ip->SetstartingDeltaPerFrame(1.0f);
    player3.Start();
    player3.Fire("setGoal", 5.0f);
    const std::vector<unsigned char> nothing = gltest::SaveEngine(skipping);
    // Changed after the save on purpose: a load that did restore the goal would bring back 5 and
    // fail the check.
    player3.Fire("setGoal", 0.0f);
    ASSERT_TRUE(gltest::LoadEngine(skipping, nothing));
    EXPECT_EQ(player3.ip->GetGoal(), 0.0f);
}

TEST(Interpolator, AFullLoadRestoresAMovementInProgress) {
    TestEngine engine;
    InterpolatorRig rig(engine);
    rig.ip->SetstartingDeltaPerFrame(1.0f);
    rig.Start();
    rig.Fire("setGoal", 4.0f);
    rig.Step();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);

    TestEngine fresh;
    InterpolatorRig copy(fresh);
    copy.ip->SetstartingDeltaPerFrame(1.0f);
    copy.Start();
    // The load has to follow the start, because the reset in it would put the starting values back
    // over the loaded ones.
    ASSERT_TRUE(gltest::LoadEngine(fresh, bytes));
    EXPECT_EQ(copy.ip->GetPosition(), 1.0f);
    // The position, the goal and the processing state all came from the bytes, so the movement
    // goes on from 1 with no slot call on this object.
    EXPECT_TRUE(copy.ip->IsQueued());
    copy.Step();
    copy.Step();
    copy.Step();
    EXPECT_EQ(copy.Events(), (Lines{"2", "3", "4", "reached"}));
}

} // namespace

} // namespace interpolator_test
