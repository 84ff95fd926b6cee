// The statistics screen on the demo table's bookings ("settings" fragment) under the table flow
// object: values per filter, the filter's three switches, clearing after the question box, the
// key mapping and the empty list outside a game.

#include "demo/DemoTableHost.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "mok/TableFlowSteps.h"

#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Screens/StatisticsScreen.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Records the button events the layer gets from the screen.
class RecordingLayer : public cKELScreenLayer {
public:
    // Kept in order of arrival. Tests clear it before a step to see that step's codes alone.
    std::vector<int> codes;
    bool OnButtonEvent(GUI::sButtonEventData& event) override {
        codes.push_back(event.button);
        // Reports each event as taken without calling the base layer, so a forwarded code is
        // recorded and causes no navigation.
        return true;
    }
};

// Runs the demo table under a real flow object, with the statistics screen already active on a
// recording layer when a test begins. Sounds, screen services and message boxes are test doubles,
// so a test can read back what the screen asked for.
class StatisticsScreen : public testing::Test {
protected:
    void SetUp() override {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game", "opmenu", "settings"});
        host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
        moktest::TableFlowSetUp setUp;
        setUp.beforeMetaInfo = moktest::WithoutTrophies;
        // Installed before the host starts. The flow pointer handed over here is the one table()
        // later dereferences.
        moktest::InstallTableFlowSteps(*host, flow, setUp);
        // If the host fails to start, the rest of SetUp is left out and gtest skips the test body,
        // but TearDown still runs.
        ASSERT_TRUE(host->start()) << host->error();
        SetGUISFX(&sounds);
        SetScreenServices(&services);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>();
        // The question and its two answers need texts. The clearing test finds the box by the
        // first of these names.
        boxes->addTexts({"AUDITS_AREYOUSURE", "CLEAR_AUDITS", "MBCANCEL"});
        layer.SetHandler(new cTabletScreenLayerHandler);
        stats = new cStatisticsScreen;
        layer.AddScreen(
            new cVAVOZIScreen(stats, Qo::PureString("StatisticsScreen"), Qo::PureString(""), &layer));
        // No frame loop drives this layer, so the test makes the calls itself: bind, become the
        // layer's current screen, then activate. After this the data has its table and the profile
        // listener is on.
        stats->OnPostInitialize();
        layer.NavToEntryPoint(Qo::PureString("StatisticsScreen"), 0, 0);
        stats->Activate(0);
        stats->StartActivation();
    }
    void TearDown() override {
        // The layer goes first, while the doubles and the table its screen uses still exist. The
        // two global pointers are cleared before the members they point to are destroyed, and the
        // host goes last.
        layer.Destroy();
        boxes.reset();
        SetScreenServices(nullptr);
        SetGUISFX(nullptr);
        host.reset();
    }

    // Valid only between a successful start and TearDown, because it dereferences the flow pointer
    // unchecked.
    GLTable& table() { return *flow->GetTable(); }
    SettingsHandler& handler() {
        return *static_cast<SettingsHandler*>(table().GetServices().settingsHandler);
    }
    // The value text the screen's data shows for statistic i under its filter.
    std::string value(int i) { return table().GetStatValue(i, stats->GetData()->IsAllTime() ? 1 : 0); }

    // As the first member it is built before the host and destroyed after it.
    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    GUISoundDouble sounds;
    RecordingScreenServices services;
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    RecordingLayer layer;
    cStatisticsScreen* stats = nullptr;
};

TEST_F(StatisticsScreen, ShowsTheRunningTablesStatisticsPerFilter) {
    ASSERT_EQ(stats->GetData()->GetTable(), &table());
    ASSERT_EQ(stats->GetData()->GetDataSize(), 2);
    // True means all-time, which is the filter a newly opened screen starts with.
    EXPECT_TRUE(stats->GetFilter());
    EXPECT_TRUE(stats->GetData()->IsAllTime());
    // Setting a booking writes both columns, so the same 7 must appear under either filter.
    handler().SetBooking(handler().stats[1], BookingValue(7LL));
    // Read before the click, because value() follows the current filter and would give the other
    // column afterwards.
    const std::string allTime = value(1);
    stats->OnComponentEvent(GUI::ComponentEvent_Clicked, cStatisticsScreen::Id_FilterBtn);
    EXPECT_FALSE(stats->GetData()->IsAllTime());
    const std::string sinceReset = value(1);
    EXPECT_EQ(allTime, "7");
    EXPECT_EQ(sinceReset, "7");
}

TEST_F(StatisticsScreen, TheFilterTogglesByButtonAndCode3) {
    // The revision rises when the list has to be redrawn, so a filter change that left it alone
    // would keep old values on show.
    const int revision = stats->GetData()->m_Revision;
    stats->OnComponentEvent(GUI::ComponentEvent_Clicked, cStatisticsScreen::Id_FilterBtn);
    EXPECT_FALSE(stats->GetFilter());
    EXPECT_GT(stats->GetData()->m_Revision, revision);
    // Press and repeat each toggle once: the filter is off after the click above, on after the
    // press and off again after the repeat.
    for (int kind : {GUI::ButtonFlag_Press, GUI::ButtonFlag_Repeat}) {
        GUI::sButtonEventData e;
        e.button = cStatisticsScreen::FilterCode;
        e.flags = uint16_t(kind);
        const bool before = stats->GetFilter();
        EXPECT_TRUE(stats->OnButtonEvent(e));
        EXPECT_NE(stats->GetFilter(), before);
        EXPECT_EQ(stats->GetData()->IsAllTime(), stats->GetFilter());
    }
    // Three toggles but two sounds: the screen plays one for the key code, and the button click
    // adds none here.
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_SettingsOnOff, KELGUI::SFX_SettingsOnOff}));
    // Held and other codes are not taken.
    GUI::sButtonEventData held;
    held.button = cStatisticsScreen::FilterCode;
    held.flags = GUI::ButtonFlag_Held;
    EXPECT_FALSE(stats->OnButtonEvent(held));
    GUI::sButtonEventData other;
    other.button = 9;
    EXPECT_FALSE(stats->OnButtonEvent(other));
}

TEST_F(StatisticsScreen, ClearingAfterTheQuestionResetsTheBookingsAndShowsSinceReset) {
    // Stored bookings outlive a test: count from what the table holds.
    const int before = std::stoi(table().GetStatValue(1, 1));
    handler().IncBooking(handler().stats[1]);
    handler().IncBooking(handler().stats[1]);
    // With 7 stored from an earlier test, two increments give "9". A fixed expected number would
    // depend on the order in which tests run.
    const std::string counted = std::to_string(before + 2);
    // Answer 1 cancels and 0 confirms. Cancel has to come first, since its checks need the counts
    // and the all-time filter still in place.
    for (int answer : {1, 0}) {
        // Emptied for each round, so the question logged in the first round cannot pass for the
        // second one.
        boxes->log.clear();
        stats->OnComponentEvent(GUI::ComponentEvent_Clicked, cStatisticsScreen::Id_ResetBtn);
        // The box needs some ticks to open before its text is in the log, and more after the
        // answer for the screen to act on it.
        boxes->Ticks(3);
        bool asked = false;
        for (const std::string& line : boxes->log)
            asked = asked || line.find("AUDITS_AREYOUSURE") != std::string::npos;
        EXPECT_TRUE(asked) << answer;
        boxes->layer->Answer(answer);
        boxes->layer->Gone();
        boxes->Ticks(3);
        if (answer == 1) {
            // "MBCANCEL": nothing changes.
            EXPECT_TRUE(stats->GetFilter());
            EXPECT_EQ(value(1), counted);
        }
    }
    EXPECT_FALSE(stats->GetFilter());
    EXPECT_FALSE(stats->GetData()->IsAllTime());
    // Confirming switched the filter, so value() now reads the since-reset column. The all-time
    // column is asked for by its number below.
    EXPECT_EQ(value(1), "0");
    EXPECT_EQ(table().GetStatValue(1, 1), counted) << "all-time values stay";
}

TEST_F(StatisticsScreen, KeysMapByTheFocusedHandler) {
    struct Case {
        int key;
        int code; // -1: not taken
    };
    layer.codes.clear();
    // The focused handler decides how OnKeyEvent treats a key, so the focus is set before the keys
    // are sent.
    stats->m_KeyHandler.SetFocused();
    // Five keys are translated, for example key 0 reaches the layer as code 6 and key 5 as code 0.
    // Since 0 is a real code, -1 marks a key that is not taken.
    for (Case c : {Case{0, 6}, Case{1, 5}, Case{2, 7}, Case{3, 4}, Case{5, 0}, Case{4, -1}, Case{6, -1},
                   Case{7, -1}, Case{9, -1}}) {
        layer.codes.clear();
        GUI::sButtonEventData e;
        e.button = c.key;
        const bool taken = stats->OnKeyEvent(e);
        // Taken and forwarded go together here: a refused key must not reach the layer at all.
        EXPECT_EQ(taken, c.code >= 0) << c.key;
        if (c.code >= 0)
            EXPECT_EQ(layer.codes, (std::vector<int>{c.code})) << c.key;
        else
            EXPECT_TRUE(layer.codes.empty()) << c.key;
    }
    // The list's handler: other keys go on unchanged and are reported not taken.
    stats->m_ListKeys.SetFocused();
    layer.codes.clear();
    GUI::sButtonEventData other;
    // Key 2 became code 7 under the other handler. Here it arrives as 2, and the screen reports it
    // as not taken even though the recording layer answered true.
    other.button = 2;
    EXPECT_FALSE(stats->OnKeyEvent(other));
    EXPECT_EQ(layer.codes, (std::vector<int>{2}));
}

TEST_F(StatisticsScreen, WithoutARunningTableTheListIsEmpty) {
    cStatisticsData data;
    EXPECT_EQ(data.GetDataSize(), 0);
    data.SetTable(nullptr);
    EXPECT_EQ(data.GetDataSize(), 0);
    // The screen's data had two entries from the running table, so 0 shows that a null table
    // empties a filled list too.
    stats->GetData()->SetTable(nullptr);
    EXPECT_EQ(stats->GetData()->GetDataSize(), 0);
}

// A reloaded profile redraws the shown list under the screen's filter; the screen stops listening when
// it leaves.
TEST_F(StatisticsScreen, AReloadedProfileRedrawsTheListUntilTheScreenLeaves) {
    ASSERT_TRUE(stats->m_ProfileListener.IsListening());
    // Leaves the starting filter first. A reload that put the filter back to all-time would go
    // unnoticed otherwise.
    stats->OnComponentEvent(GUI::ComponentEvent_Clicked, cStatisticsScreen::Id_FilterBtn);
    ASSERT_FALSE(stats->GetFilter());
    const int revision = stats->GetData()->m_Revision;
    cUserProfileHandler::Get()->loadedEvent.Trigger();
    EXPECT_GT(stats->GetData()->m_Revision, revision);
    EXPECT_FALSE(stats->GetData()->IsAllTime()) << "the filter is kept";

    stats->Deactivate(0);
    EXPECT_FALSE(stats->m_ProfileListener.IsListening());
    // Read after the leave, so a redraw caused by leaving itself is not mistaken for one caused by
    // the reload.
    const int left = stats->GetData()->m_Revision;
    cUserProfileHandler::Get()->loadedEvent.Trigger();
    EXPECT_EQ(stats->GetData()->m_Revision, left);
}

TEST_F(StatisticsScreen, EnterEventCarriesTheScreensName) {
    // Created after SetUp has activated the screen, so it holds only the event triggered on the
    // next line.
    EnterEventRecord record;
    stats->TriggerActivationEvent();
    EXPECT_EQ(record.lines, (std::vector<std::string>{"enter StatisticsScreen"}));
}

} // namespace

namespace {

using namespace qotest;

// The screen in a movie of its own outside a game: rows, chooser and table icon.
class StatisticsMovie : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        for (const char* e : {"STATISTICS_ALL_TIME=All time", "STATISTICS_LAST_RESET=Since reset"})
            addText(e);
        // The texts were added by hand, so the table is put in order before the screens look them
        // up.
        host->texts.sort();
        GuiModelDescription model;
        // The config below refers to these shapes by name, so a renamed rectangle or plane has to
        // be changed in both places.
        model.root.children = {guiTextRectangle("NameRect", 2, 0.4f).at(0, 0.8f, -5),
                               guiTextRectangle("OptRect", 1, 0.4f).at(0.5f, 0.8f, -5),
                               guiTextRectangle("TopRect", 1, 0.2f).at(0, 1.1f, -5),
                               guiRectangle("NextRect", 0.3f, 0.3f).at(1.3f, 0.8f, -5),
                               guiRectangle("PrevRect", 0.3f, 0.3f).at(-1.3f, 0.8f, -5),
                               guiRectangle("ListRect", 2, 1).at(0, 0, -5),
                               guiPlane("IconPlane", 0.3f, 0.3f).at(-1.3f, -0.8f, -5)};
        // Makes N1 to N3 and V1 to V3, one name and one value text for each row. The rows lie 0.3
        // apart, from y 0.2 for the first to -0.4 for the third.
        for (int r = 1; r <= 3; ++r)
            for (const char* part : {"N", "V"})
                model.root.children.push_back(guiTextRectangle(std::string(part) + std::to_string(r), 1, 0.2f)
                                                  .at(0, 0.5f - 0.3f * r, -5));
        // All rows use this one pair of planes. Each row still has its own nodes for them, and the
        // focus checks look at the visibility of those nodes.
        model.root.children.push_back(guiPlane("OnPlane", 2, 0.2f).at(0, 0, -6));
        model.root.children.push_back(guiPlane("OffPlane", 2, 0.2f).at(0, 0, -6));
        model.materials = {movieMaterial("M")};
        write("st.qom", buildGuiModel(model));
        write("icon_default.tga", buildGuiTexture(1, 1, {{90, 90, 90, 255}}));
        // Both pieces stop right after "Rectangle = ", so each use must add a shape name and the
        // closing brace.
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = ";
        const std::string area = "Class = cGUIQORectangleAreaNode\n Rectangle = ";
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = st.qom\n"
                          "  Anim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                          "  Leaderboard = { Class = cGUIQOGroupNode\n"
                          "    TableIcon = { Class = cGUIQOPlaneNode\n Plane = IconPlane\n"
                          "      DefaultTextureName = icon_default.tga }\n"
                          "    FilterChooser = { Class = cGUIQOGroupNode\n"
                          "      Name = { " +
                          text + "NameRect }\n      Option = { " + text + "OptRect }\n      TopText = { " +
                          text + "TopRect }\n      NextButton = { Class = cGUIQOGroupNode\n Area = { " +
                          area + "NextRect } }\n      PrevButton = { Class = cGUIQOGroupNode\n Area = { " +
                          area +
                          "PrevRect } } }\n"
                          "    ListBox = { Class = cGUIQOGroupNode\n Area = { " +
                          area + "ListRect }\n";
        // Rows 1 and 2, then a gap: row 3 is not bound.
        for (int r : {1, 2, 4}) {
            // The config's Row04 borrows the shapes N3 and V3, as the model has no fourth set.
            // Binding counts up from Row01 and stops at the missing Row03, so Row04 stays unused
            // although it is complete.
            const std::string n = std::to_string(r == 4 ? 3 : r);
            cfg += "      Row0" + std::to_string(r) + " = { Class = cGUIQOGroupNode\n" +
                   "        BackgroundOn = { Class = cGUIQOPlaneNode\n Plane = OnPlane }\n" +
                   "        BackgroundOff = { Class = cGUIQOPlaneNode\n Plane = OffPlane }\n" +
                   "        Name = { " + text + "N" + n + " }\n        Value = { " + text + "V" + n +
                   " } }\n";
        }
        // Closes ListBox, Leaderboard and Root.
        cfg += "    } } }\n";
        write("st.cfg", cfg);
    }

    void TearDown() override {
        // The turning test changes this global, and the next test expects to start unturned.
        GUI::gGUI.m_Orientation = 0;
        ScreenLayerRig::TearDown();
    }

    cStatisticsScreen* stats() const { return handler<cStatisticsScreen>("Statistics"); }
};

TEST_F(StatisticsMovie, OutsideAGameTheRowsBindUntilAGapTheListIsEmptyAndTheChooserFollows) {
    // A flow object left by another test would give the screen a table, and the checks for an
    // empty list would then mean nothing.
    ASSERT_EQ(GameFlowObject_Table::m_Instance, nullptr);
    createPlain(
        " Statistics = { Movie = st.cfg\n MovieP = st.cfg\n Handler = { Class = cStatisticsScreen } }\n" +
        screenGroup("Other"));
    start("Statistics");
    frames(30);
    cStatisticsScreen* s = stats();
    ASSERT_NE(s, nullptr);
    // The rows come from the movie and the entries from the table, so two rows are bound even
    // though there is nothing to list.
    EXPECT_EQ(s->GetData()->GetRowCount(), 2);
    EXPECT_EQ(s->GetData()->GetDataSize(), 0);
    // -1 stands for no table, and the icon falls back to its default texture.
    EXPECT_EQ(s->GetTableId(), -1);
    auto* icon = dynamic_cast<cGUIQOPlaneNode*>(
        screen("Statistics")->m_Movie->GetNode(Qo::PureString("Root.Leaderboard.TableIcon")));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->m_TextureState, cGUIQOPlaneNode::State_Default) << "the default icon";
    ASSERT_NE(s->GetChooser(), nullptr);
    // The chooser's data uses the same numbers as the table's columns: 1 for all-time, 0 for since
    // reset.
    EXPECT_EQ(s->GetChooser()->GetSelectedData(), 1);
    GUI::sButtonEventData code3 = press(cStatisticsScreen::FilterCode);
    EXPECT_TRUE(s->OnButtonEvent(code3));
    // The filter can change without the chooser being touched, so the screen must move the chooser
    // along: 1 to 0 by the key code, then back to 1 by the button.
    EXPECT_EQ(s->GetChooser()->GetSelectedData(), 0);
    s->OnComponentEvent(GUI::ComponentEvent_Clicked, cStatisticsScreen::Id_FilterBtn);
    EXPECT_EQ(s->GetChooser()->GetSelectedData(), 1);
    // The focused row shows its "on" background; the row before it goes back to "off".
    cStatisticsData* data = s->GetData();
    GUI::cGUIComponentGroup& rows = s->GetListBox()->m_RowGroup;
    const auto on = [&](int r) { return data->GetRow(r).m_BackgroundOn.m_Node->IsVisible(); };
    const auto off = [&](int r) { return data->GetRow(r).m_BackgroundOff.m_Node->IsVisible(); };
    data->SetFocused(rows, 0, 0);
    EXPECT_TRUE(on(0) && !off(0));
    // No focus-lost call is made for row 0, so SetFocused itself has to put the earlier row back
    // to "off".
    data->SetFocused(rows, 1, 1);
    EXPECT_TRUE(!on(0) && off(0));
    EXPECT_TRUE(on(1) && !off(1));
    data->OnFocusLost(rows, 1, 1);
    EXPECT_TRUE(!on(1) && off(1));
    // The chooser's own change sets the filter.
    s->GetChooser()->SetSelectedByData(0);
    // The other direction: the chooser already holds 0, and this event makes the screen take its
    // filter from there.
    s->OnComponentEvent(GUI::ComponentEvent_ValueSet, cStatisticsScreen::Id_FilterChooser);
    EXPECT_FALSE(s->GetFilter());
    EXPECT_FALSE(s->GetData()->IsAllTime());
}

TEST_F(StatisticsMovie, ATurnWhileComingInSendsNoSecondEnterEventAndKeepsTheFilter) {
    createOriented(
        " Statistics = { Movie = st.cfg\n MovieP = st.cfg\n Handler = { Class = cStatisticsScreen } }\n" +
        screenGroup("Other"));
    // Created before the activation, so the first enter event is counted and a second one from the
    // turn would show up next to it.
    EnterEventRecord record;
    layer->Activate(Qo::PureString("Statistics"), 0);
    // One frame brings the screen up but leaves it still coming in, as the test needs. Running it
    // to rest first would test an ordinary turn.
    frames(1);
    cStatisticsScreen* s = stats();
    ASSERT_NE(s, nullptr);
    GUI::sButtonEventData code3 = press(cStatisticsScreen::FilterCode);
    s->OnButtonEvent(code3);
    // The turn must start from a filter other than the all-time one, or a lost choice could not be
    // told from a kept one.
    ASSERT_FALSE(s->GetFilter());
    layer->ChangeOrientation(1);
    frames(40);
    EXPECT_EQ(current(), "Statistics");
    EXPECT_EQ(record.lines, (std::vector<std::string>{"enter Statistics"}));
    EXPECT_FALSE(s->GetFilter());
    EXPECT_FALSE(s->GetData()->IsAllTime());
    // A newly opened screen's chooser shows 1, so after the turn it has to be set again from the
    // filter that was kept.
    EXPECT_EQ(s->GetChooser()->GetSelectedData(), 0);
}

} // namespace
