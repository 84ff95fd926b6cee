// A list box on its movie, on the real input road: rows bound to "Row%n" and set up around the
// top, a portrait movie with fewer rows, the row-scroll animation's time, a finger dragging the
// list through its touch rectangle, and a scroll bar driving it.

#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GameGUIQOAnim.h"

#include "gui/support/ListBoxFixtures.h"
#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qotest;

struct EventLog {
    void On(int kind, int) { kinds.push_back(kind); }
    std::vector<int> kinds;
};

// Landscape: 5 "Row%n" nodes half a unit apart (3 regular rows), the touch rectangle over the
// regular rows (pixels 70-250 x 45-195 on the rig's 320 x 240), a scroll bar right of it
// (pixels 280-300). Portrait: 4 rows.
class ListBoxMovie : public TouchRig {
protected:
    Qo::SharedPointer<ProbeRowsSource> data;
    cGUIListBox* list = nullptr; // owned by the screen's component group
    cGUIQOMovieNodeOwner area;
    EventLog events;

    void SetUp() override {
        TouchRig::SetUp();
        auto files = [this](const std::string& name, const Bytes& bytes) { write(name, bytes); };
        writeListMovie(files, "list", {5, 0.5f, 1.8f, true});
        writeListMovie(files, "portrait", {4, 0.5f});
        build({{"A", "list.cfg"}});
    }

    // As a screen owns a list: constructed, its selector initialised on the touch rectangle,
    // initialised, registered for touches and activated.
    void make(int count) {
        data = Qo::SharedPointer<ProbeRowsSource>(new ProbeRowsSource(count));
        GUI::cGUIScreen* s = screen("A");
        cGUIListBox::sDescriptor desc;
        desc.m_CursorOnlyWhenFocused = false;
        list = new cGUIListBox(&s->m_ComponentGroup, desc,
                               Qo::SharedPointer<cGUIListBox::cHandlerInterface>(data.get()), s->m_Movie,
                               Qo::PureString("Root.List"), 7);
        area.Set(s->m_Movie, Qo::PureString("Root.List.Area"));
        list->m_Selector.Init(listSelector(&area));
        list->Initialize();
        list->PostInitialize();
        list->m_Flags |= ComponentFlag_NavEnabled | ComponentFlag_TouchEnabled;
        list->AddTo(&s->m_TouchHandler);
        s->m_ComponentGroup.SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<EventLog, &EventLog::On>(events));
        list->Activate();
        events.kinds.clear();
    }
    int item() const { return list->m_Top + list->m_Selected; }
    std::vector<int> shown() const {
        std::vector<int> indexes;
        for (const cProbeRow* row : data->rows)
            indexes.push_back(row->m_Index);
        return indexes;
    }
    cGameGUIQOAnim* rowScroll() const { return list->m_RowScrollAnim.AsAnim(); }
};

TEST_F(ListBoxMovie, RowsBindToTheirNodesAndShowTheItemsAroundTheTop) {
    make(10);
    ASSERT_EQ(data->bound(), 5);
    EXPECT_EQ(list->m_Desc.m_Rows, 3);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(data->rows[size_t(r)]->m_ID, r);
        EXPECT_EQ(data->rows[size_t(r)]->m_Node.m_Node,
                  node("A", ("Root.List.Row" + std::to_string(r + 1)).c_str()));
    }
    EXPECT_EQ(shown(), (std::vector<int>{-1, 0, 1, 2, 3}));
    EXPECT_TRUE(data->rows[1]->m_Focused);
    list->SetSelection(9);
    EXPECT_EQ(list->m_Top, 7);
    EXPECT_EQ(shown(), (std::vector<int>{6, 7, 8, 9, 10})) << "the spare row past the end shows the count";
    EXPECT_TRUE(data->rows[3]->m_Focused);
}

TEST_F(ListBoxMovie, FocusReachesTheDataSourceAtTheSelectedRow) {
    make(10);
    list->SetSelection(4);
    events.kinds.clear();
    list->m_NavNode.OnFocused();
    EXPECT_TRUE(list->IsFocused());
    list->m_NavNode.OnFocusLost();
    EXPECT_FALSE(list->IsFocused());
    const std::vector<std::pair<int, int>> at = {{2, 4}}; // top 3: item 4 in row 1, past the spare row
    EXPECT_EQ(data->gained, at);
    EXPECT_EQ(data->lost, at);
    EXPECT_EQ(events.kinds, (std::vector<int>{cGUIListBox::Event_FocusGot, cGUIListBox::Event_FocusLost}));
}

TEST_F(ListBoxMovie, AMovieWithOtherRowsRebindsThemAndClampsTopAndRow) {
    make(10);
    Qo::SharedPointer<cGUIQOMovie> landscape = screen("A")->m_Movie;
    Qo::SharedPointer<cGUIQOMovie> portrait = load("portrait.cfg");
    list->SetSelection(1, 2);
    list->SetMovie(portrait);
    EXPECT_EQ(list->m_Desc.m_Rows, 2);
    EXPECT_EQ(data->bound(), 4);
    EXPECT_EQ(data->rows[0]->m_Node.m_Movie, portrait);
    EXPECT_FALSE(data->rows[4]->m_Node.IsValid());
    EXPECT_EQ(list->m_RowScrollAnim.m_Movie, portrait);
    EXPECT_EQ(list->m_Top, 1);
    EXPECT_EQ(list->m_Selected, 1) << "lowered to the last row";

    // The portrait page may stand lower than the landscape one can.
    list->SetSelection(9);
    ASSERT_EQ(list->m_Top, 8);
    list->SetMovie(landscape);
    EXPECT_EQ(data->bound(), 5);
    EXPECT_EQ(list->m_Top, 7);
    EXPECT_EQ(list->m_Selected, 1);
    EXPECT_EQ(shown(), (std::vector<int>{6, 7, 8, 9, 10}));
}

TEST_F(ListBoxMovie, TheRowScrollAnimationSpansOneRow) {
    make(20);
    ASSERT_NE(rowScroll(), nullptr);
    const float t0 = 10.0f / 30.0f, t1 = 40.0f / 30.0f;
    EXPECT_NEAR(rowScroll()->GetTime(), t0, 1e-5f);
    for (float f : {0.25f, 0.5f, 0.75f}) {
        // A glide released without speed rests after one step, keeping its fraction.
        list->m_Selector.m_Mode = cAbstractSelector::Mode_Animating;
        list->m_Selector.m_Selector.SetSelection(3.0f + f, 0.0f);
        list->Update(runner->dt);
        EXPECT_NEAR(list->m_Selector.m_AnimPosition, f, 1e-5f);
        EXPECT_NEAR(rowScroll()->GetTime(), t0 + f * (t1 - t0), 1e-4f) << f;
    }
    list->SetSelection_(15);
    EXPECT_EQ(list->m_Selector.m_AnimPosition, 0.0f);
    EXPECT_NEAR(rowScroll()->GetTime(), t0, 1e-5f) << "a page change puts the strip back";
}

TEST_F(ListBoxMovie, AFingerDraggingTheListKeepsTheSelectedItemWhileTheTopChanges) {
    make(20);
    list->MoveSelection(2);
    events.kinds.clear();
    // Down on the lowest row, up by a row and a half in five frames, held still, lifted.
    script("1 touch 1 down 0.5 0.75\n"
           "2 touch 1 move 0.5 0.6875\n"
           "3 touch 1 move 0.5 0.625\n"
           "4 touch 1 move 0.5 0.5625\n"
           "5 touch 1 move 0.5 0.5\n"
           "6 touch 1 move 0.5 0.4375\n"
           "12 touch 1 up 0.5 0.4375\n");
    int changes = 0, top = list->m_Top;
    for (int f = 0; f < 14; ++f) {
        runner->step();
        if (list->m_Top != top)
            ++changes;
        top = list->m_Top;
        EXPECT_EQ(item(), 2) << "frame " << f + 1;
    }
    EXPECT_EQ(list->m_Top, 1);
    EXPECT_EQ(list->m_Selected, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(events.kinds, std::vector<int>{cGUIListBox::Event_Changed});
    // Lifted without speed: at rest half a row on, the strip posed there.
    EXPECT_EQ(list->m_Selector.m_Mode, cAbstractSelector::Mode_Idle);
    EXPECT_NEAR(list->m_Selector.m_AnimPosition, 0.5f, 0.01f);
    EXPECT_NEAR(rowScroll()->GetTime(), (10.0f + 0.5f * 30.0f) / 30.0f, 0.01f);
}

TEST_F(ListBoxMovie, AScrollBarDrivesTheTopAndItsArrowsNeverWrap) {
    make(13);
    auto* bar = new cGUIScrollBar;
    screen("A")->m_ComponentGroup.AddComponent(bar);
    bar->SetNode(screen("A")->m_Movie, Qo::PureString("Root.ScrollBar"));
    bar->PostInitialize();
    bar->SetTarget(&list->m_ScrollTarget);
    bar->AddTo(&screen("A")->m_TouchHandler);
    bar->Activate();
    runner->step();
    ASSERT_TRUE(bar->IsShown());

    // A finger on the bar's middle, then at its lower end.
    script("1 touch 2 down 0.90625 0.5\n"
           "2 touch 2 move 0.90625 0.5\n"
           "4 touch 2 move 0.90625 0.8\n"
           "6 touch 2 up 0.90625 0.8\n");
    runner->run(2);
    EXPECT_EQ(list->m_Top, 5);
    runner->run(5);
    EXPECT_EQ(list->m_Top, 10);
    EXPECT_EQ(list->m_ScrollTarget.GetScrollPos(), 1.0f);

    list->MoveSelection(2);
    ASSERT_EQ(item(), 12);
    bar->m_ButtonTarget.OnClick(0);
    EXPECT_EQ(item(), 12) << "the arrows step as repeats";
    bar->m_ButtonTarget.OnClick(3);
    EXPECT_EQ(item(), 11);
    list->SetSelection(0);
    bar->m_ButtonTarget.OnClick(3);
    EXPECT_EQ(item(), 0);
}

} // namespace
