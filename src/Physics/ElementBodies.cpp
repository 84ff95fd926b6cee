/*
 * Moves the flipper, vari-target, spinner, diverter and kicking bodies and settles their ball
 * contacts. Each constructor stores a resolver in resolveContact, while process(h) advances the
 * four self-moving bodies by one signed speed about or along a fixed axis and rewrites the pose.
 * Those four resolvers redo the sub-step with the ball's impulse added, starting from what process
 * saved (previousAngle, previousPosition, stepOrientation), so process has to run first in a
 * sub-step. When a body is at a stop or locked, they mostly hand the contact to
 * resolveStaticContact. The bumper and half slingshot call that first and then add a kick to the
 * ball's velocity.
 */
#include "Physics/ElementBodies.h"

#include "Physics/Ball.h"
#include "Physics/Contact.h"
#include "Physics/MaterialProperties.h"
#include "Physics/Scene.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Space.h"

#include <cmath>
#include <initializer_list>

namespace Physics {

namespace {

using Qo::Matrix3x4c_float;
using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Quaternion_float;
using Qo::Vector3_float;

// A flipper this close to its stop and powered is held there.
constexpr float heldAtStop = 0.9999f;

// Writes the raw bytes of v, so the argument's type fixes the width in the stream: a uint8_t takes
// one byte and has to be read back with fread_u8.
template <class T> void put(Qo::OutputStream& s, T v) {
    s.writeSafe(&v, sizeof v);
}
float getFloat(Qo::InputStream& s) {
    return s.fread_float();
}

// The node's world matrix as a rotation-and-translation pose (rows become columns).
Matrix3x4c_float worldPose(const Qo::Fp::Space& node) {
    const Matrix_float& w = node.currentWorldMatrix();
    Matrix3x4c_float out;
    // Row k of the node matrix becomes axis k of the pose; for k = 1, w(1, 0..2) fills p[3..5].
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            out.p[3 * k + i] = w(k, i);
    out.p[9] = w(3, 0);
    out.p[10] = w(3, 1);
    out.p[11] = w(3, 2);
    return out;
}

// k = 0 to 2 picks an axis; k = 3 would pick the translation at p[9..11].
Vector3_float poseColumn(const Matrix3x4c_float& m, int k) {
    return {m.p[3 * k], m.p[3 * k + 1], m.p[3 * k + 2]};
}

// The Hamilton product a*b. Order matters: poseFromAngle passes the turn as a and the rest
// orientation as b.
Quaternion_float multiply(const Quaternion_float& a, const Quaternion_float& b) {
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// A zero quaternion gives the default one instead of a division by zero.
Quaternion_float normalised(const Quaternion_float& q) {
    const float l = std::sqrt(q.dot(q));
    return l > 0 ? q * (1.0f / l) : Quaternion_float();
}

// The matrix is written directly, so the node has to be marked dirty here as well. A missing node
// or local matrix is skipped, which pairs with nodeLocalTranslation returning a default vector.
void setNodeLocalTranslation(Qo::Fp::Space* node, const Vector3_float& t) {
    if (!node || !node->localMatrix)
        return;
    node->localMatrix->setTranslation(t);
    node->setDirty_(Qo::Fp::Space::dirtyTransform);
}

Vector3_float nodeLocalTranslation(const Qo::Fp::Space* node) {
    if (!node || !node->localMatrix)
        return {};
    const Point3_float t = node->localMatrix->getTranslation();
    return {t.x, t.y, t.z};
}

// The world pose of the body's node, or the body's own pose (with its nudge) without one.
Matrix3x4c_float placement(const RigidBodyBase& b) {
    if (b.node)
        return worldPose(*b.node);
    Matrix3x4c_float m = b.pose;
    m.p[9] += b.additionalPosition.x;
    m.p[10] += b.additionalPosition.y;
    m.p[11] += b.additionalPosition.z;
    return m;
}

struct M3 {
    float a[3][3] = {};
    Vector3_float operator*(const Vector3_float& v) const {
        return {a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z, a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z,
                a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z};
    }
};

// Unpacks the upper triangle in the order xx, xy, xz, yy, yz, zz, the layout
// Arm::setInertiaTensorInverse fills.
M3 symmetric(const float* s, float scale) {
    M3 m;
    m.a[0][0] = s[0] * scale;
    m.a[0][1] = m.a[1][0] = s[1] * scale;
    m.a[0][2] = m.a[2][0] = s[2] * scale;
    m.a[1][1] = s[3] * scale;
    m.a[1][2] = m.a[2][1] = s[4] * scale;
    m.a[2][2] = s[5] * scale;
    return m;
}

// Builds the matrix whose product with v is r x v. For r = (1, 0, 0) and v = (0, 1, 0) it gives
// (0, 0, 1).
M3 crossMatrix(const Vector3_float& r) {
    M3 m;
    m.a[0][1] = -r.z;
    m.a[0][2] = r.y;
    m.a[1][0] = r.z;
    m.a[1][2] = -r.x;
    m.a[2][0] = -r.y;
    m.a[2][1] = r.x;
    return m;
}

M3 product(const M3& x, const M3& y) {
    M3 m;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            m.a[i][k] = x.a[i][0] * y.a[0][k] + x.a[i][1] * y.a[1][k] + x.a[i][2] * y.a[2][k];
    return m;
}

// Gives the ball impulse j at offset rb from its centre. w is its inverse mass and k is w times
// inverseInertia. Both velocities have to change before update, which works from them.
void applyToBall(Ball& b, const Vector3_float& j, const Vector3_float& rb, float w, float k, Scene& scene,
                 float h, float f) {
    b.velocity += j * w;
    b.angularVelocity += rb.cross(j) * k;
    b.update(h, scene.gravity * f);
}

// ---- the flipper's resolver ----

void resolveArmContact(RigidBodyBase& body, Scene& scene, Contact& c, float h, float f) {
    Arm& arm = static_cast<Arm&>(body);
    // A powered flipper at its stop acts as an immovable wall, so a ball cannot knock it back.
    // With maxAngle 1 this starts at 0.9999.
    if (arm.previousAngle >= heldAtStop * arm.maxAngle && arm.powered) {
        resolveStaticContact(body, scene, c, h, f);
        return;
    }
    Ball& b = *c.ball;
    const MaterialProperties& m = *c.material;
    const float w = b.inverseMass;
    const float k = w * b.inverseInertia;
    const float e = m.restitution * f * b.restitutionFactor;
    // Positive while ball and flipper close on each other; the normal points from the ball into
    // the body, so impulses on the ball run against n.
    const float vn = c.approachSpeed;
    const Vector3_float n = c.normal;
    const Vector3_float rb = c.point - b.position;
    const Vector3_float ra = c.point - (arm.translation() + arm.additionalPosition);
    // The random factor runs from 1 up to 1 + inertiaRandomness: with 0.2, a draw of 0.5 gives
    // 1.1. The same t serves the impulse and the flipper's speed change below, so the two stay
    // consistent.
    const M3 t =
        symmetric(arm.inverseInertiaTensor, 1 + arm.inertiaRandomness * unitFraction(scene.random.step()));
    const M3 cr = crossMatrix(ra);
    // kk maps an impulse to the change in relative velocity at the contact. The ball adds w + k *
    // (|rb|^2 - rb rb^T) and the flipper adds -[ra] t [ra], which is why rtr is subtracted.
    const M3 rtr = product(product(cr, t), cr);
    M3 kk;
    const float rb2 = rb.lengthSquared();
    const float rbv[3] = {rb.x, rb.y, rb.z};
    for (int i = 0; i < 3; ++i)
        for (int l = 0; l < 3; ++l)
            kk.a[i][l] = (i == l ? w + k * rb2 : 0) - k * rbv[i] * rbv[l] - rtr.a[i][l];
    const float s[6] = {kk.a[0][0], kk.a[0][1], kk.a[0][2], kk.a[1][1], kk.a[1][2], kk.a[2][2]};
    Vector3_float j;
    // First assumes the ball grips: solves for the impulse that leaves no sliding and a normal
    // speed of -e * vn.
    mulSInv(j, s, n * (-e * vn) - c.relativeVelocity);
    const float jn = j.dot(n);
    // Gripping fails when the sideways part exceeds what static friction allows. jn is negative
    // for a closing contact, hence the minus: with jn = -2 and staticFriction 0.3 the limit is
    // 0.6. The impulse is then rebuilt along n plus kinetic friction, scaled so the normal speed
    // still ends at -e * vn.
    if ((j - n * jn).length() > -(m.staticFriction * jn)) {
        Vector3_float tangent = c.relativeVelocity - n * vn;
        // With almost no sliding the direction is meaningless and normalising would divide by
        // nearly zero, so the tiny vector is left as it is.
        if (tangent.lengthSquared() > 1e-20f)
            tangent = tangent.getNormalized();
        const Vector3_float dir = n + tangent * m.kineticFriction;
        const float d = n.dot(kk * dir);
        j = d != 0 ? dir * (-(1 + e) * vn / d) : Vector3_float();
    }
    // The flipper receives -j at ra, so its speed drops by the share of t * (ra x j) that lies
    // along the axis.
    float omega = arm.angularSpeed - arm.axis.dot(t * ra.cross(j));
    if (omega > arm.maxAngularSpeed)
        omega = arm.maxAngularSpeed;
    // Counts from previousAngle, not angle, because process has already moved the arm through this
    // sub-step.
    const float a = arm.previousAngle + omega * h;
    arm.angularSpeed = omega;
    arm.angle = a;
    // The hit would carry the arm past an end: with previousAngle 0.9, omega 20, h 0.01 and
    // maxAngle 1 it would reach 1.1. The arm is parked at the end and j is dropped; the ball has
    // not been touched yet, so the static resolver acts on it alone.
    if (a < 0 || a > arm.maxAngle) {
        if (a < 0) {
            arm.angle = 0;
        } else {
            arm.angle = arm.maxAngle;
            if (!arm.hold)
                arm.powered = 0;
        }
        arm.angularSpeed = 0;
        arm.angularVelocity = Vector3_float();
        arm.poseFromAngle();
        resolveStaticContact(body, scene, c, h, f);
        return;
    }
    arm.angularVelocity = arm.axis * omega;
    applyToBall(b, j, rb, w, k, scene, h, f);
    arm.poseFromAngle();
}

// ---- the vari-target's resolver ----

void resolveVariTargetContact(RigidBodyBase& body, Scene& scene, Contact& c, float h, float f) {
    VariTarget& t = static_cast<VariTarget&>(body);
    Ball& b = *c.ball;
    const MaterialProperties& m = *c.material;
    const float w = b.inverseMass;
    const float k = w * b.inverseInertia;
    const float e = m.restitution * f * b.restitutionFactor;
    const Vector3_float n = c.normal;
    const Vector3_float rb = c.point - b.position;
    // Inverse mass felt along n. The plate counts in proportion to how far the normal lines up
    // with its travel: at 60 degrees to direction it adds half of inverseMass.
    const float a = w + k * rb.cross(n).lengthSquared() + std::fabs(n.dot(t.direction)) * t.inverseMass;
    const Vector3_float j = a != 0 ? n * (-(1 + e) * c.approachSpeed / a) : Vector3_float();
    const float push = t.direction.dot(j);
    // The plate acts as a fixed wall when the impulse would press it forward out of its rest
    // position, or when it is already at the end of its travel.
    if ((push >= 0 && t.position <= 0) || t.position >= heldAtStop * t.maxTravel) {
        resolveStaticContact(body, scene, c, h, f);
        return;
    }
    // Restarts the pause during which process keeps the plate from springing back.
    t.holdTimer = t.holdTime;
    t.velocity -= push * t.inverseMass;
    t.linearVelocity = t.direction * t.velocity;
    // Starts from previousPosition, since process has already moved position for this sub-step.
    const Point3_float p = t.restPosition + t.direction * (t.previousPosition + t.velocity * h);
    t.pose.p[9] = p.x;
    t.pose.p[10] = p.y;
    t.pose.p[11] = p.z;
    applyToBall(b, j, rb, w, k, scene, h, f);
    t.stateFlags |= RigidBodyBase::poseChanged;
}

// ---- the kickers ----

void resolveBumperContact(RigidBodyBase& body, Scene& scene, Contact& c, float h, float f) {
    Bumper& bumper = static_cast<Bumper&>(body);
    // Read before the static resolver runs, so the threshold is judged on the speed of impact.
    const float vn = c.approachSpeed;
    resolveStaticContact(body, scene, c, h, f);
    // The negated form also turns away a NaN speed.
    if (!(vn >= bumper.kickThreshold))
        return;
    bumper.hit = 1;
    const Matrix3x4c_float at = placement(body);
    // The kick is horizontal, away from the bumper's centre. A contact exactly above the centre
    // leaves d zero, so hit is set but no speed is added.
    Vector3_float d(c.point.x - at.p[9], 0, c.point.z - at.p[11]);
    if (d.lengthSquared() > 0)
        d = d.getNormalized();
    // Lies in [-kickSpread, kickSpread) and tilts the kick towards (d.z, -d.x), at right angles to
    // d. With kickSpread 0.1 and a draw of 0.75 it is 0.05, so d = (1, 0) kicks along (1, -0.05).
    const float spread = bumper.kickSpread * (2 * unitFraction(scene.random.step()) - 1);
    Ball& b = *c.ball;
    b.velocity.x += bumper.kickSpeed * (d.x + d.z * spread);
    b.velocity.z += bumper.kickSpeed * (d.z - d.x * spread);
}

void resolveHalfSlingShotContact(RigidBodyBase& body, Scene& scene, Contact& c, float h, float f) {
    HalfSlingShot& sling = static_cast<HalfSlingShot&>(body);
    const float vn = c.approachSpeed;
    resolveStaticContact(body, scene, c, h, f);
    const Matrix3x4c_float at = placement(body);
    const Vector3_float xAxis = poseColumn(at, 0);
    // Distance of the contact from the body's origin along its x axis, which serves as a lever arm
    // below.
    const float x = Vector3_float(c.point.x - at.p[9], c.point.y - at.p[10], c.point.z - at.p[11]).dot(xAxis);
    // The further out the ball lands, the slower it may be: with a threshold of 2 and vn = 4, x
    // has to be at least 0.5.
    if (!(vn * x >= sling.kickThreshold))
        return;
    sling.hit = 1;
    const float spread = sling.kickSpread * (2 * unitFraction(scene.random.step()) - 1);
    // The kick runs along the body's z axis and grows with x: kickSpeed 3, kickSpeedPerUnit 2 and
    // x = 0.5 give 4.
    c.ball->velocity += (poseColumn(at, 2) + xAxis * spread) * (sling.kickSpeed + x * sling.kickSpeedPerUnit);
}

} // namespace

// ---- Arm ----

Arm::Arm() {
    resolveContact = resolveArmContact;
}

// Takes the current placement as angle 0. The axis is the placement's z column and has to be set
// before setInertiaTensorInverse, which reads it; inverseMomentOfInertia has to be set by then
// too.
void Arm::initialize() {
    linearVelocity = angularVelocity = Vector3_float();
    const Matrix3x4c_float at = node ? worldPose(*node) : pose;
    at.get3x3(restOrientation);
    nodeRestTranslation = nodeLocalTranslation(node);
    axis = poseColumn(at, 2);
    setInertiaTensorInverse();
    angularSpeed = 0;
    angle = 0;
    powerFactor = 1.0f;
    hold = spare0 = spare1 = powered = 0;
}

// Stores i * axis * axis^T, so only torque along the axis can turn the flipper. Call it again
// whenever the axis or inverseMomentOfInertia changes.
void Arm::setInertiaTensorInverse() {
    const float i = inverseMomentOfInertia;
    inverseInertiaTensor[0] = i * axis.x * axis.x;
    inverseInertiaTensor[1] = i * axis.x * axis.y;
    inverseInertiaTensor[2] = i * axis.x * axis.z;
    inverseInertiaTensor[3] = i * axis.y * axis.y;
    inverseInertiaTensor[4] = i * axis.y * axis.z;
    inverseInertiaTensor[5] = i * axis.z * axis.z;
}

// Releasing clears hold but leaves powered set, so a stroke under way carries on until process
// finds the arm past maxAngle without hold and cuts the power.
void Arm::setPower(float p) {
    hold = p > 0.5f;
    if (p > 0.5f)
        powered = 1;
}

// Puts back only the node's translation; restart is what returns the arm to angle 0.
void Arm::reset() {
    spare0 = spare1 = 0;
    setNodeLocalTranslation(node, nodeRestTranslation);
}

void Arm::restart() {
    angularSpeed = 0;
    angle = 0;
    hold = spare0 = spare1 = powered = 0;
    pose.set3x3(restOrientation);
    stateFlags |= poseChanged;
}

void Arm::updateVelocitiesAccordingToTransformable(float dt) {
    updateVelocityAccordingToTransformable_(dt);
}

void Arm::setMatrixAccordingToTransformable() {
    setPositionAccordingToTransformable_();
}

// A linear congruential step that relies on unsigned wrap-around. unitFraction uses the high bits
// because the low bits of such a generator repeat quickly. saveState does not write randomState.
float Arm::nextRandom() {
    randomState = randomState * 1664525u + 1013904223u;
    return unitFraction(randomState);
}

// Turns the rest orientation by angle about axis, using the half angle a quaternion needs. It
// starts from the rest orientation every time, so rounding does not build up over many steps.
void Arm::poseFromAngle() {
    const float s = std::sin(angle / 2);
    const Quaternion_float q(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
    pose.set3x3(normalised(multiply(q, restOrientation)));
    stateFlags |= poseChanged;
}

void Arm::process(float h) {
    // Saved before the move so that resolveArmContact can take this sub-step again.
    previousAngle = angle;
    // Also applies while powered, so the net drive is the power term less deceleration.
    angularSpeed -= deceleration * h;
    if (powered) {
        // A zero stop angle has no stroke to ramp over.
        const float ramp = maxAngle != 0 ? angle / maxAngle * accelerationDelta : 0;
        // The drive changes along the stroke: at half of maxAngle, with acceleration 100,
        // accelerationDelta 40 and powerFactor 1, it is 120.
        angularSpeed += powerFactor * (acceleration + ramp) * h;
    }
    if (angularSpeed > maxAngularSpeed)
        angularSpeed = maxAngularSpeed;
    angle += angularSpeed * h;
    if (angle < 0) {
        angle = 0;
        angularSpeed = 0;
        // Varies the strength from stroke to stroke. An unpowered arm at rest is pulled below 0 by
        // its deceleration, so it draws again each sub-step and the next stroke uses the latest
        // draw.
        powerFactor = 1 + accelerationRandomness * nextRandom();
    }
    if (angle > maxAngle) {
        // previousAngle moves to the stop as well, so a contact in this same sub-step already
        // meets the resolver's held-at-stop test.
        angle = previousAngle = maxAngle;
        angularSpeed = 0;
        if (!hold)
            powered = 0;
    }
    angularVelocity = axis * angularSpeed;
    poseFromAngle();
    updatePositionAccordingToTransformable_(h);
}

// loadState reads the same fields in the same order, after the base record. A field added on one
// side alone would shift everything read after it.
void Arm::saveState(const Scene& scene, Qo::OutputStream& s) const {
    RigidBodyBase::saveState(scene, s);
    put(s, angularSpeed);
    put(s, angle);
    put(s, hold);
    put(s, spare0);
    put(s, spare1);
    put(s, powered);
    put(s, powerFactor);
}

void Arm::loadState(Scene& scene, Qo::InputStream& s) {
    RigidBodyBase::loadState(scene, s);
    angularSpeed = getFloat(s);
    angle = getFloat(s);
    hold = s.fread_u8();
    spare0 = s.fread_u8();
    spare1 = s.fread_u8();
    powered = s.fread_u8();
    powerFactor = getFloat(s);
}

// ---- VariTarget ----

VariTarget::VariTarget() {
    resolveContact = resolveVariTargetContact;
}

// The current pose becomes the rest position and its x column the direction of travel. A holdTimer
// of -1 means no hold is running.
void VariTarget::initialize() {
    restPosition = translation();
    direction = poseColumn(pose, 0);
    if (direction.lengthSquared() > 0)
        direction = direction.getNormalized();
    velocity = 0;
    position = 0;
    holdTimer = -1;
}

void VariTarget::process(float h) {
    const float t0 = holdTimer;
    holdTimer -= h;
    velocity -= position * stiffness * h;
    // Damping works only while the plate is pushed in; the return is driven by the spring alone.
    // At velocity 2 with damping 1, 0.5, 0.25 the loss is 3 * h.
    if (velocity > 0)
        velocity -= (damping[0] + velocity * (damping[1] + velocity * damping[2])) * h;
    if (velocity > maxSpeed)
        velocity = maxSpeed;
    if (velocity < -maxSpeed)
        velocity = -maxSpeed;
    // While time remains on the hold the plate may go deeper but not come back: t0 = 0.05 with h =
    // 0.01 still holds, and -1 never does.
    if (t0 - h >= 0 && velocity < 0)
        velocity = 0;
    previousPosition = position;
    position += velocity * h;
    // Both ends stop the plate dead, without a bounce.
    if (position < 0) {
        position = 0;
        velocity = 0;
    } else if (position > maxTravel) {
        position = maxTravel;
        velocity = 0;
    }
    linearVelocity = direction * velocity;
    const Point3_float p = restPosition + direction * position;
    pose.p[9] = p.x;
    pose.p[10] = p.y;
    pose.p[11] = p.z;
    stateFlags |= poseChanged;
}

// stiffness, inverseMass, maxTravel and holdTime are saved along with the motion, so loading
// replaces the values the owner set.
void VariTarget::saveState(const Scene& scene, Qo::OutputStream& s) const {
    RigidBodyBase::saveState(scene, s);
    for (float v :
         {stiffness, inverseMass, maxTravel, holdTime, position, previousPosition, velocity, holdTimer})
        put(s, v);
}

void VariTarget::loadState(Scene& scene, Qo::InputStream& s) {
    RigidBodyBase::loadState(scene, s);
    for (float* v : {&stiffness, &inverseMass, &maxTravel, &holdTime, &position, &previousPosition, &velocity,
                     &holdTimer})
        *v = getFloat(s);
}

// ---- Bumper, HalfSlingShot ----

Bumper::Bumper() {
    resolveContact = resolveBumperContact;
}

void Bumper::initialize() {
    linearVelocity = angularVelocity = Vector3_float();
    reset();
}

void Bumper::saveState(const Scene& scene, Qo::OutputStream& s) const {
    RigidBodyBase::saveState(scene, s);
    put(s, hit);
}

void Bumper::loadState(Scene& scene, Qo::InputStream& s) {
    RigidBodyBase::loadState(scene, s);
    hit = s.fread_u8();
}

HalfSlingShot::HalfSlingShot() {
    resolveContact = resolveHalfSlingShotContact;
}

void HalfSlingShot::initialize() {
    linearVelocity = angularVelocity = Vector3_float();
    reset();
}

void HalfSlingShot::saveState(const Scene& scene, Qo::OutputStream& s) const {
    RigidBodyBase::saveState(scene, s);
    put(s, hit);
}

void HalfSlingShot::loadState(Scene& scene, Qo::InputStream& s) {
    RigidBodyBase::loadState(scene, s);
    hit = s.fread_u8();
}

// ---- Spinner, Diverter ----

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;
// How far a limit puts the spinner past its angle.
constexpr float limitMargin = 1e-4f;

// Brings an angle difference into [-pi, pi] by whole turns, the short way round: 3.5 becomes about
// -2.783.
float wrapped(float d) {
    while (d > pi)
        d -= twoPi;
    while (d < -pi)
        d += twoPi;
    return d;
}

void setColumn(Matrix3x4c_float& m, int k, const Vector3_float& v) {
    m.p[3 * k] = v.x;
    m.p[3 * k + 1] = v.y;
    m.p[3 * k + 2] = v.z;
}

// The rotation of `from` turned about its own x axis by a, into `to`'s rotation.
void setRotationTurned(Matrix3x4c_float& to, const Matrix3x4c_float& from, float a) {
    Matrix3x4c_float r = from;
    r.rotateX(a);
    // Copies only the nine rotation values, so `to` keeps its own translation.
    for (int i = 0; i < 9; ++i)
        to.p[i] = r.p[i];
}

// Turns the pose from the sub-step's start orientation by w over h, keeping the axis exact.
void turn(RigidBodyBase& b, const Quaternion_float& start, float h) {
    const Vector3_float axis = b.column(0);
    b.pose.set3x3(rotate(start, b.angularVelocity, h));
    setColumn(b.pose, 0, axis);
    b.stateFlags |= RigidBodyBase::poseChanged;
}

// Expects w to lie along axis, since the full length is returned and only the sign comes from the
// axis: w = (-3, 0, 0) on the x axis gives -3.
float signedLength(const Vector3_float& w, const Vector3_float& axis) {
    const float l = w.length();
    return w.dot(axis) < 0 ? -l : l;
}

float frictionStep(const float* c, float omega, float h) {
    // Not clamped at zero: tables are tuned to this.
    if (omega > 0)
        return omega - (c[0] + c[1] * omega + c[2] * omega * omega) * h;
    // Mirrors the branch above for negative speeds, and also takes zero. With c[0] = 0.5, the
    // other two zero and h = 0.01, a speed of 0.002 becomes -0.003 and then 0.002 again.
    return omega + (c[0] - c[1] * omega + c[2] * omega * omega) * h;
}

// Returns angular acceleration, not torque, as inverseMoment is already applied. The callers
// subtract it, so a positive offset puts the mass on the -y side of the axis.
float gravityTorque(const RigidBodyBase& b, float inverseMoment, float offset, float mass,
                    const Vector3_float& g) {
    return inverseMoment * b.column(0).dot((b.column(1) * offset).cross(g * mass));
}

// The frictionless impulse of a flap turning about its x axis.
Vector3_float flapImpulse(const RigidBodyBase& body, float inverseMoment, const Contact& c, float f,
                          Vector3_float& rs) {
    const Ball& b = *c.ball;
    const float w = b.inverseMass;
    const float k = w * b.inverseInertia;
    const float e = c.material->restitution * f * b.restitutionFactor;
    const Vector3_float n = c.normal;
    const Vector3_float rb = c.point - b.position;
    // Handed back because the callers need the same lever arm to work out the flap's change of
    // spin.
    rs = c.point - (body.translation() + body.additionalPosition);
    const float j = body.column(0).dot(rs.cross(n));
    const float a = w + k * rb.cross(n).lengthSquared() + inverseMoment * j * j;
    return a != 0 ? n * (-(1 + e) * c.approachSpeed / a) : Vector3_float();
}

void resolveSpinnerContact(RigidBodyBase& body, Scene& scene, Contact& c, float h, float f) {
    Spinner& sp = static_cast<Spinner&>(body);
    if (sp.flags & Spinner::lockedBit) {
        resolveStaticContact(body, scene, c, h, f);
        return;
    }
    // Only springs and limits use the angle, so the atan2 is skipped when no flag is set.
    const float a0 = sp.flags ? sp.angle() : 0;
    Vector3_float rs;
    const Vector3_float j = flapImpulse(body, sp.inverseMomentOfInertia, c, f, rs);
    const Vector3_float axis = sp.column(0);
    // The flap receives -j, hence the subtraction; springs and friction then act on the speed
    // after the hit.
    const float s =
        sp.updateVelocity(sp.signedSpeed() - sp.inverseMomentOfInertia * axis.dot(rs.cross(j)), h, a0);
    sp.angularVelocity = axis * s;
    turn(sp, sp.stepOrientation, h);
    Ball& b = *c.ball;
    applyToBall(b, j, c.point - b.position, b.inverseMass, b.inverseMass * b.inverseInertia, scene, h, f);
    if (sp.flags & Spinner::limitBits)
        sp.applyLimits(a0);
}

void resolveDiverterContact(RigidBodyBase& body, Scene& scene, Contact& c, float h, float f) {
    Diverter& d = static_cast<Diverter&>(body);
    const float a0 = d.angle();
    Vector3_float rs;
    const Vector3_float j = flapImpulse(body, d.inverseMomentOfInertia, c, f, rs);
    const Vector3_float axis = d.column(0);
    const float s =
        frictionStep(d.friction, d.signedSpeed() - d.inverseMomentOfInertia * axis.dot(rs.cross(j)), h);
    d.angularVelocity = axis * s;
    turn(d, d.stepOrientation, h);
    const float a1 = d.angle();
    // Pushed over past a right angle, the flap stops just short of it on the same side.
    if (a1 > pi / 2 || a1 < -pi / 2) {
        d.angularVelocity = Vector3_float();
        d.setAngle(a1 > 0 ? Diverter::stopAngle : -Diverter::stopAngle);
        setColumn(d.pose, 0, axis);
        return;
    }
    // A lock acts only when the flap crosses the edge of its window going outwards: with lockBelow
    // set, a0 = 0 and a1 = -0.02 snap it back to 0 and the ball meets a fixed wall. A flap already
    // beyond the window may swing back freely.
    if ((a1 <= -Diverter::lockWindow && a0 > -Diverter::lockWindow && d.lockBelow) ||
        (a1 >= Diverter::lockWindow && a0 < Diverter::lockWindow && d.lockAbove)) {
        d.angularVelocity = Vector3_float();
        d.setAngle(0);
        setColumn(d.pose, 0, axis);
        resolveStaticContact(body, scene, c, h, f);
        return;
    }
    Ball& b = *c.ball;
    applyToBall(b, j, c.point - b.position, b.inverseMass, b.inverseMass * b.inverseInertia, scene, h, f);
}

} // namespace

// Carries b's y axis into the reference frame; subtracting the transformed origin removes the
// translation. A quarter turn leaves (0, 0, 1), and atan2(1, 0) is pi / 2.
float rotationAboutX(const Matrix3x4c_float& referenceInverse, const Matrix3x4c_float& b) {
    const Vector3_float c1 = poseColumn(b, 1);
    const Point3_float o = referenceInverse.transform(Point3_float());
    const Point3_float v = referenceInverse.transform(Point3_float(c1.x, c1.y, c1.z));
    return std::atan2(v.z - o.z, v.y - o.y);
}

Spinner::Spinner() {
    resolveContact = resolveSpinnerContact;
}

// Makes the current pose the zero angle. gravityProjection needs a gravity set beforehand, or a
// later setGravity call, which computes it again.
void Spinner::initialize() {
    linearVelocity = angularVelocity = Vector3_float();
    pose.getOrthogonalInverse(initialPoseInverse);
    revolutions = 0;
    initialPose = pose;
    gravityProjection = column(2).dot(gravity);
    nodeRestTranslation = nodeLocalTranslation(node);
}

float Spinner::angle() const {
    return rotationAboutX(initialPoseInverse, pose);
}

float Spinner::rotation() const {
    float a = angle();
    if (a < 0)
        a += twoPi;
    const float r = a / twoPi;
    // A tiny negative angle plus twoPi can round to exactly twoPi; this keeps the result below 1.
    return r < 1 ? r : 0;
}

float Spinner::signedSpeed() const {
    return signedLength(angularVelocity, column(0));
}

// Each enabled spring pulls the short way round: a = -3 with a target of 3 differs by about 0.283,
// not -6.
float Spinner::updateVelocity(float omega, float h, float a) const {
    for (int k = 0; k < 8; ++k)
        if (flags & springBit(k))
            omega -= wrapped(a - springs[k].targetAngle) * springs[k].stiffness * h;
    return frictionStep(friction, omega, h);
}

void Spinner::applyLimits(float a0) {
    const float a1 = angle();
    for (int k = 0; k < 8; ++k) {
        const float d0 = wrapped(a0 - limits[k].angle);
        const float d1 = wrapped(a1 - limits[k].angle);
        float to;
        // Counts as a hit when the flap started on the allowed side and ended on or past the
        // limit. The quarter-turn windows keep the far side of the circle, where the difference
        // also changes sign, from matching. With a limit at 1.0, going from 1.05 to 0.98 puts the
        // flap at 1.0001.
        if ((flags & limitFromAboveBit(k)) && d0 >= 0 && d0 < pi / 2 && d1 > -pi / 2 && d1 <= 0)
            to = limits[k].angle + limitMargin;
        else if ((flags & limitFromBelowBit(k)) && d0 > -pi / 2 && d0 <= 0 && d1 >= 0 && d1 < pi / 2)
            to = limits[k].angle - limitMargin;
        else
            continue;
        setRotationTurned(pose, initialPose, to);
        // Reverses the spin and scales it by bounce; a bounce of 0 stops the flap.
        angularVelocity = angularVelocity * -limits[k].bounce;
        stateFlags |= poseChanged;
    }
}

void Spinner::setGravity(const Vector3_float& g) {
    gravity = g;
    gravityProjection = column(2).dot(gravity);
}

void Spinner::reset() {
    setNodeLocalTranslation(node, nodeRestTranslation);
}

// Clearing flags drops the lock, springs and limits, so they have to be enabled again afterwards.
void Spinner::restart() {
    revolutions = 0;
    pose = initialPose;
    gravityProjection = column(2).dot(gravity);
    flags = 0;
    stateFlags |= poseChanged;
}

void Spinner::updateVelocitiesAccordingToTransformable(float dt) {
    updateVelocityAccordingToTransformable_(dt);
}

void Spinner::setMatrixAccordingToTransformable() {
    setPositionAccordingToTransformable_();
}

void Spinner::process(float h) {
    if (flags & lockedBit)
        return;
    const float a0 = flags ? angle() : 0;
    const float g = column(2).dot(gravity);
    float s = signedSpeed();
    // Counts when the flap's z axis swings through level, in opposite senses for the two spin
    // directions. Both mark the same point of the circle, so a full turn adds one, not two.
    if ((s > 0 && g < 0 && gravityProjection > 0) || (s <= 0 && g > 0 && gravityProjection < 0))
        ++revolutions;
    gravityProjection = g;
    s -= gravityTorque(*this, inverseMomentOfInertia, centreOfMassOffset, mass, gravity) * h;
    s = updateVelocity(s, h, a0);
    angularVelocity = column(0) * s;
    // Saved before the turn, as resolveSpinnerContact starts over from it.
    pose.get3x3(stepOrientation);
    turn(*this, stepOrientation, h);
    if (flags & limitBits)
        applyLimits(a0);
    updatePositionAccordingToTransformable_(h);
}

void Spinner::saveState(const Scene& scene, Qo::OutputStream& s) const {
    RigidBodyBase::saveState(scene, s);
    put(s, gravityProjection);
    put(s, revolutions);
    put(s, flags);
}

void Spinner::loadState(Scene& scene, Qo::InputStream& s) {
    RigidBodyBase::loadState(scene, s);
    gravityProjection = getFloat(s);
    revolutions = s.fread_s32();
    flags = s.fread_u32();
}

Diverter::Diverter() {
    resolveContact = resolveDiverterContact;
}

void Diverter::initialize() {
    linearVelocity = Vector3_float();
    lockBelow = lockAbove = 0;
    angularVelocity = Vector3_float();
    initialPose = pose;
    nodeRestTranslation = nodeLocalTranslation(node);
}

float Diverter::angle() const {
    return rotationAboutX(restFrameInverse, pose);
}

float Diverter::signedSpeed() const {
    return signedLength(angularVelocity, column(0));
}

void Diverter::setAngle(float a) {
    setRotationTurned(pose, restFrame, a);
    stateFlags |= poseChanged;
}

// Builds the frame in which the flap hangs at angle 0: x is the current axis and y points against
// the part of gravity across that axis. For axis (1, 0, 0) and g = (0, -9.8, 0), up is (0, 1, 0).
// Since angle and setAngle rely on this frame, set the pose before calling this, and call this
// before process.
void Diverter::setGravity(const Vector3_float& g) {
    gravity = g;
    const Vector3_float axis = column(0);
    Vector3_float up = axis.cross(axis.cross(g));
    if (up.lengthSquared() > 0)
        up = up.getNormalized();
    restFrame = pose;
    setColumn(restFrame, 0, axis);
    setColumn(restFrame, 1, up);
    setColumn(restFrame, 2, axis.cross(up));
    restFrame.getOrthogonalInverse(restFrameInverse);
}

void Diverter::reset() {
    setNodeLocalTranslation(node, nodeRestTranslation);
}

void Diverter::restart() {
    pose = initialPose;
    stateFlags |= poseChanged;
}

void Diverter::updateVelocitiesAccordingToTransformable(float dt) {
    updateVelocityAccordingToTransformable_(dt);
}

void Diverter::setMatrixAccordingToTransformable() {
    setPositionAccordingToTransformable_();
}

void Diverter::process(float h) {
    const float a0 = angle();
    const Vector3_float axis = column(0);
    float s =
        signedSpeed() - gravityTorque(*this, inverseMomentOfInertia, centreOfMassOffset, mass, gravity) * h;
    s = frictionStep(friction, s, h);
    angularVelocity = axis * s;
    pose.get3x3(stepOrientation);
    turn(*this, stepOrientation, h);
    const float a1 = angle();
    // Applies the same stop and lock rules as resolveDiverterContact, for movement without a ball
    // hit.
    if (a1 > pi / 2 || a1 < -pi / 2) {
        angularVelocity = Vector3_float();
        setAngle(a1 > 0 ? stopAngle : -stopAngle);
    } else if ((a1 <= -lockWindow && a0 > -lockWindow && lockBelow) ||
               (a1 >= lockWindow && a0 < lockWindow && lockAbove)) {
        angularVelocity = Vector3_float();
        setAngle(0);
    }
    // Restores the axis read at the start, because setAngle rebuilds the whole rotation from
    // restFrame.
    setColumn(pose, 0, axis);
    stateFlags |= poseChanged;
    updatePositionAccordingToTransformable_(h);
}

void Diverter::saveState(const Scene& scene, Qo::OutputStream& s) const {
    RigidBodyBase::saveState(scene, s);
    put(s, lockBelow);
    put(s, lockAbove);
}

void Diverter::loadState(Scene& scene, Qo::InputStream& s) {
    RigidBodyBase::loadState(scene, s);
    lockBelow = s.fread_u8();
    lockAbove = s.fread_u8();
}

} // namespace Physics
