/*
 * Checks calendar arithmetic, the packed date and time, the clocks and sleeping. Times are 64-bit
 * counts of 1/16777216 second, so a shift by 24 bits gives whole seconds, and calendar times count
 * from 1 January of year 1. The UTC and uptime clocks can be replaced by a function; that setting
 * outlives a single test, so a test that installs a source also clears it with nullptr.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Qo/Time.h"

namespace {

TEST(Calendar, DayNumbersAndBack) {
    // Day 0 is 1 January of year 1. The rows sit on both sides of the leap rules: year 4 ends on 3
    // * 365 + 366 - 1 = 1460, year 100 is not a leap year and ends on 36500 + 24 - 1 = 36523, and
    // year 400 is one and ends on 146096.
    struct Case {
        int year, month, day, days;
    } cases[] = {
        {1, 1, 1, 0},         {1, 1, 2, 1},          {1, 12, 31, 364},       {2, 1, 1, 365},
        {1970, 1, 1, 719162}, {2000, 2, 29, 730178}, {2000, 3, 1, 730179},   {1900, 2, 28, 693653},
        {1900, 3, 1, 693654}, {400, 12, 31, 146096}, {401, 1, 1, 146097},    {100, 12, 31, 36523},
        {101, 1, 1, 36524},   {4, 12, 31, 1460},     {2024, 12, 31, 739250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qo::daysSinceEpoch(c.year, c.month, c.day), c.days)
            << c.year << "-" << c.month << "-" << c.day;
        int y = 0, m = 0, d = 0;
        Qo::toDateFromDaysSinceEpoch(c.days, y, m, d);
        EXPECT_EQ(y, c.year) << c.days;
        EXPECT_EQ(m, c.month) << c.days;
        EXPECT_EQ(d, c.day) << c.days;
    }
}

TEST(Calendar, EveryDayOfFourCenturiesRoundTrips) {
    int y = 0, m = 0, d = 0;
    // The day before the first one tested, so that the first step already passes as a change of
    // year.
    int previousYear = 1600, previousMonth = 12, previousDay = 31;
    for (int days = Qo::daysSinceEpoch(1601, 1, 1); days < Qo::daysSinceEpoch(2001, 1, 1); ++days) {
        Qo::toDateFromDaysSinceEpoch(days, y, m, d);
        ASSERT_EQ(Qo::daysSinceEpoch(y, m, d), days);
        bool nextDay = (y == previousYear && m == previousMonth && d == previousDay + 1);
        bool nextMonth = (y == previousYear && m == previousMonth + 1 && d == 1);
        bool nextYear = (y == previousYear + 1 && m == 1 && d == 1);
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << y << "-" << m << "-" << d;
        previousYear = y;
        previousMonth = m;
        previousDay = d;
    }
}

TEST(Calendar, LeapRules) {
    EXPECT_TRUE(Qo::isLeapYear(2000));
    EXPECT_FALSE(Qo::isLeapYear(1900));
    EXPECT_TRUE(Qo::isLeapYear(2024));
    EXPECT_FALSE(Qo::isLeapYear(2023));
    // 1 March 1900 follows 28 February: there is no 29th.
    EXPECT_EQ(Qo::daysSinceEpoch(1900, 3, 1) - Qo::daysSinceEpoch(1900, 2, 28), 1);
    EXPECT_EQ(Qo::daysSinceEpoch(2000, 3, 1) - Qo::daysSinceEpoch(2000, 2, 28), 2);
}

TEST(Calendar, MonthsOutsideTheYearRollOverInsteadOfReadingPastTheTable) {
    EXPECT_EQ(Qo::daysSinceEpoch(2000, 13, 1), Qo::daysSinceEpoch(2001, 1, 1));
    EXPECT_EQ(Qo::daysSinceEpoch(2000, 0, 1), Qo::daysSinceEpoch(1999, 12, 1));
}

TEST(DateTime, PacksOneDayAndAHalfSecond) {
    Qo::DateTime dt;
    // One day of 86400 seconds plus 8388608 = 2^23 units, half of the 2^24 in a second. Day number
    // 1 is 2 January of year 1.
    dt.set(Qo::BigTime(86400LL * 16777216 + 8388608));
    EXPECT_EQ(dt.getYear(), 1);
    EXPECT_EQ(dt.getMonth(), 1);
    EXPECT_EQ(dt.getDay(), 2);
    EXPECT_EQ(dt.getHour(), 0);
    EXPECT_EQ(dt.getMinute(), 0);
    EXPECT_EQ(dt.getSecond(), 0);
    EXPECT_EQ(dt.getFraction(), 1 << 23);
    EXPECT_EQ(dt.secondsSinceEpoch(), 86400);
    EXPECT_EQ(dt.word0, 1u << 23);
    // The day starts at bit 11; month and year, both 1 here, start at bits 16 and 20.
    EXPECT_EQ(dt.word1, (2u << 11) | (1u << 16) | (1u << 20));
}

TEST(DateTime, FieldsOfACalendarTime) {
    // The cast has to come before the multiplication: about 739000 days * 86400 is some 6.4e10 and
    // would overflow an int.
    int64_t seconds = int64_t(Qo::daysSinceEpoch(2026, 12, 14)) * 86400 + 8 * 3600 + 52 * 60 + 22;
    Qo::DateTime dt;
    dt.set(Qo::BigTime(seconds * 16777216 + 5));
    EXPECT_EQ(dt.getYear(), 2026);
    EXPECT_EQ(dt.getMonth(), 12);
    EXPECT_EQ(dt.getDay(), 14);
    EXPECT_EQ(dt.getHour(), 8);
    EXPECT_EQ(dt.getMinute(), 52);
    EXPECT_EQ(dt.getSecond(), 22);
    EXPECT_EQ(dt.getFraction(), 5);
    EXPECT_EQ(dt.secondsSinceEpoch(), seconds);
}

TEST(Clock, UtcTimeIsTheUnixTimeShiftedToYearOne) {
    Qo::BigTime utc;
    utc.setToUtcTime();
    int64_t unixSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // 719162 is the day number of 1 January 1970, as in the calendar table above.
    int64_t expected = int64_t(719162) * 86400 + unixSeconds;
    // The two clocks are read one after the other, so a second may turn over in between; hence the
    // tolerance.
    EXPECT_NEAR(double(utc.value >> 24), double(expected), 2.0);
}

// The source is a function without arguments, so the time it reports has to live outside it.
int64_t injectedUtc = 0;
int64_t readInjectedUtc() {
    return injectedUtc;
}

TEST(Clock, UtcSourceReplacesTheSystemClockUntilCleared) {
    // 3661 seconds is 01:01:01. The odd 12345 units show that the value comes through without
    // rounding to seconds.
    injectedUtc = (int64_t(739000) * 86400 + 3661) * 16777216 + 12345;
    Qo::BigTime::setUtcSource(&readInjectedUtc);
    Qo::BigTime utc;
    utc.setToUtcTime();
    EXPECT_EQ(utc.value, injectedUtc);
    // The uptime and the local clock keep their own sources.
    Qo::BigTime local;
    local.setToLocalTime();
    EXPECT_NE(local.value, injectedUtc);
    Qo::BigTime::setUtcSource(nullptr);
    utc.setToUtcTime();
    int64_t unixSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_NEAR(double(utc.value >> 24), double(int64_t(719162) * 86400 + unixSeconds), 2.0);
}

TEST(Clock, UptimeNeverGoesBackwards) {
    Qo::BigTime::initializeUptimeCounter();
    Qo::BigTime previous;
    previous.setToUptime();
    EXPECT_GE(previous.value, 0);
    for (int i = 0; i < 10000; ++i) {
        Qo::BigTime now;
        now.setToUptime();
        // Equal readings are allowed, since two calls can fall within one tick of the clock.
        ASSERT_GE(now.value, previous.value);
        previous = now;
    }
}

int64_t injectedUptime = 0;
int64_t readInjectedUptime() {
    return injectedUptime;
}

// GoogleTest runs TearDown even after a failed ASSERT, so the injected clock cannot leak into
// later tests.
class InjectedUptime : public ::testing::Test {
protected:
    void SetUp() override { Qo::BigTime::setUptimeSource(readInjectedUptime); }
    void TearDown() override { Qo::BigTime::setUptimeSource(nullptr); }
};

TEST_F(InjectedUptime, DeltaTimeIsClampedToMinimumAndMaximum) {
    const int64_t second = 16777216;
    Qo::DeltaTimeCalculator calculator;
    EXPECT_FLOAT_EQ(calculator.minimum, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(calculator.maximum, 0.05f);
    // Lowered from 1/60 so that the 1 ms step below must return the changed field and not the
    // default.
    calculator.minimum = 0.01f;

    injectedUptime = 100 * second; // first call measures from uptime 0
    EXPECT_EQ(calculator.calculate(), 0.05f);
    injectedUptime += second / 1000; // 1 ms
    EXPECT_EQ(calculator.calculate(), 0.01f);
    injectedUptime += second; // 1 s
    EXPECT_EQ(calculator.calculate(), 0.05f);
    // 16777216 / 50 is cut to 335544 units, slightly less than 0.02 s, so the result is compared
    // with a tolerance.
    injectedUptime += second / 50; // 20 ms passes through
    EXPECT_NEAR(calculator.calculate(), 0.02f, 1e-6f);
}

TEST(Sleep, SplitsIntoSecondsAndNanoseconds) {
    struct Case {
        int64_t duration, seconds, nanoseconds;
    } cases[] = {
        {(1 << 24) + (1 << 23), 1, 500000000},
        {0x2000000, 2, 0},
        {1, 0, 59},
        {(1 << 24) - 1, 0, 999999940},
    };
    for (const Case& c : cases) {
        // Starting at -1 exposes an output that was not written, which a 0 would hide.
        int64_t s = -1, ns = -1;
        Qo::splitSleepDuration(Qo::BigTime(c.duration), s, ns);
        EXPECT_EQ(s, c.seconds) << c.duration;
        EXPECT_EQ(ns, c.nanoseconds) << c.duration;
    }
}

TEST(Sleep, LastsAtLeastItsDuration) {
    auto start = std::chrono::steady_clock::now();
    Qo::sleep(Qo::BigTime(16777216 / 50)); // 20 ms
    auto elapsed = std::chrono::steady_clock::now() - start;
    // 335544 units are 19.99998 ms, which the cast cuts to 19999 microseconds; a limit of 20000
    // could fail a correct sleep.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 19999);
}

} // namespace
