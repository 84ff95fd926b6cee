/*
 * Turns sensor crossings into hits by keeping, for each ball slot, the time it last passed the
 * head sensor. State holds what the logic asked for, and Set attaches the ramp to its sensors or
 * detaches it accordingly while the owner runs. Pause detaches without touching State, which
 * Continue then applies again. Crossings arrive through EnteredCB, and a hit goes out as two
 * signals, the second with the ball's slot.
 */
#include "ZIvozo/MOK/Ramp.h"

#include <cfloat>

#include "Qo/Log.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

extern Qo::Log log_sensor;

namespace {
// An entry of a ball that is not on its way up.
constexpr float unsetTime = -FLT_MAX;
} // namespace

GL_IMPLEMENT_TARGET(Ramp)

void Ramp::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLSensorInterfaceBase::GetDescStatic(), registered, "Ramp", &Ramp::Create, false);
    static GLFloatArrayPVP p_EnteredTimes;
    static GLBoolPVP p_State(false);
    static GLObjectPVPGLSensor p_head;
    static GLObjectPVPGLSensor p_tail;
    static GLObjectPVPGLSensor p_off;
    static GLFloatPVP p_threshold(3.0f);
    desc.AddProperty<&Ramp::SetEnteredTimes, &Ramp::GetEnteredTimes>("EnteredTimes", &p_EnteredTimes, 3);
    desc.AddProperty<&Ramp::SetState, &Ramp::GetState>("State", &p_State, 3);
    desc.AddProperty<&Ramp::Sethead, &Ramp::Gethead>("head", &p_head, 0);
    desc.AddProperty<&Ramp::Settail, &Ramp::Gettail>("tail", &p_tail, 0);
    desc.AddProperty<&Ramp::Setoff, &Ramp::Getoff>("off", &p_off, 0);
    desc.AddProperty<&Ramp::Setthreshold, &Ramp::Getthreshold>("threshold", &p_threshold, 0);
    desc.AddSlot<&Ramp::OnsetOn>("setOn");
    desc.AddSlot<&Ramp::OnsetOff>("setOff");
    desc.AddSlot<&Ramp::Onset>("set");
    desc.AddSlot<&Ramp::OnReset>("Reset");
    desc.AddSignal("hit", "void", SignalhitIndex());
    desc.AddSignal("hitWithBall", "Qo::s64", SignalhitWithBallIndex());
    GLTarget::RegisterTarget(&desc);
}

Ramp::~Ramp() {
    EnteredTimes.destroy();
}

void Ramp::Initialize() {
    EnteredTimes.reserve(4);
    Reset();
}

// A missing off sensor is not reported, since a run can be timed with head and tail alone.
void Ramp::PostInitialize() {
    const char* missing[] = {head ? nullptr : "head", tail ? nullptr : "tail", Owner ? nullptr : "Owner"};
    for (const char* what : missing) {
        if (what && log_sensor.isEnabled(Qo::LogLevel_WARNING))
            log_sensor.log_(Qo::LogLevel_WARNING, "%n has no %n and stays inert",
                            Qo::fstring(id.GetText(), id.GetLength()), Qo::fstring(what));
    }
}

void Ramp::Reset() {
    State = false;
    // Entries are emptied, not removed, so the array keeps the length it has grown to.
    for (float& t : EnteredTimes)
        t = unsetTime;
    GLProcessableBase::ResetProcess();
}

// Missing sensors are skipped.
void Ramp::Listen(bool on) {
    GLSensor* sensors[] = {head, tail, off};
    for (GLSensor* sensor : sensors) {
        if (!sensor)
            continue;
        if (on)
            sensor->AddListener(this);
        else
            sensor->RemoveListener(this);
    }
}

void Ramp::Set(bool on) {
    State = on;
    if (OwnerRuns())
        Listen(on);
}

// Logic versions with rampSwitchNeedsRunningOwner ignore the switch unless the owner runs. Others,
// and a ramp without an engine, still record State, so that Continue can apply it later.
void Ramp::OnsetOn() {
    if (OwnerRuns() || !engine ||
        !GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::rampSwitchNeedsRunningOwner))
        Set(true);
}

void Ramp::OnsetOff() {
    if (OwnerRuns() || !engine ||
        !GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::rampSwitchNeedsRunningOwner))
        Set(false);
}

void Ramp::EnteredCB(GLSensor* sensor, uint32_t balls) {
    if (!OwnerRuns() || !sensor)
        return;
    const float now = engine ? engine->GetTime() : 0.0f;
    for (int i = 0; i < 32; ++i) {
        if (!(balls & (1u << i)))
            continue;
        // Slots appear on first use: ball 5 brings the array to entries 0 to 5. The reference
        // below is taken after this loop, because growth may move the elements.
        while (EnteredTimes.count < i + 1)
            EnteredTimes.add(unsetTime);
        float& entry = EnteredTimes[i];
        if (sensor == head) {
            entry = now;
        } else if (sensor == tail) {
            // With a threshold of 3, head at 10.0 and tail at 12.5 is a hit; tail at 13.0 is not,
            // as the limit itself is excluded. The entry is cleared before the signals go out, so
            // another hit needs a new head crossing first.
            if (entry != unsetTime && now - entry < threshold) {
                entry = unsetTime;
                EmitSignal(SignalhitIndex());
                const long long ball = i;
                EmitValue(SignalhitWithBallIndex(), ball);
            }
        } else if (sensor == off) {
            entry = unsetTime;
        }
    }
}

void Ramp::Deallocate(GLResource* resource) {
    GLSensorInterfaceBase::Deallocate(resource);
    if (!resource || !engine ||
        !GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::rampLeavesDeallocatedSensor))
        return;
    GLTarget* target = resource->GetGLTarget();
    // The type check has to precede the static_cast, which checks nothing itself.
    if (target && GLTarget::IsInstanceOf(target->desc, Qo::PureString("Sensor", 6)))
        static_cast<GLSensor*>(target)->RemoveListener(this);
}

void Ramp::Pause(bool) {
    Listen(false);
}

void Ramp::Continue() {
    Set(State);
}
