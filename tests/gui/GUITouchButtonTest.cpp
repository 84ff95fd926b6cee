// Touch buttons through the GUI root: press mode clicks at once and repeats while held (at two
// frame rates), stops when the finger lifts or slides off and does not click again on sliding
// back; click-on-release clicks on a tap or a scroll that ends on it and never otherwise; a
// capturing area behind a button takes the touch away; the hit flash, the pose at activation
// and the space button's two hit tests.

#include "GUI/GUITouchButton.h"
#include "GUI/GameGUIQOAnim.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"

#include "gui/support/InputFixtures.h"
#include "gui/support/TouchFixtures.h"
#include "support/ModelTestKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qotest {

// Records the clicks by frame and the over and leave notifications.
class RecordingButtonTarget : public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    // May stay null, in which case clicks are recorded as frame 0; the fixture sets it so that
    // tests can compare exact frames.
    const FrameRunner* runner = nullptr;
    bool enabled = true;
    std::vector<long> clicks;
    // Clicks appear here as well as in the list of frames, because only one common list shows
    // their order among the over and leave notes.
    std::vector<std::string> notes;

    void OnClick(int id) override {
        clicks.push_back(runner ? runner->frame : 0);
        notes.push_back("click " + std::to_string(id));
    }
    bool IsEnabled() const override { return enabled; }
    void OnTouchOver(int id, int touch) override {
        notes.push_back("over " + std::to_string(id) + "/" + std::to_string(touch));
    }
    void OnTouchLeave(int id, int touch) override {
        notes.push_back("leave " + std::to_string(id) + "/" + std::to_string(touch));
    }
};

} // namespace qotest

namespace {

using namespace qotest;

// The left button's area is pixels 10-110 x 70-170, the right one's 210-310 x 70-170.
class TouchButton : public TouchRig {
protected:
    // Declared before the button that points to it, so it is destroyed after the button.
    RecordingButtonTarget target;
    std::unique_ptr<cGUIAnimatedTouchButton> button;

    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription model;
        model.root.children = {guiRectangle("LeftArea", 1, 1).at(-1, 0, -5),
                               guiRectangle("RightArea", 1, 1).at(1, 0, -5),
                               guiRectangle("Behind", 3.2f, 2.4f).at(0, 0, -6)};
        write("buttons.qom", buildGuiModel(model));
        // This file has the "hit" clip as its second clip, index 1. The other one has only "in",
        // for the case where a flash finds nothing to play.
        write("hit.qoa", buildGuiAnimation({{"in", 0, 10}, {"hit", 10, 20}}, 20));
        write("plain.qoa", buildGuiAnimation({{"in", 0, 10}}, 20));
        write("buttons.cfg", "Root = { Class = cGUIQOModelNode\n File = buttons.qom\n"
                             "  Left = { Class = cGUIQOGroupNode\n"
                             "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = LeftArea } }\n"
                             "  Right = { Class = cGUIQOGroupNode\n"
                             "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = RightArea } }\n"
                             "  Behind = { Class = cGUIQORectangleAreaNode\n Rectangle = Behind }\n"
                             "  Hit = { Class = cGUIQOAnimNode\n File = hit.qoa }\n"
                             "  Plain = { Class = cGUIQOAnimNode\n File = plain.qoa } }\n");
        build({{"A", "buttons.cfg"}});
        target.runner = runner.get();
    }
    void TearDown() override {
        // The space button test makes no button of this kind, so the pointer can be null.
        // Otherwise the button is deactivated and destroyed while the rig's screen still exists.
        if (button)
            button->Deactivate();
        button.reset();
        TouchRig::TearDown();
    }
    // Replaces, and so destroys, the button of an earlier call; the test that calls it in a loop
    // empties the handler list first. The parameter hides the rig's node(), hence the this-> in
    // the body.
    cGUIAnimatedTouchButton& make(const char* node, bool clickOnRelease, int id = 5) {
        button = std::make_unique<cGUIAnimatedTouchButton>(screen("A")->m_Movie, this->node("A", node), id,
                                                           clickOnRelease);
        button->SetTarget(&target);
        button->AddTo(&screen("A")->m_TouchHandler);
        button->Activate();
        return *button;
    }
};

// Gives one entry fewer than there are clicks. Starting at index 1 makes an empty list or a single
// click yield no gaps without a special case.
std::vector<long> gaps(const std::vector<long>& clicks) {
    std::vector<long> out;
    for (size_t i = 1; i < clicks.size(); ++i)
        out.push_back(clicks[i] - clicks[i - 1]);
    return out;
}

TEST_F(TouchButton, AHeldPressButtonClicksAtOnceThenRepeatsInWholeFrameGapsAtTwoFrameRates) {
    struct Row {
        float dt;
        int frames;
        std::vector<long> gaps; // 0.5, 0.5, 0.3, 0.18, 0.108, then 0.08, each rounded up
    };
    // At 1/64 a wait of 0.3 takes 19.2 frames and clicks on the 20th, 0.18 takes 11.52 and gives
    // 12, 0.108 takes 6.912 and gives 7, and 0.08 takes 5.12 and gives 6. From the second 0.5 on,
    // each wait is 0.6 of the one before until 0.08 stops the shrinking. The first row's gaps add
    // up to 139, so its last click falls on frame 140, the last one run.
    const Row rows[] = {
        {1.0f / 64, 140, {32, 32, 20, 12, 7, 6, 6, 6, 6, 6, 6}},
        {1.0f / 16, 40, {8, 8, 5, 3, 2, 2, 2, 2, 2, 2, 2}},
    };
    make("Root.Left", false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dt);
        target.clicks.clear();
        // Both steps are powers of two and exact in a float, so adding them up brings no rounding
        // error that could shift a click by a frame.
        runner->dt = row.dt;
        script("1 touch 1 down 0.1875 0.5\n200 touch 1 up 0.1875 0.5\n");
        runner->run(row.frames);
        ASSERT_FALSE(target.clicks.empty());
        EXPECT_EQ(target.clicks.front(), 1) << "the first click comes with the finger";
        EXPECT_EQ(gaps(target.clicks), row.gaps);
        // Runs on to frame 200, where the finger lifts, so the next row does not begin with a
        // button still held.
        runner->run(200 - row.frames);
    }
}

TEST_F(TouchButton, LiftingOrSlidingOffEndsTheHoldAtOnceAndSlidingBackDoesNotClick) {
    make("Root.Left", false);
    // Slides off at frame 20, back on at frame 25, holds there past two repeat times.
    script("1 touch 1 down 0.1875 0.5\n"
           "20 touch 1 move 0.5 0.5\n"
           "25 touch 1 move 0.1875 0.5\n"
           "100 touch 1 up 0.1875 0.5\n");
    // Pixel 60 is the middle of the left button and pixel 160 lies outside it. The finger leaves
    // at frame 20, before the first repeat would be due at frame 31.
    runner->run(19);
    EXPECT_TRUE(button->m_Held);
    runner->run(2);
    EXPECT_FALSE(button->m_Held) << "the hold ends the frame after the finger left";
    // Passes the lift at frame 100, so that the list below is complete. The second "over" in it
    // has no click after it, since a press counts only when the touch goes down on the button.
    runner->run(80);
    EXPECT_EQ(target.clicks, (std::vector<long>{1}));
    EXPECT_EQ(target.notes,
              (std::vector<std::string>{"over 5/1", "click 5", "leave 5/1", "over 5/1", "leave 5/1"}));

    target.clicks.clear();
    script("1 touch 2 down 0.1875 0.5\n40 touch 2 up 0.1875 0.5\n");
    // The first wait of 0.5 takes 30 frames at the rig's own step, which puts the repeat on frame
    // 31. The next would come at 61, after the lift. A new touch works normally after the hold
    // that was cut short.
    runner->run(80);
    EXPECT_EQ(target.clicks, (std::vector<long>{1, 31})) << "nothing after the lift at frame 40";
}

TEST_F(TouchButton, ADisabledTargetOrNoTargetLeavesTheTouchUncapturedAndUnclicked) {
    make("Root.Left", false);
    // First a target that reports itself disabled, then none at all. Both must leave the touch
    // untracked, so that other handlers can still have it.
    for (bool withTarget : {true, false}) {
        SCOPED_TRACE(withTarget);
        target.enabled = false;
        button->SetTarget(withTarget ? &target : nullptr);
        script("1 touch 1 down 0.1875 0.5\n10 touch 1 up 0.1875 0.5\n");
        runner->run(2);
        EXPECT_EQ(button->m_TrackedTouch, GUI::TouchId_None);
        // Goes past the lift at frame 10 to show that the release does not click either.
        runner->run(10);
        EXPECT_TRUE(target.clicks.empty());
    }
}

TEST_F(TouchButton, AClickOnReleaseButtonClicksOnATapOrAScrollEndingOnItAndOnNothingElse) {
    make("Root.Right", true);
    RecordingTouchHandler consumer("consumer", nullptr);
    struct Row {
        const char* what;
        std::string script;
        bool consumed; // a handler before the button consumes every gesture
        std::vector<long> clicks;
    };
    // The button covers pixels 210 to 310. The scroll goes 240, 250, 260, 270, and the flick jumps
    // from 215 to 300 in one frame. Both begin and end on the button, so the kind of gesture alone
    // decides that the flick gives no click. A click is dated by the frame of the lift: 3 for the
    // tap and 6 for the scroll.
    const Row rows[] = {
        {"tap", "1 touch 1 down 0.8125 0.5\n3 touch 1 up 0.8125 0.5\n", false, {3}},
        {"scroll ending on it",
         "1 touch 1 down 0.75 0.5\n2 touch 1 move 0.78125 0.5\n3 touch 1 move 0.8125 0.5\n"
         "4 touch 1 move 0.84375 0.5\n6 touch 1 up 0.84375 0.5\n",
         false,
         {6}},
        {"touch down only", "1 touch 1 down 0.8125 0.5\n", false, {}},
        {"flick ending on it",
         "1 touch 1 down 0.671875 0.5\n2 touch 1 move 0.9375 0.5\n4 touch 1 up 0.9375 0.5\n",
         false,
         {}},
        {"consumed tap", "1 touch 1 down 0.8125 0.5\n3 touch 1 up 0.8125 0.5\n", true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GUI::cGUITouchHandler& list = screen("A")->m_TouchHandler;
        // The list is rebuilt for every row, because the consumer must stand before the button to
        // get the gesture first, and the button is already in it from make or the previous row.
        list.m_Handlers.removeAll();
        if (row.consumed) {
            // The consumer does not claim the touch itself, only the gestures, so the button still
            // sees the finger but finds the tap already used.
            consumer.hit = false;
            consumer.consumeGestures = true;
            consumer.AddTo(&list);
            consumer.Activate();
        }
        button->AddTo(&list);
        target.clicks.clear();
        script(row.script);
        runner->run(8);
        EXPECT_EQ(target.clicks, row.clicks);
        // Whatever is still down lifts.
        runner->script.touches.removeAll();
        // Gives the lift time to be processed; the "touch down only" row would otherwise pass its
        // finger on to the next row.
        runner->run(2);
        consumer.Deactivate();
    }
}

// Takes the touch for itself once the drag moves; until then it lets the buttons have it too.
class cPassThroughArea : public cLoggingTouchArea {
public:
    bool OnTouchEvent(GUI::sTouchEventData& event) override {
        // Read before the base call, so the event is judged by the state the last frame left. The
        // base class sees every event and keeps tracking, but its claim is passed on only while a
        // drag is under way; until then the handlers after it get the touch too.
        const bool dragging = IsProcessing() && m_Moved;
        const bool taken = cLoggingTouchArea::OnTouchEvent(event);
        return dragging && taken;
    }
};

TEST_F(TouchButton, ACapturingAreaBehindTakesTheTouchAwayTheHoldEndsAndNoReleaseClickFollows) {
    for (bool clickOnRelease : {false, true}) {
        SCOPED_TRACE(clickOnRelease);
        GUI::cGUITouchHandler& list = screen("A")->m_TouchHandler;
        list.m_Handlers.removeAll();
        cPassThroughArea behind;
        behind.Init(screen("A")->m_Movie, node("A", "Root.Behind"), cGUITouchAreaBase::Filter_Any,
                    cGUITouchAreaBase::Type_RelativeUnits);
        behind.m_Capture = true;
        // Added before make adds the button, so the area is asked first and can keep the touch
        // from it.
        behind.AddTo(&list);
        behind.Activate();
        make("Root.Right", clickOnRelease);
        target.clicks.clear();
        script("1 touch 1 down 0.75 0.5\n2 touch 1 move 0.78125 0.5\n3 touch 1 move 0.8125 0.5\n"
               "4 touch 1 move 0.84375 0.5\n8 touch 1 up 0.84375 0.5\n");
        runner->run(3);
        // The drag sets moved during frame 3, after the button has already had that frame's touch.
        // The area first withholds the touch in frame 4, and the button drops it in frame 5.
        ASSERT_TRUE(behind.m_Moved) << "the area owns the touch from frame 3";
        EXPECT_EQ(button->m_TrackedTouch, 1);
        runner->step();
        EXPECT_EQ(button->m_TrackedTouch, 1) << "it was over the button in frame 3";
        runner->step();
        EXPECT_EQ(button->m_TrackedTouch, GUI::TouchId_None);
        EXPECT_FALSE(button->m_Held);
        // Covers the lift at frame 8. The press button keeps the single click from frame 1, and
        // the release button gets none, although the finger lifts over it.
        runner->run(5);
        EXPECT_EQ(target.clicks, clickOnRelease ? std::vector<long>{} : std::vector<long>{1});
        // The area lives only for this pass of the loop, so it is deactivated before it goes out
        // of scope; the list is emptied at the start of the next pass.
        behind.Deactivate();
        button->Deactivate();
    }
}

TEST_F(TouchButton, FlashPlaysTheHitClipAndActivatePosesTheAnimationAtTimeZero) {
    cGUIAnimatedTouchButton& b = make("Root.Right", true);
    cGameGUIQOAnim* hit = &static_cast<cGUIQOAnimNode*>(node("A", "Root.Hit"))->m_Player;
    ASSERT_NE(hit, nullptr);
    ASSERT_TRUE(hit->IsInitialized());
    b.m_Anim.Set(screen("A")->m_Movie, node("A", "Root.Hit"));
    // Moves the animation away from its start, since otherwise the reset to 0 by Activate could
    // not be seen.
    hit->m_Iterator.setToAndApply(0.25f);
    b.Activate();
    EXPECT_EQ(hit->GetTime(), 0.0f);
    b.Flash();
    EXPECT_TRUE(hit->m_Playing);
    EXPECT_EQ(hit->m_Clip, 1);

    cGameGUIQOAnim* plain = &static_cast<cGUIQOAnimNode*>(node("A", "Root.Plain"))->m_Player;
    ASSERT_NE(plain, nullptr);
    b.m_Anim.Set(screen("A")->m_Movie, node("A", "Root.Plain"));
    b.Flash();
    EXPECT_FALSE(plain->m_Playing) << "no hit clip: nothing";
    // Without an animation node both calls must simply do nothing; reaching the end of the test is
    // the check.
    b.m_Anim.Invalidate();
    b.Flash();
    b.Activate();
}

TEST_F(TouchButton, ASpaceButtonHitsARectangleNodeAndAMeshNode) {
    GuiModelDescription model;
    model.root.children = {guiRectangle("Rect", 1, 1).at(-1, 0, -5), guiPlane("Mesh", 1, 1).at(1, 0, -5)};
    model.materials = {movieMaterial("M")};
    Qo::Fp::Model scene3d;
    ASSERT_TRUE(loadModel(scene3d, buildGuiModel(model)));
    cGUIQOSpaceTouchButton b(3, false);
    // The hit tests need more than the pixel, so the event is converted through the camera for the
    // 320 x 240 view before it is passed on.
    auto at = [&](int x, int y) {
        GUI::sTouchEventData e;
        e.x = x;
        e.y = y;
        GUI::cGUIInput::ConvertTouchTo(e, camera, 320, 240);
        return e;
    };
    EXPECT_FALSE(b.CheckTouch(at(60, 120))) << "no node";
    // The rectangle is tested by its bounds and the mesh by its geometry, so each kind gets a hit
    // and a miss. With centres at x -1 and 1 they lie around pixels 60 and 260, and 160 falls
    // between them.
    b.m_Space = scene3d.findSpaceByName(Qo::PureString("Rect"));
    ASSERT_NE(dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(b.m_Space), nullptr);
    EXPECT_TRUE(b.CheckTouch(at(60, 120)));
    EXPECT_FALSE(b.CheckTouch(at(160, 120)));
    b.m_Space = scene3d.findSpaceByName(Qo::PureString("Mesh"));
    ASSERT_NE(b.m_Space, nullptr);
    EXPECT_TRUE(b.CheckTouch(at(260, 120)));
    EXPECT_FALSE(b.CheckTouch(at(160, 120)));
}

} // namespace
