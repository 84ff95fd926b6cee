// The GUI frame's pause-menu object of a table flow, loaded from the product's "pause_menu.cfg":
// made when the flow is set up, running from the flow's upload on, answering the table's pause,
// render and viewport questions, reached by the screens through the default screen services, and
// gone with the flow's destroy (an abandoned load takes only its own object).

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/PauseMenuObject.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Qo/BitmapManager.h"
#include "Qo/Gamepad.h"
#include "Qo/SharedConstants.h"
#include "kelgui/support/ProductGuiFixture.h"
#include "kelgui/support/ScreenLayerRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GuiFramePause : public qotest::ProductGuiFixture {
protected:
    void TearDown() override {
        // A test that stopped half-way leaves no object behind for the next.
        while (kelGuiFrame.GetPauseMenu() != nullptr)
            kelGuiFrame.pauseMenuDestroy();
        ProductGuiFixture::TearDown();
    }
    // The flow's set-up and load phases (setMetaInfo, addTo on the loader thread, initialize).
    void load(int gameType) {
        kelGuiFrame.pauseMenuSetGameType(gameType);
        kelGuiFrame.pauseMenuCreateLayers(Qo::PureString("pause_menu.cfg"));
        kelGuiFrame.pauseMenuAddTo(host->loadRepository);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        kelGuiFrame.pauseMenuInitialize(uploads);
    }
    // The flow change's end: upload and postInitialize.
    void swapIn() {
        kelGuiFrame.pauseMenuUpload();
        kelGuiFrame.pauseMenuPostInitialize();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            GUI::gGUI.m_FrameTime = 0.1f;
            kelGuiFrame.pauseMenuProcess(0.1f);
        }
    }
    std::string current() const {
        GUI::cGUIScreenCollection* screens = kelGuiFrame.GetPauseMenu()->GetPauseCollection();
        GUI::cGUIScreen* s = screens != nullptr ? screens->GetCurrentScreen() : nullptr;
        return s != nullptr ? std::string(s->GetName().getText(), size_t(s->GetName().getLength())) : "";
    }
    Qo::UploadRepository uploads;
};

TEST_F(GuiFramePause, TheTablesPauseRunsThroughTheFramesObjectFromUploadToDestroy) {
    load(0);
    EXPECT_EQ(kelGuiFrame.GetPauseMenu(), nullptr) << "still loading";
    EXPECT_FALSE(kelGuiFrame.pauseMenuReady());
    EXPECT_TRUE(kelGuiFrame.pauseMenuRendersTable());
    swapIn();
    cGUIPauseMenuObject* menu = kelGuiFrame.GetPauseMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(kelGuiFrame.pauseMenuReady());
    ASSERT_NE(menu->GetHUD(), nullptr) << "InGameGUI";
    ASSERT_NE(menu->GetPauseCollection(), nullptr) << "Screens";
    EXPECT_TRUE(menu->GetHUD()->IsActive());
    EXPECT_FALSE(kelGuiFrame.tablePaused());
    EXPECT_EQ(kelGuiFrame.pauseMenuRenderTargetFlags(), cGUIPauseMenuObject::PrimaryFlags);

    kelGuiFrame.openPauseScreen();
    EXPECT_EQ(current(), "PauseScreen");
    EXPECT_TRUE(kelGuiFrame.pauseMenuActive());
    EXPECT_TRUE(kelGuiFrame.tablePaused());
    EXPECT_FALSE(kelGuiFrame.pauseMenuRendersTable());
    EXPECT_EQ(kelGuiFrame.pauseMenuRenderTargetFlags(), cGUIPauseMenuObject::MenuFlags);
    EXPECT_TRUE(menu->GetHUD()->IsActive()) << "the HUD follows a frame later";
    frames(1);
    EXPECT_FALSE(menu->GetHUD()->IsActive());

    // The guide's seam: the table shows (and is not held) under the menu, in its window.
    cScreenServices defaults;
    defaults.ShowTableUnderMenu(true);
    EXPECT_FALSE(kelGuiFrame.tablePaused());
    EXPECT_TRUE(kelGuiFrame.pauseMenuRendersTable());
    defaults.SetTableViewport(10, 20, 100, 50);
    float aspect = 0;
    EXPECT_TRUE(kelGuiFrame.setTableViewport(aspect));
    EXPECT_FLOAT_EQ(aspect, 2.0f);
    defaults.ResetTableViewport();
    EXPECT_FALSE(kelGuiFrame.setTableViewport(aspect));
    defaults.ShowTableUnderMenu(false);
    EXPECT_TRUE(kelGuiFrame.tablePaused());

    // A screen's resume closes the collection; the HUD comes back the frame after.
    defaults.ClosePauseMenu();
    for (int i = 0; i < 60 && kelGuiFrame.pauseMenuActive(); ++i)
        frames(1);
    EXPECT_FALSE(kelGuiFrame.pauseMenuActive());
    EXPECT_FALSE(menu->GetHUD()->IsActive());
    frames(1);
    EXPECT_TRUE(menu->GetHUD()->IsActive());

    kelGuiFrame.pauseMenuRemoveFrom();
    kelGuiFrame.pauseMenuDestroy();
    EXPECT_EQ(kelGuiFrame.GetPauseMenu(), nullptr);
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qo::PureString("InGameGUI")).get(), nullptr);
    EXPECT_FALSE(kelGuiFrame.tablePaused());
}

// The pad's back button (the keyboard's Backspace or Escape) on the shown pause screen resumes.
TEST_F(GuiFramePause, ThePadsBackOnThePauseScreenClosesIt) {
    load(0);
    swapIn();
    kelGuiFrame.openPauseScreen();
    frames(30);
    ASSERT_TRUE(kelGuiFrame.pauseMenuActive());
    Qo::gamepads[0].keyButtons = Qo::Constants::GuiKeys::backspace;
    frames(1);
    Qo::gamepads[0].keyButtons = 0;
    for (int i = 0; i < 60 && kelGuiFrame.pauseMenuActive(); ++i)
        frames(1);
    EXPECT_FALSE(kelGuiFrame.pauseMenuActive());
    kelGuiFrame.pauseMenuRemoveFrom();
    kelGuiFrame.pauseMenuDestroy();
}

// The display operations of the frame's two render calls: over a table that filled the target the
// GUI neither binds nor clears and ends the frame with the post effect; instead of the table the
// pause menu prepares the target and clears depth first.
TEST_F(GuiFramePause, TheFramesRenderCallsDrawOverOrInsteadOfTheTable) {
    struct Ops : cKELRenderOps {
        std::vector<std::string> log;
        void BindMainFrameBuffer() override { log.push_back("bind"); }
        void SetViewport(int, int, int, int) override { log.push_back("viewport"); }
        void ClearGlow() override { log.push_back("glow"); }
        void ClearDepth() override { log.push_back("clear depth"); }
        void PostEffect() override { log.push_back("post"); }
        void RenderScene(Qo::Fp::Scene&) override { log.push_back("scene"); }
    } ops;
    load(0);
    swapIn();
    SetKELRenderOps(&ops);
    kelGuiFrame.pauseMenuRenderGuiToPrimary(cGUIPauseMenuObject::PrimaryFlags | KELGUI::RenderFlag_Prepared);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"post"}));
    ops.log.clear();
    kelGuiFrame.pauseMenuRender(cGUIPauseMenuObject::MenuFlags);
    EXPECT_EQ(ops.log, (std::vector<std::string>{"bind", "viewport", "glow", "clear depth", "post"}))
        << "(the kit's host has no GUI scene to draw)";
    SetKELRenderOps(nullptr);
    kelGuiFrame.pauseMenuRemoveFrom();
    kelGuiFrame.pauseMenuDestroy();
}

// Leaving the table for the main menu: the pause collection's "LoadingScreen" takes a main-menu
// flow object, the exit-session event goes out, and the loading screen makes one flow change.
TEST_F(GuiFramePause, LeavingForTheMainMenuGoesThroughThePauseCollectionsLoadingScreen) {
    qotest::RecordingScreenServices services;
    SetScreenServices(&services);
    load(0);
    swapIn();
    kelGuiFrame.openPauseScreen();
    frames(30);
    services.calls.clear();
    kelGuiFrame.changeToMainMenu();
    EXPECT_EQ(current(), "LoadingScreen");
    std::vector<std::string> calls;
    for (const std::string& call : services.calls)
        if (call.rfind("pane", 0) != 0)
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"main menu", "exit session"}));
    frames(60);
    ASSERT_EQ(services.changes.size(), 1u);
    EXPECT_NE(dynamic_cast<qotest::InertFlowObject*>(services.changes[0]), nullptr);
    for (GameFlowObject* change : services.changes)
        delete change;
    kelGuiFrame.pauseMenuRemoveFrom();
    kelGuiFrame.pauseMenuDestroy();
    SetScreenServices(nullptr);
}

TEST_F(GuiFramePause, EachGameTypeOpensItsPauseScreen) {
    const struct {
        int gameType;
        const char* screen;
    } cases[] = {{0, "PauseScreen"}, {1, "MultiPauseScreen"}, {-1, "SSPauseScreen"}, {3, "PauseScreen"}};
    for (const auto& c : cases) {
        load(c.gameType);
        swapIn();
        ASSERT_NE(kelGuiFrame.GetPauseMenu(), nullptr);
        kelGuiFrame.openPauseScreen();
        EXPECT_EQ(current(), c.screen) << c.gameType;
        kelGuiFrame.pauseMenuRemoveFrom();
        kelGuiFrame.pauseMenuDestroy();
    }
}

TEST_F(GuiFramePause, AnAbandonedLoadTakesItsOwnObjectAndLeavesTheRunningOne) {
    load(0);
    swapIn();
    cGUIPauseMenuObject* running = kelGuiFrame.GetPauseMenu();
    ASSERT_NE(running, nullptr);
    // A second table flow set up and abandoned before its initialize.
    kelGuiFrame.pauseMenuSetGameType(1);
    kelGuiFrame.pauseMenuCreateLayers(Qo::PureString("pause_menu.cfg"));
    kelGuiFrame.pauseMenuDestroy();
    EXPECT_EQ(kelGuiFrame.GetPauseMenu(), running);
    kelGuiFrame.openPauseScreen();
    EXPECT_EQ(current(), "PauseScreen") << "the running table's game type";
    kelGuiFrame.pauseMenuRemoveFrom();
    kelGuiFrame.pauseMenuDestroy();
    EXPECT_EQ(kelGuiFrame.GetPauseMenu(), nullptr);
}

} // namespace
