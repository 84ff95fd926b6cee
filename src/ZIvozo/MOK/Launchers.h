#pragma once

// The launchers that serve balls from the ball house into the shooter lane (the plunger
// launchers and the timed launcher with its lane sensor and launch button), and the elements
// that give a ball its place and speed: the ball movers and the raw-velocity controller, a
// solid body whose surface velocity the logic sets (a belt).
//
// The launcher family fires its signals by position, whatever the class: 0 the ball request,
// 1 the auto-launch report, 2 the call for an automatic launch, 3 the call for a launch by the
// player. A position beyond the class's signals fires nothing.

#include "Physics/ElementBodies.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "ZIvozo/MOK/BallManager.h"

class BallSaverBase;
class Timer;

namespace Qo::Fp {
class Space;
}

namespace Physics {
class Ball;
}

// The highest number of pending launch requests; one more is lost.
constexpr int maxLaunchRequests = 5;

// Shared steps of the launchers (on top of LauncherBase's data).
class LauncherCommon : public LauncherBase {
public:
    // Fires the signal at the position when the class has one there.
    void FirePosition(int position, const void* value = nullptr);
    void FirePositionBool(int position, bool value) { FirePosition(position, &value); }
    // Launch requests + 1, at most 5.
    void AddRequest(bool automatic);
    int BallsInHouse() override;

protected:
    // The first ball saver of the table; logs its absence and a missing ball house once.
    void FindSaver(bool& logged);
    void ProcessSaver(float dt);
    void SaveOnce();
};

class PlungerLauncher : public LauncherCommon {
    GL_DECLARE_TARGET(PlungerLauncher)
public:
    GL_SIGNAL_INDEX(prepareBall)
    GL_SIGNAL_INDEX(AutoLaunch)
    GL_SIGNAL_INDEX(autoLaunchNeed)
    GL_SIGNAL_INDEX(maunualLaunchNeed)

    void Initialize() override;
    void AutoDump() override {}
    void Process(float dt) override;

    virtual void OnballLaunched();
    virtual void PostManualLaunch();

    // ---- slots ----
    void OnballPrepared();
    void OnlaunchManual() { AddRequest(false); }
    void OnballLaunchedSlot() { OnballLaunched(); }
    void OnlaunchAuto() { AddRequest(true); }
    void OngetAutoLaunch() { FirePositionBool(1, AutoLaunch); }

    BallSaverBase* GetSaver() const { return ballSaver; }

private:
    bool m_Logged = false;
};

// The older plunger launcher: the logic starts the saver on "startBallSaverAfterLaunch".
class PlungerLauncer_preNG : public PlungerLauncher {
    GL_DECLARE_TARGET(PlungerLauncer_preNG)
public:
    GL_SIGNAL_INDEX(startBallSaverAfterLaunch)

    void OnballLaunched() override;
    void PostManualLaunch() override;
};

// The timed launcher: a ball-in sensor in the shooter lane and a launch button; a launched
// ball that falls back into the lane within the timeout is launched again.
class Launcher : public LauncherCommon {
    GL_DECLARE_TARGET(Launcher)
public:
    GL_SIGNAL_INDEX(launch)
    GL_SIGNAL_INDEX(ballLaunchedManualy)
    GL_SIGNAL_INDEX(startBallCam)

    // The first run creates the timer "<id>._Timer"; later runs stop and reuse it.
    void Initialize() override;
    void Process(float dt) override;

    // ---- slots ----
    void OnballPrepared();
    void OnlaunchButtonPressed();
    void OnlaunchManual() { AddRequest(false); }
    void OnballLaunched();
    void OnlaunchAuto() { AddRequest(true); }
    void OngetAutoLaunch() { FirePositionBool(1, AutoLaunch); }

    void SethandleVisszaSzorulas(const bool& v) { handleVisszaSzorulas = v; }
    const bool& GethandleVisszaSzorulas() const { return handleVisszaSzorulas; }
    void SetlaunchTimeOut(const float& v) { launchTimeOut = v; }
    const float& GetlaunchTimeOut() const { return launchTimeOut; }
    void Setballin_sensor(GLSensor* const& v) { ballin_sensor = v; }
    GLSensor* const* Getballin_sensor() const { return &ballin_sensor; }
    Timer* GetTimer() const { return m_Timer; }

    // ---- fields, in this order ----
    bool handleVisszaSzorulas = true;
    float launchTimeOut = 1.0f;
    GLSensor* ballin_sensor = nullptr;

private:
    void ArmTimer();
    void CancelTimer();

    Timer* m_Timer = nullptr;
    bool m_Logged = false;
};

// Puts a ball on a node of the table model and launches it along the node's x axis.
class BallMoverNG : public GLTarget {
    GL_DECLARE_TARGET(BallMoverNG)
public:
    ~BallMoverNG() override { Geometry.Clear(); }
    void InitializeGeometry() override;
    void Initialize() override;
    void Reset() override;

    // ---- slots ----
    void Onmove(const long long& ball);
    void OnstopVelocity(const long long& ball);
    void OnstopAngularVelocity(const long long& ball);
    void Onlaunch(const long long& ball);
    void OnsetLaunchPower(const float& power) { launchPower = power; }

    void Setsound(SampleBase* const& v) { sound = v; }
    SampleBase* const* Getsound() const { return &sound; }
    void SetGeometry(const GLStr& v) { Geometry.Set(v); }
    const GLStr& GetGeometry() const { return Geometry; }
#define QO_MOVER_FLAG(Name, Default)                                                                         \
    void Set##Name(const bool& v) {                                                                          \
        Name = v;                                                                                            \
    }                                                                                                        \
    const bool& Get##Name() const {                                                                          \
        return Name;                                                                                         \
    }                                                                                                        \
    bool Name = Default;
    QO_MOVER_FLAG(autoMoveBeforeLaunch, true)
    QO_MOVER_FLAG(autoStopVelocity, true)
    QO_MOVER_FLAG(autoStopAngularVelocity, true)
    QO_MOVER_FLAG(launchVibration, true)
#undef QO_MOVER_FLAG
    void SetlaunchPower(const float& v) {
        launchPower = v;
    }
    const float& GetlaunchPower() const {
        return launchPower;
    }

    SampleBase* sound = nullptr;
    GLStr Geometry;
    float launchPower = 1.0f;
    float initialLaunchPower = 1.0f;

private:
    Physics::Ball* BallOf(long long n);

    Qo::Fp::Space* m_Node = nullptr;
    BallManager* m_BallManager = nullptr;
    GLTable* m_Host = nullptr;
};

// The older ball mover: a fixed power, optionally a launch where the ball lies.
class BallMover : public GLTarget {
    GL_DECLARE_TARGET(BallMover)
public:
    ~BallMover() override { Geometry.Clear(); }
    void InitializeGeometry() override;
    void Initialize() override;

    void Move(long long ball, float power);

    // ---- slots ----
    void Onmove(const long long& ball) { Move(ball, 0.0f); }
    void Onlaunch(const long long& ball);

    void Setsound(SampleBase* const& v) { sound = v; }
    SampleBase* const* Getsound() const { return &sound; }
    void SetGeometry(const GLStr& v) { Geometry.Set(v); }
    const GLStr& GetGeometry() const { return Geometry; }
    void SetjustLaunch(const bool& v) { justLaunch = v; }
    const bool& GetjustLaunch() const { return justLaunch; }
    void SetPower(const float& v) { Power = v; }
    const float& GetPower() const { return Power; }

    SampleBase* sound = nullptr;
    GLStr Geometry;
    bool justLaunch = false;
    float Power = 0.0f;

private:
    Qo::Fp::Space* m_Node = nullptr;
    BallManager* m_BallManager = nullptr;
    GLTable* m_Host = nullptr;
};

// A solid body on a node whose surface velocity the logic sets; the body stays in place.
class RawVelocityController : public GLTarget {
    GL_DECLARE_TARGET(RawVelocityController)
public:
    ~RawVelocityController() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    void Reset() override;
    // The body's node stands still, so a loaded non-zero velocity can only be a set one: the
    // body then keeps it instead of following the node again.
    bool PostLoad() override;

    // ---- slots ----
    void OnsetVelocity(const float& v);
    void Onreset() { Reset(); }

    void Setgeometry(const GLStr& v) { geometry.Set(v); }
    const GLStr& Getgeometry() const { return geometry; }
    void SetmaxVelocity(const float& v) { maxVelocity = v; }
    const float& GetmaxVelocity() const { return maxVelocity; }
    Physics::Collider* GetBody() const { return body; }

    GLStr geometry;
    float maxVelocity = 0.0f;
    Physics::Collider* body = nullptr;
};
