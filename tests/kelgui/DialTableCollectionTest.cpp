// The dial table collection on the collection rig: rows filled shortest first with groups kept
// together, the view placed on the current table, pad focus over four columns before the dial
// scrolls, rows that wrap, opening only icons with a table, and a full row.

#include "App/TableInfoHolder.h"
#include "KEL_GUI/Components/CTRTableCollectionComponent.h"

#include "kelgui/support/CollectionRig.h"

#include <gtest/gtest.h>

namespace {

using namespace qotest;

// Tests add their tables and set gActiveTableID first, then call makeDial, then drive the dial
// through press, Update or OnComponentEvent and read its members directly. Icons are numbered row
// by row with 20 to a row, so an index divided by 20 gives the row: index 41 is row 2, column 1.
class DialCollection : public CollectionRig {
protected:
    void TearDown() override {
        // The screen's group owns the component, so the pointer is cleared here and not deleted.
        dial = nullptr;
        CollectionRig::TearDown();
    }
    // The order matters: the icon file has to exist before loadTextures_ runs, and the node gets
    // its layout by hand before SetFocused names it there. A test therefore starts with the dial
    // holding the focus.
    void makeDial() {
        write("gui_table_icon.qot", buildGuiTexture(1, 1, {{0, 0, 0, 255}}));
        GUI::cGUIScreen* s = screen("M");
        dial = new cCTRTableCollectionComponent(&s->m_ComponentGroup, s->m_Movie,
                                                Qo::PureString("Root.Matrix"), 7);
        dial->Initialize();
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        dial->PostInitialize();
        dial->m_NavNode.m_Layout = &s->m_NavigationLayout;
        s->m_NavigationLayout.Enable();
        dial->Activate();
        s->m_NavigationLayout.SetFocused(&dial->m_NavNode);
    }
    // Tables without a group unless given.
    void tables(int count, int first = 1) {
        for (int i = 0; i < count; ++i)
            table(first + i, true);
    }
    // Returns the dial's own answer to the button. In these tests code 5 moves right, 4 down and 7
    // up.
    bool press(int code) {
        GUI::sButtonEventData e;
        e.button = code;
        e.flags = 0;
        return dial->OnButtonEvent(e);
    }

    cCTRTableCollectionComponent* dial = nullptr; // the screen group's
};

TEST_F(DialCollection, GroupsStayInOneRowAndTablesGoToTheShortestRowFirst) {
    table(1, true, 255, 3);
    table(2, true, 255, 3);
    table(3, true);
    table(4, true);
    // Tables 1 and 2 share group 3 and sit in row 0 behind its empty slot, which makes that row
    // three wide. Table 3 then takes row 1 and table 4 row 2, at column 1.
    gActiveTableID = 4;
    makeDial();
    EXPECT_EQ(dial->FindTable(1) / 20, 0);
    EXPECT_EQ(dial->FindTable(2) / 20, 0);
    EXPECT_EQ(dial->FindTable(3) / 20, 1);
    EXPECT_EQ(dial->FindTable(4) / 20, 2);
    EXPECT_EQ(dial->GetCell(0, 0), -1) << "the first slot stays empty";
    EXPECT_EQ(dial->m_WidestRow, 3);
    EXPECT_EQ(dial->m_MaxFirstVisible, 1);
    EXPECT_EQ(dial->m_FocusRow, 2) << "the current table is focused";
    EXPECT_EQ(dial->m_FirstVisible + dial->m_FocusColumn, 1);
    EXPECT_EQ(dial->m_IconLayout.GetFocusedNode(), &dial->GetIcon(dial->FindTable(4))->m_NavNode);
    EXPECT_FALSE(dial->GetIcon(19)->IsFlagSet(GUI::ComponentFlag_Active)) << "a column out of view";
}

TEST_F(DialCollection, ACurrentTableOutsideTheMatrixStartsAtColumnZero) {
    tables(12);
    // No table has this id, so there is nothing to place the view on and the focus falls back to
    // the first cell.
    gActiveTableID = 99;
    makeDial();
    EXPECT_EQ(dial->m_FirstVisible, 0);
    EXPECT_EQ(dial->m_FocusColumn, 0);
    EXPECT_EQ(dial->m_FocusRow, 0);
}

TEST_F(DialCollection, RightWalksFourColumnsBeforeTheDialScrollsAndRowsWrap) {
    tables(15); // five per row: six columns with the empty first one
    makeDial();
    // Six columns less the four in view leave 0, 1 and 2 as possible first columns.
    ASSERT_EQ(dial->m_MaxFirstVisible, 2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(press(5));
        EXPECT_EQ(dial->m_FocusColumn, i);
        EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_Idle);
    }
    EXPECT_EQ(dial->m_FirstVisible, 0);
    EXPECT_TRUE(press(5));
    EXPECT_EQ(dial->m_FocusColumn, 3);
    EXPECT_NE(dial->m_State, cDialSwitchBaseComponent::State_Idle) << "the dial scrolls instead";
    // The limit of 120 frames, two seconds, turns a scroll that does not end into a failed check
    // instead of a hang.
    for (int i = 0; i < 120 && dial->m_State != cDialSwitchBaseComponent::State_Idle; ++i)
        dial->Update(1.0f / 60.0f);
    EXPECT_EQ(dial->m_State, cDialSwitchBaseComponent::State_Idle);
    EXPECT_EQ(dial->m_FirstVisible, 1);

    EXPECT_TRUE(press(7));
    EXPECT_EQ(dial->m_FocusRow, 2) << "up from the top row";
    EXPECT_TRUE(press(4));
    EXPECT_EQ(dial->m_FocusRow, 0) << "down from the bottom row";
}

TEST_F(DialCollection, OnlyAnIconWithATableOpens) {
    tables(3);
    makeDial();
    // Drains what building the dial raised, so the later call returns just the events of the two
    // clicks.
    events();
    const int withTable = dial->FindTable(2);
    dial->OnComponentEvent(CollectionIconEvent_Click, withTable);
    dial->OnComponentEvent(CollectionIconEvent_Click, 0); // the empty first slot
    std::vector<std::string> opened;
    for (const std::string& e : events())
        if (e.rfind("1001,", 0) == 0)
            opened.push_back(e);
    EXPECT_EQ(opened, std::vector<std::string>{"1001," + std::to_string(withTable)});
    EXPECT_EQ(dial->m_IconLayout.GetFocusedNode(), &dial->GetIcon(withTable)->m_NavNode)
        << "the empty slot takes no focus: the table's icon keeps it";
}

TEST_F(DialCollection, AFullRowLeavesLaterTablesOut) {
    // The empty first slot counts towards a row's 20, which leaves 3 x 19 = 57 places. Table 57 is
    // the last one in and FindTable gives -1 from 58 on.
    tables(60);
    makeDial();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(dial->GetRowCount(r), 20);
    EXPECT_GE(dial->FindTable(57), 0);
    EXPECT_EQ(dial->FindTable(58), -1);
    EXPECT_EQ(dial->FindTable(60), -1);
}

} // namespace
