#pragma once

// The game's GUI frame at start-up: the GUI root gets the game's host, and the game-data step
// registers the GUI sounds and installs the GUI library's hooks (orientation event, the
// list boxes' navigation sound).

#include "App/ShellSeams.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "PlatformLib/Event.h"
#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Array.h"

class cGUIMsgBoxProcess;

class cKELGuiFrame : public Seams::GuiFrame {
public:
    GUI::cGUIParamHolder* createGuiHost() override;
    void initializeSounds() override;
    // The starter: the splash, then the main menu.
    GameFlowObject* createFirstScreen() override;
    // The game object's handler of the main menu's root-screen events (an empty one: none).
    void onMainMenuRootScreen(Qo::Delegate<void(bool)> handler) override;
    // Finds the "OpMenuLayer" among the GUI's layers.
    bool setOperatorMenuLayer(bool active) override;

    // The start-up's boxes are real message-box processes on channel 1.
    void showMessageBox(const Qo::PureString& textKey, const Qo::PureString& buttonKey) override;
    void showStyledMessageBox(const Qo::PureString& textKey, unsigned style,
                              const Qo::PureString& buttonKey) override;
    int showQuestion(const Qo::PureString& textKey, const Qo::PureString& firstKey,
                     const Qo::PureString& secondKey) override;
    // -1 while the box is open (also while it waits pushed back), then its result.
    int questionCloseEvent(int box) override;
    bool messageBoxActive() override;
    // The tutorial layer of that name (a cTutorialLayer among the GUI's layers).
    bool activateTutorialLayer(const Qo::PureString& layer, const Qo::PureString& pageSet) override;
    bool tutorialLayerActive(const Qo::PureString& layer) override;

    // The result screens: the end-of-game process and table to the layer's single result screen,
    // a screen of a screen-collection layer activated (opened over the layer's current screen
    // when the layer is active), the hot-seat result screen's player list.
    void showGameResult(const Qo::PureString& layer, const Qo::PureString& screen,
                        PlatformLib::Process* finish, TableInfo* info) override;
    void activateScreen(const Qo::PureString& layer, const Qo::PureString& screen, int flags) override;
    void setHotseatResults(const int* players, const unsigned long long* scores, int count) override;

    // The menus' skins: gGUISkinHandler. A null model updates every material and, at start-up,
    // clears the skin slots first.
    void skinHandlerInitialize(const Qo::PureString& path) override;
    void skinUpdateMaterials(Qo::Fp::Model* model) override;
    void skinHandlerProcess(float dt) override;
    bool skinChangePrepared() override;
    void setGuiSkin(int contextId) override;
    void refreshGuiSkin(int contextId, bool force) override;

private:
    // Questions by handle (index + 1); kept so that a caller may read the answer again.
    Qo::DynamicArray<PlatformLib::RCOReference<cGUIMsgBoxProcess>> m_Questions;

    void OnRootOpened(cObjectPtr) {
        if (!m_RootHandler.isNull())
            m_RootHandler(true);
    }
    void OnRootClosed(cObjectPtr) {
        if (!m_RootHandler.isNull())
            m_RootHandler(false);
    }
    Qo::Delegate<void(bool)> m_RootHandler;
    // Never destroyed: the frame is a static object, and the event machinery may be gone
    // before its destructor runs.
    PlatformLib::EventHandler<void(cObjectPtr)>* m_Opened = nullptr;
    PlatformLib::EventHandler<void(cObjectPtr)>* m_Closed = nullptr;
};

// Installs the orientation-changed, navigation-sound, background-animation and skin-material
// hooks of the GUI library.
void InstallKELGUIHooks();

extern cKELGuiFrame kelGuiFrame;
