// Particles: one step of a full emitter (16,384 live particles, two force fields), world
// space and local space.

#include "support/ParticleFixtures.h"

#include <benchmark/benchmark.h>

namespace {

void StepFullEmitter(benchmark::State& state) {
    Qo::TypeInfo::update();
    qotest::FullEmitter full;
    if (state.range(0))
        full.emitter.flags |= Qo::Fp::ParticleEmitter::flagLocal;
    Qo::Matrix_float m = Qo::Matrix_float::identity;
    for (auto _ : state) {
        m.m[12] += 0.001f;
        full.emitter.process(0.001f, m);
        benchmark::DoNotOptimize(full.emitter.particles[0]);
    }
    state.SetItemsProcessed(state.iterations() * full.emitter.particleCount);
}
BENCHMARK(StepFullEmitter)->Arg(0)->Arg(1);

} // namespace
