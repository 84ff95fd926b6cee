#pragma once

// The node with a place in space: a local matrix relative to its parent, the cached world
// matrix of its Space part, and constraints that may rewrite the local matrix. The base of
// every placed node kind (meshes, shapes, lights, cameras, effect elements, force fields).

#include <cstdint>

#include "Qo/Space.h"

namespace Qo {

namespace Fp {

class Transformable;
class TransformableConstraint;

// The creator of a node kind T read by T(stream, meta).
template <class T> class NodeCreator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override { return new T(stream, meta); }
};

class Transformable_creator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x1001. The local matrix is row by row, points multiplied on the left.
class Transformable : public TypeInfoableDerived<0x1001, Space, Transformable, Transformable_creator> {
public:
    static constexpr const char* m_typeName = "Fp::Transformable";
    // The float setter's index of the visibility; 0 to 2 are the translation.
    static constexpr int visibilityTarget = 16;

    Matrix_float local;
    // Applied in list order; owned.
    TransformableConstraint* firstConstraint = nullptr;
    TransformableConstraint* lastConstraint = nullptr;

    // An empty node (identity local matrix, no constraints), for clones.
    Transformable();
    // The Space record, then (registered in the meta's transformables, which fixes its
    // transformable index) the local matrix and the 0-ended constraint list.
    Transformable(InputStream& stream, ModelMeta& meta);
    ~Transformable() override;

    // ---- animation target: each setter writes the local matrix in place ----
    // Index 16: visibility; 0 to 2: the translation's x, y or z; others nothing.
    void animatableSet(int targetSlot, float value) override;
    void animatableSet(int targetSlot, const Point3_float& value) override;
    // The 3x3 part becomes the rotation scaled by the squared length; translation kept.
    void animatableSet(int targetSlot, const Quaternion_float& value) override;
    // Rows 0 to 2 (all four elements) multiplied by x, y and z.
    void animatableSet(int targetSlot, const Scale3_float& value) override;
    void animatableSet(int targetSlot, const Matrix_float& value) override;
    void animatableSet_3x3(int targetSlot, const Matrix_float& value) override;
    void animatableSet_3x4(int targetSlot, const float* values) override;
    // Transformables take no part in that runtime: calling it is a programming error.
    void addTo(MorphemeInstance&) override;
    // A transformable adds nothing to a bounding-sphere calculator.
    void addTo(BoundingSphereCalculator_Fast_float&) override {}
    void addTo_pass1(BoundingSphereCalculator_Simple_float&) override {}
    void addTo_pass2(BoundingSphereCalculator_Simple_float&) override {}
    using Space::addTo;
    using Space::animatableSet;

    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    // The Space registration, then the meta's transformables.
    void addTo(ModelMeta& meta) override;
    // Every constraint's, in list order.
    void resolveReferences(ModelMeta& meta) override;
    void calculateMatrix() const override;
    void calculateWorldMatrix_() const override;

    // Makes the world matrix m: without a parent m becomes the local matrix; with one the
    // local matrix is rewritten so that local times the parent's world matrix gives m.
    void setWorldMatrix(const Matrix_float& m);

    // The Space part, then the local matrix; constraints are not copied.
    void copyTo_(Transformable& target, unsigned flags) const;
    // Appends a constraint the node then owns.
    void addConstraint(TransformableConstraint& constraint);

protected:
    // What every setter ends with: marks the subtree unless the node already holds the bits.
    void transformChanged();

private:
    typedef TypeInfoableDerived<0x1001, Space, Transformable, Transformable_creator> Base;
    void applyConstraints() const;
};

class TransformableConstraint_creator {
public:
    virtual ~TransformableConstraint_creator() {}
    virtual TransformableConstraint* create(InputStream& stream, ModelMeta& meta) const = 0;
};

// Type id 0xD000: rewrites its owner's local matrix. Follows its target as a dependent.
class TransformableConstraint
    : public SpaceDependent,
      public TypeInfoableRoot<0xD000, TransformableConstraint, TransformableConstraint_creator> {
public:
    static constexpr const char* m_typeName = "Fp::TransformableConstraint";

    TransformableConstraint* nextConstraint = nullptr; // in the owner's list
    Transformable* owner = nullptr;
    Space* target = nullptr; // null after the target died

    TransformableConstraint() {}
    TransformableConstraint(const TransformableConstraint&) = delete;
    TransformableConstraint& operator=(const TransformableConstraint&) = delete;
    // Leaves the target's dependents.
    ~TransformableConstraint() override;

    // Marks the owner with dirty bits 0 and 1 unless it holds both.
    virtual void spaceChanged();
    void spaceDied(Space& space) override;
    virtual TransformableConstraint* clone(const ModelMeta& from, ModelMeta& to) const = 0;
    virtual void apply(Matrix_float& local) = 0;
    virtual void resolveReferences(ModelMeta& meta) = 0;

    // A typed record (replacement ids not followed): null for the 0 that ends a list; null
    // with the stream marked corrupt for an unknown id.
    static TransformableConstraint* create(InputStream& stream, ModelMeta& meta);
};

class TransformableConstraint_LookAt_creator : public TransformableConstraint_creator {
public:
    TransformableConstraint* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0xD001: turns the owner's Z axis away from the target (it points from the target
// toward the owner) with the X axis horizontal in the parent's space. The owner's own scale
// is lost; its translation stays.
class TransformableConstraint_LookAt
    : public TypeInfoableDerived<0xD001, TransformableConstraint, TransformableConstraint_LookAt,
                                 TransformableConstraint_LookAt_creator> {
public:
    static constexpr const char* m_typeName = "Fp::TransformableConstraint_LookAt";

    // Until resolved: the owner's transformable index and the target's node index.
    uint32_t ownerIndex = 0;
    uint32_t targetIndex = 0;

    TransformableConstraint* clone(const ModelMeta& from, ModelMeta& to) const override;
    // A dead target leaves the matrix as it is, and so does a look-at nested deeper than the
    // model depth bound in other look-ats (each waiting for its target's world matrix).
    void apply(Matrix_float& local) override;
    // Indices outside the meta's tables are a bad reference: the load then fails.
    void resolveReferences(ModelMeta& meta) override;
};

} // namespace Fp
} // namespace Qo
