// One scene frame (render_) of 2,000 nodes with 3 surfaces each over the recording GL fake
// (the scene makes only a few GL calls of its own), with materials that draw nothing: the
// cost of culling, the matrices, the keys, the sort and the runs.

#include "Qo/Scene.h"
#include "Qo/Camera.h"
#include "Qo/Graphics.h"

#include "support/MeshTestKinds.h"
#include "support/gl/RecordedContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class NullMaterial : public Qo::Material {
public:
    explicit NullMaterial(uint32_t priority) : scenePriority(priority) {}
    uint32_t scenePriority;
    void upload(Qo::GraphicsContext&, bool) override {}
    void removeFrom(Qo::GraphicsContext&) override {}
    Qo::Material* clone() const override { return new NullMaterial(scenePriority); }
    uint32_t sceneRenderPriority() const override { return scenePriority; }
    int nPasses(Qo::GraphicsContext&) const override { return 1; }
    int begin(Qo::GraphicsContext&, int) const override { return 1; }
    Qo::PassParameters_* beginPass(Qo::GraphicsContext&, int) const override { return nullptr; }
    void setPass(Qo::Graphics&, Qo::PassParameters_*, const float*, unsigned) const override {}
    void endPass(Qo::GraphicsContext&, int) const override {}
    void end(Qo::GraphicsContext&, int) const override {}
    bool equals_(const Qo::Material& other) const override { return &other == this; }
};

void BM_SceneRender2000NodesOf3Surfaces(benchmark::State& state) {
    qotest::RecordedContext rc;
    Qo::Graphics graphics(rc.context);
    Qo::Fp::PerspectiveCamera camera;
    camera.perspective.set(1.5707964f, 1, 1, 100);
    Qo::Fp::Scene scene;
    scene.camera = &camera;

    // 8 material-ordered and 4 depth-ordered materials
    std::vector<Qo::SharedPointer<NullMaterial>> materials;
    for (int i = 0; i < 12; ++i) {
        auto* m = new NullMaterial(i < 8 ? 0u : 1u);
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
