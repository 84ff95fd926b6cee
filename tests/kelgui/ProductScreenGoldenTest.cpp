// The product's menu screens drawn from the GUI packages on headless Mesa at 320 x 240, in landscape and
// in portrait, against their goldens: the help and legal menus, the options and settings menus, the
// controls screen with its key map and the statistics screen (no table runs: an empty list and the
// default icon), each with its first element focused as the product shows it from the start. Every
// shown plane of the screen's movie is drawn through the kit camera once the screen has come in, so the
// pictures show where each widget stands.

#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Screens/HSResultScreen.h"
#include "PlatformLib/Process.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/GlDispatch.h"
#include "Qo/Space.h"

#include "gui/support/GoldenImage.h"
#include "kelgui/support/KitCameraDraw.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "kelgui/support/ScreenLayerRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

class ProductScreenGolden : public ProductGuiFixture {
protected:
    ProductScreenGolden() : ProductGuiFixture(HeadlessSize{320, 240}) {}

    EnterEventRecord entered;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        // models are read from the graphics package, as the GUI's start-up sets it
        Qo::Config none;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), none);
        userProfile.setDefaultValues();
        // as the product's start-up file sets it: each screen comes in with its first element lit
        GUI::gGUI.m_FocusShownFromStart = true;
    }
    void TearDown() override {
        GUI::gGUI.m_Orientation = 0;
        // the profile saves the screens started on leaving are not run here
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }

    // The screen NAME of a handler file on a movie, come in at that orientation and drawn.
    void drawScreen(const char* handlers, const char* name, const char* movie, int orientation,
                    const std::function<void(GUI::cGUIScreenHandler&)>& prepare = {}) {
        GUI::cGUIScreenHandler* handler = handlerFrom(handlers, name);
        ASSERT_NE(handler, nullptr);
        GUI::gGUI.m_Orientation = orientation;
        host->orientation = orientation;
        GUI::cGUIScreen screen(handler, Qo::PureString(name), Qo::PureString(movie), nullptr);
        bringUp(screen);
        if (prepare)
            prepare(*handler);
        screen.Activate(0);
        for (int i = 0; i < 30; ++i) {
            GUI::gGUI.m_FrameTime = 0.1f;
            screen.Update(0.1f);
            screen.PreRender();
        }
        ASSERT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active) << name;
        ASSERT_NE(screen.m_Movie.get(), nullptr);
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawShownPlanes(screen.m_Movie->m_Root);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        screen.Deactivate(0);
        screen.Deactivated();
    }
    void drawShownPlanes(cGUIQOMovieNode* node) {
        drawShownPlanesThroughKitCamera(context(), graphics, node);
    }
};

struct Case {
    const char* handlers;
    const char* screen;
    const char* movie;
    const char* golden;
};

TEST_F(ProductScreenGolden, EachMenuScreenComesInWithItsWidgetsAtTheirPlacesInBothOrientations) {
    const Case cases[] = {
        {"menu_screen_handlers.cfg", "HelpScreen", "menu_screen.cfg", "help_screen"},
        {"menu_screen_handlers.cfg", "LegalResourcesScreen", "menu_screen.cfg", "legal_resources_screen"},
        {"settings_screen_handlers.cfg", "OptionsScreen", "settings_screen.cfg", "options_screen"},
        {"settings_screen_handlers.cfg", "AudioSettingsScreen", "settings_screen.cfg",
         "audio_settings_screen"},
        {"settings_screen_handlers.cfg", "VisualSettingsScreen", "settings_screen.cfg",
         "visual_settings_screen"},
        {"settings_screen_handlers.cfg", "AFXSettingsScreen", "settings_screen.cfg", "afx_settings_screen"},
        {"controls_screen_handler.cfg", "ControlsScreen", "controls_screen.cfg", "controls_screen"},
        {"statistics_screen_handler.cfg", "StatisticsScreen", "statistics_screen.cfg", "statistics_screen"},
    };
    for (const Case& c : cases)
        for (int orientation = 0; orientation < 2; ++orientation) {
            SCOPED_TRACE(std::string(c.screen) + (orientation == 0 ? " landscape" : " portrait"));
            entered.lines.clear();
            drawScreen(c.handlers, c.screen, c.movie, orientation);
            ExpectImage(std::string(c.golden) + (orientation == 0 ? "_landscape" : "_portrait"));
            EXPECT_EQ(entered.lines, std::vector<std::string>{"enter " + std::string(c.screen)});
        }
}

// The result screens: a single game's result with nothing from the end of the game (offline, so no
// Leaderboards button; no story, so no publish button), and four hot-seat players at their places.
TEST_F(ProductScreenGolden, TheResultScreensComeInWithTheirPanelsAtTheirPlaces) {
    for (int orientation = 0; orientation < 2; ++orientation) {
        const std::string suffix = orientation == 0 ? "_landscape" : "_portrait";
        SCOPED_TRACE(suffix);
        drawScreen("result_screen_handler.cfg", "ResultScreen", "result_screen.cfg", orientation);
        ExpectImage("result_screen" + suffix);
        drawScreen("hs_result_screen_handler.cfg", "HSResultScreen", "hs_result_screen.cfg", orientation,
                   [](GUI::cGUIScreenHandler& handler) {
                       auto& hs = static_cast<cHSResultScreen&>(handler);
                       hs.ClearPlayers();
                       const long long scores[4] = {50, 50, 100, 100};
                       for (int i = 0; i < 4; ++i)
                           hs.AddPlayer(4 - i, scores[i]);
                   });
        ExpectImage("hs_result_screen" + suffix);
    }
}

} // namespace
