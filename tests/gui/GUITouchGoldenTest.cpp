// Touch widgets drawn on headless Mesa at 320 x 240 through the scene and the GUI plane effect,
// against their goldens: the scroll bar's thumb at 0, 0.5 and 1, the stick's knob at (0.5, 0),
// and both screens of a tap that navigates from the first to the second.

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/OnScreenStick.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUITouchButton.h"

#include "Qo/Camera.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Scene.h"
#include "Qo/Time.h"
#include "Qo/TransformableKinds.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/FrameRunner.h"
#include "gui/support/GoldenImage.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"
#include "gui/support/ScreenFixtures.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using namespace qotest;

// A constant uptime keeps anything that depends on the clock the same in every run, which the
// comparison with stored images needs.
int64_t stillUptime() {
    return 0;
}

// Draws its knob plane at the travel radius times the knob position from the area's centre.
class cDrawnStick : public cOnScreenStickBaseComponent {
public:
    cGUIQOMovieNodeOwner knob;
    void OnStickPositionChanged() override { MoveStickToPosition(); }
    void MoveStickToPosition() override {
        auto* area = static_cast<cGUIQORectangleAreaNode*>(m_AreaNode.m_Node);
        // Starts from the area's world matrix, so the knob takes over its rotation and scale.
        // Elements 12 to 14 are the translation, and the 0.5 added to z brings the knob in front
        // of the pad, which lies at the area's own depth.
        Qo::Matrix_float m = area->m_Rectangle->currentWorldMatrix();
        m.m[12] += GetTravelRadius() * m_KnobPos.x;
        m.m[13] += GetTravelRadius() * m_KnobPos.y;
        m.m[14] += 0.5f;
        knob.SetWorldMatrix(m);
    }
};

// Holds whatever position it is given and does nothing by itself, so the thumb in an image depends
// only on the value the test has set.
class FixedTarget : public cGUIScrollBar::cScrollableInterface {
public:
    float position = 0;
    void SetScrollPos(float p) override { position = p; }
    float GetScrollPos() const override { return position; }
    float GetScrollRangeSize() const override { return 2; }
    bool IsEnabled() const override { return true; }
    void OnNext() override {}
    void OnPrev() override {}
};

class TouchGolden : public ModelFixture {
protected:
    RepositoryScope repositories;
    // Declared before the graphics object, the GUI scope and the scene, so the GL context is
    // destroyed after all of them.
    HeadlessGl headless{320, 240};
    std::unique_ptr<Qo::Graphics> graphics;
    TempDir dir;
    std::unique_ptr<GUIScope> gui;
    RecordingHost* host = nullptr;
    Qo::Fp::Scene scene;
    Qo::Fp::OrthoCamera camera;
    // Null until build has run. TearDown checks it, because a failed assertion in SetUp still
    // leads there.
    TestScreenCollection* collection = nullptr;
    std::unique_ptr<FrameRunner> runner;

    static cGraphicsLib& lib() { return GUI::gGUI.m_GraphicsLib; }
    // Truncates an existing file, so writing a name twice leaves only the last content.
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) {
        write(name, Bytes(text.begin(), text.end()));
    }

    void SetUp() override {
        ModelFixture::SetUp();
        // Everything after this uses the context, so SetUp stops here when none could be created.
        ASSERT_NE(headless.context, nullptr);
        Qo::TypeInfo::update();
        initializeRTIOnce();
        sizeDefaultFileSystem();
        // Set before the GUI and the frame runner are made, so neither of them starts from the
        // real clock.
        Qo::BigTime::setUptimeSource(&stillUptime);
        graphics = std::make_unique<Qo::Graphics>(*headless.context);
        host = new RecordingHost;
        host->context = headless.context;
        host->graphics = graphics.get();
        host->freeTextures = false;
        host->configPath = dir.path() + "/";
        host->gfxPath = dir.path() + "/";
        gui = std::make_unique<GUIScope>(host);
        // The view is 3.2 x 2.4 units on 320 x 240 pixels, so a unit is 100 pixels. The projection
        // is parallel, so depths between 1 and 10 decide what covers what but not how large it
        // looks.
        camera.orthoFrustum.set(-1.6f, 1.6f, -1.2f, 1.2f, 1.0f, 10.0f);
        scene.activeCameraIndex = scene.add(camera);
        // The pad is global, so touches an earlier test left down are cleared before the first
        // frame.
        Qo::gamepads[0].touchCount = 0;
        runner = std::make_unique<FrameRunner>();
    }
    void TearDown() override {
        // The collection is destroyed and taken off the GUI's layers while the GUI and the scene
        // still exist. The library is then reset before the GUI scope goes, and the uptime source
        // is put back last so that later tests do not inherit the stopped clock.
        if (collection != nullptr) {
            collection->Destroy();
            GUI::gGUI.RemoveGUILayer(collection);
        }
        runner.reset();
        scene.remove(camera);
        lib().Reset();
        gui.reset();
        Qo::BigTime::setUptimeSource(nullptr);
        ModelFixture::TearDown();
    }

    // The order matters: screens and scene are in place before Initialize, the library loads and
    // uploads before PostInitialize, and only then does the collection become a layer and show its
    // first screen. The list must not be empty, since its first entry is the one activated.
    void build(const std::vector<std::pair<std::string, std::string>>& screens) {
        collection = new TestScreenCollection;
        for (const auto& [name, movie] : screens)
            collection->Add(name, true, false, movie);
        collection->SetScene(&scene);
        collection->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        collection->PostInitialize();
        GUI::gGUI.AddGUILayer(collection);
        collection->Activate(Qo::PureString(screens.front().first.c_str()), 0);
        // Three frames run before the test goes on, so the first screen has been updated and is
        // ready to be drawn.
        frames(3);
    }
    // Every step is followed by PreRender. draw() does neither, so a change made by a test reaches
    // the image only after at least one call of this.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            runner->step();
            GUI::gGUI.PreRender();
        }
    }
    void draw() {
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        // Depth is cleared along with colour; the tests draw several images in one context, and
        // old depths would hide parts of the next one.
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.render(*graphics, Qo::RenderFlags());
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
    GUI::cGUIScreen* screen(const std::string& name) const { return collection->Screen(name); }
};

TEST_F(TouchGolden, TheThumbStandsAtTheTopTheMiddleAndTheBottomOfItsBar) {
    GuiModelDescription model;
    // The thumb lies at depth -4, in front of the back plane at -5, so it stays visible wherever
    // it stands on the bar.
    model.root.children = {guiRectangle("BarRect", 0.4f, 2).at(0, 0, -5),
                           guiPlane("Back", 0.4f, 2, 0).at(0, 0, -5),
                           guiPlane("Thumb", 0.4f, 0.3f, 1).at(0, 0, -4)};
    model.materials = {flatColourMaterial("BackMat", 0.3f, 0.3f, 0.35f, 0),
                       flatColourMaterial("ThumbMat", 1, 0.6f, 0.1f, 1)};
    write("bar.qom", buildGuiModel(model));
    write("bar.cfg", "Root = { Class = cGUIQOModelNode\n File = bar.qom\n"
                     "  Bar1 = { Class = cGUIQOGroupNode\n"
                     "    Thumb = { Class = cGUIQOPlaneNode\n Plane = Thumb }\n"
                     "    Bar = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect }\n"
                     "    BG = { Class = cGUIQOPlaneNode\n Plane = Back } } }\n");
    build({{"A", "bar.cfg"}});
    FixedTarget target;
    auto* bar = new cGUIScrollBar;
    // The bar joins its screen after build has already run PostInitialize on the collection, so
    // the test makes the bar's own call itself, once the node is set and before Activate.
    screen("A")->m_ComponentGroup.AddComponent(bar);
    bar->SetNode(screen("A")->m_Movie, Qo::PureString("Root.Bar1"));
    bar->PostInitialize();
    bar->SetTarget(&target);
    bar->Activate();
    for (float p : {0.0f, 0.5f, 1.0f}) {
        target.position = p;
        // One frame lets the bar read the new position from its target and move the thumb before
        // the image is taken.
        frames(1);
        draw();
        // Ten times the position gives the image names, with the endings 0, 5 and 10.
        ExpectImage("touch_thumb_" + std::to_string(int(p * 10)));
    }
}

TEST_F(TouchGolden, TheStickKnobStandsHalfwayToTheRight) {
    GuiModelDescription model;
    // The knob is given no place of its own in the model; the stick sets its matrix from the area
    // and the knob position.
    model.root.children = {guiRectangle("StickArea", 1.6f, 1.6f).at(0, 0, -5),
                           guiPlane("Pad", 1.6f, 1.6f, 0).at(0, 0, -5), guiPlane("Knob", 0.8f, 0.8f, 1)};
    model.materials = {flatColourMaterial("PadMat", 0.25f, 0.3f, 0.5f, 0),
                       flatColourMaterial("KnobMat", 0.9f, 0.9f, 0.2f, 1)};
    write("stick.qom", buildGuiModel(model));
    write("stick.cfg", "Root = { Class = cGUIQOModelNode\n File = stick.qom\n"
                       "  Stick = { Class = cGUIQOGroupNode\n"
                       "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = StickArea }\n"
                       "    Pad = { Class = cGUIQOPlaneNode\n Plane = Pad }\n"
                       "    Knob = { Class = cGUIQOPlaneNode\n Plane = Knob } } }\n");
    build({{"A", "stick.cfg"}});
    auto* stick = new cDrawnStick;
    screen("A")->m_ComponentGroup.AddComponent(stick);
    stick->SetNode(screen("A")->m_Movie, Qo::PureString("Root.Stick"));
    stick->PostInitialize();
    // The knob node has to be set before Emulate, which is what makes the stick move it.
    stick->knob.Set(screen("A")->m_Movie, screen("A")->m_Movie->GetNode(Qo::PureString("Root.Stick.Knob")));
    stick->m_OuterRadius = 0.8f;
    stick->m_KnobRadius = 0.4f;
    stick->AddTo(&screen("A")->m_TouchHandler);
    stick->Activate();
    // The travel radius is 0.8 - 0.4 = 0.4, so an offset of 0.2 is a knob position of 0.5. The
    // knob is then drawn 0.2 units, or 20 pixels, right of the centre.
    stick->Emulate(Qo::Point2_float{0.2f, 0});
    frames(1);
    draw();
    ExpectImage("touch_stick_knob");
}

TEST_F(TouchGolden, BothScreensOfATapThatNavigatesForward) {
    GuiModelDescription menu;
    menu.root.children = {guiRectangle("ButtonArea", 1, 0.5f).at(0, 0, -5),
                          guiPlane("ButtonFace", 1, 0.5f, 0).at(0, 0, -5)};
    menu.materials = {flatColourMaterial("FaceMat", 0.2f, 0.7f, 0.3f, 0)};
    write("menu.qom", buildGuiModel(menu));
    GuiModelDescription second;
    second.root.children = {guiPlane("Panel", 2.4f, 1.6f, 0).at(0, 0, -5)};
    second.materials = {flatColourMaterial("PanelMat", 0.7f, 0.2f, 0.6f, 0)};
    write("second.qom", buildGuiModel(second));
    write("menu.cfg", "Root = { Class = cGUIQOModelNode\n File = menu.qom\n"
                      "  Go = { Class = cGUIQOGroupNode\n"
                      "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = ButtonArea }\n"
                      "    Face = { Class = cGUIQOPlaneNode\n Plane = ButtonFace } } }\n");
    write("second.cfg", "Root = { Class = cGUIQOModelNode\n File = second.qom\n"
                        "  Panel = { Class = cGUIQOPlaneNode\n Plane = Panel } }\n");
    // Both screens are built at once but only "Menu" is activated, so "Second" appears only if the
    // tap navigates to it.
    build({{"Menu", "menu.cfg"}, {"Second", "second.cfg"}});

    // The target needs nothing but the collection: the click itself starts the navigation, as a
    // menu's handler would.
    struct Go : cGUIBasicTouchButton::cGUITouchButtonTarget {
        TestScreenCollection* collection = nullptr;
        void OnClick(int) override { collection->NavForward(Qo::PureString("Second"), 0, 0); }
        bool IsEnabled() const override { return true; }
    } go;
    go.collection = collection;
    cGUITouchButton button(screen("Menu")->m_Movie,
                           screen("Menu")->m_Movie->GetNode(Qo::PureString("Root.Go")), 1, true);
    button.SetTarget(&go);
    button.AddTo(&screen("Menu")->m_TouchHandler);
    button.Activate();
    // No frames are run here, because build has already run three and the button itself draws
    // nothing; the face plane belongs to the screen.
    draw();
    ExpectImage("touch_tap_first");

    std::string error;
    // The tap lands on pixel (160, 120), the middle of the button. The button clicks on release,
    // so navigation starts with the lift at frame 3, and ten frames leave time for the change of
    // screens.
    ASSERT_TRUE(runner->load("1 touch 1 down 0.5 0.5\n3 touch 1 up 0.5 0.5\n", error)) << error;
    frames(10);
    // Checked before drawing, so that a failed navigation is reported as such and not as a wrong
    // image.
    ASSERT_EQ(collection->CurrentName(), "Second");
    draw();
    ExpectImage("touch_tap_second");
    // The button and its target are local, so the button is deactivated before they go out of
    // scope; the collection is destroyed only later, in TearDown.
    button.Deactivate();
}

} // namespace
