/*
 * Registers objects that hold one constant each, and a converter from a point count to text. The
 * constants share the GLConstant template: AddConstantMembers gives each its value property, a
 * "get" slot and a "number" signal, and a macro writes the registration for each class.
 * Point2String formats its input through Point2Str and can put the result in capitals.
 */
#include "ZIvozo/Common/Logic/Constants.h"

#include "ZIvozo/Common/Core/GLUtils.h"

template <class T>
void GLConstant<T>::AddConstantMembers(GLTargetDesc& desc, const char* property,
                                       GLPropertyValueProvider<T>* provider, const char* type) {
    typedef GLConstant<T> C;
    desc.AddProperty<&C::SetConst, &C::GetConst>(property, provider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&C::Onget>("get");
    desc.AddSignal("number", type, SignalnumberIndex());
}

// The member template is defined in this source file, so these lines generate its code for each
// value type. They must follow the definition, and a constant of a new type needs its own line.
template class GLConstant<bool>;
template class GLConstant<long long>;
template class GLConstant<float>;
template class GLConstant<GLUcs2>;

// The registered name is the class name itself, so renaming a class also changes the name it is
// registered under. Each expansion has its own static provider.
#define GL_IMPLEMENT_CONSTANT(Class, Property, Provider, Type)                                               \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        desc.SetupFrom(*GLTarget::GetDescStatic(), registered, #Class, &Class::Create, false);               \
        static Provider provider;                                                                            \
        AddConstantMembers(desc, Property, &provider, Type);                                                 \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }

// ConstINT and IntConst hold the same type and differ in the property name, "Const" against
// "Number".
GL_IMPLEMENT_CONSTANT(ConstBOOL, "Const", GLBoolPVP, "bool")
GL_IMPLEMENT_CONSTANT(ConstINT, "Const", GLInt64PVP, "Qo::s64")
GL_IMPLEMENT_CONSTANT(ConstFLOAT, "Const", GLFloatPVP, "float")
GL_IMPLEMENT_CONSTANT(ConstSTRING, "Const", GLUcs2PVP, "GLUcs2")
GL_IMPLEMENT_CONSTANT(IntConst, "Number", GLInt64PVP, "Qo::s64")

#undef GL_IMPLEMENT_CONSTANT

GL_IMPLEMENT_TARGET(Point2String)

void Point2String::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Point2Str", &Point2String::Create, false);
    static GLBoolPVP convertMillionProvider(true);
    static GLBoolPVP upperCaseProvider(false);
    desc.AddProperty<&Point2String::SetconvertMillion, &Point2String::GetconvertMillion>(
        "convertMillion", &convertMillionProvider, GLConstants::propertyFlagSerializable);
    desc.AddProperty<&Point2String::SetupperCase, &Point2String::GetupperCase>(
        "upperCase", &upperCaseProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&Point2String::Onpoint>("point");
    desc.AddSignal("str", "GLUcs2", SignalstrIndex());
    GLTarget::RegisterTarget(&desc);
}

void Point2String::Onpoint(const long long& points) {
    GLUcs2 text = Point2Str(engine, (unsigned long long)points, m_convertMillion);
    if (m_upperCase && text.GetLength() > 0) {
        // As toupper in the default locale: only a to z change.
        unsigned short units[128];
        // Only the capitals path goes through the buffer, so only there is the text cut at 128
        // units; otherwise it is emitted at full length.
        const int length = text.GetLength() < 128 ? text.GetLength() : 128;
        for (int i = 0; i < length; ++i) {
            const unsigned short c = text.GetText()[i];
            // For example, 'k' (107) becomes 107 - 97 + 65 = 75, 'K'. Digits, separators and
            // accented letters pass unchanged.
            units[i] = c >= 'a' && c <= 'z' ? (unsigned short)(c - 'a' + 'A') : c;
        }
        // The length is passed along, so the buffer needs no terminating zero.
        text.Set(units, unsigned(length));
    }
    EmitValue(SignalstrIndex(), text);
}
