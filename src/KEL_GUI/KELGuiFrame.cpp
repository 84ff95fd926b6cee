/*
 * Connects the game to its GUI: it installs the GUI hooks, opens message boxes, finds layers and
 * screens by name, forwards skin calls and drives the pause-menu object of the running table. Two
 * such objects can exist at once. The loading one is made on demand and receives type, layers,
 * load and initialize calls; pauseMenuUpload then makes it the running one, which the per-frame
 * calls and queries use. Without a running object those calls do nothing or give a neutral answer,
 * so callers need not check first.
 */
#include "KEL_GUI/KELGuiFrame.h"

#include "App/GameFlow.h"
#include "GUI/GUI.h"
#include "KEL_GUI/Layers/MetaGameInfoLayer.h"
#include "KEL_GUI/Layers/OpMenuModeLayer.h"
#include "KEL_GUI/PauseMenuObject.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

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

// Turns the GUI library's hooks into game events, sounds and layer animation. It holds no state;
// the single file-level object exists because the delegates need an instance that outlives
// InstallKELGUIHooks.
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
    // The sounds are set up before the hooks, because the navigation hook plays a GUI sound as
    // soon as it is triggered.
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

// The local reference ends with the function and no number is returned, so the caller cannot ask
// later how the box was closed; showQuestion is the call for that.
void cKELGuiFrame::showMessageBox(const Qo::PureString& textKey, const Qo::PureString& buttonKey) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(textKey, 0, kNoticePriority, 0));
    box->AddFunction(buttonKey, 0, cGUIMsgBoxProcess::Callback());
}

// Uses the table priority 0 instead of 1. The style is cut to its low eight bits, so 257 would
// arrive as 1.
void cKELGuiFrame::showStyledMessageBox(const Qo::PureString& textKey, unsigned style,
                                        const Qo::PureString& buttonKey) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(textKey, 0, kTableNoticePriority, 0));
    box->AddFunction(buttonKey, 0, cGUIMsgBoxProcess::Callback(), uint8_t(style));
}

// Returns a number for questionCloseEvent, counted from 1: the first question gets 1 and is stored
// at index 0. Keeping the reference in m_Questions lets the answer be read after the box has
// closed, and entries must not be removed or reordered while such numbers are in use.
int cKELGuiFrame::showQuestion(const Qo::PureString& textKey, const Qo::PureString& firstKey,
                               const Qo::PureString& secondKey) {
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(new cGUIMsgBoxProcess(textKey, 0, kNoticePriority, 0));
    // The first button is registered with 0 and the second with 1.
    box->AddFunction(firstKey, 0, cGUIMsgBoxProcess::Callback());
    box->AddFunction(secondKey, 1, cGUIMsgBoxProcess::Callback());
    m_Questions.add(box);
    return m_Questions.count;
}

// Gives -1 while the question is still pending, otherwise its stored result. A number outside 1 to
// the question count, such as 0, yields kQuestionClosedOtherwise, so a caller polling with a bad
// number does not wait forever.
int cKELGuiFrame::questionCloseEvent(int box) {
    if (box < 1 || box > m_Questions.count)
        return kQuestionClosedOtherwise;
    cGUIDefaultMsgBoxInstance* instance = m_Questions[box - 1]->GetInstance();
    // The open state is tested before the result, so an open box reports as pending whatever its
    // result field holds.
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

// One handler serves both events; a later call replaces it. The two event handlers are made
// together, so testing m_Opened alone is enough, and they are reused by later calls.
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
    // The shared pointer stays in scope so that the layer lives through the call below. A missing
    // layer and one of another type both end as null after the cast.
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
    // The second argument is true exactly when no model is given.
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

// The raw pointer does not keep the layer alive, so use it at once and look it up again for the
// next call.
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

// Walks from layer to screen to handler and stops at the first one missing. Null therefore covers
// an unknown layer, a layer that is no screen collection, an unknown screen and a handler of
// another type; callers cannot tell these apart.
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
    // A finish process of another type reaches the screen as null.
    result->OnGameEnd(dynamic_cast<cVudavivFinishSingleGameProcess*>(finish), info);
}

void cKELGuiFrame::activateScreen(const Qo::PureString& layer, const Qo::PureString& screen, int flags) {
    GUI::cGUIScreenCollection* collection = FindCollection(layer);
    if (collection == nullptr) {
        KELGUILogWarning("no screen layer %n for %n", layer, screen);
        return;
    }
    // An active collection navigates to the screen as an entry point; an inactive one is activated
    // with it as its first screen.
    if (collection->IsActive())
        collection->NavToEntryPoint(screen, unsigned(flags), 0);
    else
        collection->Activate(screen, unsigned(flags));
}

// Both arrays need at least count entries, and entry i of each belongs to the same player.
void cKELGuiFrame::setHotseatResults(const int* players, const unsigned long long* scores, int count) {
    auto* result = FindHandler<cHSResultScreen>(Qo::PureString("Screens"), Qo::PureString("HSResultScreen"));
    if (result == nullptr) {
        KELGUILogWarning("no hot-seat result screen");
        return;
    }
    // Clearing first keeps the players of an earlier match out of the list; a count of 0 leaves it
    // empty.
    result->ClearPlayers();
    for (int i = 0; i < count; ++i)
        result->AddPlayer(players[i], (long long)scores[i]);
}

// False means only that no tutorial layer of that name was found; whether the page set exists is
// not reported.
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

// ---- the running table's pause-menu object ----

cGUIPauseMenuObject* cKELGuiFrame::LoadingPauseMenu() {
    // Whichever loading call comes first creates the object, so the calls need no separate
    // creation step. The flag starts false again because it describes this object, not the one
    // before.
    if (m_LoadingPauseMenu == nullptr) {
        m_LoadingPauseMenu = new cGUIPauseMenuObject;
        m_LoadingInitialized = false;
    }
    return m_LoadingPauseMenu;
}

// Takes the pointer by reference so that the member itself becomes null, which the other methods
// read as having no object. destroy() has to run while the object still exists, and a null pointer
// is accepted, so callers need no test.
void cKELGuiFrame::DeletePauseMenu(cGUIPauseMenuObject*& menu) {
    if (menu == nullptr)
        return;
    menu->destroy();
    delete menu;
    menu = nullptr;
}

void cKELGuiFrame::pauseMenuSetGameType(int gameType) {
    if (m_LoadingPauseMenu != nullptr && gameFlow.isChanging()) {
        // The object belongs to the change running on the loader thread; a table set up now
        // cannot be loaded before that change ends.
        KELGUILogWarning("pause menu: a table was set up during a flow change; its game type is ignored");
        return;
    }
    // A flow that was set up but never loaded leaves its object behind: a new flow starts afresh.
    if (m_LoadingPauseMenu != nullptr && m_LoadingPauseMenu->m_Layers.count > 0)
        DeletePauseMenu(m_LoadingPauseMenu);
    // A loading object that has no layers yet is kept, so a second call before
    // pauseMenuCreateLayers just overwrites the type.
    LoadingPauseMenu()->m_GameType = gameType;
}

void cKELGuiFrame::pauseMenuCreateLayers(const Qo::PureString& cfg) {
    LoadingPauseMenu()->CreateFrom(cfg);
}

void cKELGuiFrame::pauseMenuAddMetaGameLayer(const Qo::PureString& name, int layer) {
    // The table being loaded is the newest table flow; the second table carries layer 3.
    GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance;
    // Without a table flow the layer is created with a null table. Otherwise layer 3 takes the
    // second table and each other number the first.
    GLTable* table = flow == nullptr ? nullptr : layer == 3 ? flow->GetSecondTable() : flow->GetTable();
    LoadingPauseMenu()->AddGUILayer(new cMetaGameInfoLayer(name, short(layer), table));
}

void cKELGuiFrame::pauseMenuAddTo(Qo::LoadRepository& repository) {
    LoadingPauseMenu()->addTo(repository);
}

void cKELGuiFrame::pauseMenuInitialize(Qo::UploadRepository& repository) {
    LoadingPauseMenu()->initialize(repository);
    // Set only after initialize() has returned. pauseMenuDestroy reads it to tell a load that was
    // given up from one that is ready to take over.
    m_LoadingInitialized = true;
}

void cKELGuiFrame::pauseMenuUpload() {
    // The flow change has destroyed the previous flow object: the loaded one runs from now on.
    if (m_LoadingPauseMenu != nullptr) {
        // The old object goes first, since overwriting m_PauseMenu would lose the pointer to it.
        // This does nothing if pauseMenuDestroy has already removed it. Clearing the loading
        // pointer afterwards leaves a single owner and lets the next flow create its own object.
        DeletePauseMenu(m_PauseMenu);
        m_PauseMenu = m_LoadingPauseMenu;
        m_LoadingPauseMenu = nullptr;
        m_LoadingInitialized = false;
    }
    // Also reached with nothing loading; the running object is then uploaded again.
    if (m_PauseMenu != nullptr)
        m_PauseMenu->upload();
}

void cKELGuiFrame::pauseMenuPostInitialize() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->postInitialize();
}

void cKELGuiFrame::pauseMenuProcess(float dt) {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->process(dt);
}

void cKELGuiFrame::pauseMenuPrerender() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->prerender();
}

void cKELGuiFrame::pauseMenuRemoveFrom() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->removeFrom();
}

// Chooses which of the two objects to delete. With table A running and B still loading, B goes and
// A plays on. Once B is initialized, A goes and B waits for pauseMenuUpload. With no running
// object the loading one goes whatever its flag says, and with neither the call does nothing.
void cKELGuiFrame::pauseMenuDestroy() {
    // An abandoned change destroys the flow it was loading (never past its loader step); a
    // completed change or the program's end destroys the running one.
    if (m_LoadingPauseMenu != nullptr && (m_PauseMenu == nullptr || !m_LoadingInitialized))
        DeletePauseMenu(m_LoadingPauseMenu);
    else
        DeletePauseMenu(m_PauseMenu);
}

void cKELGuiFrame::pauseMenuResolutionChanged() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->onResolutionChanged();
}

// Without a pause-menu object nothing can hide the table, so the answer is true.
bool cKELGuiFrame::pauseMenuRendersTable() {
    return m_PauseMenu == nullptr || m_PauseMenu->RenderTable();
}

int cKELGuiFrame::pauseMenuRenderTargetFlags() {
    return m_PauseMenu != nullptr ? m_PauseMenu->GetRenderTargetFlags() : 0;
}

void cKELGuiFrame::pauseMenuRender(int flags) {
    if (m_PauseMenu == nullptr)
        return;
    // render() takes no arguments and the flags travel through this field, so it has to be set
    // first.
    m_PauseMenu->m_RenderFlags = flags;
    m_PauseMenu->render();
}

// Here the flags are passed directly and m_RenderFlags keeps the value of the last
// pauseMenuRender.
void cKELGuiFrame::pauseMenuRenderGuiToPrimary(int flags) {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->RenderGUIToPrimary(flags);
}

void cKELGuiFrame::changeToMainMenu() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->ChangeToMainMenu();
}

// No running object counts as not paused, also while another one is still loading.
bool cKELGuiFrame::tablePaused() {
    return m_PauseMenu != nullptr && m_PauseMenu->IsTablePaused();
}

bool cKELGuiFrame::pauseMenuActive() {
    return m_PauseMenu != nullptr && m_PauseMenu->IsPauseMenuActive();
}

void cKELGuiFrame::openPauseScreen() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->OnPause();
}

void cKELGuiFrame::resetNotify() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->ResetNotify();
}

// False without a running object, in which case setNotify would drop the text.
bool cKELGuiFrame::notifyWindowReady() {
    return m_PauseMenu != nullptr && m_PauseMenu->IsNotifyWindowRdy();
}

void cKELGuiFrame::setNotify(const Qo::PureUcs2& text) {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->SetNotify(text);
}

// Without a running object the base class supplies the values, so both outputs are left to its
// defaults.
void cKELGuiFrame::tableViewportInfo(float& aspect, bool& custom) {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->GetViewportInfo(aspect, custom);
    else
        Seams::GuiFrame::tableViewportInfo(aspect, custom);
}

void cKELGuiFrame::onResetTable() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->OnResetTable();
}

// Asks only the running object; one that is still loading does not count until pauseMenuUpload has
// taken it over.
bool cKELGuiFrame::pauseMenuReady() {
    return m_PauseMenu != nullptr && m_PauseMenu->IsInitialised();
}

// aspect is passed by reference and may be changed by the menu. The result tells whether the menu
// reported a custom viewport; without a menu it is false and aspect keeps the caller's value.
bool cKELGuiFrame::setTableViewport(float& aspect) {
    if (m_PauseMenu == nullptr)
        return false;
    bool custom = false;
    m_PauseMenu->SetTableViewport(aspect, custom);
    return custom;
}

bool cKELGuiFrame::operatorMenuLayerVisible() {
    GUI::cGUILayer* layer = GUI::gGUI.GetGUILayerByName(Qo::PureString("OpMenuLayer")).get();
    return layer != nullptr && layer->IsActive();
}

bool cKELGuiFrame::notifyCounterActive() {
    return m_PauseMenu != nullptr && m_PauseMenu->IsNotifyCounterActive();
}

void cKELGuiFrame::preRenderTableGui() {
    if (m_PauseMenu != nullptr)
        m_PauseMenu->PreRenderTableGUI();
}
