#pragma once

// The mesh kind of rigid geometry (type id 0xC041): multi-stream surfaces whose index lists
// carry a tree of bounding spheres over index ranges, so that a large surface partly in view
// is drawn as a few merged ranges.

#include "Qo/MultiStreamSurface.h"

namespace Qo {

class MultiStreamStaticMeshSurface : public MultiStreamSurface {
public:
    // flags: the pass in bits 0-15, the mesh's visibility in bits 16-17 (1: entirely inside,
    // drawn whole without testing the culling nodes).
    void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                unsigned flags) const override;
    // The vertex and index bytes go (their counts stay): a later first upload to another
    // context has nothing to send.
    void freeFromMainMemory() override;

private:
    void drawRange(GraphicsContext& context, int first, int count) const;
};

class MultiStreamStaticMesh_creator : public Fp::Mesh_creator {
public:
    Fp::Mesh* create(InputStream& stream, ModelMeta& meta) const override;
};

class MultiStreamStaticMesh
    : public TypeInfoableDerived<0xC041, Fp::Mesh, MultiStreamStaticMesh, MultiStreamStaticMesh_creator> {
public:
    static constexpr const char* m_typeName = "MultiStreamStaticMesh";

    BoundingSphere_float sphere;
    DynamicArray<MultiStreamStaticMeshSurface*> surfaces; // owned

    MultiStreamStaticMesh() {}
    // The record: sphere, surface count, surfaces. A bad record leaves the stream failed.
    MultiStreamStaticMesh(InputStream& stream, ModelMeta& meta);
    ~MultiStreamStaticMesh() override;

    const BoundingSphere_float& boundingSphere() const { return sphere; }

    int nSurfaces() const override { return surfaces.getCount(); }
    const Fp::RenderableSurface* surface(int i) const override { return surfaces[i]; }
    Fp::RenderableSurface* surface(int i) override { return surfaces[i]; }
    // The others keep their order, materials and geometry.
    void removeSurface(int i) override;
    using Mesh::getBoundingSphere;
    void getBoundingSphere(BoundingSphere_float& out) const override { out = sphere; }
    int bound(const Fp::Space& node, const Fp::Camera& camera) override;
    int bound(const Fp::Frustum& frustum, const Matrix_float& modelView) const override;
    // The segment taken into model space; the parameter still refers to the caller's segment.
    float intersectSegmentMin(const Fp::Space& node, const Point3_float& start, const Vector3_float& delta,
                              const Fp::RenderableSurface*& hit) const override;
    // Only a mesh with surfaces enters or leaves the scene.
    void addTo(Fp::Space& node, Fp::Scene& scene) override;
    void removeFrom(Fp::Space& node, Fp::Scene& scene) override;
    using Mesh::addTo;

    Fp::Mesh* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    Fp::Mesh* clone(bool cloneMaterials, bool cloneGeometry) const override;
    // Outside the scene: the pass protocol per surface with (visibility << 16) | pass.
    void render(Graphics& graphics, const Matrix_float& model, const RenderFlags& flags) const override;
    // Only two meshes without surfaces are known equal.
    bool equals(const Fp::Mesh& other) const override;

    // The world, world x view and world x view x projection matrices; null (nothing to
    // draw) when the mesh is outside the graphics state's frustum.
    float* calculateRenderMatrices(unsigned& visibility, float* matrices, Graphics& graphics,
                                   const Matrix_float& model, unsigned flags) const;
    // Empty (x half-extent -1), then grown by every surface's positions.
    void calculateAabb(Aabb_float& box) const;
};

} // namespace Qo
