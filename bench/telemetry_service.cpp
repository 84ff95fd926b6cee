// The telemetry service's everyday costs. "SendEventTypical" records an event of four
// parameters (two integers, a float and a table name) into the open buffer, closing full
// buffers into packets as it goes; the queue is emptied by acks outside the timing whenever
// it holds 64 packets. "IdleWorkTick" is one work tick of a service with nothing to send
// and no connection. Both count "allocs" per call: the everyday path allocates nothing
// (a new ring page once every few packets is all).

#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/Process.h"
#include "TelemetryBenchService.h"
#include "support/CountingNew.h"

#include <benchmark/benchmark.h>

namespace {

using namespace PlatformLib;

using telemetrybench::Service;

void SendEventTypical(benchmark::State& state) {
    Service service;
    GameServerEventType type(120, Qo::PureString("BenchGameEnd"), Qo::PureString("Bench"));
    const int64_t table = 7, score = 123456789;
    const float seconds = 312.5f;
    const Qo::PureString name("Harbour Lights");
    long long allocations = 0, events = 0;
    qotest::AllocationCounter counter;
    for (auto _ : state) {
        GameServerEvent event(type, GSEParam(table), GSEParam(score), GSEParam(seconds), GSEParam(name));
        ++events;
        if (service.telemetry->GetQueuedPacketCount() >= 64) {
            state.PauseTiming();
            allocations += counter.allocations();
            service.Drain();
            counter.reset();
            state.ResumeTiming();
        }
    }
    allocations += counter.allocations();
    state.counters["allocs"] = double(allocations) / double(events > 0 ? events : 1);
}
BENCHMARK(SendEventTypical);

void IdleWorkTick(benchmark::State& state) {
    Service service;
    long long ticks = 0;
    qotest::AllocationCounter counter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.telemetry->OnWork(1.0 / 60.0));
        ++ticks;
    }
    state.counters["allocs"] = double(counter.allocations()) / double(ticks > 0 ? ticks : 1);
}
BENCHMARK(IdleWorkTick);

} // namespace
