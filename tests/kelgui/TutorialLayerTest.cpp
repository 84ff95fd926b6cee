// The tutorial layer over a screen layer: the start through the tutorial process's seam takes the
// menu screen down and sends one entry event; input is swallowed until the pages run; skipping
// brings the remembered screen back (else the collection screen); a turn of the device drops the
// open box and shows the same page again over the portrait background without a second event.

#include "KEL_GUI/Layers/TutorialLayer.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "MsgBoxFixture.h"

#include "kelgui/support/ScreenLayerRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

class SkipServices : public cMenuServices {
public:
    int skipped = 0;
    void TutorialSkipped() override { ++skipped; }
};

class ParamEvents {
public:
    std::vector<std::string> lines;
    ParamEvents() {
        m_Handler.Register(cVudavivOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent(),
                           Qo::Delegate<void(cObjectPtr)>::create<ParamEvents, &ParamEvents::On>(*this));
    }

private:
    void On(cObjectPtr object) {
        auto* e = static_cast<cVudavivOnEnterScreenWithParamEvent*>(object.object);
        lines.push_back(std::string(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength())) + " " +
                        std::string(e->m_Param.getText(), size_t(e->m_Param.getLength())));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

// A "Screens" layer with a menu screen and the collection screen, the "Tutorial" layer over a
// movie with both backgrounds and the plunger highlight, and the recording box layer.
class TutorialLayerTest : public ScreenLayerRig {
protected:
    SkipServices menuServices;
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> tutorialLayers;
    cTutorialLayer* tutorial = nullptr;

    void SetUp() override {
        ScreenLayerRig::SetUp();
        SetMenuServices(&menuServices);
        GuiModelDescription model;
        model.root.children = {guiPlane("BGPlane", 3.2f, 2.4f).at(0, 0, -8),
                               guiPlane("BGPPlane", 2.4f, 3.2f).at(0, 0, -8)};
        model.materials = {movieMaterial("T")};
        write("tut.qom", buildGuiModel(model));
        write("tut.cfg", "Root = { Class = cGUIQOModelNode\n File = tut.qom\n"
                         "  BG = { Class = cGUIQOPlaneNode\n Plane = BGPlane }\n"
                         "  BGP = { Class = cGUIQOPlaneNode\n Plane = BGPPlane }\n"
                         "  PlungerAnim = { Class = cGUIQOAnimNode\n File = bg.qoa } }\n");
        createPlain(screenGroup("Menu") + screenGroup("CollectionScreen"));
        Qo::Config config;
        Qo::TextFileMessages messages;
        const std::string text = "Tutorial = { Class = cTutorialLayer\n BackgroundMovie = tut.cfg }\n";
        ASSERT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages));
        GUI::cGUILayer::CreateLayersFrom(config, tutorialLayers);
        ASSERT_EQ(tutorialLayers.getCount(), 1);
        tutorial = dynamic_cast<cTutorialLayer*>(tutorialLayers[0].get());
        ASSERT_NE(tutorial, nullptr);
        tutorial->SetScene(&scene);
        tutorial->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        tutorial->PostInitialize();
        GUI::gGUI.AddGUILayer(tutorial);
        boxes = std::make_unique<msgboxtest::MsgBoxRig>(true, false);
        boxes->layer->autoGone = true;
    }
    void TearDown() override {
        boxes.reset();
        if (tutorial != nullptr) {
            GUI::gGUI.RemoveGUILayer(tutorial);
            tutorial->Destroy();
        }
        tutorialLayers.removeAll();
        GUI::gGUI.m_Orientation = 0;
        SetMenuServices(nullptr);
        ScreenLayerRig::TearDown();
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            boxes->Tick();
        }
    }
    // The player's answer; the box goes at once.
    void answer(int result) {
        boxes->layer->Answer(result);
        boxes->layer->shown->m_Open = false;
        boxes->layer->Gone();
    }
    std::string box() const {
        return boxes->layer->shown.Get() != nullptr ? msgboxtest::Utf8(boxes->layer->shown->m_Text) : "";
    }
    bool shown(int node) const {
        const cGUIQOMovieNodeOwner& owner = tutorial->m_Handler.m_Nodes[node];
        return owner.IsValid() && owner.m_Node->IsVisible();
    }
};

TEST_F(TutorialLayerTest, StartSwallowsInputTillRunningAndSkippingRestoresTheRememberedScreen) {
    ParamEvents events;
    start("Menu");
    ASSERT_EQ(current(), "Menu");
    ASSERT_TRUE(kelGuiFrame.activateTutorialLayer(Qo::PureString("Tutorial"), Qo::PureString("Button")));
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Activating);
    EXPECT_TRUE(kelGuiFrame.tutorialLayerActive(Qo::PureString("Tutorial")));

    // Until the pages run nothing below sees a touch or a gesture.
    GUI::sGestureData gesture = gestureAt(160, 120, GUI::Gesture_Tap);
    tutorial->OnGestureEvent(gesture);
    EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);
    GUI::sTouchEventData touch;
    EXPECT_TRUE(tutorial->OnTouchEvent(touch));
    GUI::sButtonEventData button = press(0);
    EXPECT_TRUE(tutorial->OnButtonEvent(button));

    step(40);
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    EXPECT_FALSE(layer->IsActive());
    EXPECT_TRUE(shown(cTutorialLayerHandler::Node_BG));
    EXPECT_FALSE(shown(cTutorialLayerHandler::Node_BGP));
    EXPECT_EQ(box(), "TUTORIAL_DESC_01_1");

    answer(1); // skip
    step(40);
    EXPECT_EQ(menuServices.skipped, 1);
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Idle);
    EXPECT_FALSE(kelGuiFrame.tutorialLayerActive(Qo::PureString("Tutorial")));
    EXPECT_EQ(current(), "Menu");
    EXPECT_EQ(events.lines, std::vector<std::string>({"Tutorial Button"}));
}

TEST_F(TutorialLayerTest, ATurnShowsTheSamePageOverThePortraitBackgroundWithoutASecondEvent) {
    ParamEvents events;
    tutorial->Activate(Qo::PureString("Menu"));
    step(40);
    ASSERT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    ASSERT_EQ(box(), "TUTORIAL_DESC_01_1");

    // The device turns: the GUI asks the layers to get ready, then changes the orientation.
    host->osRotateDisplay = false;
    host->orientation = 1;
    std::vector<int> states;
    for (int i = 0; i < 150; ++i) {
        step(1);
        if (states.empty() || states.back() != tutorial->GetState())
            states.push_back(tutorial->GetState());
        if (tutorial->GetState() == cTutorialLayer::State_OrientationRequested) {
            GUI::sGestureData gesture = gestureAt(160, 120, GUI::Gesture_Tap);
            tutorial->OnGestureEvent(gesture);
            EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);
        }
    }
    EXPECT_EQ(GUI::gGUI.m_Orientation, 1);
    ASSERT_GE(states.size(), 2u);
    EXPECT_NE(states.front(), cTutorialLayer::State_Running) << "the page closes for the turn";
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    EXPECT_TRUE(shown(cTutorialLayerHandler::Node_BGP));
    EXPECT_FALSE(shown(cTutorialLayerHandler::Node_BG));
    EXPECT_EQ(box(), "TUTORIAL_DESC_01_1");
    EXPECT_EQ(menuServices.skipped, 0);
    EXPECT_EQ(events.lines, std::vector<std::string>({"Tutorial Menu"}));

    // Nothing was current in "Screens": the collection screen comes back.
    tutorial->Deactivate();
    step(40);
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Idle);
    EXPECT_EQ(current(), "CollectionScreen");
}

} // namespace
