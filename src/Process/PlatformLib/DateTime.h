#pragma once

// Calendar values of the platform library: a packed date and time of day with text forms,
// and signed durations in microseconds.

#include "Qo/String.h"
#include "Qo/Time.h"

#include <stdint.h>

namespace PlatformLib {

// A signed duration in microseconds.
class DateTimeSpan {
public:
    static const int64_t kMicrosecondsPerSecond = 1000000;

    DateTimeSpan() : m_microseconds(0) {}
    explicit DateTimeSpan(int64_t microseconds) : m_microseconds(microseconds) {}

    static DateTimeSpan FromSeconds(int64_t seconds) {
        return DateTimeSpan(seconds * kMicrosecondsPerSecond);
    }

    int64_t GetMicroseconds() const { return m_microseconds; }
    void SetMicroseconds(int64_t microseconds) { m_microseconds = microseconds; }
    double GetSeconds() const { return double(m_microseconds) / double(kMicrosecondsPerSecond); }

    bool operator==(const DateTimeSpan& other) const { return m_microseconds == other.m_microseconds; }
    bool operator!=(const DateTimeSpan& other) const { return m_microseconds != other.m_microseconds; }

    // Texts such as "2d 12h" or "-90": parts separated by spaces, each a number and a unit
    // word (s, m, h, d, w and their longer forms, any case; no word means seconds). Digits
    // and letters of one part are collected separately, so "1h30m" is 130 of the unknown
    // unit "hm". A part with an unknown unit adds nothing; sums beyond the 64-bit range
    // stop at its ends. Always true.
    bool Parse(const Qo::PureString& text);

    // Nearest integer, halves to even; values beyond the 64-bit range are clamped, NaN is 0.
    static int64_t _Round(double x);

private:
    int64_t m_microseconds;
};

// Dates read and written through field getters and one setter, so the text forms and the
// engine-time conversions work for any packing.
class DateTimeBase {
public:
    virtual ~DateTimeBase() {}

    // Nothing is validated: values wider than their fields spill into the neighbours.
    virtual void Set(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
                     unsigned char minute, unsigned char second, unsigned short milliseconds) = 0;
    virtual int GetYear() const = 0;
    virtual int GetMonth() const = 0;
    virtual int GetDay() const = 0;
    virtual int GetHour() const = 0;
    virtual int GetMinute() const = 0;
    virtual int GetSecond() const = 0;
    virtual int GetMilisec() const = 0;
    // No packing here knows the weekday: always 0.
    virtual int GetDayOfWeek() const { return 0; }

    // Reads the fields at the positions of the codes YYYY, YY, MM, DD, hh, mm, ss and SSS in
    // pattern. A code missing from pattern or beyond the end of text reads as 0. False for
    // an empty text or a field that is not a number; impossible dates are kept as they are.
    // A two-digit year (used when YYYY gives 0) is 2000-2049 for 00-49 and 1950-1999 for
    // 50-99; without one the year is 1900.
    bool Parse(const Qo::PureString& text, const Qo::PureString& pattern);

    // Bits 0-1: "YYYY.MM.DD"; bits 2-4: "hh:mm:ss" (after a space when the date precedes);
    // bit 5: ".SSS" appended.
    Qo::String ToString(unsigned flags) const;

    static const unsigned kDate = 0x3;
    static const unsigned kTime = 0x1C;
    static const unsigned kMilliseconds = 0x20;

    // Seconds since 1 January of year 1 in units of 2^-24 s, with the milliseconds.
    Qo::BigTime ToQoTime() const;
    void FromQoTime(Qo::BigTime t);
    // Seconds since 1970, in the local time zone.
    void FromUnixTime(unsigned long long t);
};

// The engine's packed calendar value (Qo::DateTime) behind the DateTimeBase operations.
// Milliseconds become the 24-bit fraction rounding up and come back truncating, so every
// millisecond value survives the round trip. Microseconds (SetMicroseconds) go in and out
// to the nearest fraction unit, and the arithmetic keeps the whole fraction: a date is
// exact to the microsecond.
class DateTime : public DateTimeBase {
public:
    DateTime() {}
    DateTime(unsigned short year, unsigned char month, unsigned char day, unsigned char hour = 0,
             unsigned char minute = 0, unsigned char second = 0, unsigned short milliseconds = 0) {
        Set(year, month, day, hour, minute, second, milliseconds);
    }

    void Set(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
             unsigned char minute, unsigned char second, unsigned short milliseconds) override;
    // As Set, with the part of the second in microseconds (999,999 at most; more stops there).
    void SetMicroseconds(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
                         unsigned char minute, unsigned char second, uint32_t microseconds);
    int GetYear() const override { return m_value.getYear(); }
    int GetMonth() const override { return m_value.getMonth(); }
    int GetDay() const override { return m_value.getDay(); }
    int GetHour() const override { return m_value.getHour(); }
    int GetMinute() const override { return m_value.getMinute(); }
    int GetSecond() const override { return m_value.getSecond(); }
    int GetMilisec() const override;
    int GetMicrosecond() const;

    // The device's UTC time now, to the millisecond (the defaults of dated fields).
    static DateTime UtcNow();

    const Qo::DateTime& GetPacked() const { return m_value; }
    void SetPacked(const Qo::DateTime& value) { m_value = value; }

    // Engine time with the whole 24-bit fraction (ToQoTime keeps whole milliseconds only).
    Qo::BigTime ToExactQoTime() const;
    void FromExactQoTime(Qo::BigTime t) { m_value.set(t); }

    // Integer arithmetic on engine time: a span becomes fraction units to the nearest, a
    // difference becomes microseconds to the nearest; dates beyond the range of engine time
    // stop at its ends.
    DateTime operator+(const DateTimeSpan& s) const;
    DateTime& operator+=(const DateTimeSpan& s);
    DateTimeSpan operator-(const DateTime& o) const;

    bool operator==(const DateTime& o) const {
        return m_value.word0 == o.m_value.word0 && m_value.word1 == o.m_value.word1;
    }
    bool operator!=(const DateTime& o) const { return !(*this == o); }

    // Milliseconds as the 24-bit fraction, rounded up; the fraction back, truncated.
    static uint32_t MillisecondsToFraction(unsigned milliseconds);
    static int FractionToMilliseconds(uint32_t fraction);
    // Microseconds as the fraction and back, both to the nearest (999,999 at most).
    static uint32_t MicrosecondsToFraction(uint32_t microseconds);
    static int FractionToMicroseconds(uint32_t fraction);

private:
    Qo::DateTime m_value;
};

} // namespace PlatformLib
