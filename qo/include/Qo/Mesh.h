#pragma once

// Meshes: the drawable geometry of a model, surfaces with one material each and a bounding
// sphere. A model keeps its meshes in a mesh collection (component 0xB001); mesh placement
// nodes (0x1002) draw one of them with their world matrix, several nodes sharing one mesh.
// The kinds (static, skinned, general) follow the conventions the base implements here:
// picking, the world-space bounding sphere and the copy for a copied model.

#include "Qo/Array.h"
#include "Qo/Bounds.h"
#include "Qo/Math.h"
#include "Qo/ModelMeta.h"
#include "Qo/Renderable.h"
#include "Qo/SharedPointer.h"
#include "Qo/Transformable.h"

namespace Qo {

struct RenderFlags;

namespace Fp {

class Mesh;

// Holds one counted reference to its material.
class MeshSurface : public RenderableSurface {
public:
    SharedPointer<Material> surfaceMaterial;

    Material* material() const override { return surfaceMaterial.get(); }
    void setMaterial(Material& material) override { surfaceMaterial = &material; }
};

class Mesh_creator {
public:
    virtual ~Mesh_creator() {}
    virtual Mesh* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// Type id 0xC000, the root of the mesh family. Reference counted (a new mesh has count 0):
// placement nodes, model copies and the collection each hold a reference.
class Mesh : public Renderable, public TypeInfoableRoot<0xC000, Mesh, Mesh_creator> {
public:
    static constexpr const char* m_typeName = "Fp::Mesh";
    // clone flags: every surface gets a clone of its material.
    static constexpr unsigned cloneMaterials = 0xFFFFFFFFu;

    Mesh() {}
    Mesh(InputStream& stream, ModelMeta& meta) { (void)stream, (void)meta; }

    // The world matrix applied to the mesh's own sphere.
    void getBoundingSphere(const Space& node, BoundingSphere_float& out) const override;
    // Tries every pick triangle of every surface, in order: the least segment parameter
    // (2.0 for a miss, hit then untouched); a later surface wins only when strictly nearer.
    float intersectSegmentMin(const Space& node, const Point3_float& start, const Vector3_float& delta,
                              const RenderableSurface*& hit) const override;

    virtual Mesh* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const = 0;
    // Kinds without them stop the program (a programming error).
    virtual Mesh* clone(bool cloneMaterials, bool cloneGeometry) const;
    virtual void render(Graphics& graphics, const Matrix_float& model, const RenderFlags& flags) const;
    virtual void getBoundingSphere(BoundingSphere_float& out) const;
    virtual bool equals(const Mesh& other) const;
    // Every surface into the meta's surface table, and its material into the meta.
    virtual void addTo(ModelMeta& meta) const;
    using Renderable::addTo;
    virtual void resolveReferences(ModelMeta& meta) { (void)meta; }

    // Pick triangles of a surface, in model space; none in the base.
    virtual int nPickTriangles(int surface) const {
        (void)surface;
        return 0;
    }
    virtual void pickTriangle(int surface, int i, Point3_float corners[3]) const;

    // The world sphere of a model-space one: the centre moved by the matrix, the radius
    // scaled by its longest axis row.
    static void transformSphere(const Matrix_float& world, const BoundingSphere_float& local,
                                BoundingSphere_float& out);

    // A typed mesh record (replacement ids followed): null for id 0 (an empty entry); null
    // with the stream marked corrupt for an unknown id.
    static Mesh* create(InputStream& stream, ModelMeta& meta);

protected:
    // Copies nothing; each kind's copy calls it first.
    void copyTo_(Mesh& target, unsigned flags) const { (void)target, (void)flags; }
    // The copy's surfaces (in the source's order) take clones of the source's materials
    // (added to the material repository) for cloneMaterials, else the materials at the same
    // positions of `to` as the source's have in `from`.
    void copyMaterialsTo(Mesh& copy, unsigned flags, const ModelMeta& from, ModelMeta& to) const;
};

class ModelComponentCollection_Mesh_creator : public ModelComponent_creator {
public:
    ModelComponent* create() const override;
    ModelComponent* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0xB001: the meshes of a model by position; an entry may be null.
class ModelComponentCollection_Mesh
    : public TypeInfoableDerived<0xB001, ModelComponent, ModelComponentCollection_Mesh,
                                 ModelComponentCollection_Mesh_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ModelComponentCollection_Mesh";
    DynamicArray<SharedPointer<Mesh>> meshes;

    int indexOf(const Mesh& mesh) const;
    void addTo(ModelMeta& meta) override;
    void resolveReferences(ModelMeta& meta) override;
    // u32 count, then count typed mesh records. False with the stream failed when bad.
    bool load(InputStream& stream, ModelMeta& meta);
};

class Transformable_Mesh_creator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x1002: draws a mesh of the model's mesh collection (its renderable).
class Transformable_Mesh
    : public TypeInfoableDerived<0x1002, Transformable, Transformable_Mesh, Transformable_Mesh_creator> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable_Mesh";
    // clone flags: bit 1 clones the mesh; otherwise the copy shares it.
    static constexpr unsigned cloneMesh = 0x2u;

    Transformable_Mesh() {}
    // The Transformable record, then the u32 mesh index. A file without a mesh collection
    // or with a bad or empty index fails the load.
    Transformable_Mesh(InputStream& stream, ModelMeta& meta);

    Mesh* mesh() const { return static_cast<Mesh*>(renderable.get()); }
    // The Transformable registration, then the mesh into the meta's collection once.
    void addTo(ModelMeta& meta) override;
    using Transformable::addTo;
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    // A placement feeds no bounding-sphere calculator: calling one is a programming error.
    void addTo(BoundingSphereCalculator_Fast_float&) override;
    void addTo_pass1(BoundingSphereCalculator_Simple_float&) override;
    void addTo_pass2(BoundingSphereCalculator_Simple_float&) override;

private:
    typedef TypeInfoableDerived<0x1002, Transformable, Transformable_Mesh, Transformable_Mesh_creator> Base;
};

} // namespace Fp
} // namespace Qo
