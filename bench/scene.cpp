// One scene frame (render_) of 2,000 nodes with 3 surfaces each over the recording GL fake
// (the scene makes only a few GL calls of its own), with the test materials, which draw
// nothing: the cost of culling, the matrices, the keys, the sort and the runs.

#include "Qo/Scene.h"
#include "Qo/Camera.h"
#include "Qo/Graphics.h"

#include "support/MeshTestKinds.h"
#include "support/gl/RecordedContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_SceneRender2000NodesOf3Surfaces(benchmark::State& state) {
    qotest::RecordedContext rc;
    Qo::Graphics graphics(rc.context);
    Qo::Fp::PerspectiveCamera camera;
    camera.perspective.set(1.5707964f, 1, 1, 100);
    Qo::Fp::Scene scene;
    scene.camera = &camera;

    // 12 materials of 3 priorities
    std::vector<Qo::SharedPointer<qotest::TestMaterial>> materials;
    for (int i = 0; i < 12; ++i) {
        auto* m = new qotest::TestMaterial;
        m->priority = uint32_t(i % 3);
        m->repositoryIndex = i;
        materials.emplace_back(m);
    }
    std::vector<std::unique_ptr<Qo::Fp::Transformable>> nodes;
    for (int i = 0; i < 2000; ++i) {
        auto* node = new Qo::Fp::Transformable;
        nodes.emplace_back(node);
        // a grid in front of the camera, some of it outside the frustum
        node->animatableSet(
            0, Qo::Point3_float(float(i % 50) - 25, float(i / 50 % 10) - 5, -5 - float(i / 500) * 20));
        auto* mesh = new qotest::TestMesh;
        mesh->sphere.radius = 0.5f;
        mesh->surfaces.resize(3);
        for (int s = 0; s < 3; ++s)
            mesh->surfaces[s].setMaterial(*materials[size_t((i + s * 5) % 12)]);
        node->renderable = mesh;
        scene.addRenderable(*node);
    }
    Qo::RenderFlags flags;
    for (auto _ : state) {
        scene.render(graphics, flags);
        rc.gl.clear();
        benchmark::DoNotOptimize(scene.renderNodes.getCount());
    }
}
BENCHMARK(BM_SceneRender2000NodesOf3Surfaces);

} // namespace
