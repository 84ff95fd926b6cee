// The way to the main menu: the starter's wait, the splash layer's clips, skipping and turning,
// and the main menu's choice of its first screen.

#include "kelgui/support/ScreenLayerRig.h"

#include "App/Applet.h"
#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/GameObject.h"
#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "GUI/GUICodes.h"
#include "GUI/GUIEvents.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/MainMenu/GUIMainMenu.h"
#include "KEL_GUI/MainMenu/GUIStarter.h"
#include "support/LogLines.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qotest {
namespace {

// Drives the start-up flow step by step, from the starter's wait through the splash clips to the
// main menu, and checks what each stage hands on. The fixture puts its own profile and telemetry
// doubles into the global seams, so a test steers the code by setting plain fields. Flow changes
// are not carried out but collected in services.changes, where a test inspects them and the test
// or the tear-down deletes them. Time passes only through explicit process calls of fixed length,
// so the expected frame numbers can be worked out by hand. Globals that a test replaces itself,
// such as the render operations, it puts back before it ends.
struct ProfileDouble : Seams::PlayerData {
    bool loaded = false;
    bool profileLoaded() override { return loaded; }
};

// Answers only LogoSkippable, and only while answer is set. By default it reports no value at all,
// so the skipping tests that leave it alone run on the layer's own default.
struct TunedTelemetry : Seams::Telemetry {
    bool answer = false;
    long long skippable = 1;
    bool telemetryParameter(const Qo::PureString& name, int& type, long long& integer, float&,
                            Qo::String&) override {
        if (!answer || !(name == Qo::PureString("LogoSkippable")))
            return false;
        type = 3;
        integer = skippable;
        return true;
    }
};

class GUIStarterTest : public ScreenLayerRig {
protected:
    ProfileDouble profile;
    TunedTelemetry telemetry;
    Seams::PlayerData* previousProfile = nullptr;
    Seams::Telemetry* previousTelemetry = nullptr;

    // The base set-up runs first, then the current seams are remembered before being replaced.
    // They are raw pointers to members of this fixture, so they must not outlive it.
    void SetUp() override {
        ScreenLayerRig::SetUp();
        previousProfile = Seams::current.playerData;
        previousTelemetry = Seams::current.telemetry;
        Seams::current.playerData = &profile;
        Seams::current.telemetry = &telemetry;
    }
    // The splash layers point at the rig's scene and library, so they are destroyed before the
    // base tear-down. Flow objects still in the list, for instance after a failed assertion, are
    // deleted here because the list holds raw pointers.
    void TearDown() override {
        for (auto& splash : splashes)
            splash->Destroy();
        splashes.clear();
        for (GameFlowObject* object : services.changes)
            delete object;
        services.changes.clear();
        Seams::current.playerData = previousProfile;
        Seams::current.telemetry = previousTelemetry;
        ScreenLayerRig::TearDown();
    }

    // Both splash models (the portrait one marked by an extra node) with three clips of 10
    // frames at 30 a second.
    void writeSplash() {
        // Each clip lasts 10 / 30 s, a third of a second, which is 20 steps of 1/60 s; all three
        // take one second.
        for (const bool portrait : {false, true}) {
            GuiModelDescription model;
            model.root.children = {guiPlane("Logo", 1, 1).at(0, 0, -5)};
            if (portrait)
                model.root.children.push_back(guiDummy("PortraitMark"));
            model.materials = {movieMaterial("L")};
            const std::string suffix = portrait ? "_p" : "";
            write("gui_splash_screen" + suffix + ".qom", buildGuiModel(model));
            write("gui_splash_screen" + suffix + ".qoa",
                  buildGuiAnimation({{"a", 0, 10}, {"b", 10, 20}, {"c", 20, 30}}, 30));
        }
    }

    // A splash layer loaded, uploaded and activated in the rig's scene (destroyed at tear-down).
    std::vector<Qo::SharedPointer<cSplashLayer>> splashes;
    // The layer goes into splashes before it is set up, and that shared pointer keeps the returned
    // raw pointer valid until tear-down. A test may therefore make a second splash while the first
    // still exists.
    cSplashLayer* makeSplash() {
        writeSplash();
        Qo::SharedPointer<cSplashLayer> splash(new cSplashLayer);
        splashes.push_back(splash);
        splash->Initialize(host->loadRepository, &lib());
        splash->m_Scene = &scene;
        lib().Initialize(false);
        lib().Upload();
        splash->Upload();
        splash->PostInitialize();
        splash->Activate(0);
        return splash.get();
    }

    // One step is half a clip frame, so a clip left alone needs about 20 steps.
    static void step(cSplashLayer& splash, int frames) {
        for (int i = 0; i < frames; ++i)
            splash.Process(1.0f / 60);
    }
    static GUI::sButtonEventData confirm() { return press(0, 0); }
};

TEST_F(GUIStarterTest, TheStarterLeavesOnceAfterTwoSecondsAndOnlyWithTheProfile) {
    struct Case {
        bool profileAtStart;
        int loadFrame; // the frame the profile loads at (0: never)
        int changeFrame;
    };
    // With the profile there from the start, the two seconds decide: 2 * 60 = frame 120. With the
    // profile arriving at frame 300 the two seconds are long over, so the change comes in that
    // same frame.
    for (const Case& c : {Case{true, 0, 120}, Case{false, 300, 300}}) {
        profile.loaded = c.profileAtStart;
        cGUIStarterObject starter;
        int changedAt = 0;
        // The loop runs on to frame 400 after the change, so a starter that left twice would show
        // up as a second entry.
        for (int frame = 1; frame <= 400; ++frame) {
            if (frame == c.loadFrame)
                profile.loaded = true;
            starter.process(1.0f / 60);
            if (changedAt == 0 && !services.changes.empty())
                changedAt = frame;
        }
        // 2 s of 1/60 s frames: the 120th (give or take the float sum's last bit).
        EXPECT_NEAR(changedAt, c.changeFrame, 1) << c.loadFrame;
        ASSERT_EQ(services.changes.size(), 1u);
        EXPECT_NE(dynamic_cast<cGUISplashObjectP1*>(services.changes[0]), nullptr);
        delete services.changes[0];
        services.changes.clear();
    }
}

TEST_F(GUIStarterTest, OnceTheFlowIsToldToQuitNoStepChangesIt) {
    profile.loaded = true;
    gameFlow.quitFlag = 1;
    cGUIStarterObject starter;
    cGUISplashObjectP1 splash;
    // Marked as started by hand, since no splash layer is set up here; only the quit flag should
    // hold the object back.
    splash.m_Started = true;
    // 300 steps are 5 s, well past the starter's two seconds with the profile loaded.
    for (int frame = 0; frame < 300; ++frame) {
        starter.process(1.0f / 60);
        splash.process(1.0f / 60);
    }
    // The flag is global and is reset before the checks, so later tests find the flow running.
    gameFlow.quitFlag = 0;
    EXPECT_TRUE(services.changes.empty());
    EXPECT_TRUE(starter.m_Pending);
}

TEST_F(GUIStarterTest, WithoutTheProfileTheStarterKeepsWaitingAndSaysSoOnceAfterTenSeconds) {
    profile.loaded = false;
    LogLines lines(log_kelgui);
    cGUIStarterObject starter;
    // These 660 steps are 11 s and no line is expected yet, so the ten seconds are not counted
    // from the first frame. The further 60 s must bring exactly one line, which also rules out a
    // repeat.
    for (int frame = 0; frame < 60 * 11; ++frame)
        starter.process(1.0f / 60);
    EXPECT_TRUE(lines.lines.empty());
    for (int frame = 0; frame < 60 * 60; ++frame)
        starter.process(1.0f / 60);
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(services.changes.empty());
}

TEST_F(GUIStarterTest, TheSplashPlaysEveryClipOnceAndEndsOnlyWhenReadyToEnd) {
    cSplashLayer* splash = makeSplash();
    ASSERT_TRUE(splash->m_Player.IsInitialized());
    ASSERT_EQ(splash->m_Player.GetClipCount(), 3);
    EXPECT_TRUE(splash->IsActive());
    EXPECT_EQ(splash->m_ClipIndex, 0);
    // 25 steps are 12.5 clip frames, past the 10 of the first clip and inside the second.
    step(*splash, 25);
    EXPECT_EQ(splash->m_ClipIndex, 1);
    // 85 steps in all are about 1.4 s, more than the one second of all clips. The index then
    // stands at 3, one past the last clip, and does not wrap round.
    step(*splash, 60);
    EXPECT_EQ(splash->m_ClipIndex, 3);
    // Not ready to end: still "playing", so the splash object waits for the main menu.
    EXPECT_TRUE(splash->IsPlaying());
    splash->SetReadyToEnd();
    EXPECT_FALSE(splash->IsPlaying());
}

TEST_F(GUIStarterTest, EachConfirmSkipsOneClipOnceTheMenuIsReadyWhileLogoSkippableHolds) {
    cSplashLayer* splash = makeSplash();
    step(*splash, 2);
    // Before the main menu has loaded: no effect.
    GUI::sButtonEventData press = confirm();
    EXPECT_FALSE(splash->OnButtonEvent(press));
    step(*splash, 2);
    EXPECT_EQ(splash->m_ClipIndex, 0);

    splash->SetReadyToEnd();
    // The steps so far and these three make 7, fewer than the 20 a clip needs, so the index can
    // only have moved through the presses. Each press is followed by one step before the check.
    for (int clip = 1; clip <= 3; ++clip) {
        GUI::sButtonEventData again = confirm();
        EXPECT_FALSE(splash->OnButtonEvent(again)) << "buttons are never consumed";
        step(*splash, 1);
        EXPECT_EQ(splash->m_ClipIndex, clip);
    }
    EXPECT_FALSE(splash->IsPlaying());

    // Taps and drag releases skip and are consumed; other gestures and buttons only consumed.
    cSplashLayer* second = makeSplash();
    second->SetReadyToEnd();
    // The move is consumed without a skip, while the tap and the scroll end skip one clip each,
    // hence index 2 after three gestures.
    for (const int kind : {int(GUI::Gesture_Move), int(GUI::Gesture_Tap), int(GUI::Gesture_ScrollEnd)}) {
        GUI::sGestureData gesture;
        gesture.kind = kind;
        second->OnGestureEvent(gesture);
        EXPECT_NE(gesture.flags & GUI::GestureFlag_Consumed, 0u) << kind;
        step(*second, 1);
    }
    EXPECT_EQ(second->m_ClipIndex, 2);
    // Qualified because the local variable press above hides the rig's function of that name.
    GUI::sButtonEventData back = ScreenLayerRig::press(1, 0);
    second->OnButtonEvent(back);
    step(*second, 1);
    EXPECT_EQ(second->m_ClipIndex, 2);
}

TEST_F(GUIStarterTest, WithLogoSkippableOffTheSplashPlaysAllItsClips) {
    telemetry.answer = true;
    telemetry.skippable = 0;
    cSplashLayer* splash = makeSplash();
    splash->SetReadyToEnd();
    // Ten steps are 5 of the first clip's 10 frames, so index 0 at the end shows that no press
    // skipped; even a single skip would have raised it.
    for (int i = 0; i < 10; ++i) {
        GUI::sButtonEventData press = confirm();
        splash->OnButtonEvent(press);
        step(*splash, 1);
    }
    EXPECT_EQ(splash->m_ClipIndex, 0);
    EXPECT_TRUE(splash->IsPlaying());
}

TEST_F(GUIStarterTest, TurningTheDeviceSwapsToThePortraitModelAtTheSameClipAndTime) {
    cSplashLayer* splash = makeSplash();
    step(*splash, 25); // clip 1, 5 frames of 30 into it
    // Taken before the first turn and compared after both, so neither swap may restart or advance
    // the clip.
    const float time = splash->m_Player.GetTime();
    ASSERT_EQ(splash->m_ClipIndex, 1);
    splash->ChangeOrientation(1);
    ASSERT_NE(splash->m_ActiveModel, nullptr);
    EXPECT_EQ(splash->m_ActiveModel, splash->m_Portrait.m_Instance);
    // Only the portrait file has this node, so finding it proves that the other model was really
    // loaded and not just another pointer chosen.
    EXPECT_NE(splash->m_ActiveModel->m_Model->findSpaceByName(Qo::PureString("PortraitMark")), nullptr);
    EXPECT_EQ(splash->m_ClipIndex, 1);
    EXPECT_NEAR(splash->m_Player.GetTime(), time, 1e-4f);
    EXPECT_TRUE(splash->m_Player.m_Playing);
    splash->ChangeOrientation(0);
    EXPECT_EQ(splash->m_ActiveModel, splash->m_Landscape.m_Instance);
    EXPECT_NEAR(splash->m_Player.GetTime(), time, 1e-4f);
}

TEST_F(GUIStarterTest, TheMainMenuOpensStartupOnlyOnTheFirstStartThenTheCollection) {
    struct Case {
        bool startup, collection, firstStart;
        const char* screen;
        unsigned flags;
    };
    // StartupScreen counts only on a first start, then CollectionScreen if the layer has it, else
    // TableScreen. That last name is returned although no group here has it. The flags follow the
    // first start alone: 128 or 0, whichever screen is chosen.
    for (const Case& c :
         {Case{true, true, true, "StartupScreen", 128}, Case{true, true, false, "CollectionScreen", 0},
          Case{false, true, true, "CollectionScreen", 128}, Case{false, false, true, "TableScreen", 128},
          Case{true, false, false, "TableScreen", 0}}) {
        std::string screens = screenGroup("Other");
        if (c.startup)
            screens += screenGroup("StartupScreen");
        if (c.collection)
            screens += screenGroup("CollectionScreen");
        createPlain(screens);
        // A value no case expects, so a call that left the flags untouched would fail.
        unsigned flags = 99;
        const Qo::PureString name = cGUIMainMenuObject::FirstScreen(layer, c.firstStart, flags);
        EXPECT_EQ(std::string(name.getText(), size_t(name.getLength())), c.screen);
        EXPECT_EQ(flags, c.flags);
        dropLayer();
    }
}

TEST_F(GUIStarterTest, TheMainMenuOpensItsScreenStopsEffectVoicesAndFinishesStartUpOnlyTheFirstTime) {
    struct Game : cKELGame {
        int finished = 0;
        void OnStartupFinished() override { ++finished; }
    } game;
    struct Sound : Seams::Sound {
        std::vector<std::string> calls;
        void pauseAllByType(int type) override { calls.push_back("pause " + std::to_string(type)); }
        void killAllByType(int type) override { calls.push_back("kill " + std::to_string(type)); }
        void freeNonGuiSounds() override { calls.push_back("free"); }
    } sound;
    cKELGame* previousGame = gApplet.game;
    Seams::Sound* previousSound = Seams::current.sound;
    gApplet.game = &game;
    Seams::current.sound = &sound;
    createPlain(screenGroup("StartupScreen") + screenGroup("CollectionScreen"));
    // The first start must come first: the finished count of 1 after both passes shows that the
    // second added nothing.
    for (const bool firstStart : {true, false}) {
        // A damaged profile is reported (and its flag taken) on the first start only.
        userProfile.corrupt = true;
        sound.calls.clear();
        cGUIMainMenuGameFlowObject flow(new cGUIMainMenuObject(firstStart), nullptr, firstStart);
        flow.postInitialize();
        frames(3);
        EXPECT_EQ(current(), firstStart ? "StartupScreen" : "CollectionScreen");
        EXPECT_EQ(userProfile.corrupt, !firstStart);
        EXPECT_EQ(sound.calls, (std::vector<std::string>{"pause 0", "pause 1", "kill 0", "kill 1", "free"}));
        flow.destroy();
    }
    EXPECT_EQ(game.finished, 1);
    // Game and sound are locals, so the global pointers to them are put back before they go out of
    // scope.
    userProfile.corrupt = false;
    gApplet.game = previousGame;
    Seams::current.sound = previousSound;
}

TEST_F(GUIStarterTest, TheMainMenuDrawsAroundThePostEffectAndClearsDepthAfterItOnlyWithTheGlowOn) {
    struct Ops : cKELRenderOps {
        std::vector<std::string> calls;
        void BindMainFrameBuffer() override { calls.push_back("bind"); }
        void SetViewport(int, int, int, int) override { calls.push_back("viewport"); }
        void ClearGlow() override { calls.push_back("glow 0"); }
        void ClearDepth() override { calls.push_back("depth"); }
        void PostEffect() override { calls.push_back("post"); }
        void RenderScene(Qo::Fp::Scene&) override { calls.push_back("scene"); }
    } ops;
    SetKELRenderOps(&ops);
    const uint8_t glow = displayManager.glowEnhancement;
    cGUIMainMenuObject menu(false);
    menu.m_Scene = &scene;
    for (const bool glowOn : {false, true}) {
        displayManager.glowEnhancement = glowOn ? 1 : 0;
        ops.calls.clear();
        menu.render();
        // The depth clear before the scene belongs to both passes; the glow adds a second one
        // after the post effect.
        std::vector<std::string> expected = {"bind", "viewport", "glow 0", "depth", "scene", "post"};
        if (glowOn)
            expected.push_back("depth");
        EXPECT_EQ(ops.calls, expected) << glowOn;
    }
    displayManager.glowEnhancement = glow;
    SetKELRenderOps(nullptr);
}

TEST_F(GUIStarterTest, TheMainMenuClearsItsFrameToItsLayersClearColourBeforeTheScene) {
    struct Ops : cKELRenderOps {
        std::vector<std::string> calls;
        void BindMainFrameBuffer() override {}
        void SetViewport(int, int, int, int) override {}
        void ClearGlow() override {}
        void ClearDepth() override { calls.push_back("depth"); }
        // Writes the channels as hex in the order r, g, b, a, so the text also checks the alpha,
        // which the layer's key does not give.
        void ClearColour(Qo::ColorRgba4u8 c) override {
            char text[32];
            std::snprintf(text, sizeof text, "colour %02x%02x%02x%02x", c.r, c.g, c.b, c.a);
            calls.push_back(text);
        }
        void PostEffect() override {}
        void RenderScene(Qo::Fp::Scene&) override { calls.push_back("scene"); }
    } ops;
    writeData();
    // 0x0F2232 gives 0f2232 with alpha ff. Zero is a real colour, black, and still clears.
    // 0x1000000 is one above the largest 24-bit value and -2 is negative; both count as no colour,
    // like a missing key.
    const struct {
        const char* keys;
        const char* clear; // null: none
    } cases[] = {{"", nullptr},
                 {"ClearColour = 0x0F2232\n", "colour 0f2232ff"},
                 {"ClearColour = 0\n", "colour 000000ff"},
                 {"ClearColour = 0x1000000\n", nullptr},
                 {"ClearColour = -2\n", nullptr}};
    for (const auto& c : cases) {
        create(c.keys, "");
        SetKELRenderOps(&ops);
        cGUIMainMenuObject menu(false);
        menu.m_Scene = &scene;
        menu.m_MainScreenLayer = layers[0];
        menu.render();
        std::vector<std::string> expected = {"depth", "scene"};
        // Position 1 lies between the depth clear and the scene; a colour clear after the scene
        // would wipe what was drawn.
        if (c.clear != nullptr)
            expected.insert(expected.begin() + 1, c.clear);
        EXPECT_EQ(ops.calls, expected) << c.keys;
        ops.calls.clear();
        SetKELRenderOps(nullptr);
        // The menu gives up its reference first, so that it does not hold the layer while the rig
        // drops it for the next case.
        menu.m_MainScreenLayer = Qo::SharedPointer<GUI::cGUILayer>();
        dropLayer();
    }
}

} // namespace
} // namespace qotest
