/*
 * Turns the local matrices of a skeleton's joints into world-space joint matrices and then into
 * the matrices for its vertices. Setters change a local matrix and mark results stale, and the
 * recalculation runs when a result is next needed. Joint nodes put the same joints into the scene
 * tree: each points into its skeleton's local matrices, reads its world matrix from there, and
 * passes dirtiness back. Skeletons sit in a collection of the model, which must be loaded before
 * the nodes that refer to it by index.
 */
#include "Qo/Skeleton.h"

#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"

namespace Qo::Fp {

namespace {

// out = first x then (row vectors): the 3x3 parts multiplied, the translation carried
// through, the fourth column 0, 0, 0, 1.
void affineProduct(Matrix_float& out, const Matrix_float& first, const Matrix_float& then) {
    const float* l = first.m;
    const float* p = then.m;
    // Results are gathered here first, so out may be the same matrix as either input.
    float w[16];
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 3; ++c) {
            w[4 * row + c] = l[4 * row] * p[c] + l[4 * row + 1] * p[4 + c] + l[4 * row + 2] * p[8 + c];
            if (row == 3)
                w[12 + c] += p[12 + c];
        }
        w[4 * row + 3] = row == 3 ? 1.0f : 0.0f;
    }
    for (int i = 0; i < 16; ++i)
        out.m[i] = w[i];
}

} // namespace

// ---- skeleton ----

void Skeleton::setNJoints(int n) {
    // Joint::attach keeps a pointer into localMatrices, and resizing can move that array. The
    // count must therefore be set before any node is attached.
    jointNodes.resize(n);
    for (Joint*& node : jointNodes)
        node = nullptr;
    localMatrices.resize(n);
    offsetMatrices.resize(n);
    jointMatrices.resize(n);
    vertexMatrices.resize(n);
}

void Skeleton::poseChanged(int joint) {
    flags |= jointMatricesStale | vertexMatricesStale;
    // A joint may have no node. One that is already fully dirty is not notified again, which
    // spares repeated walks when many values change.
    Joint* node = jointNodes[joint];
    if (node && node->dirtyFlags != Space::dirtyAll)
        node->setDirty_(Space::dirtyAll);
}

void Skeleton::animatableSet(int targetSlot, float value) {
    const int joint = targetSlot / 4;
    // The sign is tested on the slot itself because -1 / 4 is 0 and would pass as joint 0.
    if (targetSlot < 0 || joint >= nJoints())
        return;
    // Each joint owns four slots, and the remainder picks a translation component: slot 9 is joint
    // 2, element 13, the y translation.
    localMatrices[joint].matrix.m[12 + targetSlot % 4] = value;
    poseChanged(joint);
}

void Skeleton::animatableSet(int targetSlot, const Quaternion_float& value) {
    const int joint = targetSlot / 4;
    if (targetSlot < 0 || joint >= nJoints())
        return;
    value.setRotationTo(localMatrices[joint].matrix);
    poseChanged(joint);
}

void Skeleton::animatableSet(int targetSlot, const Matrix_float& value) {
    const int joint = targetSlot / 4;
    if (targetSlot < 0 || joint >= nJoints())
        return;
    localMatrices[joint].matrix = value;
    poseChanged(joint);
}

void Skeleton::animatableSet_3x4(int targetSlot, const float* values) {
    const int joint = targetSlot / 4;
    if (targetSlot < 0 || joint >= nJoints())
        return;
    float* m = localMatrices[joint].matrix.m;
    // The input is four rows of three floats, with the translation in values 9 to 11. The missing
    // fourth column is filled with 0, 0, 0, 1.
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 3; ++c)
            m[4 * row + c] = values[3 * row + c];
        m[4 * row + 3] = row == 3 ? 1.0f : 0.0f;
    }
    poseChanged(joint);
}

void Skeleton::updateOn(GraphicsContext&) {
    updateVertexMatrices();
}

void Skeleton::calculateJointMatrices_() {
    // cleared first: a root node that is itself one of these joints reads them again
    flags &= uint8_t(~jointMatricesStale);
    const int n = nJoints();
    if (n == 0)
        return;
    Joint* first = jointNodes[0];
    // Joint 0 carries the whole skeleton: the world matrix of its node's parent is applied here
    // and reaches the other joints through the chain. Without a node or parent, the result stays
    // in the skeleton's own space.
    const Space* root = first ? first->parent : nullptr;
    if (root)
        affineProduct(jointMatrices[0], localMatrices[0].matrix, root->currentWorldMatrix());
    else
        jointMatrices[0] = localMatrices[0].matrix;
    if (first)
        first->dirtyFlags &= ~Joint::jointComputed;
    // One ascending pass is enough because each parent has a smaller index, which load enforces.
    // Its matrix is already final when a child uses it.
    for (int i = 1; i < n; ++i) {
        affineProduct(jointMatrices[i], localMatrices[i].matrix, jointMatrices[localMatrices[i].parent]);
        if (Joint* node = jointNodes[i])
            node->dirtyFlags &= ~Joint::jointComputed;
    }
}

void Skeleton::calculateVertexMatrices_() {
    if (flags & jointMatricesStale)
        calculateJointMatrices_();
    // The offset matrix is applied first and the joint's matrix second; with row vectors, swapping
    // them would give a different result.
    for (int i = 0; i < nJoints(); ++i)
        affineProduct(vertexMatrices[i], offsetMatrices[i], jointMatrices[i]);
    flags &= uint8_t(~vertexMatricesStale);
}

Skeleton* Skeleton::clone() const {
    auto* copy = new Skeleton;
    copy->setNJoints(nJoints());
    for (int i = 0; i < nJoints(); ++i) {
        copy->localMatrices[i] = localMatrices[i];
        copy->offsetMatrices[i] = offsetMatrices[i];
    }
    // Everything is marked stale since the computed matrices were not copied. The nodes are not
    // copied either; Joint::clone attaches the new ones.
    copy->flags = 0xFF;
    return copy;
}

bool Skeleton::load(InputStream& stream, ModelMeta&) {
    // The count is checked against what the stream holds before any array is sized, so a corrupt
    // count cannot cause a huge allocation. All offset matrices come first, then a local matrix
    // and a parent index for each joint.
    const uint32_t n = stream.fread_u32();
    // per joint: two matrices of 64 bytes and the parent index
    if (stream.hasFailed() || !stream.holdsItems(n, 132))
        return false;
    setNJoints(int(n));
    for (Matrix_float& offset : offsetMatrices)
        offset.read_be(stream);
    for (int i = 0; i < int(n); ++i) {
        localMatrices[i].matrix.read_be(stream);
        const uint32_t parent = stream.fread_u32();
        if (stream.hasFailed())
            return false;
        // Keeps the rule that calculateJointMatrices_ relies on. Joint 0 has no parent, so its
        // stored value is read but ignored.
        if (i > 0 && parent >= uint32_t(i)) {
            stream.reportCorrupt();
            return false;
        }
        localMatrices[i].parent = i > 0 ? int32_t(parent) : 0;
    }
    flags = 0xFF;
    return true;
}

// ---- the collection ----

ModelComponent* ModelComponentCollection_Skeleton_creator::create() const {
    return new ModelComponentCollection_Skeleton;
}

ModelComponent* ModelComponentCollection_Skeleton_creator::create(InputStream& stream,
                                                                  ModelMeta& meta) const {
    auto* collection = new ModelComponentCollection_Skeleton;
    if (!collection->load(stream, meta)) {
        // A partly loaded collection is deleted along with the skeletons it already holds, and the
        // caller gets null.
        delete collection;
        return nullptr;
    }
    return collection;
}

bool ModelComponentCollection_Skeleton::load(InputStream& stream, ModelMeta& meta) {
    const uint32_t count = stream.fread_u32();
    // Each skeleton takes at least 4 bytes, its joint count, which bounds a plausible number of
    // them.
    if (stream.hasFailed() || !stream.holdsItems(count, 4))
        return false;
    skeletons.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        SharedPointer<Skeleton> skeleton(new Skeleton);
        if (!skeleton->load(stream, meta))
            return false;
        skeletons.add(skeleton);
    }
    return true;
}

int ModelComponentCollection_Skeleton::indexOf(const Skeleton& skeleton) const {
    // Compares addresses, so an equal copy is not found.
    for (int i = 0; i < skeletons.getCount(); ++i)
        if (skeletons[i].get() == &skeleton)
            return i;
    return -1;
}

void ModelComponentCollection_Skeleton::addTo(ModelMeta& meta) {
    for (const SharedPointer<Skeleton>& skeleton : skeletons)
        if (skeleton)
            skeleton->addTo(meta);
}

ModelComponentCollection_Skeleton* ModelComponentCollection_Skeleton::of(const ModelMeta& meta) {
    return dynamic_cast<ModelComponentCollection_Skeleton*>(meta.findModelComponentByTypeId(typeId));
}

// ---- joint nodes ----

Space* Joint_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new Joint(stream, meta);
}

Joint::Joint(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    const uint32_t skeletonIndex = stream.fread_u32();
    const uint32_t joint = stream.fread_u32();
    if (stream.hasFailed())
        return;
    ModelComponentCollection_Skeleton* collection = ModelComponentCollection_Skeleton::of(meta);
    // Both indices come from the stream and are checked before use. On failure the node stays
    // unattached and the stream is marked corrupt.
    if (!collection || skeletonIndex >= uint32_t(collection->skeletons.getCount()) ||
        !collection->skeletons[int(skeletonIndex)] ||
        joint >= uint32_t(collection->skeletons[int(skeletonIndex)]->nJoints())) {
        stream.reportCorrupt();
        return;
    }
    attach(*collection->skeletons[int(skeletonIndex)], int(joint));
}

// The entry is cleared only while it still points to this node, since another one may have taken
// over the joint.
Joint::~Joint() {
    // the skeleton may outlive its nodes (a skinned mesh keeps it)
    if (skeleton && jointIndex < skeleton->nJoints() && skeleton->jointNodes[jointIndex] == this)
        skeleton->jointNodes[jointIndex] = nullptr;
}

void Joint::attach(Skeleton& owner, int index) {
    if (skeleton && jointIndex < skeleton->nJoints() && skeleton->jointNodes[jointIndex] == this)
        skeleton->jointNodes[jointIndex] = nullptr;
    skeleton = &owner;
    jointIndex = index;
    owner.jointNodes[index] = this;
    // The node has no separate copy of its local matrix: writing through this pointer changes the
    // skeleton's pose directly.
    localMatrix = &owner.localMatrices[index].matrix;
}

Animatable* Joint::animatableForward(int& targetSlot) {
    // Only slot 0 is redirected to the skeleton: joint 3 becomes slot 12 there. Other slots, and
    // nodes without a skeleton, stay with the node.
    if (targetSlot != 0 || !skeleton)
        return this;
    targetSlot = 4 * jointIndex;
    return skeleton.get();
}

Space* Joint::clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const {
    auto* copy = new Joint;
    copyTo_(*copy, flags);
    copy->jointIndex = jointIndex;
    const ModelComponentCollection_Skeleton* source = ModelComponentCollection_Skeleton::of(from);
    const ModelComponentCollection_Skeleton* target = ModelComponentCollection_Skeleton::of(to);
    // The matching skeleton is found by its position in both collections, so the target's
    // skeletons must be in place, in the same order, before nodes are cloned. Otherwise the copy
    // stays unattached.
    const int i = source && skeleton ? source->indexOf(*skeleton) : -1;
    if (i >= 0 && target && i < target->skeletons.getCount() && target->skeletons[i] &&
        jointIndex < target->skeletons[i]->nJoints())
        copy->attach(*target->skeletons[i], jointIndex);
    return copy;
}

void Joint::addTo(ModelMeta& meta) {
    Space::addTo(meta);
    if (!skeleton)
        return;
    auto* collection = static_cast<ModelComponentCollection_Skeleton*>(
        meta.addModelComponent(ModelComponentCollection_Skeleton::typeId));
    // Several joints share one skeleton, so it is added only when the collection does not have it
    // yet.
    if (collection && collection->indexOf(*skeleton) < 0)
        collection->skeletons.add(skeleton);
}

void Joint::setDirty_(unsigned bits) const {
    Space::setDirty_(bits);
    // A moved ancestor reaches the skeleton only through this call; without it the joint matrices
    // would keep the old placement.
    if (skeleton)
        skeleton->flags = 0xFF;
}

void Joint::calculateWorldMatrix_() const {
    if (!skeleton) {
        // Without a skeleton there is no local pose to apply, so the node takes its parent's
        // place, or the identity at the root.
        worldMatrix = parent ? parent->currentWorldMatrix() : Matrix_float::identity;
        return;
    }
    if (skeleton->flags & Skeleton::jointMatricesStale)
        skeleton->calculateJointMatrices_();
    // Already includes the parents and the local matrix, so nothing is multiplied here.
    worldMatrix = skeleton->jointMatrices[jointIndex];
}

// Joints take no part in bounding-sphere calculations; this and both passes below end in a fatal
// error.
void Joint::addTo(BoundingSphereCalculator_Fast_float&) {
    fatal("Fp::Joint::addTo(BoundingSphereCalculator_Fast_float&): not supported");
}
void Joint::addTo_pass1(BoundingSphereCalculator_Simple_float&) {
    fatal("Fp::Joint::addTo_pass1(BoundingSphereCalculator_Simple_float&): not supported");
}
void Joint::addTo_pass2(BoundingSphereCalculator_Simple_float&) {
    fatal("Fp::Joint::addTo_pass2(BoundingSphereCalculator_Simple_float&): not supported");
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_DERIVED(0xB100, Qo::Fp::ModelComponent, Qo::Fp::ModelComponentCollection_Skeleton,
                         Qo::Fp::ModelComponentCollection_Skeleton_creator)
QO_REGISTER_TYPE_DERIVED(0x1030, Qo::Fp::Space, Qo::Fp::Joint, Qo::Fp::Joint_creator)
