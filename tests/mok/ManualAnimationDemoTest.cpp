// The manual animation controller of the demo table's main toy ("toy_manual_ctrl" in the
// game mode "toy_mode", next to the mechanics controller "toy_ctrl").

#include "mok/ToysFixture.h"

#include "ZIvozo/MOK/ManualAnimationController.h"

#include <limits>

namespace moktest {
namespace {

// Extends the mechanics fixture with the manual controller, its toy and the toy's animation
// player. The three pointers are null until Bind() has run, which needs a started table.
class ManualAnimationDemoTest : public MechanicsDemoTest {
protected:
    void StartActive() {
        Start();
        Activate("toy_mode");
        Bind();
    }
    // Kept apart from activation so that a test can reach the objects while the mode is not
    // running. Clearing the log last means later log checks see only what the test itself caused.
    void Bind() {
        manual = Get<ManualAnimationController>("toy_manual_ctrl");
        toy = Get("toy");
        player = toy->GetPlayer();
        ClearLog();
    }
    // The time of fraction p of state s's clip, in seconds.
    float ClipTime(int s, float p) const {
        // Clip bounds are divided by the animation's speed to get seconds. With start 30, end 90,
        // speed 30 and p 0.25, the clip runs from 1 s to 3 s and the result is 1.5 s.
        const Qo::Fp::Animation& a = *player->animation;
        const int c = toy->GetClipIndex(s);
        const float start = a.clips[c].start / a.speed;
        return start + (a.clips[c].end / a.speed - start) * p;
    }
    ManualAnimationController* manual = nullptr;
    MechanicsBase* toy = nullptr;
    AnimationPlayer* player = nullptr;
};

TEST_F(ManualAnimationDemoTest, SeekClampsToTheClipAndPosesTheCurrentStatesClip) {
    StartActive();
    ASSERT_TRUE(manual->IsWorking());
    // Initialisation replaces the default with "no seek position".
    EXPECT_EQ(manual->Pos, -1.0f);
    // NaN compares false with everything, so its result depends on how the clamp is written; it
    // has to end at 1, not be stored as NaN.
    const std::pair<float, float> cases[] = {
        {1.7f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {0.25f, 0.25f}};
    for (const auto& [argument, stored] : cases) {
        manual->Onseek(argument);
        EXPECT_EQ(manual->Pos, stored) << argument;
        EXPECT_FLOAT_EQ(player->iterator.time, ClipTime(0, stored)) << argument;
        EXPECT_EQ(player->lastPlayedClip, -1);
    }
}

TEST_F(ManualAnimationDemoTest, PlayRunsPastClipEndsAndContinueSeeksTheStoredPosition) {
    StartActive();
    manual->Onseek(0.5f);
    manual->Onplay();
    EXPECT_EQ(manual->Pos, 0.5f);
    EXPECT_TRUE(player->playing);
    // Playing this way selects no clip, which is why the run below can pass the clip's end without
    // reporting it.
    EXPECT_EQ(player->clip, -1);
    EXPECT_EQ(player->blendRate, 0.0f);
    Frames(clipFrames);
    // Beyond the end of the clip and still playing; no end of clip was reported.
    EXPECT_TRUE(player->playing);
    EXPECT_GT(player->iterator.time, ClipTime(0, 1.0f));
    EXPECT_TRUE(Log().empty());
    // Continue goes back to the stored 0.5, not to the time the free run had reached.
    manual->Continue();
    EXPECT_FLOAT_EQ(player->iterator.time, ClipTime(0, 0.5f));
}

TEST_F(ManualAnimationDemoTest, ContinueWithoutAPositionGoesStoppedToTheEndOfTheSavedState) {
    StartActive();
    // Playing a clip drops the seek position, and that sends Continue down its other path, the one
    // using SavedState.
    manual->OnplayClip(1);
    EXPECT_EQ(manual->Pos, -1.0f);
    EXPECT_EQ(toy->GetState(), 1);
    Frames(10);
    manual->Pause(false);
    EXPECT_EQ(manual->SavedState, 1);
    // Pausing does not stop the animation.
    EXPECT_TRUE(player->playing);
    // Moves the toy away from state 1, so that the return to it can only come from Continue.
    toy->GotoBegin(0);
    manual->Continue();
    EXPECT_EQ(toy->GetState(), 1);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(toy->CurrentClip(), toy->GetClipIndex(1));
    EXPECT_FLOAT_EQ(player->iterator.time, ClipTime(1, 1.0f));
}

// The mode is deliberately left inactive here: Start and Bind are called without Activate. The
// speed is kept in the controller while the toy still runs at 1, and it reaches toy and player
// only with a play in the running mode.
TEST_F(ManualAnimationDemoTest, WhileTheModeDoesNotRunOnlySetSpeedStores) {
    Start();
    Bind();
    manual->OnsetSpeed(2.0f);
    manual->Onplay();
    manual->OnplayClip(2);
    manual->Onrewind(2);
    manual->OngotoState(2);
    manual->Onseek(0.5f);
    EXPECT_EQ(manual->speed, 2.0f);
    EXPECT_EQ(toy->GetSpeed(), 1.0f);
    EXPECT_EQ(manual->Pos, -1.0f);
    EXPECT_EQ(toy->GetState(), 0);
    EXPECT_FALSE(player->playing);
    // The next play applies the stored speed.
    Activate("toy_mode");
    manual->Onplay();
    EXPECT_EQ(toy->GetSpeed(), 2.0f);
    EXPECT_EQ(player->rate, 2.0f);
}

TEST_F(ManualAnimationDemoTest, RewindPlaysTheStatesClipWithoutOrWithTheToysBlend) {
    StartActive();
    // Gives Pos a real value first, so that the -1 after the rewind shows it was cleared.
    manual->Onseek(0.5f);
    // toy's blendTime is 0.25 s.
    manual->Onrewind_withBlend(1);
    EXPECT_EQ(manual->Pos, -1.0f);
    EXPECT_EQ(toy->GetState(), 1);
    // The rate is the inverse of the blend time: 1 / 0.25 s = 4 per second. The plain rewind below
    // leaves it at 0, meaning no blend.
    EXPECT_EQ(player->blendRate, 4.0f);
    manual->Onrewind(2);
    EXPECT_EQ(player->blendRate, 0.0f);
    EXPECT_EQ(player->clip, toy->GetClipIndex(2));
    manual->OngotoBegin(1);
    EXPECT_EQ(toy->GetState(), 1);
    EXPECT_FLOAT_EQ(player->iterator.time, ClipTime(1, 0.0f));
    manual->OngotoState(2);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(toy->CurrentClip(), toy->GetClipIndex(2));
}

TEST_F(ManualAnimationDemoTest, StopBringsNoEndOfClipToAWatchingController) {
    StartActive();
    MechanicsController* ctrl = Get<MechanicsController>("toy_ctrl");
    // Starts a state change that the mechanics controller follows until the clip ends. Stopping
    // the animation by hand means that end never comes, so the controller keeps processing and the
    // toy still counts as changing, even after enough frames for a whole clip.
    ctrl->OnenterState(1);
    Frames(10);
    ClearLog();
    manual->Onstop();
    EXPECT_FALSE(player->playing);
    Frames(clipFrames);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(ctrl->processEnabled);
    EXPECT_TRUE(toy->Changeing());
}

TEST_F(ManualAnimationDemoTest, ResetRestoresTheInitialSpeedAndForgetsTheSavedState) {
    StartActive();
    // Set directly to a value other than 0, so the reset has something to clear.
    manual->SavedState = 3;
    manual->OnsetSpeed(5.0f);
    manual->Onseek(0.5f);
    table->Reset();
    EXPECT_EQ(manual->SavedState, 0);
    EXPECT_EQ(manual->speed, 1.0f);
    EXPECT_EQ(manual->Pos, -1.0f);
}

TEST_F(ManualAnimationDemoTest, AHotSeatSaveOfASkipHotseatToysControllerHoldsNothing) {
    StartActive();
    manual->SavedState = 2;
    manual->blendTime = 0.5f;
    const int saved = manual->FindProperty(Qo::PureString("SavedState"));
    const int resource = manual->FindProperty(Qo::PureString("Resource"));
    ASSERT_GE(saved, 0);
    EXPECT_TRUE(manual->IsPropertySerializable(*manual->GetProperty(saved)));
    EXPECT_FALSE(manual->IsPropertySerializable(*manual->GetProperty(resource)));
    // Hot-seat mode alone excludes nothing; only together with the toy's skipHotseat does every
    // property drop out of the save.
    table->SetHotseatSaveMode(true);
    EXPECT_TRUE(manual->IsPropertySerializable(*manual->GetProperty(saved)));
    toy->skipHotseat = true;
    for (int p = 0; p < manual->desc->properties.count; ++p)
        EXPECT_FALSE(manual->IsPropertySerializable(*manual->GetProperty(p))) << p;
    // Back to an ordinary save. skipHotseat stays set, yet the values are written and restored
    // below, so the flag matters only in hot-seat mode.
    table->SetHotseatSaveMode(false);

    // blendTime is saved though nothing reads it.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Overwrites both fields after saving, so the values checked at the end must come from the
    // load.
    manual->SavedState = 0;
    manual->blendTime = 0.0f;
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_EQ(manual->SavedState, 2);
    EXPECT_EQ(manual->blendTime, 0.5f);
}

// Every call on the ownerless controller must return without effect. The toy is checked too, since
// a call that reached it would change its state or start its player, and Pos must stay at -1
// despite the seek.
TEST_F(ManualAnimationDemoTest, AControllerWithoutOwnerStaysInert) {
    StartActive();
    ManualAnimationController* lost = Get<ManualAnimationController>("toy_manual_lost");
    EXPECT_FALSE(lost->IsWorking());
    lost->Onplay();
    lost->OnplayClip(1);
    lost->Onseek(0.5f);
    lost->Pause(false);
    lost->Continue();
    EXPECT_EQ(toy->GetState(), 0);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(lost->Pos, -1.0f);
}

} // namespace
} // namespace moktest
