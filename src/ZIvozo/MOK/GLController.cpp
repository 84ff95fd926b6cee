/*
 * Copies the device controller's state into a snapshot once per frame and manages two timed
 * vibration strengths. Process first ends vibrations whose timers fired, then derives the start
 * and end of a pull by comparing this frame with the last, and feeds the nudge axis.
 * GLControllerAxis finds the peak of a push, and GLControllerSimulator shapes a button press into
 * a pull over time. Initialize has to run before vibration can work, since it creates the timers.
 */
#include "ZIvozo/MOK/GLController.h"

#include "App/Controller.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

const char* const timerNames[2] = {"Controller.vibration_timer[0]", "Controller.vibration_timer[1]"};

float MinFloat(float a, float b) {
    return a < b ? a : b;
}

} // namespace

// ---- axis ---------------------------------------------------------------------------------------

void GLControllerAxis::Update(float time, float newX, float newY) {
    justDetected = false;
    // A squared length, so the limits are squared too: 0.01 stands for a radius of 0.1.
    const float m = newX * newX + newY * newY;
    if (m > 0.01f)
        lastActiveTime = time;
    if (direction == 0 && newX != 0.0f)
        direction = newX > 0.0f ? 1 : -1;
    // An equal value also counts as stopped. For x of 0.3, 0.5, 0.4 with y at 0 the squares are
    // 0.09, 0.25, 0.16, so the third update detects, with releaseX 0.5 and releaseMagnitude 0.25.
    if (lastMagnitude > 0.001f && m <= lastMagnitude) {
        // The push stopped growing: its peak was the previous update.
        if (!detected) {
            detected = true;
            justDetected = true;
            releaseMagnitude = lastMagnitude;
            releaseY = y;
            // The size comes from the peak and the sign from the start of the gesture, so a swing
            // across zero cannot flip the push.
            releaseX = float(direction) * (x < 0.0f ? -x : x);
        }
        lastMagnitude = m;
        x = newX;
        y = newY;
    } else {
        lastMagnitude = m;
        x = newX;
        y = newY;
        if (!detected)
            return;
    }
    if (time - lastActiveTime > restTime) {
        direction = 0;
        releaseMagnitude = 0.0f;
        detected = false;
        releaseX = 0.0f;
        releaseY = 0.0f;
    }
}

// ---- simulator ----------------------------------------------------------------------------------

float GLControllerSimulator::ProcessInput(float value, float dt) {
    // Below 0.01 the pull is over: the raw value passes through, and the next press begins again
    // at Rise.
    if (value < 0.01f) {
        if (state != Idle) {
            state = Idle;
            time = 0.0f;
        }
        time += dt;
        return value;
    }
    if (state == Idle) {
        state = Rise;
        time = dt;
    } else {
        time += dt;
    }
    float result = value;
    switch (state) {
    case Rise:
        result = MinFloat(2.0f * time, 1.0f);
        // The result is already taken, so this step still returns the top of the rise; time beyond
        // 0.5 s is dropped.
        if (time >= 0.5f) {
            state = Hold;
            time = 0.0f;
        }
        break;
    case Hold:
        result = 1.0f;
        if (time >= 0.5f) {
            state = Sink;
            time = 0.0f;
        }
        break;
    case Sink:
        // One second into the sink this gives 0.65, after 2 s 0.3 and after 3 s 0.25.
        result = 1.0f - 0.7f * MinFloat(time * 0.5f, 1.0f);
        if (time > 2.0f)
            result += -0.1f * MinFloat((time - 2.0f) * 0.5f, 1.0f);
        break;
    default:
        break;
    }
    return result;
}

// ---- controller -------------------------------------------------------------------------------

GLController::GLController(GLTable& table) : engine(table) {}

// The timers belong to the engine and must still exist here, because StopVibration cancels them.
GLController::~GLController() {
    StopVibration();
}

void GLController::Initialize() {
    launchButton = false;
    pulling = false;
    lastPulling = false;
    for (int i = 0; i < 2; ++i) {
        // A repeated Initialize keeps the timers it already has.
        if (vibrationTimer[i])
            continue;
        const GLStr name = GLStr::Ref(timerNames[i]);
        GLTarget* object = engine.AddObject(GLStr::Ref("Timer"), name, name, true);
        vibrationTimer[i] = static_cast<Timer*>(object);
        if (!object && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: no room for %n; vibration stays inert",
                           Qo::PureString(timerNames[i]));
    }
    Reset();
}

void GLController::Reset() {
    snapshot = GLControllerSnapshot();
    vibrationEnabled = true;
    for (Timer* timer : vibrationTimer)
        if (timer)
            timer->Reset();
    tilted = false;
    leftStrength = 0;
    rightStrength = 0;
}

bool GLController::Process() {
    // Each timer ends its own motor and passes on the other's current strength, so one side
    // running out does not stop the other.
    if (vibrationTimer[0] && vibrationTimer[0]->Alarmed && vibrationEnabled) {
        leftStrength = 0;
        controller.setVibration(0, (unsigned short)rightStrength);
    }
    if (vibrationTimer[1] && vibrationTimer[1]->Alarmed && vibrationEnabled) {
        rightStrength = 0;
        controller.setVibration((unsigned short)leftStrength, 0);
    }
    lastPulling = pulling;
    const Controller::Node* node = controller.firstNode;
    if (!node) {
        // If the input node disappears during a pull, pullEnded is still reported for one frame,
        // and the zero axis update lets a running gesture finish.
        pulling = false;
        snapshot = GLControllerSnapshot();
        snapshot.pullEnded = lastPulling;
        snapshot.tiltFlag = tilted;
        axis.Update(engine.GetTime(), 0.0f, 0.0f);
        return axis.justDetected;
    }
    launchButton = node->launch != 0;
    pulling = node->launchStrength > 0.0f;
    axis.Update(engine.GetTime(), node->nudgeX, node->nudgeY);
    snapshot.snapLaunchButton = launchButton;
    snapshot.pullStarted = pulling && !lastPulling;
    snapshot.pullEnded = lastPulling && !pulling;
    snapshot.digitalSource = node->launchKind == 1;
    snapshot.tiltFlag = tilted;
    snapshot.viewButtonPressed = node->viewPressed != 0;
    snapshot.leftPressure = node->leftStrength;
    snapshot.rightPressure = node->rightStrength;
    snapshot.launchValue = node->launchStrength;
    return axis.justDetected;
}

void GLController::StopVibration() {
    controller.zeroVibration();
    leftStrength = 0;
    rightStrength = 0;
    for (Timer* timer : vibrationTimer)
        if (timer)
            timer->Oncancel();
}

void GLController::SetVibration(int side, float seconds, float strength) {
    Timer* timer = vibrationTimer[side];
    if (!vibrationEnabled || !timer)
        return;
    // Rounds 0 to 1 onto 0 to 65535: 0.5 gives 32768. Strength must stay in that range, as the
    // result is narrowed to 16 bits below.
    const int value = int(strength * 65535.0f + 0.5f);
    (side == 0 ? leftStrength : rightStrength) = value;
    // Zero seconds leaves the timer as it is; the strength then holds until it is changed or an
    // alarm set earlier fires.
    if (seconds != 0.0f)
        timer->OnsetAlarmDelta(seconds);
    controller.setVibration((unsigned short)leftStrength, (unsigned short)rightStrength);
}

void GLController::SetLeftVibration(float seconds, float strength) {
    SetVibration(0, seconds, strength);
}

void GLController::SetRightVibration(float seconds, float strength) {
    SetVibration(1, seconds, strength);
}
