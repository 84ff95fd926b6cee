// The message-box layer's behaviour with the real handler and box processes: answering by pad,
// keyboard and click, the sounds, the re-layout on a new revision, swallowed input and the next
// box only after the previous one is gone.

#include "MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"

#include "App/Applet.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using msgboxtest::MsgBoxRig;
using PlatformLib::RCOReference;

// The window's area is scripted: touches left of x = 100 are outside.
class WindowedLayer : public cGUIMsgBoxLayer {
public:
    using cGUIMsgBoxLayer::cGUIMsgBoxLayer;
    bool TouchInsideWindow(const GUI::sTouchEventData& event) const override { return event.x >= 100; }
};

struct LayerRig {
    MsgBoxRig rig{false};
    qotest::GUISoundDouble sounds;
    GUI::cGUIKeyboardEventDispatcher keys;
    cGUIMsgBoxLayer* layer = new WindowedLayer(Qo::PureString("MsgBox"));
    LayerRig() {
        SetGUISFX(&sounds);
        rig.host->keyRoot = &keys;
        GUI::gGUI.AddGUILayer(layer);
        layer->PostInitialize();
    }
    ~LayerRig() {
        layer->Destroy();
        SetGUISFX(nullptr);
    }

    RCOReference<cGUIMsgBoxProcess> Box(int buttons) {
        RCOReference<cGUIMsgBoxProcess> p(new cGUIMsgBoxProcess(Qo::PureString("YES"), 0, 1, 0));
        if (buttons > 0)
            p->AddFunction(Qo::PureString("YES"), 0, cGUIMsgBoxProcess::Callback());
        if (buttons > 1)
            p->AddFunction(Qo::PureString("GUI_NO"), 1, cGUIMsgBoxProcess::Callback());
        return p;
    }
    // One frame: the GUI's layer step, then the processes.
    void Frame() {
        layer->Process(float(rig.dt));
        rig.Tick();
    }
    bool Pad(int button, int flags = GUI::ButtonFlag_Press) {
        GUI::sButtonEventData e;
        e.button = button;
        e.flags = uint16_t(flags);
        return layer->OnButtonEvent(e);
    }
};

TEST(MsgBoxLayer, PadKeysAndClicksAnswerOnlyWhileTheBoxIsShown) {
    struct Case {
        const char* what;
        int buttons;
        int pad;   // -1: keyboard key 5 press then release
        int click; // -1: none; -2: a tap ending at x = 50 (outside), -3 at x = 150 (inside)
        int result;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"confirm", 2, GUI::Button_Confirm, -1, 0, {KELGUI::SFX_ButtonPress}},
        {"back", 2, GUI::Button_Cancel, -1, 1, {KELGUI::SFX_ButtonPress}},
        {"system back takes the last button", 2, KELGUI::PadCode_SystemBack, -1, 1, {KELGUI::SFX_Failed}},
        {"system back without buttons", 0, KELGUI::PadCode_SystemBack, -1, -1, {}},
        {"another button is swallowed", 2, GUI::Button_Face2, -1, -1, {}},
        {"keyboard enter", 1, -1, -1, 0, {KELGUI::SFX_ButtonPress}},
        {"click", 2, GUI::Button_Face3, 1, 1, {}},
        {"tap outside the window", 2, GUI::Button_Face3, -2, 6, {}},
        {"tap inside the window off the buttons", 2, GUI::Button_Face3, -3, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerRig t;
        RCOReference<cGUIMsgBoxProcess> p = t.Box(c.buttons);
        const int cursor = gApplet.cursorCounter;
        t.Frame();
        EXPECT_EQ(gApplet.cursorCounter, cursor + 1) << "the cursor shows with the box";
        ASSERT_EQ(t.layer->GetState(), cGUIMsgBoxLayer::State_In);
        EXPECT_TRUE(t.Pad(GUI::Button_Confirm)) << "swallowed while the box comes in";
        EXPECT_EQ(p->GetCloseEvent(), -1);
        t.Frame();
        ASSERT_EQ(t.layer->GetState(), cGUIMsgBoxLayer::State_Shown);
        if (c.pad >= 0) {
            EXPECT_TRUE(t.Pad(c.pad));
        } else {
            // Through the root key dispatcher the layer joined when the box came up.
            ASSERT_EQ(t.keys.m_Handlers.count, 1);
            GUI::sButtonEventData key;
            key.button = cGUIMsgBoxLayer::kKeyConfirm;
            key.flags = GUI::ButtonFlag_Held; // a key held down answers nothing
            t.keys.OnKeyEvent(key);
            EXPECT_EQ(p->GetCloseEvent(), -1);
            key.flags = GUI::ButtonFlag_Press;
            EXPECT_TRUE(t.keys.OnKeyEvent(key));
        }
        if (c.click >= 0)
            t.layer->OnClicked(c.click);
        if (c.click <= -2) {
            GUI::sTouchEventData touch;
            touch.x = c.click == -2 ? 50 : 150;
            touch.type = GUI::TouchType_Down;
            EXPECT_TRUE(t.layer->OnTouchEvent(touch));
            EXPECT_EQ(p->GetCloseEvent(), -1) << "only the end of a tap counts";
            touch.type = GUI::TouchType_Up;
            EXPECT_TRUE(t.layer->OnTouchEvent(touch));
        }
        EXPECT_EQ(p->GetCloseEvent(), c.result);
        EXPECT_EQ(t.sounds.plays, c.sounds);
        EXPECT_EQ(t.layer->GetState(),
                  c.result >= 0 ? cGUIMsgBoxLayer::State_Out : cGUIMsgBoxLayer::State_Shown);
    }
}

TEST(MsgBoxLayer, ANewRevisionIsLaidOutOnceShownAndTheNextBoxFollowsTheOut) {
    LayerRig t;
    RCOReference<cGUIMsgBoxProcess> first = t.Box(1), second = t.Box(1);
    RCOReference<cGUIProgressWaitMsgBox> progress(
        new cGUIProgressWaitMsgBox(Qo::PureString("LOADING"), 0, 0, 0));
    t.Frame(); // all three open; the progress box (priority 0) pre-empts
    t.Frame();
    t.Frame();
    ASSERT_EQ(t.layer->GetShownInstance(), progress->GetInstance());
    const int laidOut = t.layer->GetLayoutCount();
    progress->SetProgressState(0.52f);
    t.Frame();
    EXPECT_EQ(t.layer->GetLayoutCount(), laidOut + 1);
    t.Frame();
    EXPECT_EQ(t.layer->GetLayoutCount(), laidOut + 1) << "once per change";
    progress->Invalidate(false);
    t.Frame();
    EXPECT_EQ(t.layer->GetState(), cGUIMsgBoxLayer::State_Out);
    EXPECT_TRUE(t.rig.Handler().IsActive());
    EXPECT_EQ(t.layer->GetShownInstance(), progress->GetInstance()) << "the next box waits for the out";
    t.Frame();
    t.Frame();
    // The replaced box waits behind its replacement.
    EXPECT_EQ(t.layer->GetShownInstance(), second->GetInstance());
    // Everything is swallowed while a box is up.
    GUI::sGestureData gesture;
    GUI::sTouchEventData touch;
    t.layer->OnGestureEvent(gesture);
    EXPECT_TRUE(gesture.flags & GUI::GestureFlag_Consumed);
    EXPECT_TRUE(t.layer->OnTouchEvent(touch));
}

} // namespace
