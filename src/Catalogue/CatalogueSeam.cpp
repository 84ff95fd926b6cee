#include "Catalogue/CatalogueSeam.h"

#include "Catalogue/PTSHandler.h"
#include "Catalogue/StartupPaidAppProcess.h"

void GameCatalogueSeam::init() {
    gPTSHandler.Init();
}

void GameCatalogueSeam::update(float dt) {
    gPTSHandler.Update(dt);
}

void GameCatalogueSeam::importableInit() {
    // No table is importable on this platform: the list starts and stays empty.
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

GameCatalogueSeam& gameCatalogueSeam() {
    static GameCatalogueSeam seam;
    return seam;
}

void installCatalogue() {
    Seams::current.catalogue = &gameCatalogueSeam();
    CatalogueSeams::setCatalogue(&gPTSHandler);
}
