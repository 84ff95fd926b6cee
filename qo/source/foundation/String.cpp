/*
 * Implements text views, owning strings, number parsing, formatting, the ordering of file names
 * and Base64. A view is a pointer with a length and needs no closing NUL, so the number parsers go
 * through ParseText, which supplies one. String owns a heap copy and, apart from construction and
 * move assignment, changes it through adopt, which frees the old text. Null text and empty text
 * are kept apart both in comparing and in copying.
 */
#include "Qo/String.h"

#include "Qo/OutputStream.h"

#include <cerrno>
#include <cstdlib>

namespace Qo {

namespace {

// Folds ASCII letters only, whatever the locale.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char same(char c) {
    return c;
}

// Signed byte order after fold, then the shorter first; the same text is equal and a null
// text comes before any other.
template <class Fold> int compareTexts(const char* a, int na, const char* b, int nb, Fold fold) {
    if (a == b && na == nb)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return 1;
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        // Signed on every platform, so bytes from 0x80 up count as negative and sort before ASCII
        // characters.
        const signed char ca = static_cast<signed char>(fold(a[i]));
        const signed char cb = static_cast<signed char>(fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// NUL-terminated text of a view for the C library's number parsers: on the stack up to 511
// characters. A view that ends in NUL is used as it stands (the NUL is then not part of
// the text to parse).
class ParseText {
public:
    explicit ParseText(const PureString& s) : m_heap(nullptr) {
        int n = s.getLength();
        if (n > 0 && s.getText()[n - 1] == '\0') {
            m_text = s.getText();
            m_length = n - 1;
            return;
        }
        char* target = m_buffer;
        // One byte is reserved for the NUL: 511 characters still fit the stack buffer, 512 go to
        // the heap.
        if (n > int(sizeof(m_buffer)) - 1) {
            m_heap = new char[size_t(n) + 1];
            target = m_heap;
        }
        if (n > 0)
            std::memcpy(target, s.getText(), size_t(n));
        target[n] = '\0';
        m_text = target;
        m_length = n;
    }
    ~ParseText() { delete[] m_heap; }
    // m_text may point into this object's own buffer and m_heap is freed by the destructor, so a
    // member-wise copy would dangle or free twice.
    ParseText(const ParseText&) = delete;
    ParseText& operator=(const ParseText&) = delete;

    const char* text() const { return m_text; }
    int length() const { return m_length; }
    // True when the parser stopped exactly at the end of a nonempty text. "12" passes and "12 "
    // does not, as strtol stops at the blank; leading blanks are skipped by the parser and do no
    // harm.
    bool consumed(const char* end) const { return m_length > 0 && end == m_text + m_length; }

private:
    char m_buffer[512];
    char* m_heap;
    const char* m_text;
    int m_length;
};

template <class T, class F> T parse(const PureString& s, F function, bool* complete) {
    ParseText text(s);
    char* end = nullptr;
    // The C parsers set errno on overflow; restoring it hides that from the caller. An overflowing
    // number comes back as the parser's limit value and still counts as complete if its characters
    // were used up.
    const int saved = errno;
    const T value = T(function(text.text(), &end));
    errno = saved;
    if (complete)
        *complete = text.consumed(end);
    return value;
}

// Base 0 lets the prefix choose the base: "31" is 31, "0x1F" is 31 and "017" is 15. The other
// integer parsers below do the same.
long parseLong(const char* t, char** end) {
    return std::strtol(t, end, 0);
}
unsigned long parseULong(const char* t, char** end) {
    return std::strtoul(t, end, 0);
}
long long parseLongLong(const char* t, char** end) {
    return std::strtoll(t, end, 0);
}
unsigned long long parseULongLong(const char* t, char** end) {
    return std::strtoull(t, end, 0);
}
float parseFloat(const char* t, char** end) {
    return std::strtof(t, end);
}

// Covers the white space that strtol skips (tab to carriage return are codes 9 to 13), signs,
// decimal and hex digits and the x of the prefix. The run may hold more than one number; strtol
// decides where the first one ends.
bool isNumberChar(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '+' || c == '-' || (c >= '0' && c <= '9') ||
           (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
}

} // namespace

// ---- PureString ----------------------------------------------------------------------------

bool PureString::operator==(const PureString& other) const {
    if (m_length != other.m_length)
        return false;
    // A null view equals another null view but not an empty one, in agreement with compare.
    if (m_text == nullptr || other.m_text == nullptr)
        return m_text == other.m_text;
    return m_length == 0 || std::memcmp(m_text, other.m_text, size_t(m_length)) == 0;
}

int PureString::compare(const PureString& other) const {
    return compareTexts(m_text, m_length, other.m_text, other.m_length, same);
}

int PureString::compareIgnoreCase(const char* otherText) const {
    const PureString other(otherText);
    return compareTexts(m_text, m_length, other.m_text, other.m_length, upper);
}

// An empty prefix matches everything, a null view included; endsWith follows the same rule.
bool PureString::startsWith(const PureString& prefix) const {
    if (prefix.m_length == 0)
        return true;
    if (m_text == nullptr || prefix.m_length > m_length)
        return false;
    return std::memcmp(m_text, prefix.m_text, size_t(prefix.m_length)) == 0;
}

bool PureString::endsWith(const PureString& suffix) const {
    if (suffix.m_length == 0)
        return true;
    if (m_text == nullptr || suffix.m_length > m_length)
        return false;
    return std::memcmp(m_text + m_length - suffix.m_length, suffix.m_text, size_t(suffix.m_length)) == 0;
}

// Null text gives -1 even for an empty search text, while other text gives 0 for it. The loop
// bound keeps memcmp inside the view: 3 characters in 5 are tried at 0, 1 and 2.
int PureString::firstIndexOf(const PureString& what) const {
    if (m_text == nullptr)
        return -1;
    if (what.m_length == 0)
        return 0;
    for (int i = 0; i + what.m_length <= m_length; ++i) {
        if (std::memcmp(m_text + i, what.m_text, size_t(what.m_length)) == 0)
            return i;
    }
    return -1;
}

bool PureString::isS32() const {
    bool ok;
    parse<long>(*this, parseLong, &ok);
    return ok;
}
bool PureString::isU32() const {
    bool ok;
    parse<unsigned long>(*this, parseULong, &ok);
    return ok;
}
bool PureString::isS64() const {
    bool ok;
    parse<long long>(*this, parseLongLong, &ok);
    return ok;
}
bool PureString::isU64() const {
    bool ok;
    parse<unsigned long long>(*this, parseULongLong, &ok);
    return ok;
}
bool PureString::isFloat() const {
    bool ok;
    parse<float>(*this, parseFloat, &ok);
    return ok;
}

int32_t PureString::asS32() const {
    // Keeps the low 32 bits. Where long has 64 bits, "4294967295" becomes -1; where it has 32,
    // strtol has already limited the value to 2147483647.
    return int32_t(uint32_t(uint64_t(parse<long>(*this, parseLong, nullptr))));
}
uint32_t PureString::asU32() const {
    // strtoul accepts a minus sign and negates in unsigned arithmetic, so "-1" gives 4294967295.
    return uint32_t(parse<unsigned long>(*this, parseULong, nullptr));
}
int64_t PureString::asS64() const {
    return parse<long long>(*this, parseLongLong, nullptr);
}
uint64_t PureString::asU64() const {
    return parse<unsigned long long>(*this, parseULongLong, nullptr);
}
float PureString::asFloat() const {
    return parse<float>(*this, parseFloat, nullptr);
}

// Parses a number at the front and sets rest to what follows it. "12 34" returns 12 and leaves "
// 34". If no number is found the result is 0 and rest is the whole view, leading blanks included.
int32_t PureString::chopS32(ConstString& rest) const {
    // strtol never looks past the run of characters a number can be made of, so only that
    // run is copied: the view is often the whole rest of a file.
    int n = 0;
    while (n < m_length && isNumberChar(m_text[n]))
        ++n;
    ParseText text(PureString(m_text, n));
    char* end = nullptr;
    const int saved = errno;
    const long value = std::strtol(text.text(), &end, 0);
    errno = saved;
    // The offset is measured in the copy but applies to the view as well, because the copy starts
    // at the same character.
    const int used = int(end - text.text());
    rest = ConstString(m_text ? m_text + used : nullptr, m_length - used);
    return int32_t(uint32_t(uint64_t(value)));
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint32_t hashcode_fast(const char* text, int length) {
    uint32_t h = 0x7F45A324u;
    for (int i = 0; i < length; ++i) {
        // The cast makes bytes from 0x80 up add the same value whether char is signed or not. With
        // length 0 the text is not touched, so it may be null.
        h += uint8_t(text[i]);
        h ^= h << 13;
        h += h >> 2;
    }
    h += uint32_t(length);
    h ^= h << 3;
    h += h >> 7;
    h ^= h << 2;
    h += h >> 17;
    h ^= h << 23;
    return h + (h >> 4);
}

uint32_t PureString::hashcode_fast() const {
    return Qo::hashcode_fast(m_text, m_length);
}

// ---- ConstString ---------------------------------------------------------------------------

void ConstString::removeLeading_wsnlhc(int& line) {
    // Skips blanks, line ends and # comments in whatever order they come, adding one to line per
    // newline. From "  # a\n\n x" it leaves "x" and has added 2. A carriage return is skipped
    // without counting, so CR LF is one line, and a comment without a newline uses up the rest.
    while (m_length > 0) {
        const char c = *m_text;
        if (c == ' ' || c == '\t' || c == '\r') {
            advance(1);
        } else if (c == '\n') {
            advance(1);
            ++line;
        } else if (c == '#') {
            const void* nl = std::memchr(m_text, '\n', size_t(m_length));
            if (nl == nullptr) {
                advance(m_length);
            } else {
                advance(int(static_cast<const char*>(nl) - m_text) + 1);
                ++line;
            }
        } else {
            break;
        }
    }
}

// ---- String --------------------------------------------------------------------------------

namespace {
char* copyOf(const char* text, int length) {
    if (text == nullptr)
        return nullptr;
    // A length of 0 still allocates, so an empty text gets a pointer that is not null and stays
    // distinct from null text.
    char* copy = new char[size_t(length)];
    if (length > 0)
        std::memcpy(copy, text, size_t(length));
    return copy;
}
} // namespace

String::String(const char* text) : String(PureString(text)) {}
String::String(const char* text, int length) : PureString(copyOf(text, length), text ? length : 0) {}
String::String(const PureString& other) : String(other.getText(), other.getLength()) {}
String::String(const String& other) : String(other.getText(), other.getLength()) {}

// Takes ownership of text, which must come from new[] and must not be the current m_text, as that
// is deleted first.
void String::adopt(char* text, int length) {
    delete[] m_text;
    m_text = text;
    m_length = text ? length : 0;
}

String& String::operator=(const String& other) {
    if (this != &other)
        set(other.m_text, other.m_length);
    return *this;
}
String& String::operator=(const PureString& other) {
    set(other.getText(), other.getLength());
    return *this;
}
String& String::operator=(const char* text) {
    set(text);
    return *this;
}
// Takes over the buffer and leaves the other string null with length 0, so that the buffer has a
// single owner.
String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        delete[] m_text;
        m_text = other.m_text;
        m_length = other.m_length;
        other.m_text = nullptr;
        other.m_length = 0;
    }
    return *this;
}

void String::set(const char* text) {
    set(text, text ? int(std::strlen(text)) : 0);
}

// Copies before freeing, so the source may be this string's own text.
void String::set(const char* text, int length) {
    adopt(copyOf(text, length), length);
}

// Replaces the old text by n characters that are not initialised and have no closing NUL; the
// caller has to fill them all.
char* String::allocate(int n) {
    adopt(new char[size_t(n)], n);
    return getBuffer();
}

void String::clear() {
    adopt(nullptr, 0);
}

String& String::operator+=(const PureString& tail) {
    if (tail.getLength() == 0)
        return *this;
    // The joined text is complete before adopt frees the old one, so a string can be appended to
    // itself. The early return above leaves a null string null when the tail is empty.
    char* text = new char[size_t(m_length) + size_t(tail.getLength())];
    if (m_length > 0)
        std::memcpy(text, m_text, size_t(m_length));
    std::memcpy(text + m_length, tail.getText(), size_t(tail.getLength()));
    adopt(text, m_length + tail.getLength());
    return *this;
}

String& String::operator+=(char c) {
    return *this += PureString(&c, 1);
}

void String::formatArray(const PureString& templ, int count, const FormatParameter* parameters) {
    // Printing goes to a separate stream and adopt comes last, so the template and parameters may
    // refer to this string's own text.
    CompoundArrayOutputStream stream;
    print(stream, templ, count, parameters);
    const int n = stream.position();
    char* text = new char[size_t(n)];
    stream.array.copyTo(text);
    adopt(text, n);
}

void String::format(const PureString& t, const FormatParameter& p1) {
    formatArray(t, 1, &p1);
}
void String::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2) {
    const FormatParameter p[] = {p1, p2};
    formatArray(t, 2, p);
}
void String::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2,
                    const FormatParameter& p3) {
    const FormatParameter p[] = {p1, p2, p3};
    formatArray(t, 3, p);
}

// ---- StaticString --------------------------------------------------------------------------

void StaticString::format(const PureString& t, const FormatParameter& p1) {
    // Prints straight into this string's own buffer, unlike String::format, so neither the
    // template nor a parameter may refer to that text.
    CharArrayOutputStream stream(getBuffer());
    print(stream, t, 1, &p1);
    m_length = stream.position();
}
void StaticString::format(const PureString& t, const FormatParameter& p1, const FormatParameter& p2) {
    const FormatParameter p[] = {p1, p2};
    CharArrayOutputStream stream(getBuffer());
    print(stream, t, 2, p);
    m_length = stream.position();
}

// ---- file names ----------------------------------------------------------------------------

namespace {
// Where the last a or b stands; 0 without one.
int lastIndexOfAnyOrStart(const PureString& s, char a, char b) {
    for (int i = s.getLength() - 1; i >= 0; --i) {
        if (s[i] == a || s[i] == b)
            return i;
    }
    return 0;
}
} // namespace

// Orders by directory, then extension, then the rest of the name. "d/b.a" comes before "d/a.b",
// because the directories match and ".a" sorts before ".b".
int directoryExtensionFilenameCompare(ConstString a, ConstString b) {
    const int sa = lastIndexOfAnyOrStart(a, '/', '\\');
    const int sb = lastIndexOfAnyOrStart(b, '/', '\\');
    int c = a.subString(0, sa).compare(b.subString(0, sb));
    if (c != 0)
        return c;
    const PureString ra = a.subString(sa, a.getLength() - sa);
    const PureString rb = b.subString(sb, b.getLength() - sb);
    // Without a dot the cut is at 0, so the whole name is compared as the extension and the
    // remaining part is empty.
    const int da = lastIndexOfAnyOrStart(ra, '.', '.');
    const int db = lastIndexOfAnyOrStart(rb, '.', '.');
    c = ra.subString(da, ra.getLength() - da).compare(rb.subString(db, rb.getLength() - db));
    if (c != 0)
        return c;
    return ra.subString(0, da).compare(rb.subString(0, db));
}

// ---- Base64 --------------------------------------------------------------------------------

namespace {
const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of the alphabet above, so the two must be changed together. The -1 makes the decoder
// skip a character.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes into out (or only counts when out is null); -1 for a final group of one.
int base64Decode(uint8_t* out, const ConstString& text) {
    // Characters outside the alphabet, such as line breaks, are skipped, and the first '=' ends
    // the text. Missing padding is accepted, as the number of characters left over tells how many
    // bytes remain.
    int written = 0;
    int group[4];
    int n = 0;
    for (int i = 0; i < text.getLength(); ++i) {
        const char c = text[i];
        if (c == '=')
            break;
        const int v = base64Value(c);
        if (v < 0)
            continue;
        group[n++] = v;
        // Four values of 6 bits make three bytes. "TWFu" is 19, 22, 5, 46: 19 << 2 | 22 >> 4 is
        // 77, and the casts cut the other two down to 97 and 110, which spells "Man".
        if (n == 4) {
            if (out) {
                out[written] = uint8_t(group[0] << 2 | group[1] >> 4);
                out[written + 1] = uint8_t(group[1] << 4 | group[2] >> 2);
                out[written + 2] = uint8_t(group[2] << 6 | group[3]);
            }
            written += 3;
            n = 0;
        }
    }
    // A single character left over holds 6 bits, too few for a byte.
    if (n == 1)
        return -1;
    // Two characters left over give one byte and three give two; their surplus low bits are
    // dropped.
    if (n >= 2) {
        if (out)
            out[written] = uint8_t(group[0] << 2 | group[1] >> 4);
        ++written;
    }
    if (n == 3) {
        if (out)
            out[written] = uint8_t(group[1] << 4 | group[2] >> 2);
        ++written;
    }
    return written;
}
} // namespace

// Breaks lines with CR LF once a line has reached lineLength characters; 0 or less means no
// breaks. Empty input gives a null string.
String getBase64Encoded(const void* data, int length, int lineLength) {
    String result;
    if (length <= 0)
        return result;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const int groups = (length + 2) / 3;
    // The size must match what the loop writes, since it is also the length of the result. A line
    // takes whole groups, rounded up: lineLength 10 gives 3 groups or 12 characters. No break
    // follows the last group, so at 76, 57 bytes need none and 58 bytes need one, 82 characters in
    // all.
    const int breaks = lineLength > 0 ? (groups - 1) / ((lineLength + 3) / 4) : 0;
    char* out = result.allocate(groups * 4 + breaks * 2);
    int lineCount = 0;
    for (int i = 0; i < length; i += 3) {
        if (lineLength > 0 && lineCount >= lineLength) {
            *out++ = '\r';
            *out++ = '\n';
            lineCount = 0;
        }
        const int left = length - i;
        // Missing bytes at the end count as zero without being read, and '=' takes the place of
        // the characters that would have come from them alone.
        const uint32_t v = uint32_t(in[i]) << 16 | (left > 1 ? uint32_t(in[i + 1]) << 8 : 0u) |
                           (left > 2 ? uint32_t(in[i + 2]) : 0u);
        out[0] = base64Alphabet[v >> 18 & 63];
        out[1] = base64Alphabet[v >> 12 & 63];
        out[2] = left > 1 ? base64Alphabet[v >> 6 & 63] : '=';
        out[3] = left > 2 ? base64Alphabet[v & 63] : '=';
        out += 4;
        lineCount += 4;
    }
    return result;
}

// Runs the decoder without output, so the count agrees with what getBase64Decoded writes. Invalid
// text gives -1, which has to be checked before the result is used as a size.
int getBase64DecodedLength(ConstString text) {
    return base64Decode(nullptr, text);
}

int getBase64Decoded(void* out, ConstString text) {
    // Checked first, so invalid text writes nothing.
    if (base64Decode(nullptr, text) < 0)
        return -1;
    // out must have room for the number of bytes that getBase64DecodedLength returns for the same
    // text.
    return base64Decode(static_cast<uint8_t*>(out), text);
}

} // namespace Qo
