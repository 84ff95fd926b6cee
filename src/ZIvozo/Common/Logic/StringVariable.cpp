#include "ZIvozo/Common/Logic/StringVariable.h"

#include <cstring>

GL_IMPLEMENT_TARGET(GLStringBase)

void GLStringBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "StringBase", &GLStringBase::Create, false);
    static GLUcs2PVP valueProvider;
    desc.AddProperty<&GLStringBase::SetValue, &GLStringBase::GetValue>("Value", &valueProvider,
                                                                       GLConstants::propertyFlagSerializable);
    desc.AddSlot<&GLStringBase::Onget>("get");
    desc.AddSignal("String", "GLUcs2", SignalStringIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(GLString)

void GLString::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLStringBase::GetDescStatic(), registered, "String", &GLString::Create, false);
    desc.AddSlot<&GLString::Onadd>("add");
    desc.AddSlot<&GLString::Onset>("set");
    desc.AddSlot<&GLString::OngetChar>("getChar");
    desc.AddSlot<&GLString::OngetAllChars>("getAllChars");
    desc.AddSlot<&GLString::OngetLength>("getLength");
    desc.AddSignal("setted", "GLUcs2", SignalsettedIndex());
    desc.AddSignal("changed", "GLUcs2", SignalchangedIndex());
    desc.AddSignal("length", "Qo::s64", SignallengthIndex());
    desc.AddSignal("char", "GLUcs2", SignalcharIndex());
    desc.AddSignal("outOfRange", "void", SignaloutOfRangeIndex());
    GLTarget::RegisterTarget(&desc);
}

void GLString::Onadd(const GLUcs2& text) {
    const int head = m_Value.GetLength();
    const int tail = text.GetLength();
    Qo::DynamicArray<unsigned short> joined;
    joined.resize(head + tail);
    if (head > 0)
        memcpy(joined.items, m_Value.GetText(), size_t(head) * 2);
    if (tail > 0)
        memcpy(joined.items + head, text.GetText(), size_t(tail) * 2);
    Onset(GLUcs2::Ref(joined.items, unsigned(head + tail)));
}

void GLString::Onset(const GLUcs2& text) {
    // The new text is an owned copy (the argument may be this string's own text or a
    // sender's temporary); Set copies before it frees what the string held.
    GLUcs2 old;
    old.Set(m_Value.GetText(), unsigned(m_Value.GetLength()));
    m_Value.Set(text.GetText(), unsigned(text.GetLength()));
    EmitValue(SignalsettedIndex(), m_Value);
    if (m_Value.GetPureUcs2() != old.GetPureUcs2())
        EmitValue(SignalchangedIndex(), m_Value);
}

void GLString::EmitChar(int index) {
    // Valid while the emission runs, whatever the listeners do to the text.
    const unsigned short unit = m_Value.GetText()[index];
    const GLUcs2 one = GLUcs2::Ref(&unit, 1);
    EmitValue(SignalcharIndex(), one);
}

void GLString::OngetChar(const long long& index) {
    if (index < 0 || index >= m_Value.GetLength()) {
        EmitSignal(SignaloutOfRangeIndex());
        return;
    }
    EmitChar(int(index));
}

void GLString::OngetAllChars() {
    // Length and text are read again at every step: a listener that changes the string
    // moves the loop on over the new text.
    for (int i = 0; i < m_Value.GetLength(); ++i)
        EmitChar(i);
}

void GLString::OngetLength() {
    const long long length = m_Value.GetLength();
    EmitValue(SignallengthIndex(), length);
}
