#pragma once

// The table switch's rig: a touch rig whose screen "S" shows a switch movie ("Root.Switch" with a
// 5 x 0.9 unit "Area" and eight icon nodes "Icons.I01".."I08", each an icon model with "Icon",
// "Anim" ("default", "select", "focus_on", "focus_off"), "Area" and three trophies), a table list
// filled entry by entry, an achievements double behind the leaderboards seam and the GUI-sound
// double. The icon pitch is 0.9 + 0.1 = 1, so the area is five pitches long: three fillers a side.

#include "App/ShellSeams.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/TableSwitchComponent.h"
#include "KEL_GUI/GUISFX.h"
#include "Qo/Space.h"

#include "gui/support/TouchFixtures.h"
#include "kelgui/support/GUISoundDouble.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qotest {

// Achievements unlocked by the test, with their change counter.
class AchievementsDouble : public Seams::Online {
public:
    std::set<int> unlocked;
    int counter = 0;
    bool isAchievementUnlocked(int id) override { return unlocked.count(id) != 0; }
    int achievementChangeCounter() override { return counter; }
    void unlock(int id) {
        unlocked.insert(id);
        ++counter;
    }
};

class TableSwitchRig : public TouchRig {
protected:
    GUISoundDouble sounds;
    AchievementsDouble achievements;
    Seams::Online* savedOnline = nullptr;
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
    cTableSwitchComponent* sw = nullptr; // owned by the screen's group

    static std::string iconNode(int n) {
        std::string name = "I0" + std::to_string(n);
        return "      " + name +
               " = { Class = cGUIQOModelNode\n File = icon.qom\n"
               "        Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
               "        Anim = { Class = cGUIQOAnimNode\n File = icon.qoa }\n"
               "        Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
               "        Trophy01 = { Class = cGUIQOPlaneNode\n Plane = T1 }\n"
               "        Trophy02 = { Class = cGUIQOPlaneNode\n Plane = T2 }\n"
               "        Trophy03 = { Class = cGUIQOPlaneNode\n Plane = T3 } }\n";
    }

    void SetUp() override {
        TouchRig::SetUp();
        SetGUISFX(&sounds);
        savedOnline = Seams::current.online;
        Seams::current.online = &achievements;
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        GuiModelDescription icon;
        icon.root.children = {guiRectangle("AreaRect", 1, 1), guiPlane("IconPlane", 0.8f, 0.8f),
                              guiPlane("T1", 0.2f, 0.2f), guiPlane("T2", 0.2f, 0.2f),
                              guiPlane("T3", 0.2f, 0.2f)};
        icon.materials = {movieMaterial("M")};
        write("icon.qom", buildGuiModel(icon));
        write("icon.qoa",
              buildGuiAnimation(
                  {{"default", 0, 6}, {"select", 6, 12}, {"focus_on", 12, 18}, {"focus_off", 18, 24}}, 24));
        GuiModelDescription m;
        m.root.children = {guiRectangle("SwitchRect", 5.0f, 0.9f).at(0, 0, -5)};
        m.materials = {movieMaterial("M")};
        write("switch.qom", buildGuiModel(m));
        // the model-placed switch's animation: clip 0 towards one side, clip 1 towards the other
        write("switch.qoa", buildGuiAnimation({{"left", 0, 30}, {"right", 30, 60}}, 60));
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = switch.qom\n"
                          "  Switch = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = SwitchRect }\n"
                          "    Anim = { Class = cGUIQOAnimNode\n File = switch.qoa }\n"
                          "    Icons = { Class = cGUIQOGroupNode\n";
        for (int i = 1; i <= 8; ++i)
            cfg += iconNode(i);
        cfg += "    } } }\n";
        write("switch.cfg", cfg);
        build({{"S", "switch.cfg"}});
    }
    void TearDown() override {
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        GUI::gGUI.m_Orientation = 0;
        Seams::current.online = savedOnline;
        SetGUISFX(nullptr);
        TouchRig::TearDown();
    }

    // An entry of the table list: installed (type 6) or offered (3).
    cTableInfoBase* table(int id, bool installed = true) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        cTableInfoBase::Preview* p = previews.back().get();
        p->ContextID = id;
        entry->preview = p;
        entry->installed = installed;
        entry->type = installed ? cTableInfoBase::kInstalled : cTableInfoBase::kObtainable;
        entry->guiIndex = id;
        gTableInfoHolder.entries.add(entry);
        return entry.get();
    }

    // The switch made, post-initialised and activated on the screen (class C), before
    // activation the set-up step runs.
    template <class C = cTableSwitchComponent, class F> C* make(F setup) {
        GUI::cGUIScreen* s = screen("S");
        auto* c = new C(&s->m_ComponentGroup, s->m_Movie, Qo::PureString("Root.Switch"), 6);
        c->PostInitialize();
        setup(*c);
        c->AddTo(&s->m_TouchHandler);
        c->m_NavNode.m_Layout = &s->m_NavigationLayout;
        s->m_NavigationLayout.Enable();
        c->Activate();
        sw = c;
        return c;
    }
    cTableSwitchComponent* make() {
        return make([](cTableSwitchComponent&) {});
    }

    std::vector<int> optionIds() const {
        std::vector<int> out;
        for (int i = 0; i < sw->m_Options.getCount(); ++i)
            out.push_back(sw->m_Options[i].m_TableID);
        return out;
    }
    bool press(int code, int flags = 0) {
        GUI::sButtonEventData e;
        e.button = code;
        e.flags = uint16_t(flags);
        return sw->OnButtonEvent(e);
    }
    // A tap on the centre of the option's icon as it stands now.
    GUI::sGestureData tapOn(int option) const {
        const float x = sw->m_Options[option].m_Position - sw->m_Position;
        return gestureAt(160 + int(x * 100.0f), 120, GUI::Gesture_Tap);
    }
    void settle() {
        for (int i = 0; i < 240 && sw->m_State != cDialSwitchBaseComponent::State_Idle; ++i)
            sw->Update(1.0f / 60.0f);
    }
    // Whether a plane draws.
    static bool shown(const cGUIQOMovieNodeOwner& owner) {
        auto* plane = dynamic_cast<const cGUIQOPlaneNode*>(owner.m_Node);
        return plane != nullptr && plane->m_PlaneSpace != nullptr && plane->m_PlaneSpace->visible;
    }
    int count(const std::vector<std::string>& list, const std::string& item) const {
        int n = 0;
        for (const std::string& e : list)
            n += e == item ? 1 : 0;
        return n;
    }
};

} // namespace qotest
