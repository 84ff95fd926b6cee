// The table logic's memory: pooled short strings and block-allocator bumps.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLStringPool.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

namespace {

// One owned string set and cleared: a pool buffer taken from and given back to a free list.
void PoolShortStringSetClear(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<char> text(size_t(n) + 1, 'k');
    GLStr s;
    for (auto _ : state) {
        s.Set(text.data(), unsigned(n));
        benchmark::DoNotOptimize(s.GetText());
        s.Clear();
    }
}
BENCHMARK(PoolShortStringSetClear)->Arg(8)->Arg(31)->Arg(127)->Arg(200);

// The pool's own Alloc/Free pair, without a string around it.
void PoolAllocFree(benchmark::State& state) {
    GLStringPool* pool = GLStringPool::Get();
    const unsigned len = unsigned(state.range(0));
    for (auto _ : state) {
        void* buffer = pool->Alloc(len, 1);
        benchmark::DoNotOptimize(buffer);
        pool->Free(buffer, len, 1);
    }
}
BENCHMARK(PoolAllocFree)->Arg(15)->Arg(63);

// Copying many owned strings, as a table's loader does with ids and names.
void PoolCopyMany(benchmark::State& state) {
    std::vector<GLStr> sources(256);
    for (size_t i = 0; i < sources.size(); ++i) {
        char text[40];
        const int n = int(i % 40);
        std::memset(text, 'a' + int(i % 26), size_t(n));
        sources[i].Set(text, unsigned(n));
    }
    std::vector<GLStr> copies(sources.size());
    for (auto _ : state) {
        for (size_t i = 0; i < sources.size(); ++i)
            copies[i] = sources[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sources.size()));
}
BENCHMARK(PoolCopyMany);

// Bumps through fresh 64 KiB blocks; the blocks are freed all at once outside the timing.
void BlockAllocatorBump(benchmark::State& state) {
    const unsigned size = unsigned(state.range(0));
    GLBlockAllocator allocator(65536, true, false);
    int sinceReset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(allocator.AllocateMemory(size));
        if (++sinceReset == 100000) {
            state.PauseTiming();
            allocator.DeleteAll();
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BlockAllocatorBump)->Arg(1)->Arg(24)->Arg(200);

// Copying a logic-file text into the engine's blocks.
void BlockAllocatorAllocateText(benchmark::State& state) {
    GLBlockAllocator allocator(65536, true, false);
    const char* text = "LampHandlerX8_playfield_left";
    const unsigned n = unsigned(std::strlen(text));
    int sinceReset = 0;
    for (auto _ : state) {
        GLStr copy = allocator.Allocate(text, n);
        benchmark::DoNotOptimize(copy.GetText());
        if (++sinceReset == 100000) {
            state.PauseTiming();
            allocator.DeleteAll();
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BlockAllocatorAllocateText);

} // namespace
