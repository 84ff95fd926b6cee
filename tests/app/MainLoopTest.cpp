#include "ScriptedFlowObject.h"
#include "ShellRig.h"

#include "App/InitAppObject.h"

#include "PlatformLib/Event.h"
#include "PlatformLib/System.h"

#include "Qo/FontManager.h"
#include "Qo/Log.h"

#include "support/Environment.h"

#include <gtest/gtest.h>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace main_loop_test {

namespace {

using shelltest::Log;
using shelltest::Rig;

// Counts the calls and leaves the network status untouched, so no test depends on a real network.
struct SilentProbe : ReachabilityProbe {
    int tests = 0;
    void test(NetworkStatus&) override { ++tests; }
};

// Makes a scripted object of the global flow current.
shelltest::ScriptedFlowObject* makeCurrent(Rig& rig, const char* name) {
    // The flow takes the object from changeTo on, so callers must not delete the returned pointer.
    // The log is cleared last, which lets a test compare it without the entries of the change
    // itself.
    auto* object = new shelltest::ScriptedFlowObject(name, rig.log);
    EXPECT_EQ(gameFlow.changeTo(object), 0);
    EXPECT_EQ(shelltest::finishChange(gameFlow), 2);
    rig.log.clear();
    return object;
}

TEST(MainLoop, StepRunsOneSubStepUpToOneFortiethAndTwoHalvesAbove) {
    struct Case {
        float dt;
        std::vector<std::string> subSteps;
    };
    // One fortieth is 0.025, and the limit itself still runs as one sub-step. Just above it,
    // 0.0251 is halved into two of 0.01255.
    const Case cases[] = {
        {0.05f, {"controller 0.025", "controller 0.025"}},
        {0.025f, {"controller 0.025"}},
        {0.0251f, {"controller 0.01255", "controller 0.01255"}},
        {0.01f, {"controller 0.01"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        Qo::step(c.dt);
        EXPECT_EQ(rig.only("controller"), c.subSteps) << c.dt;
        // The frame statistics take the whole step once: one report at the step's rate.
        EXPECT_EQ(rig.only("fps"), Log{"fps " + shelltest::num(1.0f / c.dt)}) << c.dt;
    }
}

TEST(MainLoop, StepRunsTheSubStepsThenTheFrameWorkOnceInOrder) {
    Rig rig;
    rig.initializeDisplay();
    makeCurrent(rig, "A");
    Qo::step(0.05f);
    // A step of 0.05 runs this block twice with 0.025 each. The game object, the skin and the net
    // advance per sub-step, while the frame's list below runs once and is given the whole 0.05.
    const Log subStep = {"controller 0.025", "A process", "skin 0.025", "net"};
    Log expected = {"fps 20"};
    expected.insert(expected.end(), subStep.begin(), subStep.end());
    expected.insert(expected.end(), subStep.begin(), subStep.end());
    const Log frame = {"catalogue 0.05", "tableList", "musicFactor 1 0.5", "guiFrameTime 0.05",
                       "A prerender",    "A render",  "profile 0.05",      "sfxProcess 0.05"};
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(rig.log, expected);
}

TEST(MainLoop, MusicDucksWhileAnotherProgramPlaysAudio) {
    Rig rig;
    // The query is a replaceable global function, asked again on each step: the factor goes to 0
    // and comes back to 1 on the next step. The log is not cleared in between, so the last check
    // sees both entries.
    isOtherAudioPlaying = [] { return true; };
    Qo::step(0.02f);
    EXPECT_EQ(rig.only("musicFactor"), Log{"musicFactor 0 0.5"});
    isOtherAudioPlaying = [] { return false; };
    Qo::step(0.02f);
    EXPECT_EQ(rig.only("musicFactor"), (Log{"musicFactor 0 0.5", "musicFactor 1 0.5"}));
}

TEST(MainLoop, TickClampsTheFrameTimeBetweenAHundredthAndAFiftieth) {
    Rig rig;
    rig.initializeDisplay();
    SilentProbe probe;
    AppDelegate app(probe);
    struct Case {
        double advance;
        const char* metric;
        int subSteps;
    };
    // The first tick measures from the clock's origin.
    const Case cases[] = {{0, "fps 20", 2}, {0.2, "fps 20", 2}, {0.001, "fps 100", 1}};
    for (const Case& c : cases) {
        rig.log.clear();
        shelltest::fakeUptimeSeconds() += c.advance;
        app.tick();
        EXPECT_EQ(rig.only("fps"), Log{c.metric}) << c.advance;
        EXPECT_EQ(int(rig.only("controller").size()), c.subSteps) << c.advance;
    }
    // Back from the background: a long pause gives the largest frame.
    app.didEnterBackground();
    // Thirty seconds away must not reach the game as elapsed time: the next tick is one 0.05
    // frame, in two halves.
    shelltest::fakeUptimeSeconds() += 30;
    app.willEnterForeground();
    rig.log.clear();
    app.tick();
    EXPECT_EQ(rig.only("controller"), (Log{"controller 0.025", "controller 0.025"}));
}

TEST(MainLoop, InitializeStartsTheServicesInOrderAndRequestsTheStartUpObject) {
    Rig rig;
    gameFlow.quitFlag = 1; // cleared by the flow's initialize
    EXPECT_EQ(Qo::initialize(320, 240), 0);
    // The whole list is compared, so a service added, dropped or moved in the start-up fails here.
    EXPECT_EQ(rig.log,
              (Log{"initTelemetry", "stringBuffersInit", "appletInit", "gamepads", "tableInterface fonts",
                   "scriptVM", "classRegistry", "sfx 44 6 4", "localScoresInit", "showCursor"}));
    EXPECT_EQ(Qo::log.level, Qo::LogLevel_NONE);
    EXPECT_EQ(Qo::fontManager.width, 1024);
    EXPECT_EQ(Qo::fontManager.height, 1024);
    EXPECT_TRUE(Qo::fontManager.reserve);
    ASSERT_NE(displayManager.graphicsContext, nullptr);
    EXPECT_EQ(displayManager.width, 320);
    EXPECT_EQ(gameFlow.incomingUploads.graphicsContextCount, 1);
    EXPECT_EQ(gameFlow.quitFlag, 0);
    // initialize only requests the change; the start-up object becomes current once finishChange
    // has run it through.
    ASSERT_TRUE(gameFlow.isChanging());
    EXPECT_EQ(shelltest::finishChange(gameFlow), 2);
    EXPECT_NE(dynamic_cast<InitAppObject*>(gameFlow.currentObject()), nullptr);
}

TEST(MainLoop, InitializeRequestsNoChangeOnceTheQuitFlagIsSet) {
    Rig rig;
    // Raises the flag while the local scores start, which is after the flow's own initialize has
    // cleared it. Start-up still returns 0 and runs on to showCursor, but no first object is
    // requested.
    rig.text.quitInLocalScores = true;
    EXPECT_EQ(Qo::initialize(320, 240), 0);
    EXPECT_FALSE(gameFlow.isChanging());
    EXPECT_EQ(rig.log.back(), "showCursor");
}

TEST(MainLoop, InitializeWithoutAGraphicsContextFails) {
    Rig rig;
    // A view maker that returns null stands for a display without a context; initialize must then
    // report failure and leave the flow alone.
    displayManager.viewMaker = [](Qo::Display&) -> Qo::GlView* { return nullptr; };
    EXPECT_NE(Qo::initialize(320, 240), 0);
    EXPECT_FALSE(gameFlow.isChanging());
}

TEST(MainLoop, LaunchRunsTheLinuxSequenceAndTestsTheNetworkOnce) {
    Rig rig;
    qotest::Environment env; // the analytics session keeps the null client
    env.set("QO_ANALYTICS", "off");
    SilentProbe probe;
    AppDelegate app(probe);
    app.networkStatus.period = 1000;
    app.windowWidth = 400;
    app.windowHeight = 300;
    ASSERT_EQ(app.launch(), 0);
    // The store and the screen orientation come before the services that initialize starts, and
    // the system ids follow them.
    EXPECT_EQ(rig.log, (Log{"storeInit", "resetScreenOrientation", "initTelemetry", "stringBuffersInit",
                            "appletInit", "gamepads", "tableInterface fonts", "scriptVM", "classRegistry",
                            "sfx 44 6 4", "localScoresInit", "showCursor", "systemIds -1"}));
    // The analytics session installed its client in place of the rig's.
    EXPECT_NE(dynamic_cast<cNullAnalyticsClient*>(&GetAnalyticsClient()), nullptr);
    EXPECT_EQ(probe.tests, 1);
    EXPECT_EQ(applePlatform, 0);
    EXPECT_EQ(tmpRot, 0); // wider than tall
    EXPECT_EQ(displayManager.width, 400);
    // Launch leaves the network thread paused.
    EXPECT_EQ(app.networkStatus.threadPaused.load(), 1);
    rig.log.clear();
    // The second call must add nothing: the session ends, and the profile is written, once.
    app.willTerminate();
    app.willTerminate();
    EXPECT_EQ(rig.log, (Log{"sessionEnd", "profileWriteNow", "rankingDestroy"}));
}

TEST(MainLoop, TheDriverLeavesOnceTheQuitFlagIsSetAndNoChangeRuns) {
    Rig rig;
    rig.initializeDisplay();
    makeCurrent(rig, "A");
    SilentProbe probe;
    AppDelegate app(probe);
    EXPECT_FALSE(app.shouldLeave());
    shelltest::Gate gate;
    auto* b = new shelltest::ScriptedFlowObject("B", rig.log);
    // The gate holds B's change open, so the quit arrives while the change is still running.
    b->addToGate = &gate;
    ASSERT_EQ(gameFlow.changeTo(b), 0);
    gameFlow.quit();
    EXPECT_FALSE(app.shouldLeave()); // the stopped change still ends first
    gate.open();
    // A change stopped by the quit ends with 4, where a completed one gives 2.
    EXPECT_EQ(shelltest::finishChange(gameFlow), 4);
    EXPECT_TRUE(app.shouldLeave());
}

struct LifeCycleEvents {
    int background = 0, foreground = 0;
    void onBackground() { ++background; }
    void onForeground() { ++foreground; }
};

TEST(MainLoop, LifeCycleEventsPauseEndAndBeginTheSession) {
    Rig rig;
    rig.initializeDisplay();
    makeCurrent(rig, "A");
    SilentProbe probe;
    AppDelegate app(probe);
    LifeCycleEvents events;
    PlatformLib::System& system = *PlatformLib::System::Get();
    // The handlers refer to events and are declared after it, so they are destroyed first and
    // never point at a dead counter.
    PlatformLib::EventHandler<void()> background(
        system.EnterBackgroundEvent,
        Qo::Delegate<void()>::create<LifeCycleEvents, &LifeCycleEvents::onBackground>(events));
    PlatformLib::EventHandler<void()> foreground(
        system.EnterForegroundEvent,
        Qo::Delegate<void()>::create<LifeCycleEvents, &LifeCycleEvents::onForeground>(events));

    // The calls follow one trip to the background and back: resign, background, foreground,
    // active. Resigning pauses the current object, and the session ends only with the background
    // call.
    app.willResignActive();
    EXPECT_EQ(rig.log, Log{"A pause"});
    rig.log.clear();
    // Set to running by hand, so the 1 read after didEnterBackground can only come from that call.
    app.networkStatus.threadPaused.store(0);
    app.didEnterBackground();
    EXPECT_EQ(rig.log, (Log{"sessionEnd", "profileWriteNow"}));
    EXPECT_TRUE(app.background);
    EXPECT_EQ(app.networkStatus.threadPaused.load(), 1);
    EXPECT_EQ(events.background, 1);
    rig.log.clear();
    app.willEnterForeground();
    EXPECT_EQ(rig.log, Log{"sessionBegin"});
    EXPECT_FALSE(app.background);
    EXPECT_EQ(events.foreground, 1);
    // Coming to the foreground begins the session; becoming active is what sets the network thread
    // running again.
    app.didBecomeActive();
    EXPECT_EQ(app.networkStatus.threadPaused.load(), 0);
}

TEST(MainLoop, AResizeAppliesAtTheNextTickWithTheDrawableSizeAndOrientation) {
    Rig rig;
    rig.initializeDisplay(320, 240);
    makeCurrent(rig, "A");
    SilentProbe probe;
    AppDelegate app(probe);
    app.tick(); // the first tick applies the orientation once
    EXPECT_EQ(iOSOrientation, 0);
    struct Case {
        int width, height, orientation;
    };
    // Orientation is 0 only when the width is the greater, so the 250 by 250 square counts as 1.
    const Case cases[] = {{200, 300, 1}, {300, 200, 0}, {250, 250, 1}};
    for (const Case& c : cases) {
        // What the view does when its surface is made again.
        displayManager.display->width = c.width;
        displayManager.display->height = c.height;
        // The flag asks for the resize, and the tick that applies it sets it back to 0. That is
        // why the second tick below must not tell the object again.
        displayManager.display->resized = 1;
        rig.log.clear();
        app.tick();
        EXPECT_EQ(rig.only("A resolutionChanged").size(), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(displayManager.width, c.width);
        EXPECT_EQ(displayManager.height, c.height);
        EXPECT_EQ(iOSOrientation, c.orientation) << c.width << "x" << c.height;
        EXPECT_EQ(displayManager.display->resized, 0);
        rig.log.clear();
        app.tick();
        EXPECT_TRUE(rig.only("A resolutionChanged").empty());
    }
}

} // namespace

} // namespace main_loop_test
