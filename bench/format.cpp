// Cost of the format engine on the common paths: numbers into a fixed stream, short
// String::format results, and buffered writes of short lines.
#include "Qo/Format.h"
#include "Qo/OutputStream.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PrintIntegersIntoEmbeddedStream(benchmark::State& state) {
    Qo::ArrayOutputStream<Qo::EmbeddedFenceArray<char, 4096>, char> out;
    int i = 0;
    for (auto _ : state) {
        // Emptying the array by its count reuses the same 4096 characters; otherwise the output
        // would pile up until they ran out.
        out.array.count = 0;
        const int value = i++;
        const Qo::fu32 hex(uint32_t(value), 8, 2, 16);
        const Qo::FormatParameter p[] = {value, hex};
        Qo::print(out, "x=%n h=%n\n", 2, p);
        benchmark::DoNotOptimize(out.array.count);
    }
}
BENCHMARK(BM_PrintIntegersIntoEmbeddedStream);

void BM_StringFormatShort(benchmark::State& state) {
    Qo::String s;
    const Qo::PureString name("table.cfg");
    int line = 0;
    for (auto _ : state) {
        // The three placeholders take the arguments in order, so the first pass gives
        // "table.cfg:1: unexpected token" and a newline.
        s.format("%n:%n: %n\n", name, ++line, "unexpected token");
        benchmark::DoNotOptimize(s.getText());
    }
}
BENCHMARK(BM_StringFormatShort);

class NullStream : public Qo::OutputStream {
public:
    void close() override {}
    // Reports all n bytes as written, so the caller never sees a short write.
    int writeRaw(const void*, int n) override { return n; }
    void writeSafe(const void* data, int) override { benchmark::DoNotOptimize(data); }
    int position() override { return 0; }
};

void BM_BufferedShortWrites(benchmark::State& state) {
    NullStream target;
    // Pieces of 12 bytes fill 1024 after about 85 writes, so most passes only copy into the
    // buffer. The target is declared first and so outlives the stream that points to it.
    Qo::BufferedOutputStream out(&target, 1024, false);
    for (auto _ : state)
        out.write("short piece ", 12);
}
BENCHMARK(BM_BufferedShortWrites);

} // namespace
