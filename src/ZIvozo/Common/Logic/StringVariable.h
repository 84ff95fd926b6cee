#pragma once

// The string variable of the table logic. GLStringBase holds one UCS-2 text and lets other
// objects read it through Get (the initials entry takes its selectable characters from
// one); GLString adds set, append, access by character and change reports.

#include "ZIvozo/Common/Core/GLBase.h"

class GLStringBase : public GLTarget {
    GL_DECLARE_TARGET(GLStringBase)
public:
    GL_SIGNAL_INDEX(String)

    ~GLStringBase() override { m_Value.Clear(); }

    // The property keeps what it is given: texts of the logic file live in the engine's
    // blocks, loaded texts are owned.
    void SetValue(const GLUcs2& value) { m_Value = value; }
    const GLUcs2& GetValue() const { return m_Value; }

    virtual const GLUcs2& Get() { return m_Value; }

    void Onget() { EmitValue(SignalStringIndex(), m_Value); }

protected:
    GLUcs2 m_Value;
};

class GLString : public GLStringBase {
    GL_DECLARE_TARGET(GLString)
public:
    GL_SIGNAL_INDEX(setted)
    GL_SIGNAL_INDEX(changed)
    GL_SIGNAL_INDEX(length)
    GL_SIGNAL_INDEX(char)
    GL_SIGNAL_INDEX(outOfRange)

    void Onadd(const GLUcs2& text);
    void Onset(const GLUcs2& text);
    void OngetChar(const long long& index);
    void OngetAllChars();
    void OngetLength();

    void Reset() override { m_Value.Clear(); }

private:
    void EmitChar(int index);
};
