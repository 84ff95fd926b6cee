// Telemetry events are built on the stack and written straight into the service's event
// buffer. "WriteTwentyParameterRecord" writes a record of 20 parameters (plain values, a
// parameter with a dimension, a state) into a buffer sized beforehand, then copies the same
// bytes with memcpy, each timed on the steady clock; the counter "ratio" = record time / copy
// time says how many copies one record write costs. "RandomRangeCount100" evaluates a
// "$RandomRange(1,1000,100)" rule (a SHA-256, a generator seeding and 100 draws): its time is
// what one server-tuned parameter with such a rule costs the frame that receives it.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/GameServerEvent.h"
#include "PlatformLib/GameServerValues.h"
#include "PlatformLib/TelemetrySink.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using namespace PlatformLib;
using Clock = std::chrono::steady_clock;

class BufferSink : public TelemetrySink {
public:
    BufferSink() : buffer(new WriteBuffer(4096)) {}
    void SendEvent(const GameServerEvent& event) override {
        buffer->SetWritePos(0);
        buffer->SetLength(0);
        event.Write(sequence++, *buffer);
    }
    RCOReference<WriteBuffer> buffer;
    uint32_t sequence = 0;
};

void WriteTwentyParameterRecord(benchmark::State& state) {
    BufferSink sink;
    TelemetrySink* previous = SetTelemetrySink(&sink);
    static const GameServerEventType type(90, "BenchWide", "ui_");
    GameServerFloatParameter parameter("BenchParameter", 91, 4, 2.0f);
    GameServerStrState label("BenchLabel", 92, "account", 3, 0, 999999, Qo::String("label"));
    const int64_t n = 123456789;
    const float f = 2.5f;
    const bool b = true;
    const Qo::PureString text("TableName", 9);
    const GameServerParameterBase* pp = &parameter;
    const GameServerStateBase* sp = &label;
    std::vector<char> copy(4096);
    double recordTime = 0, copyTime = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 64; ++i) {
            GameServerEvent event(type, GSEParam(n), GSEParam(f), GSEParam(b), GSEParam(text), GSEParam(pp),
                                  GSEParam(sp), GSEParam(n), GSEParam(f), GSEParam(b), GSEParam(text),
                                  GSEParam(pp), GSEParam(sp), GSEParam(n), GSEParam(f), GSEParam(b),
                                  GSEParam(text), GSEParam(pp), GSEParam(sp), GSEParam(n), GSEParam(f));
            benchmark::DoNotOptimize(sink.buffer->GetData());
        }
        const Clock::time_point middle = Clock::now();
        const int length = sink.buffer->GetLength();
        for (int i = 0; i < 64; ++i) {
            std::memcpy(copy.data(), sink.buffer->GetData(), size_t(length));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        const Clock::time_point end = Clock::now();
        recordTime += std::chrono::duration<double>(middle - start).count();
        copyTime += std::chrono::duration<double>(end - middle).count();
    }
    SetTelemetrySink(previous);
    state.counters["bytes"] = double(sink.buffer->GetLength());
    state.counters["ratio"] = copyTime > 0 ? recordTime / copyTime : 0;
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(WriteTwentyParameterRecord);

void RandomRangeCount100(benchmark::State& state) {
    GameServerIntParameter parameter("BenchRange", 93, 5, 0);
    for (auto _ : state) {
        parameter.EvaluateConfigValue(Qo::PureString("$RandomRange(1,1000,100)"));
        benchmark::DoNotOptimize(parameter.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RandomRangeCount100);

} // namespace
