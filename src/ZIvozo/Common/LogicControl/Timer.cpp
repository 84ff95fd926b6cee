/*
 * Runs an alarm as a small state machine held in two places: membership of the process queue and
 * the sign of PauseSave. Arming or continuing turns a delay into an absolute deadline and joins
 * the queue; pausing turns the deadline back into seconds and leaves it. Process compares the
 * deadline with the engine clock, fires, and uses the following pass to leave the queue. Since the
 * deadline is tied to the clock, PreSave stores seconds left and PostLoad rebuilds the deadline
 * from them.
 */
#include "ZIvozo/Common/LogicControl/Timer.h"

#include <cfloat>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

GL_IMPLEMENT_TARGET(Timer)

void Timer::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Timer", &Timer::Create, false);
    // Timers are found through their owners, never by class.
    desc.noTypeManager = 1;
    AddProcessMembers<Timer>(desc);
    static GLFloatPVP p_Remaining(0.0f);
    static GLFloatPVP p_PauseSave(0.0f);
    static GLBoolPVP p_Alarmed(false);
    static GLBoolPVP p_skipHotseat(false);
    static GLArrayPVP<GLTarget*, GLObjectPVPGLTarget> p_Callbacks;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&Timer::SetRemaining, &Timer::GetRemaining>("Remaining", &p_Remaining, saved);
    desc.AddProperty<&Timer::SetPauseSave, &Timer::GetPauseSave>("PauseSave", &p_PauseSave, saved);
    desc.AddProperty<&Timer::SetAlarmed, &Timer::GetAlarmed>("Alarmed", &p_Alarmed, saved);
    desc.AddProperty<&Timer::SetskipHotseat, &Timer::GetskipHotseat>("skipHotseat", &p_skipHotseat, saved);
    desc.AddProperty<&Timer::SetCallbacks, &Timer::GetCallbacks>("Callbacks", &p_Callbacks, saved);
    desc.AddSlot<&Timer::Onpause>("pause");
    desc.AddSlot<&Timer::Oncont>("cont");
    desc.AddSlot<&Timer::Oncancel>("cancel");
    desc.AddSlot<&Timer::OnalarmStatus>("alarmStatus");
    desc.AddSlot<&Timer::OnsetAlarmDelta>("setAlarmDelta");
    desc.AddSignal("alarm", "void", SignalalarmIndex());
    desc.AddSignal("beforeAlarm", "void", SignalbeforeAlarmIndex());
    desc.AddSignal("pausedAlarm", "void", SignalpausedAlarmIndex());
    desc.AddSignal("afterAlarm", "void", SignalafterAlarmIndex());
    GLTarget::RegisterTarget(&desc);
}

Timer::Timer() = default;

Timer::~Timer() {
    Callbacks.destroy();
    firingCallbacks.destroy();
}

float Timer::Clock() const {
    return engine ? engine->GetTime() : 0.0f;
}

// Until its first reset a timer is neither processed nor paused.
void Timer::Initialize() {
    GLProcessableBase::RegisterProcessable();
    DisableProcess();
    PauseSave = -1.0f;
}

void Timer::Reset() {
    m_Loaded = false;
    PauseSave = -1.0f;
    Alarmed = false;
    DisableProcess();
    alarmTime = 0.0f;
    GLProcessableBase::ResetProcess();
}

void Timer::PreSave() {
    if (!IsQueued()) {
        // This value marks a timer that was not queued; as it is not above 0, PostLoad leaves
        // m_Loaded false.
        RemainingSave = -FLT_MAX;
        return;
    }
    if (IsPaused()) {
        RemainingSave = PauseSave;
        return;
    }
    // Repeated load and save must not wear the value down: with the clock at 1000 and 0.1 seconds
    // left, the deadline rounds and the subtraction gives about 0.099976.
    if (m_Loaded && Clock() == m_LoadedClock && alarmTime == m_LoadedAlarm) {
        RemainingSave = m_LoadedRemaining;
        return;
    }
    const float left = alarmTime - Clock();
    RemainingSave = left > 0.0f ? left : 0.0f;
}

// The clock already holds the loaded time; processing comes back through the processable's
// own post-load hook.
bool Timer::PostLoad() {
    // A save drops a NaN as equal to the default 0, which would read back as paused: a NaN
    // pause is no pause, as it was while running.
    if (PauseSave != PauseSave)
        PauseSave = -1.0f;
    alarmTime = Clock() + RemainingSave;
    m_Loaded = RemainingSave > 0.0f;
    m_LoadedRemaining = RemainingSave;
    m_LoadedClock = Clock();
    m_LoadedAlarm = alarmTime;
    return false;
}

bool Timer::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!(property.flags & GLConstants::propertyFlagSerializable))
        return false;
    if (skipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

// Replaces any earlier deadline or pause. A negative delay puts the deadline in the past, so the
// next pass fires.
void Timer::OnsetAlarmDelta(const float& seconds) {
    const float delay = seconds == 0.0f ? minimumDelay : seconds;
    PauseSave = -1.0f;
    alarmTime = Clock() + delay;
    EnableProcess();
    // A callback may re-arm the timer while it fires. Were Alarmed left true, the next pass would
    // take the timer out of the queue instead of waiting for the new deadline.
    Alarmed = false;
}

// A second pause keeps the seconds of the first, and pausing an idle timer leaves it idle.
void Timer::Onpause() {
    if (IsPaused())
        return;
    if (IsQueued()) {
        // A deadline that is not a number keeps nothing but stays paused.
        const float left = alarmTime - Clock();
        PauseSave = left > 0.0f ? left : 0.0f;
        DisableProcess();
    } else {
        PauseSave = -1.0f;
    }
}

void Timer::Oncont() {
    if (!IsPaused())
        return;
    const float delay = PauseSave == 0.0f ? minimumDelay : PauseSave;
    PauseSave = -1.0f;
    alarmTime = delay + Clock();
    EnableProcess();
    Alarmed = false;
}

void Timer::Oncancel() {
    PauseSave = -1.0f;
    Alarmed = false;
    DisableProcess();
    alarmTime = 0.0f;
}

float Timer::Remaining() {
    if (IsPaused())
        return PauseSave;
    if (!IsQueued())
        return 0.0f;
    const float left = alarmTime - Clock();
    return left > 0.0f ? left : 0.0f;
}

// An idle timer also answers afterAlarm, whether it fired, was cancelled or was never armed.
void Timer::OnalarmStatus() {
    if (IsPaused())
        EmitSignal(SignalpausedAlarmIndex());
    else if (IsQueued() && Clock() < alarmTime)
        EmitSignal(SignalbeforeAlarmIndex());
    else
        EmitSignal(SignalafterAlarmIndex());
}

void Timer::MulRemainingTime(float factor) {
    const float clock = Clock();
    if (IsPaused() || !IsQueued() || !(factor > 0.0f) || !(alarmTime > clock))
        return;
    // With the clock at 10, the deadline at 14 and factor 0.5, the deadline becomes 16: 6 seconds
    // left instead of 4.
    alarmTime = alarmTime + (alarmTime - clock) * factor;
}

void Timer::RemoveFromCallbacks(GLTarget* const& object) {
    // A copy: the argument may refer into the list itself.
    GLTarget* const removed = object;
    int kept = 0;
    for (int i = 0; i < Callbacks.count; ++i) {
        if (Callbacks[i] != removed)
            Callbacks[kept++] = Callbacks[i];
    }
    Callbacks.resize(kept);
}

void Timer::Process(float) {
    if (Alarmed) {
        // The pass after the firing one.
        Alarmed = false;
        DisableProcess();
        return;
    }
    // The comparison is strict, so a deadline equal to the clock still waits; one that is not a
    // number never fires.
    if (!(Clock() > alarmTime))
        return;
    // Set before anything is emitted, so that a receiver that re-arms or cancels can clear it
    // again.
    Alarmed = true;
    EmitSignal(SignalalarmIndex());
    // Changes that receivers make to Callbacks take effect from the next firing.
    firingCallbacks.removeAll();
    firingCallbacks.addArray(Callbacks);
    for (int i = 0; i < firingCallbacks.count; ++i) {
        GLAlarmable* alarmable = GLInterfaceCast<GLAlarmable>(firingCallbacks[i]);
        if (alarmable)
            alarmable->Alarmed(this);
    }
    firingCallbacks.removeAll();
}
