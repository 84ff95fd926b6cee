// Particles: one step of a full emitter (16,384 live particles, two force fields), world
// space and local space; filling the sprite vertices of those particles with the general
// routine and with the one the emitter picks.

#include "support/ParticleFixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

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

// Argument 0: the general routine; 1: the chosen one (keyed alpha, linear size and constant
// colour: routine 3).
void FillSprites(benchmark::State& state) {
    Qo::TypeInfo::update();
    qotest::FullEmitter full;
    Qo::Fp::ParticleEmitter& e = full.emitter;
    Qo::Fp::ParticleParameter& width = e.channels[Qo::Fp::ParticleEmitter::widthOverLife];
    width.keys.removeAll();
    width.value0 = 1;
    width.value1 = 2;
    e.setOptimizeType();
    if (state.range(0) == 0)
        e.optimizeType = 0;
    state.SetLabel("routine " + std::to_string(e.optimizeType));
    Qo::Matrix_float camera = Qo::Matrix_float::identity;
    camera.rotateX_float(0.5f);
    std::vector<float> vertices(size_t(e.capacity) * 36);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            e.fillSpriteVertexBuffer(vertices.data(), Qo::Matrix_float::identity, camera, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * e.particleCount);
}
BENCHMARK(FillSprites)->Arg(0)->Arg(1);

} // namespace
