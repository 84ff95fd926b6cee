// Far links and report boxes: one "Send" delivered to 1,000 receivers (a signal search by
// name and a connector call each), and one report through a box's stored signal index.

#include <benchmark/benchmark.h>

#include <string>

#include "GLBenchObjects.h"
#include "ZIvozo/Common/LogicControl/FarLink.h"
#include "ZIvozo/Common/LogicControl/ReportBox.h"

namespace glcontrol_bench {

// Adds up what reaches it.
class BenchSink : public GLTarget {
    GL_DECLARE_TARGET(BenchSink)
public:
    void Onvalue(const long long& v) { total += v; }
    long long total = 0;
};

GL_IMPLEMENT_TARGET(BenchSink)

void BenchSink::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BenchSink", &BenchSink::Create, false);
    desc.AddSlot<&BenchSink::Onvalue>("value");
    GLTarget::RegisterTarget(&desc);
}

const GLTypeRegistrar benchTypes[] = {GL_TYPE_REGISTRAR(BenchSink)};
GL_REGISTER_TYPES(benchTypes);

using glbench::Make;

} // namespace glcontrol_bench

namespace {

using glcontrol_bench::BenchSink;
using glcontrol_bench::Make;

void SendToThousandReceivers(benchmark::State& state) {
    GLEngine engine(4000, 20, 1);
    auto* sender = Make<FarSendINT>(engine, "S");
    auto* sink = Make<BenchSink>(engine, "sink");
    for (int i = 0; i < 1000; ++i) {
        // Appended, which g++ 12 at -O3 does not misreport as an overlapping copy.
        std::string id = "R";
        id += std::to_string(i);
        auto* receiver = Make<FarReceiverINT>(engine, id);
        receiver->SetSender(sender);
        GLTarget::Connect(receiver, GLStr::Ref("Receive"), sink, GLStr::Ref("value"),
                          unsigned(engine.GetConnectorCount()));
    }
    engine.Initialize();
    const long long value = 1;
    for (auto _ : state)
        sender->OnSend(value);
    benchmark::DoNotOptimize(sink->total);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(SendToThousandReceivers);

void OneReport(benchmark::State& state) {
    GLEngine engine(16, 20, 1);
    auto* box = Make<ReportBoxINT>(engine, "B");
    auto* reporter = Make<ReporterINT>(engine, "R");
    auto* sink = Make<BenchSink>(engine, "sink");
    reporter->SetReportBox(box);
    GLTarget::Connect(box, GLStr::Ref("Report"), sink, GLStr::Ref("value"), 0);
    const long long value = 1;
    for (auto _ : state)
        reporter->Onreport(value);
    benchmark::DoNotOptimize(sink->total);
}
BENCHMARK(OneReport);

} // namespace
