// The "mechanisms" fragment on the demo table: the spring falls, kicks and saves through the
// real scene; the mover and the shower follow their interfaces through pauses, resets, saves
// and hot-seat passes; the redirectors turn balls in priority order with a server-tuned cone.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "Events/TelemetrySeams.h"
#include "Physics/Ball.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Table/AnimatedSpring.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/ObjectMover.h"
#include "ZIvozo/MOK/Porszivo.h"
#include "ZIvozo/MOK/Spring.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "mokelements/StoredGame.h"
#include "online/ServedTelemetry.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace moktest {
namespace {

using MechanismDoubles = OwnGameDoubles;

using qotest::DemoGui;

using Bytes = std::vector<uint8_t>;

// Owns one demo table that runs the physics, balls and mechanisms logic without a GPU, and gives
// the tests typed access to its resources, nodes and balls. Start must have succeeded before the
// other methods are used, since each of them dereferences table. The runner is declared after the
// table, so it is destroyed before it.
struct MechanismTable {
    MechanismDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;

    // Nodes named in missingNodes are taken out before the host is built from the demo, so the
    // mechanisms already initialise without them. The result is false when the host does not start
    // or when starting left table empty.
    bool Start(const std::vector<std::string>& missingNodes = {}) {
        qotest::DemoTable demo;
        for (const std::string& name : missingNodes)
            demo.removeNode(name);
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "mechanisms"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        if (!runner->start() || !table)
            return false;
        // Balls 0 to 2 start with active at 0; a test that needs the physics to move a ball has to
        // set it back to 1, as the launch test does.
        for (int i = 0; i < 3; ++i)
            Ball(i)->active = 0;
        return true;
    }
    template <class T> T* Get(const char* key) { return gltest::Find<T>(*table, key); }
    Physics::Ball* Ball(int i) {
        return Get<GLBall>(("ball_" + std::to_string(i)).c_str())->GetPhysicsBall();
    }
    Qo::Fp::Space* Node(const char* name) { return table->GetSpaceByName(Qo::PureString(name)); }
    Physics::AnimatedSpring* Spring() { return Get<GLAnimatedSpring>("spring_1")->GetBody(); }
    // One physics sub-step per frame.
    void Frames(int n, float dt = 1.0f / 240) {
        PlayTable* play = table->GetPlayTable();
        // With the slice equal to dt, the time handed to process is exactly one slice. At the
        // default dt, n calls advance the simulation by n/240 s, so 30 frames are 0.125 s; the
        // closed-form checks below count on this.
        play->physicsSlice = dt;
        for (int i = 0; i < n; ++i) {
            table->PreProcess(dt);
            const bool ran = play->process(dt, 1.0f);
            table->PostProcess(dt, ran);
        }
    }
    Bytes Store() { return elementtest::StoreGame(*table, tableBytes); }
    bool Restore(const Bytes& b) { return elementtest::RestoreGame(*table, b, tableBytes); }
    // Goes to both StoreGame and RestoreGame, so it belongs to the stored bytes: a test that
    // carries them over to a fresh table carries this number along too.
    size_t tableBytes = 0;
};

// Base fixture of all the mechanism tests. It starts no table by itself: a test calls Begin, or
// t.Start directly when it wants nodes left out.
class MechanismsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        Seams::current.telemetry = &telemetry;
        gltest::HarnessProbe::Log().clear();
    }
    // The order matters: the runner goes before the table it drives, and both go before the seams
    // are reset, because the seams hold plain pointers to this fixture's gui and telemetry that
    // the table may still use.
    void TearDown() override {
        t.runner.reset();
        t.table.reset();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    // Clears the probe log after the start, so that a test sees only the signals its own actions
    // cause.
    void Begin() {
        ASSERT_TRUE(t.Start());
        gltest::HarnessProbe::Log().clear();
    }

    DemoGui gui;
    TelemetryDouble telemetry;
    gltest::FakeGLInterface host;
    // Initialised from host and therefore declared after it; members are constructed in
    // declaration order and destroyed in reverse, so the installation ends before host does.
    gltest::ScopedGLInterface installed{host};
    MechanismTable t;
};

// The x axis is row 0 of the world matrix. Rows hold the axes and row 3 holds the translation,
// which is why the launch test reads the node's place from m(3, 0) and m(3, 2).
Qo::Vector3_float XAxis(const Qo::Fp::Space* node) {
    const Qo::Matrix_float& m = node->currentWorldMatrix();
    return Qo::Vector3_float(m(0, 0), m(0, 1), m(0, 2));
}

// ---- spring ----------------------------------------------------------------------------------

TEST_F(MechanismsDemoTest, TheSpringFallsWithConstantAccelerationAndKicksOnlyUntilItArrives) {
    Begin();
    Physics::AnimatedSpring* body = t.Spring();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->channel, nullptr);
    GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
    // A target above the present position is taken at once instead of being moved to, which the
    // next check shows. The fall therefore starts from exactly 1.
    spring->OnsetTargetPosition(1.0f);
    EXPECT_EQ(body->position, 1.0f);
    t.Frames(1);
    spring->OnsetTargetPosition(0.0f);
    const float h = 1.0f / 240;
    int arrival = -1;
    float kickAtArrival = 0;
    // The fall from 1 to 0 needs sqrt(1/8) = 0.354 s, or 84.9 sub-steps, so 100 rounds are enough;
    // if the spring never arrives, arrival stays -1 and the assertion after the loop fails.
    for (int k = 1; k <= 100 && arrival < 0; ++k) {
        // the kick goes along the node's x axis as the sub-step finds it, before posing it
        const Qo::Vector3_float x = XAxis(t.Node("spring_arm"));
        t.Frames(1);
        // The last sub-step of the fall ends at or just past the target; the next one holds it.
        if (body->velocity == 0.0f) {
            // A zero velocity marks the first holding sub-step, so the fall ended one earlier. In
            // numbers: sub-step 85 ends at 1 - 8 * (85/240)^2 = -0.0035, sub-step 86 puts the
            // position back to 0, and arrival becomes 85.
            arrival = k - 1;
            EXPECT_EQ(body->position, 0.0f);
        } else {
            kickAtArrival = body->velocity;
            // The position follows 1 - 8t^2, half of an acceleration of 16. The tolerance also
            // fixes the way of integrating: adding speed first and then moving by the new speed
            // would be off by 8 * k * h^2, about 0.012 at k = 85, far above 1e-4.
            EXPECT_NEAR(body->position, 1.0f - 8.0f * (float(k) * h) * (float(k) * h), 1e-4f) << k;
            EXPECT_NEAR(body->velocity, 16.0f * float(k) * h, 1e-3f) << k;
            // The vector handed to the balls is the scalar kick along the node's x axis, so it has
            // to be compared with the axis read before the step.
            EXPECT_NEAR(body->linearVelocity.x, x.x * body->velocity, 1e-5f);
            EXPECT_NEAR(body->linearVelocity.z, x.z * body->velocity, 1e-5f);
        }
    }
    ASSERT_GT(arrival, 0);
    EXPECT_NEAR(float(arrival) * h, 0.354f, h);
    // Sub-step 85 leaves a kick of 16 * 85/240 = 5.67; the ideal value at the moment of arrival is
    // 16 * 0.3536 = 5.66.
    EXPECT_NEAR(kickAtArrival, 5.66f, 0.02f);
    EXPECT_EQ(body->linearVelocity.x, 0.0f);
    EXPECT_EQ(body->linearVelocity.z, 0.0f);
}

TEST_F(MechanismsDemoTest, TargetsAndAccelerationChangedMidFallActAsTheRulesSay) {
    Begin();
    Physics::AnimatedSpring* body = t.Spring();
    ASSERT_NE(body, nullptr);
    GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
    const float h = 1.0f / 240;
    // Raising the target to 1 places the spring there immediately and lowering it to 0 releases
    // it, so the pair starts a fall without a frame in between. After the 20 frames below it
    // stands near 1 - 8 * (20/240)^2 = 0.944.
    spring->OnsetTargetPosition(1.0f);
    spring->OnsetTargetPosition(0.0f);
    t.Frames(20);
    // a lower target keeps the fall speed
    const float fall = body->releaseSpeed;
    const float kick = body->velocity;
    // Both the old target 0 and the new -0.5 lie below the spring, so the fall simply goes on;
    // restarting it from rest here would lose the speed already gained.
    spring->OnsetTargetPosition(-0.5f);
    EXPECT_EQ(body->releaseSpeed, fall);
    EXPECT_EQ(body->velocity, kick);
    // a new acceleration acts from the next sub-step on
    spring->OnsetAcceleration(64.0f);
    EXPECT_EQ(body->acceleration, 64.0f);
    EXPECT_EQ(body->releaseSpeed, fall);
    t.Frames(1);
    EXPECT_NEAR(body->releaseSpeed, fall + 64.0f * h, 1e-5f);
    // The kick does not grow in proportion to the acceleration. It gains 4 * 8 = 32 per second
    // here against 16 in the test above, only double, although the acceleration went from 16 to
    // 64.
    EXPECT_NEAR(body->velocity, kick + h * 4.0f * 8.0f, 1e-5f);
    // a reset leaves it where it is
    const float position = body->position;
    // The table reset neither moves the spring nor touches its target, so it stays in mid-fall
    // with -0.5 still ahead of it.
    t.table->Reset();
    EXPECT_EQ(body->position, position);
    EXPECT_EQ(body->targetPosition, -0.5f);
    // a higher target is taken at once, without speed
    ASSERT_GT(body->releaseSpeed, 0.0f);
    // The spring is near 0.938 by now, so 0.99 counts as a higher target. With more frames before
    // this line the case would stay the same; with far fewer the spring could still be above 0.99
    // and the fall would continue.
    spring->OnsetTargetPosition(0.99f);
    EXPECT_EQ(body->position, 0.99f);
    EXPECT_EQ(body->velocity, 0.0f);
    EXPECT_EQ(body->releaseSpeed, 0.0f);
    EXPECT_EQ(body->linearVelocity.x, 0.0f);
    EXPECT_EQ(body->linearVelocity.z, 0.0f);
}

TEST_F(MechanismsDemoTest, ABallAgainstTheFallingSpringIsLaunchedAlongItsXAxis) {
    Begin();
    Physics::AnimatedSpring* body = t.Spring();
    ASSERT_NE(body, nullptr);
    GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
    spring->OnsetTargetPosition(0.0f);
    // One frame lets the spring settle at 0 and pose its node before the pose is read. The matrix
    // is then copied by value, because later frames move the node.
    t.Frames(1);
    Qo::Fp::Space* node = t.Node("spring_arm");
    const Qo::Matrix_float m = node->currentWorldMatrix();
    const Qo::Vector3_float x = XAxis(node);
    Physics::Ball* ball = t.Ball(0);
    ball->active = 1;
    ball->gravityFactor = 0;
    const float r = ball->radius;
    // The ball's centre lies on the node's x axis at 0.01 plus its radius, less 0.0002, so it
    // starts in slight overlap with anything reaching 0.01 from the node. Both positions are set
    // alike, so the jump does not look like movement.
    ball->position = ball->previousPosition = Qo::Point3_float(
        m(3, 0) + x.x * (0.01f + r - 0.0002f), r + 0.001f, m(3, 2) + x.z * (0.01f + r - 0.0002f));
    ball->velocity = Qo::Vector3_float();
    // The spring jumps to 0.05 and falls back to 0 in sqrt(0.05/8) = 0.079 s, about 19 sub-steps.
    // The 60 frames below cover the whole fall and leave the ball time to run free.
    spring->OnsetTargetPosition(0.05f);
    spring->OnsetTargetPosition(0.0f);
    t.Frames(60);
    const Qo::Vector3_float v = ball->velocity;
    const float along = v.x * x.x + v.y * x.y + v.z * x.z;
    EXPECT_GT(along, 0.05f);
    // What remains of the horizontal velocity after taking out the part along the axis may be at
    // most a tenth of it, so the launch has to follow the axis and not merely push the ball away.
    EXPECT_NEAR(std::hypot(v.x - along * x.x, v.z - along * x.z), 0.0f, 0.1f * along);
}

// The spring's motion state, and its node's pose, per frame.
std::vector<float> SpringTrace(MechanismTable& m, int frames) {
    // Each frame adds 4 state values and the 16 matrix elements, so 80 frames give 1600 floats.
    std::vector<float> trace;
    for (int k = 0; k < frames; ++k) {
        m.Frames(1);
        const Physics::AnimatedSpring* b = m.Spring();
        trace.insert(trace.end(), {b->position, b->velocity, b->releaseSpeed, b->targetPosition});
        const Qo::Matrix_float& w = m.Node("spring_arm")->currentWorldMatrix();
        trace.insert(trace.end(), w.m, w.m + 16);
    }
    return trace;
}

TEST_F(MechanismsDemoTest, ASpringSavedMidFallContinuesIdenticallyInAFreshTable) {
    // One host at a time: the installed-table scan is process-wide.
    Bytes mid;
    size_t tableBytes = 0;
    std::vector<float> expected;
    {
        PlayTableSeams seams;
        // Assigned after PlayTableSeams is constructed, so this is the telemetry in force when the
        // table starts.
        Seams::current.telemetry = &telemetry;
        Begin();
        t.table->GameBegin();
        GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
        spring->OnsetTargetPosition(1.0f);
        spring->OnsetTargetPosition(0.0f);
        t.Frames(30);
        mid = t.Store();
        tableBytes = t.tableBytes;
        // The first table is restored from its own save before tracing, so both traces begin right
        // after a load and differ only in the table being used or fresh.
        ASSERT_TRUE(t.Restore(mid));
        t.table->GetPlayTable()->countdown = -1;
        // The save was taken after 30 sub-steps, at 1 - 8 * 0.125^2 = 0.875. Another 80 reach
        // sub-step 110, past the arrival near 85, so the trace covers the rest of the fall, the
        // stop and the hold.
        expected = SpringTrace(t, 80);
        t.runner.reset();
        t.table.reset();
    }
    PlayTableSeams seams;
    Seams::current.telemetry = &telemetry;
    Begin();
    t.table->GameBegin();
    t.tableBytes = tableBytes;
    ASSERT_TRUE(t.Restore(mid));
    EXPECT_GT(t.Spring()->position, 0.0f);
    t.table->GetPlayTable()->countdown = -1;
    const std::vector<float> trace = SpringTrace(t, 80);
    ASSERT_EQ(trace.size(), expected.size());
    // Compares the bytes, not values within a tolerance: a single differing bit in the motion or
    // the pose fails the test.
    EXPECT_EQ(std::memcmp(trace.data(), expected.data(), trace.size() * sizeof(float)), 0);
}

// ---- mover -----------------------------------------------------------------------------------

class MoverDemoTest : public MechanismsDemoTest {
protected:
    void SetUp() override {
        MechanismsDemoTest::SetUp();
        Begin();
        mover = t.Get<ObjectMover>("mover_1");
        faceA = t.Get<ObjectMoverInterface>("mover_face_a");
        faceB = t.Get<ObjectMoverInterface>("mover_face_b");
        modeA = t.Get<GLResourceOwner>("mode_mech_a");
        modeB = t.Get<GLResourceOwner>("mode_mech_b");
        // Null when the mover is missing or has no node, which ends the set-up at the assertion
        // below instead of crashing in a test.
        obj = mover ? mover->GetMovedNode() : nullptr;
        ASSERT_NE(obj, nullptr);
    }
    Qo::Fp::Space* Position(int i) { return t.Node(("mover_pos_" + std::to_string(i)).c_str()); }
    // Exact equality is meant: with moveLocaly on, the mover copies the position's local matrix
    // and computes nothing. It does not hold for world copies, where the reset test compares world
    // matrices instead.
    bool AtLocal(int i) { return obj->local == *Position(i)->localMatrix; }

    ObjectMover* mover = nullptr;
    ObjectMoverInterface* faceA = nullptr;
    ObjectMoverInterface* faceB = nullptr;
    GLResourceOwner* modeA = nullptr;
    GLResourceOwner* modeB = nullptr;
    Qo::Fp::Transformable* obj = nullptr;
};

TEST_F(MoverDemoTest, PositionsMoveAndShowTheNodeAndEmptyOnesOnlyChangeItsVisibility) {
    EXPECT_EQ(mover->resetOrder, 129);
    EXPECT_EQ(mover->Pos, 0);
    EXPECT_TRUE(AtLocal(0));
    modeA->Onactivate();
    faceA->Onmove(2);
    EXPECT_EQ(mover->Pos, 2);
    EXPECT_TRUE(AtLocal(2));
    EXPECT_TRUE(obj->visible);

    // an empty position: the node stays, "Pos" too; only the visibility of that index counts
    obj->dirtyFlags = 0;
    faceA->Onmove(6);
    EXPECT_EQ(mover->Pos, 2);
    EXPECT_TRUE(AtLocal(2));
    EXPECT_TRUE(obj->visible);
    EXPECT_EQ(obj->dirtyFlags, 0u);
    faceA->Onmove(7);
    EXPECT_EQ(mover->Pos, 2);
    EXPECT_FALSE(obj->visible);
    EXPECT_NE(obj->dirtyFlags & Qo::Fp::Space::dirtyVisibility, 0u);

    faceA->Onmove(3);
    EXPECT_EQ(mover->Pos, 3);
    // Position 3 has a node but is marked hidden, so the move places the node and keeps it
    // invisible; placing and showing are separate decisions.
    EXPECT_TRUE(AtLocal(3));
    EXPECT_FALSE(obj->visible);
    faceA->Onmove(1);
    EXPECT_TRUE(obj->visible);

    // the low 32 bits; outside the 32 positions nothing at all
    faceA->Onmove((1ll << 40) + 2);
    EXPECT_EQ(mover->Pos, 2);
    EXPECT_TRUE(AtLocal(2));
    // The last value has 33 in its low 32 bits, so cutting it down must come before the range
    // check. The valid positions are 0 to 31.
    for (long long outside : {32ll, -1ll, (1ll << 40) + 33}) {
        faceA->Onmove(outside);
        EXPECT_EQ(mover->Pos, 2);
        EXPECT_TRUE(AtLocal(2));
        EXPECT_TRUE(obj->visible);
    }
}

TEST_F(MoverDemoTest, APausedOrInactiveModeCannotMoveAndItsContinuePutsTheMoverBack) {
    // The mode has not been activated yet, so the request is dropped.
    faceA->Onmove(4);
    EXPECT_EQ(mover->Pos, 0);
    modeA->Onactivate();
    faceA->Onmove(5);
    EXPECT_EQ(mover->Pos, 5);
    // Activating the second mode pauses the first, whose interface keeps the mover's present
    // position, 5, in PausedState.
    modeB->Onactivate();
    ASSERT_TRUE(modeA->IsPaused());
    EXPECT_EQ(faceA->PausedState, 5);
    faceA->Onmove(4);
    EXPECT_EQ(mover->Pos, 5);
    faceB->Onmove(1);
    EXPECT_EQ(mover->Pos, 1);
    EXPECT_TRUE(AtLocal(1));
    // Ending the second mode continues the first one, which puts the mover back from 1 to the kept
    // 5 and sets PausedState to -1, the mark for no pending pause.
    modeB->Ondeactivate();
    ASSERT_FALSE(modeA->IsPaused());
    EXPECT_EQ(mover->Pos, 5);
    EXPECT_TRUE(AtLocal(5));
    EXPECT_EQ(faceA->PausedState, -1);
    // the paused mode's request was not remembered; no pause pending: Continue leaves it
    faceB->Onmove(2);
    EXPECT_EQ(mover->Pos, 5);
    faceA->Onmove(2);
    faceA->Continue();
    EXPECT_EQ(mover->Pos, 2);
}

TEST_F(MoverDemoTest, AResetTakesTheDefaultAndMoveLocalyDecidesWhichMatrixIsCopied) {
    modeA->Onactivate();
    faceA->Onmove(3);
    // Set by hand, as if a pause were pending, to show that the reset forgets it; otherwise a
    // later Continue would bring the old position back over the default.
    faceA->PausedState = 3;
    t.table->Reset();
    EXPECT_EQ(mover->Pos, 0);
    EXPECT_TRUE(obj->visible);
    EXPECT_EQ(faceA->PausedState, -1);
    mover->defaultPosition = 4;
    t.table->Reset();
    EXPECT_EQ(mover->Pos, 4);
    EXPECT_TRUE(AtLocal(4));
    modeA->Onactivate();

    // The moved node hangs under a turned frame: a local copy does not put it on the
    // position, a world copy does.
    const Qo::Matrix_float& target = Position(1)->currentWorldMatrix();
    faceA->Onmove(1);
    // Copied by value, because the moves below rewrite the node's world matrix; target can stay a
    // reference, as position 1 itself is never moved.
    const Qo::Matrix_float local = obj->currentWorldMatrix();
    EXPECT_GT(std::fabs(local(3, 0) - target(3, 0)) + std::fabs(local(3, 2) - target(3, 2)), 0.01f);
    mover->moveLocaly = false;
    // Going by way of 4 makes the return to 1 a real change, so the check does not depend on what
    // a request for the current position does.
    faceA->Onmove(4);
    faceA->Onmove(1);
    const Qo::Matrix_float& world = obj->currentWorldMatrix();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(world.m[k], target.m[k], 1e-5f) << k;
}

TEST_F(MoverDemoTest, SavesCarryThePositionUnlessSkippedWholeOrPerTable) {
    modeA->Onactivate();
    faceA->Onmove(2);
    std::vector<unsigned char> bytes = gltest::SaveEngine(*t.table);
    faceA->Onmove(4);
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes));
    EXPECT_EQ(mover->Pos, 2);
    EXPECT_TRUE(AtLocal(2));

    // hot seat: the position belongs to the table and stays over a pass
    mover->skipHotseat = true;
    t.table->SetHotseatSaveMode(true);
    bytes = gltest::SaveEngine(*t.table);
    faceA->Onmove(4);
    // The save was made at 2 and the mover has since gone to 4. Staying at 4 shows that the load
    // does not bring the old place back while the hot-seat mode is on.
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes));
    t.table->SetHotseatSaveMode(false);
    EXPECT_EQ(mover->Pos, 4);
    EXPECT_TRUE(AtLocal(4));
    // out of old saves too, but in new ones outside the hot seat
    bytes = gltest::SaveEngine(*t.table, 0, 1 << 20, 12);
    // Saved at 4 and moved to 5 before loading: version 12 leaves 5 in place, while the version 13
    // round below goes from 1 back to the saved 5.
    faceA->Onmove(5);
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes, true, 0, 12));
    EXPECT_EQ(mover->Pos, 5);
    bytes = gltest::SaveEngine(*t.table, 0, 1 << 20, 13);
    faceA->Onmove(1);
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes, true, 0, 13));
    EXPECT_EQ(mover->Pos, 5);

    // skipped whole: neither saved nor put back after a load
    mover->skipHotseat = false;
    mover->skipSave = true;
    faceA->Onmove(2);
    bytes = gltest::SaveEngine(*t.table);
    faceA->Onmove(5);
    // The node is put somewhere no position would leave it, so a load that posed it again would
    // show up even with Pos unchanged.
    obj->local = Qo::Matrix_float::identity;
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes));
    EXPECT_EQ(mover->Pos, 5);
    EXPECT_TRUE(obj->local == Qo::Matrix_float::identity);
}

// ---- shower ----------------------------------------------------------------------------------

class ShowerDemoTest : public MechanismsDemoTest {
protected:
    void SetUp() override {
        MechanismsDemoTest::SetUp();
        Begin();
        shower = t.Get<ObjectShower>("shower_1");
        faceA = t.Get<ObjectShowerInterface>("shower_face_a");
        faceB = t.Get<ObjectShowerInterface>("shower_face_b");
        modeA = t.Get<GLResourceOwner>("mode_mech_a");
        modeB = t.Get<GLResourceOwner>("mode_mech_b");
        node = shower ? shower->GetNode() : nullptr;
        ASSERT_NE(node, nullptr);
    }

    ObjectShower* shower = nullptr;
    ObjectShowerInterface* faceA = nullptr;
    ObjectShowerInterface* faceB = nullptr;
    GLResourceOwner* modeA = nullptr;
    GLResourceOwner* modeB = nullptr;
    Qo::Fp::Space* node = nullptr;
};

TEST_F(ShowerDemoTest, TheSlotsShowAndHideWhileTheModeRunsAndMarkOnlyChanges) {
    EXPECT_EQ(shower->State, 1);
    EXPECT_TRUE(node->visible);
    faceA->Onhide();
    EXPECT_TRUE(node->visible); // mode not activated
    modeA->Onactivate();
    // The node is already visible, so showing it again must leave the cleared flags at 0; only a
    // real change marks the visibility as dirty.
    node->dirtyFlags = 0;
    faceA->Onshow();
    EXPECT_TRUE(node->visible);
    EXPECT_EQ(node->dirtyFlags, 0u);
    faceA->Onhide();
    EXPECT_FALSE(node->visible);
    EXPECT_FALSE(shower->VisibleFlag);
    EXPECT_EQ(shower->State, 0);
    EXPECT_EQ(node->dirtyFlags & Qo::Fp::Space::dirtyVisibility, Qo::Fp::Space::dirtyVisibility);
    faceA->Onvisible(true);
    EXPECT_TRUE(node->visible);
    EXPECT_EQ(shower->State, 1);
    faceA->Onvisible(false);
    EXPECT_FALSE(node->visible);
}

TEST_F(ShowerDemoTest, APausedModeIsIgnoredAndItsContinueRestoresThePausedState) {
    modeA->Onactivate();
    faceA->Onshow();
    modeB->Onactivate();
    ASSERT_TRUE(modeA->IsPaused());
    EXPECT_EQ(faceA->PausedState, 1);
    faceA->Onhide();
    EXPECT_TRUE(node->visible);
    faceB->Onhide();
    EXPECT_FALSE(node->visible);
    // The second mode hid the node, but the first was paused while it was shown, with PausedState
    // 1, so its continuation shows the node again.
    modeB->Ondeactivate();
    EXPECT_TRUE(node->visible);
    EXPECT_EQ(faceA->PausedState, -1);
    // without a pending pause Continue shows
    faceA->Onhide();
    faceA->Continue();
    EXPECT_TRUE(node->visible);
    // a reset takes defaultVisible
    shower->defaultVisible = false;
    // A pending hidden state is planted to prove that the reset clears it. The node itself was
    // visible just before, so it goes dark through defaultVisible alone.
    faceA->PausedState = 0;
    t.table->Reset();
    EXPECT_FALSE(node->visible);
    EXPECT_EQ(shower->State, 0);
    EXPECT_EQ(faceA->PausedState, -1);
}

TEST_F(ShowerDemoTest, SavesKeepTheShownStateAndOldOnesDecideByVisible) {
    modeA->Onactivate();
    faceA->Onhide();
    std::vector<unsigned char> bytes = gltest::SaveEngine(*t.table);
    faceA->Onshow();
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes));
    EXPECT_FALSE(node->visible);

    // a version-12 state carries "Visible" only: shown there, shown after the load
    faceA->Onshow();
    bytes = gltest::SaveEngine(*t.table, 0, 1 << 20, 12);
    faceA->Onhide();
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes, true, 0, 12));
    EXPECT_TRUE(node->visible);
    EXPECT_EQ(shower->State, 1);

    // hot seat: the shown state belongs to the table
    shower->skipHotseat = true;
    t.table->SetHotseatSaveMode(true);
    bytes = gltest::SaveEngine(*t.table);
    // The save was made while the node was shown. It must stay hidden after the load, since with
    // skipHotseat a pass does not carry the shown state.
    faceA->Onhide();
    ASSERT_TRUE(gltest::LoadEngine(*t.table, bytes));
    t.table->SetHotseatSaveMode(false);
    EXPECT_FALSE(node->visible);
}

// ---- redirector ------------------------------------------------------------------------------

class RedirectorDemoTest : public MechanismsDemoTest {
protected:
    void TearDown() override {
        // The table goes before the service it was started under.
        t.runner.reset();
        t.table.reset();
        served.reset();
        MechanismsDemoTest::TearDown();
    }
    void Start() {
        Begin();
        first = t.Get<Porszivo>("porszivo_1");
        second = t.Get<Porszivo>("porszivo_2");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The tests place balls relative to this point, so it has to be read again after each
        // start.
        tail = t.Node("porszivo_tail")->currentWorldMatrix().getTranslation();
    }
    // Ball i `distance` behind the tail on the head-to-tail line, at `speed`, `degrees` off
    // the line toward +x.
    void Aim(int i, float distance, float speed, float degrees) {
        Physics::Ball* b = t.Ball(i);
        b->position = b->previousPosition = Qo::Point3_float(tail.x, tail.y, tail.z + distance);
        const float a = degrees * 3.14159265f / 180;
        b->velocity = Qo::Vector3_float(speed * std::sin(a), 0, -speed * std::cos(a));
    }
    std::vector<std::string> Lines() { return gltest::HarnessProbe::LogLines(); }

    Porszivo* first = nullptr;
    Porszivo* second = nullptr;
    Qo::Point3_float tail;
    // The factor's server, when a test has one; a parameter it defines goes after it.
    std::unique_ptr<PlatformLib::GameServerParameterBase> retyped;
    std::unique_ptr<onlinetest::ServedParameters> served;
};

TEST_F(RedirectorDemoTest, ABallJustOffTheLineIsTurnedAtTheHeadAndReported) {
    Start();
    // A ball 2 degrees off falls between the two limits: above 1.75 it is not aimed yet, below 2.5
    // it is near enough. The correction turns the velocity onto the line and keeps the speed of 2.
    Aim(0, 1.0f, 2.0f, 2.0f);
    t.Frames(1);
    const Qo::Vector3_float v = t.Ball(0)->velocity;
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, -2.0f, 1e-6f);
    EXPECT_EQ(Lines(), std::vector<std::string>{"probe_porszivo_1.Qo::s64=0"});
}

TEST_F(RedirectorDemoTest, AimedBallsEndThePassAndWideOnesLetTheNextBallBeExamined) {
    Start();
    // ball 0 already aimed: nothing changes and ball 1 is not looked at
    Aim(0, 1.0f, 2.0f, 1.0f);
    Aim(1, 1.0f, 2.0f, 2.0f);
    const Qo::Vector3_float before = t.Ball(0)->velocity;
    t.Frames(1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(t.Ball(0)->velocity.x, before.x);
    EXPECT_GT(t.Ball(1)->velocity.x, 0.0f);
    // ball 0 too wide: ball 1 is turned
    Aim(0, 1.0f, 2.0f, 3.0f);
    t.Frames(1);
    EXPECT_GT(t.Ball(0)->velocity.x, 0.0f);
    EXPECT_EQ(Lines(), std::vector<std::string>{"probe_porszivo_1.Qo::s64=1"});
}

TEST_F(RedirectorDemoTest, TheSpeedLimitAndTheOuterRadiusAreExclusive) {
    Start();
    Aim(0, 1.0f, 1.5f, 2.0f);
    t.Frames(1);
    EXPECT_TRUE(Lines().empty());
    // 2.0 units from the tail: the first place whose squared distance reaches 4 is left
    // alone, the one just inside is turned
    float z = tail.z + 1.9f;
    // Walks up one float at a time until the squared distance is no longer below 4, so z is the
    // first rejected value whatever the rounding at this tail position.
    while ((z - tail.z) * (z - tail.z) < 4.0f)
        z = std::nextafter(z, 10.0f);
    Aim(0, z - tail.z, 2.0f, 2.0f);
    // Aim adds the difference back to tail.z, which may round to a neighbouring float, so the
    // exact z is written over it.
    t.Ball(0)->position.z = z;
    t.Frames(1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_GT(t.Ball(0)->velocity.x, 0.0f);
    Aim(0, 0.0f, 2.0f, 2.0f);
    t.Ball(0)->position.z = std::nextafter(z, -10.0f);
    t.Frames(1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"probe_porszivo_1.Qo::s64=0"});
}

TEST_F(RedirectorDemoTest, LowerPrioritiesRunFirstAndOnlyWhileEnabled) {
    Start();
    EXPECT_FALSE(second->processEnabled);
    second->OnenableProcess();
    Aim(0, 1.0f, 2.0f, 2.0f);
    // The enabled second redirector runs first and straightens the ball. The first one then finds
    // it already aimed, which leaves a single line in the log.
    t.Frames(1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"probe_porszivo_2.Qo::s64=0"});
    // an empty cone lets the next redirector look
    gltest::HarnessProbe::Log().clear();
    // A factor of 0 narrows the cone to the line itself, so a ball 2 degrees off lies outside and
    // is left for the next redirector.
    second->OnsetFactor(0.0f);
    Aim(0, 1.0f, 2.0f, 2.0f);
    t.Frames(1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"probe_porszivo_1.Qo::s64=0"});
    // a reset brings back the logic file's switches and the server's factor
    first->OndisableProcess();
    t.table->Reset();
    EXPECT_TRUE(first->processEnabled);
    EXPECT_FALSE(second->processEnabled);
    EXPECT_EQ(second->GetFactor(), 1.0f);
}

TEST_F(RedirectorDemoTest, TheServerFactorNarrowsTheOuterConesWithinZeroAndOne) {
    // The service knows the factor as the schema's float, or as another type a test defines.
    enum class Known { Float, Int, Text };
    struct Case {
        const char* name;
        const char* served; // no server when null
        Known as;
        float factor;
    } cases[] = {
        {"within", "0.5", Known::Float, 0.5f},      {"above one", "3.0", Known::Float, 1.0f},
        {"below zero", "-1", Known::Float, 0.0f},   {"not configured", "", Known::Float, 1.0f},
        {"a whole number", "0", Known::Int, 1.0f},  {"text", "0.5", Known::Text, 1.0f},
        {"no server", nullptr, Known::Float, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.served) {
            // The service and the telemetry seam are set up before Start, because the factor is
            // taken when the table initialises.
            served = onlinetest::serveParameters("");
            ASSERT_FALSE(HasFatalFailure());
            const Qo::PureString name("PorszivoFactor");
            // The same name is defined with another type here, so the float factor cannot be read
            // from it and stays at 1, even for a served 0 or 0.5.
            if (c.as == Known::Int)
                retyped = std::make_unique<PlatformLib::GameServerIntParameter>(
                    name, 90001, PlatformLib::kTelemetryNoDimension, 1);
            if (c.as == Known::Text)
                retyped = std::make_unique<PlatformLib::GameServerStrParameter>(
                    name, 90002, PlatformLib::kTelemetryNoDimension, Qo::PureString("1"));
            if (*c.served)
                served->Reconfigure("\t\tPorszivoFactor = \"" + std::string(c.served) + "\"\n");
            Seams::current.telemetry = &gameTelemetrySeam();
        }
        Start();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(first->GetFactor(), c.factor);
        // The factor scales the angle before the cosine is taken: at 0.5 the limits are 1.25 and
        // 2.5 degrees, and at 0 both cosines are 1.
        EXPECT_FLOAT_EQ(first->outerCosine, std::cos(2.5f * c.factor * 3.14159265f / 180));
        EXPECT_FLOAT_EQ(first->lineCosine, std::cos(5.0f * c.factor * 3.14159265f / 180));
        // converted once at initialisation and kept
        EXPECT_FLOAT_EQ(first->headAngle, std::cos(1.75f * 3.14159265f / 180));
        EXPECT_FLOAT_EQ(first->innerDistance, 0.01f);
        EXPECT_FLOAT_EQ(first->outerDistance, 4.0f);
        first->OnsetFactor(0.25f);
        EXPECT_EQ(first->GetFactor(), 0.25f);
        t.table->Reset();
        EXPECT_EQ(first->GetFactor(), c.factor);
        // Checked again after the reset because taking the cosine a second time would spoil the
        // stored value.
        EXPECT_FLOAT_EQ(first->headAngle, std::cos(1.75f * 3.14159265f / 180));
        // All cases share one fixture, so each one clears up after itself in the same order as
        // TearDown, and the parameter that redefines the name goes after the service.
        t.runner.reset();
        t.table.reset();
        served.reset();
        retyped.reset();
        Seams::current.telemetry = &telemetry;
    }
}

// ---- missing parts ---------------------------------------------------------------------------

TEST_F(MechanismsDemoTest, ATableWithoutTheirNodesLeavesTheMechanismsInertAndSaysSo) {
    // Installed before the start, since the messages about missing nodes are written while the
    // table initialises.
    qotest::LogLines lines(log_table);
    ASSERT_TRUE(t.Start({"spring_arm", "mover_obj", "mover_pos_2", "shower_obj", "porszivo_head"}));
    auto logged = [&](const std::string& text) {
        for (const std::string& line : lines.lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(logged("spring_1: its node is missing"));
    EXPECT_TRUE(logged("mover_1: no node to move"));
    EXPECT_TRUE(logged("shower_1: no node to show"));
    EXPECT_TRUE(logged("Redirector porszivo_1"));

    GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
    EXPECT_EQ(spring->GetBody(), nullptr);
    // Neither setter may need a body; the acceleration is still kept on the resource.
    spring->OnsetTargetPosition(1.0f);
    spring->OnsetAcceleration(8.0f);
    EXPECT_EQ(spring->acceleration, 8.0f);

    t.Get<GLResourceOwner>("mode_mech_a")->Onactivate();
    ObjectMover* mover = t.Get<ObjectMover>("mover_1");
    auto* moverFace = t.Get<ObjectMoverInterface>("mover_face_a");
    // The node of position 2 was removed, so it acts as an empty position and Pos stays 0.
    // Position 4 still has its node, and Pos follows even though there is nothing to move.
    moverFace->Onmove(2);
    EXPECT_EQ(mover->Pos, 0);
    moverFace->Onmove(4);
    EXPECT_EQ(mover->Pos, 4);
    auto* showerFace = t.Get<ObjectShowerInterface>("shower_face_a");
    showerFace->Onhide();
    EXPECT_EQ(t.Get<ObjectShower>("shower_1")->State, 0);

    gltest::HarnessProbe::Log().clear();
    Physics::Ball* b = t.Ball(0);
    const Qo::Point3_float tail = t.Node("porszivo_tail")->currentWorldMatrix().getTranslation();
    b->position = b->previousPosition = Qo::Point3_float(tail.x, tail.y, tail.z + 1.0f);
    // 0.0349 radians is 2 degrees, the same shot the complete table turns in the redirector tests;
    // without the head it must pass unchanged and unreported.
    b->velocity = Qo::Vector3_float(2.0f * std::sin(0.0349f), 0, -2.0f * std::cos(0.0349f));
    t.Frames(1);
    EXPECT_TRUE(gltest::HarnessProbe::LogLines().empty());
    EXPECT_FALSE(t.Get<Porszivo>("porszivo_1")->Process());
}

} // namespace
} // namespace moktest
