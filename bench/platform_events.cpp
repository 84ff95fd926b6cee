/*
 * Measures one event trigger that reaches eight registered handlers, each adding to its own
 * counter.
 */
#include <benchmark/benchmark.h>

#include "PlatformLib/Event.h"

namespace {

struct Counter {
    long long total = 0;
    void On(int value) { total += value; }
};

void DispatchToEightHandlers(benchmark::State& state) {
    using IntEvent = PlatformLib::Event<void(int)>;
    IntEvent event;
    Counter counters[8];
    // Declared after the event and the counters, so the handlers are destroyed before both.
    PlatformLib::EventHandler<void(int)> handlers[8];
    for (int i = 0; i < 8; ++i)
        handlers[i].Register(event, IntEvent::Delegate::create<Counter, &Counter::On>(counters[i]));
    for (auto _ : state)
        event.Trigger(1);
    benchmark::DoNotOptimize(counters[7].total);
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(DispatchToEightHandlers);

} // namespace
