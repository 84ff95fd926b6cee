/*
 * Turns the touches, acceleration and pad state gathered elsewhere into one snapshot per process
 * call, and keeps the preceding snapshot for comparison. Touches come from the list that the
 * current GlView publishes through eaglTouches.
 */
#include "Qo/Gamepad.h"

#include "Qo/GlView.h"

#include <cstring>

namespace Qo {

Gamepad gamepads[1];

void Gamepad::initialize(const GamepadConfig& config) {
    gamepads[0].config = config;
    gamepads[0].connected = 1;
}

void Gamepad::processAll(float dt, int orientation) {
    gamepads[0].process(dt, orientation);
}

void Gamepad::process(float dt, int orientation) {
    // The old state must be saved before it is cleared. Only touchCount touches are copied, so
    // entries beyond previousTouchCount are stale.
    previousButtons = buttons;
    std::memcpy(previousAnalog, analog, sizeof analog);
    std::memcpy(previousTouches, touches, sizeof(Touch) * size_t(touchCount));
    previousTouchCount = touchCount;
    buttons = 0;
    std::memset(analog, 0, sizeof analog);
    frameByte = 0;
    frameWords[0] = frameWords[1] = 0;
    touchCount = 0;

    if (eaglTouches) {
        const DynamicArray<EAGLTouch>& list = *eaglTouches;
        for (int i = 0; i < list.getCount() && touchCount < kMaxTouches; ++i)
            touches[touchCount++] = Touch{list[i].id, 2, list[i].x, list[i].y, 1.0f};
    }
    // Turns the raw axes by a quarter: (0.1, 0.9, 0) becomes (0.9, -0.1, 0).
    acceleration[0] = eaglAcceleration[1];
    acceleration[1] = -eaglAcceleration[0];
    acceleration[2] = eaglAcceleration[2];
    if (padSource)
        padSource->read(buttons, analog);
    // Pulses are merged after the pad is read and last for one call.
    buttons |= pulseButtons;
    pulseButtons = 0;

    // With a hold time of 0.5 and steps of 0.2, a new orientation becomes stable on the third call
    // after the change.
    if (orientation == currentOrientation) {
        orientationElapsed += dt;
        if (orientationElapsed > orientationHoldTime)
            stableOrientation = orientation;
    } else {
        orientationElapsed = 0;
        currentOrientation = orientation;
    }
}

const Gamepad::Touch* Gamepad::findPreviousTouch(int id) const {
    for (int i = 0; i < previousTouchCount; ++i)
        if (previousTouches[i].id == id)
            return &previousTouches[i];
    return nullptr;
}

const Gamepad::Touch* Gamepad::findTouch(int id) const {
    for (int i = 0; i < touchCount; ++i)
        if (touches[i].id == id)
            return &touches[i];
    return nullptr;
}

} // namespace Qo
