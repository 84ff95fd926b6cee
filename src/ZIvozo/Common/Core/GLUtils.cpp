/*
 * Provides the layout hash, the profiler bracket, the score formatter and the small number helpers
 * that the table logic shares. A hash either grows through Add or is frozen by Read to the value a
 * buffer held, after which Add changes nothing; Compare works on both kinds. Write and Read copy
 * the words as raw memory, so the stored form rests on the byte order checked below. Score text is
 * put together in fixed stack arrays whose limits depend on each other.
 */
#include "ZIvozo/Common/Core/GLUtils.h"

#include <cstring>

#include "PlatformLib/ShellServices.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "hash words are stored in memory order");

// ---- GLHash ------------------------------------------------------------------------------

GLHash::GLHash() : m_Frozen(false), m_Words{} {}

// The words are brought up to date on each call, so reading them needs no closing step. An empty
// or null feed still computes them: on a new hash it replaces the zero words by the SHA-256 of no
// input.
void GLHash::Add(const char* bytes, int n) {
    if (m_Frozen || n < 0)
        return;
    if (bytes && n > 0)
        m_Sha.add(bytes, n);
    m_Sha.getValue(m_Words);
}

// With 10 bytes left, the first two and a half words are overwritten, the position moves to the
// end and the handler is marked failed. The words alone do not show this, so a caller has to check
// the handler.
void GLHash::Read(DataBufferIOHandler& handler) {
    m_Frozen = true;
    const unsigned left = handler.GetBytesLeft();
    const unsigned n = left < unsigned(GLConstants::hashBytes) ? left : unsigned(GLConstants::hashBytes);
    if (n > 0)
        std::memcpy(m_Words, handler.GetData() + handler.GetPosition(), n);
    handler.SetPosition(handler.GetPosition() + n);
    if (n < unsigned(GLConstants::hashBytes))
        handler.SetFailed();
}

void GLHash::Write(DataBufferIOHandler& handler) const {
    handler.WriteBytes(m_Words, GLConstants::hashBytes);
}

// Word 0 weighs most. The order is that of the word values, not of the stored bytes, where the low
// byte of a word comes first.
int GLHash::Compare(const GLHash& a, const GLHash& b) {
    for (int i = 0; i < 8; ++i) {
        if (a.m_Words[i] != b.m_Words[i])
            return a.m_Words[i] > b.m_Words[i] ? 1 : -1;
    }
    return 0;
}

int GLHash::AsInt() const {
    // Unsigned bytes make each one add 0 to 255; as signed chars, values from 128 up would be
    // subtracted.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_Words);
    int sum = 0;
    for (int i = 0; i < GLConstants::hashBytes; ++i)
        sum += bytes[i];
    return sum;
}

// ---- GLProfiler --------------------------------------------------------------------------

void GLProfiler::Start(const char* name, bool) {
    m_StartTime = GLInterface::Get()->GetTime();
    m_Running = true;
    m_Name.Set(name);
}

void GLProfiler::Stop(const char*, int) {
    m_Running = false;
}

// ---- score text --------------------------------------------------------------------------

namespace {

// The largest 64-bit score has 20 digits and 6 separators; with a space and 100 suffix units that
// makes 127. Raising the suffix limit means raising this one too.
constexpr int maxScoreUnits = 127;
constexpr int maxSuffixUnits = 100;

} // namespace

GLUcs2 Point2Str(GLEngine* engine, unsigned long long points, bool millions) {
    GLUcs2 result;
    if (points == 0) {
        const unsigned short zero = '0';
        result.Set(&zero, 1);
        return result;
    }
    GLInterface* host = GLInterface::Get();

    unsigned short suffix[maxSuffixUnits];
    int suffixLength = 0;
    // Exact millions alone are shortened: 5000000 becomes "5" and the plural text, while 1500000
    // keeps all its digits. The singular is chosen from the points before they are divided below.
    if (millions && points % 1000000ull == 0) {
        const bool englishOnly =
            engine && engine->GetLocalizedTexts() ? !host->IsLocalizationEnabled() : true;
        const GLUcs2 text =
            host->GetString(Qo::PureString(points == 1000000ull ? "Million" : "Million_s"), englishOnly);
        suffixLength = text.GetLength() < maxSuffixUnits ? text.GetLength() : maxSuffixUnits;
        if (suffixLength > 0)
            std::memcpy(suffix, text.GetText(), size_t(suffixLength) * 2);
        points /= 1000000ull;
    }

    unsigned short digits[20];
    int digitCount = 0;
    while (points > 0) {
        digits[digitCount++] = (unsigned short)('0' + points % 10);
        points /= 10;
    }

    const unsigned short separator = host->GetScoreSeparatorChar();
    unsigned short text[maxScoreUnits + 1];
    int length = 0;
    // Digits were collected lowest first, so they are written from the end. For 1234567 the
    // separator follows the digits at i = 6 and i = 3, which gives groups of 1, 234 and 567.
    for (int i = digitCount - 1; i >= 0; --i) {
        text[length++] = digits[i];
        if (i > 0 && i % 3 == 0)
            text[length++] = separator;
    }
    if (suffixLength > 0) {
        text[length++] = ' ';
        std::memcpy(text + length, suffix, size_t(suffixLength) * 2);
        length += suffixLength;
    }
    result.Set(text, unsigned(length));
    return result;
}

// ---- bits and numbers --------------------------------------------------------------------

int StrLen(const char* text) {
    return text ? int(std::strlen(text)) : 0;
}

// The length grows by the bytes really copied and no terminator is written. With capacity 16,
// length 14 and n 5, two bytes are copied and the length becomes 16; a cut is not reported.
void AppendBounded(char* buffer, int capacity, int& length, const char* text, int n) {
    if (n > capacity - length)
        n = capacity - length;
    if (n > 0) {
        std::memcpy(buffer + length, text, size_t(n));
        length += n;
    }
}

int GetFirstBit(int mask) {
    const unsigned bits = unsigned(mask);
    for (int i = 0; i < 32; ++i)
        if (bits & (1u << i))
            return i;
    return -1;
}

int GetBitNum(int mask) {
    unsigned bits = unsigned(mask);
    int count = 0;
    while (bits) {
        // Clears the lowest set bit, so the loop runs once per set bit: 12 becomes 8, then 0, for
        // a count of 2.
        bits &= bits - 1;
        ++count;
    }
    return count;
}

bool IsNumeric(char c) {
    return c >= '0' && c <= '9';
}

int Round(float value) {
    // NaN alone differs from itself. It has to leave here, since the limit tests below are false
    // for it and its conversion to int is undefined.
    if (value != value)
        return 0;
    // Float arithmetic, as the logic has always rounded: replays depend on it.
    const float shifted = value >= 0.0f ? value + 0.5f : value - 0.5f;
    // This is 2 to the power 31, the first float above the int range. The limits are tested before
    // the cast because converting a value outside the range is undefined.
    if (shifted >= 2147483648.0f)
        return 2147483647;
    if (shifted <= -2147483648.0f)
        return -2147483647 - 1;
    return int(shifted);
}

long long Round(long long value) {
    return value;
}

GLStr GetRootDir() {
    Qo::String path = getDocumentPath();
    GLStr result;
    // With no known folder a bare file name stays relative rather than landing in "/".
    if (path.getLength() == 0)
        return result;
    path += '/';
    result.Set(path.getText(), unsigned(path.getLength()));
    return result;
}
