/*
 * Packs calendar dates into two 32-bit words, converts them to and from a linear count of second
 * fractions, and parses and prints dates and spans. Date arithmetic goes through that linear
 * count: the date becomes units, the span is scaled from microseconds to units, and the sum is
 * unpacked again. Intermediate products are 128 bits wide and are clamped to 64 bits only at the
 * end, so extreme values stick at the limits instead of wrapping. Two precisions coexist: the base
 * class conversions carry whole milliseconds, while the arithmetic operators keep the full 24-bit
 * fraction.
 */
#include "PlatformLib/DateTime.h"

#include <math.h>
#include <stdint.h>
#include <time.h>

namespace PlatformLib {

namespace {

// The 24-bit masks and shifts below take a second to be 2^24 units, so the conversions in both
// directions agree only while this constant has that value.
const int64_t kUnitsPerSecond = Qo::bigTimeUnitsPerSecond;

int64_t Saturate(__int128 v) {
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return int64_t(v);
}

// ASCII only and independent of the locale; the unit table must therefore stay in lower case.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Microseconds of one unit, or 0 for a word outside the table.
int64_t UnitMicroseconds(const char* word, int n) {
    struct Unit {
        const char* word;
        int64_t seconds;
    };
    static const Unit units[] = {
        {"", 1},        {"s", 1},       {"sec", 1},       {"second", 1},  {"m", 60},
        {"min", 60},    {"minute", 60}, {"h", 3600},      {"hour", 3600}, {"d", 86400},
        {"day", 86400}, {"w", 604800},  {"week", 604800},
    };
    // Both words must end together, so "mi" matches neither "m" nor "min". An empty word matches
    // the first entry, which makes a bare number count as seconds.
    for (const Unit& unit : units) {
        int i = 0;
        while (i < n && unit.word[i] != '\0' && Lower(word[i]) == unit.word[i])
            ++i;
        if (i == n && unit.word[i] == '\0')
            return unit.seconds * DateTimeSpan::kMicrosecondsPerSecond;
    }
    return 0;
}

} // namespace

// ---- DateTimeSpan ---------------------------------------------------------------------

int64_t DateTimeSpan::_Round(double x) {
    // Only NaN differs from itself; it has to go first because it would pass both range tests and
    // reach the integer cast.
    if (x != x)
        return 0;
    // 2^63 is exact in double; anything at or beyond it does not fit.
    if (x >= 9223372036854775808.0)
        return INT64_MAX;
    if (x <= -9223372036854775808.0)
        return INT64_MIN;
    // Rounds by the current floating-point mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    return int64_t(nearbyint(x));
}

// Sums parts separated by spaces, each a number joined to its unit: "1h 30m" is 3600 + 1800 = 5400
// seconds. A leading minus negates the whole sum, not just the first part. A part with an unknown
// unit adds nothing, and empty text gives a zero span; the result is true in these cases too.
bool DateTimeSpan::Parse(const Qo::PureString& text) {
    m_microseconds = 0;
    const char* p = text.getText();
    const int n = text.getLength();
    if (!p || n <= 0)
        return true;

    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && p[i] == '-') {
        negative = true;
        ++i;
    }

    // Unit words longer than this are no unit of the table.
    const int kMaxWord = 16;
    __int128 total = 0;
    int64_t number = 0;
    char word[kMaxWord];
    int wordLength = 0;
    // Runs one step past the text so that the end closes the last part as a space does; i == n is
    // tested first, so p[n] is not read.
    for (; i <= n; ++i) {
        if (i == n || p[i] == ' ') {
            const int64_t unit = wordLength <= kMaxWord ? UnitMicroseconds(word, wordLength) : 0;
            total += __int128(number) * unit;
            // Keeps the sum inside a range where adding one more part cannot overflow.
            const __int128 limit = __int128(INT64_MAX) * 4;
            if (total > limit)
                total = limit;
            if (total < -limit)
                total = -limit;
            number = 0;
            wordLength = 0;
            continue;
        }
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // A signed 32-bit number; more digits stop at its largest value.
            number = number * 10 + (c - '0');
            if (number > INT32_MAX)
                number = INT32_MAX;
        } else {
            if (wordLength < kMaxWord)
                word[wordLength] = c;
            // Counts to 17 at most, one more than the array holds, which marks the word as too
            // long without storing past its end.
            if (wordLength <= kMaxWord)
                ++wordLength;
        }
    }
    m_microseconds = Saturate(negative ? -total : total);
    return true;
}

// ---- DateTime -------------------------------------------------------------------------

uint32_t DateTime::MillisecondsToFraction(unsigned milliseconds) {
    // Rounds up because the way back truncates: 1 ms is 16777.216 units, stored as 16778, which
    // reads back as 1, whereas 16777 would read back as 0. Arguments must stay below 1000, since
    // 1000 yields 2^24 and no longer fits the 24-bit fraction.
    return uint32_t((uint64_t(milliseconds) * uint64_t(kUnitsPerSecond) + 999) / 1000);
}

int DateTime::FractionToMilliseconds(uint32_t fraction) {
    return int((uint64_t(fraction & 0xFFFFFF) * 1000) >> 24);
}

void DateTime::Set(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
                   unsigned char minute, unsigned char second, unsigned short milliseconds) {
    // Seconds occupy the top 8 bits and the fraction the low 24. In the other word, minute takes 6
    // bits, hour 5, day 5, month 4 and year the upper 12. Nothing is masked here, so callers must
    // pass values that fit their fields.
    m_value.word0 = uint32_t(second) << 24 | MillisecondsToFraction(milliseconds);
    m_value.word1 = uint32_t(year) << 20 | uint32_t(month) << 16 | uint32_t(day) << 11 | uint32_t(hour) << 6 |
                    uint32_t(minute);
}

int DateTime::GetMilisec() const {
    return FractionToMilliseconds(uint32_t(m_value.getFraction()));
}

int DateTime::GetMicrosecond() const {
    return FractionToMicroseconds(uint32_t(m_value.getFraction()));
}

uint32_t DateTime::MicrosecondsToFraction(uint32_t microseconds) {
    if (microseconds > 999999)
        microseconds = 999999;
    // Rounds to nearest, as the way back does; a microsecond is about 16.8 units, so values up to
    // 999999 survive the round trip. The cap above keeps the result within 24 bits.
    return uint32_t((uint64_t(microseconds) * uint64_t(kUnitsPerSecond) + 500000) / 1000000);
}

int DateTime::FractionToMicroseconds(uint32_t fraction) {
    const int us = int(((uint64_t(fraction & 0xFFFFFF) * 1000000) + (uint64_t(1) << 23)) >> 24);
    // The largest fraction, 0xFFFFFF, rounds to 1000000, which would be a whole second.
    return us > 999999 ? 999999 : us;
}

void DateTime::SetMicroseconds(unsigned short year, unsigned char month, unsigned char day,
                               unsigned char hour, unsigned char minute, unsigned char second,
                               uint32_t microseconds) {
    Set(year, month, day, hour, minute, second, 0);
    // Must follow Set, which rewrites the whole word; the mask keeps the seconds it stored.
    m_value.word0 = (m_value.word0 & 0xFF000000u) | MicrosecondsToFraction(microseconds);
}

// Takes the stored fraction unchanged, unlike ToQoTime, which goes through milliseconds.
Qo::BigTime DateTime::ToExactQoTime() const {
    return Qo::BigTime(
        Saturate(__int128(m_value.secondsSinceEpoch()) * kUnitsPerSecond + m_value.getFraction()));
}

DateTime DateTime::operator+(const DateTimeSpan& s) const {
    DateTime result(*this);
    result += s;
    return result;
}

namespace {

// a / b to the nearest integer, halves away from zero (b > 0).
__int128 DivideRounded(__int128 a, __int128 b) {
    // Division truncates toward zero, so negatives are negated first to round symmetrically: 3 / 2
    // gives 2 and -3 / 2 gives -2.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

} // namespace

DateTime& DateTime::operator+=(const DateTimeSpan& s) {
    const __int128 units =
        DivideRounded(__int128(s.GetMicroseconds()) * kUnitsPerSecond, DateTimeSpan::kMicrosecondsPerSecond);
    m_value.set(Qo::BigTime(Saturate(__int128(int64_t(ToExactQoTime())) + units)));
    return *this;
}

DateTimeSpan DateTime::operator-(const DateTime& o) const {
    // Widened before subtracting, because the difference of two 64-bit times may not fit in 64
    // bits.
    const __int128 units = __int128(int64_t(ToExactQoTime())) - __int128(int64_t(o.ToExactQoTime()));
    return DateTimeSpan(
        Saturate(DivideRounded(units * DateTimeSpan::kMicrosecondsPerSecond, kUnitsPerSecond)));
}

// ---- DateTimeBase ---------------------------------------------------------------------

bool DateTimeBase::Parse(const Qo::PureString& text, const Qo::PureString& pattern) {
    // The pattern gives each field's position, and the text is read at the same offsets:
    // "24-03-07" with "YY-MM-DD" gives 2024, 3, 7. A field missing from the pattern, or beyond the
    // end of the text, stays 0 without failing. A field that is not a number returns false before
    // Set is called, leaving the date as it was. Ranges are not checked.
    if (!text.getText() || text.getLength() <= 0)
        return false;

    enum { Year4, Year2, Month, Day, Hour, Minute, Second, Millisecond, FieldCount };
    static const char* const codes[FieldCount] = {"YYYY", "YY", "MM", "DD", "hh", "mm", "ss", "SSS"};
    uint32_t values[FieldCount];
    bool present[FieldCount];
    for (int f = 0; f < FieldCount; ++f) {
        values[f] = 0;
        present[f] = false;
        const Qo::PureString code(codes[f]);
        const int p = pattern.firstIndexOf(code);
        const int n = code.getLength();
        if (p < 0 || text.getLength() < p + n)
            continue;
        Qo::PureString field = text.subString(p, n);
        int skip = 0;
        // Strips leading zeros but keeps the last digit, so "07" is tested as "7" and "00" as "0".
        while (n - skip > 1 && field[skip] == '0')
            ++skip;
        field = field.subString(skip, n - skip);
        if (!field.isU32())
            return false;
        values[f] = field.asU32();
        present[f] = true;
    }

    uint32_t year = values[Year4];
    // "YY" is also found inside "YYYY", but its value counts only when the four-digit year is
    // absent or zero. Two digits pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    if (year == 0) {
        if (!present[Year2])
            year = 1900;
        else
            year = values[Year2] < 50 ? 2000 + values[Year2] : 1900 + values[Year2];
    }
    Set((unsigned short)year, (unsigned char)values[Month], (unsigned char)values[Day],
        (unsigned char)values[Hour], (unsigned char)values[Minute], (unsigned char)values[Second],
        (unsigned short)values[Millisecond]);
    return true;
}

Qo::String DateTimeBase::ToString(unsigned flags) const {
    Qo::String result;
    if (flags & kDate) {
        Qo::String date;
        date.format("%n.%n.%n", Qo::fs32(GetYear(), 4, 2), Qo::fs32(GetMonth(), 2, 2),
                    Qo::fs32(GetDay(), 2, 2));
        result += date;
    }
    if (flags & kTime) {
        // The separator depends on what has been written, so a time without a date has no leading
        // space.
        if (result.getLength() > 0)
            result += ' ';
        Qo::String time;
        time.format("%n:%n:%n", Qo::fs32(GetHour(), 2, 2), Qo::fs32(GetMinute(), 2, 2),
                    Qo::fs32(GetSecond(), 2, 2));
        result += time;
    }
    if (flags & kMilliseconds) {
        Qo::String ms;
        ms.format(".%n", Qo::fs32(GetMilisec(), 3, 2));
        result += ms;
    }
    return result;
}

Qo::BigTime DateTimeBase::ToQoTime() const {
    Qo::DateTime packed;
    // The masks confine each part to its bit field, so an oversized value cannot alter its
    // neighbour. The fraction is left zero here and added after the conversion to seconds.
    packed.word0 = uint32_t(GetSecond() & 0xFF) << 24;
    packed.word1 = uint32_t(GetYear()) << 20 | uint32_t(GetMonth() & 0xF) << 16 |
                   uint32_t(GetDay() & 0x1F) << 11 | uint32_t(GetHour() & 0x1F) << 6 |
                   uint32_t(GetMinute() & 0x3F);
    const int64_t seconds = packed.secondsSinceEpoch();
    const uint32_t fraction = DateTime::MillisecondsToFraction(unsigned(GetMilisec())) & 0xFFFFFF;
    return Qo::BigTime(Saturate(__int128(seconds) * kUnitsPerSecond + fraction));
}

void DateTimeBase::FromQoTime(Qo::BigTime t) {
    Qo::DateTime packed;
    packed.set(t);
    // Anything finer than a millisecond is cut off here.
    Set((unsigned short)packed.getYear(), (unsigned char)packed.getMonth(), (unsigned char)packed.getDay(),
        (unsigned char)packed.getHour(), (unsigned char)packed.getMinute(), (unsigned char)packed.getSecond(),
        (unsigned short)DateTime::FractionToMilliseconds(uint32_t(packed.getFraction())));
}

void DateTimeBase::FromUnixTime(unsigned long long t) {
    const time_t seconds = time_t(t);
    struct tm parts;
    // Yields local time in the machine's time zone, unlike UtcNow. When the conversion fails, the
    // start of 1970 stands in.
    if (!localtime_r(&seconds, &parts)) {
        Set(1970, 1, 1, 0, 0, 0, 0);
        return;
    }
    Set((unsigned short)(parts.tm_year + 1900), (unsigned char)(parts.tm_mon + 1),
        (unsigned char)parts.tm_mday, (unsigned char)parts.tm_hour, (unsigned char)parts.tm_min,
        (unsigned char)parts.tm_sec, 0);
}

DateTime DateTime::UtcNow() {
    Qo::BigTime now;
    now.setToUtcTime();
    DateTime date;
    // Goes through FromQoTime, so the current time has millisecond resolution.
    date.FromQoTime(now);
    return date;
}

} // namespace PlatformLib
