/*
 * Moves a float toward a goal or at constant speed, with distances and bounds taken from a metric
 * instance made for the current range. Slots change the mode, goal, range or position, and Check
 * decides whether seeking starts, stops or ends. While the object is queued, Process works out a
 * step for the mode and passes it to OnsetPosition, which normalises, stores and announces it. The
 * instance holds its own copy of the range, so it has to be rebuilt or given the new bounds before
 * anything is measured.
 */
#include "ZIvozo/Common/LogicControl/InterpolatorNG.h"

#include <cmath>

#include "ZIvozo/Common/Core/GLEngine.h"

GL_IMPLEMENT_TARGET(InterpolatorNG)

void InterpolatorNG::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "InterpolatorNG", &InterpolatorNG::Create, false);
    AddProcessMembers<InterpolatorNG>(desc);
    // These defaults repeat the member initialisers in the two headers, so a change to one belongs
    // in the other too.
    static GLFloatPVP p_Position(0.0f);
    static GLFloatPVP p_Goal(0.0f);
    static GLFloatPVP p_LastDelta(0.0f);
    static GLFloatPVP p_Delta(0.0f);
    static GLInt64PVP p_Mode(0);
    static GLFloatPVP p_orig_range_min(0.0f);
    static GLFloatPVP p_orig_range_max(0.0f);
    static GLBoolPVP p_skipHotSeat(false);
    static GLBoolPVP p_PositionVsHotseat_SmartWorkaround(true);
    static GLFloatPVP p_startingPosition(0.0f);
    static GLFloatPVP p_epsilon(0.001f);
    static GLFloatPVP p_startingDeltaPerFrame(0.0f);
    static GLBoolPVP p_smoothStop(false);
    static GLFloatPVP p_range_min(0.0f);
    static GLFloatPVP p_range_max(1.0f);
    static MetricPVP p_Metric;
    typedef InterpolatorNG C;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetPosition, &C::GetPosition>("Position", &p_Position, saved);
    desc.AddProperty<&C::SetGoal, &C::GetGoal>("Goal", &p_Goal, saved);
    desc.AddProperty<&C::SetLastDelta, &C::GetLastDelta>("LastDelta", &p_LastDelta, saved);
    desc.AddProperty<&C::SetDelta, &C::GetDelta>("Delta", &p_Delta, saved);
    desc.AddProperty<&C::SetMode, &C::GetMode>("Mode", &p_Mode, saved);
    desc.AddProperty<&C::Setorig_range_min, &C::Getorig_range_min>("orig_range_min", &p_orig_range_min,
                                                                   saved);
    desc.AddProperty<&C::Setorig_range_max, &C::Getorig_range_max>("orig_range_max", &p_orig_range_max,
                                                                   saved);
    desc.AddProperty<&C::SetskipHotSeat, &C::GetskipHotSeat>("skipHotSeat", &p_skipHotSeat, saved);
    desc.AddProperty<&C::SetPositionVsHotseat_SmartWorkaround, &C::GetPositionVsHotseat_SmartWorkaround>(
        "PositionVsHotseat_SmartWorkaround", &p_PositionVsHotseat_SmartWorkaround, saved);
    desc.AddProperty<&C::SetstartingPosition, &C::GetstartingPosition>("startingPosition",
                                                                       &p_startingPosition, saved);
    desc.AddProperty<&C::Setepsilon, &C::Getepsilon>("epsilon", &p_epsilon, saved);
    desc.AddProperty<&C::SetstartingDeltaPerFrame, &C::GetstartingDeltaPerFrame>(
        "startingDeltaPerFrame", &p_startingDeltaPerFrame, saved);
    desc.AddProperty<&C::SetsmoothStop, &C::GetsmoothStop>("smoothStop", &p_smoothStop, saved);
    desc.AddProperty<&C::Setrange_min, &C::Getrange_min>("range_min", &p_range_min, saved);
    desc.AddProperty<&C::Setrange_max, &C::Getrange_max>("range_max", &p_range_max, saved);
    // Flag 0 keeps the metric out of every save, which is why PostLoad only gives the existing
    // instance its new range.
    desc.AddProperty<&C::SetMetric, &C::GetMetric>("Metric", &p_Metric, 0);
    desc.AddSlot<&C::OnsetPosition>("setPosition");
    desc.AddSlot<&C::OnsetPosition_and_check>("setPosition_and_check");
    desc.AddSlot<&C::OnsetGoal>("setGoal");
    desc.AddSlot<&C::OnsetMaxDeltaPerFrame>("setMaxDeltaPerFrame");
    desc.AddSlot("manualControll", "void", GLSetter::Make<&C::SlotHandlermanualControll>());
    desc.AddSlot<&C::OnsetMin>("setMin");
    desc.AddSlot<&C::OnsetMax>("setMax");
    desc.AddSlot<&C::OnsetLastDelta>("setLastDelta");
    desc.AddSlot("countUp", "void", GLSetter::Make<&C::SlotHandlercountUp>());
    desc.AddSlot("countDown", "void", GLSetter::Make<&C::SlotHandlercountDown>());
    desc.AddSignal("position", "float", SignalpositionIndex());
    desc.AddSignal("goalReached", "void", SignalgoalReachedIndex());
    desc.AddSignal("goalAlreadySetted", "void", SignalgoalAlreadySettedIndex());
    desc.AddSignal("goalAlreadyReached", "void", SignalgoalAlreadyReachedIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- the metric instance -------------------------------------------------------------------

// A label the list does not hold leaves the property null; the object then measures on the
// plain line rather than not at all.
void InterpolatorNG::MakeMetricInstance() {
    Metric* prototype = m_Metric.Get();
    if (!prototype)
        prototype = MetricValueList::GetValue(0).Get();
    m_MetricInstance.Set(prototype->CreateInstance(m_range_min, m_range_max));
}

float InterpolatorNG::Normalize(float x) {
    Metric* metric = m_MetricInstance.Get();
    return metric ? metric->Normalize(x) : x;
}

// Positive when a lies above b, so movement goes by the negated result. On the shortest-way circle
// 0 to 360, position 350 and goal 10 give -20: the step is +20, and 370 normalises to 10.
float InterpolatorNG::Distance(float a, float b) {
    Metric* metric = m_MetricInstance.Get();
    return metric ? metric->Distance(a, b) : a - b;
}

bool InterpolatorNG::Near(float a, float b, float epsilon) {
    Metric* metric = m_MetricInstance.Get();
    return metric ? metric->Near(a, b, epsilon) : std::fabs(a - b) < epsilon;
}

// ---- lifecycle -----------------------------------------------------------------------------

void InterpolatorNG::Initialize() {
    GLProcessableBase::RegisterProcessable();
    // Keeps the configured range, because setMin and setMax overwrite the working one and Reset
    // has to find its way back.
    m_orig_range_min = m_range_min;
    m_orig_range_max = m_range_max;
    RestartMotion();
    MakeMetricInstance();
}

// Nothing moves afterwards until a goal is set or counting starts; the processing state
// stays as it is.
void InterpolatorNG::Reset() {
    RestartMotion();
    m_range_min = m_orig_range_min;
    m_range_max = m_orig_range_max;
    // Comes after the range is restored, since the instance copies the bounds when it is made.
    MakeMetricInstance();
    m_Mode = Mode_None;
}

// The metric is not saved: the instance keeps its kind and takes the loaded range. Older
// tables, and hot-seat restores that kept the position, check at once.
bool InterpolatorNG::PostLoad() {
    Metric* metric = m_MetricInstance.Get();
    // The loaded range has to reach the instance before Check below, which measures through it.
    if (metric)
        metric->Init(m_range_min, m_range_max);
    const bool hotseat = engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
    const bool older = engine && engine->GetDiridVersion() < 6;
    if ((hotseat && m_PositionVsHotseat_SmartWorkaround) || older)
        Check();
    return false;
}

// A hot-seat player keeps the mode with the goal.
bool InterpolatorNG::IsPropertySerializable(const GLPropertyDesc& property) {
    // A goal restored without its mode would be judged under whatever mode the object was left in,
    // and Check ignores the goal while counting.
    return IsSerializableInHotSeat(property, "Mode");
}

// ---- slots ---------------------------------------------------------------------------------

void InterpolatorNG::OnsetPosition(const float& value) {
    const float p = Normalize(value);
    if (p == m_Position)
        return;
    m_Position = p;
    EmitValue(SignalpositionIndex(), m_Position);
}

// Compares the raw value, so one outside the range still reaches Check even if it normalises to
// the current position.
void InterpolatorNG::OnsetPosition_and_check(const float& value) {
    if (value == m_Position)
        return;
    OnsetPosition(value);
    Check();
}

// Both "already" signals may fire for one call, and neither ends it. An unqueued object standing
// exactly on the new goal gets no goalReached from Check, so goalAlreadyReached is its notice.
void InterpolatorNG::OnsetGoal(const float& value) {
    const float g = Normalize(value);
    if (g == m_Goal)
        EmitSignal(SignalgoalAlreadySettedIndex());
    if (g == m_Position)
        EmitSignal(SignalgoalAlreadyReachedIndex());
    m_Goal = g;
    // Set before Check, which would return at once under manual control and leave the goal without
    // effect.
    m_Mode = Mode_Seek;
    Check();
}

// The mode matters as much as leaving the queue: under it Check returns early, so a later change
// of speed or range does not restart the movement. Setting a goal does.
void InterpolatorNG::SlotHandlermanualControll() {
    DisableProcess();
    m_Mode = Mode_Manual;
}

// Counting has no arrival. The object stays queued even when a clamped end holds the position
// still, until a goal or manual control takes over.
void InterpolatorNG::SlotHandlercountUp() {
    EnableProcess();
    m_Mode = Mode_CountUp;
}

void InterpolatorNG::SlotHandlercountDown() {
    EnableProcess();
    m_Mode = Mode_CountDown;
}

void InterpolatorNG::OnsetMin(const float& value) {
    m_range_min = value;
    RangeChanged();
}

void InterpolatorNG::OnsetMax(const float& value) {
    m_range_max = value;
    RangeChanged();
}

// The position (announced when it moves) and the goal are brought into the new range.
void InterpolatorNG::RangeChanged() {
    Metric* metric = m_MetricInstance.Get();
    if (metric)
        metric->Init(m_range_min, m_range_max);
    // Needs the new bounds in the instance. With the maximum lowered from 1 to 0.5, position 0.8
    // becomes 0.5 and is announced, while goal 0.9 becomes 0.5 silently.
    OnsetPosition(m_Position);
    m_Goal = Normalize(m_Goal);
    Check();
}

// The sign of a step toward the goal.
void InterpolatorNG::OnsetLastDelta(const float& value) {
    // For value 0.1, position 2 and goal 5 the distance is -3 and LastDelta becomes 0.1; with goal
    // 0 it becomes -0.1. SmoothStep blends it as a signed step, so the opposite sign would pull
    // against the goal.
    const float d = Distance(m_Position, m_Goal);
    m_LastDelta = d < 0.0f ? value : -value;
}

// ---- checking and stepping -----------------------------------------------------------------

void InterpolatorNG::Check() {
    if (m_Mode == Mode_CountUp || m_Mode == Mode_CountDown) {
        EnableProcess();
        return;
    }
    if (m_Mode != Mode_Seek)
        return;
    // Within the tolerance but not on the goal: snaps to it.
    const float d = Distance(m_Position, m_Goal);
    // NaN differs from 0 and fails each comparison in CheckMotion, so without the explicit test it
    // would count as an arrival.
    if (!CheckMotion(std::fabs(d)) && d != 0.0f && !std::isnan(d))
        GoalReached();
}

// Delta is per 1/60 s: with Delta 0.5 and dt 1/30 a count moves by 1. Past the end a clamped line
// holds the value and a circle wraps it. Manual and unknown modes do nothing here.
void InterpolatorNG::Process(float dt) {
    if (m_Mode == Mode_CountUp)
        OnsetPosition(m_Position + m_Delta * dt * 60.0f);
    else if (m_Mode == Mode_CountDown)
        OnsetPosition(m_Position + m_Delta * dt * (-60.0f));
    else if (m_Mode == Mode_Seek)
        ProcessMetric(dt);
}

float InterpolatorNG::RoundStep(float step) {
    return std::floor(step * 100000.0f + 0.5f) / 100000.0f;
}

void InterpolatorNG::ProcessMetric(float dt) {
    const float d = Distance(m_Position, m_Goal);
    const float frames = dt * 60.0f;
    const float limit = frames * m_Delta;
    float step;
    // The distance is negative when the goal lies above. With Delta 0.1 and dt 1/30 the limit is
    // 0.2: distance -1 gives step 0.2, distance 1 gives -0.2, and distance 0.15 is covered whole
    // by -0.15.
    if (limit < -d)
        step = limit;
    else if (d > limit)
        step = -limit;
    else
        step = -d;
    // At zero speed this leaves LastDelta and the place in the queue untouched.
    if (step == 0.0f)
        return;
    // Smoothing comes before rounding, so LastDelta carries the unrounded step into the next call.
    step = SmoothStep(step, std::fabs(d));
    OnsetPosition(m_Position + RoundStep(step));
    // Halving and rounding can leave a small remainder. With epsilon 0.001 and dt 1/30, anything
    // nearer than 0.002 counts as arrived, and GoalReached removes the rest.
    if (Near(m_Position, m_Goal, frames * m_epsilon))
        GoalReached();
}
