/*
 * Loads, copies and animates the directional and ambient lights of a model. The stream
 * constructors read their fields right after those of the base class, so the read order is the
 * file format. Animation reaches a light through target slots, and slots that a directional light
 * does not handle go on to Light.
 */
#include "Qo/Light.h"

#include "Qo/Graphics.h"
#include "Qo/InputStream.h"

namespace Qo::Fp {

DirectionalLight::DirectionalLight(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    for (float* colour : colours)
        for (int i = 0; i < 4; ++i)
            colour[i] = stream.fread_float();
    further = stream.fread_float();
}

void DirectionalLight::setOn(int& lightIndex, Graphics& graphics) {
    // Only the world matrix is handed over, and lightIndex moves on by one for the next light.
    graphics.setModelMatrix(currentWorldMatrix());
    ++lightIndex;
}

void DirectionalLight::animatableSet(int targetSlot, float value) {
    if (targetSlot == furtherTarget)
        further = value;
    else
        Light::animatableSet(targetSlot, value);
}

void DirectionalLight::animatableSet(int targetSlot, const Point3_float& value) {
    if (targetSlot != colourTarget) {
        Light::animatableSet(targetSlot, value);
        return;
    }
    // Sets the second and third colours together; the first colour and each fourth component keep
    // their loaded values.
    for (int c = 1; c < 3; ++c) {
        colours[c][0] = value.x;
        colours[c][1] = value.y;
        colours[c][2] = value.z;
    }
}

Space* DirectionalLight::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    auto* copy = new DirectionalLight;
    // copyTo_ covers the inherited state; a field added to this class must be copied here by hand.
    copyTo_(*copy, flags);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            copy->colours[c][i] = colours[c][i];
    copy->further = further;
    return copy;
}

AmbientLight::AmbientLight(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    value = stream.fread_u32();
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_DERIVED(0x1100, Qo::Fp::Transformable, Qo::Fp::Light, Qo::Fp::NodeCreator<Qo::Fp::Light>)
QO_REGISTER_TYPE_DERIVED(0x1101, Qo::Fp::Light, Qo::Fp::DirectionalLight,
                         Qo::Fp::NodeCreator<Qo::Fp::DirectionalLight>)
QO_REGISTER_TYPE_DERIVED(0x1102, Qo::Fp::Light, Qo::Fp::AmbientLight,
                         Qo::Fp::NodeCreator<Qo::Fp::AmbientLight>)
