/*
 * Checks how a table comes up and goes down: the order of steps in Initialize, which services it
 * finds or makes itself, how its id string is put together, and how permanent storage passes
 * between table and profile. Two small service classes are registered here so that the logic can
 * contain them or the table can make them. The storage tests work through the profile node for
 * contextId, which outlives a table and so carries saved values from one to the next.
 */
#include "mok/HostFixture.h"

#include "Physics/Scene.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

namespace moktest {

// Service classes under names the product never uses; Initialize is pointed at them.
class HostTestBarrier : public GLTarget, public StickBarrierService {
    GL_DECLARE_TARGET(HostTestBarrier)
public:
    void Process() override {}
    void RestartTimer() override { ++restarts; }
    void Reset() override { ++resets; }
    // Counters, not log entries, because the table may make this object itself and the test
    // reaches it only after Initialize has run.
    int restarts = 0;
    int resets = 0;
};

class HostTestGuide : public GLTarget, public HowToPlayService {
    GL_DECLARE_TARGET(HostTestGuide)
public:
    void Start() override { ++starts; }
    void Page(int) override {}
    void Finish() override {}
    int starts = 0;
};

GL_IMPLEMENT_TARGET(HostTestBarrier)
GL_IMPLEMENT_TARGET(HostTestGuide)

void HostTestBarrier::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The name given here is the key by which snippets, GetSingleton and TestSetServiceClass find
    // the class, so it must match the strings in the tests.
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HostTestBarrier", &HostTestBarrier::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

void HostTestGuide::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "HostTestGuide", &HostTestGuide::Create, false);
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar hostInitTestTypes[] = {GL_TYPE_REGISTRAR(HostTestBarrier),
                                                    GL_TYPE_REGISTRAR(HostTestGuide)};
GL_REGISTER_TYPES(hostInitTestTypes);

namespace {

using Lines = std::vector<std::string>;

std::string Str(const GLStr& s) {
    // std::string must not be built from a null pointer, so a null text becomes "", which with
    // length 0 gives an empty string. Passing the length keeps embedded zero characters.
    return std::string(s.GetText() ? s.GetText() : "", size_t(s.GetLength()));
}

int Count(GLEngine& engine, const char* className) {
    GLMultiMapIterator<int, GLTarget*> it = engine.GetIterator(GLStr::Ref(className));
    int n = 0;
    // GetNext both fetches the object and ends the loop by returning false, so an unknown or
    // unused class name has to give 0.
    for (GLTarget* object = nullptr; it.GetNext(object);)
        ++n;
    return n;
}

class InitializeTest : public HostTest {};

TEST_F(InitializeTest, RunsItsStepsInOrderInOneCall) {
    gltest::Snippet s({"HarnessPhases", "TablePyhicsDescriptor"}, "T1");
    s.Object("phases", "HarnessPhases");
    s.Object("physics", "TablePyhicsDescriptor")
        .Property("physics", "PhysicsSlice", "0.002")
        .Property("physics", "NSnappingIterations", "5")
        .Property("physics", "NBluntIterations", "6")
        .Property("physics", "NSeparationIterations", "7")
        .Property("physics", "BallCollisionNudgeLimit", "0.5");
    WriteLogic("game/GL/1", s);
    PorszivoDouble a, b, c;
    // The porszivos run by ascending priority, and equal priorities keep their list order: b and c
    // (1) come before a (2), although a is first in the list.
    a.name = "a", a.priority = 2;
    b.name = "b", b.priority = 1;
    c.name = "c", c.priority = 1;
    doubles.porszivos = {&a, &b, &c};
    // Set before Build, because GLTable takes the tweaks in its constructor. The log below expects
    // opMenu.SetForceFactory.
    tweaks.forceFactorySettings = true;
    Build();
    // One log: the doubles write where the phase recorder writes.
    Calls& log = gltest::HarnessPhases::Log();
    for (Recorder* r : std::initializer_list<Recorder*>{
             &doubles.ballManager, &doubles.stickBarrier, &doubles.opMenu, &doubles.settings,
             &doubles.controller, &doubles.lights, &doubles.arcadeFX, &a, &b, &c})
        r->calls = &log;
    log.clear();
    table->Initialize();
    // The last six entries, from lights.ResetAll on, are the sequence Reset logs by itself, so
    // Initialize ends with a full reset. The porszivos come after the init phases and before the
    // controller.
    EXPECT_EQ(log,
              (Lines{"pre phases", "geometry phases", "init phases", "porszivo.Init b", "porszivo.Init c",
                     "porszivo.Init a", "lights.InitAllCtrl1", "controller.Initialize", "post phases",
                     "opMenu.SetForceFactory", "arcadeFX.SetArcadeFXs", "lights.ResetAll",
                     "stickBarrier.RestartTimer", "reset phases", "controller.Reset",
                     "settings.ApplyAllSettings", "ballManager.InitialReset"}));
    // Order, spelling and the repeated "adjustment value" are all compared, so a change to a
    // registered string must be made here as well.
    EXPECT_EQ(
        host.registeredStrings,
        (Lines{"day", "Million", "Million_s", "fps", "snd", "wire", "LAST RESET", "pLayer", "ALL-TIME",
               "Preforming factory", "adjustment value", "Saving new", "adjustment value", "(FAC.SETTING)"}));
    ASSERT_NE(table->physicsDescriptor, nullptr);
    PlayTable* t = table->GetPlayTable();
    EXPECT_FLOAT_EQ(t->physicsSlice, 0.002f);
    EXPECT_EQ(t->physicsScene.nSnappingIterations, 5);
    EXPECT_EQ(t->physicsScene.nBluntIterations, 6);
    EXPECT_EQ(t->physicsScene.nSeparationIterations, 7);
    EXPECT_FLOAT_EQ(table->GetBallCollisionNudgeLimit(), 0.5f);
    // Initialize does not start the game; the first PreProcess does.
    EXPECT_FALSE(table->IsStarted());
}

TEST_F(InitializeTest, MissingServicesAreLoggedOnceByNameAndStayInert) {
    // A camera manager class that does not exist: nothing is made.
    GLTable::TestSetServiceClass("CameraManager", "HostTestNoCameraManager");
    WriteLogic("game/GL/1", HostSnippet());
    qotest::LogLines lines(log_table);
    // Built without the doubles argument, so the table has to find or make its services itself
    // instead of being handed them.
    table = std::make_unique<GLTable>(&info, 0, tweaks, 20, 2, 1);
    table->Initialize();
    // The second call shows that the missing service is not logged again; the count below must
    // stay 1.
    table->Initialize();
    for (const char* name : {"CameraManager"}) {
        int count = 0;
        for (const std::string& line : lines.lines)
            count += line.find(std::string("no ") + name + ";") != std::string::npos;
        EXPECT_EQ(count, 1) << name;
    }
    EXPECT_EQ(table->GetServices().cameraManager, nullptr);
    for (const std::string& line : lines.lines) {
        EXPECT_EQ(line.find("HowToPlayInterface"), std::string::npos) << line;
        // The table makes its own controller and lamp registry.
        EXPECT_EQ(line.find("GLController"), std::string::npos) << line;
        EXPECT_EQ(line.find("AllLightController"), std::string::npos) << "the table's own: " << line;
    }
    EXPECT_NE(table->GetController(), nullptr);
    EXPECT_NE(table->GetServices().operatorMenu, nullptr);
    EXPECT_NE(table->GetServices().settingsHandler, nullptr);
    for (const std::string& line : lines.lines) {
        EXPECT_EQ(line.find("no OperatorMenu;"), std::string::npos) << line;
        EXPECT_EQ(line.find("no SettingsHandler;"), std::string::npos) << line;
    }
    EXPECT_EQ(table->GetServices().lights, table->GetAllLightController());
    // A registered service class the logic lacks is made by the table, once.
    EXPECT_NE(table->GetServices().scoreBoard, nullptr);
    EXPECT_NE(table->GetServices().ballManager, nullptr);
    EXPECT_NE(table->GetServices().stickBarrier, nullptr);
    EXPECT_NE(table->GetServices().nudgeManager, nullptr);
    // With false, GetSingleton looks an object up without making it. Both lookups must give the
    // same object, so the made service is registered by id as well as by class.
    EXPECT_EQ(table->FindObjectByShortID(GLStr::Ref("ScoreBoard")),
              table->GetSingleton(GLStr::Ref("ScoreBoard"), false));
    for (const std::string& line : lines.lines)
        for (const char* made : {"no ScoreBoard;", "no BallManager;", "no StickBarrier;", "no NudgeManager;"})
            EXPECT_EQ(line.find(made), std::string::npos) << line;
    // Every step still runs without them.
    table->PreProcess(0.01f);
    // Without a camera manager the frame is not held.
    EXPECT_FALSE(table->GetPlayTable()->freeze);
    table->PostProcess(0.01f, true);
    // These calls have no result to check; they have to return normally on a table that lacks some
    // services.
    table->OpenOperatorMenu();
    table->HowToPlayStart();
    table->Nudge(0.1f, 0);
    EXPECT_EQ(table->GetFrameCount(), 1);
    EXPECT_EQ(table->GetScore(), 0);
}

TEST_F(InitializeTest, AServiceTheLogicLacksIsMadeOnceItsClassExistsButTheGuideNever) {
    GLTable::TestSetServiceClass("StickBarrier", "HostTestBarrier");
    GLTable::TestSetServiceClass("HowToPlayInterface", "HostTestGuide");
    WriteLogic("game/GL/1", HostSnippet());
    qotest::LogLines lines(log_table);
    table = std::make_unique<GLTable>(&info, 0, tweaks, 20, 2, 1);
    table->Initialize();
    EXPECT_EQ(Count(*table, "HostTestBarrier"), 1);
    auto* made = dynamic_cast<HostTestBarrier*>(table->GetSingleton(GLStr::Ref("HostTestBarrier"), false));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Str(made->id), "HostTestBarrier");
    EXPECT_EQ(table->FindObjectByShortID(GLStr::Ref("HostTestBarrier")), made);
    // The class has two bases, so the service pointer need not hold the same address as the
    // object; the cast picks the service part for the comparison.
    EXPECT_EQ(table->GetServices().stickBarrier, static_cast<StickBarrierService*>(made));
    // Made before the phases: it is initialised and in the reset list like the logic's own.
    EXPECT_EQ(made->resets, 1);
    EXPECT_EQ(made->restarts, 1);
    // The guide's class is registered just like the barrier's, yet the table leaves the service
    // null. It uses a guide only if the logic contains one.
    EXPECT_EQ(table->GetSingleton(GLStr::Ref("HostTestGuide"), false), nullptr);
    EXPECT_EQ(table->GetServices().howToPlay, nullptr);
    for (const std::string& line : lines.lines)
        EXPECT_EQ(line.find("no StickBarrier"), std::string::npos) << line;

    // A logic that has both keeps its own objects.
    gltest::Snippet s({"HostTestBarrier", "HostTestGuide"}, "T1");
    s.Object("barrier", "HostTestBarrier").Object("guide", "HostTestGuide");
    WriteLogic("game/GL/1", s);
    // The new table is constructed before the assignment destroys the old one, so for a moment
    // both exist.
    table = std::make_unique<GLTable>(&info, 0, tweaks, 20, 2, 1);
    table->Initialize();
    EXPECT_EQ(Count(*table, "HostTestBarrier"), 1);
    EXPECT_EQ(table->GetServices().stickBarrier,
              static_cast<StickBarrierService*>(gltest::Find<HostTestBarrier>(*table, "barrier")));
    auto* guide = gltest::Find<HostTestGuide>(*table, "guide");
    EXPECT_EQ(table->GetServices().howToPlay, static_cast<HowToPlayService*>(guide));
    table->HowToPlayStart();
    EXPECT_EQ(guide->starts, 1);
}

TEST_F(InitializeTest, IdNamesTheLogicThePlatformClassAndGodMode) {
    WriteLogic("game/GL/1", HostSnippet("T1"));
    Build();
    EXPECT_EQ(table->GetPlatform(), Qo::Constants::linuxPlatform);
    // The id is the logic's name, the platform class and a suffix, with _GOD added in god mode. It
    // follows later changes to platform, mode and version without a rebuild.
    EXPECT_EQ(Str(table->GetID()), "T1_IPAD_QP");
    table->SetGodMode(true);
    EXPECT_EQ(Str(table->GetID()), "T1_IPAD_QP_GOD");
    EXPECT_TRUE(table->CheckUserFlag(GLStr::Ref("GodMode")));
    EXPECT_FALSE(table->CheckUserFlag(GLStr::Ref("HotseatSaveMode")));
    table->SetHotseatSaveMode(true);
    EXPECT_TRUE(table->CheckUserFlag(GLStr::Ref("HotseatSaveMode")));
    EXPECT_FALSE(table->CheckUserFlag(GLStr::Ref("Other")));
    table->TestSetPlatform(Qo::Constants::phonePlatform);
    table->SetGodMode(false);
    EXPECT_EQ(Str(table->GetID()), "T1_IPHONE_QP");
    // With appVersion 40 the suffix turns from QP to VN. GetVersion still gives 5, so it is not
    // read from this field.
    info.appVersion = 40;
    EXPECT_EQ(Str(table->GetPlatformName()), "iphone_vn");
    table->TestSetPlatform(0);
    EXPECT_EQ(Str(table->GetID()), "T1_IPAD_VN");
    EXPECT_EQ(table->GetVersion(), 5);
    EXPECT_EQ(table->GetSelectedChallengeId(), -1);

    // Ids come from a counter shared by the tables, so the test compares with the current value
    // instead of assuming a fixed one.
    const int first = table->GetTableID();
    GLTable second(&info, 0, tweaks, 20, 2, 1, &doubles);
    EXPECT_EQ(second.GetTableID(), first + 1);
    EXPECT_EQ(GLTable::GetNextID(), first + 2);
}

TEST_F(InitializeTest, ModesGiveMultiplayerFlagAndPlayerCount) {
    WriteLogic("game/GL/1", HostSnippet());
    // Columns are mode, multiplayer flag and player count. Mode 1 sets the flag but has one
    // player; modes 2 to 4 have as many players as their number and flag 0. Mode -1 gives flag -1
    // and no players, and the unknown mode 7 gives 0 for both.
    const int expected[][3] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {-1, -1, 0}, {7, 0, 0}};
    for (const auto& e : expected) {
        Build(e[0]);
        EXPECT_EQ(table->GetMultiplayerFlag(), e[1]) << e[0];
        EXPECT_EQ(table->GetPlayerCount(), e[2]) << e[0];
    }
}

TEST_F(InitializeTest, ShutdownCommitsThenLetsTheTableGoThenDestroysGeometry) {
    BuildInitialised();
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    // Emptied so that the buffer found after Shutdown can only come from its commit.
    node->savedState = PlatformLib::RCOReference<DataBuffer>();
    table->Shutdown();
    EXPECT_TRUE(node->savedState);
    EXPECT_EQ(table->GetPlayTable(), nullptr);
    EXPECT_EQ(table->tableModel, nullptr);
    EXPECT_EQ(gltest::HarnessPhases::Log(), (Lines{"destroy phases"}));
    table->Shutdown(); // once only
    EXPECT_EQ(gltest::HarnessPhases::Log(), (Lines{"destroy phases"}));
}

// ---- permanent storage ---------------------------------------------------------------------------

class PermanentTest : public HostTest {};

TEST_F(PermanentTest, CommitPutsTheStorageInTheProfileNodeAndTheNextTableReadsIt) {
    BuildInitialised();
    PermanentStorageGroup* group = table->GetPermanentStorage()->GetSettings(Qo::PureString("grp"));
    group->Grow(1);
    group->values[0] = BookingValue(42LL);
    // Cleared so that the mark seen after the commit is the commit's own.
    userProfile.dirty = false;
    table->CommitPermanent();
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    ASSERT_TRUE(node->savedState);
    EXPECT_EQ(node->savedState->GetCapacity(), GLConstants::storageBufferSize);
    EXPECT_TRUE(node->savedState->IsFilled());
    EXPECT_TRUE(userProfile.dirty);
    table.reset();

    Build();
    PermanentStorageGroup* again = table->GetPermanentStorage()->GetSettings(Qo::PureString("grp"));
    // The slot has to exist before it can be read, both in the callback during Initialize and
    // afterwards.
    again->Grow(1);
    // -1 would mean that the callback never ran, which 0, the value of a slot not yet loaded,
    // could not show.
    long long atControllerInit = -1;
    doubles.controller.onInitialize = [&] { atControllerInit = again->values[0].integer; };
    table->Initialize();
    EXPECT_EQ(atControllerInit, 0); // read after the controller, before the reset
    EXPECT_EQ(again->values[0].integer, 42);
}

TEST_F(PermanentTest, AStorageThatDoesNotFitKeepsTheProfilesOldBuffer) {
    BuildInitialised();
    table->CommitPermanent();
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    DataBuffer* old = node->savedState.Get();
    ASSERT_NE(old, nullptr);
    PermanentStorageGroup* group = table->GetPermanentStorage()->GetSettings(Qo::PureString("big"));
    // 200 values of 255 two-byte characters make 102,000 bytes of text, more than the storage
    // buffer takes.
    group->Grow(200);
    const std::u16string text(255, u'x');
    for (int i = 0; i < 200; ++i)
        group->values[i] =
            BookingValue(GLUcs2::Ref(reinterpret_cast<const unsigned short*>(text.data()), 255));
    qotest::LogLines lines(log_table);
    table->CommitPermanent();
    // A commit that fails leaves the node's buffer alone, so the last good save is kept, and it
    // logs a single line.
    EXPECT_EQ(node->savedState.Get(), old);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("do not fit"), std::string::npos);
}

TEST_F(PermanentTest, LocalHighScoresComeFromTheProfileNodeInStoredOrder) {
    sTableNodeBase* node = userProfile.tableNodeAlt(contextId);
    node->highScoreCount = 0;
    // The names have no terminating zero, so their lengths are passed along.
    const unsigned short abc[] = {'A', 'B', 'C'}, xy[] = {'X', 'Y'};
    node->AppendLocalHighScore(abc, 3, 500);
    node->AppendLocalHighScore(xy, 2, 900);
    BuildInitialised();
    const auto& scores = table->GetLocalHighScores();
    ASSERT_EQ(scores.count, 2);
    // 500 stays ahead of 900: the table keeps the order of appending and does not sort by score.
    EXPECT_EQ(scores[0].score, 500);
    EXPECT_EQ(scores[0].name.GetLength(), 3);
    EXPECT_EQ(scores[1].score, 900);
    EXPECT_FALSE(scores[1].flag);
}

} // namespace
} // namespace moktest
