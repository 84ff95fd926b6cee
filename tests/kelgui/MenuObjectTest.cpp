// Menu objects and the default layers: layers from files and groups, the two-phase loading
// (the first phase on a loader thread), registration order, the render path and the render
// camera.

#include "KEL_GUI/KELMenuObject.h"

#include "App/DisplayManager.h"
#include "GUI/GUI.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/VAVOZIConfigLoader.h"
#include "gui/support/ConfigFixtures.h"
#include "gui/support/InputFixtures.h"
#include "gui/support/RTITestClasses.h"
#include "support/gl/RecordedContext.h"

#include "Qo/Config.h"
#include "Qo/Loadable.h"
#include "Qo/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using qotest::CallLog;

// A game layer that logs its calls and draws itself in the flagged pass.
class SpyGameLayer : public cVAVOZILayer, public cVAVOZIFlaggedRenderableLayerInterface {
public:
    QO_GUI_LAYER_RTI(SpyGameLayer)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // The parent fills the record first, then the flagged interface is added to it. Lookups go
    // through the record, so C++ inheritance alone would not make this layer known as one that
    // draws in the flagged pass.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
        tChildRTIClass::AddInterfaceOf<cVAVOZIFlaggedRenderableLayerInterface>(record, p);
    }
    // Layers made by class name from a configuration get no constructor arguments, so they take
    // their log from here. Each layer copies the pointer when it is constructed, so it must be set
    // before the layers are made.
    static inline CallLog* defaultLog = nullptr;
    CallLog* log = defaultLog;
    cKELMenuObject* owner = nullptr;

    // Lines have the form "B Initialize", with the layer's name in front, so that one shared log
    // shows the order across several layers. Without a log the call does nothing.
    void Note(const std::string& call) {
        if (log)
            log->push_back(std::string(GetName().getText(), size_t(GetName().getLength())) + " " + call);
    }
    void SetOwner(cKELMenuObject* o) override {
        owner = o;
        Note("SetOwner");
    }
    // The two overloads log different words, so a test can tell a call from the flagged pass,
    // which carries its flags, from a plain draw.
    void Render(int flags) override { Note("Render " + std::to_string(flags)); }
    void Render() override { Note("Draw"); }
    void Destroy() override { Note("Destroy"); }
    void Initialize(Qo::LoadRepository&, cGraphicsLib*) override { Note("Initialize"); }
    void Upload(Qo::UploadRepository&) override { Note("Upload"); }
    void PostInitialize() override { Note("PostInitialize"); }
    void Process(float) override {}
    bool IsActive() const override { return true; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
};
inline QO_GUI_LAYER_RTI_DEFINE(SpyGameLayer, "cSpyGameLayer");

// Takes the place of the frame buffer, clearing and scene steps. They write into the same log as
// the layers, so one list shows how both interleave.
class RecordingOps : public cKELRenderOps {
public:
    CallLog* log;
    explicit RecordingOps(CallLog* l) : log(l) {}
    void BindMainFrameBuffer() override { log->push_back("bind"); }
    void SetViewport(int x, int y, int w, int h) override {
        log->push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                       " " + std::to_string(h));
    }
    void ClearGlow() override { log->push_back("glow 0"); }
    void ClearDepth() override { log->push_back("clear depth"); }
    void PostEffect() override { log->push_back("post effect"); }
    void RenderScene(Qo::Fp::Scene&) override { log->push_back("scene"); }
};

struct MenuRig {
    qotest::TempDir dir;
    qotest::GUIScope scope{new qotest::RecordingHost, false};
    CallLog log;
    MenuRig() {
        qotest::initializeRTIOnce();
        qotest::sizeDefaultFileSystem();
        // File names in the tests are relative, so the host's path must point to the temporary
        // folder and end with a slash.
        scope.host->configPath = dir.path() + "/";
        qotest::RecordingLayer::defaultLog = &log;
        SpyGameLayer::defaultLog = &log;
    }
    // The log dies with the rig. Without this reset, a layer made later without a rig would copy a
    // pointer to a log that is gone.
    ~MenuRig() {
        qotest::RecordingLayer::defaultLog = nullptr;
        SpyGameLayer::defaultLog = nullptr;
    }
    std::vector<std::string> Names(const Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>>& layers) const {
        std::vector<std::string> names;
        for (int i = 0; i < layers.count; ++i)
            names.emplace_back(layers[i]->GetName().getText(), size_t(layers[i]->GetName().getLength()));
        return names;
    }
};

// Two groups must be passed over: Odd names a class that is not a layer, and Plain is a bare value
// without a class. Neither may leave an empty entry, so the list holds exactly three names.
TEST(MenuObject, LayersComeFromTheFileThenFromGroupsInOrderAndOnlyLayersAreMade) {
    MenuRig rig;
    qotest::writeTreeFile(rig.dir, "main_menu.cfg",
                          "Back = { Class = cRecordingLayer\n }\nGame = { Class = cSpyGameLayer\n }\n");
    cKELMenuObject menu;
    menu.CreateFrom(Qo::PureString("main_menu.cfg"));
    Qo::Config groups;
    ASSERT_TRUE(qotest::loadText(groups,
                                 "Extra = { Class = cRecordingLayer\n }\nOdd = { Class = cTestRoot\n }\n"
                                 "Plain = 3\n"));
    cConfigSerializer serializer;
    for (int i = 0; i < groups.nodes.count; ++i)
        menu.SerializeCustom(groups.nodes[i], &serializer);
    EXPECT_EQ(rig.Names(menu.m_Layers), (std::vector<std::string>{"Back", "Game", "Extra"}));
    menu.destroy();
}

// Here nobody calls SerializeCustom directly. The serializer works from the class record, which
// has to pass on the groups it meets, and the record must also be found under its registered name.
TEST(MenuObject, ItsClassRecordHandsItsGroupsToTheObject) {
    MenuRig rig;
    cKELMenuObject menu;
    Qo::Config config;
    ASSERT_TRUE(qotest::loadText(
        config, "Menu = {\n One = { Class = cRecordingLayer\n }\n Two = { Class = cSpyGameLayer\n }\n}\n"));
    cConfigSerializer serializer;
    serializer.SerializeRoot(config, cObjectPtr(&menu, menu.GetClass()));
    EXPECT_EQ(rig.Names(menu.m_Layers), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(cClassRTIRegistry::GetInstance()->GetClass(Qo::PureString("cKELMenuObject")),
              &cKELMenuObject::s_ClassRTI);
    menu.destroy();
}

TEST(MenuObject, LoadingOnTheLoaderThreadThenRegisteringInOrder) {
    MenuRig rig;
    qotest::writeTreeFile(
        rig.dir, "main_menu.cfg",
        "A = { Class = cRecordingLayer\n Priority = 5\n }\nB = { Class = cSpyGameLayer\n Priority = 5\n }\n"
        "C = { Class = cRecordingLayer\n Priority = 1\n }\n");
    qotest::writeTreeFile(rig.dir, "unused.cfg", "X = 1\n");
    cVAVOZIConfigLoader cache;
    qotest::LoaderScope loader(cache);
    Qo::Config* unused = nullptr;
    const std::string unusedPath = rig.dir.file("unused.cfg");
    // Loaded and released at once, this configuration stays in the cache with no user. The count
    // of zero further down shows that the menu's loading closes such leftovers too.
    ASSERT_EQ(cache.TryLoadConfig(Qo::PureString(unusedPath.c_str()), unused, nullptr), 0);
    cache.ReleaseConfig(*unused);

    cKELMenuObject menu;
    menu.CreateFrom(Qo::PureString("main_menu.cfg"));
    ASSERT_EQ(menu.m_Layers.count, 3);
    Qo::LoadRepository repository;
    int result = -1;
    // The first phase runs on a real second thread. Joining it straight away means the result and
    // the log are read only after that thread has finished with them.
    std::thread loaderThread([&] { result = menu.addTo(repository); });
    loaderThread.join();
    EXPECT_EQ(result, 0);
    // Index 1 is B, the only spy layer in the file, so the cast matches its class.
    EXPECT_EQ(static_cast<SpyGameLayer*>(menu.m_Layers[1].get())->owner, &menu);
    // Only B is a game layer, so only B is given an owner, and that happens before the first layer
    // is initialized. A layer can therefore rely on its owner inside Initialize.
    EXPECT_EQ(rig.log, (CallLog{"B SetOwner", "A Initialize", "B Initialize", "C Initialize"}));

    rig.log.clear();
    menu.postInitialize();
    EXPECT_EQ(rig.log, (CallLog{"A PostInitialize", "B PostInitialize", "C PostInitialize"}));
    // The phases run in file order, but the registered list is sorted by ascending priority: C
    // with 1 comes first, then A and B with 5 each, in the order they were added.
    EXPECT_EQ(rig.Names(GUI::gGUI.m_Layers), (std::vector<std::string>{"C", "A", "B"}))
        << "equal priorities keep order";
    EXPECT_EQ(cache.GetCount(), 0) << "unread configurations closed";

    rig.log.clear();
    menu.destroy();
    // Destroying goes through the menu's own list, so the order is that of the file and not that
    // of the priorities. It also takes the layers out of the GUI.
    EXPECT_EQ(rig.log, (CallLog{"A Destroy", "B Destroy", "C Destroy"}));
    EXPECT_EQ(GUI::gGUI.m_Layers.getCount(), 0);
}

TEST(MenuObject, DefaultLayersFindDerivedLayersAndNeedTheirFile) {
    MenuRig rig;
    {
        cKELDefaultLayersHolder holder;
        Qo::LoadRepository repository;
        holder.addTo(repository);
        // A missing file is no error for the holder; it just ends up with no layers.
        EXPECT_EQ(holder.m_Layers.count, 0) << "no layers.cfg";
    }
    qotest::writeTreeFile(rig.dir, "layers.cfg",
                          "P = { Class = cRecordingLayer\n }\nG = { Class = cSpyGameLayer\n }\n");
    cKELDefaultLayersHolder holder;
    Qo::LoadRepository repository;
    holder.addTo(repository);
    ASSERT_EQ(holder.m_Layers.count, 2);
    // G could take an owner, as it does in a menu, but the holder is not a menu object and sets
    // none.
    EXPECT_EQ(rig.log, (CallLog{"P Initialize", "G Initialize"})) << "no owner for default layers";
    // The search accepts derived classes and returns the first match in file order. P is not a
    // cVAVOZILayer, so that class finds G, whereas the common base cGUILayer already matches P.
    EXPECT_EQ(holder.FindLayer(&cVAVOZILayer::s_ClassRTI).get(), holder.m_Layers[1].get());
    EXPECT_EQ(holder.FindLayer<SpyGameLayer>().get(), holder.m_Layers[1].get());
    EXPECT_EQ(holder.FindLayer(&GUI::cGUILayer::s_ClassRTI).get(), holder.m_Layers[0].get());
    holder.postInitialize();
    // postInitialize registers the layers and sets the flag; destroy undoes both.
    EXPECT_TRUE(holder.m_Posted);
    EXPECT_EQ(GUI::gGUI.m_Layers.getCount(), 2);
    holder.destroy();
    EXPECT_FALSE(holder.m_Posted);
    EXPECT_EQ(GUI::gGUI.m_Layers.getCount(), 0);
}

TEST(MenuObject, RenderPathHonoursPreparedAndClearDepthAndDrawsFlaggedLayersByPriority) {
    MenuRig rig;
    RecordingOps ops(&rig.log);
    SetKELRenderOps(&ops);
    const int savedWidth = displayManager.width, savedHeight = displayManager.height;
    displayManager.width = 320;
    displayManager.height = 240;
    auto* high = new SpyGameLayer;
    high->SetName(Qo::PureString("High"));
    high->SetPriority(9);
    auto* low = new SpyGameLayer;
    low->SetName(Qo::PureString("Low"));
    low->SetPriority(2);
    // The higher priority is added first on purpose. Low must still be drawn before High, so the
    // order comes from the priorities and the highest ends up on top.
    GUI::gGUI.AddGUILayer(high);
    GUI::gGUI.AddGUILayer(low);
    // This layer lacks the flagged interface. Its priority lies between the other two, yet it must
    // not appear in any expected list.
    GUI::gGUI.AddGUILayer(new qotest::RecordingLayer("Plain", 5, nullptr));
    GUI::gGUI.Process(0.0f);

    cKELMenuObject menu;
    Qo::Fp::Scene scene;
    menu.m_Scene = &scene;
    // The bit 0x200 leaves out binding, viewport, glow clearing and the post effect; 0x1000 adds
    // the depth clear. 0x1200 has both, so only the depth clear is left around the scene. The
    // layers get the flags unchanged and log them in decimal: 0x85 is 133 and 0x1200 is 4608.
    struct Case {
        int flags;
        CallLog expected;
    } cases[] = {
        {0x85,
         {"bind", "viewport 0 0 320 240", "glow 0", "scene", "Low Render 133", "High Render 133",
          "post effect"}},
        {0x200, {"scene", "Low Render 512", "High Render 512"}},
        {0x1200, {"clear depth", "scene", "Low Render 4608", "High Render 4608"}},
        {0x1000,
         {"bind", "viewport 0 0 320 240", "glow 0", "clear depth", "scene", "Low Render 4096",
          "High Render 4096", "post effect"}},
    };
    for (const Case& c : cases) {
        rig.log.clear();
        // The four steps run in the order of a frame. Prepare and Finish must get the same flags,
        // since the same bit decides about the binding at the start and the post effect at the
        // end.
        menu.PreparePrimaryRender(c.flags);
        menu.RenderSceneToPrimary();
        menu.RenderFlaggedRenderables(c.flags);
        menu.FinishPrimaryRender(c.flags);
        EXPECT_EQ(rig.log, c.expected) << std::hex << c.flags;
    }
    // The operations object is local to this test, so the global pointer must be cleared before it
    // goes out of scope.
    SetKELRenderOps(nullptr);
    displayManager.width = savedWidth;
    displayManager.height = savedHeight;
}

TEST(MenuObject, RenderableInterfacesAreMadeByNameAndDrawTheLayerTheyAreAttachedTo) {
    MenuRig rig;
    SpyGameLayer layer;
    layer.SetName(Qo::PureString("L"));
    for (const char* name :
         {"cKELMenuRenderableLayerInterface", "cKELCTRUpperScreenRenderableLayerInterface",
          "cKELDRCOnlyRenderableLayerInterface", "cVAVOZIDRCOnlyRenderableLayerInterface"}) {
        cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(Qo::PureString(name));
        ASSERT_NE(record, nullptr) << name;
        EXPECT_TRUE(record->IsInstanceOf(&cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI)) << name;
        cObjectPtr object = record->CreateObject();
        // The object is reached only through its record, so the record has to supply the pointer
        // for the interface asked for. The cast below is valid because it names that same
        // interface.
        const cObjectPtr view =
            record->GetInterface(object, &cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI);
        ASSERT_FALSE(view.IsNull()) << name;
        auto* renderable = static_cast<cVAVOZIFlaggedRenderableLayerInterface*>(view.object);
        rig.log.clear();
        renderable->Render(KELGUI::RenderFlag_AfterPostPass);
        EXPECT_TRUE(rig.log.empty()) << name << ": attached to nothing";
        static_cast<cKELRenderableLayerInterfaceBase*>(renderable)->Attach(&layer);
        // Drawing with a flag and with none both end in the layer's plain Render. Had the flagged
        // overload been called, the log would say "Render" and a number instead of "Draw".
        renderable->Render(KELGUI::RenderFlag_AfterPostPass);
        renderable->Render(0);
        EXPECT_EQ(rig.log, (CallLog{"L Draw", "L Draw"})) << name;
        // The object goes back to the record that created it, while the layer it was attached to
        // is still alive.
        record->DestroyObject(object);
    }
}

// The run-time textures' step gets the current graphics context on upload and removeFrom.
TEST(MenuObject, UploadAndRemoveFromHandTheContextToTheTextureStep) {
    MenuRig rig;
    struct Textures : cKELContextTextures {
        CallLog* log;
        Qo::GraphicsContext* seen = nullptr;
        void OnUpload(Qo::GraphicsContext& c) override {
            seen = &c;
            log->push_back("textures upload");
        }
        void OnRemoveFrom(Qo::GraphicsContext& c) override {
            seen = &c;
            log->push_back("textures remove");
        }
    } textures;
    // The pointer has no initial value in the struct, so it must be set before the step can be
    // called.
    textures.log = &rig.log;
    qotest::RecordedContext recorded;
    Qo::GraphicsContext* const saved = displayManager.graphicsContext;
    displayManager.graphicsContext = &recorded.context;
    cKELMenuObject menu;
    // The first round runs with no texture step installed, and both calls must pass without doing
    // anything.
    menu.upload();
    menu.removeFrom();
    EXPECT_TRUE(rig.log.empty()) << "none installed";
    SetKELContextTextures(&textures);
    menu.upload();
    EXPECT_EQ(textures.seen, &recorded.context);
    menu.removeFrom();
    EXPECT_EQ(rig.log, (CallLog{"textures upload", "textures remove"}));
    EXPECT_EQ(menu.Get3DCameraSpace(), nullptr) << "the base menu has no camera space";
    // The step is local to this test, so it must be uninstalled before the function ends.
    SetKELContextTextures(nullptr);
    displayManager.graphicsContext = saved;
}

// Neither an ortho nor a perspective camera by type, although its frustum is an ortho one. Setup
// goes by the camera's class, so it must refuse this one with a null result.
class OddCamera : public Qo::Fp::Camera {
public:
    Qo::Fp::OrthoFrustum f;
    const Qo::Fp::Frustum& frustum() const override { return f; }
};

// The ortho source is 8 by 6 and most viewports are 2:1. Without fit the half height of 3 is kept
// and the half width becomes 3 * 2 = 6; with fit the half width of 4 is kept and the half height
// becomes 4 / 2 = 2. Orientations 1 and 3 swap the two rules, while 2 acts like 0. The perspective
// rows go the opposite way: without fit, orientation 0 keeps the horizontal angle.
TEST(RenderCamera, SetupKeepsTheExtentTheOrientationAndFitAsk) {
    Qo::Fp::OrthoCamera ortho;
    ortho.orthoFrustum.set(-4.0f, 4.0f, -3.0f, 3.0f, 1.0f, 10.0f);
    Qo::Fp::PerspectiveCamera perspective;
    perspective.perspective.set(1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    struct Case {
        bool isOrtho, fit;
        int orientation, width, height;
        float right, top; // ortho: the extents; perspective: right = horizontal fov kept (1) or not (0)
    } cases[] = {
        {true, false, 0, 1000, 500, 6.0f, 3.0f}, {true, true, 0, 1000, 500, 4.0f, 2.0f},
        {true, false, 1, 1000, 500, 4.0f, 2.0f}, {true, true, 3, 1000, 500, 6.0f, 3.0f},
        {true, false, 2, 1000, 500, 6.0f, 3.0f}, {false, false, 0, 1000, 500, 1, 0},
        {false, false, 1, 1000, 500, 0, 0},      {false, true, 0, 1000, 500, 0, 0},
        {false, true, 1, 500, 1000, 1, 0},
    };
    // One camera serves all cases, so a result must not depend on what an earlier Setup left
    // behind.
    cKELRenderCamera camera;
    for (const Case& c : cases) {
        Qo::Fp::Camera* made = camera.Setup(c.isOrtho ? static_cast<Qo::Fp::Camera*>(&ortho) : &perspective,
                                            c.fit, c.orientation, c.width, c.height);
        if (c.isOrtho) {
            // Setup returns one of its own two cameras, not the source, so the next Setup of the
            // same kind overwrites the result.
            ASSERT_EQ(made, &camera.m_Ortho);
            EXPECT_FLOAT_EQ(camera.m_Ortho.orthoFrustum.right, c.right) << c.orientation << c.fit;
            EXPECT_FLOAT_EQ(camera.m_Ortho.orthoFrustum.top, c.top) << c.orientation << c.fit;
        } else {
            ASSERT_EQ(made, &camera.m_Perspective);
            const bool kept = std::fabs(camera.m_Perspective.perspective.horizontalFov() - 1.0f) < 1e-5f;
            EXPECT_EQ(kept, c.right == 1) << c.orientation << c.fit << c.width;
            // Whichever angle is kept, the aspect is that of the viewport: 2 for 1000 by 500 and
            // 0.5 for 500 by 1000.
            EXPECT_FLOAT_EQ(camera.m_Perspective.perspective.values.aspect, float(c.width) / float(c.height));
        }
    }
    OddCamera odd;
    EXPECT_EQ(camera.Setup(&odd, false, 0, 100, 100), nullptr);
}

} // namespace
