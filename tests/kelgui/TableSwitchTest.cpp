// The table switch on its rig: fillers from the area's length, which tables get options, the
// owner's options, the preselection and the dial's limits; pad codes by axis and orientation; no
// table options; fillers and taps; focus events; the model-placed variant's window and animation
// time and the carousel's drag.

#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Components/TableSwitchComponent.h"

#include "kelgui/support/TableSwitchRig.h"

#include <gtest/gtest.h>

namespace {

using namespace qotest;

// Nothing is added to the rig here; the derived name only sets the suite name for the tests below.
class TableSwitch : public TableSwitchRig {};

// The area of the rig is 5 long, so a pitch of 0.5 gives ten pitches. Half of that count is
// rounded with ties going to the even number, then one is added. The 2.5 and 0.5 ties tell this
// from rounding half up, which would give 4 and 2 fillers instead of 3 and 1. The added one means
// that even the widest pitch keeps a filler.
TEST_F(TableSwitch, FillersAreHalfTheAreaInPitchesRoundedToEvenPlusOne) {
    make();
    struct Case {
        float pitch;
        int fillers;
    } cases[] = {
        {0.5f, 6},   // ten pitches: 5 + 1
        {1.0f, 3},   // 2.5 rounds to 2
        {5.0f, 1},   // 0.5 rounds to 0
        {0.625f, 5}, // 4 + 1
        {2.5f, 2},   // 1 + 1
        {2.0f, 2},   // 1.25 rounds to 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(sw->GetFillerNum(c.pitch), c.fillers) << "pitch " << c.pitch;
}

// Each table from 2 to 5, and 7, breaks one condition: hidden, a group, coming soon, not
// startable, a variant of another entry. Filter_Visible lets only table 5 back in, while
// Filter_None drops the tables but still leaves what the owner's callback adds.
TEST_F(TableSwitch, OnlyVisibleStartableTablesOfTheirOwnGetOptionsAfterTheOwnersOnes) {
    table(1);
    table(2)->visible = false;
    table(3)->preview->IsGroup = true;
    table(4)->type = cTableInfoBase::kComingSoon;
    table(5, false); // offered, not startable
    // Table 6 stays in the list although another entry points to it; it is the entry with a
    // baseEntry, table 7, that drops out.
    cTableInfoBase* base = table(6);
    table(7)->baseEntry = base; // a skin variant
    table(8);
    struct Case {
        int filter;
        bool owner;
        std::vector<int> tables;
    } cases[] = {
        {cTableSwitchComponent::Filter_Startable, false, {1, 6, 8}},
        {cTableSwitchComponent::Filter_Visible, false, {1, 5, 6, 8}},
        {cTableSwitchComponent::Filter_Startable, true, {900, 901, 1, 6, 8}},
        {cTableSwitchComponent::Filter_None, true, {900, 901}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " owner " << c.owner);
        make([&](cTableSwitchComponent& s) {
            s.m_TableFilter = uint8_t(c.filter);
            // The callback appends to the list before the tables are added, which is why 900 and
            // 901 come ahead of table 1 in the expected order.
            if (c.owner)
                s.m_OptionCallback = [](void*, Qo::DynamicArray<cTableSwitchComponent::sOption>& options) {
                    options.add().m_TableID = 900;
                    options.add().m_TableID = 901;
                };
        });
        // Fillers carry the id -1. At this pitch of 1 there are three on each side, from 2.5
        // rounded to 2, plus one.
        std::vector<int> expected = {-1, -1, -1};
        expected.insert(expected.end(), c.tables.begin(), c.tables.end());
        expected.insert(expected.end(), {-1, -1, -1});
        EXPECT_EQ(optionIds(), expected);
        // The count covers the owner's options as well as the tables but no fillers: with
        // startable tables and an owner it is 5 of 11 options.
        EXPECT_EQ(int(sw->m_TableOptionCount), int(c.tables.size()));
        // Every option, filler or not, takes one pitch of 1, so the length equals the number of
        // options: 3 + 3 + 3 = 9 in the first case.
        EXPECT_FLOAT_EQ(sw->m_TotalLength, float(expected.size()));
    }
}

TEST_F(TableSwitch, APreselectedTableIsSelectedAnUnknownOneSelectsTheFirstTableOption) {
    table(1);
    table(2);
    table(3);
    make([](cTableSwitchComponent& s) { s.m_PreselectedID = 2; });
    // Three leading fillers take the indices 0 to 2, so tables 1, 2 and 3 sit at 3, 4 and 5. An
    // option's position is its centre, hence 4.5 for index 4.
    EXPECT_EQ(sw->m_SelectedIndex, 4);
    EXPECT_EQ(sw->GetSelectedTable(), 2);
    EXPECT_FLOAT_EQ(sw->m_Position, 4.5f);
    EXPECT_FLOAT_EQ(sw->m_MinPosition, 3.5f - 0.5f) << "first table option less half a pitch";
    EXPECT_FLOAT_EQ(sw->m_MaxPosition, 5.5f + 0.5f) << "last table option plus half a pitch";
    // Each entry starts with the event code: 4 for a changed selection, 1 and 2 for focus gained
    // and lost in the tests below. Reading the list also empties it.
    EXPECT_EQ(events(), std::vector<std::string>{"4,6"}) << "the selection is announced once";

    make([](cTableSwitchComponent& s) { s.m_PreselectedID = 77; });
    EXPECT_EQ(sw->m_SelectedIndex, 3);
    EXPECT_EQ(sw->GetSelectedTable(), 1);

    // The id asked for through the interface does not win over a selection that already exists:
    // the refresh looks up table 1 again and table 3 is not taken.
    sw->m_SwitchInterface.SetSelectedTable(3);
    sw->m_SwitchInterface.RefreshList();
    EXPECT_EQ(sw->GetSelectedTable(), 1) << "a rebuild keeps the selected table";
}

TEST_F(TableSwitch, PadCodesFollowTheAxisAndAPortraitTurnsAHorizontalSwitch) {
    table(1);
    table(2);
    make();
    // On the horizontal axis, 5 steps forward and 6 back, while 7 and 4 belong to the other axis
    // and are left unconsumed for someone else to handle.
    EXPECT_FALSE(press(7));
    EXPECT_FALSE(press(4));
    EXPECT_FALSE(press(5, 2)) << "a held button";
    EXPECT_TRUE(press(5));
    EXPECT_EQ(sw->m_State, cDialSwitchBaseComponent::State_ButtonSwitch);
    // The step is animated, so the selection is read only after the dial has come to rest.
    settle();
    EXPECT_EQ(sw->GetSelectedTable(), 2);
    EXPECT_TRUE(press(6));
    settle();
    EXPECT_EQ(sw->GetSelectedTable(), 1);

    // The orientation is looked at when a movie is set, so changing the global alone would leave
    // the axis as it was.
    GUI::gGUI.m_Orientation = 1;
    sw->SetMovie(screen("S")->m_Movie);
    EXPECT_EQ(sw->m_Axis, cDialSwitchBaseComponent::Axis_Vertical);
    EXPECT_FALSE(press(5));
    EXPECT_TRUE(press(7));
    settle();

    sw->SetAutoChangeFilter(false);
    sw->SetMovie(screen("S")->m_Movie);
    EXPECT_EQ(sw->m_Axis, cDialSwitchBaseComponent::Axis_Vertical) << "without the flag the axis stays";
}

// With no filter and no owner's callback the list holds fillers only. Steps must then leave the
// state idle, and input stays unconsumed so that it can go on to others.
TEST_F(TableSwitch, WithoutTableOptionsNothingMoves) {
    table(1);
    make([](cTableSwitchComponent& s) { s.m_TableFilter = cTableSwitchComponent::Filter_None; });
    EXPECT_EQ(sw->m_TableOptionCount, 0);
    EXPECT_EQ(sw->GetSelectedTable(), -1) << "the dial stays on a filler";
    EXPECT_FALSE(press(5));
    sw->Next();
    sw->Prev();
    EXPECT_EQ(sw->m_State, cDialSwitchBaseComponent::State_Idle);
    GUI::sGestureData tap = tapOn(2);
    sw->OnGesture(tap);
    EXPECT_EQ(tap.flags & GUI::GestureFlag_Consumed, 0);
}

TEST_F(TableSwitch, AFillerKeepsTheSelectionTapsSelectOnceAndScroll) {
    table(1);
    table(2);
    table(3);
    make([](cTableSwitchComponent& s) { s.m_FocusClips = true; });
    // Drops the announcement of the first selection, so that the later checks see only what the
    // dial and the taps cause.
    events();
    // The dial is placed by hand and the change reported directly, without an animation. Going
    // onto a filler and back to table 1 is not a change of selection, so neither move may send an
    // event.
    sw->m_Position = sw->m_Options[2].m_Position; // a leading filler
    sw->OnDialPositionChanged();
    EXPECT_EQ(sw->GetSelectedTable(), 1);
    sw->m_Position = sw->m_Options[3].m_Position;
    sw->OnDialPositionChanged();
    EXPECT_TRUE(events().empty());

    GUI::sGestureData same = tapOn(3);
    sw->OnGesture(same);
    EXPECT_NE(same.flags & GUI::GestureFlag_Consumed, 0);
    EXPECT_EQ(events(), std::vector<std::string>{"1,6"})
        << "the selected icon: the focus, no selection event";
    EXPECT_EQ(sw->m_State, cDialSwitchBaseComponent::State_Idle);

    // Forgets the sounds so far, so that the check at the end counts those of the second tap
    // alone.
    sounds.plays.clear();
    GUI::sGestureData other = tapOn(5);
    sw->OnGesture(other);
    EXPECT_NE(other.flags & GUI::GestureFlag_Consumed, 0);
    // The selection jumps to the tapped table at once, while the dial still has to travel from 3.5
    // to 5.5. On its way it crosses table 2 at 4.5, which must not become the selection.
    EXPECT_EQ(sw->GetSelectedTable(), 3);
    EXPECT_EQ(sw->m_State, cDialSwitchBaseComponent::State_SwitchAnim);
    settle();
    EXPECT_FLOAT_EQ(sw->m_Position, sw->m_Options[5].m_Position);
    const std::vector<std::string> seen = events();
    EXPECT_EQ(count(seen, "4,6"), 1) << "passing table 2 announces nothing";
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_Navigation});
}

// Repeated calls are absorbed, so a listener can pair each gain with one loss. Losing the focus
// plays the focus-off clip on the selected icon but does not end navigation.
TEST_F(TableSwitch, FocusIsAnnouncedOnceEachWay) {
    table(1);
    make([](cTableSwitchComponent& s) { s.m_FocusClips = true; });
    events();
    sw->OnFocused();
    sw->OnFocused();
    sw->OnFocusLost();
    sw->OnFocusLost();
    EXPECT_EQ(events(), (std::vector<std::string>{"1,6", "2,6"}));
    EXPECT_EQ(sw->NodeOfOption(sw->m_SelectedIndex)->m_AnimState, cTableSwitchComponent::Anim_FocusOff);
    EXPECT_TRUE(sw->IsNavigationActive());
}

TEST_F(TableSwitch, UnlockedTrophiesShowOnTheIcons) {
    cTableInfoBase* t = table(1);
    t->record.systemAchievements[0] = 10;
    t->record.systemAchievements[1] = 11;
    t->record.systemAchievements[2] = 12;
    achievements.unlock(11);
    make([](cTableSwitchComponent& s) { s.m_ShowTrophies = true; });
    cTableSwitchComponent::sTableNode* node = sw->NodeOfOption(3);
    ASSERT_NE(node, nullptr);
    // The count is of the achievements the table has, not of the unlocked ones; the unlocked state
    // decides only which trophy nodes are visible.
    EXPECT_EQ(node->m_TrophyCount, 3);
    EXPECT_FALSE(shown(node->m_Trophies[0]));
    EXPECT_TRUE(shown(node->m_Trophies[1]));
    EXPECT_FALSE(shown(node->m_Trophies[2]));
}

TEST_F(TableSwitch, TheModelPlacedVariantCentresAWindowOfNodesAndTimesItsAnimation) {
    for (int i = 1; i <= 12; ++i)
        table(i);
    auto* w = make<cWIIUTableSwitchComponent>([](cWIIUTableSwitchComponent&) {});
    // Here the fillers come from the window of 8 nodes rather than from the area: 8 / 2 + 1 = 5,
    // where the area rule would give 3 for the same pitch.
    EXPECT_EQ(w->GetFillerNum(1.0f), 8 / 2 + 1);
    const int n = w->m_Options.getCount();
    EXPECT_EQ(n, 5 + 12 + 5);
    EXPECT_EQ(w->m_CentredOption, 5) << "the first table";
    EXPECT_EQ(w->m_VisibleOptions.getCount(), 8);
    EXPECT_EQ(w->m_VisibleOptions[0].m_OptionIndex, 1) << "clamped: 5 - 4";
    // With the last option, 21, in the centre the window would start at 17 and run past the end of
    // the 22 options, so its start is held at 14.
    w->m_Position = w->m_Options[n - 1].m_Position;
    w->OnDialPositionChanged();
    EXPECT_EQ(w->m_VisibleOptions[0].m_OptionIndex, n - 8) << "clamped to options - m";
    // clips of one second each (30 frames at 30 per second): clip 0 for the dial past the centre, clip 1
    // before it, both scaled by clip 0's length
    EXPECT_FLOAT_EQ(w->AnimTime(0.0f), 0.0f);
    // The argument is the option's centre less the dial's position. A negative one runs into clip
    // 0, so -0.5 is 0.5 seconds; a positive one starts behind clip 0's one second, so 0.25 is
    // 1.25.
    EXPECT_FLOAT_EQ(w->AnimTime(-0.5f), 0.5f);
    EXPECT_FLOAT_EQ(w->AnimTime(0.25f), 1.25f);
    w->m_Position = w->m_Options[n - 1].m_Position - 0.25f;
    w->OnDialPositionChanged();
    EXPECT_FLOAT_EQ(KELWidgets::AnimOf(w->m_Anim)->GetTime(), 1.25f)
        << "the dial a quarter before the centre";
}

TEST_F(TableSwitch, TheCarouselDragsAQuarterAreaPerAreaAndClamps) {
    table(1);
    table(2);
    auto* q = make<cQP2TableSwitchComponent>([](cQP2TableSwitchComponent&) {});
    EXPECT_EQ(q->m_Options.getCount(), 2) << "no fillers";
    // The area of 5 is split between two tables and halved again, giving 1.25 each and a loop of
    // 2.5.
    EXPECT_FLOAT_EQ(q->m_Options[0].m_Size, 5.0f / 2 / 2);
    q->m_TouchStartPosition = 1.6f;
    // The drag is measured from the position at the start of the touch and runs against the
    // finger: 1.6 - 0.4 * 5 * 0.25 = 1.1.
    q->UpdateDialAnim(Qo::Point2_float{0.4f, 0.0f});
    EXPECT_FLOAT_EQ(q->m_Position, 1.6f - 0.4f * 5.0f * 0.25f);
    // Unclamped this would reach 1.6 + 12.5 = 14.1. The clamp comes first and the end of the loop
    // is the same place as its start, so the result is 0.
    q->UpdateDialAnim(Qo::Point2_float{-10.0f, 0.0f});
    EXPECT_FLOAT_EQ(q->m_Position, 0.0f) << "clamped to the maximum, then wrapped";
}

} // namespace
