#pragma once

// The base of every scene-graph node of a model: its place in the tree, its name, flags and
// user data, the renderable it draws, and the visibility and dirty state that the scene and
// the transform code rely on. A node is also an animation target (its visibility).

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/Math.h"
#include "Qo/Renderable.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

class BoundingSphereCalculator_Fast_float;
class BoundingSphereCalculator_Simple_float;
class BufferedOutputStream;
class InputStream;
class ModelMeta;

// Tree links kept in the nodes themselves.
template <class T, class P> class RPublicTree {
public:
    T* previous = nullptr; // previous sibling
    T* next = nullptr;     // next sibling
    P* parent = nullptr;
    T* firstChild = nullptr;
    T* lastChild = nullptr;
};

// Visitors that are told what they visit by run-time type tests.
class AcyclicVisitor {
public:
    virtual ~AcyclicVisitor() {}
};

namespace Fp {

class Camera;
class Scene;
class Space;

// An object that follows a node (a constraint that targets it).
class SpaceDependent {
public:
    SpaceDependent* previous = nullptr;
    SpaceDependent* next = nullptr;

    virtual ~SpaceDependent() {}
    // The node is being destroyed; the dependent is already out of its list.
    virtual void spaceDied(Space& space) = 0;
};

class Space_loadVisitor {
public:
    virtual ~Space_loadVisitor() {}
    virtual void visit(Space& node, int value, InputStream& stream) = 0;
};

class Space_saveVisitor {
public:
    virtual ~Space_saveVisitor() {}
    virtual int saveSize(const Space& node) = 0;
    virtual void save(const Space& node, BufferedOutputStream& out) = 0;
};

class Space_creator {
public:
    virtual ~Space_creator() {}
    virtual Space* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// Type id 0x1000; abstract: every node is one of the registered kinds.
class Space : public Animatable,
              public RPublicTree<Space, Space>,
              public TypeInfoableRoot<0x1000, Space, Space_creator> {
public:
    static constexpr const char* m_typeName = "Fp::Space";
    static constexpr uint32_t animatableCategoryCode = 0x200000;

    // Dirty bits: a set bit means the value it stands for is out of date.
    static constexpr uint32_t dirtyWorldMatrix = 0x1u;
    static constexpr uint32_t dirtyConstraints = 0x2u;
    static constexpr uint32_t dirtyTransform = 0xFFFFu; // what transform changes set
    static constexpr uint32_t dirtyVisibility = 0x10000u;
    static constexpr uint32_t dirtyAll = 0xFFFFFFFFu;

    // copyTo_ and clone flags: bit 0 copies the name.
    static constexpr unsigned copyName = 0x1u;

    Matrix_float* localMatrix = nullptr; // a transformable points it at its own
    mutable Matrix_float worldMatrix;    // written by the kinds that have one
    IString name;                        // null when the file gives none
    uint32_t renderFlags = 0;            // bit 0: drawn in the scene's mode 1; the rest carried
    uint32_t userFlags = 0;
    String userString;        // null when none; never interpreted
    Array<uint8_t> userData;  // never interpreted
    uintptr_t application[4]; // the application's words, copied with the node
    SpaceDependent* firstDependent = nullptr;
    SpaceDependent* lastDependent = nullptr;
    SharedPointer<Renderable> renderable;
    mutable uint32_t dirtyFlags = dirtyAll;
    bool visible = true;
    bool shown = true; // the application's switch
    mutable bool visibilityCache = false;

    // An empty node (for clones).
    Space();
    // Reads the record; the second form also points the local matrix at the kind's own.
    Space(InputStream& stream, ModelMeta& meta);
    Space(InputStream& stream, ModelMeta& meta, Matrix_float& local);
    ~Space() override;
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    // ---- animation target ----
    uint32_t animatableCategory() const override { return animatableCategoryCode; }
    const IString* animatableName() const override { return &name; }
    void animatableSet(int targetSlot, bool value) override;
    // Visible above 0.5.
    void animatableSet(int targetSlot, float value) override;
    using Animatable::addTo;
    using Animatable::animatableSet;

    // ---- node operations ----
    virtual Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const = 0;
    // Adds the node to the meta's spaces, then to its animatables.
    virtual void addTo(ModelMeta& meta);
    // The node's renderable, when it has one, enters / leaves the scene's render list with
    // this node.
    virtual void addTo(Scene& scene);
    virtual void removeFrom(Scene& scene);
    // What the node adds to a bounding-sphere calculator: each kind says.
    virtual void addTo(BoundingSphereCalculator_Fast_float& calculator) = 0;
    virtual void addTo_pass1(BoundingSphereCalculator_Simple_float& calculator) = 0;
    virtual void addTo_pass2(BoundingSphereCalculator_Simple_float& calculator) = 0;
    virtual void accept(AcyclicVisitor&) {}
    virtual void accept(AcyclicVisitor&) const {}
    // The hooks serve visitors of the matching interface and answer false for any other.
    virtual bool load(int value, InputStream& stream, AcyclicVisitor& visitor);
    virtual bool saveSize(int& size, AcyclicVisitor& visitor) const;
    virtual bool save(BufferedOutputStream& out, AcyclicVisitor& visitor) const;
    virtual void resolveReferences(ModelMeta& meta) { (void)meta; }
    virtual void unloadStaticData() {}
    virtual void reloadStaticData_pass1() {}
    virtual void reloadStaticData_pass2() {}
    // Whether every ancestor is visible; a kind may answer otherwise for its subtree.
    virtual bool childVisible_(const Camera& camera, const Space* child) const;
    // ORs the bits in, then visits each child that does not hold all of them yet.
    virtual void setDirty_(unsigned bits) const;
    // Kinds with a local matrix apply their constraints to it / bring the world matrix up to
    // date from the parent's (the caller clears dirty bit 0); kinds without one have nothing
    // to compute.
    virtual void calculateMatrix() const {}
    virtual void calculateWorldMatrix_() const {}
    // The world matrix, recomputed first when dirty bit 0 is set (which is then cleared).
    const Matrix_float& currentWorldMatrix() const;

    // The record: registers the node in the meta's spaces first (its pre-order index), then
    // node flags, reserved word, name, render flags, user flags, user string, user data.
    // False when the stream failed.
    bool load(InputStream& stream, ModelMeta& meta);
    // A typed node record (replacement ids followed): null for the 0 that ends a child list;
    // null with the stream marked corrupt for an unknown id.
    static Space* create(InputStream& stream, ModelMeta& meta);

    // Appends child as the last child; a child that is not all-dirty becomes so.
    void addChild(Space& child);
    // Takes the node out of its parent's children.
    void unlinkFromParent();

    // Name (with copyName), flags, user string and data, application words, visible and
    // shown; source and target become all-dirty. Links, renderable and dependents stay.
    void copyTo_(Space& target, unsigned flags) const;
    // Recomputes the visibility cache (parents first when theirs is out of date).
    void calculateVisibilityCache_() const;

    void addDependent(SpaceDependent& dependent);
    void removeDependent(SpaceDependent& dependent);
};

} // namespace Fp
} // namespace Qo
