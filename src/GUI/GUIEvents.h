#pragma once

// The GUI's three event records: a pad button event, a touch event and a gesture event.

#include "GUI/GUICodes.h"
#include "Qo/Math.h"

#include <cstdint>

namespace GUI {

struct sButtonEventData {
    uint16_t flags = 0; // ButtonFlag_*: 0 press, bit 1 repeat, bit 2 held
    uint16_t pad = 0;
    int32_t button = 0; // eButtonCode
};

struct sTouchEventData {
    uint16_t flags = 0; // TouchFlag_*
    int32_t id = 0;
    int32_t type = 0; // TouchType_*
    int32_t x = 0, y = 0;
    Qo::Point3_float rayOrigin;
    Qo::Vector3_float rayDirection; // far point minus near point, not normalised
};

struct sGestureData {
    int32_t id = 0;
    int32_t kind = 0;     // eGestureKind
    uint32_t flags = 0;   // GestureFlag_*
    int32_t x = 0, y = 0; // the gesture's last recorded point, in pixels
    float dx = 0, dy = 0; // the last movement in display fractions: previous minus new point
    Qo::Point3_float rayOrigin;
    Qo::Vector3_float rayDirection;
};

} // namespace GUI
