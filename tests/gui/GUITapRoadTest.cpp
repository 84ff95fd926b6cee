// The road of a tap end to end through the GUI root: the engine's touch list, the collection's
// camera ray, the button's capture, the tap gesture, the component event (0, id) at the screen
// handler, whose NavForward makes the second screen the active one; and a drag that starts on
// the button and ends elsewhere, which sends nothing.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUITouchButton.h"

#include "gui/support/TouchFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qotest {

// A button component: click on release, raises (0, id) through its group.
class cTestButtonComponent : public tBasicTouchComponent<cGUITouchButton> {
public:
    cTestButtonComponent(GUI::cGUIComponentGroup* group, int id) : tBasicTouchComponent(group, id) {
        m_TouchNode.m_ClickOnRelease = true;
        m_TouchNode.m_ButtonID = id;
        m_TouchNode.SetTarget(&m_Target);
    }
    void OnClicked(int) { GenerateEvent(GUI::ComponentEvent_Clicked); }

    void SetupNodes() override { m_TouchNode.SetupNode(m_NodeOwner.m_Movie, m_NodeOwner.m_Node); }
    void Activate() override {
        m_Flags |= GUI::ComponentFlag_Active;
        m_TouchNode.Activate();
    }
    void Deactivate() override {
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
        m_TouchNode.Deactivate();
    }
    void Deactivated() override { Deactivate(); }
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return false; }

    tSimpleGUITouchButtonTarget<cTestButtonComponent> m_Target{this};
};

} // namespace qotest

namespace {

using namespace qotest;

// The button's area is 1 x 1 at the centre: pixels 110-210 x 70-170.
class TapRoad : public TouchRig {
protected:
    cTestButtonComponent* button = nullptr;

    void SetUp() override {
        TouchRig::SetUp();
        GuiModelDescription menu;
        menu.root.children = {guiRectangle("ButtonArea", 1, 1).at(0, 0, -5)};
        write("menu.qom", buildGuiModel(menu));
        write("menu.cfg", "Root = { Class = cGUIQOModelNode\n File = menu.qom\n"
                          "  Go = { Class = cGUIQOGroupNode\n"
                          "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = ButtonArea } } }\n");
        write("second.cfg", "Root = { Class = cGUIQOModelNode\n File = menu.qom }\n");
        build({{"Menu", "menu.cfg"}, {"Second", "second.cfg"}});
        GUI::cGUIScreen* menuScreen = screen("Menu");
        button = new cTestButtonComponent(&menuScreen->m_ComponentGroup, 7);
        button->SetNode(menuScreen->m_Movie, Qo::PureString("Root.Go"));
        button->PostInitialize();
        button->AddTo(&menuScreen->m_TouchHandler);
        button->Activate();
        static_cast<ScriptedScreenHandler*>(menuScreen->GetHandler())->onComponentEvent =
            [this](ScriptedScreenHandler&) { collection->NavForward(Qo::PureString("Second"), 0, 0); };
    }
    bool logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(TapRoad, ATapOnTheButtonRaisesItsEventAndTheHandlerNavigatesToTheSecondScreen) {
    script("1 touch 1 down 0.5 0.5\n3 touch 1 up 0.5 0.5\n");
    log.clear();
    runner->step();
    EXPECT_EQ(button->m_TouchNode.m_TrackedTouch, 1) << "captured through the camera's ray";
    EXPECT_TRUE(logged("Menu touch 0")) << "the handler saw the down first";
    runner->run(2);
    EXPECT_TRUE(logged("Menu event 0,7"));
    EXPECT_EQ(collection->CurrentName(), "Second");
    runner->run(3);
    EXPECT_EQ(screen("Second")->GetState(), GUI::cGUIScreen::State_Active);
    EXPECT_FALSE(screen("Menu")->IsActive());
}

TEST_F(TapRoad, ADragFromTheButtonEndingElsewhereSendsNothing) {
    script("1 touch 1 down 0.5 0.5\n"
           "2 touch 1 move 0.53125 0.5\n"
           "3 touch 1 move 0.59375 0.5\n"
           "4 touch 1 move 0.65625 0.5\n"
           "5 touch 1 move 0.71875 0.5\n"
           "7 touch 1 up 0.71875 0.5\n");
    runner->run(10);
    EXPECT_FALSE(logged("Menu event 0,7"));
    EXPECT_EQ(collection->CurrentName(), "Menu");
}

} // namespace
