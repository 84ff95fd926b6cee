#pragma once

// The device controller: turns the frame's touches, acceleration and game-pad state into
// one record of table actions per player (flippers with strength, launch, nudge, camera,
// slow motion, pause, screen layout), following the player's control settings.

#include "App/ShellSeams.h"
#include "Qo/Array.h"
#include "Qo/Gamepad.h"

#include <stdint.h>

// What the controller needs of a running table: whether its launcher has a launch request
// pending (a table flow object exists, no flow change runs, its first table has its play
// table and that table's launcher counts one or more requests).
class ControllerTable {
public:
    virtual ~ControllerTable() {}
    virtual bool launchPending() { return false; }
};

class Controller {
public:
    struct sTouchBlankArea {
        int id;
        float xMin, xMax, yMin, yMax;
    };
    struct Area {
        float xMin, xMax, yMin, yMax;
        bool contains(float x, float y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
    };

    struct Node {
        // Input.
        uint8_t connected;
        uint32_t held, pressed, released;
        float x0, y0, x1, y1;
        float previousX0, previousY0, previousX1, previousY1;
        float leftTrigger, rightTrigger;
        uint8_t trigger15Held, trigger16Held, trigger15Pressed, trigger16Pressed;
        uint8_t flipper13Held, flipper14Held, flipper13Pressed, flipper14Pressed;
        float axis13, axis14;
        int flicks[4]; // x0, y0, x1, y1: +1, -1 or 0
        int orientation;
        float acceleration[3], lowPass[3], highPass[3];
        // Output.
        uint8_t leftFlipper, rightFlipper, launch, viewHeld, viewPressed, activity, slowMotion;
        float leftStrength, rightStrength, nudgeX, nudgeY, launchStrength;
        int layoutX, layoutY;
        uint8_t launchKind; // 0 none, 1 digital, 2 analog
        // The free-view control method the table logic asks for (GLInterface::ControlMethod):
        // 0 with a game controller, else 2; never 1 (no gyroscope here).
        uint8_t controlMethod;

        void clearOutput();
    };

    // The pause request bit the table reads in a node's pressed buttons.
    enum : uint32_t { kPauseBit = 0x400 };
    enum { kNoPauseTouch = -1 };

    Controller();

    // Once per sub-step.
    void process(float dt);
    void enableTouch() { touchDisabled = 0; }
    void addTouchBlankArea(int id, float xMin, float xMax, float yMin, float yMax);
    void removeTouchBlankArea(int id);
    void lockTouch(int id);
    void releaseTouch(int id);
    void resetIgnorList() { ignoredTouches.removeAll(); }
    // No vibration on this platform.
    void setVibration(unsigned short left, unsigned short right) { (void)left, (void)right; }
    void zeroVibration() {}
    bool isPauseMenuPressed() const { return false; }
    bool isControllerDeviceConnected() const { return true; }

    Node* firstNode;
    // The first node's orientation (0 without one); a table built on the loader thread reads
    // it while the main thread's pad processing writes it.
    int firstOrientation() const;
    Node nodes[2];
    int firstIndex;
    int secondIndex;
    int activeIndex;
    float swipeStartX, swipeStartY, swipeCurrentX, swipeCurrentY;
    uint8_t touchDisabled;
    uint8_t tapToLaunch;
    uint8_t inputBlock;
    // A touch on the HUD; cleared when a game begins.
    uint8_t hudTouch = 0;
    // Raised by one while a table guide holds a saved table state.
    uint8_t guideCounter = 0;
    // The touch that began in the pause area (a whole id, so that no id reads as none).
    int pauseTouchId;
    // Accelerometer nudge: lateral threshold, base, gain, vertical threshold, base, gain.
    float nudgeParameters[6];
    Area viewArea;
    Area pauseArea;
    // The table GUI's third icon (none in this system: written off the screen).
    Area thirdIconArea{-1.0f, 0, 0, 0};
    Qo::DynamicArray<sTouchBlankArea> blankAreas;
    Qo::DynamicArray<int> ignoredTouches;

    // The running table's launcher; never null (an inert one by default).
    static ControllerTable* table;
    // Whether the device counts as a tablet for the motion nudge.
    static bool tablet();

private:
    // The control settings of the profile, invalid ones replaced by their defaults.
    struct Settings {
        int flipperMode, nudgeMode, analogLaunch, digitalLaunch, view, slowMotion, screenLayout;
        float sensitivity;
    };
    static Settings settings();

    void getNode(Node& node, int index, const Settings& s);
    void setInput(Node& node, const Qo::Gamepad& pad);
    void resetInput(Node& node, const Qo::Gamepad& pad);
    void finaliseInput(Node& node, const Qo::Gamepad& pad);
    void setNodeOutput(Node& node, const Qo::Gamepad& pad, const Settings& s);
    void motionNudge(Node& node, float sensitivity);
    void accelerometerNudge(Node& node, float a, float v);
    void setTouch(Node& node, const Qo::Gamepad& pad, const Settings& s);
    void handleTouch(Node& node, const Qo::Gamepad& pad, const Qo::Gamepad::Touch& touch, bool checkAreas,
                     int nudgeMode);
    void forgetSwipe();
};

extern Controller controller;

// The shell's controller seam in the program: the gamepads and this controller.
class DeviceControllerSeam : public Seams::Controller {
public:
    void initializeGamepads() override;
    void process(float h) override;
    void firstPlayerReadsGamepad0() override;
};
