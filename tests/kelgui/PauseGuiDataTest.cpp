// The pause menu on the product's GUI packages: "pause_menu.cfg" names the HUD, the operator-menu
// mode layer and the pause collection with its screens; each pause screen's handler file makes a
// cPauseScreen of its game type whose movie ("pause_screen.cfg") has every main button that game type
// makes and the shortcut row; the table guide's movie has the window the live table shows in.

#include "GUI/GUIQOMovie.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Screens/PauseScreens.h"
#include "KEL_GUI/Screens/TableGuideScreen.h"
#include "Qo/Config.h"
#include "kelgui/support/ProductGuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PauseGuiData : public qotest::ProductGuiFixture {
protected:
    // The handler a file makes, on its movie, initialised; the screen owns the handler.
    template <class T> T* load(const char* handlers, const char* name, const char* movie) {
        cConfigSerializer file;
        EXPECT_TRUE(createFrom(handlers, file));
        if (file.m_CreatedObjects.getCount() != 1 || !file.m_CreatedObjects[0].IsInstanceOf(&T::s_ClassRTI))
            return nullptr;
        auto* handler =
            static_cast<T*>(static_cast<GUI::cGUIScreenHandler*>(file.m_CreatedObjects[0].object));
        file.m_CreatedObjects.removeAll();
        screens.push_back(
            std::make_unique<GUI::cGUIScreen>(handler, Qo::PureString(name), Qo::PureString(movie), nullptr));
        GUI::cGUIScreen& screen = *screens.back();
        bringUp(screen);
        return handler;
    }
    std::vector<std::unique_ptr<GUI::cGUIScreen>> screens;
};

TEST_F(PauseGuiData, TheConfigurationNamesTheHudTheOperatorMenuLayerAndThePauseCollection) {
    Qo::Config config;
    Qo::TextFileMessages messages;
    const std::string name = host->configPath + "pause_menu.cfg";
    ASSERT_TRUE(config.loadFromFile(Qo::PureString(name.c_str()), messages, nullptr));
    const struct {
        const char* layer;
        const char* className;
    } layers[] = {{"InGameGUI", "cInGameGUILayer"},
                  {"OpMenuLayer", "cOpMenuModeLayer"},
                  {"Screens", "cKELScreenLayer"}};
    for (const auto& l : layers) {
        const std::string key = std::string(l.layer) + ".Class";
        const Qo::ConfigValue* cls = config.findConfigValue(Qo::ConstString(key.c_str()));
        ASSERT_NE(cls, nullptr) << l.layer;
        EXPECT_EQ(std::string(cls->getString().getText(), size_t(cls->getString().getLength())), l.className)
            << l.layer;
    }
    EXPECT_NE(config.findConfigValue(Qo::ConstString("Screens.PauseMenu")), nullptr);
    // The screens a pause reaches; the menus' own ones are reused.
    for (const char* screen : {"PauseScreen", "SSPauseScreen", "MultiPauseScreen", "TableGuide",
                               "StatisticsScreen", "OptionsScreen", "HelpScreen", "LoadingScreen"})
        EXPECT_NE(config.findConfigValue(Qo::ConstString(("Screens." + std::string(screen)).c_str())),
                  nullptr)
            << screen;
}

TEST_F(PauseGuiData, EachPauseScreenMakesTheButtonsOfItsGameTypeFromTheMovie) {
    const struct {
        const char* handlers;
        const char* name;
        int gameType;
        std::vector<int> buttons;
    } cases[] = {
        {"pause_screen_handler.cfg",
         "PauseScreen",
         0,
         {cPauseScreen::Id_RuleSheet, cPauseScreen::Id_Resume, cPauseScreen::Id_Restart,
          cPauseScreen::Id_OpMenu, cPauseScreen::Id_Statistics}},
        {"ss_pause_screen_handler.cfg",
         "SSPauseScreen",
         -1,
         {cPauseScreen::Id_Resume, cPauseScreen::Id_Restart, cPauseScreen::Id_Statistics}},
        {"multi_pause_screen_handler.cfg",
         "MultiPauseScreen",
         1,
         {cPauseScreen::Id_Resume, cPauseScreen::Id_Statistics}},
    };
    for (const auto& k : cases) {
        cPauseScreen* pause = load<cPauseScreen>(k.handlers, k.name, "pause_screen.cfg");
        ASSERT_NE(pause, nullptr) << k.name;
        EXPECT_EQ(pause->m_GameType, k.gameType) << k.name;
        ASSERT_EQ(pause->m_MainButtons.getCount(), int(k.buttons.size())) << k.name;
        for (int id : k.buttons)
            EXPECT_NE(pause->m_ComponentGroup->GetComponent(id, nullptr), nullptr) << k.name << " " << id;
        // The shortcut row: Options and Help, laid out by the row's area; nothing online.
        for (int id : {cPauseScreen::Id_Options, cPauseScreen::Id_Help, cPauseScreen::Id_Area})
            EXPECT_NE(pause->m_ComponentGroup->GetComponent(id, nullptr), nullptr) << k.name << " " << id;
        for (int id :
             {cPauseScreen::Id_Trophy, cPauseScreen::Id_Leaderboards, cPauseScreen::Id_AvatarChooser})
            EXPECT_EQ(pause->m_ComponentGroup->GetComponent(id, nullptr), nullptr) << k.name << " " << id;
        EXPECT_TRUE(pause->m_Anim.IsValid() && pause->m_AnimPanel.IsValid() && pause->m_ClipArea.IsValid())
            << k.name;
    }
}

TEST_F(PauseGuiData, TheTableGuideIsABookWithTheLiveTablesWindow) {
    cTableGuideScreen* guide =
        load<cTableGuideScreen>("table_guide_handler.cfg", "TableGuide", "table_guide.cfg");
    ASSERT_NE(guide, nullptr);
    const GUI::cGUIScreen& screen = *screens.back();
    for (const char* node :
         {"Root.WindowAnim", "Root.Window.Area", "Root.Window.ViewPanel", "Root.BookPanel.Area"}) {
        cGUIQOMovieNodeOwner owner;
        owner.Set(screen.m_Movie, Qo::PureString(node));
        EXPECT_TRUE(owner.IsValid()) << node;
    }
    EXPECT_NE(guide->m_Header, nullptr);
}

} // namespace
