// The "targets" fragment on the demo table, frame-stepped at the fixed slice: the magnet pulls
// the balls of its set toward its point through the real scene and leaves the others alone.

#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/Sensor.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/PointMagnet.h"
#include "ZIvozo/MOK/VariTarget.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace moktest {
namespace {

constexpr float dt = 1.0f / 60;

struct TargetsDoubles : OwnControllerDoubles {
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

struct TargetsTable {
    TargetsDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;

    bool Start() {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf({"physics", "balls", "targets"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        return runner->start() && table;
    }
    template <class T> T* Get(const char* key) { return gltest::Find<T>(*table, key); }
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
    // Balls 0 and 1 resting on either side of the magnet's point, ball 2 away.
    void Place() {
        Qo::Fp::Space* point = table->GetSpaceByName(Qo::PureString("magnet_point"));
        ASSERT_NE(point, nullptr);
        const Qo::Matrix_float& m = point->currentWorldMatrix();
        Ball(2)->active = 0;
        for (int i = 0; i < 2; ++i) {
            Physics::Ball* b = Ball(i);
            b->position = b->previousPosition =
                Qo::Point3_float(m(3, 0) + (i == 0 ? 0.05f : -0.05f), m(3, 1) + 0.0135f, m(3, 2));
            b->velocity = Qo::Vector3_float();
        }
    }
    float Distance(int i) {
        const Qo::Matrix_float& m =
            table->GetSpaceByName(Qo::PureString("magnet_point"))->currentWorldMatrix();
        const Qo::Point3_float& p = Ball(i)->position;
        return std::hypot(p.x - m(3, 0), p.z - m(3, 2));
    }
    void Teardown() {
        runner.reset();
        table.reset();
    }
};

class TargetsDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        gltest::HarnessProbe::Log().clear();
    }
    void TearDown() override {
        on.Teardown();
        off.Teardown();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }

    DemoGui gui;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    TargetsTable on, off;
};

TEST_F(TargetsDemoTest, TheMagnetPullsOnlyTheBallsOfItsSetThroughTheScene) {
    // The run without the magnet first, on its own table.
    ASSERT_TRUE(off.Start()) << off.runner->error();
    off.Place();
    off.Frames(20);
    const float freeDistance = off.Distance(0);
    const Qo::Point3_float freePosition = off.Ball(1)->position;
    const Qo::Vector3_float freeVelocity = off.Ball(1)->velocity;
    off.Teardown();

    ASSERT_TRUE(on.Start()) << on.runner->error();
    ASSERT_NE(on.Get<GLPointMagnet>("magnet_1")->GetBody(), nullptr);
    ASSERT_NE(on.Get<GLVariTarget>("vari_1")->GetBody(), nullptr);
    ASSERT_NE(on.Get<PointMagnetInterface>("magnet_face"), nullptr);
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    on.Get<PointMagnetInterface>("magnet_face")->Onon(); // ball set 1: ball 0 only
    ASSERT_EQ(on.Get<GLPointMagnet>("magnet_1")->GetBody()->ballMask, 1u);
    on.Place();
    on.Frames(20);
    EXPECT_LT(on.Distance(0), freeDistance);
    // Ball 1 is outside the set: bit for bit the run without the magnet.
    EXPECT_EQ(std::memcmp(&on.Ball(1)->position, &freePosition, sizeof(Qo::Point3_float)), 0);
    EXPECT_EQ(std::memcmp(&on.Ball(1)->velocity, &freeVelocity, sizeof(Qo::Vector3_float)), 0);
    EXPECT_TRUE(std::isfinite(on.Ball(0)->position.x) && std::isfinite(on.Ball(0)->position.z));
}

} // namespace
} // namespace moktest
