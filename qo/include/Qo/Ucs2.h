#pragma once

// UCS-2 text: 16-bit units, one per character, nothing above U+FFFF. Twins of the 8-bit
// strings, the UCS-2 side of the "%n" format engine and the UTF-8 conversions.

#include "Qo/Format.h"
#include "Qo/String.h"

#include <cstdint>
#include <cstring>

namespace Qo {

class OutputStream;
class BufferedOutputStream;

// Non-owning view. Units compare unsigned; a null view compares like an empty one but
// differs from it in equality.
class PureUcs2 {
public:
    constexpr PureUcs2() : m_units(nullptr), m_length(0) {}
    constexpr PureUcs2(const unsigned short* units, int length) : m_units(units), m_length(length) {}

    const unsigned short* getUnits() const { return m_units; }
    int getLength() const { return m_length; }
    bool isNull() const { return m_units == nullptr; }
    bool isEmpty() const { return m_length == 0; }
    unsigned short operator[](int i) const { return m_units[i]; }

    bool operator==(const PureUcs2& other) const;
    bool operator!=(const PureUcs2& other) const { return !(*this == other); }
    int compare(const PureUcs2& other) const;
    bool operator<(const PureUcs2& other) const { return compare(other) < 0; }
    bool operator>(const PureUcs2& other) const { return compare(other) > 0; }

    // The C library's base-0 syntax ("0x10", "010", " -3"); every unit below 128 and the
    // whole view consumed. An empty view, and any text outside that contract, give 0.
    int32_t asS32() const;
    float asFloat() const;

protected:
    const unsigned short* m_units;
    int m_length;
};

// The parsers' view.
class ConstUcs2 : public PureUcs2 {
public:
    constexpr ConstUcs2() = default;
    constexpr ConstUcs2(const unsigned short* units, int length) : PureUcs2(units, length) {}
    ConstUcs2(const PureUcs2& other) : PureUcs2(other) {}

    void advance(int n) {
        m_units += n;
        m_length -= n;
    }
};

// What "%n" prints in UCS-2 templates.
struct FormatParameter_Ucs2 {
    const void* object;
    void (*print)(OutputStream& out, const void* object);
    void (*printBuffered)(BufferedOutputStream& out, const void* object);

    template <class T>
    FormatParameter_Ucs2(const T& value)
        : object(&value), print(&PrintObject<T>::printUcs2), printBuffered(&PrintObject<T>::printUcs2) {}
};

// Prints a UCS-2 template into a UCS-2 stream (two bytes per unit). Rules as for 8-bit
// templates: "%%", "%n", "%<digits>[%]"; a reference to a parameter that was not passed
// prints nothing and a "%" that starts none of these forms is written as it stands.
void print(OutputStream& out, const PureUcs2& templ, int count, const FormatParameter_Ucs2* parameters);

// Owning. Every change allocates exactly; a copy of a null string is null.
class Ucs2 : public PureUcs2 {
public:
    constexpr Ucs2() = default;
    Ucs2(const PureUcs2& other) : PureUcs2() { set(other.getUnits(), other.getLength()); }
    Ucs2(const Ucs2& other) : PureUcs2() { set(other.getUnits(), other.getLength()); }
    Ucs2(Ucs2&& other) noexcept : PureUcs2(other.m_units, other.m_length) {
        other.m_units = nullptr;
        other.m_length = 0;
    }
    ~Ucs2() { delete[] m_units; }

    Ucs2& operator=(const PureUcs2& other);
    Ucs2& operator=(const Ucs2& other) { return *this = static_cast<const PureUcs2&>(other); }
    Ucs2& operator=(Ucs2&& other) noexcept;

    // Exact copy; a null pointer makes the string null.
    void set(const unsigned short* units, int n);
    // From UTF-8. Invalid input or a character above U+FFFF fails as a whole and leaves
    // the string unchanged; a null pointer clears it and succeeds.
    bool set(const char* utf8, int n);
    // Frees and allocates n units (contents unspecified); returns them to be filled.
    unsigned short* allocate(int n);
    void clear();
    unsigned short* getBuffer() { return const_cast<unsigned short*>(m_units); }

    template <class... P> void format(const PureUcs2& templ, const P&... p) {
        static_assert(sizeof...(P) >= 1 && sizeof...(P) <= 3, "one to three parameters");
        const FormatParameter_Ucs2 parameters[] = {p...};
        formatArray(templ, int(sizeof...(P)), parameters);
    }
    // The template is UTF-8; one that does not convert gives the empty string.
    template <class P> void format(const PureString& utf8Template, const P& p1) {
        const FormatParameter_Ucs2 parameter(p1);
        formatUtf8Array(utf8Template, 1, &parameter);
    }
    void formatArray(const PureUcs2& templ, int count, const FormatParameter_Ucs2* parameters);
    void formatUtf8Array(const PureString& utf8Template, int count, const FormatParameter_Ucs2* parameters);

private:
    void adopt(unsigned short* units, int length);
};

// Text in a buffer supplied by the owner. Formatting writes from its start and stops at
// the capacity.
class StaticUcs2 : public PureUcs2 {
public:
    constexpr StaticUcs2() : PureUcs2(), m_capacity(0) {}
    constexpr StaticUcs2(unsigned short* buffer, int capacity, int length = 0)
        : PureUcs2(buffer, length), m_capacity(capacity) {}

    unsigned short* getBuffer() { return const_cast<unsigned short*>(m_units); }
    int getCapacity() const { return m_capacity; }
    void setLength(int length) { m_length = length; }

    template <class... P> void format(const PureUcs2& templ, const P&... p) {
        static_assert(sizeof...(P) >= 1 && sizeof...(P) <= 3, "one to three parameters");
        const FormatParameter_Ucs2 parameters[] = {p...};
        formatArray(templ, int(sizeof...(P)), parameters);
    }
    // An 8-bit template is widened byte by byte with the sign kept (0xE9 becomes 0xFFE9),
    // not decoded as UTF-8.
    template <class... P> void format(const PureString& templ, const P&... p) {
        static_assert(sizeof...(P) >= 1 && sizeof...(P) <= 3, "one to three parameters");
        const FormatParameter_Ucs2 parameters[] = {p...};
        formatArray(templ, int(sizeof...(P)), parameters);
    }
    void formatArray(const PureUcs2& templ, int count, const FormatParameter_Ucs2* parameters);
    void formatArray(const PureString& templ, int count, const FormatParameter_Ucs2* parameters);

private:
    int m_capacity;
};

namespace Private {
// Prints into at most capacity units; returns the number written.
int formatUcs2Into(unsigned short* units, int capacity, const PureUcs2& templ, int count,
                   const FormatParameter_Ucs2* parameters);
int formatUcs2Into(unsigned short* units, int capacity, const PureString& templ8, int count,
                   const FormatParameter_Ucs2* parameters);
} // namespace Private

// Units inside the object.
template <int N> class EmbeddedUcs2 {
public:
    EmbeddedUcs2() : m_length(0) {}
    // Each byte becomes one unit, sign-extended; stops at N units.
    EmbeddedUcs2(const char* text) : m_length(0) {
        if (text)
            while (m_length < N && text[m_length] != '\0') {
                m_units[m_length] = (unsigned short)(short)(signed char)text[m_length];
                ++m_length;
            }
    }

    const unsigned short* getUnits() const { return m_units; }
    unsigned short* getBuffer() { return m_units; }
    int getLength() const { return m_length; }
    void setLength(int length) { m_length = length; }
    static constexpr int getCapacity() { return N; }
    PureUcs2 getPureUcs2() const { return PureUcs2(m_units, m_length); }
    operator PureUcs2() const { return PureUcs2(m_units, m_length); }

    // Decodes without validation, keeping the low 16 bits of each character; stops after
    // N units, at the end of the input, or before a character cut off by it.
    void setAsUtf8(const char* utf8, int n);

    template <class... P> void format(const PureUcs2& templ, const P&... p) {
        static_assert(sizeof...(P) >= 1 && sizeof...(P) <= 6, "one to six parameters");
        const FormatParameter_Ucs2 parameters[] = {p...};
        m_length = Private::formatUcs2Into(m_units, N, templ, int(sizeof...(P)), parameters);
    }
    template <class... P> void format(const PureString& templ, const P&... p) {
        static_assert(sizeof...(P) >= 1 && sizeof...(P) <= 6, "one to six parameters");
        const FormatParameter_Ucs2 parameters[] = {p...};
        m_length = Private::formatUcs2Into(m_units, N, templ, int(sizeof...(P)), parameters);
    }

private:
    int m_length;
    unsigned short m_units[N];
};

// UCS-2 string formatter. print() writes 8-bit text: units below 128 as they are, every
// other unit as "*", with width and alignment as fstring. printUcs2 writes the units
// unchanged and takes no width.
struct fucs2 {
    const unsigned short* units;
    int length;
    int width;
    int alignment;

    constexpr fucs2(const unsigned short* u, int n, int w = -1, int a = 0)
        : units(u), length(n), width(w), alignment(a) {}
    fucs2(const PureUcs2& s, int w = -1, int a = 0)
        : units(s.getUnits()), length(s.getLength()), width(w), alignment(a) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

namespace Private {
template <class T> struct Ucs2Printer {
    static fucs2 record(const void* value) {
        const T& s = *static_cast<const T*>(value);
        return fucs2(s.getUnits(), s.getLength());
    }
    static void print(OutputStream& out, const void* value) { record(value).print(out); }
    static void printUcs2(OutputStream& out, const void* value) { record(value).printUcs2(out); }
    static void printUcs2(BufferedOutputStream& out, const void* value) { record(value).printUcs2(out); }
};
} // namespace Private

template <> struct PrintObject<fucs2> : Private::RecordPrinterUcs2<fucs2> {};
template <> struct PrintObject<PureUcs2> : Private::Ucs2Printer<PureUcs2> {};
template <> struct PrintObject<ConstUcs2> : Private::Ucs2Printer<ConstUcs2> {};
template <> struct PrintObject<Ucs2> : Private::Ucs2Printer<Ucs2> {};
template <> struct PrintObject<StaticUcs2> : Private::Ucs2Printer<StaticUcs2> {};
template <int N> struct PrintObject<EmbeddedUcs2<N>> : Private::Ucs2Printer<EmbeddedUcs2<N>> {};

// UTF-8 helpers.
struct Utf8Util {
    // Bytes of the character that starts with b, judged by b alone.
    static int sequenceLength(char first) {
        const unsigned char b = (unsigned char)first;
        if (b < 0x80)
            return 1;
        if (!(b & 0x20))
            return 2;
        return (b & 0x10) ? 4 : 3;
    }
    // Past the character at p, judged by its first byte only.
    static const char* advance(const char* p) { return p + sequenceLength(*p); }
    static const char* advance(const char* p, int n) {
        while (n-- > 0)
            p = advance(p);
        return p;
    }
    // Decodes one character without validation (continuation bytes give their low six
    // bits) and advances p. The caller knows the whole character is there.
    static int getAndAdvance(const char*& p);
    // Decodes one character with validation; -1 when p is at or past end, or for a
    // malformed, overlong or out-of-range sequence (p then moved past at least one byte).
    static int getAndAdvance(const char*& p, const char* end);
    // Bytes written, or -1 when the next character does not fit (earlier bytes stay).
    static int encode(const unsigned short* units, int n, unsigned char* out, int capacity);
    static int encodedSize(const unsigned short* units, int n);
};

template <int N> void EmbeddedUcs2<N>::setAsUtf8(const char* utf8, int n) {
    m_length = 0;
    if (!utf8 || n < 1)
        return;
    const char* p = utf8;
    const char* end = utf8 + n;
    while (p < end && m_length < N) {
        if (end - p < Utf8Util::sequenceLength(*p))
            break;
        m_units[m_length++] = (unsigned short)Utf8Util::getAndAdvance(p);
    }
}

} // namespace Qo

QO_DECLARE_RELOCATABLE(Qo::Ucs2)
