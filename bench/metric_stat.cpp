// The frame statistics run at the start of every engine step. "MetricStatOnUpdate" feeds
// 1024 frame times of a jittery 50–70 fps run to the collector (frame-rate and play-mark
// modules, windows of 1 s and 10 s so that reports happen) and, timed the same way on the
// steady clock, the same frame times to a loop that only sums their rates; the counter
// "ratio" = collector time / summing time says how many plain per-frame additions one step
// of the statistics costs.

#include "Events/MetricStat.h"
#include "Events/TelemetrySchema.h"
#include "PlatformLib/GameServerTelemetry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void MetricStatOnUpdate(benchmark::State& state) {
    using namespace PlatformLib::GameServerTelemetryParameters;
    PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Get();
    telemetry->RegisterParameter(&ParameterFPS_report_window_length());
    telemetry->RegisterParameter(&ParameterPlayMark_report_window_length());
    ParameterFPS_report_window_length().UpdateCache(Qo::PureString("1"), 1);
    ParameterPlayMark_report_window_length().UpdateCache(Qo::PureString("10"), 1);

    std::vector<float> frames(1024);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 1.0f / (50.0f + float((i * 37) % 21));
    cMetricStat stat;
    float sum = 0;
    double statTime = 0, sumTime = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (float dt : frames)
            stat.OnUpdate(dt);
        const Clock::time_point middle = Clock::now();
        for (float dt : frames) {
            sum += 1.0f / dt;
            benchmark::DoNotOptimize(sum);
        }
        const Clock::time_point end = Clock::now();
        statTime += std::chrono::duration<double>(middle - start).count();
        sumTime += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = sumTime > 0 ? statTime / sumTime : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames.size()));
}
BENCHMARK(MetricStatOnUpdate);

} // namespace

BENCHMARK_MAIN();
