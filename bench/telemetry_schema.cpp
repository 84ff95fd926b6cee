// A telemetry accessor after its first call, against a yardstick of reading an object through
// a pointer kept in a global: the accessor should cost one test of a set flag beside that.
// Each batch calls a state, a parameter and an event-type accessor; the ratio is accessor time
// over yardstick time, both on the thread's CPU clock in the same run.

#include <benchmark/benchmark.h>

#include "Events/TelemetrySchema.h"

#include <ctime>

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const void* volatile keptState = nullptr;
const void* volatile keptParameter = nullptr;
const void* volatile keptType = nullptr;

const int kBatch = 1000;

void AccessorAfterFirstCall(benchmark::State& state) {
    using namespace PlatformLib;
    keptState = &GameServerTelemetryStates::StateVolume();
    keptParameter = &GameServerTelemetryParameters::ParameterPorszivoFactor();
    keptType = &GameServerGameEndEvent::GetType();
    double accessorTime = 0, yardstickTime = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(&GameServerTelemetryStates::StateVolume());
            benchmark::DoNotOptimize(&GameServerTelemetryParameters::ParameterPorszivoFactor());
            benchmark::DoNotOptimize(&GameServerGameEndEvent::GetType());
        }
        const double t1 = threadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(keptState);
            benchmark::DoNotOptimize(keptParameter);
            benchmark::DoNotOptimize(keptType);
        }
        const double t2 = threadSeconds();
        accessorTime += t1 - t0;
        yardstickTime += t2 - t1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch * 3);
    state.counters["accessor_ns"] = accessorTime * 1e9 / (double(state.iterations()) * kBatch * 3);
    state.counters["ratio"] = yardstickTime > 0 ? accessorTime / yardstickTime : 0;
}
BENCHMARK(AccessorAfterFirstCall);

} // namespace
