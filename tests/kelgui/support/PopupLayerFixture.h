/*
 * Builds a popup layer from a configuration file, steps it frame by frame and reads back its
 * screens, texts and pixels. A test calls build before it uses frame, pad, tap or draw, as these
 * use the layer without checking for null. Message boxes and layer share the rig's time step, and
 * in each frame the layer runs before the rig. SetUp points several globals at this fixture, and
 * TearDown undoes that before the members are destroyed.
 */
#pragma once

// The product's popup layer headless at 320 x 240 (or upright at 240 x 320) over the popup movies of
// gui/support/PopupScreens.h: the kit's font and the product's text material, the message-box
// rig, a key dispatcher and the GUI sounds, with frames, taps, Back, drawing and waits for a
// screen to come in or the layer to go.

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"

#include "App/DisplayManager.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/Layers/PopupScreenLayer.h"
#include "Qo/Model.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "gui/support/PopupScreens.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace qotest {

using msgboxtest::MsgBoxRig;

class PopupLayerFixture : public HeadlessGuiFixture {
protected:
    // An upright frame (180 x 240) shows the upright movies whole.
    explicit PopupLayerFixture(int width = 320, int height = 240)
        : HeadlessGuiFixture(width, height, 100), frameWidth(width), frameHeight(height) {}

    int frameWidth, frameHeight;

    std::unique_ptr<MsgBoxRig> rig;
    GUISoundDouble sounds;
    GUI::cGUIKeyboardEventDispatcher keys;
    // Not owned: it points at an entry of created, and stays null until build finds a popup layer.
    cGUIPopupScreenLayer* layer = nullptr;
    GUI::tGUILayerList created;
    int savedWidth = 0, savedHeight = 0;

    void SetUp() override {
        HeadlessGuiFixture::SetUp();
        writePopupScreens(dir.path());
        ASSERT_TRUE(loadTextSupport());
        // Saved before the two lines below overwrite the global size, so that TearDown can give it
        // back.
        savedWidth = displayManager.width;
        savedHeight = displayManager.height;
        displayManager.width = frameWidth;
        displayManager.height = frameHeight;
        rig = std::make_unique<MsgBoxRig>(true, false);
        rig->layer->autoGone = true;
        host->keyRoot = &keys;
        // The global now refers to a member of this fixture, so TearDown has to clear it, as it
        // does with the key root.
        SetGUISFX(&sounds);
    }
    void TearDown() override {
        // Null when the test built no layer. The layer is destroyed and taken off the GUI root
        // before created lets go of it, and the rig goes after that.
        if (layer != nullptr) {
            layer->Destroy();
            GUI::gGUI.RemoveGUILayer(layer);
        }
        created.removeAll();
        rig.reset();
        displayManager.width = savedWidth;
        displayManager.height = savedHeight;
        SetGUISFX(nullptr);
        host->keyRoot = nullptr;
        // Reset to fixed values, not saved ones, so a test that turned the display leaves no trace
        // for the next.
        GUI::gGUI.m_Orientation = 0;
        GUI::gGUI.m_OrientationChanging = false;
        HeadlessGuiFixture::TearDown();
    }

    // Texts of the string table ("KEY=text") for the boxes and the screens.
    void addTexts(std::initializer_list<const char*> texts) {
        rig->addTexts(texts);
        // The host's entries are replaced by the rig's, not merged, so boxes and screens read the
        // same texts; the table is then sorted anew.
        host->texts.entries = rig->strings.entries;
        host->texts.sort();
    }

    // The product's layer from its layers configuration, or the kit's.
    void build(bool product = true) {
        const std::string file =
            product ? std::string(QO_GUI_DATA) + "/cfg/layers.cfg" : dir.path() + "/kit_layers.cfg";
        created.removeAll();
        layer = nullptr;
        GUI::cGUILayer::CreateLayersFrom(Qo::PureString(file.c_str()), created);
        // Compares for the exact class, which makes the cast valid; a derived layer would not
        // match. If the file makes several, the last one is kept.
        for (int i = 0; i < created.getCount(); ++i)
            if (created[i]->GetClass() == &cGUIPopupScreenLayer::s_ClassRTI)
                layer = static_cast<cGUIPopupScreenLayer*>(created[i].get());
        ASSERT_NE(layer, nullptr);
        // The library is initialised and uploaded between the layer's two stages, so
        // PostInitialize runs with the resources in place. Only the finished layer joins the GUI
        // root.
        layer->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        layer->PostInitialize();
        GUI::gGUI.AddGUILayer(layer);
    }
    // One frame at 0.1 s: the layer (while active, as the GUI root does), then the processes.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Set before the layer runs, so code reading the global time sees the same step as
            // Process is given.
            GUI::gGUI.m_FrameTime = float(rig->dt);
            if (layer->IsActive())
                layer->Process(float(rig->dt));
            // Runs for an inactive layer too, unlike Process.
            layer->PreRender();
            rig->Tick();
        }
    }
    void open(cGUIMsgBoxInstance* box) { cGUIMsgBoxHandler::Get()->OpenMsgBox(box, 0); }
    GUI::cGUIScreen* current() const { return layer->GetCurrentScreen(); }
    std::string currentName() const {
        if (current() == nullptr)
            return "(none)";
        const Qo::PureString n = current()->GetName();
        return std::string(n.getText(), size_t(n.getLength()));
    }
    // Null both when the layer has no such screen and when its handler is of another class.
    template <class T> T* handlerOf(const char* screen) const {
        GUI::cGUIScreen* s = layer->GetScreenByName(Qo::PureString(screen));
        return s != nullptr ? dynamic_cast<T*>(s->GetHandler()) : nullptr;
    }
    // Sends the press alone, with no release after it, and returns the layer's answer.
    bool pad(int button) {
        GUI::sButtonEventData e;
        e.button = button;
        e.flags = GUI::ButtonFlag_Press;
        return layer->OnButtonEvent(e);
    }
    // Down and up come at the same point under one touch id, with no frame between them. The layer
    // must take both, so a tap it ignores fails the test.
    void tap(int x, int y) {
        GUI::sTouchEventData touch;
        touch.id = 1;
        touch.x = x;
        touch.y = y;
        touch.type = GUI::TouchType_Down;
        EXPECT_TRUE(layer->OnTouchEvent(touch));
        touch.type = GUI::TouchType_Up;
        EXPECT_TRUE(layer->OnTouchEvent(touch));
    }
    // Needs a current screen. A path that leads to no text node gives the fallback string instead
    // of a crash.
    std::string textOf(const char* path) const {
        cGUIQOMovieNodeOwner node;
        node.Set(current()->m_Movie, Qo::PureString(path));
        if (node.AsText() == nullptr)
            return "(no text node)";
        return msgboxtest::Utf8(node.AsText()->m_Content.GetText());
    }
    void draw() {
        Qo::gl->ClearColor(0.2f, 0.4f, 0.2f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer->RenderFlags(KELGUI::RenderFlag_PrimaryLayerPass | KELGUI::RenderFlag_SceneOnPrimary);
        // The clear colour 0.2, 0.4, 0.2 times 255 is 51, 102, 51. Finding it unchanged at this
        // pixel after the primary passes shows that they left it alone; the after-post pass
        // follows.
        EXPECT_EQ(readBackImage().at(5, 5), (Rgba{51, 102, 51, 255})) << "nothing outside the pass";
        layer->RenderFlags(KELGUI::RenderFlag_AfterPostPass);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
    // Frames until the current screen is fully active (at most 10).
    void untilActive() {
        // Runs no frame if the screen is already active. Ten frames at 0.1 s allow one second
        // before the assertions fail.
        for (int i = 0;
             i < 10 && (current() == nullptr || current()->GetState() != GUI::cGUIScreen::State_Active); ++i)
            frame();
        ASSERT_NE(current(), nullptr);
        ASSERT_EQ(current()->GetState(), GUI::cGUIScreen::State_Active);
    }
    void untilGone() {
        for (int i = 0; i < 10 && layer->IsActive(); ++i)
            frame();
        // One frame more after the layer went inactive, so the check below also catches a layer
        // that comes straight back.
        frame();
        EXPECT_FALSE(layer->IsActive());
    }
};

} // namespace qotest
