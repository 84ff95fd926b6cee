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

// Sorts copies of the input. Small sorts take less time than pausing and resuming the timer,
// so the copies are refilled, untimed, for a whole batch of arrays that are then sorted
// in one timed stretch.
void quickSortBatches(benchmark::State& state, const std::vector<int>& input) {
    const int n = static_cast<int>(input.size());
    const int batch = n < 4096 ? 4096 / n : 1;
    std::vector<Qo::DynamicArray<int>> arrays(static_cast<size_t>(batch));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& array : arrays) {
            array.removeAll();
            array.addArray(input.data(), n);
        }
        state.ResumeTiming();
        for (auto& array : arrays) {
            array.quickSort();
            benchmark::DoNotOptimize(array.items);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch * n);
}

void QuickSortRandomInts(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<int> input(static_cast<size_t>(state.range(0)));
    for (int& v : input)
        v = static_cast<int>(random());
    quickSortBatches(state, input);
}
BENCHMARK(QuickSortRandomInts)->Arg(7)->Arg(64)->Arg(1024)->Arg(1 << 16);

void QuickSortFewDistinct(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<int> input(static_cast<size_t>(state.range(0)));
    for (int& v : input)
        v = static_cast<int>(random() % 4);
    quickSortBatches(state, input);
}
BENCHMARK(QuickSortFewDistinct)->Arg(1024)->Arg(1 << 16);

} // namespace
