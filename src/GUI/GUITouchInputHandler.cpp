/*
 * Tracks at most one touch per handler and passes touches and gestures to a list of handlers.
 * Touch events set m_Over, and Update clears it again, so a tracked touch has to be reported over
 * its handler between two Updates or it counts as gone. Registration order decides which handler
 * gets a touch first.
 */
#include "GUI/GUITouchInputHandler.h"

namespace GUI {

tAbstractClassRTI cGUITouchInputHandler::s_ClassRTI(Qo::PureString("cGUITouchInputHandler"));

void cGUITouchInputHandler::Activate() {
    InvalidateTouch();
    m_Active = true;
}

void cGUITouchInputHandler::Deactivate() {
    InvalidateTouch();
    m_Active = false;
}

void cGUITouchInputHandler::Update(float) {
    if (m_TrackedTouch != TouchId_None && !m_Over) {
        // The id is cleared only after the call, so an override can still read m_TrackedTouch.
        OnTouchLeave(m_TrackedTouch);
        m_TrackedTouch = TouchId_None;
    }
    m_Over = false;
}

bool cGUITouchInputHandler::Capture(sTouchEventData& event) {
    if (!CheckTouch(event))
        return false;
    // The pending placeholder gets its leave call before the real id replaces it, which keeps
    // enter and leave calls paired for the target. A miss returns earlier and leaves the
    // placeholder in place.
    if (m_TrackedTouch == TouchId_Pending)
        OnTouchLeave(TouchId_Pending);
    m_Over = true;
    m_TrackedTouch = event.id;
    OnTouchEnter(event.id);
    return true;
}

bool cGUITouchInputHandler::OnTouchEvent(sTouchEventData& event) {
    const bool free = m_TrackedTouch == TouchId_None || m_TrackedTouch == TouchId_Pending;
    switch (event.type) {
    case TouchType_Down:
    case TouchType_Move:
        if (free)
            return Capture(event);
        if (event.id == m_TrackedTouch && CheckTouch(event)) {
            m_Over = true;
            return true;
        }
        // A tracked touch that moved off is refused here but not released; Update does that if it
        // has not come back by then.
        return false;
    case TouchType_Up:
        // There is no hit test on a lift, so the tracked touch is let go wherever the finger ends.
        if (event.id != m_TrackedTouch)
            return false;
        OnTouchLeave(event.id);
        InvalidateTouch();
        return true;
    case TouchType_Check:
        // Unlike a down or move, a check does not replace a pending touch.
        if (m_TrackedTouch == TouchId_None)
            return Capture(event);
        if (event.id == m_TrackedTouch && CheckTouch(event)) {
            m_Over = true;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Forgets the touch without calling OnTouchLeave; callers that need the notification make it
// first, as the lift case does.
void cGUITouchInputHandler::InvalidateTouch() {
    m_TrackedTouch = TouchId_None;
    m_Over = false;
}

void cGUITouchInputHandler::AddTo(cGUITouchHandler* list) {
    if (list)
        list->AddEventHandler(this);
}

bool cGUITouchInputHandler::IsTouchOver(int touchId) const {
    if (touchId == TouchId_None)
        return m_TrackedTouch != TouchId_None;
    return m_TrackedTouch == touchId;
}

void cGUITouchHandler::Update(float dt) {
    for (int i = 0; i < m_Handlers.getCount(); ++i)
        if (m_Handlers[i]->m_Active)
            m_Handlers[i]->Update(dt);
}

bool cGUITouchHandler::OnTouch(sTouchEventData& event) {
    const bool primary = (event.flags & TouchFlag_Secondary) == 0;
    for (int i = 0; i < m_Handlers.getCount(); ++i) {
        cGUITouchInputHandler* handler = m_Handlers[i];
        // A refused touch goes on to the next handler, so a second finger can reach another one.
        if (handler->m_Active && (primary || handler->HandleMultiTouch()) && handler->OnTouchEvent(event))
            return true;
    }
    return false;
}

void cGUITouchHandler::OnGesture(sGestureData& gesture) {
    for (int i = 0; i < m_Handlers.getCount(); ++i) {
        cGUITouchInputHandler* handler = m_Handlers[i];
        // The flag is read again for each handler, so consuming the gesture midway hides it from
        // later single-touch handlers.
        if (handler->m_Active && (handler->HandleMultiTouch() || (gesture.flags & GestureFlag_Consumed) == 0))
            handler->OnGesture(gesture);
    }
}

} // namespace GUI
