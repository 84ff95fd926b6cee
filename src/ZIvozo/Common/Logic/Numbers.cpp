/*
 * Stores a number, announces its changes and compares it with inputs, once as a template for
 * integers and floats. Changes made by Ondiv and Onmod run through Onset, which stores first and
 * then emits "old", "setted" and "changed" in that order. Handlers may set the number again while
 * these signals go out, so the code is careful about when it copies the value and when it reads it
 * anew. Ontest leaves the number alone and reports through Compare.
 */
#include "ZIvozo/Common/Logic/Numbers.h"

// ---- bases ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(NumberBase)

void NumberBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "NumberBase", &NumberBase::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(NumberBaseINT)

void NumberBaseINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*NumberBase::GetDescStatic(), registered, "NumberBaseINT", &NumberBaseINT::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(NumberBaseFLOAT)

void NumberBaseFLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*NumberBase::GetDescStatic(), registered, "NumberBaseFLOAT", &NumberBaseFLOAT::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// ---- the shared number ------------------------------------------------------------------------

template <class T, class Base> void GLNumber<T, Base>::Onset(const T& value) {
    // The argument may be this number's own storage or a limit: take it before storing.
    const T newValue = value;
    // Kept for the whole call, as both "old" and the final comparison need the value from before
    // the store.
    const T previous = m_value;
    m_value = newValue;
    // Silent for the first value after empty and for an unchanged one. From empty, setting 5 emits
    // setted 5 and changed 5; setting 8 then emits old 5, setted 8, changed 8; setting 8 again
    // emits setted 8 alone.
    if (!(previous == Rules::empty) && !(newValue == previous))
        this->EmitValue(SignaloldIndex(), previous);
    const T setted = m_value;
    this->EmitValue(SignalsettedIndex(), setted);
    // A handler of "setted" may have set the number again: compare what it holds now.
    const T now = m_value;
    // If a handler has put the previous value back, nothing is emitted. If 5 is set to 8 and a
    // handler of "setted" sets 9, the inner call emits changed 9 and this one emits it again, as 9
    // differs from 5.
    if (!(now == previous))
        this->EmitValue(SignalchangedIndex(), now);
}

template <class T, class Base> void GLNumber<T, Base>::Ontest(const T& n) {
    GLEngine* owner = this->engine;
    // Below version 14 Compare works on the live number, so a handler that sets it in mid-test
    // alters the later steps. From 14 on the copies below keep one test consistent.
    if (owner && owner->GetDiridVersion() < 14) {
        Compare(m_value, n);
        return;
    }
    const T value = m_value;
    const T argument = n;
    Compare(value, argument);
}

template <class T, class Base> void GLNumber<T, Base>::Compare(const T& value, const T& n) {
    // Every step reads both through the references: for old tables they are the stored
    // locations, and the limit signals carry pointers to them.
    if (n == value)
        this->EmitSignal(SignalequalsIndex());
    else
        this->EmitSignal(SignalnotEqualsIndex());
    // Equal values emit neither signal, nor does a NaN on either side, which has already counted
    // as "notEquals".
    if (value > n)
        this->EmitSignal(SignalNumber_above_NIndex());
    else if (n > value)
        this->EmitSignal(SignalN_above_NumberIndex());
    // On a tie both limits point to the number itself. With number 5 and n 8 the test emits
    // notEquals, N_above_Number, max 8 and min 5.
    this->EmitSignal(SignalmaxIndex(), n > value ? &n : &value);
    this->EmitSignal(SignalminIndex(), n < value ? &n : &value);
}

template <class T, class Base> void GLNumber<T, Base>::Ondiv(const T& n) {
    // A zero divisor leaves the number as it is, and not even "setted" is emitted.
    if (n == T(0))
        return;
    this->Onset(Rules::Div(m_value, n));
}

template <class T, class Base> void GLNumber<T, Base>::Onmod(const T& n) {
    if (n == T(0))
        return;
    this->Onset(Rules::Mod(m_value, n));
}

template <class T, class Base>
bool GLNumber<T, Base>::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    GLEngine* owner = this->engine;
    // While this flag is set, a number marked skipHotseat withholds all its properties, the mark
    // itself included. Without the flag or an engine the mark has no effect.
    if (owner && owner->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return !m_skipHotseat;
    return true;
}

template <class T, class Base>
void GLNumber<T, Base>::AddNumberMembers(GLTargetDesc& desc, GLPropertyValueProvider<T>* valueProvider,
                                         GLBoolPVP* skipProvider) {
    typedef GLNumber<T, Base> N;
    // Passed explicitly to the slots and signals that carry a value, since one template serves
    // both types.
    const char* type = Rules::TypeName();
    desc.AddProperty<&N::SetNumber, &N::GetNumber>("Number", valueProvider,
                                                   GLConstants::propertyFlagSerializable);
    desc.AddProperty<&N::SetskipHotseat, &N::GetskipHotseat>("skipHotseat", skipProvider,
                                                             GLConstants::propertyFlagSerializable);
    desc.AddSlot("set", type, GLSetter::Make<&N::Onset>());
    desc.AddSlot("test", type, GLSetter::Make<&N::Ontest>());
    desc.AddSlot("add", type, GLSetter::Make<&N::Onadd>());
    desc.AddSlot("sub", type, GLSetter::Make<&N::Onsub>());
    desc.AddSlot("mul", type, GLSetter::Make<&N::Onmul>());
    desc.AddSlot("pow", type, GLSetter::Make<&N::Onpow>());
    desc.AddSlot("div", type, GLSetter::Make<&N::Ondiv>());
    desc.AddSlot("mod", type, GLSetter::Make<&N::Onmod>());
    desc.AddSlot<&N::Oninc1>("inc1");
    desc.AddSlot<&N::Ondec1>("dec1");
    desc.AddSlot<&N::Onget>("get");
    desc.AddSignal("equals", "void", SignalequalsIndex());
    desc.AddSignal("notEquals", "void", SignalnotEqualsIndex());
    desc.AddSignal("setted", type, SignalsettedIndex());
    desc.AddSignal("old", type, SignaloldIndex());
    desc.AddSignal("changed", type, SignalchangedIndex());
    desc.AddSignal("number", type, SignalnumberIndex());
    desc.AddSignal("Number_above_N", "void", SignalNumber_above_NIndex());
    desc.AddSignal("N_above_Number", "void", SignalN_above_NumberIndex());
    desc.AddSignal("max", type, SignalmaxIndex());
    desc.AddSignal("min", type, SignalminIndex());
}

// The template's bodies stand in this source file, so other files link against these two
// instantiations; a further value type needs its own line here.
template class GLNumber<long long, NumberBaseINT>;
template class GLNumber<float, NumberBaseFLOAT>;

// ---- the two numbers ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(IntNumber)

void IntNumber::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*NumberBaseINT::GetDescStatic(), registered, "IntNumber", &IntNumber::Create, false);
    // Static, because the descriptor is given the addresses of both providers.
    static GLInt64PVP valueProvider(Rules::empty);
    static GLBoolPVP skipProvider(false);
    AddNumberMembers(desc, &valueProvider, &skipProvider);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(FloatNumber)

void FloatNumber::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*NumberBaseFLOAT::GetDescStatic(), registered, "FloatNumber", &FloatNumber::Create, false);
    static GLFloatPVP valueProvider(Rules::empty);
    static GLBoolPVP skipProvider(false);
    AddNumberMembers(desc, &valueProvider, &skipProvider);
    GLTarget::RegisterTarget(&desc);
}
