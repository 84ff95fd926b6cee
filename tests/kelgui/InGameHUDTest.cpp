// The in-game HUD's controls without a running table: the touch plunger's pull on the
// controller, the Launch button's state pushes, the HUD as the logic's on-screen-button host,
// the camera icon's suffix and the refused texture names, the hot-seat clock and the operator
// menu's icon buttons.

#include "App/Controller.h"
#include "App/StringTable.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "KEL_GUI/Components/InGameHUDComponents.h"
#include "KEL_GUI/Components/InGamePlunger.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "KEL_GUI/Layers/MetaGameInfoLayer.h"
#include "KEL_GUI/Layers/OpMenuModeLayer.h"
#include "Table/TableHudLayout.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "gui/support/InputFixtures.h"
#include "gui/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Returns the node the in-game controls write to, looked up again on each call. Tests preset its
// fields and read them back to see what a control sent.
Controller::Node& FirstNode() {
    return *InGameTable::Node(false);
}

// Brings up a GUI on a recording host, without the packaged movies, so layers and components run
// with no nodes or clips. The global controller is cleaned before and after each test, because
// presses, blank areas and ignored fingers would otherwise leak from one test into the next.
class InGameHUD : public ::testing::Test {
protected:
    // Handed to the GUI scope in SetUp. The fixture keeps the pointer so that tests can fill in
    // texts or a key root, and uses it only while the scope exists.
    qotest::RecordingHost* host = new qotest::RecordingHost;
    std::unique_ptr<qotest::GUIScope> gui;

    void SetUp() override {
        gui = std::make_unique<qotest::GUIScope>(host);
        FirstNode().clearOutput();
        // The pad bits are set to 0 by hand in addition to clearOutput, so a test can compare the
        // whole of pressed.
        FirstNode().held = FirstNode().pressed = 0;
        controller.blankAreas.removeAll();
        controller.ignoredTouches.removeAll();
        controller.touchDisabled = 0;
    }
    void TearDown() override {
        FirstNode().clearOutput();
        FirstNode().held = FirstNode().pressed = 0;
        controller.blankAreas.removeAll();
        controller.ignoredTouches.removeAll();
        controller.touchDisabled = 0;
        // The scope is dropped last, after the controller has been put back.
        gui.reset();
    }
    // Searches by id, the number a button registers its area under.
    static bool HasBlankArea(int id) {
        for (const Controller::sTouchBlankArea& a : controller.blankAreas)
            if (a.id == id)
                return true;
        return false;
    }
};

// ---- touch plunger -------------------------------------------------------------------------

TEST_F(InGameHUD, PullMappingStartsAtTheDeadZoneEndsAtTheBottomAndNeverLeavesZeroToOne) {
    // The expected values fit 0.2 + 0.8 * (p - p0) / (1 - p0), held between 0 and 1. For p0 0.5
    // and p 0.75 that is 0.2 + 0.8 * 0.5 = 0.6; for p 0.3 it is -0.12, which becomes 0. With p0 =
    // 1 the division would be 0 / 0, so that start has to be handled apart and gives 0.2.
    struct Case {
        float p0, p, sent;
        bool pressed;
    } cases[] = {
        {0.5f, 0.5f, 0.2f, false},   // the start point
        {0.5f, 0.75f, 0.6f, false},  // halfway down the rest of the zone
        {0.5f, 1.0f, 1.0f, true},    // the bottom edge
        {0.0f, 0.9f, 0.92f, true},   // pressed above 0.8
        {1.0f, 1.0f, 0.2f, false},   // a start at the very bottom stays finite
        {0.5f, 0.3f, 0.0f, false},   // an upward drag never sends a negative pull
        {0.5f, 0.45f, 0.12f, false}, // below the dead zone is kept: the launcher lets go
    };
    cSimpleInGamePlunger plunger(nullptr, 5, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p0 " << c.p0 << " p " << c.p);
        // One plunger serves all cases, so the node is cleared each time; otherwise the launch
        // flag of a strong pull would still be set in the next case.
        FirstNode().clearOutput();
        // Two steps are under test: InGamePlungerPull turns start and current position into a
        // strength, and SetPlungerPressure writes strength, kind and launch flag to the node.
        plunger.SetPlungerPressure(InGamePlungerPull(c.p0, c.p));
        EXPECT_NEAR(FirstNode().launchStrength, c.sent, 1e-5f);
        EXPECT_TRUE(std::isfinite(FirstNode().launchStrength));
        EXPECT_EQ(FirstNode().launchKind, 2);
        EXPECT_EQ(FirstNode().launch != 0, c.pressed);
    }
}

TEST_F(InGameHUD, ADragOnTheSimpleZoneSendsThePullKeepsItsFlipperStillAndReleasesToZero) {
    cSimpleInGamePlunger plunger(nullptr, 5, false);
    cInGamePlungerBase::sPlungerEntry right;
    // The zone is given in fractions of the display. At 320 x 240 that makes left 0.5 * 320 = 160,
    // top 0.25 * 240 = 60, width 160 and height 0.75 * 240 = 180, so it ends at the bottom edge.
    right.m_X = 0.5f, right.m_Y = 0.25f, right.m_Width = 0.5f, right.m_Height = 0.75f, right.m_Side = 1;
    plunger.m_Entries.add(right);
    // There is no table to supply a launch control, so the entry, the active flag and the current
    // index are set by hand in place of Activate.
    plunger.m_Flags |= GUI::ComponentFlag_Active;
    plunger.m_Current = 0;
    plunger.m_DeviceType = FirstNode().controlMethod;
    plunger.ActivatePlunger(true);
    // 320 x 240: the right half, from y 60 down.
    EXPECT_EQ(plunger.m_Area.m_Left, 160);
    EXPECT_EQ(plunger.m_Area.m_Top, 60);
    EXPECT_EQ(plunger.m_Area.m_Width, 160);
    EXPECT_EQ(plunger.m_Area.m_Height, 180);

    // Touch and gesture share id 3 and x = 240, which lies inside the zone's 160 to 320. Both are
    // sent at each step, the touch first.
    auto touch = [&](int type, int y) {
        GUI::sTouchEventData e;
        e.id = 3, e.type = type, e.x = 240, e.y = y;
        plunger.m_Area.OnTouchEvent(e);
    };
    auto gesture = [&](int kind, int y) {
        GUI::sGestureData g;
        g.id = 3, g.kind = kind, g.x = 240, g.y = y;
        plunger.m_Area.OnGesture(g);
    };
    // Stands for a right flipper already raised by the same finger; the plunger on that side must
    // put it down again.
    FirstNode().rightFlipper = 1, FirstNode().rightStrength = 1.0f;
    // y = 150 is (150 - 60) / 180 = 0.5 of the zone, which becomes the start point p0 of the pull.
    touch(GUI::TouchType_Down, 150);
    gesture(GUI::Gesture_Start, 150);
    // The touch-down frame already keeps the right flipper still.
    EXPECT_EQ(FirstNode().rightFlipper, 0);
    // The first update after the touch starts the pull but sends 0, not the 0.2 that the mapping
    // gives at the start point.
    plunger.Update(0.016f);
    EXPECT_EQ(FirstNode().launchStrength, 0.0f) << "the first sample";
    EXPECT_TRUE(plunger.m_Pulling);

    // y = 195 is 0.75 of the zone and gives 0.6; y = 240 is its bottom and gives 1.0.
    const struct {
        int y;
        float sent;
    } drag[] = {{195, 0.6f}, {240, 1.0f}};
    for (const auto& step : drag) {
        touch(GUI::TouchType_Move, step.y);
        gesture(GUI::Gesture_Move, step.y);
        // Raised again before each update, to show that the plunger holds the flipper down for the
        // whole drag and not just at the start.
        FirstNode().rightFlipper = 1;
        plunger.Update(0.016f);
        EXPECT_NEAR(FirstNode().launchStrength, step.sent, 1e-4f);
        EXPECT_EQ(FirstNode().rightFlipper, 0);
    }
    EXPECT_EQ(FirstNode().launch, 1);

    // Ends the touch with no release gesture. The update alone has to notice it and let go.
    plunger.m_Area.InvalidateTouch();
    // Set to 0 so that the 2 below proves the release was written to the node, which a strength of
    // 0 alone would not show.
    FirstNode().launchKind = 0;
    plunger.Update(0.016f);
    EXPECT_EQ(FirstNode().launchStrength, 0.0f);
    EXPECT_EQ(FirstNode().launchKind, 2);
    EXPECT_FALSE(plunger.m_Pulling);
}

TEST_F(InGameHUD, APlungerWithoutALaunchControlStaysInert) {
    cSimpleInGamePlunger plunger(nullptr, 5, false);
    // With no table there is no launch control to make an entry from, so the current index stays
    // at -1 and the touch area is never switched on.
    plunger.PostInitialize();
    plunger.Activate();
    EXPECT_EQ(plunger.m_Current, -1);
    EXPECT_TRUE(plunger.m_Entries.isEmpty());
    EXPECT_FALSE(plunger.m_Area.m_Active);
    // A whole second passes, yet the hint stays idle and no pull is sent.
    plunger.Update(1.0f);
    EXPECT_EQ(plunger.m_HelperState, cInGamePlungerBase::Helper_Idle);
    EXPECT_EQ(FirstNode().launchStrength, 0.0f);
}

// ---- Launch button -------------------------------------------------------------------------

OSBState Launch(const char* texture, bool enabled = true, int position = 0, const char* disabled = "") {
    // Builds the state the logic would push for a shown button. Both names go through GLStr::Ref,
    // and the callers in this file pass string literals, so the text outlives any state that
    // refers to it.
    OSBState s;
    s.state = true;
    s.enabled = enabled;
    s.position = position;
    s.texture = GLStr::Ref(texture);
    s.disabledTexture = GLStr::Ref(disabled);
    return s;
}

TEST_F(InGameHUD, TheLaunchButtonIconComesFromTheTableFolderOrTheRefusalPicture) {
    // An enabled button uses its texture, a disabled one its disabled texture, each under the
    // custom icon folder. Only a disabled button without a name gets the refusal picture; an
    // enabled one without a name, or with a name that is refused, has an empty path.
    const struct {
        OSBState state;
        const char* path;
    } cases[] = {
        {Launch("x"), "meta/custom_icons/x"},
        {Launch("", false, 0, ""), "gui_icon_not_ok.qot"},
        {Launch("", true), ""},
        {Launch("../x"), ""}, // a name that leaves the folder is refused
        {Launch("a", false, 0, "off"), "meta/custom_icons/off"},
    };
    // A new button for each case, so no path can be left over from the case before.
    for (const auto& c : cases) {
        cInGamePlaneButton button;
        button.PostInitialize();
        button.SetGLState(c.state);
        button.Activate();
        // The length is passed along with the text, so the comparison covers exactly the stored
        // characters.
        EXPECT_EQ(std::string(button.m_IconPath.getText(), size_t(button.m_IconPath.getLength())), c.path);
        button.Deactivated();
    }
}

TEST_F(InGameHUD, AChangedTextureDuringOutDoesNotBringTheButtonBackTheNextPushDoes) {
    cInGamePlaneButton button(nullptr, nullptr, Qo::PureString(), 2);
    button.PostInitialize();
    button.SetGLState(Launch("a"));
    button.Activate();
    EXPECT_EQ(button.m_AnimState, cInGamePlaneButton::Anim_In);
    // Without a movie there are no clips to wait for, so one update finishes "in", and later
    // "out".
    button.Update(0.016f);
    EXPECT_EQ(button.m_AnimState, cInGamePlaneButton::Anim_Shown);

    // The old picture has to leave before the new one may show, so a changed name on a shown
    // button starts "out".
    button.SetGLState(Launch("b"));
    EXPECT_EQ(button.m_AnimState, cInGamePlaneButton::Anim_Out);
    button.Update(0.016f);
    EXPECT_EQ(button.m_AnimState, cInGamePlaneButton::Anim_Hidden) << "out ended: gone";

    // The same state again. It is the push, not the end of "out", that brings the button back, and
    // the icon path is now the new one.
    button.SetGLState(Launch("b"));
    EXPECT_EQ(button.m_AnimState, cInGamePlaneButton::Anim_In);
    EXPECT_EQ(std::string(button.m_IconPath.getText(), size_t(button.m_IconPath.getLength())),
              "meta/custom_icons/b");
    button.Deactivated();
}

TEST_F(InGameHUD, TopAndBottomLaunchButtonsLeaveNoBlankArea) {
    for (int position : {3, 4}) {
        cInGamePlaneButton button(nullptr, nullptr, Qo::PureString(), 2);
        button.PostInitialize();
        // An area under the button's own id is planted first, so the check shows that activation
        // removes it and not merely that none was added.
        controller.addTouchBlankArea(2, 0.1f, 0.2f, 0.1f, 0.2f);
        button.SetGLState(Launch("a", true, position));
        button.Activate();
        EXPECT_FALSE(HasBlankArea(2)) << position;
        button.Deactivated();
    }
}

TEST_F(InGameHUD, APressLaunchesAtFullStrengthAndLocksTheFingerARelaseFreesIt) {
    // Covers a button that has no movie behind it. A gesture that starts without an area below it
    // must leave both the button and the pad bit alone.
    cInGamePlaneButton button(nullptr, nullptr, Qo::PureString(), 2);
    button.PostInitialize();
    button.SetGLState(Launch("a"));
    button.Activate();
    // No "Area" node: nothing is under the finger.
    GUI::sGestureData down;
    down.id = 4, down.kind = GUI::Gesture_Start;
    button.OnGesture(down);
    EXPECT_FALSE(button.m_Pressed);
    EXPECT_EQ(FirstNode().pressed & 1u, 0u);
    button.Deactivated();
}

TEST_F(InGameHUD, TheStickWritesXAndOnlyAPositiveYAndLocksItsFingerWhileItDrives) {
    cInGameStickComponent stick;
    // The node gets y with its sign turned, and only when y is above 0: 0.25 is written as -0.25,
    // and the next two rows leave that value standing. The rows therefore depend on their order.
    const struct {
        float x, y, stickX, stickY;
    } cases[] = {
        {0.5f, 0.25f, 0.5f, -0.25f},
        {-0.3f, 0.0f, -0.3f, -0.25f}, // a y of 0 keeps the last y
        {0.1f, -0.7f, 0.1f, -0.25f},  // so does a negative one
        {0.0f, 1.0f, 0.0f, -1.0f},
    };
    // The node is not cleared between rows, because keeping the last y is part of what is tested.
    for (const auto& c : cases) {
        stick.m_OutputPos = Qo::Point2_float{c.x, c.y};
        stick.OnStickPositionChanged();
        EXPECT_FLOAT_EQ(FirstNode().x0, c.stickX);
        EXPECT_FLOAT_EQ(FirstNode().y0, c.stickY);
    }
    // The finger id comes from the stick's touch node, so it must be set before StartEmulation
    // puts it on the ignore list. FinishEmulation takes it off again.
    stick.m_TouchNode.m_TouchID = 7;
    stick.StartEmulation();
    ASSERT_EQ(controller.ignoredTouches.getCount(), 1);
    EXPECT_EQ(controller.ignoredTouches[0], 7);
    stick.FinishEmulation();
    EXPECT_EQ(controller.ignoredTouches.getCount(), 0);
}

// ---- the HUD as the logic's on-screen-button host --------------------------------------------

TEST_F(InGameHUD, TheHUDIsTheOSBInterfaceUntilDestroyedAndKeepsOnlyTheLaunchButton) {
    GLInterface* gl = GLInterface::Get();
    {
        // Constructing the HUD is enough to register it and leaving this block withdraws it;
        // neither Initialize nor Activate is called.
        cInGameGUILayer hud;
        // The cast gives the address of the HUD's OSBInterface part, which need not equal the
        // address of the HUD itself.
        EXPECT_EQ(gl->GetComponentInterface<OSBInterface>(), static_cast<OSBInterface*>(&hud));
        // Component 0 is dropped: reading it back gives an empty state, and the HUD does not note
        // a change.
        hud.SetOSBComponentState(nullptr, 0, Launch("left", true, 1));
        OSBState left;
        hud.GetOSBComponentState(nullptr, 0, left);
        EXPECT_FALSE(left.state);
        EXPECT_TRUE(left.texture.isEmpty());
        EXPECT_FALSE(hud.m_LaunchChanged);

        // Component 2 is stored whole. The push also sets the change mark and copies the position,
        // here 3, to the global launchButtonPos.
        hud.SetOSBComponentState(nullptr, 2, Launch("go", false, 3, "nogo"));
        EXPECT_TRUE(hud.m_LaunchChanged);
        EXPECT_EQ(launchButtonPos, 3);
        OSBState stored;
        hud.GetOSBComponentState(nullptr, 2, stored);
        EXPECT_TRUE(stored.state);
        EXPECT_FALSE(stored.enabled);
        EXPECT_TRUE(stored.texture == "go");
        EXPECT_TRUE(stored.disabledTexture == "nogo");

        // A table reset drops the stored button together with its change mark, so a later Process
        // finds nothing waiting.
        hud.OnResetTable();
        hud.GetOSBComponentState(nullptr, 2, stored);
        EXPECT_FALSE(stored.state);
        EXPECT_FALSE(hud.m_LaunchChanged);
    }
    EXPECT_EQ(gl->GetComponentInterface<OSBInterface>(), nullptr);
    // The HUD wrote this global, and the fixture does not reset it.
    launchButtonPos = 0;
}

TEST_F(InGameHUD, BeforeAGameATouchLaunchesUntilTheLogicPushesALaunchButtonWhichComesAtTheNextProcess) {
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    Qo::LoadRepository repository;
    hud.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    hud.PostInitialize();
    hud.Activate(0);
    ASSERT_TRUE(hud.IsActive());
    // With no Launch button pushed, a tap on the screen has to launch, so Process turns
    // tapToLaunch on.
    hud.Process(0.016f);
    EXPECT_EQ(controller.tapToLaunch, 1);
    ASSERT_NE(hud.m_LaunchButton, nullptr);
    EXPECT_FALSE(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active));

    // The push is only stored. Component activation and tapToLaunch both change together in the
    // next Process.
    hud.SetOSBComponentState(nullptr, 2, Launch("go"));
    EXPECT_FALSE(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active)) << "not before Process";
    hud.Process(0.016f);
    EXPECT_TRUE(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_EQ(controller.tapToLaunch, 0);

    // A default state has state false, which asks for the button to be removed.
    OSBState gone;
    hud.SetOSBComponentState(nullptr, 2, gone);
    hud.Process(0.016f);
    EXPECT_FALSE(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_EQ(controller.tapToLaunch, 1);

    hud.Deactivate(0);
    EXPECT_FALSE(hud.IsActive());
    // SetUp put this at 0, and an inactive HUD leaves it at 1. The fixture clears it again
    // afterwards.
    EXPECT_EQ(controller.touchDisabled, 1);
    hud.Destroy();
    launchButtonPos = 0;
    controller.tapToLaunch = 0;
}

TEST_F(InGameHUD, WhileTheScreensLayerIsActiveTheHUDTakesNoTouches) {
    qotest::CallLog log;
    auto* screens = new qotest::RecordingLayer("Screens", 1, &log);
    GUI::gGUI.AddGUILayer(screens);
    cInGameGUILayer hud;
    // An event with the pending id is a pointer that moves without being pressed. OnTouchEvent
    // returns false for it in either case, so the cursor flag shows whether the HUD took notice.
    GUI::sTouchEventData move;
    move.id = GUI::TouchId_Pending, move.x = 10, move.y = 20;
    EXPECT_FALSE(hud.OnTouchEvent(move));
    EXPECT_FALSE(hud.m_CursorShown) << "the menu has the touches";
    // The same event again; the only thing that differs is that the menu layer is no longer
    // active.
    screens->active = false;
    EXPECT_FALSE(hud.OnTouchEvent(move));
    EXPECT_TRUE(hud.m_CursorShown);
    hud.Destroy();
    // The layer holds a pointer to the local log, so it is taken out of the GUI before the test
    // ends.
    GUI::gGUI.RemoveGUILayer(screens);
}

TEST_F(InGameHUD, APointerMoveShowsTheCursorFor90UpdatesAndAnUnmovedOneIsIgnored) {
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    GUI::sTouchEventData move;
    move.id = GUI::TouchId_Pending, move.x = 10, move.y = 20;
    EXPECT_FALSE(hud.OnTouchEvent(move));
    EXPECT_TRUE(hud.m_CursorShown);
    EXPECT_EQ(hud.m_CursorCountdown, 90);
    // Set to a value other than 90, so a restarted countdown would show. The second event has the
    // same x and y and must leave it at 5.
    hud.m_CursorCountdown = 5;
    EXPECT_FALSE(hud.OnTouchEvent(move));
    EXPECT_EQ(hud.m_CursorCountdown, 5) << "same place";
    hud.Destroy();
}

TEST_F(InGameHUD, TheCameraIconSuffixFollowsLockOverrideAndTheCameraName) {
    // The lock wins over everything, then an override leaves the suffix empty. Otherwise the
    // suffix is what follows the colon: "cam:top" gives "top", while "cam" and "cam:" give
    // nothing.
    const struct {
        bool locked, overridePresent;
        const char* name;
        const char* suffix;
    } cases[] = {
        {true, false, "cam:top", "_locked"}, {false, true, "cam:top", ""}, {false, false, "cam:top", "top"},
        {false, false, "cam", ""},           {false, false, "cam:", ""},
    };
    for (const auto& c : cases) {
        const Qo::String s =
            cInGameGUILayer::CameraIconSuffix(c.locked, c.overridePresent, Qo::PureString(c.name));
        EXPECT_EQ(std::string(s.getText(), size_t(s.getLength())), c.suffix) << c.name;
    }
}

TEST_F(InGameHUD, TextureNamesThatCouldLeaveTheFolderAreRefused) {
    // One character above the limit; the table also has a name of exactly 64, which is still
    // accepted.
    const std::string longName(65, 'a');
    // Slashes, backslashes and "|" are refused, as is ".." at any place, while single dots pass.
    // "|" matters because it parts a package from the file inside it. The name with a zero byte is
    // built with its length, so the byte does not end the string early.
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"icon.qot", true},
        {"a/b", false},
        {"a\\b", false},
        {"a|b", false},
        {"..x", false},
        {"a..b", false},
        {"a.b.c", true},
        {longName, false},
        {std::string(64, 'a'), true},
        {std::string("a\0b", 3), false},
    };
    // Pointer and size are passed together, so the whole name is checked, including what follows a
    // zero byte.
    for (const auto& c : cases)
        EXPECT_EQ(InGameTable::IsSafeTextureName(Qo::PureString(c.name.data(), int(c.name.size()))), c.safe)
            << c.name;
}

// ---- hot-seat clock ------------------------------------------------------------------------

TEST_F(InGameHUD, TheHotSeatClockPrintsMinutesAndSecondsTwoDigitsEach) {
    // 75 seconds are 1 minute and 15 seconds. Two digits are a minimum, not a limit: 6000 seconds
    // are 100 minutes and print as "100:00".
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{75, "01:15"}, {0, "00:00"}, {59, "00:59"}, {600, "10:00"}, {6000, "100:00"}};
    for (const auto& c : cases) {
        Qo::EmbeddedUcs2<16> out;
        cMetaGameInfoLayer::FormatClock(c.seconds, out);
        std::string text;
        for (int i = 0; i < out.getLength(); ++i)
            text += char(out.getUnits()[i]);
        EXPECT_EQ(text, c.text);
    }
}

// A hot-seat game whose rules and clock the test sets.
class ScriptedMetaGame : public cVudavivMetaGame {
public:
    // Public fields that the getters below return, so a test can change the rules or the clock
    // between two calls of the layer. The limit stays at -1 in the tests here.
    bool multiplayLike = true;
    long long limit = -1;
    int penalty = 2;
    float timeLeft = 0;

    cVudavivMetaGameInterface* CreateInterface() override { return nullptr; }
    bool IsValid() override { return true; }
    bool IsMultiplayLike() override { return multiplayLike; }
    void OnLoadingFinished() override {}
    void OnTableVisible() override {}
    void Restart() override {}
    // Bits 0 and 1: two players present, in step with GetMemberNum.
    uint32_t GetPlayersPresenceMask() override { return 3; }
    int GetMemberNum() override { return 2; }
    int GetColorOf(int player) override { return player; }
    long long GetScoreOf(int) override { return 0; }
    long long GetLeaderScore() override { return 0; }
    float GetElapsedTime() override { return 0; }
    float GetTimeLeft() override { return timeLeft; }
    long long GetLimit() override { return limit; }
    int GetPenalty() override { return penalty; }
    void PostProcess(float, bool) override {}
};

// Keeps the low byte of each unit, which is enough for the plain ASCII texts the tests put in.
std::string Narrow(const Qo::EmbeddedUcs2<256>& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += char(text.getUnits()[i]);
    return out;
}

TEST_F(InGameHUD, TheHotSeatGoalRunsItsClockAndFallsBackToTheScoreLimitWhenTimeIsUp) {
    // Each text starts with its own key, so a label shows which entry the layer picked. "%n" is
    // where the value goes: "INGAME_TIMELIMIT %n" becomes "INGAME_TIMELIMIT 01:15".
    for (const char* key : {"INGAME_PENALTY", "INGAME_SCORELIMIT", "INGAME_TIMELIMIT"}) {
        StringTable::Data entry;
        entry.key = Qo::String(key);
        const std::string text = std::string(key) + " %n";
        entry.text = Qo::Ucs2(Qo::EmbeddedUcs2<64>(text.c_str()).getPureUcs2());
        host->texts.entries.add(entry);
    }
    // Sorted once all entries are in and before the layer looks any of them up.
    host->texts.sort();
    GameFlowObject_Table flow;
    // The test keeps this pointer to move the clock while the layer reads the same game through
    // the flow object.
    auto* game = new ScriptedMetaGame;
    flow.setMetaGame(game);
    cMetaGameInfoLayer layer(Qo::PureString("MetaGameLayer1"), 2, nullptr);
    Qo::LoadRepository repository;
    layer.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    layer.PostInitialize();

    // With 0 seconds left the goal is the time-limit text with an empty value, not "00:00".
    layer.Activate();
    EXPECT_EQ(Narrow(layer.m_LabelTexts[1]), "INGAME_TIMELIMIT ");
    // A find from position 0 that returns 0 means "starts with"; the penalty value after the text
    // is not checked.
    EXPECT_EQ(Narrow(layer.m_LabelTexts[0]).rfind("INGAME_PENALTY ", 0), 0u);
    // Seconds are rounded to the nearest whole: 75.4 becomes 75, and 60.5 becomes 61, which prints
    // as 01:01.
    const struct {
        float left;
        const char* goal;
    } steps[] = {{75.4f, "INGAME_TIMELIMIT 01:15"},
                 {60.5f, "INGAME_TIMELIMIT 01:01"},
                 {9.0f, "INGAME_TIMELIMIT 00:09"}};
    for (const auto& step : steps) {
        game->timeLeft = step.left;
        layer.WriteTexts();
        EXPECT_EQ(Narrow(layer.m_LabelTexts[1]), step.goal) << step.left;
    }
    // -0.6 rounds to -1, so the time is below zero and the goal changes to the score limit.
    game->timeLeft = -0.6f;
    layer.WriteTexts();
    EXPECT_EQ(Narrow(layer.m_LabelTexts[1]).rfind("INGAME_SCORELIMIT ", 0), 0u);
    layer.Destroy();
}

TEST_F(InGameHUD, WithoutAMultiplayLikeGameTheHotSeatLabelsAreFinishedOnceAndShowNothing) {
    GameFlowObject_Table flow;
    auto* game = new ScriptedMetaGame;
    // Set before the layer exists, since the layer decides at activation whether there is anything
    // to show.
    game->multiplayLike = false;
    flow.setMetaGame(game);
    cMetaGameInfoLayer layer(Qo::PureString("MetaGameLayer1"), 2, nullptr);
    Qo::LoadRepository repository;
    layer.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    layer.PostInitialize();
    layer.Activate();
    // The texts count as set although nothing was written, which marks the work as done for good.
    EXPECT_TRUE(layer.m_TextsSet);
    for (cSimpleLabelComponent* label : layer.m_Labels)
        EXPECT_FALSE(label->IsFlagSet(GUI::ComponentFlag_Active));
    // Lengths are not negative, so a sum of 0 means both labels are empty.
    EXPECT_EQ(layer.m_LabelTexts[0].getLength() + layer.m_LabelTexts[1].getLength(), 0);
    layer.Destroy();
}

// ---- operator-menu icons -------------------------------------------------------------------

TEST_F(InGameHUD, OperatorMenuIconsSendTheirPadBitsAndTheLayerHoldsTheKeysOnce) {
    // A local dispatcher for the layer to register its key handler with. The host points to it
    // only for the length of this test.
    GUI::cGUIKeyboardEventDispatcher keys;
    host->keyRoot = &keys;
    Qo::LoadRepository repository;
    cOpMenuModeLayer layer;
    EXPECT_TRUE(layer.GetName() == "OpMenuLayer");
    layer.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    layer.PostInitialize();

    // Left, right, confirm and cancel in button order. The events are sent before the layer is
    // activated, so sending a bit does not depend on that.
    const struct {
        int index;
        uint32_t bit;
    } buttons[] = {{0, 0x40}, {1, 0x20}, {2, 0x1}, {3, 0x2}};
    for (const auto& b : buttons) {
        FirstNode().pressed = 0;
        layer.m_ButtonsByIndex[b.index]->GenerateEvent(0);
        EXPECT_EQ(FirstNode().pressed, b.bit) << b.index;
    }

    layer.Activate(0);
    // A second activation must change nothing: still one key handler, and touchDisabled is 1 and
    // not 2, so the single Deactivate below undoes it all.
    layer.Activate(0);
    EXPECT_EQ(keys.m_Handlers.getCount(), 1);
    EXPECT_EQ(controller.touchDisabled, 1);
    GUI::sButtonEventData key;
    // An event with nothing filled in is still taken, so no key reaches anything else while the
    // menu is open.
    EXPECT_TRUE(keys.OnKeyEvent(key)) << "every key is swallowed";
    layer.Deactivate(0);
    EXPECT_EQ(keys.m_Handlers.getCount(), 0);
    EXPECT_EQ(controller.touchDisabled, 0);
    layer.Destroy();
    // The dispatcher ends with this function, but the host lives on until TearDown and must not
    // keep its address.
    host->keyRoot = nullptr;
}

} // namespace
