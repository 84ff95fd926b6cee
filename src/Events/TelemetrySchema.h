#pragma once

// The telemetry schema: the states, server-tuned parameters and event types the game shares
// with the game server, made from the one data file TelemetrySchema.def. Every definition is
// one process-wide object made on the first call of its accessor (a thread-safe one-time
// construction; later calls cost one test of a set flag) and registered then with the
// installed telemetry sink. InitTelemetry makes them all, in the file's order.
//
// Accessors: GameServerTelemetryStates::State<Name>(), GameServerTelemetryParameters::
// Parameter<Name>() and GameServer<Name>Event::GetType(); an event raised from code has a
// static Create taking its values in wire order (texts as views, copied into the record at
// once).

#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerValues.h"

#include "Qo/String.h"

#include <stdint.h>

namespace PlatformLib {

// Declared for the wire and never set here: both report 0.
enum ConnectionState : int32_t { ConnectionState_None = 0 };
enum TableState : int32_t { TableState_None = 0 };

typedef GameServerEnumState<ConnectionState> GameServerConnectionStateState;
typedef GameServerEnumCollectionState<TableState> GameServerTableStateCollection;

// Makes every state, parameter and event type of the schema, in the schema's order.
void InitTelemetry();

namespace TelemetrySchema {
// The pair of integers every state carries (read by nothing).
const int kPairFirst = 0;
const int kPairSecond = 999999;

// The value kinds of an event's Create, in wire order.
struct I {
    typedef int64_t Arg;
};
struct F {
    typedef float Arg;
};
struct B {
    typedef bool Arg;
};
struct T {
    typedef const Qo::PureString& Arg;
};

// How an event type is raised.
struct Create {};
struct ByName {};
struct NotRaised {};

// An event type's class: GetType() registers it on the first call; types raised from code
// get a typed Create.
template <class Self, class Raising, class... Kinds> struct EventClass {
    static const int ValueCount = int(sizeof...(Kinds));
};
template <class Self, class... Kinds> struct EventClass<Self, Create, Kinds...> {
    static const int ValueCount = int(sizeof...(Kinds));
    static void Create(typename Kinds::Arg... values) {
        GameServerEvent event((Self::GetType()), GSEParam(values)...);
    }
};
} // namespace TelemetrySchema

namespace GameServerTelemetryStates {
#define QO_TELEMETRY_STATE(id, Name, group, Class, value)                                                    \
    inline Class& State##Name() {                                                                            \
        static Class state(#Name, id, group, kTelemetryNoDimension, TelemetrySchema::kPairFirst,             \
                           TelemetrySchema::kPairSecond, value);                                             \
        return state;                                                                                        \
    }
#define QO_TELEMETRY_STATE_COLLECTION(id, Name, group, Class)                                                \
    inline Class& State##Name() {                                                                            \
        static Class state(#Name, id, group, kTelemetryNoDimension, TelemetrySchema::kPairFirst,             \
                           TelemetrySchema::kPairSecond);                                                    \
        return state;                                                                                        \
    }
#include "Events/TelemetrySchema.def"
#undef QO_TELEMETRY_STATE
#undef QO_TELEMETRY_STATE_COLLECTION
} // namespace GameServerTelemetryStates

namespace GameServerTelemetryParameters {
#define QO_TELEMETRY_PARAMETER(id, Name, Class, value)                                                       \
    inline Class& Parameter##Name() {                                                                        \
        static Class parameter(#Name, id, kTelemetryNoDimension, value);                                     \
        return parameter;                                                                                    \
    }
#include "Events/TelemetrySchema.def"
#undef QO_TELEMETRY_PARAMETER
} // namespace GameServerTelemetryParameters

#define QO_TELEMETRY_EVENT(id, Name, group, raising, ...)                                                    \
    struct GameServer##Name##Event                                                                           \
        : TelemetrySchema::EventClass<GameServer##Name##Event, TelemetrySchema::raising __VA_OPT__(          \
                                                                   , QO_TELEMETRY_KINDS(__VA_ARGS__))> {     \
        static const GameServerEventType& GetType() {                                                        \
            static const GameServerEventType type(id, #Name, group);                                         \
            return type;                                                                                     \
        }                                                                                                    \
    };
// Each kind letter names its struct in TelemetrySchema.
#define QO_TELEMETRY_KIND(k) TelemetrySchema::k
#define QO_TELEMETRY_KINDS(...)                                                                              \
    QO_TELEMETRY_KINDS_N(__VA_ARGS__, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_N(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, n, ...) QO_TELEMETRY_KINDS_##n
#define QO_TELEMETRY_KINDS_1(a) QO_TELEMETRY_KIND(a)
#define QO_TELEMETRY_KINDS_2(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_1(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_3(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_2(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_4(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_3(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_5(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_4(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_6(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_5(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_7(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_6(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_8(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_7(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_9(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_8(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_10(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_9(__VA_ARGS__)
#define QO_TELEMETRY_KINDS_11(a, ...) QO_TELEMETRY_KIND(a), QO_TELEMETRY_KINDS_10(__VA_ARGS__)
#include "Events/TelemetrySchema.def"
#undef QO_TELEMETRY_EVENT

} // namespace PlatformLib
