// The "mechanisms" fragment on the demo table: the spring falls, kicks and saves through the
// real scene; the mover and the shower follow their interfaces through pauses, resets, saves
// and hot-seat passes; the redirectors turn balls in priority order with a server-tuned cone.

#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Table/AnimatedSpring.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/ObjectMover.h"
#include "ZIvozo/MOK/Porszivo.h"
#include "ZIvozo/MOK/Spring.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace moktest {
namespace {

struct MechanismDoubles : OwnControllerDoubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
    }
};

struct DemoGui : Seams::Gui {
    Qo::String gfxPath() override { return Qo::String("./gui.qop|gfx/"); }
};

using Bytes = std::vector<uint8_t>;

struct MechanismTable {
    MechanismDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;

    bool Start() {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "mechanisms"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        if (!runner->start() || !table)
            return false;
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
        play->physicsSlice = dt;
        for (int i = 0; i < n; ++i) {
            table->PreProcess(dt);
            const bool ran = play->process(dt, 1.0f);
            table->PostProcess(dt, ran);
        }
    }
    Bytes Store() {
        Bytes b(1 << 20);
        DataBufferIOHandler h(b.data(), int(b.size()));
        EXPECT_TRUE(table->GetStoredState(h, false));
        b.resize(h.GetPosition());
        tableBytes = h.GetPosition();
        const std::vector<unsigned char> logic = gltest::SaveEngine(*table);
        b.insert(b.end(), logic.begin(), logic.end());
        return b;
    }
    bool Restore(const Bytes& b) {
        Bytes copy(b.begin(), b.begin() + long(tableBytes));
        DataBufferIOHandler h(copy.data(), int(tableBytes));
        if (!table->SetStoredState(h, false))
            return false;
        return gltest::LoadEngine(*table, std::vector<unsigned char>(b.begin() + long(tableBytes), b.end()));
    }
    size_t tableBytes = 0;
};

class MechanismsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        Seams::current.telemetry = &telemetry;
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        t.runner.reset();
        t.table.reset();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    void Begin() {
        ASSERT_TRUE(t.Start());
        gltest::HarnessProbe::Log().clear();
    }

    DemoGui gui;
    TelemetryDouble telemetry;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    MechanismTable t;
};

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
    spring->OnsetTargetPosition(1.0f);
    EXPECT_EQ(body->position, 1.0f);
    t.Frames(1);
    spring->OnsetTargetPosition(0.0f);
    const float h = 1.0f / 240;
    int arrival = -1;
    float kickAtArrival = 0;
    for (int k = 1; k <= 100 && arrival < 0; ++k) {
        // the kick goes along the node's x axis as the sub-step finds it, before posing it
        const Qo::Vector3_float x = XAxis(t.Node("spring_arm"));
        t.Frames(1);
        // The last sub-step of the fall ends at or just past the target; the next one holds it.
        if (body->velocity == 0.0f) {
            arrival = k - 1;
            EXPECT_EQ(body->position, 0.0f);
        } else {
            kickAtArrival = body->velocity;
            EXPECT_NEAR(body->position, 1.0f - 8.0f * (float(k) * h) * (float(k) * h), 1e-4f) << k;
            EXPECT_NEAR(body->velocity, 16.0f * float(k) * h, 1e-3f) << k;
            EXPECT_NEAR(body->linearVelocity.x, x.x * body->velocity, 1e-5f);
            EXPECT_NEAR(body->linearVelocity.z, x.z * body->velocity, 1e-5f);
        }
    }
    ASSERT_GT(arrival, 0);
    EXPECT_NEAR(float(arrival) * h, 0.354f, h);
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
    spring->OnsetTargetPosition(1.0f);
    spring->OnsetTargetPosition(0.0f);
    t.Frames(20);
    // a lower target keeps the fall speed
    const float fall = body->releaseSpeed;
    const float kick = body->velocity;
    spring->OnsetTargetPosition(-0.5f);
    EXPECT_EQ(body->releaseSpeed, fall);
    EXPECT_EQ(body->velocity, kick);
    // a new acceleration acts from the next sub-step on
    spring->OnsetAcceleration(64.0f);
    EXPECT_EQ(body->acceleration, 64.0f);
    EXPECT_EQ(body->releaseSpeed, fall);
    t.Frames(1);
    EXPECT_NEAR(body->releaseSpeed, fall + 64.0f * h, 1e-5f);
    EXPECT_NEAR(body->velocity, kick + h * 4.0f * 8.0f, 1e-5f);
    // a reset leaves it where it is
    const float position = body->position;
    t.table->Reset();
    EXPECT_EQ(body->position, position);
    EXPECT_EQ(body->targetPosition, -0.5f);
    // a higher target is taken at once, without speed
    ASSERT_GT(body->releaseSpeed, 0.0f);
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
    t.Frames(1);
    Qo::Fp::Space* node = t.Node("spring_arm");
    const Qo::Matrix_float m = node->currentWorldMatrix();
    const Qo::Vector3_float x = XAxis(node);
    Physics::Ball* ball = t.Ball(0);
    ball->active = 1;
    ball->gravityFactor = 0;
    const float r = ball->radius;
    ball->position = ball->previousPosition = Qo::Point3_float(
        m(3, 0) + x.x * (0.01f + r - 0.0002f), r + 0.001f, m(3, 2) + x.z * (0.01f + r - 0.0002f));
    ball->velocity = Qo::Vector3_float();
    spring->OnsetTargetPosition(0.05f);
    spring->OnsetTargetPosition(0.0f);
    t.Frames(60);
    const Qo::Vector3_float v = ball->velocity;
    const float along = v.x * x.x + v.y * x.y + v.z * x.z;
    EXPECT_GT(along, 0.05f);
    EXPECT_NEAR(std::hypot(v.x - along * x.x, v.z - along * x.z), 0.0f, 0.1f * along);
}

// The spring's motion state, and its node's pose, per frame.
std::vector<float> SpringTrace(MechanismTable& m, int frames) {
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
        Seams::current.telemetry = &telemetry;
        Begin();
        t.table->GameBegin();
        GLAnimatedSpring* spring = t.Get<GLAnimatedSpring>("spring_1");
        spring->OnsetTargetPosition(1.0f);
        spring->OnsetTargetPosition(0.0f);
        t.Frames(30);
        mid = t.Store();
        tableBytes = t.tableBytes;
        ASSERT_TRUE(t.Restore(mid));
        t.table->GetPlayTable()->countdown = -1;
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
    EXPECT_EQ(std::memcmp(trace.data(), expected.data(), trace.size() * sizeof(float)), 0);
}

} // namespace
} // namespace moktest
