/*
 * Supplies the behaviour shared by mesh kinds, the collection that holds a model's meshes, and the
 * scene node that places one mesh in the world. The collection is loaded as a model component, and
 * a node read later picks its mesh from it by index, so components have to be loaded before nodes.
 * When a model's parts are gathered again, the path runs the other way: a node puts its mesh into
 * the meta's collection, and the collection then lets the mesh register its surfaces and
 * materials. Operations that a mesh kind does not provide end in fatal.
 */
#include "Qo/Mesh.h"

#include <cmath>

#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/ModelMeta.h"

namespace Qo::Fp {

// ---- Mesh ----

void Mesh::transformSphere(const Matrix_float& world, const BoundingSphere_float& local,
                           BoundingSphere_float& out) {
    // The result stays a sphere, so the longest matrix row scales the radius in all directions.
    // With row lengths 1, 2 and 3, a local radius of 5 becomes 15.
    float longest = 0;
    for (int r = 0; r < 3; ++r)
        longest = std::max(longest, world.getRow3(r).length());
    out.centre = world.transform(local.centre);
    out.radius = local.radius * longest;
}

// Relies on the mesh kind having its own local sphere, because the base version of that call is
// fatal.
void Mesh::getBoundingSphere(const Space& node, BoundingSphere_float& out) const {
    BoundingSphere_float local;
    getBoundingSphere(local);
    transformSphere(node.currentWorldMatrix(), local, out);
}

// Start and delta are in world space, and the triangle corners are moved there by the node's
// matrix. `hit` is written only when a surface gives a value below 2.0f, so the caller must set it
// beforehand if it wants to read it after a miss.
float Mesh::intersectSegmentMin(const Space& node, const Point3_float& start, const Vector3_float& delta,
                                const RenderableSurface*& hit) const {
    const Matrix_float& world = node.currentWorldMatrix();
    float best = 2.0f;
    for (int s = 0; s < nSurfaces(); ++s) {
        const int n = nPickTriangles(s);
        // Each surface keeps its own minimum so that `hit` can name the surface as well as the
        // distance. If surface 0 gives 0.6 and surface 1 gives 0.4, the result is 0.4 with surface
        // 1. On a tie the earlier surface stays.
        float surfaceBest = 2.0f;
        for (int i = 0; i < n; ++i) {
            Point3_float c[3];
            pickTriangle(s, i, c);
            float t = intersectSegmentVsTriangle(start, delta, world.transform(c[0]), world.transform(c[1]),
                                                 world.transform(c[2]), 1e-6f);
            surfaceBest = std::min(surfaceBest, t);
        }
        if (surfaceBest < best) {
            best = surfaceBest;
            hit = surface(s);
        }
    }
    return best;
}

Mesh* Mesh::clone(bool, bool) const {
    fatal("Fp::Mesh::clone(bool, bool): not supported by this kind");
}

void Mesh::render(Graphics&, const Matrix_float&, const RenderFlags&) const {
    fatal("Fp::Mesh::render: not supported by this kind");
}

void Mesh::getBoundingSphere(BoundingSphere_float&) const {
    fatal("Fp::Mesh::getBoundingSphere: not supported by this kind");
}

bool Mesh::equals(const Mesh&) const {
    fatal("Fp::Mesh::equals: not supported by this kind");
}

void Mesh::pickTriangle(int, int, Point3_float*) const {
    fatal("Fp::Mesh::pickTriangle: no pick triangles");
}

// The const_cast is needed because the meta takes surfaces it may change, while gathering is a
// const operation on the mesh.
void Mesh::addTo(ModelMeta& meta) const {
    for (int s = 0; s < nSurfaces(); ++s) {
        RenderableSurface& surface = *const_cast<Mesh*>(this)->surface(s);
        meta.addRenderableSurface(surface);
        if (Material* material = surface.material())
            material->addTo(meta);
    }
}

// Surfaces are paired by index, up to the shorter of the two lists. A surface without a material
// leaves its partner as it is.
void Mesh::copyMaterialsTo(Mesh& copy, unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    for (int s = 0; s < nSurfaces() && s < copy.nSurfaces(); ++s) {
        Material* material = surface(s)->material();
        if (!material)
            continue;
        // This is a test for equality, not for a bit, so flags with other bits set take the lookup
        // by position below. The clone is made per surface: two surfaces that share a material end
        // up with two clones.
        if (flags == cloneMaterials) {
            Material* clone = material->clone();
            copy.surface(s)->setMaterial(*clone);
            materialRepository.add(*clone, false);
            continue;
        }
        // The position in `from` is used as the position in `to`, so both metas must list their
        // materials in the same order.
        const int i = from.index(*material);
        // A material the source meta lacks stays shared.
        if (i >= 0 && i < to.materials.getCount() && to.materials[i])
            copy.surface(s)->setMaterial(*to.materials[i]);
        else
            copy.surface(s)->setMaterial(*material);
    }
}

Mesh* Mesh::create(InputStream& stream, ModelMeta& meta) {
    return createRecord<Mesh_creator>(m_stypeInfo, stream, Replacement::follow, meta);
}

// ---- the collection ----

ModelComponent* ModelComponentCollection_Mesh_creator::create() const {
    return new ModelComponentCollection_Mesh;
}

ModelComponent* ModelComponentCollection_Mesh_creator::create(InputStream& stream, ModelMeta& meta) const {
    auto* collection = new ModelComponentCollection_Mesh;
    // Deleting the collection also releases its hold on the meshes read before the failure.
    if (!collection->load(stream, meta)) {
        delete collection;
        return nullptr;
    }
    return collection;
}

bool ModelComponentCollection_Mesh::load(InputStream& stream, ModelMeta& meta) {
    const uint32_t count = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(count, 4))
        return false;
    meshes.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        // A record that gives no mesh is stored as null and not skipped, because nodes refer to
        // meshes by position and later indices would shift.
        Mesh* mesh = Mesh::create(stream, meta);
        if (stream.hasFailed()) {
            // The mesh never reached the list, so a temporary SharedPointer takes it and releases
            // it on return. This also works when the mesh is null.
            SharedPointer<Mesh> drop(mesh);
            return false;
        }
        meshes.add(SharedPointer<Mesh>(mesh));
    }
    return true;
}

// Compares addresses, not contents, so two equal meshes count as different. Gives -1 when the mesh
// is not in the list.
int ModelComponentCollection_Mesh::indexOf(const Mesh& mesh) const {
    for (int i = 0; i < meshes.getCount(); ++i)
        if (meshes[i].get() == &mesh)
            return i;
    return -1;
}

void ModelComponentCollection_Mesh::addTo(ModelMeta& meta) {
    for (const SharedPointer<Mesh>& mesh : meshes)
        if (mesh)
            mesh->addTo(meta);
}

void ModelComponentCollection_Mesh::resolveReferences(ModelMeta& meta) {
    for (SharedPointer<Mesh>& mesh : meshes)
        if (mesh)
            mesh->resolveReferences(meta);
}

// ---- mesh placement ----

namespace {
// Must stay equal to the id under which ModelComponentCollection_Mesh is registered at the end of
// the file, as the casts below depend on it.
constexpr unsigned meshCollectionTypeId = 0xB001;
}

Space* Transformable_Mesh_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new Transformable_Mesh(stream, meta);
}

// A constructor cannot return a failure, so a bad index is reported through the stream, which the
// code that loads nodes tests afterwards.
Transformable_Mesh::Transformable_Mesh(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    const uint32_t index = stream.fread_u32();
    if (stream.hasFailed())
        return;
    auto* collection =
        dynamic_cast<ModelComponentCollection_Mesh*>(meta.getModelComponentByTypeId(meshCollectionTypeId));
    // The index is compared as unsigned against the count. A null entry is refused too, as it
    // marks a record that gave no mesh.
    if (!collection || index >= uint32_t(collection->meshes.getCount()) || !collection->meshes[int(index)]) {
        stream.reportCorrupt();
        return;
    }
    renderable = collection->meshes[int(index)].get();
}

void Transformable_Mesh::addTo(ModelMeta& meta) {
    Transformable::addTo(meta);
    Mesh* own = mesh();
    if (!own)
        return;
    auto* collection =
        static_cast<ModelComponentCollection_Mesh*>(meta.addModelComponent(meshCollectionTypeId));
    // Several nodes can place the same mesh, and this test keeps it from being listed more than
    // once. The mesh itself is not asked to register here: that happens when the meta's components
    // are gone through after the nodes.
    if (collection && collection->indexOf(*own) < 0)
        collection->meshes.add(SharedPointer<Mesh>(own));
}

Space* Transformable_Mesh::clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new Transformable_Mesh;
    copyTo_(*copy, flags);
    // Without cloneMesh the copy shares the mesh with its source. With it, each node clones for
    // itself, so two nodes that shared one mesh get a mesh each.
    if (Mesh* own = mesh())
        copy->renderable = (flags & cloneMesh) ? own->clone(flags, from, to) : own;
    return copy;
}

void Transformable_Mesh::addTo(BoundingSphereCalculator_Fast_float&) {
    fatal("Fp::Transformable_Mesh::addTo(BoundingSphereCalculator_Fast_float&): not supported");
}
void Transformable_Mesh::addTo_pass1(BoundingSphereCalculator_Simple_float&) {
    fatal("Fp::Transformable_Mesh::addTo_pass1(BoundingSphereCalculator_Simple_float&): not supported");
}
void Transformable_Mesh::addTo_pass2(BoundingSphereCalculator_Simple_float&) {
    fatal("Fp::Transformable_Mesh::addTo_pass2(BoundingSphereCalculator_Simple_float&): not supported");
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_ROOT(0xC000, Qo::Fp::Mesh, Qo::Fp::Mesh_creator)
QO_REGISTER_TYPE_DERIVED(0xB001, Qo::Fp::ModelComponent, Qo::Fp::ModelComponentCollection_Mesh,
                         Qo::Fp::ModelComponentCollection_Mesh_creator)
QO_REGISTER_TYPE_DERIVED(0x1002, Qo::Fp::Transformable, Qo::Fp::Transformable_Mesh,
                         Qo::Fp::Transformable_Mesh_creator)
