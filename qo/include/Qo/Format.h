#pragma once

// The format engine: one placeholder, "%n", filled from FormatParameter records, plus the
// value formatters that print numbers, characters, pointers and strings.

#include "Qo/String.h"

#include <cstdint>

namespace Qo {

class OutputStream;
class BufferedOutputStream;
struct fucs2; // the UCS-2 string formatter comes with the UCS-2 strings

extern const char Hex2Char[16];

// Integer formatters. A width below 0 adds nothing; alignment 0 fills with spaces after the
// text, 1 with spaces before it, 2 with zeros before it (sign included). Never cut.
struct fs32 {
    int width;
    int alignment;
    int32_t value;
    int radix; // 10, else 16

    constexpr fs32(int32_t v, int w = -1, int a = 0, int r = 10)
        : width(w), alignment(a), value(v), radix(r) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

struct fu32 {
    int width;
    int alignment;
    uint32_t value;
    int radix; // 10, 16, any other value 2

    constexpr fu32(uint32_t v, int w = -1, int a = 0, int r = 10)
        : width(w), alignment(a), value(v), radix(r) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

struct fs64 {
    int width;
    int alignment;
    int64_t value;
    int radix; // 10, else 16

    constexpr fs64(int64_t v, int w = -1, int a = 0, int r = 10)
        : width(w), alignment(a), value(v), radix(r) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

struct fu64 {
    int width;
    int alignment;
    uint64_t value;
    int radix; // 10, else 16

    constexpr fu64(uint64_t v, int w = -1, int a = 0, int r = 10)
        : width(w), alignment(a), value(v), radix(r) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

// A float through a printf conversion: "%" and a spec of at most 10 characters made of
// flags, width, precision and one of "aAeEfFgG" (".2f", "8.3e"). The marker NaN with the
// bits 0x7F800001 prints "specNaN".
struct ffloat {
    float value;
    char format[12];

    ffloat(float v, const char* spec = "f");
    ffloat(float v, const ConstString& spec);
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;

private:
    void setSpec(const char* spec, int length);
};

struct fchar {
    char value;

    constexpr fchar(char c) : value(c) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

struct fbool {
    bool value;

    constexpr fbool(bool b) : value(b) {}
    void print(OutputStream& out) const;
};

// "0x" and 16 lower-case hexadecimal digits.
struct fpointer {
    const void* value;

    constexpr fpointer(const void* p) : value(p) {}
    void print(OutputStream& out) const;
};

// Text with an optional width: alignment 0 pads with spaces after it, 1 before it.
struct fstring {
    const char* text;
    int length;
    int width;
    int alignment;

    constexpr fstring(const char* t, int n, int w = -1, int a = 0)
        : text(t), length(n), width(w), alignment(a) {}
    fstring(const PureString& s, int w = -1, int a = 0)
        : text(s.getText()), length(s.getLength()), width(w), alignment(a) {}
    void print(OutputStream& out) const;
    void printUcs2(OutputStream& out) const;
    void printUcs2(BufferedOutputStream& out) const;
};

// How each type prints. Types without a specialisation cannot be passed to "%n"; other
// subsystems add specialisations for their own types. printUcs2 writes the same characters
// widened to 16-bit units.
template <class T> struct PrintObject;

namespace Private {
// printUcs2 for any printer of 8-bit characters: goes through the widening wrapper streams.
void printWidened(OutputStream& out, void (*print)(OutputStream&, const void*), const void* value);
void printWidened(BufferedOutputStream& out, void (*print)(OutputStream&, const void*), const void* value);

template <class T> struct RecordPrinter {
    static void print(OutputStream& out, const void* value) { static_cast<const T*>(value)->print(out); }
};
template <class T> struct RecordPrinterUcs2 : RecordPrinter<T> {
    static void printUcs2(OutputStream& out, const void* value) {
        static_cast<const T*>(value)->printUcs2(out);
    }
    static void printUcs2(BufferedOutputStream& out, const void* value) {
        static_cast<const T*>(value)->printUcs2(out);
    }
};
// Values printed through a formatter built on the fly.
template <class T, void (*P)(OutputStream&, const void*)> struct ValuePrinter {
    static void print(OutputStream& out, const void* value) { P(out, value); }
    static void printUcs2(OutputStream& out, const void* value) { printWidened(out, P, value); }
    static void printUcs2(BufferedOutputStream& out, const void* value) { printWidened(out, P, value); }
};

void printS32(OutputStream& out, const void* value); // int32_t
void printU32(OutputStream& out, const void* value); // uint32_t
void printS64(OutputStream& out, const void* value); // int64_t
void printU64(OutputStream& out, const void* value); // uint64_t
void printSChar(OutputStream& out, const void* value);
void printUChar(OutputStream& out, const void* value);
void printShort(OutputStream& out, const void* value);
void printUShort(OutputStream& out, const void* value);
void printChar(OutputStream& out, const void* value);
void printFloat(OutputStream& out, const void* value);
void printCString(OutputStream& out, const void* value); // const char* (pointer to the pointer)
void printBool(OutputStream& out, const void* value);
void printText(OutputStream& out, const char* text, int length);
void printAddress(OutputStream& out, const void* pointer);

template <class T> void printString(OutputStream& out, const void* value) {
    const PureString& s = *static_cast<const T*>(value);
    printText(out, s.getText(), s.getLength());
}
template <int N> void printCharArray(OutputStream& out, const void* value) {
    // Up to the first NUL, and never past the array.
    const char* text = static_cast<const char*>(value);
    int n = 0;
    while (n < N && text[n] != '\0')
        ++n;
    printText(out, text, n);
}
template <int N> void printEmbeddedString(OutputStream& out, const void* value) {
    const EmbeddedString<N>& s = *static_cast<const EmbeddedString<N>*>(value);
    printText(out, s.getText(), s.getLength());
}
template <class T> void printPointer(OutputStream& out, const void* value) {
    printAddress(out, *static_cast<T* const*>(value));
}

int formatInto(char* buffer, int capacity, const PureString& templ, int count,
               const FormatParameter* parameters);
} // namespace Private

template <> struct PrintObject<bool> {
    static void print(OutputStream& out, const void* value) { Private::printBool(out, value); }
};
template <> struct PrintObject<char> : Private::ValuePrinter<char, Private::printChar> {};
template <> struct PrintObject<signed char> : Private::ValuePrinter<signed char, Private::printSChar> {};
template <> struct PrintObject<unsigned char> : Private::ValuePrinter<unsigned char, Private::printUChar> {};
template <> struct PrintObject<short> : Private::ValuePrinter<short, Private::printShort> {};
template <>
struct PrintObject<unsigned short> : Private::ValuePrinter<unsigned short, Private::printUShort> {};
template <> struct PrintObject<int> : Private::ValuePrinter<int, Private::printS32> {};
template <> struct PrintObject<unsigned int> : Private::ValuePrinter<unsigned int, Private::printU32> {};
static_assert(sizeof(long) == 8 && sizeof(long long) == 8, "64-bit long expected");
template <> struct PrintObject<long> : Private::ValuePrinter<long, Private::printS64> {};
template <> struct PrintObject<long long> : Private::ValuePrinter<long long, Private::printS64> {};
template <> struct PrintObject<unsigned long> : Private::ValuePrinter<unsigned long, Private::printU64> {};
template <>
struct PrintObject<unsigned long long> : Private::ValuePrinter<unsigned long long, Private::printU64> {};
template <> struct PrintObject<float> : Private::ValuePrinter<float, Private::printFloat> {};
template <> struct PrintObject<const char*> : Private::ValuePrinter<const char*, Private::printCString> {};
template <int N> struct PrintObject<char[N]> : Private::ValuePrinter<char[N], Private::printCharArray<N>> {};
template <>
struct PrintObject<PureString> : Private::ValuePrinter<PureString, Private::printString<PureString>> {};
template <>
struct PrintObject<ConstString> : Private::ValuePrinter<ConstString, Private::printString<ConstString>> {};
template <> struct PrintObject<String> : Private::ValuePrinter<String, Private::printString<String>> {};
template <>
struct PrintObject<StaticString> : Private::ValuePrinter<StaticString, Private::printString<StaticString>> {};
template <int N>
struct PrintObject<EmbeddedString<N>>
    : Private::ValuePrinter<EmbeddedString<N>, Private::printEmbeddedString<N>> {};
// Any other pointer prints its address.
template <class T> struct PrintObject<T*> {
    static void print(OutputStream& out, const void* value) { Private::printPointer<T>(out, value); }
};
template <> struct PrintObject<fs32> : Private::RecordPrinterUcs2<fs32> {};
template <> struct PrintObject<fu32> : Private::RecordPrinterUcs2<fu32> {};
template <> struct PrintObject<fs64> : Private::RecordPrinterUcs2<fs64> {};
template <> struct PrintObject<fu64> : Private::RecordPrinterUcs2<fu64> {};
template <> struct PrintObject<ffloat> : Private::RecordPrinterUcs2<ffloat> {};
template <> struct PrintObject<fchar> : Private::RecordPrinterUcs2<fchar> {};
template <> struct PrintObject<fstring> : Private::RecordPrinterUcs2<fstring> {};
template <> struct PrintObject<fbool> : Private::RecordPrinter<fbool> {};
template <> struct PrintObject<fpointer> : Private::RecordPrinter<fpointer> {};

// What "%n" prints: a value's address and the routine that prints its type. Made
// implicitly from any printable value; the value must outlive the print call (temporaries
// of the calling expression do, but an array of parameters made from temporaries dangles).
struct FormatParameter {
    const void* object;
    void (*print)(OutputStream& out, const void* object);

    template <class T> FormatParameter(const T& value) : object(&value), print(&PrintObject<T>::print) {}
    FormatParameter(const void* o, void (*p)(OutputStream&, const void*)) : object(o), print(p) {}
};

// Writes the text unchanged.
void print(OutputStream& out, const PureString& text);
// Prints a template: "%%" is one "%", "%n" the next parameter, "%" with decimal digits
// (and an optional closing "%") that 1-based parameter, after which "%n" continues.
// Templates may come from data files: a reference to a parameter that was not passed
// prints nothing, and a "%" that starts none of these forms is written as it stands.
void print(OutputStream& out, const PureString& templ, int count, const FormatParameter* parameters);

template <int N>
void EmbeddedString<N>::formatArray(const PureString& templ, int count, const FormatParameter* parameters) {
    m_length = Private::formatInto(m_text, N, templ, count, parameters);
}
template <int N> void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1) {
    formatArray(t, 1, &p1);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2) {
    const FormatParameter p[] = {p1, p2};
    formatArray(t, 2, p);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                               const FormatParameter& p3) {
    const FormatParameter p[] = {p1, p2, p3};
    formatArray(t, 3, p);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                               const FormatParameter& p3, const FormatParameter& p4) {
    const FormatParameter p[] = {p1, p2, p3, p4};
    formatArray(t, 4, p);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                               const FormatParameter& p3, const FormatParameter& p4,
                               const FormatParameter& p5) {
    const FormatParameter p[] = {p1, p2, p3, p4, p5};
    formatArray(t, 5, p);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                               const FormatParameter& p3, const FormatParameter& p4,
                               const FormatParameter& p5, const FormatParameter& p6) {
    const FormatParameter p[] = {p1, p2, p3, p4, p5, p6};
    formatArray(t, 6, p);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                               const FormatParameter& p3, const FormatParameter& p4,
                               const FormatParameter& p5, const FormatParameter& p6,
                               const FormatParameter& p7) {
    const FormatParameter p[] = {p1, p2, p3, p4, p5, p6, p7};
    formatArray(t, 7, p);
}
template <int N>
void EmbeddedString<N>::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                               const FormatParameter& p3, const FormatParameter& p4,
                               const FormatParameter& p5, const FormatParameter& p6,
                               const FormatParameter& p7, const FormatParameter& p8) {
    const FormatParameter p[] = {p1, p2, p3, p4, p5, p6, p7, p8};
    formatArray(t, 8, p);
}

} // namespace Qo
