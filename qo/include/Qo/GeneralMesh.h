#pragma once

// The general mesh (type id 0xC001): plain arrays of positions, normals, texture-coordinate
// sets and colours with a triangle list, each surface carrying the modifiers that deform it.
// It loads, compares, copies, picks and registers its materials, modifiers and skeletons;
// it is not drawn.

#include "Qo/Color.h"
#include "Qo/Mesh.h"
#include "Qo/MeshSurfaceModifier.h"

namespace Qo::Fp {

class GeneralMesh;

class GeneralMeshSurface : public MeshSurface {
public:
    // The kind selects the filled array: 0 two-dimensional, 1-3 three-dimensional, 4-5 four.
    struct TexCoords {
        int32_t kind = 0;
        DynamicArray<Point2_float> coords2;
        DynamicArray<Vector3_float> coords3;
        DynamicArray<ColorRgba4f> coords4;
        bool operator==(const TexCoords& other) const;
    };
    struct Triangle {
        uint32_t v[3];
        bool operator==(const Triangle& o) const {
            return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2];
        }
    };

    GeneralMesh* mesh = nullptr;
    bool indexed = false;
    DynamicArray<Point3_float> positions;
    DynamicArray<Vector3_float> normals;
    DynamicArray<TexCoords> texCoordSets;
    DynamicArray<ColorRgba4f> colours;
    DynamicArray<Triangle> triangles;
    DynamicArray<MeshSurfaceModifier*> modifiers; // owned; an entry may be null
    int32_t worldSpaceModifierCount = 0;

    GeneralMeshSurface() {}
    ~GeneralMeshSurface() override;
    GeneralMeshSurface(const GeneralMeshSurface&) = delete;
    GeneralMeshSurface& operator=(const GeneralMeshSurface&) = delete;

    // The surface record. False, with the stream failed, for a bad material index, counts
    // past the data, triangle indices outside the positions, a modifier that does not fit
    // the positions or an unknown modifier.
    bool load(InputStream& stream, ModelMeta& meta);
    // The material at the same position of to's table as this one's in from's.
    void cloneTo(GeneralMeshSurface& target, const ModelMeta& from, ModelMeta& to) const;
    // Same material object and equal arrays; a surface with modifiers equals none.
    bool equals(const GeneralMeshSurface& other) const;
    float intersectSegmentMin(const Point3_float& start, const Vector3_float& delta) const;
    int nPickTriangles() const;
    void pickTriangle(int i, Point3_float corners[3]) const;

    void freeFromMainMemory() override {}
    // Not drawn here: a programming error.
    void render(Graphics& graphics, PassParameters_* parameters, const float* matrices,
                unsigned pass) const override;
};

class GeneralMesh_creator : public Mesh_creator {
public:
    Mesh* create(InputStream& stream, ModelMeta& meta) const override;
};

class GeneralMesh : public TypeInfoableDerived<0xC001, Mesh, GeneralMesh, GeneralMesh_creator> {
public:
    static constexpr const char* m_typeName = "Fp::GeneralMesh";

    DynamicArray<GeneralMeshSurface*> surfaces; // owned
    BoundingSphere_float sphere;
    int32_t worldSpaceModifierTotal = 0;

    GeneralMesh() {}
    ~GeneralMesh() override;
    // The record: sphere, surface count, surfaces. A bad record leaves the stream failed.
    bool load(InputStream& stream, ModelMeta& meta);

    int nSurfaces() const override { return surfaces.getCount(); }
    const RenderableSurface* surface(int i) const override { return surfaces[i]; }
    RenderableSurface* surface(int i) override { return surfaces[i]; }
    void removeSurface(int i) override;
    using Mesh::getBoundingSphere;
    void getBoundingSphere(BoundingSphere_float& out) const override { out = sphere; }
    int bound(const Space& node, const Camera& camera) override;
    // 0: the scene never draws a general mesh.
    int bound(const Frustum& frustum, const Matrix_float& modelView) const override;
    int nPickTriangles(int surface) const override { return surfaces[surface]->nPickTriangles(); }
    void pickTriangle(int surface, int i, Point3_float corners[3]) const override {
        surfaces[surface]->pickTriangle(i, corners);
    }
    // The flags are not used: materials are always remapped by position.
    Mesh* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    bool equals(const Mesh& other) const override;
    // Materials and modifiers; the surfaces stay out of the meta's surface table.
    void addTo(ModelMeta& meta) const override;
    using Mesh::addTo;
    void resolveReferences(ModelMeta& meta) override;
};

} // namespace Qo::Fp
