// Table::process of the demo table with 1 and 6 balls rolling on the playfield under the
// table's own gravity (no logic; the materials the demo game's descriptors give), at frame
// times of 1/60 s and 0.025 s (14 and 21 sub-steps of the default slice). The balls start
// clear of every element, spinning as they roll, and start again every two seconds; "moving"
// counts the balls faster than 5 cm/s in the average frame.
//
// The demo game's whole frame (gameFrame): GameFlowObject_Table::process at 1/60 s (14 physics
// sub-steps of the demo's 1.2 ms slice, the logic's queues, the dot-matrix pass), then the
// null audio output pulling the frame's 735 stereo frames through the mixer, with 1 and 6
// balls kept moving by the "bench" fragment's throwers, after a warm-up of three seconds. The
// game is played under the gravity the run command's demo has (down and towards the player on
// a table tilted by 6.5 degrees), so that its balls roll on the playfield as in a game: the
// demo logic's own gravity node pulls nowhere, and its thrown balls used to glide above the
// playfield touching nothing, which made the whole frame cheaper than Table::process alone
// with rolling balls. Counters: "mixer_us" the CPU time of the frame's pull, "subSteps" per
// frame, "allocs" per steady frame (the goal is none; reported, never checked), "moving" the
// balls moving faster than 5 cm/s in the average frame. The family without the pull shows the
// rest of the frame alone.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/TableFlowSteps.h"
#include "support/CountingNew.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Qo/TypeRegistry.h"
#include "Qo/XAudio.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/GLTable.h"
#include "glcore/support/SnippetLoader.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

class BenchTable : public Table {
public:
    using Table::Table;
    void restart() override {}
};

void tableProcess(benchmark::State& state) {
    const int ballCount = int(state.range(0));
    const float dt = state.range(1) == 0 ? 1.0f / 60 : 0.025f;
    Qo::TypeInfo::update();
    qotest::DemoGui gui;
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
                b.position = b.previousPosition = Qo::Point3_float(-0.2f + 0.08f * float(i), 0.0135f, 0.05f);
                b.velocity = Qo::Vector3_float(0.2f * float(i % 3) - 0.2f, 0, -1.5f);
            }
        };
        // The materials the demo game's physics descriptors give (plastic, rubber, arms, glass).
        const float materials[4][3] = {
            {0.3f, 0.12f, 0.1f}, {0.7f, 0.3f, 0.25f}, {0.45f, 0.2f, 0.15f}, {0.9f, 0.05f, 0.04f}};
        for (int m = 0; m < 4; ++m) {
            Physics::MaterialProperties& p = table->physicsScene.materials[2 + m];
            p.restitution = materials[m][0];
            p.staticFriction = materials[m][1];
            p.kineticFriction = materials[m][2];
        }
        for (int i = 0; i < ballCount; ++i) {
            balls.push_back(std::make_unique<Physics::Ball>());
            balls.back()->inverseMass = 1;
            balls.back()->inverseInertia = 1 / (0.4f * 0.0135f * 0.0135f);
            table->physicsScene.add(*balls.back());
        }
        place();
        int frames = 0;
        long long moving = 0;
        bool ran = false, stopped = false;
        for (auto _ : state) {
            table->process(dt, false, ran, stopped);
            for (const auto& b : balls)
                moving += b->velocity.lengthSquared() > 0.05f * 0.05f ? 1 : 0;
            // Every two seconds the balls start again at the top.
            if (++frames * dt >= 2) {
                place();
                frames = 0;
            }
        }
        state.counters["subSteps"] = float(Physics::Scene::subStepCount(dt, table->physicsSlice));
        state.counters["moving"] = double(moving) / double(state.iterations());
    }
    Seams::reset();
}

BENCHMARK(tableProcess)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Unit(benchmark::kMicrosecond);

// The demo game as the run command plays it, with the bench fragment's six balls and the
// gravity of the run command's demo.
qotest::DemoTable demoGame() {
    qotest::DemoTable demo;
    for (const qotest::DemoNode& node : qotest::DemoTable::playable().nodes)
        if (node.name == qotest::demo::gravity_game)
            demo.nodes.push_back(node);
    demo.logic = qotest::DemoTable::logicOf(
        {"physics", "controller", "dmd_messages", "dmd_channels", "scoring", "dmd_events", "balls", "launch",
         "flippers", "tilt", "game", "kickers", "opmenu", "settings", "services", "highscore", "bench"});
    demo.logic.shape = [](qotest::DemoLogic& logic) {
        logic.text("table_physics", "gravity", qotest::demo::gravity_game);
    };
    return demo;
}

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int frameAudio = Qo::Xbox360_::XAudio::outputRate / 60; // 735
constexpr int warmUpFrames = 180;
constexpr int throwEvery = 120; // each ball is thrown again every two seconds, one at a time

void gameFrame(benchmark::State& state) {
    const int ballCount = int(state.range(0));
    const bool pull = state.range(1) != 0;
    moktest::TableFlowGlobals globals;
    GameFlowObject_Table* flow = nullptr;
    qotest::DemoTableHost host(demoGame(), qotest::DemoTableHost::Gpu::Recorded);
    moktest::InstallTableFlowSteps(host, flow);
    if (!host.start()) {
        state.SkipWithError(host.error().c_str());
        return;
    }
    GLTable& table = *flow->GetTable();
    const BallManager* manager = dynamic_cast<BallManager*>(gltest::FindKey(table, "balls"));
    std::vector<GLTarget*> throwers;
    std::vector<Physics::Ball*> balls;
    for (int i = 0; i < 6; ++i) {
        throwers.push_back(gltest::FindKey(table, "bench_throw_" + std::to_string(i)));
        BallService* ball = table.GetBall(i);
        balls.push_back(ball ? ball->GetPhysicsBall() : nullptr);
        GLTarget* logicBall = gltest::FindKey(table, "ball_" + std::to_string(i));
        if (!throwers.back() || !balls.back() || !logicBall) {
            state.SkipWithError("the demo game has not six balls and their throwers");
            return;
        }
        // The balls not kept moving leave the simulation.
        gltest::CallSlot(logicBall, "physics", i < ballCount);
    }

    std::vector<short> audio(size_t(frameAudio) * 2);
    long long frame = 0;
    double mixing = 0;
    auto step = [&] {
        const long long phase = frame % throwEvery, slot = throwEvery / 6;
        if (phase % slot == 0 && phase / slot < ballCount)
            gltest::CallSlot(throwers[size_t(phase / slot)], "launch", phase / slot);
        host.frame();
        if (pull) {
            const double start = threadSeconds();
            Qo::Xbox360_::XAudio::output->pull(audio.data(), frameAudio);
            mixing += threadSeconds() - start;
        }
        ++frame;
    };
    for (int i = 0; i < warmUpFrames; ++i)
        step();
    if (!manager || !manager->Run || table.IsGameOver()) {
        state.SkipWithError("the demo game is not running after the warm-up");
        return;
    }

    long long moving = 0;
    mixing = 0;
    qotest::AllocationCounter allocations;
    for (auto _ : state) {
        step();
        for (int i = 0; i < ballCount; ++i) {
            const Qo::Vector3_float& v = balls[size_t(i)]->velocity;
            moving += v.x * v.x + v.y * v.y + v.z * v.z > 0.05f * 0.05f ? 1 : 0;
        }
    }
    const double frames = double(state.iterations());
    state.counters["allocs"] = double(allocations.allocations()) / frames;
    state.counters["moving"] = double(moving) / frames;
    state.counters["mixer_us"] = mixing / frames * 1e6;
    state.counters["subSteps"] =
        double(Physics::Scene::subStepCount(host.clock.dt, table.GetPlayTable()->physicsSlice));
    benchmark::DoNotOptimize(audio.data());
}

// Fixed iterations: a run loads the game once and plays ten seconds of it.
BENCHMARK(gameFrame)
    ->ArgNames({"balls", "mixer"})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Args({1, 0})
    ->Args({6, 0})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

} // namespace
