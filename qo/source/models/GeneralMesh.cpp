/*
 * Holds triangle meshes made of surfaces and supports loading, cloning, comparing and picking
 * them. The creator calls GeneralMesh::load, which makes the surfaces and lets each one read its
 * own record, modifiers included. While loading, a surface adds its number of world-space
 * modifiers to a total kept in its mesh. Cloning copies the surface arrays, finds materials by
 * their position in two metas, and ends by resolving the copied modifiers against the target meta.
 */
#include "Qo/GeneralMesh.h"

#include "Qo/Camera.h"
#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/ModelMeta.h"

namespace Qo::Fp {

namespace {

// A u32 count, then that many items of `floats` floats each, after checking the data holds them.
template <class T, class F>
bool readArray(InputStream& stream, DynamicArray<T>& out, int floats, F&& readOne) {
    // With floats = 3 an item takes 12 bytes, so a count of 10 is accepted only if holdsItems(10,
    // 12) agrees. The test comes before resize, so a damaged count cannot size the array.
    const uint32_t count = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(count, floats * 4)) {
        if (!stream.hasFailed())
            stream.reportCorrupt();
        return false;
    }
    out.resize(int(count));
    for (T& item : out)
        readOne(item);
    // On a failure part way the array keeps its new size with incomplete contents, so a caller
    // that gets false must not use it.
    return !stream.hasFailed();
}

} // namespace

// ---- surface ----

bool GeneralMeshSurface::TexCoords::operator==(const TexCoords& other) const {
    return kind == other.kind && coords2 == other.coords2 && coords3 == other.coords3 &&
           coords4 == other.coords4;
}

GeneralMeshSurface::~GeneralMeshSurface() {
    // The surface owns its modifiers, which is why cloneTo clones them and does not copy the
    // pointers.
    modifiers.deleteAll();
}

// Reads the fields strictly in the order they are stored. On false the surface may be half filled,
// and it has to be dropped with its mesh.
bool GeneralMeshSurface::load(InputStream& stream, ModelMeta& meta) {
    const uint32_t material = stream.fread_u32();
    if (stream.hasFailed())
        return false;
    // A null slot is refused as well as a high index: the material table leaves a slot empty when
    // its record gave no material.
    if (material >= uint32_t(meta.materials.getCount()) || !meta.materials[int(material)]) {
        stream.reportCorrupt();
        return false;
    }
    surfaceMaterial = meta.materials[int(material)];
    indexed = stream.fread_u8() != 0;
    auto readColour = [&](ColorRgba4f& c) {
        c.r = stream.fread_float();
        c.g = stream.fread_float();
        c.b = stream.fread_float();
        c.a = stream.fread_float();
    };
    if (!readArray(stream, positions, 3, [&](Point3_float& p) { p.read_le(stream); }) ||
        !readArray(stream, normals, 3, [&](Vector3_float& v) { v.read_le(stream); }))
        return false;

    // A set takes at least its kind byte, hence the item size of 1.
    const uint32_t sets = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(sets, 1))
        return false;
    texCoordSets.resize(int(sets));
    for (TexCoords& set : texCoordSets) {
        // The kind fixes the width of the data that follows: 0 reads two floats per vertex, 1 to 3
        // read three, 4 and 5 read four. A higher kind reads nothing beyond this byte.
        set.kind = stream.fread_u8();
        bool ok = true;
        if (set.kind == 0)
            ok = readArray(stream, set.coords2, 2, [&](Point2_float& p) {
                p.x = stream.fread_float();
                p.y = stream.fread_float();
            });
        else if (set.kind <= 3)
            ok = readArray(stream, set.coords3, 3, [&](Vector3_float& v) { v.read_le(stream); });
        else if (set.kind <= 5)
            ok = readArray(stream, set.coords4, 4, readColour);
        if (!ok || stream.hasFailed())
            return false;
    }
    // A triangle is three u32 values, which take the same 12 bytes as three floats, so readArray
    // can check it with floats = 3.
    if (!readArray(stream, colours, 4, readColour) || !readArray(stream, triangles, 3, [&](Triangle& t) {
            for (uint32_t& v : t.v)
                v = stream.fread_u32();
        }))
        return false;
    // pickTriangle uses these corners as indices without testing them, so a triangle that points
    // past the positions must be refused here.
    const uint32_t nPositions = uint32_t(positions.getCount());
    for (const Triangle& t : triangles)
        if (t.v[0] >= nPositions || t.v[1] >= nPositions || t.v[2] >= nPositions) {
            stream.reportCorrupt();
            return false;
        }

    const uint32_t count = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(count, 4))
        return false;
    modifiers.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        // The modifier goes into the list before the stream is tested, so that one made from a
        // broken record is still freed by the surface's destructor. A null modifier keeps its
        // place in the list.
        MeshSurfaceModifier* modifier = MeshSurfaceModifier::create(stream, meta);
        modifiers.add(modifier);
        if (stream.hasFailed())
            return false;
        if (!modifier)
            continue;
        // modify reads the modifier's data of every position
        if (!modifier->fitsVertexCount(positions.getCount())) {
            stream.reportCorrupt();
            return false;
        }
        if (modifier->transformsToWorldSpace())
            ++worldSpaceModifierCount;
    }
    // The total is raised once, after the whole list has passed, so a surface that fails earlier
    // adds nothing to its mesh.
    if (mesh)
        mesh->worldSpaceModifierTotal += worldSpaceModifierCount;
    return true;
}

// Materials are translated by position: one at index 2 in `from` becomes slot 2 of `to`. The
// cloned modifiers still have to be resolved against `to`, which GeneralMesh::clone does once it
// has copied the surfaces.
void GeneralMeshSurface::cloneTo(GeneralMeshSurface& target, const ModelMeta& from, ModelMeta& to) const {
    if (Material* own = material()) {
        const int i = from.index(*own);
        if (i >= 0 && i < to.materials.getCount() && to.materials[i])
            target.surfaceMaterial = to.materials[i];
        else
            target.surfaceMaterial = own; // a material the source meta lacks stays shared
    }
    target.indexed = indexed;
    target.positions = positions;
    target.normals = normals;
    target.texCoordSets = texCoordSets;
    target.colours = colours;
    target.triangles = triangles;
    // The target's old modifiers are freed and the list is emptied before the clones go in. Null
    // entries are copied as null, so positions in the list agree.
    target.modifiers.deleteAll();
    target.modifiers.removeAll();
    for (const MeshSurfaceModifier* modifier : modifiers)
        target.modifiers.add(modifier ? modifier->clone(from, to) : nullptr);
    target.worldSpaceModifierCount = worldSpaceModifierCount;
}

// Surfaces with modifiers are never equal, not even one compared with itself. Materials are
// compared by address, the arrays by content.
bool GeneralMeshSurface::equals(const GeneralMeshSurface& other) const {
    return material() == other.material() && indexed == other.indexed && modifiers.isEmpty() &&
           other.modifiers.isEmpty() && positions == other.positions && normals == other.normals &&
           texCoordSets == other.texCoordSets && colours == other.colours && triangles == other.triangles;
}

int GeneralMeshSurface::nPickTriangles() const {
    // Without indices, three positions in a row make a triangle. Ten positions give 10 / 3 = 3
    // triangles and the tenth is not used.
    return indexed ? triangles.getCount() : positions.getCount() / 3;
}

void GeneralMeshSurface::pickTriangle(int i, Point3_float corners[3]) const {
    // For an unindexed surface, triangle 2 takes positions 6, 7 and 8. The index must be below
    // nPickTriangles().
    for (int k = 0; k < 3; ++k)
        corners[k] = positions[indexed ? int(triangles[i].v[k]) : 3 * i + k];
}

// Start and delta must be in the surface's own space, since no world matrix is applied here. The
// stored positions are used, without the effect of modifiers. A surface with no triangles gives
// 2.0f.
float GeneralMeshSurface::intersectSegmentMin(const Point3_float& start, const Vector3_float& delta) const {
    float best = 2.0f;
    Point3_float c[3];
    for (int i = 0; i < nPickTriangles(); ++i) {
        pickTriangle(i, c);
        best = std::min(best, intersectSegmentVsTriangle(start, delta, c[0], c[1], c[2], 1e-6f));
    }
    return best;
}

void GeneralMeshSurface::render(Graphics&, PassParameters_*, const float*, unsigned) const {
    fatal("Fp::GeneralMeshSurface::render: not available");
}

// ---- mesh ----

Mesh* GeneralMesh_creator::create(InputStream& stream, ModelMeta& meta) const {
    auto* mesh = new GeneralMesh;
    mesh->load(stream, meta);
    return mesh;
}

GeneralMesh::~GeneralMesh() {
    surfaces.deleteAll();
}

bool GeneralMesh::load(InputStream& stream, ModelMeta& meta) {
    sphere.read_le(stream);
    // Earlier surfaces are dropped and the total is set to zero, so loading into a used mesh does
    // not count old modifiers.
    surfaces.deleteAll();
    surfaces.removeAll();
    worldSpaceModifierTotal = 0;
    const uint32_t count = stream.fread_u32();
    // a surface record holds at least its eight fixed fields
    if (stream.hasFailed() || !stream.holdsItems(count, 25))
        return false;
    surfaces.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        auto* surface = new GeneralMeshSurface;
        // The back pointer has to be set before the surface loads, because load adds to the mesh's
        // total through it. The surface joins the list first too, so the mesh frees it if loading
        // fails.
        surface->mesh = this;
        surfaces.add(surface);
        if (!surface->load(stream, meta))
            return false;
    }
    return true;
}

// Later surfaces move down by one, so indices above i that a caller still holds are out of date
// afterwards.
void GeneralMesh::removeSurface(int i) {
    delete surfaces[i];
    surfaces.removeAt(i);
}

int GeneralMesh::bound(const Space& node, const Camera& camera) {
    return camera.bound(node.currentWorldMatrix(), sphere);
}

int GeneralMesh::bound(const Frustum&, const Matrix_float&) const {
    return 0;
}

// The flags are not used. The modifier total is copied directly because cloneTo, unlike load, does
// not add to it.
Mesh* GeneralMesh::clone(unsigned, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new GeneralMesh;
    copyTo_(*copy, 0);
    copy->sphere = sphere;
    copy->worldSpaceModifierTotal = worldSpaceModifierTotal;
    copy->surfaces.reserve(surfaces.getCount());
    for (const GeneralMeshSurface* surface : surfaces) {
        auto* s = new GeneralMeshSurface;
        s->mesh = copy;
        copy->surfaces.add(s);
        surface->cloneTo(*s, from, to);
    }
    // the copied skins find their skeletons in the copy's collection now
    copy->resolveReferences(to);
    return copy;
}

bool GeneralMesh::equals(const Mesh& other) const {
    // This is the id GeneralMesh is registered under at the end of the file. Testing it first is
    // what makes the static_cast below valid.
    if (other.getTypeInfo().typeId != 0xC001)
        return false;
    const auto& o = static_cast<const GeneralMesh&>(other);
    if (o.surfaces.getCount() != surfaces.getCount())
        return false;
    for (int i = 0; i < surfaces.getCount(); ++i)
        if (!surfaces[i]->equals(*o.surfaces[i]))
            return false;
    return true;
}

// Registers the materials and lets each modifier register itself: a morph as an animatable, a skin
// through its skeleton. Mesh::addTo, in contrast, also adds the surfaces to the renderable list.
void GeneralMesh::addTo(ModelMeta& meta) const {
    for (const GeneralMeshSurface* surface : surfaces) {
        if (Material* material = surface->material())
            material->addTo(meta);
        for (MeshSurfaceModifier* modifier : surface->modifiers)
            if (modifier)
                modifier->addTo(meta);
    }
}

void GeneralMesh::resolveReferences(ModelMeta& meta) {
    for (GeneralMeshSurface* surface : surfaces)
        for (MeshSurfaceModifier* modifier : surface->modifiers)
            if (modifier)
                modifier->resolveReferences(meta);
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_DERIVED(0xC001, Qo::Fp::Mesh, Qo::Fp::GeneralMesh, Qo::Fp::GeneralMesh_creator)
