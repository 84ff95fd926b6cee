/*
 * Drives the in-game on-screen button and stick, turning touches into input on the table's
 * controller nodes. The button follows a state handed in through SetGLState: it animates in,
 * loops, and animates out before a changed icon may appear, with OnGLStateChanged choosing the
 * direction and Update advancing on clip ends. The stick places its knob from the base class's
 * position and writes its output to the active node. Both register a blank area under their
 * component id and lock the touch they use, so each path that ends a press or hides a component
 * has to release these again.
 */
#include "KEL_GUI/Components/InGameHUDComponents.h"

#include "App/Controller.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUITouchArea.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "Qo/Animation.h"
#include "Qo/BitmapManager.h"
#include "Qo/Camera.h"
#include "Qo/Format.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

QO_RTI_DEFINE(cInGamePlaneButton, "cInGamePlaneButton");
QO_RTI_DEFINE(cInGameStickComponent, "cInGameStickComponent");

// Gives the area's bounds as fractions of the display, with y growing downwards. On false the
// outputs are not written, so callers must test the result before using them.
bool InGameBlankArea(const cGUIQOMovieNodeOwner& owner, float& xMin, float& xMax, float& yMin, float& yMax) {
    const cGUIQORectangleAreaNode* area = owner.IsValid() ? owner.AsArea() : nullptr;
    if (area == nullptr || area->m_Rectangle == nullptr || GUI::gGUI.m_Host == nullptr)
        return false;
    const Qo::Fp::Camera* camera =
        cGUITouchArea::SceneCamera(owner.m_Movie ? owner.m_Movie->m_Scene : nullptr);
    const float width = float(GUI::gGUI.m_Host->GetDisplayWidth());
    const float height = float(GUI::gGUI.m_Host->GetDisplayHeight());
    if (camera == nullptr || width <= 0.0f || height <= 0.0f)
        return false;
    // Only the centre is projected; the extent comes from the area's plain width and height, so a
    // rotation or scale in its matrix does not count.
    const Qo::Point3_float ndc = camera->project(area->m_Rectangle->currentWorldMatrix().getTranslation());
    const float u = (ndc.x + 1.0f) / 2.0f;
    // Maps y 1 to 0, 0 to 0.5 and -1 to 1, turning the upward axis into a downward one.
    const float v = std::fabs((ndc.y - 1.0f) / 2.0f);
    // Half the size at 100 pixels per unit: an area 2 wide on a display of 1000 pixels reaches 0.1
    // to either side of its centre.
    const float halfWidth = area->GetWidth() * 50.0f / width;
    const float halfHeight = area->GetHeight() * 50.0f / height;
    xMin = u - halfWidth;
    xMax = u + halfWidth;
    yMin = v - halfHeight;
    yMax = v + halfHeight;
    return true;
}

namespace {
// Gives -1 when there is no animation, and callers test for a negative index before using a clip.
int ClipOf(cGameGUIQOAnim* anim, const char* name) {
    if (anim == nullptr || anim->m_Animation == nullptr)
        return -1;
    return anim->m_Animation->findClipIndexByName(Qo::PureString(name));
}
} // namespace

// ---- Launch button -------------------------------------------------------------------------

cInGamePlaneButton::cInGamePlaneButton(GUI::cGUIComponentGroup* group,
                                       const Qo::SharedPointer<cGUIQOMovie>& movie,
                                       const Qo::PureString& node, int id) {
    m_Group = nullptr;
    if (group != nullptr)
        group->AddComponent(this);
    m_ID = id;
    m_TouchNode.m_Owner = this;
    m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
    SetNode(movie, node);
}

cInGamePlaneButton::cInGamePlaneButton() {
    m_TouchNode.m_Owner = this;
    m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
}

cInGamePlaneButton::~cInGamePlaneButton() {
    ReleaseIcon();
}

void cInGamePlaneButton::SetupNodes() {
    if (!m_NodeOwner.IsValid())
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_NodeOwner.m_Movie;
    m_Icon.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Icon")));
    m_Selection.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Selection")));
    m_Area.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Area")));
    m_Anim.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Anim")));
    // Both start hidden: Activate brings the icon up, and the selection shows only while a touch
    // is over the button.
    if (m_Icon.IsValid())
        m_Icon.Hide();
    if (m_Selection.IsValid())
        m_Selection.Hide();
}

void cInGamePlaneButton::PostInitialize() {
    cBasicGUIComponent::PostInitialize();
    m_AnimState = Anim_Hidden;
    m_Applied.enabled = true;
}

void cInGamePlaneButton::Play(int clip, bool loop) {
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (anim == nullptr || clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Loop = loop;
    anim->m_Playing = true;
}

// A button without an animation counts as stopped, so Update still moves from one state to the
// next instead of waiting forever.
bool cInGamePlaneButton::AnimStopped() const {
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    return anim == nullptr || !anim->m_Playing;
}

// A second call while active changes nothing. The state stored by SetGLState is applied at the
// end, after the clip indices it needs have been looked up.
void cInGamePlaneButton::Activate() {
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_Flags |= GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating;
    // Remembers that the outro was still running, so that Update can bring the button back when it
    // ends.
    m_Reactivated = m_AnimState == Anim_Out;
    m_TouchNode.Activate();
    m_NodeOwner.Show();
    if (m_Icon.IsValid())
        m_Icon.Show();
    if (m_Selection.IsValid())
        m_Selection.Hide();
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    m_ClipIn = ClipOf(anim, "in");
    m_ClipOut = ClipOf(anim, "out");
    m_ClipLoop = ClipOf(anim, "loop");
    m_Pressed = false;
    m_TouchID = -1;
    OnGLStateChanged();
}

// An inactive button just keeps the state; Activate picks it up.
void cInGamePlaneButton::SetGLState(const OSBState& state) {
    m_New = state;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        OnGLStateChanged();
}

// Decides between staying, leaving and coming back. m_Applied is what is on screen, m_New what is
// wanted.
void cInGamePlaneButton::OnGLStateChanged() {
    // The position is left out on purpose: a move needs no new icon and is handled without an
    // animation.
    const bool changed = IconName(m_New) != IconName(m_Applied) || m_New.enabled != m_Applied.enabled ||
                         m_New.texture != m_Applied.texture;
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    switch (m_AnimState) {
    case Anim_In:
    case Anim_Shown:
        if (!m_New.state || changed) {
            // The old icon stays up while the button leaves, and m_Applied is not touched, so the
            // difference is still seen during the outro.
            if (anim != nullptr && m_ClipIn >= 0 && m_ClipOut >= 0)
                anim->InvertClip(m_ClipIn, m_ClipOut);
            m_AnimState = Anim_Out;
        } else {
            // Only the place may differ: the blank area follows it.
            SetBlankArea(m_New);
            m_Applied = m_New;
        }
        break;
    case Anim_Out:
        // The wanted state matches the icon on screen again, so the outro is turned round instead
        // of being played to its end.
        if (m_New.state && !changed) {
            if (anim != nullptr && m_ClipIn >= 0 && m_ClipOut >= 0)
                anim->InvertClip(m_ClipOut, m_ClipIn);
            ApplyState();
            // Set here because ApplyState changes the animation state only when coming from
            // Anim_Hidden.
            m_AnimState = Anim_In;
        }
        break;
    default:
        ApplyState();
        break;
    }
}

// Takes over the new state whole; from hidden it also starts the intro. SetIcon rebuilds the
// texture each time, so this belongs to state changes and not to every frame.
void cInGamePlaneButton::ApplyState() {
    if (m_AnimState == Anim_Hidden) {
        m_NodeOwner.Show();
        Play(m_ClipIn, false);
        m_AnimState = Anim_In;
    }
    SetBlankArea(m_New);
    SetIcon(m_New);
    m_Applied = m_New;
}

void cInGamePlaneButton::SetBlankArea(const OSBState& state) {
    // Buttons at the top or bottom get no blank area, and one left from an earlier position under
    // the same id is taken away.
    if (state.position == Position_Top || state.position == Position_Bottom) {
        controller.removeTouchBlankArea(m_ID);
        return;
    }
    float x0, x1, y0, y1;
    if (InGameBlankArea(m_Area, x0, x1, y0, y1))
        controller.addTouchBlankArea(m_ID, x0, x1, y0, y1);
}

// The button owns the texture. Clearing the pointer makes a repeated call harmless, such as the
// destructor's after an earlier release.
void cInGamePlaneButton::ReleaseIcon() {
    if (m_IconTexture != nullptr) {
        m_IconTexture->Destroy();
        delete m_IconTexture;
        m_IconTexture = nullptr;
    }
    m_IconPath.clear();
}

void cInGamePlaneButton::SetIcon(const OSBState& state) {
    cGUIQOPlaneNode* plane = m_Icon.IsValid() ? static_cast<cGUIQOPlaneNode*>(m_Icon.m_Node) : nullptr;
    if (plane != nullptr && plane->m_TypeCode != cGUIQOMovieNode::Type_Plane)
        plane = nullptr;
    // The plane goes back to its default texture before ReleaseIcon deletes the one it may be
    // showing.
    if (plane != nullptr)
        plane->SetDefaultTexture(true);
    ReleaseIcon();
    const GLStr& name = IconName(state);
    Qo::String path;
    // Only a name accepted by this check becomes part of a path below the table's folder;
    // otherwise the path stays empty.
    if (!name.isEmpty() && InGameTable::IsSafeTextureName(name)) {
        Qo::EmbeddedString<512> full;
        full.format(Qo::PureString("%nmeta/custom_icons/%n"), Qo::PureString(InGameTable::Folder()),
                    Qo::PureString(name));
        path = Qo::String(full.getPureString());
    } else {
        if (!name.isEmpty()) {
            // Shared by all buttons, so a refused name is logged once per run and not on every
            // state change.
            static bool logged = false;
            if (!logged) {
                logged = true;
                KELGUILogWarning("refused on-screen button icon name \"%n\"", Qo::PureString(name));
            }
        }
        // A disabled button without an icon of its own gets the built-in one.
        if (!state.enabled)
            path = Qo::String("gui_icon_not_ok.qot");
    }
    // An enabled button without a usable icon keeps the default texture set above.
    if (path.isEmpty())
        return;
    m_IconTexture = new cGUIQOTexture();
    m_IconTexture->Create(path, true);
    // A table's own icon is a new slot: the managers learn of it before the upload.
    if (!name.isEmpty())
        Qo::bitmapRepository.updateBitmapManagers();
    m_IconTexture->Upload();
    m_IconPath = path;
    if (plane != nullptr)
        plane->SetTexture(m_IconTexture);
}

void cInGamePlaneButton::Update(float) {
    switch (m_AnimState) {
    case Anim_Hidden:
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
        break;
    case Anim_In:
        if (AnimStopped())
            m_AnimState = Anim_Shown;
        break;
    case Anim_Shown:
        // The clip is played without looping and started again on each stop, so a missing "loop"
        // clip simply leaves the button at rest.
        if (m_ClipLoop >= 0 && AnimStopped())
            Play(m_ClipLoop, false);
        break;
    case Anim_Out:
        if (AnimStopped()) {
            // Comes back only if Activate was called during the outro, the button is still active
            // and the wanted state still shows it. The new icon is set at this point, when the old
            // one has left.
            const bool again = m_Reactivated && IsFlagSet(GUI::ComponentFlag_Active) && m_New.state;
            m_Reactivated = false;
            if (again) {
                cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
                if (anim != nullptr && m_ClipIn >= 0 && m_ClipOut >= 0)
                    anim->InvertClip(m_ClipOut, m_ClipIn);
                ApplyState();
                m_AnimState = Anim_In;
            } else {
                // The outro is over: only now does the flag fall and the node hide. A press still
                // running is ended so that its touch is not left locked.
                m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
                m_AnimState = Anim_Hidden;
                if (m_NodeOwner.IsVisible())
                    m_NodeOwner.Hide();
                EndPress();
            }
        }
        break;
    }
    if (m_Pressed) {
        // Renewed each frame for as long as the finger rests on the button; sliding off ends the
        // press without waiting for a gesture.
        if (m_TouchNode.IsTouchOver(m_TouchID)) {
            InGameTable::Node(controller.activeIndex == 1)->held |= 1u;
            // The launch values go to Node(false) whichever index is active, while the held bit
            // above follows the active one.
            Controller::Node* first = InGameTable::Node(false);
            first->launchStrength = 1.0f;
            first->launchKind = 2;
        } else {
            EndPress();
        }
    }
}

// Counterpart of lockTouch in OnGesture. An id of -1 means no touch is locked, so calling this
// without a press does no harm.
void cInGamePlaneButton::EndPress() {
    if (m_TouchID != -1)
        controller.releaseTouch(m_TouchID);
    m_Pressed = false;
    m_TouchID = -1;
}

bool cInGamePlaneButton::Over(const GUI::sGestureData& gesture) const {
    const cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    // The same limit as in CheckTouch, so that both agree on what hits the button.
    return area != nullptr && area->IntersectSegmentMin(gesture.rayOrigin, gesture.rayDirection) < 1.5f;
}

bool cInGamePlaneButton::CheckTouch(const GUI::sTouchEventData& event) const {
    const cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area != nullptr && area->IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cInGamePlaneButton::OnGesture(GUI::sGestureData& gesture) {
    // A press needs a fresh, unconsumed touch; while one finger holds the button, a second one is
    // ignored.
    if (gesture.kind == GUI::Gesture_Start && (gesture.flags & GUI::GestureFlag_Consumed) == 0 &&
        !m_Pressed && Over(gesture)) {
        gesture.flags |= GUI::GestureFlag_Consumed;
        Controller::Node* node = InGameTable::Node(false);
        node->pressed |= 1u;
        node->launchStrength = 1.0f;
        node->launchKind = 2;
        // The launch itself is triggered once, here; Update afterwards only keeps the held bit and
        // the strength alive.
        node->launch = 1;
        m_Pressed = true;
        m_TouchID = gesture.id;
        controller.lockTouch(gesture.id);
        return;
    }
    // Tap and scroll end are the two ways the finger's gesture can finish here; the id check keeps
    // other fingers from ending the press.
    if ((gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd) && m_Pressed &&
        gesture.id == m_TouchID) {
        gesture.flags |= GUI::GestureFlag_Consumed;
        EndPress();
    }
}

void cInGamePlaneButton::OnTouchEnter(int) {
    if (m_Selection.IsValid())
        m_Selection.Show();
}

void cInGamePlaneButton::OnTouchLeave(int) {
    if (m_Selection.IsValid())
        m_Selection.Hide();
}

// Starts the outro and leaves the rest to Update, which clears the deactivating flag when the clip
// has stopped, or on its next call if the button is already hidden.
void cInGamePlaneButton::Deactivate() {
    if (!IsFlagSet(GUI::ComponentFlag_Active))
        return;
    m_TouchNode.Deactivate();
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (m_AnimState != Anim_Hidden) {
        if (anim != nullptr && m_ClipIn >= 0 && m_ClipOut >= 0)
            anim->InvertClip(m_ClipIn, m_ClipOut);
        m_AnimState = Anim_Out;
    }
    // Given up right away instead of after the outro, so the leaving button no longer claims its
    // place.
    controller.removeTouchBlankArea(m_ID);
    m_Flags = (m_Flags & ~uint32_t(GUI::ComponentFlag_Active)) | GUI::ComponentFlag_Deactivating;
}

// The immediate way out, with no outro: flags, touch, node and blank area are all reset in this
// call.
void cInGamePlaneButton::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    m_TouchNode.Deactivate();
    if (m_NodeOwner.IsVisible()) {
        cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
        if (anim != nullptr && m_ClipOut >= 0) {
            anim->ActivateClipReverted(m_ClipOut);
            anim->m_Playing = false;
        }
        m_NodeOwner.Hide();
    }
    EndPress();
    m_AnimState = Anim_Hidden;
    controller.removeTouchBlankArea(m_ID);
}

// ---- on-screen stick -----------------------------------------------------------------------

void cInGameStickComponent::SetupNodes() {
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_NodeOwner.m_Movie;
    m_Size.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Size")));
    m_Stick.Set(movie, m_NodeOwner.FindNodeByName(Qo::PureString("Stick")));
    cOnScreenStickBaseComponent::SetupNodes();
}

void cInGameStickComponent::Activate() {
    cOnScreenStickBaseComponent::Activate();
    const cGUIQORectangleAreaNode* area = m_AreaNode.IsValid() ? m_AreaNode.AsArea() : nullptr;
    const cGUIQORectangleAreaNode* size = m_Size.IsValid() ? m_Size.AsArea() : nullptr;
    // Measured after the base class has activated and before the knob is placed, since its travel
    // depends on both widths. A missing node counts as 0.
    m_AreaHalfWidth = area != nullptr ? area->GetWidth() / 2.0f : 0.0f;
    m_SizeHalfWidth = size != nullptr ? size->GetWidth() / 2.0f : 0.0f;
    m_OuterRadius = m_AreaHalfWidth;
    m_KnobRadius = m_SizeHalfWidth;
    MoveStickToPosition();
    RegisterBlankArea();
    m_TouchID = -1;
}

void cInGameStickComponent::Update(float dt) {
    cOnScreenStickBaseComponent::Update(dt);
    // Registered anew each frame, so the blank area follows a moved node or a changed display
    // size.
    RegisterBlankArea();
}

void cInGameStickComponent::RegisterBlankArea() {
    float x0, x1, y0, y1;
    if (InGameBlankArea(m_AreaNode, x0, x1, y0, y1))
        controller.addTouchBlankArea(m_ID, x0, x1, y0, y1);
}

void cInGameStickComponent::ReleaseTouch() {
    if (m_TouchID != -1)
        controller.releaseTouch(m_TouchID);
    m_TouchID = -1;
}

void cInGameStickComponent::StartEmulation() {
    // The id is taken over from the touch node and kept, so ReleaseTouch frees the same touch that
    // is locked here.
    m_TouchID = m_TouchNode.m_TouchID;
    if (m_TouchID != -1)
        controller.lockTouch(m_TouchID);
    cOnScreenStickBaseComponent::StartEmulation();
}

void cInGameStickComponent::FinishEmulation() {
    cOnScreenStickBaseComponent::FinishEmulation();
    ReleaseTouch();
}

void cInGameStickComponent::Deactivated() {
    cOnScreenStickBaseComponent::Deactivated();
    controller.removeTouchBlankArea(m_ID);
    // Covers a stick that is shut down in the middle of a touch, without FinishEmulation having
    // run.
    ReleaseTouch();
}

void cInGameStickComponent::MoveStickToPosition() {
    Qo::Fp::Transformable* stick = m_Stick.IsValid() ? m_Stick.AsSpace() : nullptr;
    if (stick == nullptr)
        return;
    // Subtracting the knob's half width keeps its edge inside the area at full deflection: with
    // half widths 100 and 30 the travel is 70, and a position of 0.5 moves it by 35.
    const float travel = m_AreaHalfWidth - m_SizeHalfWidth;
    stick->local.m[12] = travel * m_KnobPos.x;
    stick->local.m[13] = travel * m_KnobPos.y;
    // The local matrix was written directly, so the node has to be told that its transform
    // changed.
    stick->setDirty_(Qo::Fp::Space::dirtyTransform);
}

void cInGameStickComponent::OnStickPositionChanged() {
    MoveStickToPosition();
    Controller::Node* node = InGameTable::Node(controller.activeIndex == 1);
    node->x0 = m_OutputPos.x;
    // A y of 0 or less leaves the stick's y as it was.
    if (m_OutputPos.y > 0.0f)
        node->y0 = -m_OutputPos.y;
}
