#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <limits>
#include <string>

#include "PlatformLib/DateTime.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace date_time_test {

using PlatformLib::DateTime;
using PlatformLib::DateTimeBase;
using PlatformLib::DateTimeSpan;

namespace {

std::string Str(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

struct Fields {
    int year, month, day, hour, minute, second, ms;
};

Fields FieldsOf(const DateTime& d) {
    return {d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond(), d.GetMilisec()};
}

void ExpectFields(const DateTime& d, Fields f) {
    Fields got = FieldsOf(d);
    EXPECT_EQ(got.year, f.year);
    EXPECT_EQ(got.month, f.month);
    EXPECT_EQ(got.day, f.day);
    EXPECT_EQ(got.hour, f.hour);
    EXPECT_EQ(got.minute, f.minute);
    EXPECT_EQ(got.second, f.second);
    EXPECT_EQ(got.ms, f.ms);
}

const int64_t kSecond = 1000000;

} // namespace

TEST(DateTimeParse, ReadsFieldsAtThePositionsOfTheirCodes) {
    struct Case {
        const char* text;
        const char* pattern;
        Fields expected;
    };
    const Case cases[] = {
        {"2014.03.07 09:05:02", "YYYY.MM.DD hh:mm:ss", {2014, 3, 7, 9, 5, 2, 0}},
        {"2014.03.07 09:05:02.045", "YYYY.MM.DD hh:mm:ss.SSS", {2014, 3, 7, 9, 5, 2, 45}},
        // Fields beyond the end of the text read as 0.
        {"2014", "YYYY.MM.DD", {2014, 0, 0, 0, 0, 0, 0}},
        // Leading zeros are dropped before the number is read ("08" is not octal here).
        {"2014.08.09", "YYYY.MM.DD", {2014, 8, 9, 0, 0, 0, 0}},
        {"0000.00.00", "YYYY.MM.DD", {2000, 0, 0, 0, 0, 0, 0}},
        // Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999.
        {"07/03/15", "DD/MM/YY", {2015, 3, 7, 0, 0, 0, 0}},
        {"07/03/60", "DD/MM/YY", {1960, 3, 7, 0, 0, 0, 0}},
        {"07/03/49", "DD/MM/YY", {2049, 3, 7, 0, 0, 0, 0}},
        {"07/03/50", "DD/MM/YY", {1950, 3, 7, 0, 0, 0, 0}},
        // Without any year code the year is 1900.
        {"07/03", "DD/MM", {1900, 3, 7, 0, 0, 0, 0}},
        // Impossible dates are kept as given.
        {"2014.13.31", "YYYY.MM.DD", {2014, 13, 31, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        DateTime d;
        ASSERT_TRUE(d.Parse(c.text, c.pattern));
        ExpectFields(d, c.expected);
    }
}

TEST(DateTimeParse, FailsOnEmptyTextAndNonNumbers) {
    DateTime d(1999, 1, 1);
    EXPECT_FALSE(d.Parse("", "YYYY.MM.DD"));
    EXPECT_FALSE(d.Parse(Qo::PureString(), "YYYY.MM.DD"));
    EXPECT_FALSE(d.Parse("2014.xx.07", "YYYY.MM.DD"));
    EXPECT_FALSE(d.Parse("20a4.03.07", "YYYY.MM.DD"));
    // A failed parse leaves the date alone.
    ExpectFields(d, {1999, 1, 1, 0, 0, 0, 0});
}

TEST(DateTimeText, FlagsChooseDateTimeAndMilliseconds) {
    DateTime d(2014, 3, 7, 9, 5, 2, 45);
    EXPECT_EQ(Str(d.ToString(0x31)), "2014.03.07 09:05:02.045");
    EXPECT_EQ(Str(d.ToString(0x3)), "2014.03.07");
    EXPECT_EQ(Str(d.ToString(0x4)), "09:05:02");
    EXPECT_EQ(Str(d.ToString(0x20)), ".045");
    EXPECT_EQ(Str(d.ToString(0)), "");

    DateTime parsed;
    ASSERT_TRUE(parsed.Parse("2014.03.07 09:05:02", "YYYY.MM.DD hh:mm:ss"));
    EXPECT_EQ(Str(parsed.ToString(0x31)), "2014.03.07 09:05:02.000");
}

TEST(DateTimeMilliseconds, EveryValueSurvivesSetAndEngineTime) {
    for (int ms : {0, 1, 45, 125, 500, 998, 999}) {
        SCOPED_TRACE(ms);
        DateTime d(2014, 3, 7, 9, 5, 2, (unsigned short)ms);
        EXPECT_EQ(d.GetMilisec(), ms);
        DateTime back;
        back.FromQoTime(d.ToQoTime());
        ExpectFields(back, {2014, 3, 7, 9, 5, 2, ms});
    }
}

TEST(DateTimeEngineTime, CountsSecondsSinceYearOneInFixedPoint) {
    // 2001-01-01 is day 730,485 after 0001-01-01.
    DateTime d(2001, 1, 1, 0, 0, 1, 500);
    EXPECT_EQ(int64_t(d.ToQoTime()), (730485LL * 86400 + 1) * (1LL << 24) + (1LL << 23));
    EXPECT_EQ(d.GetDayOfWeek(), 0);
}

TEST(DateTimeArithmetic, AddingSpansAndDifferencesAreExact) {
    const DateTime start(2014, 3, 7, 9, 5, 2, 45);
    // 365 days and one second: not representable in single precision seconds.
    const DateTime later = start + DateTimeSpan(31536001LL * kSecond);
    ExpectFields(later, {2015, 3, 7, 9, 5, 3, 45});
    EXPECT_EQ((later - start).GetMicroseconds(), 31536001LL * kSecond);

    DateTime moved = start;
    moved += DateTimeSpan(-86400LL * kSecond);
    ExpectFields(moved, {2014, 3, 6, 9, 5, 2, 45});

    const DateTime other(2014, 3, 7, 9, 5, 3, 500);
    EXPECT_EQ((other - start).GetMicroseconds(), 1455000);
    EXPECT_EQ((start - other).GetMicroseconds(), -1455000);

    // The arithmetic keeps the whole fraction: every microsecond comes back exactly.
    for (int64_t us : {1LL, -1LL, 999LL, 1000LL, -7000LL, 999000LL, 123456789LL, -98765432001LL}) {
        SCOPED_TRACE(us);
        EXPECT_EQ(((start + DateTimeSpan(us)) - start).GetMicroseconds(), us);
    }
    // The millisecond getter truncates what lies between.
    ExpectFields(start + DateTimeSpan(999), {2014, 3, 7, 9, 5, 2, 45});
    ExpectFields(start + DateTimeSpan(-1), {2014, 3, 7, 9, 5, 2, 44});
}

TEST(DateTimeArithmetic, MicrosecondsSurviveTheFractionAndCarryAcrossSeconds) {
    DateTime d;
    for (uint32_t us : {0u, 1u, 65535u, 500000u, 999999u}) {
        SCOPED_TRACE(us);
        d.SetMicroseconds(2026, 12, 31, 23, 59, 59, us);
        EXPECT_EQ(d.GetMicrosecond(), int(us));
        EXPECT_EQ(d.GetMilisec(), int(us / 1000));
        ExpectFields(d, {2026, 12, 31, 23, 59, 59, int(us / 1000)});
    }
    // Beyond a second it stops at the last microsecond instead of spilling into the seconds.
    d.SetMicroseconds(2026, 12, 31, 23, 59, 59, 1500000);
    EXPECT_EQ(d.GetMicrosecond(), 999999);
    EXPECT_EQ(d.GetSecond(), 59);
    // One microsecond more is the next year.
    d = d + DateTimeSpan(1);
    ExpectFields(d, {2027, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(d.GetMicrosecond(), 0);
    // Exact engine time keeps what ToQoTime's milliseconds drop.
    DateTime e;
    e.SetMicroseconds(2001, 1, 1, 0, 0, 1, 250);
    EXPECT_EQ(int64_t(e.ToExactQoTime()) - int64_t(e.ToQoTime()),
              int64_t(DateTime::MicrosecondsToFraction(250)));
    DateTime f;
    f.FromExactQoTime(e.ToExactQoTime());
    EXPECT_EQ(f, e);
}

TEST(DateTimeUnix, BreaksDownInTheLocalZone) {
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    DateTime d;
    d.FromUnixTime(0);
    ExpectFields(d, {1970, 1, 1, 0, 0, 0, 0});
    d.FromUnixTime(1394183102ULL);
    ExpectFields(d, {2014, 3, 7, 9, 5, 2, 0});
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DateTimeSpanParse, FollowsThePartGrammar) {
    struct Case {
        const char* text;
        int64_t seconds;
    };
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"90", 90},
        {"-90", -90},
        {"  -1w", -604800},
        {"3 MIN", 3}, // "3" is seconds; "MIN" has no number
        {"5min 5min", 600},
        {"2d 12h", 216000},
        {"1 h", 1},     // the number and the word fall into different parts
        {"1h30m", 0},   // 130 of the unknown unit "hm"
        {"2 Weeks", 2}, // "Weeks" is no unit: it adds nothing
        {"2week", 1209600},
        {"4 SECOND 3Hour", 4 + 3 * 3600},
        {"1sss", 0},
        {"1averyveryverylongunit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTimeSpan s(12345);
        EXPECT_TRUE(s.Parse(c.text));
        EXPECT_EQ(s.GetMicroseconds(), c.seconds * kSecond);
    }
}

TEST(DateTimeSpanParse, HugeNumbersSaturateInsteadOfOverflowing) {
    DateTimeSpan s;
    EXPECT_TRUE(s.Parse("99999999999999999999w 99999999999999w 999999999w"));
    EXPECT_EQ(s.GetMicroseconds(), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(s.Parse("-99999999999999999999w 99999999999999w"));
    EXPECT_EQ(s.GetMicroseconds(), std::numeric_limits<int64_t>::min());
    // The largest number of a part is the largest signed 32-bit value.
    EXPECT_TRUE(s.Parse("99999999999"));
    EXPECT_EQ(s.GetMicroseconds(), 2147483647LL * kSecond);
}

TEST(DateTimeSpanRound, HalvesGoToEven) {
    EXPECT_EQ(DateTimeSpan::_Round(0.5), 0);
    EXPECT_EQ(DateTimeSpan::_Round(1.5), 2);
    EXPECT_EQ(DateTimeSpan::_Round(2.5), 2);
    EXPECT_EQ(DateTimeSpan::_Round(-0.5), 0);
    EXPECT_EQ(DateTimeSpan::_Round(-1.5), -2);
    EXPECT_EQ(DateTimeSpan::_Round(2.4999), 2);
    EXPECT_EQ(DateTimeSpan::_Round(-2.6), -3);
    EXPECT_EQ(DateTimeSpan::_Round(std::nan("")), 0);
    EXPECT_EQ(DateTimeSpan::_Round(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(DateTimeSpan::_Round(-1e30), std::numeric_limits<int64_t>::min());
}

} // namespace date_time_test
