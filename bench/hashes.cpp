/*
 * Measures the throughput of the CRC-32, SHA-256 and Jenkins hashes over generated bytes. The
 * buffer is filled before the timed loop, and each iteration hashes all of it from a fresh start.
 * The result goes through DoNotOptimize, without which the compiler could drop the work. The byte
 * totals let the library report bytes per second, which makes the 64-byte and 65536-byte runs
 * comparable.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Qo/Hash.h"

namespace {

// The low byte of i * 131 + 7 runs 7, 138, 13 and so on; as 131 is odd, all 256 values occur
// before it repeats.
std::vector<unsigned char> data(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 131 + 7);
    return v;
}

void Crc32WordLoop(benchmark::State& state) {
    std::vector<unsigned char> bytes = data(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::crc32(bytes.data(), int(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Crc32WordLoop)->Arg(64)->Arg(65536);

void Crc32ByteLoop(benchmark::State& state) {
    std::vector<unsigned char> bytes = data(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Qo::crc32b(bytes.data(), int(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Crc32ByteLoop)->Arg(64)->Arg(65536);

void Sha256Whole(benchmark::State& state) {
    std::vector<unsigned char> bytes = data(size_t(state.range(0)));
    uint32_t words[8];
    for (auto _ : state) {
        Qo::Sha256 sha;
        sha.add(bytes.data(), int(bytes.size()));
        sha.getValue(words);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Sha256Whole)->Arg(64)->Arg(65536);

void JenkinsBlocks(benchmark::State& state) {
    std::vector<unsigned char> bytes = data(size_t(state.range(0)));
    for (auto _ : state) {
        Qo::JenkinsHasher h;
        h.add(bytes.data(), int(bytes.size()));
        benchmark::DoNotOptimize(h.getValue());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(JenkinsBlocks)->Arg(65536);

} // namespace
