// The drawn message-box layer on the kit's message-box movies, headless at 320 x 240: goldens of
// one and two buttons and of the portrait window, taps on the window and its buttons, pad
// navigation between the buttons, the swapped button textures, the window clips that hold the
// next box back, the orientation change and the RZT display counter.

#include "MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"

#include "App/ShellSeams.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"
#include "Qo/Model.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "gui/support/MsgBoxScreen.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace qotest;
using msgboxtest::MsgBoxRig;
using PlatformLib::RCOReference;

// Runs the real cGUIMsgBoxLayer headless with box processes feeding it, and checks its states,
// input handling and drawn images. SetUp writes the movies and textures and installs the sound
// double and this counter in global hooks, which TearDown puts back. A test calls build before
// anything that uses the layer, then creates a process with box and advances time with frame,
// which steps the layer before the processes. Input enters through tap and pad, and the outcome is
// read from the process's close event, the layer's state and the recorded sounds.
class RztCounter : public Seams::Online {
public:
    // Disables minus enables: 1 while a box is shown and 0 once the calls are balanced. A count,
    // unlike a flag, also reveals a display disabled twice.
    int disabled = 0;
    void disableRztDisplay() override { ++disabled; }
    void enableRztDisplay() override { --disabled; }
};

// Tests set these by name in designated initialisers, which must follow the order of declaration,
// so reordering the fields breaks those calls.
struct Options {
    std::optional<bool> navigation; // else as the product's layers.cfg has it
    bool orientationMovies = false;
    bool animateOrientation = false;
    bool xoSwitch = false;
};

class MsgBoxScreen : public HeadlessGuiFixture {
protected:
    MsgBoxScreen() : HeadlessGuiFixture(320, 240, 100) {}

    std::unique_ptr<MsgBoxRig> rig;
    qotest::GUISoundDouble sounds;
    RztCounter rzt;
    Seams::Online* previousOnline = nullptr;
    // Set by build. Null means there is no layer to take down, either because none was built or
    // because the test has already destroyed it.
    cGUIMsgBoxLayer* layer = nullptr;

    void SetUp() override {
        HeadlessGuiFixture::SetUp();
        writeMsgBoxScreens(dir.path());
        ASSERT_TRUE(loadTextSupport());
        // One red and one blue texel, so the two button textures cannot be mistaken for each other
        // in an image.
        write("button_a.tga", buildGuiTexture(1, 1, {{255, 0, 0, 255}}));
        write("button_b.tga", buildGuiTexture(1, 1, {{0, 0, 255, 255}}));
        rig = std::make_unique<MsgBoxRig>(false, false);
        host->texts.entries = rig->strings.entries; // the captions come through the host
        host->texts.sort();
        SetGUISFX(&sounds);
        previousOnline = Seams::current.online;
        Seams::current.online = &rzt;
    }
    void TearDown() override {
        // A test that destroys its layer itself resets the pointer, which keeps Destroy from
        // running twice.
        if (layer != nullptr) {
            layer->Destroy();
            GUI::gGUI.RemoveGUILayer(layer);
        }
        // The rig goes while the sound double and the counter are still installed, so a call made
        // during its destruction would still reach them.
        rig.reset();
        Seams::current.online = previousOnline;
        SetGUISFX(nullptr);
        HeadlessGuiFixture::TearDown();
    }

    void build(const Options& o = Options()) {
        // Set before the layer is created and initialised, so that the button textures are chosen
        // with the swap already in force.
        host->xoSwitch = o.xoSwitch;
        // The layer the program registers for the whole run.
        GUI::tGUILayerList created;
        const std::string layers = std::string(QO_GUI_DATA) + "/cfg/layers.cfg";
        GUI::cGUILayer::CreateLayersFrom(Qo::PureString(layers.c_str()), created);
        layer = nullptr;
        for (int i = 0; i < created.getCount(); ++i)
            if (created[i]->GetClass() == &cGUIMsgBoxLayer::s_ClassRTI)
                layer = static_cast<cGUIMsgBoxLayer*>(created[i].get()); // the GUI root keeps it
        ASSERT_NE(layer, nullptr);
        // An unset option leaves the value from the configuration alone, which is how the
        // navigation test gets to check the configured setting itself.
        if (o.navigation)
            layer->m_AllowNavigation = *o.navigation;
        layer->m_AnimateOrientationChange = o.animateOrientation;
        // The two movies are named before Initialize, in place of the configured ones, and the
        // faked turn is switched off so that a turn really changes the movie.
        if (o.orientationMovies) {
            layer->m_FakeOrientationChange = false;
            layer->SetLandscapeMovie(Qo::PureString("msgbox_screen.cfg"));
            layer->SetPortraitMovie(Qo::PureString("msgbox_screen_portrait.cfg"));
        }
        layer->SetButtonTextureA(Qo::PureString("button_a.tga"));
        layer->SetButtonTextureB(Qo::PureString("button_b.tga"));
        // The order matters: the layer is initialised against the library, the library then
        // initialises and uploads, and PostInitialize runs on the uploaded data before the layer
        // joins the GUI.
        layer->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        layer->PostInitialize();
        GUI::gGUI.AddGUILayer(layer);
    }
    // The buttons have empty callbacks, so tests read the answer from GetCloseEvent: 0 for the
    // first button and 1 for the second. The box itself appears when the process is next ticked by
    // frame.
    RCOReference<cGUIMsgBoxProcess> box(int buttons) {
        RCOReference<cGUIMsgBoxProcess> p(new cGUIMsgBoxProcess(Qo::PureString("YES"), 0, 1, 0));
        if (buttons > 0)
            p->AddFunction(Qo::PureString("YES"), 0, cGUIMsgBoxProcess::Callback());
        if (buttons > 1)
            p->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
        return p;
    }
    // One frame at 0.1 s: the layer, the movie, then the processes.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The global frame time is set to the same step as the one passed to Process, so that
            // code reading either sees the same time.
            GUI::gGUI.m_FrameTime = float(rig->dt);
            layer->Process(float(rig->dt));
            layer->PreRender();
            rig->Tick();
        }
    }
    // The box comes up and its "in" clip (0.25 s) ends.
    void showUntilShown() {
        frame();
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_In);
        frame();
        EXPECT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_In) << "the window clip plays";
        // The opening frame starts the clip, and the four after it give 0.4 s, well past its 0.25
        // s; the one before these three, at 0.1 s, was still inside it.
        frame(3);
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Shown);
    }
    void draw() {
        // The clear colour comes back as 51, 102, 51 in bytes (0.2 and 0.4 of 255), the value
        // expected below for a pixel that the first pass left alone.
        Qo::gl->ClearColor(0.2f, 0.4f, 0.2f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer->RenderPass(0);
        // Nothing outside the pass after the post effect.
        EXPECT_EQ(readBackImage().at(5, 5), (Rgba{51, 102, 51, 255}));
        layer->RenderPass(KELGUI::RenderFlag_AfterPostPass);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
    // A touch down and up at a pixel, with the tap gesture between.
    void tap(int x, int y) {
        // The touch and the gesture share id 3 and one position, so the layer can tie them
        // together. Touches report being taken by the return value, the gesture by its Consumed
        // flag.
        GUI::sTouchEventData touch;
        touch.id = 3;
        touch.x = x;
        touch.y = y;
        touch.type = GUI::TouchType_Down;
        EXPECT_TRUE(layer->OnTouchEvent(touch));
        GUI::sGestureData gesture;
        gesture.id = 3;
        gesture.kind = GUI::Gesture_Tap;
        gesture.x = x;
        gesture.y = y;
        layer->OnGestureEvent(gesture);
        EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);
        // The gesture may already have answered the box, yet the release must still be taken by
        // the layer and not fall through to what lies beneath.
        touch.type = GUI::TouchType_Up;
        EXPECT_TRUE(layer->OnTouchEvent(touch));
    }
    // The text last written into a text node of the shown movie.
    std::string textOf(const char* path) const {
        cGUIQOMovieNodeOwner node;
        node.Set(layer->GetMovie(), Qo::PureString(path));
        // A missing node gives a text that matches no expected caption, so a wrong path fails
        // readably instead of dereferencing null.
        if (node.AsText() == nullptr)
            return "(no text node)";
        return msgboxtest::Utf8(node.AsText()->m_Content.GetText());
    }
    // Sends a press without a release and returns whether the layer took it.
    bool pad(int button) {
        GUI::sButtonEventData e;
        e.button = button;
        e.flags = GUI::ButtonFlag_Press;
        return layer->OnButtonEvent(e);
    }
};

// Both boxes run on the same layer, so the second case also shows that the first left it ready for
// use: idle, with its movie hidden.
TEST_F(MsgBoxScreen, OneAndTwoButtonBoxesStandAtTheirDummiesAndTheBoxLeavesAfterItsOutClip) {
    build();
    struct Case {
        int buttons;
        const char* golden;
    };
    for (const Case& c : {Case{1, "msgbox_one_button"}, Case{2, "msgbox_two_buttons"}}) {
        SCOPED_TRACE(c.golden);
        RCOReference<cGUIMsgBoxProcess> p = box(c.buttons);
        showUntilShown();
        EXPECT_TRUE(layer->GetButton(0).m_Shown);
        EXPECT_EQ(layer->GetButton(1).m_Shown, c.buttons == 2);
        // A lone button takes the place named dummy_button02, while the first of a pair takes
        // dummy_button01; the position depends on the number of buttons as well as the index.
        EXPECT_STREQ(cGUIMsgBoxButton::PositionDummy(0, c.buttons),
                     c.buttons == 1 ? "dummy_button02" : "dummy_button01");
        EXPECT_EQ(textOf("Root.Window.Msg"), "Yes");
        EXPECT_EQ(textOf("Root.Window.Button00.Caption"), "Yes");
        if (c.buttons == 2)
            EXPECT_EQ(textOf("Root.Window.Button01.Caption"), "No");
        draw();
        ExpectImage(c.golden);
        // Without any navigation the first button has the focus, so confirm answers 0.
        EXPECT_TRUE(pad(GUI::Button_Confirm));
        EXPECT_EQ(p->GetCloseEvent(), 0);
        frame();
        EXPECT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Out) << "the out clip plays";
        frame(3);
        EXPECT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Idle);
        EXPECT_FALSE(layer->GetMovie()->m_Shown);
    }
    EXPECT_EQ(rzt.disabled, 0) << "the display is enabled again after each box";
}

// An expected result of -1 means the tap was swallowed and the box is still waiting. A tap outside
// closes the box without a button sound.
TEST_F(MsgBoxScreen, TapsOnTheButtonsAnswerAndATapOutsideTheWindowCloses) {
    build();
    struct Case {
        const char* what;
        int x, y;
        int result;
        std::vector<int> sounds;
    };
    // The window spans x 40..280, y 50..190; the buttons stand at y 160, x 60..140 and 180..260.
    const Case cases[] = {
        {"first button", 100, 160, 0, {KELGUI::SFX_ButtonPress}},
        {"second button", 220, 160, 1, {KELGUI::SFX_ButtonPress}},
        {"inside the window off the buttons", 160, 90, -1, {}},
        {"outside the window", 10, 10, cGUIMsgBoxInstance::kResultClosed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The double lives through the whole test, so sounds from an earlier case would otherwise
        // count in this one.
        sounds.plays.clear();
        RCOReference<cGUIMsgBoxProcess> p = box(2);
        showUntilShown();
        tap(c.x, c.y);
        EXPECT_EQ(p->GetCloseEvent(), c.result);
        EXPECT_EQ(sounds.plays, c.sounds);
        // The tap inside the window leaves the box open, so it is given a result and taken down by
        // hand; otherwise the layer would never reach idle for the next case.
        if (c.result < 0)
            p->GetInstance()->m_Result = 1, layer->DeactivateInstance(p->GetInstance());
        frame(5);
        ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Idle);
    }
}

TEST_F(MsgBoxScreen, TheProductsBoxesNavigateLeftAndRightAndConfirmAnswersWithTheFocusedButton) {
    build();
    RCOReference<cGUIMsgBoxProcess> p = box(2);
    showUntilShown();
    // The first button holds the focus and shows it from the start: Enter answers it.
    EXPECT_EQ(layer->GetNavigationLayout().GetFocusedNode(), &layer->GetButton(0).m_NavNode);
    EXPECT_TRUE(layer->GetButton(0).m_Focused);
    std::vector<int> focused;
    // Focus wraps at both ends. From button 0, right goes to 1 and right again back to 0; left
    // then wraps to 1, left goes to 0, and right ends on 1.
    for (int button :
         {GUI::Button_Right, GUI::Button_Right, GUI::Button_Left, GUI::Button_Left, GUI::Button_Right}) {
        EXPECT_TRUE(pad(button));
        focused.push_back(layer->GetButton(0).m_Focused ? 0 : layer->GetButton(1).m_Focused ? 1 : -1);
    }
    EXPECT_EQ(focused, (std::vector<int>{1, 0, 1, 0, 1}));
    // Moving the focus is silent; the press sound comes with confirm.
    EXPECT_TRUE(sounds.plays.empty());
    EXPECT_TRUE(pad(GUI::Button_Confirm));
    EXPECT_EQ(p->GetCloseEvent(), 1) << "confirm clicks the focused button";
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_ButtonPress});
}

TEST_F(MsgBoxScreen, TheConfirmBackSwapTradesTheButtonTextures) {
    for (bool xo : {false, true}) {
        SCOPED_TRACE(xo);
        build({.xoSwitch = xo});
        EXPECT_EQ(std::string(layer->GetButtonTextureName(0).getText(),
                              size_t(layer->GetButtonTextureName(0).getLength())),
                  xo ? "button_b.tga" : "button_a.tga");
        EXPECT_EQ(std::string(layer->GetButtonTextureName(1).getText(),
                              size_t(layer->GetButtonTextureName(1).getLength())),
                  xo ? "button_a.tga" : "button_b.tga");
        EXPECT_NE(layer->GetButtonTexture(0), nullptr);
        EXPECT_NE(layer->GetButtonTexture(1), nullptr);
        // There are two textures, and an index past them gives null.
        EXPECT_EQ(layer->GetButtonTexture(2), nullptr);
        // The layer is taken down inside the loop because the next pass builds a new one; the null
        // pointer keeps TearDown from touching it again.
        layer->Destroy();
        GUI::gGUI.RemoveGUILayer(layer);
        layer = nullptr;
    }
}

TEST_F(MsgBoxScreen, TurningDuringInTakesThePortraitMovieAndLaysTheBoxOutAgain) {
    build({.orientationMovies = true});
    RCOReference<cGUIMsgBoxProcess> p = box(2);
    frame();
    ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_In);
    EXPECT_EQ(rzt.disabled, 1) << "a shown box disables the RZT display";
    EXPECT_FALSE(layer->IsPortraitMovie());
    const int layouts = layer->GetLayoutCount();
    // Without the animated turn the layer is ready at once, even though the "in" clip is still
    // playing.
    EXPECT_TRUE(layer->IsReadyForOrientationChange());
    layer->PrepareForOrientationChange();
    // The global orientation is changed before the layer is told, so both agree while it lays the
    // box out for the new movie.
    GUI::gGUI.m_Orientation = 1;
    layer->ChangeOrientation(1);
    EXPECT_TRUE(layer->IsPortraitMovie());
    EXPECT_EQ(layer->GetLayoutCount(), layouts + 1);
    frame(4);
    ASSERT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Shown);
    draw();
    ExpectImage("msgbox_portrait");
    // The orientation is global and would carry over into later tests.
    GUI::gGUI.m_Orientation = 0;
}

TEST_F(MsgBoxScreen, AnAnimatedTurnIsNotReadyWhileTheWindowPlaysOut) {
    build({.orientationMovies = true, .animateOrientation = true});
    RCOReference<cGUIMsgBoxProcess> p = box(1);
    showUntilShown();
    // With the animation on, preparing starts the window's way out, and the layer holds the turn
    // back until that is over: not ready after 0.1 s, ready after 0.4 s.
    layer->PrepareForOrientationChange();
    EXPECT_FALSE(layer->IsReadyForOrientationChange());
    frame();
    EXPECT_FALSE(layer->IsReadyForOrientationChange());
    frame(3);
    EXPECT_TRUE(layer->IsReadyForOrientationChange());
    // Orientation 3 takes the portrait movie just as 1 does in the test above.
    GUI::gGUI.m_Orientation = 3;
    layer->ChangeOrientation(3);
    EXPECT_TRUE(layer->IsPortraitMovie());
    // One frame is enough to be back in the shown state after the turn, fewer than a newly opened
    // box needs.
    frame();
    EXPECT_EQ(layer->GetState(), cGUIMsgBoxLayer::State_Shown);
    GUI::gGUI.m_Orientation = 0;
}

} // namespace
