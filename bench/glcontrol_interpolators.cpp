// One frame of the elements queue with 200 moving interpolators: plain ones, goal-seeking
// ones measuring on a line, and goal-seeking ones on a circle. The goals lie far enough away
// that every object keeps moving through all iterations.

#include <benchmark/benchmark.h>

#include <string>

#include "GLBenchObjects.h"
#include "ZIvozo/Common/LogicControl/Interpolator.h"
#include "ZIvozo/Common/LogicControl/InterpolatorNG.h"

namespace {

constexpr int objectCount = 200;
constexpr float frame = 1.0f / 60.0f;

using glbench::Make;
using glbench::StartAll;

void PlainInterpolators(benchmark::State& state) {
    GLEngine engine(1000, 20, 1);
    Interpolator* objects[objectCount];
    for (int i = 0; i < objectCount; ++i) {
        objects[i] = Make<Interpolator>(engine, "i" + std::to_string(i));
        objects[i]->SetstartingDeltaPerFrame(0.001f);
    }
    StartAll(engine);
    for (Interpolator* ip : objects)
        ip->OnsetGoal(1.0e9f);
    for (auto _ : state)
        engine.ProcessQueue(GLConstants::queueElements, frame);
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(PlainInterpolators);

void GoalSeekingInterpolators(benchmark::State& state) {
    const bool circular = state.range(0) != 0;
    GLEngine engine(1000, 20, 1);
    InterpolatorNG* objects[objectCount];
    for (int i = 0; i < objectCount; ++i) {
        objects[i] = Make<InterpolatorNG>(engine, "i" + std::to_string(i));
        objects[i]->SetMetric(MetricValueList::GetValue(circular ? 3 : 0));
        objects[i]->Setrange_max(circular ? 360.0f : 1.0e9f);
        objects[i]->SetstartingDeltaPerFrame(circular ? 0.0001f : 0.001f);
    }
    StartAll(engine);
    // On the circle the always-upward rule goes the long way round to a goal just below the
    // start: millions of frames.
    for (InterpolatorNG* ng : objects) {
        ng->OnsetPosition(circular ? 10.0f : 0.0f);
        ng->OnsetGoal(circular ? 9.5f : 1.0e9f);
    }
    for (auto _ : state)
        engine.ProcessQueue(GLConstants::queueElements, frame);
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(GoalSeekingInterpolators)->Arg(0)->Arg(1);

} // namespace
