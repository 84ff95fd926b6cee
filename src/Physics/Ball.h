#pragma once

// The simulated ball: a sphere with position, orientation, velocities, masses, drag and a
// gravity factor, the nodes it is drawn with, the particle emitters it drives, the wire-ramp
// spline it may ride and up to four constraints. The scene integrates it once per sub-step
// (update) and pushes its pose to its nodes once per frame (actualize).

#include "Physics/Contact.h"
#include "Physics/Sound.h"
#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/Math.h"
#include "Qo/SharedConstants.h"

#include <cstdint>

namespace Qo {
class InputStream;
class OutputStream;
namespace Fp {
class EmitterNode;
class Space;
} // namespace Fp
} // namespace Qo

namespace Physics {

class Ball;
class Mesh;
class RigidBodyBase;
class Scene;
struct MaterialProperties;

// A particle emitter the ball drives, and the speed above which it emits.
struct EmitterSlot {
    Qo::Fp::Space* node = nullptr; // the emitter's node (its name finds it)
    Qo::Fp::EmitterNode* emitter = nullptr;
    float threshold = Qo::Constants::Physics::emitterThreshold;
};

// A wire ramp: the ball riding it is held on a polyline placed by the node's world matrix.
class BallSpline {
public:
    struct Segment {
        Qo::Point3_float start;      // spline-local
        Qo::Vector3_float direction; // unit length
        float length = 0;
    };

    Qo::Fp::Space* node = nullptr;
    Qo::IString name; // its node's; the table logic attaches balls by it
    Qo::Array<Segment> segments;
    int32_t segmentCount = 0;
    int32_t material = 0; // its restitution bounces the ball off the ends

    // One segment per pair of consecutive points; a pair that does not span a finite, nonzero
    // length is dropped. False, with the spline unchanged, for fewer than two points, no
    // segment left, or a material outside the scene's table.
    bool build(Qo::Fp::Space& node, const Qo::Point3_float* points, int count, int32_t material);
};

class BallConstraint {
public:
    virtual ~BallConstraint() {}
    virtual void apply(Ball& ball) = 0;
    virtual void actualize(Ball& ball) = 0;
};

// Keeps the ball between minLength and maxLength of an anchor node (whose third axis it
// turns toward the ball), or, without an anchor, of another ball.
class PendulumBallConstraint : public BallConstraint {
public:
    Qo::Fp::Space* anchor = nullptr;
    Ball* otherBall = nullptr;
    float minLength = 0;
    float maxLength = 0;

    void apply(Ball& ball) override;
    void actualize(Ball&) override {}
};

// normalise(q + (h/2) (w, 0) q): the orientation q turned for h seconds at the world angular
// velocity w.
Qo::Quaternion_float rotate(const Qo::Quaternion_float& q, const Qo::Vector3_float& w, float h);

class Ball {
public:
    static constexpr int maxEmitters = Qo::Constants::Physics::maxAttachedEmitters;
    static constexpr int maxConstraints = Qo::Constants::Physics::maxBallConstraints;

    // A sphere sensor within reach this frame.
    struct SphereSensor {
        Qo::Point3_float centre;
        float reachSq = 0; // (sensor radius + ball radius)^2
        uint32_t* insideMask = nullptr;
    };
    // A mesh sensor within reach this frame: its node's world rotation and translation, and
    // its mesh (whose grid finds the triangles).
    struct MeshSensor {
        Qo::Point3_float centre;
        float reachSq = 0;
        uint32_t* insideMask = nullptr;
        Qo::Matrix3x4c_float pose;
        const Mesh* mesh = nullptr;
    };

    Qo::Point3_float position;
    uint32_t mask = 0;                   // 1 << ball index, set by the scene
    Qo::Fp::Space* node = nullptr;       // "ball"
    Qo::Fp::Space* shadowNode = nullptr; // "shadow", may be null
    Qo::Fp::Space* centreNode = nullptr; // "center", anchor of the particle systems, may be null
    Qo::Quaternion_float orientation;
    Qo::Vector3_float velocity;
    Qo::Vector3_float angularVelocity;              // radians per second, world axes
    Qo::FenceArray<RigidBodyBase*> nearBodies;      // tested this sub-step
    Qo::FenceArray<RigidBodyBase*> candidateBodies; // the broad phase's result of the frame
    Qo::FenceArray<SphereSensor> sphereSensorHits;
    Qo::FenceArray<MeshSensor> meshSensorHits;
    float radius = Qo::Constants::Physics::ballRadius;
    float inverseInertia = 0;      // 1 / (0.4 radius^2), set by the owner
    float inverseMass = 0;         // set by the owner
    Qo::Vector3_float linearDrag;  // k0, k1, k2 of the loss k0 + k1 s + k2 s^2 per second
    Qo::Vector3_float angularDrag; // the same for the angular speed
    float restSpeedSq = Qo::Constants::Physics::restSpeedSq;
    float restSpinSq = Qo::Constants::Physics::restSpinSq;
    float gravityFactor = 1;
    uint8_t active = 1;
    BallSpline* spline = nullptr;
    Qo::Point3_float previousPosition;
    Qo::Quaternion_float previousOrientation;
    float maxImpactSpeed = 0;
    // Per other ball touched this frame, its fastest touch.
    Qo::DynamicArray<BallContact> ballContacts;
    int32_t contactSound = -1; // chosen this frame, a sound handle
    float contactSoundVolume = 0;
    Qo::Point3_float contactSoundPosition;
    int32_t material = 0; // 0..3 for the ball-pair table
    float restitutionFactor = 1;
    VoiceHandle contactVoices[3];
    float contactVoiceVolumes[3] = {};
    int32_t rollingSound = -1; // chosen this frame, a sound handle
    float rollingNormalSpeed = 0;
    float rollingVolume = 0;
    float rollingPitch = 0;
    int32_t rollingDecay = 0; // sub-steps the rolling sound survives without a rolling contact
    VoiceHandle rollingVoice;
    uint8_t iterating = 0;
    float shadowHeight = 0;
    BallConstraint* constraints[maxConstraints] = {};
    int32_t constraintCount = 0;
    // The model's emitters in model order, ended by the first empty slot.
    EmitterSlot attachedEmitters[maxEmitters];
    EmitterSlot collisionEmitters[Qo::Constants::Physics::materialCount]; // by body material
    EmitterSlot ballCollisionEmitters[4];                                 // by ball material
    EmitterSlot impactEmitter;
    EmitterSlot landingEmitter;

    Ball() {}
    virtual ~Ball() {}
    Ball(const Ball&) = delete;
    Ball& operator=(const Ball&) = delete;

    // Integrates the sub-step from previousPosition and previousOrientation (so a second
    // call replaces the first); the speed is limited to 4 first.
    void update(float h, const Qo::Vector3_float& gravity);
    // Once per frame: the ball, shadow and centre nodes follow the ball; the constraints of
    // an active ball run their own actualize.
    void actualize();
    void actualizeForParticleSystem();
    void setSpline(BallSpline* s) { spline = s; }
    // Holds the ball on its spline: position on the nearest segment, velocity along it
    // (bounced off an end by the spline material's restitution), spin rolling along it.
    void applySpline_(const Qo::Vector3_float& additionalPosition, const MaterialProperties* materials);
    // The attached emitter whose node has the name; 0 (the first) when none has.
    int particleIndex(const Qo::PureString& name) const;
    // False when the ball already carries four.
    bool addConstraint(BallConstraint& constraint);
    // Later ones move up; a constraint the ball does not carry changes nothing.
    void removeConstraint(BallConstraint& constraint);
    // The ball's record of the physics state. Loading fails (stream marked corrupt, no
    // reference kept) for a spline or a contact's ball outside the scene; it ends with
    // actualize.
    void saveState(const Scene& scene, Qo::OutputStream& stream) const;
    void loadState(Scene& scene, Qo::InputStream& stream);
};

} // namespace Physics
