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
class cGUIPauseMenuObject;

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

    // ---- the running table's pause-menu object ----
    // One per table flow: made when the flow is set up (its game type or its layers, whichever
    // comes first) and loaded on the loader thread while the previous flow object still runs;
    // it becomes the running one at the flow's upload and is deleted at the flow's destroy. The
    // table's queries, notices and render calls go to the running one; without one they answer
    // as the seam's defaults (the table drawn over the whole display, never held).
    void pauseMenuCreateLayers(const Qo::PureString& cfg) override;
    void pauseMenuSetGameType(int gameType) override;
    void pauseMenuAddMetaGameLayer(const Qo::PureString& name, int layer) override;
    void pauseMenuAddTo(Qo::LoadRepository& repository) override;
    void pauseMenuInitialize(Qo::UploadRepository& repository) override;
    void pauseMenuUpload() override;
    void pauseMenuPostInitialize() override;
    void pauseMenuProcess(float dt) override;
    void pauseMenuPrerender() override;
    void pauseMenuRemoveFrom() override;
    void pauseMenuDestroy() override;
    void pauseMenuResolutionChanged() override;
    bool pauseMenuRendersTable() override;
    int pauseMenuRenderTargetFlags() override;
    void pauseMenuRender(int flags) override;
    void pauseMenuRenderGuiToPrimary(int flags) override;
    void changeToMainMenu() override;
    bool tablePaused() override;
    bool pauseMenuActive() override;
    void openPauseScreen() override;
    void resetNotify() override;
    bool notifyWindowReady() override;
    void setNotify(const Qo::PureUcs2& text) override;
    void tableViewportInfo(float& aspect, bool& custom) override;
    void onResetTable() override;
    bool pauseMenuReady() override;
    bool setTableViewport(float& aspect) override;
    bool operatorMenuLayerVisible() override;
    bool notifyCounterActive() override;
    void preRenderTableGui() override;
    // The running table's pause-menu object; null outside a table.
    cGUIPauseMenuObject* GetPauseMenu() const { return m_PauseMenu; }

private:
    cGUIPauseMenuObject* LoadingPauseMenu();
    void DeletePauseMenu(cGUIPauseMenuObject*& menu);
    cGUIPauseMenuObject* m_PauseMenu = nullptr;
    cGUIPauseMenuObject* m_LoadingPauseMenu = nullptr;
    // The loading object reached its initialize: its flow is past the point where a change
    // can be abandoned.
    bool m_LoadingInitialized = false;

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
