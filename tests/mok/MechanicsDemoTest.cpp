// The "toys" fragment on the demo table: real animation players on "toy" (three clips of one
// second each on toy_arm), stepped by the table's frames; probes record the signals.

#include "mok/ToysFixture.h"

#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/MOK/MechanicsController.h"
#include "glcore/support/SaveHarness.h"

namespace moktest {
namespace {

// The state count comes out of the name and not from the three clips: "toy_x16" gives 16, while
// "toy_x200" stops at 150. The clip lookup has as many entries as there are states.
TEST_F(MechanicsDemoTest, StateCountsFollowTheTypeNameAndSlotsBeyondTheCountAreIgnored) {
    Start();
    const std::pair<const char*, int> cases[] = {{"toy", 8},      {"toy_base", 8},   {"toy_x", 2},
                                                 {"toy_x16", 16}, {"toy_x150", 150}, {"toy_x200", 150}};
    for (const auto& c : cases) {
        MechanicsBase* toy = Get(c.first);
        // A missing toy ends the test here, since the lines below dereference the pointer.
        ASSERT_NE(toy, nullptr);
        EXPECT_EQ(toy->GetStateNum(), c.second) << c.first;
        EXPECT_EQ(toy->clipLookup.count, c.second) << c.first;
    }
    MechanicsBase* x = Get("toy_x");
    // With two states, slots 0 and 1 are usable; slot 2 is past the count and reads as empty,
    // which is -1.
    EXPECT_EQ(x->GetClipIndex(1), 1);
    EXPECT_EQ(x->GetClipIndex(2), -1);
    // Sized by the animation's clips, whatever the state count.
    EXPECT_EQ(x->reverseLookup.count, 3);
    // No usable slot plays clip 2, so its entry in the clip-to-slot table stays -1.
    EXPECT_EQ(x->reverseLookup[2], -1);
    EXPECT_EQ(Get("toy_x150")->reverseLookup.count, 3);
}

// A request made while a clip runs changes GetState at once, but the player finishes the running
// clip first and only then starts the clip of the new state.
TEST_F(MechanicsDemoTest, EnterStateDuringAClipChangesTheStateAtOnceAndChainsWithoutBlend) {
    Start();
    MechanicsBase* toy = Get("toy");
    // Posed at the end of the initial state's clip.
    EXPECT_EQ(toy->GetState(), 0);
    EXPECT_EQ(toy->CurrentClip(), 0);
    EXPECT_FALSE(toy->Changeing());
    // Asking for the state the toy already rests in returns false and fires no signal.
    EXPECT_FALSE(toy->EnterState(0));
    EXPECT_TRUE(Log().empty());

    EXPECT_TRUE(toy->EnterState(1));
    EXPECT_TRUE(toy->Changeing());
    EXPECT_TRUE(toy->PlayerPlaying());
    // A log line reads as probe name, payload type of the signal and value, so this is the probe
    // p_entering receiving a Qo::s64 of 1.
    EXPECT_EQ(Log(), (std::vector<std::string>{"p_entering.Qo::s64=1"}));
    Frames(10);
    // This request comes 10 frames into clip 1. The entering signal for state 2 is held back until
    // that clip has ended, which the log below shows.
    EXPECT_TRUE(toy->EnterState(2));
    EXPECT_EQ(toy->GetState(), 2);
    // Still the old clip.
    EXPECT_EQ(toy->GetPlayer()->clip, 1);
    ClearLog();
    // The 10 frames already run are subtracted, so this step ends exactly with the first clip and
    // the chained one has only just begun.
    Frames(clipFrames - 10);
    // The end of toy_down reports state 1; toy_shake starts without blend.
    EXPECT_EQ(Log(), (std::vector<std::string>{"p_finished.Qo::s64=1", "p_entering.Qo::s64=2"}));
    EXPECT_EQ(toy->GetPlayer()->clip, 2);
    EXPECT_TRUE(toy->GetPlayer()->unblended);
    ClearLog();
    Frames(clipFrames);
    // Nothing else is waiting now, so the end of the second clip brings its report alone and the
    // toy settles.
    EXPECT_EQ(Log(), (std::vector<std::string>{"p_finished.Qo::s64=2"}));
    EXPECT_FALSE(toy->Changeing());
    EXPECT_EQ(toy->CurrentClip(), 2);
}

// Zero means no blend, a positive value is the blend time in seconds, and a negative one selects
// the toy's blendTime, so -1 gives 1 / 0.25 = 4.
TEST_F(MechanicsDemoTest, PlayClipBlendsOverTheGivenTimeTheDefaultBlendOrNone) {
    Start();
    MechanicsBase* toy = Get("toy");
    // The player's blend rate is 1 / blend seconds, 0 without blend; blendTime is 0.25 s.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.5f, 2.0f}, {-1.0f, 4.0f}};
    for (const auto& c : cases) {
        toy->PlayClip(1, c.first);
        EXPECT_EQ(toy->GetPlayer()->blendRate, c.second) << c.first;
        // Each clip runs to its end before the next case, so no case starts in the middle of
        // another one's blend.
        Frames(clipFrames);
    }
    toy->SetblendTime(0.0f);
    // This call leaves a blend rate of 2 behind, so the 0 checked below has to come from the
    // following call, where the default blend is now zero seconds.
    toy->PlayClip(2, 0.5f);
    toy->PlayClip(1, -1.0f);
    EXPECT_EQ(toy->GetPlayer()->blendRate, 0.0f);
}

// Playing an empty slot does not start a change: the state stays where it was, no signal fires and
// the toy counts as settled.
TEST_F(MechanicsDemoTest, AnEmptySlotFiresNoEnteringStateAndSettlesTheToy) {
    Start();
    MechanicsBase* toy = Get("toy_missing");
    // The missing clip leaves slot 0 empty; slot 2 and 3 are empty too.
    EXPECT_EQ(toy->GetClipIndex(0), -1);
    EXPECT_EQ(toy->GetClipIndex(1), 1);
    // Slot 1 is played to its end first, so the toy has a known state and pose before the empty
    // slots are tried.
    toy->PlayClip(1, 0.0f);
    Frames(clipFrames);
    ClearLog();
    toy->PlayClip(3, 0.0f);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(toy->GetState(), 1);
    EXPECT_FALSE(toy->Changeing());
    // GotoBegin and GotoState on an empty slot leave the pose alone.
    const float time = toy->GetPlayer()->iterator.time;
    toy->GotoState(2);
    toy->GotoBegin(3);
    toy->GotoBegin(9);
    // Unlike PlayClip, the two jumps do change the state on an empty slot. After 2, 3 and 9 were
    // asked for, the state reads 3.
    EXPECT_EQ(toy->GetState(), 3);
    EXPECT_EQ(toy->GetPlayer()->iterator.time, time);
    // An empty slot has a clip time of zero; slot 1 has the one second of its clip.
    EXPECT_EQ(toy->ClipTimeByIndex(0), 0.0f);
    EXPECT_EQ(toy->ClipTimeByIndex(1), 1.0f);
}

// Two special set-ups share one table here, so the log holds lines of both toys and is searched
// for single lines and not compared as a whole.
TEST_F(MechanicsDemoTest, TotalManualOnlyReportsAndTwoSlotsOnOneClipReportTheLaterSlot) {
    Start();
    MechanicsBase* manual = Get("toy_manual");
    manual->PlayClip(1, 0.0f);
    Frames(clipFrames);
    // The player has stopped, yet the toy still counts as changing: in this mode the end of the
    // clip is reported but does not settle the toy.
    EXPECT_TRUE(manual->Changeing());
    EXPECT_FALSE(manual->PlayerPlaying());

    MechanicsBase* dup = Get("toy_dup");
    // Slot 1 is played but 2 is reported. The way back from a clip to its slot holds one slot per
    // clip, and the later slot wins.
    dup->PlayClip(1, 0.0f);
    Frames(clipFrames);
    // The log is held in one local vector because std::find needs both of its iterators from the
    // same container.
    std::vector<std::string> lines = Log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "p_manual_finished.Qo::s64=1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "p_dup_finished.Qo::s64=2"), lines.end());
}

TEST_F(MechanicsDemoTest, SetSpeedIsSilentForTheSameValueAndResetRestoresTheInitialSpeed) {
    Start();
    MechanicsBase* toy = Get("toy");
    // The speed is already 1, so setting it again must not reach the probe.
    toy->SetSpeed(1.0f);
    EXPECT_TRUE(Log().empty());
    gltest::HarnessProbe* probe = Get<gltest::HarnessProbe>("p_speed");
    // The start value cannot be a rate seen here, so a reaction that never runs shows up as a
    // failure.
    float rateSeen = -1.0f;
    // The reaction runs while the speed signal is being sent. It sees the player still at rate 1,
    // which proves that the signal goes out before the new rate reaches the player.
    probe->reactions["float"] = [&](gltest::HarnessProbe&, const void*) {
        rateSeen = toy->GetPlayer()->rate;
    };
    toy->SetSpeed(2.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"p_speed.float=2"}));
    EXPECT_EQ(rateSeen, 1.0f);
    EXPECT_EQ(toy->GetPlayer()->rate, 2.0f);
    // The toy is left in the middle of a change at double speed, so Reset has to undo the speed,
    // the state and the movement together.
    toy->EnterState(2);
    table->Reset();
    EXPECT_EQ(toy->GetSpeed(), 1.0f);
    EXPECT_EQ(toy->GetState(), 0);
    EXPECT_FALSE(toy->Changeing());
}

// ---- the controller and its interface ----

class MechanicsControllerDemoTest : public MechanicsDemoTest {
protected:
    // Activating the mode opens the controller's gate; before that its requests are dropped. The
    // log is cleared last, so signals from start and activation do not show up in a test. Tests
    // about the closed gate call Start themselves.
    void StartActive() {
        Start();
        Activate("toy_mode");
        ctrl = Get<MechanicsController>("toy_ctrl");
        toy = Get("toy");
        ClearLog();
    }
    // Both pointers are null until StartActive or the test body looks the objects up.
    MechanicsController* ctrl = nullptr;
    MechanicsBase* toy = nullptr;
};

TEST_F(MechanicsControllerDemoTest, ARequestForTheRestingStateOnlyFiresStateReady) {
    StartActive();
    ASSERT_TRUE(ctrl->IsWorking());
    // The jump puts the toy at rest in state 2 without any signal, which sets up the request for a
    // state it is already in.
    ctrl->OngotoState(2);
    EXPECT_TRUE(Log().empty());
    ctrl->OnenterState(2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"c_ready.Qo::s64=2"}));
    // There is no arrival to wait for, so the controller leaves its per-frame step off.
    EXPECT_FALSE(ctrl->processEnabled);
}

// The controller keeps a single pending request in Next, not a queue: 1 is overwritten by 0 while
// the toy is still travelling to 2.
TEST_F(MechanicsControllerDemoTest, ArrivalReportsThenTheLatestPendingRequestStarts) {
    StartActive();
    ctrl->OnenterState(2);
    EXPECT_TRUE(ctrl->processEnabled);
    ctrl->OnenterState(1);
    EXPECT_EQ(ctrl->Next, 1);
    ctrl->OnenterState(0);
    EXPECT_EQ(ctrl->Next, 0);
    Frames(clipFrames);
    // The order matters to listeners: the toy's own finish comes first, then the reached, ready
    // and numbered signals of the controller, and only then does the pending state 0 start.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"p_entering.Qo::s64=2", "p_finished.Qo::s64=2", "c_reached.Qo::s64=2",
                                        "c_ready.Qo::s64=2", "c_reached_02.void=0", "p_entering.Qo::s64=0"}));
    EXPECT_EQ(ctrl->Next, MechanicsController::none);
    // Asking for the state already travelled to clears the pending request.
    ctrl->OnenterState(1);
    EXPECT_EQ(ctrl->Next, 1);
    ctrl->OnenterState(0);
    EXPECT_EQ(ctrl->Next, MechanicsController::none);
    ClearLog();
    Frames(clipFrames);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"p_finished.Qo::s64=0", "c_reached.Qo::s64=0", "c_ready.Qo::s64=0"}));
}

// State 0 is pending when the toy arrives at 2. The slot called from the reached signal asks for
// 1, and this later request is the one that runs.
TEST_F(MechanicsControllerDemoTest, ARequestFromAStateReachedSlotReplacesThePendingOne) {
    StartActive();
    gltest::HarnessProbe* reached = Get<gltest::HarnessProbe>("c_reached");
    reached->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void* v) {
        // The payload arrives as an untyped pointer and is read as the 64-bit integer that the
        // reaction's key names. Only the arrival at 2 makes a new request.
        if (*static_cast<const long long*>(v) == 2)
            ctrl->OnenterState(1);
    };
    ctrl->OnenterState(2);
    ctrl->OnenterState(0);
    Frames(clipFrames);
    EXPECT_EQ(toy->GetState(), 1);
    EXPECT_EQ(ctrl->Next, MechanicsController::none);
    EXPECT_TRUE(toy->Changeing());
}

// The stack holds ten states. A pop takes its entry off even when the owner is not running and the
// resulting request is dropped.
TEST_F(MechanicsControllerDemoTest, TheStackKeepsTheLastTenAndPopsEvenWhileTheOwnerDoesNotRun) {
    Start();
    ctrl = Get<MechanicsController>("toy_ctrl");
    toy = Get("toy");
    // Popping an empty stack is allowed and leaves the count at 0.
    ctrl->OnpopState();
    EXPECT_EQ(ctrl->Stack.count, 0);
    for (int i = 0; i < 11; ++i) {
        // The state is written straight into the field, so eleven different values can be pushed
        // without playing clips. Values 0 to 10 go in, 0 falls out as the oldest, and 1 to 10
        // remain.
        toy->state = i;
        ctrl->OnpushState();
    }
    ASSERT_EQ(ctrl->Stack.count, 10);
    EXPECT_EQ(ctrl->Stack[0], 1);
    EXPECT_EQ(ctrl->Stack[9], 10);
    // A known state is needed again before the closed gate is checked, as the loop left the field
    // at 10.
    toy->GotoState(0);
    // The owner is not activated: requests are dropped, setSpeed only stores.
    ctrl->OnenterState(2);
    ctrl->Onrewind(1);
    ctrl->OngotoState(2);
    ctrl->OnsetSpeed(2.0f);
    EXPECT_EQ(toy->GetState(), 0);
    EXPECT_FALSE(toy->Changeing());
    EXPECT_EQ(ctrl->speed, 2.0f);
    EXPECT_EQ(toy->GetSpeed(), 1.0f);
    // The popped value is 10. The entry is gone, but the toy stays in state 0.
    ctrl->OnpopState();
    EXPECT_EQ(ctrl->Stack.count, 9);
    EXPECT_EQ(toy->GetState(), 0);
    // Reset empties the stack and restores the speed of initialisation.
    table->Reset();
    EXPECT_EQ(ctrl->Stack.count, 0);
    EXPECT_EQ(ctrl->speed, 1.0f);
}

// The blend rate is 1 divided by the blend seconds, so 0.25 s reads as 4 and 0.5 s as 2.
TEST_F(MechanicsControllerDemoTest, RewindWithBlendTakesTheArrayElementOrTheToysBlendTime) {
    StartActive();
    // Without the array: the toy's blendTime (0.25 s).
    ctrl->Onrewind_withBlend(1);
    EXPECT_EQ(toy->GetPlayer()->blendRate, 4.0f);
    ArrayBase* blends = Get<ArrayBase>("toy_blend");
    // The element index is the number of the state being rewound, here 1.
    blends->SetItemAsFloat(1, 0.5f);
    ctrl->customBlend = blends;
    ctrl->Onrewind_withBlend(1);
    EXPECT_EQ(toy->GetPlayer()->blendRate, 2.0f);
    // Beyond the array's elements: blendTime again.
    blends->size = 1;
    ctrl->Onrewind_withBlend(1);
    EXPECT_EQ(toy->GetPlayer()->blendRate, 4.0f);
    ctrl->Onrewind(1);
    EXPECT_EQ(toy->GetPlayer()->blendRate, 0.0f);
}

// Pause moves Next over to Paused_State, and Continue asks for it again when pauseAutoCountinue is
// set.
TEST_F(MechanicsControllerDemoTest, PauseMovesThePendingRequestAndContinueAsksForIt) {
    StartActive();
    ctrl->pausedState = 0;
    ctrl->OnenterState(2);
    // Next is written directly, so a request is pending while the toy is on its way to 2.
    ctrl->Next = 6;
    ctrl->Pause(false);
    EXPECT_EQ(ctrl->Paused_State, 6);
    EXPECT_EQ(ctrl->Next, MechanicsController::none);
    // Pausing has sent the toy to pausedState, which was set to 0 above.
    EXPECT_EQ(toy->GetState(), 0);
    ctrl->pauseAutoCountinue = false;
    // With the automatic switch off, Continue keeps the stored request untouched.
    ctrl->Continue();
    EXPECT_EQ(ctrl->Paused_State, 6);
    ctrl->pauseAutoCountinue = true;
    ctrl->Continue();
    EXPECT_EQ(ctrl->Paused_State, MechanicsController::none);
    // 6 is clamped by the toy; it is moving, so the request waits.
    EXPECT_EQ(ctrl->Next, 6);
    // isPlaying with only Next set.
    ctrl->DisableProcess();
    ClearLog();
    Frames(clipFrames * 2);
    ctrl->Next = 2;
    ctrl->OngetAnimationStatus();
    // Just the last line is checked, because the frames before it may have logged the toy's own
    // signals.
    EXPECT_EQ(Log().back(), "c_playing.void=0");
}

TEST_F(MechanicsControllerDemoTest, AllocateWhileMovingReportsTheArrival) {
    Start();
    ctrl = Get<MechanicsController>("toy_ctrl");
    toy = Get("toy");
    // The toy starts to move before the controller's owner is active. Activation has to notice
    // this and switch the controller's step on, or the arrival would go unreported.
    toy->EnterState(1);
    Activate("toy_mode");
    EXPECT_TRUE(ctrl->processEnabled);
    ClearLog();
    Frames(clipFrames);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"p_finished.Qo::s64=1", "c_reached.Qo::s64=1", "c_ready.Qo::s64=1"}));
}

// The interface forwards requests to the controller and so obeys the same gate: the first
// enterState has no effect, the second one works after activation.
TEST_F(MechanicsControllerDemoTest, TheInterfaceGoesThroughTheGateAndAnswersOnItsOwnSignals) {
    Start();
    ctrl = Get<MechanicsController>("toy_ctrl");
    toy = Get("toy");
    MechanicsControllerInterface* iface = Get<MechanicsControllerInterface>("toy_iface");
    iface->OnenterState(2);
    EXPECT_EQ(toy->GetState(), 0);
    Activate("toy_mode");
    iface->OnenterState(2);
    EXPECT_EQ(toy->GetState(), 2);
    ClearLog();
    iface->OnreportState();
    iface->OngetAnimationStatus();
    // The answers arrive on the interface's own probes, marked i_, and not on those of the
    // controller.
    EXPECT_EQ(Log(), (std::vector<std::string>{"i_reported.Qo::s64=2", "i_playing.void=0"}));
    Frames(clipFrames);
    ClearLog();
    iface->OngetAnimationStatus();
    iface->OngetClipTime();
    ctrl->OngetClipTime();
    // The lines below index the log, so a wrong count has to stop the test.
    ASSERT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log()[0], "i_stopped.void=0");
    // Calling rfind with position 0 and comparing with 0 tests for a prefix. The clip time itself
    // is left open.
    EXPECT_EQ(Log()[1].rfind("i_clip_time.float=", 0), 0u);
    EXPECT_EQ(Log()[2].rfind("c_clip_time.float=", 0), 0u);
}

// Every call here must return quietly with its link missing: no signal is logged, and toy_x is
// still in state 0.
TEST_F(MechanicsControllerDemoTest, AControllerWithoutOwnerAndAnInterfaceWithoutControllerStayInert) {
    Start();
    MechanicsController* lost = Get<MechanicsController>("toy_lost_ctrl");
    EXPECT_FALSE(lost->IsWorking());
    lost->OnenterState(1);
    lost->OngetAnimationStatus();
    lost->OnpushState();
    Get<MechanicsControllerInterface>("toy_lost_iface")->OngetAnimationStatus();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Get("toy_x")->GetState(), 0);
}

// Numbers are padded to at least two digits, so 7 is "07" while 149 keeps its three. The last
// number is 149, matching the limit of 150 states, and a failed lookup gives a negative index.
TEST_F(MechanicsControllerDemoTest, NumberedSlotsAndSignalsCarryTwoDigitNames) {
    Start();
    ctrl = Get<MechanicsController>("toy_ctrl");
    EXPECT_GE(ctrl->FindSlot(Qo::PureString("enterState_07")), 0);
    EXPECT_GE(ctrl->FindSlot(Qo::PureString("rewind_149")), 0);
    EXPECT_GE(ctrl->FindSignal(Qo::PureString("stateReached_149")), 0);
    EXPECT_LT(ctrl->FindSlot(Qo::PureString("enterState_7")), 0);
    EXPECT_LT(ctrl->FindSignal(Qo::PureString("stateReached_150")), 0);
}

// A listener that writes its name into a shared list, which makes the order of notification
// visible. The log pointer has to be set before a clip ends.
struct Recorder : AnimFinishedNotificationTarget {
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Answering true asks for the notification; the test needs every recorder to be told.
    bool NeedAnimNotification() override { return true; }
    void AnimFinished(bool) override { log->push_back(name); }
};

TEST_F(MechanicsDemoTest, TheEndOfClipListTellsLowerPrioritiesFirstThenByRegistration) {
    Start();
    AnimationPlayer* player = Get<GLAnimation>("toy_anim")->player;
    ASSERT_NE(player, nullptr);
    std::vector<std::string> told;
    Recorder a, b, c;
    a.log = b.log = c.log = &told;
    a.name = "controller";
    b.name = "toy";
    c.name = "toy2";
    // Entries belong to one player and carry a priority value. The recorder with 50 is added first
    // but told last; the two with 10 keep their order of registration.
    MechaListKey key;
    key.player = player;
    key.value = 50;
    table->GetMechaList().Add(key, &a);
    key.value = 10;
    table->GetMechaList().Add(key, &b);
    table->GetMechaList().Add(key, &c);
    // The clip is started on the player itself, so no toy has to change its state for this test.
    player->playClip(0);
    Frames(clipFrames);
    EXPECT_EQ(told, (std::vector<std::string>{"toy", "toy2", "controller"}));
}

// The end-of-clip step depends on the logic version. Version 1 starts a clip again while one is
// playing and stops processing on an empty slot; version 2 does neither.
TEST_F(MechanicsDemoTest, TheEndOfClipStepAtLogicVersionsOneAndTwo) {
    struct Case {
        int version;
        bool restartsWhilePlaying;
        bool emptySlotStopsProcessing;
    };
    const Case cases[] = {{1, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        Start(c.version);
        ASSERT_TRUE(table) << c.version;
        MechanicsBase* toy = Get("toy");
        // A clip plays and the player has no current clip.
        toy->PlayClip(1, 0.0f);
        Frames(10);
        ClearLog();
        // The step is called by hand in the middle of a clip, because the frames alone would not
        // reach it at this point. A line in the log shows a restart.
        toy->AnimFinished(true);
        EXPECT_EQ(!Log().empty(), c.restartsWhilePlaying) << c.version;
        // Resting on no clip with an empty slot as the state.
        MechanicsBase* missing = Get("toy_missing");
        missing->GotoBegin(1);
        // State and flag are written directly to build a situation the normal calls avoid: the toy
        // counts as changing while its slot is empty.
        missing->state = 3;
        missing->processEnabled = true;
        missing->AnimFinished(false);
        EXPECT_EQ(!missing->Changeing(), c.emptySlotStopsProcessing) << c.version;
        // The runner of this round is dropped before the next Start brings the table up at the
        // other version.
        runner.reset();
    }
}

// One saved block holding state 2 is restored three times: as a jump, as a playing clip, and over
// a toy that is already in that state.
TEST_F(MechanicsDemoTest, HotSeatRestoreJumpsPlaysOrKeepsThePose) {
    Start();
    MechanicsBase* toy = Get("toy");
    MechanicsController* ctrl = Get<MechanicsController>("toy_ctrl");
    EXPECT_EQ(toy->postPostLoadOrder, 100);
    EXPECT_EQ(ctrl->postPostLoadOrder, 110);
    // The hot seat mode has to be on before the save is written, as it affects which properties
    // are stored.
    table->SetHotseatSaveMode(true);
    toy->GotoState(2);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);

    // Without hotseatRestoreWithAnim: the end pose of the restored state.
    toy->GotoState(0);
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_EQ(toy->GetState(), 2);
    EXPECT_EQ(toy->CurrentClip(), 2);
    EXPECT_FALSE(toy->PlayerPlaying());

    // With it: the clip plays, blended with hotseatRestoreWithBlend.
    toy->hotseatRestoreWithAnim = true;
    toy->hotseatRestoreWithBlend = true;
    toy->GotoState(0);
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_TRUE(toy->PlayerPlaying());
    EXPECT_EQ(toy->GetPlayer()->clip, 2);
    // The blend uses the toy's blendTime of 0.25 s, hence a rate of 4.
    EXPECT_EQ(toy->GetPlayer()->blendRate, 4.0f);
    // The clip runs out here, so the player stands still before the third restore.
    Frames(clipFrames);

    // An unchanged state: the pose is not touched.
    toy->SeekPercent(0.5f);
    const float time = toy->GetPlayer()->iterator.time;
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_FALSE(toy->PlayerPlaying());
    EXPECT_EQ(toy->GetPlayer()->iterator.time, time);
}

// The flag is set on the toy alone, yet the controller's Next is left out of the hot seat save as
// well.
TEST_F(MechanicsDemoTest, ASkipHotseatToyStoresNothingAndRunsNoPostPostLoad) {
    Start();
    MechanicsBase* toy = Get("toy");
    toy->skipHotseat = true;
    table->SetHotseatSaveMode(true);
    const int state = toy->FindProperty(Qo::PureString("state"));
    // The index is used to fetch the property right away, so a failed lookup has to end the test.
    ASSERT_GE(state, 0);
    EXPECT_FALSE(toy->IsPropertySerializable(*toy->GetProperty(state)));
    MechanicsController* ctrl = Get<MechanicsController>("toy_ctrl");
    const int next = ctrl->FindProperty(Qo::PureString("Next"));
    EXPECT_FALSE(ctrl->IsPropertySerializable(*ctrl->GetProperty(next)));
    EXPECT_FALSE(toy->PostLoad());
    EXPECT_FALSE(ctrl->PostLoad());
    // Outside the hot seat mode the flag no longer hides the property, while PostLoad still
    // returns false.
    table->SetHotseatSaveMode(false);
    EXPECT_TRUE(toy->IsPropertySerializable(*toy->GetProperty(state)));
    EXPECT_FALSE(toy->PostLoad());
}

TEST_F(MechanicsDemoTest, TheStackIsSavedFromSaveVersionElevenAndClipTimeWithoutAClipIsZero) {
    Start();
    MechanicsController* ctrl = Get<MechanicsController>("toy_ctrl");
    const int stack = ctrl->FindProperty(Qo::PureString("Stack"));
    ASSERT_GE(stack, 0);
    // The second argument is the save version: 10 leaves the stack out, 11 includes it.
    EXPECT_FALSE(ctrl->IsPropertySerializable(*ctrl->GetProperty(stack), 10));
    EXPECT_TRUE(ctrl->IsPropertySerializable(*ctrl->GetProperty(stack), 11));
    // Seeking sets a pose without playing a clip, so the reported time is 0 although the toy
    // stands halfway.
    Get("toy")->SeekPercent(0.5f);
    ctrl->OngetClipTime();
    EXPECT_EQ(Log(), (std::vector<std::string>{"c_clip_time.float=0"}));
}

} // namespace
} // namespace moktest
