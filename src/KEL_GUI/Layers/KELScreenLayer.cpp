/*
 * Runs a collection of screens over one background movie and passes each stage of its life on to
 * the base collection, a handler object and a component group. Initialize builds the movies and
 * PostInitialize readies them. Activation goes through PreActivate, which installs the key handler
 * and normally shows the background and puts this layer's camera into the scene; Deactivated takes
 * these away again. A display turn is a handshake: Process moves a request through waiting to
 * ready, then ChangeOrientation swaps the background and activates again. Input is offered to the
 * current screen first.
 */
#include "KEL_GUI/Layers/KELScreenLayer.h"

#include "App/Applet.h"
#include "GUI/GUI.h"
#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/LayerMovies.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Camera.h"
#include "Qo/Config.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"

QO_GUI_LAYER_RTI_DEFINE(cKELScreenLayer, "cKELScreenLayer");
tAbstractClassRTI cKELScreenLayerInterface::s_ClassRTI(Qo::PureString("cKELScreenLayerInterface"));

namespace {

const char* const kDefaultCamera = "Cam_GUI";
const char* const k3DCameraSpace = "3D_Cam_GUI";

GUI::cGUIKeyboardEventDispatcher* KeyRoot() {
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetKeyEventHandlersRoot() : nullptr;
}

// Gives null when the movie is missing, has no root yet, has a root that is not a model node, or
// when the model has no space of that name, so callers need just one test.
Qo::Fp::Space* FindModelSpace(const Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& name) {
    if (!movie || movie->m_Root == nullptr)
        return nullptr;
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(movie->m_Root);
    return model != nullptr ? model->FindSpaceByName(name) : nullptr;
}

} // namespace

void cKELScreenLayer::cLayerInterface::SetResolution() {
    m_Layer->OnResolutionChanged();
}

// The colour is packed as 0xRRGGBB: 0x336699 gives 51, 102, 153 with alpha 255. A value outside
// that range, such as -1, returns false and leaves the caller's colour untouched.
bool cKELScreenLayer::cLayerInterface::GetClearColour(Qo::ColorRgba4u8& colour) {
    const int c = m_Layer->m_ClearColour;
    if (c < 0 || c > 0xFFFFFF)
        return false;
    colour = Qo::ColorRgba4u8{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
    return true;
}

cKELScreenLayer::cKELScreenLayer() {
    Init();
}

cKELScreenLayer::cKELScreenLayer(const Qo::PureString& name) : GUI::cGUIScreenCollection(name) {
    Init();
}

// Shared by both constructors; the two nested interfaces reach the layer through these back
// pointers, so they must be set before anyone calls them.
void cKELScreenLayer::Init() {
    m_CameraName = Qo::PureString(kDefaultCamera);
    m_LayerInterface.m_Layer = this;
    m_RenderInterface.m_Layer = this;
}

// Destroy has to run while the handler still exists, because it calls the handler's Deactivated
// and Destroy.
cKELScreenLayer::~cKELScreenLayer() {
    Destroy();
    delete m_Handler;
    m_Handler = nullptr;
}

// Takes ownership of the handler and deletes the previous one. Setting the same pointer again must
// return early, or the layer would delete the object and then keep using it. Null leaves the layer
// without a handler.
void cKELScreenLayer::SetHandler(cKELScreenLayerHandler* handler) {
    if (handler == m_Handler)
        return;
    delete m_Handler;
    m_Handler = handler;
    if (m_Handler != nullptr)
        m_Handler->SetLayer(this);
}

void cKELScreenLayer::SetNavigationInterface(GUI::cGUIScreenCollectionNavigationInterface* navigator) {
    if (navigator != nullptr)
        SetNavigator(Qo::SharedPointer<GUI::cGUIScreenCollectionNavigationInterface>(navigator));
}

// Takes just the scene from the owner. Call it before Initialize, which passes m_Scene to the
// movies and picks a fallback scene when there is none.
void cKELScreenLayer::SetOwner(cKELMenuObject* owner) {
    if (owner != nullptr)
        SetScene(owner->m_Scene);
}

// Struct values are screens, which the handler creates, so the handler must be set before the
// configuration is read. Other values are ignored here.
void cKELScreenLayer::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    if (!node.value.isStruct())
        return;
    if (m_Handler == nullptr) {
        KELGUILogWarning("screen layer \"%n\": no handler to create the screen \"%n\"; skipped", GetName(),
                         node.name);
        return;
    }
    m_Handler->CreateScreen(node, serializer);
}

// ---- spots ----------------------------------------------------------------------------------

bool cKELScreenLayer::Lock(void*& spot, void* owner) {
    // A holder that asks again also gets true, but nothing counts the calls: after two locks by
    // the same owner, one Unlock frees the spot.
    if (spot == nullptr) {
        spot = owner;
        return true;
    }
    return spot == owner;
}

// A caller that does not hold the spot changes nothing, so a late unlock cannot take it from the
// next owner.
void cKELScreenLayer::Unlock(void*& spot, void* owner) {
    if (spot == owner)
        spot = nullptr;
}

// ---- movies and camera ----------------------------------------------------------------------

void cKELScreenLayer::ShowBackground() {
    KELLayerMovies::Show(m_BackgroundMovie);
}

void cKELScreenLayer::HideBackground() {
    KELLayerMovies::Hide(m_BackgroundMovie);
}

void cKELScreenLayer::SetupBackgroundMovie() {
    KELLayerMovies::Choose(m_BackgroundMovie, m_LandscapeMovie, m_PortraitMovie, m_SupportOrientationChange,
                           int(m_Orientation));
}

Qo::Fp::Camera* cKELScreenLayer::GetSceneCamera() const {
    return m_Scene != nullptr ? m_Scene->camera : nullptr;
}

void cKELScreenLayer::ClearSceneCamera() {
    // The scene is the GUI's, shared with the layers of another menu object: a camera this layer
    // did not set stays (a pause menu loaded for a table that then failed goes while the main
    // menu's layer shows).
    if (m_Scene == nullptr || (m_Scene->camera != nullptr && m_Scene->camera != &m_RenderCamera.m_Ortho &&
                               m_Scene->camera != &m_RenderCamera.m_Perspective))
        return;
    // Reached when the scene's camera is null or is one of this layer's own two; the index is
    // reset together with the pointer so the two agree.
    m_Scene->camera = nullptr;
    m_Scene->activeCameraIndex = -1;
}

// Looks the camera up in the current background movie, so the movie must be chosen first. The cast
// turns both a missing space and a space that is not a camera into null.
void cKELScreenLayer::SetupCamera() {
    Qo::Fp::Camera* source = dynamic_cast<Qo::Fp::Camera*>(FindModelSpace(m_BackgroundMovie, m_CameraName));
    if (source == nullptr) {
        // Without the camera nothing is drawn and touches fall through to the layers below.
        if (!m_CameraMissingLogged)
            KELGUILogWarning("screen layer \"%n\": the background has no camera \"%n\"; no scene camera",
                             GetName(), m_CameraName);
        // Keeps the warning to once per layer, since this runs again on each activation,
        // resolution change and orientation change.
        m_CameraMissingLogged = true;
        ClearSceneCamera();
        return;
    }
    if (m_Scene != nullptr)
        m_Scene->camera =
            m_RenderCamera.Setup(source, m_SupportOrientationChange, m_NewCameraSettings, int(m_Orientation));
    // Has to follow the camera change above, so that the host works out its scale with the new
    // camera in place.
    if (GUI::gGUI.m_Host != nullptr)
        GUI::gGUI.m_Host->UpdateVertexToPixelScale();
}

// The movie is swapped first because the components, the handler and the camera lookup below all
// read m_BackgroundMovie.
void cKELScreenLayer::ChangeBackgroundOrientation() {
    SetupBackgroundMovie();
    ShowBackground();
    for (int i = 0; i < m_ComponentGroup.GetComponentCount(); ++i) {
        auto* component = dynamic_cast<cBasicGUIComponent*>(m_ComponentGroup.GetComponentByIndex(i, nullptr));
        // Components that do not opt in, or are not basic components, keep the movie they have.
        if (component != nullptr && component->AutoHandleMovieChange())
            component->SetMovie(m_BackgroundMovie);
    }
    if (m_Handler != nullptr)
        m_Handler->SetMovie(m_BackgroundMovie);
    SetupCamera();
}

// The flag pairs one ShowCursor with one HideCursor for this layer, although PreActivate and
// ChangeOrientation both ask for the cursor and Deactivated can run several times in a row.
void cKELScreenLayer::ShowCursorOnce() {
    if (m_CursorShown)
        return;
    m_CursorShown = true;
    gApplet.ShowCursor();
}

void cKELScreenLayer::HideCursorOnce() {
    if (!m_CursorShown)
        return;
    m_CursorShown = false;
    gApplet.HideCursor();
}

// ---- layer slots ----------------------------------------------------------------------------

void cKELScreenLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // A layer no menu object owns (a default layer) shows in the GUI's own scene.
    if (m_Scene == nullptr)
        if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
            m_Scene = &host->m_Scene;
    // Must be read before SetupBackgroundMovie below, which chooses the background by this
    // orientation.
    m_Orientation = int8_t(GUI::gGUI.m_Orientation);
    // An empty name yields a null movie rather than an error, which is why later code tests the
    // movies before using them.
    auto make = [&](const Qo::String& name) {
        if (name.getLength() == 0)
            return Qo::SharedPointer<cGUIQOMovie>();
        Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
        movie->Initialize(name, repository, graphics, m_Scene);
        return movie;
    };
    m_LandscapeMovie = make(m_LandscapeName);
    m_PortraitMovie = make(m_PortraitName);
    m_BackgroundMovie = make(m_BackgroundName);
    SetupBackgroundMovie();
    // The handler gets the movie before the screens and the handler itself are initialized, so it
    // is already available to them.
    if (m_Handler != nullptr)
        m_Handler->SetMovie(m_BackgroundMovie);
    GUI::cGUIScreenCollection::Initialize(repository, graphics);
    if (m_Handler != nullptr)
        m_Handler->Initialize(repository, graphics);
    m_ComponentGroup.Initialize();
}

void cKELScreenLayer::PostInitialize() {
    m_KeyHandler.m_Priority = KeyHandlerPriority;
    m_KeyHandler.m_Id = KeyHandlerId;
    m_KeyHandler.m_Owner = this;
    GUI::cGUIScreenCollection::PostInitialize();
    // A layer that turns readies both orientation movies, not just the one now in use; a fixed
    // layer has its single background.
    if (m_SupportOrientationChange) {
        if (m_LandscapeMovie)
            m_LandscapeMovie->PostInitialize();
        if (m_PortraitMovie)
            m_PortraitMovie->PostInitialize();
    } else if (m_BackgroundMovie) {
        m_BackgroundMovie->PostInitialize();
    }
    m_ComponentGroup.PostInitialize();
    if (m_Handler != nullptr)
        m_Handler->PostInitialize();
    m_OrientationState = Orientation_Normal;
    m_MenuSpotOwner = m_InfoPaneSpotOwner = m_ScreenLockOwner = nullptr;
}

// Handles three cases. With no turn involved, everything is activated at once. If the GUI's
// orientation already differs from the layer's, the background is swapped first. If a change is
// under way but the orientation is still the same, the layer just reports ready and waits for
// ChangeOrientation.
void cKELScreenLayer::PreActivate(unsigned int flags) {
    if (GUI::cGUIKeyboardEventDispatcher* root = KeyRoot()) {
        // Removing before adding keeps the handler registered once when the layer is activated
        // again without a Deactivated in between.
        root->RemoveHandler(&m_KeyHandler);
        root->AddHandler(&m_KeyHandler, true);
    }
    m_ActivationFlags = flags;
    ShowCursorOnce();
    const bool changing = GUI::gGUI.m_OrientationChanging;
    const bool changed = m_SupportOrientationChange && GUI::gGUI.m_Orientation != m_Orientation;
    if (!m_SupportOrientationChange || (!changed && !changing)) {
        m_OrientationState = Orientation_Normal;
        ShowBackground();
        m_ComponentGroup.Activate();
        SetupCamera();
        if (m_Handler != nullptr)
            m_Handler->Activate(flags);
    } else if (changed) {
        m_Orientation = int8_t(GUI::gGUI.m_Orientation);
        m_ComponentGroup.Deactivate();
        ChangeBackgroundOrientation();
        // During a change the new background is in place, but components and handler stay inactive
        // until ChangeOrientation. Example: layer at 0, GUI at 1 and no change under way takes the
        // other branch and activates immediately.
        if (changing) {
            m_OrientationState = Orientation_Ready;
        } else {
            m_OrientationState = Orientation_Normal;
            m_ComponentGroup.Activate();
            if (m_Handler != nullptr)
                m_Handler->Activate(flags);
        }
    } else {
        // The coming ChangeOrientation activates everything.
        m_ComponentGroup.Deactivate();
        m_OrientationState = Orientation_Ready;
    }
    // Looked up last, because the branches above may have replaced the movie that owns the space.
    m_3DCameraSpace = FindModelSpace(m_BackgroundMovie, Qo::PureString(k3DCameraSpace));
}

// PreActivate comes first so that background, camera and components are set up before the base
// class activates the screen.
void cKELScreenLayer::Activate(const Qo::PureString& name, unsigned int flags) {
    PreActivate(flags);
    GUI::cGUIScreenCollection::Activate(name, flags);
}

void cKELScreenLayer::ActivateLastScreenStack(const Qo::PureString& name, unsigned int flags) {
    PreActivate(flags);
    GUI::cGUIScreenCollection::ActivateLastScreenStack(name, flags);
}

void cKELScreenLayer::Process(float dt) {
    GUI::cGUIScreenCollection::Process(dt);
    // An inactive layer keeps processing while its flags are ReactivationFlags, the value the
    // orientation handshake stores.
    if (!IsActive() && m_ActivationFlags != ReactivationFlags)
        return;
    if (m_Handler != nullptr)
        m_Handler->Update(dt);
    m_TouchHandler.Update(dt);
    m_ComponentGroup.Update(dt);
    if (m_BackgroundMovie && m_BackgroundMovie->m_Shown)
        m_BackgroundMovie->Process(dt);
    if (m_OrientationState == Orientation_Requested) {
        GUI::cGUIScreen* current = m_CurrentScreen;
        // A screen still in transition is left to finish; the state stays Requested and this is
        // tried again on the next call.
        if (current != nullptr && current->IsActive() && current->GetState() != GUI::cGUIScreen::State_Active)
            return;
        if (current != nullptr)
            current->Deactivate(ReactivationFlags);
        m_ComponentGroup.Deactivate();
        if (m_Handler != nullptr)
            m_Handler->Deactivate(0);
        m_OrientationState = Orientation_Waiting;
    }
    // Not an else branch: when nothing is left to close, one call can go from Requested through
    // Waiting to Ready.
    if (m_OrientationState == Orientation_Waiting) {
        if ((m_CurrentScreen != nullptr && m_CurrentScreen->IsActive()) || m_ComponentGroup.IsProcessing())
            return;
        m_OrientationState = Orientation_Ready;
        // ChangeOrientation later activates the handler and the current screen with these flags,
        // in place of those from the original activation.
        m_ActivationFlags = ReactivationFlags;
        Deactivated();
    }
}

// Finishes closing at once instead of waiting for transitions, and gives back what PreActivate
// took: cursor, background, key handler and scene camera. Destroy calls it whether or not the
// layer was active, so it must tolerate repeated calls.
void cKELScreenLayer::Deactivated() {
    m_ComponentGroup.Deactivated();
    if (m_CurrentScreen != nullptr && m_CurrentScreen->IsActive())
        m_CurrentScreen->Deactivated();
    // The closing screens are copied and the list emptied before any of them is called, so a
    // screen that changes m_ClosingScreens from its Deactivated cannot disturb the loop.
    Qo::DynamicArray<GUI::cGUIScreen*> closing;
    for (int i = 0; i < m_ClosingScreens.getCount(); ++i)
        closing.add(m_ClosingScreens[i]);
    m_ClosingScreens.removeAll();
    for (int i = 0; i < closing.getCount(); ++i)
        closing[i]->Deactivated();
    if (m_Handler != nullptr)
        m_Handler->Deactivated();
    HideCursorOnce();
    HideBackground();
    if (GUI::cGUIKeyboardEventDispatcher* root = KeyRoot())
        root->RemoveHandler(&m_KeyHandler);
    ClearSceneCamera();
}

// Also runs from the destructor, possibly a second time. The handler is told to destroy its
// contents here, but the object itself is deleted elsewhere.
void cKELScreenLayer::Destroy() {
    Deactivated();
    // The screens go: nothing may point at them any more.
    m_CurrentScreen = nullptr;
    m_ClosingScreens.removeAll();
    m_Stack.removeAll();
    m_History.removeAll();
    GUI::cGUIScreenCollection::Destroy();
    HideBackground();
    if (m_Handler != nullptr)
        m_Handler->Destroy();
    ClearSceneCamera();
}

// The forced form of the handshake in Process: it does not wait for the screen or the components,
// because Deactivated ends their closing immediately.
void cKELScreenLayer::BeReadyForOrientationChangeNow() {
    m_ActivationFlags = ReactivationFlags;
    if (m_CurrentScreen != nullptr && m_CurrentScreen->IsActive())
        m_CurrentScreen->Deactivate(ReactivationFlags);
    Deactivated();
    m_OrientationState = Orientation_Ready;
    // The holders have just been cut off and may not unlock; a stale owner would make Lock refuse
    // everyone else.
    m_MenuSpotOwner = m_InfoPaneSpotOwner = m_ScreenLockOwner = nullptr;
}

void cKELScreenLayer::ChangeOrientation(int orientation) {
    m_Orientation = int8_t(orientation);
    // The handshake's Deactivated took the back key away.
    if (GUI::cGUIKeyboardEventDispatcher* root = KeyRoot()) {
        root->RemoveHandler(&m_KeyHandler);
        root->AddHandler(&m_KeyHandler, true);
    }
    // Comes before the activations below so that components, handler and screen start with the new
    // movie and camera.
    ChangeBackgroundOrientation();
    m_ComponentGroup.Activate();
    if (m_Handler != nullptr)
        m_Handler->Activate(m_ActivationFlags);
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->Activate(m_ActivationFlags);
    ShowCursorOnce();
    m_OrientationState = Orientation_Normal;
}

// A layer whose background is hidden skips the camera, since setting it would replace the camera
// of whichever layer is using the shared scene.
void cKELScreenLayer::OnResolutionChanged() {
    if (m_BackgroundMovie && m_BackgroundMovie->m_Shown)
        SetupCamera();
    if (m_Handler != nullptr)
        m_Handler->SetResolution();
}

// Both bits of a pair are needed: 0x84 draws for the primary, 0x80 alone draws nothing, and 0x18C
// draws twice if both targets are enabled.
void cKELScreenLayer::RenderFlags(int flags) {
    if ((flags & 0x80) != 0 && (flags & 0x4) != 0 && m_RenderToPrimary)
        Render();
    if ((flags & 0x100) != 0 && (flags & 0x8) != 0 && m_RenderToSecondary)
        Render();
}

// ---- input ----------------------------------------------------------------------------------

bool cKELScreenLayer::OnKeyEvent(GUI::sButtonEventData& event) {
    // Other buttons return false here, so this layer does not claim them from the key dispatcher.
    if (event.button != 12)
        return false;
    return OnButtonEvent(event);
}

// The current screen gets the first chance, and the handler sees just the events the screen did
// not take.
bool cKELScreenLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    if (m_CurrentScreen != nullptr && m_CurrentScreen->OnButtonEvent(event))
        return true;
    return m_Handler != nullptr && m_Handler->OnButtonEvent(event);
}

bool cKELScreenLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    Qo::Fp::Camera* camera = GetSceneCamera();
    // Without a scene camera the position cannot be converted, so the touch is reported as not
    // handled.
    if (camera == nullptr || GUI::gGUI.m_Host == nullptr)
        return false;
    // Converts the event itself, so the screen and the touch handler both read the converted
    // position.
    GUI::cGUIInput::ConvertTouchTo(event, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                   GUI::gGUI.m_Host->GetDisplayHeight());
    if (m_CurrentScreen != nullptr && m_CurrentScreen->OnTouchEvent(event))
        return true;
    return m_TouchHandler.OnTouch(event);
}

void cKELScreenLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    Qo::Fp::Camera* camera = GetSceneCamera();
    if (camera == nullptr || GUI::gGUI.m_Host == nullptr)
        return;
    GUI::cGUIInput::ConvertTouchTo(gesture, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                   GUI::gGUI.m_Host->GetDisplayHeight());
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->OnGestureEvent(gesture);
    // Unlike a touch, a gesture has no handled result, so it reaches the touch handler even after
    // the current screen has received it.
    m_TouchHandler.OnGesture(gesture);
}
