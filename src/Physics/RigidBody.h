#pragma once

// Bodies of the physics scene: a collidable shape with a pose and velocities, tied to a node
// of the table model that it follows (static parts, animated toys) or drives (the element
// bodies). Every body resolves its ball contacts through its resolver function.

#include "Physics/Contact.h"
#include "Qo/Array.h"
#include "Qo/Math.h"

#include <cfloat>
#include <cstdint>

namespace Qo {
class InputStream;
class OutputStream;
namespace Fp {
class Space;
}
} // namespace Qo

namespace Physics {

class Collidable;
class Mesh;
class Scene;

class RigidBodyBase {
public:
    // Bits of stateFlags.
    static constexpr uint8_t poseChanged = 1;
    static constexpr uint8_t moving = 2;
    static constexpr uint8_t rotating = 4;

    ContactResolver resolveContact = resolveStaticContact;
    // Rotation columns p[0..2], p[3..5], p[6..8], translation p[9..11]; without the nudge.
    Qo::Matrix3x4c_float pose = Qo::Matrix3x4c_float::identity;
    float wideRadiusSq = 0;
    float contactRadiusSq = 0;
    uint8_t stateFlags = poseChanged | moving | rotating;
    uint8_t enabled = 1;
    uint8_t tracksNode = 1;
    Collidable* collidable = nullptr;
    const Mesh* mesh = nullptr; // the collidable when it is a mesh: its grid finds triangles
    Qo::Fp::Space* node = nullptr;
    Qo::Vector3_float additionalPosition;
    Qo::Vector3_float linearVelocity;
    Qo::Vector3_float additionalVelocity;
    Qo::Vector3_float angularVelocity;
    float contactReportThreshold = FLT_MAX;
    Qo::DynamicArray<Contact> contacts;

    RigidBodyBase() {}
    virtual ~RigidBodyBase() {}
    RigidBodyBase(const RigidBodyBase&) = delete;
    RigidBodyBase& operator=(const RigidBodyBase&) = delete;

    // The common record of the physics state. Loading fails (stream marked corrupt, the
    // contact left out) for a contact naming a ball, body or material outside the scene.
    virtual void loadState(Scene& scene, Qo::InputStream& stream);
    virtual void saveState(const Scene& scene, Qo::OutputStream& stream) const;

    void setCollidable(Collidable& shape);
    Qo::Point3_float translation() const { return {pose.p[9], pose.p[10], pose.p[11]}; }
    Qo::Vector3_float column(int k) const { return {pose.p[3 * k], pose.p[3 * k + 1], pose.p[3 * k + 2]}; }

    // Velocities from the change of the node's world matrix over dt (skipped unless
    // tracksNode); the second form only the linear one.
    void updateVelocitiesAccordingToTransformable_(float dt);
    void updateVelocityAccordingToTransformable_(float dt);
    // Advances the pose by the stored velocities over h; the second form only the translation.
    void updateMatrixAccordingToTransformable_(float h);
    void updatePositionAccordingToTransformable_(float h);
    // The pose (or only its translation) from the node's world matrix, without the nudge.
    void setMatrixAccordingToTransformable_();
    void setPositionAccordingToTransformable_();
    // When the pose changed: the node's world matrix takes it, with the nudge.
    void actualize();

    // Tests the triangles of one grid cell's run against the ball of c at the body-local
    // point l; a nearer approaching triangle replaces c's body contact.
    void getContact(Contact& c, const Qo::Point3_float& l, const uint16_t* run);
};

class RigidBody : public RigidBodyBase {};

class ProcessableRigidBody : public RigidBodyBase {
public:
    virtual void postInitialize() {}
    virtual void reset() {}
    virtual void process(float) {}
    virtual void actualize() {}
};

class ResponsiveRigidBody : public RigidBodyBase {
public:
    virtual void setGravity(const Qo::Vector3_float&) {}
    virtual void reset() {}
    virtual void restart() {}
    virtual void updateVelocitiesAccordingToTransformable(float) {}
    virtual void setMatrixAccordingToTransformable() {}
    virtual void process(float) {}
};

class Effector : public RigidBodyBase {
public:
    virtual void reset() {}
};

} // namespace Physics
