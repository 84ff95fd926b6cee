#pragma once

// The device's raw input for one frame: the touches of the view, the acceleration, and the
// buttons, analog values and sticks of a game pad. Entry 0 of gamepads is the device itself;
// the device controller maps its state to table actions.

#include <cstdint>

namespace Qo {

struct GamepadConfig {
    uint8_t flags[7] = {1, 0, 0, 0, 0, 0, 0};
};

// Where the pad part of a gamepad comes from (an SDL game controller in the program, a
// script in tests). Called once per frame after the pad state was cleared.
class PadSource {
public:
    virtual ~PadSource() {}
    // Fills held buttons (bit mask) and the analog values (32 entries, cleared).
    virtual void read(uint32_t& buttons, float* analog) = 0;
    // Whether the pad part comes from a game controller (its sticks steer the free view).
    virtual bool isGameController() const { return false; }
};

class Gamepad {
public:
    enum { kMaxTouches = 32, kAnalogCount = 32 };
    // The analog entries the device controller reads.
    enum {
        AnalogLeftFlipper = 13,
        AnalogRightFlipper = 14,
        AnalogLeftTrigger = 15,
        AnalogRightTrigger = 16,
        AnalogLeftStickX = 17,
        AnalogLeftStickY = 18,
        AnalogRightStickX = 19,
        AnalogRightStickY = 20,
    };

    struct Touch {
        int id;
        int state;  // 2 for every touch delivered here
        float x, y; // 0..1 from the left and top edges of the screen
        float pressure;
    };

    GamepadConfig config;
    Touch touches[kMaxTouches];
    int touchCount = 0;
    Touch previousTouches[kMaxTouches];
    int previousTouchCount = 0;
    uint8_t frameByte = 0;
    uint8_t connected = 0;
    uint32_t buttons = 0;
    uint32_t previousButtons = 0;
    float analog[kAnalogCount] = {};
    float previousAnalog[kAnalogCount] = {};
    float orientationHoldTime = 0;
    float orientationElapsed = 0;
    int stableOrientation = 0;
    int currentOrientation = 0;
    float acceleration[3] = {0, 0, 0};
    uint32_t frameWords[2] = {0, 0};
    // Keyboard keys as pad bits for the GUI only (held while the key is down; the GUI input
    // adds them to the pad word it reads), and bits pressed in the buttons of the next
    // frame only (a key press that acts once as a pad button for the device controller).
    uint32_t keyButtons = 0;
    uint32_t pulseButtons = 0;
    // The pad part's source; none leaves the buttons and analog values at zero.
    PadSource* padSource = nullptr;

    // Stores the configuration in gamepad 0 and marks it connected.
    static void initialize(const GamepadConfig& config);
    static void setupDefaultAll() {}
    // process of gamepad 0 with the device's orientation.
    static void processAll(float dt, int orientation);

    // One frame: the current state becomes the previous one, then the touches, the
    // acceleration and the pad are taken anew; the orientation is adopted once it was seen
    // on two frames in a row.
    void process(float dt, int orientation);
    // The touch with the id in the previous frame, else null.
    const Touch* findPreviousTouch(int id) const;
    const Touch* findTouch(int id) const;
};

extern Gamepad gamepads[1];

} // namespace Qo
