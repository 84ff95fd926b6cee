// One frame of the timers queue with 500 waiting timers (armed far in the future, so that
// every pass only compares the clock with each deadline), and one end-of-frame pass of 500
// queued delayed calls.

#include <benchmark/benchmark.h>

#include <string>

#include "GLBenchObjects.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "ZIvozo/Common/LogicControl/Timer.h"

namespace {

constexpr int objectCount = 500;
constexpr float frame = 1.0f / 60.0f;

using glbench::Make;
using glbench::StartAll;

void WaitingTimers(benchmark::State& state) {
    GLEngine engine(2000, 20, 1);
    Timer* timers[objectCount];
    for (int i = 0; i < objectCount; ++i)
        timers[i] = Make<Timer>(engine, "t" + std::to_string(i));
    StartAll(engine);
    for (Timer* timer : timers)
        timer->OnsetAlarmDelta(1.0e30f);
    for (auto _ : state)
        engine.ProcessQueue(GLConstants::queueTimers, frame);
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(WaitingTimers);

void QueuedDelayedCalls(benchmark::State& state) {
    GLEngine engine(2000, 20, 1);
    DelayedCallINT* calls[objectCount];
    for (int i = 0; i < objectCount; ++i)
        calls[i] = Make<DelayedCallINT>(engine, "t" + std::to_string(i));
    StartAll(engine);
    for (auto _ : state) {
        for (int i = 0; i < objectCount; ++i)
            calls[i]->Oncall(i);
        DelayedCallBase::ProcessDelayedCalls(&engine);
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
    DelayedCallBase::ResetDelayedCalls(&engine);
}
BENCHMARK(QueuedDelayedCalls);

} // namespace
