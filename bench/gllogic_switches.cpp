// Routing through the switch families at their full width, where only the lowest output
// qualifies: a 32-way scan of virtual limit reads (switch), of inline limits (constant
// switch, state diverter) and a 16-way scan (state switch), each ending in one connector call.

#include <benchmark/benchmark.h>

#include <string>

#include "GLBenchObjects.h"
#include "ZIvozo/Common/Logic/ConstSwitch.h"
#include "ZIvozo/Common/Logic/Numbers.h"
#include "ZIvozo/Common/Logic/StateDiverter.h"
#include "ZIvozo/Common/Logic/StateSwitch.h"
#include "ZIvozo/Common/Logic/Switch.h"

namespace gllogic_switch_bench {

// Adds up what reaches it.
class SwitchBenchSink : public GLTarget {
    GL_DECLARE_TARGET(SwitchBenchSink)
public:
    // Each arrival adds the routed value, so the call at the end of a scan has an effect that can
    // be observed.
    void Onvalue(const long long& v) { total += v; }
    long long total = 0;
};

GL_IMPLEMENT_TARGET(SwitchBenchSink)

void SwitchBenchSink::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "SwitchBenchSink", &SwitchBenchSink::Create,
                   false);
    desc.AddSlot<&SwitchBenchSink::Onvalue>("value");
    GLTarget::RegisterTarget(&desc);
}

const GLTypeRegistrar benchTypes[] = {GL_TYPE_REGISTRAR(SwitchBenchSink)};
GL_REGISTER_TYPES(benchTypes);

using glbench::Make;

// The router's "Signal1" into a sink; its input handler, bound.
GLSetter Wire(GLEngine& engine, GLTarget* router) {
    auto* sink = Make<SwitchBenchSink>(engine, "sink");
    GLTarget::Connect(router, GLStr::Ref("Signal1"), sink, GLStr::Ref("value"),
                      unsigned(engine.GetConnectorCount()));
    // Initialize comes after the connection, and the callers set their limits and state holder
    // before they call Wire. The engine thus starts with a fully configured router.
    engine.Initialize();
    // The handler is looked up by name once, here. The timed loop then calls it directly and pays
    // for no search.
    return router->GetSlot(router->FindSlot("input")).handler;
}

} // namespace gllogic_switch_bench

namespace {

using gllogic_switch_bench::Make;
using gllogic_switch_bench::Wire;

// Sends the same 1 in every iteration. The handler takes an untyped address, so the variable must
// be a long long to suit the INT routers used here.
void Run(benchmark::State& state, const GLSetter& input) {
    long long value = 1;
    for (auto _ : state) {
        input.Call(&value);
        // Makes the compiler treat memory as read after each call, so the sink's additions cannot
        // be merged or dropped.
        benchmark::ClobberMemory();
    }
}

void SwitchScan32(benchmark::State& state) {
    GLEngine engine(100, 20, 1);
    auto* router = Make<SwitchINT>(engine, "r", 32);
    // Outputs 1 to 31 get a limit of 100, far above the router's value of 1. Only output 0, with
    // its limit of 0, is left to qualify, so the scan covers the full width.
    for (int k = 1; k < 32; ++k)
        router->Setlimit_(k, 100.0f);
    router->Setlimit_(0, 0.0f);
    // The value compared with the limits is set apart from the input: this 1.0 picks the output,
    // and the 1 from Run is what gets sent through.
    router->SetValue(1.0f);
    Run(state, Wire(engine, router));
}
BENCHMARK(SwitchScan32);

void StateSwitchScan16(benchmark::State& state) {
    GLEngine engine(100, 20, 1);
    auto* holder = Make<FloatNumber>(engine, "holder");
    // The holder's number takes the place of a value in the router itself. At 1.0 it lies above
    // the limit of output 0 and below the 100 of the fifteen others.
    holder->SetNumber(1.0f);
    auto* router = Make<StateSwitchINT>(engine, "r", 16);
    router->SetStateHolder(holder);
    for (int k = 1; k < 16; ++k)
        router->Setlimit_(k, 100.0f);
    router->Setlimit_(0, 0.0f);
    Run(state, Wire(engine, router));
}
BENCHMARK(StateSwitchScan16);

void StateDiverterScan32(benchmark::State& state) {
    GLEngine engine(100, 20, 1);
    auto* holder = Make<FloatNumber>(engine, "holder");
    holder->SetNumber(1.0f);
    auto* router = Make<StateDiverterINT>(engine, "r", 32);
    router->SetStateHolder(holder);
    // The limits are all different, from 101 for output 1 to 131 for output 31, and none equals
    // the held number. Output 0 gets exactly that number, 1.0.
    for (int k = 1; k < 32; ++k)
        router->Setlimit_(k, 100.0f + float(k));
    router->Setlimit_(0, 1.0f);
    Run(state, Wire(engine, router));
}
BENCHMARK(StateDiverterScan32);

void ConstSwitchScan32(benchmark::State& state) {
    GLEngine engine(100, 20, 1);
    auto* router = Make<ConstSwitchINT>(engine, "r", 32);
    // This router has neither a value nor a holder set. Its integer limits of 101 to 131 lie above
    // the 1 that Run sends, and the 0 of the lowest output lies below it.
    for (int k = 1; k < 32; ++k)
        router->Setlimit_(k, 100 + k);
    router->Setlimit_(0, 0);
    Run(state, Wire(engine, router));
}
BENCHMARK(ConstSwitchScan32);

} // namespace
