// Light controller objects on the demo table's lamps: sharing engine controllers, their
// state, the end signal, the table save and the all-lamps reset.

#include "moklights/LampsFixture.h"

namespace lamptest {
namespace {

// Steps light controller objects through their slots and frames and compares what they report with
// the engine controllers behind them. One engine controller can serve several objects, so the
// tests read the objects, the controller's lamp records and the engine's map from each controller
// to the object that last started a program on it. Signals arrive in a probe log shared by the
// whole process. The saved state is read only after PreSave has run, and the load tests then drive
// PostLoad directly or through a whole table load.
class LightControllersTest : public LampsTest {
protected:
    void SetUp() override {
        LampsTest::SetUp();
        // The log outlives a test, so entries left by an earlier one would be counted by Fired.
        gltest::HarnessProbe::Log().clear();
    }
    template <class T = GLLightController> T* Controller(const std::string& key) { return Find<T>(key); }
    // Adds one for each log entry of the probe, so a signal sent twice shows as 2 and not just as
    // "sent".
    static int Fired(const std::string& probe) {
        int n = 0;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            n += e.object == probe;
        return n;
    }
    // A mark in the first record that only a new application of a program clears.
    static void Mark(SimpleLightController* c) { c->data[0].phaseTime = 0.0123f; }
    // The exact float comparison works because the same literal was stored. The tests call no
    // Frame between Mark and this check.
    static bool Marked(SimpleLightController* c) { return c->data[0].phaseTime == 0.0123f; }
    long long Saved(GLLightControllerBase* object) {
        object->PreSave();
        return object->GetControllerState();
    }
};

TEST_F(LightControllersTest, TwoObjectsOnOneListAndPriorityShareTheirEngineController) {
    auto* a = Controller("lc_a"); // every lamp lit and held
    auto* b = Controller("lc_b"); // every lamp dark and held
    ASSERT_NE(a->GetController(), nullptr);
    // The pointers are compared: it is one engine controller, not two with equal settings.
    EXPECT_EQ(a->GetController(), b->GetController());
    EXPECT_EQ(a->GetController()->priority, 20);
    EXPECT_EQ(a->GetLampArray().count, 3);
    EXPECT_FALSE(a->GetController()->enabled) << "off until activated";

    GLLight* row2 = Light("light_row2");
    a->Onactivate();
    Frame();
    EXPECT_NEAR(Shown(row2), 1.4f, 1e-5f);
    // The map is keyed by the engine controller, so it alone tells which of the two sharing
    // objects started last.
    EXPECT_EQ(engine->all.GetLastFx(a->GetController()), a);
    b->Onactivate();
    Frame();
    EXPECT_EQ(Shown(row2), 0.0f) << "the second program replaced the first";
    EXPECT_EQ(engine->all.GetLastFx(a->GetController()), b);
    EXPECT_EQ(a->GetState(), 1);
    // The call goes to a although b started last. Both states are read from the one controller, so
    // b reports 0 as well.
    a->Onoff();
    EXPECT_EQ(b->GetState(), 0) << "off on either switches both";
    EXPECT_EQ(b->GetStateF(), 0.0f);

    b->Onactivate();
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_EQ(b->GetStateF(), 1.0f);
    Mark(b->GetController());
    b->Onactivate();
    EXPECT_FALSE(Marked(b->GetController())) << "activating again restarts the program";
}

TEST_F(LightControllersTest, ALightControllerOnASingleLampSharesTheHandlersOnlyWhenTheHandlerCameFirst) {
    auto* handler = Find<LampHandler>("lamps_main");
    auto* after = Controller("lc_after");   // light_row0, made after the handler
    auto* before = Controller("lc_before"); // light_row1, made before it
    ASSERT_NE(after->GetController(), nullptr);
    EXPECT_EQ(after->GetController(), handler->GetLampController(0));
    ASSERT_NE(before->GetController(), nullptr);
    EXPECT_NE(before->GetController(), handler->GetLampController(1));
    // The separate controller still covers just its one lamp.
    EXPECT_EQ(before->GetController()->lights.getCount(), 1);

    // The shared controller: the object's program replaces the handler's on that lamp.
    handler->Onon(0);
    after->Onactivate();
    Frames(20); // past the handler's change program
    EXPECT_EQ(Shown(Light("light_row0")), 0.0f);
    EXPECT_EQ(handler->GetLampState(0), 1) << "the handler's state does not follow";
}

TEST_F(LightControllersTest, WithoutListLampOrProgramNothingStartsAndTheStateIsZero) {
    auto* plain = Controller<GLLightControllerBase>("lcb_plain");
    auto* unset = Controller("lc_unset");
    // The cast gives both list elements the same pointer type, which the braced list needs to
    // compile.
    for (GLLightControllerBase* object : {plain, static_cast<GLLightControllerBase*>(unset)}) {
        EXPECT_EQ(object->GetController(), nullptr);
        object->Onactivate();
        object->Onoff();
        EXPECT_EQ(object->GetState(), 0);
        // A 2 is planted first, so the 0 read back shows that PreSave computes the state anew.
        object->SetControllerState(2);
        EXPECT_EQ(Saved(object), 0);
        EXPECT_FALSE(object->PostLoad());
    }

    auto* a = Controller("lc_a");
    // This object does have an engine controller. Without a program, activating it must still
    // leave the state and the last-program map untouched.
    a->Setprg(nullptr);
    a->Onactivate();
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(engine->all.GetLastFx(a->GetController()), nullptr) << "no last-program entry";

    // The single-lamp controller goes through the per-lamp factory: anonymous requests share it.
    auto* single = Controller<SingleLightController>("sc_row7");
    GLLight* row7 = Light("light_row7");
    ASSERT_NE(single->GetController(), nullptr);
    EXPECT_EQ(SingleLightController::GetController(row7, row7, 30, GLStr()), single->GetController());
}

TEST_F(LightControllersTest, TheEndSignalComesOnceAtTheFirstStepAfterTheProgramLetGo) {
    auto* ten = Controller<ProcessableLightControllerForBetterFXs>("plc_10"); // three toggles
    SimpleLightController* c = ten->GetController();
    ASSERT_NE(c, nullptr);
    ten->Onactivate();
    EXPECT_TRUE(ten->GetprocessEnabled());
    int toggles = 0;
    // Toggles are counted as changes between frames, so the state before the first step is the
    // starting point.
    bool wasOn = c->data[0].on;
    for (int frame = 0; frame < 40; ++frame) {
        Frame();
        if (c->data[0].on != wasOn)
            ++toggles;
        wasOn = c->data[0].on;
        // Checked in every frame: 0 up to the second toggle, 1 in the very frame that shows the
        // third, and still 1 afterwards. A late or repeated signal fails here.
        EXPECT_EQ(Fired("p_fx10"), toggles >= 3 ? 1 : 0) << "frame " << frame;
    }
    EXPECT_EQ(toggles, 3);
    EXPECT_EQ(ten->GetState(), 0);
    EXPECT_FALSE(ten->GetprocessEnabled());

    // At priority 7 the program holds its lamp: no signal.
    auto* seven = Controller<ProcessableLightControllerForBetterFXs>("plc_7");
    seven->Onactivate();
    // 40 frames of 1/32 s are 1.25 s.
    Frames(40);
    EXPECT_EQ(Fired("p_fx7"), 0);
    EXPECT_EQ(seven->GetState(), 1);

    // A program that takes no lamp: at the next step.
    auto* plain = Controller<ProcessableLightControllerForBetterFXs>("plc_plain");
    plain->Onactivate();
    // Activating alone sends nothing. The signal needs a processing step, even when the program
    // has nothing to do.
    EXPECT_EQ(Fired("p_fxplain"), 0);
    Frame();
    EXPECT_EQ(Fired("p_fxplain"), 1);
    Frames(3);
    EXPECT_EQ(Fired("p_fxplain"), 1);
}

TEST_F(LightControllersTest, TheSavedControllerStateTellsIdleHoldingRunningAndNotLast) {
    auto* a = Controller("lc_a");
    auto* b = Controller("lc_b");
    auto* run = Controller("lc_run"); // endless, priority 25
    auto* seven = Controller<ProcessableLightControllerForBetterFXs>("plc_7");
    auto* ten = Controller<ProcessableLightControllerForBetterFXs>("plc_10");
    auto* single = Controller<SingleLightController>("sc_row7");

    // 3 stands for "another object, or none, started this controller last", so an object that
    // never ran saves it too.
    EXPECT_EQ(Saved(a), 3) << "never started anything";
    a->Onactivate();
    b->Onactivate();
    run->Onactivate();
    seven->Onactivate();
    ten->Onactivate();
    single->Onactivate();
    // Started and then switched off, the object is still the last one in the map, so it saves 0
    // and not 3.
    single->Onoff();
    Frame();
    // b took over the shared controller after a, so a is not the last starter although the
    // controller is on.
    EXPECT_EQ(Saved(a), 3);
    EXPECT_EQ(Saved(b), 1) << "finished and holding";
    EXPECT_EQ(Saved(run), 2) << "autoOff above priority 8";
    // Only the flag changes here, without a restart, so the difference between 2 and 1 comes from
    // PreSave's reading of autoOff.
    run->SetautoOff(false);
    EXPECT_EQ(Saved(run), 1) << "an endless running light counts as finished";
    run->SetautoOff(true);
    EXPECT_EQ(Saved(seven), 2) << "toggling";
    EXPECT_EQ(Saved(single), 0) << "off";
    Frames(40);
    EXPECT_EQ(Saved(seven), 1);
    EXPECT_EQ(Saved(ten), 0) << "let go and switched off";
}

TEST_F(LightControllersTest, AfterALoadHoldingObjectsShowTheirLastStatesAndRunningOnesRestart) {
    auto* seven = Controller<ProcessableLightControllerForBetterFXs>("plc_7"); // lamp 0 toggles
    auto* single = Controller<SingleLightController>("sc_row7");               // held lit
    auto* b = Controller("lc_b");
    seven->Onactivate();
    single->Onactivate();
    b->Onactivate();
    b->Onoff();
    Frames(4); // one toggle done
    // Three toggles less the one done leave 2. After the load the count is back at 3, which tells
    // a restart from a resumed program.
    ASSERT_EQ(seven->GetController()->data[0].toggles, 2);
    Mark(single->GetController());
    const SavedTable saved = SaveTable();

    // Each object is moved away from its saved state, so that the load has something to restore.
    seven->Onoff();
    single->Onoff();
    b->Onactivate();
    LoadTable(saved);
    EXPECT_EQ(seven->GetState(), 1);
    EXPECT_EQ(seven->GetController()->data[0].toggles, 3) << "running: started again";
    EXPECT_TRUE(seven->GetprocessEnabled());
    EXPECT_EQ(single->GetState(), 1);
    EXPECT_TRUE(Marked(single->GetController())) << "holding: shown again without a restart";
    EXPECT_EQ(b->GetState(), 0);
    Frame();
    EXPECT_NEAR(Shown(Light("light_row7")), 1.4f, 1e-5f);
}

TEST_F(LightControllersTest, ALoadedNotLastStateSwitchesOffOnlyWhenTheMapNowNamesTheObject) {
    auto* a = Controller("lc_a");
    auto* b = Controller("lc_b");
    // State 3 is set by hand, as a load would leave it. b then starts the shared controller, so
    // a's PostLoad must not switch it off.
    a->SetControllerState(3);
    b->Onactivate();
    a->PostLoad();
    EXPECT_EQ(b->GetState(), 1) << "another object started it last";
    // Now a is the last starter, and the same saved 3 switches the controller off.
    a->Onactivate();
    a->SetControllerState(3);
    a->PostLoad();
    EXPECT_EQ(a->GetState(), 0);
    // 7 is outside the states 0 to 3 that PreSave gives in these tests.
    a->SetControllerState(7);
    a->Onactivate();
    a->PostLoad();
    EXPECT_EQ(a->GetState(), 1) << "an unknown state changes nothing";
}

TEST_F(LightControllersTest, TheAllLampsResetSwitchesListControllersOffAndKeepsSingleLampOnes) {
    auto* handler = Find<LampHandler>("lamps_main");
    auto* a = Controller("lc_a");
    auto* seven = Controller<ProcessableLightControllerForBetterFXs>("plc_7");
    auto* single = Controller<SingleLightController>("sc_row7");
    // Every lamp gets a handler state first, so that the -1 after the reset is a real change.
    handler->OnallOn();
    a->Onactivate();
    seven->Onactivate();
    single->Onactivate();
    engine->all.ResetAll();
    for (int i = 0; i < handler->GetLampCount(); ++i)
        EXPECT_EQ(handler->GetLampState(i), -1) << i;
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_EQ(seven->GetState(), 0);
    EXPECT_FALSE(seven->GetprocessEnabled());
    // The single-lamp controller keeps its state through the reset, and the frame below shows its
    // lamp still lit.
    EXPECT_EQ(single->GetState(), 1);
    Frame();
    EXPECT_NEAR(Shown(Light("light_row7")), 1.4f, 1e-5f);
    EXPECT_EQ(Shown(Light("light_row3")), 0.0f);
}

} // namespace
} // namespace lamptest
