// The launchers over scripted ball-house and lane sensors: requests, the launch sequence, the
// ball saver after a launch by the player, the timed launcher's lane watching and timeout,
// signal positions, the one timer across resets and the saved state. The launcher is
// processed after the queues of each frame, as the ball manager does.

#include "moksensor/SensorFixtures.h"

#include "ZIvozo/Common/LogicControl/Timer.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/Launchers.h"
#include "glcore/support/SaveHarness.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace launcher_test {

using namespace sensortest;
using gltest::Find;
using gltest::Snippet;
using gltest::TestEngine;

namespace {

constexpr float frame = 1.0f / 60.0f;

// Builds the table for one launcher class: two scripted sensors, the launcher on "house", and
// probes on the signals that class has. The probes are named after source and signal, so a firing
// reads as "L_launch.void=0" in the log. No property ties the launcher to the saver; leaving the
// saver out with withSaver is enough to test a launcher that has none.
Snippet LauncherSnippet(const std::string& launcherClass, bool withSaver = true) {
    Snippet snippet({"HarnessScriptedSensor", "PlungerLauncher", "PlungerLauncer_preNG", "Launcher",
                     "BallSaver", "HarnessProbe"});
    snippet.Object("house", "HarnessScriptedSensor").Object("lane", "HarnessScriptedSensor");
    if (withSaver) {
        // Two seconds are 120 frames at 1/60, so a loop of 150 frames is sure to outlast the save.
        snippet.Object("saver", "BallSaver").Property("saver", "defaultTime", "2");
        for (const char* signal : {"on", "off"})
            Tap(snippet, "saver", signal, "void");
    }
    snippet.Object("L", launcherClass).Property("L", "ballHouse", "house");
    if (launcherClass == "Launcher") {
        // The timeout of 0.5 is 30 frames at 1/60. The waiting loops below take 40 or 60 frames as
        // their bound, so a change here must keep them longer than the timeout.
        snippet.Property("L", "ballin_sensor", "lane").Property("L", "launchTimeOut", "0.5");
        for (const char* signal : {"launch", "ballLaunchedManualy", "startBallCam"})
            Tap(snippet, "L", signal, "void");
    } else {
        // The plunger classes share these signals, while startBallSaverAfterLaunch is tapped for
        // PlungerLauncer_preNG alone.
        for (const char* signal : {"prepareBall", "autoLaunchNeed", "maunualLaunchNeed"})
            Tap(snippet, "L", signal, "void");
        Tap(snippet, "L", "AutoLaunch", "bool");
        if (launcherClass == "PlungerLauncer_preNG")
            Tap(snippet, "L", "startBallSaverAfterLaunch", "void");
    }
    return snippet;
}

class LauncherTest : public ::testing::Test {
protected:
    // A fresh engine with the launcher of the class.
    void Load(const std::string& launcherClass, bool withSaver = true) {
        // Tests call this in a loop, and each call destroys the engine of the round before. The
        // object pointers are therefore looked up again below, and a test must not keep one across
        // two loads.
        engine = std::make_unique<TestEngine>();
        gltest::LoadSnippet(*engine, LauncherSnippet(launcherClass, withSaver));
        house = Find<HarnessScriptedSensor>(*engine, "house");
        lane = Find<HarnessScriptedSensor>(*engine, "lane");
        launcher = Find<LauncherCommon>(*engine, "L");
        // The hook reads the launcher member when it runs, so it must stay the launcher of the
        // current engine. Without the hook nothing would call Process, and no request would be
        // served.
        engine->endOfFrameHooks.push_back([this](TestEngine&, float dt) { launcher->Process(dt); });
        // The logs are static and outlive an engine, so lines from the round before or from
        // loading would otherwise be counted in the next case.
        ClearLogs();
    }
    // One frame: the sensors' masks, the queues, then the launcher.
    void Frame(uint32_t houseMask, uint32_t laneMask = 0) {
        // The masks are set before the step so the sensors report them in this same frame. Each
        // call also moves the last mask to previous: Frame(0b1) twice gives an entry in the first
        // frame and no change in the second.
        house->scripted.Frame(houseMask);
        lane->scripted.Frame(laneMask);
        gltest::StepFrame(*engine, frame);
    }
    // Calls a slot by its name through the descriptor, as a connection would, so one test can
    // drive launcher classes that share just the LauncherCommon pointer. The handler gets a
    // pointer to a zero as its argument. A name the class lacks fails the test, since a misspelt
    // slot would otherwise look like an ignored one.
    void Slot(const char* name) {
        GLTargetDesc* desc = launcher->desc;
        const long long none = 0;
        for (int i = 0; i < desc->slots.count; ++i)
            if (std::string(desc->slots[i].name.GetText(), size_t(desc->slots[i].name.GetLength())) == name) {
                desc->slots[i].handler._Call(launcher, &none);
                return;
            }
        ADD_FAILURE() << "no slot " << name;
    }
    // Counts whole lines that are equal, not parts of lines, so the type and value must be given
    // too: "L_launch" alone would count 0.
    static int Count(const std::string& line) {
        const std::vector<std::string> lines = Lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    // The cast is not checked, so this may be called only after Load("Launcher"); the plunger
    // classes are not a Launcher.
    Timer* LauncherTimer() { return static_cast<Launcher*>(launcher)->GetTimer(); }

    std::unique_ptr<TestEngine> engine;
    HarnessScriptedSensor* house = nullptr;
    HarnessScriptedSensor* lane = nullptr;
    LauncherCommon* launcher = nullptr;
};

// ---- the plunger launchers -----------------------------------------------------------------------

TEST_F(LauncherTest, RequestsStopAtFiveAndTheLastOneDecidesAutoLaunch) {
    // Slots are called in order with no frame between them, so nothing is served and launchReq
    // shows the plain number of requests taken.
    struct Case {
        std::vector<const char*> slots;
        int requests;
        bool automatic;
    };
    // Six manual requests must stop at 5. The two mixed cases hold the same requests in opposite
    // order, so the count is 2 in both and only the last slot can explain the different
    // AutoLaunch.
    const Case cases[] = {
        {{"launchManual", "launchManual", "launchManual", "launchManual", "launchManual", "launchManual"},
         5,
         false},
        {{"launchAuto", "launchManual"}, 2, false},
        {{"launchManual", "launchAuto"}, 2, true},
    };
    for (const char* cls : {"PlungerLauncher", "Launcher"}) {
        for (const Case& c : cases) {
            Load(cls);
            for (const char* slot : c.slots)
                Slot(slot);
            EXPECT_EQ(launcher->launchReq, c.requests) << cls;
            EXPECT_EQ(launcher->AutoLaunch, c.automatic) << cls;
        }
    }
}

TEST_F(LauncherTest, APlungerRequestWaitsForABallInTheHouseThenPreparesOnce) {
    Load("PlungerLauncher");
    Slot("ballPrepared"); // idle: ignored
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
    Slot("launchManual");
    // The house is empty in these two frames: the request stays pending and no prepareBall is
    // sent.
    Frame(0);
    Frame(0);
    EXPECT_EQ(Count("L_prepareBall.void=0"), 0);
    EXPECT_EQ(launcher->BallsInHouse(), 0);
    // Mask 0b110 means balls 1 and 2, hence the 2 from BallsInHouse. The first of the three frames
    // sends prepareBall and moves the state from 0 to 1; the state then holds back a second one
    // although the request is still pending.
    Frame(0b110);
    Frame(0b110);
    Frame(0b110);
    EXPECT_EQ(Count("L_prepareBall.void=0"), 1);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 1);
    EXPECT_EQ(launcher->BallsInHouse(), 2);
    // The first call moves the state from 1 to 2, and the second finds it at 2 and changes
    // nothing.
    Slot("ballPrepared");
    Slot("ballPrepared");
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 2);
    // The slot answers through the AutoLaunch signal; the value is false because the request above
    // was manual.
    Slot("getAutoLaunch");
    EXPECT_EQ(Count("L_AutoLaunch.bool=false"), 1);
}

TEST_F(LauncherTest, TheSaverRunsOnceAfterALaunchByThePlayerOnly) {
    // One launch per case: who asked for it and how many requests were pending, then how often the
    // saver itself must start and how often the launcher must signal for it instead.
    struct Case {
        const char* cls;
        bool automatic;
        int requests;
        int saverOn;
        int startSignal;
    };
    // PlungerLauncher starts the saver itself, also with nothing pending. PlungerLauncer_preNG
    // just signals, and does so only when a manual request was pending, so its last row expects
    // neither.
    const Case cases[] = {
        {"PlungerLauncher", true, 1, 0, 0},       {"PlungerLauncher", false, 1, 1, 0},
        {"PlungerLauncher", false, 0, 1, 0}, // even with no request pending
        {"PlungerLauncer_preNG", true, 1, 0, 0},  {"PlungerLauncer_preNG", false, 1, 0, 1},
        {"PlungerLauncer_preNG", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Load(c.cls);
        // The fields are set directly, which puts the launcher at "ball prepared" (state 2)
        // without serving frames that would add lines to the log.
        launcher->launchReq = c.requests;
        launcher->AutoLaunch = c.automatic;
        launcher->LaunchSequenceInitiated = 2;
        Slot("ballLaunched");
        SCOPED_TRACE(std::string(c.cls) + (c.automatic ? " auto " : " manual ") + std::to_string(c.requests));
        // This holds for the cases that began with 0 as well: the count must not fall to -1.
        EXPECT_EQ(launcher->launchReq, 0);
        EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
        EXPECT_EQ(Count("saver_on.void=0"), c.saverOn);
        EXPECT_EQ(Count("L_startBallSaverAfterLaunch.void=0"), c.startSignal);
        if (c.saverOn) {
            // No frame has run since the launch, so the remaining time is still the full default.
            BallSaverBase* saver = Find<BallSaverBase>(*engine, "saver");
            EXPECT_FLOAT_EQ(saver->TimerRemaining(), 2.0f); // its default time
        }
    }
}

TEST_F(LauncherTest, TwoRequestsAreServedOneAfterTheOtherAndTheSaverIsProcessedEveryFrame) {
    Load("PlungerLauncher");
    Slot("launchManual");
    Slot("launchManual");
    // One ball in the house serves the first request alone; the second waits because the state has
    // left 0.
    Frame(0b1);
    EXPECT_EQ(Count("L_prepareBall.void=0"), 1);
    Slot("ballPrepared");
    Slot("ballLaunched");
    // The launch takes one of the two requests and puts the state back to 0. That is what lets the
    // next frame send the second prepareBall without a new request.
    EXPECT_EQ(launcher->launchReq, 1);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
    EXPECT_EQ(Count("saver_on.void=0"), 1);
    Frame(0b1);
    EXPECT_EQ(Count("L_prepareBall.void=0"), 2);
    // Only the launcher drives the saver: its save ends after the default time.
    for (int i = 0; i < 150; ++i)
        Frame(0b1);
    // 150 frames are 2.5 seconds against a default time of 2. The exact count also shows that the
    // save ends once and is not repeated in the frames that follow.
    EXPECT_EQ(Count("saver_off.void=0"), 1);
}

TEST_F(LauncherTest, WithoutSaverOrHouseNothingIsServedAndNothingFails) {
    Load("PlungerLauncher", false);
    // The sensor object still exists and gets a ball below, but the launcher has lost its link to
    // it, so it must count 0 balls and leave the request unserved.
    launcher->ballHouse = nullptr;
    Slot("launchManual");
    Frame(0b1);
    EXPECT_EQ(Count("L_prepareBall.void=0"), 0);
    EXPECT_EQ(launcher->BallsInHouse(), 0);
    // The end of a launch is where the saver would be started. With none in the table the state
    // must still return to 0.
    launcher->LaunchSequenceInitiated = 2;
    Slot("ballLaunched");
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
}

// Signals are also fired by number, so the order of a class's signals is part of what other code
// relies on. Inserting one in the middle would shift the rest and break this table.
TEST_F(LauncherTest, SignalPositionsAreTheSameForEveryLauncherClass) {
    struct Case {
        const char* cls;
        std::vector<std::string> positions; // 0 to 4; "" fires nothing
    };
    const Case cases[] = {
        {"PlungerLauncher",
         {"L_prepareBall.void=0", "L_AutoLaunch.bool=true", "L_autoLaunchNeed.void=0",
          "L_maunualLaunchNeed.void=0", ""}},
        {"PlungerLauncer_preNG",
         {"L_prepareBall.void=0", "L_AutoLaunch.bool=true", "L_autoLaunchNeed.void=0",
          "L_maunualLaunchNeed.void=0", "L_startBallSaverAfterLaunch.void=0"}},
        {"Launcher", {"L_launch.void=0", "L_ballLaunchedManualy.void=0", "L_startBallCam.void=0", "", ""}},
    };
    for (const Case& c : cases) {
        Load(c.cls);
        // Position 4 exists only for PlungerLauncer_preNG, and Launcher ends at 2. Numbers past a
        // class's last signal are tried on purpose and must fire nothing.
        for (int p = 0; p < 5; ++p) {
            ClearLogs();
            // The value true shows up only where the signal carries a bool, as in
            // "L_AutoLaunch.bool=true"; a void signal logs 0 whatever is passed.
            launcher->FirePositionBool(p, true);
            const std::vector<std::string> expected = c.positions[size_t(p)].empty()
                                                          ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.positions[size_t(p)]};
            // Comparing the whole log, not a count, also catches a second signal fired by the same
            // position.
            EXPECT_EQ(Lines(), expected) << c.cls << " position " << p;
        }
    }
}

// ---- the timed launcher --------------------------------------------------------------------------

TEST_F(LauncherTest, ABallRollingIntoTheEmptyLaneIsLaunchedTwiceInThatFrame) {
    Load("Launcher");
    // The house is empty and no slot was called, so the request, the state and AutoLaunch below
    // all come from the lane sensor.
    Frame(0, 0b1);
    // One launch comes from finding a ball in the lane and one from the fall-back handling, which
    // sees the same entry. With handleVisszaSzorulas off, the test further down counts just one.
    EXPECT_EQ(Count("L_launch.void=0"), 2);
    EXPECT_EQ(launcher->launchReq, 1);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 2);
    EXPECT_TRUE(launcher->AutoLaunch);
    ASSERT_TRUE(LauncherTimer());
    EXPECT_TRUE(LauncherTimer()->IsActive());
}

TEST_F(LauncherTest, TheTimedLauncherServesOnceWhileASequenceRuns) {
    Load("Launcher");
    Slot("launchManual");
    // Unlike the plunger launchers, this class sends launch itself when it serves a request, and
    // goes to state 1.
    Frame(0b1);
    EXPECT_EQ(Count("L_launch.void=0"), 1);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 1);
    // The request is still pending and a ball is in the house, so the state alone holds back
    // another launch. Each value other than 0 is tried.
    for (int state : {1, 2, 3}) {
        launcher->LaunchSequenceInitiated = state;
        Frame(0b1);
    }
    EXPECT_EQ(Count("L_launch.void=0"), 1);
}

TEST_F(LauncherTest, ALaunchedBallIsWatchedAndRelaunchedWhenItFallsBack) {
    Load("Launcher");
    Frame(0, 0b1); // lane found: state 2
    Frame(0, 0b1);
    ClearLogs();
    // Leaving the lane in state 2 starts the watch: state 3, with the timer armed for
    // launchTimeOut.
    Frame(0, 0); // leaves
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 3);
    EXPECT_TRUE(LauncherTimer()->IsActive());
    // AutoLaunch was set by the lane entry above. It is cleared here so that finding it true again
    // proves the relaunch set it.
    launcher->AutoLaunch = false;
    Frame(0, 0b1); // back in
    EXPECT_EQ(Count("L_launch.void=0"), 1);
    EXPECT_TRUE(launcher->AutoLaunch);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 3);

    // Timeout with the ball still in the lane: armed again.
    const float first = LauncherTimer()->GetAlarmTime();
    // The timeout is due after about 30 frames, and 60 is the bound that keeps a missing one from
    // looping forever. The ball stays in the lane all along, so no entry or exit can arm the timer
    // instead.
    for (int i = 0; i < 60 && LauncherTimer()->GetAlarmTime() == first; ++i)
        Frame(0, 0b1);
    EXPECT_GT(LauncherTimer()->GetAlarmTime(), first);
    EXPECT_TRUE(LauncherTimer()->IsActive());
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 3);

    // The ball leaves outside state 2: idle, timer stopped.
    Frame(0, 0);
    // This exit finds state 3, not 2, so the launcher takes the ball as gone. The same exit in
    // state 2 would start a new watch.
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
    EXPECT_FALSE(LauncherTimer()->IsActive());
}

// The counterpart of the timeout above: there a ball in the lane armed the timer again, here the
// empty lane lets the launcher return to idle.
TEST_F(LauncherTest, ATimeoutWithTheLaneEmptyEndsTheWatch) {
    Load("Launcher");
    Frame(0, 0b1);
    Frame(0, 0); // state 3, timer armed
    ASSERT_EQ(launcher->LaunchSequenceInitiated, 3);
    // The loop stops as soon as the state changes. 40 frames are enough for a timeout of 30, and
    // if it never comes the check below fails.
    for (int i = 0; i < 40 && launcher->LaunchSequenceInitiated == 3; ++i)
        Frame(0, 0);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
    EXPECT_FALSE(LauncherTimer()->IsActive());
}

TEST_F(LauncherTest, WithoutFallBackHandlingOnlyServingLaneFoundAndTheSaverRun) {
    Load("Launcher");
    // The setting belongs to Launcher and not to LauncherCommon, hence the cast. It must be off
    // before the first frame, since the entry itself already triggers the fall-back launch.
    static_cast<Launcher*>(launcher)->handleVisszaSzorulas = false;
    Frame(0, 0b1);
    EXPECT_EQ(Count("L_launch.void=0"), 1); // no fall-back launch
    // Finding the ball in the lane does not depend on the setting, so the state still becomes 2.
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 2);
    Frame(0, 0);   // leaving is not watched
    Frame(0, 0b1); // nor coming back
    // 60 frames are one second, twice the timeout. With the handling on, this would have passed
    // through state 3 to 0; here the state stays at 2.
    for (int i = 0; i < 60; ++i)
        Frame(0, 0); // the timeout is not acted upon
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 2);
    EXPECT_EQ(Count("L_launch.void=0"), 1);
}

TEST_F(LauncherTest, TheLaunchButtonWorksOnlyWithABallPrepared) {
    Load("Launcher");
    // No ball is prepared in these states, so a press must leave the log empty, saver included.
    for (int state : {0, 1, 3}) {
        launcher->LaunchSequenceInitiated = state;
        Slot("launchButtonPressed");
    }
    EXPECT_TRUE(Lines().empty());
    launcher->LaunchSequenceInitiated = 2;
    Slot("launchButtonPressed");
    // The order matters: the ball is launched first, then the launch is reported, then the saver
    // starts.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"L_launch.void=0", "L_ballLaunchedManualy.void=0",
                                                 "saver_on.void=0"}));
    // A press does not leave state 2, so a second one launches and reports again. It is the
    // ballLaunched slot that ends the sequence.
    Slot("launchButtonPressed");
    EXPECT_EQ(Count("L_launch.void=0"), 2);
    EXPECT_EQ(Count("L_ballLaunchedManualy.void=0"), 2);
    EXPECT_TRUE(Find<BallSaverBase>(*engine, "saver")->Once);
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 2);
    Slot("ballLaunched");
    EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
}

TEST_F(LauncherTest, APreparedBallIsLaunchedWhenAutomaticAndShownOtherwise) {
    for (const char* request : {"launchManual", "launchAuto"}) {
        Load("Launcher");
        Slot(request);
        Frame(0b1);
        // Serving the request has already sent a launch. Clearing it leaves just the answer to
        // ballPrepared, which for an automatic request is another launch and would otherwise be
        // mixed up with it.
        ClearLogs();
        Slot("ballPrepared");
        // A manual request does not launch here: the camera signal is sent and the ball waits in
        // state 2 for the button.
        EXPECT_EQ(Lines(),
                  (std::vector<std::string>{std::string(request) == "launchAuto" ? "L_launch.void=0"
                                                                                 : "L_startBallCam.void=0"}));
        EXPECT_EQ(launcher->LaunchSequenceInitiated, 2);
    }
}

// Initialize runs again after each reset and needs a timer. It must end with one timer in the
// table and not leave one more behind per reset, and that timer must be stopped whatever it was
// doing before.
TEST_F(LauncherTest, OneStoppedTimerServesTheTableAcrossResets) {
    Load("Launcher");
    Frame(0, 0b1); // arms the timer
    for (int reset = 0; reset < 3; ++reset) {
        engine->Reset();
        launcher->Initialize(); // as the ball manager does at every table reset
        int timers = 0;
        // Timers are counted by their id among all objects, because GetTimer shows just the one in
        // use and would hide a leftover.
        for (int i = 0; i < engine->GetObjectCount(); ++i) {
            const GLStr& id = engine->GetObject(unsigned(i))->id;
            if (std::string(id.GetText(), size_t(id.GetLength())) == "L._Timer")
                ++timers;
        }
        EXPECT_EQ(timers, 1);
        ASSERT_TRUE(LauncherTimer());
        EXPECT_FALSE(LauncherTimer()->IsActive());
        EXPECT_EQ(launcher->launchReq, 0);
        EXPECT_EQ(launcher->LaunchSequenceInitiated, 0);
        // These two frames bring the launcher to state 3 with a running timer, so the next reset
        // again has something to stop and clear.
        Frame(0, 0b1);
        Frame(0, 0);
    }
}

TEST_F(LauncherTest, RequestsStateAutoLaunchAndHouseSurviveASaveInBothByteOrders) {
    for (const char* cls : {"PlungerLauncher", "PlungerLauncer_preNG", "Launcher"}) {
        for (unsigned order : {0u, 1u}) {
            Load(cls);
            // Values that differ from those of a freshly loaded launcher, so a field missing from
            // the save shows up below.
            launcher->launchReq = 3;
            launcher->LaunchSequenceInitiated = 2;
            launcher->AutoLaunch = true;
            const std::vector<unsigned char> bytes = gltest::SaveEngine(*engine, order);
            TestEngine other;
            gltest::LoadSnippet(other, LauncherSnippet(cls));
            LauncherCommon* loaded = Find<LauncherCommon>(other, "L");
            // The snippet has already linked the house. Clearing the link means that a pointer
            // found after loading came from the save.
            loaded->ballHouse = nullptr;
            ASSERT_TRUE(gltest::LoadEngine(other, bytes, true, order)) << cls << " " << order;
            EXPECT_EQ(loaded->launchReq, 3) << cls;
            EXPECT_EQ(loaded->LaunchSequenceInitiated, 2) << cls;
            EXPECT_TRUE(loaded->AutoLaunch) << cls;
            // The saved link must lead to the house of the engine that was loaded, not to the
            // object in the engine that was saved.
            EXPECT_EQ(loaded->ballHouse, Find<GLSensor>(other, "house")) << cls;
        }
    }
}

// ---- descriptors ---------------------------------------------------------------------------------

// What is saved with the object: the launchers' data and the belt's settings; none of the
// movers' properties.
TEST(LauncherDescriptors, PropertiesInOrderWithTheirSaveFlags) {
    // FindType below needs the descriptors, so the engine must be created first even though
    // nothing else uses it.
    TestEngine engine; // builds the descriptors
    // Each entry is "name:flags" in declaration order, separated by spaces. A property that is
    // added, moved or given other flags changes the string and fails the case.
    const std::pair<const char*, std::string> cases[] = {
        {"PlungerLauncher", "AutoLaunch:3 launchReq:3 LaunchSequenceInitiated:3 ballHouse:2"},
        {"PlungerLauncer_preNG", "AutoLaunch:3 launchReq:3 LaunchSequenceInitiated:3 ballHouse:2"},
        {"Launcher", "AutoLaunch:3 launchReq:3 LaunchSequenceInitiated:3 ballHouse:2 handleVisszaSzorulas:2 "
                     "launchTimeOut:2 ballin_sensor:2"},
        {"BallMoverNG",
         "sound:0 Geometry:0 autoMoveBeforeLaunch:0 autoStopVelocity:0 autoStopAngularVelocity:0 "
         "launchVibration:0 launchPower:0"},
        {"BallMover", "sound:0 Geometry:0 justLaunch:0 Power:0"},
        {"RawVelocityController", "geometry:2 maxVelocity:2"},
    };
    for (const auto& [cls, expected] : cases) {
        GLTargetDesc* desc = nullptr;
        int count = 0;
        ASSERT_TRUE(GLTarget::FindType(GLStr::Ref(cls), desc, count) && desc) << cls;
        std::string got;
        for (int i = 0; i < desc->properties.count; ++i) {
            const GLPropertyDesc& p = desc->properties[i];
            got += (i ? " " : "") + std::string(p.name.GetText(), size_t(p.name.GetLength())) + ":" +
                   std::to_string(p.flags);
        }
        EXPECT_EQ(got, expected) << cls;
    }
}

// A loaded table keeps the movers' values from its file, whatever they were when it was saved.
TEST(LauncherSave, TheMoversKeepTheirFileValuesAcrossASaveInBothByteOrders) {
    Snippet snippet({"BallMoverNG", "BallMover"});
    snippet.Object("ng", "BallMoverNG")
        .Property("ng", "launchPower", "3")
        .Property("ng", "autoStopVelocity", "False");
    snippet.Object("old", "BallMover").Property("old", "Power", "2").Property("old", "justLaunch", "True");
    for (unsigned order : {0u, 1u}) {
        TestEngine engine;
        gltest::LoadSnippet(engine, snippet);
        BallMoverNG* ng = Find<BallMoverNG>(engine, "ng");
        BallMover* old = Find<BallMover>(engine, "old");
        ASSERT_TRUE(ng && old);
        // Each value is moved away from the file's: power 3 to 7, Power 2 to 9, and the switches
        // turned round. If one of them were saved, the second engine would show the changed value.
        ng->OnsetLaunchPower(7.0f);
        ng->autoStopVelocity = true;
        ng->launchVibration = false;
        old->Power = 9.0f;
        old->justLaunch = false;
        const std::vector<unsigned char> bytes = gltest::SaveEngine(engine, order);
        TestEngine other;
        gltest::LoadSnippet(other, snippet);
        ASSERT_TRUE(gltest::LoadEngine(other, bytes, true, order)) << order;
        ng = Find<BallMoverNG>(other, "ng");
        old = Find<BallMover>(other, "old");
        EXPECT_EQ(ng->launchPower, 3.0f) << order;
        EXPECT_FALSE(ng->autoStopVelocity) << order;
        // The snippet does not name launchVibration, so here the value to keep is the class's own
        // default.
        EXPECT_TRUE(ng->launchVibration) << order;
        EXPECT_EQ(old->Power, 2.0f) << order;
        EXPECT_TRUE(old->justLaunch) << order;
    }
}

} // namespace

} // namespace launcher_test
