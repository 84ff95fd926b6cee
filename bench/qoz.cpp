// Decoding speed of the compressed stream, per mode, on the test encoder's output: packed
// bytes decoded in place in the source's read window, and packed bytes copied through the
// work buffer first (a source whose window is too small to hold a block's packed bytes).
#include "Qo/QozInputStream.h"
#include "writers/QozWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Serves a memory block through a small buffer of its own, as a file stream would.
class SmallWindowSource : public Qo::InputStream {
public:
    explicit SmallWindowSource(const std::vector<uint8_t>& data) : m_data(data) { allocateBuffer_(1024); }
    bool getSize(long long& size) override {
        size = (long long)m_data.size();
        return true;
    }
    void ldestroy() override { freeBuffer_(); }
    int lread(void* target, int n, Qo::SysError& error) override {
        long long left = (long long)m_data.size() - m_position;
        if (left <= 0) {
            error.set(Qo::SysError::Kind_EndOfData);
            return 0;
        }
        int count = n < left ? n : int(left);
        std::memcpy(target, m_data.data() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    bool lseekSet(long long position, Qo::SysError&) override {
        m_position = position;
        return true;
    }
    void lsetWholeArea() override { areaEnd = unlimited; }

private:
    const std::vector<uint8_t>& m_data;
    long long m_position = 0;
};

void decode(benchmark::State& state, bool inWindow) {
    unsigned mode = unsigned(state.range(0));
    const size_t size = 4 << 20;
    qotest::Bytes data = qotest::repetitiveBytes(size, 1);
    qotest::QozWriter writer(mode);
    writer.encode(data);
    std::vector<uint8_t> out(size);
    Qo::QozInputStream qoz;
    for (auto _ : state) {
        Qo::MemoryInputStream memory(writer.stream.data(), int(writer.stream.size()));
        SmallWindowSource small(writer.stream);
        qoz.setStream(inWindow ? static_cast<Qo::InputStream&>(memory) : small, int(size), mode);
        if (qoz.read(out.data(), int(size)) != int(size))
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["ratio"] = double(writer.stream.size()) / double(size);
}

void BM_QozDecodeInWindow(benchmark::State& state) {
    decode(state, true);
}
void BM_QozDecodeThroughWorkBuffer(benchmark::State& state) {
    decode(state, false);
}

BENCHMARK(BM_QozDecodeInWindow)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QozDecodeThroughWorkBuffer)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// The test-only writer's encoding time, which must grow linearly with the entry's size
// (compare bytes per second at 1 and 8 MiB).
void BM_QozTestWriterEncode(benchmark::State& state) {
    unsigned mode = unsigned(state.range(0));
    const size_t size = size_t(state.range(1)) << 20;
    qotest::Bytes data = qotest::repetitiveBytes(size, 2);
    for (auto _ : state) {
        qotest::QozWriter writer(mode);
        writer.encode(data);
        benchmark::DoNotOptimize(writer.stream.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_QozTestWriterEncode)->ArgsProduct({{1, 2, 3, 4}, {1, 8}})->Unit(benchmark::kMillisecond);

} // namespace
