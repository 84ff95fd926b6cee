#pragma once

// The ball savers: a drained ball is given back to the player while a save runs. The
// launcher drives the table's saver every frame (Process) and starts one-time saves; the
// ball manager asks it for every drained ball (Save). BallSaver ends its save when the time
// runs out; BallSaverNG then enters a closing phase in which balls are still saved until the
// logic answers "offReady". A plain "BallSaverBase" never saves. Save lengths pass through
// the table's ball-save override.

#include "ZIvozo/Common/Core/GLBase.h"

class Timer;

// A logic object's own timer "<id><suffix>" (the id cut to fit 256 bytes), made in its engine;
// null, with a warning naming it and what goes without, when it cannot be made.
Timer* MakeOwnTimer(GLTarget& owner, const char* suffix, const char* without);

class BallSaverBase : public GLTarget {
    GL_DECLARE_TARGET(BallSaverBase)
public:
    GL_SIGNAL_INDEX(on)
    GL_SIGNAL_INDEX(off)
    GL_SIGNAL_INDEX(ballSaved)

    // Creates the save timer "<id>._SaveTimer"; without one (the engine refused it) the
    // saver stays inert.
    void PreInitialize() override;
    void Initialize() override;

    virtual void OnsaveBallOff() {}
    virtual void SaveBall(float) {}
    virtual void SaveBallOnce(float) {}
    virtual bool BallSaverIsOn() { return false; }
    virtual void Process(float) {}
    virtual bool Save() { return false; }

    void OnsaveBall() { SaveBall(0.0f); }
    void OnsaveBallOnce() { SaveBallOnce(defaultTime); }
    void OnsaveBallOffSlot() { OnsaveBallOff(); }
    void OnmanualLaunch() { SaveBallOnce(defaultTime); }
    void OnsetDefaultTime(const float& v) { defaultTime = v; }

    // The length a save uses: the default time for 0, less or not a number, then the
    // table's ball-save override.
    float Length(float seconds);
    // Whether the override lets a one-time save end after its ball.
    bool OnceEndsAfterSave();
    // Armed and before its deadline.
    bool TimerRuns() const;
    void ArmTimer(float seconds);
    void CancelTimer();
    bool TimerAlarmed() const;
    float TimerRemaining() const;

    void SetOnce(const bool& v) { Once = v; }
    const bool& GetOnce() const { return Once; }
    void SetdefaultTime(const float& v) { defaultTime = v; }
    const float& GetdefaultTime() const { return defaultTime; }
    Timer* GetSaveTimer() const { return saveTimer; }

    // ---- fields, in this order ------------------------------------------------------------
    bool Once = false;
    float defaultTime = 0.0f;
    Timer* saveTimer = nullptr;
};

class BallSaver : public BallSaverBase {
    GL_DECLARE_TARGET(BallSaver)
public:
    void OnsaveBallOff() override;
    void SaveBall(float seconds) override;
    void SaveBallOnce(float seconds) override;
    bool BallSaverIsOn() override;
    void Process(float dt) override;
    bool Save() override;

    void SetRun(const bool& v) { Run = v; }
    const bool& GetRun() const { return Run; }

    // No operation reads it.
    bool Run = false;
};

// 0 off, 1 saving, 2 closing: still saving until "offReady".
typedef int BSNGState;

class BallSaverNG : public BallSaverBase {
    GL_DECLARE_TARGET(BallSaverNG)
public:
    GL_SIGNAL_INDEX(prepareOff)

    void Initialize() override;
    // Off without a signal.
    void Reset() override;
    void AutoDump() override {}
    void OnsaveBallOff() override;
    void SaveBall(float seconds) override;
    void SaveBallOnce(float seconds) override;
    bool BallSaverIsOn() override;
    void Process(float dt) override;
    bool Save() override;

    void OnoffReady();
    void OnsaveBall_time(const float& seconds) { SaveBall(seconds); }

    void SetActive(const BSNGState& v) { Active = v; }
    const BSNGState& GetActive() const { return Active; }

    BSNGState Active = 0;
};
