// The "targets" fragment on the demo table, frame-stepped at the fixed slice: the magnet pulls
// the balls of its set toward its point through the real scene and leaves the others alone; a
// ball dropped on the button's pad presses it, and the pad's contacts reach a ball-number
// converter through the collider's own interface.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/ControllerFixture.h"
#include "mok/GLTableSteps.h"
#include "mok/PlayTableDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Physics/Scene.h"
#include "Physics/Sensor.h"
#include "PlatformLib/Process.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Space.h"
#include "Table/Lights.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/Button.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Lights/Lamps.h"
#include "ZIvozo/MOK/Mechanics.h"
#include "ZIvozo/MOK/Nudge.h"
#include "ZIvozo/MOK/PointMagnet.h"
#include "ZIvozo/MOK/Tiltable.h"
#include "ZIvozo/MOK/VariTarget.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "mokelements/StoredGame.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace moktest {
namespace {

constexpr float dt = 1.0f / 60;

using Bytes = std::vector<uint8_t>;

struct TargetsDoubles : OwnControllerDoubles {
    bool tableLights = false; // the table's own lamp registry, so that lamps show
    void Resolve(GLTable& table, MOKServices& s) override {
        OwnControllerDoubles::Resolve(table, s);
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
        if (tableLights)
            s.lights = nullptr;
    }
};

using qotest::DemoGui;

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
    // The table's stored state followed by the logic's record (in a played game the ball
    // manager carries the logic; here the harness writes it after the table's part).
    Bytes Store() { return elementtest::StoreGame(*table, tableBytes); }
    bool Restore(const Bytes& b) { return elementtest::RestoreGame(*table, b, tableBytes); }
    size_t tableBytes = 0;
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
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (line != toyLine) {
            EXPECT_EQ(*line, "probe_button_mechanicsSate.Qo::s64=0");
        }
    }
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

// One sub-step of the real scene with the magnet's point lifted into free air, a lone ball at
// rest beside it and no gravity on it: the ball gains exactly a·h in speed and 0.5·a·h² in
// place, with a = d·s / |d| / max(|d|², 1e-6), and nothing below a strength of 1e-14.
TEST_F(TargetsDemoTest, OneSubStepOfTheMagnetGivesTheBallAHAndHalfAHSquared) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    GLPointMagnet* magnet = on.Get<GLPointMagnet>("magnet_1");
    PointMagnetInterface* face = on.Get<PointMagnetInterface>("magnet_face");
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    face->Onon();
    Qo::Fp::Space* point = on.table->GetSpaceByName(Qo::PureString("magnet_point"));
    point->localMatrix->setTranslation(Qo::Point3_float(0, 0.3f, -0.05f));
    point->setDirty_(Qo::Fp::Space::dirtyTransform);
    const Qo::Point3_float c = point->currentWorldMatrix().getTranslation();
    ASSERT_EQ(c.y, 0.3f);
    Physics::Scene& scene = on.table->GetPlayTable()->physicsScene;
    for (int i = 1; i < 3; ++i)
        on.Ball(i)->active = 0;
    constexpr double h = 1.0 / 600;

    struct Case {
        const char* what;
        float strength;
        Qo::Vector3_float offset; // of the ball from the point
        bool pulled;
    };
    const Case cases[] = {
        {"beside the point", 0.002f, {0.04f, 0.01f, -0.03f}, true},
        {"inside the distance floor", 0.002f, {0.0005f, 0, 0.0002f}, true},
        {"a negative strength", -0.002f, {0.04f, 0.01f, -0.03f}, true},
        {"exactly on the point", 0.002f, {0, 0, 0}, false},
        {"below the strength floor", 1e-15f, {0.04f, 0.01f, -0.03f}, false},
    };
    for (const Case& k : cases) {
        face->OnsetStrength(k.strength);
        ASSERT_EQ(magnet->GetBody()->strength, k.strength) << k.what;
        Physics::Ball* b = on.Ball(0);
        const Qo::Point3_float p0 = c + k.offset;
        b->position = b->previousPosition = p0;
        b->velocity = b->angularVelocity = Qo::Vector3_float();
        b->gravityFactor = 0;
        scene.frame(float(h), float(h));
        EXPECT_TRUE(std::isfinite(b->position.x) && std::isfinite(b->velocity.x)) << k.what;
        const double d[3] = {double(c.x) - p0.x, double(c.y) - p0.y, double(c.z) - p0.z};
        const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double scale = k.pulled ? k.strength / std::sqrt(d2) / std::max(d2, 1e-6) : 0.0;
        const float got[2][3] = {{b->velocity.x, b->velocity.y, b->velocity.z},
                                 {b->position.x - p0.x, b->position.y - p0.y, b->position.z - p0.z}};
        for (int axis = 0; axis < 3; ++axis) {
            const double a = d[axis] * scale;
            EXPECT_NEAR(got[0][axis], a * h, std::fabs(a * h) * 1e-4 + 1e-12) << k.what << " axis " << axis;
            // The place is a difference of two nearby floats: one ulp of the coordinate.
            EXPECT_NEAR(got[1][axis], 0.5 * a * h * h, std::fabs(0.5 * a * h * h) * 1e-3 + 1e-7)
                << k.what << " axis " << axis;
        }
        if (k.pulled) {
            const double along = (got[0][0] * d[0] + got[0][1] * d[1] + got[0][2] * d[2]);
            EXPECT_EQ(along > 0, k.strength > 0) << k.what << ": toward the point unless repelling";
        }
    }
}

// The vari-target's reports frame by frame on the real scene.
struct VariFrame {
    std::vector<std::string> lines; // without "posUpTo0"
    std::string travelReport;       // the frame's "posUpTo0" value, empty when none
    float position, velocity, holdTimer;
};

std::string FloatText(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

// Ball 0 alone, rolling along the target's travel axis at `speed` (positive: into its face),
// starting `gap` metres clear of the face it rolls at.
void RollAtTheTarget(TargetsTable& t, float speed, float gap) {
    const Qo::Matrix_float& m = t.table->GetSpaceByName(Qo::PureString("vari_target"))->currentWorldMatrix();
    for (int i = 1; i < 3; ++i)
        t.Ball(i)->active = 0;
    Physics::Ball* ball = t.Ball(0);
    const float reach = 0.02f + ball->radius + gap;
    ball->position = ball->previousPosition =
        Qo::Point3_float(m(3, 0) + (speed > 0 ? -reach : reach), m(3, 1) + ball->radius, m(3, 2));
    ball->velocity = Qo::Vector3_float(speed, 0, 0);
}

std::vector<VariFrame> VariFrames(TargetsTable& t, int n, bool dropBallAfterLock = true) {
    Physics::VariTarget* body = t.Get<GLVariTarget>("vari_1")->GetBody();
    std::vector<VariFrame> frames;
    for (int i = 0; i < n; ++i) {
        gltest::HarnessProbe::Log().clear();
        t.Frames(1);
        VariFrame f{{}, "", body->position, body->velocity, body->holdTimer};
        for (const std::string& line : gltest::HarnessProbe::LogLines()) {
            if (line.rfind("probe_vari_posUpTo0.float=", 0) == 0)
                f.travelReport = line.substr(line.find('=') + 1);
            else if (line.rfind("probe_vari_", 0) == 0)
                f.lines.push_back(line);
        }
        // Once locked the ball leaves play, so that nothing hits the target again.
        if (dropBallAfterLock && !f.lines.empty() && f.lines[0] == "probe_vari_targetLocked.void=0") {
            t.Ball(0)->active = 0;
        }
        frames.push_back(f);
    }
    return frames;
}

TEST_F(TargetsDemoTest, TheVariTargetLocksAtItsFarthestPointPeeksAndSpringsBack) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    on.Get<VariTargetInterface>("vari_face")->OnsetOn();
    Physics::VariTarget* body = on.Get<GLVariTarget>("vari_1")->GetBody();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->position, 0.0f);
    RollAtTheTarget(on, 1.0f, 0.02f);
    const std::vector<VariFrame> frames = VariFrames(on, 150);

    int hit = -1, locked = -1;
    float farthest = 0;
    for (int i = 0; i < int(frames.size()); ++i) {
        const VariFrame& f = frames[i];
        // Every frame with travel reports it, none at rest.
        EXPECT_EQ(f.travelReport, f.position > 0 ? FloatText(f.position) : "") << "frame " << i;
        farthest = std::max(farthest, f.position);
        if (hit < 0) {
            if (!f.lines.empty() && f.lines[0] == "probe_vari_hit.void=0")
                hit = i;
            else
                EXPECT_TRUE(f.lines.empty()) << "frame " << i;
        }
        if (hit < 0 || locked >= 0)
            continue;
        // The first frame after the hit in which the held target stands exactly still locks.
        const bool still = f.holdTimer >= 0 && f.velocity == 0.0f;
        const std::vector<std::string> expected = {"probe_vari_targetLocked.void=0",
                                                   "probe_vari_peek.float=" + FloatText(f.position)};
        std::vector<std::string> got = f.lines;
        if (i == hit)
            got.erase(got.begin());
        if (still) {
            locked = i;
            EXPECT_EQ(got, expected) << "frame " << i;
            EXPECT_EQ(f.position, farthest) << "the lock holds the farthest point";
        } else {
            EXPECT_TRUE(got.empty()) << "frame " << i;
        }
    }
    ASSERT_GE(hit, 0);
    ASSERT_GE(locked, 0);
    EXPECT_GT(frames[locked].position, 0.0f);
    // The next frame brings no hit: the lock is reported over although the timer still holds.
    ASSERT_LT(locked + 1, int(frames.size()));
    EXPECT_EQ(frames[locked + 1].lines, std::vector<std::string>{"probe_vari_targetUnlocked.void=0"});
    EXPECT_GE(frames[locked + 1].holdTimer, 0.0f);
    EXPECT_EQ(frames[locked + 1].position, frames[locked].position);
    for (size_t i = locked + 2; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i].lines.empty()) << "frame " << i;
    // After the lock time the spring brings it back to rest.
    EXPECT_EQ(frames.back().position, 0.0f);
    EXPECT_EQ(frames.back().travelReport, "");
}

TEST_F(TargetsDemoTest, TheVariTargetIsAWallOutwardsAtRestAndAtItsEndAndASlowBallPushesSilently) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    on.Get<VariTargetInterface>("vari_face")->OnsetOn();
    Physics::VariTarget* body = on.Get<GLVariTarget>("vari_1")->GetBody();
    ASSERT_NE(body, nullptr);

    // Few frames per case: the ball is back before a table wall returns it. Between cases the
    // ball leaves play and the target comes to rest.
    const auto rest = [&] {
        on.Ball(0)->active = 0;
        body->holdTimer = -1.0f;
        on.Frames(120);
        ASSERT_EQ(body->position, 0.0f);
        on.Ball(0)->active = 1;
    };

    // From behind: the target at rest does not move and the ball comes back.
    RollAtTheTarget(on, -1.0f, 0.01f);
    std::vector<VariFrame> frames = VariFrames(on, 6, false);
    for (const VariFrame& f : frames)
        EXPECT_EQ(f.position, 0.0f);
    EXPECT_GT(on.Ball(0)->velocity.x, 0.0f);
    rest();

    // A short travel: a hard ball drives it to its end, which then stands like a wall.
    body->maxTravel = 0.002f;
    RollAtTheTarget(on, 2.0f, 0.01f);
    frames = VariFrames(on, 6, false);
    float farthest = 0;
    for (const VariFrame& f : frames)
        farthest = std::max(farthest, f.position);
    EXPECT_EQ(farthest, body->maxTravel);
    EXPECT_LT(on.Ball(0)->velocity.x, 0.0f);
    body->maxTravel = 1.0f;
    rest();

    // Slower than the report threshold: pushed in, but no hit and so no lock.
    RollAtTheTarget(on, 0.5f * body->contactReportThreshold, 0.001f);
    frames = VariFrames(on, 30, false);
    farthest = 0;
    for (const VariFrame& f : frames) {
        farthest = std::max(farthest, f.position);
        EXPECT_TRUE(f.lines.empty()) << f.lines.front();
    }
    EXPECT_GT(farthest, 0.0f);
}

// Stores the game that `setUp` leaves on table `a`, steps on from a load of it there and in
// the fresh table `b`: the load gives back the same record, and both go on with the same
// reports and the same record after `frames` frames. The lines of the continued run are
// answered for the caller's own checks.
std::vector<std::string> StoreAndContinueInAFreshTable(TargetsTable& a, TargetsTable& b,
                                                       const std::function<void(TargetsTable&)>& setUp,
                                                       int frames) {
    const auto stepOn = [frames](TargetsTable& t, std::vector<std::string>& lines, Bytes& after) {
        t.table->GetPlayTable()->countdown = -1;
        gltest::HarnessProbe::Log().clear();
        t.Frames(frames);
        lines = gltest::HarnessProbe::LogLines();
        after = t.Store();
    };
    // One host at a time: the installed-table scan is process-wide.
    Bytes mid, after;
    std::vector<std::string> lines;
    size_t tableBytes = 0;
    {
        PlayTableSeams seams;
        setUp(a);
        if (::testing::Test::HasFatalFailure())
            return {};
        mid = a.Store();
        tableBytes = a.tableBytes;
        EXPECT_TRUE(a.Restore(mid));
        stepOn(a, lines, after);
        a.Teardown();
    }
    PlayTableSeams seams;
    EXPECT_TRUE(b.Start()) << b.runner->error();
    b.tableBytes = tableBytes;
    EXPECT_TRUE(b.Restore(mid));
    EXPECT_EQ(b.Store(), mid);
    std::vector<std::string> freshLines;
    Bytes freshAfter;
    stepOn(b, freshLines, freshAfter);
    EXPECT_EQ(freshLines, lines);
    EXPECT_EQ(freshAfter, after);
    b.Teardown();
    return lines;
}

TEST_F(TargetsDemoTest, AGameStoredWhileTheVariTargetIsLockedGoesOnIdenticallyInAFreshTable) {
    const std::vector<std::string> lines = StoreAndContinueInAFreshTable(
        on, off,
        [](TargetsTable& t) {
            ASSERT_TRUE(t.Start()) << t.runner->error();
            t.Get<GLResourceOwner>("mode_targets")->Onactivate();
            t.Get<VariTargetInterface>("vari_face")->OnsetOn();
            RollAtTheTarget(t, 1.0f, 0.02f);
            gltest::HarnessProbe::Log().clear();
            ASSERT_TRUE(t.FramesUntil("probe_vari_targetLocked", 60));
            Physics::VariTarget* body = t.Get<GLVariTarget>("vari_1")->GetBody();
            ASSERT_GE(body->holdTimer, 0.0f);
            ASSERT_GT(body->position, 0.0f);
            ASSERT_TRUE(t.Get<VariTargetInterface>("vari_face")->Locked);
            t.Ball(0)->active = 0; // nothing hits it again
        },
        120);
    // The loaded lock ends as the stored one would: reported over, travel reported until rest.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "probe_vari_targetUnlocked.void=0");
    int travelReports = 0;
    for (const std::string& line : lines)
        travelReports += line.rfind("probe_vari_posUpTo0.float=", 0) == 0;
    EXPECT_EQ(travelReports, int(lines.size()) - 1);
    EXPECT_LT(travelReports, 120) << "at rest before the end";
}

TEST_F(TargetsDemoTest, AGameStoredWhileTheButtonsToyMovesGoesOnIdenticallyInAFreshTable) {
    const std::vector<std::string> lines = StoreAndContinueInAFreshTable(
        on, off, [](TargetsTable& t) { PressOnThePad(t, true); }, 150);
    // The toy loaded mid-move still finishes and tells the button, which goes back to ready.
    const std::vector<std::string> start = {"probe_button_mechanicsSate.Qo::s64=1",
                                            "probe_button_stateChangeStart.Qo::s64=0",
                                            "probe_button_pressed.void=0"};
    ASSERT_GE(lines.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), start);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "probe_button_toy.Qo::s64=1"), lines.end());
    const auto ready = std::find(lines.begin(), lines.end(), "probe_button_toy.Qo::s64=0");
    ASSERT_NE(ready, lines.end());
    ASSERT_NE(ready + 1, lines.end());
    EXPECT_EQ(*(ready + 1), "probe_button_mechanicsSate.Qo::s64=0");
}

bool HasLine(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Three users of the pad's collider in three modes: a watch below the button's mode, the
// button (always exclusive) and a watch in the mode above, which also holds an exclusive
// interface on the magnet. The two watches hear the same contact side by side; the button's
// mode pauses the lower watch's mode for as long as it runs and is itself held back while the
// mode above runs.
TEST_F(TargetsDemoTest, TheButtonPausesALowerUserOfItsPadWhileTwoWatchesShareIt) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    Button* button = on.Get<Button>("button_1");
    auto* low = on.Get<GLResourceOwner>("mode_targets_low");
    auto* mode = on.Get<GLResourceOwner>("mode_targets");
    auto* high = on.Get<GLResourceOwner>("mode_targets_b");
    low->Onactivate();
    on.Get<ColliderInterface>("pad_watch_low")->OnsetOn();
    high->Onactivate();
    on.Get<ColliderInterface>("pad_watch")->OnsetOn();
    const auto dropAndWait = [&](int ball, const std::string& until) {
        gltest::HarnessProbe::Log().clear();
        on.DropOnPad(ball);
        EXPECT_TRUE(on.FramesUntil(until, 30)) << until;
        return gltest::HarnessProbe::LogLines();
    };

    // Both watches run: one contact, heard by each in the same frame.
    std::vector<std::string> lines = dropAndWait(1, "probe_pad_low");
    EXPECT_TRUE(HasLine(lines, "probe_pad_ball.Qo::s64=1"));

    // The mode above holds the button's mode back; once it stops the button's mode runs and
    // pauses the lower one.
    mode->Onactivate();
    EXPECT_TRUE(mode->Paused);
    EXPECT_FALSE(low->Paused);
    high->Ondeactivate();
    EXPECT_FALSE(mode->Paused);
    EXPECT_TRUE(low->Paused);
    button->OnsetOn();
    for (int i = 0; i < 200 && button->Toy()->Changeing(); ++i)
        on.Frames(1);
    ASSERT_EQ(button->GetState(), 0);
    lines = dropAndWait(0, "probe_button_stateChangeStart");
    EXPECT_TRUE(HasLine(lines, "probe_button_contact.Physics::Contact=ball"));
    EXPECT_FALSE(HasLine(lines, "probe_pad_"));

    // The button's mode stops: the lower watch continues and hears the pad again.
    mode->Ondeactivate();
    EXPECT_FALSE(low->Paused);
    lines = dropAndWait(1, "probe_pad_low");
    EXPECT_FALSE(HasLine(lines, "probe_button_"));
    EXPECT_FALSE(HasLine(lines, "probe_pad_ball"));
}

// The lamp's shown brightness, -1 without a lamp.
float Shown(GLLight* light) {
    Light1* lamp = light ? light->GetLamp() : nullptr;
    if (!lamp || !lamp->material || lamp->amountParam < 0)
        return -1;
    float value;
    std::memcpy(&value, &lamp->material->parameters[lamp->amountParam].words[0], 4);
    return value;
}

// The lowest and highest brightness of the lamp over `n` frames.
std::pair<float, float> ShownOver(TargetsTable& t, GLLight* lamp, int n) {
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < n; ++i) {
        t.Frames(1);
        low = std::min(low, Shown(lamp));
        high = std::max(high, Shown(lamp));
    }
    return {low, high};
}

TEST_F(TargetsDemoTest, TheButtonsLampBlinksWhileReadyAndIsLitWhenPressedUnlessOnLampIsOff) {
    on.doubles.tableLights = true;
    ASSERT_TRUE(on.Start({"physics", "lamps", "balls", "targets"})) << on.runner->error();
    Button* button = on.Get<Button>("button_1");
    GLLight* lamp = on.Get<GLLight>("light_row7");
    auto* mode = on.Get<GLResourceOwner>("mode_targets");
    ASSERT_NE(button->lampHandler, nullptr);
    ASSERT_GE(Shown(lamp), 0.0f);
    // No ball roams the table (and ends up held somewhere) while the lamp is watched.
    for (int i = 0; i < 3; ++i)
        on.Ball(i)->active = 0;

    for (const bool onLamp : {true, false}) {
        button->onLamp = onLamp;
        mode->Onactivate();
        button->OnsetOn();
        for (int i = 0; i < 200 && button->Toy()->Changeing(); ++i)
            on.Frames(1);
        ASSERT_EQ(button->GetState(), 0);
        EXPECT_EQ(button->LampState, 2);
        const auto [blinkLow, blinkHigh] = ShownOver(on, lamp, 60);
        EXPECT_LT(blinkLow, 0.1f) << onLamp;
        EXPECT_GT(blinkHigh, 1.3f) << onLamp;

        gltest::HarnessProbe::Log().clear();
        on.DropOnPad(onLamp ? 0 : 1);
        ASSERT_TRUE(on.FramesUntil("probe_button_pressed", 60)) << onLamp;
        EXPECT_EQ(button->LampState, 1) << onLamp;
        on.Frames(30);
        // Lit and held; with "onLamp" off dark, although the state reads lit.
        const auto [low, high] = ShownOver(on, lamp, 30);
        EXPECT_EQ(low, high) << onLamp;
        if (onLamp)
            EXPECT_NEAR(high, 1.4f, 1e-5f);
        else
            EXPECT_EQ(high, 0.0f);
        EXPECT_EQ(button->LampState, 1);

        // The mode's end lets the lamp go.
        mode->Ondeactivate();
        EXPECT_EQ(button->LampState, -1);
    }
}

// With "hitCheck" off a ball bounces off the pad without a word; back on, two balls landing in
// one frame are each reported once before the button moves.
TEST_F(TargetsDemoTest, WithoutHitCheckTheBallBouncesSilentlyAndTwoBallsAreReportedEach) {
    ASSERT_TRUE(on.Start()) << on.runner->error();
    Button* button = on.Get<Button>("button_1");
    on.Get<GLResourceOwner>("mode_targets")->Onactivate();
    button->OnsetOn();
    for (int i = 0; i < 200 && button->Toy()->Changeing(); ++i)
        on.Frames(1);
    ASSERT_EQ(button->GetState(), 0);

    button->OnhitCheck(false);
    gltest::HarnessProbe::Log().clear();
    on.DropOnPad(0);
    on.Frames(30);
    EXPECT_TRUE(gltest::HarnessProbe::LogLines().empty());
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_FALSE(button->Toy()->Changeing());

    button->OnhitCheck(true);
    const Qo::Matrix_float& m = on.table->GetSpaceByName(Qo::PureString("button_pad"))->currentWorldMatrix();
    for (int i = 0; i < 3; ++i)
        on.Ball(i)->active = i < 2 ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        Physics::Ball* b = on.Ball(i);
        const float side = i == 0 ? -0.01f : 0.01f;
        b->position = b->previousPosition = Qo::Point3_float(m(3, 0) + side, m(3, 1) + 0.03f, m(3, 2) + side);
        b->velocity = Qo::Vector3_float(0, -1.0f, 0);
        b->angularVelocity = Qo::Vector3_float();
    }
    // The contact lives only while it is sent: its ball is taken then.
    std::vector<const Physics::Ball*> reported;
    on.Get<gltest::HarnessProbe>("probe_button_contact")->reactions["Physics::Contact"] =
        [&](gltest::HarnessProbe&, const void* value) {
            reported.push_back(static_cast<const Physics::Contact*>(value)->ball);
        };
    gltest::HarnessProbe::Log().clear();
    ASSERT_TRUE(on.FramesUntil("probe_button_stateChangeStart", 30));
    const std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "probe_button_stateChangeStart.Qo::s64=1");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0], reported[1]);
    for (const Physics::Ball* b : reported)
        EXPECT_TRUE(b == on.Ball(0) || b == on.Ball(1));
}

} // namespace
} // namespace moktest
