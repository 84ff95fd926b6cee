#include "Catalogue/CatalogueSeam.h"

#include "App/OSFeatures.h"
#include "App/UserProfileSeams.h"
#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/GetPriceOfSKUProcess.h"
#include "Catalogue/ImportableTables.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/PushNotificationManager.h"
#include "Catalogue/PushReceipt.h"
#include "Catalogue/StartUpMessageBoxProcess.h"
#include "Catalogue/StartupPaidAppProcess.h"
#include "Catalogue/StoreFlowProcess.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Catalogue/StoreServerClient.h"
#include "Catalogue/UpdatePTSDataProcess.h"
#include "Catalogue/UpdatePushNotifDataProcess.h"
#include "KEL_GUI/MainMenu/GUIMainMenu.h"
#include "KEL_GUI/Screens/PopupScreens.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/LinuxPlatform.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "Qo/SharedConstants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Never destroyed: the store may answer until the very end of the run.
cStoreServerClient* gProgramStore = nullptr;

// Receipts must name the signed-in game-server user; signed out, none is credited.
struct StoreAccount {
    PlatformLib::EventHandler<void(int)> login;
    // A bundle bought on another device (or in an earlier run) counts as bought.
    cBundleCreditWatch bundleCredits;
    void OnLoginChanged(int) {
        const uint64_t user = gORSKGameServer.IsSignedIn() ? gORSKGameServer.GetUserID() : 0;
        char text[24] = "";
        if (user != 0)
            std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(user));
        iOSAppStoreHandler::Get().SetAccount(Qo::PureString(text));
    }
};
// Never destroyed, like the store: the game server raises its event until the end.
StoreAccount* gStoreAccount = nullptr;

// A setting's value, else the built-in default.
Qo::PureString Setting(const char* setting, const char* fallback) {
    const char* value = std::getenv(setting);
    return Qo::PureString(value && value[0] ? value : fallback);
}

// A download service's address from its setting, else the built-in default. The host of an
// https address the player's setting names joins the allow-list (the setting is trusted as
// the built-in default is); the downloader still refuses any other scheme.
Qo::PureString ServiceAddress(const char* setting, const char* fallback) {
    const char* value = std::getenv(setting);
    if (!value || !value[0])
        return Qo::PureString(fallback);
    const Qo::PureString url(value);
    static const char scheme[] = "https://";
    const int schemeLength = int(sizeof scheme) - 1;
    if (url.getLength() > schemeLength && std::strncmp(value, scheme, size_t(schemeLength)) == 0) {
        int end = schemeLength;
        while (end < url.getLength() && value[end] != '/' && value[end] != ':' && value[end] != '?' &&
               value[end] != '#')
            ++end;
        if (end > schemeLength)
            GetOSFeatures().AddAllowedHost(Qo::PureString(value + schemeLength, end - schemeLength));
    }
    return url;
}

sPushPayload gLaunchPushPayload;
bool gHasLaunchPushPayload = false;
// Made with the push manager; never destroyed (the manager lives for the whole run).
cPushStandIn* gPushStandIn = nullptr;
// Dropped payloads are looked for once a second.
constexpr float kPushPollInterval = 1.0f;
float gPushPollWait = 0.0f;

class PushManagerProfileSeam : public ProfileSeams::PushManager {
public:
    bool lastMessageKeyIsStartTipKey() override {
        cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek();
        return manager != nullptr && manager->LastMessageKeyIsStartTipKey();
    }
};

} // namespace

void setLaunchPushPayload(const sPushPayload& payload) {
    gLaunchPushPayload = payload;
    gHasLaunchPushPayload = true;
}

void GameCatalogueSeam::storeInit() {
    if (gProgramStore)
        return;
    gProgramStore = new cStoreServerClient(Setting("QO_STORE_ADDRESS", Qo::Constants::storeAddress));
    iOSAppStoreHandler::SetService(gProgramStore);
    char folder[512];
    const int n = PlatformLib::Linux::GetDataFolder(folder, int(sizeof folder) - 16);
    if (n > 0 && PlatformLib::Linux::MakeFolders(folder)) {
        Qo::String path(folder, n);
        path += Qo::PureString("/entitlements");
        iOSAppStoreHandler::Get().SetEntitlementFile(path);
    }
    gStoreAccount = new StoreAccount;
    gStoreAccount->login.Register(
        gORSKGameServer.m_StateEvent,
        Qo::Delegate<void(int)>::create<StoreAccount, &StoreAccount::OnLoginChanged>(*gStoreAccount));
    gStoreAccount->OnLoginChanged(gORSKGameServer.GetConnectionState());
    InstallPriceListener();
    cStoreSKUInfoHandler::Get();
}

void GameCatalogueSeam::init() {
    cUpdatePTSDataProcess::SetEndpoint(ServiceAddress("QO_CATALOGUE_URL", Qo::Constants::catalogueEndpoint));
    cUpdatePushNotifDataProcess::SetEndpoint(
        ServiceAddress("QO_PUSH_DATA_URL", Qo::Constants::pushDataEndpoint));
    gPTSHandler.Init();
}

void GameCatalogueSeam::ensurePushManager() {
    cQPPushNotificationManager* manager = cQPPushNotificationManager::Get();
    static PushManagerProfileSeam profileSeam;
    ProfileSeams::setPushManager(&profileSeam);
    if (gPushStandIn != nullptr)
        return;
    gPushStandIn = new cPushStandIn(*manager);
    gPushStandIn->SetDropFolder(cPushStandIn::DefaultDropFolder());
    if (gHasLaunchPushPayload)
        gPushStandIn->SetLaunchPayload(gLaunchPushPayload);
    gHasLaunchPushPayload = false;
}

void GameCatalogueSeam::setPushPopupsAllowed(bool allowed) {
    if (cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek())
        manager->SetPopupsEnabled(allowed);
}

void GameCatalogueSeam::update(float dt) {
    gPTSHandler.Update(dt);
    if (gPushStandIn != nullptr) {
        gPushPollWait -= dt;
        if (gPushPollWait <= 0.0f) {
            gPushPollWait = kPushPollInterval;
            gPushStandIn->Poll();
        }
    }
    if (gProgramStore)
        gProgramStore->Poll();
}

cImportableTablesHandler gImportableTables;

void GameCatalogueSeam::importableInit() {
    gImportableTables.Init();
}

Qo::String GameCatalogueSeam::gameServerAddress() {
    // The player's setting names the server outright; the catalogue's address only stands in
    // for the built-in one.
    const Qo::PureString setting = Setting("QO_GAME_SERVER", "");
    if (setting.getLength() > 0)
        return Qo::String(setting);
    return gPTSHandler.m_Config.RegServerIP;
}

Qo::Ucs2 GameCatalogueSeam::facebookActor() {
    Qo::Ucs2 text;
    const Qo::String& actor = gPTSHandler.m_Config.FacebookActor;
    if (!text.set(actor.getText(), actor.getLength()))
        text.clear();
    return text;
}

void GameCatalogueSeam::startPaidAppProcess() {
    if (cStartupPaidAppProcess::ONPROGRESS)
        return;
    // The process manager keeps it until it finishes.
    PlatformLib::PPtr<cStartupPaidAppProcess> process(new cStartupPaidAppProcess());
}

void GameCatalogueSeam::clearProductInfo() {
    cQPGetPriceOfSKUProcess::ClearCache();
}

void GameCatalogueSeam::requestPrices(const Qo::DynamicArray<Qo::String>& offerIds) {
    // The process manager keeps it until it ends.
    PlatformLib::RCOReference<cQPGetPriceOfSKUProcess> query =
        cQPGetPriceOfSKUProcess::Create(Qo::PureString());
    for (int i = 0; i < offerIds.count; ++i)
        query->AddSKU(offerIds[i]);
}

Qo::PureString catalogueLegalAddress(int page) {
    const PTSHandler::sEula& eula = gPTSHandler.m_Config.EULA;
    switch (page) {
    case 0:
        return eula.EulaLink;
    case 1:
        return eula.PrivacyPolicyLink;
    case 2:
        return eula.CodeOfConductLink;
    default:
        return Qo::PureString();
    }
}

Qo::String catalogueLink(const Qo::PureString& key) {
    const char* const keys[] = {"EulaLink", "PrivacyPolicyLink", "CodeOfConductLink"};
    for (int page = 0; page < 3; ++page)
        if (key == Qo::PureString(keys[page]))
            return Qo::String(catalogueLegalAddress(page));
    return Qo::String();
}

bool catalogueHasTournament(int contextId) {
    return gPTSHandler.GetTournamentOfTable(contextId) != nullptr;
}

void setCatalogueChangedHandler(const Qo::Delegate<void()>& handler) {
    // Never destroyed: the result screen may let go of it after static destruction began.
    static PlatformLib::EventHandler<void()>* registered = new PlatformLib::EventHandler<void()>;
    registered->Unregister();
    if (!handler.isNull())
        registered->Register(gPTSHandler.changed, handler);
}

namespace {

class CataloguePopupServices : public cPopupServices {
public:
    cGUIQOTexture* GetTextureForNotification(const Qo::PureString& picture, int style) override {
        cQPPushNotificationManager* manager = cQPPushNotificationManager::Peek();
        return manager ? manager->GetTextureForNotification(picture, style) : nullptr;
    }
    Qo::String GetCatalogueLink(const Qo::PureString& key) override { return catalogueLink(key); }
};

} // namespace

GameCatalogueSeam& gameCatalogueSeam() {
    static GameCatalogueSeam seam;
    return seam;
}

// The process registers itself; the process manager keeps it.
static void createStartUpBox(bool firstStart) {
    new cPopUpMessageBoxAtStartUpProcess(firstStart);
}

void installCatalogue() {
    cGUIMainMenuObject::sStartUpBox = &createStartUpBox;
    static CataloguePopupServices popups;
    SetPopupServices(&popups);
    Seams::current.catalogue = &gameCatalogueSeam();
    CatalogueSeams::setCatalogue(&gPTSHandler);
}
