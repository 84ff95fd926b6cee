/*
 * Drives a spring through pulling back, letting go, stepping and saving, and checks its numbers
 * against the node that an animation poses. Each test builds a rig of model, player and spring,
 * sets a target position and then calls process with a time step. The position becomes an
 * animation time, twice the position, and that time places node A. Saved bytes go from one rig
 * into a fresh one, which shows both what the record carries and what a refused record leaves
 * alone.
 */
#include "Table/AnimatedSpring.h"

#include "Physics/Scene.h"
#include "Qo/Space.h"
#include "Table/AnimationPlayer.h"

#include "TableFixtures.h"
#include "support/RecordingOutputStream.h"

#include <cmath>
#include <cstring>

namespace {

using namespace tabletest;

// A spring on node "A" of a model whose animation moves A to x = 4 × position (key time
// 0..2, speed 1); node "B" has no channel.
struct SpringRig {
    // Members are destroyed in reverse order, so the spring goes before the player it was given
    // and the model that owns its node.
    Qo::Fp::Model model;
    std::unique_ptr<AnimationPlayer> player;
    Physics::AnimatedSpring spring;

    SpringRig(Qo::Fp::Animation& animation, const char* nodeName = "A", bool withPlayer = true) {
        EXPECT_TRUE(qotest::loadModel(model, modelBytes({"A", "B"})));
        player = std::make_unique<AnimationPlayer>(animation);
        player->initialize(model);
        // One node serves both roles here. With "B" the node exists, but the animation has no
        // channel for it, which is a different case from having no player.
        spring.node = spring.directionNode = model.findSpaceByName(Qo::PureString(nodeName));
        spring.speedScale = 0.5f;
        spring.acceleration = 2;
        // The player is handed over before initialize. Without it the rig still owns one, so a
        // test can check that it was never touched.
        if (withPlayer)
            spring.setAnimationPlayer(*player);
        spring.initialize();
        spring.postInitialize();
    }
    // Reads a node by name and not through the spring, so a test can also watch a node the spring
    // does not use.
    float x(const char* name = "A") const { return xOf(model, name); }
};

// Returns the raw record bytes, so two springs can be compared by comparing their strings.
std::string saved(const Physics::AnimatedSpring& s) {
    Physics::Scene scene;
    qotest::RecordingOutputStream out;
    s.saveState(scene, out);
    return out.text();
}

// A refusal shows only as a failed stream, so the result is false for a cut record and for one
// with a value that is not accepted.
bool load(Physics::AnimatedSpring& s, const std::string& bytes) {
    Physics::Scene scene;
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    s.loadState(scene, in);
    return !in.hasFailed();
}

class AnimatedSpringTest : public qotest::ModelFixture {
protected:
    // Owned by the fixture, so it outlives the rigs, which are locals of the test bodies.
    std::unique_ptr<Qo::Fp::Animation> animation;

    void SetUp() override {
        qotest::ModelFixture::SetUp();
        // The stamp counter is static and shared by all players, so it starts over for each test,
        // whatever ran before.
        AnimationPlayer::resetTimeStamps();
        animation = loadAnimation(twoClipWriter());
    }
};

TEST_F(AnimatedSpringTest, PullingBackIsImmediateAndPosesTheNodeAndTheBody) {
    SpringRig r(*animation);
    ASSERT_NE(r.spring.channel, nullptr);
    // Leftovers of an earlier release: pulling back has to clear all three, or the next release
    // would start with speed.
    r.spring.velocity = 3;
    r.spring.releaseSpeed = 1;
    r.spring.linearVelocity = Qo::Vector3_float(1, 1, 1);
    r.spring.setTargetPosition(0.5f);
    EXPECT_EQ(r.spring.position, 0.5f);
    EXPECT_EQ(r.spring.velocity, 0);
    EXPECT_EQ(r.spring.releaseSpeed, 0);
    EXPECT_EQ(r.spring.linearVelocity, Qo::Vector3_float());
    r.spring.process(0.01f);
    EXPECT_EQ(r.spring.position, 0.5f);
    EXPECT_NEAR(r.x(), 2, 1e-6f);
    EXPECT_NEAR(r.spring.translation().x, 2, 1e-6f);
}

// Released from 1 toward 0 with acceleration 2: the true arrival is at 1 s, but the arrival
// test compares h with 2 - 2t, so the spring lands only when that is within one sub-step;
// otherwise it may pass below 0 and is set to 0 on the next sub-step.
TEST_F(AnimatedSpringTest, AReleaseFollowsTheStepsOfItsArrivalTest) {
    // The state expected after one step. timeFallen is the time the velocity is worked out from,
    // not always the sum of the steps: with h 0.3 the fourth step starts at t = 0.9, where the
    // arrival test gives 2 - 1.8 = 0.2, so the time is 0.9 + 0.2 = 1.1.
    struct Step {
        float position, releaseSpeed, timeFallen;
    };
    struct Case {
        float h;
        std::vector<Step> steps;
    };
    // While falling, the position is 1 - t² and the release speed 2t: at t = 0.5 that is 0.75 and
    // 1.
    const Case cases[] = {
        {0.25f, {{0.9375f, 0.5f, 0.25f}, {0.75f, 1, 0.5f}, {0.4375f, 1.5f, 0.75f}, {0, 2, 1}, {0, 0, 0}}},
        {0.3f, {{0.91f, 0.6f, 0.3f}, {0.64f, 1.2f, 0.6f}, {0.19f, 1.8f, 0.9f}, {0, 0, 1.1f}, {0, 0, 0}}},
        {2, {{0, 0, 2}, {0, 0, 0}}},               // from rest it arrives at once only for h >= 2 s
        {1.9f, {{-2.61f, 3.8f, 1.9f}, {0, 0, 0}}}, // passes 0, then is set to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h);
        SpringRig r(*animation);
        r.spring.setTargetPosition(1);
        // The first call pulls to 1 at once. The second lies below the position, so it only starts
        // a release that process carries out.
        r.spring.setTargetPosition(0);
        EXPECT_EQ(r.spring.position, 1) << "letting go does not move it yet";
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "step " << ++n);
            r.spring.process(c.h);
            EXPECT_NEAR(r.spring.position, s.position, 1e-5f);
            EXPECT_NEAR(r.spring.releaseSpeed, s.releaseSpeed, 1e-5f);
            const float velocity = s.timeFallen * 0.5f * std::sqrt(2.0f);
            EXPECT_NEAR(r.spring.velocity, velocity, 1e-5f);
            EXPECT_NEAR(r.spring.linearVelocity.x, velocity, 1e-5f);
            EXPECT_EQ(r.spring.linearVelocity.y, 0);
            // A position below 0 has no key time in the range 0 to 2, so the rule x = 4 × position
            // is not checked there.
            if (s.position >= 0) {
                EXPECT_NEAR(r.x(), 4 * s.position, 1e-5f);
            }
        }
    }
}

TEST_F(AnimatedSpringTest, WithoutAPlayerOrAChannelOnItsNodeItPosesNothing) {
    SpringRig none(*animation, "A", false);
    SpringRig other(*animation, "B");
    EXPECT_EQ(none.spring.channel, nullptr);
    EXPECT_EQ(other.spring.channel, nullptr);
    for (SpringRig* r : {&none, &other}) {
        const float a = r->x("A"), b = r->x("B");
        r->spring.setTargetPosition(1);
        r->spring.setTargetPosition(0);
        r->spring.process(0.1f);
        EXPECT_LT(r->spring.position, 1) << "the body still moves";
        EXPECT_GT(r->spring.linearVelocity.x, 0);
        EXPECT_EQ(r->x("A"), a);
        EXPECT_EQ(r->x("B"), b);
    }
    // Both actualize and loadState pose the animation when there is a player. Without one they
    // still have to run through, and the rig's unattached player keeps the stamp -1.
    none.spring.actualize();
    EXPECT_TRUE(load(none.spring, saved(none.spring)));
    EXPECT_EQ(none.x("A"), 0);
    EXPECT_EQ(none.player->timeStamp, -1);
}

TEST_F(AnimatedSpringTest, ActualizeSetsTheWholeAnimationToThePositionAndStampsIt) {
    SpringRig r(*animation);
    // Starts a clip first, so that there is a clip index for actualize to clear.
    r.player->playClip(1);
    const int32_t stamp = r.player->timeStamp;
    r.spring.setTargetPosition(0.25f);
    r.spring.actualize();
    // Position 0.25 is key time 0.5, measured on the whole animation and not inside clip 1, which
    // starts at 1.
    EXPECT_EQ(r.player->iterator.time, 0.5f);
    EXPECT_EQ(r.player->clip, -1);
    EXPECT_EQ(r.player->lastPlayedClip, -1);
    EXPECT_EQ(r.player->timeStamp, stamp + 1);
    EXPECT_NEAR(r.x(), 1, 1e-6f);
}

TEST_F(AnimatedSpringTest, TheRecordIsSixBigEndianFloatsThatRoundTripAndStepOnAlike) {
    SpringRig a(*animation), b(*animation);
    a.spring.setTargetPosition(1);
    a.spring.setTargetPosition(0.1f);
    // Saves in mid-fall, where velocity and release speed are not zero and a missing or swapped
    // field would show.
    a.spring.process(0.3f);
    const std::string bytes = saved(a.spring);
    ASSERT_EQ(bytes.size(), 24u);
    const float values[] = {a.spring.speedScale, a.spring.acceleration, a.spring.targetPosition,
                            a.spring.position,   a.spring.velocity,     a.spring.releaseSpeed};
    for (int i = 0; i < 6; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(uint8_t(bytes[4 * i + k]), uint8_t(bits >> (24 - 8 * k))) << "value " << i;
    }

    ASSERT_TRUE(load(b.spring, bytes));
    EXPECT_EQ(saved(b.spring), bytes);
    EXPECT_EQ(b.x(), a.x()) << "loading poses the animation at the loaded position";
    EXPECT_EQ(b.player->iterator.time, 2 * a.spring.position);
    for (int i = 0; i < 5; ++i) {
        // Five more steps take both springs past their arrival. Equal bytes at the end show that
        // the record holds everything the stepping depends on.
        a.spring.process(0.3f);
        b.spring.process(0.3f);
    }
    EXPECT_EQ(saved(b.spring), saved(a.spring));
    EXPECT_EQ(std::memcmp(a.spring.pose.p, b.spring.pose.p, sizeof a.spring.pose.p), 0);

    SpringRig c(*animation);
    // Only the last byte is missing, so five floats could still be read. None of them may be
    // stored before the whole record has been read.
    EXPECT_FALSE(load(c.spring, bytes.substr(0, 23)));
    EXPECT_EQ(c.spring.speedScale, 0.5f) << "a cut record changes nothing";
    EXPECT_EQ(c.spring.position, 0);
    EXPECT_EQ(c.player->timeStamp, -1);
}

TEST_F(AnimatedSpringTest, ARecordWithANegativeOrNoNumberAccelerationIsRefusedAndChangesNothing) {
    SpringRig a(*animation);
    // The good record holds position 1 and the rig starts at 0, so a partly applied record would
    // show in the position.
    a.spring.setTargetPosition(1);
    const std::string good = saved(a.spring);
    for (float bad : {-16.0f, std::nanf(""), INFINITY}) {
        std::string bytes = good;
        uint32_t bits;
        std::memcpy(&bits, &bad, 4);
        for (int k = 0; k < 4; ++k)
            bytes[4 + size_t(k)] = char(bits >> (24 - 8 * k)); // the second value, big-endian
        SpringRig c(*animation);
        EXPECT_FALSE(load(c.spring, bytes)) << bad;
        EXPECT_EQ(c.spring.acceleration, 2) << bad;
        EXPECT_EQ(c.spring.position, 0) << bad;
    }
}

} // namespace
