// A table's worth of logic: reading a 10,000-object binary logic file (every object with
// two property values and one connection), and saving and loading the engine's state.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "writers/LogicBinWriter.h"

namespace glcore_bench {

// Two numeric properties, one signal and one slot: just what the generated file sets and connects.
class BenchSwitch : public GLTarget {
    GL_DECLARE_TARGET(BenchSwitch)
public:
    GL_SIGNAL_INDEX(hit)

    void Setcount(const int& v) { m_count = v; }
    const int& Getcount() const { return m_count; }
    void Setweight(const float& v) { m_weight = v; }
    const float& Getweight() const { return m_weight; }
    void Onreset() { m_count = 0; }

private:
    int m_count = 0;
    float m_weight = 0.0f;
};

GL_IMPLEMENT_TARGET(BenchSwitch)

void BenchSwitch::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BenchSwitch", &BenchSwitch::Create, false);
    desc.AddSlot<&BenchSwitch::Onreset>("reset");
    desc.AddSignal("hit", "void", SignalhitIndex());
    static GLIntPVP countProvider;
    static GLFloatPVP weightProvider;
    desc.AddProperty<&BenchSwitch::Setcount, &BenchSwitch::Getcount>("count", &countProvider, 2);
    desc.AddProperty<&BenchSwitch::Setweight, &BenchSwitch::Getweight>("weight", &weightProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

// The file names its class as text, so ParseBin can only create these objects if "BenchSwitch" is
// registered.
static const GLTypeRegistrar benchTypes[] = {GL_TYPE_REGISTRAR(BenchSwitch)};
GL_REGISTER_TYPES(benchTypes);

} // namespace glcore_bench

namespace {

constexpr int objectCount = 10000;

// Builds the file in memory in three closed sections: objects, then properties, then connections.
// The later sections refer to an object by its position in the first one, so the order in which
// objects are written matters.
std::vector<uint8_t> TableFile() {
    qotest::LogicBinWriter w;
    w.Name("Bench");
    for (int i = 0; i < objectCount; ++i) {
        std::string id = "s";
        id += std::to_string(i);
        w.Object("BenchSwitch", id);
    }
    w.EndObjects();
    for (int i = 0; i < objectCount; ++i) {
        // Positions are 16-bit. An objectCount above 65,536 would wrap around and address the
        // wrong objects.
        w.BeginProperties(uint16_t(i));
        // Values are passed as text whatever the property's type. Counts repeat every hundred
        // objects: object 250 gets "50".
        w.Property("count", std::to_string(i % 100));
        w.Property("weight", "0.5");
        w.EndObjectProperties();
    }
    w.EndProperties();
    // The connections form a ring: object 0 signals object 1, and 9,999 signals 0 through the
    // remainder. Every object thus has one outgoing and one incoming connection.
    for (int i = 0; i < objectCount; ++i)
        w.Connection(uint16_t(i), "hit", uint16_t((i + 1) % objectCount), "reset");
    w.EndConnections();
    return w.bytes;
}

void ReadBinaryFile(benchmark::State& state) {
    const std::vector<uint8_t> file = TableFile();
    for (auto _ : state) {
        // Engine and stream are made anew in each pass, since parsing fills the one and reads
        // through the other. The time therefore includes building and destroying the engine.
        GLEngine engine(objectCount, 20, 1);
        Qo::MemoryInputStream stream(file.data(), int(file.size()));
        benchmark::DoNotOptimize(engine.ParseBin(stream, true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(ReadBinaryFile)->Unit(benchmark::kMillisecond);

void SaveAndLoadEngine(benchmark::State& state) {
    const std::vector<uint8_t> file = TableFile();
    GLEngine engine(objectCount, 20, 1);
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    // The engine is filled once, before the timing. The loop then measures only saving and loading
    // the state of objects that already exist.
    engine.ParseBin(stream, true);
    // Set before the loop so that every Save in it runs with the same version.
    engine.SetSaveVersion(38);
    // One MiB, which is about 104 bytes for each of the 10,000 objects.
    std::vector<unsigned char> area(1 << 20);
    for (auto _ : state) {
        DataBufferIOHandler out(area.data(), int(area.size()));
        engine.Save(out);
        // The reader is limited to the bytes just written, not to the whole area. The engine gets
        // back its own state, so the next pass starts from the same values.
        DataBufferIOHandler in(area.data(), int(out.GetPosition()));
        benchmark::DoNotOptimize(engine.Load(in, true));
    }
}
BENCHMARK(SaveAndLoadEngine)->Unit(benchmark::kMillisecond);

} // namespace
