/*
 * Loads, searches, copies and empties a model, which is a tree of nodes plus flat lists gathered
 * from it. Loading reads materials and components into a ModelMeta, then the node tree, which
 * refers to them by index, and then links the references and moves the gathered lists into the
 * model. The model owns its nodes, and the other lists come from asking nodes and components to
 * add themselves to a meta. Copying relies on positions: source and copy list their materials and
 * skeletons in the same order, so an index in one finds the counterpart in the other.
 */
#include "Qo/Model.h"

#include "Qo/Fatal.h"
#include "Qo/InputStream.h"
#include "Qo/Log.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/SharedConstants.h"
#include "Qo/Skeleton.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"

#include <cstring>

namespace Qo::Fp {

namespace {

// The cast has the effect of std::move, letting the target take over the array's storage.
template <class T> void take(DynamicArray<T>& to, DynamicArray<T>& from) {
    to = static_cast<DynamicArray<T>&&>(from);
}

void deleteNodes(DynamicArray<Space*>& nodes) {
    // children before their parents: each deletion only unlinks a leaf
    for (int i = nodes.getCount() - 1; i >= 0; --i)
        delete nodes[i];
    nodes.destroy();
}

// The next node of a pre-order walk of root's subtree; null after the last.
Space* nextInPreOrder(Space* node, const Space* root) {
    // Goes down first, then sideways, then up until an ancestor has a next sibling. For a root
    // with children A and D, and B under A, the order is root, A, B, D. Stopping at root keeps the
    // walk out of root's own siblings.
    if (node->firstChild)
        return node->firstChild;
    while (node != root) {
        if (node->next)
            return node->next;
        node = node->parent;
    }
    return nullptr;
}

} // namespace

Model::~Model() {
    destroy();
}

void Model::destroy() {
    deleteNodes(nodes);
    root = nullptr;
    transformables.destroy();
    processables.destroy();
    renderableSurfaces.destroy();
    textures.destroy();
    animatables.destroy();
    boundingSphere = BoundingSphere_float();
    boundingBox = Aabb_float{};
}

bool Model::loadableLoad(const PureString& name, InputStream& stream, LoadEvents* events) {
    return loadWithHeader(name, stream, nullptr, events);
}

bool Model::loadWithHeader(const PureString& name, InputStream& stream, tModelAppLoader<Tc>* loader,
                           LoadEvents* events) {
    uint8_t header[4];
    stream.fread(header, 4);
    const uint32_t kind = stream.fread_u32();
    // The failure test comes first because the header bytes cannot be relied on after a failed
    // read. A wrong signature or kind returns false before the model is touched.
    if (stream.hasFailed() || std::memcmp(header, signature, 4) != 0 || kind != fileKind)
        return false;
    return load(name, stream, loader, events);
}

bool Model::load(const PureString& name, InputStream& stream, tModelAppLoader<Tc>* loader,
                 LoadEvents* events) {
    ModelMeta meta(name);
    return load(stream, meta, loader, events);
}

bool Model::load(InputStream& stream, ModelMeta& meta, tModelAppLoader<Tc>* loader, LoadEvents*) {
    // The lists are replaced at the end of loading, so nodes already in the model would be lost
    // without being deleted.
    if (!isEmpty())
        fatal("Model::load: the model is not empty");
    if (readTables(stream, meta)) {
        root = loadSpace_(stream, meta, nullptr, loader, 1);
        if (!root && !stream.hasFailed())
            stream.reportCorrupt(); // a model has a root
        // loadSpace_ reads application data for children only, so the root's data is read here.
        if (root)
            loadApplicationData(stream, *root, loader);
    }
    // Until the post-load steps run, the nodes belong to the meta's list, so they are freed from
    // there. root points to one of them and has to be cleared.
    if (stream.hasFailed()) {
        root = nullptr;
        deleteNodes(meta.spaces);
        return false;
    }
    runPostLoadSteps(meta);
    // Bad references come to light only during the post-load steps. By then the model owns the
    // nodes, so destroy does the clean-up.
    if (meta.hasBadReference()) {
        destroy();
        return false;
    }
    return true;
}

bool Model::readTables(InputStream& stream, ModelMeta& meta) {
    for (int i = 0; i < 5; ++i)
        stream.fread_u32(); // reserved
    const uint32_t headerFlags = stream.fread_u32();
    // Bit 0 announces one more u32 and two blocks, each with its length in front. They are skipped
    // to reach the fields that follow.
    if (headerFlags & 1u) {
        stream.fread_u32();
        for (int block = 0; block < 2 && !stream.hasFailed(); ++block)
            stream.fskip(stream.fread_u32());
    }
    stream.fread_u32();
    stream.fread_u32();
    boundingSphere.read_le(stream);
    boundingBox.read_le(stream);

    // every record holds at least its type id
    const uint32_t materialCount = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(materialCount, 4))
        return false;
    // The table gets its full size at once, and a record without a material leaves its slot null.
    // Material indices in mesh records therefore keep their meaning.
    meta.materials.resize(int(materialCount));
    for (uint32_t i = 0; i < materialCount; ++i) {
        Material* material = Material::create(stream, meta);
        if (material)
            meta.materials[int(i)] = material;
        // Tested after the material is stored, so the meta holds it even on failure, and before it
        // is added to the repository, which gets no material from a broken record.
        if (stream.hasFailed())
            return false;
        if (material)
            materialRepository.add(*material, false);
    }

    const uint32_t componentCount = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(componentCount, 4))
        return false;
    meta.components.reserve(meta.components.getCount() + int(componentCount));
    for (uint32_t i = 0; i < componentCount; ++i) {
        ModelComponent* component = ModelComponent::create(stream, meta);
        // Unlike materials, components are found by type id and not by position in this list, so
        // an empty record can be left out.
        if (component)
            meta.components.add(component);
        if (stream.hasFailed())
            return false;
    }
    return true;
}

Space* Model::loadSpace(InputStream& stream, ModelMeta& meta, Space* parent, tModelAppLoader<Tc>* loader) {
    // The depth counts the new node and its ancestors: 1 without a parent, 2 below a root. This
    // makes the depth limit hold for subtrees attached later too.
    int depth = 1;
    for (const Space* s = parent; s; s = s->parent)
        ++depth;
    return loadSpace_(stream, meta, parent, loader, depth);
}

// Reads a node, then its children until a record gives no node. Null thus means either the end of
// a list or a failure, and stream.hasFailed() tells them apart. For a root with child A and
// grandchild B the stream holds root, A, B, end, B's data, end, A's data, end, root's data.
Space* Model::loadSpace_(InputStream& stream, ModelMeta& meta, Space* parent, tModelAppLoader<Tc>* loader,
                         int depth) {
    Space* node = Space::create(stream, meta);
    if (!node || stream.hasFailed())
        return nullptr; // a node made before the failure is in the meta's spaces
    // Limits the recursion, which a damaged stream could otherwise drive very deep. The node is
    // not linked yet and stays in the meta's list, where load frees it.
    if (depth > Constants::modelMaxDepth) {
        stream.reportCorrupt();
        return nullptr;
    }
    if (parent)
        parent->addChild(*node);
    while (Space* child = loadSpace_(stream, meta, node, loader, depth + 1)) {
        if (!loadApplicationData(stream, *child, loader))
            return nullptr;
    }
    return stream.hasFailed() ? nullptr : node;
}

bool Model::loadApplicationData(InputStream& stream, Space& node, tModelAppLoader<Tc>* loader) {
    const uint32_t length = stream.fread_u32();
    if (stream.hasFailed() || !stream.holdsItems(length, 1))
        return false;
    // A loader must read exactly `length` bytes, because reading goes on from wherever it stops.
    if (loader)
        loader->load(node, int(length), stream);
    else
        stream.fskip(length);
    return !stream.hasFailed();
}

// The order matters. Components resolve their references before they add themselves, because a
// skin adds its skeleton only once it has found it. The lists are taken last, when nodes and
// components have finished filling them.
void Model::runPostLoadSteps(ModelMeta& meta) {
    take(nodes, meta.spaces);
    for (Space* node : nodes)
        node->addTo(meta);
    for (int i = 0; i < meta.materials.getCount(); ++i)
        if (Material* material = meta.materials[i].get())
            material->resolveReferences(meta);
    for (ModelComponent* component : meta.components)
        component->resolveReferences(meta);
    for (ModelComponent* component : meta.components)
        component->addTo(meta);
    // Walks the tree through its links, so parents are resolved before their children.
    for (Space* node = root; node; node = nextInPreOrder(node, root))
        node->resolveReferences(meta);
    take(transformables, meta.transformables);
    take(processables, meta.processables);
    take(renderableSurfaces, meta.renderableSurfaces);
    take(textures, meta.textures);
    take(animatables, meta.animatables);
}

Space* Model::findSpaceByName(const PureString& name) const {
    for (Space* node : nodes)
        if (namesMatch(node->name, name))
            return node;
    return nullptr;
}

Space* Model::getSpaceByName(const PureString& name) const {
    Space* node = findSpaceByName(name);
    if (!node)
        log_scene.log_(LogLevel_ERROR, "Model %n has no node %n", this->name, name);
    return node;
}

// The model keeps no material list, so each call gathers a fresh meta from the whole model. Keep
// the result if it is needed often.
Material* Model::findMaterialByName(const PureString& name) const {
    ModelMeta meta;
    getModelMeta(meta);
    for (const SharedPointer<Material>& material : meta.materials)
        if (material && namesMatch(material->name, name))
            return material.get();
    return nullptr;
}

Material* Model::getMaterialByName(const PureString& name) const {
    Material* material = findMaterialByName(name);
    if (!material)
        log_scene.log_(LogLevel_ERROR, "Model %n has no material %n", this->name, name);
    return material;
}

void Model::getModelMeta(ModelMeta& meta) const {
    meta.animatables.reserve(meta.animatables.getCount() + animatables.getCount());
    const int firstCreated = meta.components.getCount();
    for (Space* node : nodes)
        node->addTo(meta);
    // Adding nodes can create components, such as the mesh collection, which then have to add
    // their own contents. The count is read again on each turn because a mesh with a skin may
    // append a skeleton collection meanwhile. Components the caller already had are not run again.
    for (int i = firstCreated; i < meta.components.getCount(); ++i)
        meta.components[i]->addTo(meta);
}

void Model::copyTo(Model& target, unsigned flags, bool cloneMaterials) const {
    if (!target.isEmpty())
        fatal("Model::copyTo: the target is not empty");
    if (isEmpty())
        return;
    ModelMeta source;
    getModelMeta(source);
    ModelMeta copies;
    // Copies or shares the materials in source order, so that the node clones can find theirs by
    // position.
    for (const SharedPointer<Material>& material : source.materials) {
        if (!material)
            continue;
        if (cloneMaterials) {
            Material* clone = material->clone();
            materialRepository.add(*clone, false);
            copies.add(*clone);
        } else {
            copies.add(*material);
        }
    }
    // each skeleton once: the copies' joints and skinned meshes find theirs by position
    if (const ModelComponentCollection_Skeleton* skeletons = ModelComponentCollection_Skeleton::of(source)) {
        auto* clones = static_cast<ModelComponentCollection_Skeleton*>(
            copies.addModelComponent(ModelComponentCollection_Skeleton::typeId));
        // A null skeleton still gets an entry, since leaving it out would shift the indices that
        // skins use.
        for (const SharedPointer<Skeleton>& skeleton : skeletons->skeletons)
            clones->skeletons.add(SharedPointer<Skeleton>(skeleton ? skeleton->clone() : nullptr));
    }
    target.nodes.reserve(nodes.getCount());
    for (int i = 0; i < nodes.getCount(); ++i) {
        Space* clone = nodes[i]->clone(flags, source, copies);
        target.nodes.add(clone);
        const Space* parent = nodes[i]->parent;
        // With nodes root, A and B, where B is under A, the turn for i = 2 finds j = 1 and hangs
        // the copy of B below target.nodes[1]. The root has no parent, gives -1 and stays
        // unlinked.
        const int j = parent ? source.indexOfSpace(*parent) : -1;
        // nodes stand in pre-order, so a parent has been copied before its children
        if (j >= 0 && j < i)
            target.nodes[j]->addChild(*clone);
    }
    target.root = target.nodes[0];
    // The lists are gathered anew from the target and not copied from the source, whose entries
    // would point at the source's own objects.
    ModelMeta copied;
    copied.reserveFor(source);
    target.getModelMeta(copied);
    take(target.animatables, copied.animatables);
    take(target.processables, copied.processables);
    take(target.renderableSurfaces, copied.renderableSurfaces);
    take(target.textures, copied.textures);
    take(target.transformables, copied.transformables);
    target.boundingSphere = boundingSphere;
    target.boundingBox = boundingBox;
    // Shared materials are left alone, because the source model still uses them.
    if (cloneMaterials)
        for (const SharedPointer<Material>& material : copied.materials)
            if (material)
                material->changeReferences(source, copied);
}

} // namespace Qo::Fp
