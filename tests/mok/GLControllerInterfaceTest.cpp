/*
 * Drives the table's controller one frame at a time with scripted node values and compares the
 * signals that come out with exact text lines. A test adds objects and probes to the logic first,
 * then calls Start, sets the node's fields, runs frames and reads the log through Trace. Reading
 * the log also empties it, so each comparison covers just what happened since the last one. The
 * later tests cover saved state, owned interfaces, vibration and smaller objects beside the
 * controller. The axis, simulator and registration checks call their code directly and run no
 * frames.
 */
#include "mok/ControllerFixture.h"

#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/PIPConfig.h"
#include "glcore/support/SaveHarness.h"

#include <cstring>

namespace moktest {
namespace {

using Lines = std::vector<std::string>;

// Log lines have the form object.signal.type=value, and a signal without a value is logged as
// void=0.
const std::string P = "flipper_ctrl.leftPressed.void=0";
const std::string JP = "flipper_ctrl.leftJustPressed.void=0";
const std::string JR = "flipper_ctrl.leftJustReleased.void=0";

// The value is passed as the text the log prints, not as a float, so 1/6 has to be written
// "0.166667".
std::string Changed(const std::string& key, const std::string& signal, const std::string& value) {
    return key + "." + signal + ".float=" + value;
}

// ---- flippers -----------------------------------------------------------------------------------

TEST_F(ControllerTest, AHeldFlipperPressesOnceEveryFrameAndReleasesOnce) {
    ProbeSide("flipper_ctrl", "left");
    Start();
    Node().leftStrength = 0.8f;
    Frames(5);
    Node().leftStrength = 0.0f;
    Frame();
    // Order matters here. The first frame gives pressed, just pressed and the pressure change, the
    // four held frames give pressed alone, and the release frame gives the edge before the change
    // to 0. An unchanged strength is not reported again.
    EXPECT_EQ(Trace(), (Lines{P, JP, Changed("flipper_ctrl", "leftPressureChanged", "0.8"), P, P, P, P, JR,
                              Changed("flipper_ctrl", "leftPressureChanged", "0")}));
    // Exactly the limit (0.5) is not pressed.
    Node().leftStrength = 0.5f;
    Frame();
    // The strength rose from 0 to 0.5, so the pressure change is still reported although no press
    // follows.
    EXPECT_EQ(Trace(), (Lines{Changed("flipper_ctrl", "leftPressureChanged", "0.5")}));
    EXPECT_FALSE(Object("flipper_ctrl").Left);
}

TEST_F(ControllerTest, ASideNeedsAnEdgeOrPressureConnectionAndALimitAndOnlyUsedSidesTakeTheArmSensitivity) {
    logic.object("other_limit", "FloatNumber").number("other_limit", "Number", "0.3");
    logic.object("pressed_only", "GLControllerInterface")
        .reference("pressed_only", "pressureLimit", "other_limit")
        .number("pressed_only", "processEnabled", "1");
    // This interface has a limit but only the plain pressed signal connected, which does not make
    // the side used. The next one has the edge probes but no limit, and fails for the other
    // reason.
    Probe("pressed_only", "leftPressed");
    logic.object("no_limit", "GLControllerInterface").number("no_limit", "processEnabled", "1");
    ProbeSide("no_limit", "left");
    Start();
    Node().leftStrength = 0.9f;
    Frames(2);
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_FALSE(Object("pressed_only").leftUsed);
    EXPECT_FALSE(Object("no_limit").leftUsed);
    EXPECT_TRUE(Object("flipper_ctrl").leftUsed);

    table->SetArmSensitivity(0.95f);
    // The sensitivity is written into the limit object itself, replacing its number. The 0.3 stays
    // because the one interface that refers to it has no used side.
    EXPECT_EQ(Object<FloatNumber>("flipper_limit").GetNumber(), 0.95f);
    EXPECT_EQ(Object<FloatNumber>("other_limit").GetNumber(), 0.3f);
}

TEST_F(ControllerTest, ATiltSilencesTiltableInterfacesEvenForAFlipperHeldBefore) {
    ProbeSide("flipper_ctrl", "left");
    // Shares the limit of flipper_ctrl and differs in tiltable being 0, so it shows that the input
    // still arrives while the table is tilted.
    logic.object("untilted", "GLControllerInterface")
        .reference("untilted", "pressureLimit", "flipper_limit")
        .number("untilted", "tiltable", "0")
        .number("untilted", "processEnabled", "1");
    Probe("untilted", "leftJustPressed");
    Probe("untilted", "leftJustReleased");
    Start();
    Node().leftStrength = 1.0f;
    Frame();
    // Drops the lines of the first press, so that the comparisons below see the tilted frames
    // alone.
    Trace();
    Ctrl().tilted = true;
    Node().leftStrength = 0.0f;
    Frame();
    EXPECT_EQ(Trace(), (Lines{"untilted.leftJustReleased.void=0"}));
    Node().leftStrength = 1.0f;
    Frame();
    EXPECT_EQ(Trace(), (Lines{"untilted.leftJustPressed.void=0"}));
    // The strength went 1, 0, 1 and flipper_ctrl logged neither the release nor the new press, yet
    // it still reads as held.
    EXPECT_TRUE(Object("flipper_ctrl").LastLeft);
}

// ---- plunger ------------------------------------------------------------------------------------

TEST_F(ControllerTest, AFullPullReleasedAtOnceLaunchesInTheNinthFrameAfterThePull) {
    ProbeLaunch("plunger_ctrl");
    Start();
    // A reset leaves the last reported position at -1: the first frame reports 0.
    Frame();
    EXPECT_EQ(Trace(), (Lines{Changed("plunger_ctrl", "launchPressureChanged", "0")}));
    Node().launchStrength = 1.0f;
    Node().launch = 1;
    Frame();
    EXPECT_EQ(Object("plunger_ctrl").LastPos, 1.0f / 6.0f);
    EXPECT_EQ(Trace(), (Lines{Changed("plunger_ctrl", "launchPressureChanged", "0.166667")}));
    Node().launchStrength = 0.0f;
    Node().launch = 0;
    // The position stays at 1/6 during the wait. Pressure is logged when it changes, so these
    // frames log nothing.
    Frames(8);
    EXPECT_EQ(Trace(), Lines{});
    Frame();
    // In the launch frame the position drops to 0 first and the launch signal follows it.
    EXPECT_EQ(Trace(), (Lines{Changed("plunger_ctrl", "launchPressureChanged", "0"),
                              "plunger_ctrl.launchDetected.void=0"}));
    // Without the reset the position would already be 0 and this frame would log nothing. The
    // reset makes 0 count as a change again.
    table->Reset();
    Frame();
    EXPECT_EQ(Trace(), (Lines{Changed("plunger_ctrl", "launchPressureChanged", "0")}));
}

TEST_F(ControllerTest, ASlowReleaseFollowsThePlungerDownAndLaunchesOnlyInsideTheDeadZone) {
    Start();
    Node().launchStrength = 1.0f;
    // Enough frames at full pull for the plunger to be drawn out, so the loop starts from a high
    // position and can only go down.
    Frames(30);
    ProbeLaunch("plunger_ctrl");
    auto& plunger = Object("plunger_ctrl");
    float last = plunger.LastPos;
    // Holds the first step at which the position is exactly 0, with -1 for not yet. Step 13 sets
    // the input to 1 - 13/16 = 0.1875, while step 12 still has 0.25 and a position above 0.
    int detected = -1;
    for (int k = 1; k <= 14; ++k) {
        // Steps of 1/16 are exact: 0.25 is outside the dead zone, 0.1875 inside.
        Node().launchStrength = 1.0f - float(k) / 16.0f;
        const float before = plunger.LastPos;
        Frame();
        if (k < 13) {
            EXPECT_LT(plunger.LastPos, before) << k;
            EXPECT_GT(plunger.LastPos, 0.0f) << k;
        }
        if (plunger.LastPos == 0.0f && detected < 0)
            detected = k;
        last = plunger.LastPos;
    }
    EXPECT_EQ(detected, 13);
    EXPECT_EQ(last, 0.0f);
}

TEST_F(ControllerTest, TheSimulatorEndsJustAboveTheDeadZoneInFloatAndRestartsFromZero) {
    GLControllerSimulator simulator;
    float value = 0.0f;
    for (int i = 0; i < 600; ++i)
        value = simulator.ProcessInput(1.0f, dt);
    // This literal is the next float above 0.2f. Comparing the bytes pins the result to that one
    // value, since a tolerance would also accept 0.2f itself, which is a different outcome for a
    // held button.
    const float expected = 0.20000002f;
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value;
    // An input of 0 sets the simulator back at once. The next held step returns 2 * dt, so the
    // value climbs from 0 at 2 per second and carries nothing over from the 600 steps before.
    EXPECT_EQ(simulator.ProcessInput(0.0f, dt), 0.0f);
    EXPECT_EQ(simulator.ProcessInput(1.0f, dt), 2.0f * dt);
}

TEST_F(ControllerTest, AHeldDigitalButtonNeverLaunchesByItselfButItsReleaseDoes) {
    ProbeLaunch("plunger_ctrl");
    Start();
    Frame();
    Node().launchStrength = 1.0f;
    Node().launch = 1;
    // Together with the full strength this makes the interface simulate a pull, as the simulating
    // flag checked at the end shows.
    Node().launchKind = 1;
    Frames(600);
    auto& plunger = Object("plunger_ctrl");
    // The simulated value settles one float step above 0.2, which leaves a position that is tiny
    // but not 0. A launch comes with the position reaching 0, so this remainder is what keeps a
    // held button from launching.
    EXPECT_NEAR(plunger.LastPos, 1.9e-8f, 0.2e-8f);
    // The simulated pull logs many pressure changes on its way, so the lines are searched for a
    // launch and not compared as a whole.
    for (const std::string& line : Trace())
        EXPECT_EQ(line.find("launchDetected"), std::string::npos);
    Node().launchStrength = 0.0f;
    Node().launch = 0;
    // Unlike the released pull above, which launches in the ninth frame, the button launches in
    // the very frame it is let go.
    Frame();
    EXPECT_EQ(Trace(), (Lines{Changed("plunger_ctrl", "launchPressureChanged", "0"),
                              "plunger_ctrl.launchDetected.void=0"}));
    EXPECT_FALSE(plunger.simulating);
}

// ---- processing ---------------------------------------------------------------------------------

TEST_F(ControllerTest, DisablingReleasesWhatIsHeldOnlyWithAutoRelease) {
    ProbeSide("flipper_ctrl", "left");
    Start();
    auto& flippers = Object<GLControllerInterface>("flipper_ctrl");
    Node().leftStrength = 0.8f;
    Frames(2);
    // Enabling a live interface keeps its state.
    flippers.EnableProcess();
    EXPECT_TRUE(flippers.LastLeft);
    Trace();
    Frame();
    EXPECT_EQ(Trace(), (Lines{P}));

    flippers.DisableProcess();
    // Disabling sends the change to 0 before the release edge, the reverse of the order in a
    // normal release frame. Both come from the call itself, with no frame in between.
    EXPECT_EQ(Trace(), (Lines{Changed("flipper_ctrl", "leftPressureChanged", "0"), JR}));
    Frame();
    EXPECT_EQ(Trace(), Lines{});

    flippers.EnableProcess();
    flippers.autoRelease = false;
    // The strength is still 0.8, so this frame presses the flipper again and there is something
    // held for the silent disable to drop.
    Frame();
    Trace();
    flippers.DisableProcess();
    EXPECT_EQ(Trace(), Lines{});
    // Without autoRelease no signal is sent, but the state is cleared all the same, so the next
    // enable starts from a released flipper.
    EXPECT_FALSE(flippers.LastLeft);
    EXPECT_FALSE(flippers.Left);
    EXPECT_EQ(flippers.LastLeftPressureValue, 0.0f);
}

TEST_F(ControllerTest, ALoadWithTheFlipperHeldReleasesIt) {
    ProbeSide("flipper_ctrl", "left");
    Start();
    Node().leftStrength = 0.8f;
    Frame();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    Trace();
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    // The release is sent during the load itself, with no frame run. Afterwards LastLeft is true
    // because it comes from the record, which was saved with the flipper held.
    EXPECT_EQ(Trace(), (Lines{JR}));
    EXPECT_TRUE(Object("flipper_ctrl").LastLeft);
}

TEST_F(ControllerTest, HotseatSavesLeaveTheInterfaceOutUnlessSkipHotseatIsCleared) {
    Start();
    auto& flippers = Object("flipper_ctrl");
    Node().leftStrength = 0.8f;
    Frame();
    table->SetHotseatSaveMode(true);
    std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Clears the live state between save and load, so that a held flipper afterwards could come
    // from the bytes alone.
    flippers.ResetInputState();
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_FALSE(flippers.LastLeft);
    EXPECT_EQ(flippers.LastLeftPressureValue, 0.0f);

    table->SetHotseatSaveMode(false);
    // The state is still empty from the first half. This frame, with the strength still at 0.8,
    // presses the flipper again so the second save has something to hold.
    Frame();
    bytes = gltest::SaveEngine(*table);
    flippers.ResetInputState();
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_TRUE(flippers.LastLeft);
    EXPECT_EQ(flippers.LastLeftPressureValue, 0.8f);
}

TEST_F(ControllerTest, AnOwnedInterfaceRunsInTheResourceQueueAndFollowsItsOwner) {
    ProbeSide("flipper_ctrl", "left");
    Probe("skill_ctrl", "leftJustPressed");
    Start();
    auto& mode = Object<GLResourceOwner>("skill_mode");
    auto& skill = Object<OwnedControllerInterface>("skill_ctrl");
    // The interface joins the queue when its owner is activated, not at Start.
    EXPECT_FALSE(skill.IsQueued());
    mode.Onactivate();
    EXPECT_TRUE(skill.IsQueued());

    // The operator menu silences queue 5 only.
    doubles.opMenu.pageShown = true;
    Node().leftStrength = 0.8f;
    Frame();
    // Both interfaces see the same press, but flipper_ctrl logs nothing while the menu page is
    // shown.
    EXPECT_EQ(Trace(), (Lines{"skill_ctrl.leftJustPressed.void=0"}));

    mode.Pause(false);
    EXPECT_FALSE(skill.IsQueued());
    // Switching the interface off and on while its owner is paused must not bring it back. It
    // returns when the owner continues.
    skill.OnsetOff();
    skill.OnsetOn();
    EXPECT_FALSE(skill.IsQueued());
    mode.Continue();
    EXPECT_TRUE(skill.IsQueued());
    mode.Ondeactivate();
    EXPECT_FALSE(skill.IsQueued());
}

TEST_F(ControllerTest, AnOwnedInterfaceEnabledInTheFileIsLiveWithoutItsOwnerRunning) {
    // Must come before Start, which loads the logic. Here the flag queues the interface although
    // skill_mode was never activated.
    logic.number("skill_ctrl", "processEnabled", "1");
    logic.object("orphan", "OwnedControllerInterface").number("orphan", "processEnabled", "1");
    Start();
    EXPECT_TRUE(Object<OwnedControllerInterface>("skill_ctrl").IsQueued());
    auto& orphan = Object<OwnedControllerInterface>("orphan");
    // With no owner set, neither the flag in the file nor a later switch on puts the interface in
    // the queue.
    EXPECT_FALSE(orphan.IsQueued());
    orphan.OnsetOn();
    EXPECT_FALSE(orphan.IsQueued());
}

// ---- vibration, axis ----------------------------------------------------------------------------

TEST_F(ControllerTest, VibrationStrengthsTimersAndTheirEnd) {
    Start();
    GLController& c = Ctrl();
    ASSERT_NE(c.vibrationTimer[0], nullptr);
    ASSERT_NE(c.vibrationTimer[1], nullptr);
    c.SetLeftVibration(0.05f, 1.0f);
    c.SetRightVibration(0.5f, 0.5f);
    // The first argument is the time in seconds and the second the strength, scaled to 0..65535
    // and rounded: 0.5 gives 32767.5 and so 32768, and 0.25 below gives 16384.
    EXPECT_EQ(c.leftStrength, 65535);
    EXPECT_EQ(c.rightStrength, 32768);
    // A request of 0 seconds keeps the running timer.
    const float alarm = c.vibrationTimer[1]->GetAlarmTime();
    c.SetRightVibration(0.0f, 0.25f);
    EXPECT_EQ(c.vibrationTimer[1]->GetAlarmTime(), alarm);
    EXPECT_TRUE(c.vibrationTimer[1]->IsActive());
    EXPECT_EQ(c.rightStrength, 16384);

    int frame = 0;
    // The cap of 10 frames ends the loop if the timer never fires. The strength stays full even in
    // the frame that raises the alarm.
    while (!c.vibrationTimer[0]->Alarmed && frame < 10) {
        Frame();
        ++frame;
        EXPECT_EQ(c.leftStrength, 65535);
    }
    ASSERT_TRUE(c.vibrationTimer[0]->Alarmed);
    // The motor is switched off by the next PreProcess, which sees the alarm. The right side keeps
    // its own strength and timer.
    table->PreProcess(dt);
    EXPECT_EQ(c.leftStrength, 0);
    EXPECT_EQ(c.rightStrength, 16384);

    c.StopVibration();
    EXPECT_EQ(c.rightStrength, 0);
    EXPECT_FALSE(c.vibrationTimer[0]->IsActive());
    EXPECT_FALSE(c.vibrationTimer[1]->IsActive());

    // After the game's end nothing changes.
    c.vibrationEnabled = false;
    c.SetLeftVibration(1.0f, 1.0f);
    EXPECT_EQ(c.leftStrength, 0);
    EXPECT_FALSE(c.vibrationTimer[0]->IsActive());
}

TEST(ControllerAxisTest, OneDetectionPerGestureAtItsPeakAndTheNextOnlyAfterRest) {
    GLControllerAxis axis;
    axis.Update(0.00f, 0.5f, 0.1f);
    EXPECT_FALSE(axis.justDetected);
    // Holding still counts as not growing.
    axis.Update(0.01f, 0.5f, 0.1f);
    ASSERT_TRUE(axis.justDetected);
    EXPECT_EQ(axis.releaseX, 0.5f);
    EXPECT_EQ(axis.releaseY, 0.1f);
    const float x = 0.5f, y = 0.1f;
    // The magnitude is the squared length with no root taken, 0.25 + 0.01 = 0.26 here, so
    // thresholds against it must be squared too.
    EXPECT_EQ(axis.releaseMagnitude, x * x + y * y);
    axis.Update(0.02f, 0.0f, 0.0f);
    // The axis was at rest for only 0.01 s, so this push still belongs to the old gesture and is
    // not detected when it stops growing.
    axis.Update(0.03f, 0.6f, 0.0f);
    axis.Update(0.04f, 0.6f, 0.0f);
    EXPECT_FALSE(axis.justDetected);
    axis.Update(0.06f, 0.0f, 0.0f);
    // After 0.02 s of rest the gesture is still latched. At 0.10 the rest has lasted 0.04 s and
    // the latch clears.
    axis.Update(0.08f, 0.0f, 0.0f);
    EXPECT_TRUE(axis.detected);
    axis.Update(0.10f, 0.0f, 0.0f);
    EXPECT_FALSE(axis.detected);

    // The side is the one the gesture started on, through a swing across zero.
    axis.Update(0.11f, -0.2f, 0.0f);
    axis.Update(0.12f, 0.8f, 0.0f);
    // The drop from 0.8 to 0.7 marks the peak. The result takes its size from the peak and its
    // sign from the first sample, -0.2, which gives -0.8.
    axis.Update(0.13f, 0.7f, 0.0f);
    ASSERT_TRUE(axis.justDetected);
    EXPECT_EQ(axis.releaseX, -0.8f);
}

// ---- control method, debug stick, picture in picture ---------------------------------------------

TEST_F(ControllerTest, ControlMethodFiresTheSignalOfTheHostsMethod) {
    Probe("control_method", "Thumbstic_FreeViewControlMethod");
    Probe("control_method", "Gyro_FreeViewControlMethod");
    Probe("control_method", "Other_FreeViewControlMethod");
    Start();
    auto& method = Object<ControlMethod>("control_method");
    for (int m : {0, 1, 2, 2, 7, -1}) {
        host.controlMethod = m;
        method.OngetFreeViewControlMethod();
    }
    // Six requests give four lines, so two of them fire no signal at all.
    EXPECT_EQ(Trace(), (Lines{"control_method.Thumbstic_FreeViewControlMethod.void=0",
                              "control_method.Gyro_FreeViewControlMethod.void=0",
                              "control_method.Other_FreeViewControlMethod.void=0",
                              "control_method.Other_FreeViewControlMethod.void=0"}));
}

TEST_F(ControllerTest, TheDebugStickReportsChangedAxesOnlyRightBeforeLeft) {
    logic.number("debug_stick", "processEnabled", "1");
    for (const char* s : {"leftThumbStickY", "leftThumbStickX", "rightThumbStickY", "rightThumbStickX"})
        Probe("debug_stick", s, "float");
    Start();
    Frame();
    // The stored axes start equal to the centred stick, so the first frame has no change to
    // report.
    EXPECT_EQ(Trace(), Lines{});
    Node().x0 = 0.5f;
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Lines{Changed("debug_stick", "leftThumbStickX", "0.5")}));
    Node().x0 = 0.25f;
    // All four axes change in one frame to show the order: the right stick before the left, and X
    // before Y on each.
    Node().y0 = -1.0f;
    Node().x1 = 0.75f;
    Node().y1 = 0.125f;
    Frame();
    EXPECT_EQ(Trace(), (Lines{Changed("debug_stick", "rightThumbStickX", "0.75"),
                              Changed("debug_stick", "rightThumbStickY", "0.125"),
                              Changed("debug_stick", "leftThumbStickX", "0.25"),
                              Changed("debug_stick", "leftThumbStickY", "-1")}));
}

TEST_F(ControllerTest, PipConfigReportsTheProfilesModeAtEachRequest) {
    // The profile outlives the test, so its layout is kept here and written back at the end.
    const int saved = userProfile.tableHudLayout();
    Probe("pip_config", "pipMode", "Qo::s64");
    for (const char* s : {"pip_Off", "pip_GuideOnly", "pip_GuideAndFx", "pip_Permanent"})
        Probe("pip_config", s);
    Start();
    auto& pip = Object<PIPConfig>("pip_config");
    userProfile.setTableHudLayout(0x6010);
    pip.OngetConf();
    // Each request sends the mode as a number first and then the signal named for it. Changing the
    // profile sends nothing until the next request.
    EXPECT_EQ(Trace(), (Lines{"pip_config.pipMode.Qo::s64=2", "pip_config.pip_GuideAndFx.void=0"}));
    userProfile.setTableHudLayout(0x3010);
    pip.OngetConf();
    EXPECT_EQ(Trace(), (Lines{"pip_config.pipMode.Qo::s64=3", "pip_config.pip_Permanent.void=0"}));
    userProfile.setTableHudLayout(saved);
}

TEST(ControllerRegistrationTest, TheControllerUnitRegistersItsClassesInOrder) {
    int count = 0;
    const GLTypeRegistrar* list = GLControllerRegistrars(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i].className);
    // Compares the whole list, so an added, missing or moved class fails.
    EXPECT_EQ(names, (Lines{"GLControllerInterfaceBase", "GLControllerInterface", "OwnedControllerInterface",
                            "ControlMethod", "DEBUG_Stick_Interface"}));
    const GLTypeRegistrar* cameras = GLCameraUnitRegistrars(count);
    // The same count variable now holds the length of the camera list. The check keeps the index
    // count - 1 from going below 0.
    ASSERT_GE(count, 1);
    EXPECT_STREQ(cameras[count - 1].className, "PIPConfig");
}

} // namespace
} // namespace moktest
