#pragma once

// The shell's catalogue seam served by the catalogue: Init and the hourly update of gPTSHandler,
// the game-server address and "FacebookActor" it names, and the start-up process. Installing
// it also makes gPTSHandler the table list's catalogue.

#include "App/ShellSeams.h"

class GameCatalogueSeam : public Seams::Catalogue {
public:
    // The program's store: the store server's client under the store handler, credits kept in
    // "<data folder>/entitlements"; the SKU-info list starts.
    void storeInit() override;
    void init() override;
    void update(float dt) override;
    void importableInit() override;
    Qo::String gameServerAddress() override;
    Qo::Ucs2 facebookActor() override;
    void startPaidAppProcess() override;
    // The price cache is emptied; one price query asks for all the offers (its answer fills
    // the cache and the SKU-info list).
    void clearProductInfo() override;
    void requestPrices(const Qo::DynamicArray<Qo::String>& offerIds) override;
};

GameCatalogueSeam& gameCatalogueSeam();

// What the screens' online services answer from the catalogue: the three legal links (the menu
// screen's pages 0 to 2; empty while the catalogue has none), a link by its key
// ("PrivacyPolicyLink", "CodeOfConductLink", "EulaLink"), whether a table has a tournament
// (never: no catalogue file fills tournaments), and the one handler of the change event the
// result screen keeps (a null delegate removes it).
Qo::PureString catalogueLegalAddress(int page);
Qo::String catalogueLink(const Qo::PureString& key);
bool catalogueHasTournament(int contextId);
void setCatalogueChangedHandler(const Qo::Delegate<void()>& handler);
// Installs the seam and the catalogue for the table list.
void installCatalogue();
