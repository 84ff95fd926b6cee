#include "ZIvozo/Common/LogicControl/Metric.h"

#include <cmath>

// ---- Metric ------------------------------------------------------------------------------

Metric* Metric::CreateInstance(float lo, float hi) {
    Metric* instance = Create(lo, hi);
    instance->Init(lo, hi);
    return instance;
}

void Metric::Init(float lo, float hi) {
    min = lo;
    max = hi;
}

// ---- LinearMetric ------------------------------------------------------------------------

Metric* LinearMetric::Create(float, float) {
    return new LinearMetric;
}

float LinearMetric::Distance(float a, float b) {
    return a - b;
}

// The upper end first, so a range with min above max yields min.
float LinearMetric::Normalize(float x) {
    const float below = max > x ? x : max;
    return below > min ? below : min;
}

bool LinearMetric::Near(float a, float b, float epsilon) {
    return std::fabs(a - b) < epsilon;
}

// ---- LinearElasticMetric -----------------------------------------------------------------

Metric* LinearElasticMetric::Create(float, float) {
    return new LinearElasticMetric;
}

// Reflects at the ends as often as needed. Values more than one range outside are first
// reduced modulo twice the range (in double, so that the difference cannot overflow); the
// rest fold one reflection at a time exactly as the plain loop would. Without a range to
// fold into (min not below max) the answer is min.
float LinearElasticMetric::Normalize(float x) {
    if (!(min < max))
        return min;
    if (std::isinf(x))
        return min;
    const float range = max - min;
    if (x > max + range || x < min - range) {
        const double span = 2.0 * (double(max) - double(min));
        double t = std::fmod(double(x) - double(min), span);
        if (t < 0.0)
            t += span;
        x = float(double(min) + t);
    }
    // After the reduction at most two reflections remain (one more when rounding lands just
    // past an end); the bound only guards against what float rounding might still do.
    for (int i = 0; i < 4 && (x < min || x > max); ++i)
        x = x < min ? 2.0f * min - x : 2.0f * max - x;
    if (x < min)
        x = min;
    else if (x > max)
        x = max;
    return x;
}

// ---- CircularMetric ----------------------------------------------------------------------

Metric* CircularMetric::Create(float, float) {
    return new CircularMetric;
}

void CircularMetric::Init(float lo, float hi) {
    origin = lo;
    period = hi - lo;
}

void CircularMetric::Ways(float a, float b, float& direct, float& magnitude, float& wrap) const {
    direct = (a - origin) - (b - origin);
    magnitude = std::fabs(direct);
    const float other = std::fabs(magnitude - period);
    wrap = direct > 0.0f ? -other : other;
}

// A tie at half a period goes the wrap way.
float CircularMetric::Distance(float a, float b) {
    float direct, magnitude, wrap;
    Ways(a, b, direct, magnitude, wrap);
    const float other = std::fabs(wrap);
    return magnitude < other ? direct : wrap;
}

// Into [origin, origin + period); a value a whole number of periods below the origin maps
// to origin + period. A circle without length has only its origin.
float CircularMetric::Normalize(float x) {
    if (period == 0.0f)
        return origin;
    const float offset = x - origin;
    if (offset >= 0.0f)
        return origin + std::fmod(offset, period);
    return origin + (period - std::fmod(-offset, period));
}

bool CircularMetric::Near(float a, float b, float epsilon) {
    const float apart = std::fabs(a - b);
    if (apart < epsilon)
        return true;
    return std::fabs(period - apart) < epsilon;
}

// ---- CWMetric and CCWMetric --------------------------------------------------------------

Metric* CWMetric::Create(float, float) {
    return new CWMetric;
}

float CWMetric::Distance(float a, float b) {
    float direct, magnitude, wrap;
    Ways(a, b, direct, magnitude, wrap);
    return direct <= 0.0f ? direct : wrap;
}

Metric* CCWMetric::Create(float, float) {
    return new CCWMetric;
}

float CCWMetric::Distance(float a, float b) {
    float direct, magnitude, wrap;
    Ways(a, b, direct, magnitude, wrap);
    return direct >= 0.0f ? direct : wrap;
}

// ---- the label list's values -------------------------------------------------------------

GLPointer<Metric> MetricValueList::GetValue(int index) {
    // Never released: nothing takes a reference to a prototype.
    static Metric* const prototypes[count] = {new LinearMetric, new LinearElasticMetric, new CircularMetric,
                                              new CWMetric, new CCWMetric};
    if (index < 0 || index >= count)
        return GLPointer<Metric>();
    return GLPointer<Metric>(prototypes[index]);
}
