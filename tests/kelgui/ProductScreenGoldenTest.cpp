// The product's screens drawn from the GUI packages on headless Mesa against their goldens, at 320 x 240
// in landscape and in portrait: the collection, the table page, the loading and pause
// screens, the help and legal menus, the options and settings menus, the controls screen with its key
// map, the statistics screen (no table runs: an empty list and the default icon), the how-to-play book,
// the result screens and the leaderboards screen (at rest and half way through a turn),
// each with its first element focused as the product shows it from the start. Each is drawn as the
// program draws its frame: the GUI's scene, texts and slider thumbs included, through the menus' camera,
// with the game's texts and fonts at the display's font scale.

#include "App/Applet.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "Catalogue/BundleLayer.h"
#include "Catalogue/PTSHandler.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Layers/TutorialPages.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Screens/HSResultScreen.h"
#include "KEL_GUI/Screens/PSP2/LBData.h"
#include "KEL_GUI/Screens/PSP2/LBScreen.h"
#include "PlatformLib/Process.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/FontManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/Random.h"
#include "Qo/Space.h"

#include "gui/support/GoldenImage.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "online/BundleKit.h"
#include "online/CataloguePackLoad.h"
#include "support/RecordingTelemetrySink.h"
#include "writers/CataloguePackWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

struct Case {
    const char* handlers;
    const char* screen;
    const char* movie;
    const char* golden;
    // whether coming in announces the screen (the table page and the loading screen do not)
    bool announced = true;
    std::function<void(GUI::cGUIScreenHandler&)> prepare = {};
};

class ProductScreenGolden : public ProductGuiFixture {
protected:
    ProductScreenGolden() : ProductGuiFixture(kSize) {}

    EnterEventRecord entered;

    void expectScreens(const std::vector<Case>& cases);
    static constexpr HeadlessSize kSize{320, 240};

    void SetUp() override {
        ProductGuiFixture::SetUp();
        useProductDisplay(kSize);
        userProfile.setDefaultValues();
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
    // Once in, MEANWHILE (when given) runs on the active screen before it is drawn.
    void drawScreen(const char* handlers, const char* name, const char* movie, int orientation,
                    const std::function<void(GUI::cGUIScreenHandler&)>& prepare = {},
                    const std::function<void(GUI::cGUIScreen&)>& meanwhile = {}) {
        GUI::cGUIScreenHandler* handler = handlerFrom(handlers, name);
        ASSERT_NE(handler, nullptr);
        GUI::gGUI.m_Orientation = orientation;
        host->orientation = orientation;
        GUI::cGUIScreen screen(handler, Qo::PureString(name), Qo::PureString(movie), nullptr);
        bringUp(screen);
        if (prepare)
            prepare(*handler);
        // the loading screen's tips come in a random order: the same one each time
        Qo::fastRandom.state = 1;
        screen.Activate(0);
        for (int i = 0; i < 30; ++i) {
            GUI::gGUI.m_FrameTime = 0.1f;
            screen.Update(0.1f);
            screen.PreRender();
        }
        ASSERT_EQ(screen.GetState(), GUI::cGUIScreen::State_Active) << name;
        ASSERT_NE(screen.m_Movie.get(), nullptr);
        if (meanwhile)
            meanwhile(screen);
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawThroughMenuCamera(orientation);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        screen.Deactivate(0);
        screen.Deactivated();
    }
};

// Four hot-seat players, two of them sharing a place.
void fourPlayers(GUI::cGUIScreenHandler& handler) {
    auto& hs = static_cast<cHSResultScreen&>(handler);
    hs.ClearPlayers();
    const long long scores[4] = {50, 50, 100, 100};
    for (int i = 0; i < 4; ++i)
        hs.AddPlayer(4 - i, scores[i]);
}

// Each of the screens in both orientations against its goldens.
void ProductScreenGolden::expectScreens(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        for (int orientation = 0; orientation < 2; ++orientation) {
            SCOPED_TRACE(std::string(c.screen) + (orientation == 0 ? " landscape" : " portrait"));
            entered.lines.clear();
            drawScreen(c.handlers, c.screen, c.movie, orientation, c.prepare);
            ExpectImage(std::string(c.golden) + (orientation == 0 ? "_landscape" : "_portrait"));
            if (c.announced)
                EXPECT_EQ(entered.lines, std::vector<std::string>{"enter " + std::string(c.screen)});
        }
}

// No table is installed: the collection shows its buttons over an empty matrix and the table page its
// menu without a table's name.
TEST_F(ProductScreenGolden, EachMenuScreenComesInWithItsWidgetsAtTheirPlacesInBothOrientations) {
    expectScreens({
        {"collection_screen_handler.cfg", "CollectionScreen", "collection_screen.cfg", "product_collection"},
        {"table_screen_handler.cfg", "TableScreen", "table_screen.cfg", "product_table_page", false},
        {"loading_screen_handler.cfg", "LoadingScreen", "loading_screen.cfg", "product_loading", false},
        {"pause_screen_handler.cfg", "PauseScreen", "pause_screen.cfg", "product_pause"},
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
        // the general how-to-play book, as the help menu opens it: its pages, turned by the arrows
        {"book_screen_handler.cfg", "BookScreen", "book_screen.cfg", "book_screen", false,
         [this](GUI::cGUIScreenHandler& handler) {
             static_cast<cBookScreen&>(handler).SetInfo(Qo::PureString(host->gfxPath.c_str()),
                                                        Qo::PureString("HTP_GENERAL"), &host->texts,
                                                        Qo::PureString("HOWTOPLAY"), 2, 2);
         }},
    });
}

// The result screens: a single game's result with nothing from the end of the game (offline, so no
// Leaderboards button; no story, so no publish button), and four hot-seat players at their places.
TEST_F(ProductScreenGolden, TheResultScreensComeInWithTheirPanelsAtTheirPlaces) {
    expectScreens({
        {"result_screen_handler.cfg", "ResultScreen", "result_screen.cfg", "result_screen"},
        {"hs_result_screen_handler.cfg", "HSResultScreen", "hs_result_screen.cfg", "hs_result_screen", true,
         fourPlayers},
    });
}

// A board of invented players, the player fourth, for the leaderboards screen.
class ProductBoard : public cLBScoreViewer {
public:
    std::vector<PlatformLib::ScoreboardEntry> entries;
    ProductBoard() {
        const char* const names[] = {"Marlowe Quist", "Tavi Ondrej",  "Petra Lusk",  "You",
                                     "Ines Farrow",   "Bo Kettering", "Sunniva Hale"};
        for (int i = 0; i < 7; ++i) {
            PlatformLib::ScoreboardEntry& e = entries.emplace_back();
            e.rank = i + 1;
            e.score = 48210500 - 3911250LL * i;
            e.user = PlatformLib::OnlineID(int64_t(i == 3 ? 4 : 100 + i));
            e.name.Set(Qo::PureString(names[i]));
        }
    }
    bool SetScoreboardID(int32_t) override { return true; }
    int32_t GetScoreboardID() const override { return -1; }
    bool SetFilter(int) override { return true; }
    int GetFilter() const override { return -1; }
    bool SetMyCountry(bool) override { return true; }
    bool GetMyCountry() const override { return false; }
    int32_t GetScoreboardSize() const override { return int32_t(entries.size()); }
    int32_t GetVersion() const override { return 1; }
    bool IsLoading() const override { return false; }
    const PlatformLib::ScoreboardEntry* GetEntry(int p) const override {
        return p >= 1 && p <= int(entries.size()) ? &entries[size_t(p - 1)] : nullptr;
    }
    int32_t GetUserRank() const override { return 4; }
    void Reset() override {}
};

class ProductBoards : public cLBScreenServices {
public:
    Qo::SharedPointer<cLBScoreViewer> CreateViewer(int) override {
        return Qo::SharedPointer<cLBScoreViewer>(new ProductBoard);
    }
    PlatformLib::OnlineID GetUserOnlineID() override { return PlatformLib::OnlineID(int64_t(4)); }
};

// The leaderboards screen on its own movie in each orientation: the first category's page over a board
// of seven, the player's row lit.
TEST_F(ProductScreenGolden, TheLeaderboardsScreenShowsItsFirstPageInBothOrientations) {
    ProductBoards boards;
    SetLBScreenServices(&boards);
    for (int orientation = 0; orientation < 2; ++orientation) {
        SCOPED_TRACE(orientation == 0 ? "landscape" : "portrait");
        drawScreen("lb_screen_handler.cfg", "LBScreen",
                   orientation == 0 ? "lb_screen.cfg" : "lb_screen_p.cfg", orientation);
        ExpectImage(std::string("lb_screen") + (orientation == 0 ? "_landscape" : "_portrait"));
    }
    SetLBScreenServices(nullptr);
}

// Half way through a turn from the first category to the second the leaving page and the coming one
// stand side by side, a gap between them, in each orientation.
TEST_F(ProductScreenGolden, TheLeaderboardsPagesStandApartHalfWayThroughATurn) {
    ProductBoards boards;
    SetLBScreenServices(&boards);
    for (int orientation = 0; orientation < 2; ++orientation) {
        SCOPED_TRACE(orientation == 0 ? "landscape" : "portrait");
        drawScreen(
            "lb_screen_handler.cfg", "LBScreen", orientation == 0 ? "lb_screen.cfg" : "lb_screen_p.cfg",
            orientation, {}, [](GUI::cGUIScreen& screen) {
                auto* lbs = static_cast<cLBScreen*>(screen.GetHandler());
                lbs->SwitchCategoryRight();
                const auto first = [lbs] {
                    const int i = lbs->FindShown(0);
                    return i < 0 ? -1.0f : lbs->m_Pages[lbs->GetShown(i).m_Page]->m_Position.m_Position;
                };
                for (int i = 0; i < 120 && (lbs->GetShownCount() < 2 || first() > 0.3f); ++i) {
                    GUI::gGUI.m_FrameTime = 1.0f / 60;
                    screen.Update(1.0f / 60);
                }
                screen.PreRender();
                ASSERT_EQ(lbs->GetShownCount(), 2) << "still turning";
                EXPECT_NEAR(first(), 0.3f, 0.1f) << "about half way";
            });
        ExpectImage(std::string("lb_screen_turning") + (orientation == 0 ? "_landscape" : "_portrait"));
    }
    SetLBScreenServices(nullptr);
}

// The product's message box (its layer as the program's layers file makes it), drawn as the layer
// draws itself in the program's frame with its first button lit: a question with two answers, and
// the tutorial's first page as the tutorial opens it. The font manager's step before the pass is the
// program's: without it the glyphs the box laid out never reach the atlas and the box shows no text.
TEST_F(ProductScreenGolden, TheMessageBoxShowsItsTextAndItsAnswersWithTheFirstLit) {
    msgboxtest::MsgBoxRig boxes(false, false);
    StringTable::sInstance = &host->texts; // the game's texts, not the rig's
    cGUIMsgBoxLayer* layer = productMsgBoxLayer();
    ASSERT_NE(layer, nullptr);
    const auto tick = [&](int n) { boxes.Frames(*layer, n); };
    cTutorialPages tutorial;
    const struct {
        const char* golden;
        std::function<PlatformLib::RCOReference<cGUIMsgBoxProcess>()> open;
    } cases[] = {
        {"product_msgbox",
         [] {
             PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
                 new cGUIMsgBoxProcess(Qo::PureString("REALLYWANTEXITTOMAINMENU"), 0, 1, 0));
             box->AddFunction(Qo::PureString("YES"), 0, cGUIMsgBoxProcess::Callback());
             box->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
             return box;
         }},
        {"product_tutorial_box",
         [&] {
             tutorial.Start();
             tutorial.Update(0.1f);
             return tutorial.m_Box;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        PlatformLib::RCOReference<cGUIMsgBoxProcess> box = c.open();
        ASSERT_NE(box.Get(), nullptr);
        tick(10);
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Shown);
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Qo::fontManager.step();
        layer->RenderPass(KELGUI::RenderFlag_AfterPostPass);
        ExpectImage(c.golden);
        GUI::sButtonEventData confirm;
        confirm.button = GUI::Button_Confirm;
        confirm.flags = GUI::ButtonFlag_Press;
        layer->OnButtonEvent(confirm);
        tick(10);
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Idle);
    }
    tutorial.Release();
    layer->Destroy();
    GUI::gGUI.RemoveGUILayer(layer);
}

// The bundle store page as the product's layers file makes it, open on the first of three public
// bundles (a fourth is not public) with its prices known, in both orientations: the carousel with
// the selection in the middle, the description, the full price crossed out, the bundle price and
// the saving.
TEST_F(ProductScreenGolden, TheBundlePageShowsTheCarouselTheDescriptionAndThePricesInBothOrientations) {
    RecordingTelemetrySink sink;
    PlatformLib::TelemetrySink* previousSink = PlatformLib::SetTelemetrySink(&sink);
    sink.parameters["Shown"] = "1";
    sink.parameters["Held"] = "0";
    gApplet.gameDataPath = "";
    gPTSHandler.Reset();
    const struct {
        const char *id, *name, *desc, *publicKey;
    } bundles[] = {
        {"Coast", "Coast Trio", "Three seaside tables: a harbour at dusk, a lighthouse and a pier.", "Shown"},
        {"Hidden", "Hidden Pair", "Not for sale yet.", "Held"},
        {"Space", "Star Pack", "Two tables in orbit, with a comet ramp and a moon base.", "Shown"},
        {"Retro", "Retro Set", "Four tables from the arcade age.", "Shown"},
    };
    std::string text;
    for (const auto& b : bundles)
        text += std::string(b.id) + " = { Class = cBundleDefinition\n Public = " + b.publicKey +
                "\n Name = \"" + b.name + "\"\n Desc = \"" + b.desc +
                "\"\n Icon = b.tga\n Tables = [ 1 2 ]\n SKUs = [ { SKU = s } ] }\n";
    CataloguePack catalogue;
    catalogue.version("1").icon("b.tga").bundles(text);
    ASSERT_TRUE(onlinetest::LoadCataloguePack(gPTSHandler, catalogue.build(), false));
    // The bundles' two tables in the table list, for the list of names.
    const char* const tables[] = {"Harbour Lights", "Pier at Dusk"};
    for (int id = 1; id <= 2; ++id) {
        TableInfo info;
        info.contextId = id;
        info.name.set(tables[id - 1], int(std::strlen(tables[id - 1])));
        Qo::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(id));
        entry->AddDataSource(info);
        gTableInfoHolder.entries.add(entry);
    }

    cBundleLayer* page = productLayer<cBundleLayer>();
    ASSERT_NE(page, nullptr);
    page->SetScene(&scene);
    bringUpLayer(page);
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            GUI::gGUI.m_FrameTime = 0.1f;
            page->Process(0.1f);
            page->PreRender();
        }
    };
    for (int orientation = 0; orientation < 2; ++orientation) {
        SCOPED_TRACE(orientation == 0 ? "landscape" : "portrait");
        GUI::gGUI.m_Orientation = orientation;
        host->orientation = orientation;
        page->Activate(Qo::PureString("Button"));
        frames(30);
        ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Open);
        // The prices as the store gives them: tables at 2.99 and 3.99, the bundle at 4.99.
        onlinetest::ShowKnownPrices(page->GetHandler(), "$%n");
        frames(20);
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawThroughMenuCamera(orientation);
        ExpectImage(std::string("product_bundle_page") + (orientation == 0 ? "_landscape" : "_portrait"));
        page->Deactivate();
        frames(30);
        ASSERT_EQ(page->GetLayerState(), cBundleLayer::Layer_Closed);
    }
    page->Destroy();
    GUI::gGUI.RemoveGUILayer(page);
    gTableInfoHolder.Reset();
    gPTSHandler.Reset();
    PlatformLib::SetTelemetrySink(previousSink);
}

} // namespace
