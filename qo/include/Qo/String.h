#pragma once

// The engine's 8-bit strings. Text is a run of bytes with a length; nothing relies on a
// terminating NUL. Bytes compare as signed values, so 0x80..0xFF order before ASCII.

#include "Qo/Array.h"

#include <cstdint>
#include <cstring>

namespace Qo {

class OutputStream;
class BufferedOutputStream;
struct FormatParameter;
class ConstString;

// Non-owning view. A null pointer is the null string; a non-null pointer with length 0 is
// the empty string; the two differ in equality and ordering.
class PureString {
public:
    constexpr PureString() : m_text(nullptr), m_length(0) {}
    constexpr PureString(const char* text, int length) : m_text(text), m_length(length) {}
    // NUL-terminated text; a null pointer gives the null string.
    PureString(const char* text) : m_text(text), m_length(text ? int(std::strlen(text)) : 0) {}

    const char* getText() const { return m_text; }
    int getLength() const { return m_length; }
    bool isNull() const { return m_text == nullptr; }
    bool isEmpty() const { return m_length == 0; }
    char operator[](int i) const { return m_text[i]; }

    // Part of the view; the caller keeps [start, start + n) inside it.
    PureString subString(int start, int n) const { return PureString(m_text ? m_text + start : nullptr, n); }

    bool operator==(const PureString& other) const;
    bool operator!=(const PureString& other) const { return !(*this == other); }
    bool operator==(const char* other) const { return *this == PureString(other); }
    bool operator!=(const char* other) const { return !(*this == PureString(other)); }

    // -1, 0 or 1; null before everything, then signed bytes, then the shorter first.
    int compare(const PureString& other) const;
    int compareIgnoreCase(const char* other) const;
    bool operator<(const PureString& other) const { return compare(other) < 0; }
    bool operator>(const PureString& other) const { return compare(other) > 0; }

    bool startsWith(const PureString& prefix) const;
    bool endsWith(const PureString& suffix) const;
    int firstIndexOf(const PureString& what) const;

    // Numbers in the C library's base-0 syntax ("0x1F", "010", " -12"); the whole view must
    // be consumed. The 32-bit forms keep the low 32 bits of a 64-bit parse.
    bool isS32() const;
    bool isU32() const;
    bool isS64() const;
    bool isU64() const;
    bool isFloat() const;
    int32_t asS32() const;
    uint32_t asU32() const;
    int64_t asS64() const;
    uint64_t asU64() const;
    float asFloat() const;
    // A signed number at the front; rest becomes the text after it. With no number at the
    // front, 0 is returned and rest is the whole view.
    int32_t chopS32(ConstString& rest) const;

    uint32_t hashcode_fast() const;

protected:
    const char* m_text;
    int m_length;
};

// The parsers' view: consumes text from its front.
class ConstString : public PureString {
public:
    constexpr ConstString() = default;
    constexpr ConstString(const char* text, int length) : PureString(text, length) {}
    ConstString(const char* text) : PureString(text) {}
    ConstString(const PureString& other) : PureString(other) {}

    // Drops n bytes from the front (n <= length).
    void advance(int n) {
        m_text += n;
        m_length -= n;
    }
    // Skips blanks, tabs, carriage returns, newlines and "#" comments, counting the
    // newlines passed into line.
    void removeLeading_wsnlhc(int& line);
};

// Owning string. No capacity and no terminator: every change allocates exactly the new
// length. Copies of a null string are null; a copy of "" holds a zero-length buffer.
class String : public PureString {
public:
    constexpr String() = default;
    String(const char* text);
    String(const char* text, int length);
    String(const PureString& other);
    String(const String& other);
    String(String&& other) noexcept : PureString(other.m_text, other.m_length) {
        other.m_text = nullptr;
        other.m_length = 0;
    }
    ~String() { delete[] m_text; }

    String& operator=(const String& other);
    String& operator=(const PureString& other);
    String& operator=(const char* text);
    String& operator=(String&& other) noexcept;

    void set(const char* text);
    void set(const char* text, int length);
    void set(const PureString& other) { set(other.getText(), other.getLength()); }
    // Frees the text and allocates n bytes (contents unspecified); returns them to be filled.
    char* allocate(int n);
    // Back to the null string.
    void clear();
    char* getBuffer() { return const_cast<char*>(m_text); }

    String& operator+=(const PureString& tail);
    String& operator+=(char c);

    // Replaces the contents with the printed template (which may be this string's own text).
    void format(const PureString& templ, const FormatParameter& p1);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3);
    void formatArray(const PureString& templ, int count, const FormatParameter* parameters);

private:
    void adopt(char* text, int length);
};

// Text in a buffer that the owner supplies; format writes from its start without a bound.
class StaticString : public PureString {
public:
    constexpr StaticString() = default;
    constexpr StaticString(char* buffer, int length = 0) : PureString(buffer, length) {}

    char* getBuffer() { return const_cast<char*>(m_text); }
    void setBuffer(char* buffer, int length = 0) {
        m_text = buffer;
        m_length = length;
    }
    void setLength(int length) { m_length = length; }

    void format(const PureString& templ, const FormatParameter& p1);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2);
};

// Text inside the object. Setting and formatting stop at N bytes.
template <int N> class EmbeddedString {
public:
    EmbeddedString() : m_length(0) {}
    EmbeddedString(const PureString& text) { set(text); }
    EmbeddedString(const char* text) { set(PureString(text)); }

    const char* getText() const { return m_text; }
    char* getBuffer() { return m_text; }
    int getLength() const { return m_length; }
    void setLength(int length) { m_length = length; }
    static constexpr int getCapacity() { return N; }
    PureString getPureString() const { return PureString(m_text, m_length); }
    operator PureString() const { return PureString(m_text, m_length); }

    void set(const PureString& text) {
        m_length = text.getLength() < N ? text.getLength() : N;
        if (m_length > 0)
            std::memcpy(m_text, text.getText(), size_t(m_length));
    }

    void format(const PureString& templ, const FormatParameter& p1);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3, const FormatParameter& p4);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                const FormatParameter& p6);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                const FormatParameter& p6, const FormatParameter& p7);
    void format(const PureString& templ, const FormatParameter& p1, const FormatParameter& p2,
                const FormatParameter& p3, const FormatParameter& p4, const FormatParameter& p5,
                const FormatParameter& p6, const FormatParameter& p7, const FormatParameter& p8);
    void formatArray(const PureString& templ, int count, const FormatParameter* parameters);

private:
    int m_length;
    char m_text[N];
};

// A NUL-terminated copy of a view for calls into the operating system: in the object when
// it fits, else on the heap. A view that already ends in NUL is used as it is.
template <int N, class A = DefaultMemoryAllocator> class StringZeroTerminator {
public:
    explicit StringZeroTerminator(const PureString& text) : m_heap(nullptr) {
        const int n = text.getLength();
        if (n > 0 && text.getText()[n - 1] == '\0') {
            m_text = text.getText();
            return;
        }
        char* target = m_buffer;
        if (n + 1 > N) {
            m_heap = static_cast<char*>(A::allocate(size_t(n) + 1));
            target = m_heap;
        }
        if (n > 0)
            std::memcpy(target, text.getText(), size_t(n));
        target[n] = '\0';
        m_text = target;
    }
    ~StringZeroTerminator() {
        if (m_heap)
            A::free(m_heap);
    }
    StringZeroTerminator(const StringZeroTerminator&) = delete;
    StringZeroTerminator& operator=(const StringZeroTerminator&) = delete;

    const char* get() const { return m_text; }
    operator const char*() const { return m_text; }

private:
    char m_buffer[N];
    char* m_heap;
    const char* m_text;
};

uint32_t hashcode_fast(const char* text, int length);

// The value of a hexadecimal digit of either case, or -1 for any other character.
int hexDigitValue(char c);

// Orders file names by directory, then extension, then name; -1, 0 or 1.
int directoryExtensionFilenameCompare(ConstString a, ConstString b);

// Base64 with the standard alphabet and "=" padding; CR LF before a group of 4 characters
// that would start past lineLength characters (lineLength <= 0: one line). Empty input
// gives the null string.
String getBase64Encoded(const void* data, int length, int lineLength);
// Bytes that getBase64Decoded writes, or -1 when the text ends in a group of one character.
int getBase64DecodedLength(ConstString text);
// Writes the decoded bytes to out; returns their number, or -1 (nothing written) when the
// text ends in a group of one character.
int getBase64Decoded(void* out, ConstString text);

} // namespace Qo

QO_DECLARE_RELOCATABLE(Qo::String)

#include "Qo/Format.h"
