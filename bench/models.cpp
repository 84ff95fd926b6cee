// Model files: loading a 5,000-node model (a root, 50 groups of 99 leaves, each node with a
// name and a small application block) from memory, with the blocks skipped. Transformables:
// refreshing every world matrix of a 2,000-node tree after its root moved.

#include "Qo/InputStream.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/Transformable.h"
#include "support/ModelTestKinds.h"
#include "writers/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the file's bytes once for all passes: 16 materials, then 1 + 50 + 50 * 99 = 5,001 nodes.
qotest::Bytes fiveThousandNodes() {
    qotest::ModelWriter w;
    for (int m = 0; m < 16; ++m)
        w.materials.push_back(qotest::testMaterialRecord("material_" + std::to_string(m), uint32_t(m)));
    for (int g = 0; g < 50; ++g) {
        qotest::ModelNode group = qotest::testNode("group_" + std::to_string(g));
        for (int leaf = 0; leaf < 99; ++leaf) {
            group.children.push_back(
                qotest::testNode("leaf_" + std::to_string(g) + "_" + std::to_string(leaf)));
            // Sixteen bytes, each holding the leaf's number; 0 to 98 fits in a byte.
            group.children.back().applicationData = qotest::Bytes(16, uint8_t(leaf));
        }
        // The group is copied into the root here, so its leaves have to be added before this line.
        w.root.children.push_back(group);
    }
    return w.build();
}

void LoadFiveThousandNodeModel(benchmark::State& state) {
    Qo::TypeInfo::update();
    // A global switch of the test node kinds, turned off so that recording events doesn't add to
    // the load time.
    qotest::recordModelEvents = false;
    const qotest::Bytes bytes = fiveThousandNodes();
    for (auto _ : state) {
        Qo::Fp::Model model;
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        if (!model.loadWithHeader(Qo::PureString("table.qop|gfx/table.qom"), stream, nullptr, nullptr))
            state.SkipWithError("the model did not load");
        benchmark::DoNotOptimize(model.nodes.getCount());
        // Tearing down is left out of the timing. The model goes first and the material repository
        // is cleaned after it, so that the next pass starts without the 16 materials of this one.
        state.PauseTiming();
        model.destroy();
        Qo::materialRepository.cleanup();
        state.ResumeTiming();
    }
    state.counters["nodes"] = 5001;
}
BENCHMARK(LoadFiveThousandNodeModel)->Unit(benchmark::kMillisecond);

// A root, 32 groups of 49 transformable leaves and 10 groups of 13 chains of 3: 2,001 nodes.
qotest::Bytes twoThousandTransformables() {
    qotest::ModelWriter w;
    // An identity matrix with the translation (0.5, 1, 0) in elements 12 to 14.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 1, 0, 1};
    w.root = qotest::transformable("root");
    for (int g = 0; g < 32; ++g) {
        qotest::ModelNode group = qotest::transformable("group_" + std::to_string(g), moved);
        // 32 * (1 + 49) nodes here, 10 * (1 + 13 * 3) in the loop below and the root make 2,001.
        for (int leaf = 0; leaf < 49; ++leaf)
            group.children.push_back(qotest::transformable("leaf", moved));
        w.root.children.push_back(group);
    }
    for (int g = 0; g < 10; ++g) {
        qotest::ModelNode group = qotest::transformable("chains", moved);
        // Nested a, b, c chains make the tree five levels deep. With each level adding 0.5 in x, a
        // "c" node ends up at the root's x plus 2, a "leaf" above at plus 1.
        for (int c = 0; c < 13; ++c)
            group.children.push_back(qotest::transformable(
                "a", moved, {qotest::transformable("b", moved, {qotest::transformable("c", moved)})}));
        w.root.children.push_back(group);
    }
    return w.build();
}

// The model is loaded once, outside the loop; a pass only moves the root and reads the matrices.
void RefreshWorldMatricesAfterTheRootMoved(benchmark::State& state) {
    Qo::TypeInfo::update();
    qotest::recordModelEvents = false;
    const qotest::Bytes bytes = twoThousandTransformables();
    Qo::Fp::Model model;
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    if (!model.loadWithHeader(Qo::PureString("tree.qom"), stream, nullptr, nullptr)) {
        state.SkipWithError("the model did not load");
        return;
    }
    float x = 0;
    for (auto _ : state) {
        // The root gets a new x on every pass, so no node's world matrix from the pass before is
        // still right. Asking each node for its matrix then makes the whole tree's refresh part of
        // the pass.
        model.root->animatableSet(0, Qo::Point3_float(x += 0.01f, 0, 0));
        for (Qo::Fp::Space* node : model.nodes)
            benchmark::DoNotOptimize(node->currentWorldMatrix().m[12]);
    }
    // Taken from the loaded model, so the counter also shows that the whole tree was read.
    state.counters["nodes"] = double(model.nodes.getCount());
}
BENCHMARK(RefreshWorldMatricesAfterTheRootMoved)->Unit(benchmark::kMicrosecond);

} // namespace
