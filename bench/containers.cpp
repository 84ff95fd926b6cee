#include "Qo/Array.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

void DynamicArrayAppendInt(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Qo::DynamicArray<int> array;
        for (int i = 0; i < n; ++i)
            array.add(i);
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DynamicArrayAppendInt)->Range(8, 1 << 16);

// Class elements are moved by copy and destroy on growth.
void DynamicArrayAppendClass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string value(24, 'x');
    for (auto _ : state) {
        Qo::DynamicArray<std::string> array;
        for (int i = 0; i < n; ++i)
            array.add(value);
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DynamicArrayAppendClass)->Range(8, 1 << 14);

void QuickSortRandomInts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(7);
    std::vector<int> input(n);
    for (int& v : input)
        v = static_cast<int>(random());
    Qo::DynamicArray<int> array;
    for (auto _ : state) {
        state.PauseTiming();
        array.removeAll();
        array.addArray(input.data(), n);
        state.ResumeTiming();
        array.quickSort();
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QuickSortRandomInts)->Arg(7)->Arg(64)->Arg(1024)->Arg(1 << 16);

void QuickSortFewDistinct(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(7);
    std::vector<int> input(n);
    for (int& v : input)
        v = static_cast<int>(random() % 4);
    Qo::DynamicArray<int> array;
    for (auto _ : state) {
        state.PauseTiming();
        array.removeAll();
        array.addArray(input.data(), n);
        state.ResumeTiming();
        array.quickSort();
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(QuickSortFewDistinct)->Arg(1024)->Arg(1 << 16);

} // namespace
