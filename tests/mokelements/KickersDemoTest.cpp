// The "kickers" fragment on the demo table, run by a real GLTable with the real ball manager,
// controller and nudge manager: a ball rolled into the slingshot and into the pop bumper
// through the scene, the hit and contact passes, the rumble, the kick clip, tilt and a save
// into a fresh table.

#include "mok/FlipperTiltFixture.h"

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "Physics/Scene.h"
#include "Qo/Space.h"
#include "Table/AnimationPlayer.h"
#include "Table/PlayTable.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/Bumper.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/SlingShot.h"
#include "glcore/support/SaveHarness.h"
#include "mokelements/StoredGame.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace moktest {
namespace {

using Bytes = std::vector<uint8_t>;

// One contact as a half's own resolver took it: the ball's velocity after the static part
// alone (worked out on a scratch ball from the same start), the scene's generator after that
// part, the node's placement, and the velocity the real resolver left.
struct SlingResolution {
    Physics::HalfSlingShot* half = nullptr;
    Physics::Contact contact;
    Qo::Matrix_float at;
    Qo::Vector3_float alone, after;
    uint32_t generator = 0;
};

std::vector<SlingResolution>& Resolutions() {
    static std::vector<SlingResolution> list;
    return list;
}

Physics::ContactResolver slingResolver = nullptr;

void WatchedSlingResolver(Physics::RigidBodyBase& body, Physics::Scene& scene, Physics::Contact& c, float h,
                          float f) {
    Physics::Ball& real = *c.ball;
    Physics::Ball scratch;
    scratch.position = real.position;
    scratch.previousPosition = real.previousPosition;
    scratch.previousOrientation = real.previousOrientation;
    scratch.velocity = real.velocity;
    scratch.angularVelocity = real.angularVelocity;
    scratch.inverseInertia = real.inverseInertia;
    scratch.restitutionFactor = real.restitutionFactor;
    scratch.gravityFactor = real.gravityFactor;
    scratch.maxImpactSpeed = real.maxImpactSpeed;
    scratch.contactSoundVolume = real.contactSoundVolume;
    scratch.rollingNormalSpeed = real.rollingNormalSpeed;
    const Qo::FastRandom start = scene.random;
    Physics::Contact copy = c;
    copy.ball = &scratch;
    Physics::resolveStaticContact(body, scene, copy, h, f);
    SlingResolution r;
    r.half = static_cast<Physics::HalfSlingShot*>(&body);
    r.contact = c;
    r.at = body.node->currentWorldMatrix();
    r.alone = scratch.velocity;
    r.generator = scene.random.state;
    scene.random = start;
    slingResolver(body, scene, c, h, f);
    r.after = real.velocity;
    Resolutions().push_back(r);
}

class KickersDemoTest : public FlipperTiltDemoTest {
protected:
    void StartKickers() {
        shapeDemo = [](qotest::DemoTable& demo) {
            demo.logic =
                qotest::DemoTable::logicOf({"physics", "scoring", "balls", "flippers", "tilt", "kickers"});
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
    // Ball i in play at the point, rolling with the velocity.
    void Place(int i, const Qo::Point3_float& at, const Qo::Vector3_float& velocity) {
        Physics::Ball* b = Ball(i);
        b->active = 1;
        b->position = b->previousPosition = at;
        b->velocity = velocity;
        b->angularVelocity = Qo::Vector3_float();
    }
    Qo::Point3_float NodeAt(const char* name) {
        const Qo::Matrix_float& m = table->GetSpaceByName(Qo::PureString(name))->currentWorldMatrix();
        return Qo::Point3_float(m(3, 0), m(3, 1), m(3, 2));
    }
    // Ball 0 alone in play at the point, rolling with the velocity.
    void Roll(const Qo::Point3_float& at, const Qo::Vector3_float& velocity) {
        for (int i = 1; i < 3; ++i)
            Ball(i)->active = 0;
        Place(0, at, velocity);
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
    // Frames as the table flow drives them: the play table's own pre-processing (its per-frame
    // sound bookkeeping among it) runs too, so that nothing of an earlier frame outlives a load.
    void FlowFrames(int n) {
        PlayTable* play = table->GetPlayTable();
        for (int i = 0; i < n; ++i) {
            table->PreProcess(tiltFrameTime);
            play->preProcess(tiltFrameTime);
            const bool ran = play->process(tiltFrameTime, 1.0f);
            table->PostProcess(tiltFrameTime, ran);
        }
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

    // The table's stored state (its physics and generators among it) followed by the logic's
    // record, as the targets' and mechanisms' suites store a game.
    Bytes Store() { return elementtest::StoreGame(*table, tableBytes); }
    bool Restore(const Bytes& b, size_t stateBytes) {
        return elementtest::RestoreGame(*table, b, stateBytes,
                                        [this] { table->GetPlayTable()->countdown = -1; });
    }
    uint32_t Generator() { return table->GetPlayTable()->physicsScene.random.state; }

    SlingShot* sling = nullptr;
    GLBumper* pop = nullptr;
    size_t tableBytes = 0;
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

// Two balls reach the two halves together: ball 0 up the table into half 1's lower face right
// of its centre, ball 1 from the side into half 2's outer face. Both halves kick in that frame
// with one "hit" for the sling; each kick is the static bounce plus
// (base + x strength)(z + h x), h = randomness (2u - 1) with u the scene generator's next draw.
TEST_F(KickersDemoTest, BothHalvesKickInOneFrameByTheFormulaWithTheScenesGenerator) {
    StartKickers();
    if (HasFatalFailure())
        return;
    ModesOn();
    Physics::HalfSlingShot* halves[2] = {sling->GetHalf(0), sling->GetHalf(1)};
    slingResolver = halves[0]->resolveContact;
    for (Physics::HalfSlingShot* half : halves) {
        ASSERT_EQ(half->resolveContact, slingResolver);
        half->resolveContact = WatchedSlingResolver;
        EXPECT_EQ(half->kickSpeed, sling->base_strength);
        EXPECT_EQ(half->kickSpeedPerUnit, sling->strength);
        EXPECT_EQ(half->kickSpread, sling->randomness);
    }
    ASSERT_NE(sling->randomness, 0.0f);
    Resolutions().clear();
    const Qo::Point3_float a = NodeAt(qotest::demo::sling_left);
    const Qo::Point3_float b = NodeAt(qotest::demo::sling_left_2);
    const float r = Ball(0)->radius, gap = 0.02f;
    Ball(2)->active = 0;
    Place(0, Qo::Point3_float(a.x + 0.009f, a.y + r, a.z + 0.05f + r + gap), Qo::Vector3_float(0, 0, -1.0f));
    Place(1, Qo::Point3_float(b.x + 0.01f + r + gap, b.y + r, b.z), Qo::Vector3_float(-1.0f, 0, 0));
    ASSERT_TRUE(FramesUntil([&] { return SlingKicked(); }, 30));
    EXPECT_TRUE(halves[0]->hit && halves[1]->hit);

    // One hit for the sling and each interface, then every contact, half 2's first.
    const std::vector<gltest::ProbeEntry> entries = gltest::HarnessProbe::Log();
    const std::vector<std::string> lines = Log();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"probe_sling_1_hit.void=0", "probe_sling_face_hit.void=0",
                                        "probe_sling_face_b_hit.void=0"}));
    std::vector<const void*> expected, heard;
    for (Physics::HalfSlingShot* half : {halves[1], halves[0]}) {
        EXPECT_GT(half->contacts.count, 0);
        for (int i = 0; i < half->contacts.count; ++i) {
            expected.push_back(&half->contacts[i]);
            expected.push_back(&half->contacts[i]);
        }
    }
    for (size_t i = 3; i < entries.size(); ++i)
        heard.push_back(entries[i].pointer);
    EXPECT_EQ(heard, expected);

    // Every kicking resolution of the frame, exactly.
    int kicks[2] = {0, 0};
    for (const SlingResolution& k : Resolutions()) {
        const Qo::Vector3_float xAxis(k.at(0, 0), k.at(0, 1), k.at(0, 2));
        const Qo::Vector3_float zAxis(k.at(2, 0), k.at(2, 1), k.at(2, 2));
        const Physics::Contact& c = k.contact;
        const float x =
            Qo::Vector3_float(c.point.x - k.at(3, 0), c.point.y - k.at(3, 1), c.point.z - k.at(3, 2))
                .dot(xAxis);
        if (!(c.approachSpeed * x >= k.half->kickThreshold)) {
            EXPECT_EQ(k.after, k.alone) << "no kick below the threshold";
            continue;
        }
        ++kicks[k.half == halves[1]];
        Qo::FastRandom generator(k.generator);
        const float h = k.half->kickSpread * (2 * Physics::unitFraction(generator.step()) - 1);
        Qo::Vector3_float kicked = k.alone;
        kicked += (zAxis + xAxis * h) * (k.half->kickSpeed + x * k.half->kickSpeedPerUnit);
        EXPECT_EQ(k.after.x, kicked.x);
        EXPECT_EQ(k.after.y, kicked.y);
        EXPECT_EQ(k.after.z, kicked.z);
    }
    EXPECT_GE(kicks[0], 1);
    EXPECT_GE(kicks[1], 1);
    // Both balls go back down the table.
    EXPECT_GT(Ball(0)->velocity.z, 0.0f);
    EXPECT_GT(Ball(1)->velocity.z, 0.0f);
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

// A game stored tilted, with a disabled sling and a ball on its way into the sling,
// after a kick has drawn from the scene's generator: the table's state and the logic's record
// load into a fresh table, give back the same record, and both tables go on alike.
TEST_F(KickersDemoTest, AGameStoredTiltedWithADisabledSlingGoesOnIdenticallyInAFreshTable) {
    StartKickers();
    if (HasFatalFailure())
        return;
    ModesOn();
    Get<BumperInterface>("pop_face_b")->OnsetOn();
    ASSERT_EQ(pop->strength, 0.8f);
    Get<SBInterfaceBase>("sling_face_b")->LastProcessEnabled = true;
    RollIntoTheSling();
    ASSERT_TRUE(FramesUntil([&] { return SlingKicked(); }, 30));
    Frames(70); // the clip ends
    Call(sling, "disable");
    nudge->TiltActivated(true);
    RollIntoTheSling();
    const Bytes mid = Store();
    const size_t stateBytes = tableBytes;
    const std::string before = Texts();
    const uint32_t generator = Generator();

    // The disabled sling only reports contacts; with the tilt over and the sling enabled again,
    // the next roll kicks.
    const auto stepOn = [&](std::vector<std::string>& lines, Bytes& after) {
        ClearLog();
        FlowFrames(30);
        nudge->FullReset();
        Call(sling, "enable");
        RollIntoTheSling();
        FlowFrames(30);
        lines = Log();
        after = Store();
    };
    std::vector<std::string> lines;
    Bytes after;
    ASSERT_TRUE(Restore(mid, stateBytes));
    stepOn(lines, after);
    // Before the tilt is over the kickers' probes hear contacts only; then the kick.
    const auto reset = std::find(lines.begin(), lines.end(), "nudge_reseted.void=0");
    ASSERT_NE(reset, lines.end());
    const std::vector<std::string> tilted(lines.begin(), reset);
    std::vector<std::string> kickers;
    for (const std::string& line : tilted)
        if (line.rfind("probe_", 0) == 0)
            kickers.push_back(line);
    ASSERT_FALSE(kickers.empty());
    for (const std::string& line : kickers)
        EXPECT_NE(line.find("_contact.Physics::Contact=ball"), std::string::npos) << line;
    EXPECT_NE(std::find(reset, lines.end(), "probe_sling_1_hit.void=0"), lines.end());

    runner.reset();
    table.reset();
    StartKickers();
    if (HasFatalFailure())
        return;
    EXPECT_NE(Generator(), generator) << "the stored game had drawn from it";
    ASSERT_TRUE(Restore(mid, stateBytes));
    EXPECT_EQ(Generator(), generator);
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(sling->GetHalf(0)->kickThreshold, 9999.0f);
    EXPECT_EQ(sling->GetHalf(1)->contactReportThreshold, 0.0f);
    EXPECT_FALSE(pop->IsTiltEnabled());
    EXPECT_EQ(pop->GetBody()->kickThreshold, 99999.0f);
    EXPECT_EQ(pop->strength, 0.8f);
    EXPECT_EQ(pop->GetBody()->kickSpeed, 0.8f);
    EXPECT_TRUE(sling->IsRegistered(Get<SBInterfaceBase>("sling_face")));
    EXPECT_TRUE(pop->IsRegistered(Get<SBInterfaceBase>("pop_face_b")));
    EXPECT_TRUE(Get<SBInterfaceBase>("sling_face_b")->LastProcessEnabled);
    EXPECT_TRUE(Get<SBInterfaceBase>("pop_face_b")->processEnabled);
    EXPECT_EQ(Store(), mid);
    std::vector<std::string> freshLines;
    Bytes freshAfter;
    stepOn(freshLines, freshAfter);
    EXPECT_EQ(freshLines, lines);
    EXPECT_EQ(freshAfter, after);
}

} // namespace
} // namespace moktest
