/*
 * Renders numbers, characters, strings and whole templates as text on an OutputStream. The
 * template print walks the text and passes each parameter reference to that parameter's own print
 * routine; the routines near the end have that shape, wrapping a raw value in a record such as
 * fs32 and letting the record write itself. All integer records meet in printInteger. For UCS-2
 * output the same 8-bit printing runs against a widening adapter, so both outputs follow one set
 * of formatting rules.
 */
#include "Qo/Format.h"

#include "FormatTemplate.h"
#include "Qo/Fatal.h"
#include "Qo/OutputStream.h"

#include <cstdio>

namespace Qo {

// Indexed by a digit value from 0 to 15, which limits digits() to radix 16; hexadecimal output is
// lowercase.
const char Hex2Char[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// ---- template printing ---------------------------------------------------------------------

void print(OutputStream& out, const PureString& text) {
    out.writeSafe(text.getText(), text.getLength());
}

// An explicit number also moves the counter that "%n" continues from: "a%n-%3%b%n" writes "a",
// parameter 1, "-", parameter 3, "b", parameter 4. The "%" right after a number closes the
// reference and is not printed. References outside 1 to count print nothing.
void print(OutputStream& out, const PureString& templ, int count, const FormatParameter* parameters) {
    const char* text = templ.getText();
    Private::walkFormatTemplate(
        text, text + templ.getLength(), [&](const char* run, int n) { out.writeSafe(run, n); },
        [&](int number) { Private::printFormatParameter(out, number, count, parameters); });
}

// ---- integers ------------------------------------------------------------------------------

namespace {

// Digits of magnitude written backwards ending at end; returns the first digit.
char* digits(char* end, uint64_t magnitude, unsigned radix) {
    char* p = end;
    // The test comes after the first digit so that a magnitude of 0 still gives "0" and not an
    // empty text.
    do {
        *--p = Hex2Char[magnitude % radix];
        magnitude /= radix;
    } while (magnitude != 0);
    return p;
}

// Builds the finished text (sign, digits, fill) and writes it in one piece. The work
// buffer is on the stack up to 1,024 bytes.
void printInteger(OutputStream& out, bool negative, uint64_t magnitude, unsigned radix, int width,
                  int alignment, int minimum) {
    // Enough for 64 binary digits and a sign. The digits are built from the back, so the sign can
    // simply be put in front of them.
    char number[72];
    char* end = number + sizeof(number);
    char* first = digits(end, magnitude, radix);
    if (negative)
        *--first = '-';
    const int length = int(end - first);

    // The work area must hold the padded text or the longest unpadded one, which the caller passes
    // as minimum. A negative width asks for no padding and so leaves minimum in charge.
    const int size = width > minimum ? width : minimum;
    char stack[1024];
    char* work = size <= int(sizeof(stack)) ? stack : new char[size_t(size)];
    int total = length;
    if (width >= 0 && length < width) {
        const int pad = width - length;
        // Alignment 1 fills with spaces on the left, 2 with zeros on the left, anything else with
        // spaces on the right: 42 in width 5 becomes "   42", "00042" or "42   ".
        if (alignment == 1 || alignment == 2) {
            std::memset(work, alignment == 1 ? ' ' : '0', size_t(pad));
            std::memcpy(work + pad, first, size_t(length));
        } else {
            std::memcpy(work, first, size_t(length));
            std::memset(work + length, ' ', size_t(pad));
        }
        total = width;
    } else {
        // A number as long as the width or longer is written whole, not cut to fit.
        std::memcpy(work, first, size_t(length));
    }
    out.writeSafe(work, total);
    if (work != stack)
        delete[] work;
}

// Every radix other than 10 falls back to hexadecimal, 2 included; binary output exists only in
// fu32.
unsigned signedRadix(int radix) {
    return radix == 10 ? 10u : 16u;
}

} // namespace

void fs32::print(OutputStream& out) const {
    const bool negative = value < 0;
    // Widening to 64 bits before negating matters for the lowest value: -2147483648 has no
    // positive counterpart in 32 bits.
    const uint64_t magnitude = negative ? uint64_t(-int64_t(value)) : uint64_t(value);
    printInteger(out, negative, magnitude, signedRadix(radix), width, alignment, 33);
}

void fu32::print(OutputStream& out) const {
    // Here the fallback for an unknown radix is binary, so up to 32 digits can come out, which is
    // the minimum passed below.
    const unsigned r = radix == 10 ? 10u : radix == 16 ? 16u : 2u;
    printInteger(out, false, value, r, width, alignment, 32);
}

void fs64::print(OutputStream& out) const {
    const bool negative = value < 0;
    // Subtracts in unsigned arithmetic because negating the lowest int64_t would overflow. The
    // wraparound yields the right magnitude, 2^63 for that value.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    printInteger(out, negative, magnitude, signedRadix(radix), width, alignment, 65);
}

void fu64::print(OutputStream& out) const {
    printInteger(out, false, value, signedRadix(radix), width, alignment, 64);
}

// ---- floats, characters, booleans, pointers, strings -----------------------------------------

namespace {
// Accepts the part of a printf conversion after the "%", such as ".3f" or "-8.2e". A "*" would
// take a further argument and a length modifier would change the expected type, so neither is in
// the permitted set, nor is a second "%".
bool isFloatSpec(const char* spec, int length) {
    // The upper limit also bounds what setSpec stores: "%", ten characters and the terminator make
    // 12 bytes. The lower one rejects empty text before spec[length - 1] is read.
    if (length < 1 || length > 10)
        return false;
    const char conversion = spec[length - 1];
    if (!std::strchr("aAeEfFgG", conversion))
        return false;
    for (int i = 0; i < length - 1; ++i) {
        const char c = spec[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == ' ' || c == '#'))
            return false;
    }
    return true;
}
} // namespace

ffloat::ffloat(float v, const char* spec) : value(v) {
    // A null spec is passed on with length 0, which isFloatSpec rejects without touching the
    // pointer.
    setSpec(spec, spec ? int(std::strlen(spec)) : 0);
}
ffloat::ffloat(float v, const ConstString& spec) : value(v) {
    setSpec(spec.getText(), spec.getLength());
}

void ffloat::setSpec(const char* spec, int length) {
    // The caller's conversion text goes to snprintf as a format: anything but one float
    // conversion would read arguments that are not there.
    if (!isFloatSpec(spec, length))
        fatal("ffloat: the format is not a single float conversion");
    // The "%" is added here, so callers pass ".2f" and the stored format is "%.2f".
    format[0] = '%';
    std::memcpy(format + 1, spec, size_t(length));
    format[length + 1] = '\0';
}

void ffloat::print(OutputStream& out) const {
    // This one NaN is recognised by its bits, since a NaN compares unequal even to itself. Other
    // NaNs go through snprintf.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if (bits == 0x7F800001u) {
        out.writeSafe("specNaN", 7);
        return;
    }
    char text[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(text, sizeof(text), format, double(value));
#pragma GCC diagnostic pop
    if (n < 0)
        n = 0;
    // snprintf returns the length the full text would have had, not what it stored. With "200.1f"
    // the value 1 reports 200, but only 127 characters are in the buffer, so the count is cut to
    // that.
    if (n > int(sizeof(text)) - 1)
        n = int(sizeof(text)) - 1;
    out.writeSafe(text, n);
}

void fchar::print(OutputStream& out) const {
    out.writeSafe(&value, 1);
}

void fbool::print(OutputStream& out) const {
    if (value)
        out.writeSafe("true", 4);
    else
        out.writeSafe("false", 5);
}

void fpointer::print(OutputStream& out) const {
    out.writeSafe("0x", 2);
    fu64(uint64_t(reinterpret_cast<uintptr_t>(value)), 16, 2, 16).print(out);
}

void fstring::print(OutputStream& out) const {
    // The width is a minimum: longer text is written in full. Alignment 1 puts the spaces before
    // the text, any other value after it.
    const int pad = width > length ? width - length : 0;
    if (pad > 0 && alignment == 1)
        out.fill(' ', pad);
    if (length > 0)
        out.writeSafe(text, length);
    if (pad > 0 && alignment != 1)
        out.fill(' ', pad);
}

// ---- UCS-2 output through the widening adapters ----------------------------------------------

void Private::printWidened(OutputStream& out, void (*print)(OutputStream&, const void*), const void* value) {
    // The adapter takes the place of the 8-bit stream for this one call, so the record's print
    // code needs no knowledge of UCS-2.
    CharToUcs2_OutputStream_OutputStreamWrapper wrapper(&out);
    print(wrapper, value);
}

void Private::printWidened(BufferedOutputStream& out, void (*print)(OutputStream&, const void*),
                           const void* value) {
    CharToUcs2_BufferedOutputStream_OutputStreamWrapper wrapper(&out);
    print(wrapper, value);
}

namespace {
// The cast is unchecked, so T must be the type the pointer was made from. The macro below ensures
// this by pairing printRecord<Type> with the this pointer of the same Type.
template <class T> void printRecord(OutputStream& out, const void* value) {
    static_cast<const T*>(value)->print(out);
}
} // namespace

#define QO_RECORD_PRINT_UCS2(Type)                                                                           \
    void Type::printUcs2(OutputStream& out) const {                                                          \
        Private::printWidened(out, printRecord<Type>, this);                                                 \
    }                                                                                                        \
    void Type::printUcs2(BufferedOutputStream& out) const {                                                  \
        Private::printWidened(out, printRecord<Type>, this);                                                 \
    }

QO_RECORD_PRINT_UCS2(fs32)
QO_RECORD_PRINT_UCS2(fu32)
QO_RECORD_PRINT_UCS2(fs64)
QO_RECORD_PRINT_UCS2(fu64)
QO_RECORD_PRINT_UCS2(ffloat)
QO_RECORD_PRINT_UCS2(fchar)
QO_RECORD_PRINT_UCS2(fstring)
#undef QO_RECORD_PRINT_UCS2

// ---- PrintObject routines ------------------------------------------------------------------

namespace Private {

// In this group v is the address of the value, and its type must match the cast exactly, or the
// wrong number of bytes is read.
void printS32(OutputStream& out, const void* v) {
    fs32(*static_cast<const int32_t*>(v)).print(out);
}
void printU32(OutputStream& out, const void* v) {
    fu32(*static_cast<const uint32_t*>(v)).print(out);
}
void printS64(OutputStream& out, const void* v) {
    fs64(*static_cast<const int64_t*>(v)).print(out);
}
void printU64(OutputStream& out, const void* v) {
    fu64(*static_cast<const uint64_t*>(v)).print(out);
}
// signed char and unsigned char print as numbers and plain char as a character: the value 65 gives
// "65" here but "A" from printChar.
void printSChar(OutputStream& out, const void* v) {
    fs32(*static_cast<const signed char*>(v)).print(out);
}
void printUChar(OutputStream& out, const void* v) {
    fu32(*static_cast<const unsigned char*>(v)).print(out);
}
void printShort(OutputStream& out, const void* v) {
    fs32(*static_cast<const short*>(v)).print(out);
}
void printUShort(OutputStream& out, const void* v) {
    fu32(*static_cast<const unsigned short*>(v)).print(out);
}
void printChar(OutputStream& out, const void* v) {
    fchar(*static_cast<const char*>(v)).print(out);
}
void printFloat(OutputStream& out, const void* v) {
    ffloat(*static_cast<const float*>(v)).print(out);
}
void printBool(OutputStream& out, const void* v) {
    fbool(*static_cast<const bool*>(v)).print(out);
}

void printCString(OutputStream& out, const void* v) {
    // The object is the pointer variable itself, hence the extra indirection. A null string prints
    // nothing.
    const char* text = *static_cast<const char* const*>(v);
    if (text)
        fstring(text, int(std::strlen(text))).print(out);
}

void printText(OutputStream& out, const char* text, int length) {
    fstring(text, length).print(out);
}

void printAddress(OutputStream& out, const void* pointer) {
    fpointer(pointer).print(out);
}

int formatInto(char* buffer, int capacity, const PureString& templ, int count,
               const FormatParameter* parameters) {
    BoundedCharOutputStream stream(buffer, capacity);
    print(stream, templ, count, parameters);
    return stream.position();
}

} // namespace Private

} // namespace Qo
