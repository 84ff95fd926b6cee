/*
 * Computes changed positions and normals for a surface, reading a source surface and writing a
 * target. A morph adds weighted offsets, while a skin blends the matrices of skeleton joints. Both
 * are created from type-tagged records, and their data runs parallel to the surface's vertices,
 * which the surface checks when it loads them. A skin at first knows its skeleton just by index:
 * resolveReferences has to turn that into a pointer before modify can move anything.
 */
#include "Qo/MeshSurfaceModifier.h"

#include "Qo/Fatal.h"
#include "Qo/GeneralMesh.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/ModelMeta.h"
#include "Qo/Skeleton.h"

namespace Qo::Fp {

namespace {

// u32-counted arrays are read after checking that the data holds them.
bool readVectors(InputStream& stream, DynamicArray<Vector3_float>& out, uint32_t count) {
    // The count is read by the caller, because a morph target stores one count for two arrays. An
    // item is three floats, 12 bytes.
    if (stream.hasFailed() || !stream.holdsItems(count, 12))
        return false;
    out.resize(int(count));
    for (Vector3_float& v : out)
        v.read_le(stream);
    return !stream.hasFailed();
}

} // namespace

MeshSurfaceModifier* MeshSurfaceModifier::create(InputStream& stream, ModelMeta& meta) {
    return createRecord<MeshSurfaceModifier_creator>(m_stypeInfo, stream, Replacement::follow, meta);
}

// ---- morph ----

MeshSurfaceModifier* MeshSurfaceModifier_Morph_creator::create(InputStream& stream, ModelMeta&) const {
    auto* morph = new MeshSurfaceModifier_Morph;
    morph->load(stream);
    return morph;
}

bool MeshSurfaceModifier_Morph::load(InputStream& stream) {
    const uint32_t count = stream.fread_u32();
    // A target takes at least 8 bytes, its weight and its delta count.
    if (stream.hasFailed() || !stream.holdsItems(count, 8))
        return false;
    targets.resize(int(count));
    for (Node& node : targets) {
        node.weight = stream.fread_float();
        const uint32_t n = stream.fread_u32();
        // The same n sizes both arrays, so a loaded target has as many normal deltas as position
        // deltas.
        if (!readVectors(stream, node.positionDeltas, n) || !readVectors(stream, node.normalDeltas, n))
            return false;
    }
    return !stream.hasFailed();
}

MeshSurfaceModifier* MeshSurfaceModifier_Morph::clone() const {
    auto* copy = new MeshSurfaceModifier_Morph;
    copy->targets = targets;
    return copy;
}

// A morph refers to nothing in a meta, so the plain clone is enough.
MeshSurfaceModifier* MeshSurfaceModifier_Morph::clone(const ModelMeta&, ModelMeta&) const {
    return clone();
}

bool MeshSurfaceModifier_Morph::areVerticesWeldable(int, int) {
    fatal("Fp::MeshSurfaceModifier_Morph::areVerticesWeldable: not available");
}

void MeshSurfaceModifier_Morph::map(const StaticArrayBase<int>&) {
    fatal("Fp::MeshSurfaceModifier_Morph::map: not available");
}

void MeshSurfaceModifier_Morph::addTo(ModelMeta& meta) {
    meta.addAnimatable(*this);
}

// Extra deltas are accepted, too few are not. A morph without targets fits any count.
bool MeshSurfaceModifier_Morph::fitsVertexCount(int count) const {
    for (const Node& node : targets)
        if (node.positionDeltas.getCount() < count)
            return false;
    return true;
}

void MeshSurfaceModifier_Morph::animatableSet(int target, float weight) {
    // A target number out of range is ignored without a message.
    if (target >= 0 && target < targets.getCount())
        targets[target].weight = weight;
}

// For a source x of 1 and two targets with deltas 2 and 4 at weights 0.5 and 0.25, the result is 1
// + 1 + 1 = 3. If the target surface already holds 5, it becomes 7. Running this again on a target
// that was not emptied therefore adds the offsets a second time.
void MeshSurfaceModifier_Morph::modify(const GeneralMeshSurface& source, GeneralMeshSurface& target) {
    const int n = source.positions.getCount();
    // Existing storage gets the offsets on top; otherwise the source is the base.
    const bool addPositions = target.positions.getCount() != 0;
    if (!addPositions)
        target.positions = source.positions;
    const int np = addPositions ? std::min(n, target.positions.getCount()) : n;
    for (int i = 0; i < np; ++i)
        for (const Node& node : targets)
            if (i < node.positionDeltas.getCount())
                target.positions[i] += node.positionDeltas[i] * node.weight;

    // Decided apart from the positions, since a target may already have one array and not the
    // other.
    const bool addNormals = target.normals.getCount() != 0;
    if (!addNormals) {
        target.normals.resize(n);
        // Vertices beyond the source's normals start from a default vector, so the loop below can
        // still add deltas to them.
        for (int i = 0; i < n; ++i)
            target.normals[i] = i < source.normals.getCount() ? source.normals[i] : Vector3_float();
    }
    const int nn = addNormals ? std::min(n, target.normals.getCount()) : n;
    for (int i = 0; i < nn; ++i)
        for (const Node& node : targets)
            if (i < node.normalDeltas.getCount())
                target.normals[i] += node.normalDeltas[i] * node.weight;
    // Weighted sums change a normal's length, so it is brought back to 1. Zero vectors are left
    // out because they have no direction to normalise.
    for (Vector3_float& normal : target.normals)
        if (normal.lengthSquared() > 0)
            normal.normalize();
}

// ---- skin ----

MeshSurfaceModifier* MeshSurfaceModifier_Skin_creator::create(InputStream& stream, ModelMeta&) const {
    auto* skin = new MeshSurfaceModifier_Skin;
    skin->load(stream);
    return skin;
}

MeshSurfaceModifier_Skin::~MeshSurfaceModifier_Skin() {}

// The weights of the vertices lie in one flat array, and a start table cuts it into runs. The
// record stores just the inner starts, as the first is 0 and the last is the weight count. With 5
// weights, 3 vertices and stored starts 2 and 4, the table is 0, 2, 4, 5: vertex 0 has weights 0
// and 1, vertex 1 has 2 and 3, vertex 2 has 4.
bool MeshSurfaceModifier_Skin::load(InputStream& stream) {
    skeletonIndex = stream.fread_u32();
    const uint32_t w = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(w, 8))
        return false;
    weights.resize(int(w));
    for (Weight& weight : weights) {
        weight.weight = stream.fread_float();
        weight.joint = stream.fread_s32();
    }
    // The check below tests v == 0 before using v - 1, which would otherwise wrap round to the
    // largest u32.
    const uint32_t v = stream.fread_u32();
    if (stream.hasFailed())
        return false;
    // Without weights there are no start fields, so the vertex count is the only bound.
    if (w != 0 && (v == 0 || !stream.holdsItems(v - 1, 4))) {
        stream.reportCorrupt();
        return false;
    }
    // The start table needs v + 1 entries, and that number has to fit in an int.
    if (v > uint32_t(INT32_MAX - 1)) {
        stream.reportCorrupt();
        return false;
    }
    vertexCount = int32_t(v);
    if (w == 0)
        return true; // every vertex without weights: no start table
    starts.resize(int(v) + 1);
    starts[0] = 0;
    for (uint32_t i = 1; i < v; ++i) {
        const int32_t start = stream.fread_s32();
        // Starts may not go down. As the first is 0, this also rules out negative values before
        // the cast to unsigned. Two equal starts mean a vertex without weights.
        if (start < starts[int(i) - 1] || uint32_t(start) > w) {
            stream.reportCorrupt();
            return false;
        }
        starts[int(i)] = start;
    }
    starts[int(v)] = int32_t(w);
    return !stream.hasFailed();
}

// Copies the weight data and leaves the skeleton fields to the two clone methods, which treat them
// differently.
MeshSurfaceModifier_Skin* MeshSurfaceModifier_Skin::copy() const {
    auto* c = new MeshSurfaceModifier_Skin;
    c->weights = weights;
    // starts are positions in the weights, so the copy's point into its own weights
    c->starts = starts;
    c->vertexCount = vertexCount;
    return c;
}

// The clone uses the same skeleton object and takes over the resolved state, so it needs no
// further resolving.
MeshSurfaceModifier* MeshSurfaceModifier_Skin::clone() const {
    MeshSurfaceModifier_Skin* c = copy();
    c->skeleton = skeleton;
    c->skeletonIndex = skeletonIndex;
    c->resolved = resolved;
    return c;
}

// The clone gets an index and no skeleton pointer. The index is the position in `from`, so the
// target meta must list its skeletons in the same order, as Model::copyTo arranges.
// resolveReferences must then run on the clone.
MeshSurfaceModifier* MeshSurfaceModifier_Skin::clone(const ModelMeta& from, ModelMeta&) const {
    MeshSurfaceModifier_Skin* c = copy();
    const ModelComponentCollection_Skeleton* collection = ModelComponentCollection_Skeleton::of(from);
    const int i = skeleton && collection ? collection->indexOf(*skeleton) : -1;
    // a skeleton missing from `from` gives an index no collection has: resolving fails
    c->skeletonIndex = i >= 0 ? uint32_t(i) : 0xFFFFFFFFu;
    return c;
}

void MeshSurfaceModifier_Skin::resolveReferences(ModelMeta& meta) {
    if (resolved)
        return;
    // Set before the checks, so a bad reference is reported once and later calls return at once.
    // The skeleton then stays null, and modify passes the vertices through unchanged.
    resolved = true;
    const ModelComponentCollection_Skeleton* collection = ModelComponentCollection_Skeleton::of(meta);
    if (!collection || skeletonIndex >= uint32_t(collection->skeletons.getCount()) ||
        !collection->skeletons[int(skeletonIndex)]) {
        meta.reportBadReference();
        return;
    }
    Skeleton* s = collection->skeletons[int(skeletonIndex)].get();
    // Joint numbers can be checked only now that the skeleton is known. modify uses them as
    // indices into vertexMatrices without a test, so the pointer is set after the last weight has
    // passed.
    for (const Weight& weight : weights)
        if (weight.joint < 0 || weight.joint >= s->nJoints()) {
            meta.reportBadReference();
            return;
        }
    skeleton = s;
}

void MeshSurfaceModifier_Skin::addTo(ModelMeta& meta) {
    if (!skeleton)
        return;
    auto* collection = static_cast<ModelComponentCollection_Skeleton*>(
        meta.addModelComponent(ModelComponentCollection_Skeleton::typeId));
    // Skins can share a skeleton, so it is added only if the collection does not have it yet.
    if (collection && collection->indexOf(*skeleton) < 0)
        collection->skeletons.add(skeleton);
}

// Unlike the morph, this overwrites what the target holds and does not add to it, so a skin run
// after a morph on the same target discards the morph's result.
void MeshSurfaceModifier_Skin::modify(const GeneralMeshSurface& source, GeneralMeshSurface& target) {
    const int n = std::min(source.positions.getCount(), nVertices());
    target.positions.resize(source.positions.getCount());
    target.normals.resize(source.positions.getCount());
    if (!skeleton) {
        // an unresolved copy: the vertices stay where they are
        for (int i = 0; i < source.positions.getCount(); ++i) {
            target.positions[i] = source.positions[i];
            target.normals[i] = i < source.normals.getCount() ? source.normals[i] : Vector3_float();
        }
        return;
    }
    // Has to come before the loop, which reads vertexMatrices for each weight.
    skeleton->updateVertexMatrices();
    for (int i = 0; i < n; ++i) {
        const Point3_float& p = source.positions[i];
        const Vector3_float m = i < source.normals.getCount() ? source.normals[i] : Vector3_float();
        Vector3_float sum;
        int strongest = -1;
        // The position is the weighted sum of the point moved by each joint. If two joints put x
        // at 2 and 6 with weights 0.75 and 0.25, the result is 1.5 + 1.5 = 3. The weights are not
        // scaled here, so they must add up to 1 in the data.
        for (int k = start(i); k < start(i + 1); ++k) {
            const Weight& w = weights[k];
            const Point3_float q = skeleton->vertexMatrices[w.joint].transform(p);
            sum += Vector3_float(q.x, q.y, q.z) * w.weight;
            // The normal follows one joint only, the one with the largest weight. The comparison
            // is strict, so with weights 0.5 and 0.5 the first one is taken.
            if (strongest < 0 || w.weight > weights[strongest].weight)
                strongest = k;
        }
        target.positions[i] = Point3_float(sum.x, sum.y, sum.z);
        // a vertex without weights keeps its normal
        target.normals[i] =
            strongest < 0 ? m : skeleton->vertexMatrices[weights[strongest].joint].transform(m);
    }
}

// Two vertices can be merged if they have the same joints with exactly equal weights, without a
// tolerance. Sorting copies by joint makes the stored order irrelevant while the skin's own runs
// stay as they are.
bool MeshSurfaceModifier_Skin::areVerticesWeldable(int a, int b) {
    DynamicArray<Weight> wa, wb;
    wa.addArray(weights.getItems() + start(a), start(a + 1) - start(a));
    wb.addArray(weights.getItems() + start(b), start(b + 1) - start(b));
    if (wa.getCount() != wb.getCount())
        return false;
    wa.quickSort(ByJointIndex());
    wb.quickSort(ByJointIndex());
    for (int i = 0; i < wa.getCount(); ++i)
        if (wa[i].weight != wb[i].weight || wa[i].joint != wb[i].joint)
            return false;
    return true;
}

// Entry i of newToOld names the old vertex whose weights new vertex i takes, so a vertex can be
// repeated or left out. With old starts 0, 2, 5 and a map of 1, 1, 0, the runs have 3, 3 and 2
// weights and the new starts are 0, 3, 6, 8.
void MeshSurfaceModifier_Skin::map(const StaticArrayBase<int>& newToOld) {
    DynamicArray<Weight> mapped;
    DynamicArray<int32_t> mappedStarts;
    mappedStarts.resize(newToOld.getCount() + 1);
    for (int i = 0; i < newToOld.getCount(); ++i) {
        const int old = newToOld[i];
        mappedStarts[i] = mapped.getCount();
        mapped.addArray(weights.getItems() + start(old), start(old + 1) - start(old));
    }
    mappedStarts[newToOld.getCount()] = mapped.getCount();
    // The new arrays are built aside because the loop still reads the old weights and starts. The
    // three fields describe one another and must be replaced together.
    weights = mapped;
    starts = mappedStarts;
    vertexCount = newToOld.getCount();
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_ROOT(0x9000, Qo::Fp::MeshSurfaceModifier, Qo::Fp::MeshSurfaceModifier_creator)
QO_REGISTER_TYPE_DERIVED(0x9001, Qo::Fp::MeshSurfaceModifier, Qo::Fp::MeshSurfaceModifier_Morph,
                         Qo::Fp::MeshSurfaceModifier_Morph_creator)
QO_REGISTER_TYPE_DERIVED(0x9002, Qo::Fp::MeshSurfaceModifier, Qo::Fp::MeshSurfaceModifier_Skin,
                         Qo::Fp::MeshSurfaceModifier_Skin_creator)
