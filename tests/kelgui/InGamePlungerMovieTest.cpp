// The drawn touch plunger in a GUI movie: its pull follows the finger's place over the
// "PlungerArea" rectangle, with dead bands at both ends; a tap with no game running starts one
// and launches; it shows and hides at once without a "VisibilityAnim". The stick blanks its area
// for the table's touch controls.

#include "App/Controller.h"
#include "KEL_GUI/Components/InGameHUDComponents.h"
#include "KEL_GUI/Components/InGamePlunger.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace qotest;

// Each test gets a screen with a small movie and a plunger built by hand on it. The tests then
// write the plunger's inputs directly, call its steps themselves and read what was sent from the
// controller node.
class DrawnPlunger : public TouchRig {
protected:
    cInGamePlunger* plunger = nullptr;

    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription model;
        // The rectangle is 1 x 1 around the origin, so a finger's y runs from -0.5 at the bottom
        // to 0.5 at the top, and the expected pull is y + 0.5.
        model.root.children = {guiRectangle("AreaRect", 1, 1).at(0, 0, -5), guiPlane("Body", 0.2f, 1)};
        model.materials = {movieMaterial("M")};
        write("plunger.qom", buildGuiModel(model));
        write("help.qoa", buildGuiAnimation({{"loop", 0, 6}}, 6));
        // Both area nodes use the same rectangle, so touch and pull share one range. Two omissions
        // matter to the tests: P has no "VisibilityAnim", and Help has nodes for the right side
        // only.
        write("plunger.cfg",
              "Root = { Class = cGUIQOModelNode\n File = plunger.qom\n"
              "  P = { Class = cGUIQOGroupNode\n"
              "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
              "    PlungerArea = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect } }\n"
              "  Help = { Class = cGUIQOGroupNode\n"
              "    AnimRight = { Class = cGUIQOAnimNode\n File = help.qoa }\n"
              "    RootRight = { Class = cGUIQOGroupNode } } }\n");
        build({{"A", "plunger.cfg"}});
        // The path is looked up in the loaded movie, so the screen has to be built first.
        plunger = new cInGamePlunger(&screen("A")->m_ComponentGroup, screen("A")->m_Movie,
                                     Qo::PureString("Root.P"), 9);
        plunger->PostInitialize();
        // The node comes from a static call and not from the fixture, so output left by one test
        // could reach the next. It is cleared here and again in TearDown; the pressed bits are
        // reset by hand beside it.
        InGameTable::Node(false)->clearOutput();
        InGameTable::Node(false)->pressed = 0;
    }
    void TearDown() override {
        InGameTable::Node(false)->clearOutput();
        InGameTable::Node(false)->pressed = 0;
        TouchRig::TearDown();
    }
};

TEST_F(DrawnPlunger, ThePullIsThePlaceOverThePlungerAreaWithDeadBandsAndZeroOutside) {
    plunger->m_NodeOwner.Show();
    // For y = -0.2 the place is 0.3 and goes out unchanged; -0.48 gives 0.02 and becomes 0; 0.47
    // gives 0.97 and becomes 1. At y = 0.6 the place would be 1.1, which is sent as 0 and not
    // clamped to 1.
    const struct {
        float y, sent;
    } cases[] = {
        {-0.48f, 0.0f},                              // 2 %: below 5 %
        {-0.2f, 0.3f},  {0.0f, 0.5f}, {0.47f, 1.0f}, // 97 %: above 95 %
        {0.6f, 0.0f},                                // outside the area
    };
    for (const auto& c : cases) {
        plunger->m_Area.m_Value = Qo::Point2_float{0.0f, c.y};
        plunger->ProcessPlunger();
        EXPECT_NEAR(InGameTable::Node(false)->launchStrength, c.sent, 1e-4f) << c.y;
        // The kind and the pulling flag hold for all the cases, so a finger in a dead band or
        // outside the area still counts as a pull, only one of zero strength.
        EXPECT_EQ(InGameTable::Node(false)->launchKind, 2);
        EXPECT_TRUE(plunger->m_Pulling);
    }
}

TEST_F(DrawnPlunger, ATapWithNoGameRunningStartsOneAndLaunches) {
    plunger->Activate();
    EXPECT_TRUE(plunger->m_TapNode.m_Active);
    GUI::sGestureData tap;
    tap.id = 1, tap.kind = GUI::Gesture_Tap;
    plunger->OnGesture(tap);
    const Controller::Node& node = *InGameTable::Node(false);
    EXPECT_EQ(node.pressed & 1u, 1u);
    // A tap has no pull to measure, so it goes out at full strength together with the launch
    // itself.
    EXPECT_EQ(node.launchStrength, 1.0f);
    EXPECT_EQ(node.launchKind, 2);
    EXPECT_EQ(node.launch, 1);
    // The flag is read back from the caller's own struct, so OnGesture has to mark the very
    // gesture it was given.
    EXPECT_NE(tap.flags & GUI::GestureFlag_Consumed, 0u);
    plunger->Deactivated();
}

TEST_F(DrawnPlunger, WithoutAVisibilityAnimationShowingAndHidingAreImmediate) {
    plunger->Activate();
    // Activating the component alone does not show the plunger; that takes ActivatePlunger. No
    // frame runs between the calls and the checks, so a change that waited for an update would
    // fail here.
    EXPECT_EQ(plunger->m_Visibility, cInGamePlunger::Visibility_Hidden);
    plunger->ActivatePlunger(false);
    EXPECT_EQ(plunger->m_Visibility, cInGamePlunger::Visibility_Shown);
    EXPECT_TRUE(plunger->m_Area.m_Active);
    plunger->DeactivatePlunger(false);
    EXPECT_EQ(plunger->m_Visibility, cInGamePlunger::Visibility_Hidden);
    EXPECT_FALSE(plunger->m_Area.m_Active);
    plunger->Deactivated();
}

TEST_F(DrawnPlunger, TheHintLoopsAfterItsDelayAndEndsWithAPullALostLauncherOrTheViewKey) {
    cGUIQOMovieNodeOwner help;
    help.Set(screen("A")->m_Movie, Qo::PureString("Root.Help"));
    ASSERT_TRUE(help.IsValid());
    cInGamePlungerBase::sPlungerEntry left;
    left.m_Side = cInGamePlungerBase::Side_Left;
    // This entry gets index 0, which m_Current selects below; -1 there means that no launcher is
    // current.
    plunger->m_Entries.add(left);
    plunger->SetHelperNode(help);

    enum { Pull, NoLauncher, ViewKey };
    // The three endings share one plunger, so each pass first sets back all the state that the
    // pass before it changed.
    for (int end : {Pull, NoLauncher, ViewKey}) {
        SCOPED_TRACE(end);
        plunger->m_GameRunning = true;
        plunger->m_Current = 0;
        plunger->m_Pulling = false;
        plunger->m_HelperState = cInGamePlungerBase::Helper_Idle;
        // The first step leaves 0.05 of the 0.1 s, so the hint stays idle; the second brings the
        // total to 0.11 s and shows it.
        plunger->m_HelperCountdown = 0.1f;
        plunger->ProcessHelper(0.05);
        EXPECT_EQ(plunger->m_HelperState, cInGamePlungerBase::Helper_Idle);
        plunger->ProcessHelper(0.06);
        EXPECT_EQ(plunger->m_HelperState, cInGamePlungerBase::Helper_Showing);
        // No left nodes: a left launcher's hint uses the right ones.
        EXPECT_EQ(plunger->m_HelperAnimInUse, &plunger->m_HelperAnimRight);
        ASSERT_NE(plunger->m_HelperAnimRight.AsAnim(), nullptr);
        EXPECT_TRUE(plunger->m_HelperAnimRight.AsAnim()->m_Loop);

        if (end == Pull)
            plunger->m_Pulling = true;
        else if (end == NoLauncher)
            plunger->m_Current = -1;
        else
            InGameTable::Node(false)->viewHeld = 1;
        // Ending takes two calls: the first goes from showing to hidden, the second from hidden to
        // idle.
        plunger->ProcessHelper(0.016);
        EXPECT_EQ(plunger->m_HelperState, cInGamePlungerBase::Helper_Hidden);
        plunger->ProcessHelper(0.016);
        EXPECT_EQ(plunger->m_HelperState, cInGamePlungerBase::Helper_Idle) << "the countdown starts again";
        // The fixture does not reset this field by name, so the test releases the key itself.
        InGameTable::Node(false)->viewHeld = 0;
    }
}

// The stick's area 1.6 x 1.6 around (-0.6, 0) covers pixels 20-180 x 40-200 of the 320 x 240
// display: while the stick is up, the table's own touch controls leave that place alone.
TEST_F(TouchRig, TheInGameStickBlanksItsAreaForTheTablesTouchControlsWhileItIsUp) {
    GuiModelDescription model;
    // The area spans x from -1.4 to 0.2 and y from -0.8 to 0.8. At 100 pixels a unit around the
    // centre (160, 120), x = -1.4 falls on pixel 20 and x = 0.2 on pixel 180.
    model.root.children = {guiRectangle("StickArea", 1.6f, 1.6f).at(-0.6f, 0, -5)};
    write("stick.qom", buildGuiModel(model));
    write("stick.cfg", "Root = { Class = cGUIQOModelNode\n File = stick.qom\n"
                       "  Stick = { Class = cGUIQOGroupNode\n"
                       "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = StickArea } } }\n");
    build({{"A", "stick.cfg"}});
    auto* stick = new cInGameStickComponent; // owned by the screen's component group
    screen("A")->m_ComponentGroup.AddComponent(stick);
    stick->SetNode(screen("A")->m_Movie, Qo::PureString("Root.Stick"));
    stick->m_ID = 4;
    stick->PostInitialize();
    stick->Activate();
    ASSERT_EQ(controller.blankAreas.getCount(), 1);
    const Controller::sTouchBlankArea& area = controller.blankAreas[0];
    EXPECT_EQ(area.id, 4);
    // Blank areas are stored as fractions of the display, not as pixels: the left edge is 20 / 320
    // = 0.0625.
    EXPECT_NEAR(area.xMin, 20.0f / 320, 1e-4f);
    EXPECT_NEAR(area.xMax, 180.0f / 320, 1e-4f);
    EXPECT_NEAR(area.yMin, 40.0f / 240, 1e-4f);
    EXPECT_NEAR(area.yMax, 200.0f / 240, 1e-4f);
    stick->Deactivate();
    stick->Deactivated();
    EXPECT_EQ(controller.blankAreas.getCount(), 0);
}

} // namespace
