#pragma once

// Constants emit the value the logic file gave them whenever "get" is called; their signal
// is "number" whatever the type. Point2String turns a score into its display text.

#include "ZIvozo/Common/Core/GLBase.h"

// A constant of value type T; Class supplies the descriptor.
template <class T> class GLConstant : public GLTarget {
public:
    GL_SIGNAL_INDEX(number)

    void SetConst(const T& value) { m_Const = value; }
    const T& GetConst() const { return m_Const; }
    void Onget() { this->EmitValue(SignalnumberIndex(), m_Const); }

protected:
    // "property" names the value ("Const", or "Number" for IntConst).
    static void AddConstantMembers(GLTargetDesc& desc, const char* property,
                                   GLPropertyValueProvider<T>* provider, const char* type);

    T m_Const{};
};

extern template class GLConstant<bool>;
extern template class GLConstant<long long>;
extern template class GLConstant<float>;
extern template class GLConstant<GLUcs2>;

class ConstBOOL : public GLConstant<bool> {
    GL_DECLARE_TARGET(ConstBOOL)
};

class ConstINT : public GLConstant<long long> {
    GL_DECLARE_TARGET(ConstINT)
};

class ConstFLOAT : public GLConstant<float> {
    GL_DECLARE_TARGET(ConstFLOAT)
};

// Emits its text unchanged: it is no display-text key.
class ConstSTRING : public GLConstant<GLUcs2> {
    GL_DECLARE_TARGET(ConstSTRING)
public:
    ~ConstSTRING() override { m_Const.Clear(); }
};

class IntConst : public GLConstant<long long> {
    GL_DECLARE_TARGET(IntConst)
};

// Registered as "Point2Str".
class Point2String : public GLTarget {
    GL_DECLARE_TARGET(Point2String)
public:
    GL_SIGNAL_INDEX(str)

    void SetconvertMillion(const bool& value) { m_convertMillion = value; }
    const bool& GetconvertMillion() const { return m_convertMillion; }
    void SetupperCase(const bool& value) { m_upperCase = value; }
    const bool& GetupperCase() const { return m_upperCase; }

    // The score text of the value read as an unsigned 64-bit number.
    void Onpoint(const long long& points);

private:
    bool m_convertMillion = true;
    bool m_upperCase = false;
};
