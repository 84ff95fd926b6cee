#pragma once

// The shell's catalogue seam served by the catalogue: Init and the hourly update of gPTSHandler,
// the game-server address and "FacebookActor" it names, and the start-up process. Installing
// it also makes gPTSHandler the table list's catalogue.

#include "App/ShellSeams.h"

class GameCatalogueSeam : public Seams::Catalogue {
public:
    void init() override;
    void update(float dt) override;
    void importableInit() override;
    Qo::String gameServerAddress() override;
    Qo::Ucs2 facebookActor() override;
    void startPaidAppProcess() override;
};

GameCatalogueSeam& gameCatalogueSeam();
// Installs the seam and the catalogue for the table list.
void installCatalogue();
