#pragma once

// Comparators: every value at "test" fires exactly one of "under", "over" or "equals"
// against the limit. Plain comparisons, no tolerance: a float NaN on either side is
// "equals"; texts order by their UCS-2 units as unsigned numbers, case-sensitively, a
// prefix first. The plain classes pass the tested value on (the very pointer they got),
// the _VOID ones a zero. "setLimit" changes the limit until the next reset.

#include "ZIvozo/Common/Core/GLBase.h"

template <class T, bool passValue> class GLComparator : public GLTarget {
public:
    GL_SIGNAL_INDEX(under)
    GL_SIGNAL_INDEX(over)
    GL_SIGNAL_INDEX(equals)

    void Setlimit(const T& value) { m_limit = value; }
    const T& Getlimit() const { return m_limit; }
    const T& GetInitialLimit() const { return m_initialLimit; }

    void Ontest(const T& value) {
        int signal = SignalequalsIndex();
        if (value < m_limit)
            signal = SignalunderIndex();
        else if (value > m_limit)
            signal = SignaloverIndex();
        if constexpr (passValue)
            EmitSignal(signal, &value);
        else
            EmitSignal(signal);
    }
    void OnsetLimit(const T& value) { m_limit = value; }

    void Initialize() override { m_initialLimit = m_limit; }
    void Reset() override { m_limit = m_initialLimit; }

    // The class's name and the provider of its limit; everything else follows the type.
    template <class C>
    static void SetupComparator(GLTargetDesc& desc, bool* registered, const char* name,
                                GLPropertyValueProvider<T>* p_limit);

private:
    // Destroyed in reverse: the initial limit is released first.
    T m_limit{};
    T m_initialLimit{};
};

template <class T, bool passValue>
template <class C>
void GLComparator<T, passValue>::SetupComparator(GLTargetDesc& desc, bool* registered, const char* name,
                                                 GLPropertyValueProvider<T>* p_limit) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, name, &C::Create, false);
    desc.AddProperty<&C::Setlimit, &C::Getlimit>("limit", p_limit, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&C::Ontest>("test");
    desc.AddSlot<&C::OnsetLimit>("setLimit");
    const char* signalType = passValue ? GLArgumentType<T>::Name() : "void";
    desc.AddSignal("under", signalType, SignalunderIndex());
    desc.AddSignal("over", signalType, SignaloverIndex());
    desc.AddSignal("equals", signalType, SignalequalsIndex());
    GLTarget::RegisterTarget(&desc);
}

class TestINT : public GLComparator<long long, true> {
    GL_DECLARE_TARGET(TestINT)
};
class TestINT_VOID : public GLComparator<long long, false> {
    GL_DECLARE_TARGET(TestINT_VOID)
};
class TestFLOAT : public GLComparator<float, true> {
    GL_DECLARE_TARGET(TestFLOAT)
};
class TestFLOAT_VOID : public GLComparator<float, false> {
    GL_DECLARE_TARGET(TestFLOAT_VOID)
};
class TestSTR : public GLComparator<GLUcs2, true> {
    GL_DECLARE_TARGET(TestSTR)
};
class TestSTR_VOID : public GLComparator<GLUcs2, false> {
    GL_DECLARE_TARGET(TestSTR_VOID)
};
