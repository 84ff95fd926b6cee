/*
 * Holds a number between two movable limits by overriding Onset, the one set operation that the
 * base's arithmetic, the limit slots and the random slots all end in. Moving a limit drags the
 * other along when needed and then sends the current value through Onset again, so clamping and
 * its signals come from a single place. Initialize keeps copies of both limits and Reset brings
 * them back with plain stores. The integer and float versions share all of this except Draw.
 */
#include "ZIvozo/Common/Logic/RangedNumbers.h"

#include <cstring>

template <class T, class Number> void GLRangedNumber<T, Number>::Onset(const T& value) {
    // The argument may refer to storage that signal handlers change, so the branches work on a
    // copy.
    const T v = value;
    // The clamp writes the limit through the plain set, so limits that a logic file gave
    // crossed (minimum above maximum) still end after one "overflow" or "underflow".
    if (v > m_max) {
        // A number already at the limit skips the plain set and its signals. With maximum 10 and
        // value 8, adding 5 sets 10 and emits "overflow"; adding 5 again emits "overflow" alone.
        if (!(this->m_value == m_max))
            Number::Onset(T(m_max));
        this->EmitSignal(SignaloverflowIndex());
    } else if (v < m_min) {
        if (!(this->m_value == m_min))
            Number::Onset(T(m_min));
        this->EmitSignal(SignalunderflowIndex());
    } else {
        // NaN lands here: it is neither above nor below a limit.
        Number::Onset(v);
    }
}

template <class T, class Number> void GLRangedNumber<T, Number>::OnsetMinValue(const T& n) {
    const T limit = n;
    m_min = limit;
    // m_min is stored before this call, so OnsetMaxValue finds equal limits and the mutual call
    // ends after one level. With limits 0 to 10 and value 4, a new minimum of 20 makes both limits
    // 20, then Onset(4) sets 20 and emits "underflow".
    if (limit > m_max)
        OnsetMaxValue(limit);
    if (this->m_value < m_min)
        this->Onset(T(this->m_value));
}

template <class T, class Number> void GLRangedNumber<T, Number>::OnsetMaxValue(const T& n) {
    const T limit = n;
    m_max = limit;
    if (limit < m_min)
        OnsetMinValue(limit);
    if (this->m_value > m_max)
        this->Onset(T(this->m_value));
}

template <class T, class Number> void GLRangedNumber<T, Number>::OnsetMin() {
    this->Onset(T(m_min));
}

template <class T, class Number> void GLRangedNumber<T, Number>::OnsetMax() {
    this->Onset(T(m_max));
}

template <class T, class Number> void GLRangedNumber<T, Number>::OnsetRandom() {
    this->Onset(Draw());
}

template <class T, class Number> void GLRangedNumber<T, Number>::OnsetDifferentRandom() {
    // With a single possible value the loop below would never end once the number holds it.
    if (m_min == m_max)
        return;
    T candidate = Draw();
    while (candidate == this->m_value)
        candidate = Draw();
    this->Onset(candidate);
}

template <> long long GLRangedNumber<long long, IntNumber>::Draw() {
    Qo::GoodRandom& random = this->engine->GetRandom();
    // Unsigned subtraction gives the right distance even where a signed one would overflow: limits
    // -5 and 10 give 15, and an offset of 3 yields -2.
    const unsigned long long span = (unsigned long long)m_max - (unsigned long long)m_min;
    return GLArith::WrapAdd(m_min, (long long)random.getU64(span));
}

template <> float GLRangedNumber<float, FloatNumber>::Draw() {
    Qo::GoodRandom& random = this->engine->GetRandom();
    // 23 random bits as the mantissa of a float in [1, 2), less 1: u in [0, 1).
    const unsigned bits = 0x3F800000u | (random.getU32() >> 9);
    // Copying the bytes reads the bits as a float without breaking aliasing rules. Bits 0x3FC00000
    // are 1.5, so u is 0.5 and limits 2 and 6 give 4.
    float one;
    memcpy(&one, &bits, sizeof(one));
    const float u = one - 1.0f;
    return m_min + (m_max - m_min) * u;
}

template <class T, class Number> void GLRangedNumber<T, Number>::Initialize() {
    Number::Initialize();
    m_resetMin = m_min;
    m_resetMax = m_max;
}

template <class T, class Number> void GLRangedNumber<T, Number>::Reset() {
    Number::Reset();
    m_min = m_resetMin;
    m_max = m_resetMax;
}

template <class T, class Number>
void GLRangedNumber<T, Number>::AddRangedMembers(GLTargetDesc& desc,
                                                 GLPropertyValueProvider<T>* limitProvider) {
    typedef GLRangedNumber<T, Number> R;
    const char* type = Rules::TypeName();
    desc.AddProperty<&R::SetMin, &R::GetMin>("Min", limitProvider, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&R::SetMax, &R::GetMax>("Max", limitProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot("setMinValue", type, GLSetter::Make<&R::OnsetMinValue>());
    desc.AddSlot("setMaxValue", type, GLSetter::Make<&R::OnsetMaxValue>());
    desc.AddSlot<&R::OnsetMin>("setMin");
    desc.AddSlot<&R::OnsetMax>("setMax");
    desc.AddSlot<&R::OnsetRandom>("setRandom");
    desc.AddSlot<&R::OnsetDifferentRandom>("setDifferentRandom");
    desc.AddSignal("overflow", "void", SignaloverflowIndex());
    desc.AddSignal("underflow", "void", SignalunderflowIndex());
}

// The header declares these instances extern, so the template bodies reach other sources only from
// here. Another value type needs its own line and its own Draw, which has no general definition.
template class GLRangedNumber<long long, IntNumber>;
template class GLRangedNumber<float, FloatNumber>;

GL_IMPLEMENT_TARGET(IntRangedNumber)

void IntRangedNumber::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*IntNumber::GetDescStatic(), registered, "IntRangedNumber", &IntRangedNumber::Create,
                   false);
    static GLInt64PVP limitProvider(0);
    AddRangedMembers(desc, &limitProvider);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FloatRangedNumber)

void FloatRangedNumber::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*FloatNumber::GetDescStatic(), registered, "FloatRangedNumber", &FloatRangedNumber::Create,
                   false);
    static GLFloatPVP limitProvider(0.0f);
    AddRangedMembers(desc, &limitProvider);
    GLTarget::RegisterTarget(&desc);
}
