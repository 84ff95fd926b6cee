#pragma once

// Run-time type registry of the classes stored in files: each registered class owns a
// static TypeInfo (id, name, base) and, when it can be created from a stream, a creator.
// Type infos are static objects built in any order; update() links them into trees.
// Also: the start-up and exit tables, the force-link flags and the platforms' byte order.

#include <type_traits>

namespace Qo {

class InputStream;

class TypeInfo {
public:
    TypeInfo* next = nullptr;
    TypeInfo* previous = nullptr;
    TypeInfo* firstDerived = nullptr;
    TypeInfo* lastDerived = nullptr;
    TypeInfo* base = nullptr;
    int firstIndex = -1;
    int lastIndex = -1;
    const char* name;
    int typeId;            // stored in files; 0 for types never created from a stream
    int replacementId = 0; // a type read under this id is built as that type; 0: none

    // A root type: appended to the root list.
    TypeInfo(int id, const char* name);
    // A derived type: waits in the unresolved list until update().
    TypeInfo(int id, const char* name, TypeInfo& base);
    ~TypeInfo();
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    // The first type with that id in a pre-order walk of this type's subtree (this type
    // first); null when there is none.
    const TypeInfo* find(unsigned id) const;
    // find(), then the replacement ids of what it found, in this subtree, until a type names
    // none. Null when an id is missing or the chain runs in a circle.
    const TypeInfo* findReplaced(unsigned id) const;
    // True for this type and every type derived from it (valid after update()).
    bool isKindOf(const TypeInfo& other) const {
        return other.firstIndex <= firstIndex && firstIndex <= other.lastIndex;
    }

    // Links every unresolved type at the end of its base's derived types, in construction
    // order, then numbers all trees in pre-order, roots in construction order.
    static void update();
    // Moves every derived type back into the unresolved list, each before its own derived
    // types.
    static void unlink();

    static TypeInfo* m_rootList;
    static TypeInfo* m_unresolvedList;

private:
    bool m_linked = false; // in its base's list of derived types

    void pushUnresolved();
    void removeFromList(TypeInfo*& head);
    void removeDerived(TypeInfo& derived);
    static int number(TypeInfo& type, int counter);
    static void unlinkDerived(TypeInfo& type);
};

// A type info with the creator that builds the type's objects from a stream. Every type of
// one family stores its creator as the family's creator class.
template <class Creator> class TypeInfo_WithCreatorRoot : public TypeInfo {
public:
    Creator* creator;

    TypeInfo_WithCreatorRoot(int id, const char* typeName, Creator* c) : TypeInfo(id, typeName), creator(c) {}

protected:
    TypeInfo_WithCreatorRoot(int id, const char* typeName, TypeInfo& baseType, Creator* c)
        : TypeInfo(id, typeName, baseType), creator(c) {}
};

template <class Creator, class Base>
class TypeInfo_WithCreatorDerived : public TypeInfo_WithCreatorRoot<typename Base::FamilyCreator> {
public:
    TypeInfo_WithCreatorDerived(int id, const char* typeName, Creator* c)
        : TypeInfo_WithCreatorRoot<typename Base::FamilyCreator>(id, typeName, Base::m_stypeInfo, c) {}
};

namespace Private {
// The static creator instance; abstract creators (of abstract classes) have none.
template <class C, bool = std::is_abstract_v<C>> struct CreatorInstance {
    static C instance;
    static C* get() { return &instance; }
};
template <class C, bool A> C CreatorInstance<C, A>::instance;
template <class C> struct CreatorInstance<C, true> {
    static C* get() { return nullptr; }
};
} // namespace Private

// Base of a registered family root T: T derives from TypeInfoableRoot<ID, T, T_creator>.
// T declares `static constexpr const char* m_typeName`. A registered class's source file
// instantiates its registration explicitly (QO_REGISTER_TYPE_ROOT / _DERIVED) so that it is
// registered whether or not anything else names it.
template <int ID, class T, class Creator> class TypeInfoableRoot {
public:
    typedef Creator FamilyCreator;
    static TypeInfo_WithCreatorRoot<Creator> m_stypeInfo;

    virtual ~TypeInfoableRoot() {}
    virtual const TypeInfo& getTypeInfo() const { return m_stypeInfo; }
};
template <int ID, class T, class Creator>
TypeInfo_WithCreatorRoot<Creator>
    TypeInfoableRoot<ID, T, Creator>::m_stypeInfo(ID, T::m_typeName,
                                                  Private::CreatorInstance<Creator>::get());

// Base of a registered class T derived from Base: T derives from
// TypeInfoableDerived<ID, Base, T, T_creator>, which derives from Base.
template <int ID, class Base, class T, class Creator> class TypeInfoableDerived : public Base {
public:
    using Base::Base;

    static TypeInfo_WithCreatorDerived<Creator, Base> m_stypeInfo;

    const TypeInfo& getTypeInfo() const override { return m_stypeInfo; }
};
template <int ID, class Base, class T, class Creator>
TypeInfo_WithCreatorDerived<Creator, Base>
    TypeInfoableDerived<ID, Base, T, Creator>::m_stypeInfo(ID, T::m_typeName,
                                                           Private::CreatorInstance<Creator>::get());

#define QO_REGISTER_TYPE_ROOT(ID, T, Creator) template class Qo::TypeInfoableRoot<ID, T, Creator>;
#define QO_REGISTER_TYPE_DERIVED(ID, Base, T, Creator)                                                       \
    template class Qo::TypeInfoableDerived<ID, Base, T, Creator>;

// Reads a stored type id (u32, little-endian, a must-succeed read).
unsigned readTypeId(InputStream& stream);

// Whether a family's lookups follow the replacement ids (nodes, materials, splines) or not
// (components, constraints).
enum class Replacement { ignore, follow };

// Reads a stored type id and finds its creator in the family. True with a null creator for
// id 0 (no object, no body); false for an id the family does not know or a type that
// creates nothing (an abstract one).
template <class Creator>
bool readCreator(const TypeInfo& familyRoot, InputStream& stream, Replacement replacement,
                 Creator*& creator) {
    creator = nullptr;
    const unsigned id = readTypeId(stream);
    if (id == 0)
        return true;
    const TypeInfo* type =
        replacement == Replacement::follow ? familyRoot.findReplaced(id) : familyRoot.find(id);
    if (!type)
        return false;
    creator = static_cast<const TypeInfo_WithCreatorRoot<Creator>*>(type)->creator;
    return creator != nullptr;
}

// Creates an object of a family from a stream: a u32 type id, 0 for no object, then what
// the type's creator reads. An id the family does not know gives null.
template <class Creator, class... Args>
auto createFromStream(const TypeInfo& familyRoot, InputStream& stream, Args&&... args)
    -> decltype(static_cast<Creator*>(nullptr)->create(stream, args...)) {
    Creator* creator;
    if (!readCreator(familyRoot, stream, Replacement::ignore, creator) || !creator)
        return nullptr;
    return creator->create(stream, args...);
}

// Marks the stream corrupt: a record named a type its family does not know.
void reportUnknownType(InputStream& stream);

// createFromStream for the records of model files: the lookup follows the replacement ids
// or not, and an unknown id marks the stream corrupt, so that null with the stream intact
// is id 0 (no object, no body).
template <class Creator, class... Args>
auto createRecord(const TypeInfo& familyRoot, InputStream& stream, Replacement replacement, Args&&... args)
    -> decltype(static_cast<Creator*>(nullptr)->create(stream, args...)) {
    Creator* creator;
    if (!readCreator(familyRoot, stream, replacement, creator)) {
        reportUnknownType(stream);
        return nullptr;
    }
    return creator ? creator->create(stream, args...) : nullptr;
}

// ---- start-up and exit tables -------------------------------------------------------------

struct StartExitEntry {
    int priority;
    void (*function)(void*);
    void* argument;
};

// Append during static initialisation; at most 128 entries each (a 129th is a programming
// error). Nothing in the engine runs them.
void addAtStart(void (*function)(void*), void* argument, int priority);
void addAtExit(void (*function)(void*), void* argument, int priority);
int getStartTableCount();
const StartExitEntry* getStartTable();
int getExitTableCount();
const StartExitEntry* getExitTable();

template <class T> void wrapper_initialize(void* object) {
    static_cast<T*>(object)->initialize();
}
template <class T> void wrapper_shutdown(void* object) {
    static_cast<T*>(object)->shutdown();
}

// ---- platforms ----------------------------------------------------------------------------

typedef int QoPlatform;
// For the platform codes 1 to 10: true for 3 to 8 and 10. Other codes give false.
bool isLittleEndian(QoPlatform platform);

// ---- force-link flags ---------------------------------------------------------------------
// The product links every module's objects, so these only need to exist as named symbols;
// the combined flags are the AND of their parts, computed during static initialisation.

namespace ForceLink {
extern unsigned char bitmapLoader_qo, bitmapLoader_dds, bitmapLoader_tga;
extern unsigned char bezierSpline_float, linearSpline_float;
extern unsigned char effectMaterial, staticMesh, skeletalMesh;
namespace Fp {
extern unsigned char light, generalMesh, transformable_mesh, transformable_sphere, transformable_materialLib,
    transformable_corneredUnitCube, transformable_maxBox, transformable_maxCapsule,
    transformable_maxRectangle, transformable_lineStrips3, transformable_spline3, camera, forceField, joint,
    sprite3D, particleSystem, solidShader, textureShader;
extern unsigned char all;
} // namespace Fp
extern unsigned char allGeneral;
extern unsigned char all;
} // namespace ForceLink

} // namespace Qo
