/*
 * Implements the scene-graph node that other node kinds build on: it links children and dependents
 * into intrusive lists, loads and copies the node's fields, and keeps a cached world matrix and
 * visibility. A change sets bits in dirtyFlags on the node and down its subtree; the caches are
 * recomputed later, pulling the parent's value first. Those reads are const yet write the caches.
 * Destroying a node detaches its children instead of deleting them, and tells its dependents
 * through spaceDied.
 */
#include "Qo/Space.h"

#include "../foundation/IntrusiveList.h"
#include "Qo/InputStream.h"
#include "Qo/ModelMeta.h"

#include <cstring>

QO_REGISTER_TYPE_ROOT(0x1000, Qo::Fp::Space, Qo::Fp::Space_creator)

namespace Qo::Fp {

Space::Space() : application{} {
    worldMatrix.loadIdentity();
}

Space::Space(InputStream& stream, ModelMeta& meta) : Space() {
    load(stream, meta);
}

Space::Space(InputStream& stream, ModelMeta& meta, Matrix_float& local) : Space() {
    // Only the address is kept: a derived class passes its own member here before that member is
    // constructed.
    localMatrix = &local;
    load(stream, meta);
}

Space::~Space() {
    if (parent)
        unlinkFromParent();
    if (dirtyFlags != dirtyAll) {
        dirtyFlags = dirtyAll;
        for (Space* child = firstChild; child; child = child->next)
            if (child->dirtyFlags != dirtyAll)
                child->setDirty_(dirtyAll);
    }
    while (Space* child = firstChild) {
        Private::unlinkNode(firstChild, lastChild, *child);
        child->parent = nullptr;
        if (child->dirtyFlags != dirtyAll)
            child->setDirty_(dirtyAll);
    }
    // Each dependent is unlinked before the call, so spaceDied finds it already out of the list
    // and only has to drop its pointer.
    while (SpaceDependent* dependent = firstDependent) {
        Private::unlinkNode(firstDependent, lastDependent, *dependent);
        dependent->spaceDied(*this);
    }
}

bool Space::load(InputStream& stream, ModelMeta& meta) {
    // Registered before anything is read, so a node whose load fails is still known to meta.
    meta.addSpace(*this);
    const uint32_t nodeFlags = stream.fread_u32();
    // Bit 0 means hidden: flags of 0 or 2 give a visible node, 1 or 3 a hidden one.
    visible = (nodeFlags & 1u) == 0;
    stream.fread_u32(); // reserved
    stream.fread_1ln(name);
    renderFlags = stream.fread_u32();
    userFlags = stream.fread_u32();
    stream.fread_4ln(userString);
    const uint32_t dataLength = stream.fread_u32();
    // 0 keeps what the node holds (nothing, for a new node)
    if (dataLength != 0 && stream.holdsItems(dataLength, 1)) {
        userData.allocate(int(dataLength));
        stream.fread(userData.getItems(), int(dataLength));
    }
    return !stream.hasFailed();
}

Space* Space::create(InputStream& stream, ModelMeta& meta) {
    return createRecord<Space_creator>(m_stypeInfo, stream, Replacement::follow, meta);
}

void Space::animatableSet(int, bool value) {
    if (value == visible)
        return;
    visible = value;
    if (!(dirtyFlags & dirtyVisibility))
        setDirty_(dirtyVisibility);
}

// A value of exactly 0.5 hides the node; 0.51 shows it.
void Space::animatableSet(int targetSlot, float value) {
    animatableSet(targetSlot, value > 0.5f);
}

void Space::addTo(ModelMeta& meta) {
    meta.addSpace(*this);
    meta.addAnimatable(*this);
}

bool Space::load(int value, InputStream& stream, AcyclicVisitor& visitor) {
    auto* loader = dynamic_cast<Space_loadVisitor*>(&visitor);
    if (!loader)
        return false;
    loader->visit(*this, value, stream);
    return true;
}

bool Space::saveSize(int& size, AcyclicVisitor& visitor) const {
    auto* saver = dynamic_cast<Space_saveVisitor*>(&visitor);
    if (!saver)
        return false;
    size = saver->saveSize(*this);
    return true;
}

bool Space::save(BufferedOutputStream& out, AcyclicVisitor& visitor) const {
    auto* saver = dynamic_cast<Space_saveVisitor*>(&visitor);
    if (!saver)
        return false;
    saver->save(*this, out);
    return true;
}

// Tests the ancestors, not this node's own flag. With a hidden root, a grandchild first passes its
// visible parent, and the parent's call then fails at the root.
bool Space::childVisible_(const Camera& camera, const Space*) const {
    if (!parent)
        return true;
    if (!parent->visible)
        return false;
    return parent->childVisible_(camera, this);
}

// A child that already has the bits is skipped, on the understanding that its subtree has them
// too. This relies on a refresh bringing the parent up to date before the child.
void Space::setDirty_(unsigned bits) const {
    dirtyFlags |= bits;
    for (const Space* child = firstChild; child; child = child->next)
        if ((child->dirtyFlags & bits) != bits)
            child->setDirty_(bits);
}

const Matrix_float& Space::currentWorldMatrix() const {
    if (dirtyFlags & dirtyWorldMatrix) {
        calculateWorldMatrix_();
        dirtyFlags &= ~dirtyWorldMatrix;
    }
    return worldMatrix;
}

// The child must not be in another parent's list, as it is not taken out of one here. Its caches
// depend on its place in the tree, hence the full dirty mark.
void Space::addChild(Space& child) {
    Private::pushBack(firstChild, lastChild, child);
    child.parent = this;
    if (child.dirtyFlags != dirtyAll)
        child.setDirty_(dirtyAll);
}

void Space::unlinkFromParent() {
    if (!parent)
        return;
    Private::unlinkNode(parent->firstChild, parent->lastChild, *this);
    parent = nullptr;
}

void Space::copyTo_(Space& target, unsigned flags) const {
    if (flags & copyName)
        target.name = name;
    target.renderFlags = renderFlags;
    target.userFlags = userFlags;
    target.userString = userString;
    if (userData.getCount() == 0)
        target.userData.free();
    else
        target.userData.copyFrom(userData.getItems(), userData.getCount());
    std::memcpy(target.application, application, sizeof(application));
    target.visible = visible;
    target.shown = shown;
    dirtyFlags = dirtyAll;
    // the target's cached values (its visibility among them) are out of date as well
    if (target.dirtyFlags != dirtyAll)
        target.setDirty_(dirtyAll);
}

// Climbs until it meets an ancestor whose cache is current, then settles the nodes on the way back
// down. Under a hidden root, child and grandchild both cache false, whatever their own flags say.
void Space::calculateVisibilityCache_() const {
    dirtyFlags &= ~dirtyVisibility;
    if (!parent) {
        visibilityCache = visible;
        return;
    }
    if (parent->dirtyFlags & dirtyVisibility)
        parent->calculateVisibilityCache_();
    visibilityCache = parent->visibilityCache ? visible : false;
}

void Space::addDependent(SpaceDependent& dependent) {
    Private::pushBack(firstDependent, lastDependent, dependent);
}

void Space::removeDependent(SpaceDependent& dependent) {
    Private::unlinkNode(firstDependent, lastDependent, dependent);
}

} // namespace Qo::Fp
