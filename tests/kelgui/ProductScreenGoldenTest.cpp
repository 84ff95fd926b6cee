// The product's menu screens drawn from the GUI packages on headless Mesa against their goldens, on a
// 320 x 240 display, the same turned upright (240 x 320, portrait) and a 1024 x 768 one: the help and
// legal menus, the options and settings menus, the controls screen, the statistics screen (no table
// runs: an empty list and the default icon), the table page of a table with its scores, the loading
// screen, the pause screen and the result screens. Once the screen has come in, the scene is drawn as
// the program draws a menu frame (texts, thumbs and plates in the scene's order, through the menus'
// camera fitted to the display), with the font scale the game's host gives that display.

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Screens/HSResultScreen.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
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

struct Display {
    int width, height, orientation;
    const char* suffix;
};

class ProductScreenGolden : public ProductGuiFixture, public testing::WithParamInterface<Display> {
protected:
    ProductScreenGolden() : ProductGuiFixture(HeadlessSize{GetParam().width, GetParam().height}) {}

    EnterEventRecord entered;
    cTableInfoBase::Preview preview;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        const Display& d = GetParam();
        host->width = d.width;
        host->height = d.height;
        host->orientation = d.orientation;
        GUI::gGUI.m_Orientation = d.orientation;
        host->fontScale = cVAVOZIParamHolder::FontScaleFor(d.width, d.height, 1.0f, 1.0f);
        // pixels per GUI unit of the menus' camera on that display
        Qo::Fp::OrthoCamera menuCamera;
        menuCamera.orthoFrustum.set(-1.6f, 1.6f, -1.2f, 1.2f, 1.0f, 10.0f);
        cKELRenderCamera camera;
        camera.Setup(&menuCamera, false, d.orientation, d.width, d.height);
        host->vertexToPixelScale =
            float(d.height) / (camera.m_Ortho.orthoFrustum.top - camera.m_Ortho.orthoFrustum.bottom);
        // models are read from the graphics package, as the GUI's start-up sets it
        Qo::Config none;
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), none);
        userProfile.setDefaultValues();
        // one installed table with the scores its table.cfg gives, for the table page
        gTableInfoHolder.Reset();
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(9));
        preview.ContextID = 9;
        entry->preview = &preview;
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.contextId = 9;
        entry->record.highScores[0] = {Qo::String(Qo::PureString("ACE")), 2000000};
        entry->record.highScores[1] = {Qo::String(Qo::PureString("BOB")), 1000000};
        entry->record.highScores[2] = {Qo::String(Qo::PureString("CAT")), 500000};
        entry->record.highScoreCount = 3;
        gTableInfoHolder.entries.add(entry);
        gActiveTableID = 9;
    }
    void TearDown() override {
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        GUI::gGUI.m_Orientation = 0;
        host->orientation = 0;
        // the profile saves the screens started on leaving are not run here
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        userProfile.setDefaultValues();
        ProductGuiFixture::TearDown();
    }

    // The screen NAME of a handler file on a movie, come in and drawn.
    void drawScreen(const char* handlers, const char* name, const char* movie,
                    const std::function<void(GUI::cGUIScreenHandler&)>& prepare = {}) {
        GUI::cGUIScreenHandler* handler = handlerFrom(handlers, name);
        ASSERT_NE(handler, nullptr);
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
        lib().Upload();
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawSceneThroughMenuCamera(scene, graphics, GetParam().width, GetParam().height,
                                   GetParam().orientation);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        screen.Deactivate(0);
        screen.Deactivated();
    }
    void expectImage(const std::string& golden) {
        ExpectImage(golden + GetParam().suffix, GetParam().width, GetParam().height);
    }
};

struct Case {
    const char* handlers;
    const char* screen;
    const char* movie;
    const char* golden;
};

TEST_P(ProductScreenGolden, EachMenuScreenComesInWithItsWidgetsAndTextsAtTheirPlaces) {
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
        {"table_screen_handler.cfg", "TableScreen", "table_screen.cfg", "table_screen"},
        {"loading_screen_handler.cfg", "LoadingScreen", "loading_screen.cfg", "loading_screen"},
        {"pause_screen_handler.cfg", "PauseScreen", "pause_screen.cfg", "pause_screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        entered.lines.clear();
        drawScreen(c.handlers, c.screen, c.movie);
        expectImage(c.golden);
        EXPECT_EQ(entered.lines.size(), 1u);
    }
}

// The result screens: a single game's result with nothing from the end of the game (offline: the
// Leaderboards and publish buttons hidden), and four hot-seat players at their places.
TEST_P(ProductScreenGolden, TheResultScreensComeInWithTheirPanelsAtTheirPlaces) {
    drawScreen("result_screen_handler.cfg", "ResultScreen", "result_screen.cfg");
    expectImage("result_screen");
    drawScreen("hs_result_screen_handler.cfg", "HSResultScreen", "hs_result_screen.cfg",
               [](GUI::cGUIScreenHandler& handler) {
                   auto& hs = static_cast<cHSResultScreen&>(handler);
                   hs.ClearPlayers();
                   const long long scores[4] = {50, 50, 100, 100};
                   for (int i = 0; i < 4; ++i)
                       hs.AddPlayer(4 - i, scores[i]);
               });
    expectImage("hs_result_screen");
}

INSTANTIATE_TEST_SUITE_P(Displays, ProductScreenGolden,
                         testing::Values(Display{320, 240, 0, "_landscape"},
                                         Display{240, 320, 1, "_portrait"},
                                         Display{1024, 768, 0, "_1024x768"}),
                         [](const testing::TestParamInfo<Display>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
