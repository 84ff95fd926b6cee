// Screens: the activation and deactivation life cycle under a scripted handler, input only
// while active, and the registration of touchable components.

#include "GUI/GUIScreen.h"
#include "gui/support/ComponentFixtures.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/ScreenFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace qotest;
using Log = std::vector<std::string>;

namespace {

// Runs a single screen, without a collection, through its life cycle and checks its state and the
// handler's call log after each step. Activate and Deactivate ask the handler at once, and each
// Update asks again while it refuses, so the refusal counters decide in which frame a state ends.
// Further tests offer input in each state, pass flags through to the handler and register
// touchable components from the screen's component group.
struct ScreenRig {
    Log log;
    // Members are initialised in the order they are declared, and the screen takes this pointer,
    // so the handler has to stay above it.
    ScriptedScreenHandler* handler = new ScriptedScreenHandler(&log);
    GUI::cGUIScreen screen{handler, "S", "s.cfg", nullptr};
};

} // namespace

TEST(GUIScreen, PreActivationRefusedThreeFramesShowsTheMovieOnTheFourthAndStartsOnce) {
    ScreenRig rig;
    rig.handler->preActivateRefusals = 3;
    rig.screen.Activate(0x55);
    // The log prints flags in decimal, so 0x55 appears as 85. The first question, and the first
    // refusal, already happen inside Activate.
    EXPECT_EQ(rig.log, (Log{"S activate 85", "S preactivate"}));
    for (int frame = 1; frame <= 2; ++frame) {
        rig.screen.Update(0.1f);
        EXPECT_FALSE(rig.screen.IsMovieShown()) << frame;
    }
    rig.screen.Update(0.1f); // the fourth answer
    EXPECT_TRUE(rig.screen.IsMovieShown());
    // No activation refusals are set, so the screen passes from showing its movie to active within
    // the same update.
    EXPECT_EQ(rig.screen.GetState(), GUI::cGUIScreen::State_Active);
    rig.screen.Update(0.1f);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "S start"), 1);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "S preactivate"), 4);
    EXPECT_EQ(rig.log.back(), "S update");
}

TEST(GUIScreen, DeactivateFromStartActivationEndsInactive) {
    ScreenRig rig;
    // Deactivates the screen while its Activate call is still running. Activate must notice this
    // afterwards and not go on to the activation step, which is why no "S onactivate" is logged.
    rig.handler->onStartActivation = [&](ScriptedScreenHandler&) { rig.screen.Deactivate(7); };
    rig.screen.Activate(0);
    EXPECT_FALSE(rig.screen.IsActive());
    EXPECT_EQ(rig.screen.GetState(), GUI::cGUIScreen::State_Idle);
    EXPECT_FALSE(rig.screen.IsMovieShown());
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "S onactivate"), 0);
}

TEST(GUIScreen, DeactivateWhenInactiveDoesNothingAndWhilePreActivatingGoesIdleWithoutTheHandler) {
    ScreenRig rig;
    rig.screen.Deactivate(1);
    EXPECT_TRUE(rig.log.empty());

    rig.handler->preActivateRefusals = 5;
    rig.screen.Activate(0);
    rig.log.clear();
    rig.screen.Deactivate(3);
    // The screen was not yet shown, so there is nothing to animate out: the five refusals play no
    // part and the 3 is not logged as a deactivate call.
    EXPECT_EQ(rig.log, (Log{"S deactivated"}));
    EXPECT_FALSE(rig.screen.IsActive());
}

TEST(GUIScreen, BaseHandlerEndsDeactivationInTheFirstFrameNoComponentAnimatesOut) {
    Log log;
    // The plain handler has no refusals of its own, so the end of the deactivation depends on the
    // component alone.
    auto* handler = new GUI::cGUIScreenHandler();
    GUI::cGUIScreen screen(handler, "S", "s.cfg", nullptr);
    // Three updates out: the one inside Deactivate and two frames.
    new cTestComponent(&screen.m_ComponentGroup, 1, &log, true, /*deactivateFrames=*/3);
    screen.Activate(0);
    EXPECT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active);
    screen.Deactivate(0);
    EXPECT_TRUE(screen.IsActive()); // c1 animates out
    screen.Update(0.1f);
    EXPECT_TRUE(screen.IsActive());
    screen.Update(0.1f); // c1 finished during the group's update in this frame
    EXPECT_FALSE(screen.IsActive());
    EXPECT_EQ(log.back(), "c1 deactivated");
}

TEST(GUIScreen, InputReachesNobodyInStatesOneToThreeAndTheHandlerFirstWhenActive) {
    initializeRTIOnce();
    Log log;
    ScreenRig rig;
    auto* touchable = new cTestTouchComponent(&rig.screen.m_ComponentGroup, 2, &log);
    rig.screen.AutoRegisterTouchableComponents(true);
    // One refusal per phase makes the screen stop in each state: Activate leaves it
    // pre-activating, the first Update activating and the second active. The five deactivation
    // refusals hold it in the closing state at the end.
    rig.handler->preActivateRefusals = 1;
    rig.handler->activateRefusals = 1;
    rig.handler->deactivateRefusals = 5;
    GUI::sButtonEventData button;
    GUI::sTouchEventData touch;
    GUI::sGestureData gesture;
    // Button and touch results are stored before they are combined, so the touch is offered even
    // when the button was taken. The gesture does not count towards the result.
    auto offerAll = [&] {
        rig.log.clear();
        const bool b = rig.screen.OnButtonEvent(button);
        const bool t = rig.screen.OnTouchEvent(touch);
        rig.screen.OnGestureEvent(gesture);
        return b || t;
    };

    rig.screen.Activate(0);
    ASSERT_EQ(rig.screen.GetState(), GUI::cGUIScreen::State_PreActivating);
    EXPECT_FALSE(offerAll());
    EXPECT_TRUE(rig.log.empty());
    rig.screen.Update(0.1f);
    ASSERT_EQ(rig.screen.GetState(), GUI::cGUIScreen::State_Activating);
    EXPECT_FALSE(offerAll());
    EXPECT_TRUE(rig.log.empty());

    rig.screen.Update(0.1f);
    ASSERT_EQ(rig.screen.GetState(), GUI::cGUIScreen::State_Active);
    EXPECT_TRUE(offerAll()); // the handler declines the touch: the touchable component takes it
    EXPECT_EQ(rig.log, (Log{"S button 0", "S touch 0", "S gesture 0"}));
    EXPECT_TRUE(touchable->IsTouchOver(-1));
    EXPECT_EQ(touchable->gestures, 1); // after the handler, gestures reach the touch handlers too
    // Now the handler takes the touch itself, so it must not travel on to the component. The new
    // id 5 tells this touch apart from the earlier one.
    rig.handler->consumeTouches = true;
    touch.id = 5;
    EXPECT_TRUE(rig.screen.OnTouchEvent(touch));
    EXPECT_FALSE(touchable->IsTouchOver(5));

    rig.screen.Deactivate(0);
    ASSERT_EQ(rig.screen.GetState(), GUI::cGUIScreen::State_Deactivating);
    EXPECT_FALSE(offerAll());
    EXPECT_TRUE(rig.log.empty());
    // Still 1 from the active state, so the gesture offered while closing did not get through.
    EXPECT_EQ(touchable->gestures, 1);
}

TEST(GUIScreen, FlagsPassThroughUnchangedAndComponentEventsReachTheHandler) {
    ScreenRig rig;
    new cTestComponent(&rig.screen.m_ComponentGroup, 9);
    rig.screen.Activate(0xFFFFFFF0u);
    rig.screen.m_ComponentGroup.GetComponent(9, nullptr)->GenerateEvent(GUI::ComponentEvent_Clicked);
    rig.screen.Deactivate(0x80000001u);
    // The handler logs flags as signed numbers: 0xFFFFFFF0 reads as -16 and 0x80000001 as
    // -2147483647. Seeing these values shows that no bit was lost on the way.
    EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "S activate -16"), rig.log.end());
    EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "S event 0,9"), rig.log.end());
    EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "S deactivate -2147483647"), rig.log.end());
}

TEST(GUIScreen, AutoRegisterTouchableComponentsOnceWhenClearingTwiceWhenNot) {
    initializeRTIOnce();
    ScreenRig rig;
    // This component is not touchable and must not be registered, which leaves two candidates in
    // the group.
    new cTestComponent(&rig.screen.m_ComponentGroup, 1);
    new cTestTouchComponent(&rig.screen.m_ComponentGroup, 2);
    new cTestTouchComponent(&rig.screen.m_ComponentGroup, 3);
    rig.screen.AutoRegisterTouchableComponents(true);
    rig.screen.AutoRegisterTouchableComponents(true);
    EXPECT_EQ(rig.screen.m_TouchHandler.m_Handlers.getCount(), 2);
    rig.screen.AutoRegisterTouchableComponents(false);
    rig.screen.AutoRegisterTouchableComponents(false);
    // Without clearing, each call adds both components again: 2 + 2 + 2 = 6.
    EXPECT_EQ(rig.screen.m_TouchHandler.m_Handlers.getCount(), 6);
}
