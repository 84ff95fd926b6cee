/*
 * Reads system clocks into a fixed-point time with 24 fractional bits, and converts between day
 * counts and Gregorian dates. Calendar times count from 1 January of year 1, while uptime counts
 * from the moment stored by initializeUptimeCounter. Installed source functions replace the uptime
 * and UTC clocks, but local time still reads the system clock. DateTime packs the split fields
 * into two words and relies on the same day arithmetic in both directions.
 */
#include "Qo/Time.h"

#include <cerrno>
#include <sys/time.h>
#include <time.h>

namespace Qo {

namespace {

// Written once by initializeUptimeCounter before other threads exist.
int64_t uptimeStartSeconds = 0;
int64_t uptimeStartMicroseconds = 0;
BigTime::UptimeSource uptimeSource = nullptr;
BigTime::UtcSource utcSource = nullptr;

void readMonotonic(int64_t& seconds, int64_t& microseconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    seconds = now.tv_sec;
    microseconds = now.tv_nsec / 1000;
}

const int cumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// C++ division truncates towards zero; this rounds down, so second -1 falls on day -1 rather than
// day 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

void setToCalendarTime(BigTime& time, bool local) {
    timeval now;
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    tm parts;
    if (local)
        localtime_r(&seconds, &parts);
    else
        gmtime_r(&seconds, &parts);
    int64_t days = daysSinceEpoch(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    int64_t whole = days * 86400 + parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
    // 1125899907 / 2^26 is about 16.777216, the number of 2^-24 s units in a microsecond: 500000
    // gives 8388608, exactly half a second.
    time.value = whole * bigTimeUnitsPerSecond + ((int64_t(now.tv_usec) * 1125899907) >> 26);
}

} // namespace

void BigTime::initializeUptimeCounter() {
    readMonotonic(uptimeStartSeconds, uptimeStartMicroseconds);
}

void BigTime::setUptimeSource(UptimeSource source) {
    uptimeSource = source;
}

void BigTime::setUtcSource(UtcSource source) {
    utcSource = source;
}

void BigTime::setToUptime() {
    if (uptimeSource) {
        value = uptimeSource();
        return;
    }
    int64_t seconds, microseconds;
    readMonotonic(seconds, microseconds);
    // The microsecond difference may be negative and then borrows from the seconds. From 5.9 s to
    // 6.1 s it is one second minus 800000 microseconds: 16777216 - 13421773 = 3355443 units, or
    // 0.2 s.
    value = (seconds - uptimeStartSeconds) * bigTimeUnitsPerSecond +
            (((microseconds - uptimeStartMicroseconds) * 17592186) >> 20);
}

void BigTime::setToLocalTime() {
    setToCalendarTime(*this, true);
}

void BigTime::setToUtcTime() {
    if (utcSource) {
        value = utcSource();
        return;
    }
    setToCalendarTime(*this, false);
}

void splitSleepDuration(BigTime duration, int64_t& seconds, int64_t& nanoseconds) {
    seconds = duration.value >> 24;
    // The fraction stays below a full second, as tv_nsec requires: 1.5 s is 25165824 units and
    // splits into 1 and 500000000.
    nanoseconds = ((duration.value & 0xFFFFFF) * 1000000000) >> 24;
}

void sleep(BigTime duration) {
    int64_t seconds, nanoseconds;
    splitSleepDuration(duration, seconds, nanoseconds);
    timespec request;
    request.tv_sec = time_t(seconds);
    request.tv_nsec = long(nanoseconds);
    timespec remaining;
    // Only an interruption by a signal resumes the wait, with the time left; any other error ends
    // it.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysSinceEpoch(int year, int month, int day) {
    // Months outside 1-12 roll into neighbouring years rather than indexing past the tables.
    int64_t y = year;
    int64_t m = int64_t(month) - 1;
    // Month 13 becomes January of the next year, and month 0 becomes December of the year before.
    y += floorDiv(m, 12);
    m -= floorDiv(m, 12) * 12;
    int64_t y1 = y - 1;
    int64_t days = y1 * 365 + floorDiv(y1, 4) - floorDiv(y1, 100) + floorDiv(y1, 400) + cumulativeDays[m] +
                   int64_t(day) - 1;
    if (m >= 2 && isLeapYear(int(y)))
        ++days;
    return int(days);
}

// Inverse of daysSinceEpoch. Day 146096 first gives n100 = 4, capped to 3, then n4 = 24 and n1 =
// 4, capped to 3, which yields 31 December 400 instead of a date in year 401.
void toDateFromDaysSinceEpoch(int days, int& year, int& month, int& day) {
    int64_t d = days;
    int64_t n400 = floorDiv(d, 146097);
    d -= n400 * 146097;
    int64_t n100 = d / 36524;
    if (n100 > 3)
        n100 = 3; // the last day of a 400-year cycle
    d -= n100 * 36524;
    int64_t n4 = d / 1461;
    d -= n4 * 1461;
    int64_t n1 = d / 365;
    if (n1 > 3)
        n1 = 3; // the last day of a leap year
    d -= n1 * 365;
    year = int(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
    bool leap = isLeapYear(year);
    int m = 0;
    for (; m < 11; ++m) {
        int length = monthLengths[m] + ((m == 1 && leap) ? 1 : 0);
        if (d < length)
            break;
        d -= length;
    }
    month = m + 1;
    day = int(d) + 1;
}

void DateTime::set(BigTime calendarTime) {
    int64_t s = calendarTime.value >> 24;
    int64_t days = floorDiv(s, 86400);
    int64_t r = s - days * 86400;
    int year, month, day;
    toDateFromDaysSinceEpoch(int(days), year, month, day);
    word0 = uint32_t(r % 60) << 24 | uint32_t(calendarTime.value & 0xFFFFFF);
    // Minute takes bits 0-5, hour 6-10, day 11-15, month 16-19 and year the top 12 bits, so years
    // 0 to 4095 fit.
    word1 = uint32_t((r % 3600) / 60) | uint32_t(r / 3600) << 6 | uint32_t(day) << 11 |
            uint32_t(month) << 16 | uint32_t(year) << 20;
}

int64_t DateTime::secondsSinceEpoch() const {
    return int64_t(daysSinceEpoch(getYear(), getMonth(), getDay())) * 86400 + getHour() * 3600 +
           getMinute() * 60 + getSecond();
}

float DeltaTimeCalculator::calculate() {
    BigTime now;
    now.setToUptime();
    float dt = float(now.value - previous.value) * (1.0f / 16777216.0f);
    // Advances even when the result is clamped, so time above the maximum is dropped, not carried
    // into the next call.
    previous = now;
    if (dt < minimum)
        dt = minimum;
    if (dt > maximum)
        dt = maximum;
    return dt;
}

} // namespace Qo
