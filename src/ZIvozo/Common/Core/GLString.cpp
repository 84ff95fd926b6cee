/*
 * Implements two string types that share one scheme, a mode with a pointer and a length, and the
 * UTF-8 conversions between them. Copying setters get a buffer from GetBuffer, fill it, then store
 * pointer and length; Attach and Ref only point at the caller's text, which must outlive the
 * string. Release returns a buffer under the length it was allocated for, so m_length must not
 * change while the text is owned. GLUcs2 mirrors GLStr, with lengths in units but pool sizes in
 * bytes.
 */
#include "ZIvozo/Common/Core/GLString.h"

#include <cstdint>
#include <cstring>

#include "ZIvozo/Common/Core/GLStringPool.h"

namespace {

// Whether p lies inside the n units at start (an alias of a string's own buffer).
bool PointsInto(const void* p, const void* start, size_t bytes) {
    // Compared as integers, because the order of pointers into unrelated buffers is not defined by
    // the language.
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    return a >= s && a < s + bytes;
}

} // namespace

// ---- GLStr -------------------------------------------------------------------------------

const char* GLStr::Empty() {
    static const char empty = 0;
    return &empty;
}

// Leaves mode, length and pointer as they were, so the caller has to overwrite them at once; a
// second Release would free the same buffer again.
void GLStr::Release() {
    if (m_Mode == Mode_Owned)
        GLStringPool::Get()->Free(const_cast<char*>(m_text), unsigned(m_length), 1);
}

void GLStr::Clear() {
    Release();
    m_Mode = Mode_Empty;
    m_length = 0;
    m_text = Empty();
}

char* GLStr::GetBuffer(unsigned n) {
    if (n == 0) {
        m_Mode = Mode_Reference;
        return const_cast<char*>(Empty());
    }
    // The extra byte holds the closing zero: n = 5 asks the pool for 6 bytes. Release must pass
    // the same pair.
    char* buffer = static_cast<char*>(GLStringPool::Get()->Alloc(n, 1));
    buffer[n] = 0;
    m_Mode = Mode_Owned;
    return buffer;
}

void GLStr::Set(const char* text, unsigned n) {
    if (!text) {
        Clear();
        return;
    }
    // The source may be this string's own text (or part of it): copy before releasing.
    const char* oldText = m_text;
    // GetBuffer overwrites m_Mode, so the old state is saved before the call; it decides below
    // whether there is a pool buffer to give back.
    const int oldLength = m_length;
    const int oldMode = m_Mode;
    char* buffer = GetBuffer(n);
    if (n > 0)
        std::memcpy(buffer, text, n);
    if (oldMode == Mode_Owned)
        GLStringPool::Get()->Free(const_cast<char*>(oldText), unsigned(oldLength), 1);
    m_text = buffer;
    m_length = int(n);
}

void GLStr::Set(const char* text) {
    if (!text) {
        Clear();
        return;
    }
    Set(text, unsigned(std::strlen(text)));
}

void GLStr::Set(const GLStr& other) {
    // Without this, the reference branch would clear the string and then copy its own emptied
    // fields.
    if (this == &other)
        return;
    switch (other.m_Mode) {
    case Mode_Reference:
        // The closing zero counts as part of the buffer, so a zero-length reference to its very
        // end is caught too.
        if (m_Mode == Mode_Owned && PointsInto(other.m_text, m_text, size_t(m_length) + 1)) {
            // A reference into the text this string is about to give back.
            Set(other.m_text, unsigned(other.m_length));
            return;
        }
        Clear();
        m_text = other.m_text;
        m_length = other.m_length;
        m_Mode = Mode_Reference;
        return;
    case Mode_Owned:
        Set(other.m_text, unsigned(other.m_length));
        return;
    default:
        Clear();
        return;
    }
}

// Measures first and encodes second, because a pool buffer cannot grow. A null text leaves the
// empty mode, while a text of length zero that is not null becomes a reference to the static empty
// text.
void GLStr::Set(const Qo::PureUcs2& text) {
    Clear();
    if (text.isNull())
        return;
    const int size = Qo::Utf8Util::encodedSize(text.getUnits(), text.getLength());
    char* buffer = GetBuffer(unsigned(size));
    if (size > 0)
        Qo::Utf8Util::encode(text.getUnits(), text.getLength(), reinterpret_cast<unsigned char*>(buffer),
                             size);
    m_text = buffer;
    m_length = size;
}

// No closing zero is added: a reference to the first 3 chars of "abcdef" has length 3, but its
// text pointer still runs on into "def". Readers must go by the length.
void GLStr::Attach(const char* text, unsigned n) {
    Clear();
    if (!text)
        return;
    m_text = text;
    m_length = int(n);
    m_Mode = Mode_Reference;
}

GLStr GLStr::Ref(const char* text) {
    GLStr result;
    if (text)
        result.Attach(text, unsigned(std::strlen(text)));
    return result;
}

// The returned string still points at the caller's text, since copying a reference costs no pool
// buffer.
GLStr GLStr::Ref(const char* text, int n) {
    GLStr result;
    if (text)
        result.Attach(text, unsigned(n < 0 ? 0 : n));
    return result;
}

GLStr GLStr::Ref(const Qo::PureString& text) {
    return Ref(text.getText(), text.getLength());
}

// ---- GLUcs2 ------------------------------------------------------------------------------

const unsigned short* GLUcs2::Empty() {
    static const unsigned short empty = 0;
    return &empty;
}

void GLUcs2::Release() {
    if (m_Mode == Mode_Owned)
        GLStringPool::Get()->Free(const_cast<unsigned short*>(m_units), unsigned(m_length) * 2, 2);
}

void GLUcs2::Clear() {
    Release();
    m_Mode = Mode_Empty;
    m_length = 0;
    m_units = Empty();
}

// n counts units and the pool counts bytes: n = 3 asks for 6 bytes plus 2 for the closing zero
// unit.
unsigned short* GLUcs2::GetBuffer(unsigned n) {
    if (n == 0) {
        m_Mode = Mode_Reference;
        return const_cast<unsigned short*>(Empty());
    }
    unsigned short* buffer = static_cast<unsigned short*>(GLStringPool::Get()->Alloc(n * 2, 2));
    buffer[n] = 0;
    m_Mode = Mode_Owned;
    return buffer;
}

void GLUcs2::Set(const unsigned short* text, unsigned n) {
    if (!text) {
        Clear();
        return;
    }
    // Same order as in GLStr: the new buffer is filled before the old one is freed, because the
    // source may lie in the old one.
    const unsigned short* oldUnits = m_units;
    const int oldLength = m_length;
    const int oldMode = m_Mode;
    unsigned short* buffer = GetBuffer(n);
    if (n > 0)
        std::memcpy(buffer, text, size_t(n) * 2);
    if (oldMode == Mode_Owned)
        GLStringPool::Get()->Free(const_cast<unsigned short*>(oldUnits), unsigned(oldLength) * 2, 2);
    m_units = buffer;
    m_length = int(n);
}

void GLUcs2::Set(const GLUcs2& other) {
    if (this == &other)
        return;
    switch (other.m_Mode) {
    case Mode_Reference:
        // The range is in bytes: a length of 4 covers 10, the closing unit included.
        if (m_Mode == Mode_Owned && PointsInto(other.m_units, m_units, (size_t(m_length) + 1) * 2)) {
            Set(other.m_units, unsigned(other.m_length));
            return;
        }
        Clear();
        m_units = other.m_units;
        m_length = other.m_length;
        m_Mode = Mode_Reference;
        return;
    case Mode_Owned:
        Set(other.m_units, unsigned(other.m_length));
        return;
    default:
        Clear();
        return;
    }
}

void GLUcs2::Set(const char* utf8, unsigned n) {
    Clear();
    if (!utf8)
        return;
    // CountUnits and Decode step through the bytes with the same Next, so the buffer has exactly
    // the units that Decode writes. The closing zero comes from GetBuffer.
    const int units = GLUtf8::CountUnits(utf8, int(n));
    unsigned short* buffer = GetBuffer(unsigned(units));
    if (units > 0)
        GLUtf8::Decode(utf8, int(n), buffer);
    m_units = buffer;
    m_length = units;
}

void GLUcs2::Set(const char* utf8) {
    if (!utf8) {
        Clear();
        return;
    }
    Set(utf8, unsigned(std::strlen(utf8)));
}

void GLUcs2::Attach(const unsigned short* text, unsigned n) {
    Clear();
    if (!text)
        return;
    m_units = text;
    m_length = int(n);
    m_Mode = Mode_Reference;
}

void GLUcs2::Attach(const Qo::PureUcs2& text) {
    // A negative length becomes 0 here; cast to unsigned it would turn into a huge one.
    Attach(text.getUnits(), unsigned(text.getLength() < 0 ? 0 : text.getLength()));
}

GLUcs2 GLUcs2::Ref(const unsigned short* text, unsigned n) {
    GLUcs2 result;
    result.Attach(text, n);
    return result;
}

GLUcs2 GLUcs2::Ref(const Qo::PureUcs2& text) {
    GLUcs2 result;
    result.Attach(text);
    return result;
}

// ---- lenient UTF-8 -----------------------------------------------------------------------

namespace GLUtf8 {

namespace {

// One unit for the character at p; p moves past it (by one byte when no valid sequence
// starts there).
unsigned short Next(const char*& p, const char* end) {
    // Decoding runs on a copy, so a failed sequence cannot move p and exactly one byte is skipped
    // below.
    const char* q = p;
    const int c = Qo::Utf8Util::getAndAdvance(q, end);
    if (c < 0) {
        const unsigned short unit = (unsigned char)*p;
        ++p;
        return unit;
    }
    p = q;
    // One character must stay one unit, so no surrogate pair is made: U+1F600 becomes U+FFFD.
    return c > 0xFFFF ? 0xFFFD : (unsigned short)c;
}

} // namespace

int CountUnits(const char* utf8, int n) {
    if (!utf8 || n <= 0)
        return 0;
    int units = 0;
    const char* p = utf8;
    const char* end = utf8 + n;
    while (p < end) {
        Next(p, end);
        ++units;
    }
    return units;
}

// Writes no closing zero; the caller's buffer must already have one if it needs it.
int Decode(const char* utf8, int n, unsigned short* units) {
    if (!utf8 || n <= 0)
        return 0;
    int count = 0;
    const char* p = utf8;
    const char* end = utf8 + n;
    while (p < end)
        units[count++] = Next(p, end);
    return count;
}

void Encode(const unsigned short* units, int n, Qo::DynamicArray<char>& out) {
    for (int i = 0; i < n; ++i) {
        const unsigned c = units[i];
        if (c < 0x80) {
            out.add(char(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: 0xE9 gives C3 A9.
            out.add(char(0xC0 | (c >> 6)));
            out.add(char(0x80 | (c & 0x3F)));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC gives E2 82 AC.
            out.add(char(0xE0 | (c >> 12)));
            out.add(char(0x80 | ((c >> 6) & 0x3F)));
            out.add(char(0x80 | (c & 0x3F)));
        }
    }
}

} // namespace GLUtf8
