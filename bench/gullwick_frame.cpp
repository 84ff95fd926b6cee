// A frame of the bundled table (Gullwick Light, built from its source folder) against a frame of
// the demo table, at 320x240 and 1024x768, each on headless Mesa as the run command shows it
// (fixed frame time, the default camera and HUD). The program starts once per process: every
// case runs it in a child process of its own, whose key script pulls and lets go the plunger
// (frames 100 to 130) so that a ball is in play, and which times the frames from 300 to 400,
// from one frame's end to the next (the headless view's present waits for the frame to be
// drawn). Counters: "gullwickMs" and "demoMs" the average frames, "ratio" the bundled table's
// frame over the demo's (goal: at most 3), "cpuRatio" the same on the CPU clock (all threads; steadier
// than the wall clock on a busy machine), "gullwickDraws" and "demoDraws" the draw calls of a frame.

#include "Main/Program.h"
#include "ProgramFrames.h"
#include "demo/DemoTable.h"
#include "table_builder/Build.h"

#include <benchmark/benchmark.h>

namespace {

using namespace benchframes;

// The bundled table (`gullwick`) or the demo, the plunger pulled and let go.
ProgramRun Run(bool gullwick) {
    ProgramRun run;
    run.install = [gullwick](const std::string& data) {
        if (!gullwick) {
            qotest::DemoTable::playable().writeTable(data);
            return true;
        }
        try {
            tablebuilder::buildTable(std::string(QO_TABLES_FOLDER) + "/gullwick", data);
            return true;
        } catch (const tablebuilder::BuildError&) {
            return false;
        }
    };
    run.keys = "100 space down\n130 space up\n";
    run.arguments = {"--table", gullwick ? "gullwick" : "demo"};
    return run;
}

void gullwickVsDemo(benchmark::State& state) {
    FrameCost gullwick, demo;
    for (auto _ : state) {
        if (!MeasureInChild(Run(true), SizeOf(state.range(0)), gullwick) ||
            !MeasureInChild(Run(false), SizeOf(state.range(0)), demo)) {
            state.SkipWithError("the program's run failed");
            return;
        }
        state.SetIterationTime(gullwick.ms / 1000.0);
    }
    state.counters["gullwickMs"] = gullwick.ms;
    state.counters["demoMs"] = demo.ms;
    state.counters["ratio"] = gullwick.ms / demo.ms;
    state.counters["gullwickDraws"] = gullwick.draws;
    state.counters["demoDraws"] = demo.draws;
    state.counters["cpuRatio"] = gullwick.cpuMs / demo.cpuMs;
    std::printf("%s: gullwick %.3f ms, demo %.3f ms a frame, ratio %.2f (goal <= 3.0); CPU %.3f and %.3f ms, "
                "ratio %.2f\n",
                SizeOf(state.range(0)), gullwick.ms, demo.ms, gullwick.ms / demo.ms, gullwick.cpuMs,
                demo.cpuMs, gullwick.cpuMs / demo.cpuMs);
}

// Two runs of the program per size: each starts, loads its table and measures 100 frames.
BENCHMARK(gullwickVsDemo)
    ->ArgNames({"size"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
