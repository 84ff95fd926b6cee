#pragma once

// Converters and casts sit between a signal of one value type and a slot of another: each
// receives a value on a slot and emits it, converted, on a signal. Casts from VOID emit the
// constant in "data"; casts to VOID drop the value; casts to STRING print the number
// through the format text in "formating", looked up as a display text.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"

class GLEngine;

// The text a cast emits is cut at this many characters.
constexpr int castTextCapacity = 1024;

namespace GLCastFormat {
// The display text of a key: English unless the engine's localisation flag is set and the
// host has localisation enabled. A key without an entry comes back as itself.
GLUcs2 LookUp(GLEngine* engine, const GLUcs2& key);
// The integer printed through the format (at most castTextCapacity units written);
// answers the number of units. Before logic version 8 only the first conversion prints.
int FormatInt(const Qo::PureUcs2& format, long long value, int diridVersion, unsigned short* out);
// The float through the format's printf-like float conversions; anything that is not a
// plain float conversion is copied as text.
int FormatFloat(const Qo::PureUcs2& format, float value, int diridVersion, unsigned short* out);
} // namespace GLCastFormat

// ---- converters --------------------------------------------------------------------------

class VOID2BOOL : public GLTarget {
    GL_DECLARE_TARGET(VOID2BOOL)
public:
    GL_SIGNAL_INDEX(out)
    void Ontrue() { EmitValue(SignaloutIndex(), true); }
    void Onfalse() { EmitValue(SignaloutIndex(), false); }
};

class BOOL2VOID : public GLTarget {
    GL_DECLARE_TARGET(BOOL2VOID)
public:
    GL_SIGNAL_INDEX(true)
    GL_SIGNAL_INDEX(false)
    // Read as a byte: any non-zero byte is true.
    void Onboolean(const unsigned char& value);
};

class FLOAT2INT : public GLTarget {
    GL_DECLARE_TARGET(FLOAT2INT)
public:
    GL_SIGNAL_INDEX(trunc)
    GL_SIGNAL_INDEX(round)
    // "round" adds 0.5 and truncates for every sign: -2.7 gives -2.
    void Oninput(const float& value);
};

// ---- casts from VOID -------------------------------------------------------------------

class Cast_VOID_BOOL : public GLTarget {
    GL_DECLARE_TARGET(Cast_VOID_BOOL)
public:
    GL_SIGNAL_INDEX(signal)
    void Setdata(const bool& value) { m_data = value; }
    const bool& Getdata() const { return m_data; }
    void Oncast() { EmitValue(SignalsignalIndex(), m_data); }

private:
    bool m_data = false;
};

class Cast_VOID_INT : public GLTarget {
    GL_DECLARE_TARGET(Cast_VOID_INT)
public:
    GL_SIGNAL_INDEX(signal)
    void Setdata(const long long& value) { m_data = value; }
    const long long& Getdata() const { return m_data; }
    void Oncast() { EmitValue(SignalsignalIndex(), m_data); }
    // Logic version 6 or lower: an unset "data" becomes 0.
    void Initialize() override;

private:
    long long m_data = GLConstants::invalidS64;
};

class Cast_VOID_FLOAT : public GLTarget {
    GL_DECLARE_TARGET(Cast_VOID_FLOAT)
public:
    GL_SIGNAL_INDEX(signal)
    void Setdata(const float& value) { m_data = value; }
    const float& Getdata() const { return m_data; }
    void Oncast() { EmitValue(SignalsignalIndex(), m_data); }
    void Initialize() override;

private:
    float m_data = -3.40282346638528859812e+38f;
};

class Cast_VOID_STRING : public GLTarget {
    GL_DECLARE_TARGET(Cast_VOID_STRING)
public:
    GL_SIGNAL_INDEX(signal)
    ~Cast_VOID_STRING() override { m_data.Clear(); }
    void Setdata(const GLUcs2& value) { m_data = value; }
    const GLUcs2& Getdata() const { return m_data; }
    // Emits the display text of "data".
    void Oncast();
    void Initialize() override;

private:
    GLUcs2 m_data;
};

// ---- casts to VOID -----------------------------------------------------------------------

// The received value is not looked at.
#define GL_DECLARE_CAST_TO_VOID(Class)                                                                       \
    class Class : public GLTarget {                                                                          \
        GL_DECLARE_TARGET(Class)                                                                             \
    public:                                                                                                  \
        GL_SIGNAL_INDEX(signal)                                                                              \
        void Oncast() { EmitSignal(SignalsignalIndex()); }                                                   \
    };

GL_DECLARE_CAST_TO_VOID(Cast_BOOL_VOID)
GL_DECLARE_CAST_TO_VOID(Cast_INT_VOID)
GL_DECLARE_CAST_TO_VOID(Cast_FLOAT_VOID)
GL_DECLARE_CAST_TO_VOID(Cast_STRING_VOID)

#undef GL_DECLARE_CAST_TO_VOID

// ---- number casts -------------------------------------------------------------------------

class Cast_FLOAT_INT : public GLTarget {
    GL_DECLARE_TARGET(Cast_FLOAT_INT)
public:
    GL_SIGNAL_INDEX(signal)
    // Halves away from zero, saturating at the 32-bit limits; NaN gives 0.
    void Oncast(const float& value);
};

class Cast_INT_FLOAT : public GLTarget {
    GL_DECLARE_TARGET(Cast_INT_FLOAT)
public:
    GL_SIGNAL_INDEX(signal)
    void Oncast(const long long& value) { EmitValue(SignalsignalIndex(), float(value)); }
};

// ---- casts to STRING -----------------------------------------------------------------------

class Cast_INT_STRING : public GLTarget {
    GL_DECLARE_TARGET(Cast_INT_STRING)
public:
    GL_SIGNAL_INDEX(signal)
    ~Cast_INT_STRING() override { m_formating.Clear(); }
    void Setformating(const GLUcs2& value) { m_formating = value; }
    const GLUcs2& Getformating() const { return m_formating; }
    void Oncast(const long long& value);
    void Initialize() override;

private:
    GLUcs2 m_formating;
};

class Cast_FLOAT_STRING : public GLTarget {
    GL_DECLARE_TARGET(Cast_FLOAT_STRING)
public:
    GL_SIGNAL_INDEX(signal)
    ~Cast_FLOAT_STRING() override { m_formating.Clear(); }
    // One of FloatFormatList's values; the empty text when a file named no entry of it.
    void Setformating(const GLUcs2& value) { m_formating = value; }
    const GLUcs2& Getformating() const { return m_formating; }
    void Oncast(const float& value);
    void Initialize() override;

private:
    GLUcs2 m_formating;
};
