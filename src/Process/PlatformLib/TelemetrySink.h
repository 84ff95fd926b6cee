#pragma once

// The one narrow way the platform library reaches telemetry. The default does nothing; the
// telemetry service installs its own.

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

// One parameter of a telemetry event, in the order the event's type lists them.
struct TelemetryEventParameter {
    enum Kind { Text, Float, Int64 };
    Kind kind;
    Qo::PureString text;
    double number;
    int64_t integer;

    static TelemetryEventParameter MakeText(const Qo::PureString& t) { return {Text, t, 0, 0}; }
    static TelemetryEventParameter MakeFloat(double v) { return {Float, Qo::PureString(), v, 0}; }
    static TelemetryEventParameter MakeInt64(int64_t v) { return {Int64, Qo::PureString(), 0, v}; }
};

class TelemetrySink {
public:
    virtual ~TelemetrySink() {}
    // Sets the member of a string-state collection ("SYSID2") to a text, when the collection
    // exists.
    virtual void SetSystemIdMember(const Qo::PureString& state, int member, const Qo::PureString& text) {
        (void)state, (void)member, (void)text;
    }
    // Records an event of the named type with its parameters.
    virtual void CreateEvent(const Qo::PureString& name, const TelemetryEventParameter* parameters,
                             int count) {
        (void)name, (void)parameters, (void)count;
    }
    // A text parameter the server tuned; the default (empty while inert) when it has none.
    virtual Qo::String GetStrParameterValue(const Qo::PureString& name, const Qo::PureString& defaultValue) {
        (void)name;
        return Qo::String(defaultValue);
    }
};

// The installed sink (never null); SetTelemetrySink(null) restores the inert one. The caller
// keeps ownership. Returns the sink it replaces.
TelemetrySink& GetTelemetrySink();
TelemetrySink* SetTelemetrySink(TelemetrySink* sink);

} // namespace PlatformLib
