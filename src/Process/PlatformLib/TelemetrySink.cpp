#include "PlatformLib/TelemetrySink.h"

namespace PlatformLib {

namespace {
TelemetrySink inertSink;
TelemetrySink* installedSink = &inertSink;

int64_t UnsynchronisedTimeStamp() {
    return -1;
}
uint32_t NoUserNumber() {
    return 0;
}
TelemetryTimeStampSource timeStampSource = &UnsynchronisedTimeStamp;
TelemetryUserNumberSource userNumberSource = &NoUserNumber;
} // namespace

TelemetrySink& GetTelemetrySink() {
    return *installedSink;
}

TelemetrySink* SetTelemetrySink(TelemetrySink* sink) {
    TelemetrySink* old = installedSink;
    installedSink = sink ? sink : &inertSink;
    return old;
}

TelemetryTimeStampSource SetTelemetryTimeStampSource(TelemetryTimeStampSource source) {
    TelemetryTimeStampSource old = timeStampSource;
    timeStampSource = source ? source : &UnsynchronisedTimeStamp;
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
