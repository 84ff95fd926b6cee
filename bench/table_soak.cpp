// The bundled table's soak: 30 simulated minutes of the flipper bot's play (fixed seed) through
// the program itself at a fixed frame of 1/60 s (tableplay::PlayHarness; the test command runs
// two minutes of it). It prints what it found and checks:
//   - no ball leaves the table, none passes through a solid surface;
//   - no ball rests more than 10 s away from a kicker, the plunger, the trough or a flipper;
//   - every switch of the table closes at least once;
//   - the mean time a ball stays in play lies between 15 and 120 s.
// Counters: "ratio" the simulated time over the CPU time it took (above 1: faster than real
// time), "ballTime_s" the mean ball time, "balls" the balls that ended, "silent" the switches
// that never closed, "faults" the escapes, wall passes and long rests, "flips" the bot's flips.
// QO_SOAK_TABLE names another source folder, QO_SOAK_MINUTES another length.

#include "demo/DemoTable.h"
#include "support/gl/GlRecorder.h"
#include "table_builder/Build.h"
#include "tableplay/PlayHarness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr const char* kTable = "gullwick";

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void print(const char* what, const std::vector<tableplay::PlayHarness::Finding>& found) {
    std::printf("%-34s %zu%s\n", what, found.size(), found.empty() ? "" : "  FAIL");
    for (size_t i = 0; i < found.size() && i < 10; ++i)
        std::printf("    %s\n", tableplay::PlayHarness::describe(found[i]).c_str());
}

void tableSoak(benchmark::State& state) {
    const char* given = std::getenv("QO_SOAK_TABLE");
    const std::string folder = given ? given : std::string(QO_TABLES_FOLDER) + "/" + kTable;
    const char* minutesText = std::getenv("QO_SOAK_MINUTES");
    const double minutes = minutesText ? std::atof(minutesText) : 30.0;
    for (auto _ : state) {
        tableplay::PlayHarness play(folder);
        if (!play.start()) {
            state.SkipWithError(play.error().c_str());
            return;
        }
        tableplay::FlipperBot bot(play);
        play.clearFindings();
        const double cpu0 = processSeconds();
        bot.play(minutes * 60);
        const double cpu = processSeconds() - cpu0;

        std::printf("\n%s: %.0f simulated minutes, %ld flips, %ld launches, %ld games\n", folder.c_str(),
                    minutes, bot.flips, bot.launches, bot.games);
        print("balls that left the table", play.escapes());
        print("balls through a solid surface", play.wallPasses());
        print("balls resting over 10 s", play.longRests());
        const std::vector<std::string> silent = play.silentSwitches();
        std::printf("%-34s %zu of %zu%s\n", "switches that never closed", silent.size(),
                    play.switches().size(), silent.empty() ? "" : "  FAIL");
        for (const auto& [name, s] : play.switches())
            std::printf("    %-24s %-10s %6ld%s\n", name.c_str(), s.className.c_str(), s.closures,
                        s.closures == 0 ? "  never" : "");
        double total = 0;
        for (double t : play.ballTimes())
            total += t;
        const size_t balls = play.ballTimes().size();
        const double mean = balls ? total / double(balls) : 0;
        const bool meanOk = balls > 0 && mean >= 15 && mean <= 120;
        std::printf("%-34s %.1f s over %zu balls%s\n", "mean ball time (15 to 120 s)", mean, balls,
                    meanOk ? "" : "  FAIL");
        const bool pass = play.escapes().empty() && play.wallPasses().empty() && play.longRests().empty() &&
                          silent.empty() && meanOk;
        std::printf("soak %s; %.1f s of CPU for %.0f s of play\n\n", pass ? "PASSES" : "FAILS", cpu,
                    minutes * 60);

        state.counters["ratio"] = minutes * 60 / cpu;
        state.counters["ballTime_s"] = mean;
        state.counters["balls"] = double(balls);
        state.counters["silent"] = double(silent.size());
        state.counters["faults"] =
            double(play.escapes().size() + play.wallPasses().size() + play.longRests().size());
        state.counters["flips"] = double(bot.flips);
    }
}

// One run: the soak is long, and deterministic.
BENCHMARK(tableSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
