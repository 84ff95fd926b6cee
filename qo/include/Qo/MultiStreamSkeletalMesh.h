#pragma once

// The mesh kind of geometry that deforms with a skeleton (type id 0xC052). Skinning runs on
// the GPU: before a surface draws, its skeleton's vertex matrices go to the pass's shader as
// a palette of 3x4 matrices. The vertex matrices already hold the skeleton's place in the
// world, so the mesh draws with an identity model matrix; the CPU repeats the blend only to
// pick the deformed mesh.

#include "Qo/MultiStreamSurface.h"
#include "Qo/Skeleton.h"

namespace Qo {

class MultiStreamSkeletalMeshSurface : public MultiStreamSurface {
public:
    SharedPointer<Fp::Skeleton> skeleton; // null until the model resolves skeletonIndex
    uint32_t skeletonIndex = 0;

    // The palette of all joints, then the streams as for every multi-stream surface, then
    // the whole 16-bit index list (32-bit lists are not drawn).
    void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                unsigned flags) const override;
    // The CPU deformation needs the data: nothing is freed.
    void freeFromMainMemory() override {}
    virtual void free() {}
    // World-space triangles of the deformed 16-bit index list: per index one point for each
    // blend-index form the first stream has.
    void getDeformedGeometry(DynamicArray<Point3_float>& points) const;
    // The palette rows of every joint: (V0, V4, V8, V12), (V1, V5, V9, V13), (V2, V6, V10,
    // V14) of its vertex matrix V. Returns the number of vec4 values.
    static int buildPalette(const Fp::Skeleton& skeleton, float* palette);
};

class MultiStreamSkeletalMesh_creator : public Fp::Mesh_creator {
public:
    Fp::Mesh* create(InputStream& stream, ModelMeta& meta) const override;
};

class MultiStreamSkeletalMesh
    : public TypeInfoableDerived<0xC052, Fp::Mesh, MultiStreamSkeletalMesh, MultiStreamSkeletalMesh_creator> {
public:
    static constexpr const char* m_typeName = "MultiStreamSkeletalMesh";

    int32_t anchorJoint = 0;
    BoundingSphere_float sphere; // rest pose, relative to the anchor joint's vertex matrix
    DynamicArray<MultiStreamSkeletalMeshSurface*> surfaces; // owned
    Matrix_float modelMatrix = Matrix_float::identity;

    MultiStreamSkeletalMesh() {}
    // The record: three unused words, anchor joint, sphere, surface count, surfaces.
    MultiStreamSkeletalMesh(InputStream& stream, ModelMeta& meta);
    ~MultiStreamSkeletalMesh() override;

    const BoundingSphere_float& boundingSphere() const { return sphere; }
    // The first surface's skeleton, which every operation of the mesh uses; null without
    // surfaces.
    Fp::Skeleton* skeleton() const;

    int nSurfaces() const override { return surfaces.getCount(); }
    const Fp::RenderableSurface* surface(int i) const override { return surfaces[i]; }
    Fp::RenderableSurface* surface(int i) override { return surfaces[i]; }
    void removeSurface(int i) override;
    // Through the anchor joint's vertex matrix; the node is not used.
    void getBoundingSphere(const Fp::Space& node, BoundingSphere_float& out) const override;
    // Never culled by the camera.
    int bound(const Fp::Space&, const Fp::Camera&) override { return 3; }
    int bound(const Fp::Frustum& frustum, const Matrix_float& modelView) const override;
    // The deformed triangles are in the world already: the segment is used as it is.
    float intersectSegmentMin(const Fp::Space& node, const Point3_float& start, const Vector3_float& delta,
                              const Fp::RenderableSurface*& hit) const override;
    // The skeleton joins the scene's per-frame updates once, then the node its renderables.
    void addTo(Fp::Space& node, Fp::Scene& scene) override;
    void removeFrom(Fp::Space& node, Fp::Scene& scene) override;
    using Mesh::addTo;
    // The identity; mirrored when joint 0's vertex matrix mirrors.
    unsigned getModelMatrix(const Fp::Space& node, Matrix_float& out) const override;

    Fp::Mesh* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    bool equals(const Fp::Mesh& other) const override;
    // Skeleton indices to skeletons; an index out of range, a skeleton larger than the
    // palette or an anchor outside the skeleton fails the load.
    void resolveReferences(ModelMeta& meta) override;
};

} // namespace Qo
