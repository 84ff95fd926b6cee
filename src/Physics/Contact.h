#pragma once

// Contacts of the solver: a ball against a body, a ball against another ball, and the
// static resolver every body starts with.

#include "Qo/Math.h"

#include <cstdint>

namespace Physics {

class Ball;
class RigidBodyBase;
class Scene;
struct MaterialProperties;

struct Contact {
    Ball* ball = nullptr;
    RigidBodyBase* body = nullptr; // null while no body contact was found
    Qo::Point3_float point;        // world space
    Qo::Vector3_float normal;      // from the ball centre toward the point
    // The ball's surface point minus the body's point, rotation and nudge included.
    Qo::Vector3_float relativeVelocity;
    float approachSpeed = 0; // normal . relativeVelocity, positive when approaching
    float squaredDistance = 0;
    int32_t materialNumber = 0;                   // the triangle's material
    const MaterialProperties* material = nullptr; // the scene's record of it, set before resolving
};

struct BallContact {
    Ball* other = nullptr;
    Qo::Vector3_float normal;  // from the searching ball toward the other
    float squaredDistance = 0; // (centre distance - other radius)^2
    float approachSpeed = 0;   // normal . (own velocity - other velocity)
};

using ContactResolver = void (*)(RigidBodyBase& body, Scene& scene, Contact& contact, float h,
                                 float restitutionFactor);

// Solves S x = v for the symmetric S given as xx, xy, xz, yy, yz, zz; a singular S gives zero.
void mulSInv(Qo::Vector3_float& out, const float* s, const Qo::Vector3_float& v);

// The default resolver: an impulse with restitution and friction against an immovable body,
// then the contact and rolling sounds and the collision and impact particles.
void resolveStaticContact(RigidBodyBase& body, Scene& scene, Contact& contact, float h,
                          float restitutionFactor);

} // namespace Physics
