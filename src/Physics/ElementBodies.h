#pragma once

// The bodies of the moving playfield elements. The flipper, spinner, diverter and vari-target
// move by their own dynamics and answer ball contacts with their own resolvers; the bumper and
// the half slingshot resolve statically and then kick the ball. The owning elements set the
// parameters, register the body and call initialize().

#include "Physics/RigidBody.h"
#include "Qo/Math.h"

#include <cstdint>

namespace Physics {

// The body of the collider element and of the raw-velocity controller: a plain rigid body that
// follows its node and reports contacts through the members every rigid body has.
class Collider : public RigidBody {};

// The flipper.
class Arm : public ResponsiveRigidBody {
public:
    Qo::Vector3_float gravity;
    Qo::Quaternion_float restOrientation;
    Qo::Vector3_float axis{0, 1, 0};
    float maxAngle = 0;
    float acceleration = 0;
    float accelerationRandomness = 0;
    float accelerationDelta = 0;
    float deceleration = 0;
    float maxAngularSpeed = 0;
    float inverseMomentOfInertia = 1.0f;
    float inertiaRandomness = 0;
    float angularSpeed = 0;
    uint32_t randomState = 0;
    float previousAngle = 0;
    float angle = 0;
    float powerFactor = 1.0f;
    uint8_t hold = 0;
    uint8_t spare0 = 0;
    uint8_t spare1 = 0;
    uint8_t powered = 0;
    float inverseInertiaTensor[6] = {}; // xx, xy, xz, yy, yz, zz
    Qo::Vector3_float nodeRestTranslation;

    Arm();
    void initialize();
    void setInertiaTensorInverse();
    // What the flipper element's power setting does.
    void setPower(float p);

    void loadState(Scene& scene, Qo::InputStream& stream) override;
    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
    void setGravity(const Qo::Vector3_float& g) override { gravity = g; }
    void reset() override;
    void restart() override;
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;

    // Pose rotation from the current angle; pose changed.
    void poseFromAngle();
    // The next power-factor draw of the arm's own generator, in [0, 1).
    float nextRandom();
};

// The vari-target: a plate pushed back along its direction against a spring.
class VariTarget : public ResponsiveRigidBody {
public:
    Qo::Point3_float restPosition;
    Qo::Vector3_float direction;
    float stiffness = 0;
    float damping[3] = {}; // k0, k1, k2
    float maxSpeed = 1e10f;
    float inverseMass = 0;
    float maxTravel = 1e20f;
    float holdTime = 0;
    float position = 0;
    float previousPosition = 0;
    float velocity = 0;
    float holdTimer = -1;

    VariTarget();
    void initialize();

    void loadState(Scene& scene, Qo::InputStream& stream) override;
    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
    void process(float h) override;
};

class Bumper : public Effector {
public:
    float kickThreshold = 0;
    float kickSpeed = 0;
    float kickSpread = 0;
    uint8_t hit = 0;

    Bumper();
    void initialize();
    void reset() override { hit = 0; }
    void loadState(Scene& scene, Qo::InputStream& stream) override;
    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
};

class HalfSlingShot : public Effector {
public:
    float kickThreshold = 0;
    float kickSpeed = 0;
    float kickSpeedPerUnit = 0;
    float kickSpread = 0;
    uint8_t hit = 0;

    HalfSlingShot();
    void initialize();
    void reset() override { hit = 0; }
    void loadState(Scene& scene, Qo::InputStream& stream) override;
    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
};

struct SpinnerSpring {
    float targetAngle = 0;
    float stiffness = 0;
};

struct SpinnerLimit {
    float angle = 0;
    float bounce = 0;
    float sine = 0; // kept for the element; the body does not read them
    float cosine = 1;
};

// The spinner: a flap turning freely about its x axis, with optional springs and limits.
class Spinner : public ResponsiveRigidBody {
public:
    static constexpr uint32_t lockedBit = 1u << 24;
    static constexpr uint32_t limitBits = 0x00FFFF00u;
    static uint32_t springBit(int k) { return 1u << k; }
    static uint32_t limitFromAboveBit(int k) { return 1u << (8 + 2 * k); }
    static uint32_t limitFromBelowBit(int k) { return 1u << (9 + 2 * k); }

    Qo::Vector3_float gravity;
    Qo::Quaternion_float stepOrientation;
    float mass = 0;
    float inverseMomentOfInertia = 0;
    float centreOfMassOffset = 0;
    float friction[3] = {}; // c0, c1, c2
    Qo::Matrix3x4c_float initialPoseInverse = Qo::Matrix3x4c_float::identity;
    float gravityProjection = 0;
    int32_t revolutions = 0;
    Qo::Matrix3x4c_float initialPose = Qo::Matrix3x4c_float::identity;
    SpinnerSpring springs[8];
    SpinnerLimit limits[8];
    uint32_t flags = 0;
    Qo::Vector3_float nodeRestTranslation;

    Spinner();
    void initialize();
    // The spin angle as a fraction of a turn, in [0, 1).
    float rotation() const;
    // The spin angle from the initial pose, in (-pi, pi].
    float angle() const;
    // Springs, then friction, on the signed spin speed.
    float updateVelocity(float omega, float h, float angle) const;
    void applyLimits(float a0);
    float signedSpeed() const;

    void loadState(Scene& scene, Qo::InputStream& stream) override;
    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
    void setGravity(const Qo::Vector3_float& g) override;
    void reset() override;
    void restart() override;
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;
};

// The gravity flap diverter: a flap hanging about its x axis, with locks at rest.
class Diverter : public ResponsiveRigidBody {
public:
    // Just short of a right angle: where a flap pushed over stops.
    static constexpr float stopAngle = 1.5697963f;
    static constexpr float lockWindow = 0.01f;

    Qo::Vector3_float gravity;
    Qo::Quaternion_float stepOrientation;
    float mass = 0;
    float inverseMomentOfInertia = 0;
    float centreOfMassOffset = 0;
    float friction[3] = {};
    Qo::Matrix3x4c_float restFrame = Qo::Matrix3x4c_float::identity;
    Qo::Matrix3x4c_float restFrameInverse = Qo::Matrix3x4c_float::identity;
    uint8_t lockBelow = 0;
    uint8_t lockAbove = 0;
    Qo::Matrix3x4c_float initialPose = Qo::Matrix3x4c_float::identity;
    Qo::Vector3_float nodeRestTranslation;

    Diverter();
    void initialize();
    // The flap's angle from its rest frame, in (-pi, pi].
    float angle() const;
    float signedSpeed() const;
    // Puts the rotation at the rest frame turned by a about x.
    void setAngle(float a);

    void loadState(Scene& scene, Qo::InputStream& stream) override;
    void saveState(const Scene& scene, Qo::OutputStream& stream) const override;
    void setGravity(const Qo::Vector3_float& g) override;
    void reset() override;
    void restart() override;
    void updateVelocitiesAccordingToTransformable(float dt) override;
    void setMatrixAccordingToTransformable() override;
    void process(float h) override;
};

// The rotation angle about x from frame A to frame B, A given as the inverse of the reference.
float rotationAboutX(const Qo::Matrix3x4c_float& referenceInverse, const Qo::Matrix3x4c_float& b);

// A draw in [0, 1) from the top 23 bits of a 32-bit generator value.
inline float unitFraction(uint32_t v) {
    return float(v >> 9) * (1.0f / 8388608.0f);
}

} // namespace Physics
