// Model files: loading a 5,000-node model (a root, 50 groups of 99 leaves, each node with a
// name and a small application block) from memory, with the blocks skipped.

#include "Qo/InputStream.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "support/ModelTestKinds.h"
#include "writers/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

qotest::Bytes fiveThousandNodes() {
    qotest::ModelWriter w;
    for (int m = 0; m < 16; ++m)
        w.materials.push_back(qotest::testMaterialRecord("material_" + std::to_string(m), uint32_t(m)));
    for (int g = 0; g < 50; ++g) {
        qotest::ModelNode group = qotest::testNode("group_" + std::to_string(g));
        for (int leaf = 0; leaf < 99; ++leaf) {
            group.children.push_back(
                qotest::testNode("leaf_" + std::to_string(g) + "_" + std::to_string(leaf)));
            group.children.back().applicationData = qotest::Bytes(16, uint8_t(leaf));
        }
        w.root.children.push_back(group);
    }
    return w.build();
}

void LoadFiveThousandNodeModel(benchmark::State& state) {
    Qo::TypeInfo::update();
    qotest::recordModelEvents = false;
    const qotest::Bytes bytes = fiveThousandNodes();
    for (auto _ : state) {
        Qo::Fp::Model model;
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        if (!model.loadWithHeader(Qo::PureString("table.qop|gfx/table.qom"), stream, nullptr, nullptr))
            state.SkipWithError("the model did not load");
        benchmark::DoNotOptimize(model.nodes.getCount());
        state.PauseTiming();
        model.destroy();
        Qo::materialRepository.cleanup();
        state.ResumeTiming();
    }
    state.counters["nodes"] = 5001;
}
BENCHMARK(LoadFiveThousandNodeModel)->Unit(benchmark::kMillisecond);

} // namespace
