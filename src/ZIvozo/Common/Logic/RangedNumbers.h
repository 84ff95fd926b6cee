#pragma once

// Numbers held between a minimum and a maximum. Every set, the arithmetic results
// included, is clamped: above the maximum the number takes the maximum and emits
// "overflow", below the minimum it takes the minimum and emits "underflow". The value is
// not brought into the limits at creation, reset or load, only by the next set.

#include "ZIvozo/Common/Logic/Numbers.h"

template <class T, class Number> class GLRangedNumber : public Number {
public:
    typedef GLNumberRules<T> Rules;

    GL_SIGNAL_INDEX(overflow)
    GL_SIGNAL_INDEX(underflow)

    // Properties: storing a limit neither moves the value nor emits.
    void SetMin(const T& value) { m_min = value; }
    const T& GetMin() const { return m_min; }
    void SetMax(const T& value) { m_max = value; }
    const T& GetMax() const { return m_max; }

    void Onset(const T& value) override;
    // Move a limit; the other limit follows when they would cross, and the value is
    // brought into the new limits.
    void OnsetMinValue(const T& n);
    void OnsetMaxValue(const T& n);
    void OnsetMin();
    void OnsetMax();
    void OnsetRandom();
    // Nothing when the limits are equal.
    void OnsetDifferentRandom();

    void Initialize() override;
    void Reset() override;

    // The members after the number's: "Min", "Max", six slots and two signals.
    static void AddRangedMembers(GLTargetDesc& desc, GLPropertyValueProvider<T>* limitProvider);

protected:
    // A uniform value within the limits, from the engine's generator.
    T Draw();

    T m_min = T(0);
    T m_max = T(0);
    T m_resetMin = T(0);
    T m_resetMax = T(0);
};

template <> long long GLRangedNumber<long long, IntNumber>::Draw();
template <> float GLRangedNumber<float, FloatNumber>::Draw();

extern template class GLRangedNumber<long long, IntNumber>;
extern template class GLRangedNumber<float, FloatNumber>;

class IntRangedNumber : public GLRangedNumber<long long, IntNumber> {
    GL_DECLARE_TARGET(IntRangedNumber)
};

class FloatRangedNumber : public GLRangedNumber<float, FloatNumber> {
    GL_DECLARE_TARGET(FloatRangedNumber)
};
