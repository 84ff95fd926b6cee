// Buffers sit on every network packet and save path: typed writes and reads should cost a
// few instructions once the storage has grown, and ring buffers should be cheap to take.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/DynamicRingBuffer.h"
#include "PlatformLib/MD5.h"

#include <benchmark/benchmark.h>

#include <vector>

// Times typed writes, typed reads, small ring-buffer requests and an MD5 digest, each in its own
// benchmark. Buffers, ring and hash object are set up before the timed loops, so a pass measures
// repeated use. The write and read loops go back to position 0 each pass and so touch the same
// bytes again. A write pass puts down 256 * (4 + 2 + 4) = 2,560 bytes, less than the 4,096 given
// to the constructor.
static void BM_WriteBufferTypedWrites(benchmark::State& state) {
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> w(new PlatformLib::WriteBuffer(4096));
    for (auto _ : state) {
        w->SetWritePos(0);
        for (int i = 0; i < 256; ++i) {
            w->WriteUInt32((uint32_t)i);
            w->WriteUInt16L((uint16_t)i);
            w->WriteFloat32((float)i);
        }
        benchmark::DoNotOptimize(w->GetData());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 3);
}
BENCHMARK(BM_WriteBufferTypedWrites);

static void BM_ReadBufferTypedReads(benchmark::State& state) {
    PlatformLib::RCOReference<PlatformLib::WriteBuffer> w(new PlatformLib::WriteBuffer());
    for (int i = 0; i < 1024; ++i)
        w->WriteUInt32((uint32_t)i);
    // The filling above is not timed; only reads through this one reader are.
    PlatformLib::ReadBuffer reader(w);
    for (auto _ : state) {
        reader.SetReadPos(0);
        uint32_t sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += reader.ReadUInt32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ReadBufferTypedReads);

static void BM_RingBufferSmallSendBuffers(benchmark::State& state) {
    PlatformLib::DynamicRingBuffer<65536> ring;
    for (auto _ : state) {
        // The reference is dropped at the end of each pass, so this loop holds one buffer at a
        // time.
        PlatformLib::RCOReference<PlatformLib::WriteBuffer> b = ring.GetBuffer(200, 8);
        b->WriteUInt32(1);
        benchmark::DoNotOptimize(b->GetData());
    }
}
BENCHMARK(BM_RingBufferSmallSendBuffers);

static void BM_MD5OneKilobyte(benchmark::State& state) {
    std::vector<char> data(1024, 'x');
    PlatformLib::MD5 md5;
    for (auto _ : state) {
        md5.CalcDigest(data.data(), (int)data.size());
        benchmark::DoNotOptimize(md5.GetDigest());
    }
    state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MD5OneKilobyte);
