#pragma once

// A goal-seeking interpolator that measures and bounds its value with an interchangeable
// metric (clamped or reflecting line, circle with wrap-around) inside a range the logic may
// move. It can also count up or down at a constant speed or stand under manual control.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLProcessable.h"
#include "ZIvozo/Common/LogicControl/Metric.h"

class InterpolatorNG : public GLProcessableTarget<GLConstants::queueElements> {
    GL_DECLARE_TARGET(InterpolatorNG)
public:
    // Values of Mode; any other value behaves like manual control.
    static constexpr long long Mode_Seek = 0;
    static constexpr long long Mode_CountUp = 1;
    static constexpr long long Mode_CountDown = -1;
    static constexpr long long Mode_Manual = 1000000;
    static constexpr long long Mode_None = GLConstants::invalidS64;

    GL_SIGNAL_INDEX(position)
    GL_SIGNAL_INDEX(goalReached)
    GL_SIGNAL_INDEX(goalAlreadySetted)
    GL_SIGNAL_INDEX(goalAlreadyReached)

    void Initialize() override;
    bool PostLoad() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    void Process(float dt) override;

    void OnsetPosition(const float& value);
    void OnsetPosition_and_check(const float& value);
    void OnsetGoal(const float& value);
    void OnsetMaxDeltaPerFrame(const float& value);
    void SlotHandlermanualControll();
    void OnsetMin(const float& value);
    void OnsetMax(const float& value);
    void OnsetLastDelta(const float& value);
    void SlotHandlercountUp();
    void SlotHandlercountDown();

    void Check();
    void GoalReached();
    // One step of goal seeking under the metric.
    void ProcessMetric(float dt);
    // A step rounded to a multiple of 0.00001, in float.
    static float RoundStep(float step);

    // The counted instance the object measures with (null before initialisation).
    Metric* GetMetricInstance() const { return m_MetricInstance.Get(); }

    void SetPosition(const float& v) { m_Position = v; }
    const float& GetPosition() const { return m_Position; }
    void SetGoal(const float& v) { m_Goal = v; }
    const float& GetGoal() const { return m_Goal; }
    void SetLastDelta(const float& v) { m_LastDelta = v; }
    const float& GetLastDelta() const { return m_LastDelta; }
    void SetDelta(const float& v) { m_Delta = v; }
    const float& GetDelta() const { return m_Delta; }
    void SetMode(const long long& v) { m_Mode = v; }
    const long long& GetMode() const { return m_Mode; }
    void Setorig_range_min(const float& v) { m_orig_range_min = v; }
    const float& Getorig_range_min() const { return m_orig_range_min; }
    void Setorig_range_max(const float& v) { m_orig_range_max = v; }
    const float& Getorig_range_max() const { return m_orig_range_max; }
    void SetskipHotSeat(const bool& v) { m_skipHotSeat = v; }
    const bool& GetskipHotSeat() const { return m_skipHotSeat; }
    void SetPositionVsHotseat_SmartWorkaround(const bool& v) { m_PositionVsHotseat_SmartWorkaround = v; }
    const bool& GetPositionVsHotseat_SmartWorkaround() const { return m_PositionVsHotseat_SmartWorkaround; }
    void SetstartingPosition(const float& v) { m_startingPosition = v; }
    const float& GetstartingPosition() const { return m_startingPosition; }
    void Setepsilon(const float& v) { m_epsilon = v; }
    const float& Getepsilon() const { return m_epsilon; }
    void SetstartingDeltaPerFrame(const float& v) { m_startingDeltaPerFrame = v; }
    const float& GetstartingDeltaPerFrame() const { return m_startingDeltaPerFrame; }
    void SetsmoothStop(const bool& v) { m_smoothStop = v; }
    const bool& GetsmoothStop() const { return m_smoothStop; }
    void Setrange_min(const float& v) { m_range_min = v; }
    const float& Getrange_min() const { return m_range_min; }
    void Setrange_max(const float& v) { m_range_max = v; }
    const float& Getrange_max() const { return m_range_max; }
    void SetMetric(const GLPointer<Metric>& v) { m_Metric = v; }
    const GLPointer<Metric>& GetMetric() const { return m_Metric; }

private:
    // A new instance of the chosen rule over the current range, replacing the old one.
    void MakeMetricInstance();
    // Through the instance; without one the value is taken as it is.
    float Normalize(float x);
    float Distance(float a, float b);
    bool Near(float a, float b, float epsilon);

    float m_Position = 0.0f;
    float m_Goal = 0.0f;
    float m_LastDelta = 0.0f;
    float m_Delta = 0.0f;
    long long m_Mode = 0;
    float m_orig_range_min = 0.0f;
    float m_orig_range_max = 0.0f;
    bool m_skipHotSeat = false;
    bool m_PositionVsHotseat_SmartWorkaround = true;
    float m_startingPosition = 0.0f;
    float m_epsilon = 0.001f;
    float m_startingDeltaPerFrame = 0.0f;
    bool m_smoothStop = false;
    float m_range_min = 0.0f;
    float m_range_max = 1.0f;
    GLPointer<Metric> m_Metric;
    GLPtr<Metric> m_MetricInstance;
};
