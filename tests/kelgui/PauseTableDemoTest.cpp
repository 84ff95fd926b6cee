// The pause screen and the table guide on the demo table under the table flow object: the
// restart and operator-menu questions during a game, and a guide run that saves the table,
// follows the book's pages, survives a covering screen and loads the table back (or restarts it
// when nothing was saved).

#include "demo/DemoTableHost.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "mok/TableFlowSteps.h"
#include "online/MetricEventsFixture.h"

#include "App/Controller.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Screens/PauseScreens.h"
#include "KEL_GUI/Screens/TableGuideScreen.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/Tweaks.h"

#include "kelgui/support/ScreenEventRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Also records the pause object's table view.
class PauseServices : public RecordingScreenServices {
public:
    // The two states are recorded as different strings, so a search for "table under menu" matches
    // only a call that showed the table.
    void ShowTableUnderMenu(bool show) override {
        calls.push_back(show ? "table under menu" : "table hidden");
    }
    void ResetTableViewport() override { calls.push_back("reset viewport"); }
    // The list is not cleared during a test, so a negative answer means the call has not been made
    // at any time since set-up.
    bool has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

class PauseTableDemo : public testing::Test {
protected:
    // The host must be running before the screens are made and navigated to, because the tests
    // reach the live table through it. The sounds and services are also in place before the first
    // screen is entered.
    void SetUp() override {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game", "opmenu"});
        host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
        moktest::TableFlowSetUp setUp;
        setUp.beforeMetaInfo = moktest::WithoutTrophies;
        // The flow pointer is null until these steps set it, so table() can be used only once
        // set-up has succeeded.
        moktest::InstallTableFlowSteps(*host, flow, setUp);
        ASSERT_TRUE(host->start()) << host->error();
        SetGUISFX(&sounds);
        SetScreenServices(&services);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>();
        boxes->addTexts({"RESTARTGAME_REALLY", "YES", "GUI_NO", "OP_MENU_WARNING", "CONTINUE", "MBCANCEL"});
        layer.m_PauseMenu = true;
        // The fixture keeps plain pointers for driving the handlers directly and never deletes
        // them. They are handed to the screens added to the layer below.
        pause = new cPauseScreen;
        guide = new cTableGuideScreen;
        layer.AddScreen(new cVAVOZIScreen(pause, Qo::PureString("PauseScreen"), Qo::PureString(""), &layer));
        layer.AddScreen(new cVAVOZIScreen(guide, Qo::PureString("TableGuide"), Qo::PureString(""), &layer));
        pause->OnPostInitialize();
        guide->OnPostInitialize();
        layer.NavToEntryPoint(Qo::PureString("PauseScreen"), 0, 0);
        // The counter is global, so the tests compare it with this starting value, and tear-down
        // puts the value back.
        counter = controller.guideCounter;
    }
    // The layer goes first, while the sounds, services and table its screens may use still exist.
    // The host goes after everything that was built on it.
    void TearDown() override {
        layer.Destroy();
        boxes.reset();
        SetScreenServices(nullptr);
        SetGUISFX(nullptr);
        host.reset();
        controller.guideCounter = counter;
    }
    GLTable& table() { return *flow->GetTable(); }
    // Runs three ticks so that a requested box can come up, then returns what follows "activate "
    // (9 characters) in the log. A line "activate OP_MENU_WARNING" gives "OP_MENU_WARNING". The
    // log is cleared, so the next call reports only newer boxes.
    std::vector<std::string> shown() {
        boxes->Ticks(3);
        std::vector<std::string> out;
        for (const std::string& line : boxes->log)
            if (line.find("activate ") != std::string::npos)
                out.push_back(line.substr(line.find("activate ") + 9));
        boxes->log.clear();
        return out;
    }
    // Picks a button by index, reports the box as gone, then ticks so that the answer can reach
    // the screen that asked. In these tests 0 agrees and 1 declines.
    void answer(int index) {
        boxes->layer->Answer(index);
        boxes->layer->Gone();
        boxes->Ticks(3);
    }
    // A guide run's start as the collection drives it.
    void startGuide(int code) {
        guide->Activate(code);
        guide->StartActivation();
        ASSERT_TRUE(guide->OnActivate(0));
    }
    void leaveGuide(int code) {
        guide->Deactivate(code);
        ASSERT_TRUE(guide->OnDeactivate(0));
        guide->Deactivated();
    }
    // Takes the table's state as raw bytes, with an explicit length so that zero bytes do not cut
    // it short. The result is empty when the job produced no buffer.
    std::string save() {
        SaveTableJob job;
        job.Start(Qo::PureString("Default"));
        return job.GetBuffer() ? std::string(job.GetBuffer()->GetData(), size_t(job.GetBuffer()->GetLength()))
                               : std::string();
    }

    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    GUISoundDouble sounds;
    PauseServices services;
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    cKELScreenLayer layer;
    cPauseScreen* pause = nullptr;
    cTableGuideScreen* guide = nullptr;
    uint8_t counter = 0;
};

TEST_F(PauseTableDemo, RestartDuringAGameAsksAndYesRestartsWithTheEventAndFlush) {
    table().GameBegin();
    ScreenEventCount<cVudavivRestartTableEvent> restarted;
    // The frame statistics run an hour's window: only a flush reports it at the next step.
    onlinetest::FrameRateWindow window(3600.0f);
    onlinetest::Heard reports(cFPSStatEvent::s_ClassRTI);
    window.Step(0.02f);
    pause->OnComponentEvent(0, cPauseScreen::Id_Restart);
    EXPECT_EQ(shown(), (std::vector<std::string>{"RESTARTGAME_REALLY"}));
    answer(1);
    EXPECT_TRUE(table().GetPlayTable()->gameRunning) << "no: nothing";
    EXPECT_EQ(restarted.count, 0);

    // The declined question must leave nothing behind, so the same press asks again.
    pause->OnComponentEvent(0, cPauseScreen::Id_Restart);
    EXPECT_EQ(shown(), (std::vector<std::string>{"RESTARTGAME_REALLY"}));
    answer(0);
    EXPECT_EQ(restarted.count, 1);
    // The flush alone delivers nothing here. The report arrives with the next step, long before
    // the hour is up.
    EXPECT_TRUE(reports.events.empty());
    window.Step(0.02f);
    EXPECT_EQ(reports.events.size(), 1u) << "the restart closed the frame-rate window";
    EXPECT_TRUE(services.has("close pause menu"));
    EXPECT_FALSE(table().GetPlayTable()->gameRunning);
}

TEST_F(PauseTableDemo, TheOperatorMenuDuringAGameAsksAndContinueOpensIt) {
    table().GameBegin();
    ScreenEventCount<cVudavivStartOPMenuEvent> started;
    pause->OnComponentEvent(0, cPauseScreen::Id_OpMenu);
    EXPECT_EQ(shown(), (std::vector<std::string>{"OP_MENU_WARNING"}));
    // The press alone must not send the event; it waits for the answer.
    EXPECT_EQ(started.count, 0);
    answer(0);
    EXPECT_EQ(started.count, 1);
    EXPECT_TRUE(services.has("close pause menu"));
}

TEST_F(PauseTableDemo, AGuideRunSavesFollowsPagesSurvivesACoverAndLoadsTheTableBack) {
    table().GameBegin();
    // A marker for the load at the end: it is saved as 1, changed to 0 during the guide, and must
    // read 1 again.
    table().GetTweaks().ballSave.mode = 1;
    const std::string before = save();
    ASSERT_FALSE(before.empty());

    // The start is spelled out instead of using startGuide, because the pages have to be turned
    // between StartActivation and OnActivate.
    guide->Activate(0);
    guide->StartActivation();
    EXPECT_TRUE(guide->IsTableSaved());
    // The cast keeps the wrap of the 8-bit counter: from 255 the expected value is 0, not 256.
    EXPECT_EQ(controller.guideCounter, uint8_t(counter + 1));
    // Pages turned before the guide starts: the last one is shown once it starts.
    guide->OnSetActivePage(1);
    guide->OnSetActivePage(2);
    // Page -1 means that none has been shown yet; the request is only remembered.
    EXPECT_EQ(guide->GetGuidePage(), -1);
    ASSERT_TRUE(guide->OnActivate(0));
    EXPECT_TRUE(guide->IsGuideStarted());
    EXPECT_EQ(guide->GetGuidePage(), 2);
    EXPECT_TRUE(services.has("table under menu"));
    ASSERT_TRUE(flow->GetGuideState());
    EXPECT_EQ(std::string(flow->GetGuideState()->GetData(), size_t(flow->GetGuideState()->GetLength())),
              before);
    guide->OnSetActivePage(3);
    EXPECT_EQ(guide->GetGuidePage(), 3);

    // Another screen covers the guide and goes: save, page and view stay.
    leaveGuide(cTableGuideScreen::CoverCode);
    EXPECT_TRUE(guide->IsTableSaved());
    EXPECT_EQ(controller.guideCounter, uint8_t(counter + 1));
    // A covered guide must not give up the table view, since it will carry on with it.
    EXPECT_FALSE(services.has("reset viewport"));
    startGuide(cTableGuideScreen::CoverCode);
    EXPECT_EQ(guide->GetGuidePage(), 3);
    EXPECT_EQ(controller.guideCounter, uint8_t(counter + 1)) << "no second save";

    // The guide moved the table on; leaving loads the saved state back.
    host->frames(30);
    // With the setting changed after the save, only a real load can bring the 1 back.
    table().GetTweaks().ballSave.mode = 0;
    leaveGuide(0);
    EXPECT_FALSE(guide->IsTableSaved());
    EXPECT_FALSE(guide->IsGuideStarted());
    EXPECT_EQ(controller.guideCounter, counter);
    EXPECT_TRUE(services.has("reset viewport"));
    EXPECT_FALSE(flow->GetGuideState());
    EXPECT_EQ(table().GetTweaks().ballSave.mode, 1);
    EXPECT_TRUE(table().GetPlayTable()->gameRunning) << "play goes on";
}

TEST_F(PauseTableDemo, AGuideRunWithoutASavedStateRestartsTheTableOnLeaving) {
    // No game: nothing to save.
    startGuide(0);
    EXPECT_FALSE(flow->GetGuideState());
    // The game starts after the guide, so there is still no saved state, but there is now a
    // running game that a restart would end.
    table().GameBegin();
    leaveGuide(0);
    EXPECT_FALSE(table().GetPlayTable()->gameRunning) << "restarted, not loaded";
    EXPECT_EQ(controller.guideCounter, counter);
}

TEST_F(PauseTableDemo, TheGuidesBackResumesWhenItIsTheOnlyScreen) {
    // Set-up entered on the pause screen; entering here directly leaves the guide with no screen
    // to go back to.
    layer.NavToEntryPoint(Qo::PureString("TableGuide"), 0, 0);
    ScreenEventCount<cVudavivResumeSingleGameEvent> resumed;
    guide->OnDefaultBack();
    EXPECT_TRUE(services.has("close pause menu"));
    EXPECT_EQ(resumed.count, 1);
}

} // namespace
