// The in-game layers on the product's GUI packages: every node the HUD and the hot-seat
// information look up is in their movies, the Launch button's clips and the HUD's pictures
// load, and the hint has both sides.

#include "App/Controller.h"
#include "App/UserProfile.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/Font/GUIFontLog.h"
#include "KEL_GUI/Components/InGameHUDComponents.h"
#include "KEL_GUI/Components/InGamePlunger.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Layers/MetaGameInfoLayer.h"
#include "KEL_GUI/Layers/OpMenuModeLayer.h"
#include "Qo/Config.h"
#include "Qo/FontManager.h"
#include "Qo/Graphics.h"
#include "Qo/TransformableKinds.h"
#include "gui/support/MovieFixture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Runs layers against the packaged GUI files. SetUp starts the graphics library from the package's
// own start-up file, load() takes one layer through its bring-up, and each test then looks at the
// nodes, textures and states the layer ended up with. The controller, the user profile and the
// font manager are globals, so what a test changes there has to be put back by hand.
class InGameGuiData : public qotest::MovieFixture {
protected:
    Qo::Graphics graphics{context()};

    void SetUp() override {
        // The host gets the graphics object before the base SetUp runs, so it is already in place
        // while the rest of the fixture comes up.
        host->graphics = &graphics;
        MovieFixture::SetUp();
        // The built packages under the paths the game's host names (fonts and graphics both
        // "gui.qop|"), and the graphics library set up from the product's own start-up file, as
        // the GUI does: every font it lists must load from there.
        host->configPath = std::string(QO_GUI_PACKAGES) + "/gui_cfg.qop|";
        host->gfxPath = std::string(QO_GUI_PACKAGES) + "/gui.qop|";
        host->fontPath = host->gfxPath;
        // the glyph atlas the product's TrueType font draws through, made before the GUI starts
        Qo::fontManager.construct(context(), 256, 256, false);
        Qo::Config preinit;
        Qo::TextFileMessages messages;
        // The paths end in "|", which parts the package from the file inside it, so a plain append
        // gives ".../gui_cfg.qop|preinit.cfg".
        const std::string name = host->configPath + "preinit.cfg";
        // A fatal failure here ends SetUp and skips the test body, but GoogleTest still calls
        // TearDown, so the font manager is released either way.
        ASSERT_TRUE(preinit.loadFromFile(Qo::PureString(name.c_str()), messages, nullptr));
        qotest::LogLines fonts(log_guifont);
        lib().PreInit(Qo::PureString(host->gfxPath.c_str()), preinit);
        // Compares the number of fonts stored with the number the start-up file lists. The
        // captured font log is printed on a mismatch and so names what went wrong.
        ASSERT_EQ(lib().m_FontStorage.GetCount(), std::as_const(preinit)[Qo::ConstString("Fonts")].getCount())
            << ::testing::PrintToString(fonts.lines);
        // Without this an empty list would pass the check above as 0 == 0.
        ASSERT_GT(lib().m_FontStorage.GetCount(), 0);
    }
    // The font manager goes after the base TearDown, so the glyph atlas is still there while the
    // fixture is taken down. Releasing it also lets the next SetUp construct it afresh.
    void TearDown() override {
        MovieFixture::TearDown();
        Qo::fontManager.release();
    }
    // The order matters: the layer meets the repository and the library first, then the library
    // initialises, the textures are read and uploaded, and only then does PostInitialize run. The
    // tests look at a layer's nodes after this has returned.
    template <class Layer> void load(Layer& layer) {
        layer.Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        layer.PostInitialize();
    }
};

TEST_F(InGameGuiData, TheHUDFindsEveryNodeItsLaunchButtonsClipsAndItsPictures) {
    cInGameGUILayer hud;
    // No "Screens" layer is added in this test; the flag marks its absence as already logged.
    hud.m_ScreensMissingLogged = true;
    load(hud);
    ASSERT_NE(hud.m_Movie.get(), nullptr);
    ASSERT_NE(hud.m_Movie->m_Root, nullptr);
    // The owners are held by reference, so the loop reads the HUD's own members, and the name
    // tells which node failed.
    const struct {
        const cGUIQOMovieNodeOwner& owner;
        const char* name;
    } nodes[] = {{hud.m_NotifyTextNode, "NotifyText"}, {hud.m_NotifyWindow, "NotifyWindow"},
                 {hud.m_CompText, "CompText"},         {hud.m_PlungerHelp, "PlungerHelp"},
                 {hud.m_TimerAnim, "TimerAnim"},       {hud.m_TimerGlow, "TimerGlow"},
                 {hud.m_TimesUp, "TimesUp"},           {hud.m_TimesUpAnim, "TimesUp.Anim"},
                 {hud.m_RaceOver, "RaceOver"},         {hud.m_RaceOverAnim, "RaceOver.Anim"},
                 {hud.m_CameraIcon, "CameraBtn.Icon"}};
    // EXPECT rather than ASSERT, so one run reports all missing nodes.
    for (const auto& n : nodes)
        EXPECT_TRUE(n.owner.IsValid()) << n.name;
    // The result is an index: 0 is a valid find and only a negative value fails.
    EXPECT_GE(lib().FindAnimNode(Qo::PureString("tablegui_challenge.qoa")), 0);

    // Shown over a scene, as over the table's GUI scene, each clip finds its model.
    {
        // The capture lives only in this block, so it holds what SetScene and Show log and nothing
        // from the load before.
        qotest::LogLines lines(log_guimovie);
        hud.m_Movie->SetScene(&scene);
        hud.m_Movie->Show();
        EXPECT_TRUE(lines.lines.empty()) << ::testing::PrintToString(lines.lines);
    }
    hud.Activate(0);
    ASSERT_NE(hud.m_Plunger, nullptr);
    // A launcher uses the hint on its own side only, so both sides are checked here without
    // waiting for a table that needs them.
    for (const cGUIQOMovieNodeOwner* side :
         {&hud.m_Plunger->m_HelperAnimRight, &hud.m_Plunger->m_HelperRootRight,
          &hud.m_Plunger->m_HelperAnimLeft, &hud.m_Plunger->m_HelperRootLeft})
        EXPECT_TRUE(side->IsValid());

    // A disabled Launch button without an icon of its own shows the refusal picture.
    cInGamePlaneButton& button = *hud.m_LaunchButton;
    // Component 2 is the Launch button. The push only stores the state; the button becomes active
    // in the Process call that follows.
    OSBState state;
    state.state = 1;
    state.enabled = false;
    hud.SetOSBComponentState(nullptr, 2, state);
    hud.Process(0.016f);
    ASSERT_TRUE(button.IsFlagSet(GUI::ComponentFlag_Active));
    for (const cGUIQOMovieNodeOwner* part :
         {&button.m_Icon, &button.m_Selection, &button.m_Area, &button.m_Anim})
        EXPECT_TRUE(part->IsValid());
    // Clip numbers start at 0, so only a negative one means the clip was not found.
    EXPECT_GE(button.m_ClipIn, 0);
    EXPECT_GE(button.m_ClipOut, 0);
    EXPECT_GE(button.m_ClipLoop, 0);
    // Two steps: the button must have chosen a texture object, and that object must have a loaded
    // picture behind it.
    ASSERT_NE(button.m_IconTexture, nullptr);
    EXPECT_NE(button.m_IconTexture->m_Texture.get(), nullptr) << "gui_icon_not_ok.qot";

    hud.Deactivate(0);
    hud.Destroy();
    // The movie is still reachable after Destroy and is taken off the fixture's scene here, before
    // the HUD goes out of scope.
    hud.m_Movie->SetScene(nullptr);
    // These are globals that the HUD writes. Deactivate leaves touchDisabled at 1, which would
    // carry over into later tests.
    launchButtonPos = 0;
    controller.tapToLaunch = 0;
    controller.touchDisabled = 0;

    // The camera pictures the icon falls back to.
    for (const char* name : {"gui_icon_cam.qot", "gui_icon_camtop.qot"}) {
        cGUIQOTexture texture;
        texture.Create(Qo::PureString(name), true);
        EXPECT_NE(texture.m_Texture.get(), nullptr) << name;
        texture.Destroy();
    }
}

// Without the table's clips each step of the window takes one update.
TEST_F(InGameGuiData, ANewNotificationClosesTheShownOneFirstAndTurningTheSettingOffClosesIt) {
    // Follows one window through Opening, Open, Closing and Closed, with a second text arriving
    // while the first is shown.
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    load(hud);
    hud.m_Movie->SetScene(&scene);
    hud.m_Movie->Show();
    // The setting has to be on before a notice is pushed; the end of this test shows that a notice
    // pushed while it is off opens nothing.
    userProfile.setCompetitionNotifyEnabled(true);
    hud.Activate(0);
    // The owner holds a general node. The cast to a plane node gives access to the space whose
    // visible flag tells whether the window is really shown, apart from the state number.
    auto* window = dynamic_cast<cGUIQOPlaneNode*>(hud.m_NotifyWindow.m_Node);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->m_PlaneSpace, nullptr);
    // Does exactly one update, then checks both the state and the visibility, so the calls below
    // must stay in order.
    const auto step = [&](int state, bool shown, const char* where) {
        hud.Process(0.016f);
        EXPECT_EQ(hud.m_WindowState, state) << where;
        EXPECT_EQ(window->m_PlaneSpace->visible, shown) << where;
    };
    hud.SetNotify(Qo::EmbeddedUcs2<16>("first").getPureUcs2(), 1);
    step(cInGameGUILayer::Window_Opening, true, "first opens");
    step(cInGameGUILayer::Window_Open, true, "first open");
    // This moves the open window to Closing at once, without an update. The second text then waits
    // for Closed and opens by itself two updates from here.
    hud.SetNotify(Qo::EmbeddedUcs2<16>("second").getPureUcs2(), 1);
    EXPECT_EQ(hud.m_WindowState, cInGameGUILayer::Window_Closing);
    step(cInGameGUILayer::Window_Closed, false, "first closed");
    step(cInGameGUILayer::Window_Opening, true, "second opens");
    step(cInGameGUILayer::Window_Open, true, "second open");
    // Unlike a new notice, the setting is noticed only in the next update, so the window passes
    // through Closing, still visible, before it is gone.
    userProfile.setCompetitionNotifyEnabled(false);
    step(cInGameGUILayer::Window_Closing, true, "setting off: closing");
    step(cInGameGUILayer::Window_Closed, false, "setting off: closed");
    hud.SetNotify(Qo::EmbeddedUcs2<16>("third").getPureUcs2(), 1);
    step(cInGameGUILayer::Window_Closed, false, "off: no new window");
    // The profile is global, so the setting is left on for whatever runs next.
    userProfile.setCompetitionNotifyEnabled(true);

    hud.Deactivate(0);
    hud.Destroy();
    hud.m_Movie->SetScene(nullptr);
    launchButtonPos = 0;
    controller.tapToLaunch = 0;
    controller.touchDisabled = 0;
}

// A finger put down on the shown Launch button (a ray onto its "Area") launches at full strength
// and holds it; sliding off ends the press at the next update, without a release.
TEST_F(InGameGuiData, APressOnTheLaunchButtonLaunchesAndSlidingOffEndsItAtTheNextUpdate) {
    cInGameGUILayer hud;
    hud.m_ScreensMissingLogged = true;
    load(hud);
    hud.m_Movie->SetScene(&scene);
    hud.m_Movie->Show();
    hud.Activate(0);
    OSBState state;
    state.state = 1;
    state.enabled = true;
    hud.SetOSBComponentState(nullptr, 2, state);
    hud.Process(0.016f);
    cInGamePlaneButton& button = *hud.m_LaunchButton;
    ASSERT_TRUE(button.IsFlagSet(GUI::ComponentFlag_Active));
    hud.PreRenderTableGUI();
    // Takes the first linked node if there is one and otherwise slot 0 of the node array.
    Controller::Node& node = controller.firstNode != nullptr ? *controller.firstNode : controller.nodes[0];
    // Starts from an empty node, so the bits and strengths seen below come from this press alone.
    node.clearOutput();
    node.pressed = node.held = 0;

    // The ray starts at z = 1 and runs 2 units along -z, so it crosses the z = 0 plane at (x, 0).
    // The event goes straight to the button's touch node, past the HUD's own dispatch.
    const auto touch = [&](int type, float x) {
        GUI::sTouchEventData e;
        e.flags = GUI::TouchFlag_Ray;
        e.id = 4, e.type = type;
        e.rayOrigin = Qo::Point3_float(x, 0, 1);
        e.rayDirection = Qo::Vector3_float(0, 0, -2);
        button.m_TouchNode.OnTouchEvent(e);
    };
    // The touch goes first, so the touch node already knows finger 4 is on the area when the
    // gesture with the same id asks for a press.
    touch(GUI::TouchType_Down, 0);
    GUI::sGestureData down;
    down.flags = GUI::GestureFlag_Ray;
    down.id = 4, down.kind = GUI::Gesture_Start;
    down.rayOrigin = Qo::Point3_float(0, 0, 1);
    down.rayDirection = Qo::Vector3_float(0, 0, -2);
    button.OnGesture(down);
    // The button marks the gesture as consumed in the caller's own struct.
    EXPECT_NE(down.flags & GUI::GestureFlag_Consumed, 0u);
    EXPECT_TRUE(button.m_Pressed);
    EXPECT_EQ(node.pressed & 1u, 1u);
    EXPECT_EQ(node.launchStrength, 1.0f);
    EXPECT_EQ(node.launchKind, 2);
    EXPECT_EQ(node.launch, 1);
    // The finger's id is put on the controller's ignore list while the button holds it, and is
    // taken off again when the press ends.
    ASSERT_EQ(controller.ignoredTouches.getCount(), 1);
    EXPECT_EQ(controller.ignoredTouches[0], 4);

    // Cleared so that the 1.0 checked below must have been written by this update and cannot be
    // left over from the press.
    node.launchStrength = 0;
    hud.Process(0.016f); // the HUD's touches, then its components
    EXPECT_EQ(node.held & 1u, 1u) << "held while the finger stays on it";
    EXPECT_EQ(node.launchStrength, 1.0f);

    // The area held the finger at x = 0 and is 0.4 wide, so x = 1.0 is clearly outside it. The
    // move is only recorded; the next Process ends the press.
    touch(GUI::TouchType_Move, 1.0f); // off the 0.4-wide area
    EXPECT_TRUE(button.m_Pressed) << "not before the update";
    hud.Process(0.016f);
    EXPECT_FALSE(button.m_Pressed);
    EXPECT_EQ(controller.ignoredTouches.getCount(), 0);

    // The controller outlives the test, so the press, the launch outputs and the blank areas are
    // cleared along with the HUD's other globals.
    node.clearOutput();
    node.pressed = node.held = 0;
    hud.Deactivate(0);
    hud.Destroy();
    hud.m_Movie->SetScene(nullptr);
    launchButtonPos = 0;
    controller.tapToLaunch = 0;
    controller.touchDisabled = 0;
    controller.blankAreas.removeAll();
}

TEST_F(InGameGuiData, TheHotSeatLayerFindsItsTwoLabels) {
    cMetaGameInfoLayer layer(Qo::PureString("MetaGameLayer1"), 2, nullptr);
    load(layer);
    // The null check is fatal because the next line goes through the pointer.
    for (cSimpleLabelComponent* label : layer.m_Labels) {
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->m_NodeOwner.IsValid());
    }
    layer.Destroy();
}

TEST_F(InGameGuiData, TheOperatorMenuButtonsFindTheirNodesOnTheTablesGuiModel) {
    cOpMenuModeLayer layer;
    load(layer);
    EXPECT_NE(layer.m_OkTexture.m_Texture.get(), nullptr) << "gui_icon_ok.qot";
    EXPECT_NE(layer.m_CancelTexture.m_Texture.get(), nullptr) << "gui_icon_cancel.qot";

    // The model a table loads from the GUI package.
    const std::string name = host->gfxPath + "tablegui.qom";
    Qo::InputStream* stream = Qo::fileSystem->eopen(Qo::PureString(name.c_str()));
    ASSERT_NE(stream, nullptr);
    Qo::Fp::Model model;
    const bool loaded = model.loadWithHeader(Qo::PureString(name.c_str()), *stream, nullptr, nullptr);
    // Closed before the result is checked, so a failed load does not leave the stream open.
    Qo::fileSystem->close(*stream);
    ASSERT_TRUE(loaded);

    // From here the buttons point at spaces inside the local model.
    layer.BindToModel(&model);
    for (int i = 0; i < cOpMenuModeLayer::ButtonCount; ++i) {
        const cOpMenuIconButton& button = *layer.m_ButtonsByIndex[i];
        const char* icon = cOpMenuModeLayer::s_Buttons[i].icon;
        ASSERT_NE(button.m_IconSpace, nullptr) << icon;
        ASSERT_NE(button.m_SelectedSpace, nullptr) << icon;
        // The highlight starts hidden, although the model holds it for each button.
        EXPECT_FALSE(button.m_SelectedSpace->visible) << icon;
        EXPECT_NE(dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(button.m_RectangleSpace), nullptr)
            << icon;
    }
    // The model is declared after the layer and so is destroyed first; unbinding keeps the buttons
    // from pointing into it by then.
    layer.BindToModel(nullptr);
    layer.Destroy();
}

TEST_F(InGameGuiData, SwappedConfirmAndCancelKeysSwapTheOperatorMenusPicturesNotTheirBits) {
    cOpMenuModeLayer layer;
    load(layer);
    ASSERT_NE(layer.m_OkTexture.GetTexture(), nullptr);
    ASSERT_NE(layer.m_CancelTexture.GetTexture(), nullptr);
    // If both pictures were the same object, the checks below would pass whether or not the swap
    // worked.
    ASSERT_NE(layer.m_OkTexture.GetTexture(), layer.m_CancelTexture.GetTexture());
    const struct {
        bool swapped;
        const cGUIQOTexture& confirmPicture;
        const cGUIQOTexture& cancelPicture;
    } cases[] = {{false, layer.m_OkTexture, layer.m_CancelTexture},
                 {true, layer.m_CancelTexture, layer.m_OkTexture}};
    Controller::Node& node = controller.firstNode != nullptr ? *controller.firstNode : controller.nodes[0];
    for (const auto& c : cases) {
        // The switch is set before Activate in each round, and the pictures are read after it.
        host->xoSwitch = c.swapped;
        layer.Activate(0);
        EXPECT_EQ(layer.m_ButtonsByIndex[2]->m_CustomTexture.GetTexture(), c.confirmPicture.GetTexture())
            << c.swapped;
        EXPECT_EQ(layer.m_ButtonsByIndex[3]->m_CustomTexture.GetTexture(), c.cancelPicture.GetTexture())
            << c.swapped;
        // Button 2 sends 0x1 and button 3 sends 0x2 in both rounds: the swap changes the picture
        // and leaves the pad bit alone.
        for (const auto& [index, bit] : {std::pair{2, 0x1u}, std::pair{3, 0x2u}}) {
            // Cleared before each event, so the equality proves that this button sets its own bit
            // and no other.
            node.pressed = 0;
            layer.m_ButtonsByIndex[index]->GenerateEvent(0);
            EXPECT_EQ(node.pressed, bit) << c.swapped;
        }
        layer.Deactivate(0);
    }
    node.pressed = 0;
    host->xoSwitch = false;
    layer.Destroy();
}

} // namespace
