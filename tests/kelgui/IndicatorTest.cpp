// Page indicators, the menus' scroll bar and the animated plane on a movie of the GUI kit: the
// mark's placement and size, the fade between pages, the scroll that squeezes the mark at the
// ends, the circle's turn and its loading clips, the bar's indicator length and position, and a
// plane that ends on the last texture asked for.

#include "KEL_GUI/Components/AnimatedPlaneComponent.h"
#include "KEL_GUI/Components/IndicatorComponents.h"
#include "KEL_GUI/Components/METROScrollBarComponent.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "Qo/Animation.h"
#include "Qo/BitmapManager.h"
#include "Qo/Texture.h"

#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace qotest;

// A stand-alone target whose range and position the tests set directly. It stores any position as
// given, without clamping, so limits seen in a test come from the bar.
class ScrollTarget : public cGUIScrollBar::cScrollableInterface {
public:
    float position = 0.0f;
    float range = 2.0f;
    bool enabled = true;
    void SetScrollPos(float p) override { position = p; }
    float GetScrollPos() const override { return position; }
    float GetScrollRangeSize() const override { return range; }
    bool IsEnabled() const override { return enabled; }
    void OnNext() override {}
    void OnPrev() override {}
};

// "Root.Ind": a 2-wide "Area" and the mark ("Indicator" with "Anim": appear, idle, disappear of
// 0.2 s each, and a 10 s "SizeAnim"); "Root.Circle": "Indicator" with a 1 s pie clip and
// "Loading" with start, loop and end; "Root.Bar": a 0.4 x 2 "Area" and an "Indicator" with
// show, idle and hide clips and a "SizeAnim"; "Root.Plane": "Anim" (in, out of 0.2 s) over a
// plane.
class Indicators : public TouchRig {
protected:
    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription base;
        // AreaRect spans x from -1 to 1, which gives the horizontal mark its segments; BarRect
        // spans y from -1 to 1 for the vertical bar.
        base.root.children = {guiRectangle("AreaRect", 2, 0.2f).at(0, -1, -5),
                              guiRectangle("BarRect", 0.4f, 2).at(1, 0, -5), guiPlane("P", 0.5f, 0.5f)};
        base.materials = {movieMaterial("M")};
        write("base.qom", buildGuiModel(base));
        GuiModelDescription mark;
        mark.root.children = {guiPlane("MarkPlane", 0.2f, 0.1f)};
        mark.materials = {movieMaterial("M")};
        write("mark.qom", buildGuiModel(mark));
        // Clips are addressed by their place in this list, so the order is part of the test: 0
        // appears, 1 loops and 2 disappears. The circle's loading node and the bar use the same
        // file with the same indices. At 30 frames a second, 6 frames make 0.2 s.
        write("clips.qoa", buildGuiAnimation({{"appear", 0, 6}, {"idle", 6, 12}, {"disappear", 12, 18}}, 18));
        // This clip is a scale and not a motion: a drawn length of 1 stands at frame 100, so 300
        // frames cover lengths up to 3.
        write("size.qoa", buildGuiAnimation({{"all", 0, 300}}, 300));
        // The pie lasts exactly 1 s, so its time in seconds equals the fraction of the circle
        // shown.
        write("pie.qoa", buildGuiAnimation({{"all", 0, 30}}, 30));
        write("plane.qoa", buildGuiAnimation({{"in", 0, 6}, {"out", 6, 12}}, 12));
        // The fragment leaves its node open, so that each use can add child nodes and the closing
        // brace.
        const std::string model = "Class = cGUIQOModelNode\n File = mark.qom\n";
        const std::string anim = "Class = cGUIQOAnimNode\n File = ";
        write("ind.cfg", "Root = { Class = cGUIQOModelNode\n File = base.qom\n"
                         "  Ind = { Class = cGUIQOGroupNode\n"
                         "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                         "    Indicator = { " +
                             model + "      Anim = { " + anim + "clips.qoa }\n      SizeAnim = { " + anim +
                             "size.qoa } } }\n"
                             "  Circle = { Class = cGUIQOGroupNode\n"
                             "    Indicator = { " +
                             model + "      Anim = { " + anim +
                             "pie.qoa } }\n"
                             "    Loading = { " +
                             model + "      Anim = { " + anim +
                             "clips.qoa } } }\n"
                             "  Bar = { Class = cGUIQOGroupNode\n"
                             "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect }\n"
                             "    Indicator = { " +
                             model + "      Anim = { " + anim + "clips.qoa }\n      SizeAnim = { " + anim +
                             "size.qoa } } }\n"
                             "  Plane = { Class = cGUIQOGroupNode\n"
                             "    Anim = { " +
                             anim +
                             "plane.qoa }\n"
                             "    Plane = { Class = cGUIQOPlaneNode\n Plane = P } } }\n");
        build({{"A", "ind.cfg"}});
    }

    GUI::cGUIComponentGroup* group() { return &screen("A")->m_ComponentGroup; }
    const Qo::SharedPointer<cGUIQOMovie>& movie() { return screen("A")->m_Movie; }
    template <class C> C* make(const char* path) {
        // Made by class name, as the screens' configurations make them.
        C* c = new C;
        // The component joins the group before it gets its node, and PostInitialize comes last
        // because the child nodes are looked up under the path set just before. The tests never
        // delete the component.
        group()->AddComponent(c);
        c->SetNode(movie(), Qo::PureString(path));
        c->PostInitialize();
        return c;
    }
    // Movie frames (the clips advance) with the component updated after each.
    void frames(GUI::cGUIComponent* c, int n) {
        // Movie and component advance in turn, one frame each. Running all the movie frames first
        // would let a clip end long before the component could react to it and start the next one.
        for (int i = 0; i < n; ++i) {
            TouchRig::frames(1);
            c->Update(runner->dt);
        }
    }
    static float offsetX(const cGUIQOMovieNodeOwner& owner) {
        // Elements 12 and 13 of the matrix hold the x and y translation, so these helpers read
        // where the component has put its mark.
        return cGUIQOMovieNode::AsModelNode(owner.m_Node)->m_OffsetMatrix.m[12];
    }
    static float offsetY(const cGUIQOMovieNodeOwner& owner) {
        return cGUIQOMovieNode::AsModelNode(owner.m_Node)->m_OffsetMatrix.m[13];
    }
    static bool visible(const cGUIQOMovieNodeOwner& owner) { return owner.m_Node->IsVisible(); }
    static cGameGUIQOAnim* anim(const cGUIQOMovieNodeOwner& owner) { return owner.AsAnim(); }
    // The fraction of its clip at which the player stands.
    static float clipFraction(const cGameGUIQOAnim* a) {
        // The result is relative to the clip and not to the whole animation: in a clip from 0.4 to
        // 0.6 s, a time of 0.45 s gives 0.25. The clip must have a length above zero.
        return (a->GetTime() - a->m_ClipStart) / (a->m_ClipEnd - a->m_ClipStart);
    }
};

TEST_F(Indicators, UnderTwoPagesTheMarkStaysHiddenWhateverTheSelection) {
    auto* ind = make<cIndicatorHandlerComponent>("Root.Ind");
    cIndicatorInterface* face = ind->GetInterface<cIndicatorInterface>();
    ASSERT_NE(face, nullptr) << "paged views find the indicator through its RTI interface";
    for (int pages : {0, 1}) {
        face->SetSize(pages);
        face->SetSelected(0);
        face->Activate();
        // With no pages this selects page 3, which does not exist, and the next call adds a
        // scroll. Neither may show the mark or take it out of its idle state.
        face->SetSelected(pages == 0 ? 3 : 0);
        face->SetPosition(0.5f, 1.0f);
        frames(ind, 3);
        EXPECT_FALSE(visible(ind->m_Mark)) << pages;
        EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_Idle) << pages;
        // The same component serves the next page count, so it is shut down before it is activated
        // again.
        face->Deactivated();
    }
}

TEST_F(Indicators, TheMarkSitsOnItsSegmentSizedByItsWidthOrTheLimit) {
    auto* ind = make<cIndicatorHandlerComponent>("Root.Ind");
    // Area 2 wide: 4 pages give segments of 0.5; 10 pages segments of 0.2 under the 0.34 limit.
    struct Case {
        // The centre is -1 + (page + 0.5) * segment: page 2 of 4 gives -1 + 2.5 * 0.5 = 0.25. For
        // page 9 of 10 it is -1 + 9.5 * 0.2 = 0.9; the segment and not the widened mark sets the
        // place, so a mark of 0.34 reaches past the area's edge.
        int pages, page;
        float x, width;
    } cases[] = {{4, 0, -0.75f, 0.5f}, {4, 2, 0.25f, 0.5f}, {10, 9, 0.9f, 0.34f}};
    for (const Case& c : cases) {
        ind->SetSize(uint8_t(c.pages));
        ind->SetSelected(int8_t(c.page));
        ind->Activate();
        EXPECT_TRUE(visible(ind->m_Mark));
        EXPECT_NEAR(offsetX(ind->m_Mark), c.x, 1e-5f) << c.pages << " " << c.page;
        // A width of 0.5 stands at frame 50, about 1.667 s; the limit of 0.34 stands at frame 34,
        // about 1.133 s.
        EXPECT_NEAR(anim(ind->m_SizeAnim)->GetTime(), c.width * 100.0f / 30.0f, 1e-4f) << "SizeAnim by width";
        EXPECT_EQ(anim(ind->m_Anim)->m_Clip, cIndicatorHandlerComponent::Clip_Idle);
        EXPECT_TRUE(anim(ind->m_Anim)->m_Loop);
        ind->Deactivated();
    }
    ind->SetSelected(-1);
    ind->Activate();
    EXPECT_FALSE(visible(ind->m_Mark)) << "no page selected";
}

TEST_F(Indicators, ANewPageFadesTheMarkOutMovesItAndFadesItInButNotDuringAScroll) {
    auto* ind = make<cIndicatorHandlerComponent>("Root.Ind");
    ind->SetSize(4);
    ind->SetSelected(0);
    ind->Activate();
    // Before activation a selection just places the mark; once active, a different page starts the
    // fade.
    ind->SetSelected(1);
    EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_FadingOut);
    EXPECT_EQ(anim(ind->m_Anim)->m_Clip, cIndicatorHandlerComponent::Clip_Disappear);
    EXPECT_NEAR(offsetX(ind->m_Mark), -0.75f, 1e-5f) << "the mark leaves from the old page";
    // The fade out and the fade in take 0.2 s each, and both have to finish within these frames
    // before the idle loop is checked.
    frames(ind, 40);
    EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_Idle);
    EXPECT_NEAR(offsetX(ind->m_Mark), -0.25f, 1e-5f);
    EXPECT_EQ(anim(ind->m_Anim)->m_Clip, cIndicatorHandlerComponent::Clip_Idle);

    // A scroll position gives the mark's centre in pages, so page n rests at n + 0.5. Here 1.5 of
    // 4 is the middle of page 1: -1 + 1.5 * 0.5 = -0.25.
    ind->SetPosition(1.5f, 4.0f);
    EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_Following);
    ind->SetSelected(3);
    EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_Following) << "a scroll owns the mark";
    // A selection made during a scroll is dropped and not kept for later, which is why the test
    // has to select page 3 again once the scroll has finished.
    EXPECT_EQ(ind->m_Selected, 1);
    ind->OnScrollFinished();
    EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_Idle);
    ind->SetSelected(3);
    EXPECT_EQ(ind->m_State, cIndicatorHandlerComponent::State_FadingOut) << "after the scroll it moves";
}

TEST_F(Indicators, AScrollBeyondEitherEndSqueezesTheMarkAtThatEnd) {
    auto* ind = make<cIndicatorHandlerComponent>("Root.Ind");
    ind->SetSize(4);
    ind->SetSelected(0);
    ind->Activate();
    // Half a segment before the first page: the mark's centre would be at x = 0 of 2.
    ind->SetPosition(0.0f, 4.0f);
    EXPECT_NEAR(offsetX(ind->m_Mark), -0.75f, 1e-5f) << "held at the left end";
    // The same player serves all three clips, so one pointer is enough for the whole test.
    cGameGUIQOAnim* a = anim(ind->m_Anim);
    EXPECT_EQ(a->m_Clip, cIndicatorHandlerComponent::Clip_Appear);
    EXPECT_FALSE(a->m_Playing) << "posed, not playing";
    EXPECT_NEAR(clipFraction(a), 0.5f, 1e-4f) << "half faded";
    // In the middle it follows and the idle loop plays.
    ind->SetPosition(1.5f, 4.0f);
    EXPECT_NEAR(offsetX(ind->m_Mark), -0.25f, 1e-5f);
    EXPECT_EQ(a->m_Clip, cIndicatorHandlerComponent::Clip_Idle);
    EXPECT_TRUE(a->m_Playing);
    // A quarter segment past the last page: the disappear clip a quarter of the way.
    ind->SetPosition(3.75f, 4.0f);
    EXPECT_NEAR(offsetX(ind->m_Mark), 0.75f, 1e-5f);
    EXPECT_EQ(a->m_Clip, cIndicatorHandlerComponent::Clip_Disappear);
    EXPECT_NEAR(clipFraction(a), 0.25f, 1e-4f);
}

TEST_F(Indicators, TheCircleTurnsToThePageAndSpinsWhileLoading) {
    auto* circle = make<cCircleIndicatorHandlerComponent>("Root.Circle");
    cIndicatorInterface* face = circle->GetInterface<cIndicatorInterface>();
    ASSERT_NE(face, nullptr);
    face->SetSize(4);
    face->SetSelected(1);
    face->Activate();
    EXPECT_TRUE(visible(circle->m_Mark));
    // Each of the 4 pages is worth 90 degrees, turned in the negative direction: page 1 is at -90
    // and page 3 at -270.
    EXPECT_NEAR(circle->m_Angle, -90.0f, 1e-4f);
    const Qo::Matrix_float& m = cGUIQOMovieNode::AsModelNode(circle->m_Mark.m_Node)->m_OffsetMatrix;
    // For a turn about z, element 0 is the cosine and element 1 the sine with a sign that depends
    // on the matrix convention; taking the absolute value leaves that sign open.
    EXPECT_NEAR(m.m[0], 0.0f, 1e-5f) << "a quarter turn in the offset matrix";
    EXPECT_NEAR(std::fabs(m.m[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(anim(circle->m_MarkAnim)->GetTime(), 0.25f, 1e-4f) << "a pie of a quarter";
    face->SetSelected(3);
    EXPECT_NEAR(circle->m_Angle, -270.0f, 1e-4f);
    // Unlike the flat indicator, the circle does not count from page centres: position 1 would
    // match page 1, so 0.5 gives half of 90 degrees.
    face->SetPosition(0.5f, 4.0f);
    EXPECT_NEAR(circle->m_Angle, -45.0f, 1e-4f) << "a scroll turns it continuously";

    face->SetLoading(true);
    EXPECT_FALSE(visible(circle->m_Mark));
    EXPECT_TRUE(visible(circle->m_LoadingNode));
    EXPECT_EQ(anim(circle->m_LoadingAnim)->m_Clip, 0);
    // While loading, a selection changes no angle but is remembered, and it decides where the mark
    // stands once loading ends.
    face->SetSelected(0);
    EXPECT_NEAR(circle->m_Angle, -45.0f, 1e-4f) << "loading: the page is only stored";
    // The start clip lasts 0.2 s. Only an update after its end moves the component on to the loop,
    // so frames have to run before this check.
    frames(circle, 20);
    EXPECT_EQ(circle->m_State, cCircleIndicatorHandlerComponent::State_LoadingLoops);
    EXPECT_EQ(anim(circle->m_LoadingAnim)->m_Clip, 1);
    EXPECT_TRUE(anim(circle->m_LoadingAnim)->m_Loop);
    // Turning loading off does not bring the mark back at once. The end clip plays first, and the
    // idle state, the hidden loading node and the visible mark follow when it is over.
    face->SetLoading(false);
    EXPECT_EQ(anim(circle->m_LoadingAnim)->m_Clip, 2);
    frames(circle, 20);
    EXPECT_EQ(circle->m_State, cCircleIndicatorHandlerComponent::State_Idle);
    EXPECT_FALSE(visible(circle->m_LoadingNode));
    EXPECT_TRUE(visible(circle->m_Mark));
    EXPECT_NEAR(circle->m_Angle, 0.0f, 1e-4f) << "placed on the page stored while loading";
}

TEST_F(Indicators, TheScrollBarHidesItsIndicatorWhenTheContentFits) {
    ScrollTarget target;
    auto* bar = make<cMETROScrollBarComponent>("Root.Bar");
    ASSERT_FALSE(bar->m_Anim.AsAnim() == nullptr);
    // The range is measured in views: 1 means that the content fills the view exactly, and that
    // already counts as fitting, as does the shorter 0.5.
    for (float range : {1.0f, 0.5f}) {
        target.range = range;
        bar->SetTarget(&target);
        bar->Activate();
        frames(bar, 1);
        EXPECT_FALSE(visible(bar->m_Thumb)) << range;
        bar->Deactivated();
    }
}

TEST_F(Indicators, TheScrollBarIndicatorLengthIsTheViewedPartWithinItsBounds) {
    ScrollTarget target;
    auto* bar = make<cMETROScrollBarComponent>("Root.Bar");
    bar->SetTarget(&target);
    // Area 2 high: the drawn length is max(min(2 / R, 5), 0.5).
    struct Case {
        // Range 2 draws 2 / 2 = 1 and range 1.25 draws 1.6. Range 8 would draw 0.25, which is
        // raised to the minimum of 0.5 so that the indicator stays large enough to see and touch.
        float range, drawn;
    } cases[] = {{2.0f, 1.0f}, {1.25f, 1.6f}, {8.0f, 0.5f}};
    for (const Case& c : cases) {
        target.range = c.range;
        target.position = 0.0f;
        bar->Activate();
        EXPECT_TRUE(visible(bar->m_Thumb));
        EXPECT_NEAR(bar->m_DrawnLength, c.drawn, 1e-5f);
        EXPECT_NEAR(anim(bar->m_SizeAnim)->GetTime(), c.drawn * 100.0f / 30.0f, 1e-4f);
        bar->Deactivated();
    }
    // Range 2 (k = 1): top at position 0, bottom at 1, the middle in between.
    target.range = 2.0f;
    // With a drawn length of 1 in an area of 2, the indicator has a free length of 1, so its
    // centre runs from y = 0.5 down to -0.5 as the position goes from 0 to 1.
    bar->Activate();
    EXPECT_NEAR(offsetY(bar->m_Thumb), 0.5f, 1e-5f);
    bar->SetScrollPos(1.0f);
    EXPECT_NEAR(offsetY(bar->m_Thumb), -0.5f, 1e-5f);
    bar->SetScrollPos(0.5f);
    EXPECT_NEAR(offsetY(bar->m_Thumb), 0.0f, 1e-5f);
    // The step is 0.0005. Following it would shift the indicator by the same amount, well over the
    // tolerance of 1e-5, so the check does notice whether the move was ignored.
    bar->SetScrollPos(0.5005f);
    EXPECT_NEAR(offsetY(bar->m_Thumb), 0.0f, 1e-5f) << "moves under a thousandth are ignored";
    // A touch at the top of the free length is position 1 of the area value (0 at its bottom).
    bar->m_TouchNode.m_Value.y = 0.5f;
    EXPECT_NEAR(bar->GetTouchPosFromArea(), 1.0f, 1e-5f);
    bar->m_TouchNode.m_Value.y = 0.0f;
    EXPECT_NEAR(bar->GetTouchPosFromArea(), 0.5f, 1e-5f);
    bar->m_TouchNode.m_Value.y = -3.0f;
    EXPECT_NEAR(bar->GetTouchPosFromArea(), 0.0f, 1e-5f);
}

TEST_F(Indicators, TheScrollBarFollowsItsTargetComingAndGoing) {
    ScrollTarget target;
    auto* bar = make<cMETROScrollBarComponent>("Root.Bar");
    // Activating without a target is allowed: the show clip plays, but the indicator counts as not
    // shown until a target is set.
    bar->Activate();
    EXPECT_FALSE(bar->IsShown()) << "no target";
    EXPECT_EQ(anim(bar->m_Anim)->m_Clip, 0) << "the show clip plays on activation";
    bar->SetTarget(&target);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_TRUE(bar->m_TouchNode.m_Active);
    // Taking the target away hides the indicator and switches off its touch area within the call,
    // without waiting for a frame or a hide clip.
    bar->SetTarget(nullptr);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(visible(bar->m_Thumb));
    EXPECT_FALSE(bar->m_TouchNode.m_Active);
    bar->SetTarget(&target);
    frames(bar, 20);
    EXPECT_FALSE(bar->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "busy until the clip ends";
    bar->Deactivated();
    EXPECT_FALSE(visible(bar->m_Thumb));
}

Qo::PlaneTexture* planeTexture(unsigned char value) {
    auto* texture = new Qo::PlaneTexture();
    // Four pixels of four bytes make the 16 bytes filled below; changing the size or the format
    // means changing that count as well.
    texture->createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1);
    std::fill(texture->pixels, texture->pixels + 16, value);
    Qo::bitmapRepository.add(*texture, true);
    return texture;
}

TEST_F(Indicators, TwoChangesWhileOutPlaysShowOnlyTheSecondAfterIn) {
    // The checks compare texture pointers, so what matters is that these are three separate
    // textures; the fill values only give them different contents.
    cGUIQOTexture first, second, third;
    first.CreateRef(planeTexture(1));
    second.CreateRef(planeTexture(2));
    third.CreateRef(planeTexture(3));
    auto* plane = make<cAnimatedPlaneComponent>("Root.Plane");
    cGUIQOPlaneNode* node = plane->m_Plane.AsPlane();
    ASSERT_NE(node, nullptr);
    // A texture given before activation does not go through the out clip; Activate shows it
    // directly.
    plane->ChangeTexture(&first);
    plane->Activate();
    // The node points at the component's own m_Shown, so a swap only has to change what m_Shown
    // refers to and the node needs no new pointer.
    EXPECT_EQ(node->m_CustomTexture, &plane->m_Shown);
    EXPECT_EQ(plane->m_Shown.GetTexture(), first.GetTexture()) << "shown at once on activation";

    plane->ChangeTexture(&second);
    EXPECT_EQ(plane->m_State, cAnimatedPlaneComponent::State_Out);
    // There is one pending place and the last request wins: the third texture replaces the second
    // while the out clip still plays, and that clip does not start again.
    plane->ChangeTexture(&third);
    EXPECT_EQ(plane->m_Pending.GetTexture(), third.GetTexture());
    std::vector<Qo::Texture*> seen;
    // The limit of 30 frames keeps a component that never gets back to idle from looping forever;
    // the check after the loop then fails instead.
    for (int i = 0; i < 30 && plane->m_State != cAnimatedPlaneComponent::State_Idle; ++i) {
        frames(plane, 1);
        // The texture is recorded after every frame, because a second texture that flashed up
        // between the clips would not be seen in the final state.
        seen.push_back(plane->m_Shown.GetTexture());
    }
    EXPECT_EQ(plane->m_State, cAnimatedPlaneComponent::State_Idle);
    EXPECT_EQ(plane->m_Shown.GetTexture(), third.GetTexture());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), second.GetTexture()), 0) << "the second never shows";
    plane->ChangeTexture(&third);
    EXPECT_EQ(plane->m_State, cAnimatedPlaneComponent::State_Idle) << "the same texture changes nothing";

    // Shutting down empties both texture holders, the shown one and the pending one, so the
    // component keeps neither texture while it is inactive.
    plane->Deactivated();
    EXPECT_EQ(plane->m_Shown.GetTexture(), nullptr);
    EXPECT_EQ(plane->m_Pending.GetTexture(), nullptr);
}

} // namespace
