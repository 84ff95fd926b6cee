/*
 * Times the process manager's update over 1,000 processes that do no work, with all of them asleep
 * or all awake.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "PlatformLib/Process.h"

namespace {

class IdleProcess : public PlatformLib::Process {
public:
    IdleProcess() : Process("idle", true) {}
    bool OnWork(double) override { return false; }
};

Qo::BigTime FixedClock() {
    return Qo::BigTime(0);
}

// One update over 1,000 processes; asleep each costs one comparison, working one call.
void UpdateOverThousandProcesses(benchmark::State& state) {
    const bool asleep = state.range(0) != 0;
    PlatformLib::gProcessManager.Reset();
    // The clock stays at 0, so no time passes between updates and the sleepers do not wake during
    // the run.
    PlatformLib::gProcessManager.SetClock(&FixedClock);
    std::vector<PlatformLib::RCOReference<IdleProcess>> processes;
    for (int i = 0; i < 1000; ++i)
        processes.emplace_back(new IdleProcess);
    // One update runs before the timing, and before any process is put to sleep.
    PlatformLib::gProcessManager.Update();
    if (asleep)
        for (auto& p : processes)
            p->Sleep(1e12);
    for (auto _ : state)
        PlatformLib::gProcessManager.Update();
    state.SetItemsProcessed(state.iterations() * 1000);
    PlatformLib::gProcessManager.Reset();
    PlatformLib::gProcessManager.SetClock(nullptr);
}
BENCHMARK(UpdateOverThousandProcesses)->Arg(1)->Arg(0)->ArgName("asleep");

} // namespace
