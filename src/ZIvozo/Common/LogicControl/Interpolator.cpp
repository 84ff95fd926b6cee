/*
 * Moves a position towards a goal in limited steps, sending "position" for each step and calling
 * GoalReached() once the rest is within tolerance. A new goal or a finished load goes through
 * Check(), which hands the remaining distance to CheckMotion(). Process() then does the moving.
 * Delta and epsilon are amounts per sixtieth of a second, so they are scaled by the elapsed time.
 */
#include "ZIvozo/Common/LogicControl/Interpolator.h"

#include <cmath>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"

// Scales a tolerance given for 60 frames a second to the actual rate: 0.001 stays 0.001 at 60 and
// becomes 0.002 at 30, where each step is twice as long. The frame rate must not be zero.
float GLInterpolatorTolerance(float epsilon) {
    return epsilon * 60.0f / GLInterface::Get()->GetFrameRate();
}

GL_IMPLEMENT_TARGET(Interpolator)

void Interpolator::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Interpolator", &Interpolator::Create, false);
    AddProcessMembers<Interpolator>(desc);
    // The descriptor is handed pointers to these providers, so they are static and outlive this
    // call.
    static GLFloatPVP p_Position(0.0f);
    static GLFloatPVP p_Goal(0.0f);
    static GLFloatPVP p_LastDelta(0.0f);
    static GLFloatPVP p_Delta(0.0f);
    static GLBoolPVP p_skipHotSeat(false);
    static GLBoolPVP p_PositionVsHotseat_SmartWorkaround(true);
    static GLFloatPVP p_startingPosition(0.0f);
    static GLFloatPVP p_epsilon(0.001f);
    static GLFloatPVP p_startingDeltaPerFrame(0.0f);
    static GLBoolPVP p_smoothStop(false);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&Interpolator::SetPosition, &Interpolator::GetPosition>("Position", &p_Position, saved);
    desc.AddProperty<&Interpolator::SetGoal, &Interpolator::GetGoal>("Goal", &p_Goal, saved);
    desc.AddProperty<&Interpolator::SetLastDelta, &Interpolator::GetLastDelta>("LastDelta", &p_LastDelta,
                                                                               saved);
    desc.AddProperty<&Interpolator::SetDelta, &Interpolator::GetDelta>("Delta", &p_Delta, saved);
    desc.AddProperty<&Interpolator::SetskipHotSeat, &Interpolator::GetskipHotSeat>("skipHotSeat",
                                                                                   &p_skipHotSeat, saved);
    desc.AddProperty<&Interpolator::SetPositionVsHotseat_SmartWorkaround,
                     &Interpolator::GetPositionVsHotseat_SmartWorkaround>(
        "PositionVsHotseat_SmartWorkaround", &p_PositionVsHotseat_SmartWorkaround, saved);
    desc.AddProperty<&Interpolator::SetstartingPosition, &Interpolator::GetstartingPosition>(
        "startingPosition", &p_startingPosition, saved);
    desc.AddProperty<&Interpolator::Setepsilon, &Interpolator::Getepsilon>("epsilon", &p_epsilon, saved);
    desc.AddProperty<&Interpolator::SetstartingDeltaPerFrame, &Interpolator::GetstartingDeltaPerFrame>(
        "startingDeltaPerFrame", &p_startingDeltaPerFrame, saved);
    desc.AddProperty<&Interpolator::SetsmoothStop, &Interpolator::GetsmoothStop>("smoothStop", &p_smoothStop,
                                                                                 saved);
    desc.AddSlot<&Interpolator::OnsetPosition>("setPosition");
    desc.AddSlot<&Interpolator::OnsetGoal>("setGoal");
    desc.AddSlot<&Interpolator::OnsetMaxDeltaPerFrame>("setMaxDeltaPerFrame");
    // This signal and the "Position" property differ only in the case of the first letter.
    desc.AddSignal("position", "float", SignalpositionIndex());
    desc.AddSignal("goalReached", "void", SignalgoalReachedIndex());
    GLTarget::RegisterTarget(&desc);
}

void Interpolator::Initialize() {
    GLProcessableBase::RegisterProcessable();
    RestartMotion();
}

// The processing state stays: a moving object keeps finding a zero step until something
// takes it out.
void Interpolator::Reset() {
    RestartMotion();
}

bool Interpolator::PostLoad() {
    Check();
    return false;
}

// The check after the load moves a hot-seat player's kept goal on.
bool Interpolator::IsPropertySerializable(const GLPropertyDesc& property) {
    return IsSerializableInHotSeat(property, nullptr);
}

// An equal value sends nothing. Check() is not called here, so the new distance is next looked at
// by Process(), a new goal or a load.
void Interpolator::OnsetPosition(const float& value) {
    if (value == m_Position)
        return;
    m_Position = value;
    EmitValue(SignalpositionIndex(), m_Position);
}

void Interpolator::OnsetGoal(const float& value) {
    m_Goal = value;
    Check();
}

void Interpolator::Check() {
    CheckMotion(std::fabs(m_Position - m_Goal));
}

// With dt = 1/30, frames is 2; a Delta of 0.5 then allows a step of 1. From 5 towards 2 the
// distance is 3, so the step is 1, turned to -1, and without smoothing the position becomes 4.
void Interpolator::Process(float dt) {
    const float frames = dt * 60.0f;
    const float distance = std::fabs(m_Position - m_Goal);
    const float limit = frames * m_Delta;
    // Taking the smaller of the two keeps the step from overshooting the goal.
    float step = limit < distance ? limit : distance;
    // Zero means no distance, no Delta or no elapsed time. Leaving here keeps an object resting at
    // its goal from signalling again on every call.
    if (step == 0.0f)
        return;
    if (m_Position > m_Goal)
        step = -step;
    // The step already carries its sign here, while the distance is still absolute.
    step = SmoothStep(step, distance);
    m_Position = m_Position + step;
    EmitValue(SignalpositionIndex(), m_Position);
    // The distance is measured afresh because smoothing may have changed the step. The tolerance
    // grows with frames as the step limit does, matching GLInterpolatorTolerance().
    if (std::fabs(m_Position - m_Goal) <= frames * m_epsilon)
        GoalReached();
}
