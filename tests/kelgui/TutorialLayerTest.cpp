// The tutorial layer over a screen layer: the start through the tutorial process's seam takes the
// menu screen down and sends one entry event; input is swallowed until the pages run; skipping
// or walking through to the last page (which sends the end with the time taken) brings the remembered
// screen back (else the collection screen); a turn of the device drops the
// open box and shows the same page again over the portrait background without a second event.

#include "KEL_GUI/Layers/TutorialLayer.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "MsgBoxFixture.h"
#include "Network/OnlineSeams.h"

#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "kelgui/support/KitCameraDraw.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "online/MetricEventsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Collects the enter-screen events sent during its lifetime as "screen param" lines. It has to
// exist before the tutorial is activated, and since the delegate refers to this very object, it
// must stay where it was made.
class ParamEvents {
public:
    std::vector<std::string> lines;
    ParamEvents() {
        m_Handler.Register(cVudavivOnEnterScreenWithParamEvent::s_ClassRTI.GetEvent(),
                           Qo::Delegate<void(cObjectPtr)>::create<ParamEvents, &ParamEvents::On>(*this));
    }

private:
    void On(cObjectPtr object) {
        // The cast is unchecked; it holds because the handler is registered for the event of this
        // one class only.
        auto* e = static_cast<cVudavivOnEnterScreenWithParamEvent*>(object.object);
        lines.push_back(std::string(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength())) + " " +
                        std::string(e->m_Param.getText(), size_t(e->m_Param.getLength())));
    }
    // Declared after the lines, so it is destroyed before them.
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

// A "Screens" layer with a menu screen and the collection screen, the "Tutorial" layer over a
// movie with both backgrounds and the plunger highlight, and the recording box layer.
class TutorialLayerTest : public ScreenLayerRig {
protected:
    // The tutorial's outcomes go through the game's menu services.
    onlinetest::TutorialOutcomes outcomes;
    // Made at the end of SetUp and dropped first in TearDown, so the boxes exist only while the
    // tutorial layer does.
    std::unique_ptr<msgboxtest::MsgBoxRig> boxes;
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> tutorialLayers;
    // Borrowed from tutorialLayers. It stays null when an assertion stops SetUp early, which is
    // why TearDown tests it.
    cTutorialLayer* tutorial = nullptr;

    TutorialLayerTest() {}
    explicit TutorialLayerTest(HeadlessSize size) : ScreenLayerRig(size) {}

    // The backgrounds' materials (landscape, portrait).
    virtual std::vector<GuiMaterial> backgroundMaterials() { return {movieMaterial("T")}; }

    // Writes a small model and movie, creates the layer from config text as the GUI does, loads
    // it, and only then adds it to the GUI's layers. The virtual materials are fetched after the
    // base's SetUp because the override writes files.
    void SetUp() override {
        ScreenLayerRig::SetUp();
        SetMenuServices(&onlineMenuServices());
        GuiModelDescription model;
        model.materials = backgroundMaterials();
        // With a single material both planes share index 0; the golden fixture supplies two, and
        // the portrait plane then takes the second.
        const int portraitMaterial = model.materials.size() > 1 ? 1 : 0;
        model.root.children = {guiPlane("BGPlane", 2.4f, 1.6f).at(0, 0, -8),
                               guiPlane("BGPPlane", 1.2f, 1.8f, portraitMaterial).at(0, 0, -8)};
        write("tut.qom", buildGuiModel(model));
        // The names BG and BGP separate the landscape and portrait backgrounds that the tests look
        // up through the handler's nodes.
        write("tut.cfg", "Root = { Class = cGUIQOModelNode\n File = tut.qom\n"
                         "  BG = { Class = cGUIQOPlaneNode\n Plane = BGPlane }\n"
                         "  BGP = { Class = cGUIQOPlaneNode\n Plane = BGPPlane }\n"
                         "  PlungerAnim = { Class = cGUIQOAnimNode\n File = bg.qoa } }\n");
        // The collection screen has to exist besides the menu, as it is where the tutorial leads
        // when no screen was remembered.
        createPlain(screenGroup("Menu") + screenGroup("CollectionScreen"));
        Qo::Config config;
        Qo::TextFileMessages messages;
        const std::string text = "Tutorial = { Class = cTutorialLayer\n BackgroundMovie = tut.cfg }\n";
        ASSERT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages));
        GUI::cGUILayer::CreateLayersFrom(config, tutorialLayers);
        ASSERT_EQ(tutorialLayers.getCount(), 1);
        tutorial = dynamic_cast<cTutorialLayer*>(tutorialLayers[0].get());
        ASSERT_NE(tutorial, nullptr);
        // The order matters: the layer requests its movie in Initialize, the library and the
        // textures are then loaded and uploaded, and PostInitialize works on the finished nodes.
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
    // The GUI holds only a plain pointer to the layer, so the layer is taken out of it before it
    // is destroyed and before the list that owns it is emptied.
    void TearDown() override {
        boxes.reset();
        if (tutorial != nullptr) {
            GUI::gGUI.RemoveGUILayer(tutorial);
            tutorial->Destroy();
        }
        tutorialLayers.removeAll();
        // The orientation is global and some tests turn the device, so it is set back for the
        // tests that follow.
        GUI::gGUI.m_Orientation = 0;
        SetMenuServices(nullptr);
        ScreenLayerRig::TearDown();
    }
    // Each frame is followed by one tick of the boxes, so that the tutorial and its message boxes
    // advance together.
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
        // Gives an empty string when no box is up, so a missing page fails the comparison instead
        // of crashing.
        return boxes->layer->shown.Get() != nullptr ? msgboxtest::Utf8(boxes->layer->shown->m_Text) : "";
    }
    // Is also false for a node that the movie does not have, so a check for a hidden background
    // does not prove that the background exists.
    bool shown(int node) const {
        const cGUIQOMovieNodeOwner& owner = tutorial->m_Handler.m_Nodes[node];
        return owner.IsValid() && owner.m_Node->IsVisible();
    }
};

TEST_F(TutorialLayerTest, StartSwallowsInputTillRunningAndSkippingRestoresTheRememberedScreen) {
    ParamEvents events;
    start("Menu");
    ASSERT_EQ(current(), "Menu");
    // Started by name through the frame, as the game does it. The second argument comes back as
    // the parameter of the entry event.
    ASSERT_TRUE(kelGuiFrame.activateTutorialLayer(Qo::PureString("Tutorial"), Qo::PureString("Button")));
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Activating);
    EXPECT_TRUE(kelGuiFrame.tutorialLayerActive(Qo::PureString("Tutorial")));

    // Until the pages run nothing below sees a touch or a gesture.
    GUI::sGestureData gesture = gestureAt(160, 120, GUI::Gesture_Tap);
    // The layer is still activating here, and gestures report their use by a flag while touches
    // and buttons report it by the return value; all three have to be stopped.
    tutorial->OnGestureEvent(gesture);
    EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);
    GUI::sTouchEventData touch;
    EXPECT_TRUE(tutorial->OnTouchEvent(touch));
    GUI::sButtonEventData button = press(0);
    EXPECT_TRUE(tutorial->OnButtonEvent(button));

    // Forty frames are ample for the screen below to leave and the first page to open.
    step(40);
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    // The menu's layer is off while the tutorial runs; its screen comes back only after the skip.
    EXPECT_FALSE(layer->IsActive());
    EXPECT_TRUE(shown(cTutorialLayerHandler::Node_BG));
    EXPECT_FALSE(shown(cTutorialLayerHandler::Node_BGP));
    EXPECT_EQ(box(), "TUTORIAL_DESC_01_1");

    answer(1); // skip
    // The box is gone at once, but the layer needs some frames to close and to bring the menu
    // back.
    step(40);
    EXPECT_EQ(outcomes.skipped(), 1);
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Idle);
    EXPECT_FALSE(kelGuiFrame.tutorialLayerActive(Qo::PureString("Tutorial")));
    EXPECT_EQ(current(), "Menu");
    // Read at the end, so it also shows that the skip and the return to the menu sent no second
    // event of this kind.
    EXPECT_EQ(events.lines, std::vector<std::string>({"Tutorial Button"}));
}

TEST_F(TutorialLayerTest, ATurnShowsTheSamePageOverThePortraitBackgroundWithoutASecondEvent) {
    ParamEvents events;
    // Activated directly and without a current screen, which leaves nothing to remember; the end
    // of the test relies on this.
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
        // Records a state only when it differs from the one before, so the list is the path
        // through the states and not one entry per frame.
        if (states.empty() || states.back() != tutorial->GetState())
            states.push_back(tutorial->GetState());
        if (tutorial->GetState() == cTutorialLayer::State_OrientationRequested) {
            // While the layer waits for the turn its page is closed, yet a tap must still not
            // reach the screens below.
            GUI::sGestureData gesture = gestureAt(160, 120, GUI::Gesture_Tap);
            tutorial->OnGestureEvent(gesture);
            EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u);
        }
    }
    EXPECT_EQ(GUI::gGUI.m_Orientation, 1);
    ASSERT_GE(states.size(), 2u);
    // The first entry is taken after one frame, so the layer has to react to the turn within that
    // frame.
    EXPECT_NE(states.front(), cTutorialLayer::State_Running) << "the page closes for the turn";
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    EXPECT_TRUE(shown(cTutorialLayerHandler::Node_BGP));
    EXPECT_FALSE(shown(cTutorialLayerHandler::Node_BG));
    EXPECT_EQ(box(), "TUTORIAL_DESC_01_1");
    // The box closed for the turn is not the player's answer and must not count as a skip.
    EXPECT_EQ(outcomes.skipped(), 0);
    // The layer starts up again for the new orientation but does not count it as a new entry.
    EXPECT_EQ(events.lines, std::vector<std::string>({"Tutorial Menu"}));

    // Nothing was current in "Screens": the collection screen comes back.
    tutorial->Deactivate();
    step(40);
    EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Idle);
    EXPECT_EQ(current(), "CollectionScreen");
}

TEST_F(TutorialLayerTest, TheLastPageSendsTheEndWithTheElapsedTimeAndRestoresTheRememberedScreen) {
    const float dt = runner->dt;
    // Both rounds use the same layer, so the second also shows that the time and the remembered
    // screen of the first are not carried over.
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "remembered Menu" : "nothing remembered");
        outcomes.ended.clear();
        if (remembered)
            start("Menu");
        tutorial->Activate(Qo::PureString("Menu"));
        int running = 0;
        // Waits frame by frame instead of a fixed number, so that counting starts close to the
        // frame in which the pages begin to run.
        for (int i = 0; i < 60 && tutorial->GetState() != cTutorialLayer::State_Running; ++i)
            step(1);
        ASSERT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
        const std::vector<std::string> pages = {
            "TUTORIAL_DESC_01_1", "TUTORIAL_DESC_01_2", "TUTORIAL_DESC_01_3", "TUTORIAL_DESC_01_4",
            "TUTORIAL_DESC_01_5", "TUTORIAL_DESC_01_6", "TUTORIAL_DESC_01_7", "TUTORIAL_DESC_01_8"};
        for (const std::string& page : pages) {
            step(10);
            // Eight pages of ten frames give 80 before the closing frames are added. A time that
            // restarted with each page would be near 10 frames and fall far below the lower bound.
            running += 10;
            ASSERT_EQ(box(), page);
            answer(0); // got it / play
        }
        for (int i = 0; i < 60 && tutorial->GetState() != cTutorialLayer::State_Idle; ++i) {
            step(1);
            // Counts on only until the end is reported; the frames the layer needs to close after
            // that are not part of the time.
            if (outcomes.ended.empty())
                ++running;
        }
        EXPECT_EQ(tutorial->GetState(), cTutorialLayer::State_Idle);
        EXPECT_EQ(outcomes.skipped(), 0);
        ASSERT_EQ(outcomes.ended.size(), 1u);
        // The whole walk through the pages, not the last page alone.
        EXPECT_GE(outcomes.ended[0], float(running - 3) * dt);
        EXPECT_LE(outcomes.ended[0], float(running + 3) * dt);
        EXPECT_EQ(current(), remembered ? "Menu" : "CollectionScreen");
        // Lets the restored screen finish coming in before the next round starts another one.
        step(40);
    }
}

// A page of the tutorial drawn on a headless display in both orientations: the landscape
// background (a wide orange and red checker) and, after a turn, the portrait one (a tall blue and
// green checker) alone.
class TutorialLayerGolden : public TutorialLayerTest {
protected:
    std::unique_ptr<Qo::Graphics> graphics;

    TutorialLayerGolden() : TutorialLayerTest(HeadlessSize{320, 240}) {}

    // The order is fixed by the planes: index 0 is used by the landscape background and index 1 by
    // the portrait one. The different colours make a wrong background show up in the image.
    std::vector<GuiMaterial> backgroundMaterials() override {
        write("land.tga",
              buildGuiTexture(
                  2, 2, {{230, 120, 30, 255}, {200, 40, 40, 255}, {200, 40, 40, 255}, {230, 120, 30, 255}}));
        write("port.tga",
              buildGuiTexture(
                  2, 2, {{50, 90, 220, 255}, {40, 170, 90, 255}, {40, 170, 90, 255}, {50, 90, 220, 255}}));
        std::vector<GuiMaterial> materials(2);
        for (int i = 0; i < 2; ++i) {
            materials[i].name = i == 0 ? "Land" : "Port";
            materials[i].effectSource = readGuiDataFile("effects/gui_plane.fx");
            materials[i].texture = i == 0 ? "land.tga" : "port.tga";
        }
        return materials;
    }
    void SetUp() override {
        // The graphics must be known to the host before the base's SetUp, which loads and uploads
        // the textures.
        graphics = std::make_unique<Qo::Graphics>(context());
        host->graphics = graphics.get();
        host->vertexToPixelScale = 100.0f;
        TutorialLayerTest::SetUp();
    }
    void TearDown() override {
        // The base releases the layers and their resources while the graphics still exist; only
        // then are the graphics dropped.
        TutorialLayerTest::TearDown();
        graphics.reset();
    }

    void drawPlane(cGUIQOPlaneNode* plane) { qotest::drawPlaneThroughKitCamera(context(), *graphics, plane); }
    // The backgrounds the layer shows.
    void draw() {
        lib().Upload();
        Qo::gl->ClearColor(0.1f, 0.1f, 0.1f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        // Both nodes are tried and only visible ones drawn, so a background left on after the turn
        // would appear in the image.
        for (int node : {cTutorialLayerHandler::Node_BG, cTutorialLayerHandler::Node_BGP})
            if (shown(node))
                drawPlane(dynamic_cast<cGUIQOPlaneNode*>(tutorial->m_Handler.m_Nodes[node].m_Node));
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(TutorialLayerGolden, TheFirstPageOverTheBackgroundOfEachOrientation) {
    tutorial->Activate(Qo::PureString("Menu"));
    step(40);
    // State, page and orientation are asserted before drawing, so a tutorial that is not ready
    // fails here with a clear cause and not as a differing image.
    ASSERT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    ASSERT_EQ(box(), "TUTORIAL_DESC_01_1");
    draw();
    ExpectImage("tutorial_landscape");

    host->osRotateDisplay = false;
    host->orientation = 1;
    // As many frames as the turn gets in the logic test: the page closes, the orientation changes
    // and the page opens again.
    step(150);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    ASSERT_EQ(tutorial->GetState(), cTutorialLayer::State_Running);
    ASSERT_EQ(box(), "TUTORIAL_DESC_01_1");
    draw();
    ExpectImage("tutorial_portrait");
}

} // namespace
