// Dot-matrix animations: the platform's speed, the play time computed at initialisation and
// the loop that each play puts on the movie.

#include "mokdotmatrix/DisplayFixture.h"

namespace dmtest {
namespace {

// Make loads an animation from script text, so its properties take the loading path; Play then
// steps the movie by hand and returns what was shown, which lets a test check both the order and
// the number of frames.
class Animations : public DisplayTest {
protected:
    // One animation "a" on a movie of `frames` frames with the given property lines.
    DotmatrixAnimation* Make(int frames, const std::vector<std::pair<std::string, std::string>>& properties) {
        // Must be in place before Load, because the script names this file as the animation's
        // movie.
        files["anim.dmm"] = countingMovie(frames);
        gltest::Snippet s = MakeSnippet();
        s.Object("a", "DotmatrixAnimation").Text("a", "filename", "anim.dmm");
        for (const auto& p : properties)
            s.Property("a", p.first, p.second);
        Load(s);
        return Find<DotmatrixAnimation>("a");
    }
    // Plays the movie through (at most maxSteps steps) one whole frame a step; answers the
    // frames shown in order. The last step ends on the frame count itself (shown as the
    // last frame) before the movie stops.
    std::vector<int> Play(DotmatrixAnimation* a, int maxSteps) {
        a->ReInit();
        a->movie->reset();
        a->movie->playForward(0);
        // Replaces the animation's own speed, so that one process(1.0f) advances one frame; at 15
        // the same call would advance fifteen.
        a->movie->speed = 1.0f;
        std::vector<int> shown;
        // The frame is noted before the step, so the first entry is the starting frame. maxSteps
        // is what ends an endless loop.
        for (int i = 0; i < maxSteps && a->movie->playing; ++i) {
            shown.push_back(a->movie->frameToShow());
            device.process(1.0f);
        }
        return shown;
    }
};

TEST_F(Animations, ThePlatformPicksItsSpeed) {
    struct Case {
        int platform;
        const char* property;
        float expected;
    };
    // Each property asks for 15 over a base of 30. apple_fps takes effect on platform 6 but not on
    // 7 or 8, where the base must remain.
    for (const Case& c :
         {Case{6, "apple_fps", 15.0f}, Case{7, "apple_fps", 30.0f}, Case{5, "android_fps", 15.0f},
          Case{8, "ctr_fps", 15.0f}, Case{8, "apple_fps", 30.0f}}) {
        SCOPED_TRACE(std::string(c.property) + " on platform " + std::to_string(c.platform));
        // A new engine for each case keeps one platform's animation out of the next.
        dmtest::HostEngine fresh;
        fresh.dotMatrix = fresh.Make<DotMatrix>("DotMatrix");
        fresh.dotMatrix->SetDMD(&device);
        fresh.platform = c.platform;
        gltest::Snippet s = MakeSnippet();
        s.Object("a", "DotmatrixAnimation").Text("a", "filename", "anim.dmm").Property("a", "fps", "30");
        s.Property("a", c.property, "15");
        ASSERT_EQ(gltest::LoadScript(fresh, s.Script(), gltest::SnippetStop::AfterRead), 0);
        fresh.AddToLoadRepository(Qo::PureString(), Qo::PureString());
        auto* a = gltest::Find<DotmatrixAnimation>(fresh, "a");
        EXPECT_EQ(a->Getfps(), c.expected);
        // The base keeps the plain fps of 30 even when a platform speed wins; only Getfps and the
        // movie's speed follow the choice.
        EXPECT_EQ(a->baseFps, 30.0f);
        EXPECT_EQ(a->movie->speed, c.expected);
    }
}

TEST_F(Animations, ALaterSpeedOfZeroOrLessLeavesFps) {
    dmtest::HostEngine fresh;
    fresh.dotMatrix = fresh.Make<DotMatrix>("DotMatrix");
    fresh.platform = 6;
    gltest::Snippet s = MakeSnippet();
    // On platform 6 apple_fps is the property that counts, so this zero would stop the movie if it
    // were taken.
    s.Object("a", "DotmatrixAnimation").Property("a", "fps", "30").Property("a", "apple_fps", "0");
    ASSERT_EQ(gltest::LoadScript(fresh, s.Script(), gltest::SnippetStop::AfterRead), 0);
    fresh.AddToLoadRepository(Qo::PureString(), Qo::PureString());
    EXPECT_EQ(gltest::Find<DotmatrixAnimation>(fresh, "a")->Getfps(), 30.0f);
}

TEST_F(Animations, MoreLengthHoldsTheLastFrame) {
    DotmatrixAnimation* a = Make(45, {{"fps", "15"}, {"more_length", "2"}});
    EXPECT_EQ(a->frameCount, 45);
    // 45 frames at 15 per second last 3 s, and more_length adds 2 s.
    EXPECT_FLOAT_EQ(a->length, 5.0f);
    const std::vector<int> shown = Play(a, 1000);
    // The 2 s hold is 30 more steps at 15 per second, and one last step lands on the frame count
    // itself: 76 in all.
    ASSERT_EQ(shown.size(), 45u + 30u + 1u);
    for (size_t i = 44; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], 44) << "step " << i;
}

TEST_F(Animations, ALoopRepeatsItsFramesWhileLengthKeepsItsOwnCount) {
    DotmatrixAnimation* a =
        Make(40, {{"fps", "10"}, {"loop_start", "10"}, {"loop_stop", "19"}, {"loop_count", "3"}});
    // length is 6.0 s although the movie plays for 7.0 s, so the two are checked apart.
    EXPECT_FLOAT_EQ(a->length, 6.0f);
    const std::vector<int> shown = Play(a, 1000);
    EXPECT_EQ(shown.size(), 70u + 1u) << "7.0 s of playing at 10 frames per second";
    // Frames 10 to 19 play once and then repeat three times, filling steps 10 to 49; step 50 goes
    // on with frame 20. That makes 40 + 3 * 10 = 70 steps.
    EXPECT_EQ(shown[20], 10);
    EXPECT_EQ(shown[49], 19);
    EXPECT_EQ(shown[50], 20);
}

TEST_F(Animations, ALoopCountAloneRepeatsTheFirstFrame) {
    DotmatrixAnimation* a = Make(40, {{"fps", "10"}, {"loop_count", "4"}});
    EXPECT_FLOAT_EQ(a->length, (1.0f * 4 + 40) / 10);
    const std::vector<int> shown = Play(a, 1000);
    ASSERT_GE(shown.size(), 6u);
    // Without bounds the loop covers frame 0 alone: shown once, repeated four times, then frame 1.
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), std::vector<int>({0, 0, 0, 0, 0, 1}));
}

TEST_F(Animations, LoopBoundsOutsideTheMovieMeanItsLastFrame) {
    for (const char* stop : {"-1", "500"}) {
        DotmatrixAnimation* a = Make(40, {{"loop_start", "5"}, {"loop_stop", stop}, {"loop_count", "1"}});
        // The loop bounds reach the movie here, so they can't be checked before this call.
        a->ReInit();
        // A movie of 40 frames ends at index 39, both for a negative stop and for one past the
        // end.
        EXPECT_EQ(a->movie->loopEnd, 39) << stop;
        EXPECT_EQ(a->movie->loopStart, 5);
        EXPECT_EQ(a->GetLockedFrame(), -1);
    }
}

TEST_F(Animations, ANegativeCountIsEndless) {
    DotmatrixAnimation* a = Make(4, {{"loop_start", "0"}, {"loop_stop", "3"}, {"loop_count", "-1"}});
    EXPECT_EQ(a->length, 100000000.0f);
    const std::vector<int> shown = Play(a, 500);
    // Play stops early once the movie does, so a full 500 entries from four frames mean that it
    // never stopped.
    EXPECT_EQ(shown.size(), 500u) << "still playing";
}

TEST_F(Animations, ChannelsAreListedOnce) {
    DotmatrixAnimation* a = Make(2, {});
    // Made-up addresses that serve only as identities; AddDMI and RemoveDMI must not dereference
    // them.
    auto* one = reinterpret_cast<DMInterfaceBase*>(0x10);
    auto* two = reinterpret_cast<DMInterfaceBase*>(0x20);
    a->AddDMI(one);
    a->AddDMI(two);
    a->AddDMI(one);
    ASSERT_EQ(a->channels.count, 2);
    a->RemoveDMI(one);
    // Removing an absent channel must change nothing: the count stays 1 and the other channel
    // moves to index 0.
    a->RemoveDMI(one);
    ASSERT_EQ(a->channels.count, 1);
    EXPECT_EQ(a->channels[0], two);
}

} // namespace
} // namespace dmtest
