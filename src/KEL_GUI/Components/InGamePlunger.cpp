/*
 * Turns a finger drag into the pull of the table's launcher. Initialization gathers the launcher
 * controls with their touch zones. While a game runs, the base Update selects an enabled one,
 * tells the concrete class through ActivatePlunger or DeactivatePlunger when that choice changes,
 * and turns the tracked touch into a strength between 0 and 1 in the controller node. The simple
 * plunger measures the drag from where the finger landed in a plain screen rectangle, while the
 * drawn one reads the finger's position along a movie node. A helper animation is run as a small
 * state machine at the end of each base Update, after the pull has been settled.
 */
#include "KEL_GUI/Components/InGamePlunger.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLControllerInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

tAbstractClassRTI cInGamePlungerBase::s_ClassRTI(Qo::PureString("cInGamePlungerBase"));
QO_RTI_DEFINE(cSimpleInGamePlunger, "cSimpleInGamePlunger");
QO_RTI_DEFINE(cInGamePlunger, "cInGamePlunger");

namespace {
// The flag exists to run the lambda during static initialization. It has to stay below the
// definition of s_ClassRTI, because statics of one source file are constructed in the order they
// are written.
const bool kBaseParents = [] {
    cInGamePlungerBase::s_ClassRTI.m_Parents.add(&cBasicGUIComponent::s_ClassRTI);
    return true;
}();

// The server-tuned delay of the plunger hint; 0.1 s without a value.
float HelperAppearTimer() {
    int type = 0;
    long long integer = 0;
    float real = 0;
    Qo::String text;
    // A value is used when the call succeeds and reports type 1, since only then is the float
    // read. Any other type falls through to the default, even if the parameter exists.
    if (Seams::current.telemetry != nullptr &&
        Seams::current.telemetry->telemetryParameter(Qo::PureString("PlungerHelperAppaerTimer"), type,
                                                     integer, real, text) &&
        type == 1)
        return real;
    return 0.1f;
}

// Accepts null and uninitialized animations, so callers can pass the result of AsAnim() without a
// test of their own.
void PlayLoop(cGameGUIQOAnim* anim) {
    if (anim == nullptr || !anim->IsInitialized())
        return;
    anim->ActivateClip(0);
    anim->m_Loop = true;
    anim->m_Playing = true;
}

void Stop(cGameGUIQOAnim* anim) {
    if (anim != nullptr)
        anim->m_Playing = false;
}
} // namespace

// ---- base ---------------------------------------------------------------------------------

cInGamePlungerBase::cInGamePlungerBase(GUI::cGUIComponentGroup* group, int id, bool secondTable)
    : cBasicGUIComponent(group, id), m_SecondTable(secondTable) {}

cInGamePlungerBase::cInGamePlungerBase(GUI::cGUIComponentGroup* group,
                                       const Qo::SharedPointer<cGUIQOMovie>& movie,
                                       const Qo::PureString& node, int id)
    : cBasicGUIComponent(group, movie, node, id) {}

// The table pointers come first because InitPlungers reads m_Table. An index of -1 means that no
// launcher is chosen, which makes the first CheckPlungers of a running game report a launcher as a
// change.
void cInGamePlungerBase::PostInitialize() {
    m_Table = InGameTable::Host(m_SecondTable);
    m_PlayTable = InGameTable::Played(m_SecondTable);
    m_Current = -1;
    m_HelperState = Helper_Idle;
    m_HelperCountdown = HelperAppearTimer();
    InitPlungers();
    SetupNodes();
}

// Builds one entry for each launcher control, with its zone in display fractions. Without a table
// the list stays empty, so m_Current remains -1 and no launcher is activated.
void cInGamePlungerBase::InitPlungers() {
    m_Entries.removeAll();
    if (m_Table == nullptr)
        return;
    const TableInfo* info = GameFlowObject_Table::m_Instance != nullptr
                                ? &GameFlowObject_Table::m_Instance->GetTableInfo()
                                : nullptr;
    GLMultiMapIterator<int, GLTarget*> it = m_Table->GetIterator(GLStr::Ref("GLControllerInterfaceBase"));
    GLTarget* target = nullptr;
    while (it.GetNext(target)) {
        auto* control = static_cast<GLControllerInterfaceBase*>(target);
        // A control qualifies in either of two ways: it says it is a launcher, or its id contains
        // this text. It is skipped when both tests fail.
        if (!control->IsLauncher() && control->id.firstIndexOf(Qo::PureString("Launch_kontroll")) < 0)
            continue;
        sPlungerEntry entry;
        entry.m_Target = control;
        bool zoned = false;
        // The first listed name that the control's id starts with decides the zone, so order
        // matters when one name is the beginning of another. Without table info the loop does not
        // run and the default zone below applies.
        for (int i = 0; info != nullptr && i < info->plungerCount && !zoned; ++i) {
            const TableInfo::Plunger& p = info->plungers[i];
            if (!control->id.startsWith(p.name))
                continue;
            entry.m_X = p.values[0];
            entry.m_Y = p.values[1];
            entry.m_Width = p.values[2];
            entry.m_Height = p.values[3];
            // The side follows the left edge of the zone, not its centre: a zone starting at 0.4
            // with width 0.5 counts as left although most of it lies in the right half.
            entry.m_Side = entry.m_X < 0.5f ? Side_Left : Side_Right;
            zoned = true;
        }
        if (!zoned) {
            // Default zone for a control without table info: the lower three quarters of one half
            // of the display, the left half for LauncherMode 1 and the right half for any other
            // mode.
            const bool left = control->LauncherMode == 1;
            entry.m_Side = left ? Side_Left : Side_Right;
            entry.m_X = left ? 0.0f : 0.5f;
            entry.m_Y = 0.25f;
            entry.m_Width = 0.5f;
            entry.m_Height = 0.75f;
        }
        m_Entries.add(entry);
    }
}

// Returns true when the choice changed, not when a launcher exists; Update then reads m_Current to
// see which happened. The current launcher is kept while it stays enabled, even if an earlier
// entry becomes enabled too, so a pull in progress is not moved to another launcher.
bool cInGamePlungerBase::CheckPlungers() {
    if (m_Current >= 0 && m_Current < m_Entries.getCount() && m_Entries[m_Current].m_Target->IsEnabled())
        return false;
    for (int i = 0; i < m_Entries.getCount(); ++i) {
        if (m_Entries[i].m_Target->IsEnabled()) {
            m_Current = int8_t(i);
            return true;
        }
    }
    // No launcher before and none now is no change. Without this test Update would deactivate the
    // plunger again on each frame.
    if (m_Current == -1)
        return false;
    m_Current = -1;
    return true;
}

// A second call while active does nothing, so it cannot cut off a pull. Resetting m_Current makes
// the next Update of a running game find the launcher anew and lay out its touch area.
void cInGamePlungerBase::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags |= GUI::ComponentFlag_Active;
    m_Pulling = false;
    m_Current = -1;
    m_SideInUse = 0;
    DeactivatePlunger(true);
    ActivateHelperIfNeeded(false);
    SetAnimation(0.0f);
}

void cInGamePlungerBase::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
}

void cInGamePlungerBase::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    DeactivateHelperIfNeeded(false);
}

// Drops the flag alone; launchStrength keeps its last value in the node, which is why the release
// branch of Update writes zero before calling this.
void cInGamePlungerBase::EndPull() {
    m_Pulling = false;
}

void cInGamePlungerBase::Update(float dt) {
    // A missing played table counts as no running game. The comparison with the stored flag makes
    // OnGameStarted and OnGameEnd fire once per change rather than on each frame.
    const bool running = m_PlayTable != nullptr && m_PlayTable->gameRunning;
    if (running != m_GameRunning) {
        m_GameRunning = running;
        if (running)
            OnGameStarted();
        else
            OnGameEnd();
    }
    if (m_GameRunning && CheckPlungers()) {
        if (m_Current >= 0)
            ActivatePlunger(false);
        else
            DeactivatePlunger(false);
    }
    cGUITouchAreaBase* area = GetTouchInterface();
    const bool tracked = area != nullptr && area->IsProcessing();
    // Without a launcher a finger still on the area is dropped, so it cannot start a pull by
    // itself when a launcher is enabled later.
    if (m_Current < 0) {
        if (tracked)
            area->InvalidateTouch();
        EndPull();
        SetAnimation(0.0f);
    } else if (m_Pulling) {
        if (tracked) {
            ProcessPlunger();
        } else {
            // The finger was lifted in mid-pull. Zero strength tells the launcher to let go, and
            // the plunger picture goes back to its start.
            Controller::Node* node = InGameTable::Node(m_SecondTable);
            node->launchStrength = 0.0f;
            node->launchKind = 2;
            EndPull();
            SetAnimation(0.0f);
        }
    } else if (tracked) {
        // First frame of a new touch: ProcessPlunger itself sets m_Pulling, which leads the
        // following frames into the branch above.
        ProcessPlunger();
    }
    // IsProcessing is asked again instead of reusing the earlier result, because the branches
    // above may have invalidated the touch. Repeating the clearing on each frame keeps the flipper
    // on the plunger's side down for as long as the finger drags.
    if (m_Pulling || (area != nullptr && area->IsProcessing()))
        ClearFlipperOfSide();
    // Runs last so that the hint reacts to this frame's m_Pulling and m_Current.
    ProcessHelper(dt);
}

void cInGamePlungerBase::ClearFlipperOfSide() {
    Controller::Node* node = InGameTable::Node(m_SecondTable);
    if (m_SideInUse == Side_Left) {
        node->leftFlipper = 0;
        node->leftStrength = 0.0f;
    } else if (m_SideInUse == Side_Right) {
        node->rightFlipper = 0;
        node->rightStrength = 0.0f;
    }
}

// Measures a relative pull. The first call stores where the finger is and sends zero, so touching
// low in the zone does not pull at once; later calls send the distance from that point as
// InGamePlungerPull computes it.
void cInGamePlungerBase::ProcessPlunger() {
    cGUITouchAreaBase* area = GetTouchInterface();
    const float p = area != nullptr ? area->m_Value.y : 0.0f;
    if (!m_Pulling) {
        m_StartPosition = p;
        m_Pulling = true;
        SetPlungerPressure(0.0f);
        return;
    }
    SetPlungerPressure(InGamePlungerPull(m_StartPosition, p));
}

void cInGamePlungerBase::SetPlungerPressure(float value) {
    // The launcher reads values below the dead zone as letting go; an upward drag never
    // sends a negative pull.
    if (value < 0.0f)
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    Controller::Node* node = InGameTable::Node(m_SecondTable);
    node->launchStrength = value;
    node->launchKind = 2;
    // Strength follows the finger continuously, but launch is raised only above 0.8: a pull of
    // 0.85 sends 0.85 and sets launch, while exactly 0.8 sends the strength alone.
    if (value > 0.8f)
        node->launch = 1;
    SetAnimation(value);
}

// Uses the clip as a scale and not as a running animation. With a clip from 2.0 to 4.0, a pull of
// 0.25 shows time 2.5. Playing is switched off so that the picture stays where the finger put it.
void cInGamePlungerBase::SetAnimation(float value) {
    cGameGUIQOAnim* anim = m_PlungerAnim.AsAnim();
    if (anim == nullptr || !anim->IsInitialized() || anim->GetClipCount() <= 0)
        return;
    anim->ActivateClip(0);
    const float length = anim->m_ClipEnd - anim->m_ClipStart;
    anim->m_Playing = false;
    anim->m_Iterator.setToAndApply(anim->m_ClipStart + value * length);
}

// ---- helper -------------------------------------------------------------------------------

void cInGamePlungerBase::SetHelperNode(const cGUIQOMovieNodeOwner& owner) {
    // An invalid owner switches the hint off. The methods that show, hide and process it return
    // while m_HelperRoot is invalid, so the null pointers set here are not followed.
    if (!owner.IsValid()) {
        m_HelperRoot.Invalidate();
        m_HelperRootInUse = m_HelperAnimInUse = nullptr;
        return;
    }
    m_HelperRoot = owner;
    m_HelperAnimRight.Set(owner.m_Movie, owner.FindNodeByName(Qo::PureString("AnimRight")));
    m_HelperRootRight.Set(owner.m_Movie, owner.FindNodeByName(Qo::PureString("RootRight")));
    m_HelperAnimLeft.Set(owner.m_Movie, owner.FindNodeByName(Qo::PureString("AnimLeft")));
    m_HelperRootLeft.Set(owner.m_Movie, owner.FindNodeByName(Qo::PureString("RootLeft")));
    // The pointers refer to members of this object and start on the right side; PlaceHelper moves
    // them to the left when needed. They must be non-null whenever the root is valid.
    m_HelperAnimInUse = &m_HelperAnimRight;
    m_HelperRootInUse = &m_HelperRootRight;
}

// The state is part of the condition, so a caller that wants the hint to show has to set
// Helper_Appear first. With the state still idle, ActivateHelperIfNeeded just hides the root.
bool cInGamePlungerBase::HelperAllowed() const {
    return m_GameRunning && (m_HelperState == Helper_Appear || m_HelperState == Helper_Showing) &&
           InGameTable::Node(m_SecondTable)->viewHeld == 0 && !gApplet.IsTVDevice();
}

void cInGamePlungerBase::PlaceHelper() {
    // The left side is taken only if the movie has both left nodes; otherwise a launcher on the
    // left also gets the right-hand hint.
    const bool left = m_Current >= 0 && m_Current < m_Entries.getCount() &&
                      m_Entries[m_Current].m_Side == Side_Left && m_HelperRootLeft.IsValid() &&
                      m_HelperAnimLeft.IsValid();
    if (left) {
        m_HelperAnimInUse = &m_HelperAnimLeft;
        m_HelperRootInUse = &m_HelperRootLeft;
        m_HelperRootRight.Hide();
    } else {
        m_HelperAnimInUse = &m_HelperAnimRight;
        m_HelperRootInUse = &m_HelperRootRight;
        if (m_HelperRootLeft.IsValid())
            m_HelperRootLeft.Hide();
    }
    if (GUI::gGUI.m_Host == nullptr)
        return;
    const float w = float(GUI::gGUI.m_Host->GetDisplayWidth());
    const float h = float(GUI::gGUI.m_Host->GetDisplayHeight());
    const float x = left ? 0.0f : w;
    const float y = h;
    if (Qo::Fp::Transformable* space = m_HelperRootInUse->AsSpace()) {
        // Converts pixels to movie units of 100 pixels, with the origin in the centre and y
        // pointing up. On a 1000 by 800 display the right hint goes to (5, -4) and the left one to
        // (-5, -4), the two bottom corners. The dirty flag announces the directly written matrix.
        space->local.m[12] = x / 100.0f - w / 200.0f;
        space->local.m[13] = h / 200.0f - y / 100.0f;
        space->setDirty_(Qo::Fp::Space::dirtyTransform);
    }
}

void cInGamePlungerBase::ActivateHelperIfNeeded(bool) {
    if (!m_HelperRoot.IsValid())
        return;
    if (HelperAllowed()) {
        // Showing the root shows both sides: the placement hides the unused one afterwards.
        m_HelperRoot.Show();
        PlaceHelper();
        m_HelperRootInUse->Show();
        PlayLoop(m_HelperAnimInUse->AsAnim());
        m_HelperState = Helper_Showing;
        return;
    }
    m_HelperRoot.Hide();
    Stop(m_HelperAnimInUse != nullptr ? m_HelperAnimInUse->AsAnim() : nullptr);
    // Idle is kept so that its countdown goes on. A hint that was due or showing becomes hidden
    // instead, which ProcessHelper turns back into idle on its next call.
    if (m_HelperState != Helper_Idle)
        m_HelperState = Helper_Hidden;
}

void cInGamePlungerBase::DeactivateHelperIfNeeded(bool animate) {
    if (!m_HelperRoot.IsValid())
        return;
    // The immediate form leaves m_HelperState alone, so a hint that was showing can return through
    // ActivateHelperIfNeeded on the next base Activate, if HelperAllowed still holds.
    if (!animate) {
        m_HelperRoot.Hide();
        return;
    }
    if (m_HelperState == Helper_Appear || m_HelperState == Helper_Showing) {
        if (cGameGUIQOAnim* anim = m_HelperAnimInUse->AsAnim()) {
            anim->ActivateClipReverted(0);
            anim->m_Playing = false;
        }
        // The root is not hidden here. The next ProcessHelper turns this state into idle, and the
        // one after that hides the root unless the countdown runs out in that same frame.
        m_HelperState = Helper_Hidden;
    } else if (m_HelperState != Helper_Finishing) {
        m_HelperRoot.Hide();
    }
}

void cInGamePlungerBase::ProcessHelper(double dt) {
    if (!m_HelperRoot.IsValid())
        return;
    // Repeated on each call, so the hint follows a change of launcher side or of display size.
    PlaceHelper();
    cGameGUIQOAnim* anim = m_HelperAnimInUse->AsAnim();
    const bool viewHeld = InGameTable::Node(m_SecondTable)->viewHeld != 0;
    switch (m_HelperState) {
    case Helper_Idle:
        // Time counts only while a launcher is ready and untouched; a pull pauses the countdown
        // without resetting it. With 0.1 s and frames of 0.03 s, the hint is due on the fourth
        // counted frame.
        if (m_GameRunning && m_Current >= 0 && !m_Pulling) {
            m_HelperCountdown -= float(dt);
            if (m_HelperCountdown <= 0.0f) {
                m_HelperCountdown = HelperAppearTimer();
                // Must precede the call, because HelperAllowed refuses the idle state. The call
                // itself then moves on to showing, or to hidden when the hint is not allowed.
                m_HelperState = Helper_Appear;
                ActivateHelperIfNeeded(true);
                return;
            }
        }
        m_HelperRoot.Hide();
        break;
    case Helper_Appear:
        if (m_Pulling && m_Current < 0) {
            DeactivateHelperIfNeeded(true);
        } else if (anim == nullptr || !anim->m_Playing) {
            PlayLoop(anim);
            m_HelperState = Helper_Showing;
        }
        break;
    case Helper_Showing:
        if (m_Pulling || m_Current < 0 || viewHeld)
            DeactivateHelperIfNeeded(true);
        break;
    case Helper_Finishing:
        if (anim == nullptr || !anim->m_Playing)
            m_HelperState = Helper_Hidden;
        break;
    default:
        // The hidden state ends up here and becomes idle, so the hint comes back after another
        // countdown if the launcher is still left alone.
        m_HelperState = Helper_Idle;
        break;
    }
}

// ---- simple plunger ------------------------------------------------------------------------

void cSimplePlungerTouchArea::OnGesture(GUI::sGestureData& gesture) {
    cGUISimpleTouchArea::OnGesture(gesture);
    // Clears the flipper as soon as the area's own finger starts its gesture, without waiting for
    // the next Update. Other fingers are told apart by the id, so their flippers are not touched
    // here.
    if (gesture.kind == GUI::Gesture_Start && gesture.id == m_TouchID && m_Plunger != nullptr)
        m_Plunger->ClearFlipperOfSide();
}

cSimpleInGamePlunger::cSimpleInGamePlunger(GUI::cGUIComponentGroup* group, int id, bool secondTable)
    : cInGamePlungerBase(group, id, secondTable) {
    m_Area.m_Plunger = this;
}

cSimpleInGamePlunger::cSimpleInGamePlunger() {
    m_Area.m_Plunger = this;
}

void cSimpleInGamePlunger::Activate() {
    // Recorded before anything else so that the first Update does not take the present control
    // method for a change.
    m_DeviceType = InGameTable::Node(m_SecondTable)->controlMethod;
    cInGamePlungerBase::Activate();
}

// A changed control method lays the area out again, which also drops the current touch and ends
// the pull.
void cSimpleInGamePlunger::Update(float dt) {
    cInGamePlungerBase::Update(dt);
    const int32_t device = InGameTable::Node(m_SecondTable)->controlMethod;
    if (device != m_DeviceType && IsFlagSet(GUI::ComponentFlag_Active)) {
        m_DeviceType = device;
        ActivatePlunger(true);
    }
}

void cSimpleInGamePlunger::OnResolutionChanged() {
    // The area is held in whole pixels computed from display fractions, so a new resolution needs
    // a new layout.
    if (IsFlagSet(GUI::ComponentFlag_Active))
        ActivatePlunger(true);
}

void cSimpleInGamePlunger::ActivatePlunger(bool) {
    // The touch is dropped before the rectangle changes; otherwise a finger from the old zone
    // would go on pulling in the new one.
    m_Area.InvalidateTouch();
    EndPull();
    // Changes of resolution or control method can arrive while no launcher is chosen, so -1 has to
    // be handled here as well.
    if (m_Current < 0 || m_Current >= m_Entries.getCount()) {
        m_Area.Deactivate();
        return;
    }
    m_Area.Activate();
    const sPlungerEntry& entry = m_Entries[m_Current];
    m_SideInUse = int8_t(entry.m_Side);
    const float w = GUI::gGUI.m_Host != nullptr ? float(GUI::gGUI.m_Host->GetDisplayWidth()) : 0.0f;
    const float h = GUI::gGUI.m_Host != nullptr ? float(GUI::gGUI.m_Host->GetDisplayHeight()) : 0.0f;
    // Fractions become pixels, rounded down by the casts. The default right zone on a 1000 by 800
    // display is x 500, y 200, width 500 and height 600. Without a host the area has no size.
    m_Area.Init(int(w * entry.m_X), int(h * entry.m_Y), int(w * entry.m_Width), int(h * entry.m_Height),
                cGUITouchAreaBase::Filter_Any, cGUITouchAreaBase::Type_Absolute);
}

void cSimpleInGamePlunger::DeactivatePlunger(bool) {
    m_Area.InvalidateTouch();
    EndPull();
    m_Area.Deactivate();
}

// ---- drawn plunger ------------------------------------------------------------------------

cInGamePlunger::cInGamePlunger(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                               const Qo::PureString& node, int id)
    : cInGamePlungerBase(group, movie, node, id) {
    m_TapNode.m_Owner = this;
    m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
}

cInGamePlunger::cInGamePlunger() {
    m_TapNode.m_Owner = this;
    m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
}

void cInGamePlunger::SetupNodes() {
    if (!m_NodeOwner.IsValid())
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_NodeOwner.m_Movie;
    m_PlungerAnim.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Anim")));
    m_VisibilityAnim.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("VisibilityAnim")));
    m_PlungerArea.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("PlungerArea")));
    Qo::SharedPointer<cGUIQOMovie> m = movie;
    // Touches are reported in the area node's own units, which ProcessPlunger relies on when it
    // transforms them with that node's matrix.
    m_Area.Init(m, m_NodeOwner.FindNodeByName(Qo::PureString("Area")), cGUITouchAreaBase::Filter_Any,
                cGUITouchAreaBase::Type_AbsoluteUnits);
    // The plunger starts hidden, and ActivatePlunger shows it once a launcher is enabled.
    m_NodeOwner.Hide();
}

void cInGamePlunger::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_Current = -1;
    m_Pulling = false;
    // The tap target serves the time between games; OnGameStarted switches it off.
    if (!InGameTable::GameRunning(m_SecondTable))
        m_TapNode.Activate();
    // Claims to be shown so that the DeactivatePlunger below really hides the node: HidePlunger
    // returns early for a plunger that is already hidden.
    m_Visibility = Visibility_Shown;
    DeactivatePlunger(true);
    SetAnimation(0.0f);
}

// Completes the visibility changes begun by ShowPlunger and HidePlunger. The touch area opens only
// after the appearing animation has stopped, and the node is hidden only after the disappearing
// one has. A missing animation counts as stopped.
void cInGamePlunger::Update(float dt) {
    cInGamePlungerBase::Update(dt);
    cGameGUIQOAnim* anim = m_VisibilityAnim.AsAnim();
    const bool stopped = anim == nullptr || !anim->m_Playing;
    if (m_Visibility == Visibility_Appearing && stopped) {
        m_Visibility = Visibility_Shown;
        m_Area.Activate();
    } else if (m_Visibility == Visibility_Disappearing && stopped) {
        m_Visibility = Visibility_Hidden;
        m_NodeOwner.Hide();
    }
}

void cInGamePlunger::Deactivate() {
    cInGamePlungerBase::Deactivate();
    m_TapNode.Deactivate();
}

void cInGamePlunger::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TapNode.Deactivate();
    if (m_NodeOwner.IsVisible())
        HidePlunger(true);
    DeactivateHelperIfNeeded(false);
}

// Unlike the base version, the pull is the finger's absolute place along PlungerArea, so touching
// halfway along it pulls halfway at once. Missing nodes or a height of zero give no pull.
void cInGamePlunger::ProcessPlunger() {
    m_Pulling = true;
    float value = 0.0f;
    const cGUIQORectangleAreaNode* area = m_Area.m_AreaNode.AsArea();
    const cGUIQORectangleAreaNode* plunger = m_PlungerArea.AsArea();
    if (area != nullptr && area->m_Rectangle != nullptr && plunger != nullptr &&
        plunger->m_Rectangle != nullptr && plunger->GetHeight() > 0.0f) {
        const Qo::Point3_float local{m_Area.m_Value.x, m_Area.m_Value.y, 0.0f};
        // The touch is local to one node and the scale belongs to another, so the point goes
        // through world space and then through the inverse matrix of PlungerArea.
        const Qo::Point3_float world = area->m_Rectangle->currentWorldMatrix().transform(local);
        Qo::Matrix_float inverse;
        plunger->m_Rectangle->currentWorldMatrix().getInverse(inverse);
        const float v = inverse.transform(world).y / plunger->GetHeight();
        // Shifts a range centred on zero to 0 to 1: with height 200, y 50 gives 0.25 and then
        // 0.75. Beyond either end the pull is zero rather than clamped, so y 120 lets go. The
        // outer 5 percent snap to the ends, so y 95 gives a full pull.
        value = (v > 0.5f || v < -0.5f) ? 0.0f : v + 0.5f;
        if (value > 0.95f)
            value = 1.0f;
        else if (value < 0.05f)
            value = 0.0f;
    }
    SetPlungerPressure(value);
}

// Leaves the node's own visibility to the caller. With a usable animation the touch area stays
// closed until Update sees the animation stop; without one it opens here.
void cInGamePlunger::ShowPlunger(bool immediate) {
    if (m_Visibility == Visibility_Appearing || m_Visibility == Visibility_Shown)
        return;
    cGameGUIQOAnim* anim = m_VisibilityAnim.AsAnim();
    if (immediate || anim == nullptr || !anim->IsInitialized()) {
        if (anim != nullptr && anim->IsInitialized()) {
            anim->ActivateClipReverted(1);
            anim->m_Playing = false;
        }
        m_Area.Activate();
        m_Visibility = Visibility_Shown;
        return;
    }
    anim->InvertClip(0, 1);
    m_Visibility = Visibility_Appearing;
}

void cInGamePlunger::HidePlunger(bool immediate) {
    // An immediate call may cut short a disappearance already under way, while an animated one
    // lets it finish instead of starting it again.
    if (m_Visibility == Visibility_Hidden || (m_Visibility == Visibility_Disappearing && !immediate))
        return;
    cGameGUIQOAnim* anim = m_VisibilityAnim.AsAnim();
    if (immediate || anim == nullptr || !anim->IsInitialized()) {
        if (anim != nullptr && anim->IsInitialized()) {
            anim->ActivateClipReverted(0);
            anim->m_Playing = false;
        }
        m_NodeOwner.Hide();
        m_Visibility = Visibility_Hidden;
        return;
    }
    anim->InvertClip(1, 0);
    m_Visibility = Visibility_Disappearing;
}

void cInGamePlunger::ActivatePlunger(bool immediate) {
    EndPull();
    m_Area.InvalidateTouch();
    // The node must be shown first, since ShowPlunger only handles the animation and the touch
    // area. When the launcher changes while the plunger is already shown, the pull ends but the
    // area stays open.
    m_NodeOwner.Show();
    ShowPlunger(immediate);
}

void cInGamePlunger::DeactivatePlunger(bool immediate) {
    EndPull();
    m_Area.InvalidateTouch();
    // Touches stop at once, even though the picture may still be playing its way out.
    m_Area.Deactivate();
    HidePlunger(immediate);
}

void cInGamePlunger::OnGameStarted() {
    m_TapNode.Deactivate();
}

void cInGamePlunger::OnGameEnd() {
    if (m_ShowAtGameEnd)
        m_TapNode.Activate();
}

bool cInGamePlunger::CheckTouch(const GUI::sTouchEventData& event) const {
    // Asks the table itself instead of m_GameRunning, so a tap is refused as soon as a game runs,
    // before the next Update has noticed it.
    if (!IsFlagSet(GUI::ComponentFlag_Active) || InGameTable::GameRunning(m_SecondTable))
        return false;
    const cGUIQORectangleAreaNode* area = m_Area.m_AreaNode.AsArea();
    if (area == nullptr)
        return false;
    return area->IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cInGamePlunger::OnGesture(GUI::sGestureData& gesture) {
    // Consumed for each kind of gesture, including those that do nothing here.
    gesture.flags |= GUI::GestureFlag_Consumed;
    // A finger that slid before lifting counts like a tap. Each of these sends a full pull with
    // launch set, so no drag is needed between games.
    if (gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_FlickEnd ||
        gesture.kind == GUI::Gesture_ScrollEnd) {
        Controller::Node* node = InGameTable::Node(m_SecondTable);
        node->pressed |= 1u;
        node->launchStrength = 1.0f;
        node->launchKind = 2;
        node->launch = 1;
    }
}
