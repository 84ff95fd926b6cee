/*
 * Takes the program from a plain black frame to the main menu through a chain of flow objects. The
 * starter waits out its delay and the profile, then asks for the first splash object, which starts
 * the splash and passes its menu object on. The second loads the main menu, uploads the splash
 * again and marks it as ready to end. When the last clip is over, it hands the main menu and the
 * default layers to the main-menu flow object. Ownership moves with the pointers, so a giver
 * clears its flag or pointer and its clean-up leaves the object alone.
 */
#include "KEL_GUI/MainMenu/GUIStarter.h"

#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/MainMenu/GUIMainMenu.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "KEL_GUI/VAVOZIParamHolder.h"

#include "Qo/Color.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Scene.h"

QO_GUI_LAYER_RTI_DEFINE(cSplashLayer, "cSplashLayer");

namespace {

// How long the starter waits for the profile before it says so (it keeps waiting).
constexpr float kProfileWaitNotice = 10.0f;

cVAVOZIParamHolder* gameHost() {
    return dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host);
}

// Callers test this before they clear their own pending state, so a request that has to wait is
// tried again on the next frame instead of being lost.
bool flowFree() {
    return !gameFlow.isChanging() && !gameFlow.quitFlag;
}

// The server-tuned switch; true unless the server says otherwise.
bool logoSkippable() {
    int type = 0;
    long long integer = 0;
    float real = 0;
    Qo::String text;
    if (!Seams::current.telemetry->telemetryParameter(Qo::PureString("LogoSkippable"), type, integer, real,
                                                      text))
        return true;
    // Of the answers, only type 3 with an integer of 0 turns skipping off: type 3 with 1 allows
    // it, and so does another type whatever its integer. No answer at all leaves the logo
    // skippable.
    return type != 3 || integer != 0;
}

void processModel(cGUIManagedModelResource* model, float dt) {
    if (model == nullptr || model->m_Model == nullptr)
        return;
    Qo::DynamicArray<Qo::Fp::Processable*>& processables = model->m_Model->processables;
    for (int i = 0; i < processables.getCount(); ++i)
        processables[i]->process(dt);
}

} // namespace

// ---- starter -------------------------------------------------------------------------------

void cGUIStarterObject::removeFrom() {
    GUI::gGUI.m_GraphicsLib.RemoveFrom();
    gTableInfoHolder.OnRemoveFrom();
}

// Passes three gates in order: the delay, the profile and a free flow. m_ProfileWait counts only
// after the delay: with a 2 s delay and a profile that arrives at 5 s it ends near 3, so the
// notice is not logged.
void cGUIStarterObject::process(float dt) {
    m_StartDelay -= dt;
    if (m_StartDelay > 0.0f || !m_Pending)
        return;
    if (!Seams::current.playerData->profileLoaded()) {
        // Never without the profile: its autosave would overwrite the player's file.
        m_ProfileWait += dt;
        if (m_ProfileWait > kProfileWaitNotice && !m_ProfileWaitLogged) {
            m_ProfileWaitLogged = true;
            KELGUILogWarning("start-up: still waiting for the player's profile");
        }
        return;
    }
    if (!flowFree())
        return;
    m_Pending = false;
    GetScreenServices().ChangeFlowTo(new cGUISplashObjectP1);
}

void cGUIStarterObject::render() {
    // Nothing else draws here: the frame starts cleared rather than with what the buffer held.
    displayManager.setMainFrameBuffer();
    if (displayManager.graphics != nullptr) {
        displayManager.graphics->setClearColor(Qo::ColorRgba4u8{0, 0, 0, 255});
        displayManager.graphics->clear(7);
        displayManager.graphics->setClearColor(Qo::ColorRgba4u8{0, 0, 0, 0});
    }
    m_MenuObject.PrepareSecondaryRender(0);
    m_MenuObject.RenderSceneToSecondary();
    m_MenuObject.FinishSecondaryRender(0);
    m_MenuObject.PreparePrimaryRender(0);
    m_MenuObject.RenderSceneToPrimary();
    m_MenuObject.FinishPrimaryRender(0);
}

// ---- splash layer ----------------------------------------------------------------------------

cSplashLayer::cSplashLayer(const Qo::PureString& name) : GUI::cGUILayer(name) {
    m_Priority = 100;
}

cSplashLayer::~cSplashLayer() {}

void cSplashLayer::Initialize(Qo::LoadRepository&, cGraphicsLib* graphics) {
    m_Lib = graphics;
    if (cVAVOZIParamHolder* host = gameHost())
        m_Scene = &host->m_Scene;
    if (graphics == nullptr)
        return;
    m_LandscapeNode = graphics->FindModelNode(Qo::PureString("gui_splash_screen.qom"));
    m_LandscapeAnimNode = graphics->FindAnimNode(Qo::PureString("gui_splash_screen.qoa"));
    m_PortraitNode = graphics->FindModelNode(Qo::PureString("gui_splash_screen_p.qom"));
    m_PortraitAnimNode = graphics->FindAnimNode(Qo::PureString("gui_splash_screen_p.qoa"));
}

// Runs once for each splash object. The first call takes the models; the second finds m_Instance
// set, takes no further reference that Destroy would not release, and just puts the models on the
// context again.
void cSplashLayer::Upload() {
    if (m_Lib == nullptr)
        return;
    if (m_Landscape.m_Instance == nullptr && m_Lib->IsModelNodeLoaded(m_LandscapeNode))
        m_Landscape = m_Lib->GetModel(m_LandscapeNode);
    if (m_Portrait.m_Instance == nullptr && m_Lib->IsModelNodeLoaded(m_PortraitNode))
        m_Portrait = m_Lib->GetModel(m_PortraitNode);
    m_LandscapeAnim = m_Lib->GetAnimation(m_LandscapeAnimNode);
    m_PortraitAnim = m_Lib->GetAnimation(m_PortraitAnimNode);
    if (m_Landscape.m_Instance == nullptr || m_Portrait.m_Instance == nullptr)
        KELGUILogWarning("splash: a splash model is missing");
    // Again after the first splash object took them off the context.
    if (Qo::GraphicsContext* context = displayManager.graphicsContext) {
        if (m_Landscape.m_Instance != nullptr)
            m_Landscape.m_Instance->Upload(*context);
        if (m_Portrait.m_Instance != nullptr)
            m_Portrait.m_Instance->Upload(*context);
    }
}

void cSplashLayer::RemoveFrom() {
    if (Qo::GraphicsContext* context = displayManager.graphicsContext) {
        if (m_Landscape.m_Instance != nullptr)
            m_Landscape.m_Instance->RemoveFrom(*context);
        if (m_Portrait.m_Instance != nullptr)
            m_Portrait.m_Instance->RemoveFrom(*context);
    }
}

void cSplashLayer::Destroy() {
    m_Active = false;
    if (m_ActiveModel != nullptr && m_Scene != nullptr) {
        m_ActiveModel->RemoveRenderableFrom(m_Scene);
        // The scene is the host's, while m_RenderCamera is a member of this layer. A scene camera
        // that points into it would dangle once the layer is gone, so it is cleared; another
        // camera is left in place.
        if (m_Scene->camera == static_cast<Qo::Fp::Camera*>(&m_RenderCamera.m_Ortho) ||
            m_Scene->camera == static_cast<Qo::Fp::Camera*>(&m_RenderCamera.m_Perspective))
            m_Scene->camera = nullptr;
    }
    m_ActiveModel = nullptr;
    if (m_Lib != nullptr) {
        m_Lib->ReleaseModel(m_Landscape);
        m_Lib->ReleaseModel(m_Portrait);
    }
    m_Landscape = cGraphicsLib::sModelRef();
    m_Portrait = cGraphicsLib::sModelRef();
}

// The landscape model goes in first and ChangeOrientation then swaps it if needed, so it stays in
// the scene when the portrait one is missing. The -1 makes that call run even for an unchanged
// orientation.
void cSplashLayer::PostInitialize() {
    m_Orientation = -1;
    m_ActiveModel = nullptr;
    if (m_Landscape.m_Instance != nullptr && m_Scene != nullptr) {
        m_Landscape.m_Instance->AddRenderableTo(m_Scene);
        m_ActiveModel = m_Landscape.m_Instance;
        if (m_Scene->cameras.getCount() > 0)
            m_Scene->camera = m_Scene->cameras[0];
        if (m_LandscapeAnim != nullptr)
            m_Player.Init(*m_Landscape.m_Instance->m_Model, m_LandscapeAnim);
    }
    ChangeOrientation(GUI::gGUI.m_Orientation);
}

void cSplashLayer::StartClip(int index, float time) {
    if (!m_Player.IsInitialized() || index >= m_Player.GetClipCount()) {
        m_ClipPlaying = false;
        return;
    }
    m_Player.ActivateClip(index);
    m_Player.m_Loop = false;
    m_Player.m_Playing = true;
    if (time > m_Player.GetTime())
        m_Player.Update(time - m_Player.GetTime());
    m_ClipPlaying = true;
}

// Needs the player that PostInitialize sets up, or no clip starts. Clearing m_ReadyToEnd blocks
// skipping and ending until the second splash object sets it.
void cSplashLayer::Activate(unsigned) {
    m_ClipIndex = 0;
    StartClip(0, 0.0f);
    GUI::gGUI.SetControllerDeviceIndex(-1);
    m_Active = true;
    m_ReadyToEnd = false;
}

void cSplashLayer::Process(float dt) {
    if (m_Player.IsInitialized())
        m_Player.Update(dt);
    processModel(m_Landscape.m_Instance, dt);
    processModel(m_Portrait.m_Instance, dt);
    // A stopped player with m_ClipPlaying still set means that the clip ran out or Skip stopped
    // it. With three clips the index goes 0, 1, 2 and ends at 3, where nothing starts and
    // IsPlaying can turn false.
    if (m_ClipPlaying && !m_Player.m_Playing) {
        m_ClipPlaying = false;
        ++m_ClipIndex;
        if (m_ClipIndex < m_Player.GetClipCount())
            StartClip(m_ClipIndex, 0.0f);
    }
}

// Stays true until the main menu is ready, even when the clips have run out earlier. Without an
// animation the player is not initialised and readiness alone decides.
bool cSplashLayer::IsPlaying() const {
    return !m_ReadyToEnd || m_ClipPlaying ||
           (m_Player.IsInitialized() && m_ClipIndex < m_Player.GetClipCount());
}

// Stops just the current clip; the next Process starts the following one, so skipping three clips
// takes three presses.
void cSplashLayer::Skip() {
    if (m_ReadyToEnd && logoSkippable())
        m_Player.m_Playing = false;
}

bool cSplashLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.button == 0 && event.flags == 0)
        Skip();
    return false;
}

void cSplashLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd)
        Skip();
    gesture.flags |= GUI::GestureFlag_Consumed;
}

void cSplashLayer::SetupCamera(int orientation) {
    if (m_Scene == nullptr || m_Scene->cameras.getCount() == 0)
        return;
    if (Qo::Fp::Camera* camera = m_RenderCamera.Setup(m_Scene->cameras[0], true, true, orientation))
        m_Scene->camera = camera;
}

// Orientations 1 and 3 are portrait, other values landscape. A turn from 0 to 2 keeps the model
// and just sets the camera again; a turn from 0 to 1 swaps in the portrait model and resumes the
// same clip at the same time. With the wanted model missing, the current one stays.
void cSplashLayer::ChangeOrientation(int orientation) {
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    const bool portrait = orientation == 1 || orientation == 3;
    cGUIManagedModelResource* next = portrait ? m_Portrait.m_Instance : m_Landscape.m_Instance;
    Qo::Fp::Animation* animation = portrait ? m_PortraitAnim : m_LandscapeAnim;
    if (next != nullptr && next != m_ActiveModel && m_Scene != nullptr) {
        const bool playing = m_ClipPlaying && m_Player.m_Playing;
        const float time = m_Player.IsInitialized() ? m_Player.GetTime() : 0.0f;
        if (m_ActiveModel != nullptr)
            m_ActiveModel->RemoveRenderableFrom(m_Scene);
        m_ActiveModel = next;
        next->AddRenderableTo(m_Scene);
        if (animation != nullptr) {
            m_Player.Init(*next->m_Model, animation);
            if (playing)
                StartClip(m_ClipIndex, time);
        }
    }
    SetupCamera(orientation);
}

void cSplashLayer::OnResolutionChanged() {
    if (m_Active)
        SetupCamera(GUI::gGUI.m_Orientation);
}

// ---- splash menu object ----------------------------------------------------------------------

cSplashMenuObject::cSplashMenuObject() {
    m_SplashLayer = Qo::SharedPointer<GUI::cGUILayer>(new cSplashLayer(Qo::PureString("SplashPlayer")));
    m_Layers.add(m_SplashLayer);
}

void cSplashMenuObject::upload() {
    cKELMenuObject::upload();
    // The layer's Upload that takes a repository is empty, so this overload has to be called to
    // fetch and upload the models.
    Splash()->Upload();
}

void cSplashMenuObject::postInitialize() {
    cKELMenuObject::postInitialize();
    Splash()->Activate(0);
}

void cSplashMenuObject::removeFrom() {
    cKELMenuObject::removeFrom();
    Splash()->RemoveFrom();
}

void cSplashMenuObject::render() {
    PrepareSecondaryRender(0);
    RenderSceneToSecondary();
    FinishSecondaryRender(0);
    PreparePrimaryRender(KELGUI::RenderFlag_ClearDepth);
    RenderSceneToPrimary();
    Splash()->Render();
    FinishPrimaryRender(0);
}

// ---- first splash object ---------------------------------------------------------------------

cGUISplashObjectP1::~cGUISplashObjectP1() {
    if (m_OwnsMenu)
        delete m_MenuObject;
}

int cGUISplashObjectP1::addTo(Qo::LoadRepository& repository) {
    m_MenuObject->addTo(repository);
    return 0;
}

void cGUISplashObjectP1::initialize(Qo::UploadRepository& repository) {
    m_MenuObject->initialize(repository);
}

void cGUISplashObjectP1::upload() {
    m_MenuObject->upload();
}

void cGUISplashObjectP1::postInitialize() {
    m_MenuObject->postInitialize();
    m_Started = true;
}

void cGUISplashObjectP1::removeFrom() {
    m_MenuObject->removeFrom();
}

// Asks for the second splash object once, after postInitialize and when the flow is free. Until
// the swap both objects point at the same menu, and this one goes on processing and drawing it.
void cGUISplashObjectP1::process(float dt) {
    m_MenuObject->process(dt);
    if (!m_Started || !flowFree())
        return;
    m_Started = false;
    // The splash keeps playing through this object until the flow swaps it out.
    m_OwnsMenu = false;
    GetScreenServices().ChangeFlowTo(new cGUISplashObjectP2(m_MenuObject));
}

void cGUISplashObjectP1::prerender() {
    m_MenuObject->prerender();
}

void cGUISplashObjectP1::render() {
    m_MenuObject->render();
}

void cGUISplashObjectP1::onResolutionChanged() {
    m_MenuObject->onResolutionChanged();
}

// ---- second splash object --------------------------------------------------------------------

cGUISplashObjectP2::cGUISplashObjectP2(cSplashMenuObject* splash)
    : m_SplashMenu(splash), m_MainMenu(new cGUIMainMenuObject(true)) {
    cVAVOZIParamHolder* host = gameHost();
    m_DefaultLayers = host != nullptr ? &host->m_DefaultLayers : nullptr;
}

cGUISplashObjectP2::~cGUISplashObjectP2() {
    delete m_MainMenu;
    delete m_SplashMenu;
}

int cGUISplashObjectP2::addTo(Qo::LoadRepository& repository) {
    if (m_DefaultLayers != nullptr)
        m_DefaultLayers->addTo(repository);
    m_MainMenu->CreateFrom(Qo::PureString("main_menu.cfg"));
    m_MainMenu->addTo(repository);
    return 0;
}

void cGUISplashObjectP2::upload() {
    m_SplashMenu->upload();
}

void cGUISplashObjectP2::postInitialize() {
    m_SplashMenu->Splash()->SetReadyToEnd();
}

void cGUISplashObjectP2::removeFrom() {
    m_SplashMenu->removeFrom();
    if (m_MainMenu != nullptr)
        m_MainMenu->removeFrom();
}

// A main menu still held here was not handed on, and neither were the default layers. Both are
// destroyed, but only the menu is deleted, since the layers are the host's. After a hand-over just
// the splash is left to clean up.
void cGUISplashObjectP2::destroy() {
    if (m_MainMenu != nullptr) {
        m_MainMenu->destroy();
        delete m_MainMenu;
        m_MainMenu = nullptr;
        if (m_DefaultLayers != nullptr)
            m_DefaultLayers->destroy();
    }
    m_DefaultLayers = nullptr;
    if (m_SplashMenu != nullptr) {
        m_SplashMenu->destroy();
        delete m_SplashMenu;
        m_SplashMenu = nullptr;
    }
}

void cGUISplashObjectP2::process(float dt) {
    m_SplashMenu->process(dt);
    if (m_SplashMenu->Splash()->IsPlaying() || !flowFree() || m_MainMenu == nullptr)
        return;
    // Both pointers are cleared before the change is requested, so destroy and the destructor
    // leave the passed objects alone, and the null m_MainMenu keeps the next frame from asking
    // again.
    cGUIMainMenuObject* menu = m_MainMenu;
    m_MainMenu = nullptr;
    cKELDefaultLayersHolder* layers = m_DefaultLayers;
    m_DefaultLayers = nullptr;
    GetScreenServices().ChangeFlowTo(new cGUIMainMenuGameFlowObject(menu, layers, true));
}

void cGUISplashObjectP2::prerender() {
    m_SplashMenu->prerender();
}

void cGUISplashObjectP2::render() {
    m_SplashMenu->render();
}

void cGUISplashObjectP2::onResolutionChanged() {
    m_SplashMenu->onResolutionChanged();
}
