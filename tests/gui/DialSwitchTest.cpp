// Dial and linear switches: activation, the window of visible option instances, drags, the
// settle after a release, button steps, gestures and the bounds of the linear switch.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUITouchButton.h"

#include "gui/support/MovieFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Records what the base asks of its concrete class; options of the given sizes laid end to
// end from 0.
template <class Base> class tRecordingSwitch : public Base {
public:
    tRecordingSwitch(const Qo::SharedPointer<cGUIQOMovie>& movie, std::vector<float> sizes)
        : Base(nullptr, movie, Qo::PureString("Root.Dial"), 7), m_Sizes(std::move(sizes)) {}

    // Runs again at a later activation, so the length is summed from zero. The sum is the period
    // after which a dial repeats: five options of size 1 give 5.
    void InitOptions() override {
        this->m_TotalLength = 0;
        for (float s : m_Sizes)
            this->m_TotalLength += s;
        this->m_ButtonSwitchSpeed = 15.0f;
        this->m_Scroller.m_MaxSpeed = 15.0f;
        this->m_Scroller.m_Acceleration = 50.0f;
        this->m_Scroller.m_Deceleration = 50.0f;
        ++m_Inits;
    }
    void DeactivateVisibleOptions(bool final) override {
        m_Log.push_back(final ? "release all" : "hide all");
    }
    // The argument is an index into the visible instances, but the log names the option, so the
    // instance must still be in the list when this is called.
    void DeactivateVisibleOption(int visibleIndex) override {
        m_Log.push_back("hide " + std::to_string(this->m_VisibleOptions[visibleIndex].m_OptionIndex));
    }
    // The offset moves an option into another period: option 0 has its centre at 0.5 and with an
    // offset of 5 stands at 5.5.
    void SetupVisibleOption(cDialSwitchBaseComponent::sVisibleOption& option, float offset) override {
        const Qo::Point2_float info = GetOptionInfo(option.m_OptionIndex);
        option.m_Size = info.y;
        option.m_Position = info.x + offset;
        m_Log.push_back("show " + std::to_string(option.m_OptionIndex));
    }
    // One entry is added per visible instance and frame, so the latest frame is found at the end
    // of m_Offsets.
    void UpdateVisibleOption(const cDialSwitchBaseComponent::sVisibleOption&, float offset, float) override {
        m_Offsets.push_back(offset);
    }
    int GetOptionNum() const override { return int(m_Sizes.size()); }
    // Returns the centre in x and the size in y. For option 2 of unit sizes that is 2 + 0.5 = 2.5
    // and 1. The index is not checked, so it must be below GetOptionNum().
    Qo::Point2_float GetOptionInfo(int index) const override {
        float start = 0;
        for (int i = 0; i < index; ++i)
            start += m_Sizes[size_t(i)];
        return Qo::Point2_float{start + m_Sizes[size_t(index)] * 0.5f, m_Sizes[size_t(index)]};
    }
    void OnScrollStarted() override { m_Log.push_back("started"); }
    void OnScrollFinished() override { m_Log.push_back("finished"); }

    // The option indexes and centres of the visible instances.
    std::vector<std::pair<int, float>> Visible() const {
        std::vector<std::pair<int, float>> out;
        for (int i = 0; i < this->m_VisibleOptions.getCount(); ++i)
            out.push_back({this->m_VisibleOptions[i].m_OptionIndex, this->m_VisibleOptions[i].m_Position});
        return out;
    }
    // Jumps without scrolling. The base then brings the position into range and updates the
    // visible instances, which a bare write to m_Position would not do.
    void Place(float position) {
        this->m_Position = position;
        this->OnDialPositionChanged();
    }
    // A finger on the dial: tracked, moved or not, at a value (area sizes from its start).
    void Finger(bool moved, float value, float delta = 0.0f) {
        // Writes the tracked touch straight into the node, with no event. Values are fractions of
        // the area length: on the window of 3, a value of 0.1 is a distance of 0.3.
        this->m_TouchNode.m_TrackedTouch = 1;
        this->m_TouchNode.m_TouchID = 1;
        this->m_TouchNode.m_Moved = moved;
        this->m_TouchNode.m_Value = axisPoint(value);
        this->m_TouchNode.m_Delta = axisPoint(delta);
    }
    // The dial notices the missing finger at its next Update, not here.
    void Lift() { this->m_TouchNode.InvalidateTouch(); }
    // Frames until the dial is idle again; the count, or -1.
    int Settle(int limit = 600) {
        // At least one frame is run, so an idle dial returns 1 and a successful result is above 0.
        // The default limit of 600 frames is ten seconds.
        for (int i = 1; i <= limit; ++i) {
            this->Update(1.0f / 60.0f);
            if (this->m_State == cDialSwitchBaseComponent::State_Idle)
                return i;
        }
        return -1;
    }

    std::vector<float> m_Sizes;
    // Also holds the calls made by Activate and Place, so tests clear it before the step they
    // examine.
    std::vector<std::string> m_Log;
    std::vector<float> m_Offsets;
    int m_Inits = 0;

private:
    // Puts the value on the dial's own axis, so that Finger serves horizontal and vertical dials
    // alike.
    Qo::Point2_float axisPoint(float v) const {
        return this->m_Axis == cDialSwitchBaseComponent::Axis_Horizontal ? Qo::Point2_float{v, 0}
                                                                         : Qo::Point2_float{0, v};
    }
};

using TestDial = tRecordingSwitch<cDialSwitchBaseComponent>;

// Adds the bounds that a linear switch needs. They are fixed for five options of size 1, so a test
// with other sizes would have to set its own.
class TestLinear : public tRecordingSwitch<cLinearSwitchBaseComponent> {
public:
    using tRecordingSwitch::tRecordingSwitch;
    void InitOptions() override {
        tRecordingSwitch::InitOptions();
        // Targets stop at the centres of the first and last options, 0.5 and 4.5, while positions
        // may run to the outer edges, 0 and 5. A drag can thus go half an option past the last
        // target.
        m_MinTarget = 0.5f;
        m_MaxTarget = 4.5f;
        m_MinPosition = 0.0f;
        m_MaxPosition = 5.0f;
        m_MinOptionIndex = 0;
        m_MaxOptionIndex = 4;
    }
};

// A movie whose "Root.Dial" node has an "Area" child over a 3 x 3 rectangle: the window is 3
// long on either axis.
class DialSwitch : public MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription model;
        model.root.children = {guiRectangle("Win", 3, 3)};
        write("dial.qom", buildGuiModel(model));
        write("dial.cfg",
              std::string("Root = { Class = cGUIQOModelNode\n File = dial.qom\n"
                          "  Dial = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Win } } }\n"));
        movie = load("dial.cfg");
        movie->Show();
    }
    void TearDown() override {
        movie->Hide();
        // Gives up this fixture's reference to the movie before the base fixture is torn down.
        movie = Qo::SharedPointer<cGUIQOMovie>();
        MovieFixture::TearDown();
    }

    // Five options of size 1 (centres 0.5 to 4.5, period 5), horizontal, activated.
    template <class D = TestDial>
    std::unique_ptr<D> make(std::vector<float> sizes = {1, 1, 1, 1, 1},
                            int axis = cDialSwitchBaseComponent::Axis_Horizontal) {
        auto dial = std::make_unique<D>(movie, std::move(sizes));
        // The axis is set before PostInitialize and Activate, so that both already work with the
        // requested one.
        dial->m_Axis = axis;
        dial->PostInitialize();
        dial->Activate();
        return dial;
    }

    Qo::SharedPointer<cGUIQOMovie> movie;
};

using Visible = std::vector<std::pair<int, float>>;

// At position 0.5 the window of length 3 would be [-1, 2]; it is moved up by one period of 5 so
// that it does not start below zero.
TEST_F(DialSwitch, TheFirstActivationCentresOptionZeroAndLaterOnesKeepThePosition) {
    auto dial = make();
    EXPECT_EQ(dial->m_AreaLength, 3.0f);
    EXPECT_EQ(dial->m_Position, 0.5f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_Idle);
    // The window [4, 7] shows the last option and the first two of the next period.
    EXPECT_EQ(dial->Visible(), (Visible{{4, 4.5f}, {0, 5.5f}, {1, 6.5f}}));
    dial->Place(2.2f);
    dial->Deactivate();
    dial->Deactivated();
    EXPECT_TRUE(dial->m_VisibleOptions.getCount() == 0);
    dial->Activate();
    EXPECT_EQ(dial->m_Inits, 2);
    // The options were initialised a second time, yet the position was not reset to 0.5.
    EXPECT_EQ(dial->m_Position, 2.2f);
    EXPECT_EQ(dial->Visible(), (Visible{{0, 0.5f}, {1, 1.5f}, {2, 2.5f}, {3, 3.5f}}));
}

// The drag starts at 4.5 and moves by 0.4 × 3 = 1.2 to 5.7, which wraps to 0.7. The scroller's
// position and target must drop by the same 5, or the dial would later settle a whole period away.
TEST_F(DialSwitch, DraggingPastTheEndShowsOptionZeroAgainWithEverythingShiftedTogether) {
    auto dial = make();
    dial->Place(4.5f);
    dial->Finger(true, 0.0f);
    dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_TouchSwitch);
    // Set by hand to values near the end, so that the shift by one period can be read from both.
    dial->m_Scroller.m_Pos = 5.2f;
    dial->m_Scroller.m_Target = 5.5f;
    dial->Finger(true, -0.4f, -0.4f); // left by 1.2: content follows, the position rises
    dial->Update(1.0f / 60.0f);
    EXPECT_NEAR(dial->m_Position, 0.7f, 1e-5);
    EXPECT_NEAR(dial->m_Scroller.m_Pos, 0.2f, 1e-5);
    EXPECT_NEAR(dial->m_Scroller.m_Target, 0.5f, 1e-5);
    // Looks through the offsets of the last frame, one per visible instance. Option 0 has its
    // centre at 0.5 and the dial stands at 0.7, so its offset is -0.2.
    bool zeroNearCentre = false;
    for (int i = 0; i < dial->m_VisibleOptions.getCount(); ++i)
        zeroNearCentre |=
            dial->m_VisibleOptions[i].m_OptionIndex == 0 &&
            std::fabs(dial->m_Offsets[dial->m_Offsets.size() - dial->m_VisibleOptions.getCount() + i] +
                      0.2f) < 1e-4;
    EXPECT_TRUE(zeroNearCentre);
}

// Three touch conditions follow one another: a release starts the settling, a finger that has not
// moved stops it without changing the state, and a moved one begins a drag from the held position.
TEST_F(DialSwitch, ARestingFingerFreezesASettlingDialAndMovingItStartsANewDrag) {
    auto dial = make();
    dial->Place(2.5f);
    dial->Finger(true, 0.0f);
    dial->Update(1.0f / 60.0f);
    dial->Finger(true, -0.1f, -0.1f);
    dial->Update(1.0f / 60.0f);
    dial->Lift();
    dial->Update(1.0f / 60.0f);
    // The rest of the test means nothing unless the dial is settling by now.
    ASSERT_EQ(dial->m_State, cDialSwitchBaseComponent::State_SwitchAnim);
    dial->Update(1.0f / 60.0f);
    const float held = dial->m_Position;
    dial->Finger(false, 0.0f);
    for (int i = 0; i < 10; ++i)
        dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_Position, held);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_SwitchAnim);
    dial->Finger(true, 0.1f);
    dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_TouchSwitch);
    EXPECT_EQ(dial->m_TouchStartPosition, held);
    // A value of 0.1 is 0.3 on the window of 3, and a positive movement lowers the position.
    EXPECT_NEAR(dial->m_Position, held - 0.3f, 1e-5);
}

TEST_F(DialSwitch, AFastReleaseSettlesBeyondTheOptionNearestAtRelease) {
    auto dial = make();
    dial->Place(2.5f);
    dial->Finger(true, 0.0f);
    dial->Update(1.0f / 60.0f);
    dial->Finger(true, -0.1f, -0.1f); // 0.3 in one frame: 18 units a second
    dial->Update(1.0f / 60.0f);
    // The measured drag speed, 0.3 × 60, is above the scroller's maximum of 15 and is not cut at
    // this point.
    EXPECT_NEAR(dial->m_Scroller.m_Speed, 18.0f, 1e-3);
    dial->Lift();
    dial->m_Log.clear();
    ASSERT_GT(dial->Settle(), 0);
    EXPECT_GT(dial->m_Position, 3.0f); // option 2 was nearest at 2.8
    // With options of size 1 the centres lie at a whole number plus a half, so this finds the
    // centre of whichever option the dial stopped on.
    const float centre = std::floor(dial->m_Position) + 0.5f;
    EXPECT_NEAR(dial->m_Position, centre, 1e-3);
    EXPECT_EQ(dial->m_Log.back(), "finished");
    EXPECT_FALSE(dial->m_TouchSwitch);
}

// The window reaches 1.5 to either side of the position. The log shows which instances were
// touched, and that those leaving are dealt with before those entering.
TEST_F(DialSwitch, OnlyInstancesEnteringOrLeavingTheWindowAreSetUpOrDeactivated) {
    auto dial = make();
    dial->Place(2.0f); // window [0.5, 3.5]: options 0 to 3
    EXPECT_EQ(dial->Visible(), (Visible{{0, 0.5f}, {1, 1.5f}, {2, 2.5f}, {3, 3.5f}}));
    dial->m_Log.clear();
    dial->Place(2.3f); // [0.8, 3.8]: nothing enters or leaves
    EXPECT_TRUE(dial->m_Log.empty());
    dial->Place(2.6f); // [1.1, 4.1]: option 0 leaves, option 4 enters
    EXPECT_EQ(dial->m_Log, (std::vector<std::string>{"hide 0", "show 4"}));
    dial->m_Log.clear();
    dial->Place(3.6f); // [2.1, 5.1]: option 1 leaves, option 0 of the next period enters
    EXPECT_EQ(dial->m_Log, (std::vector<std::string>{"hide 1", "show 0"}));
    EXPECT_EQ(dial->Visible(), (Visible{{2, 2.5f}, {3, 3.5f}, {4, 4.5f}, {0, 5.5f}}));
    dial->m_Log.clear();
    dial->Place(2.0f); // back the other way
    // Option 0 appears twice because its instances at 5.5 and 0.5 are different ones: the first is
    // hidden and the second is set up anew.
    EXPECT_EQ(dial->m_Log, (std::vector<std::string>{"hide 4", "hide 0", "show 0", "show 1"}));
    EXPECT_EQ(dial->Visible(), (Visible{{0, 0.5f}, {1, 1.5f}, {2, 2.5f}, {3, 3.5f}}));
}

TEST_F(DialSwitch, AWindowWiderThanThePeriodRepeatsOptions) {
    auto dial = make({1, 1});
    dial->Place(1.5f); // window [0, 3] over a period of 2
    // The last instance covers 3 to 4 and meets the window only at its edge; that is enough to be
    // shown.
    EXPECT_EQ(dial->Visible(), (Visible{{0, 0.5f}, {1, 1.5f}, {0, 2.5f}, {1, 3.5f}}));
}

TEST_F(DialSwitch, FindNearestTargetKeepsTheEarlierOfTiesAndNothingBeyondAThousand) {
    auto dial = make({1, 1, 1, 1, 1});
    dial->Place(2.0f); // options 0..3 visible; 1.5 and 2.5 tie
    float t = 2.0f;
    // The result is the option's index, while its centre is written back into t.
    EXPECT_EQ(dial->FindNearestTarget(t), 1);
    EXPECT_EQ(t, 1.5f);
    // Written without Place, so the visible instances stay around 2 and are nearly 5000 away.
    dial->m_Position = 5000.0f; // not wrapped: nothing within 1000
    t = 7.0f;
    EXPECT_EQ(dial->FindNearestTarget(t), -1);
    // Without a result the argument keeps its value, so callers have to test for -1 before they
    // use it.
    EXPECT_EQ(t, 7.0f);
    dial->m_VisibleOptions.removeAll();
    EXPECT_EQ(dial->FindNearestTarget(t), -1);
}

// The first Next only sets the dial moving, with the option under it still as target. The second
// one picks the following option and fixes it, but is taken only while the dial is still close to
// where it started.
TEST_F(DialSwitch, NextStartsAButtonSwitchAndASecondOneIsTakenOnlyWithinTheStepThreshold) {
    auto dial = make();
    dial->Place(2.5f);
    dial->Next();
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_ButtonSwitch);
    EXPECT_EQ(dial->m_TargetOption, 2);
    EXPECT_EQ(dial->m_Scroller.m_Speed, 15.0f);
    // At 15 units a second one frame covers 0.25, which is already too far for another step.
    dial->Update(1.0f / 60.0f);
    dial->Next(); // moving: dropped
    EXPECT_FALSE(dial->m_TargetFixed);
    EXPECT_EQ(dial->m_TargetOption, 2);

    auto second = make();
    second->Place(2.5f);
    second->Next();
    second->Next();
    EXPECT_TRUE(second->m_TargetFixed);
    EXPECT_EQ(second->m_TargetOption, 3);
    EXPECT_EQ(second->m_Scroller.m_Target, 3.5f);
    ASSERT_GT(second->Settle(), 0);
    EXPECT_NEAR(second->m_Position, 3.5f, 1e-3);
}

// The target is -0.5, not 4.5, so the dial turns back by one option and not forward by four. On
// arrival -0.5 + 5 wraps to 4.5.
TEST_F(DialSwitch, PrevAtOptionZeroTurnsBackToTheLastOptionOnePeriodBack) {
    auto dial = make();
    dial->Prev();
    EXPECT_EQ(dial->m_Scroller.m_Speed, -15.0f);
    dial->Prev();
    EXPECT_EQ(dial->m_TargetOption, 4);
    EXPECT_EQ(dial->m_Scroller.m_Target, -0.5f);
    ASSERT_GT(dial->Settle(), 0);
    EXPECT_NEAR(dial->m_Position, 4.5f, 1e-3);
}

// The drag of -0.2 would have moved the dial by 0.6. The finger stays down while Next is called,
// so the lock also keeps it from disturbing the steps.
TEST_F(DialSwitch, ALockedDialIgnoresDragsButSettlesAndSteps) {
    auto dial = make();
    dial->m_Locked = true;
    dial->Place(2.5f);
    dial->Finger(true, -0.2f);
    dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_Idle);
    EXPECT_EQ(dial->m_Position, 2.5f);
    dial->Next();
    dial->Next();
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_ButtonSwitch);
    ASSERT_GT(dial->Settle(), 0);
    EXPECT_NEAR(dial->m_Position, 3.5f, 1e-3);
}

TEST_F(DialSwitch, AVerticalSnapGestureStartsAButtonSwitch) {
    auto dial = make({1, 1, 1, 1, 1}, cDialSwitchBaseComponent::Axis_Vertical);
    dial->Place(1.5f);
    // The gesture below carries the same id as this tracked touch.
    dial->m_TouchNode.m_TrackedTouch = 3;
    GUI::sGestureData g;
    g.id = 3;
    g.kind = 8;
    g.dy = 0.1f;
    dial->OnGesture(g);
    EXPECT_NE(g.flags & GUI::GestureFlag_Consumed, 0u);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_ButtonSwitch);
    EXPECT_EQ(dial->m_TargetOption, 1);
    // The speed comes from the gesture here: 3 for a dy of 0.1, where Next would give 15.
    EXPECT_NEAR(dial->m_Scroller.m_Speed, 3.0f, 1e-6);

    auto flat = make(); // horizontal: no snap
    flat->m_TouchNode.m_TrackedTouch = 3;
    GUI::sGestureData h = GUI::sGestureData();
    h.id = 3;
    h.kind = 8;
    flat->OnGesture(h);
    EXPECT_EQ(h.flags & GUI::GestureFlag_Consumed, 0u);
    EXPECT_EQ(flat->m_State, cDialSwitchBaseComponent::State_Idle);
}

// Positions are wrapped by whole periods, so -12.25 + 15 gives 2.75. A NaN cannot be wrapped and
// falls back to 0.5, the centre of option 0.
TEST_F(DialSwitch, PositionsOnAnyFloatEndInRange) {
    auto dial = make();
    dial->m_Scroller.m_Pos = 1e30f;
    dial->m_Scroller.m_Target = 1e30f;
    dial->Place(1e30f);
    EXPECT_GE(dial->m_Position, 0.0f);
    EXPECT_LE(dial->m_Position, 5.0f);
    EXPECT_GT(dial->m_VisibleOptions.getCount(), 0);
    dial->Place(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(dial->m_Position, 0.5f);
    dial->Place(-12.25f); // three periods below
    EXPECT_NEAR(dial->m_Position, 2.75f, 1e-5);
    // A frame without time keeps the drag speed.
    dial->m_Scroller.m_Speed = 4.0f;
    dial->Finger(true, 0, 0.5f);
    // Speed is distance over time, so a frame of length zero has none to offer in spite of the
    // delta of 0.5.
    dial->UpdateScrollerSpeedFromTouch(0.0f);
    EXPECT_EQ(dial->m_Scroller.m_Speed, 4.0f);
}

// The total length is 0, so there is no period to wrap by, and GetOptionInfo has no valid index to
// be asked for. Activation, steps and updates all have to cope with that.
TEST_F(DialSwitch, WithoutOptionsNoWindowIsBuilt) {
    auto dial = make(std::vector<float>{});
    EXPECT_EQ(dial->m_VisibleOptions.getCount(), 0);
    dial->Next();
    dial->Next();
    dial->Settle();
    EXPECT_EQ(dial->m_VisibleOptions.getCount(), 0);
}

struct ClickCounter {
    int clicks = 0;
    void OnClicked(int) { ++clicks; }
};

// One touch is followed by the dial and by a button on the same node. Until it moves, the button
// may click and the dial stays idle; once it has moved along the dial's axis, the dial takes it.
TEST_F(DialSwitch, ATouchPassesThroughTheDialUntilItIsAMovedDrag) {
    auto dial = make();
    ClickCounter counter;
    tSimpleGUITouchButtonTarget<ClickCounter> target(&counter);
    // Uses the dial's own node, so that a single ray hits both.
    cGUITouchButton button(movie, movie->GetNode(Qo::PureString("Root.Dial")), 5, false);
    button.SetTarget(&target);
    button.Activate();
    GUI::cGUITouchHandler list;
    dial->AddTo(&list);
    list.AddEventHandler(&button);

    GUI::sTouchEventData down;
    down.id = 1;
    down.type = GUI::TouchType_Down;
    down.flags = GUI::TouchFlag_Ray;
    down.rayOrigin = Qo::Point3_float{0, 0, 3};
    down.rayDirection = Qo::Vector3_float{0, 0, -4};
    EXPECT_TRUE(list.OnTouch(down));
    EXPECT_EQ(dial->m_TouchNode.m_TrackedTouch, 1); // the dial follows it without taking it
    EXPECT_EQ(button.m_TrackedTouch, 1);
    GUI::sGestureData start;
    start.id = 1;
    start.kind = GUI::Gesture_Start;
    start.flags = GUI::GestureFlag_Ray;
    start.rayOrigin = down.rayOrigin;
    start.rayDirection = down.rayDirection;
    list.OnGesture(start);
    EXPECT_EQ(counter.clicks, 1); // the option's button clicks
    // The click does not end the touch for the dial, which must go on following it in case it
    // becomes a drag.
    EXPECT_TRUE(dial->m_TouchNode.IsProcessing());
    dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_Idle);

    GUI::sGestureData move = start;
    move.kind = GUI::Gesture_Horizontal; // a horizontal dial takes horizontal movement
    // The ray moves from x = 0 to -0.3, a tenth of the window of 3, so the position rises from 0.5
    // to 0.8.
    move.rayOrigin = Qo::Point3_float{-0.3f, 0, 3};
    list.OnGesture(move);
    ASSERT_TRUE(dial->m_TouchNode.m_Moved);
    GUI::sTouchEventData moved = down;
    moved.type = GUI::TouchType_Move;
    moved.rayOrigin = move.rayOrigin;
    EXPECT_TRUE(dial->m_TouchNode.OnTouchEvent(moved)); // a moved drag is the dial's
    dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_TouchSwitch);
    EXPECT_NEAR(dial->m_Position, 0.8f, 1e-4); // dragged left by a tenth of the window
    // Ends the button's activation while its movie and target still exist.
    button.Deactivate();
}

// ---- the linear switch ------------------------------------------------------------------------

TEST_F(DialSwitch, LinearStepsStopAtTheLastOption) {
    auto sw = make<TestLinear>();
    sw->Place(4.5f);
    sw->Next();
    EXPECT_EQ(sw->m_TargetOption, 4);
    // Seven steps on from option 4 would be far outside, so the target is held at the highest
    // option index, where a dial would have started again from option 0.
    sw->StepButtonSwitch(7);
    EXPECT_EQ(sw->m_TargetOption, 4);
    EXPECT_EQ(sw->m_Scroller.m_Target, 4.5f);
    EXPECT_TRUE(sw->m_TargetFixed);
}

// From 4.9 a speed of 30 covers about 0.5 in one frame and would pass 5. The switch stops at that
// bound and loses its speed, although its fixed target lies behind it at 2.5.
TEST_F(DialSwitch, LinearFlingsPastAnEndStopThereAndDragsClamp) {
    auto sw = make<TestLinear>();
    sw->m_State = cDialSwitchBaseComponent::State_SwitchAnim;
    sw->m_TargetFixed = true;
    sw->m_Scroller.m_Pos = 4.9f;
    sw->m_Scroller.m_Target = 2.5f;
    sw->m_Scroller.m_Speed = 30.0f;
    sw->UpdateSwitchAnim(1.0f / 60.0f);
    EXPECT_EQ(sw->m_Scroller.m_Pos, 5.0f);
    EXPECT_EQ(sw->m_Scroller.m_Speed, 0.0f);
    EXPECT_EQ(sw->m_Position, 5.0f);

    // Leaves the fling set up by hand, so that the finger below starts an ordinary drag.
    sw->m_State = cDialSwitchBaseComponent::State_Idle;
    sw->Place(4.5f);
    // A value of -2 asks for 4.5 + 6 = 10.5 and is held at 5; the later value of 2 asks for -1.5
    // and is held at 0.
    sw->Finger(true, -2.0f);
    sw->Update(1.0f / 60.0f);
    EXPECT_EQ(sw->m_Position, 5.0f);
    sw->Finger(true, 2.0f);
    sw->Update(1.0f / 60.0f);
    EXPECT_EQ(sw->m_Position, 0.0f);
    sw->Lift();
    sw->Update(1.0f / 60.0f);
    EXPECT_EQ(sw->m_Scroller.m_Target, 0.5f); // the target bound
}

// At rest 0.0005 away, the switch counts as arrived. It takes over the target itself, so the
// remainder does not stay in the position; hence the exact comparison with 2.5.
TEST_F(DialSwitch, LinearArrivalLandsExactlyOnTheTarget) {
    auto sw = make<TestLinear>();
    sw->m_State = cDialSwitchBaseComponent::State_ButtonSwitch;
    sw->m_TargetFixed = true;
    sw->m_Scroller.m_Pos = 2.5005f;
    sw->m_Scroller.m_Target = 2.5f;
    sw->m_Scroller.m_Speed = 0.0f;
    sw->Update(1.0f / 60.0f);
    EXPECT_EQ(sw->m_State, cDialSwitchBaseComponent::State_Idle);
    EXPECT_EQ(sw->m_Position, 2.5f);
}

} // namespace
