// The "flippers" and "tilt" fragments on the demo table: the flipper's logic and body, the
// nudge manager's counting, gates and tilt, and the tilt boxes.

#include "mok/FlipperTiltFixture.h"

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Physics/RigidBody.h"
#include "Physics/Scene.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "demo/DemoTableNames.h"
#include "writers/CollisionMeshWriter.h"

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

namespace moktest {
namespace {

constexpr float frameTime = tiltFrameTime;

// ---- flipper logic ---------------------------------------------------------------------------------

TEST_F(FlipperTiltDemoTest, PowerSignalsFireOnChangesOnlyAndATiltFreezesTheFlipper) {
    Start();
    ASSERT_NE(left->GetBody(), nullptr);
    Call(left, "PowerOn");
    Call(left, "PowerOn");
    Call(left, "setPower", true);
    Call(left, "PowerOff");
    Call(left, "setPower", false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"flip_left_PowerOn__.void=0", "flip_left_PowerOff__.void=0"}));

    ClearLog();
    left->TiltDisable();
    Call(left, "PowerOn");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(left->GetPowerValue(), 0.0f);
    EXPECT_EQ(left->GetBody()->hold, 0);

    // Raised silently while dead; "PowerOff" still cannot drop it.
    Call(left, "forceSetPower", true);
    Call(left, "PowerOff");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(left->GetPowerValue(), 1.0f);
    EXPECT_EQ(left->GetBody()->hold, 1);

    // "moveUpOnTilt": up and held through the tilt, down at the next enable.
    right->TiltDisable();
    EXPECT_EQ(right->GetPowerValue(), 1.0f);
    EXPECT_EQ(right->GetBody()->hold, 1);
    Call(right, "PowerOff");
    EXPECT_EQ(right->GetPowerValue(), 1.0f);
    right->TiltEnable();
    EXPECT_TRUE(right->enabled);
    EXPECT_EQ(right->GetPowerValue(), 0.0f);
    EXPECT_EQ(right->GetBody()->hold, 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(FlipperTiltDemoTest, TheBodyTakesThePropertiesOnceAndTiltablesAreFoundInObjectOrder) {
    Start();
    Physics::Arm* body = left->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->maxAngle, 0.9599311f);
    EXPECT_EQ(body->acceleration, 9000.0f);
    EXPECT_EQ(body->maxAngularSpeed, 120.0f);
    EXPECT_EQ(body->contactReportThreshold, 0.0f);
    Call(left, "disableRandom", true);
    left->SetaccelerationUp(1.0f);
    EXPECT_EQ(body->acceleration, 9000.0f);

    ASSERT_EQ(nudge->GetTiltables().count, 2);
    EXPECT_EQ(nudge->GetTiltables()[0], static_cast<Tiltable*>(left));
    EXPECT_EQ(nudge->GetTiltables()[1], static_cast<Tiltable*>(right));
    ASSERT_EQ(nudge->GetTiltBoxes().count, 2);
    // Not a tiltable: the descriptor's default cast.
    EXPECT_EQ(GLInterfaceCast<Tiltable>(nudge), nullptr);
}

TEST_F(FlipperTiltDemoTest, AOneFramePressCompletesTheStrokeAndAHeldFlipperStaysUp) {
    Start();
    Play();
    Physics::Arm* body = left->GetBody();
    ASSERT_NE(body, nullptr);
    Call(left, "PowerOn");
    Frames(1);
    Call(left, "PowerOff");
    float highest = body->angle;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        highest = std::max(highest, body->angle);
    }
    EXPECT_EQ(highest, body->maxAngle);
    Frames(120);
    EXPECT_EQ(body->angle, 0.0f);

    Call(left, "PowerOn");
    Frames(60);
    EXPECT_EQ(body->angle, body->maxAngle);
    EXPECT_EQ(body->angularSpeed, 0.0f);
}

TEST_F(FlipperTiltDemoTest, ABallRollingOntoEitherFlipperIsSentBackUpThePlayfield) {
    // Each flipper turns about its node's z axis: up for the left one, down for the right one,
    // so that both strokes swing the tip up the table.
    for (const auto& [name, x, up] :
         {std::tuple<const char*, float, float>{"flip_left", -0.03f, 1.0f}, {"flip_right", 0.03f, -1.0f}}) {
        Start();
        Play();
        GLArm* flipper = Get<GLArm>(name);
        ASSERT_NE(flipper->GetBody(), nullptr);
        EXPECT_NEAR(flipper->GetBody()->axis.y, up, 1e-6f) << name;
        PlayTable* t = table->GetPlayTable();
        t->gravityNode = nullptr;
        t->physicsScene.setGravity(Qo::Vector3_float(0.0f, -9.7f, 1.2f)); // down the slope is +z
        Physics::Ball* balls[3] = {};
        for (int i = 0; i < 3; ++i) {
            balls[i] = Get<GLBall>(("ball_" + std::to_string(i)).c_str())->GetPhysicsBall();
            ASSERT_NE(balls[i], nullptr);
            balls[i]->active = 0;
        }
        Physics::Ball& ball = *balls[0];
        ball.active = 1;
        ball.position = Qo::Point3_float(x, ball.radius, 0.3f);
        ball.velocity = ball.angularVelocity = Qo::Vector3_float(0, 0, 0);
        int frames = 0;
        while (ball.position.z < 0.37f && frames < 120) {
            Frames(1);
            ++frames;
        }
        ASSERT_LT(frames, 120) << name;
        ASSERT_GT(ball.velocity.z, 0.0f) << name;
        Call(flipper, "PowerOn");
        float fastestUp = 0.0f;
        for (int i = 0; i < 20; ++i) {
            Frames(1);
            fastestUp = std::min(fastestUp, ball.velocity.z);
        }
        EXPECT_LT(fastestUp, -1.0f) << name << ": ball at " << ball.position.x << ", " << ball.position.z;
        EXPECT_EQ(flipper->GetBody()->angle, flipper->GetBody()->maxAngle) << name;
        runner.reset();
        table.reset();
    }
}

TEST_F(FlipperTiltDemoTest, AHeldFlipperBouncesTheBallLikeAFixedBodyAndKeepsItsAngle) {
    Start();
    Play();
    PlayTable* t = table->GetPlayTable();
    t->gravityNode = nullptr;
    t->physicsScene.setGravity(Qo::Vector3_float(0, 0, 0));
    Physics::Arm* arm = left->GetBody();
    ASSERT_NE(arm, nullptr);
    Call(left, "PowerOn");
    Frames(10);
    ASSERT_EQ(arm->angle, arm->maxAngle);
    Physics::Ball* balls[3] = {};
    for (int i = 0; i < 3; ++i) {
        balls[i] = Get<GLBall>(("ball_" + std::to_string(i)).c_str())->GetPhysicsBall();
        balls[i]->active = 0;
    }
    Physics::Ball& ball = *balls[0];
    // Straight down the table onto the middle of the raised arm.
    const Qo::Point3_float pivot = arm->translation();
    const float a = 0.5f - arm->angle;
    ball.active = 1;
    ball.gravityFactor = 0;
    ball.position =
        Qo::Point3_float(pivot.x + 0.035f * std::cos(a), ball.radius, pivot.z + 0.035f * std::sin(a) - 0.06f);
    ball.velocity = Qo::Vector3_float(0, 0, 2.0f);
    ball.angularVelocity = Qo::Vector3_float(0, 0, 0);
    bool touched = false;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        touched = touched || arm->contacts.count > 0;
        EXPECT_EQ(arm->angle, arm->maxAngle) << i;
        EXPECT_EQ(arm->angularSpeed, 0.0f) << i;
    }
    EXPECT_TRUE(touched);
    EXPECT_LT(ball.velocity.z, 0.0f); // back up the table
}

// A body without a shape that the scene runs once in every sub-step, before the balls move.
struct SubStepProbe : Physics::ProcessableRigidBody {
    std::function<void()> onStep = [] {};
    void process(float) override { onStep(); }
};

TEST_F(FlipperTiltDemoTest, ABallAtTheSpeedCapNeverEndsInsideOrBeyondTheFlipper) {
    // Ball centre against the arm in the arm's own frame: along its centre line from the pivot,
    // and across it (negative on the side the ball comes from).
    const float armAngle = 0.5f, armLength = 0.07f, pivotHalfWidth = 0.012f, tipHalfWidth = 0.006f;
    const float ux = std::cos(armAngle), uz = std::sin(armAngle);
    // Farther than this from the arm a frame's path is not taken as a straight line.
    const float reach = 0.1f;
    struct Case {
        const char* phase; // "rest", "stroke" (power on as the ball starts), "held"
        float along;       // aimed point, as a share of the arm's length
        float turn;        // approach direction, turned from straight down the table
        float gap;         // start distance from the aimed point
    };
    std::vector<Case> cases;
    for (const char* phase : {"rest", "stroke", "held"})
        for (float along : {0.15f, 0.5f, 0.9f})
            for (float turn : {-0.6f, 0.0f, 0.6f})
                for (float gap : {0.03f, 0.06f})
                    cases.push_back({phase, along, turn, gap});
    SubStepProbe probe;
    for (float dt : {1.0f / 60, 1.0f / 30}) {
        Start();
        Play();
        PlayTable* t = table->GetPlayTable();
        t->gravityNode = nullptr;
        t->physicsScene.setGravity(Qo::Vector3_float(0, 0, 0));
        Physics::Arm* arm = left->GetBody();
        ASSERT_NE(arm, nullptr);
        ASSERT_TRUE(t->physicsScene.add(probe));
        Physics::Ball* balls[3] = {};
        for (int i = 0; i < 3; ++i) {
            balls[i] = Get<GLBall>(("ball_" + std::to_string(i)).c_str())->GetPhysicsBall();
            balls[i]->active = 0;
        }
        Physics::Ball& ball = *balls[0];
        for (const Case& c : cases) {
            // The flipper in its phase, the ball parked.
            ball.active = 0;
            Call(left, "PowerOff");
            for (int i = 0; i < 30; ++i)
                table->Process(dt);
            if (std::string(c.phase) == "held") {
                Call(left, "PowerOn");
                for (int i = 0; i < 10; ++i)
                    table->Process(dt);
                ASSERT_EQ(arm->angle, arm->maxAngle);
            }
            const Qo::Point3_float pivot = arm->translation();
            // The aimed point on the arm's upper edge as it stands now.
            const float a = armAngle - arm->angle;
            const Qo::Point3_float aim(pivot.x + c.along * armLength * std::cos(a), ball.radius,
                                       pivot.z + c.along * armLength * std::sin(a));
            const Qo::Vector3_float dir(std::sin(c.turn), 0, std::cos(c.turn));
            ball.active = 1;
            ball.gravityFactor = 0;
            ball.position = Qo::Point3_float(aim.x - dir.x * c.gap, aim.y, aim.z - dir.z * c.gap - 0.015f);
            ball.velocity = dir * 4.0f;
            ball.angularVelocity = Qo::Vector3_float(0, 0, 0);
            if (std::string(c.phase) == "stroke")
                Call(left, "PowerOn");
            // Where the ball stands against the arm after each sub-step; a step whose straight
            // path crosses the arm's centre line from the near side went through the arm, and a
            // centre within the arm's outline ended inside it. The probe runs before the ball
            // moves: it sees the ball as the last sub-step left it, and the arm as it stood
            // during that step (recorded one call earlier). Into the arm's frame: node x, y, z
            // are world-terms x, -z, up.
            const auto against = [&](const Qo::Point3_float& p, const Qo::Matrix3x4c_float& pose,
                                     float& alongArm, float& across) {
                const Qo::Vector3_float d(p.x - pose.p[9], p.y - pose.p[10], p.z - pose.p[11]);
                const Qo::Vector3_float c0(pose.p[0], pose.p[1], pose.p[2]),
                    c1(pose.p[3], pose.p[4], pose.p[5]);
                const float x = d.dot(c0), z = -d.dot(c1);
                alongArm = x * ux + z * uz;
                across = -x * uz + z * ux;
            };
            Qo::Matrix3x4c_float armDuringStep = arm->pose;
            float lastAlong = 0.0f, lastAcross = 0.0f;
            against(ball.position, armDuringStep, lastAlong, lastAcross);
            ASSERT_LT(lastAcross, 0.0f);
            int frame = 0, step = 0;
            const auto check = [&](const Qo::Point3_float& p) {
                float alongArm = 0.0f, across = 0.0f;
                against(p, armDuringStep, alongArm, across);
                const std::string where = std::string(c.phase) + " along " + std::to_string(c.along) +
                                          " turn " + std::to_string(c.turn) + " gap " +
                                          std::to_string(c.gap) + " dt " + std::to_string(dt) + " frame " +
                                          std::to_string(frame) + " step " + std::to_string(step);
                if (lastAcross < 0.0f && lastAcross > -reach && across > 0.0f) {
                    const float crossing =
                        lastAlong + (alongArm - lastAlong) * (-lastAcross / (across - lastAcross));
                    EXPECT_FALSE(crossing > 0.0f && crossing < armLength)
                        << where << " crossing " << crossing;
                }
                const float halfWidth =
                    pivotHalfWidth + (tipHalfWidth - pivotHalfWidth) * alongArm / armLength;
                EXPECT_FALSE(alongArm > 0.0f && alongArm < armLength && std::fabs(across) < halfWidth)
                    << where << " inside at " << alongArm << ", " << across;
                lastAlong = alongArm;
                lastAcross = across;
                ++step;
            };
            probe.onStep = [&] {
                check(ball.position);
                armDuringStep = arm->pose;
            };
            for (frame = 0; frame < 12; ++frame)
                table->Process(dt);
            probe.onStep = [] {};
            check(ball.position);
            EXPECT_EQ(step, 12 * Physics::Scene::subStepCount(dt, t->physicsSlice) + 1);
        }
        runner.reset();
        table.reset();
    }
}

// ---- nudges and tilt --------------------------------------------------------------------------------

TEST_F(FlipperTiltDemoTest, ThreeStrongNudgesTiltAtTheLimitAndAFourthStillWarns) {
    Start();
    Play();
    Push(1.0f);
    Push(1.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"nudge_tiltWarn.Qo::s64=1", "nudge_Nudge.float=1",
                                               "nudge_tiltWarn.Qo::s64=2", "nudge_Nudge.float=1"}));
    ClearLog();
    Push(1.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"saver_off.void=0", "nudge_tiltReached.void=0",
                                               "tilt_box_1_tiltActivated.void=0",
                                               "tilt_box_2_tiltActivated.void=0", "nudge_Nudge.float=1"}));
    ClearLog();
    Push(1.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"nudge_tiltWarn.Qo::s64=4", "nudge_Nudge.float=1"}));
    EXPECT_EQ(nudge->Tilt, 4);
}

TEST_F(FlipperTiltDemoTest, AWeakNudgeOnlyShakesTheTable) {
    Start();
    Play();
    float x = 0, y = 0;
    ASSERT_TRUE(PushOf(NudgeManager::strongNudge, x, y));
    Push(x, y);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(nudge->Tilt, 0);
    EXPECT_EQ(table->GetController()->axis.releaseMagnitude, 0.0f); // the latch has cleared
    // The shake itself: x / 100 sideways reached the table.
    controller.firstNode->nudgeX = x;
    controller.firstNode->nudgeY = y;
    Frames(1);
    controller.firstNode->nudgeX = controller.firstNode->nudgeY = 0.0f;
    table->PreProcess(frameTime);
    table->PostProcess(frameTime, true);
    EXPECT_NE(table->GetPlayTable()->nudgeAmplitudeX, 0.0f);
}

TEST_F(FlipperTiltDemoTest, TheCountFallsOneStepPerTimeoutButNeverWhileTilted) {
    Start();
    Play();
    Push(1.0f);
    Push(1.0f);
    ASSERT_EQ(nudge->Tilt, 2);
    // The last counted nudge was 4 frames ago.
    Frames(7 * 60 - 10);
    EXPECT_EQ(nudge->Tilt, 2);
    Frames(10);
    EXPECT_EQ(nudge->Tilt, 1);
    Frames(7 * 60);
    EXPECT_EQ(nudge->Tilt, 0);

    // Tilted: the count stays.
    nudge->Tilt = nudge->tiltLimit;
    nudge->TiltActivated(true);
    nudge->GetTiltTimer()->OnsetAlarmDelta(1.0f);
    Frames(3 * 60);
    EXPECT_EQ(nudge->Tilt, 3);
}

TEST_F(FlipperTiltDemoTest, LimitZeroNeverTiltsAndALimitBelowTheCountTiltsAtTheNextNudge) {
    Start();
    Play();
    Call(nudge, "setTiltLimit", 0LL);
    for (int i = 0; i < 4; ++i)
        Push(1.0f);
    EXPECT_FALSE(nudge->ControllerTiltActivated);
    EXPECT_EQ(nudge->Tilt, 4);

    Call(nudge, "resetTiltCounter");
    Call(nudge, "setTiltLimit", 3LL);
    Push(1.0f);
    Push(1.0f);
    Call(nudge, "setTiltLimit", 1LL);
    ClearLog();
    Push(1.0f);
    EXPECT_TRUE(nudge->ControllerTiltActivated);
    EXPECT_EQ(Log()[1], "nudge_tiltReached.void=0");
}

TEST_F(FlipperTiltDemoTest, GatesDecideBetweenShakeOnlyAndNothingAtAll) {
    struct Case {
        const char* name;
        std::function<void()> gate;
        bool nudgeFires;
    };
    const std::vector<Case> cases = {
        {"serving", [this] { manager->GetLauncher()->LaunchSequenceInitiated = 2; }, true},
        {"balls at BalloutAt", [this] { manager->BalloutAt = 3; }, true},
        {"counting off", [this] { Call(nudge, "disableTiltCounting"); }, true},
        {"god mode", [this] { table->SetGodMode(true); }, true},
        {"temporary disable", [this] { Call(nudge, "TemporaryDisable"); }, false},
        {"nudge off", [this] { Call(nudge, "disableNudge"); }, false},
        {"game over",
         [this] {
             // Stopped and over: the next frame starts no new game.
             manager->SetRun(false);
             table->GetPlayTable()->gameOver = true;
         },
         false},
    };
    for (const Case& c : cases) {
        Start();
        Play();
        c.gate();
        Push(1.0f);
        EXPECT_EQ(nudge->Tilt, 0) << c.name;
        EXPECT_EQ(Log(),
                  c.nudgeFires ? std::vector<std::string>{"nudge_Nudge.float=1"} : std::vector<std::string>{})
            << c.name;
        runner.reset();
        table.reset();
    }
}

TEST_F(FlipperTiltDemoTest, GodModeRefusedInALegalGameLeavesNudgesCounted) {
    Start();
    Play();
    GLTable::TestSetDebugPowersSwitch(false);
    ASSERT_FALSE(table->DebugPowersAllowed());
    table->SetGodMode(true);
    EXPECT_FALSE(table->GetGodMode());
    Push(1.0f);
    EXPECT_EQ(nudge->Tilt, 1);
}

TEST_F(FlipperTiltDemoTest, TheTemporaryDisableCoversTheFrameItRunsOutIn) {
    Start();
    Play();
    Call(nudge, "TemporaryDisable");
    Timer* timer = nudge->GetTemporaryDisableTimer();
    ASSERT_NE(timer, nullptr);
    // The push peaks in the frame the timer runs out; the next frame's nudge comes before
    // the timer clears its alarm.
    while (!(table->GetTime() + frameTime > timer->GetAlarmTime()))
        Frames(1);
    controller.firstNode->nudgeX = 1.0f;
    Frames(1);
    ASSERT_TRUE(timer->Alarmed);
    controller.firstNode->nudgeX = 0.0f;
    Frames(1);
    EXPECT_TRUE(table->GetController()->axis.detected);
    EXPECT_TRUE(Log().empty());
    Frames(5);
    Push(1.0f);
    EXPECT_EQ(nudge->Tilt, 1);
}

TEST_F(FlipperTiltDemoTest, ATiltStopsEverythingAndAFullResetRevivesIt) {
    Start();
    Play();
    manager->BalloutAt = 1;
    nudge->Tilt = 3;
    nudge->TiltActivated(false);
    EXPECT_EQ(manager->BalloutAt, 0);
    EXPECT_TRUE(table->GetController()->tilted);
    EXPECT_FALSE(board->Enabled);
    EXPECT_EQ(BasePriority(), NudgeManager::tiltLampPriority);
    EXPECT_FALSE(left->enabled);
    EXPECT_FALSE(right->enabled);
    EXPECT_EQ(right->GetPowerValue(), 1.0f);
    // The buttons reach nothing: the controller's tilt flag reaches the snapshot.
    Frames(1);
    EXPECT_TRUE(table->GetController()->snapshot.tiltFlag);

    ClearLog();
    nudge->FullReset();
    EXPECT_EQ(Log(), (std::vector<std::string>{"tilt_box_1_tiltReseted.void=0",
                                               "tilt_box_2_tiltReseted.void=0", "nudge_reseted.void=0"}));
    EXPECT_TRUE(left->enabled);
    EXPECT_TRUE(right->enabled);
    EXPECT_EQ(right->GetPowerValue(), 0.0f);
    EXPECT_TRUE(board->Enabled);
    EXPECT_FALSE(table->GetController()->tilted);
    EXPECT_EQ(BasePriority(), NudgeManager::normalLampPriority);
    EXPECT_EQ(nudge->Tilt, 0);

    // Without the flag: no "tiltReseted".
    ClearLog();
    nudge->FullReset();
    EXPECT_EQ(Log(), (std::vector<std::string>{"nudge_reseted.void=0"}));
}

// The rule overrides' special game end on the table's own ball manager and nudge manager: a
// silent tilt at the limit, or the game-end event while the launcher holds a ball for the player.
TEST_F(FlipperTiltDemoTest, TheSpecialGameEndTiltsSilentlyOrEndsTheGameWhileTheBallWaitsForThePlayer) {
    Start();
    Play();
    MOKTweaks& tweaks = table->GetTweaks();
    tweaks.specialGameEnd = {2, 0}; // by time, reached at once
    tweaks.Process();
    EXPECT_TRUE(tweaks.specialEndTilted);
    EXPECT_TRUE(nudge->ControllerTiltActivated);
    EXPECT_EQ(nudge->Tilt, nudge->tiltLimit);
    EXPECT_FALSE(left->enabled);
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("tiltReached"), std::string::npos) << "a silent tilt: " << line;

    nudge->FullReset();
    tweaks.Reset();
    LauncherBase* launcher = manager->GetLauncher();
    ASSERT_NE(launcher, nullptr);
    launcher->LaunchSequenceInitiated = 2;
    launcher->AutoLaunch = false;
    struct Counter {
        int fired = 0;
        void On() { ++fired; }
    } counter;
    PlatformLib::EventHandler<void()> handler(tweaks.gameEndEvent,
                                              Qo::Delegate<void()>::create<Counter, &Counter::On>(counter));
    tweaks.Process();
    EXPECT_EQ(counter.fired, 1);
    EXPECT_FALSE(nudge->ControllerTiltActivated);
}

TEST_F(FlipperTiltDemoTest, ATableResetEndsATiltSilentlyAndKeepsTheLimit) {
    Start();
    Play();
    Call(nudge, "setTiltLimit", 2LL);
    Push(1.0f);
    Push(1.0f);
    ASSERT_TRUE(nudge->ControllerTiltActivated);
    ClearLog();
    table->Reset();
    for (const std::string& line : Log())
        EXPECT_TRUE(line.rfind("tilt_box", 0) != 0 && line.rfind("nudge_", 0) != 0) << line;
    EXPECT_FALSE(nudge->ControllerTiltActivated);
    EXPECT_EQ(nudge->Tilt, 0);
    EXPECT_EQ(nudge->tiltLimit, 2);
    EXPECT_TRUE(left->enabled);
    EXPECT_FALSE(table->GetController()->tilted);
}

TEST_F(FlipperTiltDemoTest, LoadingATiltedTableReappliesTheTiltAndFreezesTheCount) {
    Start();
    Play();
    Push(1.0f);
    Push(1.0f);
    Push(1.0f);
    ASSERT_TRUE(nudge->ControllerTiltActivated);
    std::vector<uint8_t> bytes(1 << 20);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    table->Save(out);

    table->Reset();
    ASSERT_TRUE(left->enabled);
    DataBufferIOHandler in(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(table->Load(in, true));
    EXPECT_TRUE(nudge->ControllerTiltActivated);
    EXPECT_EQ(nudge->Tilt, 3);
    EXPECT_TRUE(table->GetController()->tilted);
    EXPECT_FALSE(left->enabled);
    EXPECT_EQ(BasePriority(), NudgeManager::tiltLampPriority);
    EXPECT_FALSE(nudge->GetTiltTimer()->IsActive());

    // Not tilted, a count of 2: it does not fall until the next counted nudge.
    table->Reset();
    Play();
    Push(1.0f);
    Push(1.0f);
    DataBufferIOHandler out2(bytes.data(), int(bytes.size()));
    table->Save(out2);
    DataBufferIOHandler in2(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(table->Load(in2, true));
    Frames(8 * 60);
    EXPECT_EQ(nudge->Tilt, 2);
}

} // namespace
} // namespace moktest
