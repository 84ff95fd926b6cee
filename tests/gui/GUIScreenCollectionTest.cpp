// Screen collections and their navigators: closing screens processed and drawn under the
// current one, input to the current screen only, the default stack, the tablet navigator's
// overlays, history and background animation, orientation changes and handlers that
// navigate from their own callbacks.

#include "GUI/GUIScreenCollection.h"
#include "GUI/GUI.h"
#include "GUI/GUIHooks.h"
#include "Qo/Camera.h"
#include "Qo/Scene.h"
#include "gui/support/RecordingHost.h"
#include "gui/support/ScreenFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace qotest;
using Log = std::vector<std::string>;
using Names = std::vector<std::string>;

namespace {

// Drives a screen collection and its two navigators through scripted handlers. It checks them
// through the shared call log, which shows which screen was called and in what order, and through
// the collection's own state: current name, closing names, stack and active count. Refusal
// counters on the handlers stretch a transition over several frames, because leaving a screen asks
// its handler once inside the navigation call and later Process calls ask again. Where a test
// compares or counts log entries for one step, it clears the log just before that step, so earlier
// calls do not mix in.
int countOf(const Log& log, const std::string& entry) {
    // Entries are compared whole, so counting "S1 activate 5" does not pick up the same call with
    // other flags.
    return int(std::count(log.begin(), log.end(), entry));
}

// Three screens S1, S2, S3 on a collection sharing one call log.
struct CollectionRig {
    // Declared before the collection, which is given its address, so the log is built first and
    // destroyed last.
    Log log;
    TestScreenCollection collection{&log};
    std::map<std::string, ScriptedScreenHandler*> h;

    // Without arguments the collection keeps its default navigator and gets three independent
    // screens. A test that needs an overlay passes false at that screen's index, as {true, false,
    // true} does for S2.
    explicit CollectionRig(bool dO3 = false, std::vector<bool> independent = {true, true, true}) {
        if (dO3)
            collection.SetNavigator(new GUI::cDO3GUIScreenCollectionNavigator());
        for (int i = 0; i < 3; ++i) {
            const std::string name = "S" + std::to_string(i + 1);
            // The handler returned by Add is kept by name, so a test can script a screen after it
            // has joined the collection. S2 (i = 1) is the one screen whose last argument is
            // false.
            h[name] = collection.Add(name, independent[size_t(i)], i != 1);
        }
    }
    bool active(const char* name) const { return collection.Screen(name)->IsActive(); }
};

} // namespace

TEST(GUIScreenCollection, ForwardWhileTheOldScreenAnimatesOutKeepsItClosingDrawnFirstAndWithoutInput) {
    CollectionRig rig;
    // Two refusals cover two questions: NavForward asks the first time and the first Process the
    // second. S1 therefore closes in the second Process.
    rig.h["S1"]->deactivateRefusals = 2;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 1, 2);
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
    EXPECT_EQ(rig.collection.ClosingNames(), (Names{"S1"}));
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 2);

    rig.log.clear();
    GUI::sButtonEventData button;
    rig.collection.OnButtonEvent(button);
    EXPECT_EQ(rig.log, (Log{"S2 button 0"}));

    rig.log.clear();
    rig.collection.Render();
    // The closing screen has to come first, so that the new one is painted over it.
    EXPECT_EQ(rig.log, (Log{"S1 render", "S2 render"}));

    rig.collection.Process(0.1f);
    EXPECT_EQ(rig.collection.ClosingNames(), (Names{"S1"}));
    rig.collection.Process(0.1f);
    EXPECT_EQ(rig.collection.ClosingNames(), Names{});
    EXPECT_FALSE(rig.active("S1"));
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 1);
}

TEST(GUIScreenCollection, AClosingScreenNavigatedToAgainBecomesCurrentOnce) {
    CollectionRig rig;
    // Ten refusals keep S1 closing while S2 is current, so the second NavForward meets S1 in the
    // closing list. S1 has to leave that list when it becomes current, otherwise it would be
    // counted twice and the total would be 3.
    rig.h["S1"]->deactivateRefusals = 10;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    // Set before S2 is left; with no refusals S2 would close at once and the closing list would be
    // empty.
    rig.h["S2"]->deactivateRefusals = 10;
    rig.collection.NavForward("S1", 0, 0);
    EXPECT_EQ(rig.collection.CurrentName(), "S1");
    EXPECT_EQ(rig.collection.ClosingNames(), (Names{"S2"}));
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 2);
}

TEST(GUIScreenCollection, DeactivateThenActivateOfAnotherUpdatesBothAndDeactivatedComesOnceAtTheEnd) {
    CollectionRig rig;
    rig.h["S1"]->deactivateRefusals = 2;
    rig.collection.Activate("S1", 0);
    rig.collection.Deactivate(0);
    // S1 has used one of its two refusals and is still closing, which is enough to keep the whole
    // collection active.
    EXPECT_TRUE(rig.collection.IsActive());
    rig.collection.Activate("S2", 0);
    rig.log.clear();
    rig.collection.Process(0.1f);
    // This is the second refusal. S1 is asked once in this frame although S2 has already taken
    // over as current.
    EXPECT_EQ(countOf(rig.log, "S1 ondeactivate"), 1);
    EXPECT_EQ(countOf(rig.log, "S2 update"), 1);
    rig.collection.Process(0.1f);
    rig.collection.Process(0.1f);
    // S1 has closed by now, but S2 is current, so the collection as a whole has not ended. The log
    // is not cleared again below, so the final count of 1 covers every frame since S2 was
    // activated.
    EXPECT_EQ(countOf(rig.log, "collection deactivated"), 0);
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 1);

    rig.collection.Deactivate(0);
    rig.collection.Process(0.1f);
    EXPECT_FALSE(rig.collection.IsActive());
    EXPECT_EQ(countOf(rig.log, "collection deactivated"), 1);
}

TEST(GUIScreenCollection, ActiveScreenNumCountsCurrentAndClosing) {
    CollectionRig rig;
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 0);
    // With refusals left, the screens that are navigated away from stay in the count: S3 as
    // current plus S1 and S2 as closing gives 3.
    for (auto& [name, handler] : rig.h)
        handler->deactivateRefusals = 10;
    rig.collection.Activate("S1", 0);
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 1);
    rig.collection.NavForward("S2", 0, 0);
    rig.collection.NavForward("S3", 0, 0);
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 3);
}

TEST(GUIScreenCollection, ScreenNamesOver32CharactersAreRefused) {
    TestScreenCollection collection;
    // The limit is inclusive: 32 characters are accepted, while 33 return a null handler and leave
    // the screen count at 1.
    EXPECT_NE(collection.Add(std::string(32, 'a')), nullptr);
    EXPECT_EQ(collection.Add(std::string(33, 'b')), nullptr);
    EXPECT_EQ(collection.m_Screens.getCount(), 1);
    collection.Activate(Qo::PureString("missing"), 0); // unknown: nothing
    EXPECT_EQ(collection.GetCurrentScreen(), nullptr);
}

TEST(DefaultNavigator, NavBackPopsTheStackPassingFlagsAndParamAndNeverTheEntryPoint) {
    CollectionRig rig;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    rig.collection.NavForward("S3", 0, 0);
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1", "S2", "S3"}));

    rig.log.clear();
    // Going back 3 on a stack of 3 would remove the entry point, so the call does nothing. Going
    // back 2 leaves 3 - 2 = 1 entry, which is S1.
    rig.collection.NavBack(3, 5, 6);
    EXPECT_TRUE(rig.log.empty());
    rig.collection.NavBack(2, 5, 6);
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1"}));
    EXPECT_EQ(rig.collection.CurrentName(), "S1");
    // The last argument goes to the screen being left and the one before it to the screen being
    // opened: S3 gets 6 and S1 gets 5.
    EXPECT_EQ(countOf(rig.log, "S3 deactivate 6"), 1);
    EXPECT_EQ(countOf(rig.log, "S1 activate 5"), 1);

    rig.log.clear();
    rig.collection.NavForward("S1", 0, 0); // already current
    rig.collection.NavForward("nope", 0, 0);
    EXPECT_TRUE(rig.log.empty());
}

TEST(DefaultNavigator, NavBackToPopsWithZeroFlagsAndNothingForTheCurrentName) {
    CollectionRig rig;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    rig.collection.NavForward("S3", 0, 0);
    rig.log.clear();
    rig.collection.NavBackTo("S3", 7, 7);
    EXPECT_TRUE(rig.log.empty());
    // The 7 and 8 given here do not reach the handlers; both screens are called with 0, unlike in
    // NavBack.
    rig.collection.NavBackTo("S2", 7, 8);
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1", "S2"}));
    EXPECT_EQ(countOf(rig.log, "S3 deactivate 0"), 1);
    EXPECT_EQ(countOf(rig.log, "S2 activate 0"), 1);
}

TEST(DefaultNavigator, ACollectionKeepingItsStackResumesItWithActivateLastScreenStack) {
    CollectionRig rig;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    rig.collection.Deactivate(0);
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1", "S2"})); // kept across Deactivate
    // S2 is already on top of the kept stack, so resuming activates it without pushing a second
    // entry.
    rig.collection.ActivateLastScreenStack("S2", 3);
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
    EXPECT_TRUE(rig.active("S2"));
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1", "S2"}));
}

TEST(DefaultNavigator, NavForwardFromEntryPointStacksTheEntryWithoutActivatingIt) {
    CollectionRig rig;
    rig.collection.Activate("S3", 0);
    rig.collection.NavForwardFromEntryPoint("S1", "S2", 0, 0);
    // The earlier stack with S3 is replaced, not extended. S1 lies at the bottom as the place to
    // go back to, although it was never activated.
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1", "S2"}));
    EXPECT_FALSE(rig.active("S1"));
    EXPECT_TRUE(rig.active("S2"));
    rig.collection.NavForwardFromEntryPoint("S1", "missing", 0, 0); // nothing changes
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
}

namespace {
struct BackgroundLog {
    std::vector<bool> plays;
    // Keeps the play value of each call in order, so a test can compare the whole sequence and
    // notice an extra or missing call.
    void On(GUI::cGUIScreenCollection*, bool play) { plays.push_back(play); }
};
} // namespace

TEST(DO3Navigator, AnOverlayLeavesTheIndependentScreenRunningAndBackReturnsWithoutActivate) {
    // The false makes S2 an overlay: opening it must not shut down S1 underneath.
    CollectionRig rig(true, {true, false, true});
    BackgroundLog background;
    // The hook is global and bound to the local log above, so it has to be reset before this test
    // returns.
    GUI::gGUIHooks.backgroundAnimation =
        Qo::Delegate<void(GUI::cGUIScreenCollection*, bool)>::create<BackgroundLog, &BackgroundLog::On>(
            background);
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    EXPECT_TRUE(rig.active("S1"));
    // S1 is listed with the closing screens although it is still active; that list also holds a
    // screen kept running under an overlay.
    EXPECT_EQ(rig.collection.ClosingNames(), (Names{"S1"}));

    rig.log.clear();
    rig.collection.NavBack(1, 4, 0);
    EXPECT_EQ(rig.collection.CurrentName(), "S1");
    // S1 was never deactivated, so going back makes it current without another activation and the
    // flag 4 is not delivered.
    EXPECT_EQ(countOf(rig.log, "S1 activate 4"), 0);
    EXPECT_EQ(rig.collection.ClosingNames(), Names{}); // S2 deactivated at once

    // Forward to an independent screen deactivates every stacked screen below it.
    rig.collection.NavForward("S3", 0, 0);
    EXPECT_FALSE(rig.active("S1"));
    EXPECT_EQ(background.plays, (std::vector<bool>{false, true, true}));
    GUI::gGUIHooks.Reset();
}

TEST(DO3Navigator, NavBackPreviousReturnsToTheEntryThenForwardToTheSecondToLast) {
    CollectionRig rig(true);
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    rig.collection.NavForward("S3", 0, 0);
    rig.log.clear();
    // From S1, S2, S3 the way leads to the entry S1 and from there forward to S2. That is why S1
    // is activated once on the way although S2 ends up current.
    rig.collection.NavBackPrevious(0, 0);
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
    EXPECT_EQ(rig.collection.StackNames(), (Names{"S1", "S2"}));
    EXPECT_EQ(countOf(rig.log, "S1 activate 0"), 1);
    rig.collection.NavBack(5, 0, 0); // not smaller than the depth: nothing
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
}

TEST(GUIScreenCollection, NavToEntryPointDuringAnOrientationChangeWaitsForChangeOrientation) {
    CollectionRig rig;
    // The flag is global, so it has to be cleared again below. While it is set, Activate makes S2
    // current but leaves its activation to ChangeOrientation.
    GUI::gGUI.m_OrientationChanging = true;
    rig.collection.Activate("S2", 0);
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
    EXPECT_FALSE(rig.active("S2"));
    GUI::gGUI.m_OrientationChanging = false;
    rig.collection.ChangeOrientation(1);
    EXPECT_TRUE(rig.active("S2"));
}

TEST(GUIScreenCollection, HandlersNavigatingFromTheirCallbacksUpdateNoScreenTwiceAndSkipNone) {
    CollectionRig rig;
    // The single refusal of S1 is used up by the NavForward below, so its callback runs in the
    // first Process, while the closing screens are being handled.
    for (auto& [name, handler] : rig.h)
        handler->deactivateRefusals = 1;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    // S1 closing: from its OnDeactivate it navigates to S3; S3 from its update back to S1.
    rig.h["S1"]->onDeactivate = [&](ScriptedScreenHandler& h) {
        h.onDeactivate = nullptr;
        rig.collection.NavForward("S3", 0, 0);
    };
    rig.h["S3"]->onUpdate = [&](ScriptedScreenHandler& h) {
        h.onUpdate = nullptr;
        rig.collection.NavForward("S1", 0, 0);
    };
    for (int frame = 0; frame < 4; ++frame) {
        rig.log.clear();
        rig.collection.Process(0.1f);
        for (const char* name : {"S1", "S2", "S3"}) {
            const std::string s(name);
            // Two is the most a screen may reach in one frame: for example S3 is updated as
            // current and then asked to deactivate because its own update navigated away.
            EXPECT_LE(countOf(rig.log, s + " update") + countOf(rig.log, s + " ondeactivate"), 2)
                << frame << " " << name;
        }
    }
    EXPECT_EQ(rig.collection.CurrentName(), "S1");
    EXPECT_TRUE(rig.active("S1"));
    EXPECT_EQ(rig.collection.GetActiveScreenNum(), 1);
}

TEST(GUIScreenCollection, TouchesReachTheCurrentScreenWithTheSceneCamerasRay) {
    GUIScope scope(new RecordingHost, false);
    scope.host->width = 320;
    scope.host->height = 240;
    Qo::Fp::OrthoCamera camera; // frustum -1..1, near 1, far 10
    Qo::Fp::Scene scene;
    scene.activeCameraIndex = scene.add(camera);
    CollectionRig rig;
    rig.collection.SetScene(&scene);
    rig.collection.Activate("S1", 0);

    GUI::sTouchEventData touch;
    touch.x = 0;
    touch.y = 0;
    rig.collection.OnTouchEvent(touch);
    const GUI::sTouchEventData& seen = rig.h["S1"]->lastTouch;
    EXPECT_EQ(seen.flags & GUI::TouchFlag_Ray, GUI::TouchFlag_Ray);
    // Pixel (0, 0) is the top left corner, which is x = -1 and y = 1 in the camera's frustum.
    EXPECT_FLOAT_EQ(seen.rayOrigin.x, -1);
    EXPECT_FLOAT_EQ(seen.rayOrigin.y, 1);
    // The direction runs from the near plane to the far plane and is not normalised: 10 - 1 = 9
    // along negative z.
    EXPECT_FLOAT_EQ(seen.rayDirection.z, -9);
}

TEST(GUIScreenCollection, ARotationMidTransitionEndsWithTheNewScreenActiveAndTheOldGone) {
    CollectionRig rig;
    rig.h["S1"]->deactivateRefusals = 3;
    rig.h["S2"]->activateRefusals = 2;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0);
    // The test means something only if the rotation falls into the transition, so it stops here if
    // S2 has already finished activating.
    ASSERT_EQ(rig.collection.Screen("S2")->GetState(), GUI::cGUIScreen::State_Activating);
    rig.collection.PrepareForOrientationChange();
    rig.collection.ChangeOrientation(1);
    // Five frames are more than either screen's refusals can last: S1 has 3 and S2 has 2.
    for (int frame = 0; frame < 5; ++frame)
        rig.collection.Process(0.1f);
    EXPECT_EQ(rig.collection.CurrentName(), "S2");
    EXPECT_EQ(rig.collection.Screen("S2")->GetState(), GUI::cGUIScreen::State_Active);
    EXPECT_FALSE(rig.active("S1"));
    EXPECT_EQ(rig.collection.ClosingNames(), Names{});
}

TEST(GUIScreenCollection, AComponentEventNavigatingFromTheCurrentScreensUpdateLeavesEveryScreenUpdatedOnce) {
    CollectionRig rig;
    for (auto& [name, handler] : rig.h)
        handler->deactivateRefusals = 2;
    rig.collection.Activate("S1", 0);
    rig.collection.NavForward("S2", 0, 0); // S1 closing
    // Constructing the component with the group's address registers it there; 40 is the id that
    // comes back in the logged event.
    auto* button = new cTestComponent(&rig.collection.Screen("S2")->m_ComponentGroup, 40);
    rig.h["S2"]->onUpdate = [&](ScriptedScreenHandler& h) {
        h.onUpdate = nullptr;
        button->GenerateEvent(GUI::ComponentEvent_Clicked);
    };
    // Runs inside S2's own update, so the current screen changes while Process is still working
    // through its screens.
    rig.h["S2"]->onComponentEvent = [&](ScriptedScreenHandler&) { rig.collection.NavForward("S3", 0, 0); };

    rig.log.clear();
    rig.collection.Process(0.1f);
    // S1 is still asked in this frame, its second refusal, so the navigation in the middle of the
    // frame does not make it miss its turn.
    EXPECT_EQ(countOf(rig.log, "S1 ondeactivate"), 1);
    EXPECT_EQ(countOf(rig.log, "S2 update"), 1);
    EXPECT_EQ(countOf(rig.log, "S2 event 0,40"), 1);
    EXPECT_EQ(rig.collection.CurrentName(), "S3");
    EXPECT_EQ(rig.collection.ClosingNames(), (Names{"S1", "S2"}));

    rig.log.clear();
    rig.collection.Process(0.1f);
    // S1 now agrees to close and S2 uses its second refusal; each is asked once, whichever way it
    // answers.
    for (const char* name : {"S1", "S2"})
        EXPECT_EQ(countOf(rig.log, std::string(name) + " ondeactivate"), 1) << name;
    EXPECT_EQ(countOf(rig.log, "S3 update"), 1);
}
