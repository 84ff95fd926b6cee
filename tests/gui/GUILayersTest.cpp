// Layers and the GUI root's layer lists: names from configuration files, the refusals, the
// priority order of processing, input and pre-rendering, the start-up layers, and the
// activity contract within a frame.

#include "GUI/GUI.h"
#include "gui/support/FrameRunner.h"
#include "support/ConfigFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/InputFixtures.h"
#include "support/RTITestClasses.h"

#include <gtest/gtest.h>

namespace {

using qotest::CallLog;
using qotest::RecordingLayer;

// The layers a configuration text makes, through the layer serializer.
struct FromText {
    Qo::Config config;
    GUI::tGUILayerList layers;
    explicit FromText(const std::string& text) {
        // The class records must be there before the text is turned into objects, because the text
        // gives classes by name.
        qotest::initializeRTIOnce();
        EXPECT_TRUE(qotest::loadText(config, text)) << text;
        GUI::cGUILayer::CreateLayersFrom(config, layers);
    }
    // Built from pointer and length, so the name need not end in a zero.
    std::string Name(int i) const {
        const Qo::PureString n = layers[i]->GetName();
        return std::string(n.getText(), size_t(n.getLength()));
    }
};

TEST(GUILayers, TheGroupKeyNamesALayerUnlessItHasALayerName) {
    FromText made("Menu = { Class = cRecordingLayer\n Priority = 4\n }\n"
                  "Hud = { Class = cRecordingLayer\n LayerName = \"Overlay\"\n Priority = -2\n }\n");
    ASSERT_EQ(made.layers.getCount(), 2);
    EXPECT_EQ(made.Name(0), "Menu");
    EXPECT_EQ(made.layers[0]->GetPriority(), 4);
    EXPECT_EQ(made.Name(1), "Overlay");
    EXPECT_EQ(made.layers[1]->GetPriority(), -2);
    // The count is read through the array without taking a further reference, which would make it
    // 2.
    EXPECT_EQ(made.layers[0]->getReferenceCount(), 1) << "the array holds the only reference";
    // a layer that overrides no input operation consumes nothing
    GUI::sButtonEventData button;
    GUI::sTouchEventData touch;
    GUI::sGestureData gesture;
    // The qualified call goes past the virtual override of the recording layer and runs the base
    // class's own version; a plain call would test the double instead.
    EXPECT_FALSE(made.layers[0]->GUI::cGUILayer::OnButtonEvent(button));
    EXPECT_FALSE(made.layers[0]->GUI::cGUILayer::OnTouchEvent(touch));
    made.layers[0]->GUI::cGUILayer::OnGestureEvent(gesture);
    EXPECT_EQ(gesture.flags, 0u);
}

TEST(GUILayers, OtherClassesAndNamesOverSixtyFourCharactersAreRefused) {
    // One name on either side of the limit: 64 characters are the most a layer takes, and 65 are
    // one too many.
    const std::string long65(65, 'n'), long64(64, 'm');
    FromText made("Data = { Class = cTestRoot\n }\n"
                  "Menu = { Class = cRecordingLayer\n LayerName = \"" +
                  long65 +
                  "\"\n }\n"
                  "Edge = { Class = cRecordingLayer\n LayerName = \"" +
                  long64 + "\"\n }\n");
    ASSERT_EQ(made.layers.getCount(), 2) << "the non-layer object is not made into a layer";
    EXPECT_EQ(made.Name(0), "Menu") << "a name that does not fit is refused, not cut";
    EXPECT_EQ(made.Name(1), long64);
    // A layer made in code has no group key to fall back on, so a refused name leaves it with an
    // empty one, where "Menu" above kept its key.
    RecordingLayer code(long65.c_str(), 0, nullptr);
    EXPECT_EQ(code.GetName().getLength(), 0);
    EXPECT_FALSE(code.SetName(Qo::PureString(long65.data(), 65)));
}

TEST(GUILayers, AFileOfLayersIsReadThroughTheSerializer) {
    qotest::initializeRTIOnce();
    qotest::sizeDefaultFileSystem();
    qotest::TempDir dir;
    qotest::writeTreeFile(dir, "layers.cfg",
                          "A = { Class = cRecordingLayer\n }\nB = { Class = cTestRoot\n }\n");
    GUI::tGUILayerList layers;
    const std::string path = dir.file("layers.cfg");
    GUI::cGUILayer::CreateLayersFrom(Qo::PureString(path.data(), int(path.size())), layers);
    // B is not a layer, so A alone is added. The call for a missing file then adds nothing and
    // leaves A in place: the function appends to the list it is given.
    ASSERT_EQ(layers.getCount(), 1);
    GUI::cGUILayer::CreateLayersFrom(Qo::PureString("/nonexistent/layers.cfg"), layers);
    EXPECT_EQ(layers.getCount(), 1);
}

// A root with recording layers of the given priorities, added in that order.
struct RootRig {
    qotest::GUIScope scope{new qotest::LoggingHost, true};
    CallLog log;
    std::vector<RecordingLayer*> added;

    // Host and layers write to the same log, so a test can check the order between their calls, as
    // with "host scale" after a layer's OnResolutionChanged. The cast holds because the scope was
    // made with a LoggingHost.
    RootRig() { static_cast<qotest::LoggingHost*>(scope.host)->shared = &log; }

    // The root keeps the layer and the tests delete nothing. The returned pointer is there to set
    // flags and callbacks, and is to be used only while the root still holds the layer.
    RecordingLayer* Add(const char* name, short priority) {
        auto* layer = new RecordingLayer(name, priority, &log);
        added.push_back(layer);
        GUI::gGUI.AddGUILayer(layer);
        return layer;
    }
    // Reads the root's list in its stored order, so the result shows the sorting and not the order
    // of the Add calls.
    std::vector<int> Priorities() const {
        std::vector<int> out;
        for (const auto& layer : GUI::gGUI.m_Layers)
            out.push_back(layer->GetPriority());
        return out;
    }
};

TEST(GUILayers, PriorityOrdersProcessingAndPreRenderUpwardsAndInputDownwards) {
    RootRig rig;
    qotest::FrameRunner runner;
    std::string error;
    // The key goes down in frame 2, because in frame 1 there is no active list yet and no layer
    // could get it.
    ASSERT_TRUE(runner.load("2 enter down\n", error)) << error;
    rig.Add("p5", 5);
    rig.Add("m3", -3);
    rig.Add("p0", 0);
    EXPECT_EQ(rig.Priorities(), (std::vector<int>{-3, 0, 5}));
    // Adding null is ignored: the count stays at 3.
    GUI::gGUI.AddGUILayer(nullptr);
    EXPECT_EQ(GUI::gGUI.m_Layers.getCount(), 3);
    // a layer without input is still processed and pre-rendered
    rig.Add("deaf", 2)->handleInput = false;
    runner.step(); // the active list is built at the end of the first frame
    rig.log.clear();
    runner.step();
    GUI::gGUI.PreRender();
    // Processing runs through -3, 0, 2, 5 and input through 5, 0, -3, passing over "deaf". No
    // layer consumes the button, so it gets down to the lowest one; "b0/0" is button 0 newly
    // pressed.
    EXPECT_EQ(rig.log,
              (CallLog{"m3 Process", "p0 Process", "deaf Process", "p5 Process", "p5 b0/0", "p0 b0/0",
                       "m3 b0/0", "m3 PreRender", "p0 PreRender", "deaf PreRender", "p5 PreRender"}));
}

TEST(GUILayers, EqualNamesFindTheFirstByPriority) {
    RootRig rig;
    rig.Add("same", 3);
    RecordingLayer* low = rig.Add("same", 1);
    rig.Add("other", 2);
    // The list is now same (1), other (2), same (3). The search goes from the front, so it finds
    // the layer of priority 1 although that of priority 3 was added first.
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qo::PureString("same")).get(), low);
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qo::PureString("other")), 1);
    EXPECT_TRUE(GUI::gGUI.GetGUILayerByName(Qo::PureString("none")).isNull());
    GUI::gGUI.RemoveGUILayer(Qo::PureString("none"));
    EXPECT_EQ(GUI::gGUI.m_Layers.getCount(), 3);
    // Removal by name takes out the first match and stops: the second "same", with priority 3,
    // stays.
    GUI::gGUI.RemoveGUILayer(Qo::PureString("same"));
    EXPECT_EQ(rig.Priorities(), (std::vector<int>{2, 3}));
    // The cast picks the overload that takes a layer pointer. Null removes nothing, so the next
    // line still finds "other" at index 0.
    GUI::gGUI.RemoveGUILayer(static_cast<GUI::cGUILayer*>(nullptr));
    GUI::gGUI.RemoveGUILayer(GUI::gGUI.m_Layers[0].get());
    EXPECT_EQ(rig.Priorities(), (std::vector<int>{3}));
}

TEST(GUILayers, ALayerRemovedInItsOwnProcessStillGetsTheFramesInput) {
    RootRig rig;
    RecordingLayer* gone = rig.Add("gone", 1);
    rig.Add("stay", 0);
    // This first frame builds the active list, without which neither layer would be processed in
    // the next one.
    GUI::gGUI.Process(0.01f);
    // The layer takes itself out of the root in the middle of the frame. The frame works from the
    // active list, which is brought up to date at its end, so the loop goes on and the button
    // still reaches "gone", ahead of "stay" with its lower priority.
    gone->onProcess = [](RecordingLayer& self) { GUI::gGUI.RemoveGUILayer(self.GetName()); };
    rig.log.clear();
    Qo::gamepads[0].buttons = GUI::PadBit_Face1;
    GUI::gGUI.Process(0.01f);
    EXPECT_EQ(rig.log, (CallLog{"stay Process", "gone Process", "gone b1/0", "stay b1/0"}));
    EXPECT_EQ(GUI::gGUI.m_ActiveLayers.getCount(), 1) << "dropped from the active list at the frame's end";
    rig.log.clear();
    GUI::gGUI.Process(0.01f);
    // The button has been down since the last frame, so "stay" gets it as held, 2, and no longer
    // as a new press, 0.
    EXPECT_EQ(rig.log, (CallLog{"stay Process", "stay b1/2"}));
    Qo::gamepads[0].buttons = 0;
}

TEST(GUILayers, ALayerTurningActiveIsPreRenderedAtOnceAndGetsInputFromTheNextFrame) {
    RootRig rig;
    RecordingLayer* late = rig.Add("late", 0);
    late->active = false;
    GUI::gGUI.Process(0.01f);
    // The button goes down in the frame in which the layer turns active. That frame still uses the
    // old active list, so the layer gets neither Process nor the press.
    Qo::gamepads[0].buttons = GUI::PadBit_Face0;
    late->active = true;
    rig.log.clear();
    GUI::gGUI.Process(0.01f);
    GUI::gGUI.PreRender();
    EXPECT_EQ(rig.log, (CallLog{"late PreRender"}));
    rig.log.clear();
    GUI::gGUI.Process(0.01f);
    // The press itself was in the frame before, so the layer sees the button first as held: "b0/2"
    // and never "b0/0".
    EXPECT_EQ(rig.log, (CallLog{"late Process", "late b0/2"}));
    // turning inactive: no PreRender in that frame\n resolution changes reach it all the same
    late->active = false;
    rig.log.clear();
    GUI::gGUI.Process(0.01f);
    GUI::gGUI.PreRender();
    GUI::gGUI.OnResolutionChanged();
    // The layer is still on the active list when the frame starts, so it is processed and gets the
    // held button once more. The list is rebuilt at the frame's end, which keeps it out of
    // PreRender.
    EXPECT_EQ(rig.log, (CallLog{"late Process", "late b0/2", "late OnResolutionChanged", "host scale"}));
    Qo::gamepads[0].buttons = 0;
}

TEST(GUILayers, StartUpLayersAreBuiltInOneOrderAndKeepFileOrderUntilTheFirstAdd) {
    qotest::initializeRTIOnce();
    qotest::sizeDefaultFileSystem();
    qotest::TempDir dir;
    qotest::writeTreeFile(dir, "init.cfg",
                          "Layers = {\n"
                          "  High = { Class = cRecordingLayer\n Priority = 5\n }\n"
                          "  Low = { Class = cRecordingLayer\n Priority = 1\n }\n"
                          "  Stray = { Class = cTestRoot\n }\n"
                          "}\n");
    CallLog log;
    // Layers made from the file cannot be handed a log, so they take this static one. It is set
    // before the scope, whose start-up makes the layers, and cleared after it so that no later
    // layer writes to a log that is gone.
    RecordingLayer::defaultLog = &log;
    auto* host = new qotest::LoggingHost;
    // The file name has to be set before the host goes to the scope, since the layers are read
    // during start-up.
    host->initCfgName = dir.file("init.cfg");
    qotest::GUIScope scope(host, true);
    RecordingLayer::defaultLog = nullptr;
    ASSERT_EQ(GUI::gGUI.m_Layers.getCount(), 2);
    // Initialize and Upload run in pairs, layer by layer; PostInitialize waits until both layers
    // have been through them, so there a layer can count on the others. "Stray" is not a layer and
    // leaves no call.
    EXPECT_EQ(log, (CallLog{"High Initialize", "High Upload", "Low Initialize", "Low Upload",
                            "High PostInitialize", "Low PostInitialize"}));
    EXPECT_EQ(GUI::gGUI.m_Layers[0]->GetPriority(), 5) << "file order";
    EXPECT_EQ(GUI::gGUI.m_Layers[1]->GetPriority(), 1);
    // Adding a layer sorts the whole list, not just the new entry: 5, 1 becomes 1, 3, 5, and
    // "High" moves from index 0 to 2. An index kept from before the first add is no longer good.
    GUI::gGUI.AddGUILayer(new RecordingLayer("Added", 3, &log));
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qo::PureString("Low")), 0);
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qo::PureString("Added")), 1);
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qo::PureString("High")), 2);
}

// At shut-down the host lets its own layers go first, while the root's layers and the graphics
// library's models they show are still there; then the host goes.
TEST(GUILayers, ShutDownLetsTheHostsLayersGoBeforeTheRootsLayersAndModels) {
    qotest::initializeRTIOnce();
    qotest::sizeDefaultFileSystem();
    qotest::TempDir dir;
    qotest::writeTreeFile(dir, "init.cfg",
                          "Layers = {\n  Low = { Class = cRecordingLayer\n Priority = 1\n }\n}\n");
    struct Host : qotest::LoggingHost {
        CallLog* out = nullptr;
        // Notes how many layers the root has at this moment: 1 shows that the list has not been
        // emptied yet.
        void PreDestroy() override {
            out->push_back("pre-destroy with " + std::to_string(GUI::gGUI.m_Layers.getCount()) + " layer");
        }
        ~Host() override { out->push_back("host deleted"); }
    };
    CallLog log;
    auto* host = new Host;
    host->out = &log;
    host->initCfgName = dir.file("init.cfg");
    // Initialize and Shutdown are called by hand, without a GUIScope, because the test has to look
    // at the root after the shut-down.
    GUI::gGUI.Initialize(host);
    ASSERT_EQ(GUI::gGUI.m_Layers.getCount(), 1);
    GUI::gGUI.Shutdown();
    // The shut-down also deletes the host, so the test must neither delete it nor use its pointer
    // from here on.
    EXPECT_EQ(log, (CallLog{"pre-destroy with 1 layer", "host deleted"}));
    EXPECT_EQ(GUI::gGUI.m_Host, nullptr);
    GUI::gGUIHooks.Reset();
}

} // namespace

namespace {

TEST(GUILayers, TheTopLevelClassListLeavesObjectsInsideAnAllowedObjectAlone) {
    qotest::initializeRTIOnce();
    const cClassRTIBase* const allowed[] = {&qotest::cTestMiddle::s_ClassRTI};
    // With topLevelOnly, the class list is applied to A and B but not to the object inside A, so
    // Link is set. Without it the inner cTestRoot is refused too and Link stays null, while A
    // itself is made both times.
    for (bool topLevelOnly : {true, false}) {
        Qo::Config config;
        ASSERT_TRUE(qotest::loadText(config, "A = { Class = cTestMiddle\n Link = { Class = cTestRoot } }\n"
                                             "B = { Class = cTestRoot }\n"));
        cConfigSerializer serializer;
        cConfigPolicy policy;
        policy.allowedClasses = allowed;
        policy.allowedCount = 1;
        policy.topLevelOnly = topLevelOnly;
        // The policy has to be in place before Create, which makes the objects and does the
        // refusing.
        serializer.SetPolicy(policy);
        serializer.Create(config);
        ASSERT_EQ(serializer.m_CreatedObjects.getCount(), 1) << "B is refused either way";
        auto* a = static_cast<qotest::cTestMiddle*>(serializer.m_CreatedObjects[0].object);
        EXPECT_EQ(a->Link != nullptr, topLevelOnly);
        qotest::deleteRegistered(serializer);
    }
}

// An interface that a layer class may offer, drawn through RenderSpecific.
class cTestRenderInterface {
public:
    static inline tAbstractClassRTI s_ClassRTI{Qo::PureString("cTestRenderInterface")};
    virtual ~cTestRenderInterface() {}
    virtual void Render(int flags) = 0;
};

// The interface comes first: g++ 12 at -O3 miscompiles this one-class case when it inlines the
// call through the interface's this-adjusting thunk (the layer's Render was called with garbage).
class RenderingLayer : public cTestRenderInterface, public RecordingLayer {
public:
    QO_GUI_LAYER_RTI(RenderingLayer)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Enters both the parent class and the interface in the class record. A layer whose record
    // lacks the interface, like "plain" in the test below, is not drawn by RenderSpecific.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<RecordingLayer>(record, p);
        tChildRTIClass::AddInterfaceOf<cTestRenderInterface>(record, p);
    }
    RenderingLayer() {}
    RenderingLayer(const char* name, short priority, CallLog* l) : RecordingLayer(name, priority, l) {}
    void Render(int flags) override { Note("Render " + std::to_string(flags)); }
};
inline QO_GUI_LAYER_RTI_DEFINE(RenderingLayer, "cRenderingLayer");

TEST(GUILayers, RenderSpecificDrawsTheActiveLayersThatOfferTheInterface) {
    qotest::initializeRTIOnce();
    RootRig rig;
    rig.Add("plain", 0);
    GUI::gGUI.AddGUILayer(new RenderingLayer("top", 2, &rig.log));
    GUI::gGUI.AddGUILayer(new RenderingLayer("low", -1, &rig.log));
    auto* hidden = new RenderingLayer("hidden", 1, &rig.log);
    // Switched off before it is added, so the next frame does not put it on the active list.
    hidden->active = false;
    GUI::gGUI.AddGUILayer(hidden);
    // RenderSpecific goes by the active list, which is still empty until a frame has run.
    GUI::gGUI.Process(0.01f);
    rig.log.clear();
    GUI::gGUI.RenderSpecific<cTestRenderInterface>(7);
    // Lowest priority first, so higher layers are drawn over lower ones; the 7 is handed on
    // unchanged. "plain" lacks the interface and "hidden" is not active.
    EXPECT_EQ(rig.log, (CallLog{"low Render 7", "top Render 7"}));
}

} // namespace
