// The in-game HUD over the running demo table (its "hud" fragment, the "plunger=" line of its
// description, its camera picture and its custom icons): the touch plunger finds the table's
// launch controls and follows the enabled one, a drag on the zone launches the ball through
// the table's own launcher, and the logic's "Launch" button reaches the HUD.

#include "demo/DemoTableHost.h"
#include "mok/TableFlowSteps.h"

#include "App/Controller.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/InGameHUDComponents.h"
#include "KEL_GUI/Components/InGamePlunger.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "KEL_GUI/Layers/OpMenuModeLayer.h"
#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLControllerInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/TableServices/OnScreenButtons.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string S(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

class InGameDemoTable : public testing::Test {
protected:
    void SetUp() override {
        qotest::DemoTable demo = qotest::DemoTable::playable();
        std::vector<std::string> fragments = qotest::DemoTable::playableFragments();
        fragments.push_back("hud");
        demo.logic = qotest::DemoTable::logicOf(fragments);
        host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded, 320, 240);
        moktest::TableFlowSetUp setUp;
        // The achievements notice comes once per process: it stays the flow suite's to see.
        setUp.beforeMetaInfo = moktest::WithoutTrophies;
        moktest::InstallTableFlowSteps(*host, flow, setUp);
        gltest::HarnessProbe::Log().clear();
        ASSERT_TRUE(host->start()) << host->error();
        table = flow->GetTable();
        ASSERT_NE(table, nullptr);
        // The GUI reads its pictures through the engine's default file system, the program's
        // own: here it finds the table's folder ("./demo.qop|") under the game folder.
        m_previousRoot = Qo::fileSystem_default.rootPath;
        if (Qo::fileSystem_default.fileInputNodes.count == 0)
            Qo::fileSystem_default.setNMaxOpenedFiles(16);
        Qo::fileSystem_default.setRootPath(Qo::PureString((host->folder() + "/").c_str()));
        auto* recording = new qotest::RecordingHost;
        recording->gfxPath = "gui.qop|";
        gui = std::make_unique<qotest::GUIScope>(recording);
        Node().clearOutput();
        Node().pressed = Node().held = 0;
    }
    void TearDown() override {
        Node().clearOutput();
        Node().pressed = Node().held = 0;
        controller.blankAreas.removeAll();
        controller.ignoredTouches.removeAll();
        controller.touchDisabled = 0;
        controller.tapToLaunch = 0;
        launchButtonPos = 0;
        gui.reset();
        Qo::fileSystem_default.closeCached();
        Qo::fileSystem_default.setRootPath(m_previousRoot);
        host.reset();
        gltest::HarnessProbe::Log().clear();
    }

    static Controller::Node& Node() { return *InGameTable::Node(false); }
    GLControllerInterface* Interface(const char* key) {
        return gltest::Find<GLControllerInterface>(*table, key);
    }
    int Count(const std::string& probe) {
        int n = 0;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            n += e.object == probe ? 1 : 0;
        return n;
    }

    moktest::TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    GLTable* table = nullptr;
    std::unique_ptr<qotest::GUIScope> gui;
    Qo::String m_previousRoot;
};

TEST_F(InGameDemoTable, TheLaunchControlsAreFoundWithTheirZonesInTheTablesOrder) {
    cSimpleInGamePlunger plunger(nullptr, 5, false);
    plunger.PostInitialize();
    const struct {
        const char* id;
        float x, y, width, height;
        int side;
    } expected[] = {
        {"Launch_kontroll", 0.5f, 0.25f, 0.5f, 0.75f, cInGamePlungerBase::Side_Right}, // LauncherMode "Right"
        {"HudLeft_launcher", 0.0f, 0.25f, 0.5f, 0.75f, cInGamePlungerBase::Side_Left}, // LauncherMode "Left"
        {"HudZoned_launcher", 0.1f, 0.3f, 0.3f, 0.6f, cInGamePlungerBase::Side_Left},  // "plunger=", x < 0.5
        {"Hud_Launch_kontroll_2", 0.5f, 0.25f, 0.5f, 0.75f,
         cInGamePlungerBase::Side_Right}, // no launcher, kept by its name
    };
    ASSERT_EQ(plunger.m_Entries.getCount(), int(std::size(expected)));
    for (int i = 0; i < plunger.m_Entries.getCount(); ++i) {
        const cInGamePlungerBase::sPlungerEntry& e = plunger.m_Entries[i];
        SCOPED_TRACE(expected[i].id);
        ASSERT_NE(e.m_Target, nullptr);
        EXPECT_EQ(S(e.m_Target->id), expected[i].id);
        EXPECT_FLOAT_EQ(e.m_X, expected[i].x);
        EXPECT_FLOAT_EQ(e.m_Y, expected[i].y);
        EXPECT_FLOAT_EQ(e.m_Width, expected[i].width);
        EXPECT_FLOAT_EQ(e.m_Height, expected[i].height);
        EXPECT_EQ(int(e.m_Side), expected[i].side);
    }
}

TEST_F(InGameDemoTable, TheFirstEnabledControlStaysCurrentUntilItIsSwitchedOffAndNoneLeavesThePlungerInert) {
    cSimpleInGamePlunger plunger(nullptr, 5, false);
    plunger.PostInitialize();
    plunger.Activate();
    GLControllerInterface* own = Interface("plunger_ctrl");
    GLControllerInterface* zoned = Interface("hud_zoned_launcher");
    GLControllerInterface* left = Interface("hud_left_launcher");
    ASSERT_TRUE(own && zoned && left);
    plunger.m_GameRunning = true; // choose as in a running game
    ASSERT_TRUE(own->IsEnabled());

    const auto check = [&](int current, bool areaOn, const char* where) {
        plunger.m_GameRunning = true;
        static_cast<PlayTable*>(InGameTable::Played(false))->gameRunning = true;
        plunger.Update(0.016f);
        EXPECT_EQ(plunger.m_Current, current) << where;
        EXPECT_EQ(plunger.m_Area.m_Active, areaOn) << where;
    };
    check(0, true, "the controller's own launcher");
    zoned->EnableProcess();
    check(0, true, "a second one enabled: the first stays");
    own->DisableProcess();
    check(2, true, "the first switched off: the next enabled one");
    // The zoned launcher's rectangle, in pixels of the 320 x 240 display.
    EXPECT_EQ(plunger.m_Area.m_Left, 32);
    EXPECT_EQ(plunger.m_Area.m_Top, 72);
    EXPECT_EQ(plunger.m_Area.m_Width, 96);
    EXPECT_EQ(plunger.m_Area.m_Height, 144);
    own->EnableProcess();
    check(2, true, "the first back on: the current one stays");
    own->DisableProcess();
    zoned->DisableProcess();
    left->DisableProcess();
    check(-1, false, "none enabled: inert");
    static_cast<PlayTable*>(InGameTable::Played(false))->gameRunning = false;
    plunger.Deactivated();
}

// The game waits for the plunger: the pull held at the bottom of the zone and let go launches
// the ball in the frame of the release, through the controller's launch interface and the
// table's launcher.
TEST_F(InGameDemoTable, ADragOnTheDemosZoneLaunchesTheBallThroughTheTablesLauncherInTheFrameOfTheRelease) {
    host->frames(30);
    ASSERT_TRUE(InGameTable::GameRunning(false)) << "the demo game starts by itself";
    ASSERT_EQ(Count("game.launch"), 0);
    cSimpleInGamePlunger plunger(nullptr, 5, false);
    plunger.PostInitialize();
    plunger.Activate();
    const auto frame = [&] {
        plunger.Update(1.0f / 60);
        host->frame();
    };
    frame();
    ASSERT_EQ(plunger.m_Current, 0);
    ASSERT_TRUE(plunger.m_Area.m_Active);
    // The default right zone: x 160 .. 320, y 60 .. 240.
    const auto touch = [&](int type, int gesture, int y) {
        GUI::sTouchEventData e;
        e.id = 3, e.type = type, e.x = 240, e.y = y;
        plunger.m_Area.OnTouchEvent(e);
        GUI::sGestureData g;
        g.id = 3, g.kind = gesture, g.x = 240, g.y = y;
        plunger.m_Area.OnGesture(g);
    };
    touch(GUI::TouchType_Down, GUI::Gesture_Start, 80);
    frame();
    for (int y = 100; y <= 240; y += 20) {
        touch(GUI::TouchType_Move, GUI::Gesture_Move, y);
        frame();
    }
    EXPECT_FLOAT_EQ(Node().launchStrength, 1.0f);
    for (int i = 0; i < 12; ++i)
        frame();
    EXPECT_EQ(Count("game.launch"), 0) << "no launch while the finger holds";
    plunger.m_Area.InvalidateTouch();
    frame();
    EXPECT_EQ(Node().launchStrength, 0.0f);
    EXPECT_EQ(Count("game.plunger"), 1);
    EXPECT_EQ(Count("game.launch"), 1);
    plunger.Deactivated();
}

TEST_F(InGameDemoTable, TheLogicsLaunchButtonAndTheTablesCameraPictureReachTheHUDFromTheTableFolder) {
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    Qo::LoadRepository repository;
    hud.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    hud.PostInitialize();
    hud.Activate(0);
    ASSERT_NE(hud.m_LaunchButton, nullptr);

    auto* button = gltest::Find<OnScreenButtons>(*table, "hud_launch_button");
    ASSERT_NE(button, nullptr);
    button->SetPosition(2);
    button->SetState(true);
    EXPECT_EQ(launchButtonPos, 2) << "at once";
    EXPECT_FALSE(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active)) << "not before Process";
    hud.Process(1.0f / 60);
    EXPECT_TRUE(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_EQ(S(hud.m_LaunchButton->m_IconPath),
              S(InGameTable::Folder()) + "meta/custom_icons/hud_launch.qot");
    ASSERT_NE(hud.m_LaunchButton->m_IconTexture, nullptr);
    EXPECT_TRUE(hud.m_LaunchButton->m_IconTexture->IsLoaded());
    EXPECT_EQ(controller.tapToLaunch, 0);

    // The table's own camera picture is listed from its package; a camera named "...:top"
    // shows it, another suffix finds no picture of the table (nor, here, of the GUI).
    ASSERT_EQ(hud.m_CameraTextureNames.getCount(), 1);
    EXPECT_EQ(S(hud.m_CameraTextureNames[0]), "camera_top.qot");
    EXPECT_TRUE(hud.m_CameraTextures[0]->IsLoaded());
    const Qo::String suffix = cInGameGUILayer::CameraIconSuffix(false, false, Qo::PureString("cam:top"));
    EXPECT_EQ(hud.ChooseCameraTexture(Qo::PureString(suffix)), hud.m_CameraTextures[0]);
    EXPECT_EQ(hud.ChooseCameraTexture(Qo::PureString("side")), nullptr);

    hud.Deactivate(0);
    hud.Destroy();
}

// In the operator menu's modes 1 and 2 its own icons take the touches: the table's touch
// controls and the Launch button are off; modes 0 and 3 bring them back.
TEST_F(InGameDemoTable, InTheOperatorMenusIconModesTheHUDTurnsTheTouchControlsAndTheLaunchButtonOff) {
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    Qo::LoadRepository repository;
    hud.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    hud.PostInitialize();
    ASSERT_NE(hud.m_LaunchButton, nullptr);
    gltest::Find<OnScreenButtons>(*table, "hud_launch_button")->SetState(true);
    PlayTable* played = InGameTable::Played(false);
    ASSERT_NE(played, nullptr);
    const struct {
        int mode;
        bool touch, button;
    } cases[] = {{0, true, true}, {1, false, false}, {2, false, false}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        played->operatorMenuMode = c.mode;
        controller.touchDisabled = 0;
        hud.Activate(0);
        EXPECT_EQ(controller.touchDisabled == 0, c.touch);
        hud.Process(1.0f / 60);
        EXPECT_EQ(hud.m_LaunchButton->IsFlagSet(GUI::ComponentFlag_Active), c.button);
        if (!c.touch)
            EXPECT_EQ(controller.tapToLaunch, 0);
        hud.Deactivate(0);
    }
    played->operatorMenuMode = 0;
    hud.Destroy();
}

// The notification window on the running table: the operator menu taking the screen (a mode
// other than 0) closes it at once, without its closing clip; the player's setting turned off
// in the game (mode 0) lets the clip close it.
TEST_F(InGameDemoTable, TheOperatorMenuClosesTheNotificationWindowAtOnceTheSettingLetsItCloseAnimated) {
    // The product HUD from the GUI's configuration package beside the program, its node classes
    // known to the class registry as after the game's start-up.
    qotest::initializeRTIOnce();
    gui->host->configPath = std::string(QO_GUI_PACKAGES) + "/gui_cfg.qop|";
    gui->host->context = host->context();
    cGraphicsLib& lib = GUI::gGUI.m_GraphicsLib;
    PlayTable* played = InGameTable::Played(false);
    ASSERT_NE(played, nullptr);
    const struct {
        int mode;
        bool setting;
        int state;
        bool shown;
    } cases[] = {{1, true, cInGameGUILayer::Window_Closed, false},
                 {2, true, cInGameGUILayer::Window_Closed, false},
                 {0, false, cInGameGUILayer::Window_Closing, true}};
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    Qo::LoadRepository repository;
    hud.Initialize(repository, &lib);
    lib.Initialize(false);
    Qo::bitmapRepository.loadTextures_(nullptr, false);
    lib.Upload();
    hud.PostInitialize();
    ASSERT_NE(hud.m_Movie->m_Root, nullptr) << "ingame_gui.cfg";
    played->operatorMenuMode = 0;
    userProfile.setCompetitionNotifyEnabled(true);
    hud.Activate(0);
    ASSERT_TRUE(hud.m_NotifyAnim.IsInitialized()) << "the window's clip on the table's GUI model";
    auto* window = dynamic_cast<cGUIQOPlaneNode*>(hud.m_NotifyWindow.m_Node);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->m_PlaneSpace, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.setting ? "" : ", setting off"));
        hud.SetNotify(Qo::EmbeddedUcs2<16>("notice").getPureUcs2(), 1);
        for (int i = 0; i < 240 && hud.m_WindowState != cInGameGUILayer::Window_Open; ++i)
            hud.Process(1.0f / 60);
        ASSERT_EQ(hud.m_WindowState, cInGameGUILayer::Window_Open);
        ASSERT_TRUE(window->m_PlaneSpace->visible);

        played->operatorMenuMode = c.mode;
        userProfile.setCompetitionNotifyEnabled(c.setting);
        hud.Process(1.0f / 60);
        EXPECT_EQ(hud.m_WindowState, c.state);
        EXPECT_EQ(window->m_PlaneSpace->visible, c.shown);
        EXPECT_EQ(hud.m_NotifyAnim.m_Playing, c.shown) << "the closing clip";

        // Back in the game with the setting on: the window is closed for the next notice.
        played->operatorMenuMode = 0;
        userProfile.setCompetitionNotifyEnabled(true);
        hud.Process(1.0f / 60);
        ASSERT_EQ(hud.m_WindowState, cInGameGUILayer::Window_Closed);
        EXPECT_FALSE(window->m_PlaneSpace->visible);
    }
    hud.Deactivate(0);
    hud.Destroy();
    hud.m_Movie->SetScene(nullptr);
    lib.Reset();
}

// In the operator menu the layer lays its buttons on the running table's GUI model: a finger
// on each icon's touch rectangle (a ray straight onto the model's plane) sends the pad's bit
// for it, with the confirm and cancel bits whatever pictures they show.
TEST_F(InGameDemoTable, InTheOperatorMenuATapOnEachIconOfTheTablesGuiModelSendsItsPadBit) {
    cOpMenuModeLayer layer;
    Qo::LoadRepository repository;
    layer.Initialize(repository, &GUI::gGUI.m_GraphicsLib);
    layer.PostInitialize();
    const struct {
        int index;
        float x, y;
        uint32_t bit;
    } icons[] = {
        {0, -0.9f, 0.0f, 0x40}, {1, 0.9f, 0.0f, 0x20}, {2, 0.8f, -0.9f, 0x1}, {3, -0.8f, -0.9f, 0x2}};
    for (bool swapped : {false, true}) {
        static_cast<qotest::RecordingHost*>(gui->host)->xoSwitch = swapped;
        layer.Activate(0);
        for (const auto& icon : icons) {
            SCOPED_TRACE(testing::Message() << icon.index << (swapped ? " swapped" : ""));
            ASSERT_NE(layer.m_ButtonsByIndex[icon.index]->m_RectangleSpace, nullptr);
            Node().pressed = 0;
            GUI::sTouchEventData touch;
            touch.flags = GUI::TouchFlag_Ray;
            touch.id = 2;
            touch.rayOrigin = Qo::Point3_float(icon.x, icon.y, 1.0f);
            touch.rayDirection = Qo::Vector3_float(0, 0, -2.0f);
            touch.type = GUI::TouchType_Down;
            layer.OnTouchEvent(touch);
            GUI::sGestureData press;
            press.flags = GUI::GestureFlag_Ray;
            press.id = 2;
            press.kind = GUI::Gesture_Start;
            press.rayOrigin = touch.rayOrigin;
            press.rayDirection = touch.rayDirection;
            layer.OnGestureEvent(press);
            EXPECT_EQ(Node().pressed, icon.bit);
            Node().pressed = 0;
            touch.type = GUI::TouchType_Up;
            layer.OnTouchEvent(touch);
            layer.Process(1.0f / 60);
            EXPECT_EQ(Node().pressed, 0u) << "one bit for one press";
        }
        layer.Deactivate(0);
    }
    static_cast<qotest::RecordingHost*>(gui->host)->xoSwitch = false;
    Node().pressed = 0;
    layer.Destroy();
}

} // namespace
