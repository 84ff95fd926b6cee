#include "KEL_GUI/KELGuiFrame.h"

#include "GUI/GUI.h"
#include "KEL_GUI/Layers/OpMenuModeLayer.h"

#include "App/FinishSingleGameProcess.h"
#include "GUI/GUIHooks.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/Layers/TutorialLayer.h"
#include "KEL_GUI/MainMenu/GUIStarter.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "KEL_GUI/Screens/HSResultScreen.h"
#include "KEL_GUI/Screens/SingleResultScreen.h"
#include "KEL_GUI/Skin/GUISkinHandler.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

cKELGuiFrame kelGuiFrame;

namespace {

struct sHookTargets {
    void OnOrientationChanged(int orientation) {
        cScreenOrientationChangedEvent event(orientation);
        event.Trigger();
    }
    void OnNavigationSound() { GetGUISFX().PlaySFX(GetGUISFX().GetSound(KELGUI::SFX_Navigation)); }
    void OnBackgroundAnimation(GUI::cGUIScreenCollection* collection, bool play) {
        KELScreenLayerBackgroundAnimation(collection, play);
    }
};
sHookTargets hookTargets;

} // namespace

void InstallKELGUIHooks() {
    GUI::gGUIHooks.orientationChanged =
        Qo::Delegate<void(int)>::create<sHookTargets, &sHookTargets::OnOrientationChanged>(hookTargets);
    GUI::gGUIHooks.navigationSound =
        Qo::Delegate<void()>::create<sHookTargets, &sHookTargets::OnNavigationSound>(hookTargets);
    GUI::gGUIHooks.backgroundAnimation =
        Qo::Delegate<void(GUI::cGUIScreenCollection*,
                          bool)>::create<sHookTargets, &sHookTargets::OnBackgroundAnimation>(hookTargets);
}

GameFlowObject* cKELGuiFrame::createFirstScreen() {
    return new cGUIStarterObject;
}

GUI::cGUIParamHolder* cKELGuiFrame::createGuiHost() {
    return new cVAVOZIParamHolder;
}

void cKELGuiFrame::initializeSounds() {
    gGUISFX.Initialize();
    InstallKELGUIHooks();
    // The channels reach their working state a few process ticks after they are made: make
    // them before the first box can be opened.
    cGUIMsgBoxHandler::Get();
}

namespace {

// Questions, warnings and notices: priority 1 (0 for the notices inside a table).
enum { kNoticePriority = 1, kTableNoticePriority = 0 };

} // namespace

void cKELGuiFrame::showMessageBox(const Qo::PureString& textKey, const Qo::PureString& buttonKey) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(textKey, 0, kNoticePriority, 0));
    box->AddFunction(buttonKey, 0, cGUIMsgBoxProcess::Callback());
}

void cKELGuiFrame::showStyledMessageBox(const Qo::PureString& textKey, unsigned style,
                                        const Qo::PureString& buttonKey) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(textKey, 0, kTableNoticePriority, 0));
    box->AddFunction(buttonKey, 0, cGUIMsgBoxProcess::Callback(), uint8_t(style));
}

int cKELGuiFrame::showQuestion(const Qo::PureString& textKey, const Qo::PureString& firstKey,
                               const Qo::PureString& secondKey) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(textKey, 0, kNoticePriority, 0));
    box->AddFunction(firstKey, 0, cGUIMsgBoxProcess::Callback());
    box->AddFunction(secondKey, 1, cGUIMsgBoxProcess::Callback());
    m_Questions.add(box);
    return m_Questions.count;
}

int cKELGuiFrame::questionCloseEvent(int box) {
    if (box < 1 || box > m_Questions.count)
        return kQuestionClosedOtherwise;
    cGUIDefaultMsgBoxInstance* instance = m_Questions[box - 1]->GetInstance();
    if (instance->m_Open)
        return -1;
    // Not yet handed to a channel: still to come.
    if (instance->m_Result == cGUIMsgBoxInstance::kResultNone)
        return -1;
    return instance->m_Result;
}

bool cKELGuiFrame::messageBoxActive() {
    return cGUIMsgBoxHandler::Get()->IsActive();
}

void cKELGuiFrame::onMainMenuRootScreen(Qo::Delegate<void(bool)> handler) {
    m_RootHandler = handler;
    if (m_Opened == nullptr) {
        m_Opened = new PlatformLib::EventHandler<void(cObjectPtr)>;
        m_Closed = new PlatformLib::EventHandler<void(cObjectPtr)>;
    }
    m_Opened->Register(
        cKELMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<cKELGuiFrame, &cKELGuiFrame::OnRootOpened>(*this));
    m_Closed->Register(
        cKELMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<cKELGuiFrame, &cKELGuiFrame::OnRootClosed>(*this));
}

bool cKELGuiFrame::setOperatorMenuLayer(bool active) {
    Qo::SharedPointer<GUI::cGUILayer> found = GUI::gGUI.GetGUILayerByName(Qo::PureString("OpMenuLayer"));
    cOpMenuModeLayer* layer = dynamic_cast<cOpMenuModeLayer*>(found.get());
    if (layer == nullptr)
        return false;
    if (active)
        layer->Activate(0);
    else
        layer->Deactivate(0);
    return true;
}

void cKELGuiFrame::skinHandlerInitialize(const Qo::PureString& path) {
    gGUISkinHandler.Initialize(path);
}

void cKELGuiFrame::skinUpdateMaterials(Qo::Fp::Model* model) {
    gGUISkinHandler.UpdateMaterials(model, model == nullptr);
}

void cKELGuiFrame::skinHandlerProcess(float dt) {
    gGUISkinHandler.Process(dt);
}

bool cKELGuiFrame::skinChangePrepared() {
    return gGUISkinHandler.IsGuiSkinChangePrepared();
}

void cKELGuiFrame::setGuiSkin(int contextId) {
    gGUISkinHandler.SetGuiSkin(contextId);
}

void cKELGuiFrame::refreshGuiSkin(int contextId, bool force) {
    gGUISkinHandler.RefreshGUISkin(contextId, force);
}

namespace {

cTutorialLayer* FindTutorialLayer(const Qo::PureString& name) {
    Qo::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(name);
    return dynamic_cast<cTutorialLayer*>(layer.get());
}

} // namespace

namespace {

GUI::cGUIScreenCollection* FindCollection(const Qo::PureString& name) {
    Qo::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(name);
    return dynamic_cast<GUI::cGUIScreenCollection*>(layer.get());
}

template <class H> H* FindHandler(const Qo::PureString& layer, const Qo::PureString& screen) {
    GUI::cGUIScreenCollection* collection = FindCollection(layer);
    GUI::cGUIScreen* found = collection != nullptr ? collection->GetScreenByName(screen) : nullptr;
    return found != nullptr ? dynamic_cast<H*>(found->GetHandler()) : nullptr;
}

} // namespace

void cKELGuiFrame::showGameResult(const Qo::PureString& layer, const Qo::PureString& screen,
                                  PlatformLib::Process* finish, TableInfo* info) {
    auto* result = FindHandler<cSingleResultScreenInterface>(layer, screen);
    if (result == nullptr) {
        KELGUILogWarning("no result screen %n in layer %n", screen, layer);
        return;
    }
    result->OnGameEnd(dynamic_cast<cVudavivFinishSingleGameProcess*>(finish), info);
}

void cKELGuiFrame::activateScreen(const Qo::PureString& layer, const Qo::PureString& screen, int flags) {
    GUI::cGUIScreenCollection* collection = FindCollection(layer);
    if (collection == nullptr) {
        KELGUILogWarning("no screen layer %n for %n", layer, screen);
        return;
    }
    if (collection->IsActive())
        collection->NavToEntryPoint(screen, unsigned(flags), 0);
    else
        collection->Activate(screen, unsigned(flags));
}

void cKELGuiFrame::setHotseatResults(const int* players, const unsigned long long* scores, int count) {
    auto* result = FindHandler<cHSResultScreen>(Qo::PureString("Screens"), Qo::PureString("HSResultScreen"));
    if (result == nullptr) {
        KELGUILogWarning("no hot-seat result screen");
        return;
    }
    result->ClearPlayers();
    for (int i = 0; i < count; ++i)
        result->AddPlayer(players[i], (long long)scores[i]);
}

bool cKELGuiFrame::activateTutorialLayer(const Qo::PureString& layer, const Qo::PureString& pageSet) {
    cTutorialLayer* tutorial = FindTutorialLayer(layer);
    if (tutorial == nullptr)
        return false;
    tutorial->Activate(pageSet);
    return true;
}

bool cKELGuiFrame::tutorialLayerActive(const Qo::PureString& layer) {
    cTutorialLayer* tutorial = FindTutorialLayer(layer);
    return tutorial != nullptr && tutorial->IsActive();
}
