/*
 * Turns the pad and touch state of each frame into button, touch and gesture events for the GUI
 * layers. Initialize loads the pad table and scales the gesture thresholds to the display; Update
 * then advances the clock, sends the pad events and lets the touch handler compare the current
 * touches with those it tracks. Each touch has a gesture beside it that starts undecided and
 * becomes a scroll or a flick by its movement. Events go to the layers from the last in the list
 * to the first, unless a handler has claimed the touch.
 */
#include "GUI/GUIInput.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUITouchInputHandler.h"
#include "Qo/Camera.h"
#include "Qo/Time.h"

#include <cmath>

namespace GUI {

// Distances in display fractions, at their full-size values until Initialize scales them.
float gScrollStartTreshold = 0.001f;
float gScrollTreshold = 0.001f;
float gFlickStartTreshold = 0.007f;
float gFlickTreshold = 0.001f;

namespace {

// The pad table: the order of the rows is the order of a frame's button events.
struct PadRow {
    uint32_t mask;
    int32_t code;
};
// The two face buttons must stay in rows 0 and 1, because Initialize swaps their codes by index.
const PadRow padRows[cGUIInput::PadRows] = {
    {PadBit_Face0, Button_Confirm},
    {PadBit_Face1, Button_Cancel},
    {PadBit_Face2, Button_Face2},
    {PadBit_Face3, Button_Face3},
    {PadBit_Up, Button_Up},
    {PadBit_Down, Button_Down},
    {PadBit_Left, Button_Left},
    {PadBit_Right, Button_Right},
    {PadBit_14, Button_Pad14},
    {PadBit_15, Button_Pad15},
    {PadBit_12, Button_Pad12},
    {PadBit_11, Button_Pad11},
    {PadBit_Stick2Left, Button_Stick2Left},
    {PadBit_Stick2Right, Button_Stick2Right},
    {PadBit_Stick2Up, Button_Stick2Up},
    {PadBit_Stick2Down, Button_Stick2Down},
};

constexpr float stickThreshold = 0.8f;
// A held button repeats 0.5 after the press, then at intervals of 0.3, 0.18 and 0.108; the next
// product, 0.0648, is raised to 0.08, where the interval stays. The unit is that of the dt passed
// to Update.
constexpr float firstRepeat = 0.5f;
constexpr float repeatFactor = 0.6f;
constexpr float shortestRepeat = 0.08f;
// Milliseconds after which a flick turns into a scroll.
constexpr float flickTime = 1000.0f;

cGUIParamHolder* host() {
    return gGUI.m_Host;
}

float uptimeMilliseconds() {
    // Computed in double so that only the final result is rounded to float.
    Qo::BigTime now;
    now.setToUptime();
    return float(double(now.value) * 1000.0 / double(Qo::bigTimeUnitsPerSecond));
}

} // namespace

// ---- buttons ----

cGUIInput::cGUIInput() {}

void cGUIInput::Initialize() {
    cGUIParamHolder* h = host();
    const int height = h ? h->GetDisplayHeight() : 0;
    // Smaller displays need larger distances in display fractions; a display without a
    // height takes the full-size values.
    const float ratio = height > 0 ? 768.0f / float(height) : 1.0f;
    // A height of 768 or more gives 1. A height of 384 gives a ratio of 2 and a scale of 11, which
    // raises the flick start distance from 0.007 to 0.077.
    const float s = (std::fmax(ratio, 1.0f) - 1.0f) * 10.0f + 1.0f;
    gScrollStartTreshold = 0.001f * s;
    gScrollTreshold = 0.001f * s;
    gFlickStartTreshold = 0.007f * s;
    gFlickTreshold = 0.001f * s;

    m_PadSelector = -1;
    m_Clock = 0;
    m_TouchHandler.Reset();
    m_TouchHandler.m_Orientation = h ? h->GetOrientation() : 0;
    // Asked for once only. Without a host the flag stays false, so a later Initialize with a host
    // still gets the root.
    if (!m_KeyRootQueried && h) {
        m_KeyRoot = h->GetKeyEventHandlersRoot();
        m_KeyRootQueried = true;
    }
    // With no previous buttons, one that is still down counts as a fresh press at the next update.
    m_PreviousButtons = 0;
    m_HeldButtons = 0;
    for (int i = 0; i < MaxButtons; ++i) {
        m_NextRepeatTime[i] = 0;
        m_RepeatInterval[i] = 0;
    }

    m_FaceButtonsSwitched = h && h->IsXOSwitch();
    m_PadCount = PadRows;
    for (int i = 0; i < PadRows; ++i) {
        m_PadMasks[i] = padRows[i].mask;
        m_PadCodes[i] = padRows[i].code;
    }
    // Only the codes change places; the masks and the order of the rows stay.
    if (m_FaceButtonsSwitched) {
        m_PadCodes[0] = Button_Cancel;
        m_PadCodes[1] = Button_Confirm;
    }
}

void cGUIInput::Update(float dt, int, const tGUILayerList& layers) {
    // Advanced first, because the repeat times in ProcessPad are compared with it.
    m_Clock += dt;
    ProcessPad(layers);
    m_TouchHandler.Update(dt, layers);
}

void cGUIInput::ProcessPad(const tGUILayerList& layers) {
    const Qo::Gamepad& pad = Qo::gamepads[0];
    // The engine's top four bits are not buttons here: the second stick owns them.
    uint32_t word = ((pad.buttons | pad.keyButtons) & 0x0FFFFFFFu);
    const float* a = pad.analog;
    const float x1 = a[Qo::Gamepad::AnalogLeftStickX], y1 = a[Qo::Gamepad::AnalogLeftStickY];
    const float x2 = a[Qo::Gamepad::AnalogRightStickX], y2 = a[Qo::Gamepad::AnalogRightStickY];
    if (x2 < -stickThreshold)
        word |= PadBit_Stick2Left;
    if (x2 > stickThreshold)
        word |= PadBit_Stick2Right;
    if (y2 > stickThreshold)
        word |= PadBit_Stick2Up;
    if (y2 < -stickThreshold)
        word |= PadBit_Stick2Down;
    // The left stick sets the same bits as the direction buttons. Using both for one direction
    // gives a single press, and the release comes only when both have let go.
    if (x1 < -stickThreshold)
        word |= PadBit_Left;
    if (x1 > stickThreshold)
        word |= PadBit_Right;
    if (y1 > stickThreshold)
        word |= PadBit_Up;
    if (y1 < -stickThreshold)
        word |= PadBit_Down;

    // With previous 0x1 and current 0x3, pressed is 0x2, released is 0 and the held set becomes
    // 0x3.
    const uint32_t pressed = word & ~m_PreviousButtons;
    const uint32_t released = m_PreviousButtons & ~word;
    m_HeldButtons = (m_HeldButtons | pressed) & ~released;
    m_PreviousButtons = word;

    for (int row = 0; row < m_PadCount; ++row) {
        const uint32_t mask = m_PadMasks[row];
        const int code = m_PadCodes[row];
        // The code indexes the repeat arrays, so one outside their range is skipped.
        if (code < 0 || code >= MaxButtons)
            continue;
        sButtonEventData event;
        event.pad = 0;
        event.button = code;
        if (pressed & mask) {
            m_NextRepeatTime[code] = m_Clock + firstRepeat;
            m_RepeatInterval[code] = firstRepeat;
            event.flags = ButtonFlag_Press;
            HandleEvent(event, layers);
        } else if (m_HeldButtons & mask) {
            // The frame of the press sends neither a repeat nor a held event. Later frames send a
            // held event each, preceded by a repeat when one is due. The next time counts from the
            // current clock, so a long frame yields one repeat and not several.
            if (m_Clock >= m_NextRepeatTime[code]) {
                m_RepeatInterval[code] = std::fmax(m_RepeatInterval[code] * repeatFactor, shortestRepeat);
                m_NextRepeatTime[code] = m_Clock + m_RepeatInterval[code];
                event.flags = ButtonFlag_Repeat;
                HandleEvent(event, layers);
            }
            // A record of its own, because receivers get the event by reference and may have
            // changed the repeat.
            sButtonEventData held;
            held.flags = ButtonFlag_Held;
            held.pad = 0;
            held.button = code;
            HandleEvent(held, layers);
        }
    }
}

void cGUIInput::HandleEvent(sButtonEventData& event, const tGUILayerList& layers) const {
    // The last layer is asked first, and the first to return true keeps the event from the rest.
    for (int i = layers.getCount() - 1; i >= 0; --i) {
        cGUILayer* layer = layers[i].get();
        if (layer && layer->HandleInput() && layer->OnButtonEvent(event))
            return;
    }
}

// ---- rays ----

namespace {

void rayThrough(const Qo::Fp::Camera& camera, int x, int y, int width, int height, Qo::Point3_float& origin,
                Qo::Vector3_float& direction) {
    const float w = float(width), h = float(height);
    // Maps pixels to the range -1 to 1: x = 0 gives -1, half the width gives 0 and the full width
    // gives 1. The y axis is flipped, so the top row gives 1. Width and height are divisors and
    // must not be zero.
    const float nx = (2.0f / w) * (float(x) - w / 2.0f);
    const float ny = (-2.0f / h) * (float(y) - h / 2.0f);
    origin = camera.unproject(Qo::Point3_float(nx, ny, -1.0f));
    const Qo::Point3_float far = camera.unproject(Qo::Point3_float(nx, ny, 1.0f));
    direction = Qo::Vector3_float(far.x - origin.x, far.y - origin.y, far.z - origin.z);
}

} // namespace

// The event's position must be in pixels of the same width and height that are passed here.
void cGUIInput::ConvertTouchTo(sTouchEventData& event, const Qo::Fp::Camera& camera, int width, int height) {
    rayThrough(camera, event.x, event.y, width, height, event.rayOrigin, event.rayDirection);
    event.flags |= TouchFlag_Ray;
}

void cGUIInput::ConvertTouchTo(sGestureData& gesture, const Qo::Fp::Camera& camera, int width, int height) {
    rayThrough(camera, gesture.x, gesture.y, width, height, gesture.rayOrigin, gesture.rayDirection);
    gesture.flags |= GestureFlag_Ray;
}

// ---- touches ----

void cPSP2TouchHandler::Reset() {
    // Tracked touches are dropped without up or gesture end events. A finger still on the display
    // begins as a new touch at the next update.
    m_Touches.removeAll();
    m_Gestures.removeAll();
}

void cPSP2TouchHandler::Update(float, const tGUILayerList& layers) {
    // Borrowed for the length of this call and cleared at its end; without it, events of unowned
    // touches reach no one.
    m_Layers = &layers;
    cGUIParamHolder* h = host();
    m_Width = h ? h->GetDisplayWidth() : 0;
    m_Height = h ? h->GetDisplayHeight() : 0;
    m_Orientation = h ? h->GetOrientation() : m_Orientation;

    // Decided once, before the frame's new touches join: every touch that begins in a frame
    // without a primary touch is primary.
    bool primaryFree = true;
    for (const sTouchInfo& info : m_Touches)
        if (info.primary)
            primaryFree = false;

    // Touches added below come after this count. They are not marked as seen, so the loop that
    // ends missing touches must stop short of them.
    const int before = m_Touches.getCount();
    const Qo::Gamepad& pad = Qo::gamepads[0];
    for (int t = 0; t < pad.touchCount; ++t) {
        const Qo::Gamepad::Touch& touch = pad.touches[t];
        int found = -1;
        for (int i = 0; i < m_Touches.getCount(); ++i)
            if (m_Touches[i].touch.id == touch.id) {
                found = i;
                break;
            }
        if (found >= 0) {
            m_Touches[found].seen = true;
            SendTouchEvent(m_Touches[found], TouchType_Move, touch.x, touch.y);
            const int g = FindGesture(touch.id);
            if (g >= 0)
                UpdateGesture(m_Gestures[g], touch.x, touch.y);
        } else {
            sTouchInfo& info = m_Touches.add();
            info.touch = touch;
            info.seen = false;
            info.primary = primaryFree;
            info.owner = nullptr;
            // A copy, so that sending does not depend on an array element that handlers could
            // change or remove.
            const sTouchInfo copy = info;
            SendTouchEvent(copy, TouchType_Down, touch.x, touch.y);
            // Follows the down event, so the gesture does not exist yet while that event is being
            // handled.
            OnGestureStart(touch);
        }
    }

    int remaining = before;
    // Ends the touches that the pad no longer reports. The index stays put after a removal because
    // another touch moves into the place: with A lifted and B still down, A is removed at 0, then
    // B is checked at 0 and its mark is cleared for the next frame.
    for (int i = 0; i < remaining;) {
        if (m_Touches[i].seen) {
            m_Touches[i].seen = false;
            ++i;
            continue;
        }
        const sTouchInfo info = m_Touches[i];
        // The gesture ends before the touch does, so receivers get the last gesture event ahead of
        // the up event.
        const int g = FindGesture(info.touch.id);
        if (g >= 0)
            OnGestureEnd(g);
        // The up event is at the position the touch went down at.
        SendTouchEvent(info, TouchType_Up, info.touch.x, info.touch.y);
        // Searched again by id, since the events just sent may have changed the list.
        for (int j = 0; j < m_Touches.getCount(); ++j)
            if (m_Touches[j].touch.id == info.touch.id) {
                m_Touches.removeAt(j);
                break;
            }
        --remaining;
    }
    m_Layers = nullptr;
}

void cPSP2TouchHandler::SendTouchEvent(const sTouchInfo& info, int type, float x, float y) {
    sTouchEventData event;
    event.flags = info.primary ? 0 : TouchFlag_Secondary;
    event.id = info.touch.id;
    event.type = type;
    // Pad positions are display fractions: 0.5 on a width of 960 becomes pixel 480. The cast drops
    // the fraction.
    event.x = int(float(m_Width) * x);
    event.y = int(float(m_Height) * y);
    // An owned touch goes to its owner alone, whatever the owner returns.
    if (info.owner) {
        info.owner->OnTouchEvent(event);
        return;
    }
    HandleEvent(event);
}

bool cPSP2TouchHandler::HandleEvent(sTouchEventData& event) const {
    if (m_Layers == nullptr)
        return false;
    for (int i = m_Layers->getCount() - 1; i >= 0; --i) {
        cGUILayer* layer = (*m_Layers)[i].get();
        if (layer && layer->HandleInput() && layer->OnTouchEvent(event))
            return true;
    }
    return false;
}

int cPSP2TouchHandler::FindGesture(int id) const {
    for (int i = 0; i < m_Gestures.getCount(); ++i)
        if (m_Gestures[i].id == id)
            return i;
    return -1;
}

void cPSP2TouchHandler::OnGestureStart(const Qo::Gamepad::Touch& touch) {
    sGestureInfo& gesture = m_Gestures.add();
    gesture = sGestureInfo();
    gesture.id = touch.id;
    // Both points begin at the touch-down position. The start point serves the scroll or flick
    // decision, the last point the later movement steps.
    gesture.lastX = gesture.startX = touch.x;
    gesture.lastY = gesture.startY = touch.y;
    gesture.startTime = uptimeMilliseconds();
    const sGestureInfo copy = gesture;
    SendGestureEvent(copy, Gesture_Start, 0);
}

void cPSP2TouchHandler::UpdateGesture(sGestureInfo& gesture, float x, float y) {
    switch (gesture.state) {
    case State_Flicking:
        UpdateFlickGesture(gesture, x, y);
        return;
    case State_Scrolling:
        UpdateScrollGesture(gesture, x, y);
        return;
    case State_Undecided: {
        // Measured from the start point and not from the last one, so slow movement adds up until
        // it decides the gesture. At full-size thresholds a distance of 0.0005 stays undecided,
        // 0.003 begins a scroll and 0.01 begins a flick.
        const float dx = x - gesture.startX, dy = y - gesture.startY;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The larger distance is tested first; otherwise the scroll test would catch flicks as
        // well.
        if (d > gFlickStartTreshold) {
            gesture.state = State_Flicking;
            gesture.kind = Kind_Flick;
            // The last point is still the start point, so the first flick report covers the whole
            // movement so far.
            UpdateFlickGesture(gesture, x, y);
        } else if (d > gScrollStartTreshold) {
            gesture.state = State_Scrolling;
            gesture.kind = Kind_Scroll;
            // Moves the reference point to the finger, so the call below sees no movement and
            // reports Gesture_Still. The distance that started the scroll is not reported as
            // movement.
            gesture.lastX = x;
            gesture.lastY = y;
            UpdateScrollGesture(gesture, x, y);
        }
        return;
    }
    default:
        return;
    }
}

// The axis of a scroll or flick: an undecided one takes the axis its movement clearly follows
// (one side over `ratio` times the other) and reports it; a decided one reports movement along
// it past `threshold`. True when a handler consumed the report.
bool cPSP2TouchHandler::SendAxisReport(sGestureInfo& gesture, float dx, float dy, int undecided, float ratio,
                                       float threshold) {
    const int horizontal = undecided == Kind_Scroll ? Kind_HorizontalScroll : Kind_HorizontalFlick;
    const int vertical = undecided == Kind_Scroll ? Kind_VerticalScroll : Kind_VerticalFlick;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    if (gesture.kind == undecided) {
        // The zero test comes before the division. With a ratio of 2, movement of 0.006 by 0.002
        // is horizontal, while 0.003 by 0.002 leaves the axis open and returns false.
        if (dy == 0 || ax / ay > ratio) {
            gesture.kind = int16_t(horizontal);
            return SendGestureEvent(gesture, Gesture_Horizontal, 0);
        }
        if (dx == 0 || ay / ax > ratio) {
            gesture.kind = int16_t(vertical);
            return SendGestureEvent(gesture, Gesture_Vertical, 0);
        }
        return false;
    }
    // Movement at or below the threshold sends nothing here and returns false, and both callers
    // then send Gesture_Move instead. They do the same when a report was sent but not consumed.
    if (gesture.kind == horizontal)
        return ax > threshold && SendGestureEvent(gesture, Gesture_Horizontal, 0);
    if (gesture.kind == vertical)
        return ay > threshold && SendGestureEvent(gesture, Gesture_Vertical, 0);
    return false;
}

void cPSP2TouchHandler::UpdateScrollGesture(sGestureInfo& gesture, float x, float y) {
    const float dx = gesture.lastX - x, dy = gesture.lastY - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The last point is kept for a step this small, so steps add up: at a threshold of 0.001,
    // three steps of 0.0004 in one direction make 0.0012 and are reported as one movement.
    if (d < gScrollTreshold) {
        SendGestureEvent(gesture, Gesture_Still, 0);
        return;
    }
    gesture.lastX = x;
    gesture.lastY = y;
    // Stored before the report, because SendGestureEvent takes the deltas from the gesture. A
    // finger going right from 0.50 to 0.52 gives -0.02.
    gesture.dx = dx;
    gesture.dy = dy;
    // The ratio of 1.01 gives a scroll an axis as soon as one side is slightly longer; only a
    // nearly exact diagonal stays open.
    if (!SendAxisReport(gesture, dx, dy, Kind_Scroll, 1.01f, gScrollTreshold))
        SendGestureEvent(gesture, Gesture_Move, 0);
}

void cPSP2TouchHandler::UpdateFlickGesture(sGestureInfo& gesture, float x, float y) {
    const float dx = gesture.lastX - x, dy = gesture.lastY - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < gScrollTreshold && (gesture.kind == Kind_HorizontalFlick || gesture.kind == Kind_VerticalFlick))
        SendGestureEvent(gesture, Gesture_Still, 0);
    // The time limit is tested only when the finger has moved, so a resting finger stays in the
    // flick state.
    if (d > 1e-10f) {
        if (d < gFlickTreshold || uptimeMilliseconds() - gesture.startTime > flickTime) {
            // A slow flick is a scroll, in the direction it had.
            gesture.state = State_Scrolling;
            gesture.kind = gesture.kind == Kind_VerticalFlick     ? Kind_VerticalScroll
                           : gesture.kind == Kind_HorizontalFlick ? Kind_HorizontalScroll
                                                                  : Kind_Scroll;
            // The last point has not been updated yet, so the scroll code still measures and
            // reports this step.
            UpdateScrollGesture(gesture, x, y);
            return;
        }
        gesture.lastX = x;
        gesture.lastY = y;
        gesture.dx = dx;
        gesture.dy = dy;
    }
    // A flick needs a clearer direction than a scroll: 0.008 by 0.005 is a ratio of 1.6, so the
    // axis stays open and Gesture_Move is sent.
    if (!SendAxisReport(gesture, dx, dy, Kind_Flick, 2.0f, gFlickTreshold))
        SendGestureEvent(gesture, Gesture_Move, 0);
}

void cPSP2TouchHandler::OnGestureEnd(int index) {
    const sGestureInfo gesture = m_Gestures[index];
    // A touch that never moved far enough is a tap. For a flick the stored kind is sent unchanged
    // as the event kind, so the flick constants have to match the flick end values of
    // eGestureKind.
    const int kind = gesture.state == State_Undecided   ? int(Gesture_Tap)
                     : gesture.state == State_Scrolling ? int(Gesture_ScrollEnd)
                                                        : gesture.kind;
    SendGestureEvent(gesture, kind, GestureFlag_Last);
    // Looked up again, because a receiver of the last event may have changed the list and made the
    // index stale.
    const int now = FindGesture(gesture.id);
    if (now >= 0)
        m_Gestures.removeAt(now);
}

bool cPSP2TouchHandler::SendGestureEvent(const sGestureInfo& gesture, int kind, uint32_t flags) {
    sGestureData event;
    event.id = gesture.id;
    event.kind = kind;
    event.flags = flags;
    // The position is the last recorded point, which for Gesture_Still can lie slightly behind the
    // finger.
    event.x = int(float(m_Width) * gesture.lastX);
    event.y = int(float(m_Height) * gesture.lastY);
    event.dx = gesture.dx;
    event.dy = gesture.dy;
    if (gesture.owner) {
        gesture.owner->OnGesture(event);
    } else if (m_Layers) {
        // Unlike touch events, a gesture is not stopped by the layer that acts on it: the
        // remaining layers that handle input get it too and can see the consumed flag.
        for (int i = m_Layers->getCount() - 1; i >= 0; --i) {
            cGUILayer* layer = (*m_Layers)[i].get();
            if (layer && layer->HandleInput())
                layer->OnGestureEvent(event);
        }
    }
    return (event.flags & GestureFlag_Consumed) != 0;
}

bool cPSP2TouchHandler::SetTouchInputOwner(int touchId, cGUITouchInputHandler* handler) {
    int touch = -1;
    for (int i = 0; i < m_Touches.getCount(); ++i)
        if (m_Touches[i].touch.id == touchId)
            touch = i;
    const int gesture = FindGesture(touchId);
    // A claim needs both the touch and its gesture, neither of them owned. During the down event
    // the gesture does not exist yet, so the earliest a claim can succeed is during Gesture_Start.
    if (touch < 0 || gesture < 0 || m_Touches[touch].owner || m_Gestures[gesture].owner)
        return false;
    m_Touches[touch].owner = handler;
    m_Gestures[gesture].owner = handler;
    return true;
}

void cPSP2TouchHandler::RemoveTouchInputOwner(cGUITouchInputHandler* handler) {
    // Tracking goes on without the owner: later events of these touches and gestures go through
    // the layers again, and another handler can claim them.
    for (sTouchInfo& info : m_Touches)
        if (info.owner == handler)
            info.owner = nullptr;
    for (sGestureInfo& gesture : m_Gestures)
        if (gesture.owner == handler)
            gesture.owner = nullptr;
}

} // namespace GUI
