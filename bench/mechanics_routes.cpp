// Route matrices of a goal resolver at the largest clip table: 150 states joined by 150
// clips (a ring), weighted by value arrays, built for one and for four weight sets; and one
// query, which is a single array read whatever the size.

#include <benchmark/benchmark.h>

#include <string>

#include "GLBenchObjects.h"
#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/MOK/Resolver.h"

namespace {

using glbench::Make;

constexpr int states = 150;
constexpr int clips = 150;

struct Routes {
    GLEngine engine{1000, 20, 1};
    SemiAbstractResolver_* resolver = nullptr;
    SpecialSolution* solution = nullptr;
    IntNumber* selector = nullptr;

    explicit Routes(int weightSets) {
        resolver = Make<SemiAbstractResolver_>(engine, "resolver", clips);
        for (int k = 0; k < clips; ++k) {
            resolver->SetStart(k, k);
            resolver->SetEnd(k, (k + 1) % states);
        }
        solution = Make<SpecialSolution>(engine, "solution", weightSets);
        selector = Make<IntNumber>(engine, "selector");
        solution->SetsolutionSelector(selector);
        for (int i = 0; i < SpecialSolution::maxWeightSets; ++i) {
            auto* weights = Make<ArrayFLOAT>(engine, "weights" + std::to_string(i), clips);
            for (int k = 0; k < clips; ++k)
                weights->SetItemAsFloat(unsigned(k), 0.01f * float((k * 7 + i) % 13 + 1));
            solution->Setweights(i, weights);
        }
    }
};

void SetupSolution(benchmark::State& state) {
    Routes routes(int(state.range(0)));
    for (auto _ : state) {
        routes.solution->SetupSolution(routes.resolver, states, clips);
        benchmark::DoNotOptimize(routes.solution->finders[0].next.items);
    }
}
BENCHMARK(SetupSolution)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void Query(benchmark::State& state) {
    Routes routes(4);
    routes.solution->SetupSolution(routes.resolver, states, clips);
    routes.selector->SetNumber(2);
    int from = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(routes.solution->GetSolution(from, states - 1 - from));
        from = from == states - 1 ? 0 : from + 1;
    }
}
BENCHMARK(Query);

} // namespace
