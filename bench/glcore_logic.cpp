// Table-logic running costs: one signal emission through a connection (a table lookup and
// an indirect call), one walk of a processing queue of 1,000 objects, and type lookups by
// name over a registry of 500 classes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLProcessable.h"

namespace glcore_bench {

// Both ends of the measured connection are of this class. It has a signal and a slot named
// "value", so one instance can emit into another.
class BenchEmitter : public GLTarget {
    GL_DECLARE_TARGET(BenchEmitter)
public:
    GL_SIGNAL_INDEX(value)
    void Onvalue(const long long& v) { total += v; }
    long long total = 0;
};

GL_IMPLEMENT_TARGET(BenchEmitter)

void BenchEmitter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BenchEmitter", &BenchEmitter::Create, false);
    desc.AddSlot<&BenchEmitter::Onvalue>("value");
    // EmitSignal is handed only an address. The type named here, the parameter of Onvalue and the
    // variable emitted in the benchmark must therefore all be the same 64-bit integer.
    desc.AddSignal("value", "Qo::s64", SignalvalueIndex());
    GLTarget::RegisterTarget(&desc);
}

class BenchTicker : public GLProcessableTarget<GLConstants::queueTimers> {
    GL_DECLARE_TARGET(BenchTicker)
public:
    void Process(float dt) override { elapsed += dt; }
    float elapsed = 0.0f;
};

GL_IMPLEMENT_TARGET(BenchTicker)

void BenchTicker::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BenchTicker", &BenchTicker::Create, false);
    AddProcessMembers<BenchTicker>(desc);
    GLTarget::RegisterTarget(&desc);
}

// AddObject below asks for both classes by name, so they have to be in the type registry before a
// benchmark body runs.
const GLTypeRegistrar benchTypes[] = {GL_TYPE_REGISTRAR(BenchEmitter), GL_TYPE_REGISTRAR(BenchTicker)};
GL_REGISTER_TYPES(benchTypes);

} // namespace glcore_bench

namespace {

using glcore_bench::BenchEmitter;
using glcore_bench::BenchTicker;

void EmitThroughConnection(benchmark::State& state) {
    GLEngine engine(16, 20, 1);
    GLTarget* source = engine.AddObject(GLStr::Ref("BenchEmitter"), GLStr::Ref("a"), GLStr::Ref("a"), false);
    auto* sink = static_cast<BenchEmitter*>(
        engine.AddObject(GLStr::Ref("BenchEmitter"), GLStr::Ref("b"), GLStr::Ref("b"), false));
    GLTarget::Connect(source, GLStr::Ref("value"), sink, GLStr::Ref("value"), 0);
    const long long one = 1;
    // The signal is addressed by its index, so no name is looked up in the loop. Connect resolved
    // the names once, before the timing.
    for (auto _ : state)
        source->EmitSignal(BenchEmitter::SignalvalueIndex(), &one);
    // Reading the sum after the loop keeps the slot's additions observable. Each emission adds 1,
    // so it ends equal to the number of iterations.
    benchmark::DoNotOptimize(sink->total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EmitThroughConnection);

void WalkQueueOf1000(benchmark::State& state) {
    constexpr int count = 1000;
    GLEngine engine(count, 20, 1);
    // Each object enables its own processing, so the timers queue has a thousand entries to visit.
    // They can all carry the name "t" because nothing looks them up again.
    for (int i = 0; i < count; ++i) {
        GLTarget* object = engine.AddObject(GLStr::Ref("BenchTicker"), GLStr(), GLStr::Ref("t"), false);
        static_cast<BenchTicker*>(object)->EnableProcess();
    }
    for (auto _ : state)
        engine.ProcessQueue(GLConstants::queueTimers, 0.016f);
    // One pass visits 1,000 objects, so the reported rate is per object and not per walk.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(WalkQueueOf1000);

// 500 class names in the registry, looked up as logic files write them: whole, with an
// "X" and a size, or with digits appended.
void FindTypeOver500Names(benchmark::State& state) {
    constexpr int count = 500;
    // The library may call this function several times while it settles on an iteration count. The
    // registry is given raw pointers to the descriptions, so they and their names are static and
    // are set up on the first call only.
    static std::vector<std::unique_ptr<GLTargetDesc>> descs;
    static std::vector<std::string> names;
    if (descs.empty()) {
        char buffer[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(buffer, sizeof(buffer), "BenchClass%03dX", i);
            names.emplace_back(buffer);
        }
        // A second loop, because c_str() is taken here. Names this short (14 characters) usually
        // sit inside the std::string itself, so a later emplace_back that grew the vector would
        // move the text and leave earlier pointers dangling.
        for (int i = 0; i < count; ++i) {
            descs.emplace_back(new GLTargetDesc);
            // The null arguments leave these descriptions without a registration flag or a create
            // function. They serve lookups only and no object is made from them.
            descs.back()->SetupFrom(*GLTarget::GetDescStatic(), nullptr, names[size_t(i)].c_str(), nullptr,
                                    false);
            GLTarget::RegisterTarget(descs.back().get());
        }
    }
    std::vector<std::string> queries;
    for (int i = 0; i < count; ++i) {
        const std::string& name = names[size_t(i)];
        // Three spellings in turn: i = 0 gives "BenchClass000X", i = 1 gives "BenchClass001X16",
        // and i = 2 drops the X and gives "BenchClass0024".
        queries.push_back(i % 3 == 0   ? name
                          : i % 3 == 1 ? name + "16"
                                       : name.substr(0, name.size() - 1) + "4");
    }
    GLTargetDesc* found = nullptr;
    int size = 0;
    for (auto _ : state) {
        for (const std::string& query : queries) {
            GLTarget::FindType(GLStr::Ref(query.c_str(), int(query.size())), found, size);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(FindTypeOver500Names);

} // namespace
