/*
 * Expands the schema's definition list into a run of accessor calls, so that the states,
 * parameters and event types exist from start-up instead of from their first use. The list's order
 * becomes the construction order. A repeated call constructs nothing new.
 */
#include "Events/TelemetrySchema.h"

#include "PlatformLib/GameServerTelemetry.h"

namespace PlatformLib {

namespace {
// Runs after each definition, so the flag is already true after the first one and does not show
// that the list is complete.
void MarkInitialized() {
    GameServerTelemetryInitChecker::Get()->m_Initialized = true;
}
} // namespace

void InitTelemetry() {
    GameServerTelemetryInitChecker::Get();
#define QO_TELEMETRY_STATE(id, Name, group, Class, value)                                                    \
    GameServerTelemetryStates::State##Name();                                                                \
    MarkInitialized();
// The 0 just fills the value slot, which the expansion above ignores.
#define QO_TELEMETRY_STATE_COLLECTION(id, Name, group, Class) QO_TELEMETRY_STATE(id, Name, group, Class, 0)
#define QO_TELEMETRY_PARAMETER(id, Name, Class, value)                                                       \
    GameServerTelemetryParameters::Parameter##Name();                                                        \
    MarkInitialized();
#define QO_TELEMETRY_EVENT(id, Name, group, raising, ...)                                                    \
    GameServer##Name##Event::GetType();                                                                      \
    MarkInitialized();
#include "Events/TelemetrySchema.def"
#undef QO_TELEMETRY_STATE
#undef QO_TELEMETRY_STATE_COLLECTION
#undef QO_TELEMETRY_PARAMETER
#undef QO_TELEMETRY_EVENT
}

} // namespace PlatformLib
