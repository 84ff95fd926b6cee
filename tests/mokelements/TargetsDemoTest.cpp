// The "targets" fragment on the demo table, frame-stepped at the fixed slice: the magnet pulls
// the balls of its set toward its point through the real scene and leaves the others alone; a
// ball dropped on the button's pad presses it, and the pad's contacts reach a ball-number
// converter through the collider's own interface.

#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Physics/Sensor.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Button.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Mechanics.h"
#include "ZIvozo/MOK/Nudge.h"
#include "ZIvozo/MOK/PointMagnet.h"
#include "ZIvozo/MOK/Tiltable.h"
#include "ZIvozo/MOK/VariTarget.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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

    bool Start(std::vector<std::string> fragments = {"physics", "balls", "targets"}) {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(fragments);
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
    // Ball `which` just above the button's pad, falling; the others out of play.
    void DropOnPad(int which) {
        const Qo::Matrix_float& m = table->GetSpaceByName(Qo::PureString("button_pad"))->currentWorldMatrix();
        for (int i = 0; i < 3; ++i)
            Ball(i)->active = i == which ? 1 : 0;
        Physics::Ball* b = Ball(which);
        b->position = b->previousPosition = Qo::Point3_float(m(3, 0), m(3, 1) + 0.03f, m(3, 2));
        b->velocity = Qo::Vector3_float(0, -1.0f, 0);
    }
    // Frames until a probe line holding `text` appears; false after `limit` frames.
    bool FramesUntil(const std::string& text, int limit) {
        for (int i = 0; i < limit; ++i) {
            Frames(1);
            for (const std::string& line : gltest::HarnessProbe::LogLines())
                if (line.find(text) != std::string::npos)
                    return true;
        }
        return false;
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

// Switches the button on, waits for its toy at ready, drops ball 0 on the pad and checks the hit
// frame: the ball's contact, then the move into pressed.
void PressOnThePad(TargetsTable& t, bool autoOut) {
    ASSERT_TRUE(t.Start()) << t.runner->error();
    Button* button = t.Get<Button>("button_1");
    ASSERT_TRUE(button->Complete());
    ASSERT_NE(button->ColliderBody(), nullptr);
    button->AutoOut = autoOut;
    t.Get<GLResourceOwner>("mode_targets")->Onactivate();
    button->OnsetOn();
    for (int i = 0; i < 200 && button->Toy()->Changeing(); ++i)
        t.Frames(1);
    ASSERT_EQ(button->GetState(), 0);
    ASSERT_TRUE(button->On);
    ASSERT_TRUE(button->processEnabled);

    gltest::HarnessProbe::Log().clear();
    t.DropOnPad(0);
    ASSERT_TRUE(t.FramesUntil("probe_button_stateChangeStart", 30));
    const std::vector<std::string> hitFrame = gltest::HarnessProbe::LogLines();
    ASSERT_EQ(hitFrame.size(), 2u);
    EXPECT_EQ(hitFrame[0].rfind("probe_button_contact.Physics::Contact=ball v=", 0), 0u) << hitFrame[0];
    EXPECT_EQ(hitFrame[1], "probe_button_stateChangeStart.Qo::s64=1");
    EXPECT_TRUE(button->Toy()->Changeing());
    gltest::HarnessProbe::Log().clear();
}

TEST_F(TargetsDemoTest, ABallDroppedOnThePadPressesTheButtonWhichStaysDown) {
    PressOnThePad(on, false);
    if (HasFatalFailure())
        return;
    Button* button = on.Get<Button>("button_1");
    on.Frames(1);
    const std::vector<std::string> pressed = {"probe_button_mechanicsSate.Qo::s64=1",
                                              "probe_button_pressed.void=0"};
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), pressed);
    EXPECT_FALSE(button->On);
    EXPECT_FALSE(button->processEnabled);
    // The ball resting on the pad presses nothing more; at the clip's end only the toy hears
    // it, the button no longer asks.
    gltest::HarnessProbe::Log().clear();
    on.Frames(120);
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_FALSE(button->Toy()->Changeing());
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), std::vector<std::string>{"probe_button_toy.Qo::s64=1"});
}

TEST_F(TargetsDemoTest, WithAutoOutTheButtonComesBackAndItsToyHearsTheClipEndFirst) {
    PressOnThePad(on, true);
    if (HasFatalFailure())
        return;
    Button* button = on.Get<Button>("button_1");
    on.Frames(1);
    const std::vector<std::string> pressed = {"probe_button_mechanicsSate.Qo::s64=1",
                                              "probe_button_stateChangeStart.Qo::s64=0",
                                              "probe_button_pressed.void=0"};
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), pressed);
    gltest::HarnessProbe::Log().clear();
    // The toy finishes its way into pressed before it turns back: in that frame the toy hears
    // the clip's end before the button does. Every other frame the button says ready.
    ASSERT_TRUE(on.FramesUntil("probe_button_toy", 200));
    const std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
    const auto toyLine = std::find(lines.begin(), lines.end(), "probe_button_toy.Qo::s64=1");
    ASSERT_NE(toyLine, lines.end());
    ASSERT_NE(toyLine + 1, lines.end());
    EXPECT_EQ(*(toyLine + 1), "probe_button_mechanicsSate.Qo::s64=0");
    for (auto line = lines.begin(); line != lines.end(); ++line)
        if (line != toyLine)
            EXPECT_EQ(*line, "probe_button_mechanicsSate.Qo::s64=0");
    gltest::HarnessProbe::Log().clear();
    ASSERT_TRUE(on.FramesUntil("probe_button_toy.Qo::s64=0", 200));
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_TRUE(button->On);
    EXPECT_TRUE(button->processEnabled);
}

TEST_F(TargetsDemoTest, ABallRollingIntoTheVariTargetPushesItInAsAHit) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    on.Get<VariTargetInterface>("vari_face")->OnsetOn();
    Physics::VariTarget* body = on.Get<GLVariTarget>("vari_1")->GetBody();
    ASSERT_NE(body, nullptr);
    // Ball 0 rolls along the target's travel axis into its end face.
    const Qo::Matrix_float& m = on.table->GetSpaceByName(Qo::PureString("vari_target"))->currentWorldMatrix();
    for (int i = 1; i < 3; ++i)
        on.Ball(i)->active = 0;
    Physics::Ball* ball = on.Ball(0);
    ball->position = ball->previousPosition = Qo::Point3_float(m(3, 0) - 0.06f, m(3, 1) + 0.0135f, m(3, 2));
    ball->velocity = Qo::Vector3_float(1.0f, 0, 0);
    gltest::HarnessProbe::Log().clear();
    ASSERT_TRUE(on.FramesUntil("probe_vari_hit", 30));
    float farthest = body->position;
    for (int i = 0; i < 10; ++i) {
        on.Frames(1);
        farthest = std::max(farthest, body->position);
    }
    EXPECT_GT(farthest, 0.0f);
}

TEST_F(TargetsDemoTest, TheNudgeManagersTiltSwitchesTheMagnetOffAndItsEndGivesTheStrengthBack) {
    ASSERT_TRUE(on.Start({"physics", "balls", "targets", "tilt"})) << on.runner->error();
    auto* magnet = on.Get<GLPointMagnet>("magnet_1");
    auto* nudge = on.Get<NudgeManager>("nudge");
    bool listed = false;
    for (int i = 0; i < nudge->GetTiltables().count; ++i)
        listed = listed || nudge->GetTiltables()[i] == static_cast<Tiltable*>(magnet);
    ASSERT_TRUE(listed);
    magnet->tiltAutoEnable = true;
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    on.Get<PointMagnetInterface>("magnet_face")->Onon();
    const float strength = magnet->GetBody()->strength;
    ASSERT_GT(strength, 0.0f);
    nudge->TiltDisableAll();
    EXPECT_EQ(magnet->GetBody()->strength, 0.0f);
    EXPECT_EQ(magnet->GetState(), 0);
    nudge->TiltEnableAll();
    EXPECT_EQ(magnet->GetBody()->strength, strength);
    EXPECT_EQ(magnet->GetState(), 1);
}

TEST_F(TargetsDemoTest, ThePadsOwnInterfaceNamesTheBallThroughTheConverter) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    on.Get<GLResourceOwner>("mode_targets_b")->Onactivate();
    on.Get<ColliderInterface>("pad_watch")->OnsetOn();
    gltest::HarnessProbe::Log().clear();
    on.DropOnPad(1);
    ASSERT_TRUE(on.FramesUntil("probe_pad_ball", 30));
    // Only the watch reports: the button's mode is not running.
    EXPECT_EQ(gltest::HarnessProbe::LogLines(), std::vector<std::string>{"probe_pad_ball.Qo::s64=1"});
}

} // namespace
} // namespace moktest
