// Closing a full telemetry packet: "HashFullPacket" hashes a packet whose records fill the
// default 10,240-byte buffer (the section hash over every header field and the records) and,
// as the yardstick, one SHA-256 of the same record bytes alone, each timed on the steady
// clock; the counter "ratio" = packet hash time / plain digest time says what the header
// fields and the property walk add. "SaveStateStream" writes a state stream holding one open
// buffer and sixteen full packets (the queue's first size), as every pause and stop does.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerTelemetryStore.h"
#include "PlatformLib/Hash.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace PlatformLib;
using Clock = std::chrono::steady_clock;

RCOReference<DataBuffer> FullRecords() {
    std::vector<char> bytes(static_cast<size_t>(kTelemetryDefaultPacketSize));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31u);
    return DataBuffer::Copy(bytes.data(), int(bytes.size()));
}

void HashFullPacket(benchmark::State& state) {
    TelemetryDataSectionClient packet;
    packet.SetGroupID(7);
    packet.SetUserID(0x100000002ull);
    packet.SetTelemetryVersion(2020);
    packet.SetEventNum(400);
    packet.SetData(FullRecords());
    double packetTime = 0, digestTime = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        packet.SetSectionHash();
        benchmark::DoNotOptimize(packet.GetHash());
        const Clock::time_point middle = Clock::now();
        Hash h;
        h.Add(packet.GetData()->GetData(), packet.GetData()->GetLength());
        benchmark::DoNotOptimize(h.GetAsU32());
        const Clock::time_point end = Clock::now();
        packetTime += std::chrono::duration<double>(middle - start).count();
        digestTime += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ratio"] = digestTime > 0 ? packetTime / digestTime : 0;
    state.SetBytesProcessed(state.iterations() * kTelemetryDefaultPacketSize);
}
BENCHMARK(HashFullPacket);

void SaveStateStream(benchmark::State& state) {
    GameServerTelemetryStore store;
    const RCOReference<DataBuffer> records = FullRecords();
    for (int i = 0; i < 16; ++i) {
        TelemetryDataSectionClient& packet = store.GetState().m_SendQueue.Push();
        packet.SetGroupID(unsigned(i));
        packet.SetData(records);
        packet.SetSectionHash();
    }
    for (auto _ : state) {
        RCOReference<DataBuffer> stream = store.SaveToBuffer();
        benchmark::DoNotOptimize(stream->GetData());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(store.GetStreamSize()));
}
BENCHMARK(SaveStateStream);

} // namespace
