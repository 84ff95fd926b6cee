/*
 * Runs the display laid over a table in play: launch button, plunger, notification window, score
 * counter text and camera icon. The table reports button states through the component interface,
 * which only stores them; Activate and Process apply them to the component group. Process works
 * only between Activate and Deactivate, with m_Marker at -1 meaning inactive, and follows the
 * table's operator menu mode, the user's notification setting and the active camera. Messages from
 * SetNotify pass through a small window state machine driven by the notify animation. Touches and
 * gestures go to the group's handlers unless the Screens layer is active.
 */
#include "KEL_GUI/Layers/InGameGUILayer.h"

#include "App/Applet.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUITouchArea.h"
#include "KEL_GUI/Components/InGameHUDComponents.h"
#include "KEL_GUI/Components/InGamePlunger.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "Qo/FileSystem.h"
#include "Qo/Model.h"
#include "Table/PlayTable.h"
#include "Table/TableHudLayout.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/Cameras.h"

QO_GUI_LAYER_RTI_DEFINE(cInGameGUILayer, "cInGameGUILayer");

namespace {
cInGameServices gInertServices;
// Never null, as SetInGameServices replaces null with the inert object; InGameServices can
// therefore dereference it untested.
cInGameServices* gServices = &gInertServices;

const char* const kMovie = "ingame_gui.cfg";
const char* const kNotifyAnim = "tablegui_challenge.qoa";

// The type code is checked before the static cast, so a node that is missing or of another type
// gives null rather than a wrong pointer.
cGUIQOPlaneNode* PlaneOf(const cGUIQOMovieNodeOwner& owner) {
    if (!owner.IsValid() || owner.m_Node->m_TypeCode != cGUIQOMovieNode::Type_Plane)
        return nullptr;
    return static_cast<cGUIQOPlaneNode*>(owner.m_Node);
}
} // namespace

void SetInGameServices(cInGameServices* services) {
    gServices = services != nullptr ? services : &gInertServices;
}

cInGameServices& InGameServices() {
    return *gServices;
}

cInGameGUILayer::cInGameGUILayer() {
    // The table can call this object from here on, before Initialize has run, so the callbacks
    // must cope with a launch button that does not exist yet.
    if (GLInterface* gl = GLInterface::Get())
        gl->RegisterComponentInterface(this);
}

cInGameGUILayer::~cInGameGUILayer() {
    if (GLInterface* gl = GLInterface::Get())
        gl->UnregisterComponentInterface(this);
    // Destroy empties this list, so textures are freed here only when Destroy has not run since
    // they were created.
    for (cGUIQOTexture* texture : m_CameraTextures) {
        texture->Destroy();
        delete texture;
    }
}

// ---- set-up --------------------------------------------------------------------------------

void cInGameGUILayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // Activate looks this node up by the same name and binds its animation to the table's model.
    if (graphics != nullptr)
        graphics->CreateAnimNode(Qo::PureString(kNotifyAnim));
    m_Movie = new cGUIQOMovie();
    m_Movie->Initialize(Qo::PureString(kMovie), repository, graphics, nullptr);
    m_LaunchButton =
        new cInGamePlaneButton(&m_Group, m_Movie, Qo::PureString("Root.SelectionButton"), LaunchButtonId);
    // The button must not come up with the rest of the group: Activate and Process switch it on
    // themselves when the table's launch state asks for it.
    m_LaunchButton->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    m_Plunger = new cSimpleInGamePlunger(&m_Group, PlungerId, false);
    // Runs after both components have been created on the group, because it collects touch
    // handlers only from what the group holds now.
    for (int i = 0; i < m_Group.GetComponentCount(); ++i) {
        GUI::cGUIComponent* component = m_Group.m_Components[i];
        if (GUI::cGUITouchInputHandler* touch = component->GetInterface<GUI::cGUITouchInputHandler>())
            m_TouchHandler.AddEventHandler(touch);
    }
    m_Group.Initialize();

    // The table's own camera pictures, in name order so that the first match is stable.
    const Qo::String folder = InGameTable::Folder();
    if (folder.isEmpty())
        return;
    // Through the engine's file system: a table folder is as often a package ("x.qop|") as a
    // plain folder.
    Qo::DynamicArray<Qo::String> names;
    // A failed listing counts as an empty one; the layer then works without pictures from the
    // table.
    if (Qo::fileSystem == nullptr || Qo::fileSystem->getFileList(folder, names, 1) != 0)
        names.removeAll();
    for (const Qo::String& listed : names) {
        const Qo::PureString name(listed);
        if (!name.startsWith(Qo::PureString("camera_")) || !name.endsWith(Qo::PureString(".qot")))
            continue;
        // The names come from the table's folder and are later joined to a path, so refused ones
        // are skipped one by one while the rest still load.
        if (!InGameTable::IsSafeTextureName(name)) {
            KELGUILogWarning("refused camera texture name \"%n\"", name);
            continue;
        }
        m_CameraTextureNames.add(Qo::String(name));
        // Insertion into a sorted list: with camera_a and camera_c present, camera_b is added last
        // and swaps once with camera_c.
        for (int at = m_CameraTextureNames.getCount() - 1;
             at > 0 && m_CameraTextureNames[at] < m_CameraTextureNames[at - 1]; --at) {
            Qo::String t = m_CameraTextureNames[at];
            m_CameraTextureNames[at] = m_CameraTextureNames[at - 1];
            m_CameraTextureNames[at - 1] = t;
        }
    }
    // Textures are created only after sorting, so that index i means the same picture in both
    // lists. ChooseCameraTexture depends on that.
    for (const Qo::String& name : m_CameraTextureNames) {
        cGUIQOTexture* texture = new cGUIQOTexture();
        Qo::String path = folder;
        path += name;
        texture->Create(path, true);
        m_CameraTextures.add(texture);
    }
}

void cInGameGUILayer::PostInitialize() {
    m_NotifyMode = Notify_None;
    m_WindowState = Window_Closed;
    m_NotifyDisabled = false;
    if (GUI::gGUI.m_Initialised || GUI::gGUI.m_Layers.getCount() > 0)
        m_ScreensLayer = GUI::gGUI.GetGUILayerByName(Qo::PureString("Screens"));
    PlayTable* table = InGameTable::Played(false);
    if (m_Movie) {
        m_Movie->PostInitialize();
        // The movie is placed in the table's GUI scene before it is shown. Without a table it
        // keeps the scene it has.
        if (table != nullptr)
            m_Movie->SetScene(&table->guiScene);
        m_Movie->Show();
    }
    m_Group.PostInitialize();
    m_Group.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cInGameGUILayer, &cInGameGUILayer::OnComponentEvent>(*this));
    // Marks the layer inactive, so Process does nothing until Activate.
    m_Marker = -1;
    m_CursorShown = false;
    m_CursorCountdown = 0;
    for (cGUIQOTexture* texture : m_CameraTextures)
        texture->Upload();
    // Pairs each owner member with its path in the movie; a further node needs a row here besides
    // its member.
    static const struct {
        cGUIQOMovieNodeOwner cInGameGUILayer::*owner;
        const char* path;
    } nodes[] = {
        {&cInGameGUILayer::m_NotifyTextNode, "Root.NotifyText"},
        {&cInGameGUILayer::m_NotifyWindow, "Root.NotifyWindow"},
        {&cInGameGUILayer::m_CompText, "Root.CompText"},
        {&cInGameGUILayer::m_PlungerHelp, "Root.PlungerHelp"},
        {&cInGameGUILayer::m_TimerAnim, "Root.TimerAnim"},
        {&cInGameGUILayer::m_TimerGlow, "Root.TimerGlow"},
        {&cInGameGUILayer::m_TimesUp, "Root.TimesUp"},
        {&cInGameGUILayer::m_TimesUpAnim, "Root.TimesUp.Anim"},
        {&cInGameGUILayer::m_RaceOver, "Root.RaceOver"},
        {&cInGameGUILayer::m_RaceOverAnim, "Root.RaceOver.Anim"},
        {&cInGameGUILayer::m_CameraIcon, "Root.CameraBtn.Icon"},
    };
    // Nodes are looked up only after the movie's own PostInitialize above.
    if (m_Movie)
        for (const auto& n : nodes)
            (this->*n.owner).Set(m_Movie, m_Movie->GetNode(Qo::PureString(n.path)));
}

void cInGameGUILayer::Destroy() {
    // The cursor is hidden only if this layer showed it.
    if (m_CursorShown) {
        gApplet.HideCursor();
        m_CursorShown = false;
    }
    if (m_Movie)
        m_Movie->Hide();
    for (cGUIQOTexture* texture : m_CameraTextures) {
        texture->Destroy();
        delete texture;
    }
    m_CameraTextures.removeAll();
    m_CameraTextureNames.removeAll();
    // May point at one of the textures just deleted.
    m_IconTexture = nullptr;
}

// ---- on-screen buttons ---------------------------------------------------------------------

void cInGameGUILayer::SetOSBComponentState(GLEngine*, OSBComponent component, const OSBState& state) {
    if (component != 2)
        return;
    m_LaunchState.state = state.state;
    m_LaunchState.enabled = state.enabled;
    m_LaunchState.position = state.position;
    m_LaunchState.texture.Set(state.texture);
    m_LaunchState.disabledTexture.Set(state.disabledTexture);
    launchButtonPos = state.position;
    m_LaunchChanged = true;
}

void cInGameGUILayer::GetOSBComponentState(GLEngine*, OSBComponent component, OSBState& state) {
    if (component == 2) {
        state.state = m_LaunchState.state;
        state.enabled = m_LaunchState.enabled;
        state.position = m_LaunchState.position;
        state.texture.Set(m_LaunchState.texture);
        state.disabledTexture.Set(m_LaunchState.disabledTexture);
        return;
    }
    // Components this layer does not keep are reported as off, with empty textures.
    state.state = false;
    state.enabled = false;
    state.position = 0;
    state.texture = GLStr();
    state.disabledTexture = GLStr();
}

void cInGameGUILayer::OnResetTable() {
    if (m_LaunchButton != nullptr)
        m_Group.DeactivateComponent(LaunchButtonId, false);
    // The stored state and the pending change go together; otherwise the next Process could bring
    // back the button of the game before the reset.
    m_LaunchState = OSBState();
    m_LaunchChanged = false;
}

// ---- activation ----------------------------------------------------------------------------

void cInGameGUILayer::Activate(int) {
    // A second call without a Deactivate in between is ignored.
    if (m_Marker != -1)
        return;
    m_DeviceType = InGameTable::Node(false)->controlMethod;
    m_Marker = 0;
    PlayTable* table = InGameTable::Played(false);
    // Points into the table's model, so it is looked up anew at each activation and stays null
    // without a table or such an icon.
    m_PauseIcon = nullptr;
    if (table != nullptr) {
        if (GUI::gGUI.m_GraphicsLib.FindAnimNode(Qo::PureString(kNotifyAnim)) >= 0) {
            Qo::Fp::Animation* animation = GUI::gGUI.m_GraphicsLib.GetAnimation(
                GUI::gGUI.m_GraphicsLib.FindAnimNode(Qo::PureString(kNotifyAnim)));
            if (animation != nullptr)
                m_NotifyAnim.Init(table->tableGuiModel, animation);
        }
        m_PauseIcon = table->tableGuiModel.findSpaceByName(Qo::PureString("icon_pause"));
    }
    m_ScoreCounter = table != nullptr ? table->competitionScoreCounter : nullptr;
    if (cGameGUIQOAnim* glow = m_TimerGlow.IsValid() ? m_TimerGlow.AsAnim() : nullptr) {
        glow->m_Playing = false;
        if (glow->IsInitialized() && glow->GetClipCount() > 0)
            glow->ActivateClip(0);
    }
    // Modes 0 and 3 allow touch and the launch button; only mode 0 also allows the notification
    // window. No table counts as mode 0.
    const int mode = table != nullptr ? table->operatorMenuMode : 0;
    if (mode == 0 && userProfile.competitionNotifyEnabled())
        EnableNotifyWindow();
    else
        DisableNotifyWindow(false);
    if (mode == 0 || mode == 3)
        controller.enableTouch();
    else
        controller.touchDisabled = 1;
    controller.resetIgnorList();
    m_LargeDisplay = table != nullptr && table->GetDMSize() > 1;
    if (m_Plunger != nullptr)
        m_Plunger->SetHelperNode(m_PlungerHelp);
    m_Group.Activate();
    // The table may have set the state before the layer was activated. It is applied here, after
    // the group's activation, and the pending mark is cleared so that Process does not do it
    // again.
    if ((mode == 0 || mode == 3) && m_LaunchState.state && m_LaunchButton != nullptr) {
        m_LaunchButton->SetGLState(m_LaunchState);
        m_Group.ActivateComponent(LaunchButtonId);
    }
    m_LaunchChanged = false;
    for (cGUIQOMovieNodeOwner* owner : {&m_TimesUp, &m_RaceOver})
        if (owner->IsValid())
            owner->Hide();
    // Forced because Deactivate put the default picture back while the remembered camera stayed;
    // an unforced refresh would see no change and return.
    RefreshCameraIcon(true);
    InGameServices().EnableRZTDisplay();
}

void cInGameGUILayer::Deactivate(int) {
    if (m_Marker == -1)
        return;
    controller.touchDisabled = 1;
    controller.resetIgnorList();
    m_Marker = -1;
    // Differs from the modes tested here, so the first Process after the next activation decides
    // afresh about the notification window.
    m_OperatorMenuMode = -1;
    if (m_CursorShown) {
        gApplet.HideCursor();
        m_CursorShown = false;
    }
    m_Group.Deactivate();
    m_Group.Deactivated();
    if (m_NotifyWindow.IsValid())
        m_NotifyWindow.Hide();
    InGameServices().DisableRZTDisplay();
    // Takes the chosen picture off the plane, since it may belong to m_CameraTextures, which
    // Destroy deletes.
    if (cGUIQOPlaneNode* plane = PlaneOf(m_CameraIcon))
        plane->SetDefaultTexture(true);
    m_IconTexture = nullptr;
}

// Brings the movie root's world matrix up to date before the table's GUI is drawn; a hidden movie
// is skipped.
void cInGameGUILayer::PreRenderTableGUI() {
    if (m_Movie && m_Movie->m_Shown && m_Movie->m_Root != nullptr)
        m_Movie->m_Root->ValidateWorldMatrix();
}

void cInGameGUILayer::ChangeOrientation(int orientation) {
    m_Orientation = orientation;
    InGameServices().SetDashboardOrientation(orientation);
}

void cInGameGUILayer::SetResolution() {
    // An inactive plunger is left alone.
    if (m_Plunger != nullptr && m_Plunger->IsFlagSet(GUI::ComponentFlag_Active))
        m_Plunger->OnResolutionChanged();
}

// ---- per frame -----------------------------------------------------------------------------

void cInGameGUILayer::Process(float dt) {
    if (m_Marker == -1)
        return;
    m_TouchHandler.Update(dt);
    m_Group.Update(dt);
    if (m_Movie)
        m_Movie->Process(dt);
    // Advanced before ProcessNotifyWindow below, which moves to its next state once this animation
    // has stopped.
    if (m_NotifyAnim.IsInitialized())
        m_NotifyAnim.Update(dt);

    PlayTable* table = InGameTable::Played(false);
    const int mode = table != nullptr ? table->operatorMenuMode : 0;
    const bool running = table != nullptr && table->gameRunning;
    m_LargeDisplay = table != nullptr && table->GetDMSize() > 1;

    const bool setting = userProfile.competitionNotifyEnabled();
    // The two flags have opposite senses, so equal values mean a mismatch: setting on and window
    // disabled, or setting off and window enabled. With a centred layout EnableNotifyWindow leaves
    // the window disabled, so this is tried again at every update and picks up a changed layout.
    if (setting == m_NotifyDisabled || mode != m_OperatorMenuMode) {
        if (!setting || mode != 0)
            DisableNotifyWindow(mode == 0);
        else
            EnableNotifyWindow();
        m_OperatorMenuMode = mode;
    }
    // A disabled window that is not yet closed still needs these steps to reach Window_Closed.
    if (!m_NotifyDisabled || m_WindowState != Window_Closed) {
        ProcessNotifyTimer(dt);
        ProcessNotifyWindow();
    }

    // In other modes the button is forced off, and a change from the table stays pending in
    // m_LaunchChanged until the mode is 0 or 3 again.
    if (mode != 0 && mode != 3) {
        if (m_LaunchButton != nullptr && m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active))
            m_Group.DeactivateComponent(LaunchButtonId, false);
    } else if (m_LaunchChanged) {
        m_LaunchChanged = false;
        if (m_LaunchButton != nullptr) {
            if (m_LaunchState.state) {
                m_LaunchButton->SetGLState(m_LaunchState);
                m_Group.ActivateComponent(LaunchButtonId);
            } else {
                m_Group.DeactivateComponent(LaunchButtonId, false);
            }
        }
    }
    // Tapping launches only when the table asks for no launch button, the mode is 0 or 3 and no
    // game is running.
    controller.tapToLaunch = (!m_LaunchState.state && (mode == 0 || mode == 3) && !running) ? 1 : 0;

    // Counts updates, not time, and dt plays no part. A countdown of 3 goes to 2, then to 1, where
    // the cursor is hidden. Pointer movement sets it back to CursorUpdates.
    if (m_CursorCountdown > 0) {
        --m_CursorCountdown;
        if (m_CursorCountdown <= 1 && m_CursorShown) {
            gApplet.HideCursor();
            m_CursorShown = false;
            m_CursorCountdown = 0;
        }
    }
    // Repeated at each update, so these two nodes stay hidden even if something else shows them.
    for (cGUIQOMovieNodeOwner* owner : {&m_TimesUp, &m_RaceOver})
        if (owner->IsValid())
            owner->Hide();
    RefreshCameraIcon(false);
}

// ---- notification window -------------------------------------------------------------------

void cInGameGUILayer::PlayNotify(int clip) {
    // Clip 0 opens the window and clip 1 closes it. An animation without the clip is left as it
    // is, while the caller's window state still moves on.
    if (!m_NotifyAnim.IsInitialized() || clip >= m_NotifyAnim.GetClipCount())
        return;
    m_NotifyAnim.ActivateClip(clip);
    m_NotifyAnim.m_Loop = false;
    m_NotifyAnim.m_Playing = true;
}

// A new message replaces one still being shown. The old window closes first, and
// ProcessNotifyWindow then opens it again with the new text, so text does not change inside an
// open window.
void cInGameGUILayer::SetNotify(const Qo::PureUcs2& text, int mode) {
    if (m_NotifyDisabled)
        return;
    if (m_NotifyMode == 1 || m_NotifyMode == 2) {
        // Turns the opening clip into the closing one; a window already closing is left to carry
        // on.
        if (m_NotifyAnim.IsInitialized() && m_WindowState != Window_Closing &&
            m_NotifyAnim.GetClipCount() > 1)
            m_NotifyAnim.InvertClip(0, 1);
        m_WindowState = Window_Closing;
    }
    m_NotifyMode = uint8_t(mode);
    // Longer text is cut to the buffer: with a capacity of 64, a text of 80 units keeps its first
    // 64.
    const int n =
        text.getLength() < m_NotifyText.getCapacity() ? text.getLength() : m_NotifyText.getCapacity();
    for (int i = 0; i < n; ++i)
        m_NotifyText.getBuffer()[i] = text.getUnits()[i];
    m_NotifyText.setLength(n);
    // Runs down by dt from this call on, so the time spent closing an earlier window and opening
    // this one counts too.
    m_NotifyTime = 3.0f;
    if (m_ScoreCounter)
        m_ScoreCounter->Reset();
    WriteCounterText(true);
}

void cInGameGUILayer::ResetNotify() {
    m_NotifyMode = Notify_None;
    // Only an opening window has to be turned round here. An open one is closed by
    // ProcessNotifyWindow, which sees that the mode is now Notify_None.
    if (m_WindowState == Window_Opening && m_Movie && m_Movie->m_Shown) {
        if (m_NotifyAnim.IsInitialized() && m_NotifyAnim.GetClipCount() > 1)
            m_NotifyAnim.InvertClip(0, 1);
        m_WindowState = Window_Closing;
    }
    WriteCounterText(true);
}

void cInGameGUILayer::ProcessNotifyTimer(float dt) {
    // Messages come before the counter. When one expires, the mode falls to Notify_None and the
    // test below can hand over to a running counter in the same update.
    if (m_NotifyMode == 1 || m_NotifyMode == 2) {
        m_NotifyTime -= dt;
        if (m_NotifyTime <= 0.0f)
            m_NotifyMode = Notify_None;
    }
    const bool counting = m_ScoreCounter && m_ScoreCounter->IsActive();
    if (m_NotifyMode == Notify_None && counting) {
        m_NotifyMode = Notify_Counter;
        WriteCounterText(true);
    } else if (m_NotifyMode == Notify_Counter) {
        if (counting) {
            // Unforced, so the text is rewritten only when the counter's update count has changed.
            WriteCounterText(false);
        } else {
            // The counter stopped: its last text goes with it.
            m_NotifyMode = Notify_None;
            WriteCounterText(true);
        }
    }
}

// Skips the closing animation: the opening clip is selected but not played, the text emptied and
// the window hidden. The mode is left to the caller.
void cInGameGUILayer::CloseWindowNow() {
    if (m_NotifyAnim.IsInitialized() && m_NotifyAnim.GetClipCount() > 0) {
        m_NotifyAnim.ActivateClip(0);
        m_NotifyAnim.m_Playing = false;
    }
    if (m_CompText.IsValid())
        m_CompText.SetScaleText(Qo::PureUcs2(), 0.0f, 12.0f);
    if (m_NotifyWindow.IsValid())
        m_NotifyWindow.Hide();
    m_WindowState = Window_Closed;
}

void cInGameGUILayer::ProcessNotifyWindow() {
    if (m_CompText.IsValid()) {
        // Outside the opening step below, the text is visible only together with the table's pause
        // icon.
        const bool pauseShown = m_PauseIcon != nullptr && m_PauseIcon->visible;
        if (pauseShown)
            m_CompText.Show();
        else
            m_CompText.Hide();
    }
    // The states run Closed, Opening, Open, Closing and back to Closed, at most one step per
    // update. Modes 1 and 2 are messages and open the window; the counter has its own text node
    // and does not.
    switch (m_WindowState) {
    case Window_Closed:
        if (m_NotifyMode == 1 || m_NotifyMode == 2) {
            if (m_CompText.IsValid())
                m_CompText.Show();
            if (m_NotifyWindow.IsValid())
                m_NotifyWindow.Show();
            PlayNotify(0);
            if (m_CompText.IsValid())
                m_CompText.SetScaleText(m_NotifyText.getPureUcs2(), 0.0f, 12.0f);
            m_WindowState = Window_Opening;
        }
        break;
    case Window_Opening:
        if (NotifyStopped())
            m_WindowState = Window_Open;
        break;
    case Window_Open:
        // The message has expired or been reset, so the window starts to close.
        if (m_NotifyMode == Notify_None || m_NotifyMode == Notify_Counter) {
            PlayNotify(1);
            m_WindowState = Window_Closing;
        }
        break;
    // Window_Closing: text and window stay until the animation has stopped, and only then may a
    // waiting message open the window again.
    default:
        if (NotifyStopped()) {
            if (m_CompText.IsValid())
                m_CompText.SetScaleText(Qo::PureUcs2(), 0.0f, 12.0f);
            if (m_NotifyWindow.IsValid())
                m_NotifyWindow.Hide();
            m_WindowState = Window_Closed;
        }
        break;
    }
}

void cInGameGUILayer::WriteCounterText(bool force) {
    if (!m_NotifyTextNode.IsValid())
        return;
    const bool counting = m_ScoreCounter && m_ScoreCounter->IsActive();
    // A forced call also hides the text when there is nothing to count. An unforced one returns
    // below and leaves the node as it was.
    if (force && (!counting || m_NotifyDisabled)) {
        m_NotifyTextNode.Hide();
        return;
    }
    if (!counting)
        return;
    // The update count tells whether the text is out of date, which spares setting it at every
    // update.
    if (force || m_ScoreCounter->GetUpdateCount() != m_LastCounterValue) {
        m_NotifyTextNode.SetScaleText(m_ScoreCounter->GetProgressText(), 0.0f, 12.0f);
        m_LastCounterValue = m_ScoreCounter->GetUpdateCount();
    }
    // Only a large display leaves room for the counter's two lines.
    if (m_LargeDisplay)
        m_NotifyTextNode.Show();
    else
        m_NotifyTextNode.Hide();
}

void cInGameGUILayer::EnableNotifyWindow() {
    TableHudLayout layout;
    layout.set((unsigned short)userProfile.tableHudLayout());
    // A centred display (the operator menu's) leaves no room for the window.
    if (layout.kind == -1) {
        DisableNotifyWindow(true);
        return;
    }
    m_NotifyDisabled = false;
    // Brings a window caught midway to a definite state, since Activate may just have initialised
    // the animation again. Closing is cut short and its message dropped, opening starts over if
    // its message still stands, and an open window stays only while it has a message.
    switch (m_WindowState) {
    case Window_Closing:
        CloseWindowNow();
        m_NotifyMode = Notify_None;
        break;
    case Window_Open:
        if (m_NotifyMode == 1 || m_NotifyMode == 2) {
            if (m_NotifyAnim.IsInitialized() && m_NotifyAnim.GetClipCount() > 0) {
                m_NotifyAnim.ActivateClipReverted(0);
                m_NotifyAnim.m_Playing = false;
            }
        } else {
            CloseWindowNow();
        }
        break;
    case Window_Opening:
        if (m_NotifyMode == 1 || m_NotifyMode == 2)
            PlayNotify(0);
        else
            CloseWindowNow();
        break;
    default:
        break;
    }
    WriteCounterText(true);
}

void cInGameGUILayer::DisableNotifyWindow(bool keepWindow) {
    // Set before WriteCounterText, which hides the counter text because of it.
    m_NotifyDisabled = true;
    // With keepWindow the window is not held open: the mode set below makes ProcessNotifyWindow
    // close it with its animation.
    if (!keepWindow)
        CloseWindowNow();
    m_NotifyMode = Notify_None;
    if (m_ScoreCounter)
        m_ScoreCounter->Reset();
    WriteCounterText(true);
}

// ---- camera icon ---------------------------------------------------------------------------

Qo::String cInGameGUILayer::CameraIconSuffix(bool locked, bool overridePresent, const Qo::PureString& name) {
    // A lock outranks the camera's own name.
    if (locked)
        return Qo::String("_locked");
    if (overridePresent)
        return Qo::String();
    // The suffix is what follows the first colon: in "table:left" the colon is at 5 and the length
    // 10, so 4 characters from 6 give "left". No colon, or nothing after it, gives an empty suffix
    // and so the plain icon.
    const int colon = name.firstIndexOf(Qo::PureString(":"));
    if (colon < 0 || colon + 1 >= name.getLength())
        return Qo::String();
    return Qo::String(name.subString(colon + 1, name.getLength() - colon - 1));
}

// Tries the table's own pictures, then the preloaded icon for the suffix, then the plain preloaded
// icon. The result can still be null, for which the caller has the default texture.
cGUIQOTexture* cInGameGUILayer::ChooseCameraTexture(const Qo::PureString& suffix) {
    cGUIQOTexture* chosen = nullptr;
    const Qo::PureString gfx =
        GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetGFxPath() : Qo::PureString();
    if (!suffix.isEmpty()) {
        Qo::String ending(suffix);
        ending += Qo::PureString(".qot");
        // Only the ending is compared, so "left" fits camera_left.qot and camera_topleft.qot
        // alike; the sorted order makes the first of them win. Pictures that did not load are
        // passed over.
        for (int i = 0; i < m_CameraTextureNames.getCount() && chosen == nullptr; ++i)
            if (m_CameraTextureNames[i].endsWith(ending) && m_CameraTextures[i]->IsLoaded())
                chosen = m_CameraTextures[i];
        if (chosen == nullptr) {
            Qo::EmbeddedString<256> name;
            // For a locked camera the suffix is "_locked", which gives gui_icon_cam_locked.qot
            // under the graphics path.
            name.format(Qo::PureString("%ngui_icon_cam%n.qot"), gfx, suffix);
            chosen = GUI::gGUI.m_GraphicsLib.GetPreloadedTextureByName(name.getPureString());
        }
    }
    if (chosen == nullptr) {
        Qo::EmbeddedString<256> name;
        name.format(Qo::PureString("%ngui_icon_cam.qot"), gfx);
        chosen = GUI::gGUI.m_GraphicsLib.GetPreloadedTextureByName(name.getPureString());
    }
    return chosen;
}

void cInGameGUILayer::RefreshCameraIcon(bool force) {
    if (!m_CameraIcon.IsValid())
        return;
    if (gApplet.IsTVDevice()) {
        m_CameraIcon.Hide();
        return;
    }
    GLTable* host = InGameTable::Host(false);
    CameraManager* manager = host != nullptr ? CameraManagerOf(host) : nullptr;
    const bool locked = manager != nullptr && manager->IsCameraChangeDisabled();
    GLCamera* camera = manager != nullptr ? manager->GetActiveGLCamera() : nullptr;
    // The camera manager of this system has no override camera.
    const bool overridePresent = false;
    // With neither a camera nor a lock there is nothing to choose by, so the present icon stays.
    if (camera == nullptr && !locked)
        return;
    // Called at each update, so the texture search runs only when the lock or the camera differs
    // from the last time, or when forced.
    if (!force && uint8_t(locked) == m_CameraLocked && camera == m_Camera &&
        uint8_t(overridePresent) == m_CameraOverride)
        return;
    m_CameraLocked = uint8_t(locked);
    m_Camera = camera;
    m_CameraOverride = uint8_t(overridePresent);

    Qo::String suffix = CameraIconSuffix(locked, overridePresent,
                                         camera != nullptr ? Qo::PureString(camera->id) : Qo::PureString());
    // The suffix comes from the table's camera id and becomes part of a file name. A refused one
    // is emptied, which leads to the plain icon.
    if (!suffix.isEmpty() && !InGameTable::IsSafeTextureName(suffix)) {
        // Static, so the warning appears once per run of the program, whichever camera or layer
        // object causes it.
        static bool logged = false;
        if (!logged) {
            logged = true;
            KELGUILogWarning("refused camera icon suffix \"%n\"", Qo::PureString(suffix));
        }
        suffix.clear();
    }
    cGUIQOTexture* chosen = ChooseCameraTexture(Qo::PureString(suffix));
    m_IconTexture = chosen;
    if (cGUIQOPlaneNode* plane = PlaneOf(m_CameraIcon)) {
        if (chosen != nullptr)
            plane->SetTexture(chosen);
        else
            plane->SetDefaultTexture(true);
    }
}

// ---- input ---------------------------------------------------------------------------------

bool cInGameGUILayer::ScreensActive() {
    // The layer may not have existed yet at PostInitialize, so it is looked up again until found.
    // The warning is given only once per object, as this runs for each touch and gesture.
    if (!m_ScreensLayer) {
        m_ScreensLayer = GUI::gGUI.GetGUILayerByName(Qo::PureString("Screens"));
        if (!m_ScreensLayer) {
            if (!m_ScreensMissingLogged) {
                m_ScreensMissingLogged = true;
                KELGUILogWarning("in-game HUD: no \"Screens\" layer; counted as inactive");
            }
            return false;
        }
    }
    return m_ScreensLayer->IsActive();
}

bool cInGameGUILayer::OnTouchEvent(GUI::sTouchEventData& event) {
    if (ScreensActive())
        return false;
    // Pointer movement without a touch only drives the cursor and is reported as not handled, so
    // it does not reach the touch handlers.
    if (event.id == GUI::TouchId_Pending) {
        // Events that repeat the last position must not keep the cursor alive.
        if (event.x == m_LastPointerX && event.y == m_LastPointerY)
            return false;
        if (!m_CursorShown) {
            gApplet.ShowCursor();
            m_CursorShown = true;
        }
        m_CursorCountdown = CursorUpdates;
        m_LastPointerX = int16_t(event.x);
        m_LastPointerY = int16_t(event.y);
        return false;
    }
    const Qo::Fp::Camera* camera = cGUITouchArea::SceneCamera(m_Movie ? m_Movie->m_Scene : nullptr);
    // Display coordinates are converted through the movie's scene camera. An event that already
    // has a ray is passed on as it is, as is one for which there is no camera or host.
    if (camera != nullptr && GUI::gGUI.m_Host != nullptr && (event.flags & GUI::TouchFlag_Ray) == 0)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    return m_TouchHandler.OnTouch(event);
}

void cInGameGUILayer::OnGestureEvent(GUI::sGestureData& gesture) {
    if (ScreensActive())
        return;
    // The same conversion as for touches, so gestures and touches reach the components in the same
    // terms.
    const Qo::Fp::Camera* camera = cGUITouchArea::SceneCamera(m_Movie ? m_Movie->m_Scene : nullptr);
    if (camera != nullptr && GUI::gGUI.m_Host != nullptr && (gesture.flags & GUI::GestureFlag_Ray) == 0)
        GUI::cGUIInput::ConvertTouchTo(gesture, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    m_TouchHandler.OnGesture(gesture);
}
