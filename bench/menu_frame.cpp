// A frame of the main menu against a frame of the demo table, at 320x240 and 1024x768, each on
// headless Mesa as the run command shows it (fixed frame time, the software driver's rasterizer
// threads as the machine has them). The program starts once per process: every case runs it in
// a child process of its own, which times the frames from 300 to 400 (the menu: the collection
// shows from frame 262 on; the table: "--table demo" plays from its first frames), from one
// frame's end to the next (the headless view's present waits for the frame to be drawn).
// Counters: "menuMs" and "tableMs" the average frames, "ratio" the menu frame's time over the
// table frame's (goal: at most 1), "menuDraws" and "tableDraws" the draw calls of a frame;
// "menuCpuMs", "tableCpuMs" and "cpuRatio" the same frames on the process's CPU clock (every
// thread's work, the rasterizer's included), which a busy machine sways less.

#include "Main/Program.h"
#include "ProgramFrames.h"
#include "demo/DemoTable.h"

#include <benchmark/benchmark.h>

namespace {

using namespace benchframes;

// The menu, or the demo table when `table`.
ProgramRun Run(bool table) {
    ProgramRun run;
    run.install = [](const std::string& data) {
        qotest::DemoTable::playable().writeTable(data);
        return true;
    };
    if (table)
        run.arguments = {"--table", "demo"};
    return run;
}

void menuVsTable(benchmark::State& state) {
    FrameCost menu, table;
    for (auto _ : state) {
        if (!MeasureInChild(Run(false), SizeOf(state.range(0)), menu) ||
            !MeasureInChild(Run(true), SizeOf(state.range(0)), table)) {
            state.SkipWithError("the program's run failed");
            return;
        }
        state.SetIterationTime(menu.ms / 1000.0);
    }
    state.counters["menuMs"] = menu.ms;
    state.counters["tableMs"] = table.ms;
    state.counters["ratio"] = menu.ms / table.ms;
    state.counters["menuCpuMs"] = menu.cpuMs;
    state.counters["tableCpuMs"] = table.cpuMs;
    state.counters["cpuRatio"] = menu.cpuMs / table.cpuMs;
    state.counters["menuDraws"] = menu.draws;
    state.counters["tableDraws"] = table.draws;
}

// Two runs of the program per size: each starts, shows the splash and measures 100 frames.
BENCHMARK(menuVsTable)
    ->ArgNames({"size"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
