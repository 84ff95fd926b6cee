// The layout hash: every Add recomputes the words (a final SHA-256 step per call).

#include <benchmark/benchmark.h>

#include <vector>

#include "ZIvozo/Common/Core/GLUtils.h"

namespace {

// Names of the size of class, property and signal names, one Add each.
void GLHashAddName(benchmark::State& state) {
    const std::vector<char> name(size_t(state.range(0)), 'p');
    GLHash hash;
    for (auto _ : state) {
        hash.Add(name.data(), int(name.size()));
        benchmark::DoNotOptimize(hash.GetWord(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(GLHashAddName)->Arg(4)->Arg(16)->Arg(64)->Arg(1024);

// A layout hash of a table: a few thousand names fed one by one.
void GLHashLayout(benchmark::State& state) {
    const int names = int(state.range(0));
    for (auto _ : state) {
        GLHash hash;
        for (int i = 0; i < names; ++i)
            hash.Add(reinterpret_cast<const char*>(&i), int(sizeof i));
        benchmark::DoNotOptimize(hash.AsInt());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * names);
}
BENCHMARK(GLHashLayout)->Arg(5000);

} // namespace
