// The list box's logic with a data-source double and no movie: empty and one-item lists, pad
// steps at the ends, one handled button event per frame, refreshes, the scroll-bar target.

#include "GUI/Components/GUIListBox.h"

#include "GUI/GUIHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a cGUIListBox directly, with a data source that records what the list asks of it. The
// fixture's make() wires the double, an event receiver and a sound hook to a new list, then clears
// what activation recorded. A test changes the selection, presses buttons or moves the scroll
// target, and reads back the top row, the selected row and the recorded calls. Update() stands for
// the end of a frame: until it runs, a second button press is not handled, so tests that press
// twice call it in between.
class RowsDouble : public cGUIListBox::cHandlerInterface {
public:
    RowsDouble(int count, int rows) : count(count), rows(rows) {}
    int GetDataSize() const override { return count; }
    int Initialize(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&, cGUIQOMovieNodeOwner&) override {
        return rows;
    }
    int OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&, cGUIQOMovieNodeOwner&) override {
        return rows;
    }
    // The parameter hides the member vector of the same name here, so this call is recorded in
    // setups and leaves the focused vector alone.
    void SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool focused) override {
        setups.push_back({row, index, focused});
    }
    void SetFocused(GUI::cGUIComponentGroup&, int row, int index) override {
        focused.push_back({row, index});
    }
    // Counts the event and returns false, which leaves it for the list to act on. The count
    // therefore also covers events that the list itself then ignores.
    bool OnButtonEvent(GUI::sButtonEventData&) override {
        ++buttons;
        return false;
    }

    struct Setup {
        int row, index;
        bool focused;
    };
    int count, rows;
    int buttons = 0;
    std::vector<Setup> setups;
    std::vector<std::pair<int, int>> focused;
};

// Keeps only the kinds, in order of arrival, so a test can compare the whole sequence with one
// expected vector.
struct Events {
    void On(int kind, int id) {
        (void)id;
        kinds.push_back(kind);
    }
    std::vector<int> kinds;
};

struct Sounds {
    void On() { ++plays; }
    int plays = 0;
};

// An animated list of `rows` regular rows (the double binds two spare rows more).
class ListBox : public ::testing::Test {
protected:
    // Can be called again within a test: list and data then point to the new pair, while earlier
    // lists stay in the group. It does not reset sounds.plays, so a test that loops over cases has
    // to do that itself.
    void make(int count, int rows, bool wrap = true, bool noCursor = false) {
        // The double reports rows + 2 because of the spare rows: three regular rows give five rows
        // to set up.
        data = Qo::SharedPointer<RowsDouble>(new RowsDouble(count, rows + 2));
        list = new cGUIListBox();
        group.AddComponent(list);
        list->m_Desc.m_Wrap = wrap;
        list->m_Desc.m_NoCursor = noCursor;
        list->m_Desc.m_CursorOnlyWhenFocused = false;
        list->SetLBData(Qo::SharedPointer<cGUIListBox::cHandlerInterface>(data.get()));
        group.SetEventReceiver(Qo::DelegateBaseVoid2<int, int>::create<Events, &Events::On>(events));
        GUI::gGUIHooks.navigationSound = Qo::Delegate<void()>::create<Sounds, &Sounds::On>(sounds);
        list->Activate();
        // Activation can already report events and set rows up; clearing here means a test sees
        // only what its own steps cause.
        events.kinds.clear();
        data->setups.clear();
        data->focused.clear();
    }
    // The hook object is global, but its sound delegate points to this fixture's member, which is
    // destroyed after each test.
    void TearDown() override { GUI::gGUIHooks.Reset(); }
    bool press(int button, uint16_t flags = GUI::ButtonFlag_Press) {
        GUI::sButtonEventData e;
        e.button = button;
        e.flags = flags;
        return list->OnButtonEvent(e);
    }
    // Index of the selected item in the data. m_Selected counts from the top visible row, so top 5
    // with selected row 1 is item 6.
    int item() const { return list->m_Top + list->m_Selected; }

    GUI::cGUIComponentGroup group;
    Qo::SharedPointer<RowsDouble> data;
    cGUIListBox* list = nullptr; // owned by the group
    Events events;
    Sounds sounds;
};

// With no items, the five rows get indices -1 to 3, all of them out of range. Selecting an item or
// a row leaves top at 0 and the selected row at -1, and a step makes no sound.
TEST_F(ListBox, AnEmptyListSetsEveryRowUpOutOfRangeAndIgnoresSelection) {
    make(0, 3);
    list->Refresh();
    ASSERT_EQ(data->setups.size(), 5u);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(data->setups[r].index, r - 1) << "row 0 is the spare row above";
    list->SetSelection(4);
    EXPECT_EQ(list->m_Top, 0);
    list->SetSelection(0, 2);
    EXPECT_EQ(list->m_Selected, -1);
    list->OnNext(false);
    list->OnPrev(false);
    EXPECT_EQ(sounds.plays, 0);
}

TEST_F(ListBox, ASingleItemDoesNotStep) {
    make(1, 3);
    press(4);
    // Starts a new frame. Without it the second press would be ignored as a later event of the
    // same frame, and the backward step would go untested.
    list->Update(0.0f);
    press(7);
    EXPECT_EQ(item(), 0);
    EXPECT_EQ(sounds.plays, 0);
}

// Only a fresh press wraps from item 9 to item 0, and only if wrapping is on. Repeat and held
// events stop at the end, so holding the button down does not run round the list.
TEST_F(ListBox, NextOnTheLastItem) {
    const struct {
        bool wrap;
        uint16_t flags;
        int expected;
    } cases[] = {
        {true, GUI::ButtonFlag_Press, 0},
        {true, GUI::ButtonFlag_Repeat, 9},
        {true, GUI::ButtonFlag_Held, 9},
        {false, GUI::ButtonFlag_Press, 9},
    };
    for (const auto& c : cases) {
        make(10, 3, c.wrap);
        list->SetSelection(9);
        ASSERT_EQ(item(), 9);
        // Drops plays left from the previous case, so the check below counts this press alone.
        sounds.plays = 0;
        press(4, c.flags);
        EXPECT_EQ(item(), c.expected) << c.wrap << " " << c.flags;
        EXPECT_EQ(sounds.plays, c.expected != 9 ? 1 : 0);
    }
}

TEST_F(ListBox, OnlyTheFirstButtonEventOfAFrameIsHandled) {
    make(10, 3);
    EXPECT_TRUE(press(4));
    EXPECT_FALSE(press(4));
    EXPECT_EQ(data->buttons, 2) << "the data source still sees the later one";
    EXPECT_EQ(item(), 1);
    EXPECT_EQ(sounds.plays, 1);
    list->Update(0.0f);
    EXPECT_TRUE(press(0));
    EXPECT_EQ(events.kinds.back(), cGUIListBox::Event_Chosen);
}

// Without a cursor the buttons move the top row. Ten items in three rows make 7 the last top;
// forward from there wraps to 0, but back from 0 stays, although wrapping is on.
TEST_F(ListBox, ScrollOnlyListsWrapForwardButNeverBack) {
    make(10, 3, true, true);
    list->SetSelection(7, 0);
    ASSERT_EQ(list->m_Top, 7);
    press(4);
    EXPECT_EQ(list->m_Top, 0);
    list->Update(0.0f);
    press(7);
    EXPECT_EQ(list->m_Top, 0);
}

// A changed revision makes Update() set all five rows up again and keeps item 6; a changed reset
// count goes back to item 0. Once deactivated, Refresh() sets no row up and leaves the seen
// revision one behind the data's.
TEST_F(ListBox, ResetCountReturnsToTheFirstItemRevisionOnlySetsRowsUp) {
    make(10, 3);
    list->SetSelection(6);
    data->m_Revision++;
    data->setups.clear();
    list->Update(0.0f);
    EXPECT_EQ(data->setups.size(), 5u);
    EXPECT_EQ(item(), 6);
    data->m_ResetCount++;
    list->Refresh();
    EXPECT_EQ(item(), 0);
    list->Deactivate();
    data->setups.clear();
    list->Refresh();
    EXPECT_TRUE(data->setups.empty());
    EXPECT_EQ(list->m_SeenRevision, data->m_Revision - 1);
}

TEST_F(ListBox, TheScrollBarSeesTheMiddleWhileTheListFits) {
    make(3, 3);
    EXPECT_EQ(list->m_ScrollTarget.GetScrollPos(), 0.5f);
    EXPECT_FALSE(list->m_ScrollTarget.IsEnabled());
    make(13, 3);
    EXPECT_TRUE(list->m_ScrollTarget.IsEnabled());
    // Thirteen items in three rows give tops 0 to 10, so position 0.5 is top 5. The arrow step
    // that follows goes from item 5 to item 6.
    list->m_ScrollTarget.SetScrollPos(0.5f);
    EXPECT_EQ(list->m_Top, 5);
    list->m_ScrollTarget.OnNext();
    EXPECT_EQ(item(), 6);
}

// Each case starts with row 0 selected. Kind 0 on row 2 moves the selection and reports 3, while
// on the selected row it reports 0; kind 1001 does both at once on row 2. Kind 7 and the spare
// row, id 0, change and report nothing.
TEST_F(ListBox, RowEvents) {
    const struct {
        int kind, row;
        std::vector<int> events;
        int selected;
    } cases[] = {
        {0, 2, {3}, 2},    {0, 0, {0}, 0}, {1001, 2, {3, 0}, 2}, {1001, 0, {0}, 0},
        {1, 2, {3, 3}, 2}, {1, 0, {3}, 0}, {7, 2, {}, 0},        {0, -1, {}, 0},
    };
    for (const auto& c : cases) {
        make(10, 3);
        list->OnComponentEvent(c.kind, c.row + 1); // row r has id r + 1 past the spare row
        EXPECT_EQ(events.kinds, c.events) << c.kind << " " << c.row;
        EXPECT_EQ(list->m_Selected, c.selected) << c.kind << " " << c.row;
    }
}

// The fraction of 1.85 is above the threshold of 0.8, so the selection moves to item 1 though top
// is still 0. The focus call names row 2 because the spare row shifts rows by one.
TEST_F(ListBox, TheCursorLeavesTheFirstRowWhileMoreThanTheThresholdIsScrolledAway) {
    make(20, 3);
    list->m_Desc.m_FirstRowThreshold = 0.8f;
    list->m_Selector.m_Mode = cAbstractSelector::Mode_Animating;
    list->m_Selector.m_Selector.SetSelection(1.85f, 0.01f); // still gliding
    list->Update(1.0f / 60.0f);
    EXPECT_EQ(list->m_Top, 0);
    EXPECT_EQ(list->m_Selected, 1);
    ASSERT_FALSE(data->focused.empty());
    EXPECT_EQ(data->focused.front(), std::make_pair(2, 1));
    EXPECT_EQ(events.kinds, std::vector<int>{3});
}

// When top goes from 0 to 1, the selected row drops from 1 to 0, so the item stays 1 + 0 = 1.
// Event 3 is still reported, once.
TEST_F(ListBox, AScrollKeepsTheSelectedItemWhileTheTopChanges) {
    make(20, 3);
    list->MoveSelection(1);
    events.kinds.clear();
    list->m_Selector.m_Mode = cAbstractSelector::Mode_Animating;
    list->m_Selector.m_Selector.SetSelection(1.98f, 3.0f);
    list->Update(1.0f / 60.0f);
    EXPECT_EQ(list->m_Top, 1);
    EXPECT_EQ(list->m_Selected, 0);
    EXPECT_EQ(item(), 1);
    EXPECT_EQ(events.kinds, std::vector<int>{3});
}

// Wrapping is on here, yet the arrows stop at both ends. The single sound comes from the last
// step, so neither SetSelection() nor a blocked step plays one.
TEST_F(ListBox, ScrollBarArrowsStepAsRepeatsAndNeverWrap) {
    make(10, 3);
    list->SetSelection(9);
    list->m_ScrollTarget.OnNext();
    EXPECT_EQ(item(), 9);
    list->SetSelection(0);
    list->m_ScrollTarget.OnPrev();
    EXPECT_EQ(item(), 0);
    list->m_ScrollTarget.OnNext();
    EXPECT_EQ(item(), 1);
    EXPECT_EQ(sounds.plays, 1);
}

} // namespace
