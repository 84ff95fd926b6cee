/*
 * Plays a message box through the states idle, in, shown, out and back to idle. ActivateInstance
 * readies the movie, lays out text and buttons and starts the in clip; Process moves the state on
 * as clips finish. Pad buttons, keys and taps end a box the same way: they write m_Result into it
 * and call DeactivateInstance, which starts the out clip. The layer stays active until Process
 * reaches idle, which is what the handler's channel polls before it shows its next box. Initialize
 * and PostInitialize have to run before the first box.
 */
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "GUI/GUI.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"

#include "Qo/Graphics.h"
#include <cstdio>

QO_GUI_LAYER_RTI_DEFINE(cGUIMsgBoxLayer, "cGUIMsgBoxLayer");

namespace {

const char* const kDefaultMovie = "msgbox_screen.cfg";
const char* const kDefaultCamera = "Cam_GUI";

} // namespace

void cGUIMsgBoxLayer::Destroy() {
    // A box still up has the cursor shown and the Rzt display disabled; both are undone here
    // because Process will not get to its own step back to idle.
    if (m_State != State_Idle) {
        gApplet.HideCursor();
        Seams::current.online->enableRztDisplay();
    }
    m_State = State_Idle;
    m_Shown = nullptr;
    // The node owners refer to nodes of the movies, so they are cleared before the movies are
    // released below.
    for (cGUIMsgBoxButton& button : m_Buttons) {
        button.TakeDown();
        button.m_Node.Invalidate();
        button.m_Area.Invalidate();
        button.m_Caption.Invalidate();
        button.m_Anim.Invalidate();
        button.m_ButtonBG.Invalidate();
    }
    for (cGUIQOMovieNodeOwner* node : {&m_Anim, &m_BlacknessAnim, &m_ButtonLine, &m_Msg, &m_Window, &m_Area})
        node->Invalidate();
    for (Qo::SharedPointer<cGUIQOMovie>* movie : {&m_Landscape, &m_Portrait, &m_Current}) {
        if (movie->get() != nullptr && (*movie)->m_Shown)
            (*movie)->Hide();
        *movie = Qo::SharedPointer<cGUIQOMovie>();
    }
    m_Scene.camera = nullptr;
    m_Camera = nullptr;
    m_TextureA.Destroy();
    m_TextureB.Destroy();
    m_TextureALoaded = m_TextureBLoaded = false;
}

cGUIMsgBoxLayer::cGUIMsgBoxLayer() : cGUIMsgBoxLayer(Qo::PureString("")) {}

cGUIMsgBoxLayer::cGUIMsgBoxLayer(const Qo::PureString& name) : GUI::cGUILayer(name) {
    // Both interfaces forward to m_Layer without a null test, so it is set before anything can
    // reach them.
    m_Interface.m_Layer = this;
    m_RenderInterface.m_Layer = this;
    m_DefaultCamera.orthoFrustum.set(-1.6f, 1.6f, -1.2f, 1.2f, 1.0f, 10.0f);
    for (cGUIMsgBoxButton& button : m_Buttons)
        button.SetTarget(&m_ClickTarget);
    cGUIMsgBoxHandler::Get();
}

cGUIMsgBoxLayer::~cGUIMsgBoxLayer() {
    // m_RenderCamera and m_DefaultCamera are declared after m_Scene and are therefore destroyed
    // before it; clearing the pointer keeps the scene from naming a camera that is already gone.
    m_Scene.camera = nullptr;
}

Qo::SharedPointer<cGUIQOMovie> cGUIMsgBoxLayer::MakeMovie(const Qo::PureString& name,
                                                          Qo::LoadRepository& repository,
                                                          cGraphicsLib* graphics) {
    if (name.getLength() == 0)
        return Qo::SharedPointer<cGUIQOMovie>();
    Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
    movie->Initialize(name, repository, graphics, &m_Scene);
    return movie;
}

void cGUIMsgBoxLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    m_LaidOutRevision = -1;
    m_Landscape = MakeMovie(m_LandscapeName.getPureString(), repository, graphics);
    m_Portrait = MakeMovie(m_PortraitName.getPureString(), repository, graphics);
    m_Current = MakeMovie(m_MovieName.getPureString(), repository, graphics);
    // The fallback applies only with m_FakeOrientationChange, where ChooseMovie does not pick a
    // movie. Without it m_Current may stay null until the landscape or portrait movie is chosen.
    if (m_Current.get() == nullptr && m_FakeOrientationChange)
        m_Current = MakeMovie(Qo::PureString(kDefaultMovie), repository, graphics);
    // The confirm/back swap trades the textures the two codes are handed.
    if (GUI::gGUI.m_Host != nullptr && GUI::gGUI.m_Host->IsXOSwitch()) {
        // The names are traded before loading, so code 0 gets the texture configured as B and
        // GetButtonTextureName agrees. The copy is needed because the next line overwrites A.
        Qo::EmbeddedString<64> a(m_TextureNameA);
        m_TextureNameA.set(m_TextureNameB.getPureString());
        m_TextureNameB.set(a.getPureString());
    }
    if (m_TextureNameA.getLength() > 0) {
        m_TextureA.Create(m_TextureNameA.getPureString(), true);
        m_TextureALoaded = m_TextureA.GetTexture() != nullptr;
    }
    if (m_TextureNameB.getLength() > 0) {
        m_TextureB.Create(m_TextureNameB.getPureString(), true);
        m_TextureBLoaded = m_TextureB.GetTexture() != nullptr;
    }
    for (cGUIMsgBoxButton& button : m_Buttons)
        button.AddTo(&m_TouchHandler);
}

cGUIQOTexture* cGUIMsgBoxLayer::GetButtonTexture(int code) {
    if (code == 0)
        return m_TextureALoaded ? &m_TextureA : nullptr;
    if (code == 1)
        return m_TextureBLoaded ? &m_TextureB : nullptr;
    return nullptr;
}

Qo::PureString cGUIMsgBoxLayer::GetButtonTextureName(int code) const {
    // Unlike in GetButtonTexture, each code other than 0 is treated as B.
    return code == 0 ? m_TextureNameA.getPureString() : m_TextureNameB.getPureString();
}

bool cGUIMsgBoxLayer::MovieShown() const {
    return m_Current.get() != nullptr && m_Current->m_Shown;
}

bool cGUIMsgBoxLayer::ChooseMovie(int orientation) {
    if (!m_SupportOrientationChange || m_FakeOrientationChange)
        return false;
    const bool portrait = !KELGUI::IsLandscape(orientation);
    Qo::SharedPointer<cGUIQOMovie> chosen = portrait ? m_Portrait : m_Landscape;
    if (chosen.get() == nullptr || chosen.get() == m_Current.get())
        return false;
    if (MovieShown())
        m_Current->Hide();
    // The node owners still refer to the old movie after this, so callers run SetupNodes when they
    // get true; the new movie is not shown here.
    m_Current = chosen;
    return true;
}

void cGUIMsgBoxLayer::SetupNodes() {
    for (int i = 0; i < cGUIDefaultMsgBoxInstance::kMaxButtons; ++i) {
        char path[32];
        // The paths run from Root.Window.Button00 upwards with one digit for the index; 20
        // characters and the terminator fit in 32.
        std::snprintf(path, sizeof path, "Root.Window.Button0%d", i);
        m_Buttons[i].Initialize(m_Current, Qo::PureString(path));
    }
    m_Anim.Set(m_Current, Qo::PureString("Root.Anim"));
    m_BlacknessAnim.Set(m_Current, Qo::PureString("Root.Blackness.Anim"));
    m_ButtonLine.Set(m_Current, Qo::PureString("Root.ButtonLine"));
    m_Msg.Set(m_Current, Qo::PureString("Root.Window.Msg"));
    m_Window.Set(m_Current, Qo::PureString("Root.Window"));
    m_Area.Set(m_Current, Qo::PureString("Root.Window.Area"));
}

void cGUIMsgBoxLayer::SetRenderCamera(int orientation) {
    if (m_Current.get() == nullptr || GUI::gGUI.m_Host == nullptr)
        return;
    Qo::Fp::Camera* source = nullptr;
    cGUIQOMovieNodeOwner root;
    root.Set(m_Current, Qo::PureString("Root"));
    if (cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(root.m_Node)) {
        const Qo::PureString name =
            m_CameraName.getLength() > 0 ? m_CameraName.getPureString() : Qo::PureString(kDefaultCamera);
        // The cast gives null when the named space is no camera, and m_DefaultCamera takes over,
        // as it does when the root is no model node.
        source = dynamic_cast<Qo::Fp::Camera*>(model->FindSpaceByName(name));
    }
    if (source == nullptr)
        source = &m_DefaultCamera;
    m_Camera =
        m_RenderCamera.Setup(source, m_NewCameraSettings, orientation, GUI::gGUI.m_Host->GetDisplayWidth(),
                             GUI::gGUI.m_Host->GetDisplayHeight());
    m_Scene.camera = m_Camera;
}

namespace {

GUI::cGUIKeyboardEventDispatcher* KeyRoot() {
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetKeyEventHandlersRoot() : nullptr;
}

} // namespace

void cGUIMsgBoxLayer::PostInitialize() {
    // Above the screens' handlers and unique per layer priority, as the dispatcher sorts.
    m_KeyHandler.m_Priority = static_cast<signed char>(uint8_t(1000 - m_Priority));
    m_KeyHandler.m_Id = static_cast<signed char>(uint8_t(1002 - m_Priority));
    if (m_AllowNavigation)
        for (cGUIMsgBoxButton& button : m_Buttons)
            button.SetLayout(&m_Navigation);
    // This precedes ChooseMovie because m_Current is still a movie of its own here; afterwards it
    // may equal one of the other two, which would then get the call twice.
    for (Qo::SharedPointer<cGUIQOMovie>* movie : {&m_Landscape, &m_Portrait, &m_Current})
        if (movie->get() != nullptr)
            (*movie)->PostInitialize();
    ChooseMovie(GUI::gGUI.m_Orientation);
    SetupNodes();
}

void cGUIMsgBoxLayer::ActivateInstance(cGUIMsgBoxInstance* instance) {
    // Process undoes these steps once, on the return to idle, so they run only when the layer
    // starts from idle; a box that arrives while another is up just replaces it.
    if (m_State == State_Idle) {
        if (ChooseMovie(GUI::gGUI.m_Orientation))
            SetupNodes();
        if (m_Current.get() != nullptr && !m_Current->m_Shown) {
            m_Current->Show();
            SetupNodes();
        }
        SetRenderCamera(GUI::gGUI.m_Orientation);
        Seams::current.online->disableRztDisplay();
        gApplet.ShowCursor();
        if (GUI::cGUIKeyboardEventDispatcher* root = KeyRoot())
            root->AddHandler(&m_KeyHandler, true);
    }
    if (m_AllowNavigation)
        m_Navigation.OnActivate();
    // Only boxes that name this layer's interface arrive here.
    m_Shown = static_cast<cGUIDefaultMsgBoxInstance*>(instance);
    // m_Shown must be set by now, as SetupMsgBox reads the text, buttons and revision from it.
    m_State = State_In;
    SetupMsgBox(true);
    MsgBoxClips::Play(m_Anim, "in");
    MsgBoxClips::Play(m_BlacknessAnim, "in");
}

void cGUIMsgBoxLayer::DeactivateInstance(cGUIMsgBoxInstance* instance) {
    // A request for a box that this layer no longer shows must not take down its successor.
    if (instance == nullptr || instance != m_Shown.Get())
        return;
    // m_Shown is kept until the out clip ends, because the box is still drawn and its channel
    // waits on IsActive.
    m_State = State_Out;
    if (m_AllowNavigation) {
        m_Navigation.SetFocused(nullptr);
        m_Navigation.OnDeactivate();
    }
    MsgBoxClips::PlayMirrored(m_Anim, "in", "out");
    MsgBoxClips::Play(m_BlacknessAnim, "out");
}

void cGUIMsgBoxLayer::SetupMsgBox(bool first) {
    if (m_ButtonLine.IsValid())
        m_ButtonLine.Hide();
    // Process compares this with the box's m_Revision: laid out at 3 and raised to 4, the box is
    // laid out again. A change during State_In is caught once the state is State_Shown.
    m_LaidOutRevision = m_Shown->m_Revision;
    ++m_LayoutCount;
    SetupMsgBoxText(Qo::PureString("Root.Window.Msg"), first);
    SetupMsgBoxButtons(first);
}

void cGUIMsgBoxLayer::SetupMsgBoxText(const Qo::PureString& textNode, bool) {
    cGUIQOMovieNodeOwner node;
    node.Set(m_Current, textNode);
    if (!node.IsValid() || node.AsText() == nullptr || m_Shown.Get() == nullptr)
        return;
    auto* text = static_cast<cGUIQOTextNode*>(node.m_Node);
    Qo::Ucs2 shown;
    m_Shown->GetDisplayText(shown);
    cRenderableTextObject* object = text->m_TextObject;
    if (dynamic_cast<cGUIMsgBoxListInstance*>(m_Shown.Get()) != nullptr) {
        static const unsigned short bullet[] = {'-', ' '};
        // Bulleted lines aligned as a list, shrunk down to 12 when they do not fit.
        object->SetListText(shown, Qo::PureUcs2(bullet, 2), text->m_VAlign, GUI::cGUITextCreator::eAlign_List,
                            12.0f, true, 0.0f);
    } else {
        node.SetScaleText(shown, float(int(text->m_FontSize)), 12.0f);
    }
    object->SetAlpha(1.0f);
}

void cGUIMsgBoxLayer::SetupMsgBoxButtons(bool) {
    // The count must not exceed kMaxButtons, the size of m_Buttons; with no box it is 0 and all
    // buttons are taken down.
    const int count = m_Shown.Get() != nullptr ? m_Shown->m_ButtonCount : 0;
    for (int i = 0; i < count; ++i) {
        const cGUIDefaultMsgBoxInstance::Button& record = m_Shown->m_Buttons[i];
        m_Buttons[i].Show();
        m_Buttons[i].Set(record.code, record.style, GetButtonTexture(record.code),
                         record.caption.getPureString(), i, count);
    }
    for (int i = count; i < cGUIDefaultMsgBoxInstance::kMaxButtons; ++i)
        m_Buttons[i].TakeDown();
    if (!m_AllowNavigation)
        return;
    if (count == 2) {
        m_Navigation.SetHLink(&m_Buttons[0].m_NavNode, &m_Buttons[1].m_NavNode);
        m_Navigation.SetHLink(&m_Buttons[1].m_NavNode, &m_Buttons[0].m_NavNode);
    }
    // A new layout keeps the player's focus if the focused button is still in use; otherwise the
    // focus goes to the first button.
    for (int i = 0; i < count; ++i)
        if (m_Buttons[i].m_Focused)
            return;
    m_Navigation.SetFocused(nullptr);
    if (count >= 1) {
        // The box shows from the start which button Enter answers.
        m_Navigation.m_FocusShown = true;
        m_Navigation.SetFocused(&m_Buttons[0].m_NavNode);
    }
}

void cGUIMsgBoxLayer::HideMsgBox() {
    for (cGUIMsgBoxButton& button : m_Buttons)
        button.TakeDown();
    if (m_ButtonLine.IsValid())
        m_ButtonLine.Show();
    if (MovieShown()) {
        MsgBoxClips::SetToEnd(m_Anim, "out");
        MsgBoxClips::SetToEnd(m_BlacknessAnim, "out");
        m_Current->Hide();
    }
}

void cGUIMsgBoxLayer::Process(float dt) {
    m_TouchHandler.Update(dt);
    switch (m_State) {
    case State_In:
        if (MsgBoxClips::Finished(m_Anim))
            m_State = State_Shown;
        break;
    case State_Shown:
        if (m_Shown->m_Revision != m_LaidOutRevision)
            SetupMsgBox(false);
        break;
    case State_Out:
        if (!MsgBoxClips::Finished(m_Anim))
            break;
        HideMsgBox();
        m_Shown = nullptr;
        // From here IsActive is false, so the channel frees its slot on its next tick; the lines
        // below reverse what ActivateInstance did from idle.
        m_State = State_Idle;
        Seams::current.online->enableRztDisplay();
        gApplet.HideCursor();
        if (GUI::cGUIKeyboardEventDispatcher* root = KeyRoot())
            root->RemoveHandler(m_KeyHandler.m_Id);
        break;
    default:
        break;
    }
}

void cGUIMsgBoxLayer::PreRender() {
    if (!MovieShown())
        return;
    // The movie advances before the host is checked, so clips can finish and the states move on
    // even without a graphics context.
    m_Current->Process(GUI::gGUI.m_FrameTime);
    if (GUI::gGUI.m_Host != nullptr)
        if (Qo::GraphicsContext* context = GUI::gGUI.m_Host->GetGraphicsContext())
            m_Scene.updateOn(*context);
}

void cGUIMsgBoxLayer::RenderPass(int flags) {
    if ((flags & KELGUI::RenderFlag_AfterPostPass) == 0 || !MovieShown() || GUI::gGUI.m_Host == nullptr)
        return;
    Qo::Graphics* graphics = GUI::gGUI.m_Host->GetGraphics();
    if (graphics == nullptr)
        return;
    graphics->clear(2);
    m_Scene.render(*graphics, Qo::RenderFlags());
}

void cGUIMsgBoxLayer::PrepareForOrientationChange() {
    // Plays the window out ahead of the change; IsReadyForOrientationChange reports false until
    // this clip has finished.
    if (m_SupportOrientationChange && m_AnimateOrientationChange && MovieShown())
        MsgBoxClips::PlayMirrored(m_Anim, "in", "out");
}

bool cGUIMsgBoxLayer::IsReadyForOrientationChange() const {
    if (!(m_SupportOrientationChange && m_AnimateOrientationChange && MovieShown()))
        return true;
    return MsgBoxClips::Finished(m_Anim);
}

void cGUIMsgBoxLayer::ChangeOrientation(int orientation) {
    if (!MovieShown() || !m_SupportOrientationChange)
        return;
    if (ChooseMovie(orientation)) {
        m_Current->Show();
        SetupNodes();
        if (m_AnimateOrientationChange) {
            MsgBoxClips::Play(m_Anim, "in");
            MsgBoxClips::Play(m_BlacknessAnim, "in");
        } else {
            // Without animation the new movie jumps to the end of the in clip, so the box appears
            // open at once.
            MsgBoxClips::SetToEnd(m_Anim, "in");
            MsgBoxClips::SetToEnd(m_BlacknessAnim, "in");
        }
        if (m_Window.IsValid())
            m_Window.InvalidateWorldMatrix();
    } else if (m_AnimateOrientationChange) {
        // The same movie stays, but PrepareForOrientationChange has played its window out, so it
        // is brought back.
        MsgBoxClips::Play(m_Anim, "in");
    }
    // Text and buttons sit in the movie's nodes, so a newly chosen movie needs its own layout. The
    // camera is looked up in m_Current too and follows the movie choice.
    if (m_Shown.Get() != nullptr)
        SetupMsgBox(false);
    SetRenderCamera(orientation);
}

void cGUIMsgBoxLayer::OnResolutionChanged() {
    if (MovieShown())
        SetRenderCamera(GUI::gGUI.m_Orientation);
}

bool cGUIMsgBoxLayer::TouchInsideWindow(const GUI::sTouchEventData& event) const {
    if (!m_Area.IsValid() || (event.flags & GUI::TouchFlag_Ray) == 0)
        return true;
    return m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cGUIMsgBoxLayer::Answer(int index, int soundField) {
    GetGUISFX().PlaySFX(GetGUISFX().GetSound(soundField));
    // With a result set, the channel no longer pushes this box back, so the answer survives the
    // out clip.
    m_Shown->m_Result = int8_t(index);
    DeactivateInstance(m_Shown.Get());
}

void cGUIMsgBoxLayer::OnClicked(int code) {
    // A second click during the out clip finds another state and cannot change the answer.
    if (m_State != State_Shown)
        return;
    for (int i = 0; i < m_Shown->m_ButtonCount; ++i) {
        // When two buttons share a code the lower index wins: codes 1 and 1 give result 0.
        if (m_Shown->m_Buttons[i].code == code) {
            m_Shown->m_Result = int8_t(i);
            DeactivateInstance(m_Shown.Get());
            return;
        }
    }
}

bool cGUIMsgBoxLayer::OnButtonEvent(GUI::sButtonEventData& event) {
    if (!IsActive())
        return false;
    // Swallowed while the box moves in or out, so the press does not reach what lies below.
    if (m_State != State_Shown)
        return true;
    if (m_AllowNavigation && m_Navigation.OnButtonEvent(event))
        return true;
    if (event.flags != GUI::ButtonFlag_Press)
        return true;
    for (int i = 0; i < m_Shown->m_ButtonCount; ++i) {
        if (m_Shown->m_Buttons[i].code == event.button) {
            Answer(i, KELGUI::SFX_ButtonPress);
            return true;
        }
    }
    // Back without a button of its own takes the last one: with two buttons the result is 1.
    if (event.button == KELGUI::PadCode_SystemBack && m_Shown->m_ButtonCount > 0)
        Answer(m_Shown->m_ButtonCount - 1, KELGUI::SFX_Failed);
    return true;
}

bool cGUIMsgBoxLayer::OnKeyEvent(GUI::sButtonEventData& key) {
    if (m_State != State_Shown)
        return false;
    int code = -1;
    switch (key.button) {
    case kKeyLeft:
        code = GUI::Button_Left;
        break;
    case kKeyRight:
        code = GUI::Button_Right;
        break;
    case kKeyUp:
        code = GUI::Button_Up;
        break;
    case kKeyDown:
        code = GUI::Button_Down;
        break;
    case kKeyConfirm:
        code = GUI::Button_Confirm;
        break;
    case kKeyBack:
        code = GUI::Button_Cancel;
        break;
    default:
        return false;
    }
    // Keys become pad codes with their flags kept, so keyboard and pad share the rules of
    // OnButtonEvent.
    GUI::sButtonEventData event;
    event.button = code;
    event.flags = key.flags;
    return OnButtonEvent(event);
}

bool cGUIMsgBoxLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    if (!IsActive())
        return false;
    if (m_State != State_Shown)
        return true;
    // Changes the event in place, and has to come first because the button handler and the window
    // test read the converted event.
    if (m_Camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *m_Camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    // A tap on a button may answer through OnClicked and move the box to State_Out; the state is
    // therefore tested again below, so the answer is not replaced by 6.
    m_TouchHandler.OnTouch(event);
    // A tap that ends outside the window dismisses the box without an answer.
    if (m_State == State_Shown && event.type == GUI::TouchType_Up && !TouchInsideWindow(event)) {
        m_Shown->m_Result = cGUIMsgBoxInstance::kResultClosed;
        DeactivateInstance(m_Shown.Get());
    }
    return true;
}

void cGUIMsgBoxLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (!IsActive())
        return;
    if (m_State == State_Shown) {
        if (m_Camera != nullptr && GUI::gGUI.m_Host != nullptr)
            GUI::cGUIInput::ConvertTouchTo(gesture, *m_Camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                           GUI::gGUI.m_Host->GetDisplayHeight());
        m_TouchHandler.OnGesture(gesture);
    }
    // Set in the in and out states too, so a gesture counts as used for as long as a box is up.
    gesture.flags |= GUI::GestureFlag_Consumed;
}
