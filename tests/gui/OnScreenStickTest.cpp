// The on-screen stick through the GUI root: it stays still until the finger moves, deflects
// toward the finger (half at R/2, full at 2R), reports the return to the centre once, ignores
// touches while code drives it, and takes a second finger while the first rests on a button.

#include "GUI/Components/OnScreenStick.h"
#include "GUI/GUITouchButton.h"

#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qotest {

// Records every report and every knob placement.
class cProbeStick : public cOnScreenStickBaseComponent {
public:
    std::vector<Qo::Point2_float> reports;
    int placements = 0;

    void OnStickPositionChanged() override { reports.push_back(m_OutputPos); }
    void MoveStickToPosition() override { ++placements; }
};

// Counts clicks; always enabled.
class CountingTarget : public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    int clicks = 0;
    void OnClick(int) override { ++clicks; }
    bool IsEnabled() const override { return true; }
};

} // namespace qotest

namespace {

using namespace qotest;

// The stick's area is 1.6 x 1.6 around (-0.6, 0): pixels 20-180 x 40-200, centre (100, 120);
// outer radius 0.8, knob 0.4, so the travel radius R is 0.4 (40 pixels). A button's area is
// pixels 210-310 x 70-170.
class OnScreenStick : public TouchRig {
protected:
    cProbeStick* stick = nullptr; // owned by the screen's component group

    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription model;
        model.root.children = {guiRectangle("StickArea", 1.6f, 1.6f).at(-0.6f, 0, -5),
                               guiRectangle("ButtonArea", 1, 1).at(1, 0, -5)};
        write("stick.qom", buildGuiModel(model));
        write("stick.cfg", "Root = { Class = cGUIQOModelNode\n File = stick.qom\n"
                           "  Stick = { Class = cGUIQOGroupNode\n"
                           "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = StickArea } }\n"
                           "  Button = { Class = cGUIQOGroupNode\n"
                           "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = ButtonArea } } }\n");
        build({{"A", "stick.cfg"}});
        stick = new cProbeStick;
        screen("A")->m_ComponentGroup.AddComponent(stick);
        stick->SetNode(screen("A")->m_Movie, Qo::PureString("Root.Stick"));
        stick->PostInitialize();
        stick->m_OuterRadius = 0.8f;
        stick->m_KnobRadius = 0.4f;
        stick->AddTo(&screen("A")->m_TouchHandler);
        stick->Activate();
    }
};

void expectPoint(const Qo::Point2_float& p, float x, float y) {
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
}

TEST_F(OnScreenStick, DeflectsFromWhereTheFingerCameDownOnceItMovesAndReportsTheReturnOnce) {
    // Down at R/2 right of the centre, rests, then moves to 2R right of it; lifts at frame 12.
    script("1 touch 1 down 0.375 0.5\n"
           "5 touch 1 move 0.40625 0.5\n"
           "6 touch 1 move 0.5625 0.5\n"
           "12 touch 1 up 0.5625 0.5\n");
    runner->run(6);
    EXPECT_TRUE(stick->reports.empty()) << "a resting finger does not deflect the stick";
    EXPECT_EQ(stick->m_Mode, cOnScreenStickBaseComponent::Mode_Idle);
    runner->step();
    ASSERT_EQ(stick->reports.size(), 1u);
    expectPoint(stick->reports[0], 0.5f, 0); // where the finger came down: R/2 gives 0.5
    runner->step();
    ASSERT_EQ(stick->reports.size(), 2u);
    expectPoint(stick->reports[1], 1, 0);
    expectPoint(stick->m_KnobPos, 1, 0);
    runner->run(4); // frames 9-12, the lift at 12
    stick->reports.clear();
    runner->run(5);
    ASSERT_EQ(stick->reports.size(), 1u) << "the return is reported once";
    expectPoint(stick->reports[0], 0, 0);
    expectPoint(stick->m_KnobPos, 0, 0);
}

TEST_F(OnScreenStick, OutsideTheCircleOrWithoutTravelTheDeflectionIsTheUnitVectorTowardTheFinger) {
    struct Row {
        float outer, knob, x, y, ex, ey;
    };
    const Row rows[] = {
        {0.8f, 0.4f, 0.2f, 0, 0.5f, 0},       {0.8f, 0.4f, 0, -0.8f, 0, -1},
        {0.8f, 0.4f, 0.3f, 0.4f, 0.6f, 0.8f}, {0.8f, 0.4f, 0, 0, 0, 0},
        {0.4f, 0.4f, 0.3f, 0.4f, 0.6f, 0.8f}, {0.4f, 0.4f, 0, 0, 0, 0},
        {0.2f, 0.4f, -0.001f, 0, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.outer) + " " + std::to_string(row.x) + "," + std::to_string(row.y));
        stick->m_OuterRadius = row.outer;
        stick->m_KnobRadius = row.knob;
        stick->SetStickPos(Qo::Point2_float{row.x, row.y});
        expectPoint(stick->m_KnobPos, row.ex, row.ey);
        expectPoint(stick->m_OutputPos, row.ex, row.ey);
        EXPECT_FALSE(std::isnan(stick->m_KnobPos.x));
    }
}

TEST_F(OnScreenStick, DrivenByCodeItIgnoresTouchesReportsNothingAndFinishesCentred) {
    stick->StartDrivenMode();
    stick->SetDrivenStickPos(Qo::Point2_float{0.5f, 0.5f}, Qo::Point2_float{1, 0});
    expectPoint(stick->m_KnobPos, 0.5f, 0.5f);
    expectPoint(stick->m_OutputPos, 1, 0);
    EXPECT_EQ(stick->placements, 1);
    script("1 touch 1 down 0.375 0.5\n3 touch 1 move 0.40625 0.5\n4 touch 1 move 0.5625 0.5\n"
           "9 touch 1 up 0.5625 0.5\n");
    runner->run(10);
    EXPECT_TRUE(stick->reports.empty());
    EXPECT_FALSE(stick->m_TouchNode.IsProcessing());
    expectPoint(stick->m_KnobPos, 0.5f, 0.5f);
    stick->FinishDrivenMode();
    EXPECT_EQ(stick->placements, 2);
    expectPoint(stick->m_KnobPos, 0, 0);
    expectPoint(stick->m_OutputPos, 0, 0);
    EXPECT_EQ(stick->m_Mode, cOnScreenStickBaseComponent::Mode_Idle);
    EXPECT_TRUE(stick->m_TouchNode.m_Active);
}

TEST_F(OnScreenStick, ASecondFingerDrivesTheStickWhileTheFirstRestsOnAButton) {
    CountingTarget target;
    cGUITouchButton button(screen("A")->m_Movie, node("A", "Root.Button"), 1, true);
    button.SetTarget(&target);
    button.AddTo(&screen("A")->m_TouchHandler);
    button.Activate();
    script("1 touch 1 down 0.8125 0.5\n"
           "3 touch 2 down 0.375 0.5\n"
           "4 touch 2 move 0.40625 0.5\n"
           "5 touch 2 move 0.5625 0.5\n"
           "9 touch 2 up 0.5625 0.5\n");
    runner->run(7);
    EXPECT_EQ(button.m_TrackedTouch, 1) << "the first finger rests on the button";
    ASSERT_GE(stick->reports.size(), 2u);
    expectPoint(stick->reports[0], 0.5f, 0);
    expectPoint(stick->reports.back(), 1, 0);
    EXPECT_EQ(target.clicks, 0);
    button.Deactivate();
}

} // namespace
