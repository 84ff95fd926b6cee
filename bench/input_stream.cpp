// Cost of the input streams on the loading paths: typed reads from the read window (the
// inline fast path with occasional refills), and large reads through a file stream, which
// go straight into the caller's memory.
#include "Qo/InputStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void BM_TypedReadsFromMemoryWindow(benchmark::State& state) {
    std::vector<unsigned char> block(1 << 16, 0x5A);
    Qo::MemoryInputStream s(block.data(), int(block.size()));
    for (auto _ : state) {
        if (s.getAvailable() < 16)
            s.seekSet(0);
        unsigned v = s.fread_u32();
        float f = s.fread_float();
        unsigned short h = s.fread_u16();
        unsigned char b = s.fread_u8();
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 11);
}
BENCHMARK(BM_TypedReadsFromMemoryWindow);

// A file of `size` bytes in the temporary folder, removed at the end.
struct TempFile {
    std::string path;
    explicit TempFile(size_t size) {
        char name[] = "/tmp/qobench-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        std::vector<char> data(size, 'q');
        ssize_t written = write(fd, data.data(), data.size());
        (void)written;
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

void BM_TypedReadsThroughFileBuffer(benchmark::State& state) {
    TempFile file(1 << 20);
    Qo::FileInputStream s;
    if (!s.open(Qo::ConstString(file.path.c_str())))
        std::abort();
    s.allocateBuffer_(16384);
    long long read = 0;
    for (auto _ : state) {
        if (s.position() > (1 << 20) - 8)
            s.seekSet(0);
        benchmark::DoNotOptimize(s.fread_u32());
        read += 4;
    }
    state.SetBytesProcessed(read);
}
BENCHMARK(BM_TypedReadsThroughFileBuffer);

void BM_LargeReadsThroughFileStream(benchmark::State& state) {
    const int chunk = int(state.range(0));
    TempFile file(8 << 20);
    Qo::FileInputStream s;
    if (!s.open(Qo::ConstString(file.path.c_str())))
        std::abort();
    s.allocateBuffer_(16384);
    std::vector<char> target(static_cast<size_t>(chunk));
    long long read = 0;
    for (auto _ : state) {
        int got = s.read(target.data(), chunk);
        if (got < chunk)
            s.seekSet(0);
        read += got;
    }
    state.SetBytesProcessed(read);
}
BENCHMARK(BM_LargeReadsThroughFileStream)->Arg(4096)->Arg(65536)->Arg(1 << 20);

} // namespace
