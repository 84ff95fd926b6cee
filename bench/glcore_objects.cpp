// Table-logic objects: creating a table's worth of objects in one engine, and saving them.
// Objects, their connection tables and ids come from the engine's blocks: the blocks are
// the only heap memory a creation pass takes (reported as a counter).

#include <benchmark/benchmark.h>

#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"

// A class with linkage of its own: its registration flag is a class static.
namespace glcore_bench {

// A lamp with one property of each basic kind (bool, int, float and string), so that creation and
// saving deal with a mixed object.
class BenchLamp : public GLTarget {
    GL_DECLARE_TARGET(BenchLamp)
public:
    GL_SIGNAL_INDEX(on)
    GL_SIGNAL_INDEX(off)

    void Setlit(const bool& v) { m_lit = v; }
    const bool& Getlit() const { return m_lit; }
    void Setlevel(const int& v) { m_level = v; }
    const int& Getlevel() const { return m_level; }
    void Setfade(const float& v) { m_fade = v; }
    const float& Getfade() const { return m_fade; }
    void Setname(const GLStr& v) { m_name = v; }
    const GLStr& Getname() const { return m_name; }
    void Onswitch(const bool& v) { m_lit = v; }

private:
    bool m_lit = false;
    int m_level = 0;
    float m_fade = 0.0f;
    GLStr m_name;
};

GL_IMPLEMENT_TARGET(BenchLamp)

void BenchLamp::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BenchLamp", &BenchLamp::Create, false);
    desc.AddSlot<&BenchLamp::Onswitch>("switch");
    desc.AddSignal("on", "void", SignalonIndex());
    desc.AddSignal("off", "void", SignaloffIndex());
    // The description is given the addresses of these providers and goes on using them after this
    // function returns, so they are static and shared by all lamps.
    static GLBoolPVP litProvider;
    static GLIntPVP levelProvider(3);
    static GLFloatPVP fadeProvider(0.25f);
    static GLStringPVP nameProvider;
    desc.AddProperty<&BenchLamp::Setlit, &BenchLamp::Getlit>("lit", &litProvider, 2);
    desc.AddProperty<&BenchLamp::Setlevel, &BenchLamp::Getlevel>("level", &levelProvider, 2);
    desc.AddProperty<&BenchLamp::Setfade, &BenchLamp::Getfade>("fade", &fadeProvider, 2);
    desc.AddProperty<&BenchLamp::Setname, &BenchLamp::Getname>("name", &nameProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

} // namespace glcore_bench

namespace {

using glcore_bench::BenchLamp;
constexpr int objectCount = 10000;

void CreateObjects(benchmark::State& state) {
    // The description and the id are fetched once, outside the loop. What is timed is the engine's
    // construction, 10,000 creations and the engine's destruction at the end of each pass.
    GLTargetDesc* desc = BenchLamp::GetDescStatic();
    const GLStr id = GLStr::Ref("lamp");
    int blocks = 0;
    for (auto _ : state) {
        GLEngine engine(objectCount, 0, 0);
        // Create is called directly with the description, which skips the lookup of a class by
        // name. That is also why this class needs no registrar array.
        for (int i = 0; i < objectCount; ++i)
            benchmark::DoNotOptimize(BenchLamp::Create(&engine, desc, 0, id, false));
        // This has to be read before the closing brace destroys the engine. Each pass does the
        // same work, so the last value stands for them all.
        blocks = engine.GetBlockCount();
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
    state.counters["blocks"] = blocks;
}
BENCHMARK(CreateObjects)->Unit(benchmark::kMillisecond);

void SaveObjects(benchmark::State& state) {
    GLEngine engine(objectCount, 0, 0);
    std::vector<GLTarget*> objects;
    // The objects are built once, before the timing, and the engine outlives the loop, so the
    // collected pointers stay valid for every save.
    for (int i = 0; i < objectCount; ++i) {
        BenchLamp* lamp = static_cast<BenchLamp*>(
            BenchLamp::Create(&engine, BenchLamp::GetDescStatic(), 0, GLStr::Ref("lamp"), false));
        // Levels run from 0 to 7 and start again: object 7 gets 7, object 8 gets 0, object 10 gets
        // 2. Neighbouring objects thus save different values.
        lamp->Setlevel(i & 7);
        objects.push_back(lamp);
    }
    // Sixteen bytes for each object, 160,000 in all. A property added to BenchLamp may need more
    // room here.
    std::vector<unsigned char> area(size_t(objectCount) * 16);
    unsigned used = 0;
    for (auto _ : state) {
        // A new handler in each pass starts again at the beginning of the area, so a pass
        // overwrites the one before and the final position is the size of one save.
        DataBufferIOHandler io(area.data(), int(area.size()));
        for (GLTarget* object : objects)
            object->Save(io, 0);
        used = io.GetPosition();
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
    state.counters["bytes"] = used;
}
BENCHMARK(SaveObjects)->Unit(benchmark::kMillisecond);

} // namespace
