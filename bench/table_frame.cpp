// Table::process of the demo table with 1 and 6 balls rolling on the playfield, at frame
// times of 1/60 s and 0.025 s (14 and 21 sub-steps of the default slice).

#include "demo/DemoTableHost.h"

#include "Physics/Ball.h"
#include "Qo/TypeRegistry.h"
#include "Table/Table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class BenchTable : public Table {
public:
    using Table::Table;
    void restart() override {}
};

class DemoGui : public Seams::Gui {
public:
    Qo::String gfxPath() override { return Qo::String("./gui.qop|gfx/"); }
};

void tableProcess(benchmark::State& state) {
    const int ballCount = int(state.range(0));
    const float dt = state.range(1) == 0 ? 1.0f / 60 : 0.025f;
    Qo::TypeInfo::update();
    DemoGui gui;
    Seams::current.gui = &gui;
    std::unique_ptr<BenchTable> table;
    std::vector<std::unique_ptr<Physics::Ball>> balls;
    {
        qotest::DemoTableHost host(qotest::DemoTable(), qotest::DemoTableHost::Gpu::None);
        host.steps.create = [&](TableInfo& info) {
            table = std::make_unique<BenchTable>(&info);
            table->addToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
            return true;
        };
        host.steps.initialize = [&] { return table->initialize(); };
        host.steps.teardown = [&] {
            balls.clear();
            table.reset();
        };
        if (!host.start()) {
            state.SkipWithError(host.error().c_str());
            return;
        }
        auto place = [&] {
            for (int i = 0; i < ballCount; ++i) {
                Physics::Ball& b = *balls[size_t(i)];
                b.position = b.previousPosition = Qo::Point3_float(-0.15f + 0.06f * float(i), 0.0135f, 0.3f);
                b.velocity = Qo::Vector3_float(0.2f * float(i % 3) - 0.2f, 0, -1.5f);
            }
        };
        for (int i = 0; i < ballCount; ++i) {
            balls.push_back(std::make_unique<Physics::Ball>());
            balls.back()->inverseMass = 1;
            table->physicsScene.add(*balls.back());
        }
        place();
        int frames = 0;
        bool ran = false, stopped = false;
        for (auto _ : state) {
            table->process(dt, false, ran, stopped);
            // Every two seconds the balls start again at the top.
            if (++frames * dt >= 2) {
                place();
                frames = 0;
            }
        }
        state.counters["subSteps"] = float(Physics::Scene::subStepCount(dt, table->physicsSlice));
    }
    Seams::reset();
}

BENCHMARK(tableProcess)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
