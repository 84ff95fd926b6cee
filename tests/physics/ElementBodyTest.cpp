/*
 * Drives flipper, vari-target, bumper, slingshot, spinner and diverter bodies through their public
 * calls and compares the result with closed-form numbers or with a reference resolver. The tests
 * set fields by hand, then call process() for free motion or resolveContact() with a contact built
 * by contactAt(), so a single step can be checked without the scene's collision search. Where a
 * body should act as immovable, two identical balls are used: one goes through the body's own
 * resolver, the other through resolveStaticContact(), and their velocities must match exactly. One
 * flipper test runs whole scene frames instead, because it is about finding contacts at high
 * speed. The last tests save a body's state, load it into a second body and compare the bytes.
 */
#include "Physics/ElementBodies.h"
#include "Qo/InputStream.h"
#include "physics/PhysicsWorld.h"
#include "support/RecordingOutputStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Qo::Matrix_float;
using Qo::Point3_float;
using Qo::Vector3_float;
using qotest::PhysicsWorld;

// Sub-step length in seconds, used for every process() call here. Many expected values are written
// as a multiple of it, so they follow when it changes, but the step counts and literal stops
// chosen around it may not.
constexpr float h = 0.0012f;

// A flipper about +y (positive angles turn +x toward -z), on the shared flipper mesh.
Physics::Arm& makeArm(PhysicsWorld& w, std::deque<Physics::Arm>& arms, float maxAngle = 0.8f) {
    Physics::Arm& a = arms.emplace_back();
    // The length 0.08 and the end radii 0.012 and 0.006 appear again in the pass-through check of
    // the speed cap test; change them together.
    a.setCollidable(w.mesh(qotest::collisionFlipper(0, 0, 0, 0.08f, 0.012f, 0.006f, -0.03f, 0.06f), 0.02f));
    a.maxAngle = maxAngle;
    a.acceleration = 2000;
    a.deceleration = 300;
    a.maxAngularSpeed = 60;
    a.inverseMomentOfInertia = 50;
    // The tuning values are in place before initialize(), and the axis is set before
    // setInertiaTensorInverse(). Keep that order when adding settings.
    a.initialize();
    a.axis = Vector3_float(0, 1, 0);
    a.setInertiaTensorInverse();
    a.linearVelocity = Vector3_float();
    return a;
}

// A body contact against the ball as the solver hands it to a resolver.
Physics::Contact contactAt(Physics::Scene& scene, Physics::Ball& ball, Physics::RigidBodyBase& body,
                           const Vector3_float& normal) {
    Physics::Contact c;
    c.ball = &ball;
    c.body = &body;
    c.normal = normal;
    // The normal points from the ball into the body, so the contact point lies one radius from the
    // ball's centre along it, and a positive approachSpeed means the ball is closing in.
    c.point = ball.position + normal * ball.radius;
    // Velocity of the ball relative to the body's surface at the contact point: the body's linear
    // part plus its spin crossed with the arm from its origin is taken off. The body's pose and
    // velocities must therefore be set before this is called.
    c.relativeVelocity =
        ball.velocity - body.linearVelocity - body.angularVelocity.cross(c.point - body.translation());
    c.approachSpeed = normal.dot(c.relativeVelocity);
    c.materialNumber = 2;
    // Points into the scene's material table and must agree with materialNumber. The contact must
    // not outlive the scene.
    c.material = &scene.materials[2];
    return c;
}

// The string from the recording stream serves as a byte container; copying by iterator range keeps
// zero bytes that a C string copy would stop at.
std::vector<uint8_t> saved(const Physics::Scene& scene, const Physics::RigidBodyBase& b) {
    qotest::RecordingOutputStream out;
    b.saveState(scene, out);
    const std::string t = out.text();
    return std::vector<uint8_t>(t.begin(), t.end());
}

void load(Physics::Scene& scene, Physics::RigidBodyBase& b, const std::vector<uint8_t>& bytes) {
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    b.loadState(scene, in);
    // A fatal assertion returns only from this helper, so the calling test carries on after a
    // failed load and may report further mismatches.
    ASSERT_FALSE(in.hasFailed());
}

// ---- flipper ----

TEST(Arm, ATapOfOneSubStepCompletesTheStrokeThenFallsBackUnderDeceleration) {
    PhysicsWorld w;
    std::deque<Physics::Arm> arms;
    Physics::Arm& a = makeArm(w, arms);
    // Power is on for a single sub-step. The arm must still reach maxAngle, since powered outlives
    // the release and is cleared only at the stop.
    a.setPower(1);
    a.process(h);
    a.setPower(0); // released: hold off, powered stays until the stop
    EXPECT_EQ(a.hold, 0);
    EXPECT_EQ(a.powered, 1);
    int steps = 1;
    // The step cap keeps a stalled arm from hanging the test; the exact comparison after the loop
    // then reports it. The counter runs on into the second loop, whose cap of 20000 covers both.
    while (a.angle < a.maxAngle && steps < 10000) {
        a.process(h);
        ++steps;
    }
    EXPECT_EQ(a.angle, a.maxAngle);
    EXPECT_EQ(a.angularSpeed, 0);
    EXPECT_EQ(a.powered, 0);
    // Falling back: the speed drops by deceleration x h each sub-step until it rests at 0.
    a.process(h);
    // One sub-step from rest gives -300 * 0.0012 = -0.36 rad/s.
    EXPECT_FLOAT_EQ(a.angularSpeed, -300 * h);
    while (a.angle > 0 && steps < 20000) {
        a.process(h);
        ++steps;
    }
    EXPECT_EQ(a.angle, 0);
    EXPECT_EQ(a.angularSpeed, 0);
    // The pose follows the angle about the axis.
    EXPECT_NEAR(a.column(0).x, 1, 1e-6f);
}

TEST(Arm, EachReturnToRestDrawsAPowerFactorFromItsOwnGenerator) {
    PhysicsWorld w;
    std::deque<Physics::Arm> arms;
    Physics::Arm& a = makeArm(w, arms);
    a.accelerationRandomness = 0.5f;
    // Snapshot of the scene's generator. It must be unchanged after the draws, which shows that
    // the arms do not disturb the random sequence shared by the rest of the scene.
    const uint32_t sceneRandom = w.scene.random.state;
    // The pinned sequence of the arm's generator from state 0 (top 23 bits of each state).
    const uint32_t states[] = {0x3C6EF35Fu, 0x47502932u, 0xD1CCF6E9u};
    const uint32_t draws[] = {1980281, 2336788, 6874747};
    for (int i = 0; i < 3; ++i) {
        // Starts just above rest and moving down fast: even at the 60 rad/s limit a sub-step
        // covers 0.072 rad, more than the 0.01 left, so each pass of the loop is one return to
        // rest and one draw.
        a.angle = 0.01f;
        a.angularSpeed = -100;
        a.process(h);
        EXPECT_EQ(a.randomState, states[i]);
        // The 23-bit draw divided by 2^23 lies in [0, 1), so the factor lies in [1, 1.5). The
        // first draw gives 1980281 / 8388608, about 0.236, and a factor of about 1.118.
        EXPECT_EQ(a.powerFactor, 1 + 0.5f * (float(draws[i]) / 8388608.0f));
        EXPECT_GE(a.powerFactor, 1);
        EXPECT_LT(a.powerFactor, 1.5f);
    }
    EXPECT_EQ(w.scene.random.state, sceneRandom);
    // The powered speed gain scales with the factor.
    a.angle = 0;
    a.angularSpeed = 0;
    // With no deceleration the speed gain is the powered part alone: 2000 * 0.0012 = 2.4 rad/s
    // times the factor.
    a.deceleration = 0;
    a.powered = 1;
    a.process(h);
    EXPECT_FLOAT_EQ(a.angularSpeed, a.powerFactor * 2000 * h);
}

TEST(Arm, HeldAtItsStopOrDrivenPastAStopTheContactGoesToTheStaticResolver) {
    // Start states in which the arm cannot give way. Pushing along +z at x = 0.05 turns it toward
    // negative angles: in the first case power holds it against that, in the second it already
    // rests at 0.
    struct Case {
        const char* name;
        float previousAngle, angularSpeed;
        uint8_t powered, hold;
        Vector3_float normal;
    };
    // The ball on the -z side of the arm at x = 0.05, pressing on it.
    const Case cases[] = {
        {"held at the stop", 0.8f, 0, 1, 1, Vector3_float(0, 0, 1)},
        {"pushed below 0", 0, 0, 0, 0, Vector3_float(0, 0, 1)},
    };
    for (const Case& k : cases) {
        PhysicsWorld w;
        std::deque<Physics::Arm> arms;
        Physics::Arm& a = makeArm(w, arms);
        a.previousAngle = a.angle = k.previousAngle;
        a.angularSpeed = k.angularSpeed;
        a.powered = k.powered;
        a.hold = k.hold;
        // Writing the angle field does not move the body. The pose has to be rebuilt before
        // contactAt() reads the body's translation and the resolver works on it.
        a.poseFromAngle();
        Physics::Ball& b1 = w.ball(Point3_float(0.05f, 0, -0.03f), Vector3_float(0, 0, 2));
        // Both balls may share one place because the scene is never stepped here, so they cannot
        // collide with each other.
        Physics::Ball& b2 = w.ball(Point3_float(0.05f, 0, -0.03f), Vector3_float(0, 0, 2));
        Physics::Contact c1 = contactAt(w.scene, b1, a, k.normal);
        // Copied before either resolver runs, so both start from the same contact data and differ
        // only in the ball.
        Physics::Contact c2 = c1;
        c2.ball = &b2;
        a.resolveContact(a, w.scene, c1, h, 1);
        Physics::resolveStaticContact(a, w.scene, c2, h, 1);
        EXPECT_EQ(b1.velocity, b2.velocity) << k.name;
        EXPECT_EQ(a.angularSpeed, 0) << k.name;
        EXPECT_EQ(a.angularVelocity, Vector3_float()) << k.name;
    }
}

TEST(Arm, AFreeArmHitByTheBallTakesAnImpulseAndTurns) {
    PhysicsWorld w;
    std::deque<Physics::Arm> arms;
    Physics::Arm& a = makeArm(w, arms);
    // An angle of 0.3 lies between the stops at 0 and 0.8, so the arm is free to turn and must
    // take part in the impulse instead of acting as a fixed body.
    a.previousAngle = a.angle = 0.3f;
    a.poseFromAngle();
    // The ball on the -z side pushes the arm toward negative angles.
    Physics::Ball& b = w.ball(Point3_float(0.05f, 0, -0.03f), Vector3_float(0, 0, 1));
    Physics::Contact c = contactAt(w.scene, b, a, Vector3_float(0, 0, 1));
    const float before = a.angularSpeed;
    a.resolveContact(a, w.scene, c, h, 1);
    EXPECT_LT(b.velocity.z, 1); // the ball lost approach speed
    EXPECT_NE(a.angularSpeed, before);
    // The angular velocity vector has to follow the scalar speed within the same call, since
    // contacts compute the surface velocity from the vector.
    EXPECT_EQ(a.angularVelocity, a.axis * a.angularSpeed);
}

TEST(Arm, ABallAtTheSpeedCapNeverPassesThroughAnArmSwingingAt60RadiansPerSecond) {
    int met = 0, cases = 0;
    // The phase shifts the meeting angle by fractions of 0.05 rad, so contact falls at different
    // moments within a sub-step; the distance along the arm changes the surface speed.
    for (float phase : {0.0f, 0.25f, 0.5f, 0.75f})
        for (float along : {0.035f, 0.07f}) {
            PhysicsWorld w;
            w.scene.tracing = false;
            std::deque<Physics::Arm> arms;
            Physics::Arm& a = makeArm(w, arms, 1.2f);
            // One sub-step could add 1200 rad/s, so the arm is at its 60 rad/s limit almost from
            // the start.
            a.acceleration = 1e6f;
            a.deceleration = 0;
            w.scene.add(a);
            a.contactReportThreshold = 0;
            const float at = 0.6f + phase * 0.05f;
            // The ball starts on the line the arm will reach at angle "at" and moves at speed 4
            // against the swing. At 0.07 along the arm they close at 60 * 0.07 + 4 = 8.2, about
            // 0.0098 per sub-step, which is of the order of the arm's own thickness.
            const Point3_float p(along * std::cos(at), 0, -along * std::sin(at));
            Physics::Ball& b = w.ball(p, Vector3_float(std::sin(at), 0, std::cos(at)) * 4);
            a.setPower(1);
            bool inside = false;
            // Checked after each sub-step, since a ball could enter and leave the arm between two
            // frames. The lambda holds references to locals of this iteration, so frames may only
            // run inside it.
            w.scene.afterSubStep = [&] {
                // Ball centre in the arm's frame: inside the capsule is a pass-through.
                const Vector3_float q = b.position - a.translation();
                const float lx = q.dot(a.column(0)), lz = q.dot(a.column(2));
                // Position along the arm, clamped to its ends, so the radius tapers from 0.012 at
                // the pivot to 0.006 at the tip. Halfway, at lx = 0.04, t is 0.5 and the radius
                // 0.009. Only the ball's centre is tested; overlap of its surface is not a
                // pass-through.
                const float t = std::fmin(std::fmax(lx / 0.08f, 0.0f), 1.0f);
                const float radius = 0.012f + (0.006f - 0.012f) * t;
                inside = inside || std::hypot(lx - t * 0.08f, lz) < radius;
            };
            for (int i = 0; i < 6; ++i) {
                w.scene.frame(1 / 60.0f, h);
                met += a.contacts.isEmpty() ? 0 : 1;
            }
            ++cases;
            ASSERT_FALSE(inside) << "phase " << phase << " along " << along;
        }
    // Without at least one reported contact the test would also pass if the balls simply missed
    // the arm.
    EXPECT_GT(met, 0);
}

// ---- vari-target ----

TEST(VariTarget, AHitAtRestPushesItBackHoldsItThenItSpringsToZeroAndStops) {
    PhysicsWorld w;
    Physics::VariTarget t;
    t.setCollidable(w.mesh(qotest::collisionBox({-0.005f, -0.02f, -0.02f}, {0.005f, 0.02f, 0.02f}), 0.05f));
    t.stiffness = 400;
    t.inverseMass = 20;
    t.holdTime = 0.05f;
    t.maxTravel = 0.03f;
    t.initialize();
    // The plate's direction is +x; the ball comes from -x.
    Physics::Ball& b = w.ball(Point3_float(-0.02f, 0, 0), Vector3_float(2, 0, 0));
    Physics::Contact c = contactAt(w.scene, b, t, Vector3_float(1, 0, 0));
    t.resolveContact(t, w.scene, c, h, 1);
    EXPECT_GT(t.velocity, 0);
    // A hit that moves the plate starts the timer at the full holdTime.
    EXPECT_EQ(t.holdTimer, 0.05f);
    EXPECT_LT(b.velocity.x, 2);
    float highest = 0;
    int steps = 0;
    // 0.05 / 0.0012 is about 41.7, so the loop runs 40 sub-steps, or 0.048 s, and ends while the
    // hold still lasts.
    for (; steps < int(0.05f / h) - 1; ++steps) {
        t.process(h);
        EXPECT_GE(t.velocity, 0) << steps; // held: never moving back while the timer runs
        highest = std::fmax(highest, t.position);
    }
    EXPECT_GT(highest, 0);
    EXPECT_LE(highest, 0.03f);
    // Leaves as soon as the plate is at rest at 0; the limit of 2000 only ends a plate that never
    // settles. The exact comparisons below require it to land on 0, not merely near it.
    for (int i = 0; i < 2000 && !(t.position == 0 && t.velocity == 0); ++i)
        t.process(h);
    EXPECT_EQ(t.position, 0);
    EXPECT_EQ(t.velocity, 0);
    EXPECT_EQ(t.translation(), t.restPosition);
}

TEST(VariTarget, AgainstItsStopsTheContactGoesToTheStaticResolver) {
    // The second position, 0.029997, is slightly short of maxTravel and must already count as
    // being against the far stop.
    for (float position : {0.0f, 0.9999f * 0.03f}) {
        PhysicsWorld w;
        Physics::VariTarget t;
        t.inverseMass = 20;
        t.maxTravel = 0.03f;
        t.initialize();
        t.position = position;
        // At 0 a ball pulling away from the plate (impulse along +direction) cannot move it.
        Physics::Ball& b1 = w.ball(Point3_float(-0.02f, 0, 0), Vector3_float(position == 0 ? -2 : 2, 0, 0));
        Physics::Ball& b2 = w.ball(Point3_float(-0.02f, 0, 0), b1.velocity);
        // The normal turns with the ball's velocity, so the approach speed is +2 at both ends and
        // the contact is a real hit each time.
        const Vector3_float n(position == 0 ? -1 : 1, 0, 0);
        Physics::Contact c1 = contactAt(w.scene, b1, t, n);
        Physics::Contact c2 = c1;
        c2.ball = &b2;
        t.resolveContact(t, w.scene, c1, h, 1);
        Physics::resolveStaticContact(t, w.scene, c2, h, 1);
        EXPECT_EQ(b1.velocity, b2.velocity) << position;
        // A timer still at -1 shows that the contact did not start a hold.
        EXPECT_EQ(t.holdTimer, -1) << position;
    }
}

// ---- kickers ----

TEST(Bumper, KicksExactlyAtItsThresholdInTheXZPlaneAndOnlyBouncesBelow) {
    // 1.5 must kick and 1.499 must not: the threshold itself belongs to the kicking side.
    for (float speed : {1.5f, 1.5f - 1e-3f}) {
        PhysicsWorld w;
        Physics::Bumper bumper;
        bumper.kickThreshold = 1.5f;
        bumper.kickSpeed = 3;
        // No spread, so the added speed can be compared with kickSpeed as an exact amount along x.
        bumper.kickSpread = 0;
        bumper.initialize();
        // The ball east of the bumper's centre, moving west onto it.
        Physics::Ball& b1 = w.ball(Point3_float(0.05f, 0, 0), Vector3_float(-speed, 0, 0));
        Physics::Ball& b2 = w.ball(Point3_float(0.05f, 0, 0), Vector3_float(-speed, 0, 0));
        Physics::Contact c1 = contactAt(w.scene, b1, bumper, Vector3_float(-1, 0, 0));
        // Must hold exactly, or the first case would no longer test equality with the threshold.
        ASSERT_EQ(c1.approachSpeed, speed);
        Physics::Contact c2 = c1;
        c2.ball = &b2;
        bumper.resolveContact(bumper, w.scene, c1, h, 1);
        Physics::resolveStaticContact(bumper, w.scene, c2, h, 1);
        const bool kicks = speed >= 1.5f;
        EXPECT_EQ(bumper.hit, kicks ? 1 : 0);
        // The second ball gets the plain bounce, so subtracting it leaves the kick alone: +3 along
        // x, away from the bumper, or 0 below the threshold.
        EXPECT_FLOAT_EQ(b1.velocity.x - b2.velocity.x, kicks ? 3 : 0) << speed;
        EXPECT_EQ(b1.velocity.y, b2.velocity.y);
        bumper.reset();
        EXPECT_EQ(bumper.hit, 0);
    }
}

TEST(HalfSlingShot, KicksOnlyOnItsPositiveXSide) {
    for (float side : {1.0f, -1.0f}) {
        PhysicsWorld w;
        Physics::HalfSlingShot s;
        s.kickThreshold = 0.01f;
        s.kickSpeed = 2;
        s.kickSpeedPerUnit = 10;
        s.initialize();
        // The approach speed of 2 is far above the threshold of 0.01 on both sides, so only the
        // sign of x can decide whether it kicks.
        Physics::Ball& b = w.ball(Point3_float(0.03f * side, 0, -0.02f), Vector3_float(0, 0, 2));
        Physics::Contact c = contactAt(w.scene, b, s, Vector3_float(0, 0, 1));
        s.resolveContact(s, w.scene, c, h, 1);
        EXPECT_EQ(s.hit, side > 0 ? 1 : 0) << side;
    }
}

// ---- spinner ----

constexpr float pi = 3.14159265f;

// A spinner turning about world x at the origin, gravity along -z (the table's tilt).
struct SpinnerFixture {
    // Declared before the spinner so that the world, which builds its mesh, is destroyed after it.
    PhysicsWorld w;
    Physics::Spinner s;
    SpinnerFixture(float angle = 0) {
        s.setCollidable(w.mesh(qotest::collisionBox({-0.02f, -0.03f, -0.001f}, {0.02f, 0, 0.001f}), 0.05f));
        s.setGravity(Vector3_float(0, 0, -9.8f));
        s.initialize();
        s.pose.rotateX(angle);
        // The count of revolutions watches this value for a change of sign. Turning the pose by
        // hand would leave it stale, so it is recomputed: at angle a it is -9.8 * cos(a).
        s.gravityProjection = s.column(2).dot(s.gravity);
    }
};

TEST(Spinner, CountsOneRevolutionPerTurnOnTheGravityProjectionSignChange) {
    for (float speed : {30.0f, -30.0f}) {
        SpinnerFixture f;
        f.s.angularVelocity = Vector3_float(speed, 0, 0);
        // 833 sub-steps make 0.9996 s, so a steady 30 rad/s gives about 4.77 turns. The count is
        // still 5, because the fifth crossing falls within the unfinished turn.
        for (int i = 0; i < int(1 / h); ++i) {
            f.s.process(h);
            const float r = f.s.rotation();
            ASSERT_GE(r, 0);
            ASSERT_LT(r, 1);
        }
        // 30 rad in a second crosses the -z side 5 times either way round.
        EXPECT_EQ(f.s.revolutions, 5) << speed;
        EXPECT_NEAR(f.s.column(0).x, 1, 1e-6f); // the axis stays exact
    }
}

TEST(Spinner, ASpringPullsTowardItsTargetAngle) {
    SpinnerFixture f(0.3f);
    f.s.flags = Physics::Spinner::springBit(2);
    // Target angle and stiffness of the slot switched on by springBit(2). Starting at 0.3, one
    // sub-step gives -(0.3 - 0.1) * 50 * 0.0012 = -0.012 rad/s.
    f.s.springs[2] = {0.1f, 50};
    f.s.process(h);
    EXPECT_NEAR(f.s.signedSpeed(), -(0.3f - 0.1f) * 50 * h, 1e-6f);
}

TEST(Spinner, FrictionIsNotClampedAtZero) {
    SpinnerFixture f;
    // The constant term acts even at zero speed, so the spinner is set moving: 1 * 0.0012 = 0.0012
    // rad/s.
    f.s.friction[0] = 1;
    f.s.process(h); // at rest: pushed by c0 the positive way
    EXPECT_FLOAT_EQ(f.s.signedSpeed(), 1 * h);
}

TEST(Spinner, LimitsStopItJustShortOfTheirAngleWithBounceFromEitherSide) {
    // Each case approaches the limit at 0.5 from one side, with the flag for that side. The stop
    // lies 1e-4 short of it on the side the spinner came from: 0.4999 or 0.5001.
    struct Case {
        float start, speed;
        uint32_t bit;
        float stop;
    };
    const Case cases[] = {
        {0.3f, 20, Physics::Spinner::limitFromBelowBit(1), 0.5f - 1e-4f},
        {0.7f, -20, Physics::Spinner::limitFromAboveBit(1), 0.5f + 1e-4f},
    };
    for (const Case& k : cases) {
        SpinnerFixture f(k.start);
        f.s.limits[1].angle = 0.5f;
        f.s.limits[1].bounce = 0.25f;
        f.s.flags = k.bit;
        f.s.angularVelocity = Vector3_float(k.speed, 0, 0);
        bool stopped = false;
        for (int i = 0; i < 100 && !stopped; ++i) {
            f.s.process(h);
            // The speed changes sign in the sub-step that hits the limit. The loop has to end
            // right there, as another process() would carry the spinner away from the stop. At 20
            // rad/s it turns 0.024 rad per sub-step and covers the 0.2 rad in nine.
            stopped = f.s.signedSpeed() * k.speed < 0;
        }
        ASSERT_TRUE(stopped) << k.start;
        EXPECT_NEAR(f.s.angle(), k.stop, 2e-6f) << k.start;
        EXPECT_NEAR(f.s.signedSpeed(), -0.25f * k.speed, 1e-3f) << k.start;
    }
}

TEST(Spinner, LockedItDoesNotMoveAndResolvesStaticallyAndRestartClearsEverything) {
    SpinnerFixture f(0.4f);
    // A spring and a limit are switched on along with the lock, so the test also shows that the
    // lock takes precedence over them.
    f.s.flags =
        Physics::Spinner::lockedBit | Physics::Spinner::springBit(0) | Physics::Spinner::limitFromAboveBit(0);
    f.s.angularVelocity = Vector3_float(10, 0, 0);
    const Qo::Matrix3x4c_float before = f.s.pose;
    f.s.process(h);
    // Compares bits instead of values: a locked spinner's pose must not be rewritten even with
    // rounding differences.
    EXPECT_EQ(std::memcmp(before.p, f.s.pose.p, sizeof before.p), 0);
    Physics::Ball& b1 = f.w.ball(Point3_float(0, -0.02f, -0.02f), Vector3_float(0, 0, 2));
    Physics::Ball& b2 = f.w.ball(Point3_float(0, -0.02f, -0.02f), Vector3_float(0, 0, 2));
    Physics::Contact c1 = contactAt(f.w.scene, b1, f.s, Vector3_float(0, 0, 1));
    Physics::Contact c2 = c1;
    c2.ball = &b2;
    f.s.resolveContact(f.s, f.w.scene, c1, h, 1);
    Physics::resolveStaticContact(f.s, f.w.scene, c2, h, 1);
    EXPECT_EQ(b1.velocity, b2.velocity);
    EXPECT_EQ(std::memcmp(before.p, f.s.pose.p, sizeof before.p), 0);
    f.s.revolutions = 7;
    f.s.restart();
    EXPECT_EQ(f.s.flags, 0u);
    EXPECT_EQ(f.s.revolutions, 0);
    EXPECT_EQ(f.s.angle(), 0);
}

TEST(Spinner, AHitFromTheBallSetsItTurning) {
    SpinnerFixture f;
    // The ball below the axis on the -z side, moving +z: it turns the flap about +x negatively.
    Physics::Ball& b = f.w.ball(Point3_float(0, -0.02f, -0.0145f), Vector3_float(0, 0, 2));
    f.s.inverseMomentOfInertia = 2000;
    // No process() call comes before this contact, so the step orientation is filled from the pose
    // by hand; the fixture leaves that to the test, unlike the diverter's.
    f.s.pose.get3x3(f.s.stepOrientation);
    Physics::Contact c = contactAt(f.w.scene, b, f.s, Vector3_float(0, 0, 1));
    f.s.resolveContact(f.s, f.w.scene, c, h, 1);
    EXPECT_LT(b.velocity.z, 2);
    EXPECT_NE(f.s.signedSpeed(), 0);
}

// ---- diverter ----

struct DiverterFixture {
    PhysicsWorld w;
    Physics::Diverter d;
    DiverterFixture() {
        d.setCollidable(w.mesh(qotest::collisionBox({-0.02f, -0.03f, -0.001f}, {0.02f, 0, 0.001f}), 0.05f));
        d.initialize();
        d.setGravity(Vector3_float(0, -9.8f, 0));
        d.pose.get3x3(d.stepOrientation);
    }
};

TEST(Diverter, PushedPastARightAngleItStopsJustShortOfItFromItsRestFrame) {
    for (float speed : {2000.0f, -2000.0f}) {
        DiverterFixture f;
        f.d.angularVelocity = Vector3_float(speed, 0, 0);
        f.d.process(h);
        // 2000 * 0.0012 = 2.4 rad would go past the right angle at 1.5707963, so the flap is set
        // 0.001 rad short of it and its speed is cleared.
        EXPECT_NEAR(f.d.angle(), speed > 0 ? 1.5697963f : -1.5697963f, 1e-6f);
        EXPECT_EQ(f.d.angularVelocity, Vector3_float());
    }
    // Through a contact: stopped there, and the ball gets no impulse in that call.
    DiverterFixture f;
    f.d.inverseMomentOfInertia = 1e6f;
    Physics::Ball& b = f.w.ball(Point3_float(0, -0.02f, -0.0145f), Vector3_float(0, 0, 2));
    Physics::Contact c = contactAt(f.w.scene, b, f.d, Vector3_float(0, 0, 1));
    f.d.resolveContact(f.d, f.w.scene, c, 0.014f, 1); // about 2 rad in the sub-step
    EXPECT_NEAR(std::fabs(f.d.angle()), 1.5697963f, 1e-6f);
    // The ball keeps its exact velocity although the flap was moved, because reaching the stop
    // ends the call before an impulse is applied to it.
    EXPECT_EQ(b.velocity, Vector3_float(0, 0, 2));
}

TEST(Diverter, ALockStopsItAtRestOnCrossingItsWindowAndTheContactGoesStatic) {
    struct Case {
        bool below;
        float speed;
    };
    for (const Case& k : {Case{true, -10}, Case{false, 10}}) {
        DiverterFixture f;
        (k.below ? f.d.lockBelow : f.d.lockAbove) = 1;
        f.d.angularVelocity = Vector3_float(k.speed, 0, 0);
        // Two sub-steps at 10 rad/s would otherwise turn the flap 0.024 rad. The second also shows
        // that it stays at rest once stopped.
        for (int i = 0; i < 2; ++i)
            f.d.process(h);
        EXPECT_EQ(f.d.angle(), 0) << k.below;
        EXPECT_EQ(f.d.angularVelocity, Vector3_float()) << k.below;
    }
    // A contact that drives the locked flap over the window: static resolution.
    DiverterFixture f;
    f.d.lockBelow = 1; // the ball below the hinge turns the flap negatively
    f.d.inverseMomentOfInertia = 3000;
    Physics::Ball& b1 = f.w.ball(Point3_float(0, -0.02f, -0.0145f), Vector3_float(0, 0, 2));
    Physics::Ball& b2 = f.w.ball(Point3_float(0, -0.02f, -0.0145f), Vector3_float(0, 0, 2));
    Physics::Contact c1 = contactAt(f.w.scene, b1, f.d, Vector3_float(0, 0, 1));
    Physics::Contact c2 = c1;
    c2.ball = &b2;
    // The longer sub-step of 0.01 lets the push carry the flap over the lock's window within a
    // single call. The reference resolver must get the same length for the velocities to match.
    f.d.resolveContact(f.d, f.w.scene, c1, 0.01f, 1);
    Physics::resolveStaticContact(f.d, f.w.scene, c2, 0.01f, 1);
    EXPECT_EQ(f.d.angle(), 0);
    EXPECT_EQ(b1.velocity, b2.velocity);
}

// ---- records ----

TEST(ElementBodies, RecordsRoundTripBitForBitAndSteppingOnMatches) {
    PhysicsWorld w;
    std::deque<Physics::Arm> arms;
    Physics::Arm& a = makeArm(w, arms);
    Physics::Arm& a2 = makeArm(w, arms);
    w.scene.add(a);
    a.setPower(1);
    for (int i = 0; i < 5; ++i)
        a.process(h);
    const std::vector<uint8_t> bytes = saved(w.scene, a);
    load(w.scene, a2, bytes);
    // Saving the loaded arm again and comparing the bytes checks everything the record holds
    // without naming its fields.
    EXPECT_EQ(saved(w.scene, a2), bytes);
    // Set by hand so that both arms start the next sub-step from the same previous angle; the 50
    // steps after it must then agree to the last bit.
    a2.previousAngle = a.previousAngle;
    for (int i = 0; i < 50; ++i) {
        a.process(h);
        a2.process(h);
    }
    EXPECT_EQ(std::memcmp(a.pose.p, a2.pose.p, sizeof a.pose.p), 0);
    EXPECT_EQ(a.angle, a2.angle);

    Physics::VariTarget t, t2;
    t.stiffness = 100;
    t.velocity = 0.3f;
    t.holdTimer = 0.01f;
    t.initialize();
    // Set again so that the step starts at 0.3 whatever initialize() does to the velocity.
    t.velocity = 0.3f;
    t.process(h);
    const std::vector<uint8_t> tb = saved(w.scene, t);
    load(w.scene, t2, tb);
    EXPECT_EQ(saved(w.scene, t2), tb);

    SpinnerFixture sf;
    sf.s.flags = 0x123;
    sf.s.revolutions = 9;
    Physics::Spinner s2;
    // The second spinner shares the fixture's mesh, so it must not be used after the fixture's
    // world is gone.
    s2.setCollidable(*sf.s.collidable);
    const std::vector<uint8_t> sb = saved(sf.w.scene, sf.s);
    load(sf.w.scene, s2, sb);
    EXPECT_EQ(saved(sf.w.scene, s2), sb);
    Physics::Diverter d, d2;
    d.lockAbove = 1;
    load(w.scene, d2, saved(w.scene, d));
    EXPECT_EQ(d2.lockAbove, 1);

    Physics::Bumper bu, bu2;
    bu.hit = 1;
    load(w.scene, bu2, saved(w.scene, bu));
    EXPECT_EQ(bu2.hit, 1);
    Physics::HalfSlingShot hs, hs2;
    hs.hit = 1;
    load(w.scene, hs2, saved(w.scene, hs));
    EXPECT_EQ(hs2.hit, 1);
}

TEST(ElementBodies, ACutRecordFailsTheStream) {
    PhysicsWorld w;
    std::deque<Physics::Arm> arms;
    Physics::Arm& a = makeArm(w, arms);
    std::vector<uint8_t> bytes = saved(w.scene, a);
    // Two bytes short, so the record ends before everything has been read. load() cannot be used
    // here, as it asserts that the stream did not fail.
    bytes.resize(bytes.size() - 2);
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    a.loadState(w.scene, in);
    EXPECT_TRUE(in.hasFailed());
}

} // namespace
