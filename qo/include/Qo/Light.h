#pragma once

// Light nodes of a model: a directional light can put its world matrix on the graphics
// state as the model matrix; an ambient light carries one value only.

#include <cstdint>

#include "Qo/Transformable.h"

namespace Qo {

class Graphics;

namespace Fp {

// Type id 0x1100; not found in files on its own.
class Light : public TypeInfoableDerived<0x1100, Transformable, Light, NodeCreator<Light>> {
public:
    static constexpr const char* m_typeName = "Fp::Light";
    bool enabled = true;

    Light() {}
    Light(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {}

    // Puts the light on the graphics state; the base does nothing.
    virtual void setOn(int& lightIndex, Graphics& graphics) { (void)lightIndex, (void)graphics; }

private:
    typedef TypeInfoableDerived<0x1100, Transformable, Light, NodeCreator<Light>> Base;
};

// Type id 0x1101: three colours and one further value.
class DirectionalLight
    : public TypeInfoableDerived<0x1101, Light, DirectionalLight, NodeCreator<DirectionalLight>> {
public:
    static constexpr const char* m_typeName = "Fp::DirectionalLight";
    // The animation targets of the second and third colours' first three components, and
    // of the further value.
    static constexpr int colourTarget = 1024;
    static constexpr int furtherTarget = 1040;

    float colours[3][4] = {};
    float further = 0;

    DirectionalLight() {}
    // The Transformable record, then 13 floats: the three colours, then the further value.
    DirectionalLight(InputStream& stream, ModelMeta& meta);

    // Sets the world matrix (brought up to date) as the model matrix and counts the light.
    void setOn(int& lightIndex, Graphics& graphics) override;
    // 1040: the further value; any other target reaches the transformable.
    void animatableSet(int targetSlot, float value) override;
    // 1024: the first three components of the second and third colours; any other target
    // reaches the transformable.
    void animatableSet(int targetSlot, const Point3_float& value) override;
    using Light::animatableSet;
    Space* clone(unsigned flags, const ModelMeta& from, ModelMeta& to) const override;

private:
    typedef TypeInfoableDerived<0x1101, Light, DirectionalLight, NodeCreator<DirectionalLight>> Base;
};

// Type id 0x1102: one 32-bit value. Its clone is a plain transformable without it.
class AmbientLight : public TypeInfoableDerived<0x1102, Light, AmbientLight, NodeCreator<AmbientLight>> {
public:
    static constexpr const char* m_typeName = "Fp::AmbientLight";
    uint32_t value = 0;

    AmbientLight(InputStream& stream, ModelMeta& meta);

private:
    typedef TypeInfoableDerived<0x1102, Light, AmbientLight, NodeCreator<AmbientLight>> Base;
};

} // namespace Fp
} // namespace Qo
