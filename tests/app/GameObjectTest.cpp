// The game object's hooks, the menus' skin glue and the two-button questions, each reaching
// its subsystem through the shell's seams (recorded here; the telemetry seam is the game's,
// whose events are heard).

#include "App/GameObject.h"

#include "App/Applet.h"
#include "App/CatalogueSeams.h"
#include "App/FeedbackMail.h"
#include "App/GameConfig.h"
#include "App/ShellSeams.h"
#include "App/SmallProcesses.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "Events/TelemetrySeams.h"

#include "PlatformLib/ShellServices.h"

#include "support/TestSupport.h"

#include "online/MetricEventsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace game_object_test {

namespace {

using Log = std::vector<std::string>;

// Copies by length, and replaces a null text by "", since std::string must not be given a null
// pointer.
std::string str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// The events the game's telemetry seam raises, into the log while they are delivered: the
// sign-in's (whether it carries a device model and a system version), the start-up's end and a
// declined tutorial.
struct HeardEvents {
    onlinetest::Heard connects{cGameServerConnectEvent::s_ClassRTI};
    onlinetest::Heard startups{cStartupFinishedEvent::s_ClassRTI};
    onlinetest::Heard skips{cTutorialSkippedEvent::s_ClassRTI};
    // The handlers keep a reference to the log, so the log has to outlive this object.
    explicit HeardEvents(Log& log) {
        connects.look = [&log](void* p) {
            const auto* e = static_cast<cGameServerConnectEvent*>(p);
            // The values differ between machines, so only their presence is logged: the first
            // digit is for the device type, the second for the system version. "11" means both are
            // filled.
            log.push_back("connectEvent " + std::to_string(e->GetDeviceType().getLength() > 0) +
                          std::to_string(e->GetOSVersion().getLength() > 0));
        };
        startups.look = [&log](void*) { log.push_back("startupFinishedEvent"); };
        skips.look = [&log](void*) { log.push_back("tutorialSkippedEvent"); };
    }
};

// Calls are written to the log, while the plain members are the answers a test sets beforehand.
struct RecOnline : Seams::Online {
    Log& log;
    int state = 0;
    bool signedIn = false;
    bool tutorialOn = false, tutorialForce = false;
    // Kept so that a test can play a sign-in by calling it with a state.
    Qo::Delegate<void(int)> login;
    // Holds a counted reference, so the process lives on after it has been returned.
    PlatformLib::PPtr<PlatformLib::Process> finish;
    explicit RecOnline(Log& l) : log(l) {}
    int gameServerState() override { return state; }
    void connectGameServer(const Qo::PureString& a, const Qo::PureString& t, int c, int k) override {
        log.push_back("connect " + str(a) + " " + str(t) + " " + std::to_string(c) + " " + std::to_string(k));
    }
    void ensureUserProcess() override { log.push_back("userProcess"); }
    void ensureOnlineConfig() override { log.push_back("onlineConfig"); }
    bool tutorialEnabled() override { return tutorialOn; }
    bool tutorialForced() override { return tutorialForce; }
    void initGameServer() override { log.push_back("gameServerInit"); }
    void destroyGameServer() override { log.push_back("gameServerDestroy"); }
    bool isSignedIn() override { return signedIn; }
    void onLoginChanged(Qo::Delegate<void(int)> handler) override {
        log.push_back("loginHandler");
        login = handler;
    }
    void initAchievements() override { log.push_back("achievements"); }
    void ensureLeaderboardHolders() override { log.push_back("leaderboardHolders"); }
    PlatformLib::PPtr<PlatformLib::Process> createFinishSingleGameProcess(int id, long long score, int mode,
                                                                          bool flag) override {
        log.push_back("finish " + std::to_string(id) + " " + std::to_string(score) + " " +
                      std::to_string(mode) + " " + std::to_string(flag));
        // The name turns up again in the "result" log line, which shows that this process was
        // handed on to the result screen.
        finish = new PlatformLib::Process("cVudavivFinishSingleGameProcess", false);
        return finish;
    }
};

struct RecCatalogue : Seams::Catalogue {
    Log& log;
    explicit RecCatalogue(Log& l) : log(l) {}
    Qo::String gameServerAddress() override { return Qo::String("gs.example.org:4000"); }
    void ensurePushManager() override { log.push_back("pushManager"); }
    void setPushPopupsAllowed(bool allowed) override {
        log.push_back("pushPopups " + std::to_string(allowed));
    }
    void clearProductInfo() override { log.push_back("clearProducts"); }
    // All ids go into a single line, so a test checks their order and that they were asked for in
    // one request.
    void requestPrices(const Qo::DynamicArray<Qo::String>& ids) override {
        std::string line = "prices";
        for (int i = 0; i < ids.getCount(); ++i)
            line += " " + str(ids[i]);
        log.push_back(line);
    }
    void startPaidAppProcess() override { log.push_back("paidApp"); }
};

struct RecGui : Seams::Gui {
    // Ends with the bar, so that appending a file name gives a path into the package.
    Qo::String configPath() override { return Qo::String("gui_cfg.qop|"); }
};

struct RecTableRuntime : Seams::TableRuntime {
    bool runningTableFlag() override { return true; }
};

// The GUI frame and screens: a scripted two-button box and the screens' calls.
struct RecGuiFrame : Seams::GuiFrame {
    Log& log;
    // The scripted answer: -1 means that the box is still open, 0 is the first button of the
    // tutorial question and 1 the second.
    int closeEvent = -1;
    bool layerActive = false;
    Qo::Delegate<void(bool)> rootScreen;
    explicit RecGuiFrame(Log& l) : log(l) {}
    int showQuestion(const Qo::PureString& t, const Qo::PureString& a, const Qo::PureString& b) override {
        log.push_back("question " + str(t) + " " + str(a) + " " + str(b));
        // An arbitrary box number that questionCloseEvent expects back. Any other number gets -2,
        // which none of the scripted answers uses.
        return 7;
    }
    int questionCloseEvent(int box) override { return box == 7 ? closeEvent : -2; }
    void onMainMenuRootScreen(Qo::Delegate<void(bool)> handler) override {
        log.push_back("rootScreenHandler");
        rootScreen = handler;
    }
    void skinHandlerInitialize(const Qo::PureString& path) override {
        log.push_back("skinInit " + str(path));
    }
    void skinUpdateMaterials(Qo::Fp::Model* model) override {
        // A null model asks for the materials of all models.
        log.push_back(std::string("skinMaterials ") + (model ? "one" : "all"));
    }
    void skinHandlerProcess(float dt) override {
        // Logged in whole milliseconds to keep float formatting out of the comparison: 0.016 gives
        // 16.
        log.push_back("skinProcess " + std::to_string(int(dt * 1000)));
    }
    bool skinChangePrepared() override { return false; }
    void setGuiSkin(int id) override { log.push_back("skin " + std::to_string(id)); }
    void refreshGuiSkin(int id, bool force) override {
        log.push_back("refresh " + std::to_string(id) + " " + std::to_string(force));
    }
    void showGameResult(const Qo::PureString& layer, const Qo::PureString& screen,
                        PlatformLib::Process* finish, TableInfo* info) override {
        // A missing process or table is written as "-" or -99, so that it shows in the log instead
        // of crashing the recorder.
        log.push_back("result " + str(layer) + " " + str(screen) + " " +
                      (finish ? str(finish->GetName()) : "-") + " " +
                      std::to_string(info ? info->contextId : -99));
    }
    void activateScreen(const Qo::PureString& layer, const Qo::PureString& screen, int flags) override {
        log.push_back("activate " + str(layer) + " " + str(screen) + " " + std::to_string(flags));
    }
    bool activateTutorialLayer(const Qo::PureString& layer, const Qo::PureString& pageSet) override {
        log.push_back("tutorialLayer " + str(layer) + " " + str(pageSet));
        // The layer counts as running from here on; a test ends the tutorial by clearing the flag.
        layerActive = true;
        return true;
    }
    bool tutorialLayerActive(const Qo::PureString& layer) override {
        // Only the name "Tutorial" is answered with the flag, so a question about a different
        // layer reads as finished.
        return str(layer) == "Tutorial" && layerActive;
    }
};

using Preview = CatalogueSeams::PreviewTableRecord;

struct GameObjectTest : ::testing::Test {
    // Comes first, because the members below take a reference to it while they are constructed.
    Log log;
    HeardEvents heard{log};
    RecOnline online{log};
    RecCatalogue catalogue{log};
    RecGui gui;
    RecTableRuntime tableRuntime;
    RecGuiFrame guiFrame{log};
    // Owns the records that the list entries point to. Each one is allocated separately, so its
    // address stays the same when the vector grows.
    std::vector<std::unique_ptr<Preview>> previews;

    void SetUp() override {
        Seams::current.telemetry = &gameTelemetrySeam();
        Seams::current.online = &online;
        Seams::current.catalogue = &catalogue;
        Seams::current.gui = &gui;
        Seams::current.tableRuntime = &tableRuntime;
        Seams::current.guiFrame = &guiFrame;
        // A static flag that outlives the game object. Left set by an earlier test, it would
        // suppress the price request in the next one.
        cKELGame::sPricesRequested = false;
        gTableInfoHolder.Reset();
    }
    void TearDown() override {
        // Empties the list before the fixture's preview records go, since its entries point to
        // them.
        gTableInfoHolder.Reset();
        cKELGame::sPricesRequested = false;
        // The seams point at members of this fixture, so they must be put back before those are
        // destroyed.
        Seams::reset();
    }

    // A catalogue-only list entry.
    Qo::SharedPointer<cTableInfoBase> add(int contextId, std::vector<const char*> offers = {}) {
        previews.push_back(std::make_unique<Preview>());
        Preview* p = previews.back().get();
        p->ContextID = contextId;
        for (const char* id : offers) {
            CatalogueSeams::OfferID offer;
            offer.kind = CatalogueSeams::kOfferKindProduct;
            offer.id = id;
            p->offerIDs.add(offer);
        }
        Qo::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(contextId));
        entry->preview = p;
        gTableInfoHolder.entries.add(entry);
        return entry;
    }
};

TEST_F(GameObjectTest, GameDataLoadedConnectsOnlyWhileTheConnectionIsAtMostOne) {
    std::unique_ptr<cKELGame> game(cKELGame::Create());
    for (int state : {0, 1, 2, 3}) {
        log.clear();
        online.state = state;
        // The same game object is used for all four states, so these steps run again at each call
        // and are not done just once.
        game->OnGameDataLoaded();
        Log expected = {"achievements", "gameServerInit", "loginHandler", "leaderboardHolders"};
        if (state <= 1)
            expected.insert(expected.begin(), "connect gs.example.org:4000 VN_IOS 2020 3");
        EXPECT_EQ(log, expected) << "state " << state;
    }
}

TEST_F(GameObjectTest, SignInRequestsEachNonGroupTablesFirstOfferOncePerRun) {
    // One entry for each case: 4 has two offers and gives only its first, 5 is a group and is left
    // out, 6 has no offer to give, and 7 gives its only one.
    add(4, {"sku.four", "sku.four.b"});
    add(5, {"sku.group"})->preview->IsGroup = true;
    add(6);
    add(7, {"sku.seven"});
    std::unique_ptr<cKELGame> game(cKELGame::Create());
    // Hands over the login handler; without this call online.login would be unset below.
    game->OnGameDataLoaded();
    log.clear();

    online.login(2); // not signed in yet
    EXPECT_TRUE(log.empty());
    online.login(3);
    // Prices need both the state 3 and a facade that says it is signed in. This attempt must not
    // use up the single request of the run, which is still expected below.
    EXPECT_EQ(log, (Log{"connectEvent 11"})) << "the facade does not report a sign-in yet";
    online.signedIn = true;
    log.clear();
    online.login(3);
    EXPECT_EQ(log, (Log{"connectEvent 11", "clearProducts", "prices sku.four sku.seven"}));
    log.clear();
    // The event is raised at each sign-in, the prices are not asked for again.
    online.login(3); // a second sign-in in the same run
    EXPECT_EQ(log, (Log{"connectEvent 11"}));
}

TEST_F(GameObjectTest, SingleGameEndFeedsTheResultScreenAndActivatesItWith128) {
    std::unique_ptr<cKELGame> game(cKELGame::Create());
    TableInfo info;
    info.contextId = 12;
    // The table's id, the score and a 1 1 arrive in the finish process; the 99 and the 5 do not
    // reach it.
    game->OnSingleGameEnd(&info, 1234567, 99, 5, 1);
    // The order matters: the process is created first because the result screen is given it, and
    // the screen is activated last.
    EXPECT_EQ(log,
              (Log{"finish 12 1234567 1 1", "result Screens ResultScreen cVudavivFinishSingleGameProcess 12",
                   "activate Screens ResultScreen 128"}));
    log.clear();
    // Without a table there is neither a process nor a screen.
    game->OnSingleGameEnd(nullptr, 1, 0, 0, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(GameObjectTest, InitWiresTheServicesAndTheRootScreenDrivesPushPopups) {
    Seams::GameGlue glue; // the shell's real glue
    std::unique_ptr<cKELGame> game(glue.createGame());
    // The glue must create the derived class, not a plain cKELGame.
    ASSERT_NE(dynamic_cast<cVNGame*>(game.get()), nullptr);
    glue.initGame(*game);
    EXPECT_EQ(log, (Log{"pushManager", "userProcess", "rootScreenHandler", "onlineConfig"}));
    log.clear();
    // The handler was stored during initGame. The root screen being shown allows the push popups,
    // leaving it forbids them.
    guiFrame.rootScreen(true);
    guiFrame.rootScreen(false);
    game->OnStartupFinished();
    game->OnPlatformlibStopped();
    EXPECT_EQ(log,
              (Log{"pushPopups 1", "pushPopups 0", "paidApp", "startupFinishedEvent", "gameServerDestroy"}));

    // The start-up steps reach the applet's game object and the skin glue through it.
    log.clear();
    // The glue's later steps take no game argument but look it up here.
    gApplet.game = game.get();
    glue.initGameConfig();
    glue.onGameDataLoaded();
    glue.skinProcess(0.016f);
    // Cleared before the local owner deletes the game, so that the global does not keep a dangling
    // pointer.
    gApplet.game = nullptr;
    glue.onGameDataLoaded(); // no game object: nothing
    EXPECT_EQ(log, (Log{"connect gs.example.org:4000 VN_IOS 2020 3", "achievements", "gameServerInit",
                        "loginHandler", "leaderboardHolders", "skinProcess 16"}));
}

TEST_F(GameObjectTest, SkinGlueSelectsTheTablesSkinOrNone) {
    guiSkinInitialize();
    // The path is the GUI's configuration prefix with the file name appended.
    EXPECT_EQ(log, (Log{"skinInit gui_cfg.qop|skin_handlers.cfg", "skinMaterials all"}));
    EXPECT_FALSE(isGuiSkinChangePrepared());

    // These three get the list indices 0, 1 and 2. Table 22 is an entry of its own and also a
    // variant of the base table 21.
    add(3);
    auto base = add(21);
    base->preview->BaseTable = true;
    auto variant = add(22);
    base->skins.add(variant.get());
    base->activeSkin = 40; // not one of its variants
    log.clear();
    // An ordinary table's skin is its own id. In the four cases after it nothing fits, and each
    // selects -1, which also removes a skin set before.
    ActivateGUISkin(3);
    ActivateGUISkin(99);        // unknown table
    ActivateGUISkin(21);        // base table, unknown active skin
    ActivateGUISkinByIndex(-1); // none
    ActivateGUISkinByIndex(5);  // past the list
    base->activeSkin = 22;
    // Index 1 is the base table 21, whose active skin now names a real variant, so 22 is selected
    // and not 21.
    ActivateGUISkinByIndex(1);
    // The refresh resolves the base table in the same way: 21 becomes 22, without force.
    RefreshGUISkin(21);
    EXPECT_EQ(log, (Log{"skin 3", "skin -1", "skin -1", "skin -1", "skin -1", "skin 22", "refresh 22 0"}));
}

TEST_F(GameObjectTest, FeedbackQuestionGoesThroughTheTwoButtonBox) {
    PlatformLib::PPtr<cSendFeedbackMailProcess> ask(new cSendFeedbackMailProcess);
    // Called by hand in place of a process manager; true means that the process is done. The first
    // call only puts the question.
    EXPECT_FALSE(ask->OnWork(0));
    EXPECT_EQ(log, (Log{"question CONTACT_SUPPORT_AYS CONTINUE MBCANCEL"}));
    EXPECT_FALSE(ask->OnWork(0)); // still open
    // This answer closes the box without agreeing, so the process ends and no mail process is
    // made.
    guiFrame.closeEvent = 6;
    EXPECT_TRUE(ask->OnWork(0));
    EXPECT_EQ(ask->GetMailProcess(), nullptr);

    // Without a GUI the box is closed at once and nothing opens.
    Seams::reset();
    PlatformLib::PPtr<cSendFeedbackMailProcess> unseen(new cSendFeedbackMailProcess);
    EXPECT_TRUE(unseen->OnWork(0));
    EXPECT_EQ(unseen->GetMailProcess(), nullptr);
}

// Counts the menu screen's StartGame.
struct MenuScreen {
    int starts = 0;
    void StartGame() { ++starts; }
};

TEST_F(GameObjectTest, TutorialOfferUsesTheOnlineConfigTheBoxAndTheTutorialLayer) {
    qotest::TempDir docs;
    // What the profile saves goes below this path, so a temporary directory keeps the test's files
    // apart.
    setDocumentPath(Qo::PureString(docs.path().c_str()));
    // Starts from a profile in which the tutorial question has not been answered yet.
    userProfile.setDefaultValues();
    MenuScreen menu;
    const auto startGame = Qo::Delegate<void()>::create<MenuScreen, &MenuScreen::StartGame>(menu);

    // Disabled by the online configuration: straight to the game, no question.
    PlatformLib::PPtr<cTutorialProcess> off(new cTutorialProcess(startGame));
    EXPECT_TRUE(off->OnWork(0));
    EXPECT_EQ(menu.starts, 1);
    EXPECT_TRUE(log.empty());

    // Accepted: the "Tutorial" layer runs, the game starts once it is done.
    online.tutorialOn = true;
    PlatformLib::PPtr<cTutorialProcess> yes(new cTutorialProcess(startGame));
    EXPECT_FALSE(yes->OnWork(0));
    // The first button, GUI_YES. The next call opens the layer and the process waits in state 2.
    guiFrame.closeEvent = 0;
    EXPECT_FALSE(yes->OnWork(0));
    EXPECT_EQ(yes->GetState(), 2);
    EXPECT_EQ(log, (Log{"question FIRST_START_TUTORIAL GUI_YES GUI_NO", "tutorialLayer Tutorial Button"}));
    // Still the one start from the disabled case: the accepted tutorial holds the game back.
    EXPECT_EQ(menu.starts, 1);
    // Plays the end of the tutorial; the process notices it at its next call.
    guiFrame.layerActive = false;
    EXPECT_TRUE(yes->OnWork(0));
    EXPECT_EQ(menu.starts, 2);

    // Declined (on a fresh profile): the skipped event, the game, and no question next time.
    userProfile.setDefaultValues();
    log.clear();
    // The second button, GUI_NO. It is set before the first call, so the question is put, answered
    // and acted on within a single OnWork.
    guiFrame.closeEvent = 1;
    PlatformLib::PPtr<cTutorialProcess> no(new cTutorialProcess(startGame));
    EXPECT_TRUE(no->OnWork(0));
    EXPECT_EQ(log, (Log{"question FIRST_START_TUTORIAL GUI_YES GUI_NO", "tutorialSkippedEvent"}));
    EXPECT_EQ(menu.starts, 3);
    log.clear();
    PlatformLib::PPtr<cTutorialProcess> again(new cTutorialProcess(startGame));
    // The configuration still offers the tutorial, but the profile remembers the refusal, so the
    // game starts at once.
    EXPECT_TRUE(again->OnWork(0));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menu.starts, 4);

    // Forced by the online configuration (on a fresh profile): no question, the layer at once, and no
    // game while it is shown.
    userProfile.setDefaultValues();
    log.clear();
    online.tutorialForce = true;
    PlatformLib::PPtr<cTutorialProcess> forced(new cTutorialProcess(startGame));
    EXPECT_FALSE(forced->OnWork(0));
    EXPECT_EQ(log, (Log{"tutorialLayer Tutorial Button"}));
    // The recorder marked the layer as active when it was opened, so the process has to go on
    // waiting.
    EXPECT_FALSE(forced->OnWork(0));
    EXPECT_EQ(menu.starts, 4);
    guiFrame.layerActive = false;
    EXPECT_TRUE(forced->OnWork(0));
    EXPECT_EQ(menu.starts, 5);

    // The profile, the save process, the process manager and the document path are global. They
    // are put back here so that later tests do not inherit them, and the path is cleared before
    // its temporary directory goes.
    userProfile.setDefaultValues();
    gSaveProcess = nullptr;
    PlatformLib::gProcessManager.Reset();
    setDocumentPath(Qo::PureString());
}

} // namespace

} // namespace game_object_test
