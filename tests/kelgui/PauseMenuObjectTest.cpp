// The table's pause-menu object over a screen layer on the rig: which layers it finds, the
// pause and render queries, the screen each game type opens, the render passes and flags it
// draws with (through a flagged layer and the display operations), and the custom viewport.

#include "KEL_GUI/PauseMenuObject.h"

#include "App/DisplayManager.h"
#include "GUI/GUI.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"

#include "gui/support/InputFixtures.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "online/MetricEventsFixture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Draws itself in the flagged passes and records their flags.
class FlagSpyLayer : public cVAVOZILayer, public cVAVOZIFlaggedRenderableLayerInterface {
public:
    QO_GUI_LAYER_RTI(FlagSpyLayer)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Adds the flagged-render interface to the class record beside what cVAVOZILayer registers.
    // Deriving from the interface in C++ does not enter it there, and a lookup through the record
    // would miss it.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
        tChildRTIClass::AddInterfaceOf<cVAVOZIFlaggedRenderableLayerInterface>(record, p);
    }
    FlagSpyLayer() : cVAVOZILayer(Qo::PureString("Spy")) {}
    // Static, so the spy needs no access to the fixture. It points at a list the fixture owns, so
    // SetUp() sets it and TearDown() clears it; while it is null, Render(int) records nothing.
    static inline std::vector<std::string>* log = nullptr;
    bool active = true;
    void SetOwner(cKELMenuObject*) override {}
    void Render(int flags) override {
        if (log)
            log->push_back("pass " + Hex(flags));
    }
    // The pass without flags records nothing, so a "pass" line in an expected list comes from the
    // flagged call alone.
    void Render() override {}
    void Destroy() override {}
    void Initialize(Qo::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qo::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    // The cast to unsigned is what %x expects; eight digits and the terminator fit well within the
    // 16 characters. Flags 0x1085 read "1085", without a prefix or padding.
    static std::string Hex(int v) {
        char text[16];
        snprintf(text, sizeof text, "%x", unsigned(v));
        return text;
    }
};
inline QO_GUI_LAYER_RTI_DEFINE(FlagSpyLayer, "cFlagSpyLayer");

class OpsSpy : public cKELRenderOps {
public:
    // The same list FlagSpyLayer::log points at. Sharing it puts display operations and layer
    // passes into one sequence, so the tests can check their order against each other, such as
    // "post" falling between two passes.
    std::vector<std::string>* log;
    explicit OpsSpy(std::vector<std::string>* l) : log(l) {}
    void BindMainFrameBuffer() override { log->push_back("bind"); }
    void SetViewport(int x, int y, int w, int h) override {
        log->push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                       " " + std::to_string(h));
    }
    void ClearGlow() override { log->push_back("glow"); }
    void ClearDepth() override { log->push_back("clear depth"); }
    void PostEffect() override { log->push_back("post"); }
    void RenderScene(Qo::Fp::Scene&) override { log->push_back("scene"); }
};

// Counts the pause events while alive.
class PauseEvents {
public:
    // The delegate is bound to this object's address, so the counter has to stay where it was
    // constructed: a copy or a moved object would not be the one that is counted into.
    PauseEvents() {
        m_Handler.Register(cVudavivPauseGameEvent::s_ClassRTI.GetEvent(),
                           Qo::Delegate<void(cObjectPtr)>::create<PauseEvents, &PauseEvents::On>(*this));
    }
    void On(cObjectPtr) { ++count; }
    int count = 0;
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

class PauseMenuObject : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        // GoogleTest still runs TearDown() after a skipped SetUp(), which is why TearDown() copes
        // with nothing having been installed.
        if (IsSkipped())
            return;
        FlagSpyLayer::log = &passes;
        SetKELRenderOps(&ops);
    }
    void TearDown() override {
        // The operations and the log are members of this fixture, while the pointers to them are
        // global or static. Both are cleared here, before the members are destroyed, or the next
        // drawing would go through dangling pointers.
        SetKELRenderOps(nullptr);
        FlagSpyLayer::log = nullptr;
        // Layers are added by the tests that want them, so either pointer may still be null here.
        // An added one has to leave the global GUI before the next test builds its own.
        if (bundles.get() != nullptr)
            GUI::gGUI.RemoveGUILayer(bundles.get());
        if (spy.get() != nullptr)
            GUI::gGUI.RemoveGUILayer(spy.get());
        // The display manager outlives the test, and RenderPassesFollowTheFlags sets this to 1;
        // left so, it would add a "clear depth" to later tests.
        displayManager.glowEnhancement = 0;
        ScreenLayerRig::TearDown();
    }
    // With skinOnly the collection also holds a SkinOnlyScreen. Its presence matters to the pause
    // query: while that screen is the current one, the collection is active but the table is not
    // paused.
    void createPause(bool skinOnly) {
        createPlain(screenGroup("PauseScreen") + screenGroup("SSPauseScreen") +
                    screenGroup("MultiPauseScreen") + screenGroup("AvatarScreen") +
                    (skinOnly ? screenGroup("SkinOnlyScreen") : std::string()));
    }
    // Starts inactive, so that merely having the layer does not make the menu count as active;
    // setBundles() switches it. Call this before menu.postInitialize(), as the query test does, so
    // the layer is there when the menu looks for its layers.
    void addBundles() {
        bundles = new RecordingLayer("Bundles", 0, nullptr);
        static_cast<RecordingLayer*>(bundles.get())->active = false;
        GUI::gGUI.AddGUILayer(bundles.get());
    }
    // Needs addBundles() first: the pointer is used without a null check, and the static_cast
    // relies on the layer being the RecordingLayer created there.
    void setBundles(bool active) { static_cast<RecordingLayer*>(bundles.get())->active = active; }
    // The frame run here may already leave lines in the shared list, so tests clear passes before
    // the drawing they want to check.
    void addSpy() {
        spy = new FlagSpyLayer;
        GUI::gGUI.AddGUILayer(spy.get());
        frames(1);
    }

    std::vector<std::string> passes;
    OpsSpy ops{&passes};
    Qo::SharedPointer<GUI::cGUILayer> bundles;
    Qo::SharedPointer<GUI::cGUILayer> spy;
    cGUIPauseMenuObject menu;
};

TEST_F(PauseMenuObject, QueriesFollowTheCollectionTheSkinOnlyScreenBundlesAndTheGuide) {
    createPause(true);
    addBundles();
    menu.postInitialize();
    ASSERT_EQ(menu.GetPauseCollection(), layer);
    // One row is one state of the menu with the answers of all four queries, because they differ
    // from each other: under the guide the menu is active, yet the table is neither paused nor
    // hidden.
    struct Case {
        const char* what;
        const char* screen; // null: the collection is off
        bool bundles, guide;
        bool menuActive, paused, drawsTable;
        int flags;
    };
    // The flags do not follow menuActive. The skin-only row answers false for the menu and still
    // draws the table, but asks for 0x1005 like the rows with an active menu; 0x1 is left for the
    // row in which nothing is open.
    const Case cases[] = {
        {"nothing", nullptr, false, false, false, false, true, 0x1},
        {"pause screen", "PauseScreen", false, false, true, true, false, 0x1005},
        {"skin only", "SkinOnlyScreen", false, false, false, false, true, 0x1005},
        {"bundles", nullptr, true, false, true, true, false, 0x1005},
        {"guide", "PauseScreen", false, true, true, false, true, 0x1005},
    };
    for (const Case& c : cases) {
        if (c.screen != nullptr)
            start(c.screen);
        // Bundles and guide are set in each row, also to false, so no state leaks from the row
        // before.
        setBundles(c.bundles);
        menu.SetTableGuideShown(c.guide);
        EXPECT_EQ(menu.IsPauseMenuActive(), c.menuActive) << c.what;
        EXPECT_EQ(menu.IsTablePaused(), c.paused) << c.what;
        EXPECT_EQ(menu.RenderTable(), c.drawsTable) << c.what;
        EXPECT_EQ(menu.GetRenderTargetFlags(), c.flags) << c.what;
        // Closes the collection and gives it six frames to finish, because the next row may expect
        // it to be off.
        if (c.screen != nullptr) {
            layer->Deactivate(0);
            frames(6);
        }
    }
    menu.destroy();
}

TEST_F(PauseMenuObject, WithoutASkinOnlyScreenAnActiveCollectionPausesAndMissingLayersAreLogged) {
    createPause(false);
    // Must exist before postInitialize(), since the missing layer is logged there and lines
    // written earlier would be missed.
    LogLines lines(log_kelgui);
    menu.postInitialize();
    EXPECT_EQ(lines.lines.size(), 1u) << "no HUD layer";
    start("PauseScreen");
    EXPECT_TRUE(menu.IsTablePaused());
    EXPECT_FALSE(menu.IsNotifyWindowRdy());
    EXPECT_FALSE(menu.IsNotifyCounterActive());
    // No expectation follows: the point is that setting a text without a HUD layer returns
    // normally.
    menu.SetNotify(Qo::PureUcs2());
    menu.destroy();

    // No collection at all: the queries answer false and a pause does nothing.
    dropLayer();
    cGUIPauseMenuObject bare;
    bare.postInitialize();
    EXPECT_FALSE(bare.IsPauseMenuActive());
    EXPECT_FALSE(bare.IsTablePaused());
    bare.OnPause();
    bare.destroy();
}

TEST_F(PauseMenuObject, OnPauseOpensTheScreenOfTheGameTypeWithSoundEventAndFlush) {
    createPause(false);
    menu.postInitialize();
    PauseEvents paused;
    // The frame statistics run an hour's window: only a flush reports it at the next step.
    onlinetest::FrameRateWindow window(3600.0f);
    onlinetest::Heard reports(cFPSStatEvent::s_ClassRTI);
    window.Step(0.02f);
    menu.OnPause();
    EXPECT_EQ(paused.count, 1);
    EXPECT_TRUE(reports.events.empty());
    window.Step(0.02f);
    EXPECT_EQ(reports.events.size(), 1u) << "the pause closed the frame-rate window";
    // The first pause left the collection open. It is closed here so that the loop's first
    // OnPause() opens a screen instead of navigating within an open collection.
    menu.OnDeactivatePauseMenu();
    frames(6);
    // Types 2 to 4 have no screen of their own and fall back to the one of type 0; only 1 and -1
    // choose a different one.
    const std::pair<int, const char*> types[] = {{0, "PauseScreen"},    {1, "MultiPauseScreen"},
                                                 {-1, "SSPauseScreen"}, {2, "PauseScreen"},
                                                 {3, "PauseScreen"},    {4, "PauseScreen"}};
    for (const auto& [type, screen] : types) {
        menu.m_GameType = type;
        // Cleared in each turn, so the expected count of 1 belongs to this pause alone.
        sounds.plays.clear();
        menu.OnPause();
        frames(4);
        EXPECT_EQ(current(), screen) << type;
        EXPECT_EQ(soundCount(KELGUI::SFX_ButtonPress), 1) << type;
        // A second pause navigates within the open collection.
        menu.OnPauseToAvatar();
        frames(4);
        EXPECT_EQ(current(), "AvatarScreen") << type;
        // The list must hold nothing but the calls made by the deactivation, as the comparison
        // below is with the complete list.
        services.calls.clear();
        menu.OnDeactivatePauseMenu();
        frames(6);
        EXPECT_FALSE(layer->IsActive()) << type;
        EXPECT_EQ(services.calls, (std::vector<std::string>{"pane off InfoPane"})) << "no group pane";
    }
    menu.destroy();
}

TEST_F(PauseMenuObject, RenderPassesFollowTheFlags) {
    createPause(false);
    menu.postInitialize();
    menu.m_Scene = &scene;
    addSpy();
    struct Case {
        int flags;
        std::vector<std::string> expected;
    };
    // The primary passes carry the frame's flags plus 0x80, the secondary ones plus 0x100, and the
    // pass after the post effect adds 0x800. So 0x1 gives 81 and 881, and 0x1005 gives 1085 and
    // 1885.
    const Case cases[] = {
        // Primary only: the primary layer pass, then the after-post pass.
        {0x1,
         {"bind",
          "viewport 0 0 " + std::to_string(displayManager.width) + " " +
              std::to_string(displayManager.height),
          "glow", "pass 81", "post", "pass 881"}},
        // The menu's flags: the scene and a cleared target.
        {0x1005,
         {"bind",
          "viewport 0 0 " + std::to_string(displayManager.width) + " " +
              std::to_string(displayManager.height),
          "glow", "clear depth", "scene", "pass 1085", "post", "pass 1885"}},
        // Secondary without the primary-only bit: its two passes first; nothing on the primary.
        {0x2, {"pass 102", "pass 902"}},
        {0x12, {}},
    };
    for (const Case& c : cases) {
        passes.clear();
        menu.m_RenderFlags = c.flags;
        menu.render();
        EXPECT_EQ(passes, c.expected) << std::hex << c.flags;
    }
    // Over a table that filled the target: nothing prepared; the post effect ends the frame.
    passes.clear();
    // The flags are passed on unchanged apart from the pass bits: 0x201 with 0x80 is 281, and with
    // 0x800 as well it is a81.
    menu.RenderGUIToPrimary(0x1 | 0x200);
    EXPECT_EQ(passes, (std::vector<std::string>{"pass 281", "post", "pass a81"}));
    // A box over the table clears the depth first only with the display's own frame buffer.
    passes.clear();
    menu.RenderGUIToPrimary(0x1 | 0x200 | 0x2000);
    EXPECT_EQ(passes, (std::vector<std::string>{"pass 2281", "post", "pass 2a81"}));
    // The one difference this makes is the depth clear between the post effect and the last pass;
    // both passes keep their flags.
    displayManager.glowEnhancement = 1;
    passes.clear();
    menu.RenderGUIToPrimary(0x1 | 0x200 | 0x2000);
    EXPECT_EQ(passes, (std::vector<std::string>{"pass 2281", "post", "clear depth", "pass 2a81"}));
    menu.destroy();
}

TEST_F(PauseMenuObject, TheCustomViewportCountsOnlyAfterPostInitialize) {
    createPause(false);
    const float display =
        float(GUI::gGUI.m_Host->GetDisplayWidth()) / float(GUI::gGUI.m_Host->GetDisplayHeight());
    menu.SetTableViewport(10, 20, 200, 100);
    // Both start with values the call has to overwrite, so a query that leaves its arguments alone
    // fails.
    float aspect = 0;
    bool custom = true;
    menu.GetViewportInfo(aspect, custom);
    EXPECT_FALSE(custom) << "set before post-initialisation";
    EXPECT_FLOAT_EQ(aspect, display);
    menu.postInitialize();
    menu.SetTableViewport(10, 20, 200, 100);
    passes.clear();
    // This overload applies the viewport and reports it: the stored rectangle goes to the display
    // operations, and aspect becomes 200 / 100 = 2. With the guide off no backdrop is drawn first,
    // so one line is recorded.
    menu.SetTableViewport(aspect, custom);
    EXPECT_TRUE(custom);
    EXPECT_FLOAT_EQ(aspect, 2.0f);
    EXPECT_EQ(passes, (std::vector<std::string>{"viewport 10 20 200 100"}));
    menu.ResetTableViewport();
    menu.GetViewportInfo(aspect, custom);
    EXPECT_FALSE(custom);
    menu.destroy();
}

// The table guide shows the table in a window of the pause menu: the menu's backdrop is drawn before
// the table (when its viewport is set) and the GUI's pass leaves it out, or it would cover the table.
TEST_F(PauseMenuObject, UnderTheTableGuideTheBackdropIsDrawnBeforeTheTableAndNotOverIt) {
    createPause(false);
    menu.postInitialize();
    menu.m_Scene = &scene;
    addSpy();
    start("PauseScreen");
    menu.SetTableGuideShown(true);
    // Ties the constant to the menu's real answer, since the passes below are called with 0x1005
    // directly.
    ASSERT_EQ(menu.GetRenderTargetFlags(), 0x1005);
    menu.SetTableViewport(10, 20, 200, 100);
    const std::string full =
        "viewport 0 0 " + std::to_string(displayManager.width) + " " + std::to_string(displayManager.height);
    float aspect = 0;
    bool custom = false;
    passes.clear();
    menu.SetTableViewport(aspect, custom);
    ASSERT_TRUE(custom);
    // The backdrop needs the full display, so the window's viewport is set last. The depth is
    // cleared between them, or the backdrop's depth values could hide the table drawn afterwards.
    EXPECT_EQ(passes, (std::vector<std::string>{"bind", full, "glow", "scene", "clear depth",
                                                "viewport 10 20 200 100"}));
    // The list for 0x1005 from RenderPassesFollowTheFlags without "scene"; the rest of the pass is
    // unchanged.
    const std::vector<std::string> withoutScene{"bind",      full,   "glow",     "clear depth",
                                                "pass 1085", "post", "pass 1885"};
    passes.clear();
    // This pass uses up the note that the backdrop was already drawn, which is why the same call
    // draws the scene again next time.
    menu.RenderGUIToPrimary(0x1005);
    EXPECT_EQ(passes, withoutScene);
    // A frame whose table did not set the viewport (none drawn) gets its backdrop from the GUI's pass.
    passes.clear();
    menu.RenderGUIToPrimary(0x1005);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "scene"), 1);
    menu.destroy();
}

} // namespace
