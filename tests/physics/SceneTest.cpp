/*
 * Checks how a scene cuts frames into sub-steps, registers objects, passes gravity and nudges on,
 * manages memory and picks candidate bodies for each ball. Most tests build a PhysicsWorld, run
 * whole frames or single scene calls on it, and compare the trace, counters or lists left behind.
 * The tests of subStepCount need no scene, and those of the default records and ball sounds use a
 * bare Physics::Scene, because PhysicsWorld changes some defaults.
 */
#include "physics/PhysicsWorld.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Qo::Point3_float;
using Qo::Vector3_float;
using qotest::PhysicsWorld;

std::vector<std::string> subStepTrace() {
    return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A"};
}

// The count is dt / slice rounded up, and the frame is then shared out evenly: 0.0101 / 0.01 is
// 1.01, so two steps of 0.00505 and not one of 0.01 with a tiny rest. The coarse step must appear
// once, ahead of all sub-steps.
TEST(PhysicsScene, AFrameIsCutIntoEqualSubStepsOfAtMostTheSliceWithTheBroadPhaseOnce) {
    struct Case {
        float dt, slice;
        int n;
        float h;
    };
    for (const Case& c : {Case{0.05f, 0.01f, 5, 0.01f}, Case{0.0101f, 0.01f, 2, 0.00505f},
                          Case{1 / 60.0f, 0.0012f, 14, 1 / 60.0f / 14}, Case{0.001f, 0.01f, 1, 0.001f}}) {
        PhysicsWorld w;
        w.ball(Point3_float(0, 1, 0));
        w.scene.frame(c.dt, c.slice);
        ASSERT_EQ(int(w.scene.subSteps.size()), c.n) << c.dt;
        for (float h : w.scene.subSteps)
            EXPECT_FLOAT_EQ(h, c.h);
        std::vector<std::string> want = {"coarse"};
        for (int i = 0; i < c.n; ++i)
            for (const std::string& s : subStepTrace())
                want.push_back(s);
        EXPECT_EQ(w.scene.trace, want);
    }
    // Frames of no usable length do nothing at all: not even the broad phase runs, and a moving
    // ball stays where it was.
    for (float dt : {1e-30f, 0.0f, -0.01f}) {
        PhysicsWorld w;
        Physics::Ball& b = w.ball(Point3_float(0, 1, 0), Vector3_float(1, 0, 0));
        w.scene.frame(dt, 0.01f);
        EXPECT_TRUE(w.scene.trace.empty());
        EXPECT_EQ(b.position, Point3_float(0, 1, 0));
    }
}

TEST(PhysicsScene, AFrameAHairOverWholeSlicesKeepsItsSubStepCount) {
    // Float rounding puts these a hair above a whole number of slices: they keep that number.
    EXPECT_EQ(Physics::Scene::subStepCount(1 / 60.0f, 1 / 540.0f), 9);
    // This is 1.0001 slices and counts as one, while 1.01 slices below counts as two, so the
    // tolerance lies between those two excesses.
    EXPECT_EQ(Physics::Scene::subStepCount(0.010001f, 0.01f), 1);
    // A sixtieth with the default slice, and frames well over whole slices, round up.
    EXPECT_EQ(Physics::Scene::subStepCount(1 / 60.0f, 0.0012f), 14);
    EXPECT_EQ(Physics::Scene::subStepCount(0.0101f, 0.01f), 2);
    EXPECT_EQ(Physics::Scene::subStepCount(0.05f, 0.01f), 5);
}

TEST(PhysicsScene, ASliceOfZeroOrNotANumberCutsAFrameIntoABoundedNumberOfSubSteps) {
    // The quotient is infinite here and about 1e28 on the next line; neither fits an integer
    // count, so the result must be capped.
    EXPECT_EQ(Physics::Scene::subStepCount(0.01f, 0), Physics::Scene::maxSubSteps);
    EXPECT_EQ(Physics::Scene::subStepCount(0.01f, 1e-30f), Physics::Scene::maxSubSteps);
    // With a slice that is not a number or is negative the quotient says nothing useful, and the
    // frame runs as one step.
    EXPECT_EQ(Physics::Scene::subStepCount(0.01f, std::nanf("")), 1);
    EXPECT_EQ(Physics::Scene::subStepCount(0.01f, -0.01f), 1);
}

TEST(PhysicsScene, ConstructionFillsTheMaterialAndBallPairRecords) {
    Physics::Scene s;
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(s.materials[i].index, i);
        EXPECT_EQ(s.materials[i].rollingSfx, -1);
        EXPECT_FLOAT_EQ(s.materials[i].sfxMinVelocity, 1000);
        EXPECT_FLOAT_EQ(s.materials[i].sfxMaxVelocity, 2000);
        // Materials 0 and 1 start at -1. They are also the two whose meshes are refused as bodies
        // in the registration test.
        EXPECT_FLOAT_EQ(s.materials[i].restitution, i < 2 ? -1 : 0);
    }
    for (const Physics::BallPairProperties& p : s.ballPairs) {
        EXPECT_FLOAT_EQ(p.restitution, 0.9f);
        EXPECT_FLOAT_EQ(p.sfxMaxVelocity, 1);
        EXPECT_EQ(p.collisionSfxCount, 0);
    }
    EXPECT_EQ(s.gravity, Vector3_float());
    EXPECT_EQ(s.random.state, 0u);
    EXPECT_EQ(s.nSnappingIterations, 0);
}

TEST(PhysicsScene, BallSoundsGoIntoBothPairRecordsAndComeOutWithTheGapClosed) {
    Physics::Scene s;
    s.addBallSfx(1, 2, 7);
    s.addBallSfx(1, 2, 8);
    s.addBallSfx(3, 3, 9);
    // Pairs sit in a 4 by 4 table at a * 4 + b, so kinds 1 and 2 share their sounds through
    // records 6 and 9.
    EXPECT_EQ(s.ballPairs[1 * 4 + 2].collisionSfxCount, 2);
    EXPECT_EQ(s.ballPairs[2 * 4 + 1].collisionSfxCount, 2);
    // Kind 3 with itself has one record, 15, and the sound must go in once, not twice.
    EXPECT_EQ(s.ballPairs[15].collisionSfxCount, 1);
    // The kinds are named in the opposite order from the adding calls, and removal must still
    // clear both records. Sound 8 then moves from slot 1 to slot 0.
    s.removeBallSfx(2, 1, 7);
    s.removeBallSfx(2, 1, 42); // absent: nothing changes
    for (int r : {6, 9}) {
        ASSERT_EQ(s.ballPairs[r].collisionSfxCount, 1);
        EXPECT_EQ(s.ballPairs[r].collisionSfx[0], 8);
    }
}

TEST(PhysicsScene, RegistrationMasksBallsRefusesNonPhysicalBodiesAndA33rdBall) {
    PhysicsWorld w;
    // Each ball owns one bit of a 32-bit mask, which is why a 33rd has none left and is refused.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(w.ball(Point3_float(float(i), 0, 0)).mask, 1u << i);
    Physics::Ball extra;
    EXPECT_FALSE(w.scene.add(extra));
    EXPECT_EQ(w.scene.balls.getCount(), 32);

    for (uint8_t material : {0, 1}) {
        auto tris = qotest::collisionPlane(0, 0, 0, 1, 1);
        // Only the second triangle is changed: one triangle of such a material is enough to refuse
        // the whole mesh.
        tris[1].material = material;
        Physics::RigidBody b;
        b.setCollidable(w.mesh(tris));
        EXPECT_FALSE(w.scene.add(b)) << int(material);
        qotest::RecordingResponsiveBody r;
        r.setCollidable(w.mesh(tris));
        EXPECT_FALSE(w.scene.add(r));
        // A refused body must not have been touched, so it has not been sent the gravity either.
        EXPECT_EQ(r.gravityCalls, 0);
    }
    EXPECT_EQ(w.scene.rigidBodies.getCount(), 0);
    EXPECT_EQ(w.scene.responsiveBodies.getCount(), 0);
}

TEST(PhysicsScene, GravityReachesResponsiveBodiesOnlyWhenItChanges) {
    PhysicsWorld w;
    w.scene.setGravity(Vector3_float(0, -5, 0));
    qotest::RecordingResponsiveBody r;
    r.setCollidable(w.mesh(qotest::collisionPlane(0, 0, 0, 1, 1)));
    ASSERT_TRUE(w.scene.add(r));
    // The scene had its gravity before the body came, so the one call was made by add itself.
    EXPECT_EQ(r.gravityCalls, 1);
    EXPECT_EQ(r.lastGravity, Vector3_float(0, -5, 0));
    w.scene.setGravity(Vector3_float(0, -5, 0));
    EXPECT_EQ(r.gravityCalls, 1);
    w.scene.setGravity(Vector3_float(0, -5, 1));
    EXPECT_EQ(r.gravityCalls, 2);
    // The nudge reaches every body and wire sensor.
    Physics::WireSensor wire;
    w.scene.add(wire);
    w.scene.setAdditionalPosition(Vector3_float(0.01f, 0, 0));
    w.scene.setAdditionalVelocity(Vector3_float(0.5f, 0, 0));
    EXPECT_EQ(r.additionalPosition, Vector3_float(0.01f, 0, 0));
    EXPECT_EQ(r.additionalVelocity, Vector3_float(0.5f, 0, 0));
    EXPECT_EQ(wire.additionalPosition, Vector3_float(0.01f, 0, 0));
    // A full reset restarts responsive bodies; every reset resets them.
    w.scene.reset(false);
    w.scene.reset(true);
    EXPECT_EQ(r.resets, 2);
    EXPECT_EQ(r.restarts, 1);
}

TEST(PhysicsScene, SteadyFramesAllocateNothingAndALateRegistrationReallocatesInMakeCleanOnly) {
    PhysicsWorld w;
    w.scene.tracing = false; // the test's own trace would allocate
    w.scene.setGravity(Vector3_float(0, -9.8f, 0));
    Physics::RigidBody& floor = w.body(qotest::collisionPlane(0, -3, -3, 3, 3), nullptr, 0.5f);
    // Reported contacts fill the floor's list, so its growth is part of what is measured.
    floor.contactReportThreshold = 0; // every contact is recorded
    w.ball(Point3_float(0, 0.05f, 0), Vector3_float(0.3f, 0, 0));
    w.ball(Point3_float(0.1f, 0.0135f, 0), Vector3_float(-0.3f, 0, 0.1f));
    w.sphereSensor(Point3_float(0.05f, 0, 0), 0.02f);
    // Warming up: the contact lists grow to the most contacts a frame brings.
    for (int i = 0; i < 120; ++i)
        w.scene.frame(1 / 60.0f, 0.0012f);
    {
        qotest::AllocationCounter counter;
        for (int i = 0; i < 30; ++i)
            w.scene.frame(1 / 60.0f, 0.0012f);
        EXPECT_EQ(counter.allocations(), 0);
    }
    w.body(qotest::collisionBox({2, 0, -0.1f}, {2.1f, 0.05f, 0.1f})); // out of reach: no new contacts
    {
        qotest::AllocationCounter counter;
        // Called directly, so the allocation for the new body falls here and not in the counted
        // frame below.
        w.scene.makeClean();
        EXPECT_GT(counter.allocations(), 0);
    }
    EXPECT_EQ(w.scene.allBodies.getCount(), 2);
    // Each candidate list must have room for every body, so that no broad phase has to grow it.
    EXPECT_EQ(w.balls[0].candidateBodies.getCapacity(), 2);
    qotest::AllocationCounter counter;
    w.scene.frame(1 / 60.0f, 0.0012f);
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(PhysicsScene, TheBroadPhaseListsBodiesWithinReachInBodyOrderForFreeBallsOnly) {
    PhysicsWorld w;
    Physics::RigidBody& near = w.body(qotest::collisionBox({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
    Physics::RigidBody& far = w.body(qotest::collisionBox({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
    // Elements 9 to 11 of the pose hold the translation.
    far.pose.p[9] = 1; // one unit along x
    Physics::Ball& free = w.ball(Point3_float(0.03f, 0, 0));
    Physics::Ball& riding = w.ball(Point3_float(0.03f, 0, 0));
    Physics::BallSpline spline;
    // A ball on a spline stays among the active balls but leaves the free ones, and so gets no
    // candidates.
    riding.setSpline(&spline);
    w.scene.reset(false);
    w.scene.coarseProcess(1 / 60.0f);
    ASSERT_EQ(free.candidateBodies.getCount(), 1);
    EXPECT_EQ(free.candidateBodies[0], &near);
    EXPECT_EQ(riding.candidateBodies.getCount(), 0);
    EXPECT_EQ(w.scene.freeBalls.getCount(), 1);
    EXPECT_EQ(w.scene.activeBalls.getCount(), 2);
    // The reach grows with the frame: 4 dt.
    w.scene.coarseProcess(0.25f);
    // The far box begins at x = 0.99, which is 0.96 from the ball's centre. A frame of 1/60
    // reaches only about 0.067, but 0.25 reaches 1.
    EXPECT_EQ(free.candidateBodies.getCount(), 2);
}

} // namespace
