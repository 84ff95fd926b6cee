/*
 * Checks how a column layout hides, shows and slides its buttons when requests arrive together or
 * during a slide. The fixture hands the layout two shown buttons and a hidden one. The tests make
 * requests by button id, move time on with step(), and read progress from m_Phase and from the
 * digits of states(). Requests that cannot start at once stay pending in their entry until the
 * current phase ends.
 */
#include "KEL_GUI/Components/AnimatedButtonLayout.h"

#include "GUI/GUIQOMovieNodes.h"

#include "kelgui/support/ButtonRig.h"

#include <gtest/gtest.h>

namespace qotest {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class AnimatedButtonLayoutTest : public ButtonRig {
protected:
    cButtonSetButton *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
    cAnimatedButtonLayout* layout = nullptr;

    void SetUp() override {
        ButtonRig::SetUp();
        b1 = make("Root.B", 0, 1);
        b2 = make("Root.Placed", 0, 2); // a model node: the one whose slide shows in its matrix
        b3 = make("Root.NoTip", 0, 3);
        for (auto* b : {b1, b2, b3})
            settle(b);
        // Hidden before the layout takes it in, which is why states() starts as "110".
        b3->Deactivate();
        settle(b3);
        b3->Deactivated();
        layout = new cAnimatedButtonLayout(nullptr, screen("A")->m_Movie, Qo::PureString("Root.Metro.Area"),
                                           50, new GUI::cGUILayoutLinear() /* a column */);
        for (auto* b : {b1, b2, b3})
            layout->AddComponent(b);
        layout->Activate();
    }
    void TearDown() override {
        // The layout goes first because it refers to buttons and a movie that belong to the rig.
        delete layout;
        ButtonRig::TearDown();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The frame comes before the update, so the layout sees the buttons' clips already
            // moved on.
            frames(1);
            layout->Update(kDt);
        }
    }
    // One digit for each entry, in the order added: 0 hidden, 1 shown, 2 leaving, 3 sliding.
    // Button id 1 is entry 0.
    std::string states() const {
        std::string out;
        for (int i = 0; i < layout->m_Entries.count; ++i)
            out += char('0' + layout->m_Entries[i].state);
        return out;
    }
    // Only for a button on a model node, which here is b2.
    static Qo::Matrix_float offset(cButtonSetButton* b) {
        return cGUIQOMovieNode::AsModelNode(b->m_NodeOwner.m_Node)->m_OffsetMatrix;
    }
};

TEST_F(AnimatedButtonLayoutTest, AHideThenAShowInOneFrameSlideTheOthersForTenUpdates) {
    ASSERT_EQ(states(), "110");
    layout->DeactivateComponent(1);
    layout->ActivateComponent(3);
    // The first plays its out clip; the show waits for it.
    EXPECT_EQ(states(), "210");
    EXPECT_FALSE(b3->IsFlagSet(GUI::ComponentFlag_Active));
    int waited = 0;
    // The limit of 120 steps ends the loop if the phase never changes; the checks after it then
    // fail.
    while (layout->m_Phase == cAnimatedButtonLayout::Phase_WaitHidden && waited < 120) {
        step();
        ++waited;
    }
    EXPECT_GE(waited, 10) << "the out clip lasts 0.2 s";
    EXPECT_EQ(states(), "031");
    EXPECT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_SlideAfterShow);
    EXPECT_FALSE(b1->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_TRUE(b3->IsFlagSet(GUI::ComponentFlag_Active));
    const cAnimatedButtonLayout::sComponentEntry& sliding = layout->m_Entries[1];
    EXPECT_NE(sliding.start.getTranslation().y, sliding.end.getTranslation().y);
    // The slide begins at its start offset, so the button does not jump when the phase changes.
    EXPECT_EQ(offset(b2).getTranslation().y, sliding.start.getTranslation().y);

    step(5);
    const float half = offset(b2).getTranslation().y;
    EXPECT_GT(std::fabs(half - sliding.start.getTranslation().y), 0.0f);
    EXPECT_GT(std::fabs(half - sliding.end.getTranslation().y), 0.0f);
    // Five and four make nine updates, one short of the end. The next one finishes the slide.
    step(4);
    EXPECT_EQ(states(), "031") << "nine updates in";
    step(1);
    EXPECT_EQ(states(), "011");
    EXPECT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_Idle);
    EXPECT_FLOAT_EQ(offset(b2).getTranslation().y, sliding.end.getTranslation().y);
}

TEST_F(AnimatedButtonLayoutTest, AShowDuringASlideWaitsForItsEnd) {
    layout->DeactivateComponent(1);
    for (int i = 0; i < 120 && layout->m_Phase == cAnimatedButtonLayout::Phase_WaitHidden; ++i)
        step();
    // Nothing was waiting to show: the rest slide closer.
    ASSERT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_SlideAfterHide);
    EXPECT_EQ(states(), "030");
    layout->ActivateComponent(3);
    EXPECT_TRUE(layout->m_Entries[2].pendingShow);
    EXPECT_FALSE(b3->IsFlagSet(GUI::ComponentFlag_Active));
    // The tenth update ends the first slide and starts the waiting show, so button 2 is already
    // sliding again, now to make room.
    step(10);
    EXPECT_TRUE(b3->IsFlagSet(GUI::ComponentFlag_Active)) << "shown once the slide ended";
    EXPECT_EQ(states(), "031");
    EXPECT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_SlideAfterShow);
}

TEST_F(AnimatedButtonLayoutTest, ShowingAShownOrHidingAHiddenButtonDoesNothing) {
    layout->ActivateComponent(1);
    layout->DeactivateComponent(3);
    // No button has id 99, so the request changes nothing.
    layout->ActivateComponent(99);
    EXPECT_EQ(states(), "110");
    EXPECT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_Idle);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(layout->m_Entries[i].pendingShow || layout->m_Entries[i].pendingHide);
    // A hide and a show of the same button in one frame cancel each other's pending flag.
    layout->ActivateComponent(3);
    // The layout was idle, so the show starts at once, with no out clip to wait for.
    EXPECT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_SlideAfterShow);
    layout->DeactivateComponent(3);
    // The slide is still running, so the hide waits. Ten updates later the slide is over and the
    // button starts leaving.
    EXPECT_TRUE(layout->m_Entries[2].pendingHide);
    step(10);
    EXPECT_EQ(layout->m_Phase, cAnimatedButtonLayout::Phase_WaitHidden);
    EXPECT_EQ(layout->m_Entries[2].state, cAnimatedButtonLayout::Entry_Leaving);
}

} // namespace
} // namespace qotest
