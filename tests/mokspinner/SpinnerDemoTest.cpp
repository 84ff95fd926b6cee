// The "spinner" fragment on the demo table, frame-stepped at the fixed slice: a ball rolled
// from "spinner_start" through the spinner lane turns the vane, the interfaces report it, a
// second run gives the same trace, and a stored game mid-spin restores into a fresh table
// that steps on bit-identically.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Spinner.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/ModelFixture.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace moktest {
namespace {

constexpr float dt = 1.0f / 60;

using SpinnerDoubles = OwnGameDoubles;

using qotest::DemoGui;

using Bytes = std::vector<uint8_t>;

// One demo table with the spinner fragment, ball 0 alone on the playfield.
struct SpinnerTable {
    SpinnerDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;

    bool Start() {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "spinner"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        return runner->start() && table;
    }
    template <class T> T* Get(const char* key) { return gltest::Find<T>(*table, key); }
    Physics::Spinner* Body() { return Get<GLSpinner>("spinner_1")->GetBody(); }
    Physics::Ball* Ball(int i) {
        return Get<GLBall>(("ball_" + std::to_string(i)).c_str())->GetPhysicsBall();
    }
    void Frames(int n) {
        PlayTable* play = table->GetPlayTable();
        for (int i = 0; i < n; ++i) {
            table->PreProcess(dt);
            const bool ran = play->process(dt, 1.0f);
            table->PostProcess(dt, ran);
        }
    }
    // The table's stored state followed by the logic's record (the ball manager carries
    // the logic in a played game; here the harness writes it after the table's part).
    Bytes Store() {
        Bytes b(1 << 20);
        DataBufferIOHandler h(b.data(), int(b.size()));
        EXPECT_TRUE(table->GetStoredState(h, false));
        b.resize(h.GetPosition());
        const std::vector<unsigned char> logic = gltest::SaveEngine(*table);
        b.insert(b.end(), logic.begin(), logic.end());
        tableBytes = h.GetPosition();
        return b;
    }
    bool Restore(Bytes b) {
        DataBufferIOHandler h(b.data(), int(tableBytes));
        if (!table->SetStoredState(h, false))
            return false;
        return gltest::LoadEngine(*table, std::vector<unsigned char>(b.begin() + long(tableBytes), b.end()));
    }
    size_t tableBytes = 0;
    // Ball 0 at the marker, rolling down the lane into the vane; the other balls away.
    void Roll() {
        Qo::Fp::Space* marker = table->GetSpaceByName(Qo::PureString("spinner_start"));
        ASSERT_NE(marker, nullptr);
        const Qo::Matrix_float& m = marker->currentWorldMatrix();
        for (int i = 1; i < 3; ++i)
            Ball(i)->active = 0;
        Physics::Ball* b = Ball(0);
        b->position = b->previousPosition = Qo::Point3_float(m(3, 0), m(3, 1), m(3, 2));
        b->velocity = Qo::Vector3_float(0, 0, -1.5f);
    }
    void Teardown() {
        runner.reset();
        table.reset();
    }
};

class SpinnerDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }

    // The probes' lines and, per frame, the vane's rotation bits and counter.
    std::string Run() {
        SpinnerTable t;
        EXPECT_TRUE(t.Start());
        if (!t.table)
            return "";
        PlayTableSeams seams;
        gltest::HarnessProbe::Log().clear();
        t.table->GameBegin();
        t.Get<GLResourceOwner>("mode_spin")->Onactivate();
        t.Get<SpinnerInterface>("spin_count")->OnsetOn();
        t.Get<SpinnerInterfaceNG>("spin_ng")->OnsetOn();
        t.Roll();
        std::ostringstream trace;
        for (int f = 0; f < 120; ++f) {
            t.Frames(1);
            uint32_t bits = 0;
            const float r = t.Body()->rotation();
            std::memcpy(&bits, &r, 4);
            trace << f << ":" << std::hex << bits << std::dec << "/" << t.Body()->revolutions << "\n";
        }
        for (const std::string& line : gltest::HarnessProbe::LogLines())
            trace << line << "\n";
        moved = t.Body()->rotation() != 0 || t.Body()->revolutions != 0;
        // The drawn vane: the node's matrix carries the body's turned pose.
        const Qo::Fp::Space* node = t.Body()->node;
        follows = node && node->localMatrix;
        for (int k = 0; k < 3 && follows; ++k)
            for (int i = 0; i < 3; ++i)
                follows = follows && (*node->localMatrix)(k, i) == t.Body()->pose.p[3 * k + i];
        started = false;
        for (const std::string& line : gltest::HarnessProbe::LogLines())
            started = started || line.rfind("probe_spin_ng_RotationStart", 0) == 0;
        t.Teardown();
        return trace.str();
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    bool moved = false;
    bool started = false;
    bool follows = false;
};

TEST_F(SpinnerDemoTest, TheSpinnerNodeCarriesTheBodyAndTheLogicFileParameters) {
    SpinnerTable t;
    ASSERT_TRUE(t.Start()) << t.runner->error();
    GLSpinner* spinner = t.Get<GLSpinner>("spinner_1");
    Physics::Spinner* body = spinner->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, 0.01f);
    EXPECT_EQ(body->springs[0].stiffness, 200.0f);
    EXPECT_EQ(body->limits[1].angle, 1.2f);
    // The body takes the node's placement.
    Qo::Fp::Space* node = t.table->GetSpaceByName(Qo::PureString("spinner_1"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(body->node, node);
    EXPECT_NEAR(body->translation().x, -0.1f, 1e-6f);
    EXPECT_NEAR(body->translation().z, -0.25f, 1e-6f);
    // The node-less "SpinnerX3" stays inert with its three slots.
    GLSpinner* x3 = t.Get<GLSpinner>("spinner_x3");
    EXPECT_EQ(x3->size, 3);
    EXPECT_EQ(x3->GetBody(), nullptr);
    // A full table reset puts the vane back and clears every flag.
    t.Get<GLResourceOwner>("mode_spin")->Onactivate();
    t.Get<SpinnerInterfaceNG>("spin_ng")->Onlock();
    body->revolutions = 4;
    body->pose.rotateX(1.0f);
    t.table->Reset();
    EXPECT_EQ(body->revolutions, 0);
    EXPECT_EQ(body->flags, 0u);
    EXPECT_EQ(body->rotation(), 0.0f);
    t.Teardown();
}

TEST_F(SpinnerDemoTest, ABallRolledThroughTheLaneTurnsTheVaneAndASecondRunGivesTheSameTrace) {
    const std::string first = Run();
    EXPECT_TRUE(moved);
    EXPECT_TRUE(follows);
    EXPECT_TRUE(started) << first;
    EXPECT_EQ(Run(), first);
}

TEST_F(SpinnerDemoTest, AStoredGameMidSpinRestoresIntoAFreshTableThatStepsOnBitIdentically) {
    // One host at a time: the installed-table scan is process-wide.
    Bytes mid, after;
    size_t tableBytes = 0;
    std::vector<float> pose;
    {
        SpinnerTable a;
        ASSERT_TRUE(a.Start()) << a.runner->error();
        PlayTableSeams seams;
        a.table->GameBegin();
        a.Get<GLResourceOwner>("mode_spin")->Onactivate();
        a.Get<SpinnerInterface>("spin_count")->OnsetOn();
        auto* ng = a.Get<SpinnerInterfaceNG>("spin_ng");
        ng->OnsetOn();
        ng->OnenableSpring(0);
        a.Get<GLSpinner>("spinner_1")->OnsetFriction1(0.4f);
        a.Roll();
        a.Frames(20);
        mid = a.Store();
        tableBytes = a.tableBytes;
        ASSERT_TRUE(a.Restore(mid));
        a.table->GetPlayTable()->countdown = -1;
        a.Frames(30);
        after = a.Store();
        pose.assign(a.Body()->pose.p, a.Body()->pose.p + 12);
        a.Teardown();
    }
    SpinnerTable b;
    ASSERT_TRUE(b.Start()) << b.runner->error();
    PlayTableSeams seams;
    b.table->GameBegin();
    b.tableBytes = tableBytes;
    ASSERT_TRUE(b.Restore(mid));
    EXPECT_EQ(b.Store(), mid);
    // The restored body works with the restored friction, as its property says.
    EXPECT_EQ(b.Body()->friction[1], 0.4f);
    EXPECT_NE(b.Body()->flags & Physics::Spinner::springBit(0), 0u);
    b.table->GetPlayTable()->countdown = -1;
    b.Frames(30);
    EXPECT_EQ(b.Store(), after);
    EXPECT_EQ(std::vector<float>(b.Body()->pose.p, b.Body()->pose.p + 12), pose);
    b.Teardown();
}

} // namespace
} // namespace moktest
