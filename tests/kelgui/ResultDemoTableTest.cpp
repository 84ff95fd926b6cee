// The result screens reached from the demo table under the table flow object, as the program
// wires them: a single game's end goes through the game glue and the game object to the "Screens"
// layer's "ResultScreen" (activated with 128, the offline end-of-game process finished), and a
// four-player hot-seat end through the table runtime to "HSResultScreen".

#include "demo/DemoTableHost.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "mok/TableFlowSteps.h"

#include "App/Applet.h"
#include "App/FinishSingleGameProcess.h"
#include "App/GameObject.h"
#include "App/ShellSeams.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "KEL_GUI/Screens/HSResultScreen.h"
#include "KEL_GUI/Screens/SingleResultScreen.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qotest;

class ResultDemoTable : public testing::Test {
protected:
    void SetUp() override {
        // The call fills in flow as well as returning the host, so flow may be used only after it.
        host = moktest::GameTableUnderFlow(flow);
        // A failed start leaves SetUp here and the test body is not run, but TearDown still is.
        ASSERT_TRUE(host->start()) << host->error();
        SetGUISFX(&sounds);
        SetScreenServices(&services);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>();
        layer = new cKELScreenLayer(Qo::PureString("Screens"));
        // The layer's screens own these two objects; the raw pointers are kept only for looking
        // inside and are valid until the layer is destroyed.
        single = new cSingleResultScreen;
        hotSeat = new cHSResultScreen;
        layer->AddScreen(
            new cVAVOZIScreen(single, Qo::PureString("ResultScreen"), Qo::PureString(""), layer.get()));
        layer->AddScreen(
            new cVAVOZIScreen(hotSeat, Qo::PureString("HSResultScreen"), Qo::PureString(""), layer.get()));
        single->OnPostInitialize();
        hotSeat->OnPostInitialize();
        GUI::gGUI.AddGUILayer(layer.get());
        // The frame and the game are program-wide pointers, so their old values are kept and put
        // back. The game object is a member of this fixture and must not stay reachable after the
        // test.
        previousFrame = Seams::current.guiFrame;
        Seams::current.guiFrame = &kelGuiFrame;
        previousGame = gApplet.game;
        gApplet.game = &game;
    }
    void TearDown() override {
        gApplet.game = previousGame;
        Seams::current.guiFrame = previousFrame;
        // The layer is empty when SetUp stopped at the failed start. Otherwise it is taken out of
        // the GUI before it is destroyed, so that the GUI does not keep a destroyed layer.
        if (layer) {
            GUI::gGUI.RemoveGUILayer(layer.get());
            layer->Destroy();
            layer = Qo::SharedPointer<cKELScreenLayer>();
        }
        boxes.reset();
        SetScreenServices(nullptr);
        SetGUISFX(nullptr);
        host.reset();
    }
    PlayTable& play() { return *flow->GetTable()->GetPlayTable(); }
    // Gives an empty string when no screen is current, so a failed opening shows up as a plain
    // mismatch of names.
    std::string current() const {
        GUI::cGUIScreen* s = layer->GetCurrentScreen();
        return s != nullptr ? std::string(s->GetName().getText(), size_t(s->GetName().getLength())) : "";
    }

    // Declared first, so it is constructed before the host and destructed after it.
    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    GUISoundDouble sounds;
    RecordingScreenServices services;
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    Qo::SharedPointer<cKELScreenLayer> layer;
    cSingleResultScreen* single = nullptr;
    cHSResultScreen* hotSeat = nullptr;
    cVNGame game;
    cKELGame* previousGame = nullptr;
    Seams::GuiFrame* previousFrame = nullptr;
};

TEST_F(ResultDemoTable, ASingleGamesEndOpensTheResultScreenWithTheFinishedOfflineProcess) {
    // Only the first score is set; it must arrive unchanged in the process's score counter.
    play().gameEnd(4200, 0, 0, 0);
    EXPECT_EQ(current(), "ResultScreen");
    ASSERT_NE(single->GetProcess(), nullptr);
    EXPECT_TRUE(single->GetProcess()->IsFinished());
    EXPECT_EQ(single->GetProcess()->GetScoreCounter().gameScore, 4200);
    EXPECT_EQ(single->m_ActivationFlags, int(cSingleResultScreen::NewResultFlags));
}

TEST_F(ResultDemoTable, AFourPlayerHotSeatEndRanksThePlayersOnTheHotSeatResultScreen) {
    play().endHotseatGame(4, 100, 100, 50, 50);
    EXPECT_EQ(current(), "HSResultScreen");
    ASSERT_EQ(hotSeat->GetPlayerCount(), 4);
    // Equal scores put the higher player number first: players 1 and 2 both have 100 and rank as
    // 2, 1, then 3 and 4 with 50 rank as 4, 3. The numbers count from 1.
    const int order[4] = {2, 1, 4, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hotSeat->GetPlayer(i).m_Player, order[i]) << i;
}

} // namespace
