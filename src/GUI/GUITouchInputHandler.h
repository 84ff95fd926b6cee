#pragma once

// Touch input handlers (the base of everything that reacts to touches: touch areas, buttons,
// touchable components) and the per-screen list that offers touches and gestures to them.

#include "GUI/GUIEvents.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Array.h"

namespace GUI {

class cGUITouchHandler;

class cGUITouchInputHandler {
public:
    static tAbstractClassRTI s_ClassRTI;

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUITouchInputHandler() {}
    virtual void Activate();
    virtual void Deactivate();
    // A tracked touch not reported over the handler since the last Update has left it.
    virtual void Update(float dt);
    // Captures a touch that hits, follows the tracked one, lets it go when it lifts.
    virtual bool OnTouchEvent(sTouchEventData& event);
    virtual void InvalidateTouch();
    virtual void OnTouchEnter(int touchId) = 0;
    virtual void OnTouchLeave(int touchId) = 0;
    virtual void OnGesture(sGestureData& gesture) = 0;
    // Does the touch hit this handler.
    virtual bool CheckTouch(const sTouchEventData& event) const = 0;
    // False: only primary touches and unconsumed gestures reach the handler.
    virtual bool HandleMultiTouch() const { return false; }
    virtual void AddTo(cGUITouchHandler* list);

    // With -1: whether any touch is tracked; otherwise whether that touch is the tracked one.
    bool IsTouchOver(int touchId) const;

    int m_TrackedTouch = TouchId_None;
    bool m_Over = false;
    bool m_Active = false;

private:
    bool Capture(sTouchEventData& event);
};

// The touch input handlers of one screen or layer, in registration order (not owned).
class cGUITouchHandler {
public:
    void AddEventHandler(cGUITouchInputHandler* handler) { m_Handlers.add(handler); }
    void Update(float dt);
    // The first active handler that takes the touch ends the search.
    bool OnTouch(sTouchEventData& event);
    // Every active handler that may see the gesture gets it.
    void OnGesture(sGestureData& gesture);

    Qo::DynamicArray<cGUITouchInputHandler*> m_Handlers;
};

} // namespace GUI
