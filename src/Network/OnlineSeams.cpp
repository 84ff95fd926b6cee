#include "Network/OnlineSeams.h"

#include "Network/VudavivRZTHandler.h"
#include "Process/VN/VNOnlineConfig.h"

void GameOnlineSeam::ensureOnlineConfig() {
    cVNOnlineConfig::Get();
}

bool GameOnlineSeam::tutorialEnabled() {
    return cVNOnlineConfig::Get()->IsTutorialEnabled();
}

bool GameOnlineSeam::tutorialForced() {
    return cVNOnlineConfig::Get()->IsForceTutorialPopUp();
}

void GameOnlineSeam::disableRztDisplay() {
    gRZTHandler.DisableDisplay();
}

void GameOnlineSeam::enableRztDisplay() {
    gRZTHandler.EnableDisplay();
}

GameOnlineSeam& gameOnlineSeam() {
    static GameOnlineSeam instance;
    return instance;
}
