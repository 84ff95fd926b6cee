/*
 * Checks two lookups of Renderable: the model matrix with its mirrored flag, and finding a surface
 * by material name. A minimal concrete subclass backs the lookups with a vector of stub surfaces,
 * each holding one named material, while its bounds and intersection overrides return fixed
 * values. The matrix test needs none of those surfaces: it builds a two-node model with a writer,
 * loads it and passes the child node in.
 */
#include "Qo/Renderable.h"
#include "Qo/Model.h"
#include "Qo/Transformable.h"

#include "support/ModelFixture.h"
#include "support/ModelMatrices.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Qo::Fp::Renderable;
using Qo::Fp::RenderableSurface;
using Qo::Fp::Space;

class TestSurface : public RenderableSurface {
public:
    Qo::SharedPointer<Qo::Material> m;

    Qo::Material* material() const override { return m.get(); }
    void setMaterial(Qo::Material& material) override { m = &material; }
    void render(Qo::Graphics&, Qo::PassParameters_*, const float*, unsigned) const override {}
};

// Surfaces carrying test materials with the given names.
class TestRenderable : public Renderable {
public:
    // Held through unique_ptr so that a surface keeps its address when the vector grows or shifts;
    // the tests compare these addresses.
    std::vector<std::unique_ptr<TestSurface>> surfaces;

    explicit TestRenderable(const std::vector<const char*>& materialNames) {
        for (const char* name : materialNames) {
            auto* material = new qotest::TestMaterial;
            material->name = Qo::PureString(name);
            surfaces.push_back(std::make_unique<TestSurface>());
            surfaces.back()->setMaterial(*material);
        }
    }
    int nSurfaces() const override { return int(surfaces.size()); }
    const RenderableSurface* surface(int i) const override { return surfaces[size_t(i)].get(); }
    RenderableSurface* surface(int i) override { return surfaces[size_t(i)].get(); }
    // Destroys the surface and moves later ones down an index, so i must be in range and pointers
    // to the removed surface become invalid.
    void removeSurface(int i) override { surfaces.erase(surfaces.begin() + i); }
    void getBoundingSphere(const Space&, Qo::BoundingSphere_float&) const override {}
    int bound(const Space&, const Qo::Fp::Camera&) override { return 1; }
    int bound(const Qo::Fp::Frustum&, const Qo::Matrix_float&) const override { return 1; }
    float intersectSegmentMin(const Space&, const Qo::Point3_float&, const Qo::Vector3_float&,
                              const RenderableSurface*&) const override {
        return 2;
    }
};

class Renderables : public qotest::ModelFixture {};

TEST_F(Renderables, ModelMatrixMirrorsForOneNegativeAxisAndIsRecomputedWhenDirty) {
    // Mirroring follows the sign of the determinant: one negated axis gives -1 and sets the flag,
    // two give (-1)(-1)(1) = 1 and leave it clear.
    const std::pair<qotest::Matrix16, unsigned> cases[] = {
        {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, Renderable::mirrored},
        {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, 0},
        {qotest::placed(1, 2, 3), 0},
    };
    TestRenderable renderable({});
    for (const auto& [local, expected] : cases) {
        qotest::ModelWriter w;
        w.root = qotest::transformable("root", qotest::placed(0, 0, 0, 2).data(),
                                       {qotest::transformable("child", local.data())});
        Qo::Fp::Model model;
        ASSERT_TRUE(qotest::loadModel(model, w.build()));
        Space& child = *model.nodes[1];
        Qo::Matrix_float out;
        // The two printed diagonal entries tell the cases apart on failure.
        EXPECT_EQ(renderable.getModelMatrix(child, out), expected) << local[0] << " " << local[5];
        EXPECT_EQ(child.dirtyFlags & Space::dirtyWorldMatrix, 0u);
        // The root scales by 2, so the child's local translation (1, 2, 3) becomes (2, 4, 6); a
        // local matrix returned by mistake would fail here.
        EXPECT_EQ(out.getTranslation(), Qo::Point3_float(2, 4, 6)) << "the world matrix, brought up to date";
    }
}

TEST_F(Renderables, SurfaceByMaterialNameIsTheFirstWithThatNameOrNull) {
    // The repeated name sits at indices 1 and 2, so a search that kept the last match would return
    // the wrong surface.
    TestRenderable renderable({"glass", "metal", "metal", ""});
    EXPECT_EQ(renderable.getSurfaceByMaterialName("metal"), renderable.surface(1));
    EXPECT_EQ(renderable.getSurfaceByMaterialName(""), renderable.surface(3));
    const Renderable& constant = renderable;
    EXPECT_EQ(constant.getSurfaceByMaterialName("glass"), renderable.surface(0));
    // Matching is case-sensitive and covers the whole name, so neither a different capital nor an
    // extra trailing letter finds "metal".
    EXPECT_EQ(renderable.getSurfaceByMaterialName("Metal"), nullptr);
    EXPECT_EQ(renderable.getSurfaceByMaterialName("metals"), nullptr);
}

} // namespace
