// Touch areas driven through the GUI root by scripted drags over a 2 x 1 area node: the value
// types and filters, moved and the delta, the decay of a resting drag, the end of a drag that
// leaves the rectangle with and without capture; the plane test, and the pixel rectangle of the
// simple area.

#include "GUI/GUITouchArea.h"

#include "gui/support/InputFixtures.h"
#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// The 2 x 1 area is centred on pixel (160, 120) at 100 pixels a unit with y pointing up, so it
// covers pixels 60 to 260 across and 70 to 170 down. The expected values of the tests follow from
// this: pixel (100, 135) is (-0.6, -0.15).
class TouchArea : public TouchRig {
protected:
    cLoggingTouchArea area;

    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription model;
        model.root.children = {guiRectangle("Area", 2, 1).at(0, 0, -5)};
        write("area.qom", buildGuiModel(model));
        write("area.cfg", "Root = { Class = cGUIQOModelNode\n File = area.qom\n"
                          "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Area } }\n");
        build({{"A", "area.cfg"}});
        area.calls = &log;
    }
    // The area is deactivated first, while the screen whose touch handler it was added to still
    // exists.
    void TearDown() override {
        area.Deactivate();
        TouchRig::TearDown();
    }
    // Takes plain integers so that the table of the drag test can loop over filters and types.
    // Capture is set before the area joins the handler and is activated, so it holds from the
    // first touch.
    void bind(int filter, int type, bool capture = false) {
        area.Init(screen("A")->m_Movie, node("A", "Root.Area"), cGUITouchAreaBase::eFilters(filter),
                  cGUITouchAreaBase::eTypes(type));
        area.m_Capture = capture;
        area.AddTo(&screen("A")->m_TouchHandler);
        area.Activate();
    }
};

struct Sample {
    float x, y;
};

void expectNear(const Qo::Point2_float& actual, Sample expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// A scroll is decided on the first move (a still report) and reports from the second on.
// Pixels (100, 135), (120, 135), (140, 135) are (-0.6, -0.15), (-0.4, -0.15), (-0.2, -0.15) on
// the area; (160, 105), (160, 135), (160, 165) are (0, 0.15), (0, -0.15), (0, -0.45).
const char* const horizontalDrag = "1 touch 1 down 0.3125 0.5625\n"
                                   "2 touch 1 move 0.34375 0.5625\n"
                                   "3 touch 1 move 0.375 0.5625\n"
                                   "4 touch 1 move 0.4375 0.5625\n"
                                   "6 touch 1 up 0.4375 0.5625\n";
// The fractions are of 320 x 240: y 0.4375, 0.5, 0.5625 and 0.6875 are pixels 105, 120, 135 and
// 165. The move to 120 only decides the scroll, which is why no expected value belongs to it.
// Frame 5 has no event and gives the resting finger its still report before the lift at frame 6.
const char* const verticalDrag = "1 touch 1 down 0.5 0.4375\n"
                                 "2 touch 1 move 0.5 0.5\n"
                                 "3 touch 1 move 0.5 0.5625\n"
                                 "4 touch 1 move 0.5 0.6875\n"
                                 "6 touch 1 up 0.5 0.6875\n";

TEST_F(TouchArea, ValueTypesAndFiltersFollowAScriptedDragFrameByFrame) {
    struct Row {
        int type, filter;
        bool vertical;
        Sample start, first, second; // values after the down and the two moves
        bool moves;                  // the filter accepts the drag's reports
    };
    // Types 0 and 2 start at 0 and give the distance dragged, type 0 as a fraction of the
    // rectangle and type 2 in units: 20 pixels are 0.2 units, or 0.1 of the width 2. Types 1 and 3
    // give the position, as a fraction from one corner, (-0.6 + 1) / 2 = 0.2 and -0.15 + 0.5 =
    // 0.35, or in units from the centre. Filter 1 accepts only horizontal drags, filter 2 only
    // vertical ones and 0 both.
    const Row rows[] = {
        {0, 0, false, {0, 0}, {0.1f, 0}, {0.2f, 0}, true},
        {1, 0, false, {0.2f, 0.35f}, {0.3f, 0.35f}, {0.4f, 0.35f}, true},
        {2, 0, false, {0, 0}, {0.2f, 0}, {0.4f, 0}, true},
        {3, 0, false, {-0.6f, -0.15f}, {-0.4f, -0.15f}, {-0.2f, -0.15f}, true},
        {0, 1, false, {0, 0}, {0.1f, 0}, {0.2f, 0}, true},
        {0, 2, false, {0, 0}, {0, 0}, {0, 0}, false},
        {2, 1, true, {0, 0}, {0, 0}, {0, 0}, false},
        {2, 2, true, {0, 0}, {0, -0.3f}, {0, -0.6f}, true},
        {3, 0, true, {0, 0.15f}, {0, -0.15f}, {0, -0.45f}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("type " + std::to_string(row.type) + " filter " + std::to_string(row.filter) +
                     (row.vertical ? " vertical" : " horizontal"));
        // The one area serves every row, so it is deactivated and the handler list emptied before
        // bind adds it again; otherwise the list would hold it twice.
        area.Deactivate();
        screen("A")->m_TouchHandler.m_Handlers.removeAll();
        bind(row.filter, row.type);
        script(row.vertical ? verticalDrag : horizontalDrag);

        // Frame 1 is the touch going down and frame 2 the move that decides the scroll, so the
        // value still stands at its start and nothing has moved.
        runner->run(2);
        ASSERT_TRUE(area.IsProcessing());
        expectNear(area.m_Value, row.start, "start");
        EXPECT_FALSE(area.m_Moved);
        runner->step();
        expectNear(area.m_Value, row.first, "first move");
        EXPECT_EQ(area.m_Moved, row.moves) << "the first accepted update sets moved";
        runner->step();
        expectNear(area.m_Value, row.second, "second move");
        // The delta is the change made by the last update, not the distance from the start of the
        // drag.
        const Sample delta{row.second.x - row.first.x, row.second.y - row.first.y};
        expectNear(area.m_Delta, delta, "delta of the last update");

        // A still report keeps the value and multiplies the delta by 0.3, so a delta of 0.1
        // becomes 0.03.
        runner->step(); // the finger rests: a still report
        expectNear(area.m_Value, row.second, "resting");
        if (row.moves)
            expectNear(area.m_Delta, Sample{delta.x * 0.3f, delta.y * 0.3f}, "decayed delta");
        runner->step(); // the scroll ends
        EXPECT_FALSE(area.IsProcessing());
        expectNear(area.m_Value, Sample{0, 0}, "after the end");
    }
}

TEST_F(TouchArea, AFingerRestingOnTheAreaNeverSetsMovedAndAStillReportDecaysOnlyAfterAMove) {
    bind(0, 2);
    script("1 touch 1 down 0.5 0.5\n20 touch 1 up 0.5 0.5\n");
    // Stops one frame before the lift, while the touch is still being processed.
    runner->run(19);
    EXPECT_TRUE(area.IsProcessing());
    EXPECT_FALSE(area.m_Moved);

    // The still report is handed to the area directly, so the delta and the moved flag can be set
    // by hand before each call.
    GUI::sGestureData still = gestureAt(160, 120, GUI::Gesture_Still);
    area.m_Delta = Qo::Point2_float{0.5f, 2e-5f};
    area.OnGesture(still);
    expectNear(area.m_Delta, Sample{0.5f, 2e-5f}, "not moved: untouched");
    area.m_Moved = true;
    // The decay gives 0.5 * 0.3 = 0.15 for x, while y lies on the limit and is cut to exactly 0.
    area.m_Delta = Qo::Point2_float{0.5f, 1e-5f};
    area.OnGesture(still);
    EXPECT_FLOAT_EQ(area.m_Delta.x, 0.15f);
    EXPECT_EQ(area.m_Delta.y, 0.0f) << "a component at 1e-5 or below becomes 0";
}

TEST_F(TouchArea, AbsoluteValuesClampOnUpdatesButNotAtTheStart) {
    bind(0, 1);
    area.m_TrackedTouch = 1; // as captured
    // x = 1.2 lies beyond the rectangle but on its plane.
    area.StartTouch(gestureAt(280, 120));
    ASSERT_TRUE(area.IsProcessing());
    // Pixel 280 is 1.2 units from the centre, and (1.2 + 1) / 2 = 1.1, so the start value goes
    // past the 0 to 1 range of this type.
    EXPECT_NEAR(area.m_Value.x, 1.1f, 1e-4f);
    // Pixel 290 would give (1.3 + 1) / 2 = 1.15, which the update limits to 1. The y of 120 is the
    // middle of the rectangle, hence 0.5.
    GUI::sGestureData move = gestureAt(290, 120, GUI::Gesture_Move);
    area.UpdateTouch(move);
    EXPECT_FLOAT_EQ(area.m_Value.x, 1.0f);
    EXPECT_NEAR(area.m_Value.y, 0.5f, 1e-4f);
    // UpdateTouch marks the gesture it was given as consumed, so the flag is read from the
    // caller's own object after the call.
    EXPECT_NE(move.flags & GUI::GestureFlag_Consumed, 0u);
}

// Pixels (220, 120), (240, 120), (280, 120), (300, 120): x 0.6, 0.8, then 1.2 and 1.4, off
// the rectangle.
const char* const leavingDrag = "1 touch 1 down 0.6875 0.5\n"
                                "2 touch 1 move 0.71875 0.5\n"
                                "3 touch 1 move 0.75 0.5\n"
                                "4 touch 1 move 0.875 0.5\n"
                                "5 touch 1 move 0.9375 0.5\n"
                                "7 touch 1 up 0.9375 0.5\n";

TEST_F(TouchArea, WithoutCaptureADragLeavingTheRectangleEndsTheNextFrame) {
    bind(0, 3);
    script(leavingDrag);
    // The rectangle ends at pixel 260. Frame 4 moves to 280, off it, but the area still takes that
    // report and follows it on the plane; the loss of the touch shows one frame later.
    runner->run(4);
    ASSERT_TRUE(area.IsProcessing());
    EXPECT_NEAR(area.m_Value.x, 1.2f, 1e-4f) << "the plane still meets the last report";
    // Cleared here so that a leave line found below can only come from frame 5.
    log.clear();
    runner->step();
    EXPECT_FALSE(area.IsProcessing()) << "the handler lost the touch";
    EXPECT_EQ(area.m_Value.x, 0.0f);
    EXPECT_EQ(area.m_Value.y, 0.0f);
    EXPECT_NE(std::find(log.begin(), log.end(), "area leave 1"), log.end());
}

TEST_F(TouchArea, WithCaptureADragOwnsItsTouchAndFollowsThePlaneUntilItEnds) {
    bind(0, 3, true);
    // Writes to the same log as the area and is added after it, so it comes later in the handler
    // list and would record the touch if the area let it through.
    RecordingTouchHandler behind("behind", &log);
    behind.AddTo(&screen("A")->m_TouchHandler);
    behind.Activate();
    script(leavingDrag);
    // The first accepted update comes in frame 3 and sets moved. From then on the area has the
    // touch to itself, so the log is cleared only after this frame.
    runner->run(3);
    ASSERT_TRUE(area.m_Moved);
    log.clear();
    runner->run(2);
    EXPECT_TRUE(area.IsProcessing());
    EXPECT_NEAR(area.m_Value.x, 1.4f, 1e-4f) << "off the rectangle, on its plane";
    std::vector<std::string> heard;
    // The screen logs its own update line each frame; those are left out so that only what
    // concerns the touch remains.
    for (const std::string& line : log)
        if (line != "A update")
            heard.push_back(line);
    EXPECT_EQ(heard, (std::vector<std::string>{})) << "nobody else hears of the touch";
    runner->run(2);
    EXPECT_FALSE(area.IsProcessing());
    behind.Deactivate();
}

// The result is the fraction t along the segment at which it meets the plane, or 2 when there is
// no hit between 0 and 1. For the first row t is (-5 + 1) / -8 = 0.5. Behind the start it would be
// 1 / -2 = -0.5, and in the last row about 364000, both reported as 2. A direction whose part
// along the normal is below the 1e-5 passed in counts as parallel, before any division.
TEST(TouchAreaPlane, IntersectSegmentPlaneMissesParallelAndOutsideTheSegment) {
    cGUISimpleTouchArea area;
    const Qo::Point3_float plane(0, 0, -5);
    const Qo::Vector3_float normal(0, 0, 1);
    struct Row {
        Qo::Vector3_float origin, direction;
        float expected;
    };
    const Row rows[] = {
        {{0, 0, -1}, {0, 0, -8}, 0.5f},      // halfway
        {{0, 0, -1}, {0, 0, -4}, 1.0f},      // at the end
        {{0, 0, -5}, {1, 0, -1}, 0.0f},      // at the start
        {{0, 0, -1}, {0, 0, -2}, 2.0f},      // beyond the end
        {{0, 0, -6}, {0, 0, -2}, 2.0f},      // behind the start
        {{0, 0, -1}, {1, 0, -9e-6f}, 2.0f},  // parallel within 1e-5
        {{0, 0, -1}, {1, 0, -1.1e-5f}, 2.0f} // nearly parallel: t far beyond 1
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(area.IntersectSegmentPlane(row.origin, row.direction, plane, normal, 1e-5f),
                        row.expected)
            << row.direction.x << " " << row.direction.z;
}

// The rectangle starts at (10, 20) and is 100 x 50, and both edges count: x from 10 to 110 and y
// from 20 to 70.
TEST(TouchAreaSimple, TheRectangleIncludesItsRightAndBottomEdgePixels) {
    cGUISimpleTouchArea area;
    area.Init(10, 20, 100, 50, cGUITouchAreaBase::Filter_Any, cGUITouchAreaBase::Type_AbsoluteUnits);
    auto at = [](int x, int y) {
        GUI::sTouchEventData e;
        e.x = x;
        e.y = y;
        return e;
    };
    EXPECT_TRUE(area.CheckTouch(at(10, 20)));
    EXPECT_TRUE(area.CheckTouch(at(110, 70)));
    EXPECT_FALSE(area.CheckTouch(at(111, 70)));
    EXPECT_FALSE(area.CheckTouch(at(110, 71)));
    EXPECT_FALSE(area.CheckTouch(at(9, 20)));
    GUI::sGestureData g;
    g.x = 110;
    g.y = 70;
    Qo::Point2_float p{};
    ASSERT_TRUE(area.CheckTouch(g, p));
    // The point is measured from the centre (60, 45) in pixels, so (110, 70) gives (50, 25). Here
    // y grows downwards, unlike on the area nodes.
    EXPECT_EQ(p.x, 50.0f);
    EXPECT_EQ(p.y, 25.0f);
}

TEST(TouchAreaMisuse, AValueTypeOutsideTheTableOrASimpleAreas3DPointIsFatal) {
    cGUISimpleTouchArea area;
    // The drag table above uses types 0 to 3, so 4 is the first value past them. EXPECT_DEATH runs
    // the call in a child process, which leaves this area untouched for the second check.
    EXPECT_DEATH(area.Init(0, 0, 1, 1, cGUITouchAreaBase::Filter_Any, cGUITouchAreaBase::eTypes(4)),
                 "value type");
    GUI::sGestureData g;
    Qo::Point3_float p;
    EXPECT_DEATH(area.CheckTouch(g, p), "3-D point");
}

} // namespace
