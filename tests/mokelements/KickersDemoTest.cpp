// The "kickers" fragment on the demo table, run by a real GLTable with the real ball manager,
// controller and nudge manager: a ball rolled into the slingshot and into the pop bumper
// through the scene, the hit and contact passes, the rumble, the kick clip, tilt and a save
// into a fresh table.

#include "mok/FlipperTiltFixture.h"

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Qo/Space.h"
#include "Table/AnimationPlayer.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/Bumper.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/SlingShot.h"
#include "glcore/support/SaveHarness.h"

#include <cmath>
#include <string>
#include <vector>

namespace moktest {
namespace {

class KickersDemoTest : public FlipperTiltDemoTest {
protected:
    void StartKickers() {
        shapeDemo = [](qotest::DemoTable& demo) {
            demo.logic =
                qotest::DemoTable::logicOf({"physics", "scoring", "balls", "flippers", "tilt", "kickers"});
            // The scene finds body contacts on meshes only: the bumper's node becomes a box of
            // its size around the same centre.
            qotest::DemoNode& bumper = demo.node(qotest::demo::bumper_1);
            bumper.kind = qotest::DemoNodeKind::Mesh;
            bumper.surfaces = {"metal"};
            bumper.halfSize = {0.02f, 0.015f, 0.02f};
            bumper.collision = qotest::collisionBox({-0.02f, 0, -0.02f}, {0.02f, 0.03f, 0.02f}, 5);
        };
        Start();
        if (HasFatalFailure())
            return;
        sling = Get<SlingShot>("sling_1");
        pop = Get<GLBumper>("pop_1");
        ASSERT_TRUE(sling && pop);
        ASSERT_NE(sling->GetHalf(0), nullptr);
        ASSERT_NE(sling->GetHalf(1), nullptr);
        ASSERT_NE(pop->GetBody(), nullptr);
        ASSERT_GE(sling->GetClipIndex(), 0);
        Play();
    }
    Physics::Ball* Ball(int i) {
        return Get<GLBall>(("ball_" + std::to_string(i)).c_str())->GetPhysicsBall();
    }
    Qo::Point3_float NodeAt(const char* name) {
        const Qo::Matrix_float& m = table->GetSpaceByName(Qo::PureString(name))->currentWorldMatrix();
        return Qo::Point3_float(m(3, 0), m(3, 1), m(3, 2));
    }
    // Ball 0 alone in play at the point, rolling with the velocity.
    void Roll(const Qo::Point3_float& at, const Qo::Vector3_float& velocity) {
        for (int i = 1; i < 3; ++i)
            Ball(i)->active = 0;
        Physics::Ball* b = Ball(0);
        b->active = 1;
        b->position = b->previousPosition = at;
        b->velocity = velocity;
        b->angularVelocity = Qo::Vector3_float();
    }
    // Up the table into the seam of the two halves, a millimetre on half 1's side.
    void RollIntoTheSling() {
        const Qo::Point3_float a = NodeAt(qotest::demo::sling_left);
        const Qo::Point3_float b = NodeAt(qotest::demo::sling_left_2);
        Roll(Qo::Point3_float(0.5f * (a.x + b.x) - 0.001f, a.y + Ball(0)->radius,
                              a.z + 0.05f + Ball(0)->radius + 0.02f),
             Qo::Vector3_float(0, 0, -1.0f));
    }
    bool SlingKicked() { return sling->GetHalf(0)->hit || sling->GetHalf(1)->hit; }
    // Frames until the predicate holds after a frame; false after `limit` frames.
    template <class F> bool FramesUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            Frames(1);
            if (done())
                return true;
        }
        return false;
    }
    GLController* Controller() { return dynamic_cast<GLController*>(table->GetServices().controller); }
    void ModesOn() {
        Get<GLResourceOwner>("mode_kick")->Onactivate();
        Get<GLResourceOwner>("mode_kick_b")->Onactivate();
        for (const char* key : {"sling_face", "sling_face_b"})
            Get<SBInterfaceBase>(key)->OnsetOn();
        ClearLog();
    }

    // The text form of the fragment's elements, interfaces and modes.
    std::string Texts() {
        std::string text;
        for (const char* key : {"sling_1", "pop_1", "mode_kick", "mode_kick_b", "sling_face", "sling_face_b",
                                "pop_face", "pop_face_b"}) {
            const GLStr s = Get<GLTarget>(key)->ToString();
            text.append(s.GetText(), size_t(s.GetLength()));
        }
        return text;
    }

    SlingShot* sling = nullptr;
    GLBumper* pop = nullptr;
};

TEST_F(KickersDemoTest, ABallRolledIntoTheSeamGivesOneHitToEveryoneAndThenTheContactsHalfTwoFirst) {
    StartKickers();
    if (HasFatalFailure())
        return;
    ModesOn();
    GLController* controller = Controller();
    ASSERT_NE(controller, nullptr);
    RollIntoTheSling();
    ASSERT_TRUE(FramesUntil([&] { return SlingKicked(); }, 30));
    const std::vector<gltest::ProbeEntry> entries = gltest::HarnessProbe::Log();
    const std::vector<std::string> lines = Log();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "probe_sling_1_hit.void=0");
    EXPECT_EQ(lines[1], "probe_sling_face_hit.void=0");
    EXPECT_EQ(lines[2], "probe_sling_face_b_hit.void=0");
    // Every contact of the frame, half 2's first, each heard by both interfaces in turn.
    std::vector<const void*> expected;
    for (int h : {1, 0}) {
        Physics::HalfSlingShot* half = sling->GetHalf(h);
        for (int i = 0; i < half->contacts.count; ++i) {
            expected.push_back(&half->contacts[i]);
            expected.push_back(&half->contacts[i]);
        }
    }
    EXPECT_GT(sling->GetHalf(0)->contacts.count + sling->GetHalf(1)->contacts.count, 0);
    std::vector<const void*> heard;
    for (size_t i = 3; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].object, i % 2 == 1 ? "probe_sling_face_contact" : "probe_sling_face_b_contact");
        heard.push_back(entries[i].pointer);
    }
    EXPECT_EQ(heard, expected);
    // Kicked back down the table; the left motor runs for a tenth of a second at full strength.
    EXPECT_GT(Ball(0)->velocity.z, 0.0f);
    EXPECT_EQ(controller->leftStrength, 65535);
    ASSERT_NE(controller->vibrationTimer[0], nullptr);
    EXPECT_TRUE(controller->vibrationTimer[0]->IsActive());
    EXPECT_TRUE(sling->GetPlayer()->playing);

    // A second strike while the clip plays kicks without a word.
    ClearLog();
    RollIntoTheSling();
    ASSERT_TRUE(FramesUntil([&] { return SlingKicked(); }, 30));
    EXPECT_TRUE(sling->GetPlayer()->playing);
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("_hit"), std::string::npos) << line;
}

TEST_F(KickersDemoTest, ADisabledSlingDoesNotKickButReportsItsContacts) {
    StartKickers();
    if (HasFatalFailure())
        return;
    ModesOn();
    Call(sling, "disable");
    RollIntoTheSling();
    bool contacted = false;
    for (int i = 0; i < 30 && !contacted; ++i) {
        Frames(1);
        EXPECT_FALSE(SlingKicked());
        contacted = sling->GetHalf(0)->contacts.count + sling->GetHalf(1)->contacts.count > 0;
    }
    ASSERT_TRUE(contacted);
    const std::vector<std::string> lines = Log();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_NE(line.find("_contact.Physics::Contact=ball"), std::string::npos) << line;
    // The ball came back only by its bounce.
    EXPECT_LT(std::fabs(Ball(0)->velocity.z), 1.0f);
}

TEST_F(KickersDemoTest, WithoutProcessingTheSlingKicksButFiresNothing) {
    StartKickers();
    if (HasFatalFailure())
        return;
    ModesOn();
    Call(sling, "disableProcess");
    RollIntoTheSling();
    ASSERT_TRUE(FramesUntil([&] { return SlingKicked(); }, 30));
    Frames(2);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(sling->GetPlayer()->playing);
}

TEST_F(KickersDemoTest, TheBumperWithoutRandomnessAddsItsStrengthStraightAway) {
    StartKickers();
    if (HasFatalFailure())
        return;
    Get<GLResourceOwner>("mode_kick")->Onactivate();
    Get<SBInterfaceBase>("pop_face")->OnsetOn();
    const Qo::Point3_float centre = NodeAt(qotest::demo::bumper_1);
    Physics::Bumper* body = pop->GetBody();
    const Qo::Point3_float start(centre.x - 0.06f, centre.y + Ball(0)->radius, centre.z);
    // The same roll twice: once with no strength, once with the bumper's.
    Qo::Vector3_float after[2];
    int frames[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        body->kickSpeed = run == 0 ? 0.0f : 0.5f;
        Roll(start, Qo::Vector3_float(1.0f, 0, 0));
        ClearLog();
        for (frames[run] = 1; frames[run] <= 30; ++frames[run]) {
            Frames(1);
            if (body->hit)
                break;
        }
        ASSERT_TRUE(body->hit) << run;
        after[run] = Ball(0)->velocity;
        // Let the clip end before the next roll.
        Frames(70);
    }
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_NEAR(after[1].x - after[0].x, -0.5f, 1e-3f);
    EXPECT_NEAR(after[1].z - after[0].z, 0.0f, 1e-3f);
}

TEST_F(KickersDemoTest, TheBumperKicksOnceAFrameAndTiltStopsIt) {
    StartKickers();
    if (HasFatalFailure())
        return;
    Get<GLResourceOwner>("mode_kick")->Onactivate();
    Get<SBInterfaceBase>("pop_face")->OnsetOn();
    const Qo::Point3_float centre = NodeAt(qotest::demo::bumper_1);
    Physics::Bumper* body = pop->GetBody();
    Roll(Qo::Point3_float(centre.x - 0.06f, centre.y + Ball(0)->radius, centre.z),
         Qo::Vector3_float(1.0f, 0, 0));
    ASSERT_TRUE(FramesUntil([&] { return body->hit != 0; }, 30));
    std::vector<std::string> hits;
    for (const std::string& line : Log())
        if (line.find("_hit") != std::string::npos)
            hits.push_back(line);
    EXPECT_EQ(hits, (std::vector<std::string>{"probe_pop_1_hit.void=0", "probe_pop_face_hit.void=0"}));
    Frames(70);

    // Tilted through the nudge manager: no kick, no contact.
    nudge->TiltDisableAll();
    EXPECT_EQ(body->kickThreshold, 99999.0f);
    EXPECT_EQ(sling->GetHalf(0)->kickThreshold, 9999.0f);
    ClearLog();
    Roll(Qo::Point3_float(centre.x - 0.06f, centre.y + Ball(0)->radius, centre.z),
         Qo::Vector3_float(1.0f, 0, 0));
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        EXPECT_FALSE(body->hit);
        EXPECT_EQ(body->contacts.count, 0);
    }
    EXPECT_TRUE(Log().empty());
    nudge->TiltEnableAll();
    EXPECT_EQ(body->kickThreshold, 0.05f);
    EXPECT_EQ(sling->GetHalf(0)->kickThreshold, 0.001f);
}

TEST_F(KickersDemoTest, EveryKickerStaysOffFromTheGameStartUntilStartGame) {
    StartKickers();
    if (HasFatalFailure())
        return;
    bool listed[2] = {false, false};
    for (int i = 0; i < nudge->GetTiltables().count; ++i) {
        listed[0] = listed[0] || nudge->GetTiltables()[i] == static_cast<Tiltable*>(sling);
        listed[1] = listed[1] || nudge->GetTiltables()[i] == static_cast<Tiltable*>(pop);
    }
    EXPECT_TRUE(listed[0] && listed[1]);
    manager->Start();
    EXPECT_EQ(sling->ActVelocity, 9999.0f);
    EXPECT_FALSE(pop->IsTiltEnabled());
    EXPECT_EQ(pop->GetBody()->kickThreshold, 99999.0f);
    Call(manager, "startGame", 1LL);
    EXPECT_EQ(sling->ActVelocity, 0.001f);
    EXPECT_TRUE(pop->IsTiltEnabled());
    EXPECT_EQ(pop->GetBody()->kickThreshold, 0.05f);
}

TEST_F(KickersDemoTest, ASaveIntoAFreshTableKeepsTheDisabledSlingAndTheBumpersValues) {
    StartKickers();
    if (HasFatalFailure())
        return;
    ModesOn();
    auto* popFace = Get<BumperInterface>("pop_face_b");
    popFace->OnsetOn();
    ASSERT_EQ(pop->strength, 0.8f);
    Get<SBInterfaceBase>("sling_face_b")->LastProcessEnabled = true;
    Call(sling, "disable");
    nudge->TiltDisableAll();
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    const std::string before = Texts();

    runner.reset();
    table.reset();
    StartKickers();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(sling->GetHalf(0)->kickThreshold, 9999.0f);
    EXPECT_EQ(sling->GetHalf(1)->contactReportThreshold, 0.0f);
    EXPECT_EQ(pop->strength, 0.8f);
    EXPECT_EQ(pop->GetBody()->kickSpeed, 0.8f);
    EXPECT_TRUE(sling->IsRegistered(Get<SBInterfaceBase>("sling_face")));
    EXPECT_TRUE(pop->IsRegistered(Get<SBInterfaceBase>("pop_face_b")));
    EXPECT_TRUE(Get<SBInterfaceBase>("sling_face_b")->LastProcessEnabled);
    EXPECT_TRUE(Get<SBInterfaceBase>("pop_face_b")->processEnabled);

    // Play goes on: the disabled sling reports contacts only.
    ClearLog();
    RollIntoTheSling();
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        EXPECT_FALSE(SlingKicked());
    }
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("_hit"), std::string::npos) << line;
}

} // namespace
} // namespace moktest
