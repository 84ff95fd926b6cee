// The "launch" fragment on the demo table: the ball movers on "lane_start" (x up the lane),
// the belt controller on "belt" with a ball riding it, a saved and reloaded belt, and the
// table's launcher (the plunger, served and processed by the running ball manager) on its
// whole launch road: request, ball taken from the house onto the mover's node, launch, and the
// ball climbing the lane with the saver on; the stuck-ball barrier's call for a new ball.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/GLTableSteps.h"
#include "mok/HostDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/Scene.h"
#include "Physics/Sensor.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "Table/Table.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/Launchers.h"
#include "ZIvozo/MOK/Sensor.h"
#include "ZIvozo/MOK/Sound/TableSounds.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <cmath>

namespace moktest {
namespace {

// The real ball manager, score board and arcade effects; the recording controller.
struct LaunchDoubles : Doubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
        s.stickBarrier = nullptr; // the logic's barrier, when the table has one
    }
};

using qotest::DemoGui;

// A sensor body whose ball sets the test writes.
struct ScriptedSensor : Physics::SensorBase {
    uint32_t left = 0;
    uint32_t entered() const override { return 0; }
    uint32_t leaved() const override { return left; }
    uint32_t inside() const override { return 0; }
};

Qo::Vector3_float Unit(const Qo::Vector3_float& v) {
    const float n = std::sqrt(v.dot(v));
    return Qo::Vector3_float(v.x / n, v.y / n, v.z / n);
}

class LaunchDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        sfxManager.addSearchPath("demo.qop|"); // what the table flow adds while the table loads
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        Stop();
        sfxManager.removeSearchPath("demo.qop|");
        sfxManager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }
    void Start(std::vector<std::string> fragments = {"physics", "scoring", "balls", "launch"}) {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(fragments);
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        moktest::InstallGLTableSteps(*runner, table, &doubles);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        runner->table = table->GetPlayTable();
        // A game runs: a stopped one would start on the next frame and reset the table.
        balls = Get<BallManager>("balls");
        ASSERT_TRUE(balls);
        balls->SetRun(true);
        for (int i = 0; i < 3; ++i) {
            sim[i] = table->GetBall(i) ? table->GetBall(i)->GetPhysicsBall() : nullptr;
            ASSERT_TRUE(sim[i]) << i;
        }
        node = table->GetSpaceByName(Qo::PureString(qotest::demo::lane_start));
        ASSERT_TRUE(node);
        doubles.controller.left.clear();
        gltest::HarnessProbe::Log().clear();
    }
    void Stop() {
        runner.reset();
        table.reset();
    }
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // The node's position and unit x axis.
    Qo::Point3_float NodePosition() {
        const Qo::Matrix_float& m = node->currentWorldMatrix();
        return Qo::Point3_float(m.m[12], m.m[13], m.m[14]);
    }
    Qo::Vector3_float NodeX() {
        const Qo::Matrix_float& m = node->currentWorldMatrix();
        return Unit(Qo::Vector3_float(m.m[0], m.m[1], m.m[2]));
    }
    // A ball somewhere else, moving and spinning.
    void Moving(Physics::Ball& b) {
        b.position = Qo::Point3_float(-0.1f, 0.0135f, 0.2f);
        b.velocity = Qo::Vector3_float(0.3f, 0, 0.4f);
        b.angularVelocity = Qo::Vector3_float(5, 6, 7);
    }
    // One frame as the table flow runs it: logic before, physics, logic after.
    void Frame() {
        const float dt = runner->clock.dt;
        table->PreProcess(dt);
        runner->frame();
        table->PostProcess(dt, true);
    }
    int Rumbles() const { return int(doubles.controller.left.size()); }
    // The movers' kick sounding on the null output's voices.
    int Kicks() {
        const Sfx kick = Get<Sample>("kick_sound")->GetSfx();
        int n = 0;
        for (int i = 0; i < sfxManager.getVoiceCount(); ++i)
            if (sfxManager.getVoice(i).sound == kick && sfxManager.getVoice(i).sourceVoice.isPlaying())
                ++n;
        return n;
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    LaunchDoubles doubles;
    ScriptedSensor aura; // outlives the table that holds it
    BallManager* balls = nullptr;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    Physics::Ball* sim[3] = {};
    Qo::Fp::Space* node = nullptr;
};

// ---- the ball movers ------------------------------------------------------------------------------

TEST_F(LaunchDemoTest, TheMoverPutsTheBallOnTheNodeAndLaunchesItAtThePowerAlongTheUnitXAxis) {
    Start();
    BallMoverNG* mover = Get<BallMoverNG>("mover");
    Moving(*sim[0]);
    mover->Onlaunch(0);
    EXPECT_EQ(sim[0]->position.x, NodePosition().x);
    EXPECT_EQ(sim[0]->position.z, NodePosition().z);
    EXPECT_EQ(sim[0]->angularVelocity.dot(sim[0]->angularVelocity), 0.0f);
    const Qo::Vector3_float x = NodeX();
    EXPECT_LT(x.z, -0.99f); // up the lane
    EXPECT_EQ(sim[0]->velocity.x, x.x);
    EXPECT_EQ(sim[0]->velocity.y, x.y);
    EXPECT_EQ(sim[0]->velocity.z, x.z);
    EXPECT_EQ(Rumbles(), 1);
    EXPECT_EQ(doubles.controller.left[0], std::make_pair(0.1f, 1.0f));
    EXPECT_EQ(Kicks(), 1);

    // A node scaled by 3: the direction is still of unit length.
    for (int k : {0, 5, 10})
        node->localMatrix->m[k] *= 3.0f;
    node->setDirty_(Qo::Fp::Space::dirtyTransform);
    Moving(*sim[0]);
    mover->Onlaunch(0);
    EXPECT_FLOAT_EQ(std::sqrt(sim[0]->velocity.dot(sim[0]->velocity)), 1.0f);
}

TEST_F(LaunchDemoTest, WithoutStopAndMoveTheLaunchAddsToTheVelocityWhereTheBallIs) {
    Start();
    BallMoverNG* mover = Get<BallMoverNG>("mover");
    mover->autoStopVelocity = false;
    mover->autoMoveBeforeLaunch = false;
    Moving(*sim[1]);
    const Qo::Point3_float before = sim[1]->position;
    mover->Onlaunch(1);
    const Qo::Vector3_float x = NodeX();
    EXPECT_EQ(sim[1]->position.x, before.x);
    EXPECT_EQ(sim[1]->position.z, before.z);
    EXPECT_FLOAT_EQ(sim[1]->velocity.x, 0.3f + x.x);
    EXPECT_FLOAT_EQ(sim[1]->velocity.z, 0.4f + x.z);
}

TEST_F(LaunchDemoTest, ASetLaunchPowerLastsUntilTheTableResetAndPowerZeroLeavesTheBallStanding) {
    Start();
    BallMoverNG* mover = Get<BallMoverNG>("mover");
    mover->OnsetLaunchPower(2.5f);
    Moving(*sim[0]);
    mover->Onlaunch(0);
    EXPECT_FLOAT_EQ(std::sqrt(sim[0]->velocity.dot(sim[0]->velocity)), 2.5f);
    table->Reset();
    mover->Onlaunch(0);
    EXPECT_FLOAT_EQ(std::sqrt(sim[0]->velocity.dot(sim[0]->velocity)), 1.0f);

    mover->OnsetLaunchPower(0.0f);
    Moving(*sim[0]);
    doubles.controller.left.clear();
    const int kicks = Kicks();
    mover->Onlaunch(0);
    EXPECT_EQ(sim[0]->velocity.dot(sim[0]->velocity), 0.0f);
    EXPECT_EQ(sim[0]->position.z, NodePosition().z);
    EXPECT_EQ(Rumbles(), 1);
    EXPECT_EQ(Kicks(), kicks + 1);
}

TEST_F(LaunchDemoTest, TheOlderMoverLaunchesInPlaceOnlyWithPowerAndMovesToTheNode) {
    Start();
    BallMover* mover = Get<BallMover>("mover_old");

    // Power 0: on the node, stopped, silent.
    Moving(*sim[2]);
    mover->Onlaunch(2);
    EXPECT_EQ(sim[2]->position.z, NodePosition().z);
    EXPECT_EQ(sim[2]->velocity.dot(sim[2]->velocity), 0.0f);
    EXPECT_EQ(sim[2]->angularVelocity.dot(sim[2]->angularVelocity), 0.0f);
    EXPECT_EQ(Rumbles(), 0);
    EXPECT_EQ(Kicks(), 0);

    // justLaunch with power 2: where it lies, no spin, 2 along x.
    mover->justLaunch = true;
    mover->Power = 2.0f;
    Moving(*sim[2]);
    mover->Onlaunch(2);
    const Qo::Vector3_float x = NodeX();
    EXPECT_EQ(sim[2]->position.z, 0.2f);
    EXPECT_EQ(sim[2]->angularVelocity.dot(sim[2]->angularVelocity), 0.0f);
    EXPECT_EQ(sim[2]->velocity.z, 2.0f * x.z);
    EXPECT_EQ(Rumbles(), 1);
    EXPECT_EQ(Kicks(), 1);

    // "move" still goes to the node.
    Moving(*sim[2]);
    mover->Onmove(2);
    EXPECT_EQ(sim[2]->position.z, NodePosition().z);
    EXPECT_EQ(sim[2]->velocity.dot(sim[2]->velocity), 0.0f);
    EXPECT_EQ(Rumbles(), 1);
}

TEST_F(LaunchDemoTest, BallNumbersOutsideTheListMoveNothing) {
    Start();
    BallMoverNG* mover = Get<BallMoverNG>("mover");
    BallMover* old = Get<BallMover>("mover_old");
    for (Physics::Ball* b : sim)
        Moving(*b);
    for (long long n : {3LL, -1LL, 99LL}) {
        mover->Onmove(n);
        mover->Onlaunch(n);
        mover->OnstopVelocity(n);
        old->Onlaunch(n);
    }
    for (Physics::Ball* b : sim)
        EXPECT_EQ(b->velocity.z, 0.4f);
    EXPECT_EQ(Rumbles(), 0);
    // Only the low 32 bits count: 2^32 is ball 0.
    mover->OnstopVelocity(4294967296LL);
    EXPECT_EQ(sim[0]->velocity.dot(sim[0]->velocity), 0.0f);
}

// ---- the belt -------------------------------------------------------------------------------------

TEST_F(LaunchDemoTest, TheBeltTakesAScaledVelocityAlongItsXAxisAndResetGivesItBackToItsNode) {
    Start();
    RawVelocityController* belt = Get<RawVelocityController>("belt_ctl");
    Physics::Collider* body = belt->GetBody();
    ASSERT_TRUE(body);
    struct Case {
        float value;
        float speed;
    };
    for (const Case& c : {Case{2.0f, 1.0f}, Case{-1.0f, -0.5f}}) {
        belt->OnsetVelocity(c.value);
        EXPECT_FLOAT_EQ(body->linearVelocity.x, c.speed);
        EXPECT_EQ(body->linearVelocity.y, 0.0f);
        EXPECT_EQ(body->linearVelocity.z, 0.0f);
        EXPECT_EQ(body->tracksNode, 0);
        Frame(); // the physics keeps the set velocity
        EXPECT_FLOAT_EQ(body->linearVelocity.x, c.speed);
    }
    belt->Onreset();
    EXPECT_EQ(body->linearVelocity.dot(body->linearVelocity), 0.0f);
    EXPECT_EQ(body->tracksNode, 1);
}

TEST_F(LaunchDemoTest, ABallOnTheBeltIsCarriedAlongAlsoAfterASaveAndALoadIntoAFreshTable) {
    Start();
    auto place = [this] {
        sim[0]->position = Qo::Point3_float(-0.2f, 0.005f + 0.0135f, -0.3f);
        sim[0]->velocity = Qo::Vector3_float();
        sim[0]->angularVelocity = Qo::Vector3_float();
    };
    place();
    Get<RawVelocityController>("belt_ctl")->OnsetVelocity(2.0f);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_GT(sim[0]->velocity.x, 0.05f);

    // The table's record: the physics, and the logic in the ball manager's player record.
    std::vector<uint8_t> bytes(1 << 20);
    place();
    {
        DataBufferIOHandler h(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(table->GetStoredState(h, true));
        bytes.resize(size_t(h.GetPosition()));
    }
    Stop();
    Start();
    {
        DataBufferIOHandler h(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(table->SetStoredState(h, true));
    }
    Physics::Collider* body = Get<RawVelocityController>("belt_ctl")->GetBody();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->tracksNode, 0);
    EXPECT_FLOAT_EQ(body->linearVelocity.x, 1.0f);
    table->GetPlayTable()->countdown = -1; // no resume countdown
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(body->linearVelocity.x, 1.0f);
    EXPECT_GT(sim[0]->velocity.x, 0.05f);
}

// ---- the launch road ------------------------------------------------------------------------------

TEST_F(LaunchDemoTest,
       ARequestBringsABallFromTheHouseOntoTheMoverAndTheLaunchSendsItUpTheLaneWithTheSaverOn) {
    Start();
    PlungerLauncher* plunger = Get<PlungerLauncher>("launcher");
    ASSERT_EQ(balls->GetLauncher(), plunger); // the table's launcher
    BallMoverNG* mover = Get<BallMoverNG>("mover");
    GLSensor* house = Get<GLSensor>(qotest::demo::ball_house);
    ASSERT_TRUE(house->body); // its own body on its node
    ASSERT_TRUE(plunger->GetSaver());
    // Ball 0 waits in the house; the others are far away.
    sim[0]->position = Qo::Point3_float(0.23f, 0.0135f, -0.45f);
    sim[0]->velocity = Qo::Vector3_float();
    sim[1]->position = Qo::Point3_float(-0.15f, 0.0135f, 0.0f);
    sim[2]->position = Qo::Point3_float(-0.05f, 0.0135f, 0.0f);
    Frame();
    ASSERT_EQ(house->Inside(), 1u);
    EXPECT_EQ(plunger->BallsInHouse(), 1);
    EXPECT_EQ(balls->BallsInTable(), 0x6u); // the ball in the house is not on the table
    gltest::HarnessProbe::Log().clear();

    plunger->OnlaunchManual();
    Frame(); // the running ball manager processes its launcher
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), (std::vector<std::string>{"launcher_prepareBall.void=0"}));
    EXPECT_EQ(plunger->LaunchSequenceInitiated, 2); // the wiring moved the ball and reported it
    EXPECT_NEAR(sim[0]->position.z, NodePosition().z, 1e-3f);

    mover->Onlaunch(0);
    plunger->OnballLaunchedSlot();
    EXPECT_EQ(plunger->launchReq, 0);
    EXPECT_EQ(plunger->LaunchSequenceInitiated, 0);
    EXPECT_TRUE(plunger->GetSaver()->BallSaverIsOn());
    const float start = sim[0]->position.z;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_LT(sim[0]->position.z, start - 0.05f); // climbing
    EXPECT_LT(sim[0]->velocity.z, 0.0f);
    EXPECT_EQ(house->Inside(), 0u);
    EXPECT_EQ(balls->BallsInTable(), 0x7u);
    EXPECT_TRUE(plunger->GetSaver()->BallSaverIsOn());
    EXPECT_EQ(gltest::HarnessProbe::LogLines(),
              (std::vector<std::string>{"launcher_prepareBall.void=0", "saver_on.void=0"}));
}

TEST_F(LaunchDemoTest, OnTheTimedLaneALaunchTooWeakToLeaveItComesBackAndIsRelaunchedAutomatically) {
    Start();
    // The ball manager processes the table's launcher only: the test processes the timed one
    // as a table whose launcher it is would.
    Launcher* timed = Get<Launcher>("timed");
    ASSERT_TRUE(Get<GLSensor>(qotest::demo::sensor_lane)->body);
    Get<BallMoverNG>("mover")->OnsetLaunchPower(0.3f); // too weak to leave the lane
    // Ball 0 lies in the lane; the others are far away.
    sim[0]->position = Qo::Point3_float(0.1f, 0.0135f, -0.35f);
    sim[0]->velocity = Qo::Vector3_float();
    sim[1]->position = Qo::Point3_float(-0.15f, 0.0135f, 0.0f);
    sim[2]->position = Qo::Point3_float(-0.05f, 0.0135f, 0.0f);
    auto count = [] {
        const std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        return int(std::count(lines.begin(), lines.end(), std::string("timed_launch.void=0")));
    };
    Frame();
    timed->Process(runner->clock.dt);
    EXPECT_EQ(count(), 2); // lane found, and the fall-back step of the frame it came in
    EXPECT_EQ(timed->LaunchSequenceInitiated, 2);
    EXPECT_EQ(sim[0]->position.z, NodePosition().z);
    EXPECT_LT(sim[0]->velocity.z, 0.0f);

    bool watched = false;
    int frames = 0;
    while (count() < 3 && frames++ < 120) {
        Frame();
        timed->Process(runner->clock.dt);
        watched = watched || timed->LaunchSequenceInitiated == 3;
    }
    EXPECT_TRUE(watched);
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(timed->AutoLaunch);
    EXPECT_EQ(timed->launchReq, 1);
    EXPECT_EQ(sim[0]->position.z, NodePosition().z); // kicked again from the node
    EXPECT_LT(sim[0]->velocity.z, 0.0f);
}

TEST_F(LaunchDemoTest, ABallTheStuckBallBarrierFreesMakesTheTablesLauncherCallForAnAutomaticLaunch) {
    Start({"physics", "scoring", "balls", "launch", "tilt"});
    Get<GLSensor>(qotest::demo::sensor_aura)->body = &aura;
    // Ball 0 at rest on the playfield, the others out of play.
    sim[0]->position = Qo::Point3_float(-0.15f, 0.0135f, 0.0f);
    sim[0]->velocity = Qo::Vector3_float();
    sim[0]->gravityFactor = 0;
    for (int i : {1, 2}) {
        sim[i]->position = Qo::Point3_float(5.0f + float(i), 0.5f, 5.0f);
        sim[i]->active = 0;
        sim[i]->gravityFactor = 0;
    }
    table->Process(runner->clock.dt);
    table->Process(runner->clock.dt);
    gltest::HarnessProbe::Log().clear();
    aura.left = 1; // ball 0 left the aura
    table->Process(runner->clock.dt);
    aura.left = 0;
    EXPECT_EQ(gltest::HarnessProbe::LogLines(),
              (std::vector<std::string>{"barrier_Escaped.Qo::s64=0", "hide.Qo::s64=0",
                                        "launcher_autoLaunchNeed.void=0"}));
}

} // namespace
} // namespace moktest
