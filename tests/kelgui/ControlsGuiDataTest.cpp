// The controls screen on the product's GUI packages: "controls_screen_handler.cfg" makes the
// screen and "controls_screen.cfg" holds every node it builds a component from.

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Screens/ControlsScreens.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the controls screen from the GUI packages and checks that its component members were
// filled. The serializer creates the handler object, a screen is made around that handler, and the
// fixture's library and scene take it through initialization, texture loading and upload. The
// members are read only after PostInitialize, the last step.
class ControlsGuiData : public qotest::ProductGuiFixture {};

TEST_F(ControlsGuiData, TheControlsScreenFindsEveryNode) {
    cConfigSerializer file;
    ASSERT_TRUE(createFrom("controls_screen_handler.cfg", file));
    ASSERT_EQ(file.m_CreatedObjects.getCount(), 1);
    ASSERT_TRUE(file.m_CreatedObjects[0].IsInstanceOf(&cControlsScreen::s_ClassRTI));
    // The static_cast checks nothing at run time; it relies on the class test just above.
    auto* controls =
        static_cast<cControlsScreen*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[0].object));

    GUI::cGUIScreen screen(controls, Qo::PureString("ControlsScreen"), Qo::PureString("controls_screen.cfg"),
                           nullptr);
    screen.Initialize(host->loadRepository, &lib(), &scene);
    lib().Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    lib().Upload();
    screen.PostInitialize();

    // A screen can come up with some components left null when their nodes are absent, so a node
    // missing from the data shows only in these checks.
    EXPECT_NE(controls->m_NudgeType, nullptr);
    EXPECT_NE(controls->m_Nudge, nullptr);
    EXPECT_NE(controls->m_Rumble, nullptr);
    EXPECT_NE(controls->m_ArmSensitivity, nullptr);
    EXPECT_NE(controls->m_RumbleChooser, nullptr);
    EXPECT_NE(controls->m_Default, nullptr);
    EXPECT_NE(controls->m_ArrowLeft, nullptr);
    EXPECT_NE(controls->m_ArrowRight, nullptr);
    EXPECT_TRUE(controls->m_Anim.IsValid());
    EXPECT_TRUE(controls->m_ClipArea.IsValid());
    EXPECT_TRUE(controls->m_WarningAnim.IsValid());
}

} // namespace
