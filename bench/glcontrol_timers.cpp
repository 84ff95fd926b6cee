// One frame of the timers queue with 500 waiting timers (armed far in the future, so that
// every pass only compares the clock with each deadline), and one end-of-frame pass of 500
// queued delayed calls.

#include <benchmark/benchmark.h>

#include <string>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "ZIvozo/Common/LogicControl/Timer.h"

namespace {

constexpr int objectCount = 500;
constexpr float frame = 1.0f / 60.0f;

class BenchEngine : public GLEngine {
public:
    BenchEngine() : GLEngine(2000, 20, 1) {}
};

template <class T> T* Make(GLEngine& engine, int i) {
    const std::string id = "t" + std::to_string(i);
    const GLStr key = engine.Allocate(id.c_str(), unsigned(id.size()));
    GLTarget* object = T::Create(&engine, T::GetDescStatic(), 0, key, false);
    engine.AddObject(object, key);
    return static_cast<T*>(object);
}

void StartAll(GLEngine& engine) {
    engine.PreInitialize();
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
}

void WaitingTimers(benchmark::State& state) {
    BenchEngine engine;
    Timer* timers[objectCount];
    for (int i = 0; i < objectCount; ++i)
        timers[i] = Make<Timer>(engine, i);
    StartAll(engine);
    for (Timer* timer : timers)
        timer->OnsetAlarmDelta(1.0e30f);
    for (auto _ : state)
        engine.ProcessQueue(GLConstants::queueTimers, frame);
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(WaitingTimers);

void QueuedDelayedCalls(benchmark::State& state) {
    BenchEngine engine;
    DelayedCallINT* calls[objectCount];
    for (int i = 0; i < objectCount; ++i)
        calls[i] = Make<DelayedCallINT>(engine, i);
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
