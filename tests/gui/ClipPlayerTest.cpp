// The clip player on a writer-made model and a writer-made two-clip animation.

#include "GUI/GameGUIQOAnim.h"

#include "Qo/Animation.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/Space.h"

#include "support/ModelFixture.h"
#include "support/ModelTestKinds.h"
#include "writers/AnimationWriter.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qotest;

// Clips at 10 frames a second: "in" 0..10 (1 s), "out" 10..30 (2 s) and "blink" 5..5.005
// (half a millisecond). The node "R" moves along x by one unit per frame, so its x reads
// the key time back.
class ClipPlayer : public ModelFixture {
protected:
    Qo::Fp::Model model;
    std::unique_ptr<Qo::Fp::Animation> animation;
    cGameGUIQOAnim anim;

    void SetUp() override {
        ModelFixture::SetUp();
        ModelWriter m;
        m.root = transformable("R");
        ASSERT_TRUE(loadModel(model, m.build()));
        AnimationWriter w;
        w.length = 30;
        w.speed = 10;
        w.clips = {{"in", 0, 10}, {"out", 10, 30}, {"blink", 5, 5.005f}};
        w.nodes.push_back({0x200000, "R", 0,
                           floatKeysRecord(channel::translationRotation,
                                           {{0, 0, 0, 0, 0, 0, 0, 1}, {30, 30, 0, 0, 0, 0, 0, 1}})});
        const Bytes bytes = w.build();
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        animation = std::make_unique<Qo::Fp::Animation>();
        ASSERT_TRUE(animation->loadableLoad(Qo::PureString("gui.qop|clips.qoa"), stream, nullptr));
        anim.Init(model, animation.get());
    }

    float nodeX() { return model.nodes[0]->currentWorldMatrix().getTranslation().x; }
    void play(int clip, bool loop = false) {
        anim.ActivateClip(clip);
        anim.m_Playing = true;
        anim.m_Loop = loop;
    }
};

TEST_F(ClipPlayer, InitBindsTheModelIdleAtTimeZero) {
    EXPECT_EQ(anim.m_Instance.nodes.getCount(), 1);
    EXPECT_EQ(anim.GetTime(), 0.0f);
    EXPECT_FALSE(anim.m_Playing);
    EXPECT_FALSE(anim.m_Finished);
    EXPECT_EQ(anim.m_Clip, -1);
    anim.Update(1); // not playing: nothing moves
    EXPECT_EQ(anim.GetTime(), 0.0f);

    // activating puts the clip at its start without playing it
    anim.ActivateClip(1);
    EXPECT_FLOAT_EQ(anim.GetTime(), 1.0f);
    EXPECT_FLOAT_EQ(nodeX(), 10.0f);
    EXPECT_FALSE(anim.m_Playing);
    anim.ActivateClipReverted(1);
    EXPECT_FLOAT_EQ(anim.GetTime(), 3.0f);
    EXPECT_TRUE(anim.m_Backward);
    EXPECT_FLOAT_EQ(anim.m_ClipEnd, 1.0f);
}

TEST_F(ClipPlayer, AnOutClipStartedAQuarterIntoItsInClipPlaysItsLastQuarter) {
    play(0);
    anim.Update(0.25f);
    EXPECT_FLOAT_EQ(nodeX(), 2.5f);
    anim.InvertClip(0, 1);
    // 75 % of "out": 1 s + 2 s × 0.75
    EXPECT_FLOAT_EQ(anim.GetTime(), 2.5f);
    EXPECT_FLOAT_EQ(nodeX(), 25.0f);
    EXPECT_EQ(anim.m_Clip, 1);
    EXPECT_TRUE(anim.m_Playing);
    EXPECT_FALSE(anim.m_Backward);
    EXPECT_FLOAT_EQ(anim.m_ClipStart, 1.0f);
    EXPECT_FLOAT_EQ(anim.m_ClipEnd, 3.0f);

    // not playing the first clip: the second starts from its start
    cGameGUIQOAnim idle;
    idle.Init(model, animation.get());
    idle.InvertClip(0, 1);
    EXPECT_FLOAT_EQ(idle.GetTime(), 1.0f);
    EXPECT_TRUE(idle.m_Playing);
}

TEST_F(ClipPlayer, AClipShorterThanAMillisecondHandsOverAtTheOtherClipsEnd) {
    play(2);
    anim.InvertClip(2, 1);
    EXPECT_FLOAT_EQ(anim.GetTime(), 3.0f);
    EXPECT_EQ(anim.m_Clip, 1);
}

TEST_F(ClipPlayer, ReversingThePlayingClipKeepsItsTime) {
    play(1);
    anim.Update(0.5f);
    anim.InvertClip(1);
    EXPECT_FLOAT_EQ(anim.GetTime(), 1.5f);
    EXPECT_TRUE(anim.m_Backward);
    EXPECT_TRUE(anim.m_Playing);
    anim.Update(0.25f);
    EXPECT_FLOAT_EQ(anim.GetTime(), 1.25f);
    EXPECT_FLOAT_EQ(nodeX(), 12.5f);

    // an idle player reverses from the clip's end
    cGameGUIQOAnim idle;
    idle.Init(model, animation.get());
    idle.InvertClip(1);
    EXPECT_FLOAT_EQ(idle.GetTime(), 3.0f);
    EXPECT_EQ(idle.m_Clip, 1);
    EXPECT_TRUE(idle.m_Playing);
}

TEST_F(ClipPlayer, WithoutLoopAClipFinishesAtItsEndEitherWay) {
    play(0);
    anim.Update(2);
    EXPECT_FALSE(anim.m_Playing);
    EXPECT_TRUE(anim.m_Finished);
    EXPECT_EQ(anim.m_Clip, -1);
    EXPECT_FLOAT_EQ(anim.GetTime(), 1.0f);
    EXPECT_FLOAT_EQ(nodeX(), 10.0f);

    anim.InvertClip(1);
    EXPECT_FALSE(anim.m_Finished);
    anim.Update(5);
    EXPECT_FALSE(anim.m_Playing);
    EXPECT_FALSE(anim.m_Backward);
    EXPECT_TRUE(anim.m_Finished);
    EXPECT_EQ(anim.m_Clip, -1);
    EXPECT_FLOAT_EQ(anim.GetTime(), 1.0f); // the end of a backward run: the clip's start
}

TEST_F(ClipPlayer, LoopsWrapBothWays) {
    play(1, true);
    anim.Update(1.5f);
    EXPECT_FLOAT_EQ(anim.GetTime(), 2.5f);
    anim.Update(1.0f); // 3.5: half a second past the end
    EXPECT_FLOAT_EQ(anim.GetTime(), 1.5f);
    EXPECT_TRUE(anim.m_Playing);

    anim.InvertClip(1);
    anim.Update(1.0f); // 0.5: half a second before the start, from the end
    EXPECT_FLOAT_EQ(anim.GetTime(), 2.5f);
    EXPECT_FLOAT_EQ(nodeX(), 25.0f);
    EXPECT_TRUE(anim.m_Playing);
    EXPECT_FALSE(anim.m_Finished);
}

} // namespace
