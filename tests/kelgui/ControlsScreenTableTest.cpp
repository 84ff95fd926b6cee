// The controls screens on the demo table under the table flow object: a new flipper
// sensitivity reaches the running table at once; the mobile reset tells it, the controls
// screen's Default does not (the table takes the profile value at its next load).

#include "demo/DemoTableHost.h"
#include "glcore/support/SnippetLoader.h"
#include "mok/TableFlowSteps.h"

#include "App/UserProfile.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Screens/ControlsScreens.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the two controls screens directly, without a screen layer, against a running demo table
// and reads the effect from the table's "flipper_limit" number. SetUp starts the table with the
// flow steps installed, and limit() looks the number up for the test bodies. The user profile is
// global, so its control values are saved first and put back once the host is gone.
class ControlsScreenTable : public testing::Test {
protected:
    void SetUp() override {
        saved = userProfile.controlSection().values;
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "controller", "dmd_messages", "dmd_channels", "scoring", "balls", "game"});
        host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
        moktest::TableFlowSetUp setUp;
        setUp.beforeMetaInfo = moktest::WithoutTrophies;
        moktest::InstallTableFlowSteps(*host, flow, setUp);
        ASSERT_TRUE(host->start()) << host->error();
    }
    void TearDown() override {
        host.reset();
        userProfile.controlSection().values = saved;
    }
    float limit() {
        FloatNumber* number = gltest::Find<FloatNumber>(*flow->GetTable(), "flipper_limit");
        EXPECT_NE(number, nullptr);
        // A missing number gives -1, outside the 0 to 0.45 range the tests expect, so the
        // comparison fails too.
        return number != nullptr ? number->GetNumber() : -1;
    }

    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    UserProfileControlValues saved;
};

TEST_F(ControlsScreenTable, TheMobileScreenHandsEachFlipperValueAndItsResetToTheTable) {
    ASSERT_EQ(GameFlowObject_Table::m_Instance, flow);
    cMobileControlsScreen screen;
    screen.SetArmSensitivity(1);
    // The limit is 0.45 - 0.45 * value: 1 gives 0, and 0 gives 0.45.
    EXPECT_FLOAT_EQ(limit(), 0);
    screen.SetArmSensitivity(0);
    EXPECT_FLOAT_EQ(limit(), 0.45f);
    screen.OnResetToDefault(0);
    EXPECT_FLOAT_EQ(limit(), 0.05f);
}

TEST_F(ControlsScreenTable, TheControlsScreenHandsTheSliderToTheTableButNotItsDefault) {
    cControlsScreen screen;
    cGUISlider slider;
    screen.m_ArmSensitivity = &slider;
    slider.SetValue(1);
    screen.OnComponentEvent(cControlsScreen::Event_ValueChanged, cControlsScreen::Id_ArmSensitivity);
    EXPECT_FLOAT_EQ(limit(), 0);
    slider.SetValue(0.5f);
    screen.OnComponentEvent(cControlsScreen::Event_ValueChanged, cControlsScreen::Id_ArmSensitivity);
    EXPECT_FLOAT_EQ(limit(), 0.225f);
    screen.OnComponentEvent(cControlsScreen::Event_Pressed, cControlsScreen::Id_Default);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.05f);
    // Default has changed the profile to 0.05, but the table still holds 0.225 from the slider at
    // 0.5.
    EXPECT_FLOAT_EQ(limit(), 0.225f);
    // The slider is declared after the screen and so destroyed before it; clearing the member
    // leaves the screen no dangling pointer.
    screen.m_ArmSensitivity = nullptr;
}

} // namespace
