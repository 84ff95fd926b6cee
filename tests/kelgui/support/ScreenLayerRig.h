/*
 * Builds a screen layer from configuration text and generated movie files, and lets a test drive
 * it and read back what happened. SetUp installs the doubles and string table and writes the
 * files; create or one of its short forms then makes the layer, start activates a screen, and
 * forward navigates on. Results are read from the handlers, the recorded service calls and the
 * sound list. The doubles are members of the fixture reached through global hooks, so the layer
 * has to be dropped before the hooks are cleared. A test that wants a second layer calls dropLayer
 * first.
 */
#pragma once

// The screen-layer rig: a touch rig with the kit's screen-layer data (background movies
// "bg.cfg" and "bgp.cfg" whose models hold the cameras "Cam_GUI" and "3D_Cam_GUI" and the nodes
// Root.Home/Back/Background.Anim/BG; screen movies "s.cfg" and "t.cfg" with a "Panel" plane), test screen
// handlers (a recording menu screen, the "LoadingScreen" hand-over one) and a recording tablet layer handler,
// the GUI-sound double, the screen-event record and the recording seams of the screens (online flag, pause
// flag, main-menu flow object, exit-session telemetry, pause menu, boosters; the metric flush is the game's).
// The layer is made from a layers configuration.

#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"
#include "KEL_GUI/Screens/DelayedActivationScreen.h"
#include "KEL_GUI/Screens/ScreenServices.h"
#include "Network/OnlineSeams.h"
#include "PlatformLib/Event.h"
#include "Qo/Config.h"

#include "gui/support/TouchFixtures.h"
#include "kelgui/support/GUISoundDouble.h"

#include <memory>
#include <string>
#include <vector>

namespace qotest {

// A menu screen that records the pad codes it is offered and can take frames to animate in and
// out.
class TestMenuScreen : public cDelayedActivationScreen {
public:
    QO_RTI_CONCRETE(TestMenuScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cDelayedActivationScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    bool OnButtonEvent(GUI::sButtonEventData& event) override {
        // The code is recorded before the answer is given, so presses the screen declines (consume
        // false) are listed too.
        codes.push_back(event.button);
        return consume;
    }
    // Answers false for activateFrames calls and then true: with 2 the answers are false, false,
    // true, and with 0 the first call is already true. The counter keeps falling below zero, so
    // set it again before another activation that should take time. The base class's OnActivate is
    // not called.
    bool OnActivate(float) override { return activateFrames-- <= 0; }
    bool OnDeactivate(float dt) override {
        // Holds the screen for deactivateFrames calls, then leaves the answer to the base class.
        // With 2, the third call is the first to reach the base; with 0 or less, the first one
        // does.
        if (deactivateFrames-- > 0)
            return false;
        return cDelayedActivationScreen::OnDeactivate(dt);
    }

    std::vector<int> codes;
    bool consume = false;
    int activateFrames = 0;
    int deactivateFrames = 0;
};

// The "LoadingScreen" handler of the tests: keeps the flow objects handed to it.
class TestLoadingScreen : public TestMenuScreen, public cLoadingScreenInterface {
public:
    QO_RTI_CONCRETE(TestLoadingScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<TestMenuScreen>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Takes ownership: the object is deleted with this handler, so whoever hands it over must not
    // delete it.
    void SetGFObject(GameFlowObject* object) override { objects.emplace_back(object); }

    std::vector<std::unique_ptr<GameFlowObject>> objects;
};

// The tablet handler with its titles and background states recorded.
class TestTabletHandler : public cTabletScreenLayerHandler {
public:
    QO_RTI_CONCRETE(TestTabletHandler)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTabletScreenLayerHandler>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Records the text as UTF-8 and then runs the real handler, so the layer still behaves as it
    // does in the game. The same holds for ChangeBGState.
    void SetTitle(const Qo::PureUcs2& text, int flags) override {
        titles.push_back(Utf8(text));
        cTabletScreenLayerHandler::SetTitle(text, flags);
    }
    void ChangeBGState(unsigned int state) override {
        states.push_back(int(state));
        cTabletScreenLayerHandler::ChangeBGState(state);
    }

    std::vector<std::string> titles;
    std::vector<int> states;
};

// A flow object that does nothing: the main menu the tests leave for.
struct InertFlowObject : GameFlowObject {
    int addTo(Qo::LoadRepository&) override { return 0; }
    void initialize(Qo::UploadRepository&) override {}
    void postInitialize() override {}
    void destroy() override {}
    void process(float) override {}
    void render() override {}
};

// The screens' seams, recorded.
struct RecordingScreenServices : cScreenServices {
    // One list shared by several seams, so a test can check their order against each other, for
    // instance that the exit telemetry came before the main menu object was made.
    std::vector<std::string> calls;
    bool online = false;
    bool paused = false;
    bool booster = false;
    // When false, CreateMainMenuFlowObject returns null, but the request is still recorded.
    bool makeMenu = true;
    bool IsUserOnline() override { return online; }
    bool IsAppletPaused() override { return paused; }
    GameFlowObject* CreateMainMenuFlowObject() override {
        calls.push_back("main menu");
        // A fresh object for each request; nothing here keeps it, so it belongs to the caller.
        return makeMenu ? new InertFlowObject : nullptr;
    }
    void TriggerExitSession() override { calls.push_back("exit session"); }
    void ActivateInfoPane(const Qo::PureString& layer) override { calls.push_back("pane on " + text(layer)); }
    void DeactivateInfoPane(const Qo::PureString& layer) override {
        calls.push_back("pane off " + text(layer));
    }
    bool HasActiveBooster() override { return booster; }
    void ClosePauseMenu() override { calls.push_back("close pause menu"); }
    // The frame statistics' window closes: a test hears the report at their next step.
    void FlushMetrics() override { onlineScreenServices().FlushMetrics(); }
    // Flow changes are recorded, never started; the objects stay the test's.
    std::vector<GameFlowObject*> changes;
    void ChangeFlowTo(GameFlowObject* object) override { changes.push_back(object); }
    static std::string text(const Qo::PureString& s) {
        return std::string(s.getText(), size_t(s.getLength()));
    }
};

// The on-enter-screen events, one line each ("enter NAME").
class EnterEventRecord {
public:
    std::vector<std::string> lines;
    EnterEventRecord() {
        m_Handler.Register(
            cVudavivOnEnterScreenEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<EnterEventRecord, &EnterEventRecord::On>(*this));
    }

private:
    void On(cObjectPtr object) {
        // The handler is registered for this one event, which is what the unchecked cast relies
        // on.
        auto* e = static_cast<cVudavivOnEnterScreenEvent*>(object.object);
        lines.push_back("enter " +
                        std::string(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength())));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

class ScreenLayerRig : public TouchRig {
protected:
    GUISoundDouble sounds;
    RecordingScreenServices services;
    // Holds the reference that keeps the layer alive; the pointer below only borrows it and is
    // null while there is no layer.
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> layers;
    cKELScreenLayer* layer = nullptr;
    GUI::cGUIKeyboardEventDispatcher keyRoot;
    StringTable* previousTable = nullptr;

    ScreenLayerRig() {}
    explicit ScreenLayerRig(HeadlessSize size) : TouchRig(size) {}

    // The base set-up runs first because the steps after it use host and write files.
    void SetUp() override {
        TouchRig::SetUp();
        SetGUISFX(&sounds);
        SetScreenServices(&services);
        host->keyRoot = &keyRoot;
        writeData();
        // Entries read KEY=text. Most messages map to their own key, so a test sees directly which
        // one was asked for; TITLE_A and PACK_KEY have different texts, so a looked-up string can
        // be told from a raw key.
        for (const char* e :
             {"TITLE_A=Alpha", "PACK_KEY=Pack", "GO_ONLINE=GO_ONLINE", "PATCH_REQUIRED=PATCH_REQUIRED",
              "REALLYWANTEXITTOMAINMENU=REALLYWANTEXITTOMAINMENU",
              "EXITGAME_PROGRESSLOST=EXITGAME_PROGRESSLOST",
              "EXITGAME_PROGRESSLOST_W_BOOSTER=EXITGAME_PROGRESSLOST_W_BOOSTER"})
            addText(e);
        host->texts.sort();
        // The table in force is kept and put back in TearDown, so later tests don't see a pointer
        // into this rig's host.
        previousTable = StringTable::sInstance;
        StringTable::sInstance = &host->texts;
    }
    void TearDown() override {
        // The layer goes first, while the sounds, services and strings it may use during Destroy
        // are still installed. The host's key root is cleared before the base tear-down, since it
        // points at a member of this fixture.
        dropLayer();
        StringTable::sInstance = previousTable;
        SetScreenServices(nullptr);
        SetGUISFX(nullptr);
        host->keyRoot = nullptr;
        TouchRig::TearDown();
    }

    void addText(const std::string& entry) { AddText(host->texts, entry); }

    // Materials drawn by the trivial effect unless a test draws them.
    virtual GuiMaterial panelMaterial(const std::string& name, int) const { return movieMaterial(name); }

    // Writes the models, the animation and the configurations that refer to them by file name. A
    // node's Plane or Rectangle key must match a name given to the model here, such as PanelPlane
    // or HomeRect.
    void writeData() {
        GuiModelDescription bg;
        // The view is 3.2 by 2.4 units, the size of BGPlane. The Home and Back rectangles are 0.3
        // wide at x -1.4 and 1.4, so they lie just inside the left and right edges (-1.6 and 1.6)
        // and away from the panels.
        bg.root.children = {guiOrthoCamera("Cam_GUI", 3.2f, 2.4f),
                            guiDummy("3D_Cam_GUI"),
                            guiTextRectangle("TitleRect", 2, 0.3f).at(0, 1, -5),
                            guiRectangle("HomeRect", 0.3f, 0.3f).at(-1.4f, 1, -5),
                            guiRectangle("BackRect", 0.3f, 0.3f).at(1.4f, 1, -5),
                            guiPlane("BGPlane", 3.2f, 2.4f).at(0, 0, -9)};
        bg.materials = {movieMaterial("B")};
        write("bg.qom", buildGuiModel(bg));
        // Added after bg.qom is written, so only bgp.qom has this node and a test can tell which
        // of the two otherwise equal backgrounds is loaded.
        bg.root.children.push_back(guiDummy("PortraitMark"));
        write("bgp.qom", buildGuiModel(bg));
        GuiModelDescription animated;
        animated.root.children = {guiPlane("AnimPlane", 0.2f, 0.2f).at(0, -1, -5)};
        animated.materials = {movieMaterial("A")};
        write("anim.qom", buildGuiModel(animated));
        // Three clips of six frames laid end to end: 0 to 6, 6 to 12 and 12 to 18, the last ending
        // at the animation's full length of 18.
        write("bg.qoa", buildGuiAnimation({{"loop", 0, 6}, {"in", 6, 12}, {"out", 12, 18}}, 18));
        // Deliberately left open: the rectangle's name and the closing braces are appended where
        // it is used.
        const std::string area = "Class = cGUIQORectangleAreaNode\n Rectangle = ";
        for (const char* name : {"bg", "bgp"})
            write(std::string(name) + ".cfg",
                  std::string("Root = { Class = cGUIQOModelNode\n File = ") + name +
                      ".qom\n"
                      "  Home = { Class = cGUIQOGroupNode\n Area = { " +
                      area +
                      "HomeRect } }\n"
                      "  Back = { Class = cGUIQOGroupNode\n Area = { " +
                      area +
                      "BackRect } }\n"
                      "  Background = { Class = cGUIQOModelNode\n File = anim.qom\n"
                      "    Anim = { Class = cGUIQOAnimNode\n File = bg.qoa } }\n"
                      "  BG = { Class = cGUIQOPlaneNode\n Plane = BGPlane } }\n");
        for (int i = 0; i < 2; ++i) {
            GuiModelDescription s;
            // The panels are 1.2 wide at x -0.7 and 0.7, so they cover -1.3 to -0.1 and 0.1 to
            // 1.3. They don't overlap, and both can be seen or touched apart when two screens show
            // at once.
            s.root.children = {guiPlane("PanelPlane", 1.2f, 1.2f).at(i == 0 ? -0.7f : 0.7f, 0, -5)};
            // Virtual call with the movie's index, 0 for s and 1 for t, so a derived rig can give
            // the two panels different materials.
            s.materials = {panelMaterial("P", i)};
            write(i == 0 ? "s.qom" : "t.qom", buildGuiModel(s));
            write(i == 0 ? "s.cfg" : "t.cfg",
                  std::string("Root = { Class = cGUIQOModelNode\n File = ") + (i == 0 ? "s" : "t") +
                      ".qom\n"
                      "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane } }\n");
        }
        write("handler.cfg", "Screen = { Class = TestMenuScreen\n BGState = 4 }\n");
    }

    // The layer from a layers configuration: the layer's own keys, then its screen groups.
    void create(const std::string& keys, const std::string& screens,
                const std::string& handler = "Handler = { Class = TestTabletHandler }\n") {
        // The pieces are joined inside one "Screens" group, so keys and screens must be complete
        // entries with their line ends or spaces. The handler text can be replaced to test another
        // layer handler.
        Qo::Config config;
        Qo::TextFileMessages messages;
        const std::string text =
            "Screens = { Class = cKELScreenLayer\n RenderToPrimary = 1\n" + handler + keys + screens + " }\n";
        // A failed ASSERT leaves only this function, not the test that called it. If parsing
        // fails, layer stays as it was, null on a fresh rig.
        ASSERT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages));
        GUI::cGUILayer::CreateLayersFrom(config, layers);
        // The array must hold just this layer, because the code below takes element 0.
        ASSERT_EQ(layers.getCount(), 1);
        layer = dynamic_cast<cKELScreenLayer*>(layers[0].get());
        ASSERT_NE(layer, nullptr);
        // The scene is set before the layer is brought up.
        layer->SetScene(&scene);
        bringUpLayer(layer);
    }
    // The layer off the root and gone, so that a test can make another.
    void dropLayer() {
        // The layer is taken off the GUI root and destroyed while the array still holds it, and
        // only then is the reference released; emptying the array first could leave the pointer
        // dangling. With no layer the block is skipped, so TearDown may call this after a test
        // already has.
        if (layer != nullptr) {
            GUI::gGUI.RemoveGUILayer(layer);
            layer->Destroy();
            layer = nullptr;
        }
        layers.removeAll();
    }
    // Landscape and portrait backgrounds, the tablet navigator's stack.
    void createOriented(const std::string& screens) {
        create("SupportOrientationChange = 1\n LandscapeMovie = bg.cfg\n PortraitMovie = bgp.cfg\n", screens);
    }
    void createPlain(const std::string& screens) { create("BackgroundMovie = bg.cfg\n", screens); }

    static std::string screenGroup(const std::string& name, const std::string& keys = "",
                                   const std::string& movie = "s.cfg") {
        // Both orientations use the same movie, and keys land inside the Handler group, not beside
        // Movie. For example, screenGroup("A", "BGState = 4") gives A the movie s.cfg and a
        // TestMenuScreen handler with that state.
        return " " + name + " = { Movie = " + movie + "\n MovieP = " + movie +
               "\n Handler = { Class = TestMenuScreen\n" + keys + " } }\n";
    }

    GUI::cGUIScreen* screen(const std::string& name) const {
        return layer->GetScreenByName(Qo::PureString(name.c_str(), int(name.size())));
    }
    // Null when the screen is not found or its handler is not an H, so a test can check for the
    // handler's class as well. A layer must have been created.
    template <class H = TestMenuScreen> H* handler(const std::string& name) const {
        GUI::cGUIScreen* s = screen(name);
        return s ? dynamic_cast<H*>(s->GetHandler()) : nullptr;
    }
    TestTabletHandler* layerHandler() const { return dynamic_cast<TestTabletHandler*>(layer->GetHandler()); }
    // Empty when the layer has no current screen, so a test can compare without a null check.
    std::string current() const {
        GUI::cGUIScreen* s = layer->GetCurrentScreen();
        return s ? std::string(s->GetName().getText(), size_t(s->GetName().getLength())) : std::string();
    }
    // The name must be that of an existing screen, as the result of the lookup is used directly.
    int state(const std::string& name) const { return screen(name)->GetState(); }

    // Runs two frames after activating, so the layer has been stepped when this returns. forward
    // runs none: the test advances the frames itself and can look at the steps between.
    void start(const std::string& name, unsigned flags = 0) {
        layer->Activate(Qo::PureString(name.c_str(), int(name.size())), flags);
        frames(2);
    }
    void forward(const std::string& name) {
        layer->NavForward(Qo::PureString(name.c_str(), int(name.size())), 0, 0);
    }

    static GUI::sButtonEventData press(int code, int kind = 0) {
        GUI::sButtonEventData e;
        e.button = code;
        // The flags field is 16 bits wide, so only the low 16 bits of kind are kept.
        e.flags = uint16_t(kind);
        return e;
    }
    // Counts the plays of one sound since the rig was made: with plays of 3, 5, 3, soundCount(3)
    // is 2.
    int soundCount(int field) const {
        int n = 0;
        for (int s : sounds.plays)
            n += s == field ? 1 : 0;
        return n;
    }
};

// The strings are the class names used by the "Class =" keys in the configurations above, so a
// renamed handler must be changed in both places. They are inline so that several test sources can
// include this header without duplicate definitions.
inline QO_RTI_DEFINE(TestMenuScreen, "TestMenuScreen");
inline QO_RTI_DEFINE(TestLoadingScreen, "TestLoadingScreen");
inline QO_RTI_DEFINE(TestTabletHandler, "TestTabletHandler");

} // namespace qotest
