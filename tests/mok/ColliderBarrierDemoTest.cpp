// The collider on "post_1" with its interface, and the stuck-ball barrier, on the demo table
// with the "flippers" and "tilt" fragments. The barrier's sensors get scripted bodies.

#include "mok/FlipperTiltFixture.h"
#include "mok/TelemetryRecorder.h"

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Physics/Sensor.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/Collider.h"
#include "ZIvozo/MOK/Sensor.h"
#include "ZIvozo/MOK/StickBarrier.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/SaveHarness.h"
#include "support/CountingNew.h"

#include <cmath>
#include <cstdint>

namespace moktest {
namespace {

// A sensor body whose ball sets the test writes.
struct ScriptedSensor : Physics::SensorBase {
    uint32_t in = 0;
    uint32_t left = 0;
    uint32_t entered() const override { return 0; }
    uint32_t leaved() const override { return left; }
    uint32_t inside() const override { return in; }
};

class ColliderBarrierDemoTest : public FlipperTiltDemoTest {
protected:
    void StartScene() {
        Start();
        post = Get<GLCollider>("post");
        iface = Get<ColliderInterface>("post_iface");
        mode = Get<GLResourceOwner>("mode_post");
        barrier = Get<StickBarrier>("barrier");
        ASSERT_TRUE(post && iface && mode && barrier);
        ASSERT_NE(post->GetBody(), nullptr);
        Get<GLSensor>("sensor_aura")->body = &aura;
        Get<GLSensor>("sensor_lane")->body = &legal;
        for (int i = 0; i < 3; ++i) {
            ball[i] = Get<GLBall>(("ball_" + std::to_string(i)).c_str());
            ASSERT_TRUE(ball[i]);
            sim[i] = ball[i]->GetPhysicsBall();
            ASSERT_TRUE(sim[i]);
            Park(i);
        }
        gltest::HarnessProbe::Log().reserve(4096);
        reported.reserve(256);
        Get<gltest::HarnessProbe>("post_contact")->reactions["void"] = [this](gltest::HarnessProbe&,
                                                                              const void* p) {
            reported.push_back(*static_cast<const Physics::Contact*>(p));
        };
        ClearLog();
    }
    // Out of play: never watched.
    void Park(int i) {
        sim[i]->active = 0;
        sim[i]->gravityFactor = 0;
    }
    // At rest on the playfield, without gravity.
    void Rest(int i, float x, float z) {
        sim[i]->active = 1;
        sim[i]->gravityFactor = 0;
        sim[i]->position = Qo::Point3_float(x, sim[i]->radius, z);
        sim[i]->velocity = Qo::Vector3_float(0, 0, 0);
        sim[i]->angularVelocity = Qo::Vector3_float(0, 0, 0);
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i)
            table->Process(tiltFrameTime);
    }
    // Frames until ball i escapes (at most limit); -1 when it does not.
    long long FramesUntilEscape(int i, int limit) {
        const std::string line = "barrier_Escaped.Qo::s64=" + std::to_string(i);
        for (int k = 1; k <= limit; ++k) {
            Step(1);
            for (const std::string& l : Log())
                if (l == line)
                    return k;
        }
        return -1;
    }
    // The contacts reported since the last call (copied as they are fired: the interface
    // reports from its own frame).
    std::vector<Physics::Contact> Reported() {
        std::vector<Physics::Contact> out;
        out.swap(reported);
        reported.reserve(256);
        return out;
    }
    static GLUcs2 Label(const char* text) {
        GLUcs2 label;
        label.Set(text);
        return label;
    }
    static Physics::Contact ContactOf(Physics::Ball* b, float speed, float tag) {
        Physics::Contact c;
        c.ball = b;
        c.approachSpeed = speed;
        c.squaredDistance = tag;
        return c;
    }

    GLCollider* post = nullptr;
    ColliderInterface* iface = nullptr;
    GLResourceOwner* mode = nullptr;
    StickBarrier* barrier = nullptr;
    GLBall* ball[3] = {};
    Physics::Ball* sim[3] = {};
    ScriptedSensor aura, legal;
    TelemetryRecorder telemetry;
    std::vector<Physics::Contact> reported;
};

// ---- collider ------------------------------------------------------------------------------------

TEST_F(ColliderBarrierDemoTest, OneContactPerBallWithItsFastestRegistrationInFirstRegistrationOrder) {
    StartScene();
    Call(mode, "activate"); // "AutoOn" switches the interface on
    ASSERT_TRUE(iface->processEnabled);
    Qo::DynamicArray<Physics::Contact>& list = post->GetBody()->contacts;
    list.add(ContactOf(sim[1], 1.0f, 1));
    list.add(ContactOf(sim[0], 2.0f, 2));
    list.add(ContactOf(sim[1], 3.0f, 3));
    list.add(ContactOf(sim[1], 3.0f, 4)); // equal: the earlier one stays
    list.add(ContactOf(sim[0], 0.5f, 5));
    Reported();
    {
        qotest::AllocationCounter counter;
        iface->Process(0.0f);
        EXPECT_EQ(counter.allocations(), 0);
    }
    const std::vector<Physics::Contact> got = Reported();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ball, sim[1]);
    EXPECT_EQ(got[0].squaredDistance, 3.0f);
    EXPECT_EQ(got[1].ball, sim[0]);
    EXPECT_EQ(got[1].squaredDistance, 2.0f);

    // 130 distinct balls: the first 128 are reported.
    list.removeAll();
    static Physics::Ball many[130];
    for (Physics::Ball& b : many)
        list.add(ContactOf(&b, 1.0f, 0));
    Reported();
    iface->Process(0.0f);
    const std::vector<Physics::Contact> capped = Reported();
    ASSERT_EQ(capped.size(), 128u);
    EXPECT_EQ(capped.back().ball, &many[127]);
    list.removeAll();
}

TEST_F(ColliderBarrierDemoTest, AnInterfaceThatIsOffReportsNothingAndCarriesNothingOver) {
    StartScene();
    Call(mode, "activate");
    Call(iface, "setOff");
    EXPECT_FALSE(iface->processEnabled);
    post->GetBody()->contacts.add(ContactOf(sim[0], 1.0f, 0));
    Step(1);
    Call(iface, "setOn");
    Step(1);
    EXPECT_TRUE(Reported().empty());
    // The body stays in the scene, blocking the ball.
    bool inScene = false;
    for (Physics::RigidBody* body : table->GetPlayTable()->physicsScene.rigidBodies)
        inScene = inScene || body == post->GetBody();
    EXPECT_TRUE(inScene);
}

TEST_F(ColliderBarrierDemoTest, TheThresholdReachesTheBodyAtOnceAndFiltersTheNextStep) {
    StartScene();
    Call(mode, "activate");
    ASSERT_NE(post->GetBody()->mesh, nullptr); // a solid: the post is a box
    EXPECT_EQ(post->GetBody()->contactReportThreshold, 0.0f);
    post->SetContactRegistrationVelocity(0.25f);
    EXPECT_EQ(post->GetBody()->contactReportThreshold, 0.25f);

    // The post's face towards -x is at x = -0.2. A ball at rest reaching 1e-4 into it touches
    // with a normal speed of 0: registered only below a threshold of 0.
    const float face = -0.18f - 0.02f;
    const float r = sim[0]->radius;
    for (float threshold : {-1.0f, 0.0f}) {
        post->SetContactRegistrationVelocity(threshold);
        Rest(0, face - r + 1e-4f, 0.15f);
        Reported();
        Step(1);
        const std::vector<Physics::Contact> got = Reported();
        if (threshold < 0) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].ball, sim[0]);
            EXPECT_EQ(got[0].approachSpeed, 0.0f);
        } else {
            EXPECT_TRUE(got.empty());
        }
        EXPECT_LE(sim[0]->position.x, face - r + 1e-6f); // pushed out
    }

    // A ball shot at the post at 0.5 m/s bounces off it; its contact is reported only once a
    // lower threshold is set before the frame.
    for (float threshold : {1.0f, 0.25f}) {
        post->SetContactRegistrationVelocity(threshold);
        Rest(0, face - r - 0.002f, 0.15f);
        sim[0]->velocity = Qo::Vector3_float(0.5f, 0, 0);
        Reported();
        Step(1);
        EXPECT_LT(sim[0]->velocity.x, 0.0f) << threshold;
        const std::vector<Physics::Contact> got = Reported();
        if (threshold > 0.5f) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].ball, sim[0]);
            EXPECT_GT(got[0].approachSpeed, 0.25f);
            EXPECT_LE(got[0].approachSpeed, 0.5f + 1e-4f);
        }
    }
}

TEST_F(ColliderBarrierDemoTest, ARequestWhileTheOwnerIsStoppedIsOnlyStoredUntilItContinues) {
    StartScene();
    Call(iface, "set", true);
    EXPECT_TRUE(iface->LastProcessEnabled);
    EXPECT_FALSE(iface->processEnabled);

    Call(mode, "activate");
    ASSERT_TRUE(iface->processEnabled);
    mode->Pause(false);
    EXPECT_FALSE(iface->processEnabled);
    EXPECT_TRUE(iface->LastProcessEnabled);
    mode->Continue();
    EXPECT_TRUE(iface->processEnabled);
}

TEST_F(ColliderBarrierDemoTest, DebugColoursMatchLabelsExactlyAndBlackSavesAsNone) {
    StartScene();
    const Qo::ColorRgb3f start = post->debugColor;
    post->OnsetDebugRenderColor(Label("red"));
    EXPECT_TRUE(post->debugColor == start);
    post->OnsetDebugRenderColor(Label("RED"));
    EXPECT_TRUE((post->debugColor == Qo::ColorRgb3f{255.0f, 0.0f, 0.0f}));

    post->OnsetDebugRenderColor(Label("BLACK"));
    DebugColorPVP provider;
    uint8_t byte = 0xAA;
    DataBufferIOHandler out(&byte, 1);
    provider.SaveValue(out, post->debugColor, 0);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(provider.ToString(nullptr, post->debugColor), GLStr::Ref("\"NONE\""));
}

// ---- barrier ------------------------------------------------------------------------------------

TEST_F(ColliderBarrierDemoTest, AFreeBallAtRestIsFreedAfterTheTimeoutAndAgainIfLeft) {
    // A plunger launcher declared before the others is the one the ball manager serves with;
    // its signal at position 2 is "autoLaunchNeed".
    shapeDemo = [](qotest::DemoTable& demo) {
        qotest::DemoLogic logic;
        logic.object("serving", "PlungerLauncher").object("serving_autoLaunchNeed", "HarnessProbe");
        logic.connect("serving", "autoLaunchNeed", "serving_autoLaunchNeed", "void");
        for (auto fragment :
             {qotest::demoFragment_physics, qotest::demoFragment_scoring, qotest::demoFragment_balls,
              qotest::demoFragment_flippers, qotest::demoFragment_tilt})
            fragment(logic);
        demo.set(qotest::demo::demoPackage, std::string(qotest::demo::logicFolder) + "skeleton_00.py",
                 logic.script());
    };
    for (bool autoEscape : {true, false}) {
        StartScene();
        ASSERT_EQ(manager->GetLauncher(), Get<LauncherBase>("serving"));
        barrier->autoEscapeHandle = autoEscape;
        Rest(0, 0.1f, -0.1f);
        const long long first = FramesUntilEscape(0, 9 * 60);
        ASSERT_GT(first, 7 * 60) << autoEscape;
        EXPECT_LT(first, 7 * 60 + 30) << autoEscape;
        std::vector<std::string> expected = {"barrier_Escaped.Qo::s64=0"};
        if (autoEscape) {
            expected.push_back("hide.Qo::s64=0");
            expected.push_back("serving_autoLaunchNeed.void=0");
        }
        EXPECT_EQ(Log(), expected) << autoEscape;
        ASSERT_EQ(telemetry.events, std::vector<std::string>{"search"}) << autoEscape;
        EXPECT_EQ(telemetry.searches[0].x, sim[0]->position.x);
        EXPECT_EQ(telemetry.searches[0].z, sim[0]->position.z);

        ClearLog();
        const long long second = FramesUntilEscape(0, 9 * 60);
        EXPECT_GE(second, 7 * 60) << autoEscape;
        EXPECT_LT(second, 7 * 60 + 5) << autoEscape;
        telemetry.Clear();
        runner.reset();
        table.reset();
    }
}

TEST_F(ColliderBarrierDemoTest, ALegalPlaceACaptureOrAWatchedBodyKeepsTheBall) {
    struct Case {
        const char* name;
        std::function<void()> hold;
        std::function<void()> check = [] {};
    };
    std::vector<Case> cases = {
        {"legal sensor", [this] { legal.in = 1; }},
        {"captured", [this] { ball[0]->Captured = true; }},
        {"physics off", [this] { sim[0]->active = 0; }},
        {"contact with the marked collider",
         [this] {
             // Pressed against the post's face at x = -0.2 by a sideways gravity.
             Rest(0, -0.18f - 0.02f - sim[0]->radius, 0.15f);
             sim[0]->gravityFactor = 1;
             PlayTable* t = table->GetPlayTable();
             t->gravityNode = nullptr;
             t->physicsScene.setGravity(Qo::Vector3_float(9.8f, 0, 0));
         },
         [this] {
             // It rests there, touching the post: only the contact keeps it.
             EXPECT_NEAR(sim[0]->position.x, -0.2f - sim[0]->radius, 1e-3f);
             EXPECT_NEAR(sim[0]->position.z, 0.15f, 1e-3f);
             EXPECT_LT(sim[0]->velocity.length(), 0.01f);
             const Qo::DynamicArray<Physics::Contact>& contacts = post->GetBody()->contacts;
             ASSERT_GT(contacts.count, 0);
             EXPECT_EQ(contacts[0].ball, sim[0]);
         }},
    };
    cases.push_back({"pressed onto the held flipper", [this] {
                         Play();
                         Call(left, "PowerOn");
                         Step(10);
                         Physics::Arm* arm = left->GetBody();
                         ASSERT_EQ(arm->angle, arm->maxAngle);
                         // The arm's upper edge at half its length, the ball on it, gravity
                         // pressing it on across the arm.
                         const float a = 0.5f - arm->angle;
                         const Qo::Vector3_float along(std::cos(a), 0, std::sin(a));
                         const Qo::Vector3_float out(std::sin(a), 0, -std::cos(a));
                         const Qo::Point3_float pivot = arm->translation();
                         const float lift = sim[0]->radius + 0.009f;
                         Rest(0, pivot.x + 0.035f * along.x + lift * out.x,
                              pivot.z + 0.035f * along.z + lift * out.z);
                         sim[0]->gravityFactor = 1;
                         PlayTable* t = table->GetPlayTable();
                         t->gravityNode = nullptr;
                         t->physicsScene.setGravity(out * -9.8f);
                     }});
    for (const Case& c : cases) {
        StartScene();
        Rest(0, 0.1f, -0.1f);
        c.hold();
        EXPECT_EQ(FramesUntilEscape(0, 10 * 60), -1) << c.name;
        c.check();
        runner.reset();
        table.reset();
    }
}

TEST_F(ColliderBarrierDemoTest, LeavingTheAuraFreesTheBallAtOnce) {
    StartScene();
    Rest(0, 0.0f, 0.0f);
    Step(2);
    aura.left = 1;
    Step(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"barrier_Escaped.Qo::s64=0", "hide.Qo::s64=0"}));
    aura.left = 0;
}

// A stored table restored goes on freeing a resting ball when the stored one would have: the
// ball's stick timer comes back running (a load neither captures nor releases the ball) and
// the barrier's watch of it comes back with the table.
TEST_F(ColliderBarrierDemoTest, ARestoredTableFreesItsRestingBallWhenTheStoredOneWould) {
    StartScene();
    Rest(0, 0.1f, -0.1f);
    Step(60);
    Timer* timer = barrier->GetStickTimer(0);
    ASSERT_TRUE(timer && timer->IsActive());
    const float deadline = timer->GetAlarmTime();
    std::vector<uint8_t> bytes(1 << 20);
    DataBufferIOHandler out(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(table->GetStoredState(out, false));
    const long long straight = FramesUntilEscape(0, 9 * 60);
    ASSERT_GT(straight, 0);

    DataBufferIOHandler in(bytes.data(), int(out.GetPosition()));
    ASSERT_TRUE(table->SetStoredState(in, false));
    Rest(0, 0.1f, -0.1f);
    EXPECT_TRUE(timer->IsActive());
    EXPECT_EQ(timer->GetAlarmTime(), deadline);
    ClearLog();
    // Within a frame (without the timer and the watch it would be a full timeout, 60 frames
    // later).
    EXPECT_NEAR(FramesUntilEscape(0, 9 * 60), straight, 1);
}

TEST_F(ColliderBarrierDemoTest, ANewTimeoutCountsFromTheCall) {
    StartScene();
    Rest(0, 0.1f, -0.1f);
    Step(60);
    Timer* timer = barrier->GetStickTimer(0);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->IsActive());
    Call(barrier, "setStickTimeout", 2.0f);
    const long long k = FramesUntilEscape(0, 5 * 60);
    EXPECT_GE(k, 2 * 60);
    EXPECT_LE(k, 2 * 60 + 2);
}

TEST_F(ColliderBarrierDemoTest, TinyMovesKeepTheTimerAndBallsAreTimedApart) {
    StartScene();
    Rest(0, 0.1f, -0.1f);
    Step(60);
    Timer* timer = barrier->GetStickTimer(0);
    ASSERT_TRUE(timer->IsActive());
    const float deadline = timer->GetAlarmTime();
    sim[0]->position.x += 0.0001f; // the squared smoothed move stays far below 1e-5
    Step(30);
    EXPECT_EQ(timer->GetAlarmTime(), deadline);
    sim[0]->position.x += 0.01f; // a real move: the rest starts over
    Step(30);
    EXPECT_GT(timer->GetAlarmTime(), deadline);
    Step(30);

    // A second ball comes to rest a second later and is freed a second later.
    Rest(1, -0.1f, -0.1f);
    const long long first = FramesUntilEscape(0, 8 * 60);
    ASSERT_GT(first, 0);
    ClearLog();
    const long long second = FramesUntilEscape(1, 3 * 60);
    EXPECT_GE(second, 60 - 6);
    EXPECT_LE(second, 60 + 6);
    EXPECT_NE(barrier->GetStickTimer(1), timer);
}

TEST_F(ColliderBarrierDemoTest, BallNumbersOutsideTheWatchedOnesAreIgnored) {
    StartScene();
    Call(barrier, "resetBallStickTimer", 3LL);
    Call(barrier, "resetBallStickTimer", -1LL);
    EXPECT_EQ(barrier->GetStickTimer(3), nullptr);
    EXPECT_NE(barrier->GetStickTimer(2), nullptr);
}

// ---- save records ---------------------------------------------------------------------------------

// The object's record at the harness's save version: a bitmap of its saved properties (a bit
// set for each value that differs from its default), then those values in property order.
std::string RecordOf(GLTarget* object) {
    unsigned char area[512] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    object->Save(io, gltest::harnessSaveVersion);
    return gltest::ToHex(area, io.GetPosition());
}

// An object reference as saved: the object's index in two bytes, low first.
std::string IndexHex(const GLTarget* object) {
    const unsigned char bytes[2] = {(unsigned char)(object->objectIndex & 0xFF),
                                    (unsigned char)((object->objectIndex >> 8) & 0xFF)};
    return gltest::ToHex(bytes, 2);
}

TEST_F(ColliderBarrierDemoTest, TheRecordsOfFlipperNudgeTiltBoxColliderInterfaceAndBarrier) {
    StartScene();
    Call(mode, "activate");
    right->enabled = true;
    right->velocityMax = 100.0f;
    nudge->ControllerTiltActivated = false;
    nudge->Tilt = 2;
    nudge->tiltLimit = 5;
    post->OnsetDebugRenderColor(Label("RED"));
    barrier->autoEscapeHandle = false;
    barrier->stickTimeOut = 2.5f;
    GLTarget* aura = Get<GLSensor>(qotest::demo::sensor_aura);
    GLTarget* lane = Get<GLSensor>(qotest::demo::sensor_lane);

    struct Case {
        const char* name;
        GLTarget* object;
        std::string golden;
    };
    const Case cases[] = {
        // 11 properties: Enabled, geometry ("flipper_right", 13 bytes), velocityMax 100 and
        // moveUpOnTilt differ.
        {"flipper", right, "0b 04, 01, 0d 66 6c 69 70 70 65 72 5f 72 69 67 68 74, 00 00 c8 42, 01"},
        // 7 properties: ControllerTiltActivated false, Tilt 2, tiltLimit 5 (s64 each).
        {"nudge manager", nudge, "1a, 00, 02 00 00 00 00 00 00 00, 05 00 00 00 00 00 00 00"},
        {"tilt box", Get<GLTarget>("tilt_box_1"), ""}, // no saved property: an empty record
        // debugColor only: "RED", index 1.
        {"collider", post, "01, 01"},
        // 5 properties: processEnabled and AutoOn are true.
        {"collider interface", iface, "0a, 01, 01"},
        // 7 properties: autoEscapeHandle false, stickTimeOut 2.5, Aura, LegalSensor_1.
        {"barrier", barrier, "0f, 00, 00 00 20 40, " + IndexHex(aura) + ", " + IndexHex(lane)},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = gltest::HexBytes(c.golden);
        EXPECT_EQ(RecordOf(c.object), gltest::ToHex(bytes)) << c.name;
        // Loaded into an object at its defaults, the record gives itself back.
        std::vector<unsigned char> area(bytes);
        area.resize(bytes.size() + 16);
        c.object->Reset();
        DataBufferIOHandler in(area.data(), int(area.size()));
        c.object->Load(in, gltest::harnessSaveVersion);
        EXPECT_EQ(in.GetPosition(), bytes.size()) << c.name;
        EXPECT_EQ(RecordOf(c.object), gltest::ToHex(bytes)) << c.name;
    }
}

} // namespace
} // namespace moktest
