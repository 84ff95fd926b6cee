#pragma once

// The GUI input: once per frame it reads pad 0 and the touch list of the engine, turns them
// into button, touch and gesture events and delivers them to the active layers. Button and
// touch events go from the highest-priority layer down until one consumes them; gestures go
// to every input-handling layer; a touch and its gesture may be claimed by one touch input
// handler (its owner), which then gets them alone.

#include "GUI/GUIEvents.h"
#include "GUI/GUILayer.h"
#include "Qo/Array.h"
#include "Qo/Gamepad.h"
#include "Qo/SharedPointer.h"

#include <cstdint>

namespace Qo::Fp {
class Camera;
}

namespace GUI {

class cGUIKeyboardEventDispatcher;
class cGUITouchInputHandler;

typedef Qo::DynamicArray<Qo::SharedPointer<cGUILayer>> tGUILayerList;

// Distances in display fractions, set by cGUIInput::Initialize from the display height.
extern float gScrollStartTreshold;
extern float gScrollTreshold;
extern float gFlickStartTreshold;
extern float gFlickTreshold;

// Touches and the gestures built from them.
class cPSP2TouchHandler {
public:
    struct sTouchInfo {
        Qo::Gamepad::Touch touch; // as the engine reported it when it went down
        bool seen = false;
        bool primary = false;
        cGUITouchInputHandler* owner = nullptr;
    };
    enum { State_Undecided = -1, State_Scrolling = 2, State_Flicking = 5 };
    enum {
        Kind_None = -1,
        Kind_Scroll = 2,
        Kind_HorizontalScroll = 3,
        Kind_VerticalScroll = 4,
        Kind_Flick = 5,
        Kind_HorizontalFlick = 6,
        Kind_VerticalFlick = 7,
    };
    struct sGestureInfo {
        int32_t id = 0;
        int32_t state = State_Undecided;
        int16_t kind = Kind_None;
        float lastX = 0, lastY = 0;
        float dx = 0, dy = 0;
        float startX = 0, startY = 0;
        float startTime = 0; // milliseconds of uptime
        cGUITouchInputHandler* owner = nullptr;
    };

    void Reset();
    void Update(float dt, const tGUILayerList& layers);
    // The handler owns the touch and its gesture when both exist and neither has an owner.
    bool SetTouchInputOwner(int touchId, cGUITouchInputHandler* handler);
    void RemoveTouchInputOwner(cGUITouchInputHandler* handler);

    Qo::DynamicArray<sTouchInfo> m_Touches;
    Qo::DynamicArray<sGestureInfo> m_Gestures;
    int32_t m_Orientation = 0;

private:
    void SendTouchEvent(const sTouchInfo& info, int type, float x, float y);
    bool HandleEvent(sTouchEventData& event) const;
    void OnGestureStart(const Qo::Gamepad::Touch& touch);
    void UpdateGesture(sGestureInfo& gesture, float x, float y);
    void UpdateScrollGesture(sGestureInfo& gesture, float x, float y);
    void UpdateFlickGesture(sGestureInfo& gesture, float x, float y);
    void OnGestureEnd(int index);
    // The consumed bit after delivery.
    bool SendGestureEvent(const sGestureInfo& gesture, int kind, uint32_t flags);
    bool SendAxisReport(sGestureInfo& gesture, float dx, float dy, int undecided, float ratio,
                        float threshold);
    int FindGesture(int id) const;

    const tGUILayerList* m_Layers = nullptr;
    int32_t m_Width = 0, m_Height = 0;
};

class cGUIInput {
public:
    enum { MaxButtons = 32, PadRows = 16 };

    cGUIInput();
    // Thresholds from the host's display height, pad table and state anew.
    void Initialize();
    void Update(float dt, int orientation, const tGUILayerList& layers);
    bool SetTouchInputOwner(int touchId, cGUITouchInputHandler* handler) {
        return m_TouchHandler.SetTouchInputOwner(touchId, handler);
    }
    void RemoveTouchInputOwner(cGUITouchInputHandler* handler) {
        m_TouchHandler.RemoveTouchInputOwner(handler);
    }
    // 0 selects pad 0, anything else any pad (which is pad 0 here too).
    void SetControllerDeviceIndex(int index) { m_PadSelector = index == 0 ? 0 : -1; }
    // Fill the ray of an event from its pixel point through the camera.
    static void ConvertTouchTo(sTouchEventData& event, const Qo::Fp::Camera& camera, int width, int height);
    static void ConvertTouchTo(sGestureData& gesture, const Qo::Fp::Camera& camera, int width, int height);
    // One button event from the top layer down to the first that consumes it.
    void HandleEvent(sButtonEventData& event, const tGUILayerList& layers) const;

    float m_Clock = 0;
    uint32_t m_PreviousButtons = 0;
    uint32_t m_HeldButtons = 0;
    float m_NextRepeatTime[MaxButtons] = {};
    float m_RepeatInterval[MaxButtons] = {};
    uint32_t m_PadMasks[MaxButtons] = {};
    int32_t m_PadCodes[MaxButtons] = {};
    int m_PadCount = 0;
    cPSP2TouchHandler m_TouchHandler;
    int32_t m_PadSelector = -1;
    bool m_FaceButtonsSwitched = false;
    // The host's key-event root, asked for once and kept; the input itself does not use it.
    cGUIKeyboardEventDispatcher* m_KeyRoot = nullptr;
    bool m_KeyRootQueried = false;

private:
    void ProcessPad(const tGUILayerList& layers);
};

} // namespace GUI
