// Lamp handlers on the demo table's eight-lamp list: commands, levels, the change program,
// remembered states, game modes and the table save.

#include "moklights/LampsFixture.h"

namespace lamptest {

// A program that counts its applications (the change program's runs).
class CountingLampFx : public LampFx {
    GL_DECLARE_TARGET(CountingLampFx)
public:
    // Both arguments are ignored, so counting a run changes nothing on the controller or its
    // lamps.
    void Apply(SimpleLightController*, bool) override { ++applied; }
    int applied = 0;
};

GL_IMPLEMENT_TARGET(CountingLampFx)

void CountingLampFx::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*LampFx::GetDescStatic(), registered, "CountingLampFx", &CountingLampFx::Create, false);
    GLTarget::RegisterTarget(&desc);
}

namespace {

const GLTypeRegistrar lampHandlerTestClasses[] = {GL_TYPE_REGISTRAR(CountingLampFx)};
GL_REGISTER_TYPES(lampHandlerTestClasses);

class LampHandlerTest : public LampsTest {
protected:
    LampHandler* main = nullptr;
    CountingLampFx* counter = nullptr;

    void SetUp() override {
        LampsTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the
        // lines below would use an engine that may not have been built.
        if (HasFatalFailure())
            return;
        main = Find<LampHandler>("lamps_main");
        counter = engine->Make<CountingLampFx>("counter");
        ASSERT_TRUE(main && main->GetChangeController());
        // The counter takes the place of the program the demo logic gave the change controller, so
        // the tests can count runs. It has to come after the base SetUp, which loads the logic and
        // creates the handlers.
        main->GetChangeController()->Setprg(counter);
    }
    LampHandler* Handler(const std::string& key) { return Find<LampHandler>(key); }
    // One entry per lamp in list order: -1 released, 0 off, 1 on, 2 blinking. These are the states
    // the handler remembers, which can differ from what the lamps show.
    static std::vector<int> States(LampHandler* h) {
        std::vector<int> s;
        for (int i = 0; i < h->GetLampCount(); ++i)
            s.push_back(h->GetLampState(i));
        return s;
    }
    // What the eight rows show: 1 lit, 0 dark.
    std::vector<int> Rows() {
        // Commands reach the materials only when a frame is processed. Each call therefore also
        // moves time on by 1/32 second. A lamp still fading counts as lit, because anything above
        // 0 gives 1.
        Frame();
        std::vector<int> s;
        for (int i = 0; i < qotest::demo::lampRowCount; ++i)
            s.push_back(Shown(Light("light_row" + std::to_string(i))) > 0 ? 1 : 0);
        return s;
    }
    // Reading clears the count, so a result covers the runs since the previous call. A command
    // whose runs are not read adds them to the next result.
    int Runs() {
        const int n = counter->applied;
        counter->applied = 0;
        return n;
    }
    // Writes a phase time that a starting program would overwrite. The tests run no frame between
    // Mark and Marked, so a lost mark means that a command restarted the program.
    static void Mark(SimpleLightController* c) { c->data[0].phaseTime = 0.0123f; }
    static bool Marked(SimpleLightController* c) { return c->data[0].phaseTime == 0.0123f; }
};

TEST_F(LampHandlerTest, ALampCommandChangesOneLampAndRunsTheChangeProgramOnlyOnAChange) {
    EXPECT_EQ(main->GetLampCount(), 8);
    EXPECT_EQ(States(main), std::vector<int>(8, -1));
    main->Onon(3);
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Rows(), std::vector<int>({0, 0, 0, 1, 0, 0, 0, 0}));
    Mark(main->GetLampController(3));
    main->Onon(3);
    EXPECT_EQ(Runs(), 0);
    EXPECT_TRUE(Marked(main->GetLampController(3))) << "a running program is not restarted";

    main->Onblink(3);
    EXPECT_EQ(Runs(), 1);
    // Release gives the lamp back to the layers below. Here that is only the base layer, so the
    // row goes dark although its state is -1 and not 0.
    main->Onrelease(3);
    EXPECT_EQ(Runs(), 0) << "release never runs the change program";
    EXPECT_EQ(main->GetLampState(3), -1);
    EXPECT_EQ(Rows(), std::vector<int>(8, 0));

    // Numbers outside the list, and the low 32 bits of the argument.
    for (long long n : {-1LL, 8LL, 1000LL, (1LL << 32) + 9})
        main->Onon(n);
    // With eight lamps the valid numbers are 0 to 7. The last argument, 2^32 + 9, is cut to 9 and
    // so is refused like 8 and 1000.
    EXPECT_EQ(States(main), std::vector<int>(8, -1));
    EXPECT_EQ(Runs(), 0);
    // 2^32 + 2 is cut to 2, a valid number, so lamp 2 goes from -1 to 0.
    main->Onoff((1LL << 32) + 2);
    EXPECT_EQ(main->GetLampState(2), 0);
}

TEST_F(LampHandlerTest, SetLevelLightsTheFirstLampsAndRunsTheChangeProgramAtMostOnce) {
    struct Case {
        long long level;
        std::vector<int> states;
        int runs;
    };
    // The order matters, as each case starts from the states the one before left. -5 acts as level
    // 0 and still counts as a change, because the lamps go from released to off. 1000 lights all
    // eight. The second 3 finds nothing to change and runs nothing.
    const std::vector<Case> cases = {
        {-5, std::vector<int>(8, 0), 1},
        {1000, std::vector<int>(8, 1), 1},
        {3, {1, 1, 1, 0, 0, 0, 0, 0}, 1},
        {3, {1, 1, 1, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        main->OnsetLevel(c.level);
        EXPECT_EQ(States(main), c.states) << c.level;
        EXPECT_EQ(Runs(), c.runs) << c.level;
    }
    EXPECT_EQ(Rows(), std::vector<int>({1, 1, 1, 0, 0, 0, 0, 0}));

    main->OnonlyOn(6);
    EXPECT_EQ(States(main), std::vector<int>({0, 0, 0, 0, 0, 0, 1, 0}));
    // Three lamps were on, yet turning them off costs one run. Switching lamp 6 on adds the
    // second.
    EXPECT_EQ(Runs(), 2) << "allOff, then on";
    main->OnallOn();
    EXPECT_EQ(States(main), std::vector<int>(8, 1));
    EXPECT_EQ(Runs(), 1);
    main->OnallBlink();
    EXPECT_EQ(States(main), std::vector<int>(8, 2));
    // Unlike allOn, which changed seven lamps with a single run, allBlink handles the lamps one by
    // one, and here all eight change.
    EXPECT_EQ(Runs(), 8) << "once per changed lamp";
}

TEST_F(LampHandlerTest, ChangeProgramObjectOnlyForHandlersThatNameOne) {
    GLLightController* change = main->GetChangeController();
    EXPECT_EQ(std::string(change->id.GetText(), size_t(change->id.GetLength())), "lamps_main -- change");
    // The change controller is an engine object of its own, found by an id made of the handler's
    // id and " -- change".
    EXPECT_EQ(engine->FindObjectByShortID(GLStr::Ref("lamps_main -- change")), change);
    EXPECT_EQ(change->Getpriority(), 13);
    ASSERT_NE(change->GetController(), nullptr);
    EXPECT_EQ(change->GetController()->priority, 13);
    EXPECT_EQ(change->GetLampArray().count, 8) << "the engine's second initialisation adds nothing";
    // Counts over the whole engine, so a second change controller made for another handler of the
    // demo logic would show up here as well.
    int changes = 0;
    for (int i = 0; i < engine->GetObjectCount(); ++i) {
        const GLStr& id = engine->GetObject(unsigned(i))->id;
        const std::string text(id.GetText(), size_t(id.GetLength()));
        changes += text.find(" -- change") != std::string::npos;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Handler("lamps_plain")->GetChangeController(), nullptr);
    EXPECT_TRUE(GLTarget::IsInstanceOf(Handler("lamps_plain")->desc, Qo::PureString("LampHandler")));

    // An id too long for the change controller's name: none, logged.
    const std::string longId(2045, 'h');
    auto* lengthy = engine->Make<LampHandler>(longId);
    // The program must be set before CheckPreInitialized. A handler that names no program gets no
    // change controller anyway, and the test would then prove nothing about the length.
    lengthy->SetChangeFx(counter);
    qotest::LogLines lines(log_table);
    lengthy->CheckPreInitialized();
    EXPECT_EQ(lengthy->GetChangeController(), nullptr);
    // The capture starts just before CheckPreInitialized, so the single line comes from that call.
    EXPECT_EQ(lines.lines.size(), 1u);
}

TEST_F(LampHandlerTest, AutoOffAboveEightLetsAFinishedProgramGoWhileTheStateStaysOn) {
    // A lit layer below both handlers shows where a lamp falls back to.
    GLLight* shoot = Light("light_shoot");
    GLLight* pair = Light("light_pair");
    // Priority 5 lies above the base layer at 1 and below both handlers at 10 and 8. A lamp that
    // its handler lets go therefore shows this steady light instead of darkness.
    Own(shoot, 5)->setFlashing(0, 0, 0, 0, true, 0, true);
    Own(pair, 5)->setFlashing(0, 0, 0, 0, true, 0, true);
    LampHandler* autoOff = Handler("lamps_auto"); // priority 10, one toggle
    LampHandler* hold = Handler("lamps_hold");    // priority 8
    autoOff->Onon(0);
    hold->Onon(0);
    // 40 frames of 1/32 second are 1.25 seconds, enough for the programs to finish and the lamps
    // to settle.
    Frames(40);
    EXPECT_NEAR(Shown(shoot), 1.4f, 1e-5f) << "fell back";
    EXPECT_EQ(Shown(pair), 0.0f) << "holds its last state, dark";
    EXPECT_EQ(autoOff->GetLampState(0), 1);
    // The state is still 1 while the controller no longer claims the lamp. Code that needs to know
    // what is lit cannot rely on GetLampState alone.
    EXPECT_FALSE(autoOff->GetLampController(0)->isActive(0));
    autoOff->Onon(0);
    EXPECT_FALSE(autoOff->GetLampController(0)->isActive(0)) << "the same state changes nothing";
}

TEST_F(LampHandlerTest, PushAndPopRestoreExactlyAndReleaseAllForgetsTheRememberedStates) {
    main->Onon(0);
    main->Onoff(1);
    // Remembers 1 for lamp 0, 0 for lamp 1 and -1 for the other six. The pop must bring back all
    // three kinds, and released must not turn into off.
    main->Onpush1();
    main->OnallBlink();
    Mark(main->GetLampController(0));
    main->Onpop1();
    EXPECT_EQ(States(main), std::vector<int>({1, 0, -1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(Marked(main->GetLampController(0)));
    Mark(main->GetLampController(0));
    main->Onpop1();
    // The states already match at this second pop, where an ordinary command would have left the
    // program running.
    EXPECT_FALSE(Marked(main->GetLampController(0))) << "restored with force: the program starts again";
    EXPECT_EQ(Rows(), std::vector<int>({1, 0, 0, 0, 0, 0, 0, 0}));

    main->OnallOn();
    main->OnreleaseAllController();
    EXPECT_EQ(States(main), std::vector<int>(8, -1));
    // The release also reset the remembered states to -1, so this pop cannot bring back the 1 and
    // 0 pushed above.
    main->Onpop1();
    EXPECT_EQ(States(main), std::vector<int>(8, -1));

    LampHandler* fresh = Handler("lamps_plain");
    fresh->OnallOn();
    fresh->Onpop1();
    EXPECT_EQ(States(fresh), std::vector<int>(8, -1)) << "pop before any push releases all";
}

TEST_F(LampHandlerTest, AlteredStacksGrowWithReleasedEntries) {
    main->SetStack(Qo::DynamicArray<int>());
    main->OnallOn();
    main->Onpop1();
    EXPECT_EQ(States(main), std::vector<int>(8, 1)) << "an empty stack restores nothing";
    Qo::DynamicArray<int> one;
    // One entry is enough for the pop to act on the whole list: lamp 0 takes the stored 0, and the
    // seven added entries are -1 and release their lamps.
    one.add(0);
    main->SetStack(one);
    main->Onpop1();
    EXPECT_EQ(States(main), std::vector<int>({0, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(main->GetStack().count, 8);

    // A paused owner writes into a short stack.
    auto* mode = Find<GLResourceOwner>("mode_lamps");
    LampHandler* owned = Handler("lamps_mode");
    mode->Onactivate();
    mode->Pause(true);
    // Emptied after the pause, because pausing writes a snapshot into the stack and would fill it
    // again.
    owned->SetStack(Qo::DynamicArray<int>());
    // While the owner is paused the command goes into the stack. Entry 5 needs a stack of eight,
    // and the new entries around it are -1.
    owned->Onon(5);
    ASSERT_EQ(owned->GetStack().count, 8);
    EXPECT_EQ(owned->GetStack()[5], 1);
    EXPECT_EQ(owned->GetStack()[0], -1);
}

TEST_F(LampHandlerTest, AGameModesPauseReleasesTheLampsAndItsContinueBringsThemBack) {
    auto* mode = Find<GLResourceOwner>("mode_lamps");
    LampHandler* owned = Handler("lamps_mode");
    mode->Onactivate();
    owned->Onon(1);
    EXPECT_EQ(Rows(), std::vector<int>({0, 1, 0, 0, 0, 0, 0, 0}));
    mode->Pause(true);
    EXPECT_EQ(States(owned), std::vector<int>(8, -1));
    EXPECT_EQ(owned->GetStack()[1], 1) << "snapshot before the release";
    // During the pause the command lights nothing and only changes the remembered state, so
    // Continue brings back lamp 2 together with lamp 1.
    owned->Onon(2);
    EXPECT_EQ(Rows(), std::vector<int>(8, 0));
    mode->Continue();
    EXPECT_EQ(Rows(), std::vector<int>({0, 1, 1, 0, 0, 0, 0, 0}));

    // processing follows the owner
    mode->Pause(true);
    owned->OnenableProcess();
    EXPECT_FALSE(owned->GetprocessEnabled());
    main->OnenableProcess();
    EXPECT_TRUE(main->GetprocessEnabled()) << "no owner counts as running";
}

TEST_F(LampHandlerTest, IgnoringCommandsWhileTheOwnerDoesNotRunIgnoresEveryOne) {
    LampHandler* ignoring = Handler("lamps_ignore"); // its mode never started
    // SetState does not pass through the guard that the commands use, which gives the test a state
    // other than -1 to protect.
    ASSERT_TRUE(ignoring->SetState(0, 1, true));
    const std::vector<int> before = States(ignoring);
    ignoring->Onon(1);
    ignoring->Onoff(0);
    ignoring->Onblink(2);
    ignoring->Onrelease(0);
    ignoring->OnsetLevel(5);
    ignoring->OnallOn();
    ignoring->OnallOff();
    ignoring->OnallBlink();
    ignoring->OnonlyOn(3);
    ignoring->Onpush1();
    ignoring->Onpop1();
    ignoring->OnreleaseAllController();
    EXPECT_EQ(States(ignoring), before);
    // Lamp 0 has state 1, so a push that was carried out would have stored 1 here.
    EXPECT_EQ(ignoring->GetStack()[0], -1) << "push1 was ignored";

    main->SetignoreWhenOwnerPaused(true);
    main->Onon(4);
    EXPECT_EQ(main->GetLampState(4), 1) << "a handler without owner counts its owner as running";
}

class LampHandlerVersion2Test : public LampHandlerTest {
protected:
    // The version is set in the constructor because SetUp, which runs later, passes it to the
    // engine it builds.
    LampHandlerVersion2Test() { logicVersion = 2; }
};

TEST_F(LampHandlerVersion2Test, ReleaseAllSkipsTheGuardAndKeepsTheRememberedStates) {
    main->OnallOn();
    main->Onpush1();
    main->OnreleaseAllController();
    EXPECT_EQ(States(main), std::vector<int>(8, -1));
    // With the default version 20 the same steps end in eight released lamps. Here the release
    // left the pushed states alone.
    main->Onpop1();
    EXPECT_EQ(States(main), std::vector<int>(8, 1));

    LampHandler* ignoring = Handler("lamps_ignore");
    ignoring->SetState(0, 1, true);
    ignoring->OnreleaseAllController();
    EXPECT_EQ(ignoring->GetLampState(0), -1);
}

TEST_F(LampHandlerTest, TheSavedStatesComeBackAfterALoadWithOrWithoutAnOwner) {
    auto* mode = Find<GLResourceOwner>("mode_lamps");
    LampHandler* owned = Handler("lamps_mode");
    mode->Onactivate();
    main->OnsetLevel(2);
    main->Onblink(7);
    // The push stores {1, 1, 0, 0, 0, 0, 0, 2}, which is why entry 7 of the stack must be 2 after
    // the load.
    main->Onpush1();
    main->OnenableProcess();
    owned->Onblink(4);
    const std::vector<int> mainStates = States(main);
    const std::vector<int> ownedStates = States(owned);
    const SavedTable saved = SaveTable();

    // Each value to be restored is changed first, so that a load which did nothing would fail the
    // checks.
    main->OnreleaseAllController();
    main->OndisableProcess();
    owned->OnallOn();
    LoadTable(saved);
    EXPECT_EQ(States(main), mainStates);
    EXPECT_EQ(States(owned), ownedStates);
    EXPECT_EQ(main->GetStack().count, 8);
    EXPECT_EQ(main->GetStack()[7], 2);
    EXPECT_TRUE(main->GetprocessEnabled());
    EXPECT_EQ(main->postPostLoadOrder, 42);

    // With an owner in PostLoad, without one in PostPostLoad.
    main->OnallOff();
    // PostLoad returns true and leaves lamp 0 at 0, so the work is still to come in PostPostLoad.
    // With an owner it returns false and has already restored the states.
    EXPECT_TRUE(main->PostLoad());
    EXPECT_EQ(main->GetLampState(0), 0);
    main->PostPostLoad();
    EXPECT_EQ(main->GetLampState(0), 1);
    owned->OnallOff();
    EXPECT_FALSE(owned->PostLoad());
    EXPECT_EQ(owned->GetLampState(4), 2);
}

TEST_F(LampHandlerTest, AlteredStoredStatesRefuseUnknownStatesAndLampsPastTheList) {
    // Eleven entries for eight lamps. 7 and -3 are no known states, so lamps 1 and 2 stay
    // released, and the last three entries have no lamp to go to.
    Qo::DynamicArray<int> stored;
    for (int s : {1, 7, -3, 2, 0, 1, 1, 1, 1, 2, 5})
        stored.add(s);
    main->SetStoredStates(stored);
    main->PostPostLoad();
    EXPECT_EQ(States(main), std::vector<int>({1, -1, -1, 2, 0, 1, 1, 1}));
}

} // namespace
} // namespace lamptest
