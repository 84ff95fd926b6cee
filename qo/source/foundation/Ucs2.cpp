/*
 * Implements UCS-2 strings: comparison, number parsing, owned copies, template formatting and
 * conversion to and from UTF-8. Lengths count 16-bit units and no terminator is stored, while the
 * output streams count bytes, hence the factors of two. Ucs2 replaces its heap array through
 * adopt, after the new text is complete. Formatting sends literal runs and numbered parameters to
 * a stream, which grows for Ucs2 and is bounded for StaticUcs2.
 */
#include "Qo/Ucs2.h"

#include "Qo/OutputStream.h"

#include "FormatTemplate.h"

#include <cstdlib>

namespace Qo {

// ---- PureUcs2 ---------------------------------------------------------------------------

bool PureUcs2::operator==(const PureUcs2& other) const {
    if (m_length != other.m_length)
        return false;
    // A null string equals only another null string here, not an empty one with a buffer, although
    // compare returns 0 for that pair.
    if (m_units == nullptr || other.m_units == nullptr)
        return m_units == other.m_units;
    return m_length == 0 || std::memcmp(m_units, other.m_units, size_t(m_length) * 2) == 0;
}

// Orders by unit value, not by language rules; when one string is a prefix of the other, the
// shorter comes first.
int PureUcs2::compare(const PureUcs2& other) const {
    const int n = m_length < other.m_length ? m_length : other.m_length;
    for (int i = 0; i < n; ++i) {
        if (m_units[i] != other.m_units[i])
            return m_units[i] < other.m_units[i] ? -1 : 1;
    }
    if (m_length == other.m_length)
        return 0;
    return m_length < other.m_length ? -1 : 1;
}

namespace {

// Parses the units with a C library parser; ok is false outside the contract.
template <class F>
auto parseAscii(const unsigned short* units, int length, F parse) -> decltype(parse("", nullptr)) {
    typedef decltype(parse("", nullptr)) R;
    if (length <= 0)
        return R(0);
    char local[512];
    // Up to 511 characters plus the terminator fit on the stack; longer text goes to the heap and
    // is freed below.
    char* text = length < int(sizeof(local)) ? local : new char[size_t(length) + 1];
    bool ascii = true;
    for (int i = 0; i < length; ++i) {
        // A zero unit would end the C string early, and units from 128 up would be mangled by the
        // cast to char. Either one makes the result zero.
        if (units[i] >= 128 || units[i] == 0)
            ascii = false;
        text[i] = char(units[i]);
    }
    text[length] = '\0';
    R value = R(0);
    if (ascii) {
        char* end = nullptr;
        value = parse(text, &end);
        // The parser must consume everything: "12x" gives 0, and so does "12 " with its trailing
        // space, while leading spaces are accepted.
        if (end != text + length)
            value = R(0);
    }
    if (text != local)
        delete[] text;
    return value;
}

} // namespace

int32_t PureUcs2::asS32() const {
    // Base 0 lets the prefix decide: "0x10" is 16 and "010" is 8.
    return parseAscii(m_units, m_length,
                      [](const char* t, char** e) { return int32_t(std::strtol(t, e, 0)); });
}

float PureUcs2::asFloat() const {
    // strtod follows the current C locale, including its decimal point.
    return parseAscii(m_units, m_length, [](const char* t, char** e) { return float(std::strtod(t, e)); });
}

// ---- Ucs2 -------------------------------------------------------------------------------

void Ucs2::adopt(unsigned short* units, int length) {
    // Takes ownership of units, which must come from new[]. The old array dies here, so callers
    // must have finished reading any text that might lie in it.
    delete[] m_units;
    m_units = units;
    m_length = units ? length : 0;
}

Ucs2& Ucs2::operator=(const PureUcs2& other) {
    if (this != &other)
        set(other.getUnits(), other.getLength());
    return *this;
}

Ucs2& Ucs2::operator=(Ucs2&& other) noexcept {
    if (this != &other) {
        adopt(const_cast<unsigned short*>(other.m_units), other.m_length);
        // Ownership has moved; without this both strings would delete the same array.
        other.m_units = nullptr;
        other.m_length = 0;
    }
    return *this;
}

void Ucs2::set(const unsigned short* units, int n) {
    // Null input gives a null string, whereas a non-null pointer with length 0 gives an empty
    // string that has a buffer.
    if (units == nullptr) {
        adopt(nullptr, 0);
        return;
    }
    if (n < 0)
        n = 0;
    unsigned short* copy = new unsigned short[size_t(n)];
    if (n > 0)
        std::memcpy(copy, units, size_t(n) * 2);
    // Adopting after the copy lets units point into this string's own text.
    adopt(copy, n);
}

// Decodes twice: the first pass validates and counts, the second fills an array of exactly that
// size. Invalid input returns false before anything is replaced, so the old text survives.
bool Ucs2::set(const char* utf8, int n) {
    if (utf8 == nullptr) {
        adopt(nullptr, 0);
        return true;
    }
    if (n < 0)
        n = 0;
    const char* end = utf8 + n;
    int count = 0;
    for (const char* p = utf8; p < end; ++count) {
        int c = Utf8Util::getAndAdvance(p, end);
        // Code points above 0xFFFF do not fit one unit and are refused, not split into surrogate
        // pairs.
        if (c < 0 || c > 0xFFFF)
            return false;
    }
    unsigned short* units = new unsigned short[size_t(count)];
    const char* p = utf8;
    for (int i = 0; i < count; ++i)
        units[i] = (unsigned short)Utf8Util::getAndAdvance(p, end);
    adopt(units, count);
    return true;
}

unsigned short* Ucs2::allocate(int n) {
    if (n < 0)
        n = 0;
    // The new units are uninitialised and the old text is gone; the caller must fill all n.
    adopt(new unsigned short[size_t(n)], n);
    return getBuffer();
}

void Ucs2::clear() {
    adopt(nullptr, 0);
}

void Ucs2::formatArray(const PureUcs2& templ, int count, const FormatParameter_Ucs2* parameters) {
    CompoundArrayOutputStream out;
    print(out, templ, count, parameters);
    // An odd last byte is dropped, since only whole units count.
    const int units = out.array.getCount() / 2;
    unsigned short* result = new unsigned short[size_t(units)];
    char* bytes = reinterpret_cast<char*>(result);
    const int inEmbedded = out.array.embedded.count;
    const int total = units * 2;
    // The output lies in two pieces, embedded first and then dynamic. For 10 units with an
    // embedded count of 16, 16 bytes come from the first and 4 from the second; the cap keeps a
    // short result from being overrun.
    const int first = inEmbedded < total ? inEmbedded : total;
    if (first > 0)
        std::memcpy(bytes, out.array.embedded.items, size_t(first));
    if (total > first)
        std::memcpy(bytes + first, out.array.dynamic.items, size_t(total - first));
    adopt(result, units); // the template may have been this string's own text
}

void Ucs2::formatUtf8Array(const PureString& utf8Template, int count,
                           const FormatParameter_Ucs2* parameters) {
    Ucs2 templ;
    // Substituting "" for null gives an empty template instead of a null one. Invalid UTF-8 makes
    // the result an empty string.
    if (!templ.set(utf8Template.getText() ? utf8Template.getText() : "", utf8Template.getLength())) {
        allocate(0);
        return;
    }
    formatArray(templ, count, parameters);
}

// ---- the UCS-2 format engine ------------------------------------------------------------

void print(OutputStream& out, const PureUcs2& templ, int count, const FormatParameter_Ucs2* parameters) {
    const unsigned short* units = templ.getUnits();
    Private::walkFormatTemplate(
        units, units + templ.getLength(),
        [&](const unsigned short* run, int n) { out.writeSafe(run, n * 2); },
        [&](int number) { Private::printFormatParameter(out, number, count, parameters); });
}

namespace Private {

namespace {
// Writes into a unit buffer of known capacity, dropping what does not fit.
class BoundedUcs2OutputStream : public AppendingOutputStream {
public:
    BoundedUcs2OutputStream(unsigned short* units, int capacity) : m_units(units), m_capacity(capacity) {}
    void writeSafe(const void* data, int n) override {
        int units = n / 2;
        // Copies what still fits: with capacity 10 and 8 units held, a write of 6 bytes stores 2
        // of its 3 units. Nothing reports the loss.
        if (units > m_capacity - m_count)
            units = m_capacity - m_count;
        if (units > 0) {
            std::memcpy(m_units + m_count, data, size_t(units) * 2);
            m_count += units;
        }
    }
    using OutputStream::writeSafe;
    // Counts units, not bytes; formatUcs2Into returns this as the string length.
    int position() override { return m_count; }

private:
    unsigned short* m_units;
    int m_capacity;
    int m_count = 0;
};
} // namespace

int formatUcs2Into(unsigned short* units, int capacity, const PureUcs2& templ, int count,
                   const FormatParameter_Ucs2* parameters) {
    BoundedUcs2OutputStream out(units, capacity < 0 ? 0 : capacity);
    print(out, templ, count, parameters);
    return out.position();
}

int formatUcs2Into(unsigned short* units, int capacity, const PureString& templ8, int count,
                   const FormatParameter_Ucs2* parameters) {
    BoundedUcs2OutputStream out(units, capacity < 0 ? 0 : capacity);
    const char* text = templ8.getLength() > 0 ? templ8.getText() : nullptr;
    // Widened byte by byte, keeping the sign: the template is not UTF-8 here.
    auto widen = [&](const char* run, int n) {
        unsigned short chunk[256];
        while (n > 0) {
            const int k = n < 256 ? n : 256;
            // Byte 0x41 becomes 0x0041 and 0xE9 becomes 0xFFE9, whether or not plain char is
            // signed.
            for (int i = 0; i < k; ++i)
                chunk[i] = (unsigned short)(short)(signed char)run[i];
            out.writeSafe(chunk, k * 2);
            run += k;
            n -= k;
        }
    };
    walkFormatTemplate(text, text ? text + templ8.getLength() : nullptr, widen,
                       [&](int number) { printFormatParameter(out, number, count, parameters); });
    return out.position();
}

} // namespace Private

void StaticUcs2::formatArray(const PureUcs2& templ, int count, const FormatParameter_Ucs2* parameters) {
    // Output goes straight into the buffer while the template is still being read, so templ must
    // not refer to this string's own text, which Ucs2::formatArray does allow.
    m_length = Private::formatUcs2Into(getBuffer(), m_capacity, templ, count, parameters);
}

void StaticUcs2::formatArray(const PureString& templ, int count, const FormatParameter_Ucs2* parameters) {
    m_length = Private::formatUcs2Into(getBuffer(), m_capacity, templ, count, parameters);
}

// ---- fucs2 ------------------------------------------------------------------------------

void fucs2::print(OutputStream& out) const {
    const int n = length > 0 ? length : 0;
    // Width counts units, and each unit prints as one character, so the padding comes out right:
    // width 8 with 5 units adds 3 spaces. Alignment 1 puts them in front, other values behind.
    const int pad = width > n ? width - n : 0;
    if (pad > 0 && alignment == 1)
        out.fill(' ', pad);
    char chunk[128];
    for (int done = 0; done < n;) {
        int k = n - done < 128 ? n - done : 128;
        for (int i = 0; i < k; ++i) {
            const unsigned short u = units[done + i];
            // Units outside ASCII print as an asterisk, because this stream receives 8-bit text.
            chunk[i] = u < 128 ? char(u) : '*';
        }
        out.writeSafe(chunk, k);
        done += k;
    }
    if (pad > 0 && alignment != 1)
        out.fill(' ', pad);
}

// Writes the raw units; width and alignment have no effect here.
void fucs2::printUcs2(OutputStream& out) const {
    if (length > 0)
        out.writeSafe(units, length * 2);
}

void fucs2::printUcs2(BufferedOutputStream& out) const {
    if (length <= 0)
        return;
    const int bytes = length * 2;
    // Copies directly when the bytes fit in the free part of the buffer; otherwise write deals
    // with them.
    if (out.used + bytes <= out.capacity) {
        std::memcpy(out.buffer + out.used, units, size_t(bytes));
        out.used += bytes;
    } else {
        out.write(units, bytes);
    }
}

// ---- UTF-8 ------------------------------------------------------------------------------

int Utf8Util::getAndAdvance(const char*& p) {
    // Requires complete, well-formed UTF-8: the lead byte alone decides how many bytes are read,
    // with no end check. E2 82 AC takes the three-byte path and gives 0x20AC.
    const unsigned b = (unsigned char)p[0];
    if (b < 0x80) {
        p += 1;
        return int(b);
    }
    const unsigned c1 = (unsigned char)p[1] & 0x3F;
    if (!(b & 0x20)) {
        p += 2;
        return int(((b & 0x1F) << 6) | c1);
    }
    const unsigned c2 = (unsigned char)p[2] & 0x3F;
    if (!(b & 0x10)) {
        p += 3;
        return int(((b & 0x0F) << 12) | (c1 << 6) | c2);
    }
    const unsigned c3 = (unsigned char)p[3] & 0x3F;
    p += 4;
    return int(((b & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
}

// Checked decoder, returning -1 for an empty range, a bad lead byte, a truncated sequence or an
// overlong form. After a failure p may already have moved past the bytes accepted so far.
int Utf8Util::getAndAdvance(const char*& p, const char* end) {
    if (p >= end)
        return -1;
    const unsigned b = (unsigned char)*p++;
    if (b < 0x80)
        return int(b);
    int need;
    unsigned value, minimum, maximum = 0xFFFF;
    // 0x80 to 0xBF are continuation bytes and cannot start a character; no sequence starts with
    // 0xF8 or above.
    if (b < 0xC0 || b >= 0xF8)
        return -1;
    if (b < 0xE0)
        need = 1, value = b & 0x1F, minimum = 0x80;
    else if (b < 0xF0)
        need = 2, value = b & 0x0F, minimum = 0x800;
    else
        need = 3, value = b & 0x07, minimum = 0x10000, maximum = 0x10FFFF;
    while (need--) {
        if (p >= end)
            return -1;
        const unsigned c = (unsigned char)*p;
        // The offending byte is not consumed, so a caller can resume decoding at it.
        if ((c & 0xC0) != 0x80)
            return -1;
        ++p;
        value = (value << 6) | (c & 0x3F);
    }
    // Rejects encodings longer than necessary, such as C0 80 for zero, and values past the Unicode
    // limit, such as F4 90 80 80 for 0x110000.
    if (value < minimum || value > maximum)
        return -1;
    return int(value);
}

// Gives the exact capacity encode needs for the same units. Surrogates are not combined, so a pair
// takes 6 bytes.
int Utf8Util::encodedSize(const unsigned short* units, int n) {
    int size = 0;
    for (int i = 0; i < n; ++i)
        size += units[i] < 0x80 ? 1 : units[i] < 0x800 ? 2 : 3;
    return size;
}

// Returns the byte count without adding a terminator, or -1 once a character does not fit; the
// whole characters before it have then been written. Unit 0xE9 becomes C3 A9.
int Utf8Util::encode(const unsigned short* units, int n, unsigned char* out, int capacity) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned u = units[i];
        if (u < 0x80) {
            if (capacity - k < 1)
                return -1;
            out[k++] = (unsigned char)u;
        } else if (u < 0x800) {
            if (capacity - k < 2)
                return -1;
            out[k++] = (unsigned char)(0xC0 | (u >> 6));
            out[k++] = (unsigned char)(0x80 | (u & 0x3F));
        } else {
            if (capacity - k < 3)
                return -1;
            out[k++] = (unsigned char)(0xE0 | (u >> 12));
            out[k++] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            out[k++] = (unsigned char)(0x80 | (u & 0x3F));
        }
    }
    return k;
}

} // namespace Qo
