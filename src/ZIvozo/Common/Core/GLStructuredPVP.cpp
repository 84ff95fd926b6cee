/*
 * Converts score entries, score lists, 4x4 matrices and storage groups to text and bytes and back.
 * Parsers report bad text through SetError and return a fallback value, while loaders mark the io
 * handler failed when too few bytes are left or the storage is missing. Larger values build on
 * smaller ones: the score list hands each element to the entry parser, and a storage group passes
 * its values to one shared array provider. Common helpers join text and keep element counts within
 * bounds.
 */
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

#include <cstdio>
#include <cstring>

namespace {

float FloatFromBits(unsigned bits) {
    // Copies the bits with memcpy, since reading them through a float pointer would break the
    // aliasing rules.
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

constexpr unsigned quietNaNBits = 0x7FC00000u;
// The largest count that fits the signed 16-bit field used by ReadCount and WriteCount.
constexpr int maxCount = 0x7FFF;

// "%f" of a float property.
int FormatFloat(char* out, int size, const char* format, float value) {
    // snprintf returns the length the full text would need, not what it stored. The clamps turn
    // that into the chars really in out: 1234567 with "%f" needs 14, but a size of 8 returns 7.
    int n = std::snprintf(out, size_t(size), format, double(value));
    if (n < 0)
        n = 0;
    if (n > size - 1)
        n = size - 1;
    return n;
}

} // namespace

// ---- helpers -----------------------------------------------------------------------------

void GLStructured::TextBuilder::Add(const char* text) {
    Add(text, int(std::strlen(text)));
}

GLStr GLStructured::MakeSignatureText(const char* prefix, const GLStr& a, const char* middle, const GLStr& b,
                                      const char* suffix) {
    TextBuilder text;
    text.Add(prefix);
    text.Add(a);
    text.Add(middle);
    text.Add(b);
    text.Add(suffix);
    // Kept for the process, like the providers themselves.
    const GLStr made = text.Make(nullptr);
    return GLBlockAllocator::GetGlobalAllocator().Allocate(made.GetText(), unsigned(made.GetLength()));
}

// Zero and negative counts both give 0 without failing the handler. A count larger than the bytes
// left does fail it, so a damaged count cannot drive a long loop: 500 with 20 bytes left gives 0.
int GLStructured::ReadCount(DataBufferIOHandler& io) {
    const int n = io.se_read<short>();
    if (n <= 0)
        return 0;
    // Every element takes at least one byte.
    if (unsigned(n) > io.GetBytesLeft()) {
        io.SetFailed();
        return 0;
    }
    return n;
}

// Returns the count really written, and the caller must write just that many elements or the
// reader loses its place. A count of 40000 is written as 32767.
int GLStructured::WriteCount(DataBufferIOHandler& io, int count) {
    const int n = count < maxCount ? count : maxCount;
    io.se_write<short>((short)n);
    return n;
}

// ---- GLSEPVP -----------------------------------------------------------------------------

GLStr GLSEPVP::ToString(GLEngine* engine, const ScoreboardEntry& value) {
    // The longest text fits: 22 chars for the brace, a 20-digit score and the colon, 44 for the
    // largest negative float, and the closing brace make 67.
    char text[96];
    int n = std::snprintf(text, sizeof(text), "{%llu:", (unsigned long long)value.score);
    n += FormatFloat(text + n, int(sizeof(text)) - n, "%.3f", value.value);
    // The brace replaces the closing zero, so from here on the text is only valid together with n.
    if (n < int(sizeof(text)) - 1)
        text[n++] = '}';
    return GLMakeValueText(engine, text, n);
}

ScoreboardEntry GLSEPVP::ParseValue(GLEngine* engine, const Qo::PureString& text) {
    const ScoreboardEntry empty{0, 0.0f};
    const int length = text.getLength();
    int colon = -1;
    for (int i = 1; i < length; ++i) {
        if (text[i] == ':') {
            colon = i;
            break;
        }
    }
    if (text.isNull() || length < 4 || text[0] != '{' || text[length - 1] != '}' || colon < 0) {
        SetError(engine, "Invalid score-board entry : ", text);
        return empty;
    }
    // For "{100:2.500}" the length is 11 and the colon is at 4, so the score is the 3 chars from 1
    // and the value the 5 chars from 5.
    const Qo::PureString scoreText(text.getText() + 1, colon - 1);
    const Qo::PureString valueText(text.getText() + colon + 1, length - colon - 2);
    // The score is printed unsigned, so a negative award reads back from its unsigned form.
    const bool isUnsigned = scoreText.isU64();
    if ((!isUnsigned && !scoreText.isS64()) || !valueText.isFloat()) {
        SetError(engine, "Invalid score-board entry : ", text);
        return empty;
    }
    // 18446744073709551615 becomes -1 here, the reverse of the unsigned cast in ToString.
    const long long score = isUnsigned ? (long long)scoreText.asU64() : scoreText.asS64();
    return ScoreboardEntry{score, valueText.asFloat()};
}

GLScoreListPVP::Array GLScoreListPVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    const char* p = text.getText();
    const int length = p ? text.getLength() : 0;
    auto blank = [p](int i) { return p[i] == ' ' || p[i] == '\t'; };
    int at = 0, end = length;
    while (at < end && blank(at))
        ++at;
    while (end > at && blank(end - 1))
        --end;
    Array result;
    // The length test comes first so that neither null nor blank text is indexed.
    bool good = end - at >= 2 && p[at] == '{' && p[end - 1] == '}';
    // Between the outer braces: entries "{...}", separated by a comma and blanks.
    int i = at + 1;
    const int last = end - 1;
    bool expectEntry = true;
    while (good) {
        while (i < last && blank(i))
            ++i;
        if (i == last) {
            // Closing is allowed after an entry or in an empty list: "{}" is good, while
            // "{{1:2.0},}" is not, because the comma calls for another entry.
            good = expectEntry ? result.count == 0 : true;
            break;
        }
        if (!expectEntry) {
            good = p[i] == ',';
            ++i;
            expectEntry = true;
            continue;
        }
        // The scan stops at either kind of brace, so an entry with another one nested in it is
        // rejected.
        int close = i + 1;
        while (close < last && p[close] != '}' && p[close] != '{')
            ++close;
        if (p[i] != '{' || close >= last || p[close] != '}') {
            good = false;
            break;
        }
        const ScoreboardEntry entry =
            ElementProvider().ParseValue(engine, Qo::PureString(p + i, close - i + 1));
        // The flag has to be asked, because the entry parser's fallback of score 0 and value 0 is
        // also a legal entry.
        if (m_ElementProvider.GetErrorFlag()) {
            good = false;
            break;
        }
        result.add(entry);
        i = close + 1;
        expectEntry = false;
    }
    if (good)
        return result;
    // The element's error is replaced by one for the whole list; left set, its flag would also
    // fail the next list parsed.
    m_ElementProvider.ClearError();
    SetError(engine, "Invalid score list : ", text);
    return m_InvalidValue;
}

void GLSEPVP::SaveValue(DataBufferIOHandler& io, const ScoreboardEntry& value, unsigned int) {
    io.se_write<long long>(value.score);
    // The time is little-endian whatever the handler's order.
    uint32_t bits;
    std::memcpy(&bits, &value.value, 4);
    // Shifting fixes the order on every host: 1.5 has the bits 0x3FC00000 and is written as 00 00
    // C0 3F.
    const unsigned char bytes[4] = {(unsigned char)bits, (unsigned char)(bits >> 8),
                                    (unsigned char)(bits >> 16), (unsigned char)(bits >> 24)};
    io.WriteBytes(bytes, 4);
}

void GLSEPVP::LoadValue(GLEngine*, DataBufferIOHandler& io, ScoreboardEntry& out, unsigned int) {
    out.score = io.se_read<long long>();
    // The raw read needs all four bytes. When fewer are left the value is set to 0, so out is
    // still fully defined, and the caller learns of it from the handler.
    if (io.GetBytesLeft() < 4) {
        out.value = 0.0f;
        io.SetFailed();
        return;
    }
    unsigned char bytes[4];
    io.ReadBytes(bytes, 4);
    const uint32_t bits =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    std::memcpy(&out.value, &bits, 4);
}

// ---- GLMatrixPVP -------------------------------------------------------------------------

namespace {

// Only the first element is NaN; the other fifteen are zero.
Qo::Matrix_float InvalidMatrix() {
    Qo::Matrix_float m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = 0.0f;
    m.m[0] = FloatFromBits(quietNaNBits);
    return m;
}

} // namespace

GLMatrixPVP::GLMatrixPVP()
    : GLPropertyValueProvider<Qo::Matrix_float>(Qo::Matrix_float::identity, InvalidMatrix()) {}

GLStr GLMatrixPVP::ToString(GLEngine* engine, const Qo::Matrix_float& value) {
    GLStructured::TextBuilder text;
    text.Add("{", 1);
    for (int row = 0; row < 4; ++row) {
        text.Add(row > 0 ? ", {" : "{");
        for (int column = 0; column < 4; ++column) {
            if (column > 0)
                text.Add(", ", 2);
            // Large enough for any finite float: the longest "%f" text is a sign, 39 digits, the
            // point and 6 decimals, 47 chars.
            char number[64];
            text.Add(number, FormatFloat(number, int(sizeof(number)), "%f", value.m[4 * row + column]));
        }
        text.Add("}", 1);
    }
    text.Add("}", 1);
    return text.Make(engine);
}

Qo::Matrix_float GLMatrixPVP::ParseValueInternal(GLEngine* engine, const Qo::PureString& text) {
    Qo::Matrix_float result = Qo::Matrix_float::identity;
    // Braces, commas and blanks only separate the numbers; they carry no structure.
    const char* p = text.getText();
    const int n = p ? text.getLength() : 0;
    int count = 0;
    for (int i = 0; i < n;) {
        const char c = p[i];
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // The char at i is no separator, so the word has at least one char and the outer loop
        // always moves on.
        int end = i;
        while (end < n && p[end] != '{' && p[end] != '}' && p[end] != ',' && p[end] != ' ' &&
               p[end] != '\t' && p[end] != '\r' && p[end] != '\n')
            ++end;
        const Qo::PureString number(p + i, end - i);
        i = end;
        if (!number.isFloat()) {
            // A word that is no number spoils the whole matrix.
            if (!m_ErrorFlag)
                SetError(engine, "Invalid matrix element : ", number);
            return GetInvalid();
        }
        // Numbers fill the matrix row by row, so "1 2 3" and "{{1, 2}, {3}}" give the same result.
        // Counting goes on past 16 to choose the right message below.
        if (count < 16)
            result.m[count] = number.asFloat();
        ++count;
    }
    // Extra numbers are dropped and missing ones come from the identity; both are reported.
    if (count != 16 && !m_ErrorFlag)
        SetError(engine,
                 count > 16 ? "Matrix with more than 16 numbers : " : "Matrix with fewer than 16 numbers : ",
                 text);
    return result;
}

// Writes 64 bytes as the floats lie in memory, so unlike the score entry's value they follow the
// host's byte order.
void GLMatrixPVP::SaveValue(DataBufferIOHandler& io, const Qo::Matrix_float& value, unsigned int) {
    for (int i = 0; i < 16; ++i)
        io.WriteBytes(&value.m[i], 4);
}

void GLMatrixPVP::LoadValue(GLEngine*, DataBufferIOHandler& io, Qo::Matrix_float& out, unsigned int) {
    for (int i = 0; i < 16; ++i) {
        // Checked for each element, so short data keeps what was there: with 10 bytes left, two
        // elements are read and the other fourteen become 0.
        if (io.GetBytesLeft() < 4) {
            out.m[i] = 0.0f;
            io.SetFailed();
        } else {
            io.ReadBytes(&out.m[i], 4);
        }
    }
}

// Orders by the first element that differs. A NaN on either side is neither greater nor less, so
// the next element decides.
int GLMatrixPVP::Compare(const Qo::Matrix_float& a, const Qo::Matrix_float& b) {
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] > b.m[i])
            return 1;
        if (a.m[i] < b.m[i])
            return -1;
    }
    return 0;
}

// ---- GLPermanentStorageGroupPVP ----------------------------------------------------------

namespace {

GLArrayPVP<BookingValue, GLBookingValuePVP>& BookingArrayProvider() {
    // Built on first use and shared by every storage group, along with its error flag.
    static GLArrayPVP<BookingValue, GLBookingValuePVP> provider;
    return provider;
}

} // namespace

// Gives the name in brackets followed directly by the text of the values. The group is read
// without a check, so value must not be null here.
GLStr GLPermanentStorageGroupPVP::ToStringInternal(GLEngine* engine, PermanentStorageGroup* const& value) {
    GLStructured::TextBuilder text;
    text.Add("[", 1);
    text.Add(value->name);
    text.Add("]", 1);
    text.Add(BookingArrayProvider().ToString(engine, value->values));
    return text.Make(engine);
}

PermanentStorageGroup* GLPermanentStorageGroupPVP::ParseValueInternal(GLEngine* engine,
                                                                      const Qo::PureString& text) {
    const int length = text.getLength();
    int close = -1;
    // The first closing bracket ends the name, so a name cannot contain one. In "[abc]..." it is
    // found at 4, which leaves a name of 3 chars.
    for (int i = 1; i < length; ++i) {
        if (text[i] == ']') {
            close = i;
            break;
        }
    }
    if (length < 2 || text[0] != '[' || close < 0) {
        SetError(engine, "Invalid storage group : ", text);
        return nullptr;
    }
    PermanentStorage* storage = engine ? engine->GetPermanentStorage() : nullptr;
    if (!storage) {
        SetError(engine, "No permanent storage for : ", text);
        return nullptr;
    }
    // Parsing has a lasting effect: the values are stored in the very group that GetSettings
    // returns, replacing what it held.
    PermanentStorageGroup* group = storage->GetSettings(Qo::PureString(text.getText() + 1, close - 1));
    group->values = BookingArrayProvider().ParseValue(
        engine, Qo::PureString(text.getText() + close + 1, length - close - 1));
    // The provider is shared, so a flag left by these values would still be set for its next user.
    BookingArrayProvider().ClearError();
    return group;
}

void GLPermanentStorageGroupPVP::SaveValue(DataBufferIOHandler& io, PermanentStorageGroup* const& value,
                                           unsigned int version) {
    // A null group is just an empty name with nothing after it. LoadValue stops at an empty name,
    // so the two must change together.
    if (!value) {
        io.Write_str(Qo::PureString("", 0));
        return;
    }
    io.Write_str(value->name.GetPureString());
    value->Save(io, version);
}

void GLPermanentStorageGroupPVP::LoadValue(GLEngine* engine, DataBufferIOHandler& io,
                                           PermanentStorageGroup*& out, unsigned int version) {
    unsigned length = 0;
    // The name arrives in an array that this method must free, which each way out below does.
    char* name = io.Read_str(length);
    // An empty or unreadable name leaves out as the caller set it.
    if (!name || length == 0) {
        delete[] name;
        return;
    }
    PermanentStorage* storage = engine ? engine->GetPermanentStorage() : nullptr;
    if (!storage) {
        // The values cannot be placed: the rest of the record would be misread.
        delete[] name;
        io.SetFailed();
        return;
    }
    PermanentStorageGroup* group = storage->GetSettings(Qo::PureString(name, int(length)));
    // Freed only now, because GetSettings reads the name from this array.
    delete[] name;
    out = group;
    // Must consume just what Save wrote for the same version, or whatever follows in the stream is
    // misread.
    group->Load(io, version);
}

int GLPermanentStorageGroupPVP::Compare(PermanentStorageGroup* const& a, PermanentStorageGroup* const& b) {
    // Also covers two nulls. A single null sorts after any group, and two groups sort by name.
    if (a == b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    return GLDefaultCompare<GLStr>::compare(a->name, b->name);
}
