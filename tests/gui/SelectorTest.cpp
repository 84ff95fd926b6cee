// Selectors: the glide and the move to a target of the animated selector, at a fixed frame
// step, and the abstract selector's hand-over between a drag and a glide.

#include "GUI/Selectors.h"

#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qotest;

// A fixed step lets the tests repeat the selector's float arithmetic and compare its results
// almost exactly.
constexpr float kDt = 1.0f / 60.0f;

// The values of a typical statistics list.
cAnimatedSelector::sDescriptor listDescriptor(bool wrap = false) {
    // The expected numbers further down follow from these values, so changing one means working
    // them out again.
    cAnimatedSelector::sDescriptor d;
    d.m_CruiseSpeed = 0.1f;
    d.m_MaxSpeed = 50.0f;
    // A button scroll gains 30 x 0.3 = 9 items a second from this.
    d.m_ButtonImpulse = 0.3f;
    d.m_Acceleration = 20.0f;
    // Sets the braking distance, v x v / (2 x 8): from the top speed of 50 that is 156.25 items.
    d.m_Braking = 8.0f;
    d.m_Reserved0 = 50.0f;
    // The speed shrinks by exp(-4.5 x dt), about 0.928 a frame at 60 frames a second.
    d.m_GlideFriction = 4.5f;
    d.m_GlideStopSpeed = 0.2f;
    d.m_Reserved1 = 10;
    d.m_Wrap = wrap;
    return d;
}

// Init comes before SetRange. Items count from 1, so a range of 10 covers the positions 1 to 10.
cAnimatedSelector makeSelector(int range, bool wrap = false) {
    cAnimatedSelector s;
    s.Init(listDescriptor(wrap));
    s.SetRange(range);
    return s;
}

// Gives the number of frames used. The limit ends the loop if the selector never comes to rest,
// and the caller's checks then fail.
int runToRest(cAnimatedSelector& s, int limit = 10000) {
    int frames = 0;
    while (s.m_Mode != cAnimatedSelector::Mode_Idle && frames < limit) {
        s.Process(kDt);
        ++frames;
    }
    return frames;
}

TEST(AnimatedSelector, AReleaseWithoutSpeedIsIdleAfterOneStepKeepingItsFraction) {
    cAnimatedSelector s = makeSelector(10);
    // SetSelection enters the glide even at speed 0; the first step finds it below the stop speed
    // of 0.2 and ends it. The position stays at 3.4, while selection and target become 3.
    s.SetSelection(3.4f, 0.0f);
    EXPECT_EQ(s.m_Mode, cAnimatedSelector::Mode_Glide);
    s.Process(kDt);
    EXPECT_EQ(s.m_Mode, cAnimatedSelector::Mode_Idle);
    EXPECT_FLOAT_EQ(s.m_Position, 3.4f);
    EXPECT_EQ(s.m_Selection, 3);
    EXPECT_EQ(s.m_Target, 3);
}

TEST(AnimatedSelector, AFlingDecaysAndStopsOnTheItemAtOrBelowThePosition) {
    for (float v : {6.0f, -6.0f}) {
        cAnimatedSelector s = makeSelector(100);
        s.SetSelection(50.0f, v);
        s.Process(kDt);
        // The speed decays first and the position then moves by the new speed: 6 becomes about
        // 5.566, which moves the list to about 50.093.
        const float expected = v * std::exp(-4.5f * kDt);
        EXPECT_FLOAT_EQ(s.m_Speed, expected);
        EXPECT_FLOAT_EQ(s.m_Position, 50.0f + expected * kDt);
        float lastSpeed = s.m_Speed;
        while (s.m_Mode != cAnimatedSelector::Mode_Idle) {
            // Taken before each step, because the step that ends the glide sets the speed to zero.
            lastSpeed = s.m_Speed;
            s.Process(kDt);
        }
        EXPECT_LE(std::fabs(lastSpeed), 0.2f);
        // The speed before the last decay was above 0.2, so one decay can't bring it below 0.2 x
        // 0.928 = 0.186. That gives the lower bound.
        EXPECT_GT(std::fabs(lastSpeed), 0.2f * std::exp(-4.5f * kDt) - 1e-6f);
        EXPECT_EQ(s.m_Speed, 0.0f);
        // Goes back one frame at the last speed. For a fling downwards the target is the floor of
        // this position, not of the final one.
        const float before = s.m_Position - lastSpeed * kDt;
        // The target is the item at or below; the selection the nearest one.
        EXPECT_EQ(s.m_Target, int(std::floor(v > 0 ? s.m_Position : before))) << v;
        // Adding a half before the cut rounds to the nearest item: 51.3 selects 51 and 51.7
        // selects 52.
        EXPECT_EQ(s.m_Selection, int(s.m_Position + 0.5f));
        EXPECT_NE(s.m_Position, std::floor(s.m_Position)) << "the fraction is kept";
    }
}

TEST(AnimatedSelector, AClampedGlidePastAnEndStopsExactlyOnIt) {
    struct {
        float from, speed;
        int end;
    } const cases[] = {{8.0f, 40.0f, 10}, {3.0f, -40.0f, 1}};
    // Left alone, a speed of 40 would cover about 40 / 4.5 = 8.9 items, so 8 would pass 10 and 3
    // would fall below 1. The position is put on the end itself, hence the exact comparison.
    for (const auto& c : cases) {
        cAnimatedSelector s = makeSelector(10);
        s.SetSelection(c.from, c.speed);
        runToRest(s);
        EXPECT_EQ(s.m_Position, float(c.end));
        EXPECT_EQ(s.m_Selection, c.end);
        EXPECT_EQ(s.m_Target, c.end);
        EXPECT_EQ(s.m_Speed, 0.0f);
    }
}

TEST(AnimatedSelector, AWrappedGlidePassesTheLastItemToTheFirstWithoutAJump) {
    cAnimatedSelector s = makeSelector(5, true);
    s.SetSelection(5.0f, 8.0f);
    bool wrapped = false;
    for (int i = 0; i < 30 && !wrapped; ++i) {
        const float before = s.m_Position;
        const int targetBefore = s.m_Target;
        s.Process(kDt);
        // The speed is positive, so a smaller position can only mean that the wrap took place in
        // this step.
        if (s.m_Position < before) {
            wrapped = true;
            EXPECT_EQ(s.m_Selection, 1);
            // The wrap takes off the range of 5 and nothing else; with that added back, the step
            // is an ordinary one.
            EXPECT_NEAR(s.m_Position + 5.0f - before, s.m_Speed * kDt, 1e-4);
            EXPECT_EQ(s.m_Target + 5 - targetBefore, int(std::floor(s.m_Position + 5.0f)) - targetBefore);
            // The target can be 0 just after the wrap: at position 0.6 the nearest item is 1, but
            // the floor of 5.6 less 5 is 0.
            EXPECT_LT(s.m_Target, 2);
        }
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(s.m_Mode, cAnimatedSelector::Mode_Glide);
}

TEST(AnimatedSelector, SetRangeBelowTheSelectionMovesItToTheNewLastItemAtOnce) {
    cAnimatedSelector s = makeSelector(10);
    s.SetSelection(8.2f, 3.0f);
    // Cuts a running glide short: the selection of 8 lies beyond the new range, so position,
    // target and selection all go to 5 and the speed is dropped without another step.
    s.SetRange(5);
    EXPECT_EQ(s.m_Selection, 5);
    EXPECT_EQ(s.m_Target, 5);
    EXPECT_EQ(s.m_Position, 5.0f);
    EXPECT_EQ(s.m_Speed, 0.0f);
    EXPECT_EQ(s.m_Mode, cAnimatedSelector::Mode_Idle);
}

// Driven directly: nothing in the library starts the move to a target.
TEST(AnimatedSelector, MoveSelectionCruisesAcceleratesBrakesAndArrivesExactly) {
    cAnimatedSelector s = makeSelector(0);
    s.m_Position = 1.0f;
    // 1000 items leave room for the whole course: speeding up to 50 at 20 takes about 62.5 items
    // and braking at 8 another 156.25.
    s.m_Target = 1001;
    s.m_Mode = cAnimatedSelector::Mode_ToTarget;
    s.MoveSelection(kDt);
    EXPECT_FLOAT_EQ(s.m_Speed, 0.1f) << "cruise at once";
    s.MoveSelection(kDt);
    // From the second frame on the acceleration adds 20 / 60, so the speed is about 0.433.
    EXPECT_FLOAT_EQ(s.m_Speed, 0.1f + 20.0f * kDt);
    float top = 0.0f;
    bool braked = false;
    int frames = 0;
    while (s.m_Mode == cAnimatedSelector::Mode_ToTarget && frames++ < 100000) {
        const float before = s.m_Speed;
        s.MoveSelection(kDt);
        top = std::fmax(top, s.m_Speed);
        EXPECT_LE(s.m_Speed, 50.0f);
        // The arriving step also lowers the speed, to zero, but has left the mode by then and must
        // not count as braking.
        if (s.m_Mode == cAnimatedSelector::Mode_ToTarget && s.m_Speed < before) {
            braked = true;
            // Braking only starts within the braking distance.
            EXPECT_LE(1001.0f - s.m_Position, before * before / 16.0f + before * kDt);
        }
    }
    EXPECT_EQ(top, 50.0f);
    EXPECT_TRUE(braked);
    EXPECT_EQ(s.m_Position, 1001.0f);
    EXPECT_EQ(s.m_Selection, 1001);
    EXPECT_EQ(s.m_Speed, 0.0f);
    EXPECT_EQ(s.m_Mode, cAnimatedSelector::Mode_Idle);

    // Heading away from a near target: stop, jump onto it, arrive.
    s.m_Position = 4.9f;
    s.m_Selection = 5;
    s.m_Target = 5;
    s.m_Speed = -0.05f;
    s.m_Mode = cAnimatedSelector::Mode_ToTarget;
    s.MoveSelection(kDt);
    EXPECT_EQ(s.m_Speed, 0.0f);
    s.MoveSelection(kDt);
    EXPECT_EQ(s.m_Position, 5.0f);
    EXPECT_EQ(s.m_Mode, cAnimatedSelector::Mode_Idle);
}

// A vertical list over a 2 x 4 touch area node: four items of one unit.
class AbstractSelector : public MovieFixture {
protected:
    // The selector is given the address of area, so the node has to be set first and has to
    // outlive the selector's use of it.
    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription model;
        model.root.children = {guiRectangle("Pad", 2, 4)};
        write("pad.qom", buildGuiModel(model));
        write("pad.cfg", std::string("Root = { Class = cGUIQOModelNode\n File = pad.qom\n"
                                     "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Pad } }\n"));
        movie = load("pad.cfg");
        movie->Show();
        area.Set(movie, Qo::PureString("Root.Area"));
        cAbstractSelector::sDescriptor d;
        d.m_Selector = listDescriptor();
        d.m_Scroller.m_AreaNode = &area;
        d.m_Scroller.m_Filter = cGUITouchAreaBase::Filter_Vertical;
        d.m_Vertical = true;
        sel.Init(d);
        sel.Unlock();
        // Four items over a pad 4 high make an item one unit high, so a quarter of the pad is one
        // item of drag.
        sel.SetupTouchScroller(4);
        sel.SetRange(20);
    }
    // Both node owners let go of the node, the scroller's and the fixture's own, before the movie
    // is dropped and the base is torn down.
    void TearDown() override {
        movie->Hide();
        sel.m_Scroller.m_TouchArea.m_AreaNode.Invalidate();
        area.Invalidate();
        movie = Qo::SharedPointer<cGUIQOMovie>();
        MovieFixture::TearDown();
    }
    // Puts a finger on the pad at y, a fraction of its height. It takes effect with the next
    // Process.
    void finger(float y) {
        sel.m_Scroller.m_TouchArea.m_TouchID = 1;
        sel.m_Scroller.m_TouchArea.m_Value = Qo::Point2_float{0.0f, y};
    }
    // Lifts the finger but leaves its last movement behind, which the next Process turns into the
    // glide's speed.
    void lift(float deltaY) {
        sel.m_Scroller.m_TouchArea.m_TouchID = GUI::TouchId_None;
        sel.m_Scroller.m_TouchArea.m_Delta = Qo::Point2_float{0.0f, deltaY};
    }

    Qo::SharedPointer<cGUIQOMovie> movie;
    cGUIQOMovieNodeOwner area;
    cAbstractSelector sel;
};

TEST_F(AbstractSelector, ADragContinuesFromWhereTheListStandsAndItsReleaseGlides) {
    EXPECT_EQ(sel.m_Scroller.m_ItemHeight, 1.0f);
    sel.SetSelection(6);
    sel.SetAnimPosition(0.25f);
    // The first frame of a drag only takes hold: the list stays at 6.25 and m_Changed stays false,
    // wherever the finger lands.
    finger(0.1f);
    sel.Process(kDt);
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Dragging);
    EXPECT_EQ(sel.m_Selection, 6);
    EXPECT_FLOAT_EQ(sel.m_AnimPosition, 0.25f);
    EXPECT_FALSE(sel.m_Changed);
    EXPECT_FALSE(sel.IsButtonScrollAllowed());
    // (0.35 - 0.1) x 4 = 1 item, so 6.25 becomes 7.25: the selection goes up and the fraction
    // stays.
    finger(0.35f); // up by one item
    sel.Process(kDt);
    EXPECT_EQ(sel.m_Selection, 7);
    EXPECT_NEAR(sel.m_AnimPosition, 0.25f, 1e-5);
    EXPECT_TRUE(sel.m_Changed);
    lift(0.05f);
    sel.Process(kDt);
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Animating);
    EXPECT_FLOAT_EQ(sel.m_Selector.m_Speed, sel.m_Scroller.GetYScrollSpeed());
    // 33 x 4 items x 0.05 = 6.6 items a second.
    EXPECT_FLOAT_EQ(sel.m_Selector.m_Speed, 33.0f * 4.0f * 0.05f);
    // The movement is used up by the release, so it can't start a second glide.
    EXPECT_EQ(sel.m_Scroller.m_LastDeltaY, 0.0f);
    int frames = 0;
    while (sel.m_Mode != cAbstractSelector::Mode_Idle && frames++ < 1000)
        sel.Process(kDt);
    EXPECT_GT(sel.m_Selection, 7);
    EXPECT_TRUE(sel.IsButtonScrollAllowed());
    // Processing ends one call after the mode has become idle, not together with it.
    sel.Process(kDt);
    EXPECT_FALSE(sel.IsProcessing());
}

TEST_F(AbstractSelector, ButtonScrollsNeedAFingerOverTheListAndAddUp) {
    sel.ScrollToNext();
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Idle) << "no finger over the list";
    sel.OnTouchEnter(1);
    finger(0.1f);
    sel.Process(kDt);
    sel.ScrollToNext();
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Dragging) << "a drag runs";
    // Ends the drag without lifting the finger. No Process follows, so the finger still on the pad
    // doesn't start a new one.
    sel.m_Scroller.Reset();
    sel.Stop(false);
    sel.ScrollToNext();
    // 30 x the impulse of 0.3 = 9. A further scroll adds to the speed instead of replacing it, and
    // one the other way takes 9 off.
    EXPECT_FLOAT_EQ(sel.m_Selector.m_Speed, 9.0f);
    sel.ScrollToNext();
    EXPECT_FLOAT_EQ(sel.m_Selector.m_Speed, 18.0f);
    sel.ScrollToPrev();
    EXPECT_FLOAT_EQ(sel.m_Selector.m_Speed, 9.0f);
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Animating);
    // With the finger gone from the list, a button scroll is refused again even though nothing is
    // running.
    sel.OnTouchLeave(1);
    sel.ForceStop();
    sel.ScrollToPrev();
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Idle);
    EXPECT_FALSE(sel.m_Changed);
}

TEST_F(AbstractSelector, ACapturedKindEightGestureIsConsumedAndPushesTheList) {
    // The scroller follows touch 3, so the gesture with id 4 must pass by unconsumed and without
    // effect.
    sel.m_Scroller.m_TouchArea.m_TrackedTouch = 3;
    GUI::sGestureData other;
    other.id = 4;
    other.kind = 8;
    other.dy = 0.5f;
    sel.OnGesture(other);
    EXPECT_EQ(other.flags & GUI::GestureFlag_Consumed, 0u);
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Idle);
    // A copy that differs in its id alone, so the id is what makes the difference between the two
    // outcomes.
    GUI::sGestureData g = other;
    g.id = 3;
    sel.OnGesture(g);
    EXPECT_NE(g.flags & GUI::GestureFlag_Consumed, 0u);
    EXPECT_EQ(sel.m_Mode, cAbstractSelector::Mode_Animating);
    // -30 x 0.3 x 0.5 = -4.5: a positive dy pushes the list towards lower items.
    EXPECT_FLOAT_EQ(sel.m_Selector.m_Speed, -30.0f * 0.3f * 0.5f);
}

TEST_F(AbstractSelector, ButtonScrollingIsAllowedOnlyWhenIdle) {
    // The modes are given as plain numbers: 1 and 2 refuse a button scroll, 0 and 3 allow it.
    const struct {
        int mode;
        bool allowed;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        sel.m_Mode = c.mode;
        EXPECT_EQ(sel.IsButtonScrollAllowed(), c.allowed) << c.mode;
    }
}

TEST_F(AbstractSelector, SetRangeLowersTheSelectionAndTheScrollerRange) {
    sel.SetSelection(15);
    // The new range has to reach three places: the selection is lowered from 15 to 9, and the
    // scroller and the inner selector both take 9. The list is vertical, so the scroller's x range
    // stays at 1.
    sel.SetRange(9);
    EXPECT_EQ(sel.m_Selection, 9);
    EXPECT_EQ(sel.m_Scroller.m_RangeY, 9);
    EXPECT_EQ(sel.m_Scroller.m_RangeX, 1);
    EXPECT_EQ(sel.m_Selector.m_Range, 9);
}

} // namespace
