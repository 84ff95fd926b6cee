// The logic host's core step (every queue in the frame's order and the host's services) over
// 2,000 logic objects: 1,000 waiting timers and 1,000 waiting delayed-call objects, the table
// without a model or logic file of its own.

#include <benchmark/benchmark.h>

#include <string>

#include "App/TableInfo.h"
#include "GLBenchObjects.h"
#include "Qo/Log.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

constexpr int objectCount = 2000;
constexpr float frame = 1.0f / 60.0f;

void CoreStep(benchmark::State& state) {
    // The missing logic file and services are logged once each; keep that out of the loop's way.
    log_table.setLevel(Qo::LogLevel_ERROR);
    TableInfo info;
    GLTable table(&info, 0, MOKTweaks(), 20, 1, 1);
    Timer* timers[objectCount / 2];
    for (int i = 0; i < objectCount / 2; ++i)
        timers[i] = glbench::Make<Timer>(table, "t" + std::to_string(i));
    for (int i = 0; i < objectCount / 2; ++i)
        glbench::Make<DelayedCallINT>(table, "d" + std::to_string(i));
    table.Initialize();
    for (Timer* timer : timers)
        timer->OnsetAlarmDelta(1.0e30f);
    for (auto _ : state)
        table.ProcessCoreGL(frame);
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(CoreStep);

} // namespace
