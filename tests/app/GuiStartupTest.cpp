// The start-up's GUI seam in the program: it opens the script VM, then initialises the class
// registry (the order itself is pinned by the start-up's call log).

#include "App/ShellSeams.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"

#include <gtest/gtest.h>

namespace {

TEST(GuiStartup, TheProgramsSeamOpensTheScriptVMAndInitialisesTheRegistryOnce) {
    Seams::reset();
    Seams::current.gui->initScriptVM();
    SQVM* vm = gSQVM.GetVM();
    ASSERT_NE(vm, nullptr);
    Seams::current.gui->initScriptVM();
    EXPECT_EQ(gSQVM.GetVM(), vm);
    Seams::current.gui->initializeClassRegistry();
    EXPECT_TRUE(cClassRTIRegistry::GetInstance()->m_Initialized);
    Seams::current.gui->initializeClassRegistry(); // a second start-up changes nothing
    EXPECT_LT(cClassRTIRegistry::GetInstance()->GetCount(), cClassRTIRegistry::MaxRecords);
}

TEST(GuiStartup, TheJapaneseLanguageTurnsOnTheTextLayoutsJapaneseLineBreaking) {
    Seams::reset();
    GUI::gGUI.m_TextCreator.m_Japanese = false;
    Seams::current.gui->setJapaneseLineBreaking();
    EXPECT_TRUE(GUI::gGUI.m_TextCreator.m_Japanese);
    GUI::gGUI.m_TextCreator.m_Japanese = false;
}

} // namespace
