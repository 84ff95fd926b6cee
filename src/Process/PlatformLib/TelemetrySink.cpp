#include "PlatformLib/TelemetrySink.h"

namespace PlatformLib {

namespace {
TelemetrySink inertSink;
TelemetrySink* installedSink = &inertSink;
} // namespace

TelemetrySink& GetTelemetrySink() {
    return *installedSink;
}

TelemetrySink* SetTelemetrySink(TelemetrySink* sink) {
    TelemetrySink* old = installedSink;
    installedSink = sink ? sink : &inertSink;
    return old;
}

} // namespace PlatformLib
