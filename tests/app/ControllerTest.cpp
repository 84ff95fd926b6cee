// The device controller: touches by zone and mode, swipes, areas and ignored touches, the
// pause, the pad's mode and code tables, flicks, filters and the motion nudge, the players,
// the orientation, and SDL events and game controllers end to end.

#include "App/Controller.h"
#include "App/Application.h"
#include "App/UserProfile.h"
#include "Qo/GlView.h"
#include "Qo/SdlGamepad.h"
#include "Qo/SdlGlView.h"
#include "Qo/SharedConstants.h"
#include "support/CountingNew.h"
#include "support/gl/RecordedContext.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One finger in one frame. Positions are fractions of the screen from 0 to 1.
struct T {
    int id;
    float x, y;
};

// Stands in for the hardware: what a test puts into buttons and analog is read on every frame
// until the test changes it.
class ScriptedPad : public Qo::PadSource {
public:
    uint32_t buttons = 0;
    float analog[32] = {};
    void read(uint32_t& b, float* a) override {
        b = buttons;
        for (int i = 0; i < 32; ++i)
            a[i] = analog[i];
    }
};

// Lets a test claim that a launch is pending; the controller asks through the static
// Controller::table.
class PendingLaunch : public ControllerTable {
public:
    bool pending = false;
    bool launchPending() override { return pending; }
};

// The controller takes its input from globals, so SetUp swaps in a scripted pad, a touch list and
// default settings before the controller is built, and TearDown undoes this. Tests change the
// globals or the settings, call frame() and look at the node it returns.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh gamepad drops buttons and touches that an earlier test left behind.
        Qo::gamepads[0] = Qo::Gamepad();
        Qo::gamepads[0].padSource = &pad;
        Qo::gamepads[0].connected = 1;
        savedTouches = Qo::eaglTouches;
        Qo::eaglTouches = &touchList;
        savedOrientation = iOSOrientation;
        savedPlatform = applePlatform;
        iOSOrientation = 0;
        applePlatform = 0;
        userProfile.controlSection().ResetToDefault();
        Controller::table = &launcher;
        c = std::make_unique<Controller>();
        frame({}); // forgets any swipe of an earlier test
    }
    void TearDown() override {
        // The pad is a member of the fixture, so the global must let go of it before the fixture
        // is destroyed.
        Qo::gamepads[0].padSource = nullptr;
        Qo::eaglTouches = savedTouches;
        for (float& a : Qo::eaglAcceleration)
            a = 0;
        iOSOrientation = savedOrientation;
        applePlatform = savedPlatform;
        userProfile.controlSection().ResetToDefault();
        // The launcher dies with the fixture, but Controller::table outlives it. A static table
        // gives the pointer a target that stays valid between tests.
        static ControllerTable inert;
        Controller::table = &inert;
    }

    // Plays one frame with the given fingers down; a finger missing from the list has been lifted.
    // The returned reference is to the live node, so the next frame changes what it shows, and
    // replacing the controller ends its validity.
    Controller::Node& frame(const std::vector<T>& touches) {
        touchList.removeAll();
        for (const T& t : touches)
            touchList.add(Qo::EAGLTouch{uintptr_t(t.id), t.id, t.x, t.y});
        c->process(1.0f / 60);
        return c->nodes[0];
    }
    // The live values of the profile, so a change counts from the next frame without a reload.
    UserProfileControlSection::Values& settings() { return userProfile.controlSection().values; }

    ScriptedPad pad;
    PendingLaunch launcher;
    Qo::DynamicArray<Qo::EAGLTouch> touchList;
    Qo::DynamicArray<Qo::EAGLTouch>* savedTouches = nullptr;
    int32_t savedOrientation = 0, savedPlatform = 0;
    std::unique_ptr<Controller> c;
};

// ---- Touches ----------------------------------------------------------------------------------

TEST_F(ControllerTest, ThePadsWithoutAGameControllerSteerTheFreeViewOtherwise) {
    // Checked on a new controller and again after a frame, as process could replace the starting
    // value. With a game controller plugged in the value is 0, as the SDL test further down
    // expects.
    EXPECT_EQ(Controller().firstNode->controlMethod, 2);
    EXPECT_EQ(frame({}).controlMethod, 2);
}

// In mode 18 a touch above y = 0.4 nudges to its side, and from 0.4 down it drives a flipper. Mode
// 15 gives flippers even at the top, and mode 19 ignores touches above 0.7. The middle, x = 0.5,
// belongs to the right flipper in mode 18 but to the left one in mode 19.
TEST_F(ControllerTest, TouchZonesFollowTheNudgeMode) {
    struct Case {
        int nudgeMode;
        float x, y;
        int left, right;
        float nudgeX, nudgeY;
    } cases[] = {
        {18, 0.2f, 0.39f, 0, 0, -1, 0},
        {18, 0.2f, 0.4f, 1, 0, 0, 0},
        {18, 0.5f, 0.6f, 0, 1, 0, 0},
        {18, 0.7f, 0.1f, 0, 0, 1, 0},
        {17, 0.2f, 0.1f, 0, 0, -1, 0},
        {15, 0.2f, 0.1f, 1, 0, 0, 0},
        {19, 0.3f, 0.69f, 0, 0, 0, 0},
        {19, 0.5f, 0.7f, 1, 0, 0, 0},
        {19, 0.51f, 0.7f, 0, 1, 0, 0},
        // An invalid stored mode plays as the default (18); the profile keeps its byte.
        {200, 0.2f, 0.39f, 0, 0, -1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.nudgeMode << " at " << k.x << ", " << k.y);
        settings().nudge = uint8_t(k.nudgeMode);
        // Lifts the finger of the previous case, so the next touch counts as a new one.
        frame({});
        const Controller::Node& n = frame({{1, k.x, k.y}});
        EXPECT_EQ(n.leftFlipper, k.left);
        EXPECT_EQ(n.rightFlipper, k.right);
        EXPECT_EQ(n.leftStrength, float(k.left));
        EXPECT_EQ(n.nudgeX, k.nudgeX);
        EXPECT_EQ(n.nudgeY, k.nudgeY);
        EXPECT_EQ(n.activity, 1);
        EXPECT_EQ(userProfile.control_nudge(), k.nudgeMode);
    }
}

TEST_F(ControllerTest, SwipeNudgesAlongItsDirectionOnceLongEnough) {
    struct Case {
        float sensitivity, dx, dy;
        bool pending;
        float nudgeX, nudgeY;
    } cases[] = {
        {1.0f, 0.032f, 0, false, 0, 0},
        {1.0f, 0.034f, 0, false, 1, 0},
        {0.0f, 0.22f, 0, false, 0, 0},
        {0.0f, 0.23f, 0, false, 1, 0},
        {0.6f, -0.3f, -0.4f, false, -0.6f, -0.8f},
        {0.6f, 0.3f, 0.4f, true, 0, 0}, // a pending launch forgets the swipe
        {-1.0f, 0.23f, 0, false, 1, 0}, // sensitivity clamped to 0
    };
    // In this mode the nudge comes from a swipe and not from a touch zone.
    settings().nudge = 19;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "s " << k.sensitivity << " d " << k.dx << ", " << k.dy);
        settings().nudgeSensitivity = k.sensitivity;
        launcher.pending = k.pending;
        // Each case takes four frames: finger down, finger moved, finger lifted, and one more. The
        // nudge belongs to the third alone.
        frame({{1, 0.5f, 0.5f}});
        EXPECT_EQ(frame({{1, 0.5f + k.dx, 0.5f + k.dy}}).nudgeX, 0) << "no nudge while the finger is down";
        const Controller::Node& n = frame({});
        EXPECT_NEAR(n.nudgeX, k.nudgeX, 1e-6);
        EXPECT_NEAR(n.nudgeY, k.nudgeY, 1e-6);
        // The nudge lasts a single frame.
        EXPECT_EQ(frame({}).nudgeX, 0);
    }
}

TEST_F(ControllerTest, BlankAreasAndIgnoredTouchesDriveNoFlipper) {
    // After the id come the x range and the y range. With 0.0 to 0.3 and 0.5 to 1.0, a touch at
    // (0.2, 0.8) is blanked and one at (0.35, 0.8) is not.
    c->addTouchBlankArea(4, 0.9f, 1.0f, 0.9f, 1.0f);
    c->addTouchBlankArea(4, 0.0f, 0.3f, 0.5f, 1.0f); // replaces the first
    ASSERT_EQ(c->blankAreas.getCount(), 1);
    EXPECT_EQ(frame({{1, 0.2f, 0.8f}}).leftFlipper, 0);
    // The area is checked against the current position in each frame, not against where the touch
    // began.
    EXPECT_EQ(frame({{1, 0.35f, 0.8f}}).leftFlipper, 1) << "slid out of the area";
    EXPECT_EQ(frame({{1, 0.3f, 1.0f}}).leftFlipper, 0) << "bounds are inclusive";
    c->removeTouchBlankArea(4);
    EXPECT_EQ(frame({{1, 0.2f, 0.8f}}).leftFlipper, 1);

    // Locking the same id twice keeps one entry, so a single release is enough to free it.
    c->lockTouch(1);
    c->lockTouch(1);
    EXPECT_EQ(c->ignoredTouches.getCount(), 1);
    // The lock covers one finger only: the second still drives the right flipper.
    const Controller::Node& ignored = frame({{1, 0.2f, 0.8f}, {2, 0.8f, 0.8f}});
    EXPECT_EQ(ignored.leftFlipper, 0);
    EXPECT_EQ(ignored.rightFlipper, 1);
    c->releaseTouch(1);
    EXPECT_EQ(frame({{1, 0.2f, 0.8f}}).leftFlipper, 1);
    c->lockTouch(1);
    // Drops the locks without needing their ids.
    c->resetIgnorList();
    EXPECT_EQ(frame({{1, 0.2f, 0.8f}}).leftFlipper, 1);
}

TEST_F(ControllerTest, NewTouchesTapToLaunchAndPressTheView) {
    c->viewArea = {0.0f, 0.2f, 0.0f, 0.2f};
    c->tapToLaunch = 1;
    // A new touch outside the areas launches at full strength and sets bit 0 of held and pressed.
    const Controller::Node& tap = frame({{1, 0.7f, 0.8f}});
    EXPECT_EQ(tap.launch, 1);
    EXPECT_EQ(tap.held & 1u, 1u);
    EXPECT_EQ(tap.pressed & 1u, 1u);
    EXPECT_EQ(tap.launchStrength, 1.0f);
    EXPECT_EQ(frame({{1, 0.7f, 0.8f}}).launch, 0) << "only a new touch launches";

    // Finger 1 is still down and no longer new. Finger 2 is new but lies in the view area, so it
    // presses the view and does not launch.
    const Controller::Node& view = frame({{1, 0.7f, 0.8f}, {2, 0.1f, 0.1f}});
    EXPECT_EQ(view.viewPressed, 1);
    EXPECT_EQ(view.viewHeld, 1);
    EXPECT_EQ(view.launch, 0) << "a touch in an area does not launch";
    EXPECT_EQ(view.leftFlipper, 0);
    // The press lasts one frame, while held stays for as long as the finger is down.
    const Controller::Node& held = frame({{1, 0.7f, 0.8f}, {2, 0.1f, 0.1f}});
    EXPECT_EQ(held.viewPressed, 0);
    EXPECT_EQ(held.viewHeld, 1);
}

TEST_F(ControllerTest, PauseFiresWhenTheLastFingerLeavesAfterATouchInThePauseArea) {
    c->pauseArea = {0.9f, 1.0f, 0.0f, 0.1f};
    // Finger 7 starts in the pause area, slides out and leaves while finger 8 is still down. The
    // pause waits until 8 is lifted too, then shows for one frame.
    EXPECT_EQ(frame({{7, 0.95f, 0.05f}}).pressed & Controller::kPauseBit, 0u);
    EXPECT_EQ(frame({{7, 0.5f, 0.5f}, {8, 0.2f, 0.8f}}).pressed & Controller::kPauseBit, 0u);
    EXPECT_EQ(frame({{8, 0.2f, 0.8f}}).pressed & Controller::kPauseBit, 0u);
    EXPECT_EQ(frame({}).pressed & Controller::kPauseBit, Controller::kPauseBit);
    EXPECT_EQ(frame({}).pressed & Controller::kPauseBit, 0u);
    // Touch ids run on: one that would read as "none" in a byte still pauses.
    frame({{255, 0.95f, 0.05f}});
    EXPECT_EQ(frame({}).pressed & Controller::kPauseBit, Controller::kPauseBit);
}

TEST_F(ControllerTest, DisabledTouchKeepsThePadAndTheMotionNudge) {
    c->touchDisabled = 1;
    // Bit 15 and analog entry 15 belong to the left trigger. The default flipper mode reads them,
    // and the strength is the analog value.
    pad.buttons = 1u << 15;
    pad.analog[15] = 0.7f;
    Qo::eaglAcceleration[1] = 3.0f; // a jerk along the screen's x
    const Controller::Node& n = frame({{1, 0.8f, 0.8f}});
    EXPECT_EQ(n.rightFlipper, 0);
    EXPECT_EQ(n.leftFlipper, 1);
    EXPECT_FLOAT_EQ(n.leftStrength, 0.7f);
    // The nudge points against the jerk: acceleration along positive x gives a negative nudgeX.
    EXPECT_LT(n.nudgeX, 0);
    // The finger has stayed down all along, and it counts again in the next frame.
    c->enableTouch();
    EXPECT_EQ(frame({{1, 0.8f, 0.8f}}).rightFlipper, 1);
}

TEST_F(ControllerTest, NegativeFirstPlayerGivesNoActionsAndSkipsTheSecond) {
    // Both players now read gamepad 0, so one touch fills the second node as well.
    c->secondIndex = 0;
    frame({{1, 0.2f, 0.8f}});
    EXPECT_EQ(c->nodes[1].leftFlipper, 1);
    c->firstIndex = -1;
    pad.buttons = 0xFFFFFFFFu;
    // The 7 is a marker that no flipper result would give. Finding it after the frame shows that
    // the second node was skipped and not just cleared.
    c->nodes[1].leftFlipper = 7;
    const Controller::Node& n = frame({{1, 0.2f, 0.8f}});
    EXPECT_EQ(c->activeIndex, -1);
    EXPECT_EQ(n.leftFlipper, 0);
    EXPECT_EQ(n.held, 0u);
    EXPECT_EQ(n.activity, 0);
    EXPECT_EQ(c->nodes[1].leftFlipper, 7);

    // A blocked input gives no actions either.
    c->firstIndex = 0;
    // The touch still lies on the left flipper and all buttons are still down, so only the block
    // can explain the 0.
    c->inputBlock = 1;
    EXPECT_EQ(frame({{1, 0.2f, 0.8f}}).leftFlipper, 0);
}

TEST_F(ControllerTest, OrientationIsAdoptedOnTheSecondFrameThatSeesIt) {
    iOSOrientation = 1;
    // The new value shows one frame late, which is why the motion test further down runs two quiet
    // frames before its jerk.
    EXPECT_EQ(frame({}).orientation, 0);
    EXPECT_EQ(frame({}).orientation, 1);
}

// ---- Pad ----------------------------------------------------------------------------------------

TEST_F(ControllerTest, PadModesAndCodesMapButtonsSticksAndTriggers) {
    using Node = Controller::Node;
    // Each case plays two frames. A bit in both previous and buttons is held, a bit in buttons
    // alone is newly pressed, and the two analog lists give the start and end of a stick movement.
    struct Case {
        const char* name;
        UserProfileControlSection::Values settings;
        uint32_t previous, buttons;
        std::vector<std::pair<int, float>> analog, previousAnalog;
        std::function<void(const Node&)> check;
    };
    // Starts from the default settings with nudge mode 15, which keeps the pad's nudge modes out
    // of the cases that test something else.
    auto with = [](auto change) {
        UserProfileControlSection::Values v;
        v.nudge = 15;
        change(v);
        return v;
    };
    const std::vector<Case> cases = {
        {"flipper 16: d-pad left, B right",
         with([](auto& v) { v.arms = 16; }),
         0,
         (1u << 6) | (1u << 1),
         {},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.leftFlipper, 1);
             EXPECT_EQ(n.leftStrength, 1.0f);
             EXPECT_EQ(n.rightFlipper, 1);
             EXPECT_EQ(n.activity, 1);
         }},
        {"flipper 9: shoulders with their axes",
         with([](auto& v) { v.arms = 9; }),
         1u << 13,
         1u << 13,
         {{13, 1.0f}},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.leftFlipper, 1);
             EXPECT_EQ(n.leftStrength, 1.0f);
             EXPECT_EQ(n.activity, 0) << "held, not pressed";
         }},
        {"flipper 8: triggers",
         with([](auto& v) { v.arms = 8; }),
         0,
         1u << 16,
         {{16, 0.6f}, {13, 1.0f}},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.rightFlipper, 1);
             EXPECT_FLOAT_EQ(n.rightStrength, 0.6f);
             // Entry 13 is at full strength, but this mode reads the triggers only, so the left
             // side stays still.
             EXPECT_EQ(n.leftFlipper, 0);
             EXPECT_EQ(n.activity, 1);
         }},
        {"flipper 10: trigger or shoulder, the larger strength",
         with([](auto&) {}),
         0,
         1u << 13,
         {{15, 0.3f}, {13, 1.0f}},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.leftFlipper, 1);
             EXPECT_EQ(n.leftStrength, 1.0f);
         }},
        {"nudge 8",
         with([](auto& v) { v.nudge = 8; }),
         0,
         1u << 16,
         {},
         {},
         [](const Node& n) { EXPECT_EQ(n.nudgeX, 1); }},
        {"nudge 9",
         with([](auto& v) { v.nudge = 9; }),
         0,
         1u << 13,
         {},
         {},
         [](const Node& n) { EXPECT_EQ(n.nudgeX, -1); }},
        {"nudge 11: left stick, up only",
         with([](auto& v) { v.nudge = 11; }),
         0,
         0,
         {{17, 0.25f}, {18, 0.5f}},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.nudgeX, 0.25f);
             // Up is positive on the stick but negative in the nudge, so 0.5 becomes -0.5.
             EXPECT_EQ(n.nudgeY, -0.5f);
             EXPECT_EQ(n.activity, 1);
         }},
        {"nudge 12: right stick down gives no y",
         with([](auto& v) { v.nudge = 12; }),
         0,
         0,
         {{19, -0.5f}, {20, -0.5f}},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.nudgeX, -0.5f);
             // The x value passes with its sign, but pulling the stick down is dropped and does
             // not become a positive y.
             EXPECT_EQ(n.nudgeY, 0);
         }},
        {"nudge 13: d-pad",
         with([](auto& v) { v.nudge = 13; }),
         0,
         (1u << 5) | (1u << 7),
         {},
         {},
         [](const Node& n) {
             // Two d-pad bits at once set both axes, with up as -1 like in the stick modes.
             EXPECT_EQ(n.nudgeX, 1);
             EXPECT_EQ(n.nudgeY, -1);
         }},
        {"analog launch 4",
         with([](auto& v) { v.analogLaunch = 4; }),
         0,
         1u << 15,
         {{15, 0.9f}},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.launch, 1);
             EXPECT_FLOAT_EQ(n.launchStrength, 0.9f);
             // Across these cases launchKind is 2 for the analog launch, 1 for the digital one and
             // 0 for neither.
             EXPECT_EQ(n.launchKind, 2);
         }},
        {"analog launch 5 held, not pressed",
         with([](auto& v) { v.analogLaunch = 5; }),
         1u << 16,
         1u << 16,
         {{16, 0.4f}},
         {},
         [](const Node& n) {
             // A held trigger keeps the kind, but the launch itself needs a new press.
             EXPECT_EQ(n.launch, 0);
             EXPECT_EQ(n.launchKind, 2);
         }},
        {"analog launch 11: a flick down of the left stick",
         with([](auto& v) { v.analogLaunch = 11; }),
         0,
         0,
         {{18, -0.9f}},
         {{18, -0.5f}},
         [](const Node& n) {
             // The stick goes from -0.5 to -0.9 and so passes -0.8, which counts as a flick. The
             // strength is the size of the value without its sign.
             EXPECT_EQ(n.flicks[1], -1);
             EXPECT_EQ(n.launch, 1);
             EXPECT_FLOAT_EQ(n.launchStrength, 0.9f);
         }},
        {"analog launch 12 (default): right stick at -0.8 is no flick",
         with([](auto&) {}),
         0,
         0,
         {{20, -0.8f}},
         {{20, 0.0f}},
         [](const Node& n) {
             EXPECT_EQ(n.flicks[3], 0);
             EXPECT_EQ(n.launch, 0);
             // The strength follows the stick even when there is no launch.
             EXPECT_FLOAT_EQ(n.launchStrength, 0.8f);
         }},
        {"codes: view 6, digital launch 0, slow motion 4",
         with([](auto& v) {
             v.viewMode = 6;
             v.slowMotion = 4;
         }),
         1u << 13,
         (1u << 13) | (1u << 0) | (1u << 15),
         {},
         {},
         [](const Node& n) {
             // A code is not a bit number: view code 6 reads bit 13, slow motion 4 reads bit 15,
             // and launch code 0 reads bit 0. Bit 13 was down in the frame before, so the view is
             // held but not pressed.
             EXPECT_EQ(n.viewHeld, 1);
             EXPECT_EQ(n.viewPressed, 0);
             EXPECT_EQ(n.launch, 1);
             EXPECT_EQ(n.launchKind, 1);
             EXPECT_EQ(n.launchStrength, 1.0f);
             EXPECT_EQ(n.slowMotion, 1);
         }},
        {"code 15 never; an invalid code plays as its default",
         with([](auto& v) {
             v.viewMode = 99; // default 2: button bit 2
             v.digitalLaunch = 15;
         }),
         0,
         0xFFFFu,
         {},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.viewPressed, 1);
             // All of the low 16 buttons go down together, so a launch would show if code 15 stood
             // for one of them.
             EXPECT_EQ(n.launchKind, 0);
             EXPECT_EQ(n.launch, 0);
         }},
        {"layout 11: left stick flicks",
         with([](auto& v) { v.screenLayout = 11; }),
         0,
         0,
         {{17, 0.81f}, {18, 0.9f}},
         {{17, 0.79f}},
         [](const Node& n) {
             // x goes from 0.79 to 0.81 and y from 0 to 0.9, so both flick in the same frame. Up
             // gives -1.
             EXPECT_EQ(n.layoutX, 1);
             EXPECT_EQ(n.layoutY, -1);
         }},
        {"layout 13: d-pad presses",
         with([](auto& v) { v.screenLayout = 13; }),
         1u << 6,
         (1u << 6) | (1u << 4),
         {},
         {},
         [](const Node& n) {
             EXPECT_EQ(n.layoutX, 0) << "held, not pressed";
             EXPECT_EQ(n.layoutY, 1);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        userProfile.controlSection().values = k.settings;
        // A new controller and a cleared pad keep one case from leaking into the next. Assigning
        // to pad keeps its address, which the gamepad still points to.
        c = std::make_unique<Controller>();
        pad = ScriptedPad();
        pad.buttons = k.previous;
        for (auto [i, v] : k.previousAnalog)
            pad.analog[i] = v;
        frame({});
        pad = ScriptedPad();
        pad.buttons = k.buttons;
        for (auto [i, v] : k.analog)
            pad.analog[i] = v;
        k.check(frame({}));
    }
}

TEST_F(ControllerTest, AccelerationIsFilteredAndFlicksNeedToCrossPointEight) {
    Qo::eaglAcceleration[0] = 1.0f; // the gamepad's y is minus this
    Qo::eaglAcceleration[1] = 2.0f;
    Qo::eaglAcceleration[2] = -1.0f;
    const Controller::Node& n = frame({});
    // The gamepad's x is the second raw value and its y is minus the first, so (1, 2) becomes (2,
    // -1).
    EXPECT_FLOAT_EQ(n.acceleration[0], 2.0f);
    EXPECT_FLOAT_EQ(n.acceleration[1], -1.0f);
    // The low-pass is 0.3 of the new value plus 0.7 of the old: from 0 it gets 0.3 × 2 = 0.6, and
    // the high-pass is the rest, 1.4.
    EXPECT_FLOAT_EQ(n.lowPass[0], 0.6f);
    EXPECT_FLOAT_EQ(n.highPass[0], 1.4f);
    frame({});
    // n still refers to the live node, so it shows the second frame: 0.6 + 0.42 = 1.02.
    EXPECT_FLOAT_EQ(n.lowPass[0], 0.3f * 2.0f + 0.7f * 0.6f);

    // The value must end beyond 0.8 and start short of it. Exactly 0.8 is on neither side, so 0.79
    // to 0.8 and 0.8 to 0.9 both give nothing.
    struct Case {
        float previous, value;
        int flick;
    } cases[] = {
        {0.79f, 0.81f, 1}, {0.79f, 0.8f, 0}, {0.8f, 0.9f, 0}, {-0.5f, -0.81f, -1}, {-0.8f, -0.9f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.previous << " -> " << k.value);
        pad.analog[17] = k.previous;
        frame({});
        pad.analog[17] = k.value;
        EXPECT_EQ(frame({}).flicks[0], k.flick);
    }
}

TEST_F(ControllerTest, MotionNudgeThresholdsFollowTheDeviceAndOrientation) {
    // The first frame after a quiet one: high-pass = 0.7 × acceleration.
    for (int orientation = 0; orientation < 4; ++orientation) {
        for (int tablet = 0; tablet < 2; ++tablet) {
            for (float s : {0.0f, 0.6f}) {
                SCOPED_TRACE(testing::Message()
                             << "orientation " << orientation << " tablet " << tablet << " s " << s);
                const bool sideways = orientation % 2 == 1;
                // The sensitivity shrinks the variable part and leaves the fixed one. Upright and
                // not a tablet, the threshold is 2.0 + 0.2 = 2.2 at s = 0 and 0.4 × 2.0 + 0.2 =
                // 1.0 at s = 0.6.
                const float threshold =
                    (1 - s) * (tablet ? (sideways ? 1.4f : 1.6f) : 2.0f) + (sideways ? 0.6f : 0.2f);
                applePlatform = tablet ? 0 : 1;
                iOSOrientation = orientation;
                settings().nudgeSensitivity = s;
                for (float factor : {0.99f, 1.01f}) {
                    // Each jerk needs an empty filter; a low-pass left from the last one would
                    // change the high-pass.
                    c = std::make_unique<Controller>();
                    for (float& a : Qo::eaglAcceleration)
                        a = 0;
                    frame({});
                    // The orientation is adopted on this second quiet frame, and the low-pass is
                    // still 0.
                    frame({});
                    // The lateral axis of each orientation, as the gamepad's x or y.
                    const float a = threshold * factor / 0.7f;
                    // The gamepad's x is raw value 1 and its y is minus raw value 0, so the cases
                    // push along +x, +y, -x and -y. Turned into the screen's direction they are
                    // the same jerk, so the same negative nudge is expected each time.
                    switch (orientation) {
                    case 0:
                        Qo::eaglAcceleration[1] = a;
                        break;
                    case 1:
                        Qo::eaglAcceleration[0] = -a;
                        break;
                    case 2:
                        Qo::eaglAcceleration[1] = -a;
                        break;
                    case 3:
                        Qo::eaglAcceleration[0] = a;
                        break;
                    }
                    const Controller::Node& n = frame({});
                    if (factor < 1) {
                        EXPECT_EQ(n.nudgeX, 0);
                    } else {
                        // Past the threshold the nudge starts at 0.9 and grows by 0.95 per unit.
                        // With 2.2 and a factor of 1.01 the excess is 0.022, which gives -0.9209.
                        EXPECT_NEAR(n.nudgeX, -(0.9f + threshold * 0.01f * 0.95f), 1e-4);
                    }
                    EXPECT_NEAR(c->nudgeParameters[0], threshold, 1e-5);
                    // Parameter 3 is the threshold for the vertical jerk. At s = 1 only the fixed
                    // 0.75 remains, which the vertical check below uses.
                    EXPECT_NEAR(c->nudgeParameters[3], (1 - s) * (tablet ? 1.25f : 1.75f) + 0.75f, 1e-5);
                }
            }
        }
    }
    // Vertical: the screen's z jerk.
    applePlatform = 1;
    iOSOrientation = 0;
    settings().nudgeSensitivity = 1.0f;
    c = std::make_unique<Controller>();
    for (float& a : Qo::eaglAcceleration)
        a = 0;
    frame({});
    Qo::eaglAcceleration[2] = 2.0f; // high-pass 1.4 against 0.75
    // 0.88 + 0.65 × 0.85 is 1.4325, so this also checks that the nudge stops at 1.
    EXPECT_NEAR(frame({}).nudgeY, std::fmin(1.0f, 0.88f + (1.4f - 0.75f) * 0.85f), 1e-5);
}

TEST_F(ControllerTest, AFrameAllocatesNothing) {
    // The swipe mode, a blank area and a locked touch make the counted frames run through those
    // paths with entries in the lists.
    settings().nudge = 19;
    c->addTouchBlankArea(1, 0, 0.1f, 0, 0.1f);
    c->lockTouch(9);
    frame({{1, 0.5f, 0.5f}});
    std::vector<T> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({100 + i, 0.01f * float(i), 0.9f});
    // Room for more than the 40 touches, so refilling the list cannot allocate and be counted
    // against the controller.
    touchList.reserve(64);
    qotest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        touchList.removeAll();
        for (const T& t : many)
            touchList.add(Qo::EAGLTouch{uintptr_t(t.id), t.id, t.x, t.y});
        c->process(1.0f / 60);
    }
    EXPECT_EQ(counter.allocations(), 0);
    // The gamepad keeps 32 of the 40 touches.
    EXPECT_EQ(Qo::gamepads[0].touchCount, 32);
}

// ---- SDL end to end -------------------------------------------------------------------------------

TEST_F(ControllerTest, SdlFingersAndTheLeftButtonMoveTheFlippersOnce) {
    Qo::Display display(qotest::displayConfig(64, 32));
    std::unique_ptr<Qo::SdlGlView> view(Qo::SdlGlView::create(display, "controller"));
    ASSERT_NE(view, nullptr);
    const Uint32 window = SDL_GetWindowID(view->m_window);
    // Empties the SDL queue through the view, so pushed events take the same route as real ones.
    auto pump = [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            view->handleEvent(event);
    };
    // Clears what creating the window has queued before the test pushes its own events.
    pump();

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.windowID = window;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.75f;
    // The mouse event the platform synthesises from the finger.
    SDL_Event synthesised{};
    synthesised.type = SDL_MOUSEBUTTONDOWN;
    synthesised.button.windowID = window;
    // This id marks a mouse event made from a touch. Pixel (16, 24) in a 64 by 32 window is the
    // finger's own position, and the touch must still count once.
    synthesised.button.which = SDL_TOUCH_MOUSEID;
    synthesised.button.button = SDL_BUTTON_LEFT;
    synthesised.button.x = 16;
    synthesised.button.y = 24;
    ASSERT_EQ(SDL_PushEvent(&finger), 1);
    ASSERT_EQ(SDL_PushEvent(&synthesised), 1);
    pump();
    // From here on the controller reads the view's touches. frame({}) clears only the fixture's
    // own list, so the finger stays down.
    Qo::eaglTouches = &view->m_touches;
    const Controller::Node& n = frame({});
    EXPECT_EQ(Qo::gamepads[0].touchCount, 1);
    EXPECT_EQ(n.leftFlipper, 1);
    EXPECT_EQ(n.rightFlipper, 0);

    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.windowID = window;
    // An ordinary mouse id, so this click becomes a touch. 56 of 64 pixels is x = 0.875, on the
    // right.
    mouse.button.which = 0;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 56;
    mouse.button.y = 24;
    ASSERT_EQ(SDL_PushEvent(&mouse), 1);
    // The mouse goes down before the finger goes up, in the same pump, and exactly one touch must
    // be left.
    finger.type = SDL_FINGERUP;
    ASSERT_EQ(SDL_PushEvent(&finger), 1);
    pump();
    c->process(1.0f / 60);
    EXPECT_EQ(Qo::gamepads[0].touchCount, 1);
    EXPECT_EQ(c->nodes[0].leftFlipper, 0);
    EXPECT_EQ(c->nodes[0].rightFlipper, 1);
    // The view is destroyed at the end of the test body, before TearDown, so the global must stop
    // pointing at its member here.
    Qo::eaglTouches = &touchList;
}

TEST_F(ControllerTest, SdlGameControllerFillsButtonsAndAnalogEntries) {
    namespace P = Qo::Constants::Pad;
    std::unique_ptr<Qo::SdlPadSource> source(Qo::SdlPadSource::create());
    ASSERT_NE(source, nullptr);
    // A virtual joystick lets the test drive SDL's real controller path without hardware.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    Qo::gamepads[0].padSource = source.get();
    EXPECT_EQ(frame({}).controlMethod, 0); // plugged in at rest
    EXPECT_TRUE(source->hasController());

    struct Press {
        SDL_GameControllerButton button;
        int bit;
    } presses[] = {
        {SDL_CONTROLLER_BUTTON_A, P::bitA},
        {SDL_CONTROLLER_BUTTON_Y, P::bitY},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, P::bitDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, P::bitDpadUp},
        {SDL_CONTROLLER_BUTTON_START, P::bitStart},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, P::bitLeftShoulder},
    };
    for (const Press& p : presses)
        SDL_JoystickSetVirtualButton(joystick, p.button, 1);
    // A trigger axis runs from -32768 to 32767 and is mapped to 0 to 1: (-13107 + 32768) / 65535
    // is about 0.3.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                               -13107); // 0.3 of the trigger range
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    const Controller::Node& n = frame({});

    const Qo::Gamepad& g = Qo::gamepads[0];
    // Only the left trigger joins the expected bits: the right one at 0.3 shows in its analog
    // entry but does not count as a button.
    uint32_t expected = (1u << P::bitLeftTrigger);
    for (const Press& p : presses)
        expected |= 1u << p.bit;
    EXPECT_EQ(g.buttons, expected);
    // A shoulder has no axis, so its entry is 1 or 0 with the button.
    EXPECT_EQ(g.analog[13], 1.0f);
    EXPECT_EQ(g.analog[14], 0.0f);
    EXPECT_EQ(g.analog[15], 1.0f);
    EXPECT_NEAR(g.analog[16], 0.3f, 1e-3);
    EXPECT_EQ(g.analog[17], -1.0f);
    // SDL counts down as positive, the gamepad counts up, so the sign turns: -32768 gives 1, and
    // 16384 on the right stick gives about -0.5.
    EXPECT_EQ(g.analog[18], 1.0f);
    EXPECT_NEAR(g.analog[20], -0.5f, 1e-3);
    // The default flipper mode: the left shoulder and trigger.
    EXPECT_EQ(n.leftFlipper, 1);
    // No finger is down in this frame, so this pause comes from the pad.
    EXPECT_EQ(n.pressed & Controller::kPauseBit, Controller::kPauseBit);

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    // One more frame lets the source notice that the device is gone. The buttons were never
    // released, yet they must read as 0.
    frame({});
    EXPECT_FALSE(source->hasController());
    EXPECT_EQ(Qo::gamepads[0].buttons, 0u);
}

} // namespace
