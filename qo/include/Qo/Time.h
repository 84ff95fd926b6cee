#pragma once

#include <cstdint>

namespace Qo {

// Engine time: seconds with a 24-bit binary fraction (2^24 units per second).
// One value type serves both uptime and calendar time (seconds since 0001-01-01).
class BigTime {
public:
    int64_t value;

    constexpr BigTime() : value(0) {}
    constexpr BigTime(int64_t v) : value(v) {}
    constexpr operator int64_t() const { return value; }

    // Takes the current reading of the monotonic clock as the uptime origin.
    static void initializeUptimeCounter();

    void setToUptime();
    void setToLocalTime();
    void setToUtcTime();

    // Replaces the clock that setToUptime reads (null restores the monotonic clock).
    // Meant for tests that need deterministic uptime readings.
    using UptimeSource = int64_t (*)();
    static void setUptimeSource(UptimeSource source);
    // Replaces the device's UTC clock that setToUtcTime reads (engine time since 0001-01-01;
    // null restores the system clock). One source serves the program and the test servers.
    using UtcSource = int64_t (*)();
    static void setUtcSource(UtcSource source);
};

// Budgets and intervals; a negative budget means no limit.
class SmallTime {
public:
    int32_t value;

    constexpr SmallTime() : value(0) {}
    constexpr SmallTime(int32_t v) : value(v) {}
    constexpr operator int32_t() const { return value; }
};

constexpr int64_t bigTimeUnitsPerSecond = int64_t(1) << 24;

void sleep(BigTime duration);
// The nanosleep request that sleep() makes for a duration.
void splitSleepDuration(BigTime duration, int64_t& seconds, int64_t& nanoseconds);

// Proleptic Gregorian calendar, day 0 = 1 January of year 1.
int daysSinceEpoch(int year, int month, int day);
void toDateFromDaysSinceEpoch(int days, int& year, int& month, int& day);
bool isLeapYear(int year);

// A calendar time packed into two words:
// word0: bits 0-23 fraction, 24-31 second;
// word1: bits 0-5 minute, 6-10 hour, 11-15 day, 16-19 month, 20-31 year.
class DateTime {
public:
    uint32_t word0;
    uint32_t word1;

    constexpr DateTime() : word0(0), word1(0) {}

    void set(BigTime calendarTime);
    int64_t secondsSinceEpoch() const;

    int getFraction() const { return int(word0 & 0xFFFFFF); }
    int getSecond() const { return int(word0 >> 24); }
    int getMinute() const { return int(word1 & 0x3F); }
    int getHour() const { return int((word1 >> 6) & 0x1F); }
    int getDay() const { return int((word1 >> 11) & 0x1F); }
    int getMonth() const { return int((word1 >> 16) & 0xF); }
    int getYear() const { return int(word1 >> 20); }
};

// Frame time from successive uptime readings, clamped to [minimum, maximum].
class DeltaTimeCalculator {
public:
    BigTime previous;
    float minimum;
    float maximum;

    DeltaTimeCalculator() : previous(0), minimum(1.0f / 60.0f), maximum(0.05f) {}

    float calculate();
};

} // namespace Qo
