/*
 * Runs set, test and arithmetic requests against a number object owned elsewhere, then reports the
 * outcome through the interface's own signals. The arithmetic slots compute a new value from the
 * current one and hand it to Onset, the one place that writes to the number and emits "setted" and
 * "changed". Ontest and Onget only read. The template is compiled here for the integer and the
 * float number, and the registered classes add only a descriptor.
 */
#include "ZIvozo/Common/Logic/VariableInterface.h"

template <class Number> void GLVariableInterface<Number>::Onset(const T& value) {
    // The provider lets only numbers of the interface's kind in; none makes every slot idle.
    if (!m_Number)
        return;
    // Copied first, because the reference could point at storage that changes while the number is
    // being set and its listeners run.
    const T v = value;
    const T previous = m_Number->GetNumber();
    m_Number->Onset(v);
    // Read back instead of reusing v, since the number may have limited it or a listener may have
    // set it again. If a number limited to 10 holds 8 and gets add 5, v is 13 but "setted" and
    // "changed" both carry 10.
    const T now = m_Number->GetNumber();
    this->EmitValue(SignalsettedIndex(), now);
    const T after = m_Number->GetNumber();
    // Compares with the value from before the set, read again after the "setted" listeners ran. If
    // one of them restored the old value, "changed" stays silent. A float NaN differs from
    // everything, itself included, so it always counts as changed.
    if (after != previous)
        this->EmitValue(SignalchangedIndex(), after);
}

// Exactly one of the three signals fires. With the number at 5, a test with 7 fires
// "N_above_Number". Both operands are copied before any listener can run.
template <class Number> void GLVariableInterface<Number>::Ontest(const T& n) {
    if (!m_Number)
        return;
    const T value = m_Number->GetNumber();
    const T argument = n;
    // Plain comparisons: with NaN on either side neither is above, so "equals".
    if (value < argument)
        this->EmitSignal(SignalN_above_NumberIndex());
    else if (value > argument)
        this->EmitSignal(SignalNumber_above_NIndex());
    else
        this->EmitSignal(SignalequalsIndex());
}

// The null check is needed here as well as in Onset, because the number is read before Onset is
// reached. The same holds for the other arithmetic slots. Adding 0 still emits "setted", but not
// "changed" for an ordinary value.
template <class Number> void GLVariableInterface<Number>::Onadd(const T& n) {
    if (m_Number)
        Onset(Rules::Add(m_Number->GetNumber(), n));
}

template <class Number> void GLVariableInterface<Number>::Onsub(const T& n) {
    if (m_Number)
        Onset(Rules::Sub(m_Number->GetNumber(), n));
}

template <class Number> void GLVariableInterface<Number>::Onmul(const T& n) {
    if (m_Number)
        Onset(Rules::Mul(m_Number->GetNumber(), n));
}

// A zero divisor leaves the number alone and emits nothing, not even "setted". A NaN divisor is
// not equal to zero and goes through to the division.
template <class Number> void GLVariableInterface<Number>::Ondiv(const T& n) {
    if (m_Number && !(n == T(0)))
        Onset(Rules::Div(m_Number->GetNumber(), n));
}

template <class Number> void GLVariableInterface<Number>::Oninc1() {
    if (m_Number)
        Onset(Rules::Add(m_Number->GetNumber(), T(1)));
}

template <class Number> void GLVariableInterface<Number>::Ondec1() {
    if (m_Number)
        Onset(Rules::Sub(m_Number->GetNumber(), T(1)));
}

template <class Number> void GLVariableInterface<Number>::Onget() {
    if (!m_Number)
        return;
    const T value = m_Number->GetNumber();
    this->EmitValue(SignalnumberIndex(), value);
}

// A member template is not covered by the explicit class instantiations below, so it is
// instantiated by its callers in this file; a call from another source file would not link unless
// instantiated here. Provider is a parameter because the integer and float numbers use different
// provider types.
template <class Number>
template <class Provider>
void GLVariableInterface<Number>::AddInterfaceMembers(GLTargetDesc& desc, Provider* numberProvider) {
    typedef GLVariableInterface<Number> V;
    const char* type = Rules::TypeName();
    // Not saved: the number saves its own value.
    desc.AddProperty<&V::SetNumber, &V::GetNumber>("Number", numberProvider, 0);
    desc.AddSlot("set", type, GLSetter::Make<&V::Onset>());
    desc.AddSlot("test", type, GLSetter::Make<&V::Ontest>());
    desc.AddSlot("add", type, GLSetter::Make<&V::Onadd>());
    desc.AddSlot("sub", type, GLSetter::Make<&V::Onsub>());
    desc.AddSlot("mul", type, GLSetter::Make<&V::Onmul>());
    desc.AddSlot("div", type, GLSetter::Make<&V::Ondiv>());
    desc.AddSlot<&V::Oninc1>("inc1");
    desc.AddSlot<&V::Ondec1>("dec1");
    desc.AddSlot<&V::Onget>("get");
    desc.AddSignal("changed", type, SignalchangedIndex());
    desc.AddSignal("setted", type, SignalsettedIndex());
    desc.AddSignal("equals", "void", SignalequalsIndex());
    desc.AddSignal("Number_above_N", "void", SignalNumber_above_NIndex());
    desc.AddSignal("N_above_Number", "void", SignalN_above_NumberIndex());
    desc.AddSignal("number", type, SignalnumberIndex());
}

// These match the extern template declarations in the header. A further number type needs a line
// in both places, as the member bodies are visible only here.
template class GLVariableInterface<IntNumber>;
template class GLVariableInterface<FloatNumber>;

GLObjectPVPIntNumber VariableInterfaceInt::p_Number;
GLObjectPVPFloatNumber VariableInterfaceFloat::p_Number;

GL_IMPLEMENT_TARGET(VariableInterfaceInt)

void VariableInterfaceInt::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "VariableInterfaceInt",
                   &VariableInterfaceInt::Create, false);
    AddInterfaceMembers(desc, &p_Number);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(VariableInterfaceFloat)

void VariableInterfaceFloat::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "VariableInterfaceFloat",
                   &VariableInterfaceFloat::Create, false);
    AddInterfaceMembers(desc, &p_Number);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(VariableInterface)

void VariableInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // A copy of the integer interface's descriptor under its own name and creator.
    desc.SetupFrom(*VariableInterfaceInt::GetDescStatic(), registered, "VariableInterface",
                   &VariableInterface::Create, false);
    GLTarget::RegisterTarget(&desc);
}
