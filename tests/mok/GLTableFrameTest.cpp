/*
 * Runs a table frame by frame through PreProcess and PostProcess and checks what that sets off.
 * Tests start from an initialised table, change a double, the first controller node or the table's
 * own state, and then run frames or a reset. The order checks point the recorders and the tickers
 * or phases at one shared log first and compare it with an exact list; the others read clocks,
 * flags, the time scale or the buffer in the profile node.
 */
#include "mok/HostFixture.h"
#include "mok/PlayTableDoubles.h"

#include "App/Controller.h"
#include "Physics/Ball.h"

namespace moktest {
namespace {

using Lines = std::vector<std::string>;
constexpr float dt = 1.0f / 60;

class FrameTest : public HostTest {
protected:
    // The doubles and the tickers write one log.
    Calls& Merge() {
        // The tickers write to this log in any case, so the recorders are redirected to it; with
        // separate logs the order between a ticker and a service could not be compared.
        Calls& log = gltest::HarnessTicker::Log();
        for (Recorder* r : std::initializer_list<Recorder*>{
                 &doubles.ballManager, &doubles.camera, &doubles.nudge, &doubles.stickBarrier,
                 &doubles.opMenu, &doubles.settings, &doubles.scoreBoard, &doubles.dmd, &doubles.howToPlay,
                 &doubles.controller, &doubles.lights, &doubles.soundGroups, &doubles.callout,
                 &doubles.arcadeFX})
            r->calls = &log;
        log.clear();
        return log;
    }
    // Runs after a failed test too, so slow motion set on the first node is off again before the
    // fixture is taken down.
    void TearDown() override {
        controller.firstNode->slowMotion = 0;
        HostTest::TearDown();
    }
};

TEST_F(FrameTest, CoreStepRunsItsSeventeenStepsInOrderAndNeverQueuesOneAndEight) {
    BuildInitialised();
    doubles.controller.input = true;
    Calls& log = Merge();
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    // The list has no t1 and no t8, so an entry from either would fail the match.
    // ballManager.Start leads it because this is the table's first PreProcess.
    EXPECT_EQ(log, (Lines{"ballManager.Start",
                          "lights.InitAllCtrl2",
                          "controller.Process",
                          "camera.Process",
                          "camera.ProcessBallMoving",
                          "nudge.Nudge",
                          "t5",
                          "t7",
                          "t6",
                          "nudge.Process",
                          "stickBarrier.Process",
                          "t4",
                          "t0",
                          "t2",
                          "t3",
                          "dmd.Process",
                          "soundGroups.HandleGroups",
                          "callout.CheckStack",
                          "ballManager.Process",
                          "scoreBoard.LaunchScore"}));
    EXPECT_TRUE(table->IsCameraControlActive());
    EXPECT_EQ(table->GetFrameCount(), 1);
    EXPECT_FLOAT_EQ(table->GetTime(), dt);
    EXPECT_FLOAT_EQ(table->GetTotalTime(), dt);
}

TEST_F(FrameTest, AnOpenMenuPageReplacesTheControllerQueueAndSkipsTheDisplay) {
    BuildInitialised();
    doubles.controller.input = true;
    doubles.opMenu.pageShown = true;
    // This frame is run before Merge to use up the one-time ballManager.Start and
    // lights.InitAllCtrl2 entries.
    table->PreProcess(dt);
    Calls& log = Merge();
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    // Against the ordinary frame, opMenu.Process takes the place of nudge.Nudge and t5, and
    // dmd.Process is gone; from t7 on the order is otherwise the same.
    EXPECT_EQ(log, (Lines{"controller.Process", "camera.Process", "camera.ProcessBallMoving",
                          "opMenu.Process", "t7", "t6", "nudge.Process", "stickBarrier.Process", "t4", "t0",
                          "t2", "t3", "soundGroups.HandleGroups", "callout.CheckStack", "ballManager.Process",
                          "scoreBoard.LaunchScore"}));
    EXPECT_FALSE(table->IsCameraControlActive());
    EXPECT_FALSE(table->IsActive());
}

TEST_F(FrameTest, ATableNotReadyStopsVibrationAndFreezes) {
    BuildInitialised();
    doubles.camera.ready = false;
    table->PreProcess(dt);
    EXPECT_TRUE(table->GetPlayTable()->freeze);
    doubles.camera.ready = true;
    // PreProcess works the freeze flag out anew on each call, so a ready camera clears it without
    // a separate step.
    table->PreProcess(dt);
    EXPECT_FALSE(table->GetPlayTable()->freeze);
    table->SetDebugPause(true);
    table->PreProcess(dt);
    EXPECT_TRUE(table->GetPlayTable()->freeze);
    table->SetDebugPause(false);
    PlayTableSeams seams;
    seams.gui.paused = true;
    Calls& log = Merge();
    table->PreProcess(dt);
    EXPECT_EQ(log, (Lines{"controller.StopVibration"}));
    EXPECT_TRUE(table->GetPlayTable()->freeze);
}

TEST_F(FrameTest, VibrationOnlyAboveTheNudgeLimit) {
    BuildInitialised();
    Physics::Ball soft, hard;
    // An impact exactly at the limit must not vibrate: the comparison is strict, and 0.01 above is
    // enough.
    soft.maxImpactSpeed = table->GetBallCollisionNudgeLimit();
    hard.maxImpactSpeed = table->GetBallCollisionNudgeLimit() + 0.01f;
    BallDouble a, b;
    a.body = &soft;
    table->RegisterBall(&a);
    table->PostProcess(dt, true);
    EXPECT_TRUE(doubles.controller.right.empty());
    b.body = &hard;
    table->RegisterBall(&b);
    table->PostProcess(dt, true);
    ASSERT_EQ(doubles.controller.right.size(), 1u);
    EXPECT_FLOAT_EQ(doubles.controller.right[0].first, dt);
    EXPECT_FLOAT_EQ(doubles.controller.right[0].second, 0.05f);
}

TEST_F(FrameTest, AFinishedPlayerNotifiesOnlyItsStillInterestedTargets) {
    BuildInitialised();
    // Two bytes supply two distinct addresses to use as keys. No AnimationPlayer lives there, so
    // the pointers may be compared but not followed.
    char players[2];
    AnimationPlayer* p1 = reinterpret_cast<AnimationPlayer*>(&players[0]);
    AnimationPlayer* p2 = reinterpret_cast<AnimationPlayer*>(&players[1]);
    AnimTargetDouble wants, done, other;
    done.wants = false;
    MechaListKey k1, k2;
    k1.player = p1;
    k2.player = p2;
    // wants and done share player p1, and other hangs on p2. When p1 finishes, done is passed over
    // for its false wants flag and other for its key.
    table->GetMechaList().Add(k1, &wants);
    table->GetMechaList().Add(k2, &other);
    table->GetMechaList().Add(k1, &done);
    table->GetPlayTable()->finishedPlayers.add(p1);
    table->PostProcess(dt, true);
    // p1 points into a local array, so it is taken out before the table outlives it.
    table->GetPlayTable()->finishedPlayers.removeAll();
    EXPECT_EQ(wants.finished, std::vector<bool>{true});
    EXPECT_TRUE(done.finished.empty());
    EXPECT_TRUE(other.finished.empty());
    EXPECT_EQ(table->GetMechaList().KeyToString(k1).getLength() > 2, true);
}

TEST_F(FrameTest, APausedFrameRunsNothingAndCommitsOnce) {
    BuildInitialised();
    table->PostProcess(dt, true);
    const float time = table->GetTime();
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    gltest::HarnessTicker::Log().clear();
    table->PostProcess(dt, false);
    EXPECT_TRUE(gltest::HarnessTicker::Log().empty());
    EXPECT_EQ(table->GetTime(), time);
    EXPECT_EQ(table->GetFrameCount(), 1);
    ASSERT_TRUE(node->savedState);
    DataBuffer* committed = node->savedState.Get();
    table->PostProcess(dt, false);
    EXPECT_EQ(node->savedState.Get(), committed);
    // A running frame arms the commit again. The sequence is run, pause with commit, pause
    // without, run, pause with a new buffer.
    table->PostProcess(dt, true);
    table->PostProcess(dt, false);
    EXPECT_NE(node->savedState.Get(), committed);
}

TEST_F(FrameTest, TheFirstFrameStartsTheGameOnceAlsoAfterReset) {
    BuildInitialised();
    Calls& log = doubles.calls;
    table->PreProcess(dt);
    table->PreProcess(dt);
    table->Reset();
    table->PreProcess(dt);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ballManager.Start"), 1);
    EXPECT_TRUE(table->IsStarted());
}

TEST_F(FrameTest, SlowMotionSlowsToATenthRaisesTheLegalStateAndRecoversInFortySixFrames) {
    BuildInitialised();
    controller.firstNode->slowMotion = 1;
    table->PostProcess(dt, true);
    EXPECT_FLOAT_EQ(table->GetTimeScale(), 0.1f);
    EXPECT_GE(table->GetLegalState(), 1);
    EXPECT_EQ(table->GetPlayTable()->invalidatedLegalState, 1);
    controller.firstNode->slowMotion = 0;
    // Recovery is gradual: after 45 frames the scale is still below 1, and the 46th sets it to
    // exactly 1, so that check needs no tolerance.
    for (int i = 0; i < 45; ++i)
        table->PostProcess(dt, true);
    EXPECT_LT(table->GetTimeScale(), 1.0f);
    table->PostProcess(dt, true);
    EXPECT_EQ(table->GetTimeScale(), 1.0f);
    EXPECT_GE(table->GetLegalState(), 1);
    // The logic runs on the scaled time.
    const float before = table->GetTime();
    // The scale set in one frame applies from the next: the first adds a full dt, the second a
    // tenth, so time grows by 1.1 / 60, about 0.0183.
    controller.firstNode->slowMotion = 1;
    table->PostProcess(dt, true);
    table->PostProcess(dt, true);
    EXPECT_NEAR(table->GetTime() - before, dt + 0.1f * dt, 1e-6);
}

TEST_F(FrameTest, SlowMotionNeedsSinglePlayAndNoMenu) {
    // Mode 2 is a two-player game and -1 has no players, so neither counts as single play.
    for (int mode : {2, -1}) {
        BuildInitialised(mode);
        controller.firstNode->slowMotion = 1;
        table->PostProcess(dt, true);
        EXPECT_EQ(table->GetTimeScale(), 1.0f) << mode;
    }
    BuildInitialised();
    // slowMotion is still 1 from the loop, so the menu mode alone decides: 1 blocks slow motion
    // and 3 lets it through.
    table->SetOperatorMenuMode(1);
    table->PostProcess(dt, true);
    EXPECT_EQ(table->GetTimeScale(), 1.0f);
    table->SetOperatorMenuMode(3);
    table->PostProcess(dt, true);
    EXPECT_FLOAT_EQ(table->GetTimeScale(), 0.1f);
}

TEST_F(FrameTest, ResetRunsItsStepsAndReturnsTheTableToBeforeTheGame) {
    BuildInitialised();
    table->PreProcess(dt);
    table->PostProcess(dt, true);
    table->GameBegin();
    table->SetGodMode(true);
    table->QueueDPS(nullptr, 2.0f);
    table->GetBallMask() = 5;
    table->GetStatistics().AddScore(1, 10);
    table->SetMultiDotmatrixColor(1);
    // Reset runs phases, not tickers, so the recorders join the phase log here instead of the one
    // Merge uses.
    Calls& log = gltest::HarnessPhases::Log();
    for (Recorder* r :
         std::initializer_list<Recorder*>{&doubles.ballManager, &doubles.stickBarrier, &doubles.settings,
                                          &doubles.controller, &doubles.lights})
        r->calls = &log;
    log.clear();
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    table->Reset();
    EXPECT_EQ(log, (Lines{"lights.ResetAll", "stickBarrier.RestartTimer", "reset phases", "controller.Reset",
                          "settings.ApplyAllSettings", "ballManager.InitialReset"}));
    EXPECT_EQ(table->GetTime(), 0.0f);
    EXPECT_EQ(table->GetTotalTime(), 0.0f);
    EXPECT_EQ(table->GetGameBeginTime(), -FLT_MAX);
    EXPECT_FALSE(table->GetGodMode());
    EXPECT_EQ(table->GetLegalState(), 0);
    EXPECT_EQ(table->GetTimeScale(), 1.0f);
    EXPECT_EQ(table->GetDPSStackSize(), 0);
    EXPECT_EQ(table->GetBallMask(), 0u);
    EXPECT_EQ(table->GetStatistics().GetCount(), 0);
    EXPECT_TRUE(table->IsCommitPending());
    EXPECT_TRUE(node->savedState); // committed
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 0);
    // The started flag survives the reset, so ballManager.Start is not called a second time.
    EXPECT_TRUE(table->IsStarted());
}

} // namespace
} // namespace moktest
