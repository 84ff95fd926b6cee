// One hot-seat turn pass of the demo game with two players: the leaving player's table-logic
// state stored into his slot and the next player's state restored from his, alternating.
// The counter "stateBytes" is the size of one player's stored state.

#include "demo/DemoTableHost.h"
#include "mok/GLTableSteps.h"

#include "PlatformLib/Process.h"
#include "Qo/Log.h"
#include "Qo/MaterialManager.h"
#include "Qo/TypeRegistry.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/BallManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class DemoGui : public Seams::Gui {
public:
    Qo::String gfxPath() override { return Qo::String("./gui.qop|gfx/"); }
};

void hotseatTurnPass(benchmark::State& state) {
    log_table.setLevel(Qo::LogLevel_ERROR);
    Qo::TypeInfo::update();
    DemoGui gui;
    Seams::current.gui = &gui;
    std::unique_ptr<GLTable> table;
    {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "flippers", "game"});
        qotest::DemoTableHost host(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(host, table, nullptr, 2);
        if (!host.start()) {
            state.SkipWithError(host.error().c_str());
            return;
        }
        BallManager* manager = dynamic_cast<BallManager*>(table->FindObjectByShortID(GLStr::Ref("balls")));
        if (!manager) {
            state.SkipWithError("the demo logic has no ball manager");
            return;
        }
        table->Start();
        manager->OnstartGame(2);
        int player = 0;
        for (auto _ : state) {
            manager->StoreState(player, true);
            player ^= 1;
            benchmark::DoNotOptimize(manager->RestoreState(player, true));
        }
        state.counters["stateBytes"] = double(manager->GetStoredSize(0));
    }
    Seams::reset();
    PlatformLib::gProcessManager.Reset();
    Qo::materialRepository.shutdown();
}

BENCHMARK(hotseatTurnPass)->Unit(benchmark::kMicrosecond);

} // namespace
