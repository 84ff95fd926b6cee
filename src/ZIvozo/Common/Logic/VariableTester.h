#pragma once

// Testers compare the state of a StateHolder with a limit when asked and answer "under" or
// "over" (neither when equal), then "equals" or "notEquals". The class name gives the type
// of the limit and the comparison (INT or FLOAT), then the type the signals carry (INT or
// VOID). Without a tested object a test does nothing.

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

// What differs between the integer and the float comparison.
template <class T> struct GLTesterRules;

template <> struct GLTesterRules<long long> {
    static constexpr long long invalid = GLConstants::invalidS64;
    static const char* TypeName() { return "Qo::s64"; }
    static long long Read(StateHolder* holder) { return holder->GetState(); }
};

template <> struct GLTesterRules<float> {
    static constexpr float invalid = -3.40282346638528859812e+38f;
    static const char* TypeName() { return "float"; }
    static float Read(StateHolder* holder) { return holder->GetStateF(); }
};

// T: the limit's type; withValue: the signals carry the state as an s64.
template <class T, bool withValue> class GLVariableTester : public GLTarget {
public:
    typedef GLTesterRules<T> Rules;

    GL_SIGNAL_INDEX(under)
    GL_SIGNAL_INDEX(over)
    GL_SIGNAL_INDEX(equals)
    GL_SIGNAL_INDEX(notEquals)

    void SetNumber(StateHolder* const& number) { m_Number = number; }
    StateHolder* const* GetNumber() const { return &m_Number; }
    void Setlimit(const T& limit) { m_limit = limit; }
    const T& Getlimit() const { return m_limit; }
    const T& GetInitialLimit() const { return m_initialLimit; }

    void OnsetLimit(const T& limit) { m_limit = limit; }
    void Ontest();

    // Tables of logic version 8 or lower never see an unset limit: it becomes 0.
    void Initialize() override;
    bool PostLoad() override;
    void Reset() override { m_limit = m_initialLimit; }

    static void AddTesterMembers(GLTargetDesc& desc, GLPropertyValueProvider<T>* limitProvider);

protected:
    void ReplaceUnsetLimit();
    void Emit(int signalIndex, T state);

    StateHolder* m_Number = nullptr;
    T m_limit = Rules::invalid;
    T m_initialLimit = Rules::invalid;
};

extern template class GLVariableTester<long long, true>;
extern template class GLVariableTester<long long, false>;
extern template class GLVariableTester<float, true>;
extern template class GLVariableTester<float, false>;

class VariableTesterINT_INT : public GLVariableTester<long long, true> {
    GL_DECLARE_TARGET(VariableTesterINT_INT)
};

class VariableTesterINT_VOID : public GLVariableTester<long long, false> {
    GL_DECLARE_TARGET(VariableTesterINT_VOID)
};

class VariableTesterFLOAT_INT : public GLVariableTester<float, true> {
    GL_DECLARE_TARGET(VariableTesterFLOAT_INT)
};

class VariableTesterFLOAT_VOID : public GLVariableTester<float, false> {
    GL_DECLARE_TARGET(VariableTesterFLOAT_VOID)
};
