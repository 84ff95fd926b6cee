#include "Network/OnlineSeams.h"

#include "Events/SessionEvents.h"
#include "KEL_GUI/Components/CollectionServices.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Screens/MenuScreen.h"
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

namespace {

class OnlineMenuServices : public cMenuServices {
public:
    bool IsEnabledTutorialSkipButton() override {
        return cVNOnlineConfig::Get()->IsEnabledTutorialSkipButton();
    }
    void TutorialSkipped() override { cTutorialSkippedEvent().Trigger(); }
    void TutorialEnded(float elapsedSeconds) override { cTutorialEndEvent(elapsedSeconds).Trigger(); }
};

class OnlineCollectionServices : public cCollectionServices {
public:
    bool IsInstantEnterOnTouch() override { return cVNOnlineConfig::Get()->IsInstantEnterOnTouch(); }
};

class OnlineMenuScreenServices : public cMenuScreenServices {
public:
    bool IsTutorialEnabledOnline() override { return cVNOnlineConfig::Get()->IsTutorialEnabled(); }
};

class OnlineInGameServices : public cInGameServices {
public:
    void EnableRZTDisplay() override { gRZTHandler.EnableDisplay(); }
    void DisableRZTDisplay() override { gRZTHandler.DisableDisplay(); }
};

} // namespace

void installOnlineServices() {
    static OnlineMenuServices menu;
    static OnlineCollectionServices collection;
    static OnlineMenuScreenServices menuScreen;
    static OnlineInGameServices inGame;
    SetMenuServices(&menu);
    SetCollectionServices(&collection);
    SetMenuScreenServices(&menuScreen);
    SetInGameServices(&inGame);
}
