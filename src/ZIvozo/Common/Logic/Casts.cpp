/*
 * Converts signals from one value type to another through small objects, each with its own slots
 * and signals. Casts to text take the most steps: Initialize registers the format text, Oncast
 * looks it up by that same text, Scan copies it while the integer or float converter replaces its
 * "%" parts, and EmitText sends the result. Text is cut at castTextCapacity units. The logic
 * version read from the engine decides how later "%" signs and unset stored numbers are treated.
 */
#include "ZIvozo/Common/Logic/Casts.h"

#include <cstring>

#include "Qo/Format.h"
#include "Qo/Ucs2.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/Common/Core/GLUtils.h"
#include "ZIvozo/Common/Logic/GLArithmetic.h"

// ---- formatting ---------------------------------------------------------------------------

namespace {

// Appends up to the capacity and silently drops the rest.
class CastText {
public:
    // Writes into the caller's buffer, which needs room for castTextCapacity units. No terminator
    // is added, so the text is usable only together with GetLength.
    explicit CastText(unsigned short* units) : m_Units(units), m_Length(0) {}

    void Add(unsigned short unit) {
        if (m_Length < castTextCapacity)
            m_Units[m_Length++] = unit;
    }
    void Add(const Qo::PureUcs2& text) {
        for (int i = 0; i < text.getLength() && m_Length < castTextCapacity; ++i)
            m_Units[m_Length++] = text.getUnits()[i];
    }
    int GetLength() const { return m_Length; }

private:
    unsigned short* m_Units;
    int m_Length;
};

bool HasPercent(const Qo::PureUcs2& text) {
    for (int i = 0; i < text.getLength(); ++i)
        if (text.getUnits()[i] == '%')
            return true;
    return false;
}

bool IsDigit(unsigned short unit) {
    return unit >= '0' && unit <= '9';
}

// The shared scan of both formats: plain characters are copied, "%%" and a final "%" give
// "%", and before logic version 8 every "%" after the first conversion is plain text.
// convert(format, position after the "%", out) appends one conversion and answers where
// the scan goes on, or -1 when the "%" does not start a conversion (then it is copied).
template <class Convert>
int Scan(const Qo::PureUcs2& format, int diridVersion, unsigned short* units, Convert convert) {
    CastText out(units);
    // A shortcut with the same result as the loop, which would copy the units one by one.
    if (!HasPercent(format)) {
        out.Add(format);
        return out.GetLength();
    }
    const unsigned short* f = format.getUnits();
    const int n = format.getLength();
    int conversions = 0;
    int i = 0;
    while (i < n) {
        if (f[i] != '%') {
            out.Add(f[i++]);
            continue;
        }
        // Handling the final "%" here also guarantees the converters at least one unit to read at
        // their position.
        if (i + 1 == n) {
            out.Add('%');
            break;
        }
        if (f[i + 1] == '%') {
            out.Add('%');
            i += 2;
            continue;
        }
        // Tested after "%%", so that escapes shrink to one "%" in every version. With the value 5,
        // the integer format "%d/%d" gives "5/5" from version 8 on and "5/%d" before.
        if (conversions > 0 && diridVersion < 8) {
            out.Add(f[i++]);
            continue;
        }
        const int next = convert(format, i + 1, out);
        // Only the "%" is copied, and the units after it are scanned as plain text. The count
        // stays as it is, so even before version 8 the float format "%s %f" still converts its
        // "%f".
        if (next < 0) {
            out.Add(f[i++]);
            continue;
        }
        ++conversions;
        i = next;
    }
    return out.GetLength();
}

// Widths are read saturating at the output's capacity: any wider padding would be cut
// there all the same.
int ReadWidth(const unsigned short* f, int n, int& j) {
    int width = 0;
    // The limit is applied at each digit, which keeps the multiplication from overflowing on a
    // long run of digits. Digits past the limit are still consumed, or they would show up as text.
    // No digit at all gives 0.
    while (j < n && IsDigit(f[j])) {
        width = width * 10 + (f[j] - '0');
        if (width > castTextCapacity)
            width = castTextCapacity;
        ++j;
    }
    return width;
}

// A float conversion as printf would read it, accepted only in the shape "flags, up to two
// width digits, optionally '.' and up to two precision digits, then e, f or g": nothing
// else from a table's text may reach the C library's formatter. Flags are kept in a fixed
// order; the ones printf ignores beside others ('0' with '-', ' ' with '+') are dropped, so
// that every accepted conversion fits the float parameter's short format.
bool ReadFloatSpec(const unsigned short* f, int n, int& j, char* spec) {
    // Moves j past what it reads. After false, j and spec are left half done and must not be used.
    // As an example, "%0+-5.1f" yields "-+5.1f": the flags are reordered and the 0 is dropped
    // beside the minus.
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    // Flags may come in any order and repeat. Leading zeros are taken here, so a width that
    // follows starts with 1 to 9.
    for (; j < n; ++j) {
        const unsigned short c = f[j];
        if (c == '-')
            minus = true;
        else if (c == '+')
            plus = true;
        else if (c == ' ')
            space = true;
        else if (c == '#')
            hash = true;
        else if (c == '0')
            zero = true;
        else
            break;
    }
    int length = 0;
    if (minus)
        spec[length++] = '-';
    if (plus)
        spec[length++] = '+';
    else if (space)
        spec[length++] = ' ';
    if (hash)
        spec[length++] = '#';
    if (zero && !minus)
        spec[length++] = '0';
    for (int digits = 0; j < n && IsDigit(f[j]); ++digits, ++j) {
        // A third digit refuses the whole conversion: "%100f" stays in the output as written.
        if (digits == 2)
            return false;
        spec[length++] = char(f[j]);
    }
    if (j < n && f[j] == '.') {
        spec[length++] = '.';
        ++j;
        // The digits after the point may be absent: "%5.f" is accepted, and printf reads it as
        // precision 0.
        for (int digits = 0; j < n && IsDigit(f[j]); ++digits, ++j) {
            if (digits == 2)
                return false;
            spec[length++] = char(f[j]);
        }
    }
    // Also refuses a format that ends before its letter, such as "%5.2".
    if (j >= n || (f[j] != 'e' && f[j] != 'f' && f[j] != 'g'))
        return false;
    spec[length++] = char(f[j++]);
    spec[length] = '\0';
    return true;
}

} // namespace

namespace GLCastFormat {

// The stored text itself is the key. The lookup counts as localized only when there is an engine
// with localized texts on and the host has localization enabled; without an engine it is not
// localized.
GLUcs2 LookUp(GLEngine* engine, const GLUcs2& key) {
    GLInterface* host = GLInterface::Get();
    const bool localized = engine && engine->GetLocalizedTexts() && host->IsLocalizationEnabled();
    return host->GetStringU16(key.GetPureUcs2(), !localized);
}

// Converts at each "%" that Scan offers and never answers -1. The letter is consumed without being
// looked at, so "%3x" gives the same text as "%3d", and "50% off" gets the value in place of the
// "%" and the space after it. A literal percent sign therefore has to be written "%%".
int FormatInt(const Qo::PureUcs2& format, long long value, int diridVersion, unsigned short* out) {
    return Scan(format, diridVersion, out, [value](const Qo::PureUcs2& text, int j, CastText& to) {
        const unsigned short* f = text.getUnits();
        const int n = text.getLength();
        // Right-aligned with spaces unless a flag says otherwise.
        int alignment = 1;
        // One flag is read at most. In "%-05d" the minus is the flag, and "05" is then read as the
        // width 5.
        if (f[j] == '0') {
            alignment = 2;
            ++j;
        } else if (f[j] == '-') {
            alignment = 0;
            ++j;
        }
        const int width = ReadWidth(f, n, j);
        // The conversion letter, whatever it is.
        if (j < n)
            ++j;
        Qo::EmbeddedUcs2<castTextCapacity> number;
        number.format(Qo::PureString("%n"), Qo::fs64(value, width, alignment));
        to.Add(number.getPureUcs2());
        return j;
    });
}

// Unlike the integer form, leaves a conversion it does not know in the text: "%3d" comes out
// unchanged. For 1.5, "%.2f" is read into the specification ".2f" and gives "1.50".
int FormatFloat(const Qo::PureUcs2& format, float value, int diridVersion, unsigned short* out) {
    return Scan(format, diridVersion, out, [value](const Qo::PureUcs2& text, int j, CastText& to) {
        // Flags, width, point and precision: at most 3 + 2 + 1 + 2 characters, then the letter.
        char spec[12];
        if (!ReadFloatSpec(text.getUnits(), text.getLength(), j, spec))
            return -1;
        // Has room for the longest accepted result: a sign, the 39 integer digits of the largest
        // float, the point and 99 decimals make 140 units.
        Qo::EmbeddedUcs2<160> number;
        number.format(Qo::PureString("%n"), Qo::ffloat(value, spec));
        to.Add(number.getPureUcs2());
        return j;
    });
}

} // namespace GLCastFormat

namespace {

// The text travels as an owned copy, so that a listener that keeps it keeps valid text.
void EmitText(GLTarget* source, int signalIndex, const unsigned short* units, int length) {
    GLUcs2 text;
    text.Set(units, unsigned(length));
    source->EmitValue(signalIndex, text);
}

// Called from Initialize with the same member that Oncast later passes to LookUp as the key.
void RegisterText(const GLUcs2& text) {
    GLInterface::Get()->RegisterStringU16(text.GetPureUcs2());
}

} // namespace

// ---- converters --------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(VOID2BOOL)

void VOID2BOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "VOID2BOOL", &VOID2BOOL::Create, false);
    desc.AddSlot<&VOID2BOOL::Ontrue>("true");
    desc.AddSlot<&VOID2BOOL::Onfalse>("false");
    desc.AddSignal("out", "bool", SignaloutIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(BOOL2VOID)

void BOOL2VOID::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BOOL2VOID", &BOOL2VOID::Create, false);
    desc.AddSlot("boolean", "bool", GLSetter::Make<&BOOL2VOID::Onboolean>());
    desc.AddSignal("true", "void", SignaltrueIndex());
    desc.AddSignal("false", "void", SignalfalseIndex());
    GLTarget::RegisterTarget(&desc);
}

// The value arrives as a byte and is tested against 0, so 2 counts as true just as 1 does. One of
// the two signals fires for each input, never both.
void BOOL2VOID::Onboolean(const unsigned char& value) {
    EmitSignal(value != 0 ? SignaltrueIndex() : SignalfalseIndex());
}

GL_IMPLEMENT_TARGET(FLOAT2INT)

void FLOAT2INT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FLOAT2INT", &FLOAT2INT::Create, false);
    desc.AddSlot<&FLOAT2INT::Oninput>("input");
    desc.AddSignal("trunc", "Qo::s64", SignaltruncIndex());
    desc.AddSignal("round", "Qo::s64", SignalroundIndex());
    GLTarget::RegisterTarget(&desc);
}

void FLOAT2INT::Oninput(const float& value) {
    // Copied first because "trunc" fires before the rounded result is worked out; a receiver that
    // changes the source of the value must not affect "round".
    const float x = value;
    const long long truncated = GLArith::ToS32(x);
    EmitValue(SignaltruncIndex(), truncated);
    const float shifted = x + 0.5f;
    const long long rounded = GLArith::ToS32(shifted);
    EmitValue(SignalroundIndex(), rounded);
}

// ---- casts from VOID -------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Cast_VOID_BOOL)

void Cast_VOID_BOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_VOID_BOOL", &Cast_VOID_BOOL::Create, false);
    static GLBoolPVP dataProvider(false);
    desc.AddProperty<&Cast_VOID_BOOL::Setdata, &Cast_VOID_BOOL::Getdata>("data", &dataProvider, 0);
    desc.AddSlot<&Cast_VOID_BOOL::Oncast>("cast");
    desc.AddSignal("signal", "bool", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(Cast_VOID_INT)

void Cast_VOID_INT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_VOID_INT", &Cast_VOID_INT::Create, false);
    // This default marks data that was not set. Initialize tests for it, so the two have to change
    // together.
    static GLInt64PVP dataProvider(GLConstants::invalidS64);
    desc.AddProperty<&Cast_VOID_INT::Setdata, &Cast_VOID_INT::Getdata>("data", &dataProvider, 0);
    desc.AddSlot<&Cast_VOID_INT::Oncast>("cast");
    desc.AddSignal("signal", "Qo::s64", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

// Up to version 6 unset data is sent as 0; from version 7 on, or without an engine, the marker
// itself stays and is emitted. Data set to the marker's value on purpose cannot be told apart from
// unset data.
void Cast_VOID_INT::Initialize() {
    if (m_data == GLConstants::invalidS64 && engine && engine->GetDiridVersion() <= 6)
        m_data = 0;
}

GL_IMPLEMENT_TARGET(Cast_VOID_FLOAT)

void Cast_VOID_FLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_VOID_FLOAT", &Cast_VOID_FLOAT::Create,
                   false);
    // The lowest finite float, in the role that invalidS64 has in the integer cast. Initialize
    // compares for exact equality, which works because both places use the same literal; changing
    // one alone would leave the marker in place for old versions.
    static GLFloatPVP dataProvider(-3.40282346638528859812e+38f);
    desc.AddProperty<&Cast_VOID_FLOAT::Setdata, &Cast_VOID_FLOAT::Getdata>("data", &dataProvider, 0);
    desc.AddSlot<&Cast_VOID_FLOAT::Oncast>("cast");
    desc.AddSignal("signal", "float", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

void Cast_VOID_FLOAT::Initialize() {
    if (m_data == -3.40282346638528859812e+38f && engine && engine->GetDiridVersion() <= 6)
        m_data = 0.0f;
}

GL_IMPLEMENT_TARGET(Cast_VOID_STRING)

void Cast_VOID_STRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_VOID_STRING", &Cast_VOID_STRING::Create,
                   false);
    static GLUcs2PVP dataProvider;
    desc.AddProperty<&Cast_VOID_STRING::Setdata, &Cast_VOID_STRING::Getdata>(
        "data", &dataProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&Cast_VOID_STRING::Oncast>("cast");
    desc.AddSignal("signal", "GLUcs2", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

// There is no "%" handling here: the looked-up text goes out as it stands, percent signs included.
// The length is limited first, so this cast obeys the same capacity as the formatted ones.
void Cast_VOID_STRING::Oncast() {
    const GLUcs2 text = GLCastFormat::LookUp(engine, m_data);
    const int length = text.GetLength() < castTextCapacity ? text.GetLength() : castTextCapacity;
    EmitText(this, SignalsignalIndex(), text.GetText(), length);
}

void Cast_VOID_STRING::Initialize() {
    RegisterText(m_data);
}

// ---- casts to VOID -----------------------------------------------------------------------

#define GL_IMPLEMENT_CAST_TO_VOID(Class, Type)                                                               \
    GL_IMPLEMENT_TARGET(Class)                                                                               \
    void Class::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {                                      \
        desc.SetupFrom(*GLTarget::GetDescStatic(), registered, #Class, &Class::Create, false);               \
        desc.AddSlot("cast", Type, GLSetter::Make<&Class::Oncast>());                                        \
        desc.AddSignal("signal", "void", SignalsignalIndex());                                               \
        GLTarget::RegisterTarget(&desc);                                                                     \
    }

// The type name has to fit the parameter of the class's Oncast, since it declares what the slot
// receives. The signal is void, so the received value goes no further. The class name also serves
// as the registered name, so renaming a class here renames the target.
GL_IMPLEMENT_CAST_TO_VOID(Cast_BOOL_VOID, "bool")
GL_IMPLEMENT_CAST_TO_VOID(Cast_INT_VOID, "Qo::s64")
GL_IMPLEMENT_CAST_TO_VOID(Cast_FLOAT_VOID, "float")
GL_IMPLEMENT_CAST_TO_VOID(Cast_STRING_VOID, "GLUcs2")

#undef GL_IMPLEMENT_CAST_TO_VOID

// ---- number casts -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Cast_FLOAT_INT)

void Cast_FLOAT_INT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_FLOAT_INT", &Cast_FLOAT_INT::Create, false);
    desc.AddSlot<&Cast_FLOAT_INT::Oncast>("cast");
    desc.AddSignal("signal", "Qo::s64", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

void Cast_FLOAT_INT::Oncast(const float& value) {
    // Held as a long long because the signal is declared as "Qo::s64".
    const long long rounded = Round(value);
    EmitValue(SignalsignalIndex(), rounded);
}

GL_IMPLEMENT_TARGET(Cast_INT_FLOAT)

void Cast_INT_FLOAT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_INT_FLOAT", &Cast_INT_FLOAT::Create, false);
    desc.AddSlot<&Cast_INT_FLOAT::Oncast>("cast");
    desc.AddSignal("signal", "float", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

// ---- casts to STRING -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Cast_INT_STRING)

void Cast_INT_STRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_INT_STRING", &Cast_INT_STRING::Create,
                   false);
    // With this default, 7 is padded on the left with two spaces to fill three places.
    static GLUcs2PVP formatProvider("%3d");
    desc.AddProperty<&Cast_INT_STRING::Setformating, &Cast_INT_STRING::Getformating>(
        "formating", &formatProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&Cast_INT_STRING::Oncast>("cast");
    desc.AddSignal("signal", "GLUcs2", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

// Format and value meet only here: the format is looked up afresh for each input, so a change in
// what the host returns shows in the next text. Without an engine version 1 is assumed, and then
// only the first conversion is replaced.
void Cast_INT_STRING::Oncast(const long long& value) {
    const long long v = value;
    const GLUcs2 format = GLCastFormat::LookUp(engine, m_formating);
    // Exactly as long as the limit in CastText, so Scan cannot write past it. The units after the
    // returned length are uninitialized, which is why the length travels with the buffer.
    unsigned short units[castTextCapacity];
    const int length =
        GLCastFormat::FormatInt(format.GetPureUcs2(), v, engine ? engine->GetDiridVersion() : 1, units);
    EmitText(this, SignalsignalIndex(), units, length);
}

// Registers the format with its "%" parts, since Oncast looks up the format and not the finished
// text.
void Cast_INT_STRING::Initialize() {
    RegisterText(m_formating);
}

GL_IMPLEMENT_TARGET(Cast_FLOAT_STRING)

void Cast_FLOAT_STRING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Cast_FLOAT_STRING", &Cast_FLOAT_STRING::Create,
                   false);
    static FloatFormatPVP formatProvider;
    desc.AddProperty<&Cast_FLOAT_STRING::Setformating, &Cast_FLOAT_STRING::Getformating>(
        "formating", &formatProvider, GLConstants::propertyFlagSerializable);
    desc.AddSlot<&Cast_FLOAT_STRING::Oncast>("cast");
    desc.AddSignal("signal", "GLUcs2", SignalsignalIndex());
    GLTarget::RegisterTarget(&desc);
}

void Cast_FLOAT_STRING::Oncast(const float& value) {
    const float x = value;
    const GLUcs2 format = GLCastFormat::LookUp(engine, m_formating);
    unsigned short units[castTextCapacity];
    const int length =
        GLCastFormat::FormatFloat(format.GetPureUcs2(), x, engine ? engine->GetDiridVersion() : 1, units);
    // A length of 0, from an empty format, still fires the signal, with an empty text.
    EmitText(this, SignalsignalIndex(), units, length);
}

void Cast_FLOAT_STRING::Initialize() {
    RegisterText(m_formating);
}
