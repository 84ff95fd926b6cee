// The load of the online load test: 64 guests, each its own game-server connection with its own
// telemetry service, signed in to the tests' loopback game server (on a thread of its own, which
// pumps every millisecond), then 100 telemetry packets each, at most four queued per guest. The
// clients are ticked by the process manager in a tight loop on the benchmark's thread; setting
// up and signing in are outside the timing. Plain TCP and the game's TLS 1.2, three runs each,
// each run bounded by its count and by 60 s. Counters: packets_per_s (packets acked per second
// of the packet phase) and the send-to-ack times p50_ms, p95_ms and p99_ms over every packet of
// the runs (from the tick that sent a packet to the receipt of its ack, so they include the
// server's millisecond and the clients' own ticks).

#include "netserver/LoopbackGameServer.h"
#include "network/LoadClients.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

double percentile(std::vector<double> sorted, double p) {
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

void OnlineLoad(benchmark::State& state) {
    loadtest::LoadOptions options;
    options.tls = state.range(0) != 0;
    options.serverSeconds = 120;
    const double limit = 60;
    std::vector<double> latencies;
    double packets = 0, seconds = 0;
    for (auto _ : state) {
        loadtest::LoadRun run(options);
        if (!run.Start() || !run.SignIn(limit)) {
            state.SkipWithError("the guests did not all sign in");
            break;
        }
        const auto start = loadtest::Clock::now();
        const auto deadline = start + std::chrono::seconds(int(limit));
        bool done = false;
        while (!(done = run.Pass()) && loadtest::Clock::now() < deadline) {
        }
        const double elapsed = std::chrono::duration<double>(loadtest::Clock::now() - start).count();
        if (!done) {
            state.SkipWithError("the packets were not all acked in time");
            break;
        }
        state.SetIterationTime(elapsed);
        run.StopServer();
        const std::vector<double> times = run.Latencies();
        latencies.insert(latencies.end(), times.begin(), times.end());
        packets += double(options.clients * options.packetsPerClient);
        seconds += elapsed;
    }
    state.counters["packets_per_s"] = benchmark::Counter(seconds > 0 ? packets / seconds : 0);
    state.counters["p50_ms"] = benchmark::Counter(percentile(latencies, 0.50) * 1000.0);
    state.counters["p95_ms"] = benchmark::Counter(percentile(latencies, 0.95) * 1000.0);
    state.counters["p99_ms"] = benchmark::Counter(percentile(latencies, 0.99) * 1000.0);
}
BENCHMARK(OnlineLoad)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
