// The drag scroller: position checks with and without wrap, ranges, drags in items, release
// speeds, locking.

#include "GUI/TouchScroller.h"

#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace qotest;

// Positions count from 1. Without wrap they are held in [1, range]; with wrap they are brought
// into [1, range + 1), so for range 5 the value 5.5 lies between the last item and the first, and
// 23.5 drops by four turns to 3.5. A wrapping range of 0 leaves the position alone, and a NaN
// becomes 1.
TEST(TouchScrollerPositions, CheckSelectorPosClampsOrWraps) {
    struct {
        bool wrap;
        float pos;
        int range;
        float expected;
    } const cases[] = {
        {false, 0.5f, 5, 1.0f},   {false, 5.7f, 5, 5.0f},
        {false, 3.25f, 5, 3.25f}, {false, -2.0f, 5, 1.0f},
        {true, 0.5f, 5, 5.5f},    {true, 6.2f, 5, 1.2f},
        {true, 3.25f, 5, 3.25f},  {true, 1.0f, 5, 1.0f},
        {true, -3.5f, 5, 1.5f},   {true, 23.5f, 5, 3.5f},
        {true, 2.5f, 0, 2.5f},    {true, std::numeric_limits<float>::quiet_NaN(), 5, 1.0f},
    };
    for (const auto& c : cases) {
        cTouchScroller s;
        cTouchScroller::sDescriptor d;
        d.m_Wrap = c.wrap;
        s.Init(d);
        float pos = c.pos;
        s.CheckSelectorPos(pos, c.range);
        EXPECT_NEAR(pos, c.expected, 1e-5) << c.wrap << " " << c.pos << " " << c.range;
    }
}

// Only x exceeds its new range, so 4 drops to 3 while y keeps its fraction at 4.5.
TEST(TouchScrollerPositions, AShrunkRangeLowersThatAxisOnly) {
    cTouchScroller s;
    s.SetRange(5, 5);
    s.SetScrollPosition(4.0f, 4.5f);
    s.SetRange(3, 5);
    EXPECT_EQ(s.m_ScrollX, 3.0f);
    EXPECT_EQ(s.m_ScrollY, 4.5f);
}

// A 4 x 2 touch area node.
class TouchScroller : public MovieFixture {
protected:
    // The model and its cfg must be written before the movie loads them, and the area node must be
    // set before Init gets its address. Each test then starts unlocked at position 5 of 10 on both
    // axes, with room to move either way.
    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription model;
        model.root.children = {guiRectangle("Pad", 4, 2)};
        write("pad.qom", buildGuiModel(model));
        write("pad.cfg", std::string("Root = { Class = cGUIQOModelNode\n File = pad.qom\n"
                                     "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Pad } }\n"));
        movie = load("pad.cfg");
        movie->Show();
        area.Set(movie, Qo::PureString("Root.Area"));
        cTouchScroller::sDescriptor d;
        d.m_AreaNode = &area;
        d.m_Filter = cGUITouchAreaBase::Filter_Any;
        scroller.Init(d);
        scroller.Unlock();
        // Rows come first, then columns: the height 2 / 2 and the width 4 / 4 both give 1.
        scroller.SetupItemSize(2, 4); // items of 1 x 1
        scroller.SetRange(10, 10);
        scroller.SetScrollPosition(5.0f, 5.0f);
    }
    // The touch area has a node owner of its own besides the fixture's, so both are cleared before
    // the movie reference is dropped and the base fixture is torn down.
    void TearDown() override {
        movie->Hide();
        scroller.m_TouchArea.m_AreaNode.Invalidate();
        area.Invalidate();
        movie = Qo::SharedPointer<cGUIQOMovie>();
        MovieFixture::TearDown();
    }
    // Fakes a touch by writing the ID and position straight into the touch area, in fractions of
    // the area's size; Process then reads them as the current finger.
    void finger(float x, float y) {
        scroller.m_TouchArea.m_TouchID = 1;
        scroller.m_TouchArea.m_Value = Qo::Point2_float{x, y};
    }

    Qo::SharedPointer<cGUIQOMovie> movie;
    cGUIQOMovieNodeOwner area;
    cTouchScroller scroller;
};

// The first Process with a finger down starts the drag and leaves the position as it was; later
// ones move it by the finger's travel.
TEST_F(TouchScroller, ADragMovesNothingOnItsFirstFrameThenFollowsTheFinger) {
    EXPECT_EQ(scroller.m_ItemWidth, 1.0f);
    EXPECT_EQ(scroller.m_ItemHeight, 1.0f);
    finger(0.1f, 0.1f);
    scroller.Process(1.0f / 60.0f);
    EXPECT_EQ(scroller.m_DragState, 1);
    EXPECT_EQ(scroller.m_ScrollX, 5.0f);
    EXPECT_EQ(scroller.m_ScrollY, 5.0f);
    // Travel is scaled by the area and divided by the item size: x goes 0.25 * 4 = 1 item and
    // lowers the position to 4, y goes 0.5 * 2 = 1 item and raises it to 6.
    finger(0.35f, 0.6f); // right by one item, up by one item
    scroller.Process(1.0f / 60.0f);
    EXPECT_NEAR(scroller.m_ScrollX, 4.0f, 1e-5);
    EXPECT_NEAR(scroller.m_ScrollY, 6.0f, 1e-5);
    finger(5.0f, 0.6f); // far right: held at the first item
    scroller.Process(1.0f / 60.0f);
    EXPECT_EQ(scroller.m_ScrollX, 1.0f);
    scroller.m_TouchArea.InvalidateTouch();
    scroller.Process(1.0f / 60.0f);
    EXPECT_EQ(scroller.m_DragState, 0);
}

TEST_F(TouchScroller, SpeedsAreThirtyThreeTimesAreaTimesDelta) {
    scroller.m_TouchArea.m_Delta = Qo::Point2_float{0.1f, -0.2f};
    // 33 * 4 * 0.1 = 13.2 for x, and 33 * 2 * -0.2 = -13.2 for y.
    EXPECT_NEAR(scroller.GetXScrollSpeed(), 13.2f, 1e-4);
    EXPECT_NEAR(scroller.GetYScrollSpeed(), -13.2f, 1e-4);
}

TEST_F(TouchScroller, LockDropsTheTouchAndUnlockInitialisesWithTheRelativeValue) {
    EXPECT_FALSE(scroller.m_Locked);
    EXPECT_TRUE(scroller.m_TouchArea.m_Active);
    finger(0.2f, 0.2f);
    scroller.Lock();
    EXPECT_TRUE(scroller.m_Locked);
    EXPECT_FALSE(scroller.m_TouchArea.IsProcessing());
    EXPECT_FALSE(scroller.m_TouchArea.m_Active);
    // Set to another type while locked, so that the check after Unlock proves the relative type
    // was written again and not just left over.
    scroller.m_TouchArea.m_Type = cGUITouchAreaBase::Type_AbsoluteUnits;
    scroller.Unlock();
    EXPECT_EQ(scroller.m_TouchArea.m_Type, cGUITouchAreaBase::Type_Relative);
    EXPECT_TRUE(scroller.m_TouchArea.m_Active);
    EXPECT_EQ(scroller.m_TouchArea.m_AreaNode.m_Node, area.m_Node);
}

} // namespace
