// The base menu screen's table helpers on the demo table under the table flow object: Home in a
// pause menu by game type and game state, and the table guide's save and load jobs.

#include "demo/DemoTableHost.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "mok/TableFlowSteps.h"

#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Screens/LoadingScreen.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/Tweaks.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Drives a pause menu screen, the table save and load jobs and the loading screen against a
// started demo table. The fixture installs doubles for the frame seam, sounds, screen services and
// message boxes. Tests set the game's state or a double's flag, call the screen, then read the
// boxes asked, the service calls recorded and the flow objects handed on. The flag in this seam
// plays a running flow change, so a test can hold back leaving, restarting or the hand-over and
// then let it through.
struct FlowChangeSeam : Seams::GuiFrame {
    bool changing = false;
    bool flowChangeRunning() override { return changing; }
};

class ScreenTableDemo : public testing::Test {
protected:
    void SetUp() override {
        host = moktest::GameTableUnderFlow(flow, gameType);
        // A fatal failure here ends SetUp early; gtest skips the test body but still runs
        // TearDown, which therefore has to cope with boxes still being null.
        ASSERT_TRUE(host->start()) << host->error();
        Seams::current.guiFrame = &frame;
        SetGUISFX(&sounds);
        SetScreenServices(&services);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>();
        boxes->addTexts(
            {"REALLYWANTEXITTOMAINMENU", "EXITGAME_PROGRESSLOST", "EXITGAME_PROGRESSLOST_W_BOOSTER"});
        // The pause menu's screens, as the table's pause-menu object would hold them.
        layer.m_PauseMenu = true;
        // The fixture keeps these two pointers only to call and inspect the handlers; it never
        // deletes them itself.
        pause = new TestMenuScreen;
        loading = new TestLoadingScreen;
        layer.AddScreen(new cVAVOZIScreen(pause, Qo::PureString("PauseScreen"), Qo::PureString(""), &layer));
        layer.AddScreen(
            new cVAVOZIScreen(loading, Qo::PureString("LoadingScreen"), Qo::PureString(""), &layer));
        // Comes after both screens are added, because navigation finds a screen by its name.
        layer.NavToEntryPoint(Qo::PureString("PauseScreen"), 0, 0);
    }
    void TearDown() override {
        // The layer goes first, while the services, sounds and table its screens use are still in
        // place; the host goes last.
        layer.Destroy();
        boxes.reset();
        SetScreenServices(nullptr);
        SetGUISFX(nullptr);
        host.reset();
    }

    // Presses Home, gives the box three ticks to come up and returns the text after "activate " (9
    // characters) of each matching log line. An empty result means that no box was asked, not that
    // the screen was left.
    std::vector<std::string> home() {
        boxes->log.clear();
        pause->OnDefaultHome();
        boxes->Ticks(3);
        std::vector<std::string> out;
        for (const std::string& line : boxes->log)
            if (line.find("activate ") != std::string::npos)
                out.push_back(line.substr(line.find("activate ") + 9));
        return out;
    }
    GLTable& table() { return *flow->GetTable(); }

    // SetUp passes this on once; a test that wants another type later has to set it on the flow
    // object.
    int gameType = 0;
    // Declared before host, so it is built before the host and destroyed after it.
    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    FlowChangeSeam frame;
    GUISoundDouble sounds;
    RecordingScreenServices services;
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    cKELScreenLayer layer;
    TestMenuScreen* pause = nullptr;
    TestLoadingScreen* loading = nullptr;
};

TEST_F(ScreenTableDemo, HomeInASinglePlayPauseMenuWarnsOfLostProgressUntilTheGameIsOver) {
    ASSERT_EQ(GameFlowObject_Table::m_Instance, flow);
    table().GameBegin();
    ASSERT_TRUE(table().GetPlayTable()->gameRunning);
    EXPECT_EQ(home(), (std::vector<std::string>{"EXITGAME_PROGRESSLOST"}));
    EXPECT_TRUE(loading->objects.empty());

    services.booster = true;
    // Answer 1 stays in the game. The count of exactly one loading object further down also shows
    // that neither refusal left.
    boxes->layer->Answer(1);
    boxes->layer->Gone();
    boxes->Ticks(3);
    EXPECT_EQ(home(), (std::vector<std::string>{"EXITGAME_PROGRESSLOST_W_BOOSTER"}));
    boxes->layer->Answer(1);
    boxes->layer->Gone();
    boxes->Ticks(3);
    services.booster = false;

    // During a flow change leaving does nothing; after game over it leaves at once.
    table().GameEnd(100, 0, 0, 0);
    // The game is already over, so only the flow change can hold Home back here.
    frame.changing = true;
    EXPECT_TRUE(home().empty());
    EXPECT_TRUE(loading->objects.empty());
    frame.changing = false;
    EXPECT_TRUE(home().empty());
    ASSERT_EQ(loading->objects.size(), 1u);
    std::vector<std::string> calls;
    for (const std::string& call : services.calls)
        if (call.rfind("pane", 0) != 0)
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"main menu", "exit session"}));
    // Home has been pressed four times by now, yet one sound is recorded: the presses that ask or
    // are held back stay silent.
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_Home}));
    EXPECT_EQ(layer.GetCurrentScreen(), layer.GetScreenByName(Qo::PureString("LoadingScreen")));
}

TEST_F(ScreenTableDemo, HomeInAnOnlineOrSplitScreenPauseMenuAlwaysAsks) {
    // No game is begun, so the question comes from the game type alone.
    for (int type : {1, -1}) {
        flow->setGameType(type);
        EXPECT_EQ(home(), (std::vector<std::string>{"REALLYWANTEXITTOMAINMENU"})) << type;
        // "CONTINUE" leaves.
        boxes->layer->Answer(0);
        boxes->layer->Gone();
        boxes->Ticks(3);
    }
    // The list is not cleared between the passes, so one departure for each type adds up to two.
    EXPECT_EQ(loading->objects.size(), 2u);
}

TEST_F(ScreenTableDemo, TheSaveJobKeepsTheRunningGameAndTheLoadJobRestoresTheSameBytes) {
    SaveTableJob idle;
    // No game is running yet, so the job yields no buffer.
    idle.Start(Qo::PureString("Default"));
    EXPECT_FALSE(idle.GetBuffer());

    table().GameBegin();
    table().GetTweaks().ballSave.mode = 1;
    table().GetTweaks().ballSave.factor = 1.5f;
    SaveTableJob save;
    save.Start(Qo::PureString("Default"));
    ASSERT_TRUE(save.IsFinished());
    PlatformLib::RCOReference<PlatformLib::DataBuffer> state = save.GetBuffer();
    ASSERT_TRUE(state);
    EXPECT_GT(state->GetLength(), 0);
    EXPECT_LE(state->GetLength(), int(SaveTableJob::BufferSize));
    // Copied by length, since the state is binary and may hold zero bytes.
    const std::string saved(state->GetData(), size_t(state->GetLength()));

    // Played on and changed, then loaded back from the same bytes: the table is as it was saved.
    host->frames(30);
    table().GetTweaks().ballSave.mode = 0;
    table().GetTweaks().ballSave.factor = 0;
    LoadTableJob load(state);
    load.Start(Qo::PureString("Default"));
    EXPECT_TRUE(load.Restored());
    EXPECT_EQ(table().GetTweaks().ballSave.mode, 1);
    EXPECT_EQ(table().GetTweaks().ballSave.factor, 1.5f);
    EXPECT_EQ(std::string(state->GetData(), size_t(state->GetLength())), saved);

    // A state that does not fit gives no buffer, never a cut one.
    LogLines lines(log_kelgui);
    // The 64 replaces the default size limit; the refusal must also log exactly one line.
    SaveTableJob small(Qo::PureString("SaveTable"), 64);
    small.Start(Qo::PureString("Default"));
    EXPECT_FALSE(small.GetBuffer());
    EXPECT_EQ(lines.lines.size(), 1u);

    // The guide's snapshot held by the flow object asks before leaving even after game over.
    table().GameEnd(1, 0, 0, 0);
    flow->SetGuideState(state);
    EXPECT_EQ(home(), (std::vector<std::string>{"EXITGAME_PROGRESSLOST"}));
}

TEST_F(ScreenTableDemo, RestartWarnsForARunningGameOrABoosterAndRestartsOutsideAFlowChange) {
    bool booster = false;
    EXPECT_FALSE(pause->NeedRestartWarning(booster));
    table().GameBegin();
    EXPECT_TRUE(pause->NeedRestartWarning(booster));
    EXPECT_FALSE(booster);
    services.booster = true;
    // The return value was already true for the running game; what changes is the out parameter.
    EXPECT_TRUE(pause->NeedRestartWarning(booster));
    EXPECT_TRUE(booster);
    services.booster = false;

    frame.changing = true;
    pause->RestartTable(true);
    EXPECT_TRUE(table().GetPlayTable()->gameRunning);
    // The empty check comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(services.calls.empty() || services.calls.back() != "close pause menu");
    frame.changing = false;
    pause->RestartTable(true);
    EXPECT_FALSE(table().GetPlayTable()->gameRunning);
    EXPECT_EQ(services.calls.back(), "close pause menu");
    EXPECT_EQ(pause->GetPlayTableID(), flow->GetTableInfo().contextId);
}

TEST_F(ScreenTableDemo, TheLoadingScreenHandsTheTableOverAndSendsOneTableLoadedEventPerLoad) {
    int sent = 0;
    struct Sink {
        int* count;
        void On(cObjectPtr) { ++*count; }
    } sink{&sent};
    // Declared after sink, so it is destroyed first and its delegate never outlives the object it
    // points to.
    PlatformLib::EventHandler<void(cObjectPtr)> handler;
    handler.Register(cVudavivTableLoadedEvent::s_ClassRTI.GetEvent(),
                     Qo::Delegate<void(cObjectPtr)>::create<Sink, &Sink::On>(sink));
    auto* screen = new cLoadingScreen;
    layer.AddScreen(new cVAVOZIScreen(screen, Qo::PureString("TableLoading"), Qo::PureString(""), &layer));

    // The table's flow object, as a menu would hand it; the recording services keep it the host's.
    screen->StartActivation();
    screen->SetGFObject(flow);
    frame.changing = true;
    screen->OnUpdate(1.0f / 60);
    EXPECT_TRUE(services.changes.empty());
    frame.changing = false;
    screen->OnUpdate(1.0f / 60);
    ASSERT_EQ(services.changes.size(), 1u);
    EXPECT_EQ(services.changes[0], flow);
    EXPECT_EQ(screen->GetPendingObject(), nullptr);
    screen->Deactivated();
    // The second call must not send the event again.
    screen->Deactivated();
    EXPECT_EQ(sent, 1);
    EXPECT_GT(screen->GetLoadedEvent().GetSeconds(), 0.0f);

    // Going back to the menus is no table load.
    screen->StartActivation();
    screen->SetGFObject(new InertFlowObject);
    screen->OnUpdate(1.0f / 60);
    ASSERT_EQ(services.changes.size(), 2u);
    // The recording services only note the pointer, so the test frees this object; the first entry
    // is the host's flow object and must not be deleted.
    delete services.changes[1];
    screen->Deactivated();
    EXPECT_EQ(sent, 1);
}

} // namespace
