#pragma once

// What the online suite shares. Before any test, the whole schema is made once, as the
// program does at start-up, with a recording sink installed: so each test sees exactly what
// InitTelemetry registered. A few accessors are first called from two threads at once before
// InitTelemetry, and what each thread got is kept for the tests. A service a test starts
// learns the process-wide definitions through registerSchema.

#include "Events/TelemetrySchema.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "support/RecordingTelemetrySink.h"

#include <string>
#include <vector>

namespace onlinetest {

// A definition's value at start-up, by its value class ("int", "float", "bool", "text", "enum"
// and the collections' "bool_per_index", "text_per_index", "enum_per_index"; empty for none of
// those).
struct StartValue {
    std::string type;
    long long integer = 0;
    float real = 0;
    bool flag = false;
    std::string text;
};

struct SchemaStartup {
    qotest::RecordingTelemetrySink sink;
    // In registration order.
    std::vector<StartValue> states;
    std::vector<StartValue> parameters;
    // The exit status of a child process, forked before InitTelemetry, in which two threads
    // made the first call of a state, a parameter and an event-type accessor at once: 0 when
    // both threads got the same objects, each registered once, and InitTelemetry afterwards
    // registered the whole schema without them again (a race found by a sanitizer changes the
    // status too).
    int raceStatus = -1;
};

// The start-up record (made by the suite's environment before the first test).
const SchemaStartup& schemaStartup();

// Registers every definition InitTelemetry made with a service, in registration order.
void registerSchema(PlatformLib::GameServerTelemetry& service);

inline std::string str(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}

// The golden schema table kept under tests/online/data.
std::string goldenPath();

} // namespace onlinetest
