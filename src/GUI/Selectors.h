#pragma once

// Selectors: turn drags, flings and button scrolls into a smoothly moving position over items
// numbered from 1. cAnimatedSelector is the motion model (glide with friction, or a move to a
// target with cruise, acceleration and braking); cAbstractSelector couples it with a touch
// scroller and reports the integer item, the fraction to the next one and whether the item
// changed. Neither is a component: the owner reports changes.

#include "GUI/TouchScroller.h"

#include <cstdint>

class cAnimatedSelector {
public:
    struct sDescriptor {
        float m_CruiseSpeed = 0.0f;    // items/s a move to a target starts with
        float m_MaxSpeed = 0.0f;       // items/s limit while accelerating toward a target
        float m_ButtonImpulse = 0.0f;  // a button scroll adds 30 times this to the speed
        float m_Acceleration = 0.0f;   // items/s^2 above the cruise speed
        float m_Braking = 0.0f;        // items/s^2: braking distance is v^2 / (2 braking)
        float m_Reserved0 = 0.0f;      // kept for the owners, not read here
        float m_GlideFriction = 0.0f;  // per second
        float m_GlideStopSpeed = 0.0f; // items/s: a glide at or below it ends
        int32_t m_Reserved1 = 0;       // kept for the owners, not read here
        bool m_Wrap = false;           // the items form a ring; otherwise [1, range]
    };
    enum { Mode_Idle = 0, Mode_ToTarget = 1, Mode_Glide = 2 };

    cAnimatedSelector() {}

    void Init(const sDescriptor& descriptor) { m_Desc = descriptor; }
    void Process(float dt);
    // The move to m_Target; only an owner that sets the target and Mode_ToTarget starts it.
    void MoveSelection(float dt);
    // One glide step.
    void MoveSelection_Auto(float dt);
    void Stop(bool snapForward);
    // Starts a glide from the position with the speed.
    void SetSelection(float position, float speed);
    void SetRange(int range);
    void Lock() { Stop(true); }
    void Unlock() {}

    sDescriptor m_Desc;
    int32_t m_Range = 0;
    int32_t m_Selection = 1;
    int32_t m_Target = 1;
    float m_Position = 0.0f;
    float m_Speed = 0.0f;
    uint8_t m_Mode = Mode_Idle;
};

class cAbstractSelector {
public:
    struct sDescriptor {
        cAnimatedSelector::sDescriptor m_Selector;
        cTouchScroller::sDescriptor m_Scroller;
        bool m_Vertical = false;
    };
    enum { Mode_IdleLike = 0, Mode_Animating = 1, Mode_Dragging = 2, Mode_Idle = 3 };

    cAbstractSelector() {}

    void Init(const sDescriptor& descriptor);
    // n items across the touch area along the list's axis.
    void SetupTouchScroller(int items);
    void Process(float dt);
    void SetSelection(int selection) { m_Selection = selection; }
    void SetAnimPosition(float position) { m_AnimPosition = position; }
    void SetRange(int range);
    void Stop(bool snap);
    void ForceStop();
    void Lock();
    void Unlock();
    bool IsProcessing() const { return m_Mode != Mode_Idle || m_Changed; }
    bool IsButtonScrollAllowed() const { return m_Mode == Mode_IdleLike || m_Mode == Mode_Idle; }
    bool OnTouchEvent(GUI::sTouchEventData& event) { return m_Scroller.OnTouchEvent(event); }
    void OnTouchEnter(int) { m_TouchOver = true; }
    void OnTouchLeave(int) { m_TouchOver = false; }
    void OnGesture(GUI::sGestureData& gesture);
    void ScrollToNext();
    void ScrollToPrev();

    cAnimatedSelector m_Selector;
    cTouchScroller m_Scroller;
    bool m_Vertical = false;
    int32_t m_Selection = 1;
    float m_AnimPosition = 0.0f;
    bool m_Changed = false;
    int32_t m_Mode = Mode_Idle;
    bool m_TouchOver = false;

private:
    void Report(float position);
    void Impulse(float speedChange);
};
