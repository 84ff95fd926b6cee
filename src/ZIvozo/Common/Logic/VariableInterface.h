#pragma once

// A second access point to a number: "Number" names an IntNumber (FloatNumber for the float
// interface), and every slot works on that number through its own set operation, so the
// number's signals fire too and a ranged number keeps its limits. The interface then
// reports the value the number really holds. Without a number every slot does nothing.

#include "ZIvozo/Common/Logic/Numbers.h"

GL_DECLARE_OBJECT_PVP(IntNumber, IntNumber)
GL_DECLARE_OBJECT_PVP(FloatNumber, FloatNumber)

template <class Number> class GLVariableInterface : public GLTarget {
public:
    typedef typename Number::ValueType T;
    typedef GLNumberRules<T> Rules;

    GL_SIGNAL_INDEX(changed)
    GL_SIGNAL_INDEX(setted)
    GL_SIGNAL_INDEX(equals)
    GL_SIGNAL_INDEX(Number_above_N)
    GL_SIGNAL_INDEX(N_above_Number)
    GL_SIGNAL_INDEX(number)

    void SetNumber(Number* const& number) { m_Number = number; }
    // The property's storage, as the descriptor reaches it.
    Number* const* GetNumber() const { return &m_Number; }
    Number* GetVariable() const { return m_Number; }

    void Onset(const T& value);
    void Ontest(const T& n);
    void Onadd(const T& n);
    void Onsub(const T& n);
    void Onmul(const T& n);
    // By zero (either float zero): nothing. Integers truncate toward zero.
    void Ondiv(const T& n);
    void Oninc1();
    void Ondec1();
    void Onget();

    void Initialize() override {}

    // "Number" (not saved), nine slots, six signals.
    template <class Provider> static void AddInterfaceMembers(GLTargetDesc& desc, Provider* numberProvider);

protected:
    Number* m_Number = nullptr;
};

extern template class GLVariableInterface<IntNumber>;
extern template class GLVariableInterface<FloatNumber>;

class VariableInterfaceInt : public GLVariableInterface<IntNumber> {
    GL_DECLARE_TARGET(VariableInterfaceInt)
public:
    static GLObjectPVPIntNumber p_Number;
};

class VariableInterfaceFloat : public GLVariableInterface<FloatNumber> {
    GL_DECLARE_TARGET(VariableInterfaceFloat)
public:
    static GLObjectPVPFloatNumber p_Number;
};

// The integer interface under a second name; it adds nothing.
class VariableInterface : public VariableInterfaceInt {
    GL_DECLARE_TARGET(VariableInterface)
};
