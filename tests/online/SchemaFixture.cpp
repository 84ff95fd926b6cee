/*
 * Builds the telemetry schema once per test process and keeps what was registered for the tests to
 * read. A global test environment first forks a child that races the first accessor calls, then
 * runs InitTelemetry into a recording sink and reads every recorded definition's value into the
 * shared startup record. The fork must come first, because a first call can happen only once in a
 * process. Tests then read that record, or replay its pointers into a service of their own.
 */
#include "SchemaFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <type_traits>

namespace onlinetest {

using namespace PlatformLib;

namespace {

// Filled by SetUp and only read afterwards; until then the lists are empty and raceStatus is -1.
SchemaStartup startup;

// Two threads make the first call of an accessor together: true when both got the object.
template <class F> bool race(F accessor) {
    // Each thread writes only its own slot, and the joins come before the reads, so no lock is
    // needed.
    const void* got[2] = {};
    std::thread first([&] { got[0] = &accessor(); });
    std::thread second([&] { got[1] = &accessor(); });
    first.join();
    second.join();
    // The third call checks that a later caller gets the same object too.
    return got[0] != nullptr && got[0] == got[1] && got[0] == &accessor();
}

// In a child process, so that the first calls are still to come; its exit status.
int raceFirstCalls() {
    // Buffered output would otherwise be copied into the child and written a second time when
    // std::exit flushes it.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        qotest::RecordingTelemetrySink sink;
        SetTelemetrySink(&sink);
        bool same = race([]() -> auto& { return GameServerTelemetryStates::StatePlayMark(); });
        // The race stands before "&& same" so that it still runs after an earlier one has failed.
        same = race([]() -> auto& { return GameServerTelemetryParameters::ParameterXVersion(); }) && same;
        same = race([]() -> auto& { return GameServerLogoEventEvent::GetType(); }) && same;
        bool once = sink.registeredStates.size() == 1 && sink.registeredParameters.size() == 1 &&
                    sink.registeredEventTypes.size() == 1;
        // InitTelemetry after them registers the rest and those three not again.
        InitTelemetry();
        // The totals include the three definitions made above; registering the state again, for
        // example, would give 30 instead of 29.
        once = once && sink.registeredStates.size() == 29 && sink.registeredParameters.size() == 62 &&
               sink.registeredEventTypes.size() == 87;
        SetTelemetrySink(nullptr);
        // Ends the child here, so it never returns into the test run.
        std::exit(same && once ? 0 : 1);
    }
    int status = 0;
    // The test for a failed fork comes first, since waitpid with -1 would wait for any child.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // A child killed by a signal gives 128 plus its number, so signal 6 gives 134 and cannot pass
    // for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

template <class Value, class Object> bool read(Object* object, const char* type, StartValue& out) {
    // States and parameters have separate value templates, so the object's base class decides
    // which one to cast to.
    typedef typename std::conditional<std::is_base_of<GameServerStateBase, Object>::value,
                                      GameServerState<Value>, GameServerParameter<Value>>::type Typed;
    Typed* typed = dynamic_cast<Typed*>(object);
    if (!typed)
        return false;
    out.type = type;
    const Value value = typed->Get();
    if constexpr (std::is_same<Value, Qo::String>::value)
        out.text = str(value);
    else if constexpr (std::is_same<Value, float>::value)
        out.real = value;
    else if constexpr (std::is_same<Value, bool>::value)
        out.flag = value;
    else
        out.integer = (long long)value;
    return true;
}

template <class Object> StartValue startValue(Object* object) {
    StartValue v;
    if constexpr (std::is_base_of<GameServerStateBase, Object>::value) {
        if (dynamic_cast<GameServerBoolCollectionState*>(object))
            v.type = "bool_per_index";
        else if (dynamic_cast<GameServerStrCollectionState*>(object))
            v.type = "text_per_index";
        else if (dynamic_cast<GameServerTableStateCollection*>(object))
            v.type = "enum_per_index";
        // Collections have no single value to read. One of another kind leaves here with an empty
        // type.
        if (object->IsCollection())
            return v;
        // Only states are tried as an enum; for parameters this branch is not compiled.
        if (read<ConnectionState>(object, "enum", v))
            return v;
    }
    // The chain stops at the first type that fits; if none does, the type stays empty.
    read<int64_t>(object, "int", v) || read<float>(object, "float", v) || read<bool>(object, "bool", v) ||
        read<Qo::String>(object, "text", v);
    return v;
}

class SchemaEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        startup.raceStatus = raceFirstCalls();
        TelemetrySink* previous = SetTelemetrySink(&startup.sink);
        InitTelemetry();
        // The earlier sink goes back before any test runs, so later registrations do not land in
        // the start-up record.
        SetTelemetrySink(previous);
        for (const auto& r : startup.sink.registeredStates)
            startup.states.push_back(startValue(static_cast<GameServerStateBase*>(r.object)));
        for (const auto& r : startup.sink.registeredParameters)
            startup.parameters.push_back(startValue(static_cast<GameServerParameterBase*>(r.object)));
    }
};

// Runs during static initialisation, before main starts the tests; the framework owns and deletes
// the environment.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SchemaEnvironment);

} // namespace

const SchemaStartup& schemaStartup() {
    return startup;
}

void registerSchema(GameServerTelemetry& service) {
    // Replays the recorded pointers, so it registers nothing if called before SetUp has run.
    for (const auto& r : startup.sink.registeredStates)
        service.RegisterState(static_cast<GameServerStateBase*>(r.object));
    for (const auto& r : startup.sink.registeredParameters)
        service.RegisterParameter(static_cast<GameServerParameterBase*>(r.object));
    for (const auto& r : startup.sink.registeredEventTypes)
        service.RegisterEventType(static_cast<GameServerEventType*>(r.object));
}

std::string goldenPath() {
    return std::string(QO_ONLINE_DATA) + "/telemetry_schema.golden";
}

} // namespace onlinetest
