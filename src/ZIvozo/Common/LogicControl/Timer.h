#pragma once

// The table logic's one-shot alarm clock. Armed with a delay, it waits on the engine clock
// in the timers queue and, in the first pass whose clock lies past its deadline, fires
// "alarm" and calls every object listed in Callbacks through GLAlarmable. Other objects own
// or reference timers and drive them directly through the On... operations.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLProcessable.h"

class Timer;

// What an object implements to sit in a timer's Callbacks. Its class enters a cast to this
// interface in its descriptor; an entry without one is skipped.
class GLAlarmable : public Interface<GLAlarmable> {
public:
    virtual void Alarmed(Timer* timer) = 0;
};

class Timer : public GLProcessableTarget<GLConstants::queueTimers> {
    GL_DECLARE_TARGET(Timer)
public:
    GL_SIGNAL_INDEX(alarm)
    GL_SIGNAL_INDEX(beforeAlarm)
    GL_SIGNAL_INDEX(pausedAlarm)
    GL_SIGNAL_INDEX(afterAlarm)

    // A delay that compares equal to 0 waits this long, so that an alarm never fires in the
    // pass that armed it.
    static constexpr float minimumDelay = 1e-5f;

    Timer();
    ~Timer() override;

    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    // The frame time is not used: all timing comes from the engine clock.
    void Process(float) override;

    void OnsetAlarmDelta(const float& seconds);
    void Onpause();
    void Oncont();
    void Oncancel();
    void OnalarmStatus();

    // The seconds left: the kept ones while paused, 0 when idle.
    float Remaining();
    // Only a running timer before its deadline, by a factor above 0: the seconds left
    // become (1 + factor) times what they were.
    void MulRemainingTime(float factor);
    // Every occurrence; the others keep their order.
    void RemoveFromCallbacks(GLTarget* const& object);

    bool IsPaused() const { return PauseSave >= 0.0f; }
    bool IsActive() const { return IsQueued(); }
    float GetAlarmTime() const { return alarmTime; }

    void SetRemaining(const float& v) { RemainingSave = v; }
    const float& GetRemaining() const { return RemainingSave; }
    void SetPauseSave(const float& v) { PauseSave = v; }
    const float& GetPauseSave() const { return PauseSave; }
    void SetAlarmed(const bool& v) { Alarmed = v; }
    const bool& GetAlarmed() const { return Alarmed; }
    void SetskipHotseat(const bool& v) { skipHotseat = v; }
    const bool& GetskipHotseat() const { return skipHotseat; }
    void SetCallbacks(const Qo::DynamicArray<GLTarget*>& v) { Callbacks = v; }
    const Qo::DynamicArray<GLTarget*>& GetCallbacks() const { return Callbacks; }

    // ---- fields, in this order (after the processable's two flags) -------------------------
    // The seconds left as captured just before a save, read back just after a load.
    float RemainingSave = 0.0f;
    // The seconds kept while paused; negative (-1) when not paused.
    float PauseSave = -1.0f;
    // From the pass in which the alarm fired until the next pass.
    bool Alarmed = false;
    bool skipHotseat = false;
    Qo::DynamicArray<GLTarget*> Callbacks;
    // Engine-clock time past which the alarm fires.
    float alarmTime = 0.0f;
    // The copy walked while firing, so that callbacks may change Callbacks; its storage is
    // reused from firing to firing.
    Qo::DynamicArray<GLTarget*> firingCallbacks;

private:
    float Clock() const;

    // The seconds left a load gave, and the clock and deadline it set: until either moves, a
    // save writes those seconds back, since clock + left - clock need not give the same float.
    float m_LoadedRemaining = 0.0f;
    float m_LoadedClock = 0.0f;
    float m_LoadedAlarm = 0.0f;
    bool m_Loaded = false;
};
