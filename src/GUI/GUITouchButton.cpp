/*
 * Turns tracked touches and gestures into clicks on a target the button does not own. The base
 * handler tracks the touch through each class's CheckTouch, and OnGesture and Update act on that
 * state, so a gesture counts only while its touch is still tracked. A tap therefore has to arrive
 * before the lift event, which clears the tracking. The variants differ in what the event's ray is
 * tested against: a movie node's child or a node of a 3-D scene.
 */
#include "GUI/GUITouchButton.h"

#include "GUI/GameGUIQOAnim.h"
#include "Qo/Animation.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

namespace {

constexpr float firstRepeat = 0.5f;
constexpr float repeatFactor = 0.6f;
constexpr float shortestRepeat = 0.08f;

// A segment parameter lies in [0, 1] and a miss is reported as 2, so 1.5 separates the two without
// depending on rounding near 1.
bool Hits(float t) {
    return t < 1.5f;
}

} // namespace

// ---- cGUIBasicTouchButton ----------------------------------------------------------------------

void cGUIBasicTouchButton::Click() {
    if (m_Target != nullptr)
        m_Target->OnClick(m_ButtonID);
}

bool cGUIBasicTouchButton::OnTouchEvent(GUI::sTouchEventData& event) {
    // While the target is disabled m_Over is no longer refreshed, so a touch already held is
    // dropped by Update and its repeat ends.
    if (m_Target == nullptr || !m_Target->IsEnabled())
        return false;
    return GUI::cGUITouchInputHandler::OnTouchEvent(event);
}

void cGUIBasicTouchButton::InvalidateTouch() {
    GUI::cGUITouchInputHandler::InvalidateTouch();
    // Without this a button deactivated under the finger would go on repeating once active again.
    m_Held = false;
}

void cGUIBasicTouchButton::OnTouchEnter(int touchId) {
    if (m_Target != nullptr)
        m_Target->OnTouchOver(m_ButtonID, touchId);
}

void cGUIBasicTouchButton::OnTouchLeave(int touchId) {
    if (m_Target != nullptr)
        m_Target->OnTouchLeave(m_ButtonID, touchId);
    m_Held = false;
}

void cGUIBasicTouchButton::OnGesture(GUI::sGestureData& gesture) {
    if (gesture.id != m_TrackedTouch)
        return;
    if (!m_ClickOnRelease) {
        // m_Held keeps a second start gesture of the same hold from clicking again.
        if (!m_Held && gesture.kind == GUI::Gesture_Start) {
            m_RepeatCountdown = firstRepeat;
            m_RepeatInterval = firstRepeat;
            Click();
            m_Held = true;
        }
        return;
    }
    // A tap, or a scroll that ended on the button; a flick's end never clicks.
    if ((gesture.flags & GUI::GestureFlag_Consumed) == 0 &&
        (gesture.kind == GUI::Gesture_Tap || gesture.kind == GUI::Gesture_ScrollEnd)) {
        // The gesture is passed on by reference, so marking it keeps single-touch handlers later
        // in the list from reacting to it too.
        gesture.flags |= GUI::GestureFlag_Consumed;
        Click();
    }
}

void cGUIBasicTouchButton::Update(float dt) {
    if (!m_Active)
        return;
    // Runs first because it may call OnTouchLeave, which clears m_Held; a finger that has slid off
    // gets no further click.
    GUI::cGUITouchInputHandler::Update(dt);
    if (!m_Held || m_ClickOnRelease)
        return;
    m_RepeatCountdown -= dt;
    if (m_RepeatCountdown <= 0.0f) {
        // The overshoot of the frame is not carried into the next gap.
        m_RepeatCountdown = m_RepeatInterval;
        // The interval shrinks after it has been used, so 0.5 s passes twice: the gaps run 0.5,
        // 0.5, 0.3, 0.18, 0.108, then 0.08.
        m_RepeatInterval = std::fmax(m_RepeatInterval * repeatFactor, shortestRepeat);
        Click();
    }
}

// ---- cGUITouchButton ---------------------------------------------------------------------------

cGUITouchButton::cGUITouchButton(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, int buttonId,
                                 bool clickOnRelease)
    : cGUIBasicTouchButton(buttonId, clickOnRelease) {
    SetupNode(movie, node);
}

void cGUITouchButton::SetupNode(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node) {
    m_Node.Set(movie, node);
    // The lookup goes through m_Node, which must be bound first.
    m_Area.Set(movie, m_Node.GetNodeByName(Qo::PureString("Area")));
}

bool cGUITouchButton::CheckTouch(const GUI::sTouchEventData& event) const {
    return m_Area.IsValid() && Hits(m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection));
}

// ---- cGUIAnimatedTouchButton -------------------------------------------------------------------

void cGUIAnimatedTouchButton::Activate() {
    cGUITouchButton::Activate();
    if (!m_Anim.IsValid())
        return;
    cGameGUIQOAnim* anim = m_Anim.AsAnim();
    if (anim != nullptr && anim->IsInitialized())
        anim->m_Iterator.setToAndApply(0.0f);
}

void cGUIAnimatedTouchButton::Flash() {
    if (!m_Anim.IsValid())
        return;
    cGameGUIQOAnim* anim = m_Anim.AsAnim();
    if (anim == nullptr || !anim->IsInitialized())
        return;
    const int clip = anim->m_Animation->findClipIndexByName(Qo::PureString("hit"));
    if (clip < 0)
        return;
    // ActivateClip rewinds to the clip's start but does not start it, hence the flag below; a
    // flash during a flash restarts.
    anim->ActivateClip(clip);
    anim->m_Playing = true;
}

// ---- cGUIQOSpaceTouchButton --------------------------------------------------------------------

bool cGUIQOSpaceTouchButton::CheckTouch(const GUI::sTouchEventData& event) const {
    if (m_Space == nullptr)
        return false;
    // Rectangles are tested before the renderable check, so one without a renderable can still be
    // touched.
    if (const auto* rectangle = dynamic_cast<const Qo::Fp::Transformable_MaxRectangle*>(m_Space))
        return Hits(rectangle->intersectSegmentMin(event.rayOrigin, event.rayDirection));
    if (!m_Space->renderable)
        return false;
    const Qo::Fp::RenderableSurface* hit = nullptr;
    return Hits(m_Space->renderable->intersectSegmentMin(*m_Space, event.rayOrigin, event.rayDirection, hit));
}
