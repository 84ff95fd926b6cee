#pragma once

// The reference tables gathered while a model loads or is copied: record fields that refer
// to other objects are indices into them. Also the model components, the objects that the
// nodes of one model share while it loads.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

class Animatable;
class InputStream;
class Material;
class ModelMeta;

namespace Fp {

class Processable;
class RenderableSurface;
class Space;
class Transformable;

// The model classes' template tag.
struct Tc {};

class ModelComponent;

class ModelComponent_creator {
public:
    virtual ~ModelComponent_creator() {}
    virtual ModelComponent* create(InputStream& stream, ModelMeta& meta) const = 0;
    // An empty component of the type.
    virtual ModelComponent* create() const = 0;
};

// Type id 0xB000. A component's type id identifies it within a model.
class ModelComponent : public TypeInfoableRoot<0xB000, ModelComponent, ModelComponent_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ModelComponent";

    ModelComponent() {}
    ModelComponent(const ModelComponent&) = delete;
    ModelComponent& operator=(const ModelComponent&) = delete;
    ~ModelComponent() override {}

    virtual void addTo(ModelMeta&) {}
    virtual void resolveReferences(ModelMeta&) {}

    // A typed record (replacement ids are not followed). Null for an unknown id or id 0,
    // which the component table does not allow: the stream is then marked failed.
    static ModelComponent* create(InputStream& stream, ModelMeta& meta);
    // An empty component of a registered type; null when there is none.
    static ModelComponent* create(unsigned typeId);
};

} // namespace Fp

template <class Tc, unsigned ID> class tModelComponentRawCollection_creator;

// Opaque blobs: u32 count, then count times (u32 size, size bytes).
template <class Tc, unsigned ID>
class tModelComponentRawCollection
    : public TypeInfoableDerived<ID, Fp::ModelComponent, tModelComponentRawCollection<Tc, ID>,
                                 tModelComponentRawCollection_creator<Tc, ID>> {
public:
    static const char* const m_typeName;

    DynamicArray<Array<uint8_t>> blobs;

    // False, with the stream marked failed, when a count or size runs past the data.
    bool load(InputStream& stream);
    // Appends a copy unless a blob of the same length and bytes is already there.
    void add(const StaticArrayBase<uint8_t>& block);
};

template <class Tc, unsigned ID>
class tModelComponentRawCollection_creator : public Fp::ModelComponent_creator {
public:
    Fp::ModelComponent* create(InputStream& stream, ModelMeta& meta) const override;
    Fp::ModelComponent* create() const override { return new tModelComponentRawCollection<Tc, ID>; }
};

typedef tModelComponentRawCollection<Fp::Tc, 0xb0ff> ModelComponentRawCollection_0xb0ff;

// Where each entry of a pointer table stands, so that the add-once operations of large tables
// (a model may have thousands of nodes) need not scan them. A table changed other than
// through its add operation (moved out, cleared) is indexed afresh at the next lookup.
class PointerPositions {
public:
    // The entry's position in the table, -1 when it is not there.
    template <class T> int find(const T* entry, const DynamicArray<T*>& table);
    // The table's last entry was just appended.
    template <class T> void appended(const DynamicArray<T*>& table);

private:
    struct Slot {
        const void* key;
        int position;
    };
    DynamicArray<Slot> slots; // a power of two of them, at most half used; empty at first
    int used = 0;
    const void* knownItems = nullptr; // the table as the index last saw it
    int knownCount = 0;

    int probe(const void* entry) const;
    // Keeps the first position of an entry.
    void insert(const void* entry, int position);
};

class ModelMeta {
public:
    DynamicArray<Fp::Space*> spaces;
    DynamicArray<Fp::Transformable*> transformables;
    DynamicArray<Fp::Processable*> processables;
    DynamicArray<Fp::ModelComponent*> components; // owned
    DynamicArray<Fp::RenderableSurface*> renderableSurfaces;
    DynamicArray<int32_t> textures; // slots of the bitmap repository
    DynamicArray<SharedPointer<Material>> materials;
    DynamicArray<Animatable*> animatables;
    String baseDirectory; // null when the model's file name has no folder

    ModelMeta();
    // The base directory of a model file name: up to and including its last "/", "|" or
    // "\\"; none when it has none.
    explicit ModelMeta(const PureString& modelFileName);
    ~ModelMeta();
    ModelMeta(const ModelMeta&) = delete;
    ModelMeta& operator=(const ModelMeta&) = delete;

    // Each add appends only what is not yet present and returns the entry's index.
    int addSpace(Fp::Space& space);
    int addTransformable(Fp::Transformable& transformable);
    int addProcessable(Fp::Processable& processable);
    int addRenderableSurface(Fp::RenderableSurface& surface);
    int addAnimatable(Animatable& animatable);
    int addTexture(int32_t textureIndex);
    // Takes a reference when it appends.
    int add(Material& material);

    // Positions; -1 when absent.
    int indexOfSpace(const Fp::Space& space) const;
    int indexOfTransformable(const Fp::Transformable& transformable) const;
    int index(const Material& material) const;

    // The first component of the type; null when there is none.
    Fp::ModelComponent* findModelComponentByTypeId(unsigned typeId) const;
    Fp::ModelComponent* getModelComponentByTypeId(unsigned typeId) const {
        return findModelComponentByTypeId(typeId);
    }
    // The first component of the type, or a new empty one (null for an unregistered type).
    Fp::ModelComponent* addModelComponent(unsigned typeId);

    // Grows every table's room by the other meta's counts.
    void reserveFor(const ModelMeta& other);

    // A file name met inside the model, made full: the base directory and the name, unless
    // there is no base, the name starts with "/" or it holds a "|".
    String fullPath(const PureString& name) const;

    // Set by a record whose reference cannot be resolved (an index out of range, a missing
    // entry); the load then fails.
    void reportBadReference() { badReference = true; }
    bool hasBadReference() const { return badReference; }

private:
    bool badReference = false;
    PointerPositions spacePositions;
    PointerPositions transformablePositions;
    PointerPositions processablePositions;
    PointerPositions surfacePositions;
    PointerPositions animatablePositions;
};

} // namespace Qo
