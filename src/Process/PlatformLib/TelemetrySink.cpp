/*
 * Holds the process-wide telemetry hooks: a sink, a time stamp source and a user number source.
 * Each setter swaps one pointer and returns the old one, and the getters go through whatever is
 * installed.
 */
#include "PlatformLib/TelemetrySink.h"

#include "PlatformLib/GameServerTime.h"

namespace PlatformLib {

namespace {
TelemetrySink inertSink;
// Set to a constant address, so it is valid even for constructors that run before main.
TelemetrySink* installedSink = &inertSink;

// Records are stamped with the server's clock, negated until it has synced; -1 before the
// clock exists.
int64_t ServerClockTimeStamp() {
    const GameServerTime* time = GameServerTime::Peek();
    return time ? time->GetTimeStamp(false) : -1;
}
uint32_t NoUserNumber() {
    return 0;
}
TelemetryTimeStampSource timeStampSource = &ServerClockTimeStamp;
TelemetryUserNumberSource userNumberSource = &NoUserNumber;
} // namespace

TelemetrySink& GetTelemetrySink() {
    return *installedSink;
}

// Null is replaced by the inert sink, which lets GetTelemetrySink dereference without a test.
// Passing the returned pointer back restores the former sink.
TelemetrySink* SetTelemetrySink(TelemetrySink* sink) {
    TelemetrySink* old = installedSink;
    installedSink = sink ? sink : &inertSink;
    return old;
}

TelemetryTimeStampSource SetTelemetryTimeStampSource(TelemetryTimeStampSource source) {
    TelemetryTimeStampSource old = timeStampSource;
    timeStampSource = source ? source : &ServerClockTimeStamp;
    return old;
}

TelemetryUserNumberSource SetTelemetryUserNumberSource(TelemetryUserNumberSource source) {
    TelemetryUserNumberSource old = userNumberSource;
    userNumberSource = source ? source : &NoUserNumber;
    return old;
}

int64_t GetTelemetryTimeStamp() {
    return timeStampSource();
}

uint32_t GetTelemetryUserNumber() {
    return userNumberSource();
}

} // namespace PlatformLib
