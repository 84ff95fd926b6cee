// The start-up's GUI seam builds the GUI root around the shell's host once, and hands it the
// frame time and the Japanese line breaking.

#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"

#include <gtest/gtest.h>

namespace {

TEST(GUIShellSeam, TheStartUpBuildsTheRootOnceAroundAHostOfTheView) {
    Seams::reset();
    displayManager.width = 640;
    displayManager.height = 480;
    Seams::current.gui->initialize();
    ASSERT_TRUE(GUI::gGUI.m_Initialised);
    GUI::cGUIParamHolder* host = GUI::gGUI.m_Host;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetDisplayWidth(), 640);
    EXPECT_EQ(host->GetDisplayHeight(), 480);
    EXPECT_EQ(host->GetInitCfgName().getLength(), 0);
    EXPECT_TRUE(host->OSRotateDisplay());
    Seams::current.gui->initialize();
    EXPECT_EQ(GUI::gGUI.m_Host, host) << "built once";
    Seams::current.gui->setFrameTime(0.125f);
    EXPECT_FLOAT_EQ(GUI::gGUI.m_FrameTime, 0.125f);
    Seams::current.gui->setJapaneseLineBreaking();
    EXPECT_TRUE(GUI::gGUI.m_TextCreator.m_Japanese);

    GUI::gGUI.m_TextCreator.m_Japanese = false;
    GUI::gGUI.m_Host = nullptr;
    GUI::gGUI.m_Initialised = false;
    GUI::gGUI.m_FrameTime = 0;
    delete host;
    displayManager.width = displayManager.height = 0;
}

} // namespace
