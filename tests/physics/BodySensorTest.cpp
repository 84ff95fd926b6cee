/*
 * Checks what the physics scene derives from positions: body velocities from node motion, sensor
 * reports from ball positions, and magnet pulls from distance. Each test builds its own
 * PhysicsWorld, adds nodes, bodies, balls or sensors, then either calls one body method or runs
 * whole scene frames. Sensor results are bit masks with one bit per ball in the order of adding,
 * and entered and leaved depend on the frame before, so the number and order of frames matter.
 */
#include "Physics/Sensor.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;
using qotest::ballRadius;
using qotest::PhysicsWorld;

// The translation is set after the turn, so the node lands exactly at the given point.
Matrix_float turnedAboutY(float angle, const Point3_float& at = {}) {
    Matrix_float m = Matrix_float::identity;
    m.rotateY_float(angle);
    m.setTranslation(at);
    return m;
}

// The matrix is written directly, past any setter, so the node has to be told that its transform
// changed. Tests call this before asking a body for its velocities.
void moveNode(Qo::Fp::Transformable& n, const Matrix_float& local) {
    n.local = local;
    n.setDirty_(Qo::Fp::Space::dirtyTransform);
}

TEST(RigidBodies, AnUnmovedNodeGivesExactlyZeroVelocitiesAndClearMotionBits) {
    PhysicsWorld w;
    Qo::Fp::Transformable& n = w.node(turnedAboutY(0.3f, Point3_float(0.1f, 0.2f, 0.3f)));
    Physics::RigidBody& b = w.body(qotest::collisionBox({0, 0, 0}, {0.1f, 0.1f, 0.1f}), &n);
    // Starts from nonzero values, so the zeros below must have been written and are not left over.
    // They are compared exactly because an unmoved node may not cause any drift.
    b.linearVelocity = b.angularVelocity = Vector3_float(1, 1, 1);
    b.updateVelocitiesAccordingToTransformable_(1 / 60.0f);
    EXPECT_EQ(b.linearVelocity, Vector3_float());
    EXPECT_EQ(b.angularVelocity, Vector3_float());
    EXPECT_EQ(b.stateFlags & (Physics::RigidBodyBase::moving | Physics::RigidBodyBase::rotating), 0);
    // Moved only: linear velocity, the moving bit alone.
    moveNode(n, turnedAboutY(0.3f, Point3_float(0.2f, 0.2f, 0.3f)));
    // x goes from 0.1 to 0.2 in 0.1 seconds, a speed of 1. The angle is unchanged, so the spin
    // must again be exactly zero.
    b.updateVelocitiesAccordingToTransformable_(0.1f);
    EXPECT_NEAR(b.linearVelocity.x, 1, 1e-5f);
    EXPECT_EQ(b.angularVelocity, Vector3_float());
    EXPECT_EQ(b.stateFlags & (Physics::RigidBodyBase::moving | Physics::RigidBodyBase::rotating),
              Physics::RigidBodyBase::moving);
}

TEST(RigidBodies, TurningNodesGiveTheirAngularVelocitySmallAnglesByTheFirstOrderForm) {
    // 10 degrees a frame lies under the ~16 degree bound of the small-angle form, 40 above.
    for (float degrees : {10.0f, 15.0f, 40.0f, 120.0f}) {
        const float angle = degrees * 3.14159265f / 180, dt = 1 / 60.0f;
        PhysicsWorld w;
        Qo::Fp::Transformable& n = w.node(turnedAboutY(0.2f));
        Physics::RigidBody& b = w.body(qotest::collisionBox({0, 0, 0}, {0.1f, 0.1f, 0.1f}), &n);
        // The body was made at the old angle and still holds that pose. The difference between it
        // and the node is what gives the velocity.
        moveNode(n, turnedAboutY(0.2f + angle));
        b.updateVelocitiesAccordingToTransformable_(dt);
        EXPECT_EQ(b.stateFlags & Physics::RigidBodyBase::rotating, Physics::RigidBodyBase::rotating);
        EXPECT_EQ(b.stateFlags & Physics::RigidBodyBase::moving, 0);
        // The small-angle form lies slightly above angle / dt. At 15 degrees the gap is about 0.14
        // percent, more than the 0.1 percent tolerance, so that case tells the two forms apart; at
        // 10 degrees it is about 0.06 percent and does not.
        const float small = 2 * std::sin(angle / 2) / ((0.5f * std::cos(angle / 2) + 0.5f) * dt);
        const float want = degrees < 16 ? small : angle / dt;
        EXPECT_NEAR(b.angularVelocity.y, want, 1e-3f * want) << degrees;
        EXPECT_NEAR(b.angularVelocity.x, 0, 1e-3f);
        // Integrated over the frame in sub-steps the pose ends near the node's.
        for (int i = 0; i < 14; ++i)
            b.updateMatrixAccordingToTransformable_(dt / 14);
        const Matrix_float& world = n.currentWorldMatrix();
        EXPECT_NEAR(b.pose.p[0], world(0, 0), 0.02f);
        EXPECT_NEAR(b.pose.p[2], world(0, 2), 0.02f);
    }
}

// ---- sensors ----

TEST(Sensors, ABallIsEnteredThenInsideThenLeavedOverThreeFramesAndAFullResetClearsBoth) {
    PhysicsWorld w;
    Physics::Sensor& s = w.sphereSensor(Point3_float(0.5f, 0, 0), 0.02f);
    // Contact reaches as far as the sensor radius plus the ball radius, 0.02 + 0.0135 = 0.0335. At
    // 0.03 the ball is inside, at 0.04 it is out.
    Physics::Ball& b = w.ball(Point3_float(0.5f, 0.03f, 0));
    w.scene.frame(1 / 60.0f, 0.0012f);
    EXPECT_EQ(s.entered(), 1u);
    EXPECT_EQ(s.inside(), 1u);
    EXPECT_EQ(s.leaved(), 0u);
    w.scene.frame(1 / 60.0f, 0.0012f);
    // Entered lasts a single frame: the ball was already inside in the frame before.
    EXPECT_EQ(s.entered(), 0u);
    EXPECT_EQ(s.inside(), 1u);
    b.position = Point3_float(0.5f, 0.04f, 0); // reach 0.0335
    w.scene.frame(1 / 60.0f, 0.0012f);
    EXPECT_EQ(s.inside(), 0u);
    EXPECT_EQ(s.leaved(), 1u);
    // The ball goes back in first, so the reset has a set bit to clear.
    b.position = Point3_float(0.5f, 0, 0);
    w.scene.frame(1 / 60.0f, 0.0012f);
    w.scene.reset(true);
    EXPECT_EQ(s.previousMask, 0u);
    EXPECT_EQ(s.insideMask, 0u);
    // The reset clears the masks but keeps the bounds, which hold the centre first and the radius
    // in the fourth place.
    EXPECT_EQ(w.scene.sphereSensorBounds[0], 0.5f);
    EXPECT_EQ(w.scene.sphereSensorBounds[3], 0.02f);
}

TEST(Sensors, AMeshSensorReportsABallTouchingItsTrianglesOncePerFrame) {
    PhysicsWorld w;
    Qo::Fp::Transformable& n = w.node(turnedAboutY(0.5f, Point3_float(1, 0, 0)));
    // The lid is at y = 0.1. The ball at 0.11 is 0.01 from it, within the radius of 0.0135. The
    // one at 0.05 is at least 0.05 from every face, so a ball wholly within the mesh goes
    // unreported: faces count, not volume.
    Physics::Sensor& s = w.meshSensor(qotest::collisionBox({-0.1f, 0, -0.1f}, {0.1f, 0.1f, 0.1f}, 1), n);
    Physics::Ball& near = w.ball(Point3_float(1, 0.11f, 0));   // 1 cm above the lid
    Physics::Ball& inside = w.ball(Point3_float(1, 0.05f, 0)); // in the box, away from the faces
    Physics::Ball& far = w.ball(Point3_float(1, 0.2f, 0));
    (void)near, (void)inside, (void)far;
    w.scene.frame(1 / 60.0f, 0.0012f);
    // Bit 0 alone is set, the first ball added.
    EXPECT_EQ(s.inside(), 1u);
    EXPECT_EQ(s.entered(), 1u);
    w.scene.frame(1 / 60.0f, 0.0012f);
    EXPECT_EQ(s.inside(), 1u);
    EXPECT_EQ(s.entered(), 0u);
    EXPECT_EQ(w.scene.meshSensorBounds[0], 1.0f);
}

// One turn has 152 steps, so 38 is a quarter and 114 three quarters. The table runs on to 193,
// past a full turn, so a cosine can be read 38 places further on without wrapping for steps up to
// 155.
TEST(Sensors, TheSineTableIsPinned) {
    EXPECT_EQ(Physics::sinTable[0], 0.0f);
    EXPECT_EQ(Physics::sinTable[19], 0.707107f);
    EXPECT_EQ(Physics::sinTable[38], 1.0f);
    EXPECT_EQ(Physics::sinTable[1], 0.041325f);
    EXPECT_EQ(Physics::sinTable[114], -1.0f);
    EXPECT_EQ(Physics::sinTable[193], 0.992321f);
    for (int i = 0; i < 194; ++i)
        EXPECT_NEAR(Physics::sinTable[i], std::sin(2 * 3.14159265358979 * i / 152), 5.1e-7) << i;
}

// A gate hanging from its node's x axis: a bar 4 cm below it, 6 cm wide.
struct Gate {
    PhysicsWorld w;
    Physics::WireSensor gate;
    Qo::Fp::Transformable* node;
    Gate() {
        // The node is at y = 0.05 and the wire 0.04 below it, so the closed bar hangs at world y =
        // 0.01, the height of the balls in these tests.
        node = &w.node(turnedAboutY(0, Point3_float(0, 0.05f, 0)));
        gate.p0 = Point3_float(-0.03f, -0.04f, 0);
        gate.p1 = Point3_float(0, -0.04f, 0);
        gate.p2 = Point3_float(0.03f, -0.04f, 0);
        // 38 steps are a quarter turn, which makes the gate fully open when level.
        gate.maxStep = 38;
        gate.setTransformable(*node);
        w.scene.add(gate);
    }
    // The bar's distance from a node-space point at a step.
    static float barDistance(int step, float y, float z) {
        // Turns the bar's rest point (-0.04, 0) in the yz plane about the hinge. Step 0 leaves it
        // hanging, and step 38 puts it at z = -0.04.
        const float n = Physics::sinTable[step], c = Physics::sinTable[step + 38];
        const float by = c * -0.04f, bz = n * -0.04f;
        return std::hypot(by - y, bz - z);
    }
};

TEST(WireSensors, ABallOpensTheGateStepByStepUntilTheWireClearsItAndTheNodeShowsTheAngle) {
    Gate g;
    // Just past the bar's plane, pushing toward -z.
    Physics::Ball& b = g.w.ball(Point3_float(0, 0.01f, -0.01f));
    g.w.scene.frame(1 / 60.0f, 0.0012f);
    EXPECT_EQ(g.gate.inside(), 1u);
    EXPECT_EQ(g.gate.entered(), 1u);
    const int step = g.gate.step;
    ASSERT_GT(step, 1);
    ASSERT_LT(step, 38);
    // The gate stops at the first step that clears the ball: the distance exceeds the radius here
    // and does not one step earlier. For these numbers that is step 14, about 33 degrees.
    EXPECT_GT(Gate::barDistance(step, -0.04f, -0.01f), ballRadius);
    EXPECT_LE(Gate::barDistance(step - 1, -0.04f, -0.01f), ballRadius);
    Matrix_float want = turnedAboutY(0, Point3_float(0, 0.05f, 0));
    // 0.0413367 is a full turn divided by 152, the angle of one table step. The turn is applied on
    // top of the node's starting placement, so the hinge stays where it was.
    want.rotateX_float(float(step) * 0.0413367f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(g.node->local.m[i], want.m[i]) << i;
    // Away from the wire the gate stays shut and reports nothing.
    b.position = Point3_float(0, 0.01f, 0.1f);
    g.w.scene.frame(1 / 60.0f, 0.0012f);
    EXPECT_EQ(g.gate.inside(), 0u);
    EXPECT_EQ(g.gate.leaved(), 1u);
    // The step is found anew from the balls present, so the gate falls shut as soon as none
    // touches it.
    EXPECT_EQ(g.gate.step, 0);
}

TEST(WireSensors, OnceTheGateIsPushedASecondBallCountsOnlyWithInsideWhenPushed) {
    for (bool pushed : {true, false}) {
        Gate g;
        g.gate.insideWhenPushed = pushed;
        g.w.ball(Point3_float(0, 0.01f, -0.01f));
        g.w.ball(Point3_float(0.5f, 0.01f, 0.5f)); // nowhere near the wire
        g.w.scene.frame(1 / 60.0f, 0.0012f);
        // The first ball opens the gate and always counts. With insideWhenPushed the far ball is
        // reported as well, giving bits 0 and 1, which is 3.
        EXPECT_EQ(g.gate.inside(), pushed ? 3u : 1u) << pushed;
    }
}

// ---- magnets ----

TEST(PointMagnets, StrengthAndDistanceFloorsAndOnlyMaskedBallsArePulled) {
    struct Case {
        float strength;
        Point3_float ball;
        float acceleration; // toward the magnet
    };
    const Point3_float at(0.2f, 0, 0);
    // The pull is strength over squared distance. At 0.2 that is 0.01 / 0.04 = 0.25. At 0.0005 the
    // square would be 2.5e-7, but it is held at 1e-6, giving 10000. A strength of 1e-15 is
    // expected to pull nothing.
    for (const Case& c :
         {Case{1e-15f, Point3_float(0, 0, 0), 0}, Case{0.01f, Point3_float(0, 0, 0), 0.01f / 0.04f},
          Case{0.01f, Point3_float(0.2f - 0.0005f, 0, 0), 0.01f / 1e-6f}}) {
        PhysicsWorld w;
        Physics::PointMagnet magnet;
        Matrix_float m = Matrix_float::identity;
        m.setTranslation(at);
        magnet.node = &w.node(m);
        magnet.strength = c.strength;
        magnet.ballMask = 1; // the first ball only
        w.scene.add(magnet);
        Physics::Ball& pulled = w.ball(c.ball);
        // Placed at the same point as the first ball, so the mask is the one reason for it to stay
        // still.
        Physics::Ball& ignored = w.ball(c.ball);
        const float h = 0.001f;
        w.scene.process7(h);
        EXPECT_NEAR(pulled.velocity.x, c.acceleration * h, 1e-4f * (c.acceleration * h) + 1e-12f)
            << c.strength;
        // The position moves by half the acceleration times h squared, 0.005 in the strongest
        // case, in the same call that changes the velocity.
        EXPECT_NEAR(pulled.position.x - c.ball.x, 0.5f * c.acceleration * h * h, 1e-6f);
        EXPECT_EQ(ignored.velocity, Vector3_float());
    }
}

} // namespace
