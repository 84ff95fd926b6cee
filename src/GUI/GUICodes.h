#pragma once

// The GUI's input codes in one place: button codes, the flags of button, touch and gesture
// events, touch types and gesture kinds. Values are fixed: screens, components and the
// game's handlers test them directly.

#include <cstdint>

namespace GUI {

// GUI button codes (sButtonEventData::button).
enum eButtonCode {
    Button_Confirm = 0, // first face button (second one with the host's face-button switch)
    Button_Cancel = 1,
    Button_Face2 = 2,
    Button_Face3 = 3,
    Button_Down = 4,
    Button_Right = 5,
    Button_Left = 6,
    Button_Up = 7,
    Button_NextFocus = 8, // the key-event dispatchers' focus step; no pad input produces it
    Button_Pad11 = 11,
    Button_Pad12 = 12,
    Button_Pad14 = 14,
    Button_Pad15 = 15,
    Button_Stick2Left = 28,
    Button_Stick2Right = 29,
    Button_Stick2Up = 30,
    Button_Stick2Down = 31,
    Button_CodeCount = 32,
};

// sButtonEventData::flags: a fresh press is 0; receivers test the bits.
enum {
    ButtonFlag_Press = 0,
    ButtonFlag_Repeat = 1,
    ButtonFlag_Held = 2,
};

// sTouchEventData::flags.
enum {
    TouchFlag_Ray = 1,       // the ray fields are filled
    TouchFlag_Secondary = 2, // another touch was primary when this one began
};

// sTouchEventData::type; handlers also take TouchType_Check (hit test of a tracked touch).
enum {
    TouchType_Down = 0,
    TouchType_Up = 1,
    TouchType_Move = 2,
    TouchType_Check = 3,
};

// Tracked touch ids of touch input handlers: none, and a pending one treated like none.
enum {
    TouchId_None = -1,
    TouchId_Pending = -2,
};

// sGestureData::flags.
enum {
    GestureFlag_Ray = 1,
    GestureFlag_Consumed = 2, // a receiver acted on the gesture
    GestureFlag_Last = 4,     // the last event of the gesture
};

// sGestureData::kind.
enum eGestureKind {
    Gesture_Start = 0,
    Gesture_Tap = 1,
    Gesture_Move = 2,
    Gesture_Horizontal = 3,
    Gesture_Vertical = 4,
    Gesture_FlickEnd = 5, // a flick whose direction was never decided
    Gesture_HorizontalFlickEnd = 6,
    Gesture_VerticalFlickEnd = 7,
    Gesture_WheelStep = 8, // a wheel step of the pointer (touch id -2); the vertical delta counts the steps
    Gesture_ScrollEnd = 9,
    Gesture_Still = 10, // moved less than the scroll threshold since the last point
};

// Component events (kind, id) as the components raise them; the group and the screen pass
// them on without reading them.
enum eComponentEvent {
    ComponentEvent_Clicked = 0,          // clicked or chosen
    ComponentEvent_FocusGained = 1,      // got the pad focus
    ComponentEvent_FocusLost = 2,        // lost the pad focus
    ComponentEvent_SelectionChanged = 3, // the selection or the visible range changed
    ComponentEvent_ValueSet = 4,         // a value or selection was set
    ComponentEvent_SlideFinished = 5,    // a slide ended: pad button released, drag or wheel steps over
    ComponentEvent_GameFirst = 1001,     // kinds above 1000 belong to the game's components
};

// cGUIComponent::m_Flags bits of the base; derived classes use higher bits.
enum : uint32_t {
    ComponentFlag_Active = 0x1,       // kept by the derived classes; the group only reads it
    ComponentFlag_AutoActivate = 0x2, // activated with the group
    ComponentFlag_Deactivating = 0x4, // still animating out; kept by the derived classes
    ComponentFlag_FollowsMovie = 0x8, // follows movie changes
};

// Pad bits of the engine's button word that the GUI reads (pad 0).
enum : uint32_t {
    PadBit_Face0 = 0x1,
    PadBit_Face1 = 0x2,
    PadBit_Face2 = 0x4,
    PadBit_Face3 = 0x8,
    PadBit_Down = 0x10,
    PadBit_Right = 0x20,
    PadBit_Left = 0x40,
    PadBit_Up = 0x80,
    PadBit_Start = 0x400,
    PadBit_11 = 0x800,
    PadBit_12 = 0x1000,
    PadBit_14 = 0x2000,
    PadBit_15 = 0x4000,
    PadBit_Stick2Left = 0x10000000,
    PadBit_Stick2Right = 0x20000000,
    PadBit_Stick2Up = 0x40000000,
    PadBit_Stick2Down = 0x80000000,
    PadBits_Stick2 = 0xF0000000,
};

} // namespace GUI
