/*
 * Picks a random start position and direction for a new particle from one of several shapes around
 * the z axis or the origin. create() builds the shape named by the stream's type id, and the
 * shape's load() reads its floats into values, whose order each emit() relies on. The local emit()
 * works in the shape's own space, and the overload with a matrix carries the result into the
 * frame. All randomness comes from the caller's generator, so changing the number or order of
 * draws changes every later particle of a seeded run.
 */
#include "Qo/ParticleEmitterShape.h"

#include "Qo/InputStream.h"
#include "Qo/Random.h"

namespace Qo::Fp {

namespace {

constexpr float twoPi = 6.2831853071795864f;
constexpr float pi = 3.1415926535897932f;

// Each call advances the generator by one step, so calls belong in separate statements wherever
// their order matters.
float draw(FastRandom& random) {
    return randomFloat01(random.step());
}

// A rotation-matrix form of (x, y, z, w) applied to v, in the row order of the formula.
Vector3_float applyQuaternion(float x, float y, float z, float w, const Vector3_float& v) {
    // These entries form a rotation only if the quaternion has unit length. For z = w = sqrt(0.5),
    // r00 is 0 and r10 is 1, so (1, 0, 0) turns a quarter about z into (0, 1, 0).
    const float r00 = 1 - 2 * (y * y + z * z), r01 = 2 * (x * y - w * z), r02 = 2 * (x * z + w * y);
    const float r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z), r12 = 2 * (y * z - w * x);
    const float r20 = 2 * (x * z - w * y), r21 = 2 * (y * z + w * x), r22 = 1 - 2 * (x * x + y * y);
    return {r00 * v.x + r01 * v.y + r02 * v.z, r10 * v.x + r11 * v.y + r12 * v.z,
            r20 * v.x + r21 * v.y + r22 * v.z};
}

// A jet from a disc sample: (a, b) normalised, tilted by phi outward from +z.
Vector3_float jetDirection(float a, float b, float phi) {
    const float length = std::sqrt(a * a + b * b);
    // Both radii 0: the sample has no outward direction; it leaves along +z.
    if (!(length > 0))
        return {0, 0, std::cos(phi)};
    // Only the ratio of a to b matters after this. For (3, 4) the outward direction is (0.6, 0.8),
    // and phi = 0 still gives +z.
    a /= length;
    b /= length;
    const float s = std::sin(phi);
    return {a * s, b * s, std::cos(phi)};
}

} // namespace

// Tilts v by a random angle between the limits, then spins the result about v by a random amount,
// giving a cone or a ring of directions around v. v should have unit length, since it is the axis
// of the second quaternion.
Vector3_float randomRotate(const Vector3_float& v, FastRandom& random, float angleMin, float angleMax) {
    Vector3_float p;
    // p is perpendicular to v: two components are swapped with one sign changed, which makes the
    // dot product zero. The component left out is the smallest, so p is not zero unless v is.
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay)
        p = ay >= az ? Vector3_float(v.y, -v.x, 0) : Vector3_float(-v.z, 0, v.x);
    else
        p = ax >= az ? Vector3_float(v.y, -v.x, 0) : Vector3_float(0, v.z, -v.y);
    const float alpha = angleMin + draw(random) * (angleMax - angleMin);
    const float s1 = std::sin(alpha / 2);
    const Vector3_float w1 = applyQuaternion(p.x * s1, p.y * s1, p.z * s1, std::cos(alpha / 2), v);
    // This is already the half angle a quaternion takes, so a factor of pi covers the full turn.
    const float turn = pi * draw(random);
    const float s2 = std::sin(turn);
    return applyQuaternion(v.x * s2, v.y * s2, v.z * s2, std::cos(turn), w1);
}

void ParticleEmitterShape::emit(FastRandom& random, const Matrix_float& frame, Point3_float& position,
                                Vector3_float& direction) const {
    // Shapes that do not override this overload draw locally first, which leaves the random
    // sequence independent of the frame. The direction is not normalised again after the
    // transform.
    emit(random, position, direction);
    position = frame.transform(position);
    direction = frame.transform(direction);
}

ParticleEmitterShape* ParticleEmitterShape::create(InputStream& stream) {
    // The caller owns the returned shape; ParticleEmitter deletes it.
    ParticleEmitterShape* shape =
        createRecord<ParticleEmitterShape_creator>(m_stypeInfo, stream, Replacement::ignore);
    if (!shape && !stream.hasFailed())
        stream.reportCorrupt(); // id 0: an emitter always has a shape
    return shape;
}

template <int ID, class T, int N, int Sizes>
void ParticleEmitterShape_Values<ID, T, N, Sizes>::load(InputStream& stream) {
    // There is no result to return, so a failed read is visible only in the stream's state.
    for (float& v : values)
        v = stream.fread_float();
}

// ---- OmniZ ----

void ParticleEmitterShape_OmniZ::emit(FastRandom& random, Point3_float& position,
                                      Vector3_float& direction) const {
    position = Point3_float(0, 0, 0);
    direction.setToRandom_unit_z(random, angleMin(), angleMax());
}

void ParticleEmitterShape_OmniZ::emit(FastRandom& random, const Matrix_float& frame, Point3_float& position,
                                      Vector3_float& direction) const {
    direction.setToRandom_unit_z(random, angleMin(), angleMax());
    // The local position is the origin, which the frame maps to its translation, so no point needs
    // transforming. The draw is the same as in the local version.
    position = frame.getTranslation();
    direction = frame.transform(direction);
}

// ---- PlaneZ: width, height, angleMin, angleMax ----

void ParticleEmitterShape_PlaneZ::emit(FastRandom& random, Point3_float& position,
                                       Vector3_float& direction) const {
    // Two statements fix the order of the draws, which function arguments would leave open.
    const float r1 = draw(random);
    const float r2 = draw(random);
    // The rectangle is centred on the origin: a width of 4 and r1 = 0.75 give x = 1.
    position = Point3_float((r1 - 0.5f) * values[0], (r2 - 0.5f) * values[1], 0);
    direction.setToRandom_unit_z(random, values[2], values[3]);
}

// ---- DiskJetZ: width, height, angleMin, angleMax ----

void ParticleEmitterShape_DiskJetZ::emit(FastRandom& random, Point3_float& position,
                                         Vector3_float& direction) const {
    // d is the fraction of the radius and is used unadjusted, so particles crowd towards the
    // centre: the inner half of the radius, a quarter of the area, receives half of them.
    const float d = draw(random);
    const float theta = twoPi * draw(random);
    const float c = std::cos(theta), s = std::sin(theta);
    position = Point3_float(c * 0.5f * values[0] * d, s * 0.5f * values[1] * d, 0);
    // The tilt grows with the distance from the centre. With both angles 0.6, a particle at d =
    // 0.5 leaves at 0.3 and one at the centre goes straight along +z.
    const float phi = (values[2] + draw(random) * (values[3] - values[2])) * d;
    direction = jetDirection(values[0] * c, values[1] * s, phi);
}

// ---- CylinderSurface: radiusX, radiusY, height, angleMin, angleMax ----

void ParticleEmitterShape_CylinderSurface::load(InputStream& stream) {
    ParticleEmitterShape_Values::load(stream);
    bottomCap = true;
    topCap = true;
    // The sign of each radius doubles as a cap switch: a stored (-2, 3) means radii 2 and 3 with
    // no bottom cap. Making the radii positive here lets emit() use them directly.
    if (values[0] < 0) {
        values[0] = -values[0];
        bottomCap = false;
    }
    if (values[1] < 0) {
        values[1] = -values[1];
        topCap = false;
    }
}

void ParticleEmitterShape_CylinderSurface::emit(FastRandom& random, Point3_float& position,
                                                Vector3_float& direction) const {
    const float rx = radiusX(), ry = radiusY(), h = height();
    const float angleMin = values[3], angleMax = values[4];
    const float g = pi * rx * ry;
    const float caps = (bottomCap ? g : 0.0f) + (topCap ? g : 0.0f);
    const float total = twoPi * rx * h + caps;
    // One draw chooses the part by its share of the area. With both radii 1, height 2 and two
    // caps, each cap counts pi and the side 4 pi, so the side gets two thirds of the particles.
    const float s = draw(random) * total;
    const float r2 = draw(random);
    // Without caps this holds for any s that is not negative, so everything goes to the side. r2
    // is the height fraction here and the radius fraction on a cap.
    if (s >= caps) {
        const float theta = twoPi * draw(random);
        const float c = std::cos(theta), sn = std::sin(theta);
        position = Point3_float(rx * c, ry * sn, h * r2);
        Vector3_float out(rx * c, ry * sn, 0);
        const float length = out.length();
        // With both radii 0 there is no outward direction, so +x stands in and the division by
        // zero is avoided.
        out = length > 0 ? out * (1.0f / length) : Vector3_float(1, 0, 0);
        direction = randomRotate(out, random, angleMin, angleMax);
        return;
    }
    // With only a top cap s is also below g, which is why bottomCap has to be tested as well.
    const bool bottom = bottomCap && s < g;
    const float theta = twoPi * draw(random);
    const float c = std::cos(theta), sn = std::sin(theta);
    position = Point3_float(c * r2 * rx, sn * r2 * ry, bottom ? 0.0f : h);
    const float phi = (angleMin + draw(random) * (angleMax - angleMin)) * r2;
    direction = jetDirection(rx * c, ry * sn, phi);
    // The bottom cap faces down, so only z is mirrored and the outward lean stays.
    if (bottom)
        direction.z = -direction.z;
}

// ---- Sphere: radiusA, radiusB, angleMin, angleMax ----

void ParticleEmitterShape_Sphere::emit(FastRandom& random, Point3_float& position,
                                       Vector3_float& direction) const {
    Vector3_float u;
    u.setToRandom_unit(random);
    // The draw runs from the second radius to the first: with values 5 and 3, a draw of 0.25 gives
    // 3.5. u serves both as the position's direction and as the axis the jet is tilted from.
    const float radius = values[1] + draw(random) * (values[0] - values[1]);
    position = Point3_float(u.x * radius, u.y * radius, u.z * radius);
    direction = randomRotate(u, random, values[2], values[3]);
}

} // namespace Qo::Fp

// The ids select the class when a shape is read, and each must equal the first template argument
// in the instantiations below.
QO_REGISTER_TYPE_ROOT(0x2000, Qo::Fp::ParticleEmitterShape, Qo::Fp::ParticleEmitterShape_creator)
QO_REGISTER_TYPE_DERIVED(0x2001, Qo::Fp::ParticleEmitterShape, Qo::Fp::ParticleEmitterShape_OmniZ,
                         Qo::Fp::ShapeCreator<Qo::Fp::ParticleEmitterShape_OmniZ>)
QO_REGISTER_TYPE_DERIVED(0x2002, Qo::Fp::ParticleEmitterShape, Qo::Fp::ParticleEmitterShape_PlaneZ,
                         Qo::Fp::ShapeCreator<Qo::Fp::ParticleEmitterShape_PlaneZ>)
QO_REGISTER_TYPE_DERIVED(0x2003, Qo::Fp::ParticleEmitterShape, Qo::Fp::ParticleEmitterShape_DiskJetZ,
                         Qo::Fp::ShapeCreator<Qo::Fp::ParticleEmitterShape_DiskJetZ>)
QO_REGISTER_TYPE_DERIVED(0x2004, Qo::Fp::ParticleEmitterShape, Qo::Fp::ParticleEmitterShape_CylinderSurface,
                         Qo::Fp::ShapeCreator<Qo::Fp::ParticleEmitterShape_CylinderSurface>)
QO_REGISTER_TYPE_DERIVED(0x2005, Qo::Fp::ParticleEmitterShape, Qo::Fp::ParticleEmitterShape_Sphere,
                         Qo::Fp::ShapeCreator<Qo::Fp::ParticleEmitterShape_Sphere>)

template class Qo::Fp::ParticleEmitterShape_Values<0x2001, Qo::Fp::ParticleEmitterShape_OmniZ, 2, 0>;
// The body of load() is in this source file, so a new shape needs its own instantiation here for
// other sources to link against it.
template class Qo::Fp::ParticleEmitterShape_Values<0x2002, Qo::Fp::ParticleEmitterShape_PlaneZ, 4, 2>;
template class Qo::Fp::ParticleEmitterShape_Values<0x2003, Qo::Fp::ParticleEmitterShape_DiskJetZ, 4, 2>;
// Five floats, three lengths followed by two angles, matching the indices 0 to 4 that emit() uses.
template class Qo::Fp::ParticleEmitterShape_Values<0x2004, Qo::Fp::ParticleEmitterShape_CylinderSurface, 5,
                                                   3>;
template class Qo::Fp::ParticleEmitterShape_Values<0x2005, Qo::Fp::ParticleEmitterShape_Sphere, 4, 2>;
