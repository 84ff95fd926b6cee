/*
 * Runs the physics of a scene: it registers balls, bodies, sensors and magnets, advances them by a
 * frame, plays contact and rolling sounds, and saves or restores the state. frame derives body
 * velocities from their nodes, clears the last frame's results, picks what the balls could reach,
 * and then repeats process0 to processA per sub-step: bodies move, balls move, contacts are
 * resolved before and after gravity is added, and sensors are sampled. Registration sets
 * dirtyFlags, and makeClean sizes the lists before they are filled. A ball's index in balls is
 * also its bit in the sensor and magnet masks.
 */
#include "Physics/Scene.h"

#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Physics/Sensor.h"
#include "Physics/StateStream.h"
#include "Qo/EmitterNode.h"
#include "Qo/InputStream.h"
#include "Qo/OutputStream.h"
#include "Qo/Space.h"

#include <cmath>

namespace Physics {

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;

// Below this a drag leaves no speed.
constexpr float stoppedSpeed = 1e-8f;
// The sub-step count is ceil(dt / slice - 1e-4), not a plain ceil(dt / slice), and stays so:
// frame times come through float arithmetic, and a frame meant to be a whole number of slices
// lands a hair above it (1/60 s over a slice of 1/540 s gives 9.000001). A plain ceil would
// then add a sub-step in some frames and not in others of the same length, so frame-time
// jitter alone would change the sub-step count and size the physics runs with. The price: a
// frame up to a ten-thousandth of a slice longer than n slices runs n sub-steps a little
// longer than the slice (0.010001 s over 0.01 s is one sub-step).
constexpr float sliceRoundingTolerance = 1e-4f;
// Fade of the rolling sound toward its volume, per second.
constexpr float rollingFadeRate = 25;

template <class T> bool holds(const Qo::DynamicArray<T*>& list, const T* item) {
    for (const T* x : list)
        if (x == item)
            return true;
    return false;
}

} // namespace

Scene::Scene() {
    for (int i = 0; i < Qo::Constants::Physics::materialCount; ++i)
        materials[i].index = i;
    materials[0].restitution = -1;
    materials[1].restitution = -1;
}

// ---- configuration and registration ----

void Scene::setGravity(const Vector3_float& g) {
    if (g.x == gravity.x && g.y == gravity.y && g.z == gravity.z)
        return;
    gravity = g;
    for (ResponsiveRigidBody* b : responsiveBodies)
        b->setGravity(gravity);
}

void Scene::setAdditionalPosition(const Vector3_float& p) {
    additionalPosition = p;
    for (RigidBody* b : rigidBodies)
        b->additionalPosition = p;
    for (ProcessableRigidBody* b : processableBodies)
        b->additionalPosition = p;
    for (ResponsiveRigidBody* b : responsiveBodies)
        b->additionalPosition = p;
    for (Effector* b : effectors)
        b->additionalPosition = p;
    for (WireSensor* s : wireSensors)
        s->additionalPosition = p;
}

void Scene::setAdditionalVelocity(const Vector3_float& v) {
    additionalVelocity = v;
    for (RigidBody* b : rigidBodies)
        b->additionalVelocity = v;
    for (ProcessableRigidBody* b : processableBodies)
        b->additionalVelocity = v;
    for (ResponsiveRigidBody* b : responsiveBodies)
        b->additionalVelocity = v;
    for (Effector* b : effectors)
        b->additionalVelocity = v;
}

bool Scene::add(Ball& ball) {
    if (balls.getCount() >= maxBalls)
        return false;
    // Bit i for the ball at index i: the third ball gets 1 << 2 = 4. process7 builds the same bit
    // from the index, so the order of balls must not change after registration. The limit above
    // also bounds the fixed arrays in coarseProcess.
    ball.mask = 1u << balls.getCount();
    balls.add(&ball);
    dirtyFlags |= dirtyBalls;
    return true;
}

namespace {
bool registrable(const RigidBodyBase& body) {
    // A body without a shape has no materials to check and passes. Effectors are added without
    // this test.
    return !body.collidable || !body.collidable->hasNoPhysicsOrSensorMaterial();
}
} // namespace

bool Scene::add(RigidBody& body) {
    if (!registrable(body))
        return false;
    rigidBodies.add(&body);
    body.additionalPosition = additionalPosition;
    body.additionalVelocity = additionalVelocity;
    dirtyFlags |= dirtyBalls | dirtyBodies;
    return true;
}

bool Scene::add(ProcessableRigidBody& body) {
    if (!registrable(body))
        return false;
    processableBodies.add(&body);
    body.additionalPosition = additionalPosition;
    body.additionalVelocity = additionalVelocity;
    dirtyFlags |= dirtyBalls | dirtyBodies;
    return true;
}

bool Scene::add(ResponsiveRigidBody& body) {
    if (!registrable(body))
        return false;
    responsiveBodies.add(&body);
    body.setGravity(gravity);
    body.additionalPosition = additionalPosition;
    body.additionalVelocity = additionalVelocity;
    dirtyFlags |= dirtyBalls | dirtyBodies;
    return true;
}

void Scene::add(Effector& body) {
    effectors.add(&body);
    body.additionalPosition = additionalPosition;
    body.additionalVelocity = additionalVelocity;
    dirtyFlags |= dirtyBalls | dirtyBodies;
}

void Scene::add(Sensor& sensor) {
    // The split decides later casts: entries of sphereSensors are read as Sphere, those of
    // meshSensors as Mesh. A sensor without a shape lands among the mesh sensors, where
    // coarseProcess passes over it.
    if (sensor.collidable && sensor.collidable->isSphere())
        sphereSensors.add(&sensor);
    else
        meshSensors.add(&sensor);
    sensor.previousMask = sensor.insideMask = 0;
    dirtyFlags |= dirtySensors;
}

void Scene::add(WireSensor& sensor) {
    // Sets no dirty flag: wire sensors have no bounds and no per-ball hit lists, since processA
    // walks them directly.
    wireSensors.add(&sensor);
    sensor.previousMask = sensor.insideMask = 0;
    sensor.step = 0;
    sensor.additionalPosition = additionalPosition;
}

void Scene::add(PointMagnet& magnet) {
    pointMagnets.add(&magnet);
}

void Scene::add(BallSpline& spline) {
    ballSplines.add(&spline);
}

void Scene::postInitialize() {
    for (ProcessableRigidBody* b : processableBodies)
        b->postInitialize();
}

// This index is what a saved contact stores. The -1 for a ball that is not registered is refused
// when the contact is loaded.
int Scene::ballIndex(const Ball* ball) const {
    for (int i = 0; i < balls.getCount(); ++i)
        if (balls[i] == ball)
            return i;
    return -1;
}

// Searches allBodies, so the answer is right only when makeClean has run since the last
// registration.
int Scene::bodyIndex(const RigidBodyBase* body) const {
    for (int i = 0; i < allBodies.getCount(); ++i)
        if (allBodies[i] == body)
            return i;
    return -1;
}

// ---- the frame ----

int Scene::subStepCount(float dt, float slice) {
    const float q = dt / slice;
    // 0.02 s over a slice of 0.003 s gives q 6.667 and so 7 sub-steps of 0.00286 s each.
    const float n = std::ceil(q - sliceRoundingTolerance);
    // Also taken when q is negative or NaN, so frame has at least one sub-step to divide dt by.
    if (!(n >= 1))
        return 1;
    // A slice of 0 (or one far too small for the frame) must not run away.
    return n < float(maxSubSteps) ? int(n) : maxSubSteps;
}

void Scene::frame(float dt, float slice) {
    // A frame this short, or a NaN, is skipped whole: contacts and sensor masks of the previous
    // frame stay, and no velocity is computed from a tiny dt.
    if (!(dt > minFrameTime))
        return;
    // Has to come before the sub-steps: the velocities cover the whole of dt, and n sub-steps of
    // dt / n carry a following body to its node's new place.
    updateRigidBodyVelocitiesAccordingToTransformables(dt);
    reset(false);
    coarseProcess(dt);
    const int n = subStepCount(dt, slice);
    const float h = dt / float(n);
    for (int i = 0; i < n; ++i) {
        process0(h);
        process1(h);
        process2(h);
        process3(h);
        process4(h);
        process5(h);
        process6(h);
        process7(h);
        process8(h);
        process9(h);
        processA();
    }
    // The sub-steps only approximate the node's motion, so rigid bodies and effectors now take its
    // exact matrix. That pose is also the base for the next frame's velocities.
    updateRigidBodiesAccordingToTransformables();
    actualize();
}

// Processable bodies are left out here and in the function below; process3 calls their own process
// instead.
void Scene::updateRigidBodyVelocitiesAccordingToTransformables(float dt) {
    for (RigidBody* b : rigidBodies)
        if (b->enabled)
            b->updateVelocitiesAccordingToTransformable_(dt);
    for (Effector* b : effectors)
        if (b->enabled)
            b->updateVelocitiesAccordingToTransformable_(dt);
    for (ResponsiveRigidBody* b : responsiveBodies)
        if (b->enabled)
            b->updateVelocitiesAccordingToTransformable(dt);
}

void Scene::updateRigidBodiesAccordingToTransformables() {
    for (RigidBody* b : rigidBodies)
        if (b->enabled)
            b->setMatrixAccordingToTransformable_();
    for (Effector* b : effectors)
        if (b->enabled)
            b->setMatrixAccordingToTransformable_();
    for (ResponsiveRigidBody* b : responsiveBodies)
        if (b->enabled)
            b->setMatrixAccordingToTransformable();
}

void Scene::reset(bool full) {
    // A full reset also drops what would otherwise carry over between frames: velocities, emitter
    // state, the ball's spline and its gravity factor. Disabled bodies are passed over in both
    // forms and keep their contacts.
    if (full) {
        for (RigidBody* b : rigidBodies)
            if (b->enabled)
                b->linearVelocity = b->angularVelocity = Vector3_float();
        for (Effector* b : effectors)
            if (b->enabled)
                b->linearVelocity = b->angularVelocity = Vector3_float();
        for (Ball* ball : balls) {
            for (EmitterSlot& slot : ball->attachedEmitters)
                if (slot.emitter)
                    slot.emitter->restart();
            ball->setSpline(nullptr);
            ball->gravityFactor = 1.0f;
        }
    }
    for (Ball* ball : balls) {
        ball->maxImpactSpeed = 0;
        ball->ballContacts.removeAll();
    }
    for (RigidBody* b : rigidBodies)
        if (b->enabled)
            b->contacts.removeAll();
    for (ProcessableRigidBody* b : processableBodies)
        if (b->enabled) {
            b->contacts.removeAll();
            b->reset();
        }
    for (ResponsiveRigidBody* b : responsiveBodies)
        if (b->enabled) {
            b->contacts.removeAll();
            b->reset();
            if (full)
                b->restart();
        }
    for (Effector* b : effectors)
        if (b->enabled)
            b->contacts.removeAll();
    for (Sensor* s : sphereSensors) {
        // The masks roll over once per frame: previousMask holds the balls seen inside last frame,
        // insideMask collects this frame's. With previousMask 1 and insideMask 3, the ball at
        // index 1 has entered. A full reset clears both, so a ball that is already inside counts
        // as entering again.
        s->previousMask = full ? 0 : s->insideMask;
        s->insideMask = 0;
    }
    for (Sensor* s : meshSensors) {
        s->previousMask = full ? 0 : s->insideMask;
        s->insideMask = 0;
    }
    for (WireSensor* s : wireSensors) {
        s->previousMask = full ? 0 : s->insideMask;
        s->insideMask = 0;
        s->step = 0;
    }
    for (Effector* b : effectors)
        if (b->enabled)
            b->reset();
    // Has to run before the code below, which writes the sensor bounds by index and fills the ball
    // lists within the sizes set here.
    if (dirtyFlags)
        makeClean();
    for (int i = 0; i < sphereSensors.getCount(); ++i) {
        const Sensor& s = *sphereSensors[i];
        const Point3_float c = s.node ? s.node->currentWorldMatrix().getTranslation() : Point3_float();
        const Sphere* sphere = static_cast<const Sphere*>(s.collidable);
        // Four floats per sensor, centre then radius, so sensor 2 starts at 8. They are read from
        // the node once per frame, and the sensor stands still during the sub-steps.
        float* bounds = &sphereSensorBounds[4 * i];
        bounds[0] = c.x;
        bounds[1] = c.y;
        bounds[2] = c.z;
        bounds[3] = sphere ? sphere->radius : 0;
    }
    for (int i = 0; i < meshSensors.getCount(); ++i) {
        const Sensor& s = *meshSensors[i];
        const Point3_float c = s.node ? s.node->currentWorldMatrix().getTranslation() : Point3_float();
        float* bounds = &meshSensorBounds[4 * i];
        bounds[0] = c.x;
        bounds[1] = c.y;
        bounds[2] = c.z;
        bounds[3] = s.collidable ? s.collidable->boundingRadius : 0;
    }
    activeBalls.removeAll();
    freeBalls.removeAll();
    for (Ball* ball : balls) {
        if (!ball->active)
            continue;
        activeBalls.add(ball);
        // A ball on a spline is active but not free: it can still trigger sensors, yet
        // coarseProcess gives it no candidate bodies.
        if (!ball->spline)
            freeBalls.add(ball);
    }
}

void Scene::makeClean() {
    if (dirtyFlags & dirtyBodies) {
        // The order of these four loops fixes the index bodyIndex returns and the sequence of
        // bodies in a saved state; changing it would misread states saved before.
        allBodies.allocate(rigidBodies.getCount() + processableBodies.getCount() +
                           responsiveBodies.getCount() + effectors.getCount());
        for (RigidBody* b : rigidBodies)
            allBodies.add(b);
        for (ProcessableRigidBody* b : processableBodies)
            allBodies.add(b);
        for (ResponsiveRigidBody* b : responsiveBodies)
            allBodies.add(b);
        for (Effector* b : effectors)
            allBodies.add(b);
    }
    // New sensors change the hit capacities as well.
    if (dirtyFlags & (dirtyBalls | dirtyBodies | dirtySensors)) {
        for (Ball* ball : balls) {
            ball->nearBodies.allocate(allBodies.getCount());
            ball->candidateBodies.allocate(allBodies.getCount());
            ball->sphereSensorHits.allocate(sphereSensors.getCount());
            ball->meshSensorHits.allocate(meshSensors.getCount());
        }
    }
    if (dirtyFlags & dirtyBalls) {
        freeBalls.allocate(balls.getCount());
        activeBalls.allocate(balls.getCount());
        contactCandidates.allocate(balls.getCount());
    }
    if (dirtyFlags & dirtySensors) {
        sphereSensorBounds.allocate(4 * sphereSensors.getCount());
        meshSensorBounds.allocate(4 * meshSensors.getCount());
        // The zeros give the arrays their full length, since reset assigns by index and does not
        // add.
        for (int i = 0; i < 4 * sphereSensors.getCount(); ++i)
            sphereSensorBounds.add(0);
        for (int i = 0; i < 4 * meshSensors.getCount(); ++i)
            meshSensorBounds.add(0);
    }
    dirtyFlags = 0;
}

void Scene::coarseProcess(float dt) {
    Vector3_float relative[maxBalls];
    float radius[maxBalls];
    const int nFree = freeBalls.getCount();
    for (int i = 0; i < nFree; ++i) {
        Ball& ball = *freeBalls[i];
        relative[i] = additionalPosition - Vector3_float(ball.position);
        radius[i] = ball.radius;
        ball.candidateBodies.removeAll();
    }
    // The farthest a ball at ballSpeedLimit gets in this frame. The lists made here serve all
    // sub-steps, so the reach has to cover dt and not just one sub-step.
    const float reachOfBall = Qo::Constants::Physics::ballSpeedLimit * dt;
    for (RigidBodyBase* body : allBodies) {
        if (!body->enabled)
            continue;
        const float bounding = body->collidable ? body->collidable->boundingRadius : 0;
        const Vector3_float t(body->translation());
        for (int i = 0; i < nFree; ++i) {
            const Vector3_float d = t + relative[i];
            // With a reach of 0.5, a body bound of 2 and a ball radius of 0.1, a body becomes a
            // candidate when its centre is less than 2.6 away.
            const float r = reachOfBall + bounding + radius[i];
            if (d.lengthSquared() < r * r)
                freeBalls[i]->candidateBodies.add(body);
        }
    }
    for (Ball* ball : activeBalls) {
        ball->sphereSensorHits.removeAll();
        ball->meshSensorHits.removeAll();
    }
    for (int s = 0; s < sphereSensors.getCount(); ++s) {
        const float* bounds = &sphereSensorBounds[4 * s];
        const Point3_float c(bounds[0], bounds[1], bounds[2]);
        for (Ball* ball : activeBalls) {
            const float reach = reachOfBall + bounds[3] + ball->radius;
            if ((c - ball->position).lengthSquared() < reach * reach) {
                Ball::SphereSensor& hit = ball->sphereSensorHits.add();
                hit.centre = c;
                // Leaves out reachOfBall, because processA tests the ball's actual position, where
                // only the two radii count. The pointer below lets it mark the ball without
                // looking up the sensor, which must stay alive through the sub-steps.
                hit.reachSq = (bounds[3] + ball->radius) * (bounds[3] + ball->radius);
                hit.insideMask = &sphereSensors[s]->insideMask;
            }
        }
    }
    for (int s = 0; s < meshSensors.getCount(); ++s) {
        Sensor& sensor = *meshSensors[s];
        const float* bounds = &meshSensorBounds[4 * s];
        const Point3_float c(bounds[0], bounds[1], bounds[2]);
        const Mesh* mesh = sensor.collidable && !sensor.collidable->isSphere()
                               ? static_cast<const Mesh*>(sensor.collidable)
                               : nullptr;
        if (!mesh)
            continue;
        for (Ball* ball : activeBalls) {
            const float reach = reachOfBall + bounds[3] + ball->radius;
            if (!((c - ball->position).lengthSquared() < reach * reach))
                continue;
            Ball::MeshSensor& hit = ball->meshSensorHits.add();
            hit.centre = c;
            hit.reachSq = (bounds[3] + ball->radius) * (bounds[3] + ball->radius);
            hit.insideMask = &sensor.insideMask;
            const Matrix_float& w = sensor.node ? sensor.node->currentWorldMatrix() : Matrix_float::identity;
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    hit.pose.p[3 * k + i] = w(k, i);
            hit.pose.p[9] = w(3, 0);
            hit.pose.p[10] = w(3, 1);
            hit.pose.p[11] = w(3, 2);
            hit.mesh = mesh;
        }
    }
}

void Scene::process0(float h) {
    // Bodies move in process0 to process3, ahead of the balls, so that process5 compares both at
    // the end of the sub-step.
    for (RigidBody* b : rigidBodies)
        if (b->enabled)
            b->updateMatrixAccordingToTransformable_(h);
}

void Scene::process1(float h) {
    for (Effector* b : effectors)
        if (b->enabled)
            b->updateMatrixAccordingToTransformable_(h);
}

void Scene::process2(float h) {
    for (ResponsiveRigidBody* b : responsiveBodies)
        if (b->enabled)
            b->process(h);
}

void Scene::process3(float h) {
    for (ProcessableRigidBody* b : processableBodies)
        if (b->enabled)
            b->process(h);
}

namespace {

// s - (c0 + c1 s + c2 s^2) h, or 0 when nothing is left.
float dragged(float s, const Vector3_float& k, float h) {
    // With s 2, k (0.1, 0.2, 0.05) and h 0.01 the loss is (0.1 + 0.4 + 0.2) * 0.01 = 0.007,
    // leaving 1.993. Where the loss exceeds s the result is negative, and process4 treats that as
    // stopped.
    return s - (k.x + k.y * s + k.z * s * s) * h;
}

} // namespace

void Scene::process4(float h) {
    for (Ball* ballPointer : balls) {
        Ball& ball = *ballPointer;
        if (!ball.active) {
            ball.iterating = 0;
            continue;
        }
        ball.previousPosition = ball.position;
        ball.previousOrientation = ball.orientation;
        ball.update(h, gravity);
        ball.actualizeForParticleSystem();
        const float w = ball.angularVelocity.length();
        const float w1 = dragged(w, ball.angularDrag, h);
        // A ball without spin has w 0 and, with a constant drag term of 0 or more, w1 at most 0,
        // so this branch also keeps w1 / w from dividing by 0. Scaling by the ratio changes the
        // rate and leaves the axis alone. The linear drag below works the same way.
        if (w1 < stoppedSpeed)
            ball.angularVelocity = Vector3_float();
        else
            ball.angularVelocity *= w1 / w;
        const float s = ball.velocity.length();
        const float s1 = dragged(s, ball.linearDrag, h);
        if (s1 < stoppedSpeed)
            ball.velocity = Vector3_float();
        else
            ball.velocity *= s1 / s;
        for (EmitterSlot& slot : ball.attachedEmitters) {
            // setModel fills the slots from the front, so the first one without a node ends the
            // list.
            if (!slot.node)
                break;
            // s1 is the speed after drag. The emitter is unfrozen for this one call and frozen
            // again, as setModel left it. With setModel's threshold of 1e15 a slot stays silent
            // until the threshold is lowered.
            if (slot.emitter && slot.threshold < s1) {
                slot.emitter->setFrozen(false);
                slot.emitter->emit(h, slot.node->currentWorldMatrix());
                slot.emitter->setFrozen(true);
            }
        }
        if (ball.spline)
            ball.applySpline_(additionalPosition, materials);
        for (int i = 0; i < ball.constraintCount; ++i)
            ball.constraints[i]->apply(ball);
        ball.iterating = 1;
        // Emptied for each active ball, while process5 refills only the free ones, so a ball on a
        // spline has no near bodies.
        ball.nearBodies.removeAll();
    }
}

void Scene::process5(float) {
    for (Ball* ball : freeBalls) {
        // Body translations exclude the nudge, so it is taken off the ball once instead of being
        // added to each candidate.
        const Point3_float p = ball->position - additionalPosition;
        for (RigidBodyBase* body : ball->candidateBodies)
            if ((body->translation() - p).lengthSquared() < body->wideRadiusSq)
                ball->nearBodies.add(body);
    }
}

void Scene::process6(float h) {
    // Ends early when a pass returns false. These passes see the velocity before process7 adds
    // magnets and gravity, those of process8 the velocity after it.
    for (int i = 0; i < nSnappingIterations; ++i)
        if (!doIteration(h, 1.0f))
            break;
}

void Scene::process7(float h) {
    for (int i = 0; i < balls.getCount(); ++i) {
        Ball& ball = *balls[i];
        if (!ball.active)
            continue;
        for (PointMagnet* magnet : pointMagnets)
            if (magnet->ballMask & (1u << i))
                magnet->update(h, ball);
        // Gravity of -10 along y, h 0.002 and a factor of 1 change velocity.y by -0.02.
        ball.velocity += gravity * (h * ball.gravityFactor);
        // Set again for the passes of process8, as process4 set it for those of process6.
        ball.iterating = 1;
    }
}

void Scene::process8(float h) {
    for (int i = 0; i < nBluntIterations; ++i)
        if (!doIteration(h, 0.0f))
            break;
}

void Scene::process9(float) {
    for (int i = 0; i < nSeparationIterations; ++i)
        if (!doSeparationIteration())
            break;
}

void Scene::processA() {
    for (Ball* ballPointer : balls) {
        Ball& ball = *ballPointer;
        if (!ball.active) {
            ball.rollingDecay = 0;
            continue;
        }
        // Counts down the sub-steps without a rolling sound: 3 goes to 2, 1, 0 and stays there.
        // postSfx keeps an active ball's voice until this reaches 0, so a short break in rolling
        // does not cut the sound.
        if (ball.rollingSound == -1)
            ball.rollingDecay = ball.rollingDecay < 2 ? 0 : ball.rollingDecay - 1;
        // Spline and constraints are applied a second time because the contact and separation
        // passes have run since process4 and may have moved the ball off them.
        if (ball.spline)
            ball.applySpline_(additionalPosition, materials);
        for (int i = 0; i < ball.constraintCount; ++i)
            ball.constraints[i]->apply(ball);
        // Bits are only added during a frame, so a ball that is inside for a single sub-step is
        // still reported.
        for (const Ball::SphereSensor& hit : ball.sphereSensorHits)
            if ((ball.position - hit.centre).lengthSquared() < hit.reachSq)
                *hit.insideMask |= ball.mask;
        for (const Ball::MeshSensor& hit : ball.meshSensorHits) {
            if (*hit.insideMask & ball.mask)
                continue;
            if (!((ball.position - hit.centre).lengthSquared() < hit.reachSq))
                continue;
            const Vector3_float q =
                ball.position - Point3_float(hit.pose.p[9], hit.pose.p[10], hit.pose.p[11]);
            // Dot products with the pose's columns apply the inverse rotation, which is valid for
            // a node matrix without scale.
            const Point3_float local(q.dot(Vector3_float(hit.pose.p[0], hit.pose.p[1], hit.pose.p[2])),
                                     q.dot(Vector3_float(hit.pose.p[3], hit.pose.p[4], hit.pose.p[5])),
                                     q.dot(Vector3_float(hit.pose.p[6], hit.pose.p[7], hit.pose.p[8])));
            const uint16_t* run = hit.mesh->cellAt(local);
            if (!run)
                continue;
            for (int k = 1; k <= run[0]; ++k) {
                if (hit.mesh->triangles[run[k]].hasContact(local, ball.radius)) {
                    *hit.insideMask |= ball.mask;
                    break;
                }
            }
        }
    }
    // The mask is tested before update is called, so a ball that has triggered the wire is not
    // tested against it again in this frame.
    for (WireSensor* sensor : wireSensors)
        for (Ball* ball : activeBalls)
            if (!(sensor->insideMask & ball->mask) && sensor->update(*ball))
                sensor->insideMask |= ball->mask;
}

void Scene::actualize() {
    // Only what the physics moves is written back to nodes; rigid bodies and effectors took their
    // poses from theirs just before.
    for (Ball* ball : balls)
        ball->actualize();
    for (ProcessableRigidBody* b : processableBodies)
        if (b->enabled)
            b->actualize();
    for (ResponsiveRigidBody* b : responsiveBodies)
        if (b->enabled)
            b->RigidBodyBase::actualize();
    for (WireSensor* s : wireSensors)
        s->actualize();
}

// ---- sounds ----

void Scene::preSfx() {
    for (Ball* ball : balls) {
        if (!ball->active)
            continue;
        // -1 stands for no sound. postSfx plays what has been set since this call, at most one
        // contact sound per ball.
        ball->contactSound = -1;
        ball->contactSoundVolume = 0;
        ball->rollingSound = -1;
        ball->rollingNormalSpeed = 0;
    }
}

void Scene::postSfx() {
    for (Ball* ballPointer : balls) {
        Ball& ball = *ballPointer;
        for (VoiceHandle& voice : ball.contactVoices)
            if (voice && !voice->isPlaying())
                voice.release();
        if (ball.active && ball.contactSound != -1 && sounds) {
            int slot = -1;
            for (int i = 0; i < 3 && slot < 0; ++i)
                if (!ball.contactVoices[i] || !ball.contactVoices[i]->isPlaying())
                    slot = i;
            // All three slots are busy, so the voice started at the lowest volume gives way:
            // volumes 0.8, 0.3 and 0.5 pick slot 1. On a tie the lowest index goes.
            if (slot < 0) {
                slot = 0;
                for (int i = 1; i < 3; ++i)
                    if (ball.contactVoiceVolumes[i] < ball.contactVoiceVolumes[slot])
                        slot = i;
                ball.contactVoices[slot].stopAndRelease();
            }
            ball.contactVoices[slot].hold(sounds->play(ball.contactSound, ball.contactSoundVolume,
                                                       SoundPlayer::effectVoiceType, false,
                                                       ball.contactSoundPosition));
            ball.contactVoiceVolumes[slot] = ball.contactSoundVolume;
        }
        if (ball.active && ball.rollingSound != -1) {
            // A new voice is started only when there is none or the sound has changed. It begins
            // at volume 0 and is given rollingVolume as its target below, so it fades in without a
            // jump.
            if (!ball.rollingVoice || ball.rollingVoice->sound != ball.rollingSound) {
                ball.rollingVoice.stopAndRelease();
                if (sounds)
                    ball.rollingVoice.hold(sounds->play(ball.rollingSound, 0, SoundPlayer::effectVoiceType,
                                                        false, ball.position));
            }
            if (ball.rollingVoice) {
                ball.rollingVoice->targetVolume = ball.rollingVolume;
                ball.rollingVoice->volumeRate = rollingFadeRate;
                ball.rollingVoice->pitch = ball.rollingPitch;
                ball.rollingVoice->stopAtTarget = 0;
            }
        } else if (!ball.active || ball.rollingDecay <= 0) {
            ball.rollingVoice.stopAndRelease();
        }
    }
}

bool Scene::addBallSfx(int32_t a, int32_t b, int32_t sfx) {
    if (a < 0 || a > 3 || b < 0 || b > 3)
        return false;
    // The table holds 4 by 4 ordered pairs: a 1 and b 2 use entries 6 and 9. With a equal to b
    // there is one entry, and the null keeps the sound from being added to it twice.
    BallPairProperties* records[2] = {&ballPairs[a * 4 + b], a != b ? &ballPairs[b * 4 + a] : nullptr};
    // Both entries or neither: the two orders of a pair keep the same sounds.
    for (BallPairProperties* r : records)
        if (r && r->collisionSfxCount >= 16)
            return false;
    for (BallPairProperties* r : records)
        if (r)
            r->collisionSfx[r->collisionSfxCount++] = sfx;
    return true;
}

void Scene::removeBallSfx(int32_t a, int32_t b, int32_t sfx) {
    if (a < 0 || a > 3 || b < 0 || b > 3)
        return;
    BallPairProperties* records[2] = {&ballPairs[a * 4 + b], a != b ? &ballPairs[b * 4 + a] : nullptr};
    for (BallPairProperties* r : records) {
        if (!r)
            continue;
        // Takes out the first match only, so a sound added twice stays once. Later entries move
        // down, which keeps their order and leaves no gap.
        for (int i = 0; i < r->collisionSfxCount; ++i) {
            if (r->collisionSfx[i] != sfx)
                continue;
            for (int k = i + 1; k < r->collisionSfxCount; ++k)
                r->collisionSfx[k - 1] = r->collisionSfx[k];
            --r->collisionSfxCount;
            break;
        }
    }
}

// ---- state ----

void Scene::saveState(Qo::OutputStream& s) {
    // Brings allBodies up to date; the loop over it and the body indices in saved contacts depend
    // on that.
    makeClean();
    for (const Ball* ball : balls)
        ball->saveState(*this, s);
    for (const RigidBodyBase* body : allBodies)
        body->saveState(*this, s);
    // No sensor or magnet counts are written, so the state fits only a scene with the same objects
    // registered in the same order.
    for (const Sensor* sensor : sphereSensors) {
        const float radius = sensor->collidable ? static_cast<const Sphere*>(sensor->collidable)->radius : 0;
        writeFloat(s, radius);
        s.writeSafe(&sensor->previousMask, 4);
        s.writeSafe(&sensor->insideMask, 4);
    }
    for (const Sensor* sensor : meshSensors) {
        s.writeSafe(&sensor->previousMask, 4);
        s.writeSafe(&sensor->insideMask, 4);
    }
    for (const WireSensor* sensor : wireSensors)
        sensor->saveState(s);
    for (const PointMagnet* magnet : pointMagnets) {
        writeFloat(s, magnet->strength);
        s.writeSafe(&magnet->ballMask, 4);
    }
    writeVector(s, gravity);
    writeVector(s, additionalPosition);
    writeVector(s, additionalVelocity);
}

bool Scene::loadState(Qo::InputStream& s) {
    makeClean();
    for (Ball* ball : balls)
        ball->loadState(*this, s);
    for (RigidBodyBase* body : allBodies)
        body->loadState(*this, s);
    for (Sensor* sensor : sphereSensors) {
        // Read even when there is no sphere to take it, to keep the following fields aligned;
        // saveState writes 0 in that case.
        const float radius = s.fread_float();
        if (sensor->collidable && sensor->collidable->isSphere()) {
            Sphere& sphere = *static_cast<Sphere*>(sensor->collidable);
            sphere.set(radius, sphere.material);
        }
        sensor->previousMask = s.fread_u32();
        sensor->insideMask = s.fread_u32();
    }
    for (Sensor* sensor : meshSensors) {
        sensor->previousMask = s.fread_u32();
        sensor->insideMask = s.fread_u32();
    }
    for (WireSensor* sensor : wireSensors)
        sensor->loadState(s);
    for (PointMagnet* magnet : pointMagnets) {
        magnet->strength = s.fread_float();
        magnet->ballMask = s.fread_u32();
    }
    // Held in locals until the whole stream has been read: on failure gravity and nudge stay as
    // they were, though balls, bodies and sensors have already been written to.
    const Vector3_float g = readVector(s);
    const Vector3_float p = readVector(s);
    const Vector3_float v = readVector(s);
    if (s.hasFailed())
        return false;
    setGravity(g);
    setAdditionalPosition(p);
    setAdditionalVelocity(v);
    return true;
}

} // namespace Physics
