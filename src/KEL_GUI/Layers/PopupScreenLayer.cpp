/*
 * Runs popup screens on behalf of message boxes. A box handed to the layer names a screen; the
 * layer sets up key handler, cursor, background and camera, navigates to that screen, and the
 * screen's handler writes a result into the box and takes the layer down. m_Shown links the box to
 * the screen, while m_State decides whether a new screen is a fresh activation or a step forward.
 * A turn of the display is a handshake: Process or BeReadyForOrientationChangeNow takes the screen
 * down, and ChangeOrientation brings the same one back. ReactivationFlags marks that round trip,
 * so box and activation event survive it.
 */
#include "KEL_GUI/Layers/PopupScreenLayer.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELAutoNav.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/LayerMovies.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxButton.h"
#include "Qo/Camera.h"
#include "Qo/Config.h"
#include "Qo/Graphics.h"

QO_GUI_LAYER_RTI_DEFINE(cGUIPopupScreenLayer, "cGUIPopupScreenLayer");
QO_RTI_DEFINE(cPopupScreenBase, "cPopupScreenBase");
tAbstractClassRTI cGUIPopupScreenLayerInterface::s_ClassRTI(Qo::PureString("cGUIPopupScreenLayerInterface"));

namespace {

// Used until the configuration's "Camera" property replaces it; SetupCamera looks the name up in
// the background model.
const char* const kDefaultCamera = "Cam_GUI";

// Null while there is no host. AddKeyHandler and RemoveKeyHandler then do nothing and leave
// m_KeyHandlerAdded as it was.
GUI::cGUIKeyboardEventDispatcher* KeyRoot() {
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetKeyEventHandlersRoot() : nullptr;
}

// Without a guiFrame hook no flow change counts as running, so Back is not held up by it.
bool FlowChangeRunning() {
    return Seams::current.guiFrame != nullptr && Seams::current.guiFrame->flowChangeRunning();
}

// True while the in or out clips may still be running. A null screen counts as settled, so an
// orientation request does not wait for it.
bool InTransition(const GUI::cGUIScreen* screen) {
    return screen != nullptr && (screen->GetState() == GUI::cGUIScreen::State_Activating ||
                                 screen->GetState() == GUI::cGUIScreen::State_Deactivating);
}

} // namespace

// ---- box instance ---------------------------------------------------------------------------

cGUIPopupScreenMBoxInstance::cGUIPopupScreenMBoxInstance(const Qo::PureString& screen, int flags)
    : m_ActivationFlags(flags) {
    m_ScreenName.set(screen);
    // Marks the box as one for this layer's handler interface. ActivateInstance relies on it when
    // it casts the box to this type without a check.
    m_HandlerInterfaceClass = &cGUIPopupScreenLayerInterface::s_ClassRTI;
}

// ---- layer ----------------------------------------------------------------------------------

cGUIPopupScreenLayer::cGUIPopupScreenLayer() {
    Init();
}

cGUIPopupScreenLayer::cGUIPopupScreenLayer(const Qo::PureString& name) : GUI::cGUIScreenCollection(name) {
    Init();
}

// Shared by both constructors. The three interface objects call through m_Layer without a null
// check, so the back pointers have to be set before anything can reach the layer through them.
void cGUIPopupScreenLayer::Init() {
    m_CameraName = Qo::PureString(kDefaultCamera);
    m_HandlerInterface.m_Layer = this;
    m_RenderInterface.m_Layer = this;
    m_LayerInterface.m_Layer = this;
    m_KeyHandler.m_Priority = KeyHandlerPriority;
    m_KeyHandler.m_Id = KeyHandlerId;
    SetScene(&m_OwnScene);
    cGUIMsgBoxHandler::Get();
}

cGUIPopupScreenLayer::~cGUIPopupScreenLayer() {
    Destroy();
    m_OwnScene.camera = nullptr;
}

// Turns one configuration group into a screen of the collection. A node that is not a group is
// skipped silently, and a group for which no handler can be made is logged and skipped, so one bad
// entry does not stop the others.
void cGUIPopupScreenLayer::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) {
    const Qo::Config* group = node.value.getStruct();
    if (group == nullptr)
        return;
    GUI::cGUIScreenHandler* handler = KELCreateScreenHandler(*group, serializer, node.name);
    if (handler == nullptr) {
        KELGUILogWarning("popup layer \"%n\": the screen \"%n\" has no handler; skipped", GetName(),
                         node.name);
        return;
    }
    Qo::PureString movie;
    if (const Qo::ConfigValue* m = group->findConfigValue("Movie"); m != nullptr && m->isString())
        movie = m->getString();
    GUI::cGUIScreen* screen = nullptr;
    // The kind of screen is fixed here from the value m_SupportOrientationChange has at this
    // moment; setting the property later does not convert screens already made. "MovieP" is read
    // only for the oriented kind, and a missing movie name stays an empty string.
    if (m_SupportOrientationChange) {
        Qo::PureString portrait;
        if (const Qo::ConfigValue* m = group->findConfigValue("MovieP"); m != nullptr && m->isString())
            portrait = m->getString();
        screen = new cOrientedScreen(handler, node.name, movie, portrait, this, &m_LayerInterface);
    } else {
        screen = new cVAVOZIScreen(handler, node.name, movie, this, &m_LayerInterface);
    }
    AddScreen(screen);
}

void cGUIPopupScreenLayer::ShowBackground() {
    KELLayerMovies::Show(m_BackgroundMovie);
}

void cGUIPopupScreenLayer::HideBackground() {
    KELLayerMovies::Hide(m_BackgroundMovie);
}

// Reads m_Orientation, so that has to be up to date first. Callers follow it with SetupCamera when
// the popup is showing, because the camera is taken from the chosen movie.
void cGUIPopupScreenLayer::SetupBackgroundMovie() {
    KELLayerMovies::Choose(m_BackgroundMovie, m_LandscapeMovie, m_PortraitMovie, m_SupportOrientationChange,
                           int(m_Orientation));
}

// Finds the camera by name in the model at the root of the background movie and lets
// m_RenderCamera derive the one the scene uses. It has to run again whenever the background, the
// orientation or the resolution changes.
void cGUIPopupScreenLayer::SetupCamera() {
    Qo::Fp::Camera* source = nullptr;
    if (m_BackgroundMovie && m_BackgroundMovie->m_Root != nullptr)
        if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_BackgroundMovie->m_Root))
            source = dynamic_cast<Qo::Fp::Camera*>(model->FindSpaceByName(m_CameraName));
    if (source == nullptr) {
        // Without a camera nothing is drawn and touches carry no ray.
        if (!m_CameraMissingLogged)
            KELGUILogWarning("popup layer \"%n\": the background has no camera \"%n\"", GetName(),
                             m_CameraName);
        // Never reset, so a layer logs the missing camera once and not at every activation, turn
        // or resize.
        m_CameraMissingLogged = true;
        m_OwnScene.camera = nullptr;
        return;
    }
    m_OwnScene.camera =
        m_RenderCamera.Setup(source, m_SupportOrientationChange, m_NewCameraSettings, m_Orientation);
}

// m_KeyHandlerAdded makes repeated calls harmless: Activate and ChangeOrientation can both ask for
// the handler, and it is still registered once.
void cGUIPopupScreenLayer::AddKeyHandler() {
    GUI::cGUIKeyboardEventDispatcher* root = KeyRoot();
    if (root == nullptr || m_KeyHandlerAdded)
        return;
    root->AddHandler(&m_KeyHandler, true);
    m_KeyHandlerAdded = true;
}

void cGUIPopupScreenLayer::RemoveKeyHandler() {
    GUI::cGUIKeyboardEventDispatcher* root = KeyRoot();
    if (root == nullptr || !m_KeyHandlerAdded)
        return;
    root->RemoveHandler(KeyHandlerId);
    m_KeyHandlerAdded = false;
}

void cGUIPopupScreenLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // Taken before SetupBackgroundMovie, which chooses by orientation.
    m_Orientation = GUI::gGUI.m_Orientation;
    // An empty name gives a null pointer instead of a movie, which is why later uses test the
    // pointers first. All movies made here are placed in the layer's own scene.
    auto make = [&](const Qo::String& name) {
        if (name.getLength() == 0)
            return Qo::SharedPointer<cGUIQOMovie>();
        Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
        movie->Initialize(name, repository, graphics, &m_OwnScene);
        return movie;
    };
    m_LandscapeMovie = make(m_LandscapeName);
    m_PortraitMovie = make(m_PortraitName);
    m_BackgroundMovie = make(m_BackgroundName);
    SetupBackgroundMovie();
    // The screens hold m_LayerInterface, which hands out the movies made above, so the movies come
    // first and the screens' own initialization last.
    GUI::cGUIScreenCollection::Initialize(repository, graphics);
}

void cGUIPopupScreenLayer::PostInitialize() {
    if (m_LandscapeMovie)
        m_LandscapeMovie->PostInitialize();
    // The three pointers may share a movie once the background has been chosen from the landscape
    // and portrait ones. Comparing them keeps PostInitialize from running twice on the same movie.
    if (m_PortraitMovie && m_PortraitMovie.get() != m_LandscapeMovie.get())
        m_PortraitMovie->PostInitialize();
    if (m_BackgroundMovie && m_BackgroundMovie.get() != m_LandscapeMovie.get() &&
        m_BackgroundMovie.get() != m_PortraitMovie.get())
        m_BackgroundMovie->PostInitialize();
    GUI::cGUIScreenCollection::PostInitialize();
    m_State = State_Idle;
}

// Also called by the destructor, so it has to cope with a second run. Deactivated comes first,
// while the current and closing screens can still be told to stop; the pointers to them are then
// dropped before the collection is destroyed.
void cGUIPopupScreenLayer::Destroy() {
    Deactivated();
    m_CurrentScreen = nullptr;
    m_ClosingScreens.removeAll();
    m_Stack.removeAll();
    m_History.removeAll();
    m_Shown = nullptr;
    GUI::cGUIScreenCollection::Destroy();
    HideBackground();
    m_LandscapeMovie = m_PortraitMovie = m_BackgroundMovie = Qo::SharedPointer<cGUIQOMovie>();
    m_OwnScene.camera = nullptr;
}

// ---- boxes ----------------------------------------------------------------------------------

void cGUIPopupScreenLayer::Enter(const Qo::PureString& name, unsigned int flags) {
    // Any state but idle counts as up, the orientation states included. A popup that is already up
    // needs just the navigation; from idle, Activate does the whole setup and then navigates
    // itself.
    if (m_State != State_Idle)
        NavForward(name, flags, 0);
    else
        Activate(name, flags);
}

// Takes the box over and decides between a first showing and a return. A box that was pushed back
// carries its screens and resumes at the top one; a fresh box enters the screen it names.
void cGUIPopupScreenLayer::ActivateInstance(cGUIMsgBoxInstance* instance) {
    // Only boxes that name this layer's interface arrive here.
    m_Shown = static_cast<cGUIPopupScreenMBoxInstance*>(instance);
    m_Stack.removeAll();
    for (int i = 0; i < m_Shown->m_SavedScreenCount; ++i)
        m_Stack.add(m_Shown->m_SavedScreens[i]);
    // The saved screens are used up here; a later push back fills them anew.
    m_Shown->m_SavedScreenCount = 0;
    if (m_Stack.getCount() > 0) {
        ReActivate();
        return;
    }
    Enter(m_Shown->m_ScreenName.getPureString(), unsigned(m_Shown->m_ActivationFlags));
}

// The top is taken off the stack before it is entered again by name. With A and B saved, B is
// removed and entered while A stays beneath it, so Back can still reach A.
void cGUIPopupScreenLayer::ReActivate() {
    if (m_Stack.getCount() == 0)
        return;
    GUI::cGUIScreen* top = m_Stack.getLast();
    m_Stack.removeAt(m_Stack.getCount() - 1);
    auto* base = dynamic_cast<cPopupScreenBase*>(top->GetHandler());
    // A handler that is not a cPopupScreenBase has no recorded flags, so its screen is entered
    // with 0.
    const unsigned int flags = base != nullptr ? unsigned(base->GetActivationFlags()) : 0u;
    Enter(top->GetName(), flags);
}

// A null box or one that is not on show is ignored, so a late call for an old box cannot take down
// the current popup.
void cGUIPopupScreenLayer::DeactivateInstance(cGUIMsgBoxInstance* instance) {
    if (instance == nullptr || instance != m_Shown.Get())
        return;
    // A box that was pushed aside will come back and needs its stack; with any other result it is
    // finished and the stack is emptied.
    if (m_Shown->m_Result == cGUIMsgBoxInstance::kResultPreempted) {
        const int count = m_Stack.getCount();
        const int kept = count < cGUIPopupScreenMBoxInstance::kMaxSavedScreens
                             ? count
                             : int(cGUIPopupScreenMBoxInstance::kMaxSavedScreens);
        if (count > kept)
            KELGUILogWarning("popup layer \"%n\": %n screens pushed back; the top %n are kept", GetName(),
                             count, kept);
        // Copies the top of the stack and keeps its order. With 10 screens, kept is 8 and entries
        // 2 to 9 go to slots 0 to 7, so the two oldest are lost.
        for (int i = 0; i < kept; ++i)
            m_Shown->m_SavedScreens[i] = m_Stack[count - kept + i];
        m_Shown->m_SavedScreenCount = kept;
    } else {
        m_Stack.removeAll();
    }
    Deactivate(unsigned(int(m_Shown->m_Result)));
}

// ---- activation -----------------------------------------------------------------------------

void cGUIPopupScreenLayer::Activate(const Qo::PureString& name, unsigned int flags) {
    // The handler is added before the navigation, so that keys are already held back from the
    // menus below while the screen comes in.
    AddKeyHandler();
    m_ActivationFlags = flags;
    if (!m_CursorShown) {
        m_CursorShown = true;
        gApplet.ShowCursor();
    }
    const bool changing = GUI::gGUI.m_OrientationChanging;
    bool handled = false;
    // The orientation may have changed while the layer was idle. If so, the background is chosen
    // again here; if a turn is still running, the state goes straight to ready, since there is
    // nothing on show to take down first.
    if (m_SupportOrientationChange) {
        const int previous = m_Orientation;
        m_Orientation = GUI::gGUI.m_Orientation;
        if (m_Orientation != previous) {
            SetupBackgroundMovie();
            ShowBackground();
            SetupCamera();
            m_State = changing ? State_ReadyForOrientation : State_Active;
            handled = true;
        } else if (changing) {
            // The turn is under way but the layer still has the old orientation. Background and
            // camera are left to ChangeOrientation, which sets them up for the new one.
            m_State = State_ReadyForOrientation;
            handled = true;
        }
    }
    if (!handled) {
        m_State = State_Active;
        ShowBackground();
        SetupCamera();
    }
    NavForward(name, flags, 0);
}

// Ends the layer's activity at once, without waiting for clips. It leaves m_CurrentScreen and
// m_Stack alone, which is what lets ChangeOrientation bring the same screen back.
void cGUIPopupScreenLayer::Deactivated() {
    if (m_CurrentScreen != nullptr && m_CurrentScreen->IsActive())
        m_CurrentScreen->Deactivated();
    // Works on a copy, so a screen's Deactivated may change m_ClosingScreens without upsetting the
    // loop.
    Qo::DynamicArray<GUI::cGUIScreen*> closing;
    for (int i = 0; i < m_ClosingScreens.getCount(); ++i)
        closing.add(m_ClosingScreens[i]);
    m_ClosingScreens.removeAll();
    for (int i = 0; i < closing.getCount(); ++i)
        closing[i]->Deactivated();
    // The flag pairs each ShowCursor with one HideCursor, however often the layer is activated or
    // deactivated in between.
    if (m_CursorShown) {
        m_CursorShown = false;
        gApplet.HideCursor();
    }
    RemoveKeyHandler();
    // A popup taken down for a turn comes back; otherwise its box is done with this layer and a
    // late Close finds nothing to answer.
    if (!m_Turning)
        m_Shown = nullptr;
    m_State = State_Idle;
}

void cGUIPopupScreenLayer::Process(float dt) {
    GUI::cGUIScreenCollection::Process(dt);
    // During a turn the layer may no longer count as active, yet the steps below still have to
    // run; ReactivationFlags keeps them going.
    if (!IsActive() && m_ActivationFlags != ReactivationFlags)
        return;
    if (m_BackgroundMovie && m_BackgroundMovie->m_Shown)
        m_BackgroundMovie->Process(dt);
    // First step of the handshake. A screen in the middle of its in or out clips is left to
    // finish, and only then asked to leave with the flags that mark a turn.
    if (m_State == State_OrientationRequested) {
        if (InTransition(m_CurrentScreen))
            return;
        if (m_CurrentScreen != nullptr)
            m_CurrentScreen->Deactivate(ReactivationFlags);
        m_State = State_WaitingForScreen;
    }
    // Follows in the same call when the screen is already inactive or there is none; otherwise it
    // is tried again on each Process until the out clips are done.
    if (m_State == State_WaitingForScreen) {
        if (m_CurrentScreen != nullptr && m_CurrentScreen->IsActive())
            return;
        m_ActivationFlags = ReactivationFlags;
        // Tells Deactivated to keep m_Shown, so the box can still be answered after the turn.
        m_Turning = true;
        Deactivated();
        m_Turning = false;
        // Has to come after Deactivated, which sets the state to idle; the other way round the
        // layer would never report itself ready.
        m_State = State_ReadyForOrientation;
    }
}

void cGUIPopupScreenLayer::PreRender() {
    GUI::cGUIScreenCollection::PreRender();
    if (GUI::gGUI.m_Host != nullptr)
        if (Qo::GraphicsContext* context = GUI::gGUI.m_Host->GetGraphicsContext())
            m_OwnScene.updateOn(*context);
}

void cGUIPopupScreenLayer::RenderFlags(int flags) {
    // The layer may be asked to draw in several passes; those without the after-post bit are
    // ignored. The camera is also required, so a background without one draws nothing.
    if ((flags & KELGUI::RenderFlag_AfterPostPass) == 0 || m_OwnScene.camera == nullptr ||
        GUI::gGUI.m_Host == nullptr)
        return;
    // A background that is still shown is drawn even when no screen is active, for example between
    // taking a screen down and bringing it back in a turn.
    if (!IsActive() && !(m_BackgroundMovie && m_BackgroundMovie->m_Shown))
        return;
    if (Qo::Graphics* graphics = GUI::gGUI.m_Host->GetGraphics())
        m_OwnScene.render(*graphics, Qo::RenderFlags());
}

// ---- orientation ----------------------------------------------------------------------------

void cGUIPopupScreenLayer::BeReadyForOrientationChangeNow() {
    // The forced form of the handshake in Process: the same flags, the same m_Turning guard and
    // the same final state, but the screen is cut off at once instead of playing its out clips.
    m_ActivationFlags = ReactivationFlags;
    if (m_CurrentScreen != nullptr && m_CurrentScreen->IsActive())
        m_CurrentScreen->Deactivate(ReactivationFlags);
    m_Turning = true;
    Deactivated();
    m_Turning = false;
    m_State = State_ReadyForOrientation;
}

void cGUIPopupScreenLayer::ChangeOrientation(int orientation) {
    // Set first, because both the choice of background and the camera setup read it.
    m_Orientation = orientation;
    SetupBackgroundMovie();
    ShowBackground();
    SetupCamera();
    if (m_CurrentScreen != nullptr) {
        // The handshake's Deactivated took the key handler away; without it keys would reach
        // the menus below the popup.
        AddKeyHandler();
        // After a handshake these flags are ReactivationFlags, and the screen's handler records
        // them as its activation flags.
        m_CurrentScreen->Activate(m_ActivationFlags);
    }
    if (!m_CursorShown && m_CurrentScreen != nullptr) {
        m_CursorShown = true;
        gApplet.ShowCursor();
    }
    m_State = State_Active;
}

// The camera is rebuilt just for a visible background; a hidden one gets its camera when the layer
// is next activated.
void cGUIPopupScreenLayer::OnResolutionChanged() {
    if (m_BackgroundMovie && m_BackgroundMovie->m_Shown)
        SetupCamera();
    if (m_CurrentScreen != nullptr && m_CurrentScreen->IsActive())
        if (auto* base = dynamic_cast<cPopupScreenBase*>(m_CurrentScreen->GetHandler()))
            base->OnResolutionChanged();
}

// ---- input ----------------------------------------------------------------------------------

bool cGUIPopupScreenLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    GUI::cGUIScreen* current = m_CurrentScreen;
    // The flags are compared as a whole, so a press that carries further flags, or a release, is
    // not taken as Back and goes to the screen like any other button.
    const bool back = event.flags == GUI::ButtonFlag_Press &&
                      (event.button == KELGUI::PadCode_SystemBack || event.button == GUI::Button_Cancel);
    // Back acts once the popup is settled: no flow change, no turn, and the screen past its in
    // clips. Otherwise the event falls through to the screen as an ordinary button.
    if (back && !FlowChangeRunning() && m_State == State_Active && current != nullptr &&
        current->GetState() == GUI::cGUIScreen::State_Active) {
        if (auto* base = dynamic_cast<cPopupScreenBase*>(current->GetHandler()))
            base->OnDefaultBack();
    } else if (current != nullptr) {
        current->OnButtonEvent(event);
    }
    return true;
}

bool cGUIPopupScreenLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    // The event is converted in place with the popup's own camera, so the screen receives it in
    // terms of its own scene. Without a camera or host it is passed on unconverted.
    if (m_OwnScene.camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *m_OwnScene.camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->OnTouchEvent(event);
    return true;
}

void cGUIPopupScreenLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (m_OwnScene.camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(gesture, *m_OwnScene.camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    if (m_CurrentScreen != nullptr)
        m_CurrentScreen->OnGestureEvent(gesture);
    // There is no return value to stop a gesture with, so it is marked consumed, even when no
    // screen was there to take it.
    gesture.flags |= GUI::GestureFlag_Consumed;
}

// ---- popup base -----------------------------------------------------------------------------

cGUIPopupScreenLayer* cPopupScreenBase::GetPopupLayer() const {
    // Null when the screen belongs to a different kind of collection or to none; Close treats that
    // like having no box.
    return dynamic_cast<cGUIPopupScreenLayer*>(m_Collection);
}

bool cPopupScreenBase::IsFullyActive() const {
    return m_Screen != nullptr && m_Screen->GetState() == GUI::cGUIScreen::State_Active;
}

// Wires the handler to its screen: component events go to ComponentEventCallback, and with auto
// navigation the layout asks DoNavigation for the next node.
void cPopupScreenBase::OnPostInitialize() {
    if (m_ComponentGroup != nullptr)
        m_ComponentGroup->SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<cPopupScreenBase,
                                                    &cPopupScreenBase::ComponentEventCallback>(*this));
    if (m_UseAutoNav && m_NavigationLayout != nullptr) {
        m_NavigationLayout->SetNavigationDelegate(
            GUI::cGUINavigationLayout::tNavigationDelegate::create<cPopupScreenBase,
                                                                   &cPopupScreenBase::DoNavigation>(*this));
        // Components that offer the auto-navigation interface are told their layout; the others
        // are passed over. A missing component group ends the loop at once.
        for (int i = 0; m_ComponentGroup != nullptr && i < m_ComponentGroup->GetComponentCount(); ++i)
            if (auto* nav = m_ComponentGroup->GetComponentByIndex(i, nullptr)
                                ->GetInterface<cKELAutoNavInterfaceBase>())
                nav->SetNavigationLayout(m_NavigationLayout);
    }
    m_KeyHandler.m_Priority = 0;
    m_KeyHandler.m_Id = 0;
    m_ActivationEventSent = false;
    SetupNodes();
}

void cPopupScreenBase::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
    m_DarkenAnim.Set(m_Screen->m_Movie, Qo::PureString("Root.DarkenAnim"));
}

// -1 means that no deactivation has been requested since this activation.
void cPopupScreenBase::Activate(int flags) {
    m_ActivationFlags = flags;
    m_DeactivationFlags = -1;
}

bool cPopupScreenBase::OnPreActivate(float) {
    // Returning false holds the popup back while another screen of the collection is still active,
    // so its event and in clips wait until the previous screen has gone.
    if (m_Collection != nullptr && m_Collection->GetActiveScreenNum() > 1)
        return false;
    // OnPreActivate can run many times for one showing, and the flag limits the event to once. It
    // also stays set across a turn, so a screen that merely comes back does not announce itself
    // again.
    if (!m_ActivationEventSent) {
        TriggerActivationEvent();
        m_ActivationEventSent = true;
    }
    return true;
}

void cPopupScreenBase::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivPopupScreenActivatedEvent event(m_Screen->GetName());
    event.Trigger();
}

void cPopupScreenBase::StartActivation() {
    MsgBoxClips::Play(m_Anim, "in");
    MsgBoxClips::Play(m_DarkenAnim, "in");
}

// Both clips have to finish before the screen counts as fully active; until then IsFullyActive is
// false and Back is not acted on.
bool cPopupScreenBase::OnActivate(float) {
    return MsgBoxClips::Finished(m_Anim) && MsgBoxClips::Finished(m_DarkenAnim);
}

void cPopupScreenBase::Deactivate(int flags) {
    // Kept so that Deactivated can tell a turn from a real close.
    m_DeactivationFlags = flags;
    MsgBoxClips::PlayMirrored(m_Anim, "in", "out");
    MsgBoxClips::PlayMirrored(m_DarkenAnim, "in", "out");
}

bool cPopupScreenBase::OnDeactivate(float) {
    return MsgBoxClips::Finished(m_Anim) && MsgBoxClips::Finished(m_DarkenAnim);
}

void cPopupScreenBase::Deactivated() {
    if (m_Screen != nullptr && m_Screen->IsMovieShown()) {
        // Stops both clips and puts them back at time 0, so the next showing starts from the
        // beginning and not from the end of the out movement. A node that is not an animation is
        // skipped.
        for (cGUIQOMovieNodeOwner* anim : {&m_Anim, &m_DarkenAnim}) {
            if (cGameGUIQOAnim* clip = anim->AsAnim()) {
                clip->m_Playing = false;
                clip->m_Iterator.setToAndApply(0.0f);
            }
        }
    }
    // After a normal close the next showing sends the activation event again; after a turn, where
    // the flags are 255, it does not.
    if (m_DeactivationFlags != cGUIPopupScreenLayer::ReactivationFlags)
        m_ActivationEventSent = false;
}

void cPopupScreenBase::OnGainKeyboardFocus() {
    // Focus gained during the in or out clips is not passed to the layout, while losing focus is
    // passed on in any state.
    if (IsFullyActive() && m_NavigationLayout != nullptr)
        m_NavigationLayout->OnFocused();
}

void cPopupScreenBase::OnLoseKeyboardFocus() {
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->OnFocusLost();
}

void cPopupScreenBase::OnDefaultBack() {
    if (!m_BackEnabled || m_Collection == nullptr)
        return;
    // With A and B on the stack, Back leaves B for A; with A alone, the whole popup is taken down.
    if (m_Collection->m_Stack.getCount() > 1)
        m_Collection->NavBack(1, 0, 0);
    else
        m_Collection->Deactivate(1);
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(KELGUI::SFX_Failed));
}

void cPopupScreenBase::Close(int result) {
    cGUIPopupScreenLayer* layer = GetPopupLayer();
    cGUIPopupScreenMBoxInstance* shown = layer != nullptr ? layer->GetShownInstance() : nullptr;
    if (shown == nullptr) {
        KELGUILogWarning("popup \"%n\": closed with %n while no box is shown; ignored",
                         m_Screen != nullptr ? m_Screen->GetName() : Qo::PureString(""), result);
        return;
    }
    // Stored before the layer is taken down, because Deactivated lets go of m_Shown. The result is
    // narrowed to 8 bits, so callers have to stay within -128 to 127.
    shown->m_Result = int8_t(result);
    layer->Deactivate(unsigned(result));
}

GUI::cGUINavigationNode* cPopupScreenBase::DoNavigation(GUI::cGUINavigationNode* node,
                                                        const Qo::Vector2_float& direction) {
    // Gathers the possible targets and leaves the choice to the component that has the focus now.
    // That component is never its own target, and the rest take part only when both they and their
    // navigation nodes are active.
    cKELAutoNavCandidates candidates;
    cKELAutoNavInterfaceBase* origin = nullptr;
    for (int i = 0; m_ComponentGroup != nullptr && i < m_ComponentGroup->GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = m_ComponentGroup->GetComponentByIndex(i, nullptr);
        auto* nav = component->GetInterface<cKELAutoNavInterfaceBase>();
        if (nav == nullptr)
            continue;
        if (node != nullptr && nav->GetNavNode() == node)
            origin = nav;
        else if (component->IsFlagSet(GUI::ComponentFlag_Active) && nav->GetNavNode() != nullptr &&
                 nav->GetNavNode()->IsNavigationActive())
            nav->AddTo(candidates);
    }
    // Null when the node is null or belongs to no component of the group, so there is no starting
    // point to move from.
    return origin != nullptr ? origin->DoNavigation(candidates, direction) : nullptr;
}
