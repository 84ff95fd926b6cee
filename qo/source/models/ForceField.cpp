/*
 * Force fields that add to the force stored in particles, either as a constant push or as a pull
 * towards the field's position that fades with distance. The overloads without matrices work on
 * particles in world space; those with an emitter matrix and its inverse work on particles in the
 * emitter's space and convert the force back into it. The base array overloads go through the
 * single-particle ones, and the constant field replaces them to compute its vector once.
 */
#include "Qo/ForceField.h"

#include "Qo/InputStream.h"

namespace Qo::Fp {

void ForceField::affect(Particle* particles, int count) {
    for (int i = 0; i < count; ++i)
        affect(particles[i]);
}

void ForceField::affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse, Particle* particles,
                        int count) {
    for (int i = 0; i < count; ++i)
        affect(emitterMatrix, inverse, particles[i]);
}

// ---- constant ----

ForceField_Constant::ForceField_Constant(InputStream& stream, ModelMeta& meta)
    : TypeInfoableDerived(stream, meta) {
    vector.read_le(stream);
}

// The vector is stored in the node's own space, so turning the node turns the push with it.
Vector3_float ForceField_Constant::worldVector() const {
    return currentWorldMatrix().transform(vector);
}

void ForceField_Constant::affect(Particle& particle) {
    particle.force += worldVector();
}

void ForceField_Constant::affect(Particle* particles, int count) {
    // One value serves the whole array because the push does not depend on where a particle is.
    const Vector3_float a = worldVector();
    for (int i = 0; i < count; ++i)
        particles[i].force += a;
}

// The emitter matrix goes unused since no position is needed; only the force has to enter emitter
// space.
void ForceField_Constant::affect(const Matrix_float&, const Matrix_float& inverse, Particle& particle) {
    particle.force += inverse.transform(worldVector());
}

void ForceField_Constant::affect(const Matrix_float&, const Matrix_float& inverse, Particle* particles,
                                 int count) {
    const Vector3_float a = inverse.transform(worldVector());
    for (int i = 0; i < count; ++i)
        particles[i].force += a;
}

Space* ForceField_Constant::clone(unsigned flags, const ModelMeta&, ModelMeta&) const {
    auto* copy = new ForceField_Constant;
    copyTo_(*copy, flags);
    copy->vector = vector;
    return copy;
}

// ---- point fields ----

ForceField_PointQuadraticDecay::ForceField_PointQuadraticDecay(InputStream& stream, ModelMeta& meta)
    : TypeInfoableDerived(stream, meta) {
    strength = stream.fread_u32();
}

ForceField_PointExponentialDecay::ForceField_PointExponentialDecay(InputStream& stream, ModelMeta& meta)
    : TypeInfoableDerived(stream, meta) {
    strength = stream.fread_float();
    decay = stream.fread_float();
}

// Scaling d by 1/r leaves a pull of strength * exp(-r * decay) towards origin: strength 10, decay
// 0.5 and distance 2 give about 3.68. A negative strength pushes away.
bool ForceField_PointExponentialDecay::pull(const Point3_float& origin, const Point3_float& p,
                                            Vector3_float& out) const {
    const Vector3_float d = origin - p;
    const float r = d.length();
    // A particle on the origin has no direction to be pulled in, and dividing by r would blow up.
    // Callers then add nothing, as out is left unset.
    if (r < 1e-20f)
        return false;
    out = d * (strength * std::exp(-r * decay) / r);
    return true;
}

void ForceField_PointExponentialDecay::affect(Particle& particle) {
    Vector3_float a;
    if (pull(currentWorldMatrix().getTranslation(), particle.position, a))
        particle.force += a;
}

void ForceField_PointExponentialDecay::affect(const Matrix_float& emitterMatrix, const Matrix_float& inverse,
                                              Particle& particle) {
    Vector3_float a;
    // Distance is measured in world space, so the position goes out through the emitter matrix and
    // the force comes back through the inverse.
    if (pull(currentWorldMatrix().getTranslation(), emitterMatrix.transform(particle.position), a))
        particle.force += inverse.transform(a);
}

} // namespace Qo::Fp

QO_REGISTER_TYPE_DERIVED(0xA000, Qo::Fp::Transformable, Qo::Fp::ForceField, Qo::Fp::Space_creator)
QO_REGISTER_TYPE_DERIVED(0xA001, Qo::Fp::ForceField, Qo::Fp::ForceField_Constant,
                         Qo::Fp::NodeCreator<Qo::Fp::ForceField_Constant>)
QO_REGISTER_TYPE_DERIVED(0xA002, Qo::Fp::ForceField, Qo::Fp::ForceField_PointQuadraticDecay,
                         Qo::Fp::NodeCreator<Qo::Fp::ForceField_PointQuadraticDecay>)
QO_REGISTER_TYPE_DERIVED(0xA003, Qo::Fp::ForceField, Qo::Fp::ForceField_PointExponentialDecay,
                         Qo::Fp::NodeCreator<Qo::Fp::ForceField_PointExponentialDecay>)
