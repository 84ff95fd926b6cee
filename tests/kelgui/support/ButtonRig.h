#pragma once

// The GUI kit's button rig: a touch rig whose screen "A" shows a button movie (nodes "Root.B" with
// Area, Icon, Selection, Anim with in/out/select/default/hit, a Tooltip with its Anim and Data naming
// the tooltip text "TIP_PLAY"; "Root.NoTip" without the tooltip; "Root.Metro"; "Root.Placed", a
// model node; "Root.Table" with AnimStore, AnimLogoFader and Data without a tooltip), a GUI-sound
// double behind GetGUISFX(), and helpers to make, settle, hold and read the component events the
// screen logs.

#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUISFX.h"

#include "gui/support/TouchFixtures.h"
#include "kelgui/support/GUISoundDouble.h"

#include <string>
#include <vector>

namespace qotest {

// Each clip lasts 0.2 s.
class ButtonRig : public TouchRig {
protected:
    GUISoundDouble sounds;

    void SetUp() override {
        TouchRig::SetUp();
        SetGUISFX(&sounds);
        GuiModelDescription model;
        model.root.children = {guiRectangle("AreaRect", 1, 0.5f).at(0, 0, -5),
                               guiPlane("IconPlane", 0.4f, 0.4f), guiPlane("SelPlane", 1, 0.5f),
                               guiPlane("TipPlane", 1, 0.3f)};
        model.materials = {movieMaterial("M")};
        write("btn.qom", buildGuiModel(model));
        write("btn.qoa",
              buildGuiAnimation(
                  {{"in", 0, 6}, {"out", 6, 12}, {"select", 12, 18}, {"default", 18, 24}, {"hit", 24, 30}},
                  30));
        write("tip.qoa", buildGuiAnimation({{"show", 0, 6}, {"hide", 6, 12}}, 12));
        write("store.qoa",
              buildGuiAnimation({{"a", 0, 3}, {"b", 3, 6}, {"c", 6, 9}, {"d", 9, 12}, {"e", 12, 15}}, 15));
        write("fader.qoa", buildGuiAnimation({{"off", 0, 3}, {"on", 3, 6}}, 6));
        const std::string parts = "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                                  "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                                  "    Selection = { Class = cGUIQOPlaneNode\n Plane = SelPlane }\n"
                                  "    Anim = { Class = cGUIQOAnimNode\n File = btn.qoa }\n";
        write("btn.cfg", "Root = { Class = cGUIQOModelNode\n File = btn.qom\n"
                         "  B = { Class = cGUIQOGroupNode\n" +
                             parts +
                             "    Tooltip = { Class = cGUIQOGroupNode\n"
                             "      Plane = { Class = cGUIQOPlaneNode\n Plane = TipPlane }\n"
                             "      Anim = { Class = cGUIQOAnimNode\n File = tip.qoa } }\n"
                             "    Data = { Class = cGUIQODataNode\n Tooltip = TIP_PLAY } }\n"
                             "  NoTip = { Class = cGUIQOGroupNode\n" +
                             parts +
                             "  }\n"
                             "  Metro = { Class = cGUIQOGroupNode\n"
                             "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                             "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                             "    Selection = { Class = cGUIQOPlaneNode\n Plane = SelPlane } }\n"
                             "  Placed = { Class = cGUIQOModelNode\n File = btn.qom\n"
                             "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect } }\n"
                             "  Table = { Class = cGUIQOGroupNode\n" +
                             parts +
                             "    Data = { Class = cGUIQODataNode\n Other = 1 }\n"
                             "    AnimStore = { Class = cGUIQOAnimNode\n File = store.qoa }\n"
                             "    AnimLogoFader = { Class = cGUIQOGroupNode\n"
                             "      Anim = { Class = cGUIQOAnimNode\n File = fader.qoa } } } }\n");
        build({{"A", "btn.cfg"}});
    }
    void TearDown() override {
        SetGUISFX(nullptr);
        TouchRig::TearDown();
    }

    template <class B = cButtonSetButton> B* make(const char* path, float delay, int id = 7) {
        auto* b =
            new B(&screen("A")->m_ComponentGroup, screen("A")->m_Movie, Qo::PureString(path), id, delay);
        b->PostInitialize();
        b->AddTo(&screen("A")->m_TouchHandler);
        b->Activate();
        return b;
    }
    // Frames until the button rests (idle, not busy), at most two seconds.
    void settle(cButtonSetButton* b) {
        for (int i = 0; i < 120 && (b->m_State != 0 || b->IsFlagSet(GUI::ComponentFlag_Deactivating)); ++i)
            frames(1);
    }
    // Frames with a finger resting on the button (the touch handler would let it go otherwise).
    void hold(cButtonSetButton* b, int n, int id = 1) {
        for (int i = 0; i < n; ++i) {
            b->m_TouchNode.m_TrackedTouch = id;
            b->m_TouchNode.m_Over = true;
            frames(1);
        }
    }
    static GUI::sButtonEventData confirm() {
        GUI::sButtonEventData e;
        e.button = GUI::Button_Confirm;
        return e;
    }
    static GUI::sGestureData tap(int id = 1) {
        GUI::sGestureData g;
        g.id = id;
        g.kind = GUI::Gesture_Tap;
        return g;
    }
    static int clip(cButtonSetButton* b) { return b->m_Anim.AsAnim()->m_Clip; }
};

} // namespace qotest
