// The score board's award at 1,000 awards per second of engine time with a full one-minute
// log (about 60,000 entries walked per award), the table without a model or logic file.

#include <benchmark/benchmark.h>

#include "App/TableInfo.h"
#include "Qo/Log.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/MOKScoreboard.h"

namespace {

constexpr float awardSpacing = 0.001f;

void AddScoreWithFullLog(benchmark::State& state) {
    log_table.setLevel(Qo::LogLevel_ERROR);
    TableInfo info;
    GLTable table(&info, 0, MOKTweaks(), 20, 1, 1);
    table.Initialize();
    ScoreBoard* board = dynamic_cast<ScoreBoard*>(table.GetServices().scoreBoard);
    if (!board) {
        state.SkipWithError("no score board");
        return;
    }
    board->StartScoreLog();
    float now = 0.0f;
    for (int i = 0; i < 60000; ++i) {
        now += awardSpacing;
        table.SetTime(now);
        board->AddScore(100, nullptr, false);
    }
    for (auto _ : state) {
        now += awardSpacing;
        table.SetTime(now);
        benchmark::DoNotOptimize(board->AddScore(100, nullptr, false));
        // Keep the clock where a float still tells the awards apart.
        if (now > 600.0f) {
            state.PauseTiming();
            for (ScoreboardEntry& entry : board->ScoreList)
                entry.value -= 500.0f;
            now -= 500.0f;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["log"] = double(board->GetScoreList().count);
}
BENCHMARK(AddScoreWithFullLog);

} // namespace
