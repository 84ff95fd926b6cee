/*
 * Checks how a player turns time into poses: playing clips to their end, cross-fading, seeking,
 * stamping each pose change and saving its state. The animation places node A at x = 2 × time,
 * with clip 0 running from 0 to 1 and clip 1 from 1 to 2, so every expected x can be worked out
 * from the iterator's time. Tests start from an initialized player, start or seek a clip, call
 * process with a time step and read the node back from the model. Players share one static stamp
 * counter.
 */
#include "Table/AnimationPlayer.h"

#include "Qo/OutputStream.h"

#include "TableFixtures.h"
#include "support/RecordingOutputStream.h"

#include <algorithm>
#include <thread>

namespace {

using namespace tabletest;

// Holds one model and one player. A test that builds a second player on the same model poses the
// same node A, so x() shows whichever player posed last.
class AnimationPlayerTest : public qotest::ModelFixture {
protected:
    Qo::Fp::Model model;
    std::unique_ptr<Qo::Fp::Animation> animation;
    std::unique_ptr<AnimationPlayer> player;

    void SetUp() override {
        qotest::ModelFixture::SetUp();
        // Some tests compare stamps with fixed numbers, so the first stamp of each test has to be
        // 0.
        AnimationPlayer::resetTimeStamps();
        // The model is loaded before the player is initialized with it, and a failed load ends the
        // set-up here.
        ASSERT_TRUE(qotest::loadModel(model, modelBytes({"A"})));
        animation = loadAnimation(twoClipWriter());
        player = std::make_unique<AnimationPlayer>(*animation);
        player->initialize(model);
    }
    float x() const { return xOf(model, "A"); }
    std::string saved(const AnimationPlayer& p) const {
        qotest::RecordingOutputStream out;
        p.saveState(out);
        return out.text();
    }
};

TEST_F(AnimationPlayerTest, IdleProcessChangesNothingNotEvenTheStamp) {
    player->process(0.5f);
    // -1 means the player has not posed anything yet. The shared counter holds the next stamp to
    // give, so it stays at 0.
    EXPECT_EQ(player->timeStamp, -1);
    EXPECT_EQ(player->iterator.time, 0);
    EXPECT_EQ(AnimationPlayer::gtimeStamp, 0);
}

TEST_F(AnimationPlayerTest, AClipStopsExactlyAtItsEnd) {
    player->playClip(1);
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->clipEnd, 2.0f);
    EXPECT_EQ(player->clipStart, 1.0f);
    EXPECT_NEAR(x(), 2, 1e-6f);
    // Moves the time without stopping the clip. The next step would reach 1.99 + 0.05 = 2.04, and
    // the time is cut back to the end, 2.
    player->updateTimeTo(1.99f);
    player->process(0.05f);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->iterator.time, 2.0f);
    EXPECT_EQ(player->lastPlayedClip, 1);
    EXPECT_EQ(player->clipEnd, -1);
    EXPECT_NEAR(x(), 4, 1e-6f);
    // the stamps count every pose change: play, update, process
    EXPECT_EQ(player->timeStamp, 2);
}

TEST_F(AnimationPlayerTest, CrossFadeShowsStartThenHalfBlendThenTheClip) {
    player->updateTimeTo(0.5f); // A at 1
    player->playClip(1, 0.5f);  // the new clip starts at key 1: A at 2
    EXPECT_NEAR(x(), 1, 1e-6f) << "the pose does not jump before the first update";
    // A step poses with the blend as it was before the step and raises it afterwards by dt /
    // duration, here 0.25 / 0.5. So the first step still shows the start pose although the clip
    // has moved on.
    player->process(0.25f); // clip at 1.25 (2.5), weight 0
    EXPECT_NEAR(x(), 1, 1e-6f);
    EXPECT_EQ(player->blend, 0.5f);
    EXPECT_FALSE(player->unblended);
    // Halfway from the start pose 1 to the clip's 3 is 2.
    player->process(0.25f); // clip at 1.5 (3), weight 0.5
    EXPECT_NEAR(x(), 2, 1e-6f);
    EXPECT_EQ(player->blend, 1.0f);
    // The blend is already 1 when this step begins, so the clip's own pose is shown and the fade
    // is over.
    player->process(0.25f); // clip at 1.75 (3.5), unblended
    EXPECT_NEAR(x(), 3.5f, 1e-6f);
    EXPECT_TRUE(player->unblended);
}

TEST_F(AnimationPlayerTest, ASecondCrossFadeStartsFromTheBlendedPose) {
    player->updateTimeTo(0.5f); // 1
    player->playClip(1, 1.0f);  // toward 2 +
    player->process(0.5f);      // weight 0: 1
    // 1 + 0.5 × (4 - 1) = 2.5.
    player->process(0.5f);      // clip at 2 (4), weight 0.5: 2.5
    ASSERT_NEAR(x(), 2.5f, 1e-6f);
    // The fade has to start from the pose on the node. Starting from the iterator's own pose, 4,
    // the last step would give 3 and not 2.25.
    player->playClip(0, 1.0f); // iterator at 0 (0); starts from 2.5, not 4
    EXPECT_NEAR(x(), 2.5f, 1e-6f);
    player->process(0.5f);
    EXPECT_NEAR(x(), 2.5f, 1e-6f);
    player->process(0.5f); // clip at 1 (2), weight 0.5 from 2.5
    EXPECT_NEAR(x(), 2.25f, 1e-6f);
}

TEST_F(AnimationPlayerTest, ClipPlayedAndSeekLeavePlayingAlone) {
    // Poses the end of clip 0, time 1, as if it had been played, without starting it.
    player->clipPlayed(0);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->clip, 0);
    EXPECT_EQ(player->lastPlayedClip, 0);
    EXPECT_NEAR(x(), 2, 1e-6f);
    EXPECT_EQ(player->timeStamp, 0);

    player->playClip(0);
    // Moves the time to 1, where clip 1 starts, and forgets the clip index but keeps the old
    // clipEnd.
    player->seek(Qo::PureString("close"));
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->clip, -1);
    EXPECT_EQ(player->clipEnd, 1.0f) << "still heading for the old end";
    EXPECT_NEAR(x(), 2, 1e-6f);
    player->process(0.1f); // 1.1 is past the old end
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->iterator.time, 1.0f);

    const int32_t stamp = player->timeStamp;
    // An unknown name poses nothing, so no stamp is used up.
    player->seek(Qo::PureString("missing"));
    EXPECT_EQ(player->timeStamp, stamp);
}

TEST_F(AnimationPlayerTest, ClipIndicesOutsideTheAnimationDoNothing) {
    // The clips are 0 and 1, so 2 is the first index past them. The call with a fade must not
    // begin a fade either: the blend keeps 100, its value when no fade is running.
    for (int c : {-1, 2, 1000}) {
        player->playClip(c);
        player->playClip(c, 0.5f);
        player->clipPlayed(c);
    }
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->clip, -1);
    EXPECT_EQ(player->timeStamp, -1);
    EXPECT_EQ(player->blend, 100);
}

TEST_F(AnimationPlayerTest, StateIsThirtyThreeBigEndianBytes) {
    player->playClip(1);
    player->updateTimeTo(1.5f);
    // Set by hand to differ from clip, so that swapping the two fields would change the bytes.
    player->lastPlayedClip = 0;
    const std::string bytes = saved(*player);
    // The length is passed because the bytes contain zeros, at the first of which a plain C string
    // would end.
    const std::string expected("\x01"
                               "\xBF\x80\x00\x00"  // loopStart -1
                               "\x00\x00\x00\x00"  // loopEnd 0
                               "\x40\x00\x00\x00"  // clipEnd 2
                               "\x3F\x80\x00\x00"  // clipStart 1
                               "\x3F\x80\x00\x00"  // rate 1
                               "\x00\x00\x00\x01"  // clip
                               "\x00\x00\x00\x00"  // lastPlayedClip
                               "\x3F\xC0\x00\x00", // time 1.5
                               33);
    EXPECT_EQ(bytes, expected);
}

TEST_F(AnimationPlayerTest, ALoadedPlayingRecordResumesWithoutCrossFade) {
    player->playClip(1, 0.5f);
    player->process(0.25f);
    // Saved in mid-fade at clip time 1.25. The record has no fields for the fade, so the loaded
    // player shows the clip's pose, 2 × 1.25 = 2.5.
    const std::string bytes = saved(*player);

    AnimationPlayer other(*animation);
    other.initialize(model);
    Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
    other.loadState(in);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_TRUE(other.playing);
    EXPECT_EQ(other.blend, 100);
    EXPECT_TRUE(other.unblended);
    EXPECT_NEAR(x(), 2.5f, 1e-6f) << "the clip's own pose at the saved time";
    // 1.25 + 1 is past the saved clipEnd, which shows that the end was restored too.
    other.process(1.0f);
    EXPECT_FALSE(other.playing);
    EXPECT_EQ(other.iterator.time, 2.0f);
    EXPECT_EQ(other.lastPlayedClip, 1);
}

TEST_F(AnimationPlayerTest, CutOrOutOfRangeRecordsAreRefused) {
    player->playClip(1);
    const std::string good = saved(*player);
    std::string badClip = good;
    // The clip index takes bytes 21 to 24 and lastPlayedClip bytes 25 to 28, high byte first, so
    // these two writes change the low bytes.
    badClip[24] = 2;
    std::string badLast = good;
    badLast[28] = 7;
    for (const std::string& bytes : {good.substr(0, 32), badClip, badLast}) {
        AnimationPlayer other(*animation);
        other.initialize(model);
        Qo::MemoryInputStream in(bytes.data(), int(bytes.size()));
        other.loadState(in);
        EXPECT_TRUE(in.hasFailed());
        EXPECT_FALSE(other.playing);
        EXPECT_EQ(other.timeStamp, -1);
        EXPECT_EQ(other.clipEnd, -1);
    }
}

TEST_F(AnimationPlayerTest, PlayersPosingOneNodeReloadInStampOrder) {
    AnimationPlayer second(*animation);
    second.initialize(model);
    player->clipPlayed(0); // A at 2
    second.clipPlayed(1);  // A at 4, later
    player->updateTimeTo(0.25f);
    second.updateTimeTo(1.75f); // later still: A at 3.5
    ASSERT_LT(player->timeStamp, second.timeStamp);
    // The record has no stamp. The order of loading decides who poses last, so the player with the
    // lower stamp comes first; the other way round A would end at 0.5.
    const std::string records = saved(*player) + saved(second);

    AnimationPlayer::resetTimeStamps();
    player->reset();
    second.reset();
    Qo::MemoryInputStream in(records.data(), int(records.size()));
    player->loadState(in);
    second.loadState(in);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_NEAR(x(), 3.5f, 1e-6f);
    EXPECT_EQ(player->timeStamp, 0);
    EXPECT_EQ(second.timeStamp, 1);
}

TEST_F(AnimationPlayerTest, RemovedTargetsKeepTheirPlacement) {
    player->removeAnimatableIfPossible(*model.findSpaceByName(Qo::PureString("A")));
    // A was the only target, so playing the clip no longer moves anything.
    EXPECT_EQ(player->instance.nodes.getCount(), 0);
    player->playClip(1);
    EXPECT_NEAR(x(), 0, 1e-6f);
}

// Each thread stamps its own player and fills its own list, so the static counter is the only
// thing they share. If two increments could overlap, a number would appear twice or be left out of
// the sorted list.
TEST(AnimationPlayerStamps, TwoThreadsStampingGetDistinctStamps) {
    AnimationPlayer::resetTimeStamps();
    Qo::Fp::Animation animation;
    AnimationPlayer a(animation), b(animation);
    std::vector<int32_t> seenA, seenB;
    std::thread other([&] {
        for (int i = 0; i < 1000; ++i) {
            b.stamp();
            seenB.push_back(b.timeStamp);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        a.stamp();
        seenA.push_back(a.timeStamp);
    }
    // The other thread has to finish before its list is read here.
    other.join();
    std::vector<int32_t> all = seenA;
    all.insert(all.end(), seenB.begin(), seenB.end());
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(all[size_t(i)], i);
}

} // namespace
