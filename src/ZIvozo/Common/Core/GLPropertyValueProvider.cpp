/*
 * Converts bool, integer, float and string property values between text, the reader's binary
 * stream and the save buffer. ToStringInternal and ParseValueInternal handle text, Parse reads the
 * stream, and SaveValue and LoadValue must mirror each other byte for byte, because a save carries
 * no type tag and only strings carry a length. A failed integer or float text returns the
 * provider's invalid value and leaves a message through SetError; bool and string texts raise no
 * error here. Texts are allocated from the engine when one is given, otherwise the returned string
 * object holds them itself.
 */
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"

#include <cstdio>
#include <cstring>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"

namespace {

// The largest length one byte can hold. It bounds both the cut in WriteShortUtf8 and the encoding
// buffer of GLUcs2PVP::SaveValue, so the two stay in step.
constexpr int maxSavedString = 255;
constexpr int maxLoadedUnits = 1024;

// UTF-8 continuation bytes have 10 as their top two bits: 0xA9 matches, while the lead byte 0xC3
// and plain ASCII do not.
bool IsContinuation(char c) {
    return ((unsigned char)c & 0xC0) == 0x80;
}

// The largest n' <= n that does not end inside a UTF-8 character of the text.
int CutUtf8(const char* text, int length, int n) {
    if (n >= length)
        return length;
    // text[n] is the first byte that would be dropped; if it is a continuation byte, the cut falls
    // inside a character and moves back to its lead byte. For the bytes 61 C3 A9 and n = 2,
    // text[2] is A9, so n becomes 1 and the whole two-byte character goes. The early return above
    // keeps text[n] inside the text.
    while (n > 0 && IsContinuation(text[n]))
        --n;
    return n;
}

// The range from tab to carriage return covers codes 9 to 13, which with the blank is the C
// locale's white space, whatever locale is set.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than every base used, so the caller's single test "digit >= base" rejects foreign
    // characters as well as digits too high for the base.
    return 99;
}

// A whole-text integer literal in the C library's base-0 syntax, kept to its low 64 bits
// (wrapping, so out-of-range numbers give their low bits). False for an empty text, no
// digits or anything after the number.
bool ParseInteger(const Qo::PureString& text, unsigned long long& value) {
    // Works on a pointer range, not on a terminator, so the text need not end in a zero byte. When
    // the result is false, value may hold the digits read so far ("12x" leaves 12), so callers
    // must not use it.
    const char* p = text.getText();
    const char* end = p + (text.getLength() > 0 ? text.getLength() : 0);
    value = 0;
    // Only leading white space is skipped; a trailing blank reaches the digit loop and makes the
    // text invalid.
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p < end && *p == '0') {
        if (p + 1 < end && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
            // The prefix alone is no number: "0x" and "0xg" both fail.
            if (p == end || DigitValue(*p) >= 16)
                return false;
        } else {
            // The leading 0 is not skipped but read as the first octal digit. That makes a plain
            // "0" valid, gives 8 for "010" and rejects "09".
            base = 8;
        }
    }
    if (p == end)
        return false;
    while (p < end) {
        const int digit = DigitValue(*p);
        if (digit >= base)
            return false;
        // Unsigned arithmetic wraps by definition, which is what keeps the low 64 bits:
        // 18446744073709551616 gives 0.
        value = value * (unsigned long long)base + (unsigned long long)digit;
        ++p;
    }
    // Negating in unsigned form gives the two's complement pattern: "-1" becomes all ones, which
    // the callers' casts turn back into -1 at 32 or 64 bits.
    if (negative)
        value = 0ull - value;
    return true;
}

// Decimal text of a signed value into out (at least 21 chars); returns the length.
int FormatInteger(long long value, char* out) {
    char digits[24];
    int n = 0;
    // The negation is done in unsigned form because the smallest long long has no positive
    // counterpart, so negating it as a signed value would overflow.
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    // The body runs at least once so that 0 gives "0". Digits come out lowest first and are
    // reversed below; no terminator is written, so callers must use the returned length.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    int length = 0;
    if (value < 0)
        out[length++] = '-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

// Copies the bit pattern with memcpy, since reading an unsigned through a float pointer would
// break the language's aliasing rules.
float FloatFromBits(unsigned bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// "\"text\"" with the text cut so that the whole fits the value-text bound.
GLStr QuotedText(GLEngine* engine, const char* text, int length) {
    // Two bytes are kept back for the quotes, so even a text cut at the limit gets its closing
    // quote. An empty text gives just the two quotes.
    const int room = GLConstants::maxValueText - 2;
    length = CutUtf8(text, length, length < room ? length : room);
    char buffer[GLConstants::maxValueText];
    buffer[0] = '"';
    if (length > 0)
        std::memcpy(buffer + 1, text, size_t(length));
    buffer[length + 1] = '"';
    return GLMakeValueText(engine, buffer, length + 2);
}

// A UTF-8 text as one length byte and the bytes, cut at the last whole character within 255
// bytes, so that a long text never spills into the values after it.
void WriteShortUtf8(DataBufferIOHandler& io, const char* text, int length) {
    const int n = CutUtf8(text, length, length < maxSavedString ? length : maxSavedString);
    io.Write_str(Qo::PureString(text, n));
}

} // namespace

// A negative length counts as 0, and a text over maxValueText is cut at a whole character.
GLStr GLMakeValueText(GLEngine* engine, const char* text, int n) {
    if (n < 0)
        n = 0;
    if (n > GLConstants::maxValueText)
        n = CutUtf8(text, n, GLConstants::maxValueText);
    if (engine)
        return engine->Allocate(text, unsigned(n));
    GLStr result;
    result.Set(text, unsigned(n));
    return result;
}

// The prefix is copied whole and the text gives up its tail to stay within maxValueText. The
// prefix must therefore be non-null and no longer than that bound.
void GLPropertyValueProviderBase::SetError(GLEngine* engine, const char* prefix, const Qo::PureString& text) {
    char buffer[GLConstants::maxValueText];
    const int prefixLength = int(std::strlen(prefix));
    int textLength = text.getLength() > 0 ? text.getLength() : 0;
    if (textLength > GLConstants::maxValueText - prefixLength)
        textLength = GLConstants::maxValueText - prefixLength;
    std::memcpy(buffer, prefix, size_t(prefixLength));
    if (textLength > 0)
        std::memcpy(buffer + prefixLength, text.getText(), size_t(textLength));
    m_ErrorFlag = 1;
    m_ErrorText = GLMakeValueText(engine, buffer, prefixLength + textLength);
}

// ---- GLBoolPVP ---------------------------------------------------------------------------

GLStr GLBoolPVP::ToStringInternal(GLEngine*, const bool& value) {
    return GLStr::Ref(value ? "True" : "False");
}

// True for "1" and for any beginning of "true" in either letter case, the empty text included:
// "TR" matches, while "tree" fails at its third letter. Everything else is false, without an
// error. The limit of 4 also keeps the index inside the word.
bool GLBoolPVP::ParseValueInternal(GLEngine*, const Qo::PureString& text) {
    static const char truth[] = "true";
    const int n = text.getLength();
    if (n == 1 && text[0] == '1')
        return true;
    if (n < 0 || n > 4)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != truth[i])
            return false;
    }
    return true;
}

void GLBoolPVP::Parse(GLEngine*, GLStreamReader& reader, bool& out) {
    out = reader.Read<unsigned char>() != 0;
}

void GLBoolPVP::SaveValue(DataBufferIOHandler& io, const bool& value, unsigned int) {
    io.se_write<unsigned char>(value ? 1 : 0);
}

// SaveValue writes exactly 0 or 1, but any non-zero byte loads as true.
void GLBoolPVP::LoadValue(GLEngine*, DataBufferIOHandler& io, bool& out, unsigned int) {
    out = io.se_read<unsigned char>() != 0;
}

// ---- GLIntPVP ----------------------------------------------------------------------------

GLStr GLIntPVP::ToStringInternal(GLEngine* engine, const int& value) {
    char text[24];
    return GLMakeValueText(engine, text, FormatInteger(value, text));
}

int GLIntPVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    unsigned long long value;
    if (!ParseInteger(text, value)) {
        SetError(engine, "Invalid int value : ", text);
        return m_InvalidValue;
    }
    // Keeps the low 32 bits, so "0xFFFFFFFF" gives -1 and "4294967301" gives 5; a number out of
    // range is not an error.
    return int((unsigned)value);
}

void GLIntPVP::SaveValue(DataBufferIOHandler& io, const int& value, unsigned int) {
    io.se_write<int>(value);
}

void GLIntPVP::LoadValue(GLEngine*, DataBufferIOHandler& io, int& out, unsigned int) {
    out = io.se_read<int>();
}

void GLIntPVP::Parse(GLEngine*, GLStreamReader& reader, unsigned int& out) {
    unsigned char bytes[4];
    reader.ReadLE(bytes, 4);
    // Puts the value together lowest byte first, independent of the machine's byte order: 01 02 00
    // 00 gives 1 + 2 * 256 = 513.
    out = unsigned(bytes[0]) | (unsigned(bytes[1]) << 8) | (unsigned(bytes[2]) << 16) |
          (unsigned(bytes[3]) << 24);
}

// ---- GLInt64PVP --------------------------------------------------------------------------

GLStr GLInt64PVP::ToStringInternal(GLEngine* engine, const long long& value) {
    char text[24];
    return GLMakeValueText(engine, text, FormatInteger(value, text));
}

long long GLInt64PVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    unsigned long long value;
    if (!ParseInteger(text, value)) {
        SetError(engine, "Invalid s64 value : ", text);
        return m_InvalidValue;
    }
    return (long long)value;
}

void GLInt64PVP::Parse(GLEngine*, GLStreamReader& reader, long long& out) {
    unsigned char bytes[8];
    reader.ReadLE(bytes, 8);
    unsigned long long value = 0;
    // Starts from the highest byte, so that each shift moves the earlier ones up and bytes[0] ends
    // in the low 8 bits.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    out = (long long)value;
}

void GLInt64PVP::SaveValue(DataBufferIOHandler& io, const long long& value, unsigned int) {
    io.se_write<long long>(value);
}

void GLInt64PVP::LoadValue(GLEngine*, DataBufferIOHandler& io, long long& out, unsigned int) {
    out = io.se_read<long long>();
}

// ---- GLFloatPVP --------------------------------------------------------------------------

GLFloatPVP::GLFloatPVP(float defaultValue)
    : GLPropertyValueProvider<float>(defaultValue, FloatFromBits(GLConstants::invalidFloatBits)) {}

GLStr GLFloatPVP::ToStringInternal(GLEngine* engine, const float& value) {
    // Any value below the threshold reads as "None" instead of a number. A NaN fails this
    // comparison and goes on to be formatted.
    if (value < FloatFromBits(GLConstants::noneFloatThresholdBits))
        return GLStr::Ref("None");
    char text[64];
    // Six decimals are kept, so 1.5 gives "1.500000" and very small values read as zero; the text
    // is not an exact copy of the float. The longest finite float needs 47 characters, which fits.
    int n = std::snprintf(text, sizeof(text), "%f", double(value));
    if (n < 0)
        n = 0;
    if (n > int(sizeof(text)) - 1)
        n = int(sizeof(text)) - 1;
    return GLMakeValueText(engine, text, n);
}

float GLFloatPVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    if (text.getLength() <= 0 || !text.isFloat()) {
        SetError(engine, "Invalid float value : ", text);
        return m_InvalidValue;
    }
    return text.asFloat();
}

void GLFloatPVP::Parse(GLEngine*, GLStreamReader& reader, float& out) {
    unsigned char bytes[4];
    reader.ReadLE(bytes, 4);
    // The bytes form the bit pattern, not a number to convert: 00 00 80 3F gives 0x3F800000, which
    // is 1.0.
    const unsigned bits = unsigned(bytes[0]) | (unsigned(bytes[1]) << 8) | (unsigned(bytes[2]) << 16) |
                          (unsigned(bytes[3]) << 24);
    out = FloatFromBits(bits);
}

void GLFloatPVP::SaveValue(DataBufferIOHandler& io, const float& value, unsigned int) {
    // The machine's bytes, never swapped whatever the handler's order.
    io.WriteBytes(&value, 4);
}

void GLFloatPVP::LoadValue(GLEngine*, DataBufferIOHandler& io, float& out, unsigned int) {
    // Short data gives 0 and marks the handler failed without reading the bytes that remain.
    // ReadBytes is the raw counterpart of the WriteBytes call in SaveValue; an se_read here could
    // swap the bytes.
    if (io.GetBytesLeft() < 4) {
        out = 0.0f;
        io.SetFailed();
        return;
    }
    io.ReadBytes(&out, 4);
}

// ---- GLUcs2PVP ---------------------------------------------------------------------------

void GLUcs2PVP::SetDefaultValue(const char* text) {
    if (!text) {
        m_DefaultValue.Clear();
        return;
    }
    // The setter has no engine to allocate from, so the default lives in the global allocator. A
    // null text clears the default.
    m_DefaultValue = GLBlockAllocator::GetGlobalAllocator().AllocateUcs2(text, unsigned(std::strlen(text)));
}

void GLUcs2PVP::SetDefaultValue(const Qo::PureUcs2& text) {
    if (text.isNull()) {
        m_DefaultValue.Clear();
        return;
    }
    m_DefaultValue = GLBlockAllocator::GetGlobalAllocator().AllocateUcs2(
        text.getUnits(), unsigned(text.getLength() > 0 ? text.getLength() : 0));
}

GLStr GLUcs2PVP::ToStringInternal(GLEngine* engine, const GLUcs2& value) {
    // The unquoted None marks an empty value; a value that really holds the word None comes out in
    // quotes.
    if (value.IsEmpty())
        return GLStr::Ref("None");
    GLStr utf8;
    utf8.Set(value.GetPureUcs2());
    return QuotedText(engine, utf8.GetText(), utf8.GetLength());
}

GLUcs2 GLUcs2PVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    const unsigned n = unsigned(text.getLength() > 0 ? text.getLength() : 0);
    if (engine)
        return engine->AllocateUcs2(text.getText(), n);
    GLUcs2 result;
    result.Set(text.getText(), n);
    return result;
}

void GLUcs2PVP::Parse(GLEngine* engine, GLStreamReader& reader, GLUcs2& out) {
    out = reader.ReadUcs2(engine);
}

void GLUcs2PVP::SaveValue(DataBufferIOHandler& io, const GLUcs2& value, unsigned int) {
    // One to three bytes per unit; the first 255 bytes are all that can be stored.
    unsigned char bytes[maxSavedString];
    int n = 0;
    for (int i = 0; i < value.GetLength(); ++i) {
        const unsigned c = value.GetText()[i];
        const int size = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        // Stops at the first unit that does not fit whole, even if a later one would. With
        // three-byte units, 85 fill the 255 bytes exactly and the 86th ends the loop.
        if (n + size > maxSavedString)
            break;
        if (size == 1) {
            bytes[n++] = (unsigned char)c;
        } else if (size == 2) {
            bytes[n++] = (unsigned char)(0xC0 | (c >> 6));
            bytes[n++] = (unsigned char)(0x80 | (c & 0x3F));
        } else {
            // For the unit 0x20AC the three bytes are E2, 82 and AC. Units are encoded one at a
            // time, so each half of a surrogate pair takes three bytes of its own.
            bytes[n++] = (unsigned char)(0xE0 | (c >> 12));
            bytes[n++] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = (unsigned char)(0x80 | (c & 0x3F));
        }
    }
    WriteShortUtf8(io, reinterpret_cast<const char*>(bytes), n);
}

void GLUcs2PVP::LoadValue(GLEngine*, DataBufferIOHandler& io, GLUcs2& out, unsigned int) {
    unsigned length = 0;
    char* text = io.Read_str(length);
    if (!text) {
        out.Clear();
        return;
    }
    unsigned short units[maxLoadedUnits];
    int count = GLUtf8::CountUnits(text, int(length));
    if (count > maxLoadedUnits)
        count = maxLoadedUnits;
    GLUtf8::Decode(text, int(length), units);
    out.Set(units, unsigned(count));
    // The buffer from Read_str belongs to the caller and must be released after its last use.
    delete[] text;
}

int GLUcs2PVP::Compare(const GLUcs2& a, const GLUcs2& b) {
    const int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    // Orders by unsigned unit value, and a text that begins another comes before it. Surrogate
    // units sort below 0xE000, so this is not code point order.
    for (int i = 0; i < n; ++i) {
        const unsigned short x = a.GetText()[i];
        const unsigned short y = b.GetText()[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.GetLength() == b.GetLength())
        return 0;
    return a.GetLength() < b.GetLength() ? -1 : 1;
}

// ---- GLStringPVP -------------------------------------------------------------------------

GLStr GLStringPVP::ToStringInternal(GLEngine* engine, const GLStr& value) {
    if (value.IsEmpty())
        return GLStr::Ref("None");
    return QuotedText(engine, value.GetText(), value.GetLength());
}

GLStr GLStringPVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    const unsigned n = unsigned(text.getLength() > 0 ? text.getLength() : 0);
    if (engine)
        return engine->Allocate(text.getText(), n);
    GLStr result;
    result.Set(text.getText(), n);
    return result;
}

void GLStringPVP::Parse(GLEngine* engine, GLStreamReader& reader, GLStr& out) {
    out = reader.ReadStr(engine);
}

void GLStringPVP::SaveValue(DataBufferIOHandler& io, const GLStr& value, unsigned int) {
    // Texts beyond 255 bytes lose their tail in the save, so such a value does not load back
    // whole.
    WriteShortUtf8(io, value.GetText(), value.GetLength());
}

void GLStringPVP::LoadValue(GLEngine*, DataBufferIOHandler& io, GLStr& out, unsigned int) {
    unsigned length = 0;
    char* text = io.Read_str(length);
    if (!text) {
        out.Clear();
        return;
    }
    out.Set(text, length);
    delete[] text;
}

int GLStringPVP::Compare(const GLStr& a, const GLStr& b) {
    // The same address and length mean equal texts without reading a byte; the same address with
    // different lengths still goes through the full comparison.
    if (a.GetText() == b.GetText() && a.GetLength() == b.GetLength())
        return 0;
    const int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    // Bytes are compared as signed, so those from 0x80 up are negative and sort before ASCII: a
    // text starting with C3 (-61) comes before "z" (122). GLUcs2PVP::Compare places the same
    // letters the other way round.
    const signed char* x = reinterpret_cast<const signed char*>(a.GetText());
    const signed char* y = reinterpret_cast<const signed char*>(b.GetText());
    for (int i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    if (a.GetLength() == b.GetLength())
        return 0;
    return a.GetLength() < b.GetLength() ? -1 : 1;
}
