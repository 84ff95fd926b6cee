/*
 * Finds where a moving ball touches rigid bodies or other balls, and answers each touch with an
 * impulse, sounds and particles. A velocity pass visits every ball still marked iterating,
 * searches for its nearest contact and resolves it, a body contact taking precedence over a ball
 * contact. A ball with neither drops its mark, and a ball contact sets the mark again on both
 * partners, so passes can be repeated until one reports that it resolved nothing. The separation
 * pass uses the same search but shifts positions only, leaving velocities alone. Sounds are not
 * played here: they are left on the ball, where a louder contact replaces a quieter one.
 */
#include "Physics/Contact.h"

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Qo/EmitterNode.h"
#include "Qo/Space.h"

#include <cmath>

namespace Physics {

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;

// Below this squared length a tangential velocity has no direction.
constexpr float noTangentSq = 1e-20f;
// Ball-collision particles always advance this long per resolution.
constexpr float ballCollisionParticleTime = 0.1f;
// A contact whose old direction lies this close to gravity (cosine) is a landing.
constexpr float landingCosine = 0.8f;
// The landing effect sits this far off the surface.
constexpr float landingLift = 0.002f;

// A placement at p looking along the unit direction d.
Matrix_float lookingAlong(const Point3_float& p, const Vector3_float& d) {
    Matrix_float m;
    m.loadCamera(p, d, d.getAPerpendicular());
    return m;
}

// The emitter stays frozen between calls and advances only by the seconds given here.
void emitOnce(Qo::Fp::EmitterNode& emitter, float seconds, const Matrix_float& placement) {
    emitter.setFrozen(false);
    emitter.emit(seconds, placement);
    emitter.setFrozen(true);
}

// Puts a one-shot effect's node at the placement and starts it afresh.
void fire(EmitterSlot& slot, const Matrix_float& placement) {
    if (slot.node && slot.node->localMatrix) {
        *slot.node->localMatrix = placement;
        // The matrix was written in place, so the node must be marked for its new transform to be
        // noticed.
        slot.node->setDirty_(Qo::Fp::Space::dirtyTransform);
    }
    slot.emitter->restart();
    slot.emitter->setFrozen(false);
}

} // namespace

// Multiplies v by the adjugate and divides by the determinant. With s = {2, 0, 0, 4, 0, 5}, a00 is
// 20 and det is 40, so out.x is v.x / 2. The result is built before out is assigned, so out may be
// the same vector as v.
void mulSInv(Vector3_float& out, const float* s, const Vector3_float& v) {
    const float xx = s[0], xy = s[1], xz = s[2], yy = s[3], yz = s[4], zz = s[5];
    // The adjugate of a symmetric matrix is symmetric.
    const float a00 = yy * zz - yz * yz;
    const float a01 = xz * yz - xy * zz;
    const float a02 = xy * yz - xz * yy;
    const float a11 = xx * zz - xz * xz;
    const float a12 = xy * xz - xx * yz;
    const float a22 = xx * yy - xy * xy;
    const float det = xx * a00 + xy * a01 + xz * a02;
    if (det == 0 || !std::isfinite(det)) {
        out = Vector3_float();
        return;
    }
    const float k = 1.0f / det;
    out = Vector3_float((a00 * v.x + a01 * v.y + a02 * v.z) * k, (a01 * v.x + a11 * v.y + a12 * v.z) * k,
                        (a02 * v.x + a12 * v.y + a22 * v.z) * k);
}

// The order matters: the sounds read the velocity before the impulse, and the impact and landing
// effects compare the speed before it with the speed after the update. The factor f scales both
// restitution and gravity, and f = 0 also mutes the contact sound.
void resolveStaticContact(RigidBodyBase&, Scene& scene, Contact& c, float h, float f) {
    Ball& b = *c.ball;
    const MaterialProperties& m = *c.material;
    const float vn = c.approachSpeed;
    const Vector3_float n = c.normal;
    if (vn > b.maxImpactSpeed)
        b.maxImpactSpeed = vn;
    // Volume grows linearly above the threshold: with a minimum velocity of 0.5, scale 0.4 and
    // minimum volume 0.2, an approach at 1.5 gives 0.6. The count check also keeps count - 1 from
    // wrapping around in the unsigned cast.
    if (vn > m.sfxMinVelocity && f != 0 && m.contactSfxCount > 0) {
        float volume = (vn - m.sfxMinVelocity) * m.sfxVelocityScale + m.sfxMinVolume;
        if (volume > 1)
            volume = 1;
        if (volume > b.contactSoundVolume) {
            b.contactSound = m.contactSfx[scene.random.getU16((unsigned short)(m.contactSfxCount - 1))];
            b.contactSoundVolume = volume;
            b.contactSoundPosition = c.point;
        }
    }
    if (m.rollingSfx != -1 && vn < m.rollingSfxVelocityDotNormalMax && n.y < m.rollingSfxContactNormalYMax) {
        // Taken from the velocity of the ball's centre, while vn also contains spin and the body's
        // own motion.
        const float l = n.dot(b.velocity);
        const float t = (b.velocity - n * l).length();
        if (t > m.rollingSfxMinVelocity) {
            // Renewed by every contact that qualifies, even when another contact keeps the choice
            // of sound.
            b.rollingDecay = m.rollingSfxDecayCount;
            // Of several rolling contacts, the one the ball moves into fastest sets sound, volume
            // and pitch.
            if (l > b.rollingNormalSpeed) {
                b.rollingSound = m.rollingSfx;
                const float volume = (t - m.rollingSfxMinVelocity) * m.rollingSfxVolumeDelta;
                b.rollingVolume = volume < m.rollingSfxMaxVolume ? volume : m.rollingSfxMaxVolume;
                b.rollingNormalSpeed = l;
                const float pitch = t * m.rollingSfxPitchMultiplier + m.rollingSfxPitchOffset;
                // Pitch is capped at zero: with multiplier 0.5 and offset -3, t = 2 gives -2,
                // while t = 8 would give 1 and becomes 0.
                b.rollingPitch = pitch < 0 ? pitch : 0;
            }
        }
    }
    // The impulse against an immovable body, the ball taken as unit mass.
    const Vector3_float r = c.point - b.position;
    const float k = b.inverseInertia;
    const float r2 = r.lengthSquared();
    // S = I + k (r² I - r rᵀ) turns an impulse at the contact point into the velocity change of
    // that point. For r = (0, -0.5, 0) and k = 10 the diagonal is 3.5, 1, 3.5: a push along r only
    // moves the ball, a sideways push also spins it.
    const float s[6] = {1 + k * (r2 - r.x * r.x), -k * r.x * r.y, -k * r.x * r.z,
                        1 + k * (r2 - r.y * r.y), -k * r.y * r.z, 1 + k * (r2 - r.z * r.z)};
    const float e = m.restitution * f * b.restitutionFactor;
    Vector3_float j;
    // First assumes the ball sticks: this impulse leaves no tangential velocity at the point and a
    // normal velocity of -e vn.
    mulSInv(j, s, n * (-e * vn) - c.relativeVelocity);
    const float jn = j.dot(n);
    // The normal points into the surface, so jn is negative for a push away from it and the
    // negated product is the static friction limit. A larger tangential part means the ball
    // slides.
    if ((j - n * jn).length() > -(m.staticFriction * jn)) {
        Vector3_float tangent = c.relativeVelocity - n * vn;
        // A slip too small to have a direction stays unnormalized, which avoids dividing by zero
        // and leaves next to no friction.
        if (tangent.lengthSquared() > noTangentSq)
            tangent = tangent.getNormalized();
        // With vn = 2, e = 0.5 and kinetic friction 0.1 the impulse is -3 along the normal and
        // -0.3 along the slip.
        j = (n + tangent * m.kineticFriction) * (-(1 + e) * vn);
    }
    const Vector3_float before = b.velocity;
    b.velocity += j;
    b.angularVelocity += r.cross(j) * k;
    b.update(h, scene.gravity * f);

    const int materialIndex = m.index;
    if (materialIndex >= 0 && materialIndex < Qo::Constants::Physics::materialCount) {
        EmitterSlot& slot = b.collisionEmitters[materialIndex];
        const float speed = c.relativeVelocity.length();
        if (slot.emitter && speed > slot.threshold)
            emitOnce(*slot.emitter, h, lookingAlong(c.point, c.relativeVelocity * (1.0f / speed)));
    }
    const float s0 = before.length();
    const float s1 = b.velocity.length();
    // Without gravity there is no down to tell a landing from an impact, and a ball that
    // stood still was not slowed: neither effect fires (and nothing divides by zero).
    const float g = scene.gravity.length();
    if (!(g > 0) || !(s0 > 0))
        return;
    const Vector3_float down = scene.gravity * (1.0f / g);
    // Cosine between the old direction of travel and gravity. For gravity along -y, (1, -3, 0)
    // gives about 0.95, a landing, and (3, -3, 0) about 0.71, an impact; the two conditions
    // exclude each other.
    const float c0 = (before * (1.0f / s0)).dot(down);
    EmitterSlot& impact = b.impactEmitter;
    // A burst still running is not restarted, and the ball must have lost more speed than the
    // threshold.
    if (impact.emitter && !impact.emitter->isEmitting() && s1 < s0 - impact.threshold && c0 <= landingCosine)
        fire(impact, lookingAlong(c.point, before * (1.0f / s0)));
    EmitterSlot& landing = b.landingEmitter;
    if (landing.emitter && !landing.emitter->isEmitting() && s1 < s0 - landing.threshold &&
        c0 > landingCosine) {
        // Keeps the orientation of the effect's node and replaces only its position; subtracting
        // the normal lifts it off the surface.
        Matrix_float placement = Matrix_float::identity;
        if (landing.node && landing.node->localMatrix)
            placement = *landing.node->localMatrix;
        placement.setTranslation(c.point - n * landingLift);
        fire(landing, placement);
    }
}

// ---- the iterations ----

void Scene::getDeepestContact(int i, BallContact& bc, Contact& c) {
    Ball& ball = *balls[i];
    const float ri = ball.radius;
    // Distances are compared squared, starting from the ball's own radius, so only something
    // reaching inside the ball can count.
    float best = ri * ri;
    bc.other = nullptr;
    // Starting at i + 1 finds each pair once, from the ball with the lower index.
    for (int j = i + 1; j < balls.getCount(); ++j) {
        Ball& other = *balls[j];
        if (!other.active)
            continue;
        const Vector3_float d = other.position - ball.position;
        const float d2 = d.lengthSquared();
        const float reach = ri + other.radius;
        if (!(d2 < reach * reach))
            continue;
        const float distance = std::sqrt(d2);
        // Squared distance from this ball's centre to the other's surface: two balls of radius 1
        // at distance 1.8 give 0.64.
        const float s = (distance - other.radius) * (distance - other.radius);
        if (!(s < best))
            continue;
        const Vector3_float n = d * (1.0f / distance);
        const float u = n.dot(ball.velocity - other.velocity);
        // Pairs moving apart are ignored and do not lower best. Coinciding centres give a normal
        // that is not a number, which fails this test too.
        if (u > 0) {
            bc.other = &other;
            bc.normal = n;
            bc.squaredDistance = s;
            bc.approachSpeed = u;
            best = s;
        }
    }
    c.ball = &ball;
    c.body = nullptr;
    // Seeds the body search with the nearest ball's distance, or the squared radius when no ball
    // was found.
    c.squaredDistance = best;
    for (RigidBodyBase* body : ball.nearBodies) {
        const Vector3_float q = (ball.position - additionalPosition) - body->translation();
        if (q.lengthSquared() >= body->contactRadiusSq || !body->mesh)
            continue;
        // Dotting with the columns applies the transposed rotation, which takes the offset into
        // the body's local space.
        const Point3_float l(q.dot(body->column(0)), q.dot(body->column(1)), q.dot(body->column(2)));
        const uint16_t* run = body->mesh->cellAt(l);
        if (run)
            body->getContact(c, l, contactCandidates.find(i, ri, *body, l, run));
    }
    if (c.body) {
        // Must precede the approach speed, which is a true speed only along a unit normal.
        c.normal = c.normal.getNormalized();
        c.approachSpeed = c.normal.dot(c.relativeVelocity);
    }
}

namespace {

// Keeps the fastest touch per other ball.
void record(Ball& ball, const BallContact& contact) {
    for (BallContact& existing : ball.ballContacts) {
        if (existing.other != contact.other)
            continue;
        if (contact.approachSpeed > existing.approachSpeed)
            existing = contact;
        return;
    }
    ball.ballContacts.add(contact);
}

} // namespace

void Scene::resolveBallContact(Ball& a, BallContact& bc, float h, float f) {
    Ball& b = *bc.other;
    // Splits the line between the centres by the radii: for radii 1 and 3 the point lies a quarter
    // of the way from a to b.
    const Point3_float p = a.position + (b.position - a.position) * (a.radius / (a.radius + b.radius));
    const Vector3_float w = (a.velocity + a.angularVelocity.cross(p - a.position)) -
                            (b.velocity + b.angularVelocity.cross(p - b.position));
    // The mask keeps the index within 0 to 15, and order counts: materials 2 and 1 select entry 6,
    // 1 and 2 entry 9.
    const BallPairProperties& pair = ballPairs[(a.material & 3) + 4 * (b.material & 3)];
    const float u = bc.approachSpeed;
    const Vector3_float n = bc.normal;
    // Shared by inverse mass, without spin or friction. Equal masses with u = 2, restitution 1 and
    // f = 1 get -2 and +2 along the normal, which reverses the approach.
    const float impulse = -u * (1 + pair.restitution * f);
    const float mass = a.inverseMass + b.inverseMass;
    if (mass > 0) {
        a.velocity += n * (impulse * a.inverseMass / mass);
        b.velocity -= n * (impulse * b.inverseMass / mass);
    }
    // Recomputed from the previous position, so the new velocity replaces the earlier move instead
    // of adding to it.
    a.position = a.previousPosition + a.velocity * h;
    b.position = b.previousPosition + b.velocity * h;
    // Both balls have moved, so b must be searched again even if it had already settled.
    a.iterating = b.iterating = 1;

    const float speed = w.length();
    EmitterSlot& ea = a.ballCollisionEmitters[b.material & 3];
    EmitterSlot& eb = b.ballCollisionEmitters[a.material & 3];
    const bool aEmits = ea.emitter && speed > ea.threshold;
    const bool bEmits = eb.emitter && speed > eb.threshold;
    if (aEmits || bEmits) {
        const Matrix_float placement = lookingAlong(p, w * (1.0f / speed));
        if (aEmits)
            emitOnce(*ea.emitter, ballCollisionParticleTime, placement);
        if (bEmits)
            emitOnce(*eb.emitter, ballCollisionParticleTime, placement);
    }

    if (u > pair.sfxMinVelocity && f != 0 && pair.collisionSfxCount > 0) {
        float volume =
            pair.sfxMinVolume + (u - pair.sfxMinVelocity) / (pair.sfxMaxVelocity - pair.sfxMinVelocity);
        if (volume > 1)
            volume = 1;
        // The quieter ball takes the sound, so a louder one already waiting on the other is kept.
        Ball& taker = a.contactSoundVolume < b.contactSoundVolume ? a : b;
        if (volume > taker.contactSoundVolume) {
            taker.contactSound =
                pair.collisionSfx[random.getU16((unsigned short)(pair.collisionSfxCount - 1))];
            taker.contactSoundVolume = volume;
            taker.contactSoundPosition = taker.position;
        }
    }

    record(a, bc);
    BallContact mirrored = bc;
    mirrored.other = &a;
    record(b, mirrored);
}

bool Scene::doIteration(float h, float f) {
    bool resolved = false;
    for (int i = 0; i < balls.getCount(); ++i) {
        Ball& ball = *balls[i];
        if (!ball.iterating)
            continue;
        BallContact bc;
        Contact c;
        getDeepestContact(i, bc, c);
        if (c.body) {
            // Must be set before resolving, since the static resolver reads the record through
            // this pointer.
            c.material = &materials[c.materialNumber];
            c.body->resolveContact(*c.body, *this, c, h, f);
            if (c.approachSpeed > c.body->contactReportThreshold)
                c.body->contacts.add(c);
            resolved = true;
        } else if (bc.other) {
            resolveBallContact(ball, bc, h, f);
            resolved = true;
        } else {
            ball.iterating = 0;
        }
    }
    return resolved;
}

bool Scene::doSeparationIteration() {
    bool moved = false;
    for (int i = 0; i < balls.getCount(); ++i) {
        Ball& ball = *balls[i];
        if (!ball.iterating)
            continue;
        BallContact bc;
        Contact c;
        getDeepestContact(i, bc, c);
        if (c.body) {
            // Moves the ball back out along the normal: radius 1 and squared distance 0.81 give a
            // shift of 0.1.
            ball.position = ball.position - c.normal * (ball.radius - std::sqrt(c.squaredDistance));
            moved = true;
        } else if (bc.other) {
            Ball& other = *bc.other;
            const float overlap = ball.radius - std::sqrt(bc.squaredDistance);
            const float mass = ball.inverseMass + other.inverseMass;
            if (mass > 0) {
                // The two shifts add up to the whole overlap, and a ball with zero inverse mass
                // stays put.
                ball.position = ball.position - bc.normal * (overlap * ball.inverseMass / mass);
                other.position = other.position + bc.normal * (overlap * other.inverseMass / mass);
            }
            ball.iterating = other.iterating = 1;
            moved = true;
        } else {
            ball.iterating = 0;
        }
    }
    return moved;
}

} // namespace Physics
