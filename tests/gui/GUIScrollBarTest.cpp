// Scroll bars over a target double, through the GUI root: shown and hidden with the target's
// state (show clip from its start, hide clip mirrored), an absolute drag that moves target and
// thumb, clamped positions, deactivation with and without the hide clip, no target, the
// position animation of the animated bar, the arrows, and a bar missing its nodes.

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "Qo/Space.h"

#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace qotest {

// Tests scroll bars against a scriptable target that stands in for the scrolled content and
// records what the bar asks of it. The fixture writes a small model, two animations and a node
// tree, then attaches a bar to one of the tree's groups, so the chosen path decides which nodes
// the bar finds. Frames are stepped through the runner, which lets the bar poll its target and
// handle scripted touches. Results are read back from the target's records, the thumb's world
// position and the animation's clip and time.
class ScrollTargetDouble : public cGUIScrollBar::cScrollableInterface {
public:
    float position = 0.25f;
    bool enabled = true;
    int nexts = 0, prevs = 0;
    // Holds each position the bar hands over, so a test can tell a repeated call from a single one
    // even when the value is the same.
    std::vector<float> sets;

    void SetScrollPos(float p) override {
        position = p;
        sets.push_back(p);
    }
    float GetScrollPos() const override { return position; }
    float GetScrollRangeSize() const override { return 2; }
    bool IsEnabled() const override { return enabled; }
    void OnNext() override { ++nexts; }
    void OnPrev() override { ++prevs; }
};

} // namespace qotest

namespace {

using namespace qotest;

// The bar's rectangle is 0.4 x 2 at the origin: pixels 140-180 x 20-220; its top end is y = 1.
class ScrollBar : public TouchRig {
protected:
    ScrollTargetDouble target;
    cGUIScrollBar* bar = nullptr; // owned by the screen's component group

    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription model;
        // The scale is 100 pixels per unit, so the height of 2 covers 200 pixels. Scroll position
        // p then lies at y = 1 - 2p.
        model.root.children = {guiRectangle("BarRect", 0.4f, 2).at(0, 0, -5), guiPlane("Thumb", 0.4f, 0.2f),
                               guiPlane("Back", 0.4f, 2)};
        model.materials = {movieMaterial("M")};
        write("bar.qom", buildGuiModel(model));
        // The order of the clips matters, since the tests refer to them by index: show is 0 and
        // hide is 1.
        write("show.qoa", buildGuiAnimation({{"show", 0, 10}, {"hide", 10, 20}}, 20));
        write("pos.qoa", buildGuiAnimation({{"all", 0, 30}}, 30));
        // Each group suits one case: Plain has no animation, Shown has the show and hide clips,
        // Animated has a position animation, and Broken has a touch area but no thumb.
        write("bar.cfg", "Root = { Class = cGUIQOModelNode\n File = bar.qom\n"
                         "  Plain = { Class = cGUIQOGroupNode\n"
                         "    Thumb = { Class = cGUIQOPlaneNode\n Plane = Thumb }\n"
                         "    Bar = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect }\n"
                         "    BG = { Class = cGUIQOPlaneNode\n Plane = Back } }\n"
                         "  Shown = { Class = cGUIQOGroupNode\n"
                         "    Thumb = { Class = cGUIQOPlaneNode\n Plane = Thumb }\n"
                         "    Bar = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect }\n"
                         "    Anim = { Class = cGUIQOAnimNode\n File = show.qoa } }\n"
                         "  Animated = { Class = cGUIQOGroupNode\n"
                         "    Thumb = { Class = cGUIQOPlaneNode\n Plane = Thumb }\n"
                         "    Bar = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect }\n"
                         "    PosAnim = { Class = cGUIQOAnimNode\n File = pos.qoa } }\n"
                         "  Broken = { Class = cGUIQOGroupNode\n"
                         "    Bar = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect } } }\n");
        build({{"A", "bar.cfg"}});
    }

    // Builds a bar on the given group and brings it to life. The target is set before Activate, so
    // a target that is disabled beforehand gives a bar that starts hidden. The bar member is
    // overwritten by each call, so thumbY and anim refer to the bar made last.
    template <class B = cGUIScrollBar> B* make(const char* path, bool withTarget = true) {
        B* b = new B;
        screen("A")->m_ComponentGroup.AddComponent(b);
        b->SetNode(screen("A")->m_Movie, Qo::PureString(path));
        b->PostInitialize();
        if (withTarget)
            b->SetTarget(&target);
        b->AddTo(&screen("A")->m_TouchHandler);
        b->Activate();
        bar = b;
        return b;
    }
    float thumbY() const {
        auto* plane = static_cast<cGUIQOPlaneNode*>(bar->m_Thumb.m_Node);
        return plane->m_PlaneSpace->currentWorldMatrix().getTranslation().y;
    }
    cGameGUIQOAnim* anim() const { return bar->m_Anim.AsAnim(); }
};

TEST_F(ScrollBar, ShowsTheFrameItsTargetBecomesScrollableAndHidesWithTheMirroredClip) {
    // Disabled before the bar exists, so that the bar's first state is hidden and enabling the
    // target later is a real change.
    target.enabled = false;
    make("Root.Shown");
    EXPECT_FALSE(bar->IsShown());
    ASSERT_NE(anim(), nullptr);
    EXPECT_FALSE(anim()->m_Playing) << "an instant disable jumps to the end of the hide clip";

    target.enabled = true;
    runner->step();
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(anim()->m_Clip, 0);
    EXPECT_TRUE(anim()->m_Playing);
    EXPECT_LE(anim()->GetTime(), runner->dt + 1e-5f) << "the show clip from its start";

    target.enabled = false;
    runner->step();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(anim()->m_Clip, 1);
    // Thirty frames last one second, so the hide clip runs from about 0.33 to 0.67 seconds. The
    // show clip had barely begun, so its mirror image enters the hide clip near its end; starting
    // from the beginning would give a time well below 0.6.
    EXPECT_GT(anim()->GetTime(), 0.6f) << "the hide clip mirrors the show clip's progress";
    EXPECT_FALSE(bar->m_TouchNode.m_Active);
}

TEST_F(ScrollBar, ATouchMovesTargetAndThumbToTheFingerAtOnceAndThenEveryFrame) {
    make("Root.Plain");
    runner->step();
    // Position 0.25 gives y = 1 - 2 * 0.25 = 0.5.
    EXPECT_NEAR(thumbY(), 0.5f, 1e-4f) << "the thumb follows the target at 0.25";
    // Down at y 0.8, then drags down to y 0.35.
    script("1 touch 1 down 0.5 0.166666\n"
           "2 touch 1 move 0.5 0.229166\n"
           "3 touch 1 move 0.5 0.354166\n"
           "6 touch 1 up 0.5 0.354166\n");
    target.sets.clear();
    runner->step();
    // The touch is scripted for frame 1, so the first step, frame 0, must leave the target alone.
    EXPECT_TRUE(target.sets.empty());
    runner->step();
    ASSERT_EQ(target.sets.size(), 1u);
    // The finger is at y = 0.8, so the position is (1 - 0.8) / 2 = 0.1.
    EXPECT_NEAR(target.sets[0], 0.1f, 0.01f) << "top is 0";
    EXPECT_NEAR(thumbY(), 0.8f, 0.02f) << "the thumb jumps to the finger";
    runner->run(2);
    // Frame 3 leaves the finger at y = 0.35, which gives (1 - 0.35) / 2 = 0.325.
    EXPECT_NEAR(target.position, 0.325f, 0.01f);
    EXPECT_NEAR(thumbY(), 0.35f, 0.02f);
    EXPECT_EQ(target.sets.size(), 3u) << "every frame while dragging";
    runner->run(4);
    // Frames 4 and 5 add one call each although the finger rests, 3 + 2 = 5; frame 6 lifts it and
    // adds none.
    EXPECT_EQ(target.sets.size(), 5u) << "up to the frame the finger lifts";
    EXPECT_EQ(bar->m_DragState, cGUIScrollBar::Drag_Idle);

    // Values outside 0 to 1 end at the nearer end of the bar: -0.5 is placed like 0 and 1.7 like
    // 1.
    for (float p : {-0.5f, 0.0f, 1.0f, 1.7f}) {
        bar->SetScrollPos(p);
        EXPECT_NEAR(thumbY(), p <= 0 ? 1.0f : -1.0f, 1e-4f) << p;
    }
}

TEST_F(ScrollBar, DeactivationPlaysTheHideClipOnlyWithItsFlag) {
    make("Root.Shown");
    // Lets the show clip play out. The hide clip mirrors its progress, so it would be cut short if
    // the bar were deactivated earlier.
    frames(40);
    bar->Deactivate();
    EXPECT_FALSE(bar->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "flag clear: done at once";
    bar->Activate();
    frames(40);
    bar->SetPlayAnimOnDeactivate(true);
    bar->Deactivate();
    EXPECT_TRUE(bar->IsFlagSet(GUI::ComponentFlag_Deactivating));
    EXPECT_EQ(anim()->m_Clip, 1);
    frames(10);
    // The component stays in its deactivating state until the clip is over, which happens
    // somewhere between 10 and 30 frames after the call.
    EXPECT_TRUE(bar->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "the hide clip still plays";
    frames(20);
    EXPECT_FALSE(bar->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "once the hide clip has played";
}

TEST_F(ScrollBar, WithoutATargetTheBarHidesAndIgnoresItsArrows) {
    make("Root.Plain", false);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(bar->m_Thumb.m_Node->IsVisible());
    bar->SetTarget(&target);
    runner->step();
    EXPECT_TRUE(bar->IsShown());
    bar->SetTarget(nullptr);
    // Removing the target takes effect at once, without a step, whereas the new target above is
    // given a frame to show the bar.
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(bar->m_ButtonTarget.IsEnabled());
    bar->OnClicked(0);
    EXPECT_EQ(target.nexts, 0);
}

TEST_F(ScrollBar, ArrowsStepTheTargetOnlyWhenItIsEnabledAndNoDragRuns) {
    make("Root.Plain");
    struct Row {
        bool enabled;
        int drag, id, nexts, prevs;
    };
    // Id 0 means next, and the other ids tried, 3 and -1, mean previous. The last two rows expect
    // no call, first because the target is disabled and then because a drag is running.
    const Row rows[] = {
        {true, 0, 0, 1, 0}, {true, 0, 3, 0, 1}, {true, 0, -1, 0, 1}, {false, 0, 0, 0, 0}, {true, 1, 0, 0, 0}};
    for (const Row& row : rows) {
        target.nexts = target.prevs = 0;
        target.enabled = row.enabled;
        // The drag state is set by hand instead of through touches, so it has to go back to 0
        // after the loop.
        bar->m_DragState = row.drag;
        EXPECT_EQ(bar->m_ButtonTarget.IsEnabled(), row.enabled && row.drag == 0);
        bar->m_ButtonTarget.OnClick(row.id);
        EXPECT_EQ(target.nexts, row.nexts) << row.id;
        EXPECT_EQ(target.prevs, row.prevs) << row.id;
    }
    bar->m_DragState = 0;
}

TEST_F(ScrollBar, TheAnimatedBarPosesItsPositionAnimationAtTheShareOfItsLength) {
    auto* animated = make<cGUIAnimatedScrollBar>("Root.Animated");
    cGameGUIQOAnim* pos = animated->m_PosAnim.AsAnim();
    ASSERT_NE(pos, nullptr);
    for (float p : {0.0f, 0.5f, 1.0f, 2.0f}) {
        animated->SetScrollPos(p);
        // The animation has 30 frames and lasts one second, so the share and the time are the same
        // number. Position 2 is held at the end, 1.
        EXPECT_NEAR(pos->GetTime(), p > 1 ? 1.0f : p, 1e-5f) << p;
    }
}

TEST_F(ScrollBar, ABarMissingItsThumbStaysInert) {
    make("Root.Broken");
    // The target is enabled, so it is the missing thumb that keeps the bar hidden over these three
    // frames.
    target.enabled = true;
    runner->run(3);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(bar->m_TouchNode.m_Active);
    bar->SetScrollPos(0.5f);
    // Setting a position on an inert bar must not reach the target either.
    EXPECT_TRUE(target.sets.empty());
    auto* animated = make<cGUIAnimatedScrollBar>("Root.Plain");
    EXPECT_FALSE(animated->IsShown()) << "no PosAnim";
}

} // namespace

namespace {

TEST_F(ScrollBar, BarsAreMadeByClassNameAndAScreenRegistersThemThroughTheirTouchArea) {
    auto* registry = cClassRTIRegistry::GetInstance();
    for (const char* name : {"cGUIScrollBar", "cGUIAnimatedScrollBar"}) {
        cClassRTIBase* record = registry->GetClass(Qo::PureString(name));
        ASSERT_NE(record, nullptr) << name;
        cObjectPtr made = record->CreateObject();
        ASSERT_FALSE(made.IsNull()) << name;
        EXPECT_TRUE(made.IsInstanceOf(&cBasicGUIComponent::s_ClassRTI)) << name;
        made.Delete();
    }
    cClassRTIBase* stick = registry->GetClass(Qo::PureString("cOnScreenStickBaseComponent"));
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(stick->IsAbstract());

    auto* made = new cGUIAnimatedScrollBar;
    screen("A")->m_ComponentGroup.AddComponent(made);
    // The bar answers for touch input with its touch area, not with itself, and the registration
    // below relies on this.
    EXPECT_EQ(made->GetInterface<GUI::cGUITouchInputHandler>(), &made->m_TouchNode);
    made->m_NextButton = new cGUIAnimatedTouchButton;
    GUI::cGUITouchHandler& list = screen("A")->m_TouchHandler;
    // Emptied first, so that the count below covers just what the screen registers now.
    list.m_Handlers.removeAll();
    screen("A")->AutoRegisterTouchableComponents(true);
    // The one bar yields two entries, its touch area first and then its next button, because
    // registration also picks up the button attached to it.
    ASSERT_EQ(list.m_Handlers.getCount(), 2);
    EXPECT_EQ(list.m_Handlers[0], &made->m_TouchNode);
    EXPECT_EQ(list.m_Handlers[1], made->m_NextButton);
}

} // namespace
