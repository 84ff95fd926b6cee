#pragma once

// The variables of a table's logic: IntNumber holds a signed 64-bit integer, FloatNumber a
// 32-bit float. Every change, arithmetic included, ends in the virtual set operation Onset,
// so derived classes (the ranged numbers) and objects that work on a number (the variable
// interfaces) see one path. A number's value is also its state as a StateHolder.
//
// Signals of a set: "old" (the previous value, never from an empty number), "setted" (every
// set), "changed" (when the value read again after "setted" differs from the previous one).

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Logic/GLArithmetic.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

class NumberBase : public StateHolder {
    GL_DECLARE_TARGET(NumberBase)
};

class NumberBaseINT : public NumberBase {
    GL_DECLARE_TARGET(NumberBaseINT)
};

class NumberBaseFLOAT : public NumberBase {
    GL_DECLARE_TARGET(NumberBaseFLOAT)
};

// What differs between the integer and the float number.
template <class T> struct GLNumberRules;

template <> struct GLNumberRules<long long> {
    // The provider's invalid value: "None" in texts, the default of "Number".
    static constexpr long long empty = GLConstants::invalidS64;
    static const char* TypeName() { return "Qo::s64"; }
    static long long Add(long long a, long long b) { return GLArith::WrapAdd(a, b); }
    static long long Sub(long long a, long long b) { return GLArith::WrapSub(a, b); }
    static long long Mul(long long a, long long b) { return GLArith::WrapMul(a, b); }
    static long long Pow(long long a, long long b) { return GLArith::PowS64(a, b); }
    static long long Div(long long a, long long b) { return GLArith::Div(a, b); }
    static long long Mod(long long a, long long b) { return GLArith::FlooredMod(a, b); }
    static int State(long long v) { return GLArith::LowS32(v); }
    static float StateF(long long v) { return float(v); }
};

template <> struct GLNumberRules<float> {
    static constexpr float empty = -3.40282346638528859812e+38f;
    static const char* TypeName() { return "float"; }
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Mul(float a, float b) { return a * b; }
    static float Pow(float a, float b) { return powf(a, b); }
    static float Div(float a, float b) { return a / b; }
    static float Mod(float a, float b) { return GLArith::FlooredMod(a, b); }
    static int State(float v) { return Round(v); }
    static float StateF(float v) { return v; }
};

// The number of value type T over the class Base (NumberBaseINT or NumberBaseFLOAT).
template <class T, class Base> class GLNumber : public Base {
public:
    typedef T ValueType;
    typedef GLNumberRules<T> Rules;

    GL_SIGNAL_INDEX(equals)
    GL_SIGNAL_INDEX(notEquals)
    GL_SIGNAL_INDEX(setted)
    GL_SIGNAL_INDEX(old)
    GL_SIGNAL_INDEX(changed)
    GL_SIGNAL_INDEX(number)
    GL_SIGNAL_INDEX(Number_above_N)
    GL_SIGNAL_INDEX(N_above_Number)
    GL_SIGNAL_INDEX(max)
    GL_SIGNAL_INDEX(min)

    // Properties: storing a value emits nothing.
    void SetNumber(const T& value) { m_value = value; }
    const T& GetNumber() const { return m_value; }
    void SetskipHotseat(const bool& skip) { m_skipHotseat = skip; }
    const bool& GetskipHotseat() const { return m_skipHotseat; }
    const T& GetResetValue() const { return m_resetValue; }
    bool IsEmpty() const { return m_value == Rules::empty; }

    // The set operation; the "set" slot and every changing slot end here.
    virtual void Onset(const T& value);
    // Below logic version 14 every step reads the value and the argument again from where
    // they are stored, so a handler of an earlier signal changes the later steps.
    void Ontest(const T& n);
    void Onadd(const T& n) { this->Onset(Rules::Add(m_value, n)); }
    void Onsub(const T& n) { this->Onset(Rules::Sub(m_value, n)); }
    void Onmul(const T& n) { this->Onset(Rules::Mul(m_value, n)); }
    void Onpow(const T& n) { this->Onset(Rules::Pow(m_value, n)); }
    // By zero (either float zero): nothing.
    void Ondiv(const T& n);
    void Onmod(const T& n);
    void Oninc1() { this->Onset(Rules::Add(m_value, T(1))); }
    void Ondec1() { this->Onset(Rules::Sub(m_value, T(1))); }
    void Onget() { this->EmitValue(SignalnumberIndex(), m_value); }

    int GetState() override { return Rules::State(m_value); }
    float GetStateF() override { return Rules::StateF(m_value); }

    void PostInitialize() override { m_resetValue = m_value; }
    void Reset() override { m_value = m_resetValue; }
    // Under "HotseatSaveMode" a number with skipHotseat keeps one state for all players.
    using GLTarget::IsPropertySerializable;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;

    // The members of a number, after those of the base class: "Number", "skipHotseat",
    // the eleven slots and the ten signals.
    static void AddNumberMembers(GLTargetDesc& desc, GLPropertyValueProvider<T>* valueProvider,
                                 GLBoolPVP* skipProvider);

protected:
    void Compare(const T& value, const T& n);

    T m_value = Rules::empty;
    bool m_skipHotseat = false;
    T m_resetValue = Rules::empty;
};

extern template class GLNumber<long long, NumberBaseINT>;
extern template class GLNumber<float, NumberBaseFLOAT>;

class IntNumber : public GLNumber<long long, NumberBaseINT> {
    GL_DECLARE_TARGET(IntNumber)
};

class FloatNumber : public GLNumber<float, NumberBaseFLOAT> {
    GL_DECLARE_TARGET(FloatNumber)
};
