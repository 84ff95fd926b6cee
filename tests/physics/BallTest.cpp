/*
 * Checks how a ball is moved, drawn and constrained, by setting its fields by hand, making one or
 * two calls and comparing the outcome with worked numbers. The fixture holds one ball and one
 * model. Tests that draw the ball or look up its emitters build a small model, load it and pass it
 * to setModel, and in that order, because the ball then points at nodes inside that model. Spline
 * tests extend the fixture with a turned node, so that mixing up local and world axes changes the
 * numbers. Pendulum tests call apply directly and need no ball model set.
 */
#include "Physics/GameBall.h"
#include "Physics/MaterialProperties.h"

#include "Qo/EffectElement.h"
#include "Qo/Model.h"
#include "Qo/TypeRegistry.h"
#include "support/LogLines.h"
#include "support/ModelMatrices.h"
#include "support/ModelTestKinds.h"
#include "writers/CollisionMeshWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Quaternion_float;
using Qo::Vector3_float;
using qotest::ModelNode;

// The tolerance is absolute and applies to each component alone. A spin near 74 therefore gets a
// wider one from its caller, and sub-step distances near 0.0005 a tighter one.
void expectNear(const Qo::Tuple3_float& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Starting from identity gives each cell a defined value whatever setRotationTo writes, which the
// exact cell-by-cell comparison in the actualize test depends on.
Matrix_float rotationOf(const Quaternion_float& q) {
    Matrix_float m = Matrix_float::identity;
    q.setRotationTo(m);
    return m;
}

class BallTest : public testing::Test {
protected:
    // Runs before each test body, so the type registry is up to date ahead of any load. A derived
    // fixture that overrides this has to call it itself.
    void SetUp() override { Qo::TypeInfo::update(); }
    // Reports failure as a result instead of asserting, because an ASSERT in a helper would leave
    // the helper alone and let the test run on. Callers wrap it in ASSERT_TRUE.
    bool load(ModelNode root) {
        qotest::ModelWriter w;
        w.materials = {qotest::testMaterialRecord("m")};
        w.root = std::move(root);
        return qotest::loadModel(model, w.build());
    }
    // A node of another type casts to null here. Throwing then ends the test with the name in the
    // message, and lets the callers use a plain reference.
    Qo::Fp::EffectElement_ParticleEmitter& emitter(const std::string& name) {
        auto* e = dynamic_cast<Qo::Fp::EffectElement_ParticleEmitter*>(
            model.findSpaceByName(Qo::PureString(name.c_str())));
        if (!e)
            throw std::logic_error("no emitter " + name);
        return *e;
    }
    // Frozen means that the emission-off flag is set on the particle emitter behind the element,
    // which is how setModel leaves the emitters it attaches.
    bool frozen(const std::string& name) {
        return (emitter(name).emitter()->flags & Qo::Fp::ParticleEmitter::flagEmissionOff) != 0;
    }

    Qo::Fp::Model model;
    ::Ball ball;
};

TEST_F(BallTest, UpdateLimitsTheSpeedThenIntegratesFromTheSubStepStart) {
    ball.previousPosition = Point3_float(1, 2, 3);
    // The limit is 4: a speed of 5 is scaled by 4/5, giving (2.4, 0, 3.2) with the direction kept.
    ball.velocity = Vector3_float(3, 0, 4); // speed 5
    ball.gravityFactor = 0.5f;
    ball.update(0.01f, Vector3_float(0, -10, 0));
    // The y component stays 0 although gravity acts, so update applies gravity to the position and
    // leaves it out of the velocity.
    expectNear(ball.velocity, 2.4f, 0, 3.2f);
    // The start is previousPosition, and position is purely a result. The moves are 0.01 * 2.4 and
    // 0.01 * 3.2, which shows that the limited velocity is used, and the drop is 10 * 0.5 * 0.01
    // squared = 0.0005.
    expectNear(ball.position, 1 + 0.024f, 2 - 0.0005f, 3 + 0.032f, 1e-6f);
    // An impulse, then the same sub-step again: the second result replaces the first.
    ball.velocity = Vector3_float(0, 1, 0);
    ball.angularVelocity = Vector3_float(0, 0, 2);
    ball.update(0.01f, Vector3_float(0, -10, 0));
    // Counted from y = 2 again: had update moved previousPosition, the first drop would be
    // included and x and z would be off as well.
    expectNear(ball.position, 1, 2 + 0.01f - 0.0005f, 3, 1e-6f);
    // Turned about z from the start orientation (identity) by h * |w| = 0.02 radians.
    EXPECT_NEAR(2 * std::atan2(ball.orientation.z, ball.orientation.w), 0.02f, 1e-4f);
    // The orientation has to stay a unit quaternion, or the rotation taken from it would also
    // scale.
    EXPECT_NEAR(ball.orientation.dot(ball.orientation), 1, 1e-6f);
}

TEST_F(BallTest, ConstructionDefaults) {
    // Both rest bounds are compared with squared lengths. The actualize test picks its jitter just
    // below them, so changing a default here means changing those numbers too.
    EXPECT_FLOAT_EQ(ball.restSpeedSq, 0.0002f);
    EXPECT_FLOAT_EQ(ball.restSpinSq, 0.6f);
    EXPECT_FLOAT_EQ(ball.gravityFactor, 1);
    EXPECT_FLOAT_EQ(ball.restitutionFactor, 1);
    EXPECT_EQ(ball.active, 1);
    EXPECT_EQ(ball.attachedEmitters[0].node, nullptr);
    EXPECT_FLOAT_EQ(ball.collisionEmitters[31].threshold, 1e-4f);
    EXPECT_FLOAT_EQ(ball.ballCollisionEmitters[3].threshold, 1e-4f);
    EXPECT_FLOAT_EQ(ball.impactEmitter.threshold, 1e-4f);
    EXPECT_FLOAT_EQ(ball.landingEmitter.threshold, 1e-4f);
}

// Counts the calls to each hook, so a test can tell drawing (actualize) from simulation (apply).
struct CountingConstraint : Physics::BallConstraint {
    int applied = 0, actualized = 0;
    void apply(Physics::Ball&) override { ++applied; }
    void actualize(Physics::Ball&) override { ++actualized; }
};

TEST_F(BallTest, ActualizePlacesTheNodesKeepsThePoseAtRestAndHidesTheShadowBelowItsPlane) {
    ASSERT_TRUE(load(qotest::ballModelRoot()));
    ASSERT_TRUE(ball.setModel(model));
    Quaternion_float turned;
    turned.setRotation(Vector3_float(0, 0, 1), 0.7f);
    Quaternion_float drawn;
    // The node starts with a pose unlike the ball's, so the test can see which of the two
    // overwrites the other.
    drawn.setRotation(Vector3_float(1, 0, 0), 0.3f);
    drawn.setRotationTo(*ball.node->localMatrix);
    ball.shadowHeight = 0.1f;

    // Moving: the node takes the ball's orientation and position.
    ball.position = Point3_float(0.2f, 0.3f, 0.4f);
    // The squared speed is 0.01, above the rest bound of 0.0002, so the ball counts as moving
    // although nothing here sets a spin.
    ball.velocity = Vector3_float(0.1f, 0, 0);
    ball.orientation = turned;
    ball.actualize();
    const Matrix_float& local = *ball.node->localMatrix;
    // Compared without a tolerance: the node must receive exactly the rotation of the quaternion
    // with the ball's position as its translation. The local reference keeps following the node in
    // the later steps.
    EXPECT_EQ(qotest::toArray(local), qotest::toArray([&] {
                  Matrix_float m = rotationOf(turned);
                  m.setTranslation(ball.position);
                  return m;
              }()));
    const Matrix_float& shadow = *ball.shadowNode->localMatrix;
    EXPECT_TRUE(ball.shadowNode->visible);
    // The shadow ignores the ball's turn. Its rows are a fixed quarter turn about x that lays the
    // node's xy plane flat, and its translation takes x and z from the ball and y from
    // shadowHeight.
    expectNear(shadow.getRow3(0), 1, 0, 0);
    expectNear(shadow.getRow3(1), 0, 0, -1);
    expectNear(shadow.getRow3(2), 0, 1, 0);
    expectNear(shadow.getTranslation(), 0.2f, 0.1f, 0.4f);
    EXPECT_EQ(qotest::toArray(*ball.centreNode->localMatrix), qotest::toArray(local));

    // At rest (tiny jitter): the drawn pose stays and the ball takes it over.
    drawn.setRotationTo(*ball.node->localMatrix);
    // Both squares lie just under their bounds, 0.000181 against 0.0002 and 0.58 against 0.6. That
    // makes the ball rest, and the pose then flows from node to ball instead of from ball to node.
    ball.velocity = Vector3_float(0.01f, 0, 0.009f);     // |v|^2 = 0.000181
    ball.angularVelocity = Vector3_float(0.7f, 0, 0.3f); // |w|^2 = 0.58
    ball.orientation = turned;
    // A height equal to shadowHeight already hides the shadow; the ball has to be above the plane
    // to show it.
    ball.position = Point3_float(0.2f, 0.1f, 0.4f); // on the shadow plane
    ball.actualize();
    expectNear(ball.node->localMatrix->getRow3(0), rotationOf(drawn).getRow3(0).x,
               rotationOf(drawn).getRow3(0).y, rotationOf(drawn).getRow3(0).z);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared.
    EXPECT_NEAR(std::fabs(ball.orientation.dot(drawn)), 1, 1e-5f);
    EXPECT_FALSE(ball.shadowNode->visible);
    // Rest freezes the rotation alone; the node still follows the position.
    expectNear(ball.node->localMatrix->getTranslation(), 0.2f, 0.1f, 0.4f);

    // Constraints are actualized only while the ball is active.
    CountingConstraint c;
    // The ball stores the address and makes no copy, so the constraint must live as long as the
    // ball may use it.
    ASSERT_TRUE(ball.addConstraint(c));
    ball.actualize();
    ball.active = 0;
    ball.actualize();
    // Of the two calls the second finds active at 0 and skips the constraint. Drawing does not run
    // apply, so its count stays 0.
    EXPECT_EQ(c.actualized, 1);
    EXPECT_EQ(c.applied, 0);
}

TEST_F(BallTest, ConstraintsAreFourAtMostAndRemovingAnAbsentOneChangesNothing) {
    CountingConstraint c[5];
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ball.addConstraint(c[i]));
    // A full list refuses the fifth constraint, and the removal below looks for one that was not
    // stored, so the count stays at 4.
    EXPECT_FALSE(ball.addConstraint(c[4]));
    ball.removeConstraint(c[4]);
    EXPECT_EQ(ball.constraintCount, 4);
    ball.removeConstraint(c[1]);
    ASSERT_EQ(ball.constraintCount, 3);
    // Later entries move down one place and keep their order, and the freed last slot becomes
    // null: c0, c2, c3, null.
    EXPECT_EQ(ball.constraints[0], &c[0]);
    EXPECT_EQ(ball.constraints[1], &c[2]);
    EXPECT_EQ(ball.constraints[2], &c[3]);
    EXPECT_EQ(ball.constraints[3], nullptr);
}

// ---- splines ----

class SplineTest : public BallTest {
protected:
    // The spline node turned 90 degrees about y (local x becomes world -z) and moved.
    void SetUp() override {
        // The override hides the base version, and the type registry must be updated before the
        // load below.
        BallTest::SetUp();
        // Rows are the images of the local axes and the last row is the translation. Local (1, 0,
        // 0) becomes (0.5, 0, -1) in the world, which is what world() computes.
        const qotest::Matrix16 turned = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 1};
        ASSERT_TRUE(load(qotest::ballModelRoot({qotest::transformable("ramp", turned.data())})));
        ramp = model.findSpaceByName(Qo::PureString("ramp"));
        // Slot 3 is also the default material of build, so every bounce in these tests keeps half
        // the speed.
        materials[3].restitution = 0.5f;
        // Attached before it is built: the ball holds a pointer, so each test's later build is
        // what applySpline_ sees.
        ball.setSpline(&spline);
    }
    bool build(std::vector<Point3_float> points, int32_t material = 3) {
        return spline.build(*ramp, points.data(), int(points.size()), material);
    }
    // World point of a spline-local one.
    Point3_float world(float x, float y, float z) { return Point3_float(0.5f + z, y, -x); }

    Qo::Fp::Space* ramp = nullptr;
    Physics::BallSpline spline;
    Physics::MaterialProperties materials[32];
};

TEST_F(SplineTest, BuildingDropsZeroLengthSegmentsAndRefusesTooFewPointsOrABadMaterial) {
    EXPECT_FALSE(build({{0, 0, 0}}));
    EXPECT_FALSE(build({{0, 0, 0}, {0, 0, 0}}));
    // The material indexes a table of 32, so 31 is the highest that is accepted.
    EXPECT_FALSE(build({{0, 0, 0}, {1, 0, 0}}, 32));
    // Each of the three segments touches a NaN or infinite point, so none has a usable length and
    // nothing is left to build.
    EXPECT_FALSE(
        build({{0, 0, 0}, {std::nanf(""), 0, 0}, {1, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}));
    // The repeated (2, 0, 0) gives a segment of length 0, which is dropped. The two others stay
    // neighbours, and the second runs from (2, 0, 0) along z for 3.
    ASSERT_TRUE(build({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 3}}));
    ASSERT_EQ(spline.segmentCount, 2);
    expectNear(spline.segments[1].start, 2, 0, 0);
    expectNear(spline.segments[1].direction, 0, 0, 1);
    EXPECT_FLOAT_EQ(spline.segments[1].length, 3);
    EXPECT_EQ(spline.material, 3);
}

TEST_F(SplineTest, PastTheLastEndTheBallBouncesBackByTheRestitutionAndRollsAlong) {
    ASSERT_TRUE(build({{0, 0, 0}, {1, 0, 0}}));
    // Local x of 1.2 lies beyond the end at 1, so the position clamps to the end, and the side
    // offsets 0.01 and 0.02 vanish with it.
    ball.position = world(1.2f, 0.01f, 0.02f);
    ball.velocity = Vector3_float(0.3f, 0, -2); // along local x is world -z
    ball.applySpline_(Vector3_float(), materials);
    expectNear(ball.position, world(1, 0, 0).x, world(1, 0, 0).y, world(1, 0, 0).z);
    // The sideways 0.3 is removed first. The remaining speed of 2 along the segment is reversed
    // and multiplied by the restitution of 0.5.
    expectNear(ball.velocity, 0, 0, 1); // back at half speed
    // Spin (v.z, 0, -v.x) scaled to |v| / radius.
    expectNear(ball.angularVelocity, 1 / 0.0135f, 0, 0, 1e-3f);
}

TEST_F(SplineTest, TheNudgeOffsetMovesTheSplineAndANearPointStaysOnTheSegment) {
    ASSERT_TRUE(build({{0, 0, 0}, {1, 0, 0}}));
    const Vector3_float nudge(0.01f, 0, 0.02f);
    const Point3_float onIt = world(0.4f, 0, 0);
    // The ball sits at (0.51, 0.03, -0.38). Without the nudge it would snap to x = 0.5, so x
    // proves the offset; z runs along the segment and would be the same either way.
    ball.position = Point3_float(onIt.x + nudge.x, 0.03f, onIt.z + nudge.z);
    ball.velocity = Vector3_float(1, 1, 1);
    ball.applySpline_(nudge, materials);
    expectNear(ball.position, onIt.x + nudge.x, 0, onIt.z + nudge.z);
    // Of (1, 1, 1) only the part along the segment, world z, survives. The closest point lies
    // between the ends, so nothing bounces.
    expectNear(ball.velocity, 0, 0, 1);
}

TEST_F(SplineTest, AJointTurnsTheVelocityOntoTheNeighbourAndTiesGoToTheEarlierSegment) {
    // Past the joint both segments clamp to it at the same distance: the first wins, and
    // its end joins the second.
    ASSERT_TRUE(build({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}}));
    // Measured along the first segment the ball is at 1.1, past its end. Along the second it is at
    // (0.1 - 0.2) / sqrt 2, before its start. Both therefore clamp to the joint.
    ball.position = world(1.1f, 0, -0.2f);
    ball.velocity = Vector3_float(0.5f, 0, -1); // local (1, 0, 0.5)
    ball.applySpline_(Vector3_float(), materials);
    // Local (1, 0, 0), then onto (1, 0, 1)/sqrt 2: local (0.5, 0, 0.5), world (0.5, 0, -0.5).
    expectNear(ball.velocity, 0.5f, 0, -0.5f);
    expectNear(ball.position, world(1, 0, 0).x, world(1, 0, 0).y, world(1, 0, 0).z);
    // Exactly on the joint neither segment clamps: the first wins and nothing turns.
    ball.position = world(1, 0, 0);
    ball.velocity = Vector3_float(0.5f, 0, -1);
    ball.applySpline_(Vector3_float(), materials);
    // With no clamp the velocity is merely projected onto the first segment, so the sideways 0.5
    // goes and the full speed of 1 stays.
    expectNear(ball.velocity, 0, 0, -1);
    // Off the joint along the first segment's start side: the first segment's neighbour is none.
    ball.position = world(-0.2f, 0, 0);
    ball.velocity = Vector3_float(0, 0, 1);
    ball.applySpline_(Vector3_float(), materials);
    expectNear(ball.velocity, 0, 0, -0.5f); // the first end: local (-1, 0, 0) bounced at 0.5
}

// ---- pendulum ----

TEST_F(BallTest, PendulumClampsTheLengthRemovesRadialVelocityAndTurnsTheAnchor) {
    ASSERT_TRUE(
        load(qotest::ballModelRoot({qotest::transformable("anchor", qotest::placed(0, 1, 0).data())})));
    Physics::PendulumBallConstraint p;
    p.anchor = model.findSpaceByName(Qo::PureString("anchor"));
    p.minLength = 0.5f;
    p.maxLength = 0.8f;
    struct Case {
        Point3_float start;
        Point3_float end;
        Vector3_float velocity;
    };
    // The anchor stands at y = 1. The distances 1, 0.2 and 0.6 become 0.8, 0.5 and 0.6, so y ends
    // at 0.2, 0.5 and 0.4. Correcting the length also removes the radial velocity, here y; inside
    // the range the velocity is kept.
    for (const Case& c :
         {Case{{0, 0, 0}, {0, 0.2f, 0}, {1, 0, 0}}, Case{{0, 0.8f, 0}, {0, 0.5f, 0}, {1, 0, 0}},
          Case{{0, 0.4f, 0}, {0, 0.4f, 0}, {1, 2, 0}}}) {
        ball.position = c.start;
        ball.velocity = Vector3_float(1, 2, 0);
        ball.angularVelocity = Vector3_float(1, 1, 1);
        // Reset for each case, because apply overwrites the orientation and the next case would
        // otherwise start from a usable second axis.
        ball.orientation = Quaternion_float(); // its second axis lies along u: the fallback
        p.apply(ball);
        expectNear(ball.position, c.end.x, c.end.y, c.end.z);
        expectNear(ball.velocity, c.velocity.x, c.velocity.y, c.velocity.z);
        // The spin is cleared and the axes are aligned in all three cases, also where the length
        // needs no correction.
        expectNear(ball.angularVelocity, 0, 0, 0);
        const Matrix_float r = rotationOf(ball.orientation);
        // The first axis is u, the unit vector from anchor to ball, here straight down. The third
        // is the cross product of the first two.
        expectNear(r.getRow3(0), 0, -1, 0);
        expectNear(r.getRow3(1), -1, 0, 0);
        expectNear(r.getRow3(2), 0, 0, -1);
        const Matrix_float& anchor = *p.anchor->localMatrix;
        // The anchor carries u on its third axis, unlike the ball, and its first axis is the cross
        // product of the other two. Its translation must not change.
        expectNear(anchor.getRow3(2), 0, -1, 0);
        expectNear(anchor.getRow3(1), -1, 0, 0); // its old second axis lay along u as well
        expectNear(anchor.getRow3(0), anchor.getRow3(1).cross(anchor.getRow3(2)).x,
                   anchor.getRow3(1).cross(anchor.getRow3(2)).y,
                   anchor.getRow3(1).cross(anchor.getRow3(2)).z);
        expectNear(anchor.getTranslation(), 0, 1, 0);
    }
    // A second axis off u is made perpendicular to it.
    ball.position = Point3_float(0, 0.4f, 0);
    // The second axis is now (-sin 0.5, cos 0.5, 0), about (-0.48, 0.88, 0). Taking away its part
    // along u leaves (-0.48, 0, 0), which normalizes to (-1, 0, 0).
    ball.orientation.setRotation(Vector3_float(0, 0, 1), 0.5f);
    p.apply(ball);
    const Matrix_float r = rotationOf(ball.orientation);
    expectNear(r.getRow3(0), 0, -1, 0);
    expectNear(r.getRow3(1), -1, 0, 0);
}

TEST_F(BallTest, TwoBallPendulumMovesBothSymmetricallyAboutTheirMidpoint) {
    ::Ball other;
    Physics::PendulumBallConstraint p;
    // The other ball takes the anchor's place, so no anchor node is set.
    p.otherBall = &other;
    p.minLength = 0.3f;
    p.maxLength = 0.6f;
    ball.position = Point3_float(1, 0, 0);
    other.position = Point3_float(0, 0, 0);
    ball.velocity = Vector3_float(1, 1, 0);
    other.velocity = Vector3_float(-2, 0, 1);
    ball.angularVelocity = other.angularVelocity = Vector3_float(3, 3, 3);
    p.apply(ball);
    // The distance of 1 shrinks to 0.6 about the midpoint at 0.5, which puts the balls 0.3 to
    // either side. Each loses its own velocity along x and keeps the rest.
    expectNear(ball.position, 0.8f, 0, 0);
    expectNear(other.position, 0.2f, 0, 0);
    expectNear(ball.velocity, 0, 1, 0);
    expectNear(other.velocity, 0, 0, 1);
    expectNear(ball.angularVelocity, 0, 0, 0);
    expectNear(other.angularVelocity, 0, 0, 0);
    ball.position = Point3_float(0.5f, 0.1f, 0);
    other.position = Point3_float(0.5f, 0, 0);
    p.apply(ball);
    // Too close works the same way: 0.1 grows to 0.3 about the midpoint y = 0.05, giving 0.2 and
    // -0.1.
    expectNear(ball.position, 0.5f, 0.2f, 0);
    expectNear(other.position, 0.5f, -0.1f, 0);
    // Inside the range nothing moves.
    ball.velocity = Vector3_float(1, 1, 1);
    p.apply(ball);
    expectNear(ball.position, 0.5f, 0.2f, 0);
    expectNear(ball.velocity, 1, 1, 1);
}

// ---- the ball model ----

TEST_F(BallTest, SetModelTakesTheFirst32EmittersDepthFirstFrozenWithAHugeThreshold) {
    // Eight groups of five: g, g's child c0 with its child c1, then c2 and c3 beside c0.
    std::vector<ModelNode> groups;
    std::vector<std::string> order;
    // The longest name, such as g7c3, has four characters and fits the buffer with room to spare.
    auto name = [](int g, const char* suffix) {
        char text[16];
        std::snprintf(text, sizeof(text), "g%d%s", g, suffix);
        return std::string(text);
    };
    for (int g = 0; g < 8; ++g) {
        groups.push_back(qotest::emitterNode(
            name(g, ""), {qotest::emitterNode(name(g, "c0"), {qotest::emitterNode(name(g, "c1"))}),
                          qotest::emitterNode(name(g, "c2")), qotest::emitterNode(name(g, "c3"))}));
        // This is the depth-first order, parent before child and child before sibling. It has to
        // match the nesting built above, since slots are compared by position.
        for (const char* suffix : {"", "c0", "c1", "c2", "c3"})
            order.push_back(name(g, suffix));
    }
    ASSERT_TRUE(load(qotest::ballModelRoot(std::move(groups))));
    ASSERT_TRUE(ball.setModel(model));
    EXPECT_EQ(ball.model, &model);
    EXPECT_EQ(ball.node, model.findSpaceByName(Qo::PureString("ball")));
    // 32 slots hold the six full groups g0 to g5, which make 30, and then g6 and g6c0.
    for (int i = 0; i < 32; ++i) {
        ASSERT_NE(ball.attachedEmitters[i].node, nullptr) << i;
        EXPECT_EQ(qotest::nameOf(ball.attachedEmitters[i].node->name), order[size_t(i)]);
        EXPECT_EQ(ball.attachedEmitters[i].emitter, &emitter(order[size_t(i)]));
        EXPECT_FLOAT_EQ(ball.attachedEmitters[i].threshold, 1e15f);
        EXPECT_TRUE(frozen(order[size_t(i)]));
    }
    for (size_t i = 32; i < order.size(); ++i)
        EXPECT_FALSE(frozen(order[i])) << order[i];
    // Group 3 starts at 15 and c1 is third in its group, hence 17. By the same count g6c1 would be
    // 32, one past the last slot.
    EXPECT_EQ(ball.particleIndex(Qo::PureString("g3c1")), 17);
    EXPECT_EQ(ball.particleIndex(Qo::PureString("g6c1")), 0); // the 33rd: not attached
}

TEST_F(BallTest, ParticleIndexComparesFilledSlotsOnlyAndAnswersZeroForAnUnknownName) {
    ASSERT_TRUE(load(qotest::ballModelRoot(
        {qotest::emitterNode("spark"), qotest::emitterNode("smoke"), qotest::emitterNode({})})));
    ASSERT_TRUE(ball.setModel(model));
    EXPECT_EQ(ball.particleIndex(Qo::PureString("smoke")), 1);
    EXPECT_EQ(ball.particleIndex(Qo::PureString("spark")), 0);
    // Zero means both the first slot and an unknown name, so a result of 0 does not prove that the
    // emitter is attached.
    EXPECT_EQ(ball.particleIndex(Qo::PureString("fire")), 0);
    // An empty slot's missing node is never compared, not even with an empty name.
    EXPECT_EQ(ball.particleIndex(Qo::PureString("")), 2);
    EXPECT_EQ(ball.particleIndex(Qo::PureString(nullptr, 0)), 0);
    EXPECT_EQ(ball.attachedEmitters[3].node, nullptr);
}

TEST_F(BallTest, SetModelWithoutABallNodeFailsLoggedAndLeavesTheBallAsItWas) {
    ASSERT_TRUE(load(qotest::ballModelRoot({qotest::emitterNode("spark")}, false)));
    // The captures must exist before the calls whose messages they count.
    qotest::LogLines sceneLines(Qo::log_scene);
    qotest::LogLines physicsLines(Physics::log_physics);
    EXPECT_FALSE(ball.setModel(model));
    EXPECT_EQ(sceneLines.lines.size(), 1u);
    EXPECT_EQ(ball.model, nullptr);
    EXPECT_EQ(ball.node, nullptr);
    EXPECT_EQ(ball.attachedEmitters[0].node, nullptr);
    // The missing ball node has to be noticed before any emitter is attached or frozen, or the
    // failed call would leave the model changed.
    EXPECT_FALSE(frozen("spark"));

    // A "ball" the ball cannot place fails the same way.
    Qo::Fp::Model flat;
    qotest::ModelWriter w;
    // This node is found by name, but it is a plain node without a transform, so the refusal is
    // logged by physics and not by the scene.
    w.root = qotest::transformable("root", nullptr, {qotest::testNode("ball")});
    ASSERT_TRUE(qotest::loadModel(flat, w.build()));
    EXPECT_FALSE(ball.setModel(flat));
    EXPECT_EQ(physicsLines.lines.size(), 1u);
    EXPECT_EQ(ball.node, nullptr);
}

TEST_F(BallTest, ABallModelWithoutShadowOrCentreLeavesThemNull) {
    ASSERT_TRUE(load(qotest::ballModelRoot({}, true, false, false)));
    ASSERT_TRUE(ball.setModel(model));
    EXPECT_EQ(ball.shadowNode, nullptr);
    EXPECT_EQ(ball.centreNode, nullptr);
    ball.position = Point3_float(1, 2, 3);
    // Drawing has to skip the two null nodes and still place the ball.
    ball.actualize();
    expectNear(ball.node->localMatrix->getTranslation(), 1, 2, 3);
}

} // namespace
