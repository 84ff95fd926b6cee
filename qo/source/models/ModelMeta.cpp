/*
 * Keeps the numbered tables of a model's parts, in which adding an entry that is already there
 * gives back its old position. The tables of plain pointers are searched through a hash from
 * address to position, which follows its table and is rebuilt when the table has changed without
 * it. Model components are made through a type table, from a stream or from a bare type id, and
 * belong to the ModelMeta that lists them. One such component holds raw byte blobs without repeats
 * when they come through add. The directory of the model's file is kept as well, to complete
 * relative names.
 */
#include "Qo/ModelMeta.h"

#include "Qo/Animatable.h"
#include "Qo/Format.h"
#include "Qo/InputStream.h"
#include "Qo/Material.h"

#include <cstring>

namespace Qo {

namespace Fp {

ModelComponent* ModelComponent::create(InputStream& stream, ModelMeta& meta) {
    ModelComponent* component =
        createRecord<ModelComponent_creator>(m_stypeInfo, stream, Replacement::ignore, meta);
    // A null record on a healthy stream means the type table could not serve it, so the stream is
    // marked corrupt and callers need to test just the stream.
    if (!component && !stream.hasFailed())
        stream.reportCorrupt(); // the table has no empty entries
    return component;
}

// Makes a component without stream data. An unknown type id, or a type without a creator, gives
// null.
ModelComponent* ModelComponent::create(unsigned typeId) {
    const TypeInfo* type = m_stypeInfo.find(typeId);
    if (!type)
        return nullptr;
    // The cast relies on each type in this table being registered with ModelComponent_creator as
    // its creator root.
    ModelComponent_creator* creator =
        static_cast<const TypeInfo_WithCreatorRoot<ModelComponent_creator>*>(type)->creator;
    return creator ? creator->create() : nullptr;
}

} // namespace Fp

// Reads a count, then for each blob a byte size and its bytes. Both numbers are checked against
// what the stream holds before memory is reserved, so a corrupt count cannot ask for a huge
// allocation. New blobs go behind those already present, and equal ones are kept.
template <class Tc, unsigned ID> bool tModelComponentRawCollection<Tc, ID>::load(InputStream& stream) {
    const uint32_t count = stream.fread_u32();
    // every blob has at least its size word
    if (!stream.holdsItems(count, 4))
        return false;
    blobs.reserve(blobs.getCount() + int(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = stream.fread_u32();
        if (!stream.holdsItems(size, 1))
            return false;
        Array<uint8_t>& blob = blobs.add();
        blob.allocate(int(size));
        stream.fread(blob.getItems(), int(size));
    }
    return !stream.hasFailed();
}

// Copies the block in unless a blob with the same length and bytes exists. Empty blocks count as
// equal to each other, so at most one is added, and the n == 0 test keeps memcmp away from their
// item pointers.
template <class Tc, unsigned ID>
void tModelComponentRawCollection<Tc, ID>::add(const StaticArrayBase<uint8_t>& block) {
    const int n = block.getCount();
    for (const Array<uint8_t>& blob : blobs)
        if (blob.getCount() == n &&
            (n == 0 || std::memcmp(blob.getItems(), block.getItems(), size_t(n)) == 0))
            return;
    Array<uint8_t>& copy = blobs.add();
    copy.allocate(n);
    if (n)
        std::memcpy(copy.getItems(), block.getItems(), size_t(n));
}

template <class Tc, unsigned ID>
Fp::ModelComponent* tModelComponentRawCollection_creator<Tc, ID>::create(InputStream& stream,
                                                                         ModelMeta&) const {
    // The collection is returned even if load stops early, and then holds the blobs read up to
    // that point.
    auto* collection = new tModelComponentRawCollection<Tc, ID>;
    collection->load(stream);
    return collection;
}

// This specialisation has to stand before the explicit instantiations below, which would otherwise
// use the member first.
template <>
const char* const tModelComponentRawCollection<Fp::Tc, 0xb0ff>::m_typeName =
    "tModelComponentRawCollection<Fp::Tc, 0xb0ff>";

template class tModelComponentRawCollection<Fp::Tc, 0xb0ff>;
template class tModelComponentRawCollection_creator<Fp::Tc, 0xb0ff>;

namespace {

template <class T> int addOnce(DynamicArray<T>& table, const T& entry) {
    for (int i = 0; i < table.getCount(); ++i)
        if (table[i] == entry)
            return i;
    return table.addI(entry);
}

// The hash is told of the new entry straight after the table grows. Without that call the next
// find would see a different count and rebuild everything.
template <class T> int addOnce(DynamicArray<T*>& table, PointerPositions& positions, T* entry) {
    const int found = positions.find(entry, table);
    if (found >= 0)
        return found;
    table.add(entry);
    positions.appended(table);
    return table.getCount() - 1;
}

template <class T> int indexIn(const DynamicArray<T>& table, const T& entry) {
    for (int i = 0; i < table.getCount(); ++i)
        if (table[i] == entry)
            return i;
    return -1;
}

template <class T> void reserveMore(DynamicArray<T>& table, int more) {
    table.reserve(table.getCount() + more);
}

} // namespace

// Finds the slot of an entry, or the free slot where it belongs, by linear probing. The mask needs
// a power-of-two slot count, and the loop ends because insert keeps at least half of the slots
// free. The shift drops low address bits, which alignment tends to make equal.
int PointerPositions::probe(const void* entry) const {
    const unsigned mask = unsigned(slots.getCount() - 1);
    unsigned i = unsigned((uintptr_t(entry) >> 4) * 0x9E3779B1u) & mask;
    while (slots[int(i)].key && slots[int(i)].key != entry)
        i = (i + 1) & mask;
    return int(i);
}

void PointerPositions::insert(const void* entry, int position) {
    // Grows before the table would be more than half full: the first insert makes 64 slots, and
    // the 33rd entry (2 * 33 > 64) makes 128. Positions depend on the mask, so the old slots are
    // probed anew.
    if (2 * (used + 1) > slots.getCount()) {
        DynamicArray<Slot> old = static_cast<DynamicArray<Slot>&&>(slots);
        slots.resize_tight(old.getCount() > 0 ? 2 * old.getCount() : 64);
        for (Slot& slot : slots)
            slot = Slot{nullptr, 0};
        for (const Slot& slot : old)
            if (slot.key)
                slots[probe(slot.key)] = slot;
    }
    Slot& slot = slots[probe(entry)];
    // For a repeated entry the first position stays, which is also what a search from the front of
    // the table would give.
    if (!slot.key) {
        slot = Slot{entry, position};
        ++used;
    }
}

template <class T> int PointerPositions::find(const T* entry, const DynamicArray<T*>& table) {
    // Storage address and count stand for the state of the table at the last look. If either
    // differs, the hash is emptied and filled again from the table, keeping its slot count.
    if (knownItems != table.getItems() || knownCount != table.getCount()) {
        for (Slot& slot : slots)
            slot = Slot{nullptr, 0};
        used = 0;
        for (int i = 0; i < table.getCount(); ++i)
            insert(table[i], i);
        knownItems = table.getItems();
        knownCount = table.getCount();
    }
    // With no slots the mask in probe would be meaningless, so an empty hash answers before
    // probing.
    if (slots.getCount() == 0)
        return -1;
    const Slot& slot = slots[probe(entry)];
    return slot.key ? slot.position : -1;
}

template <class T> void PointerPositions::appended(const DynamicArray<T*>& table) {
    insert(table.getLast(), table.getCount() - 1);
    knownItems = table.getItems();
    knownCount = table.getCount();
}

ModelMeta::ModelMeta() {}

// Keeps the name up to and including its last separator, with '|' counted as one: "a/b|c" gives
// "a/b|". Without a separator the directory stays unset, and fullPath returns names unchanged.
ModelMeta::ModelMeta(const PureString& modelFileName) {
    int end = -1;
    for (int i = 0; i < modelFileName.getLength(); ++i) {
        const char c = modelFileName[i];
        if (c == '/' || c == '|' || c == '\\')
            end = i;
    }
    if (end >= 0)
        baseDirectory.set(modelFileName.getText(), end + 1);
}

// Components are the sole raw pointers deleted here; spaces, surfaces and the other plain pointers
// belong to someone else.
ModelMeta::~ModelMeta() {
    for (Fp::ModelComponent* component : components)
        delete component;
}

int ModelMeta::addSpace(Fp::Space& space) {
    return addOnce(spaces, spacePositions, &space);
}

int ModelMeta::addTransformable(Fp::Transformable& transformable) {
    return addOnce(transformables, transformablePositions, &transformable);
}

int ModelMeta::addProcessable(Fp::Processable& processable) {
    return addOnce(processables, processablePositions, &processable);
}

int ModelMeta::addRenderableSurface(Fp::RenderableSurface& surface) {
    return addOnce(renderableSurfaces, surfacePositions, &surface);
}

int ModelMeta::addAnimatable(Animatable& animatable) {
    return addOnce(animatables, animatablePositions, &animatable);
}

int ModelMeta::addTexture(int32_t textureIndex) {
    return addOnce(textures, textureIndex);
}

// Materials are held by shared pointer, so a listed material lives at least as long as its entry.
int ModelMeta::add(Material& material) {
    const int found = index(material);
    if (found >= 0)
        return found;
    return materials.addI(SharedPointer<Material>(&material));
}

// Searches linearly, since the hash may need a rebuild and this method is const. The const_cast
// merely matches the table's element type.
int ModelMeta::indexOfSpace(const Fp::Space& space) const {
    return indexIn(spaces, const_cast<Fp::Space*>(&space));
}

int ModelMeta::indexOfTransformable(const Fp::Transformable& transformable) const {
    return indexIn(transformables, const_cast<Fp::Transformable*>(&transformable));
}

int ModelMeta::index(const Material& material) const {
    for (int i = 0; i < materials.getCount(); ++i)
        if (materials[i].get() == &material)
            return i;
    return -1;
}

Fp::ModelComponent* ModelMeta::findModelComponentByTypeId(unsigned typeId) const {
    for (Fp::ModelComponent* component : components)
        if (unsigned(component->getTypeInfo().typeId) == typeId)
            return component;
    return nullptr;
}

// Returns the existing component of this type if there is one. A failed creation is not listed, so
// the table gets no null entry from here.
Fp::ModelComponent* ModelMeta::addModelComponent(unsigned typeId) {
    if (Fp::ModelComponent* found = findModelComponentByTypeId(typeId))
        return found;
    Fp::ModelComponent* created = Fp::ModelComponent::create(typeId);
    if (created)
        components.add(created);
    return created;
}

// Makes room for the other meta's entries without copying them. Where storage moves, the next find
// rebuilds that table's hash.
void ModelMeta::reserveFor(const ModelMeta& other) {
    reserveMore(spaces, other.spaces.getCount());
    reserveMore(transformables, other.transformables.getCount());
    reserveMore(processables, other.processables.getCount());
    reserveMore(components, other.components.getCount());
    reserveMore(renderableSurfaces, other.renderableSurfaces.getCount());
    reserveMore(textures, other.textures.getCount());
    reserveMore(materials, other.materials.getCount());
    reserveMore(animatables, other.animatables.getCount());
}

// Names that begin with '/' or contain '|' anywhere are taken as complete. Others get the
// directory in front: with "maps/" the name "a.png" becomes "maps/a.png".
String ModelMeta::fullPath(const PureString& name) const {
    const bool absolute = name.getLength() > 0 && name[0] == '/';
    if (baseDirectory.isNull() || absolute || name.firstIndexOf(PureString("|", 1)) >= 0)
        return String(name);
    String path(baseDirectory);
    path += name;
    return path;
}

void Animatable::addTo(ModelMeta& meta) {
    meta.addAnimatable(*this);
}

} // namespace Qo
