/*
 * Times single draws from two random generators and the making of a random unit vector. The
 * FastRandom runs start from seed 1, so each run begins with the same sequence.
 */
#include <benchmark/benchmark.h>

#include "Qo/Math.h"
#include "Qo/Random.h"

namespace {

void FastRandomSteps(benchmark::State& state) {
    Qo::FastRandom r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.getU32(1000));
}
BENCHMARK(FastRandomSteps);

void GoodRandomSteps(benchmark::State& state) {
    Qo::GoodRandom r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.getU32());
}
BENCHMARK(GoodRandomSteps);

void RandomUnitVector(benchmark::State& state) {
    Qo::FastRandom r(1);
    Qo::Vector3_float v;
    for (auto _ : state) {
        v.setToRandom_unit(r);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(RandomUnitVector);

} // namespace
