#include "Catalogue/CatalogueSeam.h"

#include "Catalogue/AppStoreHandler.h"
#include "Catalogue/GetPriceOfSKUProcess.h"
#include "Catalogue/ImportableTables.h"
#include "Catalogue/PTSHandler.h"
#include "Catalogue/StartupPaidAppProcess.h"
#include "Catalogue/StoreFlowProcess.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Catalogue/StoreServerClient.h"
#include "KEL_GUI/Screens/PopupScreens.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/LinuxPlatform.h"
#include "Process/OrskGameServer/ORSKGameServer.h"
#include "Qo/SharedConstants.h"

#include <cstdio>

namespace {

// Never destroyed: the store may answer until the very end of the run.
cStoreServerClient* gProgramStore = nullptr;

// Receipts must name the signed-in game-server user; signed out, none is credited.
struct StoreAccount {
    PlatformLib::EventHandler<void(int)> login;
    PlatformLib::EventHandler<void(const Qo::PureString&, Qo::FileSystem&)> loaded;
    // A bundle bought on another device (or in an earlier run) counts as bought at each load.
    void OnCatalogueLoaded(const Qo::PureString&, Qo::FileSystem&) { Store::ApplyBundleCredits(); }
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

} // namespace

void GameCatalogueSeam::storeInit() {
    if (gProgramStore)
        return;
    gProgramStore = new cStoreServerClient(Qo::Constants::storeAddress);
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
    gStoreAccount->loaded.Register(gPTSHandler.m_Loaded,
                                   Qo::Delegate<void(const Qo::PureString&, Qo::FileSystem&)>::create<
                                       StoreAccount, &StoreAccount::OnCatalogueLoaded>(*gStoreAccount));
    iOSAppStoreHandler::Get().SetCreditListener(&Store::ApplyBundleCredits);
    Store::ApplyBundleCredits();
    InstallPriceListener();
    cStoreSKUInfoHandler::Get();
}

void GameCatalogueSeam::init() {
    gPTSHandler.Init();
}

void GameCatalogueSeam::update(float dt) {
    gPTSHandler.Update(dt);
    if (gProgramStore)
        gProgramStore->Poll();
}

cImportableTablesHandler gImportableTables;

void GameCatalogueSeam::importableInit() {
    gImportableTables.Init();
}

Qo::String GameCatalogueSeam::gameServerAddress() {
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
    Qo::String GetCatalogueLink(const Qo::PureString& key) override { return catalogueLink(key); }
};

} // namespace

GameCatalogueSeam& gameCatalogueSeam() {
    static GameCatalogueSeam seam;
    return seam;
}

void installCatalogue() {
    static CataloguePopupServices popups;
    SetPopupServices(&popups);
    Seams::current.catalogue = &gameCatalogueSeam();
    CatalogueSeams::setCatalogue(&gPTSHandler);
}
