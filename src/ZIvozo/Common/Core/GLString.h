#pragma once

// Strings of the table logic. A string is empty, refers to text owned by someone else
// (a literal, block-allocator memory, another string's reference) or owns a buffer from
// the shared string pool. Only owned text costs a pool buffer.

#include "Qo/Array.h"
#include "Qo/Format.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

class GLStr : public Qo::PureString {
public:
    enum Mode { Mode_Empty = 0, Mode_Reference = 1, Mode_Owned = 2 };

    GLStr() : Qo::PureString(Empty(), 0), m_Mode(Mode_Empty) {}
    GLStr(const GLStr& other) : GLStr() { Set(other); }
    ~GLStr() { Clear(); }
    GLStr& operator=(const GLStr& other) {
        Set(other);
        return *this;
    }

    // The static empty text (a single zero) every empty string points to.
    static const char* Empty();

    const char* GetText() const { return m_text; }
    int GetLength() const { return m_length; }
    int GetMode() const { return m_Mode; }
    bool IsEmpty() const { return m_length == 0; }

    // Gives an owned buffer back to the pool; the string becomes empty.
    void Clear();
    // A buffer for n chars: the static empty text for 0 (mode 1), else a pool buffer with a
    // zero at position n (mode 2). Neither releases the old text nor stores the new one:
    // callers clear first and keep the result.
    char* GetBuffer(unsigned n);

    // An owned copy of n chars (the empty reference for n = 0); null gives the empty string.
    void Set(const char* text, unsigned n);
    void Set(const char* text);
    // A reference stays a reference, owned text is copied, empty stays empty.
    void Set(const GLStr& other);
    // UTF-8 encoding of the units.
    void Set(const Qo::PureUcs2& text);

    // Refers to the text without copying.
    void Attach(const char* text, unsigned n);

    static GLStr Ref(const char* text);
    static GLStr Ref(const char* text, int n);
    static GLStr Ref(const Qo::PureString& text);

    Qo::PureString GetPureString() const { return Qo::PureString(m_text, m_length); }

private:
    void Release();

    int m_Mode;
};

class GLUcs2 : public Qo::PureUcs2 {
public:
    enum Mode { Mode_Empty = 0, Mode_Reference = 1, Mode_Owned = 2 };

    GLUcs2() : Qo::PureUcs2(Empty(), 0), m_Mode(Mode_Empty) {}
    GLUcs2(const GLUcs2& other) : GLUcs2() { Set(other); }
    ~GLUcs2() { Clear(); }
    GLUcs2& operator=(const GLUcs2& other) {
        Set(other);
        return *this;
    }

    static const unsigned short* Empty();

    const unsigned short* GetText() const { return m_units; }
    int GetLength() const { return m_length; }
    int GetMode() const { return m_Mode; }
    bool IsEmpty() const { return m_length == 0; }

    void Clear();
    unsigned short* GetBuffer(unsigned n);

    void Set(const unsigned short* text, unsigned n);
    void Set(const GLUcs2& other);
    // Decodes UTF-8, one unit per character. A byte that starts no valid sequence becomes
    // a unit of its own value (0xE9 gives U+00E9); a character above U+FFFF gives U+FFFD.
    void Set(const char* utf8, unsigned n);
    void Set(const char* utf8);

    void Attach(const unsigned short* text, unsigned n);
    void Attach(const Qo::PureUcs2& text);

    static GLUcs2 Ref(const unsigned short* text, unsigned n);
    static GLUcs2 Ref(const Qo::PureUcs2& text);

    Qo::PureUcs2 GetPureUcs2() const { return Qo::PureUcs2(m_units, m_length); }

private:
    void Release();

    int m_Mode;
};

// Lenient UTF-8 decoding shared by the core's 8-bit to UCS-2 conversions.
namespace GLUtf8 {
// Units that Decode produces for the n bytes.
int CountUnits(const char* utf8, int n);
// Decodes the n bytes into units (room for CountUnits); returns the units written.
int Decode(const char* utf8, int n, unsigned short* units);
// Appends the n units as UTF-8 (one to three bytes each), without a terminator.
void Encode(const unsigned short* units, int n, Qo::DynamicArray<char>& out);
} // namespace GLUtf8

QO_DECLARE_RELOCATABLE(GLStr)
QO_DECLARE_RELOCATABLE(GLUcs2)

namespace Qo {
template <> struct PrintObject<GLStr> : Private::ValuePrinter<GLStr, Private::printString<GLStr>> {};
template <> struct PrintObject<GLUcs2> : Private::Ucs2Printer<GLUcs2> {};
} // namespace Qo
