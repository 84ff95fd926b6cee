// Geometric pad navigation over geometry-only interfaces on a 320x240 display (3.2 x 2.4 GUI
// units): lanes, the strict and relaxed passes, wrapping, ties, groups and the list cap.

#include "KEL_GUI/KELAutoNav.h"

#include "KEL_GUI/KELGUILog.h"
#include "Qo/TransformableKinds.h"
#include "gui/support/NavigationFixtures.h"
#include "gui/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks which widget a pad press moves the focus to, with widgets cut down to a centre, a size
// and a scale. A test places widgets, collects candidates with List, calls DoNavigation on the
// focused widget and compares the result by node name, "none" standing for null. The group tests
// also read the inner layout, because a move between members returns the group itself and shows up
// as a changed inner focus. Directions are unit vectors with y pointing up, so down is (0, -1).
const Qo::Vector2_float kDown{0.0f, -1.0f};
const Qo::Vector2_float kUp{0.0f, 1.0f};
const Qo::Vector2_float kRight{1.0f, 0.0f};
const Qo::Vector2_float kLeft{-1.0f, 0.0f};

// A widget reduced to its rectangle: centre, size and a uniform scale.
class GeometryNav : public cKELAutoNavInterfaceBase {
public:
    qotest::TestNavNode node;
    float x, y, w, h, scale;

    GeometryNav(std::string name, std::vector<std::string>* log, float x_, float y_, float w_, float h_,
                float scale_ = 1.0f)
        : node(std::move(name), log), x(x_), y(y_), w(w_), h(h_), scale(scale_) {}

    GUI::cGUINavigationNode* GetNavNode() override { return &node; }
    // The layout is stored in the node, so the group tests can read back which layout a member was
    // given.
    void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override { node.m_Layout = layout; }
    Qo::Matrix_float GetWorldMatrix() override {
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        // The scale goes into the matrix alone and GetSize stays unscaled, so navigation has to
        // combine the two to get the extent on screen.
        m(0, 0) = scale;
        m(1, 1) = scale;
        m.setTranslation(Qo::Vector3_float{x, y, 0.0f});
        return m;
    }
    Qo::Vector2_float GetSize() override { return Qo::Vector2_float{w, h}; }
};

class AutoNav : public ::testing::Test {
protected:
    qotest::GUIScope scope{new qotest::RecordingHost, false};
    // Declared before widgets because their nodes hold a pointer to it: members are destroyed in
    // reverse order, so the log outlives the nodes.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<GeometryNav>> widgets;

    // The fixture owns the widget and the caller gets a bare pointer. It stays valid when the
    // vector grows, because growth moves the unique_ptrs and not the widgets behind them.
    GeometryNav* Widget(const char* name, float x, float y, float w = 0.4f, float h = 0.4f) {
        widgets.push_back(std::make_unique<GeometryNav>(name, &log, x, y, w, h));
        return widgets.back().get();
    }
    static cKELAutoNavCandidates List(std::initializer_list<cKELAutoNavInterfaceBase*> items) {
        cKELAutoNavCandidates list;
        // The order in the braces becomes the candidate order, which the tie cases depend on.
        for (cKELAutoNavInterfaceBase* item : items)
            item->AddTo(list);
        return list;
    }
    static std::string Name(GUI::cGUINavigationNode* node) {
        // The downcast needs a node built as TestNavNode, as the widgets in these tests do.
        return node ? static_cast<qotest::TestNavNode*>(node)->name : std::string("none");
    }
    static std::string Name(cKELAutoNavInterfaceBase* item) {
        return item ? Name(item->GetNavNode()) : std::string("none");
    }
};

TEST_F(AutoNav, DownFromTheLeftButtonTakesTheOffsetOneBelowByTheRelaxedPass) {
    // right stands level with left and cannot be a target downwards. below is 1.2 to the side,
    // outside the lane, so the strict call (third argument true) finds nothing and the relaxed one
    // finds it.
    GeometryNav* left = Widget("left", 0.0f, 0.0f, 1.0f, 0.4f);
    GeometryNav* right = Widget("right", 1.5f, 0.0f, 1.0f, 0.4f);
    GeometryNav* below = Widget("below", 1.2f, -1.0f);
    cKELAutoNavCandidates list = List({right, below});
    EXPECT_EQ(Name(left->DoNavigation(list, kDown, true, true)), "none");
    EXPECT_EQ(Name(left->DoNavigation(list, kDown, false, true)), "below");
    EXPECT_EQ(Name(left->DoNavigation(list, kDown)), "below");
    // A candidate in the lane wins the strict pass even when farther away.
    GeometryNav* inLane = Widget("inLane", 0.1f, -1.6f);
    EXPECT_EQ(Name(left->DoNavigation(List({right, below, inLane}), kDown)), "inLane");
}

TEST_F(AutoNav, WrapsToTheFarthestCandidateBehindUnlessTheWrapFlagIsSet) {
    GeometryNav* a = Widget("a", 0.0f, 0.0f);
    GeometryNav* b = Widget("b", 1.0f, 0.0f);
    GeometryNav* c = Widget("c", 2.0f, 0.0f);
    // Nothing lies to the right of c at x = 2, so the search wraps to the far end: a is 2.0
    // behind, b 1.0. The next call swaps the list to show that the order plays no part.
    EXPECT_EQ(Name(c->DoNavigation(List({a, b}), kRight)), "a");
    EXPECT_EQ(Name(c->DoNavigation(List({b, a}), kRight)), "a");
    // A candidate ahead beats any wrapped one.
    EXPECT_EQ(Name(b->DoNavigation(List({a, c}), kRight)), "c");
    // A false fourth argument forbids the wrap for this call; the flag set next forbids it for the
    // widget on the horizontal axis.
    EXPECT_EQ(Name(c->DoNavigation(List({a, b}), kRight, true, false)), "none");
    c->m_OuterSearchHorizontal = true;
    EXPECT_EQ(Name(c->DoNavigation(List({a, b}), kRight)), "none");
    // The other axis still wraps.
    GeometryNav* top = Widget("top", 2.0f, 1.0f);
    // top lies above c, so for a press down it is behind and is reached by wrapping.
    EXPECT_EQ(Name(c->DoNavigation(List({top}), kDown)), "top");
    c->m_OuterSearchVertical = true;
    EXPECT_EQ(Name(c->DoNavigation(List({top}), kDown)), "none");
}

TEST_F(AutoNav, LevelCandidatesAndThoseInsideTheHalfExtentAreNeverChosen) {
    // With a size of 1.0 the half extent is 1 / 2.1, about 0.476, so offsets of 0.3 and 0.47 fall
    // inside it. The cases at x = 1.0 fail for another reason: 0.00005 or 0.00009 along the
    // pressed axis still counts as level.
    GeometryNav* origin = Widget("origin", 0.0f, 0.0f, 1.0f, 1.0f);
    struct Case {
        float x, y;
        Qo::Vector2_float direction;
    } cases[] = {
        {1.0f, 0.0f, kDown},  {1.0f, 0.00005f, kUp}, {0.0f, -0.3f, kDown},
        {0.3f, 0.0f, kRight}, {-0.47f, 0.0f, kLeft}, {1.0f, -0.00009f, kDown},
    };
    for (const Case& k : cases) {
        GeometryNav* candidate = Widget("candidate", k.x, k.y);
        EXPECT_EQ(Name(origin->DoNavigation(List({candidate}), k.direction)), "none") << k.x << "," << k.y;
    }
    // The half extent follows the world scale: at scale 0.5 the same candidate is outside it.
    GeometryNav* small = Widget("small", 0.0f, 0.0f, 1.0f, 1.0f);
    // The half extent shrinks to 0.5 / 2.1, about 0.238, and a candidate 0.3 below now lies beyond
    // it.
    small->scale = 0.5f;
    EXPECT_EQ(Name(small->DoNavigation(List({Widget("near", 0.0f, -0.3f)}), kDown)), "near");
}

TEST_F(AutoNav, WithinATenthTheSmallerCrossDistanceWinsAndTheLaterOnEqualDistance) {
    // The scores quoted in the cases are the display height less the distance down: 2.4 - 1.0 =
    // 1.4 and 2.4 - 1.05 = 1.35.
    GeometryNav* origin = Widget("origin", 0.0f, 0.0f, 2.0f, 0.4f);
    struct Case {
        float x1, y1, x2, y2;
        // The expected winner for the list {one, two}; the next field is for {two, one}. The two
        // differ just in the full tie, where the item listed last wins.
        const char* winnerFirstOrder;
        const char* winnerSecondOrder;
    } cases[] = {
        // Scores 1.4 and 1.35: the nearer lane wins although it scores lower.
        {0.5f, -1.0f, -0.2f, -1.05f, "two", "two"},
        // Same score and cross distance: the later one.
        {0.3f, -1.0f, -0.3f, -1.0f, "two", "one"},
        // Scores 1.4 and 1.1: the higher score wins despite its cross distance.
        {0.5f, -1.0f, -0.1f, -1.3f, "one", "one"},
    };
    for (const Case& k : cases) {
        GeometryNav* one = Widget("one", k.x1, k.y1);
        GeometryNav* two = Widget("two", k.x2, k.y2);
        EXPECT_EQ(Name(origin->DoNavigation(List({one, two}), kDown)), k.winnerFirstOrder) << k.x2;
        EXPECT_EQ(Name(origin->DoNavigation(List({two, one}), kDown)), k.winnerSecondOrder) << k.x2;
    }
}

// An artificial group over a column of two members; its rectangle covers both.
class AutoNavGroup : public AutoNav {
protected:
    // Two levels of focus: inner tracks which member is focused, outer is the layout the group's
    // own node belongs to.
    GUI::cGUINavigationLayout inner;
    GUI::cGUINavigationLayout outer;
    qotest::TestNavNode groupNode{"group", &log};
    Qo::Fp::Transformable_MaxRectangle rectangle;
    cKELArtificalAutoNavGroupNode group;
    GeometryNav* first = Widget("first", 0.0f, 0.0f, 1.0f, 0.4f);
    GeometryNav* second = Widget("second", 0.0f, -1.0f, 1.0f, 0.4f);

    AutoNavGroup() {
        // Height comes first in values. Centred on y = -0.5, a height of 1.6 spans -1.3 to 0.3 and
        // so covers first (-0.2 to 0.2) and second (-1.2 to -0.8).
        rectangle.values[0] = 1.6f; // height
        rectangle.values[1] = 1.2f; // width
        rectangle.local.setTranslation(Qo::Vector3_float{0.0f, -0.5f, 0.0f});
        // The local transform was written directly, so the world matrix is marked stale to be
        // worked out again from it.
        rectangle.dirtyFlags |= Qo::Fp::Space::dirtyWorldMatrix;
        inner.Enable();
        outer.Enable();
        Qo::DynamicArray<cKELAutoNavInterfaceBase*> members;
        members.add(first);
        members.add(second);
        group.Setup(&inner, &groupNode, &rectangle, members);
        group.SetNavigationLayout(&outer);
    }
    // Names what GetSubNodes adds, in list order; with all false the member holding the inner
    // focus is left out.
    std::vector<std::string> SubNodes(bool all) {
        cKELAutoNavCandidates list;
        group.GetSubNodes(list, all);
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(Name(list[i]));
        return names;
    }
};

TEST_F(AutoNavGroup, SetupTiesTheMembersToTheInnerLayoutAndTheGeometryIsTheRectangles) {
    EXPECT_EQ(groupNode.m_Layout, &outer);
    EXPECT_EQ(first->node.m_Layout, &inner);
    EXPECT_EQ(second->node.m_Layout, &inner);
    EXPECT_TRUE(group.IsGroup());
    EXPECT_FLOAT_EQ(group.GetWorldMatrix().getTranslation().y, -0.5f);
    EXPECT_FLOAT_EQ(group.GetSize().x, 1.2f);
    EXPECT_FLOAT_EQ(group.GetSize().y, 1.6f);
    cKELAutoNavCandidates list;
    group.AddTo(list);
    // The group enters a list as one candidate; its members are not spread out into it.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list[0], &group);
    // A new setup detaches the old node from its layout.
    qotest::TestNavNode other{"other", &log};
    // Layout, rectangle and members are the same as before, so the null layout on groupNode comes
    // from its replacement as the group's node.
    group.Setup(&inner, &other, &rectangle, group.m_Members);
    EXPECT_EQ(groupNode.m_Layout, nullptr);
}

TEST_F(AutoNavGroup, SubNodesLeaveOutTheInnerFocusUnlessAllAreAsked) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SubNodes(false), (V{"first", "second"}));
    EXPECT_EQ(group.GetFocused(kDown), nullptr);
    inner.SetFocused(&first->node);
    EXPECT_EQ(SubNodes(false), (V{"second"}));
    EXPECT_EQ(SubNodes(true), (V{"first", "second"}));
    EXPECT_EQ(group.GetFocused(kDown), first);
}

TEST_F(AutoNavGroup, InsideTheNextMemberWinsUnlessAnOuterWidgetScoresHigher) {
    GeometryNav* far = Widget("far", 0.0f, -2.0f);
    inner.SetFocused(&first->node);
    // Down: the sibling in the lane; the outer focus stays on the group.
    EXPECT_EQ(Name(group.DoNavigation(List({far}), kDown)), "group");
    // The returned group says just that the move stayed inside; the real target is read from
    // inner. From first, second is 1.0 down and far 2.0.
    EXPECT_EQ(inner.GetFocusedNode(), &second->node);
    // Down again: no sibling ahead (no inner wrap past the outer one), the outer widget wins.
    EXPECT_EQ(Name(group.DoNavigation(List({far}), kDown)), "far");
    EXPECT_EQ(inner.GetFocusedNode(), &second->node);

    // An outer widget nearer than the sibling scores higher and leaves the group.
    inner.SetFocused(&first->node);
    // near lies exactly on the group's centre, which would be level if measured from the
    // rectangle. It wins because the distance runs from the focused member: 0.5 from first scores
    // 1.9, against 1.4 for second.
    GeometryNav* near = Widget("near", 0.0f, -0.5f);
    EXPECT_EQ(Name(group.DoNavigation(List({near, far}), kDown)), "near");
    EXPECT_EQ(inner.GetFocusedNode(), &first->node);
}

TEST_F(AutoNavGroup, InnerWrapFollowsTheFlags) {
    inner.SetFocused(&second->node);
    // Down from the last member with nothing outside: wraps inside to the first.
    EXPECT_EQ(Name(group.DoNavigation(List({}), kDown)), "group");
    EXPECT_EQ(inner.GetFocusedNode(), &first->node);
    // Each flag is tried with the other one clear, and each is enough to stop the inner wrap.
    group.m_InnerSearchVertical = true;
    inner.SetFocused(&second->node);
    EXPECT_EQ(Name(group.DoNavigation(List({}), kDown)), "none");
    group.m_InnerSearchVertical = false;
    group.m_OuterSearchVertical = true;
    EXPECT_EQ(Name(group.DoNavigation(List({}), kDown)), "none");
    EXPECT_EQ(inner.GetFocusedNode(), &second->node);
}

TEST_F(AutoNavGroup, EnteredFromOutsideTheInnerFocusIsTheOriginsPick) {
    // Level with second at y = -1, so second has a cross distance of 0 and first one of 1.0.
    GeometryNav* origin = Widget("origin", 2.0f, -1.0f);
    EXPECT_EQ(Name(origin->DoNavigation(List({&group}), kLeft)), "group");
    EXPECT_EQ(inner.GetFocusedNode(), &second->node);
    // At y = 0.1 first is 0.1 off the line and second 1.1, so the inner focus changes to first
    // although the entry before left it on second.
    GeometryNav* high = Widget("high", 2.0f, 0.1f);
    EXPECT_EQ(Name(high->DoNavigation(List({&group}), kLeft)), "group");
    EXPECT_EQ(inner.GetFocusedNode(), &first->node);
    // Without an inner focus the group scores like a plain widget.
    inner.SetFocused(nullptr);
    EXPECT_EQ(Name(group.DoNavigation(List({origin}), kRight)), "origin");
}

class RecordingOutput : public Qo::LogOutput {
public:
    std::vector<std::string> lines;
    // The text is copied by its length, so a line needs no terminator and outlives the message.
    void onMessage(const Qo::LogMessage& m) override { lines.emplace_back(m.text, size_t(m.length)); }
};

TEST_F(AutoNav, CandidateListsStopAt256WithOneLogLine) {
    RecordingOutput output;
    log_kelgui.addOutput(output);
    GeometryNav* origin = Widget("origin", 0.0f, 0.0f);
    cKELAutoNavCandidates list;
    // The same pointer 256 times over: the list accepts duplicates, so one widget is enough to
    // fill it.
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(list.Add(origin));
    GeometryNav* last = Widget("last", 0.0f, -1.0f);
    EXPECT_FALSE(list.Add(last));
    // A second refused entry, this time by a path that returns no result; the log still gets one
    // line for both.
    last->AddTo(list);
    // The output is a local registered with a global log, so it is removed before the ASSERT
    // below, which can leave the test early.
    log_kelgui.removeOutput(output);
    EXPECT_EQ(list.GetCount(), 256);
    ASSERT_EQ(output.lines.size(), 1u);
    EXPECT_NE(output.lines[0].find("256"), std::string::npos) << output.lines[0];
}

// A widget as the template sees it: a navigation node and a rectangle placed by its matrix.
struct RectWidget {
    // The template finds the node by this member name and the rectangle through
    // GetAutoNavRectangle, so a widget type has to offer both.
    qotest::TestNavNode m_NavNode;
    Qo::Fp::Transformable_MaxRectangle rectangle;
    bool hasRectangle = true;

    RectWidget(const char* name, std::vector<std::string>* log, float x, float y, float w, float h,
               float scale = 1.0f)
        : m_NavNode(name, log) {
        rectangle.values[0] = h;
        rectangle.values[1] = w;
        rectangle.local.setScale(scale, scale, scale);
        rectangle.local.setTranslation(Qo::Vector3_float{x, y, 0.0f});
        rectangle.dirtyFlags |= Qo::Fp::Space::dirtyWorldMatrix;
    }
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const {
        return hasRectangle ? &rectangle : nullptr;
    }
};

TEST_F(AutoNav, AWidgetsInterfaceScoresByItsRectangleAndWorldScale) {
    RectWidget origin("origin", &log, 0.0f, 0.0f, 1.0f, 1.0f);
    RectWidget near("near", &log, 0.0f, -0.4f, 0.4f, 0.4f);
    tKELAutoNavInterface<RectWidget> originNav(&origin);
    tKELAutoNavInterface<RectWidget> nearNav(&near);
    EXPECT_EQ(originNav.GetNavNode(), &origin.m_NavNode);
    GUI::cGUINavigationLayout layout;
    originNav.SetNavigationLayout(&layout);
    EXPECT_EQ(origin.m_NavNode.m_Layout, &layout);
    // 0.4 below is inside the origin's half extent (1 / 2.1) until the origin is scaled down.
    EXPECT_EQ(Name(originNav.DoNavigation(List({&nearNav}), kDown)), "none");
    RectWidget small("small", &log, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    tKELAutoNavInterface<RectWidget> smallNav(&small);
    EXPECT_FLOAT_EQ(smallNav.GetWorldMatrix()(0, 0), 0.5f);
    EXPECT_EQ(Name(smallNav.DoNavigation(List({&nearNav}), kDown)), "near");
    // Without its rectangle a widget has no size and sits at the origin.
    near.hasRectangle = false;
    EXPECT_FLOAT_EQ(nearNav.GetSize().x, 0.0f);
    EXPECT_FLOAT_EQ(nearNav.GetWorldMatrix().getTranslation().y, 0.0f);
    tKELAutoNavInterface<RectWidget> unbound;
    EXPECT_EQ(unbound.GetNavNode(), nullptr);
}

TEST(AutoNavPlain, APlainInterfaceIsNoGroupAndHasNoMembers) {
    // The base class works by itself: no node, no members, and all four flags false, which leaves
    // wrapping allowed.
    cKELAutoNavInterfaceBase plain;
    EXPECT_FALSE(plain.IsGroup());
    cKELAutoNavCandidates list;
    plain.GetSubNodes(list, true);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(plain.GetNavNode(), nullptr);
    EXPECT_FALSE(plain.m_OuterSearchHorizontal || plain.m_OuterSearchVertical ||
                 plain.m_InnerSearchHorizontal || plain.m_InnerSearchVertical);
}

} // namespace
