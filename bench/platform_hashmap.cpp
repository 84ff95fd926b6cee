/*
 * Times inserting into and finding in a hash map, once with string keys and once with integer
 * keys, at 64 and 4,096 entries. The insert benchmarks start each pass with an empty map, so its
 * growth and destruction are part of the time. The lookup benchmarks fill one map beforehand and
 * then search only for keys that are present.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlatformLib/HashMap.h"

namespace {

std::vector<Qo::String> MakeKeys(int n) {
    std::vector<Qo::String> keys;
    for (int i = 0; i < n; ++i)
        keys.emplace_back(("parameter_name_" + std::to_string(i)).c_str());
    return keys;
}

void StringInsert(benchmark::State& state) {
    // The keys are built before timing, so making the strings does not count as insertion cost.
    std::vector<Qo::String> keys = MakeKeys(int(state.range(0)));
    for (auto _ : state) {
        PlatformLib::HashMap<Qo::String, int> map;
        for (size_t i = 0; i < keys.size(); ++i)
            map[keys[i]] = int(i);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringInsert)->Arg(64)->Arg(4096);

void StringLookup(benchmark::State& state) {
    std::vector<Qo::String> keys = MakeKeys(int(state.range(0)));
    PlatformLib::HashMap<Qo::String, int> map;
    for (size_t i = 0; i < keys.size(); ++i)
        map[keys[i]] = int(i);
    for (auto _ : state) {
        int sum = 0;
        for (const Qo::String& key : keys) {
            int value = 0;
            map.Find(key, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringLookup)->Arg(64)->Arg(4096);

void U32Insert(benchmark::State& state) {
    for (auto _ : state) {
        PlatformLib::HashMap<unsigned int, int> map;
        for (unsigned int i = 0; i < unsigned(state.range(0)); ++i)
            map[i * 2654435761u] = int(i);
        // The multiplier is odd, so products modulo 2^32 differ for different i and the count ends
        // at the full range. For example, i = 2 gives 5308871522 - 4294967296 = 1013904226.
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(U32Insert)->Arg(64)->Arg(4096);

void U32Lookup(benchmark::State& state) {
    PlatformLib::HashMap<unsigned int, int> map;
    for (unsigned int i = 0; i < unsigned(state.range(0)); ++i)
        map[i * 2654435761u] = int(i);
    for (auto _ : state) {
        int sum = 0;
        for (unsigned int i = 0; i < unsigned(state.range(0)); ++i) {
            int value = 0;
            map.Find(i * 2654435761u, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(U32Lookup)->Arg(64)->Arg(4096);

} // namespace
