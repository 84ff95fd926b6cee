// The product's main menu (its screen layer as main_menu.cfg makes it, the info boxes of layers.cfg,
// the online seams the program installs) on the scripted player service, at 320 x 240 in both
// orientations: signed in, the collection opens the info box on the demo table's friends' board and
// its Leaderboards button opens the leaderboards screen over the demo table's board, the player's
// row lit (drawn against its goldens; in portrait the leaderboards screen comes on its portrait movie,
// the other screens on their landscape ones); signed out and
// offline the button shows the go-online box and the collection stays. The leaderboards screen turned
// while it comes in shows its portrait movie.

#include "App/Application.h"
#include "App/NetworkStatus.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/InfoPane/LBPane.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Screens/CollectionScreen.h"
#include "KEL_GUI/Screens/PSP2/LBData.h"
#include "KEL_GUI/Screens/PSP2/LBScreen.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "Network/OnlineSeams.h"
#include "Network/VudavivKingInfoHolder.h"
#include "Qo/GlDispatch.h"
#include "Qo/Time.h"
#include "gui/support/GoldenImage.h"

#include "demo/DemoTableNames.h"
#include "gui/support/FrameRunner.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "online/GuiServicesReset.h"
#include "support/ScriptedPlayerService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// The application's network status held up or down by the test.
struct HeldProbe : ReachabilityProbe {
    void test(NetworkStatus&) override {}
};

constexpr int kOwnId = 4404;

// A fixed uptime: the boards' ages do not depend on how fast the test runs.
int64_t Uptime() {
    return int64_t(1000) * Qo::bigTimeUnitsPerSecond;
}

std::string Utf8(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out.push_back(char(text[i]));
    return out;
}
constexpr int32_t kDemoBoard = 1005;

class ProductMainMenu : public ProductGuiFixture {
protected:
    static constexpr HeadlessSize kSize{320, 240};
    ProductMainMenu() : ProductGuiFixture(kSize), app(probe) {}

    HeldProbe probe;
    AppDelegate app;
    AppDelegate* previousApp = nullptr;
    ScriptedPlayerService service;
    FrameRunner runner;
    GUI::tGUILayerList layers;
    GUI::tGUILayerList infoLayers;
    cKELScreenLayer* menu = nullptr;
    int savedTable = -1;

    void SetUp() override {
        ProductGuiFixture::SetUp();
        useProductDisplay(kSize);
        userProfile.setDefaultValues();
        // the process manager's clock and the message boxes, recorded; the game's texts stay
        rig = std::make_unique<msgboxtest::MsgBoxRig>(true, false);
        StringTable::sInstance = &host->texts;
        Qo::BigTime::setUptimeSource(&Uptime);
        previousApp = appDelegate;
        appDelegate = &app;
        net.ResetForTests();
        GameCenter::ResetForTests();
        GameCenter::SetService(&service);
        installOnlineServices();
        // the demo table, installed, with its all-time board
        TableInfo info;
        info.contextId = demo::contextId;
        info.name.set("Demo Table", 10);
        info.leaderboardIdAllTime = kDemoBoard;
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(demo::contextId));
        entry->AddDataSource(info);
        gTableInfoHolder.entries.add(entry);
        savedTable = gActiveTableID;
        gActiveTableID = demo::contextId;
    }
    void TearDown() override {
        if (menu != nullptr) {
            GUI::gGUI.RemoveGUILayer(menu);
            menu->Destroy();
        }
        layers.removeAll();
        for (int i = 0; i < infoLayers.getCount(); ++i)
            if (auto* info = dynamic_cast<cInfoPaneLayer*>(infoLayers[i].get())) {
                GUI::gGUI.RemoveGUILayer(info);
                info->Destroy();
            }
        infoLayers.removeAll();
        onlinetest::resetGuiServices();
        SetLBScreenServices(nullptr);
        VudavivKingInfoHolder::ResetForTests();
        FriendsLBInfoHolder::ResetForTests();
        Qo::BigTime::setUptimeSource(nullptr);
        GameCenter::SetService(nullptr);
        GameCenter::ResetForTests();
        net.ResetForTests();
        appDelegate = previousApp;
        gTableInfoHolder.Reset();
        gActiveTableID = savedTable;
        GUI::gGUI.m_Orientation = 0;
        host->orientation = 0;
        userProfile.setDefaultValues();
        rig.reset();
        ProductGuiFixture::TearDown();
    }

    // Signed in and online; the friends' boards and the harbour master held as the program holds
    // them once online.
    void signIn() {
        app.networkStatus.hasActiveInternetConnection = 1;
        net.m_Internet = true;
        net.OnUserLoggedIn(Qo::String(std::to_string(kOwnId).c_str()), "You");
        FriendsLBInfoHolder::Get();
        VudavivKingInfoHolder::Get();
    }

    // The info boxes of the product's layers file, brought up as the program does; the file's
    // other layers are not used.
    void bringUpInfoPanes() {
        const std::string file = host->configPath + "layers.cfg";
        GUI::cGUILayer::CreateLayersFrom(Qo::PureString(file.c_str()), infoLayers);
        int found = 0;
        for (int i = 0; i < infoLayers.getCount(); ++i)
            if (auto* info = dynamic_cast<cInfoPaneLayer*>(infoLayers[i].get())) {
                info->m_Scene = &scene;
                bringUpLayer(info);
                ++found;
            }
        EXPECT_EQ(found, 2);
    }
    void dropMenu() {
        GUI::gGUI.RemoveGUILayer(menu);
        menu->Destroy();
        menu = nullptr;
        layers.removeAll();
    }

    // The main menu's screen layer at that orientation, brought up.
    void makeMenu(int orientation) {
        GUI::gGUI.m_Orientation = orientation;
        host->orientation = orientation;
        const std::string file = host->configPath + "main_menu.cfg";
        GUI::cGUILayer::CreateLayersFrom(Qo::PureString(file.c_str()), layers);
        for (int i = 0; i < layers.getCount() && menu == nullptr; ++i)
            menu = dynamic_cast<cKELScreenLayer*>(layers[i].get());
        ASSERT_NE(menu, nullptr);
        menu->SetScene(&scene);
        bringUpLayer(menu);
    }
    // The main menu's screen layer, come in on the collection at that orientation.
    void openMenu(int orientation) {
        makeMenu(orientation);
        ASSERT_NE(menu, nullptr);
        menu->Activate(Qo::PureString("CollectionScreen"), 0);
        frames(30);
        ASSERT_EQ(current(), "CollectionScreen");
    }
    std::string current() const {
        GUI::cGUIScreen* s = menu->GetCurrentScreen();
        return s ? std::string(s->GetName().getText(), size_t(s->GetName().getLength())) : std::string();
    }
    void pressLeaderboards() {
        GUI::cGUIScreen* collection = menu->GetScreenByName(Qo::PureString("CollectionScreen"));
        ASSERT_NE(collection, nullptr);
        collection->GetHandler()->OnComponentEvent(GUI::ComponentEvent_Clicked,
                                                   cCollectionScreen::Id_Leaderboards);
    }
    // The frame drawn now through the menu's camera against the golden `name`, with the
    // orientation's suffix.
    void expectMenuFrame(const std::string& name, int orientation) {
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawThroughMenuCamera(orientation);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        ExpectImage(name + (orientation == 0 ? "_landscape" : "_portrait"));
    }
    // Whether the player service was asked for the demo board's friends.
    bool askedForDemoFriends() const {
        return std::find(service.calls.begin(), service.calls.end(),
                         "LoadScores VN_LB_" + std::to_string(kDemoBoard) + " friends 100") !=
               service.calls.end();
    }
    // Frames of the program: the process manager (the player service's answers), the GUI, its
    // animations, the upload of what changed.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            service.Update();
            rig->Tick();
            GUI::gGUI.m_FrameTime = runner.dt;
            runner.step();
            GUI::gGUI.PreRender();
            // as the program's frame: the texts laid out meanwhile get their quads and glyphs
            lib().Upload();
            Qo::fontManager.step();
        }
    }
    // Every board asked for answers with the demo board's players, the player fourth; their
    // names follow.
    void answerBoards() {
        static const char* const names[] = {"Marlowe Quist", "Tavi Ondrej",  "Petra Lusk",  "You",
                                            "Ines Farrow",   "Bo Kettering", "Sunniva Hale"};
        for (size_t r = 0; r < service.requests.size(); ++r) {
            ScriptedPlayerService::Request& request = service.requests[r];
            if (request.answered || request.due)
                continue;
            PlayerServiceAnswer answer;
            if (request.call.rfind("LoadScores", 0) == 0) {
                for (int i = 0; i < 7; ++i) {
                    PlayerServiceScore& s = answer.scores.add();
                    s.playerID = Qo::String(("G:" + std::to_string(i == 3 ? kOwnId : 100 + i)).c_str());
                    s.rank = i + 1;
                    s.value = 48210500 - 3911250LL * i;
                }
            } else if (request.call.rfind("LoadPlayers", 0) == 0) {
                for (int i = 0; i < 7; ++i) {
                    PlayerServicePlayer& p = answer.players.add();
                    p.playerID = Qo::String(("G:" + std::to_string(i == 3 ? kOwnId : 100 + i)).c_str());
                    p.alias = Qo::String(names[i]);
                }
            }
            service.Reply(r, answer);
        }
    }

    std::unique_ptr<msgboxtest::MsgBoxRig> rig;
};

TEST_F(ProductMainMenu, SignedInTheLeaderboardsButtonOpensTheDemoTablesBoardsInBothOrientations) {
    signIn();
    for (int orientation = 0; orientation < 2; ++orientation) {
        SCOPED_TRACE(orientation == 0 ? "landscape" : "portrait");
        openMenu(orientation);
        pressLeaderboards();
        for (int i = 0; i < 10; ++i) {
            frames(12);
            answerBoards();
        }
        frames(60);
        ASSERT_EQ(current(), "LBScreen");
        auto* lbs = static_cast<cLBScreen*>(menu->GetCurrentScreen()->GetHandler());
        EXPECT_EQ(lbs->m_TableID, demo::contextId);
        EXPECT_TRUE(askedForDemoFriends());
        expectMenuFrame("product_lb_screen", orientation);
        // the demo table's all-time board, the player's row lit
        std::vector<std::string> rows;
        cBasicLeaderboardData* allTime = lbs->GetCategory(0);
        ASSERT_NE(allTime, nullptr);
        for (int i = 0; i < allTime->GetRowCount(); ++i) {
            auto* row = dynamic_cast<cBasicLeaderboardDataDefaultRow*>(allTime->GetRow(i));
            if (row != nullptr && row->m_State == cBasicLeaderboardDataDefaultRow::State_Data)
                rows.push_back((row->m_Focused ? "*" : "") + Utf8(row->m_RankText.getPureUcs2()) + " " +
                               Utf8(row->m_NameText.getPureUcs2()));
        }
        EXPECT_EQ(rows,
                  (std::vector<std::string>{"1. Marlowe Quist", "2. Tavi Ondrej", "3. Petra Lusk", "*4. You",
                                            "5. Ines Farrow", "6. Bo Kettering", "7. Sunniva Hale"}));
        dropMenu();
    }
}

// The leaderboards screen of the main menu (which turns with the display) turned while it comes in:
// it comes back on its portrait movie with its pages bound there, the demo table's board on its first
// page, drawn as when the screen comes in portrait from the start.
TEST_F(ProductMainMenu, TheLeaderboardsScreenTurnedWhileComingInShowsItsPagesOnThePortraitMovie) {
    signIn();
    makeMenu(0);
    ASSERT_NE(menu, nullptr);
    menu->Activate(Qo::PureString("LBScreen"), 0);
    frames(2);
    GUI::cGUIScreen* screen = menu->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::State_Activating) << "still coming in";
    const cGUIQOMovie* landscape = screen->m_Movie.get();

    // the system turns the display at once: the screen is taken down mid-way
    host->orientation = 1;
    frames(1);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    for (int i = 0; i < 10; ++i) {
        frames(12);
        answerBoards();
    }
    frames(60);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    ASSERT_EQ(current(), "LBScreen");
    ASSERT_EQ(screen->GetState(), GUI::cGUIScreen::State_Active);
    ASSERT_NE(screen->m_Movie.get(), landscape) << "the portrait movie";
    auto* lbs = static_cast<cLBScreen*>(screen->GetHandler());
    EXPECT_EQ(lbs->m_TableID, demo::contextId);
    ASSERT_EQ(lbs->GetShownCount(), 1);
    // every page, its caption and its rows on the portrait movie
    for (int i = 0; i < lbs->m_Pages.getCount(); ++i) {
        SCOPED_TRACE(i);
        const cLBScreen::sLBComponent& page = *lbs->m_Pages[i];
        EXPECT_EQ(page.m_Page.m_Movie.get(), screen->m_Movie.get());
        EXPECT_EQ(page.m_List->m_NodeOwner.m_Movie.get(), screen->m_Movie.get());
        EXPECT_EQ(page.m_CategoryText.m_Movie.get(), screen->m_Movie.get());
    }
    cBasicLeaderboardData* allTime = lbs->GetCategory(0);
    ASSERT_NE(allTime, nullptr);
    ASSERT_GT(allTime->GetRowCount(), 0);
    for (int i = 0; i < allTime->GetRowCount(); ++i)
        EXPECT_EQ(allTime->GetRow(i)->m_NodeOwner.m_Movie.get(), screen->m_Movie.get()) << i;
    // as it comes in portrait from the start
    expectMenuFrame("product_lb_screen", 1);
}

// The collection opens the info box beside it on the demo table's friends' board, answered by the
// player service (drawn against its goldens).
TEST_F(ProductMainMenu, TheCollectionOpensTheInfoBoxOnTheDemoTablesFriendsInBothOrientations) {
    signIn();
    bringUpInfoPanes();
    for (int orientation = 0; orientation < 2; ++orientation) {
        SCOPED_TRACE(orientation == 0 ? "landscape" : "portrait");
        openMenu(orientation);
        for (int i = 0; i < 10; ++i) {
            frames(12);
            answerBoards();
        }
        frames(30);
        ASSERT_EQ(current(), "CollectionScreen");
        auto* info =
            dynamic_cast<cInfoPaneLayer*>(GUI::gGUI.GetGUILayerByName(Qo::PureString("InfoPane")).get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetState(), cInfoPaneLayer::State_Shown);
        auto* scores = dynamic_cast<cLBPane*>(info->GetCurrentPaneHandler());
        ASSERT_NE(scores, nullptr) << "the box opens on the online scores";
        EXPECT_EQ(scores->GetData().GetEntryCount(), 7);
        EXPECT_TRUE(askedForDemoFriends());
        expectMenuFrame("product_collection_info", orientation);
        dropMenu();
    }
}

TEST_F(ProductMainMenu, SignedOutAndOfflineTheLeaderboardsButtonShowsTheGoOnlineBoxAndStays) {
    app.networkStatus.hasActiveInternetConnection = 0;
    openMenu(0);
    pressLeaderboards();
    frames(30);
    EXPECT_EQ(current(), "CollectionScreen");
    std::vector<std::string> shown;
    for (const std::string& line : rig->log)
        if (line.find("activate ") != std::string::npos)
            shown.push_back(line.substr(line.find("activate ") + 9));
    EXPECT_EQ(shown, std::vector<std::string>{Utf8(host->GetText(Qo::PureString("GO_ONLINE")))});
    EXPECT_TRUE(service.calls.empty() ||
                std::none_of(service.calls.begin(), service.calls.end(),
                             [](const std::string& c) { return c.rfind("LoadScores", 0) == 0; }));
}

} // namespace
