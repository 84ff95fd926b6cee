#pragma once

// Distance rules of the goal-seeking interpolator. A metric says how far and in which
// direction a value lies from its goal, keeps values inside a range and decides whether two
// values count as equal. One shared prototype per rule serves as the factory; each
// interpolator owns a counted instance made from it with its own range.

#include "PlatformLib/ReferenceCountedObject.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"

// A plain, uncounted pointer, as property values hold it.
template <class T> class GLPointer {
public:
    GLPointer() : m_Pointer(nullptr) {}
    GLPointer(T* pointer) : m_Pointer(pointer) {}

    T* Get() const { return m_Pointer; }
    T* operator->() const { return m_Pointer; }
    explicit operator bool() const { return m_Pointer != nullptr; }
    bool operator==(const GLPointer& other) const { return m_Pointer == other.m_Pointer; }

private:
    T* m_Pointer;
};

class Metric : public PlatformLib::ReferenceCountedObject {
public:
    Metric() : min(0.0f), max(0.0f) {}
    ~Metric() override {}

    // A new, unranged object of the receiver's own class, without references.
    virtual Metric* Create(float min, float max) = 0;
    // Create, then Init with the range; the caller's counted pointer takes the first reference.
    virtual Metric* CreateInstance(float min, float max);
    virtual void Init(float min, float max);
    // The signed way from b to a; an interpolator moves by its negation.
    virtual float Distance(float a, float b) = 0;
    // The value brought into the range.
    virtual float Normalize(float x) = 0;
    virtual bool Near(float a, float b, float epsilon) = 0;

    float min;
    float max;
};

// Clamped line.
class LinearMetric : public Metric {
public:
    Metric* Create(float min, float max) override;
    float Distance(float a, float b) override;
    float Normalize(float x) override;
    bool Near(float a, float b, float epsilon) override;
};

// A line whose ends reflect.
class LinearElasticMetric : public LinearMetric {
public:
    Metric* Create(float min, float max) override;
    float Normalize(float x) override;
};

// A circle of values, the shortest way around.
class CircularMetric : public Metric {
public:
    CircularMetric() : origin(0.0f), period(0.0f) {}

    Metric* Create(float min, float max) override;
    void Init(float min, float max) override;
    float Distance(float a, float b) override;
    float Normalize(float x) override;
    bool Near(float a, float b, float epsilon) override;

    float origin;
    float period;

protected:
    // a - b measured from the origin, and the way the other way around (negative for a
    // positive difference).
    void Ways(float a, float b, float& direct, float& magnitude, float& wrap) const;
};

// Always upward: the distance is never positive.
class CWMetric : public CircularMetric {
public:
    Metric* Create(float min, float max) override;
    float Distance(float a, float b) override;
};

// Always downward: the distance is never negative.
class CCWMetric : public CircularMetric {
public:
    Metric* Create(float min, float max) override;
    float Distance(float a, float b) override;
};

// The values of the label list: the five prototypes, made together on first use and kept
// for the process; null is the invalid value.
struct MetricValueList : MetricList {
    typedef GLPointer<Metric> ValueType;
    static GLPointer<Metric> GetValue(int index);
    static GLPointer<Metric> GetInvalid() { return GLPointer<Metric>(); }
};

typedef GLEnumPVP<MetricValueList, GLPointer<Metric>> MetricPVP;
