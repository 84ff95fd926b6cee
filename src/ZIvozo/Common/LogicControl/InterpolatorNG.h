#pragma once

// A goal-seeking interpolator that measures and bounds its value with an interchangeable
// metric (clamped or reflecting line, circle with wrap-around) inside a range the logic may
// move. It can also count up or down at a constant speed or stand under manual control.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/LogicControl/InterpolatorMotion.h"
#include "ZIvozo/Common/LogicControl/Metric.h"

class InterpolatorNG : public InterpolatorMotion<InterpolatorNG> {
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
    void SlotHandlermanualControll();
    void OnsetMin(const float& value);
    void OnsetMax(const float& value);
    void OnsetLastDelta(const float& value);
    void SlotHandlercountUp();
    void SlotHandlercountDown();

    void Check();
    // One step of goal seeking under the metric.
    void ProcessMetric(float dt);
    // A step rounded to a multiple of 0.00001, in float.
    static float RoundStep(float step);

    // The counted instance the object measures with (null before initialisation).
    Metric* GetMetricInstance() const { return m_MetricInstance.Get(); }

    void SetMode(const long long& v) { m_Mode = v; }
    const long long& GetMode() const { return m_Mode; }
    void Setorig_range_min(const float& v) { m_orig_range_min = v; }
    const float& Getorig_range_min() const { return m_orig_range_min; }
    void Setorig_range_max(const float& v) { m_orig_range_max = v; }
    const float& Getorig_range_max() const { return m_orig_range_max; }
    void Setrange_min(const float& v) { m_range_min = v; }
    const float& Getrange_min() const { return m_range_min; }
    void Setrange_max(const float& v) { m_range_max = v; }
    const float& Getrange_max() const { return m_range_max; }
    void SetMetric(const GLPointer<Metric>& v) { m_Metric = v; }
    const GLPointer<Metric>& GetMetric() const { return m_Metric; }

private:
    // A new instance of the chosen rule over the current range, replacing the old one.
    void MakeMetricInstance();
    // After setMin or setMax.
    void RangeChanged();
    // Through the instance; without one the value is taken as it is.
    float Normalize(float x);
    float Distance(float a, float b);
    bool Near(float a, float b, float epsilon);

    long long m_Mode = 0;
    float m_orig_range_min = 0.0f;
    float m_orig_range_max = 0.0f;
    float m_range_min = 0.0f;
    float m_range_max = 1.0f;
    GLPointer<Metric> m_Metric;
    GLPtr<Metric> m_MetricInstance;
};
