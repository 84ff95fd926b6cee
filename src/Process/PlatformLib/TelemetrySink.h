#pragma once

// The one narrow way the platform library reaches telemetry. The default does nothing; the
// telemetry service installs its own.

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

class GameServerParameterBase;
class GameServerStateBase;
class GameServerEventType;
class GameServerEvent;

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
    // A boolean parameter the server tuned; the default when it has none.
    virtual bool GetBoolParameterValue(const Qo::PureString& name, bool defaultValue) {
        (void)name;
        return defaultValue;
    }
    // A parameter, state or event type that stands alone makes itself known when it is
    // constructed (the sink keeps the pointer; the object outlives it).
    virtual void RegisterParameter(GameServerParameterBase* parameter) { (void)parameter; }
    virtual void RegisterState(GameServerStateBase* state) { (void)state; }
    virtual void RegisterEventType(GameServerEventType* type) { (void)type; }
    // A constructed event hands itself over; the sink writes its record with the type's
    // sequence number when there is room, else drops it.
    virtual void SendEvent(const GameServerEvent& event) { (void)event; }
    // A configuration pass gave the parameter a value (the parameter-changed event).
    virtual void OnParameterChanged(const Qo::PureString& name, GameServerParameterBase* parameter) {
        (void)name, (void)parameter;
    }
};

// The installed sink (never null); SetTelemetrySink(null) restores the inert one. The caller
// keeps ownership. Returns the sink it replaces.
TelemetrySink& GetTelemetrySink();
TelemetrySink* SetTelemetrySink(TelemetrySink* sink);

// Where record time stamps and the per-user number come from. Null restores the default;
// each setter returns the source it replaces. The default time stamp is -1: a clock never
// synchronised with the server (stamps are negated until then). The default user number is
// 0, the number before the server's first set-title-id reply.
typedef int64_t (*TelemetryTimeStampSource)();
typedef uint32_t (*TelemetryUserNumberSource)();
TelemetryTimeStampSource SetTelemetryTimeStampSource(TelemetryTimeStampSource source);
TelemetryUserNumberSource SetTelemetryUserNumberSource(TelemetryUserNumberSource source);
int64_t GetTelemetryTimeStamp();
uint32_t GetTelemetryUserNumber();

} // namespace PlatformLib
