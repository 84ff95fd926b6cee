#pragma once

// The interface through which animation channels reach the objects of a model: nodes,
// joints, morph weights, particle emitters, lights and materials.

#include <cstdint>

namespace Qo {

class IString;
class InputStream;
class ModelMeta;
class MorphemeInstance;
struct Matrix_float;
struct Point3_float;
struct Quaternion_float;
struct Scale3_float;

class Animatable {
public:
    Animatable() {}
    // The base has no bytes in model files.
    Animatable(InputStream&, ModelMeta&) {}
    virtual ~Animatable() {}

    virtual uint32_t animatableCategory() const = 0;
    // The target's interned name (a null string when it has none).
    virtual const IString* animatableName() const = 0;
    // The object that receives the values of a binding made by name; it may change the slot.
    virtual Animatable* animatableForward(int& targetSlot) {
        (void)targetSlot;
        return this;
    }
    // A target overrides the setters of the value types that drive it. The others do nothing:
    // a file may bind a channel to a target of another value type.
    virtual void animatableSet(int targetSlot, bool value) { (void)targetSlot, (void)value; }
    virtual void animatableSet(int targetSlot, float value) { (void)targetSlot, (void)value; }
    virtual void animatableSet(int targetSlot, const Point3_float& value) { (void)targetSlot, (void)value; }
    virtual void animatableSet(int targetSlot, const Quaternion_float& value) {
        (void)targetSlot, (void)value;
    }
    virtual void animatableSet(int targetSlot, const Scale3_float& value) { (void)targetSlot, (void)value; }
    virtual void animatableSet(int targetSlot, const Matrix_float& value) { (void)targetSlot, (void)value; }
    // Only the 3x3 rotation part is meant.
    virtual void animatableSet_3x3(int targetSlot, const Matrix_float& value) {
        (void)targetSlot, (void)value;
    }
    // The three rows of the 3x3 part, then the translation.
    virtual void animatableSet_3x4(int targetSlot, const float* values) { (void)targetSlot, (void)values; }
    virtual void addTo(MorphemeInstance&) {}

    void load(InputStream&, ModelMeta&) {}
    // Appends the target to the meta's animatables; their order gives the target indices.
    void addTo(ModelMeta& meta);
};

} // namespace Qo
