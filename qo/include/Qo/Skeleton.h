#pragma once

// Skeletons: the pose of an articulated object as joints with local matrices relative to
// their parent joints, from which the joint matrices in the world and the vertex matrices of
// skinning follow. Each joint is also a node of the model (a joint node) so that nodes can
// hang below it; its local matrix is the skeleton's entry and its world matrix the
// skeleton's joint matrix. A model keeps its skeletons in a skeleton collection (0xB100).

#include <cstdint>

#include "Qo/Animatable.h"
#include "Qo/Array.h"
#include "Qo/GraphicsResource.h"
#include "Qo/Math.h"
#include "Qo/ModelMeta.h"
#include "Qo/SharedPointer.h"
#include "Qo/Space.h"

namespace Qo::Fp {

class Joint;

// Row-vector matrices throughout (see Math.h): a joint matrix is its local matrix times its
// parent's joint matrix, a vertex matrix the offset matrix times the joint matrix.
class Skeleton : public Animatable, public UpdateableGraphicsResource, public SharedObject {
public:
    static constexpr uint8_t jointMatricesStale = 0x1;
    static constexpr uint8_t vertexMatricesStale = 0x2;

    struct LocalMatrix {
        Matrix_float matrix;
        int32_t parent; // smaller than the joint's own index; not used for joint 0
    };

    DynamicArray<Joint*> jointNodes; // filled as the joint nodes load; null where none
    DynamicArray<LocalMatrix> localMatrices;
    DynamicArray<Matrix_float> offsetMatrices;
    DynamicArray<Matrix_float> jointMatrices;
    DynamicArray<Matrix_float> vertexMatrices;
    uint8_t flags = 0xFF;

    Skeleton() {}
    ~Skeleton() override {}
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    int nJoints() const { return localMatrices.getCount(); }
    // Resizes all five arrays.
    void setNJoints(int n);

    // ---- animation target: slot = 4 x joint + element ----
    uint32_t animatableCategory() const override { return 0xFFFFFFFFu; }
    // Skeletons have no name: channels reach them through their joint nodes or by index.
    const IString* animatableName() const override { return nullptr; }
    // Element 12 + slot mod 4 of the joint's local matrix (its translation row, then w).
    void animatableSet(int targetSlot, float value) override;
    // The rotation part; the translation stays.
    void animatableSet(int targetSlot, const Quaternion_float& value) override;
    void animatableSet(int targetSlot, const Matrix_float& value) override;
    // Three axes of three floats, then the translation; the fourth column becomes 0, 0, 0, 1.
    void animatableSet_3x4(int targetSlot, const float* values) override;
    using Animatable::addTo;
    using Animatable::animatableSet;

    // ---- per frame ----
    void upload(GraphicsContext&, bool) override {}
    void removeFrom(GraphicsContext&) override {}
    // Recomputes the vertex matrices when they are out of date.
    void updateOn(GraphicsContext& context) override;

    void calculateJointMatrices_();
    // The joint matrices first when they are out of date.
    void calculateVertexMatrices_();
    void updateVertexMatrices() {
        if (flags & vertexMatricesStale)
            calculateVertexMatrices_();
    }

    // Same joints, matrices and parents, all flags set, no joint nodes yet.
    Skeleton* clone() const;
    // The skeleton record. False, with the stream failed, for a count past the data or a
    // parent index not below its joint's.
    bool load(InputStream& stream, ModelMeta& meta);

private:
    // Matrices and node out of date after a pose change of the joint.
    void poseChanged(int joint);
};

class ModelComponentCollection_Skeleton_creator : public ModelComponent_creator {
public:
    ModelComponent* create() const override;
    ModelComponent* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0xB100: the skeletons of a model by position. It keeps each alive while it lists
// it, so that a skeleton no joint node refers to is freed with the collection.
class ModelComponentCollection_Skeleton
    : public TypeInfoableDerived<0xB100, ModelComponent, ModelComponentCollection_Skeleton,
                                 ModelComponentCollection_Skeleton_creator> {
public:
    static constexpr const char* m_typeName = "Fp::ModelComponentCollection_Skeleton";
    static constexpr unsigned typeId = 0xB100;
    DynamicArray<SharedPointer<Skeleton>> skeletons;

    int indexOf(const Skeleton& skeleton) const;
    // Each skeleton once into the meta's animation targets.
    void addTo(ModelMeta& meta) override;
    // u32 count, then the skeleton records.
    bool load(InputStream& stream, ModelMeta& meta);
    // The meta's collection, or null.
    static ModelComponentCollection_Skeleton* of(const ModelMeta& meta);
};

class Joint_creator : public Space_creator {
public:
    Space* create(InputStream& stream, ModelMeta& meta) const override;
};

// Type id 0x1030: a joint of a skeleton as a node of the model.
class Joint : public TypeInfoableDerived<0x1030, Space, Joint, Joint_creator> {
public:
    static constexpr const char* m_typeName = "Fp::Joint";
    // The flag a joint matrix computation clears in each joint's node.
    static constexpr uint32_t jointComputed = 0x100;

    SharedPointer<Skeleton> skeleton;
    int32_t jointIndex = 0;

    Joint() {}
    // The Space fields, the skeleton's index in the model's skeleton collection and the
    // joint index; either out of range fails the load.
    Joint(InputStream& stream, ModelMeta& meta);
    ~Joint() override;

    // Slot 0 forwards to the skeleton with slot 4 x joint; any other slot stays here.
    Animatable* animatableForward(int& targetSlot) override;
    // The copy belongs to the skeleton at the same position of `to`'s collection.
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;
    // The Space registration, then the skeleton into the meta's collection once.
    // Bounding-sphere calculators take no joints.
    void addTo(BoundingSphereCalculator_Fast_float&) override;
    void addTo_pass1(BoundingSphereCalculator_Simple_float&) override;
    void addTo_pass2(BoundingSphereCalculator_Simple_float&) override;
    void addTo(ModelMeta& meta) override;
    void addTo(Scene&) override {}
    void removeFrom(Scene&) override {}
    void setDirty_(unsigned bits) const override;
    void calculateMatrix() const override {}
    // The skeleton's joint matrix (the joint matrices brought up to date first).
    void calculateWorldMatrix_() const override;

    // Enters the node in the skeleton's joint-node table and points its local matrix there.
    void attach(Skeleton& owner, int index);

private:
    typedef TypeInfoableDerived<0x1030, Space, Joint, Joint_creator> Base;
};

} // namespace Qo::Fp
