/*
 * Compares the state of a tested object with an adjustable limit and reports the result, either as
 * bare signals or with the state attached. Ontest reads the state once and passes it to Emit,
 * which picks the form at compile time. The limit can be changed by slot during play; Initialize
 * records the value to which Reset returns. One template serves four registered classes, and a
 * macro writes their setup functions.
 */
#include "ZIvozo/Common/Logic/VariableTester.h"

#include <type_traits>

#include "ZIvozo/Common/Logic/GLArithmetic.h"

template <class T, bool withValue> void GLVariableTester<T, withValue>::Emit(int signalIndex, T state) {
    if constexpr (withValue) {
        // Float states travel truncated toward zero, saturating; NaN gives 0.
        long long value;
        // Must be decided at compile time so that the plain assignment is never built for float. A
        // state of 2.9 is sent as 2 and -2.9 as -2.
        if constexpr (std::is_same_v<T, float>)
            value = GLArith::ToS64(state);
        else
            value = state;
        EmitValue(signalIndex, value);
    } else {
        EmitSignal(signalIndex);
    }
}

// The comparison uses the full state, not the truncated one that is sent: state 2.5 against limit
// 2 fires "over" and "notEquals", both carrying 2. If an "under" listener raises no change,
// exactly one of the last two signals still follows. A NaN state fires only "notEquals".
template <class T, bool withValue> void GLVariableTester<T, withValue>::Ontest() {
    if (!m_Number)
        return;
    const T state = Rules::Read(m_Number);
    if (state < m_limit)
        Emit(SignalunderIndex(), state);
    else if (state > m_limit)
        Emit(SignaloverIndex(), state);
    // A listener of "under" or "over" may have moved the limit: compare with it again.
    if (state == m_limit)
        Emit(SignalequalsIndex(), state);
    else
        Emit(SignalnotEqualsIndex(), state);
}

// Without an engine, or on a newer table, the unset marker stays and is compared like any other
// limit. For the float testers that makes every ordinary state "over".
template <class T, bool withValue> void GLVariableTester<T, withValue>::ReplaceUnsetLimit() {
    if (m_limit == Rules::invalid && engine && engine->GetDiridVersion() <= 8)
        m_limit = T(0);
}

template <class T, bool withValue> void GLVariableTester<T, withValue>::Initialize() {
    // Must come before the copy, or Reset would bring the unset marker back.
    ReplaceUnsetLimit();
    m_initialLimit = m_limit;
}

// A load may have put an unset limit back, so the replacement runs again. The recorded initial
// limit is not touched.
template <class T, bool withValue> bool GLVariableTester<T, withValue>::PostLoad() {
    ReplaceUnsetLimit();
    return false;
}

// The number provider is a static of the template, so each instantiation has its own. The signal
// type string must agree with what Emit sends: an s64 even for the float tester, or nothing.
template <class T, bool withValue>
void GLVariableTester<T, withValue>::AddTesterMembers(GLTargetDesc& desc,
                                                      GLPropertyValueProvider<T>* limitProvider) {
    typedef GLVariableTester<T, withValue> V;
    static GLObjectPVPStateHolder numberProvider;
    desc.AddProperty<&V::SetNumber, &V::GetNumber>("Number", &numberProvider,
                                                   GLConstants::propertyFlagSerializable);
    desc.AddProperty<&V::Setlimit, &V::Getlimit>("limit", limitProvider,
                                                 GLConstants::propertyFlagSerializable);
    desc.AddSlot("setLimit", Rules::TypeName(), GLSetter::Make<&V::OnsetLimit>());
    desc.AddSlot<&V::Ontest>("test");
    const char* signalType = withValue ? "Qo::s64" : "void";
    desc.AddSignal("under", signalType, SignalunderIndex());
    desc.AddSignal("over", signalType, SignaloverIndex());
    desc.AddSignal("equals", signalType, SignalequalsIndex());
    desc.AddSignal("notEquals", signalType, SignalnotEqualsIndex());
}

template class GLVariableTester<long long, true>;
template class GLVariableTester<long long, false>;
template class GLVariableTester<float, true>;
template class GLVariableTester<float, false>;

// The class name itself becomes the registered name, so renaming a class also changes the name it
// is registered under. Provider must suit the limit type, because AddTesterMembers takes a
// provider of T.
#define GL_IMPLEMENT_VARIABLE_TESTER(Class, Provider)                                                        \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        desc.SetupFrom(*GLTarget::GetDescStatic(), registered, #Class, &Class::Create, false);               \
        static Provider limitProvider(Rules::invalid);                                                       \
        AddTesterMembers(desc, &limitProvider);                                                              \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }

// The provider follows the first type in the name, that of the limit, not the type the signals
// carry.
GL_IMPLEMENT_VARIABLE_TESTER(VariableTesterINT_INT, GLInt64PVP)
GL_IMPLEMENT_VARIABLE_TESTER(VariableTesterINT_VOID, GLInt64PVP)
GL_IMPLEMENT_VARIABLE_TESTER(VariableTesterFLOAT_INT, GLFloatPVP)
GL_IMPLEMENT_VARIABLE_TESTER(VariableTesterFLOAT_VOID, GLFloatPVP)

#undef GL_IMPLEMENT_VARIABLE_TESTER
