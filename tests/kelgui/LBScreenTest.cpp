// The leaderboards screen on a movie with three pages, a category carousel two units wide and the
// three places of a page, over board doubles: entering, the filter, delayed table changes, the
// automatic turn, the carousel and its pages, returning to the screen, the keys.

#include "KEL_GUI/Screens/PSP2/LBScreen.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "PlatformLib/Event.h"
#include "Qo/Config.h"

#include "kelgui/support/LBBoardDouble.h"
#include "kelgui/support/WidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// A category that offers no filter.
class NoFilterCategory : public cOnlineHighscoreData {
public:
    // Used for the first category when open() is told to make it without filters.
    bool HasFilters() const override { return false; }
};

// Records the button events the layer gets from the screen, then handles them.
class RecordingLayer : public cKELScreenLayer {
public:
    std::vector<int> codes;
    // The base result is passed on unchanged, so recording does not alter how the layer reacts.
    bool OnButtonEvent(GUI::sButtonEventData& event) override {
        codes.push_back(event.button);
        return cKELScreenLayer::OnButtonEvent(event);
    }
};

// Fixture for the whole screen. SetUp writes the movie and the tables, but a test makes its own
// screen with open(), then drives it with frames(), settle() and direct component or key events.
class LBScreenTest : public WidgetRig {
protected:
    LBBoardServices boards;
    RecordingLayer layer;
    cLBScreen* lbs = nullptr; // owned by its screen
    GUI::cGUIScreen* screenObject = nullptr;
    PlatformLib::EventHandler<void(cObjectPtr)> listener;
    // One string per event: table, filter and view, separated by spaces, so "5 2 0" is table 5
    // with the friends filter on category 0.
    std::vector<std::string> events;
    // The active table is a global, so its value is kept here and put back in TearDown.
    int savedTable = -1;

    void SetUp() override {
        WidgetRig::SetUp();
        AddTexts(host->texts, {"LBFRIENDS=Friends", "SCOREBOARD_OVERALL=Overall", "CAT_A=Alpha", "CAT_B=Beta",
                               "CAT_C=Gamma"});
        SetLBScreenServices(&boards);
        savedTable = gActiveTableID;
        for (int id : {5, 6, 7, 8}) {
            auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
            // Boards follow from the table: table 5 has board 500 and table 8 has board 800, so a
            // board id in an expectation names its table.
            entry->allTimeLeaderboardId = 100 * id;
            gTableInfoHolder.entries.add(entry);
        }
        gActiveTableID = 5;
        // Registered before a screen exists, so the events sent while entering are recorded as
        // well.
        listener.Register(
            cLeaderboardFilterChangedEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<LBScreenTest, &LBScreenTest::OnEvent>(*this));

        GuiModelDescription d;
        // The places Left, Mid and Right are 2 apart, the same as the width of the switch area.
        d.root.children = {guiRectangle("AreaRect", 2, 1).at(0, 0, -5), guiDummy("Mid").at(0, 0, -5),
                           guiDummy("Left").at(-2, 0, -5), guiDummy("Right").at(2, 0, -5),
                           guiTextRectangle("FilterRect", 1, 0.3f).at(0, 1, -5)};
        d.materials = {movieMaterial("M")};
        write("lbs.qom", buildGuiModel(d));
        std::string cfg =
            "Root = { Class = cGUIQOModelNode\n File = lbs.qom\n Leaderboards = { Class = cGUIQOGroupNode\n"
            "  CategorySwitch = { Class = cGUIQOGroupNode\n"
            "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect } }\n"
            "  Filter = { Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = FilterRect }\n"
            "  FilterBtn = { Class = cGUIQOGroupNode }\n"
            "  FilterChooser = { Class = cGUIQOGroupNode }\n"
            "  dummy_list = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Mid }\n"
            "  dummy_list_left = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Left }\n"
            "  dummy_list_right = { Class = cGUIQOSpaceOwnerNode\n SpaceName = Right }\n";
        // The rows are empty groups: these tests look at positions and selection, never at row
        // texts.
        for (int p = 1; p <= 3; ++p) {
            cfg += "  Leaderboard0" + std::to_string(p) + " = { Class = cGUIQOGroupNode\n";
            for (int r = 1; r <= 9; ++r)
                cfg += "    Row0" + std::to_string(r) + " = { Class = cGUIQOGroupNode }\n";
            cfg += "  }\n";
        }
        cfg += " } }\n";
        write("lbs.cfg", cfg);
    }
    void TearDown() override {
        listener.Unregister();
        // The layer with its screens goes first, while the board services they use are still
        // installed; only then are the services and tables withdrawn.
        layer.Destroy();
        SetLBScreenServices(nullptr);
        gTableInfoHolder.Reset();
        gActiveTableID = savedTable;
        WidgetRig::TearDown();
    }
    void OnEvent(cObjectPtr p) {
        // The cast needs no check because the listener is registered for this one event class.
        auto* e = static_cast<cLeaderboardFilterChangedEvent*>(p.object);
        events.push_back(std::to_string(e->m_ContextID) + " " + std::to_string(e->m_Filter) + " " +
                         std::to_string(e->m_View));
    }

    // The screen with n categories (each showing its table's all-time board), made and entered.
    void open(int n, bool tableSwitch = false, bool firstWithoutFilters = false) {
        layer.SetHandler(new cTabletScreenLayerHandler);
        lbs = new cLBScreen;
        // An empty class name leaves the table switch out. The screen then takes the active table
        // at once, where with a switch it waits to be told.
        if (!tableSwitch)
            lbs->SetTableSwitchClass(Qo::String());
        static const char* const keys[3] = {"CAT_A", "CAT_B", "CAT_C"};
        // Categories are added before the screen object is made and initialised, so they take part
        // in its whole setup.
        for (int i = 0; i < n; ++i) {
            cOnlineHighscoreData* c =
                i == 0 && firstWithoutFilters ? new NoFilterCategory : new cOnlineHighscoreData;
            c->SetType(0);
            c->SetNameKey(Qo::String(Qo::PureString(keys[i % 3])));
            c->SetRowClass(Qo::String(Qo::PureString("cPSOnlineLBDataRow")));
            ASSERT_TRUE(lbs->AddCategory(c));
        }
        screenObject = new cVAVOZIScreen(lbs, Qo::PureString("LBScreen"), Qo::PureString("lbs.cfg"), &layer);
        layer.AddScreen(screenObject);
        screenObject->Initialize(host->loadRepository, &lib(), &scene);
        // The library is initialised and uploaded after the screen has requested its movie and
        // before PostInitialize looks into it; the order matters.
        lib().Initialize(false);
        lib().Upload();
        screenObject->PostInitialize();
        enter(0);
    }
    // Flags of 0 mean a fresh entry and Activation_Reorientation a return. Earlier events are
    // dropped first, so the list afterwards holds what this entry sent.
    void enter(int flags) {
        events.clear();
        screenObject->Activate(unsigned(flags));
        frames(1);
    }
    void leave(int flags) {
        screenObject->Deactivate(unsigned(flags));
        // Leaving can take several updates. They pass no time, and the bound of five keeps a
        // screen that never gets idle from hanging the test.
        for (int i = 0; i < 5 && screenObject->GetState() != GUI::cGUIScreen::State_Idle; ++i)
            screenObject->Update(0.0f);
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            screenObject->Update(dt);
    }
    // Frames until the carousel rests (at most 10 s).
    void settle() {
        for (int i = 0; i < 600 && lbs->m_Switching != 0; ++i)
            frames(1);
        // A failed assertion here leaves this helper but not the calling test, which goes on with
        // its next line.
        ASSERT_EQ(lbs->m_Switching, 0);
    }
    // Works for hidden categories too, since it goes through the category and not through a page.
    // The casts rely on the installed services handing out board doubles.
    LBBoardDouble& boardOf(int category) {
        return *static_cast<LBBoardDouble*>(
            static_cast<cOnlineHighscoreData*>(lbs->GetCategory(category))->m_Viewer.get());
    }
    cLBScreen::sLBComponent& pageOf(int category) {
        // Pages are shared between categories, so the page is found through the shown entry. For a
        // hidden category the test is marked as failed and page 0 is used, which avoids an index
        // of -1.
        const int i = lbs->FindShown(category);
        EXPECT_GE(i, 0) << "category " << category << " is shown";
        return *lbs->m_Pages[i >= 0 ? lbs->GetShown(i).m_Page : 0];
    }
    std::vector<int> shown() const {
        std::vector<int> out;
        for (int i = 0; i < lbs->GetShownCount(); ++i)
            out.push_back(lbs->GetShown(i).m_Category);
        return out;
    }
    // Meant for screens opened with the table switch; without one there is no component to return.
    cTableSwitchComponent* tableSwitch() const {
        return static_cast<cTableSwitchComponent*>(lbs->m_TableSwitchComponent);
    }
    // The switch reports the selection the screen asked it to place, as it does once placed.
    void placeSwitch() { switchTo(tableSwitch()->m_PreselectedID); }
    void switchTo(int id) {
        cTableSwitchComponent* sw = tableSwitch();
        // The option list is replaced by a single entry, so index 0 is the selected table whatever
        // the switch held before. The screen hears of it through the event below and applies it 45
        // frames later.
        sw->m_Options.removeAll();
        cTableSwitchComponent::sOption& option = sw->m_Options.add();
        option.m_TableID = id;
        sw->m_SelectedIndex = 0;
        lbs->OnComponentEvent(KELGUI::ComponentEvent_ValueChanged, cLBScreen::Id_TableSwitch);
    }
    // The first category's list, filled with 100 entries, left at row 40 for the second category.
    void leaveListAtRow40() {
        boardOf(0).Fill(100);
        // Gives the list time to take in the new entries before a selection that far down is set.
        frames(2);
        // Top row 40 with the third row of the page selected, which is entry 42.
        pageOf(0).m_List->SetSelection(40, 2);
        lbs->SwitchCategoryRight();
        settle();
    }
    static GUI::sButtonEventData key(int type) {
        GUI::sButtonEventData e;
        e.button = type;
        return e;
    }
};

TEST_F(LBScreenTest, EnteringShowsTheFriendsOfTheActiveTableOnTheFirstCategory) {
    open(3);
    EXPECT_EQ(lbs->m_Filter, 2);
    // There is no table switch here, so the active table applies without the 45 frames of delay.
    EXPECT_EQ(lbs->m_TableID, 5);
    EXPECT_EQ(lbs->m_ActiveCategory, 0);
    EXPECT_EQ(shown(), std::vector<int>{0});
    // Table 5 has board 500.
    EXPECT_EQ(boardOf(0).id, 500);
    EXPECT_EQ(boardOf(0).filter, 2);
    EXPECT_EQ(boardOf(1).id, -1) << "a hidden category asks for nothing";
    EXPECT_EQ(events, (std::vector<std::string>{"5 2 0", "5 2 0"})) << "the table, then the entry";
    EXPECT_EQ(utf8(KELWidgets::TextNodeOf(lbs->m_FilterNode)->m_TextObject->m_Content.GetText()), "Friends");
}

TEST_F(LBScreenTest, TheFilterButtonTogglesOverallAndFriendsWithASoundAndOneEventEach) {
    open(2);
    events.clear();
    sounds.plays.clear();
    // The first press goes from friends (2) to overall (0) and the second back again, so these two
    // filters are the whole cycle.
    lbs->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cLBScreen::Id_FilterBtn);
    EXPECT_EQ(lbs->m_Filter, 0);
    EXPECT_EQ(boardOf(0).filter, 0);
    lbs->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cLBScreen::Id_FilterBtn);
    EXPECT_EQ(lbs->m_Filter, 2);
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_SettingsOnOff, KELGUI::SFX_SettingsOnOff}));
    EXPECT_EQ(events, (std::vector<std::string>{"5 0 0", "5 2 0"}));
    EXPECT_FLOAT_EQ(lbs->m_Timer, cLBScreen::kIdleAfterInput);

    // Button 3 steps the same way.
    GUI::sButtonEventData three = key(3);
    EXPECT_TRUE(lbs->OnButtonEvent(three));
    EXPECT_EQ(lbs->m_Filter, 0);
}

TEST_F(LBScreenTest, ACategoryWithoutFiltersHidesTheFilterTextDisablesButtonAndChooserAndIgnoresButtonThree) {
    open(2, false, true);
    EXPECT_EQ(utf8(KELWidgets::TextNodeOf(lbs->m_FilterNode)->m_TextObject->m_Content.GetText()), "");
    // Both are dereferenced next, so a missing component has to end the test here.
    ASSERT_NE(lbs->m_FilterButton, nullptr);
    ASSERT_NE(lbs->m_FilterChooser, nullptr);
    EXPECT_FALSE(lbs->m_FilterButton->IsFlagSet(ComponentFlag_NavEnabled));
    EXPECT_FALSE(lbs->m_FilterChooser->IsFlagSet(ComponentFlag_NavEnabled));
    GUI::sButtonEventData three = key(3);
    // The button still counts as handled, though the filter stays as it was.
    EXPECT_TRUE(lbs->OnButtonEvent(three));
    EXPECT_EQ(lbs->m_Filter, 2) << "no step";

    // The second category has filters: both come back.
    lbs->SwitchCategoryRight();
    settle();
    EXPECT_TRUE(lbs->m_FilterButton->IsFlagSet(ComponentFlag_NavEnabled));
    EXPECT_TRUE(lbs->m_FilterChooser->IsFlagSet(ComponentFlag_NavEnabled));
    EXPECT_EQ(utf8(KELWidgets::TextNodeOf(lbs->m_FilterNode)->m_TextObject->m_Content.GetText()), "Friends");
}

TEST_F(LBScreenTest, QuickTableChangesApplyOnlyTheLastInThe45thFrameAfterIt) {
    open(2, true);
    // -1 means no table yet.
    EXPECT_EQ(lbs->m_TableID, -1) << "the switch tells the table";
    placeSwitch();
    frames(45);
    ASSERT_EQ(lbs->m_TableID, 5);
    // Table 6 would be due 45 frames from here, but the changes after 10 and 20 frames each start
    // the wait again. The last check before the change comes 20 + 44 = 64 frames after this line,
    // and the board is still 500.
    switchTo(6);
    frames(10);
    switchTo(7);
    frames(10);
    switchTo(8);
    frames(44);
    EXPECT_EQ(boardOf(0).id, 500) << "still the first table";
    frames(1);
    EXPECT_EQ(boardOf(0).id, 800);
    EXPECT_EQ(lbs->m_TableID, 8);
    // Shows that the dropped changes to tables 6 and 7 do not turn up later.
    frames(100);
    EXPECT_EQ(boardOf(0).id, 800);
}

TEST_F(LBScreenTest, TheCarouselTurnsByItselfEvery20SecondsAndWaits120AfterInput) {
    open(3);
    settle();
    // Entering and settling have already used some of the time, so the timer is set back to get an
    // exact count of 20 steps of one second.
    lbs->m_Timer = cLBScreen::kAutoSwitchTime;
    frames(19, 1.0f);
    EXPECT_EQ(lbs->m_ActiveCategory, 0);
    frames(1, 1.0f);
    EXPECT_EQ(lbs->m_Switching, 1);
    settle();
    EXPECT_EQ(lbs->m_ActiveCategory, 1);
    // The two events are those sent on entering, since nothing has cleared the list after that.
    EXPECT_EQ(events.size(), 2u) << "the automatic turn reports nothing";
    // The timer has started again from 20 seconds and has lost less than one of them during the
    // turn.
    EXPECT_GT(lbs->m_Timer, 19.0f);
}

// Each action of the player holds the automatic turn off for 120 s from the moment it applies (a
// table change 45 frames after the switch moved, a turn once the carousel rests).
TEST_F(LBScreenTest, EveryPlayerActionHoldsTheAutomaticTurnFor120Seconds) {
    open(3, true);
    placeSwitch();
    frames(45);
    settle();
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"filter", [&] { lbs->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cLBScreen::Id_FilterBtn); }},
        {"table", [&] { switchTo(lbs->m_TableID == 6 ? 7 : 6); }},
        {"scroll",
         [&] {
             // A hundred entries leave room to scroll. The active category is asked for at this
             // moment because the turns of earlier cases have moved it on.
             boardOf(lbs->m_ActiveCategory).Fill(100);
             frames(2);
             GUI::sButtonEventData down = key(31);
             EXPECT_TRUE(lbs->OnButtonEvent(down));
         }},
        {"scroll arrow",
         [&] { lbs->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cLBScreen::Id_ArrowDown); }},
        {"carousel", [&] { lbs->SwitchCategoryRight(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // An action that failed to restart the timer would let the carousel turn during the wait
        // and fail the check at 119 seconds.
        lbs->m_Timer = 1.0f; // the automatic turn was due in a second
        k.act();
        // Long enough for a table change to apply. The 45 frames are 0.75 s, so after a filter
        // step about 119.25 s are left: 119 one-second frames do not use them up and one more
        // does.
        frames(45);
        settle();
        frames(119, 1.0f);
        EXPECT_EQ(lbs->m_Switching, 0) << "119 s after";
        frames(1, 1.0f);
        EXPECT_EQ(lbs->m_Switching, 1) << "120 s after";
        // The automatic turn has to finish, or the next case would start in the middle of it.
        settle();
    }
}

TEST_F(LBScreenTest, WithOneCategoryNothingTurns) {
    open(1);
    sounds.plays.clear();
    // 29 is the carousel's button to the right and 28 the one to the left.
    GUI::sButtonEventData right = key(29), left = key(28);
    lbs->OnButtonEvent(right);
    lbs->OnButtonEvent(left);
    lbs->OnComponentEvent(KELGUI::ComponentEvent_Pressed, cLBScreen::Id_ArrowRight);
    frames(25, 1.0f);
    EXPECT_EQ(lbs->m_Switching, 0);
    EXPECT_EQ(lbs->m_ActiveCategory, 0);
    EXPECT_TRUE(sounds.plays.empty());
}

TEST_F(LBScreenTest, NextTurnsThePagesAcrossAndLeavesOnlyTheSecondAtRest) {
    open(3);
    settle();
    sounds.plays.clear();
    events.clear();
    lbs->SwitchCategoryRight();
    frames(1);
    // During a turn the old and the new category are both shown, each on a page of its own.
    ASSERT_EQ(shown(), (std::vector<int>{0, 1}));
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_PageTurnR});
    // On this scale 0.5 is the middle place and neighbours are 0.4 apart. The turn starts with the
    // pages at 0.5 and 0.9, so halfway through they stand at 0.3 and 0.7.
    float first = pageOf(0).m_Position.m_Position, second = pageOf(1).m_Position.m_Position;
    EXPECT_LT(first, 0.5f);
    EXPECT_GT(second, 0.5f);
    EXPECT_GT(first, 0.3f);
    EXPECT_NEAR(second - first, 0.4f, 1e-4f) << "one option apart";
    // Mid-turn both stand between their places.
    for (int i = 0; i < 600 && lbs->GetShownCount() == 2 && std::fabs(second - 0.7f) > 0.05f; ++i) {
        frames(1);
        // The turn may have ended in this frame, and then the first category has no page left to
        // ask for.
        if (lbs->GetShownCount() == 2) {
            first = pageOf(0).m_Position.m_Position;
            second = pageOf(1).m_Position.m_Position;
        }
    }
    ASSERT_EQ(lbs->GetShownCount(), 2);
    // Slightly wider than the 0.05 at which the loop stops, which leaves room for the tolerance in
    // the distance between the pages.
    EXPECT_NEAR(first, 0.3f, 0.06f);
    EXPECT_NEAR(second, 0.7f, 0.06f);
    settle();
    EXPECT_EQ(shown(), std::vector<int>{1});
    EXPECT_FLOAT_EQ(pageOf(1).m_Position.m_Position, 0.5f);
    EXPECT_EQ(lbs->m_ActiveCategory, 1);
    EXPECT_EQ(events, std::vector<std::string>{"5 2 1"}) << "a turn the player made is reported";

    // A slow move makes no sound; showing a shown category changes nothing.
    sounds.plays.clear();
    // The start of the animation is called directly with a speed of 10, without any turn taking
    // place, to check the sound alone.
    lbs->m_CategorySwitch->m_Scroller.m_Speed = 10.0f;
    lbs->m_CategorySwitch->OnSwitchAnimStart();
    EXPECT_TRUE(sounds.plays.empty());
    lbs->ActivateLB(1);
    EXPECT_EQ(shown(), std::vector<int>{1});
}

TEST_F(LBScreenTest, FewerVisibleCategoriesRunTheCarouselBackAtSpeed40) {
    open(3);
    settle();
    lbs->SwitchCategoryRight();
    settle();
    lbs->SwitchCategoryRight();
    settle();
    // The carousel must rest on the last category, as this is the one that vanishes when the
    // number drops to two.
    ASSERT_EQ(lbs->m_ActiveCategory, 2);
    lbs->m_CategorySwitch->SetOptionNum(2);
    EXPECT_EQ(lbs->m_CategorySwitch->m_State, cDialSwitchBaseComponent::State_SizeChange);
    // The sign is the direction, back towards the first category. The speed limit is raised to 40
    // for this run, and the last check sees it return to 15.
    EXPECT_FLOAT_EQ(lbs->m_CategorySwitch->m_Scroller.m_Speed, -40.0f);
    EXPECT_FLOAT_EQ(lbs->m_CategorySwitch->m_Scroller.m_MaxSpeed, 40.0f);
    settle();
    EXPECT_EQ(lbs->m_ActiveCategory, 1);
    EXPECT_EQ(lbs->m_CategorySwitch->GetOptionNum(), 2);
    EXPECT_FLOAT_EQ(lbs->m_CategorySwitch->m_Scroller.m_MaxSpeed, 15.0f);
}

TEST_F(LBScreenTest, AListComesBackWhereItWasLeftAndAReturnKeepsTableCategoryAndPlace) {
    open(2, true);
    // The first table has to be applied before the switch moves on to 7, because a change made
    // during the wait would replace it.
    placeSwitch();
    frames(45);
    switchTo(7);
    frames(45);
    settle();
    leaveListAtRow40();
    ASSERT_EQ(shown(), std::vector<int>{1});
    lbs->SwitchCategoryLeft();
    settle();
    EXPECT_EQ(pageOf(0).m_List->m_Top, 40);
    EXPECT_EQ(pageOf(0).m_List->m_Selected, 2);

    // Leaves with the second category shown, so the place of the first list must come from what
    // the screen remembers and not from a page still showing it.
    lbs->SwitchCategoryRight();
    settle();
    leave(KELGUI::Activation_Reorientation);
    enter(KELGUI::Activation_Reorientation);
    // The screen asks the switch for table 7, not for the active table 5; placeSwitch then answers
    // as the switch would.
    EXPECT_EQ(tableSwitch()->m_PreselectedID, 7);
    placeSwitch();
    frames(45);
    settle();
    EXPECT_EQ(lbs->m_TableID, 7);
    EXPECT_EQ(lbs->m_ActiveCategory, 1);
    lbs->SwitchCategoryLeft();
    settle();
    EXPECT_EQ(pageOf(0).m_List->m_Top, 40);

    // With flags of 0 nothing is carried over: the table is the active one again, the category is
    // the first and its list starts at the top.
    leave(0);
    enter(0);
    EXPECT_EQ(tableSwitch()->m_PreselectedID, 5) << "a fresh entry shows the active table";
    placeSwitch();
    frames(45);
    settle();
    EXPECT_EQ(lbs->m_TableID, 5);
    EXPECT_EQ(lbs->m_ActiveCategory, 0);
    EXPECT_EQ(pageOf(0).m_List->m_Top, 0);
}

// A list left further down than its board now reaches comes back at its top.
TEST_F(LBScreenTest, AListLeftBelowItsShrunkBoardComesBackAtItsTop) {
    open(2);
    settle();
    leaveListAtRow40();
    // The board shrinks while its category is hidden. Row 40 no longer exists among three entries
    // when the list is shown again.
    boardOf(0).Fill(3);
    lbs->SwitchCategoryLeft();
    settle();
    EXPECT_EQ(pageOf(0).m_List->m_Top, 0);
}

TEST_F(LBScreenTest, ArrowKeysBecomeTheCarouselAndListButtons) {
    open(2);
    settle();
    boardOf(0).Fill(100);
    frames(2);
    // Starts from the first entry, so the sum of top and selection is 0 before the keys are sent.
    pageOf(0).m_List->SetSelection(0, 0);
    cTabletScreenLayerHandler* handler = lbs->GetLayerHandler();
    ASSERT_NE(handler, nullptr);
    // The same keys mean different things depending on which handler has the focus, so the focus
    // is set and checked first.
    lbs->m_LBKeyHandler.SetFocused();
    ASSERT_EQ(handler->m_Dispatcher.m_Focused, &lbs->m_LBKeyHandler);
    cGUIListBox* list = pageOf(0).m_List;
    GUI::sButtonEventData down = key(4);
    lbs->OnKeyEvent(down); // 31: a row on
    // Half a second for the list to finish its move.
    frames(30);
    EXPECT_EQ(list->m_Top + list->m_Selected, 1);
    GUI::sButtonEventData up = key(7);
    lbs->OnKeyEvent(up); // 30: a row back
    frames(30);
    EXPECT_EQ(list->m_Top + list->m_Selected, 0);
    GUI::sButtonEventData right = key(5);
    EXPECT_TRUE(lbs->OnKeyEvent(right)); // 29
    EXPECT_EQ(lbs->m_Switching, 1);
    settle();
    EXPECT_EQ(lbs->m_ActiveCategory, 1);
    GUI::sButtonEventData left = key(6);
    EXPECT_TRUE(lbs->OnKeyEvent(left)); // 28
    settle();
    EXPECT_EQ(lbs->m_ActiveCategory, 0);

    // With the title bar focused the keys become the layer's buttons; others are not taken.
    lbs->m_KeyHandler.SetFocused();
    // Pairs of key and expected layer button, with -1 for a key that is not taken. Key 5 turned
    // the carousel above but becomes button 0 here, and keys 4 and 6, which worked on the list,
    // are refused.
    for (auto [k, code] : {std::pair{0, 6}, {1, 5}, {2, 7}, {3, 4}, {5, 0}, {4, -1}, {6, -1}, {9, -1}}) {
        layer.codes.clear();
        GUI::sButtonEventData e = key(k);
        const bool taken = lbs->OnKeyEvent(e);
        if (code < 0)
            EXPECT_FALSE(taken) << k;
        // The whole record is compared, so a refused key must not reach the layer and an accepted
        // one must arrive exactly once.
        EXPECT_EQ(layer.codes, code >= 0 ? std::vector<int>{code} : std::vector<int>{}) << k;
    }
}

// The configuration: categories and extra entries beyond their bounds are refused, other objects
// dropped; a screen whose type is not 1 is left out of its layer.
TEST_F(LBScreenTest, TheConfigurationKeepsSixteenCategoriesFourExtraEntriesAndRefusesOtherTypes) {
    // Odd differs from the other screen in its type of 2, and Junk is an object that is neither a
    // category nor an extra entry.
    std::string cfg =
        "Screens = { Class = cKELScreenLayer\n Handler = { Class = cTabletScreenLayerHandler }\n"
        " Odd = { Movie = lbs.cfg\n Handler = { Class = cLBScreen\n Type = 2 } }\n"
        " LBScreen = { Movie = lbs.cfg\n Handler = { Class = cLBScreen\n TableSwitch = \"\"\n"
        "  Junk = { Class = cLBScreenDialSwitch }\n";
    // One more than the sixteen that are kept.
    for (int i = 0; i < 17; ++i)
        cfg += "  C" + std::to_string(i) +
               " = { Class = cOnlineHighscoreData\n DataRow = cPSOnlineLBDataRow\n"
               " Type = 0 }\n";
    // The ids run from -2 to -6 and the boards from 90 to 94. The fourth entry, -5 with board 93,
    // is the last to fit, and -6 is refused.
    for (int i = 0; i < 5; ++i)
        cfg += "  E" + std::to_string(i) +
               " = { Class = cLBScreenExtraTableListEntry\n ID = " + std::to_string(-2 - i) +
               "\n AllTimeLBID = 9" + std::to_string(i) + " }\n";
    cfg += " } } }\n";
    write("layer.cfg", cfg);
    Qo::Config config;
    Qo::TextFileMessages messages;
    const std::string name = dir.path() + "/layer.cfg";
    ASSERT_TRUE(config.loadFromFile(Qo::PureString(name.c_str()), messages, nullptr));
    cConfigSerializer serializer;
    serializer.Create(config);
    cObjectPtr object = serializer.GetObject(Qo::PureString("Screens"));
    // Checked before the cast, as the object comes from a configuration and its class is known
    // only at run time.
    ASSERT_TRUE(object.IsInstanceOf(&cKELScreenLayer::s_ClassRTI));
    auto* screens = static_cast<cKELScreenLayer*>(object.object);
    EXPECT_EQ(screens->GetScreenByName(Qo::PureString("Odd")), nullptr);
    GUI::cGUIScreen* made = screens->GetScreenByName(Qo::PureString("LBScreen"));
    ASSERT_NE(made, nullptr);
    auto* handler = static_cast<cLBScreen*>(made->GetHandler());
    EXPECT_EQ(handler->GetCategoryCount(), 16);
    EXPECT_EQ(handler->m_ExtraEntries.getCount(), 4);
    ASSERT_NE(handler->FindExtraEntry(-5), nullptr);
    EXPECT_EQ(handler->FindExtraEntry(-5)->m_AllTimeLBID, 93);
    EXPECT_EQ(handler->FindExtraEntry(-6), nullptr);
    // A category read from the configuration is linked to its screen just as one added in code.
    EXPECT_EQ(handler->GetCategory(0)->m_Screen, handler);
    // The layer is destroyed first, while the objects it refers to still exist. They are then
    // deleted one by one, and the list is emptied so that the serializer keeps no pointers to
    // them.
    screens->Destroy();
    for (int i = 0; i < serializer.m_CreatedObjects.getCount(); ++i)
        serializer.m_CreatedObjects[i].Delete();
    serializer.m_CreatedObjects.removeAll();
}

} // namespace
