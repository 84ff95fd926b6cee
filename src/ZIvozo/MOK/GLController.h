#pragma once

// The running table's bridge from the device controller to the table logic. Once per frame
// it copies what the controller interfaces read from the device controller's current input
// node into a snapshot, watches the nudge axis for a push that stops growing, and ends
// vibrations whose timers fired. It also keeps the two vibration motors' strengths and
// timers (no motor is driven on this platform; the state changes all the same).

#include "ZIvozo/MOK/MOKServices.h"

class GLTable;
class Timer;

// What the controller interfaces read in one frame.
struct GLControllerSnapshot {
    bool snapLaunchButton = false;
    bool pullStarted = false;
    bool pullEnded = false;
    // The launch value comes from a digital button.
    bool digitalSource = false;
    bool tiltFlag = false;
    bool viewButtonPressed = false;
    float leftPressure = 0.0f;
    float rightPressure = 0.0f;
    float launchValue = 0.0f;
};

// Detects a push on a two-dimensional axis at its peak: one detection per gesture, the next
// only after the axis rested inside the dead circle for more than restTime.
class GLControllerAxis {
public:
    static constexpr float restTime = 0.04f;

    void Update(float time, float x, float y);

    float x = 0.0f;
    float y = 0.0f;
    float releaseX = 0.0f;
    float releaseY = 0.0f;
    float lastMagnitude = 0.0f;
    bool detected = false;
    bool justDetected = false;
    float releaseMagnitude = 0.0f;
    float lastActiveTime = 0.0f;
    // Sign of the first non-zero x of a gesture; 0 before it.
    int direction = 0;
};

// Turns a digital launch button into a gradual pull: rise to 1 in 0.5 s, hold 0.5 s, sink
// to 0.3 over 2 s and to 0.2 over 2 s more. All in 32-bit floats: the end value comes out a
// little above 0.2, which keeps a held button from ever launching by itself.
class GLControllerSimulator {
public:
    enum { Idle = 0, Rise = 1, Hold = 2, Sink = 3 };

    float ProcessInput(float value, float dt);

    int state = Idle;
    float time = 0.0f;
};

class GLController : public ControllerService {
public:
    explicit GLController(GLTable& table);
    ~GLController() override;
    GLController(const GLController&) = delete;
    GLController& operator=(const GLController&) = delete;

    // Creates the two vibration timers in the engine, then resets.
    void Initialize() override;
    void Reset() override;
    // The per-frame copy; true when a nudge gesture was detected this frame.
    bool Process() override;
    void StopVibration() override;
    void SetLeftVibration(float seconds, float strength) override;
    void SetRightVibration(float seconds, float strength) override;
    void SetVibrationEnabled(bool on) override { vibrationEnabled = on; }

    GLTable& engine;
    GLControllerAxis axis;
    bool launchButton = false;
    bool pulling = false;
    bool lastPulling = false;
    // Cleared by the game's end.
    bool vibrationEnabled = false;
    // Set and cleared by the nudge manager.
    bool tilted = false;
    // Left and right motor; null when the engine refused them (vibration then stays inert).
    Timer* vibrationTimer[2] = {nullptr, nullptr};
    int leftStrength = 0;
    int rightStrength = 0;
    GLControllerSnapshot snapshot;

private:
    void SetVibration(int side, float seconds, float strength);
};
