// A game's end from its event to the record in the telemetry service's open buffer: the
// single-game end event triggered through the common metric listener ("GameEndThroughListener")
// against the same "GameEnd" record made directly by its Create ("GameEndDirect", the
// yardstick). The ratio is listener time over yardstick time, both on the thread's CPU clock
// in the same run; "allocs" counts allocations per event (the table-type text of the event and
// the copies of its texts are all the listener's road adds). Full buffers are acknowledged
// outside the timing.

#include "Events/CommonMetricEventListener.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "TelemetryBenchService.h"
#include "support/CountingNew.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace PlatformLib;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Knows the "GameEnd" type; acks the queue when it holds 64 packets.
struct Service : telemetrybench::Service {
    Service() {
        telemetry->RegisterEventType(const_cast<GameServerEventType*>(&GameServerGameEndEvent::GetType()));
    }
    void DrainWhenFull() {
        if (telemetry->GetQueuedPacketCount() >= 64)
            Drain();
    }
};

const int kBatch = 100;

void GameEndThroughListener(benchmark::State& state) {
    Service service;
    cCommonMetricEventListener listener;
    listener.PostSerialize();
    double listenerTime = 0, directTime = 0;
    long long allocations = 0, events = 0;
    for (auto _ : state) {
        qotest::AllocationCounter counter;
        const double t0 = threadSeconds();
        for (int i = 0; i < kBatch; ++i)
            cVudavivSingleGameEndEvent(123456789, 312, 4000, 90000, false, 0).Trigger();
        const double t1 = threadSeconds();
        allocations += counter.allocations();
        events += kBatch;
        state.PauseTiming();
        service.DrainWhenFull();
        state.ResumeTiming();
        const double t2 = threadSeconds();
        for (int i = 0; i < kBatch; ++i)
            GameServerGameEndEvent::Create(-1, 0, -1, 2, 123456789, 90000, 312.0f, 4000.0f, 0, 0,
                                           Qo::PureString(""));
        const double t3 = threadSeconds();
        state.PauseTiming();
        service.DrainWhenFull();
        state.ResumeTiming();
        listenerTime += t1 - t0;
        directTime += t3 - t2;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    state.counters["listener_ns"] = listenerTime * 1e9 / (double(state.iterations()) * kBatch);
    state.counters["direct_ns"] = directTime * 1e9 / (double(state.iterations()) * kBatch);
    state.counters["ratio"] = directTime > 0 ? listenerTime / directTime : 0;
    state.counters["allocs"] = double(allocations) / double(events > 0 ? events : 1);
}
BENCHMARK(GameEndThroughListener);

} // namespace
