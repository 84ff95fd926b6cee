#pragma once

// The physics world of one running table: balls, bodies, sensors, magnets and ball splines,
// the material tables the contact solver reads, the table gravity and the nudge offset. A
// frame is cut into equal sub-steps of at most the physics slice, each running the fixed
// pipeline process0 ... process9, processA. The scene owns none of the registered objects.
//
// Tunnelling bound: a ball moves at most (ballSpeedLimit + the fastest body surface speed) x h
// toward a surface in one sub-step; while that stays below the ball radius (0.0135) the
// contact search, which looks one radius around the ball centre, meets every surface before
// the centre crosses it. At the default 14 sub-steps of a 1/60 s frame (h = 0.0012) it holds
// for surfaces moving up to 7 per second.

#include "Physics/Contact.h"
#include "Physics/ContactCandidates.h"
#include "Physics/MaterialProperties.h"
#include "Physics/Sound.h"
#include "Qo/Array.h"
#include "Qo/Math.h"
#include "Qo/Random.h"
#include "Qo/SharedConstants.h"

#include <cstdint>

namespace Qo {
class InputStream;
class OutputStream;
} // namespace Qo

namespace Physics {

class Ball;
class BallSpline;
class Effector;
class PointMagnet;
class ProcessableRigidBody;
class ResponsiveRigidBody;
class RigidBody;
class RigidBodyBase;
class Sensor;
class WireSensor;

struct BallPairProperties {
    float restitution = 0.9f;
    float sfxMinVelocity = 0;
    float sfxMaxVelocity = 1.0f;
    float sfxMinVolume = 0;
    int32_t collisionSfx[16] = {};
    int32_t collisionSfxCount = 0;
};

class Scene {
public:
    static constexpr int maxBalls = 32; // one mask bit each
    // The most sub-steps one frame is cut into, whatever the slice.
    static constexpr int maxSubSteps = 100000;
    // Below this a frame is no time at all.
    static constexpr float minFrameTime = 1e-30f;
    // dirtyFlags
    static constexpr uint32_t dirtyBalls = 1;
    static constexpr uint32_t dirtyBodies = 2;
    static constexpr uint32_t dirtySensors = 4;

    MaterialProperties materials[Qo::Constants::Physics::materialCount];
    BallPairProperties ballPairs[16]; // material of ball A + 4 x material of ball B
    Qo::Vector3_float gravity;
    Qo::Vector3_float additionalPosition;
    Qo::Vector3_float additionalVelocity;
    Qo::DynamicArray<Ball*> balls;
    Qo::DynamicArray<RigidBody*> rigidBodies;
    Qo::DynamicArray<ProcessableRigidBody*> processableBodies;
    Qo::DynamicArray<ResponsiveRigidBody*> responsiveBodies;
    Qo::DynamicArray<Effector*> effectors;
    Qo::DynamicArray<Sensor*> sphereSensors;
    Qo::DynamicArray<Sensor*> meshSensors;
    Qo::DynamicArray<WireSensor*> wireSensors;
    Qo::DynamicArray<PointMagnet*> pointMagnets;
    Qo::DynamicArray<BallSpline*> ballSplines;
    Qo::FenceArray<RigidBodyBase*> allBodies; // rigid, processable, responsive, effectors
    Qo::FenceArray<float> sphereSensorBounds; // centre x, y, z and radius per sensor
    Qo::FenceArray<float> meshSensorBounds;
    Qo::FenceArray<Ball*> freeBalls;
    Qo::FenceArray<Ball*> activeBalls;
    uint32_t dirtyFlags = 0;
    int32_t nSnappingIterations = 0;
    int32_t nBluntIterations = 0;
    int32_t nSeparationIterations = 0;
    Qo::FastRandom random;
    SoundPlayer* sounds = nullptr; // plays the contact and rolling sounds; none: silent
    // The contact search's per-ball triangle lists, sized with the ball list.
    ContactCandidates contactCandidates;

    Scene();
    virtual ~Scene() {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void setGravity(const Qo::Vector3_float& g);
    void setAdditionalPosition(const Qo::Vector3_float& p);
    void setAdditionalVelocity(const Qo::Vector3_float& v);

    // False, with nothing changed, for a 33rd ball: the ball sets have 32 bits.
    bool add(Ball& ball);
    // False when the shape has a no-physics or sensor material: such a body is not registered.
    bool add(RigidBody& body);
    bool add(ProcessableRigidBody& body);
    bool add(ResponsiveRigidBody& body);
    void add(Effector& body);
    void add(Sensor& sensor);
    void add(WireSensor& sensor);
    void add(PointMagnet& magnet);
    void add(BallSpline& spline);
    void postInitialize();

    // One frame of dt cut into ceil(dt / slice) sub-steps; nothing for dt <= 1e-30.
    void frame(float dt, float slice);
    // The number of sub-steps frame() cuts dt into.
    static int subStepCount(float dt, float slice);

    void updateRigidBodyVelocitiesAccordingToTransformables(float dt);
    void updateRigidBodiesAccordingToTransformables();
    void reset(bool full);
    void makeClean();
    virtual void coarseProcess(float dt);
    virtual void process0(float h);
    virtual void process1(float h);
    virtual void process2(float h);
    virtual void process3(float h);
    virtual void process4(float h);
    virtual void process5(float h);
    virtual void process6(float h);
    virtual void process7(float h);
    virtual void process8(float h);
    virtual void process9(float h);
    virtual void processA();
    void actualize();

    void preSfx();
    void postSfx();
    // False, with nothing added, for a material outside 0 to 3 or when either entry already
    // holds 16 sounds.
    bool addBallSfx(int32_t materialA, int32_t materialB, int32_t sfx);
    void removeBallSfx(int32_t materialA, int32_t materialB, int32_t sfx);

    // The contact solver.
    bool doIteration(float h, float restitutionFactor);
    bool doSeparationIteration();
    void getDeepestContact(int ballIndex, BallContact& bc, Contact& c);

    // The physics state: no header, count or version; the loading scene must have the same
    // registrations. Loading fails (the stream marked failed, no reference kept) for a cut
    // record or one naming a spline, ball, body or material outside this scene.
    void saveState(Qo::OutputStream& stream);
    bool loadState(Qo::InputStream& stream);

    // Positions in the lists, -1 for none.
    int ballIndex(const Ball* ball) const;
    int bodyIndex(const RigidBodyBase* body) const;

private:
    void resolveBallContact(Ball& a, BallContact& bc, float h, float restitutionFactor);
};

} // namespace Physics
