/*
 * Reacts to moments of the program's life by passing work between the seams: catalogue, online
 * services, telemetry and GUI frame. After the game data is loaded it connects the game server and
 * listens for login changes, and such a change later triggers the one price request of the run. A
 * finished game becomes an online process that is handed to the result screen. The skin functions
 * turn a table entry into the context id the GUI frame expects, and GameGlue forwards the shell's
 * calls to the applet's game object when there is one.
 */
#include "App/GameObject.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfileProcesses.h"

#include "PlatformLib/System.h"

#include "Qo/SharedConstants.h"

bool cKELGame::sPricesRequested = false;

cKELGame* cKELGame::Create() {
    return new cVNGame;
}

void cKELGame::Init() {
    cUserProfileHandler::Get();
    Seams::current.catalogue->ensurePushManager();
    Seams::current.online->ensureUserProcess();
    // The delegate is bound to this object, so the object must stay alive for as long as the GUI
    // frame may call it.
    Seams::current.guiFrame->onMainMenuRootScreen(
        Qo::Delegate<void(bool)>::create<cKELGame, &cKELGame::OnMainMenuRootScreen>(*this));
}

void cKELGame::OnMainMenuRootScreen(bool opened) {
    // Push pop-ups only over the main menu's root screen.
    Seams::current.catalogue->setPushPopupsAllowed(opened);
}

void cVNGame::Init() {
    cKELGame::Init();
    Seams::current.online->ensureOnlineConfig();
}

void cKELGame::OnGameDataLoaded() {
    Seams::Online& online = *Seams::current.online;
    // States 0 and 1 lead to a connection attempt; from 2 upwards the connection is left as it is.
    // GameServerOnline also answers 0 when it has no connection object, and its connect then does
    // nothing.
    if (online.gameServerState() <= 1)
        online.connectGameServer(
            Seams::current.catalogue->gameServerAddress(), Qo::PureString(Qo::Constants::gameServerTitleCode),
            Qo::Constants::gameServerClientNumber, Qo::Constants::gameServerConnectionType);
    online.initAchievements();
    online.initGameServer();
    online.onLoginChanged(
        Qo::Delegate<void(int)>::create<cKELGame, &cKELGame::OnGameServerLoginChanged>(*this));
    online.ensureLeaderboardHolders();
}

// Does two independent things: state 3 sends the telemetry event each time it is reported, while
// the price request depends on the sign-in and not on the state's number.
void cKELGame::OnGameServerLoginChanged(int state) {
    if (state == 3) {
        // The sign-in event (the game's cGameServerConnectEvent) with the device model and the
        // system version.
        PlatformLib::System* system = PlatformLib::System::Get();
        Seams::current.telemetry->gameServerConnect(system->GetDeviceName(), system->GetOSVersion());
    }
    // Not being signed in leaves the flag false, so a later login change tries again.
    if (sPricesRequested || !Seams::current.online->isSignedIn())
        return;
    // Set before the request goes out and not cleared on a failure here, so further login changes
    // return early whatever the request brings.
    sPricesRequested = true;
    Seams::current.catalogue->clearProductInfo();
    Qo::DynamicArray<Qo::String> offers;
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i) {
        const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.GetTableInfo(i);
        const CatalogueSeams::OfferID* offer =
            entry ? entry->GetOfferID(CatalogueSeams::kOfferKindProduct) : nullptr;
        // An empty entry gives a null offer, so the first test also keeps IsGroup from being
        // called through an empty pointer. Of a group, a table without a product offer and a table
        // with one, only the last adds an id.
        if (!offer || entry->IsGroup())
            continue;
        offers.add(offer->id);
    }
    Seams::current.catalogue->requestPrices(offers);
}

void cKELGame::OnStartupFinished() {
    Seams::current.catalogue->startPaidAppProcess();
    Seams::current.telemetry->startupFinished();
}

// Only the first score and the mode are used. Without a table there is no context id to report, so
// nothing is shown either.
void cKELGame::OnSingleGameEnd(TableInfo* info, long long score, long long, long long, int mode) {
    if (!info)
        return;
    PlatformLib::PPtr<PlatformLib::Process> finish = Seams::current.online->createFinishSingleGameProcess(
        info->contextId, score, mode, Seams::current.tableRuntime->runningTableFlag());
    // The same two names go to both calls below, so the screen that gets activated is the one that
    // was given the result.
    const Qo::PureString layer("Screens"), screen("ResultScreen");
    Seams::current.guiFrame->showGameResult(layer, screen, finish.Get(), info);
    // 128: a new result, not the one shown before.
    Seams::current.guiFrame->activateScreen(layer, screen, 128);
}

void cKELGame::OnPlatformlibStopped() {
    Seams::current.online->destroyGameServer();
}

void guiSkinInitialize() {
    Qo::String path = Seams::current.gui->configPath();
    // The parts are joined as they are, so any separator must already be in one of them.
    path += Qo::PureString(Qo::Constants::skinHandlersConfig);
    Seams::current.guiFrame->skinHandlerInitialize(path);
    Seams::current.guiFrame->skinUpdateMaterials(nullptr);
}

void guiSkinUpdateMaterials(Qo::Fp::Model* model) {
    Seams::current.guiFrame->skinUpdateMaterials(model);
}

void guiSkinProcess(float dt) {
    Seams::current.guiFrame->skinHandlerProcess(dt);
}

bool isGuiSkinChangePrepared() {
    return Seams::current.guiFrame->skinChangePrepared();
}

namespace {

// The context id whose skin dresses the menus for an entry: a base table's active variant
// stands for it; -1 when there is none.
int skinOf(const Qo::SharedPointer<cTableInfoBase>& entry) {
    if (!entry)
        return -1;
    // A base table with an active skin of context id 12 gives 12, not its own id; without an
    // active skin it gives -1.
    if (entry->IsBaseTable()) {
        const Qo::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin();
        return skin ? skin->contextId : -1;
    }
    return entry->contextId;
}

} // namespace

// With 5 entries, index 4 is looked up, while -1 and 5 keep the -1. The GUI frame is called in
// either case, so a bad index deselects the skin instead of leaving the previous one.
void ActivateGUISkinByIndex(int index) {
    int contextId = -1;
    if (index >= 0 && index < gTableInfoHolder.GetTableInfoCount())
        contextId = skinOf(gTableInfoHolder.GetTableInfo(index));
    Seams::current.guiFrame->setGuiSkin(contextId);
}

void ActivateGUISkin(int contextId) {
    Seams::current.guiFrame->setGuiSkin(skinOf(gTableInfoHolder.FindTableInfoPtrByContextID(contextId)));
}

void RefreshGUISkin(int contextId) {
    Seams::current.guiFrame->refreshGuiSkin(skinOf(gTableInfoHolder.FindTableInfoPtrByContextID(contextId)),
                                            false);
}

namespace Seams {

void GameGlue::initGameConfig() {
    // cVNGame inherits the empty InitGameConfig, so for a game made by Create this call has no
    // effect until a subclass overrides it.
    if (gApplet.game)
        gApplet.game->InitGameConfig();
}

void GameGlue::skinInitialize() {
    guiSkinInitialize();
}

void GameGlue::skinProcess(float h) {
    guiSkinProcess(h);
}

void GameGlue::onGameDataLoaded() {
    if (gApplet.game)
        gApplet.game->OnGameDataLoaded();
}

// legalState arrives as the mode that OnSingleGameEnd passes to the finishing process.
void GameGlue::onSingleGameEnd(TableInfo* info, long long score, long long bestOneMinute,
                               long long scoreSpeed, int legalState) {
    if (gApplet.game)
        gApplet.game->OnSingleGameEnd(info, score, bestOneMinute, scoreSpeed, legalState);
}

cKELGame* GameGlue::createGame() {
    return cKELGame::Create();
}

// Works on the game it is given rather than on the applet's, so it does not depend on the applet's
// pointer being set. createGame only constructs the object, so this call has to follow it.
void GameGlue::initGame(cKELGame& game) {
    game.Init();
}

} // namespace Seams
