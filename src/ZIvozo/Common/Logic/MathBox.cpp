/*
 * Computes and reports the results of the arithmetic boxes, and enters their slots, signals and
 * operands in the type descriptors. A slot calls its box's Apply, which hands the input and the
 * second operand to GLMath::ApplyInt or GLMath::ApplyFloat; these touch no box and return an
 * outcome beside the value. Emit then turns that outcome into a signal. The boxes with a constant
 * first replace an unset one by 0 under rules that differ between integer and float, while the
 * boxes with a number variable check the pointer before they read it.
 */
#include "ZIvozo/Common/Logic/MathBox.h"

#include <cmath>
#include <cstring>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Logic/GLArithmetic.h"

namespace {

// Tables of version 6 and older wrote no constant where they meant 0.
constexpr int lastDiridWithZeroDefault = 6;

// Picks the operations whose divisor is the input itself, so that a box can recognise a zero
// divisor before it looks at its operand.
bool IsInverseDivision(GLMathOp op) {
    return op == GLMathOp::inv_div || op == GLMathOp::inv_mod;
}

// Works on the bits, so -0.0 becomes 0.0 and a NaN loses its sign too, which a test for x < 0
// would miss. For -2.5 the bits 0xC0200000 become 0x40200000, which is 2.5. memcpy is used because
// reading a float through an unsigned pointer is undefined.
float ClearSign(float x) {
    unsigned bits = 0;
    memcpy(&bits, &x, sizeof bits);
    bits &= 0x7FFFFFFFu;
    memcpy(&x, &bits, sizeof bits);
    return x;
}

// The result takes the sign of a, as fmod does: -7.5 and 3 give -1.5, where GLArith::FlooredMod
// would give 1.5. Callers rule out b == 0, for which fmod gives NaN.
float Remainder(float a, float b) {
    return float(fmod(double(a), double(b)));
}

// Reads result for the outcome "output" alone; for the other two its content does not matter.
template <class Box, class T> void Emit(Box* box, GLMathOutcome outcome, const T& result) {
    switch (outcome) {
    case GLMathOutcome::output:
        box->EmitValue(Box::SignaloutputIndex(), result);
        break;
    case GLMathOutcome::divisionByZero:
        box->EmitSignal(Box::SignaldivisionByZeroIndex());
        break;
    case GLMathOutcome::unknownOperation:
        // Decided at compile time: of the boxes here BaseMathFLOAT alone declares this signal, and
        // without the check the template would not compile for the others.
        if constexpr (requires { Box::SignalunknownOperationIndex(); })
            box->EmitSignal(Box::SignalunknownOperationIndex());
        break;
    }
}

// The slots of each box, in their registration order.
template <class Box> void AddArithmeticSlots(GLTargetDesc& desc, bool withPow) {
    desc.AddSlot<&Box::Onadd>("add");
    desc.AddSlot<&Box::Onsub>("sub");
    desc.AddSlot<&Box::Oninv_sub>("inv_sub");
    desc.AddSlot<&Box::Onmul>("mul");
    desc.AddSlot<&Box::Ondiv>("div");
    desc.AddSlot<&Box::Oninv_div>("inv_div");
    // MathINT and MathFLOAT declare no Onpow, so taking its address has to be discarded at compile
    // time for them. withPow is a second, run-time choice for boxes that do have it.
    if constexpr (requires { &Box::Onpow; }) {
        if (withPow) {
            desc.AddSlot<&Box::Onpow>("pow");
            desc.AddSlot<&Box::Oninv_pow>("inv_pow");
        }
    }
    desc.AddSlot<&Box::Onmod>("mod");
    desc.AddSlot<&Box::Oninv_mod>("inv_mod");
    desc.AddSlot<&Box::Onabs>("abs");
}

} // namespace

// ---- the operations ------------------------------------------------------------------------

long long GLMath::PowInt(long long base, long long exponent) {
    // Floats hold whole numbers exactly up to 16777216, so larger operands may be rounded before
    // the power is taken. 0 pow -1 is no division by zero here: powf gives infinity, which ends as
    // 2147483647.
    const float power = powf(float(base), float(exponent));
    // The half is added exactly (in double), then the sum truncates toward zero.
    return GLArith::ToS32(double(power) + 0.5);
}

// x is the input and c the box's operand. result is written only when the outcome is "output", so
// a caller must look at the outcome first.
GLMathOutcome GLMath::ApplyInt(GLMathOp op, long long x, long long c, long long& result) {
    switch (op) {
    case GLMathOp::add:
        result = GLArith::WrapAdd(x, c);
        break;
    case GLMathOp::sub:
        result = GLArith::WrapSub(x, c);
        break;
    case GLMathOp::inv_sub:
        result = GLArith::WrapSub(c, x);
        break;
    case GLMathOp::mul:
        result = GLArith::WrapMul(x, c);
        break;
    case GLMathOp::div:
        // GLArith::Div leaves the zero check to its caller; an integer division by zero would be
        // undefined.
        if (c == 0)
            return GLMathOutcome::divisionByZero;
        result = GLArith::Div(x, c);
        break;
    case GLMathOp::inv_div:
        // In the inverse operations the input is the divisor, so x is tested and c may be 0.
        if (x == 0)
            return GLMathOutcome::divisionByZero;
        result = GLArith::Div(c, x);
        break;
    case GLMathOp::pow:
        result = PowInt(x, c);
        break;
    case GLMathOp::inv_pow:
        result = PowInt(c, x);
        break;
    case GLMathOp::mod:
        if (c == 0)
            return GLMathOutcome::divisionByZero;
        // The remainder keeps the sign of the dividend: -7 mod 3 = -1.
        result = GLArith::Rem(x, c);
        break;
    case GLMathOp::inv_mod:
        if (x == 0)
            return GLMathOutcome::divisionByZero;
        result = GLArith::Rem(c, x);
        break;
    case GLMathOp::abs:
        // The smallest 64-bit value has no positive counterpart and comes back unchanged. c plays
        // no part.
        result = x < 0 ? GLArith::WrapNeg(x) : x;
        break;
    case GLMathOp::log_const:
        // Integers have no logarithm, and no integer box offers a slot for it.
        return GLMathOutcome::unknownOperation;
    }
    return GLMathOutcome::output;
}

GLMathOutcome GLMath::ApplyFloat(GLMathOp op, float x, float c, float& result) {
    switch (op) {
    case GLMathOp::add:
        result = x + c;
        break;
    case GLMathOp::sub:
        result = x - c;
        break;
    case GLMathOp::inv_sub:
        result = c - x;
        break;
    case GLMathOp::mul:
        result = x * c;
        break;
    // A NaN divisor is no zero: the division runs and gives NaN.
    case GLMathOp::div:
        // -0.0 compares equal to 0.0, so a negative zero counts as a zero divisor as well.
        if (c == 0.0f)
            return GLMathOutcome::divisionByZero;
        result = x / c;
        break;
    case GLMathOp::inv_div:
        if (x == 0.0f)
            return GLMathOutcome::divisionByZero;
        result = c / x;
        break;
    case GLMathOp::pow:
        result = powf(x, c);
        break;
    case GLMathOp::inv_pow:
        result = powf(c, x);
        break;
    // Base 1 is left alone on purpose: ln 1 = 0 gives an infinity or NaN, as tables expect.
    case GLMathOp::log_const:
        // Written as negated comparisons so that NaN is refused too; x <= 0.0f would be false for
        // NaN and let it through.
        if (!(x > 0.0f) || !(c > 0.0f))
            return GLMathOutcome::unknownOperation;
        // The logarithm of x to base c: x = 8 and c = 2 give 3.
        result = float(log(double(x)) / log(double(c)));
        break;
    case GLMathOp::mod:
        if (c == 0.0f)
            return GLMathOutcome::divisionByZero;
        result = Remainder(x, c);
        break;
    case GLMathOp::inv_mod:
        if (x == 0.0f)
            return GLMathOutcome::divisionByZero;
        result = Remainder(c, x);
        break;
    case GLMathOp::abs:
        result = ClearSign(x);
        break;
    }
    return GLMathOutcome::output;
}

// ---- BaseMathINT, ConstMathINT -------------------------------------------------------------

GL_IMPLEMENT_TARGET(BaseMathINT)

void BaseMathINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BaseMathINT", &BaseMathINT::Create, false);
    // The descriptor is given the provider's address, so the provider is static and outlives this
    // call. Its value is the same marker that m_const starts with.
    static GLInt64PVP p_const(GLConstants::invalidS64);
    desc.AddProperty<&BaseMathINT::Setconst, &BaseMathINT::Getconst>("const", &p_const,
                                                                     GLConstants::propertyFlagSerializable);
    AddArithmeticSlots<BaseMathINT>(desc, true);
    desc.AddSignal("output", "Qo::s64", SignaloutputIndex());
    desc.AddSignal("divisionByZero", "void", SignaldivisionByZeroIndex());
    GLTarget::RegisterTarget(&desc);
}

void BaseMathINT::Initialize() {
    // The marker is replaced only if an engine is attached and reports version 6 or lower;
    // otherwise it stays for PostLoad.
    if (m_const == GLConstants::invalidS64 && engine && engine->GetDiridVersion() <= lastDiridWithZeroDefault)
        m_const = 0;
}

bool BaseMathINT::PostLoad() {
    // Asks for no version, unlike Initialize. A constant deliberately set to the marker value
    // cannot be told from an unset one and becomes 0 as well.
    if (m_const == GLConstants::invalidS64)
        m_const = 0;
    return false;
}

void BaseMathINT::Apply(GLMathOp op, long long x) {
    long long result = 0;
    // Emit takes result by reference and reads it after ApplyInt has returned. Passed by value, it
    // could be copied before ApplyInt fills it, since the order of evaluating arguments is not
    // fixed.
    Emit(this, GLMath::ApplyInt(op, x, m_const, result), result);
}

GL_IMPLEMENT_TARGET(ConstMathINT)

void ConstMathINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Starts from the base box's descriptor and adds no members of its own.
    desc.SetupFrom(*BaseMathINT::GetDescStatic(), registered, "ConstMathINT", &ConstMathINT::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// ---- BaseMathFLOAT, ConstMathFLOAT ---------------------------------------------------------

GL_IMPLEMENT_TARGET(BaseMathFLOAT)

void BaseMathFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BaseMathFLOAT", &BaseMathFLOAT::Create, false);
    static GLFloatPVP p_const(GLNumberRules<float>::empty);
    desc.AddProperty<&BaseMathFLOAT::Setconst, &BaseMathFLOAT::Getconst>(
        "const", &p_const, GLConstants::propertyFlagSerializable);
    // Listed by hand because log_const stands between pow and inv_pow, an order AddArithmeticSlots
    // cannot produce.
    desc.AddSlot<&BaseMathFLOAT::Onadd>("add");
    desc.AddSlot<&BaseMathFLOAT::Onsub>("sub");
    desc.AddSlot<&BaseMathFLOAT::Oninv_sub>("inv_sub");
    desc.AddSlot<&BaseMathFLOAT::Onmul>("mul");
    desc.AddSlot<&BaseMathFLOAT::Ondiv>("div");
    desc.AddSlot<&BaseMathFLOAT::Oninv_div>("inv_div");
    desc.AddSlot<&BaseMathFLOAT::Onpow>("pow");
    desc.AddSlot<&BaseMathFLOAT::Onlog_const>("log_const");
    desc.AddSlot<&BaseMathFLOAT::Oninv_pow>("inv_pow");
    desc.AddSlot<&BaseMathFLOAT::Onmod>("mod");
    desc.AddSlot<&BaseMathFLOAT::Oninv_mod>("inv_mod");
    desc.AddSlot<&BaseMathFLOAT::Onabs>("abs");
    desc.AddSignal("output", "float", SignaloutputIndex());
    desc.AddSignal("divisionByZero", "void", SignaldivisionByZeroIndex());
    desc.AddSignal("unknownOperation", "void", SignalunknownOperationIndex());
    GLTarget::RegisterTarget(&desc);
}

void BaseMathFLOAT::Initialize() {
    if (m_const == GLNumberRules<float>::empty && engine &&
        engine->GetDiridVersion() <= lastDiridWithZeroDefault)
        m_const = 0.0f;
}

void BaseMathFLOAT::Apply(GLMathOp op, float x) {
    float result = 0.0f;
    Emit(this, GLMath::ApplyFloat(op, x, m_const, result), result);
}

GL_IMPLEMENT_TARGET(ConstMathFLOAT)

void ConstMathFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*BaseMathFLOAT::GetDescStatic(), registered, "ConstMathFLOAT", &ConstMathFLOAT::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// ---- MathINT, MathFLOAT ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(MathINT)

void MathINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MathINT", &MathINT::Create, false);
    static GLObjectPVPIntNumber p_number;
    desc.AddProperty<&MathINT::Setnumber, &MathINT::Getnumber>("number", &p_number,
                                                               GLConstants::propertyFlagSerializable);
    AddArithmeticSlots<MathINT>(desc, false);
    desc.AddSignal("output", "Qo::s64", SignaloutputIndex());
    desc.AddSignal("divisionByZero", "void", SignaldivisionByZeroIndex());
    GLTarget::RegisterTarget(&desc);
}

// A zero input to an inverse division needs no operand; anything else does.
void MathINT::Apply(GLMathOp op, long long x) {
    // Stands before the check for the variable, so a zero input is reported even when no variable
    // is set.
    if (IsInverseDivision(op) && x == 0) {
        EmitSignal(SignaldivisionByZeroIndex());
        return;
    }
    // Applies to abs as well, although its result does not depend on the operand.
    if (!m_number)
        return;
    long long result = 0;
    Emit(this, GLMath::ApplyInt(op, x, m_number->GetNumber(), result), result);
}

GL_IMPLEMENT_TARGET(MathFLOAT)

void MathFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "MathFLOAT", &MathFLOAT::Create, false);
    static GLObjectPVPFloatNumber p_number;
    desc.AddProperty<&MathFLOAT::Setnumber, &MathFLOAT::Getnumber>("number", &p_number,
                                                                   GLConstants::propertyFlagSerializable);
    AddArithmeticSlots<MathFLOAT>(desc, false);
    desc.AddSignal("output", "float", SignaloutputIndex());
    desc.AddSignal("divisionByZero", "void", SignaldivisionByZeroIndex());
    GLTarget::RegisterTarget(&desc);
}

void MathFLOAT::Apply(GLMathOp op, float x) {
    // Catches -0.0 too; a NaN input is not equal to zero and goes on to the calculation.
    if (IsInverseDivision(op) && x == 0.0f) {
        EmitSignal(SignaldivisionByZeroIndex());
        return;
    }
    if (!m_number)
        return;
    float result = 0.0f;
    // This box has no slot for log_const, so ApplyFloat cannot answer "unknownOperation" here.
    Emit(this, GLMath::ApplyFloat(op, x, m_number->GetNumber(), result), result);
}
