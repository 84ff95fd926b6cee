#pragma once

// Arithmetic boxes: a value that reaches one of a box's slots is combined with the box's
// second operand and the result leaves at once on "output". The operand is the box's own
// constant ("const") or the current value of a number variable ("number"), read afresh at
// every input. Operations named "inv_" take the two operands in the reverse order. A zero
// divisor fires "divisionByZero" and a float logarithm without a value "unknownOperation"
// instead of a result; every input fires exactly one signal, except that a box without its
// variable fires nothing (it cannot know its operand).

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Logic/VariableInterface.h"

// The operations of all boxes; not every box offers every one.
enum class GLMathOp { add, sub, inv_sub, mul, div, inv_div, pow, log_const, inv_pow, mod, inv_mod, abs };

// What an operation yields besides its value.
enum class GLMathOutcome { output, divisionByZero, unknownOperation };

namespace GLMath {

// Signed 64-bit, wrapping. pow goes through single-precision floats: both operands are
// rounded to floats, the power is rounded half up and saturated to 32 bits (2 pow -1 = 1,
// 3 pow -1 = 0, 2 pow 40 = 2147483647).
GLMathOutcome ApplyInt(GLMathOp op, long long x, long long c, long long& result);
// IEEE single precision; the remainder and the logarithm are computed in double and
// rounded once.
GLMathOutcome ApplyFloat(GLMathOp op, float x, float c, float& result);
long long PowInt(long long base, long long exponent);

} // namespace GLMath

// Computes with its constant, in signed 64-bit integers.
class BaseMathINT : public GLTarget {
    GL_DECLARE_TARGET(BaseMathINT)
public:
    GL_SIGNAL_INDEX(output)
    GL_SIGNAL_INDEX(divisionByZero)

    void Setconst(const long long& value) { m_const = value; }
    const long long& Getconst() const { return m_const; }

    void Onadd(const long long& x) { Apply(GLMathOp::add, x); }
    void Onsub(const long long& x) { Apply(GLMathOp::sub, x); }
    void Oninv_sub(const long long& x) { Apply(GLMathOp::inv_sub, x); }
    void Onmul(const long long& x) { Apply(GLMathOp::mul, x); }
    void Ondiv(const long long& x) { Apply(GLMathOp::div, x); }
    void Oninv_div(const long long& x) { Apply(GLMathOp::inv_div, x); }
    void Onpow(const long long& x) { Apply(GLMathOp::pow, x); }
    void Oninv_pow(const long long& x) { Apply(GLMathOp::inv_pow, x); }
    void Onmod(const long long& x) { Apply(GLMathOp::mod, x); }
    void Oninv_mod(const long long& x) { Apply(GLMathOp::inv_mod, x); }
    void Onabs(const long long& x) { Apply(GLMathOp::abs, x); }

    // Logic files of version 6 and older left the constant unset to mean 0.
    void Initialize() override;
    // An unset constant is 0 after every load.
    bool PostLoad() override;

private:
    void Apply(GLMathOp op, long long x);

    long long m_const = GLConstants::invalidS64;
};

class ConstMathINT : public BaseMathINT {
    GL_DECLARE_TARGET(ConstMathINT)
};

// Computes with its constant, in single-precision floats.
class BaseMathFLOAT : public GLTarget {
    GL_DECLARE_TARGET(BaseMathFLOAT)
public:
    GL_SIGNAL_INDEX(output)
    GL_SIGNAL_INDEX(divisionByZero)
    GL_SIGNAL_INDEX(unknownOperation)

    void Setconst(const float& value) { m_const = value; }
    const float& Getconst() const { return m_const; }

    void Onadd(const float& x) { Apply(GLMathOp::add, x); }
    void Onsub(const float& x) { Apply(GLMathOp::sub, x); }
    void Oninv_sub(const float& x) { Apply(GLMathOp::inv_sub, x); }
    void Onmul(const float& x) { Apply(GLMathOp::mul, x); }
    void Ondiv(const float& x) { Apply(GLMathOp::div, x); }
    void Oninv_div(const float& x) { Apply(GLMathOp::inv_div, x); }
    void Onpow(const float& x) { Apply(GLMathOp::pow, x); }
    void Onlog_const(const float& x) { Apply(GLMathOp::log_const, x); }
    void Oninv_pow(const float& x) { Apply(GLMathOp::inv_pow, x); }
    void Onmod(const float& x) { Apply(GLMathOp::mod, x); }
    void Oninv_mod(const float& x) { Apply(GLMathOp::inv_mod, x); }
    void Onabs(const float& x) { Apply(GLMathOp::abs, x); }

    // Logic files of version 6 and older left the constant unset to mean 0. Unlike the
    // integer box, an unset constant stays unset across a load: saves depend on it.
    void Initialize() override;

private:
    void Apply(GLMathOp op, float x);

    float m_const = GLNumberRules<float>::empty;
};

class ConstMathFLOAT : public BaseMathFLOAT {
    GL_DECLARE_TARGET(ConstMathFLOAT)
};

// Computes with the value of an IntNumber.
class MathINT : public GLTarget {
    GL_DECLARE_TARGET(MathINT)
public:
    GL_SIGNAL_INDEX(output)
    GL_SIGNAL_INDEX(divisionByZero)

    void Setnumber(IntNumber* const& number) { m_number = number; }
    // The property's storage, as the descriptor reaches it.
    IntNumber* const* Getnumber() const { return &m_number; }

    void Onadd(const long long& x) { Apply(GLMathOp::add, x); }
    void Onsub(const long long& x) { Apply(GLMathOp::sub, x); }
    void Oninv_sub(const long long& x) { Apply(GLMathOp::inv_sub, x); }
    void Onmul(const long long& x) { Apply(GLMathOp::mul, x); }
    void Ondiv(const long long& x) { Apply(GLMathOp::div, x); }
    void Oninv_div(const long long& x) { Apply(GLMathOp::inv_div, x); }
    void Onmod(const long long& x) { Apply(GLMathOp::mod, x); }
    void Oninv_mod(const long long& x) { Apply(GLMathOp::inv_mod, x); }
    void Onabs(const long long& x) { Apply(GLMathOp::abs, x); }

    void Initialize() override {}

private:
    void Apply(GLMathOp op, long long x);

    IntNumber* m_number = nullptr;
};

// Computes with the value of a FloatNumber.
class MathFLOAT : public GLTarget {
    GL_DECLARE_TARGET(MathFLOAT)
public:
    GL_SIGNAL_INDEX(output)
    GL_SIGNAL_INDEX(divisionByZero)

    void Setnumber(FloatNumber* const& number) { m_number = number; }
    FloatNumber* const* Getnumber() const { return &m_number; }

    void Onadd(const float& x) { Apply(GLMathOp::add, x); }
    void Onsub(const float& x) { Apply(GLMathOp::sub, x); }
    void Oninv_sub(const float& x) { Apply(GLMathOp::inv_sub, x); }
    void Onmul(const float& x) { Apply(GLMathOp::mul, x); }
    void Ondiv(const float& x) { Apply(GLMathOp::div, x); }
    void Oninv_div(const float& x) { Apply(GLMathOp::inv_div, x); }
    void Onmod(const float& x) { Apply(GLMathOp::mod, x); }
    void Oninv_mod(const float& x) { Apply(GLMathOp::inv_mod, x); }
    void Onabs(const float& x) { Apply(GLMathOp::abs, x); }

    void Initialize() override {}

private:
    void Apply(GLMathOp op, float x);

    FloatNumber* m_number = nullptr;
};
