// The "facades" fragment on the demo table: the ball-manager interface's queries and calls,
// the ranking, the pendulums and spline attachments on the real scene, the capture
// interface, the debug ball placer behind the debug gate, the last-launched ball shared by a
// table's objects, and the inert test ball shooter.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/DescribeTarget.h"
#include "mok/GLTableSteps.h"
#include "mok/HostDoubles.h"

#include "App/ShellSeams.h"
#include "Physics/Ball.h"
#include "Physics/Scene.h"
#include "PlatformLib/Process.h"
#include "Qo/Space.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/BallAttachments.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BallManagerInterface.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/DebugElements.h"
#include "ZIvozo/MOK/Flipper.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

namespace moktest {
namespace {

// The real ball manager (unless a test keeps the double, which is no BallManager) and score
// board; the recording controller.
struct FacadesDoubles : Doubles {
    // Read while the table is being built, so a test that wants the double kept must clear this
    // before it calls Start; changing it afterwards has no effect on the running table.
    bool realBallManager = true;
    // The base call comes first because it fills the services with doubles; the pointers set to
    // null afterwards are the ones the table has to provide for itself. Reversing the order would
    // put the doubles back.
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        if (realBallManager)
            s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
        s.stickBarrier = nullptr;
    }
};

using qotest::DemoGui;

// Copies by the stored length instead of relying on a terminating zero.
std::string Text(const GLStr& s) {
    return std::string(s.GetText(), size_t(s.GetLength()));
}

float Distance(const Qo::Point3_float& a, const Qo::Point3_float& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

using Lines = std::vector<std::string>;

// Each test calls Start itself, since the fragments and the mode differ between tests. Start
// builds a running table and fills the raw pointers below; tests then fire slots by name with Call
// or Ask and compare the probe lines. Anything static that a test may change (seams, service
// classes, the debug switch, the probe log) is put back in TearDown, so tests do not depend on
// their order.
class FacadesDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        // The null output lets the sound manager run without an audio device. The search path
        // added next has to be removed by the same string in TearDown.
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        sfxManager.addSearchPath("demo.qop|");
        ClearLog();
    }
    void TearDown() override {
        // The table and its host go first, while the seams, the sound manager and the process
        // manager they may still use are in place.
        Stop();
        // The class overrides are static and would otherwise apply to the tables of later tests,
        // also when a test ended early on a failed ASSERT.
        GLTable::TestClearServiceClasses();
        GLTable::TestSetDebugPowersSwitch(true); // the test builds' default
        sfxManager.removeSearchPath("demo.qop|");
        sfxManager.shutdown();
        Qo::Xbox360_::XAudio::shutdown();
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        ClearLog();
        qotest::ModelFixture::TearDown();
    }
    // The table of the fragments in a multiplayer mode (0 single, 1 online, -1 split screen,
    // 2 to 4 hot seat); `edit` changes the composed logic before it is written.
    void Start(int mode = 0,
               std::vector<std::string> fragments = {"physics", "scoring", "balls", "launch", "facades"},
               std::function<void(qotest::DemoLogic&)> edit = nullptr) {
        // Without an edit the logic comes straight from the fragment list. With one, the fragments
        // are composed into an object that the callback may change, and the resulting script then
        // replaces skeleton_00.py in the demo package.
        qotest::DemoTable demo;
        if (edit) {
            qotest::DemoLogic logic = qotest::composeDemoLogic(fragments);
            edit(logic);
            demo.logic = qotest::demoLogic(fragments, false, false);
            demo.set(qotest::demo::demoPackage, std::string(qotest::demo::logicFolder) + "skeleton_00.py",
                     logic.script());
        } else {
            demo.logic = qotest::DemoTable::logicOf(fragments);
        }
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        // Must come before start(): the steps installed here create the GLTable during start() and
        // store it in `table`, with `doubles` serving its host services and `mode` choosing the
        // kind of game.
        moktest::InstallGLTableSteps(*runner, table, &doubles, mode);
        ASSERT_TRUE(runner->start()) << runner->error();
        ASSERT_TRUE(table);
        // The host receives the play table only here because the table does not exist until
        // start() has run.
        runner->table = table->GetPlayTable();
        // Null when the fragments or a service-class override leave the table without a ball
        // manager, hence the check before SetRun.
        manager = gltest::Find<BallManager>(*table, "balls");
        // A game runs: a stopped one would start on the next frame and reset the table.
        if (manager)
            manager->SetRun(true);
        for (int i = 0; i < 3; ++i) {
            ball[i] = gltest::Find<GLBall>(*table, "ball_" + std::to_string(i));
            sim[i] = ball[i] ? ball[i]->GetPhysicsBall() : nullptr;
        }
        bmi = gltest::Find<BallManagerInterface>(*table, "bmi");
        // Starting the table may already have rumbled or fired signals. Clearing both recordings
        // here means a test sees only what its own calls cause.
        doubles.controller.left.clear();
        ClearLog();
    }
    // The host is released before the table because it holds a pointer to that table's play table.
    // Afterwards manager, bmi, ball and sim dangle until the next Start fills them again.
    void Stop() {
        runner.reset();
        table.reset();
    }
    // A missing key is reported as a non-fatal failure and null is returned, so the caller carries
    // on; Call stops on such a null target.
    template <class T> T* Get(const char* key) {
        T* object = gltest::Find<T>(*table, key);
        EXPECT_NE(object, nullptr) << key;
        return object;
    }
    // T is deduced from the argument, so the literal has to match the type the descriptor lists
    // for the slot: 0LL for s64, 0.0f for float, true for bool. An unknown slot name is a test
    // failure, not a silent no-op.
    template <class T> static void Call(GLTarget* target, const char* slot, const T& value) {
        ASSERT_TRUE(target);
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    // A void slot reads a 64-bit 0.
    static void Void(GLTarget* target, const char* slot) { Call(target, slot, 0LL); }
    // A line reads object_signal.type=value. For example bmi_PlayerScore.Qo::s64=1234 is the
    // signal PlayerScore of the object bmi carrying 1234; a void signal is logged as void=0.
    static Lines Log() { return gltest::HarnessProbe::LogLines(); }
    static void ClearLog() { gltest::HarnessProbe::Log().clear(); }
    // Calls the slot and answers the probe lines it produced.
    template <class T> Lines Ask(GLTarget* target, const char* slot, const T& value) {
        // Only lines fired inside the call are returned, because no frame runs between clearing
        // and reading. An empty result therefore means the slot sent nothing at once.
        ClearLog();
        Call(target, slot, value);
        return Log();
    }
    Lines Ask(GLTarget* target, const char* slot) { return Ask(target, slot, 0LL); }
    // Sets up a game by hand: `live` goes to the score board and counts as the score of the
    // current player, while the other players' scores come from SetStoredScore. The player index
    // starts at 0.
    void Players(int players, int player, long long live) {
        manager->Players = players;
        manager->Player = player;
        Get<ScoreBoard>("board")->Score = live;
    }
    // One full frame in game order: the table's PreProcess, then the host's frame, then
    // PostProcess, with the same dt for both table steps. Constraints and splines show their
    // effect on a ball only after this.
    void Frame() {
        const float dt = runner->clock.dt;
        table->PreProcess(dt);
        runner->frame();
        table->PostProcess(dt, true);
    }
    // World position of the node the "pendulum" object hangs from. Read it after the frames, so it
    // is compared with a ball position of the same moment.
    Qo::Point3_float Anchor() {
        Qo::Fp::Space* node = table->GetSpaceByName(Qo::PureString(qotest::demo::pendulum_anchor));
        EXPECT_TRUE(node);
        return node ? node->currentWorldMatrix().getTranslation() : Qo::Point3_float();
    }
    // Bit n of the ball mask is set while ball n is free and cleared while it is captured, so this
    // should be the opposite of the ball's Captured flag.
    bool Free(int n) { return (table->GetBallMask() & (1u << n)) != 0; }

    DemoGui gui;
    // Declared before `installed`, which refers to it, and so destroyed after it. Likewise the
    // doubles outlive the table and the host declared below them.
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    FacadesDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    BallManager* manager = nullptr;
    BallManagerInterface* bmi = nullptr;
    // ball[i] is the logic object "ball_i" and sim[i] the physics ball behind it. The table owns
    // both; entries stay null where the fragments define no such ball.
    GLBall* ball[3] = {};
    Physics::Ball* sim[3] = {};
};

// ---- descriptors ------------------------------------------------------------------------------------

TEST_F(FacadesDemoTest, DescriptorsListTheirMembersInOrder) {
    Start();
    // The text is compared exactly, final newline included, with slots listed before signals.
    // Renaming, reordering or retyping a member fails here, and the order matters beyond looks
    // since some signals are fired by position.
    EXPECT_EQ(DescribeTarget("BallManagerInterface"), R"(slot getBallSaverStatus void
slot getBallSaver_Once void
slot getBallSaver_remainingTime void
slot startBallSaver float
slot startBallSaverOnce void
slot startBallSaverOnceAtTime float
slot saveBallOff void
slot extraBallReached void
slot launcANewBall void
slot launcANewBall_manual void
slot getNumberOfPlayers void
slot getBallsLeftOnThePlayfield void
slot getActualPlayer void
slot getPlayerScore Qo::s64
slot getAllPlayersScore void
slot getExtraballAvailable void
slot setBallsNumberOfBallout Qo::s64
slot isLastPlayer void
slot isMultiplayerGame void
slot getRemainingBalls void
slot setDotMatrixVisible bool
slot isHotSeatGame void
signal extraballAvailable bool
signal totalExtraBalls Qo::s64
signal lockedExtraBalls Qo::s64
signal availableExtraBalls Qo::s64
signal NumberOfPlayers Qo::s64
signal ActualPlayer Qo::s64
signal PlayerScore Qo::s64
signal ballsLeft Qo::s64
signal ballsLeftOnThePlayfield Qo::s64
signal ballSaverStatus bool
signal ballSaver_Once bool
signal ballSaver_remainingTime float
signal extraBallAccepted void
signal extraBallDenied void
signal lastPlayer bool
signal MultiplayerGame bool
signal remainingBalls Qo::s64
signal HotSeatGame bool
)");
    // Property lines come before slots and signals and give name, type and default value. Square
    // brackets mark a list, empty by default.
    EXPECT_EQ(DescribeTarget("Ranking"), R"(PlaceCounter int 0 2
Players [s64] {} 2
Scores [s64] {} 2
slot reset void
slot getNext void
signal place Qo::s64
signal player1_score Qo::s64
signal player2_score Qo::s64
signal player3_score Qo::s64
signal player4_score Qo::s64
)");
    // geometry and ballCenter are two ways to give the pendulum its centre, a scene node or
    // another ball. The demo table has one object of each kind.
    EXPECT_EQ(DescribeTarget("PendulumBallConstraint"), R"(Attached int 0 3
geometry GLStr None 2
ballCenter Ball None 2
minLength float 1.000000 2
maxLength float 1.000000 2
slot attach Qo::s64
slot detach Qo::s64
slot reset void
)");
    EXPECT_EQ(DescribeTarget("AttachBallToSpline"), R"(spline GLStr None 2
setCaptured bool False 2
slot attach Qo::s64
slot detach Qo::s64
)");
    EXPECT_EQ(DescribeTarget("BallCaptureInterface"), R"(slot setCaptured Qo::s64
slot unSetCaptured Qo::s64
slot getCaptured Qo::s64
signal ballCaptured bool
)");
    EXPECT_EQ(DescribeTarget("DBG_BallMover"), R"(Pos_X float 0.000000 2
Pos_Y float 0.000000 2
Pos_Z float 0.000000 2
justLaunch bool False 2
Power float 0.000000 2
slot move Qo::s64
slot launch Qo::s64
)");
    // The v38 at the end of the Value line is the save version from which the property is written;
    // a save test further down loads versions 37 and 38 to show the difference.
    EXPECT_EQ(DescribeTarget("DebugLastLaunched"), R"(Value int 0 3 v38
slot get void
slot setLast Qo::s64
signal ball Qo::s64
)");
    EXPECT_EQ(DescribeTarget("TestBallShooter"), R"(originalProcessEnabled bool False 3
processEnabled bool False 2
ENABLED bool False 2
Pos_X float 0.000000 2
Pos_Y float 0.000000 2
Pos_Z float 0.000000 2
Pos_X_RND float 0.000000 2
Pos_Y_RND float 0.000000 2
Pos_Z_RND float 0.000000 2
arm Arm None 2
ball_idx s64 0 2
mindelay s64 30 2
min_frame s64 9 2
max_frame s64 41 2
dec_xbox36_key_sequence_ABXYUDLR GLStr "1" 2
inc_xbox36_key_sequence_ABXYUDLR GLStr "2" 2
test_xbox36_key_sequence_ABXYUDLR GLStr "3" 2
fullTest_xbox36_key_sequence_ABXYUDLR GLStr "4" 2
overideOtherDebugKeys bool False 2
disableRND bool False 2
speedLimit float 0.500000 2
testRepeat s64 3 2
font Font None 2
disablePhysics bool True 2
slot enableProcess void
slot disableProcess void
slot fullTest void
slot test void
slot inc void
slot dec void
signal testComplette void
signal Launch Qo::s64
)");
}

// ---- the ball-manager interface ----------------------------------------------------------------------

TEST_F(FacadesDemoTest, PlayerScoresAnswerInsideTheCall) {
    Start();
    Players(2, 1, 1234);
    manager->SetStoredScore(0, 700);
    // Numbers below 0 or past the last player still get an answer, a score of 0, so a script
    // waiting for the signal is not left hanging.
    EXPECT_EQ(Ask(bmi, "getPlayerScore", -1LL), Lines{"bmi_PlayerScore.Qo::s64=0"});
    EXPECT_EQ(Ask(bmi, "getPlayerScore", 4LL), Lines{"bmi_PlayerScore.Qo::s64=0"});
    EXPECT_EQ(Ask(bmi, "getPlayerScore", 1LL), Lines{"bmi_PlayerScore.Qo::s64=1234"});
    // The low 32 bits name the player.
    EXPECT_EQ(Ask(bmi, "getPlayerScore", (1LL << 32) | 0), Lines{"bmi_PlayerScore.Qo::s64=700"});

    Players(3, 1, 1234);
    manager->SetStoredScore(2, 900);
    // One signal per player in index order: the stored 700 of player 0, the live 1234 of player 1,
    // who is playing, and the stored 900 of player 2.
    EXPECT_EQ(Ask(bmi, "getAllPlayersScore"),
              (Lines{"bmi_PlayerScore.Qo::s64=700", "bmi_PlayerScore.Qo::s64=1234",
                     "bmi_PlayerScore.Qo::s64=900"}));
    EXPECT_EQ(Ask(bmi, "getNumberOfPlayers"), Lines{"bmi_NumberOfPlayers.Qo::s64=3"});
    EXPECT_EQ(Ask(bmi, "getActualPlayer"), Lines{"bmi_ActualPlayer.Qo::s64=1"});
    // Player 1 of three is not the last, whose index is 2. With one player, index 0 is already the
    // last.
    EXPECT_EQ(Ask(bmi, "isLastPlayer"), Lines{"bmi_lastPlayer.bool=false"});
    Players(1, 0, 5);
    EXPECT_EQ(Ask(bmi, "isLastPlayer"), Lines{"bmi_lastPlayer.bool=true"});
    EXPECT_EQ(Ask(bmi, "getBallsLeftOnThePlayfield"),
              Lines{"bmi_ballsLeftOnThePlayfield.Qo::s64=" +
                    std::to_string(manager->GetBallsLeftOnThePlayfield())});
}

// A signal runs its reactions before the slot continues, so a reaction can change the manager
// halfway through. The slot has to take copies of its counters first, or one answer would mix old
// and new values.
TEST_F(FacadesDemoTest, ExtraBallCountersAreReadBeforeTheFirstSignalFires) {
    Start();
    manager->Limit = 1;
    manager->Reached = 0;
    manager->ExtraPerBall = (1LL << 32) + 2;
    // A reaction to the first signal raises the limit: the later signals still carry 1.
    Get<gltest::HarnessProbe>("bmi_extraballAvailable")->reactions["bool"] =
        [this](gltest::HarnessProbe&, const void*) { manager->Limit = 9; };
    // The total of 2 is the low 32 bits of ExtraPerBall, which was set to 2^32 + 2. The available
    // count of 1 is Limit as it was before the reaction raised it to 9.
    EXPECT_EQ(Ask(bmi, "getExtraballAvailable"),
              (Lines{"bmi_extraballAvailable.bool=true", "bmi_totalExtraBalls.Qo::s64=2",
                     "bmi_lockedExtraBalls.Qo::s64=0", "bmi_availableExtraBalls.Qo::s64=1"}));

    // The reaction above left Limit at 9, so it is put back. Accepting an extra ball then moves
    // one unit from Limit to Reached: 1 and 0 become 0 and 1.
    manager->Limit = 1;
    EXPECT_EQ(Ask(bmi, "extraBallReached"), Lines{"bmi_extraBallAccepted.void=0"});
    EXPECT_EQ(manager->Limit, 0);
    EXPECT_EQ(manager->Reached, 1);
    // Past the limit: denied, counters kept.
    EXPECT_EQ(Ask(bmi, "extraBallReached"), Lines{"bmi_extraBallDenied.void=0"});
    EXPECT_EQ(manager->Limit, 0);
    EXPECT_EQ(manager->Reached, 1);
}

TEST_F(FacadesDemoTest, GameKindQueriesFollowTheHostsModeKind) {
    struct Case {
        int mode;
        const char* multiplayer;
        const char* remaining;
        const char* hotSeat;
    } cases[] = {
        {0, "false", "2", "false"}, // single play
        {2, "false", "2", "true"},  // local hot seat of two
        {1, "true", "5", "false"},  // online: the balls per game
        {-1, "true", "5", "false"}, // split screen
    };
    // A new table is built for each mode, since the mode is fixed when the table steps are
    // installed.
    for (const Case& c : cases) {
        Start(c.mode);
        ASSERT_TRUE(manager) << c.mode;
        // Two different numbers, so the answer shows which counter was used: 2 is BallsLeft, 5 is
        // noBalls. Hot seat counts as local play here and reports BallsLeft.
        manager->noBalls = 5;
        manager->BallsLeft = 2;
        EXPECT_EQ(Ask(bmi, "isMultiplayerGame"),
                  Lines{std::string("bmi_MultiplayerGame.bool=") + c.multiplayer})
            << c.mode;
        EXPECT_EQ(Ask(bmi, "getRemainingBalls"),
                  Lines{std::string("bmi_remainingBalls.Qo::s64=") + c.remaining})
            << c.mode;
        EXPECT_EQ(Ask(bmi, "isHotSeatGame"), Lines{std::string("bmi_HotSeatGame.bool=") + c.hotSeat})
            << c.mode;
        // Releases this mode's table before the next Start replaces the host and reassigns the
        // pointers.
        Stop();
    }
}

TEST_F(FacadesDemoTest, BallSaverAndBallOutSlotsReachTheLaunchersSaver) {
    Start();
    BallSaverBase* saver = Get<BallSaverBase>("saver");
    // The interface finds the saver through the launcher, not by its own lookup, so this link is a
    // precondition for all the saver slots below.
    ASSERT_EQ(Get<LauncherBase>("launcher")->ballSaver, saver);
    // Only the low 32 bits are kept: 2^32 + 1 arrives as 1.
    Call(bmi, "setBallsNumberOfBallout", (1LL << 32) + 1);
    EXPECT_EQ(manager->BalloutAt, 1);

    EXPECT_EQ(Ask(bmi, "getBallSaverStatus"), Lines{"bmi_ballSaverStatus.bool=false"});
    // A time of 0 does not mean an empty saver: it selects the default, which is 10 seconds here.
    Call(bmi, "startBallSaver", 0.0f); // its default time
    EXPECT_NEAR(saver->TimerRemaining(), 10.0f, 1e-3f);
    EXPECT_EQ(Ask(bmi, "getBallSaverStatus"), Lines{"bmi_ballSaverStatus.bool=true"});
    const Lines remaining = Ask(bmi, "getBallSaver_remainingTime");
    ASSERT_EQ(remaining.size(), 1u);
    // Compared exactly, which works because no frame runs between the signal and this read, so the
    // timer has not moved.
    EXPECT_EQ(std::stof(remaining[0].substr(remaining[0].find('=') + 1)), saver->TimerRemaining());
    EXPECT_EQ(Ask(bmi, "getBallSaver_Once"), Lines{"bmi_ballSaver_Once.bool=false"});
    Void(bmi, "saveBallOff");
    EXPECT_EQ(Ask(bmi, "getBallSaverStatus"), Lines{"bmi_ballSaverStatus.bool=false"});
    // Unlike startBallSaver, this uses the given 4 seconds and also sets the once flag.
    Call(bmi, "startBallSaverOnceAtTime", 4.0f);
    EXPECT_NEAR(saver->TimerRemaining(), 4.0f, 1e-3f);
    EXPECT_EQ(Ask(bmi, "getBallSaver_Once"), Lines{"bmi_ballSaver_Once.bool=true"});

    Call(bmi, "setDotMatrixVisible", true);
    EXPECT_TRUE(table->GetPlayTable()->dotMatrixVisible);
    Call(bmi, "setDotMatrixVisible", false);
    EXPECT_FALSE(table->GetPlayTable()->dotMatrixVisible);
}

TEST_F(FacadesDemoTest, NewBallCallsFireTheLaunchersSignalsByPosition) {
    Start();
    EXPECT_EQ(Ask(bmi, "launcANewBall"), Lines{"launcher_autoLaunchNeed.void=0"});
    EXPECT_EQ(Ask(bmi, "launcANewBall_manual"), Lines{"launcher_maunualLaunchNeed.void=0"});
    Stop();

    // The table's launcher is a timed one: three signals, the manual call stays silent.
    Start(0, {"physics", "scoring", "balls", "facades"}, [](qotest::DemoLogic& logic) {
        // The object keeps its name and only changes its class, so references to "launcher" from
        // other objects still resolve.
        logic.retype("launcher", "Launcher");
        // Each of the launcher's signals gets its own probe, so the log shows which one was hit
        // and a signal fired by mistake would not go unseen.
        for (const char* signal : {"launch", "ballLaunchedManualy", "startBallCam"}) {
            logic.object(std::string("timed_") + signal, "HarnessProbe");
            logic.connect("launcher", signal, std::string("timed_") + signal, "void");
        }
    });
    // The signal is picked by its position in the launcher's list, not by its name, so on this
    // class the automatic call lands on startBallCam. Reordering a launcher's signals would change
    // what these slots do.
    EXPECT_EQ(Ask(bmi, "launcANewBall"), Lines{"timed_startBallCam.void=0"});
    EXPECT_EQ(Ask(bmi, "launcANewBall_manual"), Lines{});
}

TEST_F(FacadesDemoTest, WithoutBallManagerTheInterfaceLogsOnceAndStaysSilent) {
    // The capture has to begin before Start, because the message is written while the table is
    // being built.
    qotest::LogLines lines(log_table);
    // The host makes no ball manager and serves its double, which is none.
    doubles.realBallManager = false;
    // Maps the class name to one that does not exist, so the table cannot create a ball manager by
    // itself. It is needed only while Start runs and is cleared right after.
    GLTable::TestSetServiceClass("BallManager", "NoBallManagerClass");
    Start(0, {"physics", "facades"});
    GLTable::TestClearServiceClasses();
    ASSERT_TRUE(bmi);
    EXPECT_EQ(std::count_if(
                  lines.lines.begin(), lines.lines.end(),
                  [](const std::string& l) { return l.find("bmi: no BallManager") != std::string::npos; }),
              1);
    // The two slots that take a float are called separately below, because Ask without a value
    // sends a 64-bit integer.
    for (const char* slot :
         {"getBallSaverStatus", "getBallSaver_Once", "getBallSaver_remainingTime", "startBallSaverOnce",
          "saveBallOff", "extraBallReached", "launcANewBall", "launcANewBall_manual", "getNumberOfPlayers",
          "getBallsLeftOnThePlayfield", "getActualPlayer", "getPlayerScore", "getAllPlayersScore",
          "getExtraballAvailable", "setBallsNumberOfBallout", "isLastPlayer", "isMultiplayerGame",
          "getRemainingBalls", "isHotSeatGame"})
        EXPECT_EQ(Ask(bmi, slot), Lines{}) << slot;
    Call(bmi, "startBallSaver", 0.0f);
    Call(bmi, "startBallSaverOnceAtTime", 1.0f);
    // Covers both calls above at once, since Call, unlike Ask, does not clear the log.
    EXPECT_EQ(Log(), Lines{});
}

TEST_F(FacadesDemoTest, WithoutBallSaverTheSaverSlotsDoNothingAndAPlainLauncherStaysSilent) {
    qotest::LogLines lines(log_table);
    // The balls' launcher is a plain LauncherBase: no signals and no saver.
    Start(0, {"physics", "balls", "facades"});
    ASSERT_TRUE(bmi);
    EXPECT_EQ(std::count_if(
                  lines.lines.begin(), lines.lines.end(),
                  [](const std::string& l) { return l.find("bmi: no BallSaverBase") != std::string::npos; }),
              1);
    // These all depend on the saver or on the launcher's signals. With neither present they must
    // return without a signal and without touching a null pointer.
    for (const char* slot : {"getBallSaverStatus", "getBallSaver_Once", "getBallSaver_remainingTime",
                             "startBallSaverOnce", "saveBallOff", "launcANewBall", "launcANewBall_manual"})
        EXPECT_EQ(Ask(bmi, slot), Lines{}) << slot;
    // The ball manager's own queries still answer.
    EXPECT_EQ(Ask(bmi, "getNumberOfPlayers"), Lines{"bmi_NumberOfPlayers.Qo::s64=0"});
}

// ---- ranking ------------------------------------------------------------------------------------------

TEST_F(FacadesDemoTest, RankingHandsOutThePlacesLowestScoreFirst) {
    Start();
    Ranking* rank = Get<Ranking>("rank");
    Players(2, 0, 3000);
    manager->SetStoredScore(1, 5000);
    Void(rank, "reset");
    // The number in the signal name is the place plus one, not the player: place 0 goes out on
    // player1_score. Here both readings agree because player 0 also has the lower score.
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=0", "rank_player1_score.Qo::s64=3000"}));
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=1", "rank_player2_score.Qo::s64=5000"}));
    // With two players the counter runs 0, 1 and back to 0, so a third call starts the list over.
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=0", "rank_player1_score.Qo::s64=3000"}));

    // Equal scores keep the earlier player nearer the place.
    Players(3, 2, 50);
    manager->SetStoredScore(0, 100);
    manager->SetStoredScore(1, 100);
    Void(rank, "reset");
    // Players holds player indexes in ascending order of score. Player 2 comes first with 50; of
    // the two at 100, player 1 is listed before player 0, so the earlier player ends with the
    // highest place number.
    EXPECT_EQ(std::vector<long long>(rank->Players.items, rank->Players.items + rank->Players.count),
              (std::vector<long long>{2, 1, 0}));

    // A negative score compares as unsigned: above every positive one.
    Players(2, 0, -5);
    manager->SetStoredScore(1, 100);
    Void(rank, "reset");
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=0", "rank_player1_score.Qo::s64=100"}));
    // Player 0 holds the -5, yet it goes out on player2_score, because read as unsigned it sorts
    // after 100 and takes place 1. The signal still carries the signed value.
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=1", "rank_player2_score.Qo::s64=-5"}));

    // One player: place 0 with the live score every time.
    Players(1, 0, 42);
    Void(rank, "reset");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=0", "rank_player1_score.Qo::s64=42"}));
}

TEST_F(FacadesDemoTest, RankingBeforeAnyResetReportsTheLoadedArraysAndSkipsMissingEntries) {
    Start();
    Ranking* rank = Get<Ranking>("rank");
    Players(2, 0, 0);
    // Builds a state that reset would not produce from the current scores, so the answers below
    // can only come from the loaded lists.
    rank->Players.removeAll();
    rank->Scores.removeAll();
    rank->Players.add(1);
    rank->Players.add(0);
    rank->Scores.add(10);
    rank->Scores.add(20);
    rank->PlaceCounter = 1;
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Wipes the three values after saving; without this the test would pass even if loading
    // restored nothing.
    rank->Players.removeAll();
    rank->Scores.removeAll();
    rank->PlaceCounter = 0;
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    // Place 1 looks up Players[1], which is player 0, and sends Scores[0] = 10 on player2_score.
    // The counter then wraps, and place 0 finds player 1 and sends Scores[1] = 20 on
    // player1_score.
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=1", "rank_player2_score.Qo::s64=10"}));
    EXPECT_EQ(Ask(rank, "getNext"), (Lines{"rank_place.Qo::s64=0", "rank_player1_score.Qo::s64=20"}));

    // A player number outside the scores, or a place without entry: only the place.
    rank->Players[0] = 7;
    // Players[0] now names player 7 while Scores has two entries, so the score lookup has to be
    // checked against the size of Scores as well as that of Players.
    rank->PlaceCounter = 0;
    EXPECT_EQ(Ask(rank, "getNext"), Lines{"rank_place.Qo::s64=0"});
    rank->Players.removeAll();
    // The counter advances even when a call found no score, so the place is 1 here although the
    // list is empty.
    EXPECT_EQ(Ask(rank, "getNext"), Lines{"rank_place.Qo::s64=1"});
    // Below one player the counter wraps after every call.
    manager->Players = 0;
    EXPECT_EQ(Ask(rank, "getNext"), Lines{"rank_place.Qo::s64=0"});
    EXPECT_EQ(Ask(rank, "getNext"), Lines{"rank_place.Qo::s64=0"});
}

// ---- pendulums, splines, capture ---------------------------------------------------------------------

TEST_F(FacadesDemoTest, APendulumHoldsItsBallAtItsLengthFromTheAnchorNode) {
    Start();
    GLPendulumBallConstraint* pendulum = Get<GLPendulumBallConstraint>("pendulum");
    Call(pendulum, "attach", 2LL);
    // Attaching the same ball twice must add one constraint only; otherwise a single detach would
    // leave one behind.
    Call(pendulum, "attach", 2LL);
    EXPECT_EQ(sim[2]->constraintCount, 1);
    EXPECT_EQ(sim[2]->constraints[0], pendulum->GetConstraint());
    // Attached is a bit mask with one bit per ball: ball 2 gives 1 << 2 = 4.
    EXPECT_EQ(pendulum->Attached, 4);
    EXPECT_TRUE(ball[2]->Captured);
    EXPECT_FALSE(Free(2));

    // Starts the ball off the pendulum's length and moving, so the distance of 1 after the frames
    // is the constraint's work. The spin is expected to be exactly 0 because an attached ball does
    // not roll.
    sim[2]->position = Qo::Point3_float(0.5f, 0.3f, 0.1f);
    sim[2]->velocity = Qo::Vector3_float(0.2f, 0, 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_NEAR(Distance(sim[2]->position, Anchor()), 1.0f, 1e-4f);
    EXPECT_EQ(sim[2]->angularVelocity.dot(sim[2]->angularVelocity), 0.0f);

    Call(pendulum, "detach", 2LL);
    EXPECT_EQ(sim[2]->constraintCount, 0);
    EXPECT_EQ(pendulum->Attached, 0);
    EXPECT_FALSE(ball[2]->Captured);
    EXPECT_TRUE(Free(2));
    // A second detach changes nothing: a capture made meanwhile stays.
    Call(Get<GLTarget>("capture"), "setCaptured", 2LL);
    // Bit 2 of Attached is already clear, so detach must stop before it reaches the Captured flag;
    // clearing the flag regardless would release a ball that another object holds.
    Call(pendulum, "detach", 2LL);
    EXPECT_TRUE(ball[2]->Captured);
}

TEST_F(FacadesDemoTest, ResetReleasesEveryAttachedBall) {
    Start();
    GLPendulumBallConstraint* pendulum = Get<GLPendulumBallConstraint>("pendulum");
    Call(pendulum, "attach", 0LL);
    Call(pendulum, "attach", 2LL);
    // A bit of a ball this table does not have (a save of a bigger table).
    pendulum->Attached |= 8;
    // The mask is now 1 + 4 + 8 = 13. Reset has to walk the bits, skip the one without a ball and
    // still end at 0.
    Void(pendulum, "reset");
    EXPECT_EQ(pendulum->Attached, 0);
    for (int n : {0, 2}) {
        EXPECT_EQ(sim[n]->constraintCount, 0) << n;
        EXPECT_FALSE(ball[n]->Captured) << n;
        EXPECT_TRUE(Free(n)) << n;
    }
}

TEST_F(FacadesDemoTest, ABallOnTwoPendulumsStaysCapturedUntilTheLastLetsGo) {
    Start();
    GLPendulumBallConstraint* node = Get<GLPendulumBallConstraint>("pendulum");
    GLPendulumBallConstraint* onBall = Get<GLPendulumBallConstraint>("pendulum_ball");
    Call(node, "attach", 0LL);
    Call(onBall, "attach", 0LL);
    EXPECT_EQ(sim[0]->constraintCount, 2);
    Call(node, "detach", 0LL);
    // Captured belongs to the ball and not to one pendulum, so a detach may clear it only when no
    // constraint is left on the ball.
    EXPECT_EQ(sim[0]->constraintCount, 1);
    // The remaining constraint has moved down to index 0: the list stays packed after a removal.
    EXPECT_EQ(sim[0]->constraints[0], onBall->GetConstraint());
    EXPECT_TRUE(ball[0]->Captured);
    EXPECT_FALSE(Free(0));
    Call(onBall, "reset", 0LL);
    EXPECT_EQ(sim[0]->constraintCount, 0);
    EXPECT_FALSE(ball[0]->Captured);
    EXPECT_TRUE(Free(0));
}

TEST_F(FacadesDemoTest, AnAnchorBallKeepsTwoBallsSymmetricWithinTheLengths) {
    Start();
    GLPendulumBallConstraint* onBall = Get<GLPendulumBallConstraint>("pendulum_ball");
    // With a ball as its centre the constraint has no anchor node; the two are alternatives.
    ASSERT_EQ(onBall->GetConstraint()->otherBall, sim[1]);
    EXPECT_EQ(onBall->GetConstraint()->anchor, nullptr);
    // The balls start 0.4 apart around x = 0.1. Each is pulled in by about 0.1, ending 0.2 apart
    // with the middle unchanged, so neither ball acts as a fixed point.
    sim[0]->position = Qo::Point3_float(-0.1f, 0.0135f, 0.2f);
    sim[1]->position = Qo::Point3_float(0.3f, 0.0135f, 0.2f);
    sim[0]->velocity = sim[1]->velocity = Qo::Vector3_float();
    Call(onBall, "attach", 0LL);
    Frame();
    EXPECT_NEAR(Distance(sim[0]->position, sim[1]->position), 0.2f, 1e-4f);
    EXPECT_NEAR((sim[0]->position.x + sim[1]->position.x) / 2, 0.1f, 1e-3f);
    EXPECT_EQ(sim[0]->angularVelocity.dot(sim[0]->angularVelocity), 0.0f);
    EXPECT_EQ(sim[1]->angularVelocity.dot(sim[1]->angularVelocity), 0.0f);
}

TEST_F(FacadesDemoTest, AFifthConstraintIsRefused) {
    Start();
    // The ball keeps pointers to its constraints, and these live on the stack, so they must be
    // removed again before the test returns.
    Physics::PendulumBallConstraint others[3];
    for (Physics::PendulumBallConstraint& c : others)
        ASSERT_TRUE(sim[0]->addConstraint(c));
    GLPendulumBallConstraint* node = Get<GLPendulumBallConstraint>("pendulum");
    GLPendulumBallConstraint* onBall = Get<GLPendulumBallConstraint>("pendulum_ball");
    Call(node, "attach", 0LL);
    // Three foreign constraints plus the pendulum's own fill the four places a ball has.
    EXPECT_EQ(sim[0]->constraintCount, 4);
    qotest::LogLines lines(log_table);
    Call(onBall, "attach", 0LL);
    EXPECT_EQ(sim[0]->constraintCount, 4);
    // The bit must stay clear when the ball refuses the constraint; a set bit would claim an
    // attachment that does not exist. One log line reports the refusal.
    EXPECT_EQ(onBall->Attached, 0);
    EXPECT_EQ(lines.lines.size(), 1u);
    Void(node, "reset");
    for (Physics::PendulumBallConstraint& c : others)
        sim[0]->removeConstraint(c);
    EXPECT_EQ(sim[0]->constraintCount, 0);
}

TEST_F(FacadesDemoTest, AnAttachedBallIsAttachedAgainAfterLoadingIntoAFreshTable) {
    Start();
    Call(Get<GLTarget>("pendulum"), "attach", 1LL);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    Stop();
    Start();
    GLPendulumBallConstraint* pendulum = Get<GLPendulumBallConstraint>("pendulum");
    // The fresh table starts without constraints, so the one found after loading was rebuilt from
    // the saved Attached mask: ball 1 gives 1 << 1 = 2.
    EXPECT_EQ(sim[1]->constraintCount, 0);
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_EQ(pendulum->Attached, 2);
    ASSERT_EQ(sim[1]->constraintCount, 1);
    EXPECT_EQ(sim[1]->constraints[0], pendulum->GetConstraint());
    EXPECT_TRUE(ball[1]->Captured);
    EXPECT_FALSE(Free(1));
}

TEST_F(FacadesDemoTest, AHotSeatSaveLeavesThePendulumOut) {
    Start();
    GLPendulumBallConstraint* pendulum = Get<GLPendulumBallConstraint>("pendulum");
    Call(pendulum, "attach", 1LL);
    // While this mode is on, a save holds one player's state, and the pendulum reports none of its
    // properties as serializable.
    table->SetHotseatSaveMode(true);
    for (int i = 0; i < pendulum->desc->properties.count; ++i)
        EXPECT_FALSE(pendulum->IsPropertySerializable(pendulum->desc->properties[i])) << i;
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Detaching before the load makes the check meaningful: had the save carried Attached, loading
    // would bring back the value 2.
    Call(pendulum, "detach", 1LL);
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    table->SetHotseatSaveMode(false);
    // The player's state does not carry the table's pendulum.
    EXPECT_EQ(pendulum->Attached, 0);
    EXPECT_EQ(sim[1]->constraintCount, 0);
    EXPECT_TRUE(pendulum->IsPropertySerializable(pendulum->desc->properties[0]));
}

TEST_F(FacadesDemoTest, SplineAttachmentsCaptureOnlyWhenAsked) {
    Start();
    // Two objects on the demo table that differ in setCaptured: the first leaves the ball free,
    // the second captures it for as long as it is attached.
    GLTarget* free = Get<GLTarget>("spline_free");
    GLTarget* held = Get<GLTarget>("spline_held");
    Call(free, "attach", 0LL);
    ASSERT_TRUE(sim[0]->spline);
    // The name is read with the length kept by the string repository, not up to a terminating
    // zero.
    EXPECT_EQ(std::string(sim[0]->spline->name.text,
                          size_t(Qo::IStringRepository::lengthOf(sim[0]->spline->name.text))),
              qotest::demo::ramp_wire);
    EXPECT_FALSE(ball[0]->Captured);
    EXPECT_TRUE(Free(0));
    Frame();
    EXPECT_TRUE(sim[0]->spline); // it rides the spline, still a free ball
    Call(free, "detach", 0LL);
    EXPECT_FALSE(sim[0]->spline);

    Call(held, "attach", 0LL);
    EXPECT_TRUE(sim[0]->spline);
    EXPECT_TRUE(ball[0]->Captured);
    EXPECT_FALSE(Free(0));
    Call(held, "detach", 0LL);
    EXPECT_FALSE(sim[0]->spline);
    EXPECT_FALSE(ball[0]->Captured);
    EXPECT_TRUE(Free(0));
}

TEST_F(FacadesDemoTest, TheCaptureInterfaceSetsAndReportsTheFlag) {
    Start();
    GLTarget* capture = Get<GLTarget>("capture");
    Call(Get<GLTarget>("pendulum"), "attach", 2LL);
    // The pendulum set this flag, not the capture object: getCaptured reports the ball's state
    // whoever caused it.
    EXPECT_EQ(Ask(capture, "getCaptured", 2LL), Lines{"capture_ballCaptured.bool=true"});
    EXPECT_EQ(Ask(capture, "getCaptured", 0LL), Lines{"capture_ballCaptured.bool=false"});
    Call(capture, "setCaptured", 0LL);
    EXPECT_TRUE(ball[0]->Captured);
    EXPECT_FALSE(Free(0));
    Call(capture, "unSetCaptured", 0LL);
    EXPECT_FALSE(ball[0]->Captured);
    EXPECT_TRUE(Free(0));
}

// ---- debug elements ---------------------------------------------------------------------------------

TEST_F(FacadesDemoTest, ThePlacerPutsTheBallInHundredthsAndStopsIt) {
    Start();
    DBG_BallMover* placer = Get<DBG_BallMover>("placer");
    // Not the identity rotation, so the checks below can tell an orientation left alone from one
    // that was reset.
    const Qo::Quaternion_float turned(0.5f, 0.5f, 0.5f, 0.5f);
    for (const char* slot : {"move", "launch"}) {
        // Set up again for each slot, since the first pass leaves the ball placed and at rest.
        sim[0]->position = Qo::Point3_float(-0.1f, 0.0135f, 0.2f);
        sim[0]->velocity = Qo::Vector3_float(0.3f, 0, 0.4f);
        sim[0]->angularVelocity = Qo::Vector3_float(5, 6, 7);
        sim[0]->orientation = turned;
        Call(placer, slot, 0LL);
        // The properties are in hundredths of a scene unit: a Pos_X of 25 places the ball at 0.25.
        EXPECT_EQ(sim[0]->position.x, 0.25f) << slot;
        EXPECT_EQ(sim[0]->position.y, -0.1f) << slot;
        EXPECT_EQ(sim[0]->position.z, 1.5f) << slot;
        EXPECT_EQ(sim[0]->velocity.dot(sim[0]->velocity), 0.0f) << slot;
        EXPECT_EQ(sim[0]->angularVelocity.dot(sim[0]->angularVelocity), 0.0f) << slot;
        EXPECT_EQ(sim[0]->orientation.x, turned.x) << slot;
        EXPECT_EQ(sim[0]->orientation.w, turned.w) << slot;
    }
    // Power 0: no rumble; above 0 the left motor runs 0.1 s.
    EXPECT_TRUE(doubles.controller.left.empty());
    placer->power = 0.5f;
    // move does not rumble even with power set; only launch does.
    Call(placer, "move", 0LL);
    EXPECT_TRUE(doubles.controller.left.empty());
    Call(placer, "launch", 0LL);
    // The pair is the time of 0.1 s and the motor strength of 1. The strength does not follow
    // power, which was 0.5: power only decides whether the motor runs.
    EXPECT_EQ(doubles.controller.left, (std::vector<std::pair<float, float>>{{0.1f, 1.0f}}));
    EXPECT_GE(table->GetLegalState(), 1);
}

TEST_F(FacadesDemoTest, ThePlacerActsOnlyWhileTheDebugGateIsOpen) {
    Start();
    DBG_BallMover* placer = Get<DBG_BallMover>("placer");
    placer->power = 1.0f;
    // Closed before the placer's first use, because a use that passes the gate raises the legal
    // state, and the test needs that to start at 0.
    GLTable::TestSetDebugPowersSwitch(false);
    ASSERT_EQ(table->GetLegalState(), 0);
    ASSERT_FALSE(table->DebugPowersAllowed());
    sim[0]->position = Qo::Point3_float(-0.1f, 0.0135f, 0.2f);
    qotest::LogLines lines(log_table);
    Call(placer, "move", 0LL);
    Call(placer, "launch", 0LL);
    EXPECT_EQ(sim[0]->position.x, -0.1f);
    EXPECT_TRUE(doubles.controller.left.empty());
    // Two refused calls give a single log line. They also leave the legal state at 0, so only a
    // debug action that took effect marks the table.
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(table->GetLegalState(), 0);

    // The gate is checked on each call, so opening it takes effect on the running table.
    GLTable::TestSetDebugPowersSwitch(true);
    Call(placer, "move", 0LL);
    EXPECT_EQ(sim[0]->position.x, 0.25f);
    EXPECT_GE(table->GetLegalState(), 1);
}

TEST_F(FacadesDemoTest, TheLastLaunchedBallIsSharedByTheTablesObjectsAndSaved) {
    Start();
    GLTarget* a = Get<GLTarget>("last_a");
    GLTarget* b = Get<GLTarget>("last_b");
    EXPECT_EQ(Ask(b, "get"), Lines{"last_b_ball.Qo::s64=0"});
    Call(a, "setLast", 3LL);
    // The value was set through the other object: the number is kept per table, and each object's
    // get reads that one.
    EXPECT_EQ(Ask(b, "get"), Lines{"last_b_ball.Qo::s64=3"});
    // The low 32 bits, signed.
    Call(a, "setLast", (1LL << 32) - 1);
    // 2^32 - 1 has all 32 low bits set, which is -1 as a signed number.
    EXPECT_EQ(Ask(a, "get"), Lines{"last_a_ball.Qo::s64=-1"});
    // A table reset keeps it.
    Call(a, "setLast", 2LL);
    table->Reset();
    EXPECT_EQ(DebugLastLaunched::LastOf(table.get()), 2);
}

TEST_F(FacadesDemoTest, TheLastLaunchedValueTravelsFromSaveVersion38) {
    Start();
    DebugLastLaunched* a = Get<DebugLastLaunched>("last_a");
    Call(a, "setLast", 3LL);
    // The last argument is the save version to write. Both saves are taken while the value is 3.
    const std::vector<unsigned char> v38 = gltest::SaveEngine(*table, 0, 1 << 20, 38);
    const std::vector<unsigned char> v37 = gltest::SaveEngine(*table, 0, 1 << 20, 37);
    Call(a, "setLast", 7LL);
    // The table's number is 7 and the objects' own fields are 9, so the result tells the sources
    // apart: 7 would mean loading left the table alone, 9 that it took the objects' field, 3 that
    // it read the save.
    a->value = 9;
    Get<DebugLastLaunched>("last_b")->value = 9;
    // Version 37 carries no value: the table takes the objects' current one.
    ASSERT_TRUE(gltest::LoadEngine(*table, v37, true, 0, 37));
    EXPECT_EQ(DebugLastLaunched::LastOf(table.get()), 9);
    ASSERT_TRUE(gltest::LoadEngine(*table, v38, true, 0, 38));
    EXPECT_EQ(DebugLastLaunched::LastOf(table.get()), 3);
    EXPECT_EQ(a->value, 3);
}

TEST(DebugLastLaunchedEngines, TwoTablesKeepTheirOwnNumberAndAGoneOneIsDropped) {
    // The registry is shared by the whole process and may hold entries from elsewhere, so the
    // counts are compared with this starting value.
    const int before = DebugLastLaunched::TableCount();
    auto first = std::make_unique<gltest::TestEngine>();
    auto second = std::make_unique<gltest::TestEngine>();
    DebugLastLaunched* one = first->Make<DebugLastLaunched>("one");
    DebugLastLaunched* other = first->Make<DebugLastLaunched>("other");
    DebugLastLaunched* two = second->Make<DebugLastLaunched>("two");
    for (DebugLastLaunched* o : {one, other, two})
        o->Initialize();
    // Three objects but two new entries: both objects of the first engine share one.
    EXPECT_EQ(DebugLastLaunched::TableCount(), before + 2);
    one->OnsetLast(4);
    two->OnsetLast(6);
    EXPECT_EQ(DebugLastLaunched::LastOf(first.get()), 4);
    EXPECT_EQ(DebugLastLaunched::LastOf(second.get()), 6);
    // Destroying an engine must drop its entry. A later engine could be allocated at the same
    // address and would otherwise inherit the old number.
    first.reset();
    EXPECT_EQ(DebugLastLaunched::TableCount(), before + 1);
    EXPECT_EQ(DebugLastLaunched::LastOf(second.get()), 6);
    second.reset();
    EXPECT_EQ(DebugLastLaunched::TableCount(), before);
}

TEST_F(FacadesDemoTest, TheTestBallShooterStaysInert) {
    Start();
    TestBallShooter* shooter = Get<TestBallShooter>("shooter");
    // None of these slots may start anything: enableProcess leaves even the property false.
    for (const char* slot : {"enableProcess", "fullTest", "test", "inc", "dec"})
        Void(shooter, slot);
    EXPECT_FALSE(shooter->GetprocessEnabled());
    EXPECT_FALSE(shooter->IsQueued());
    // The property can be set directly and keeps its value, but the shooter is still not queued
    // for processing, during the frames as well as after them.
    shooter->SetprocessEnabled(true);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(shooter->GetprocessEnabled());
    EXPECT_FALSE(shooter->IsQueued());
    Void(shooter, "disableProcess");
    EXPECT_FALSE(shooter->GetprocessEnabled());
    // rfind with position 0 tests only for a prefix, so this looks for any line from a signal of
    // the shooter itself.
    for (const std::string& line : Log())
        EXPECT_EQ(line.rfind("shooter_", 0), std::string::npos) << line;

    // Non-default values come back from a save.
    shooter->ENABLED = true;
    shooter->Pos_Y_RND = 2.5f;
    shooter->arm = nullptr;
    shooter->max_frame = 77;
    // A negative count is stored as it is, without clamping, and has to come back unchanged.
    shooter->SettestRepeat(-4);
    shooter->Setinc_xbox36_key_sequence_ABXYUDLR(GLStr::Ref("ABXY"));
    shooter->disablePhysics = false;
    shooter->speedLimit = 0.25f;
    const std::vector<unsigned char> bytes = gltest::SaveEngine(*table);
    // Back to the defaults before loading, so the values checked afterwards must come from the
    // save. ENABLED is tested in between to confirm that the reset worked.
    shooter->SetPropertiesToDefault(true);
    EXPECT_FALSE(shooter->ENABLED);
    ASSERT_TRUE(gltest::LoadEngine(*table, bytes));
    EXPECT_TRUE(shooter->ENABLED);
    EXPECT_EQ(shooter->Pos_Y_RND, 2.5f);
    EXPECT_EQ(shooter->max_frame, 77);
    EXPECT_EQ(shooter->testRepeat, -4);
    EXPECT_EQ(Text(shooter->inc_xbox36_key_sequence_ABXYUDLR), "ABXY");
    EXPECT_FALSE(shooter->disablePhysics);
    EXPECT_EQ(shooter->speedLimit, 0.25f);
}

// ---- ball numbers outside the list ------------------------------------------------------------------

TEST_F(FacadesDemoTest, BallNumbersOutsideTheListDoNothingInEveryBallSlot) {
    Start();
    // Taken before the calls, so the comparison at the end holds whichever balls happen to be free
    // at the start.
    const uint32_t mask = table->GetBallMask();
    const struct {
        const char* object;
        const char* slot;
    } slots[] = {{"pendulum", "attach"},       {"pendulum", "detach"},     {"pendulum_ball", "attach"},
                 {"pendulum_ball", "detach"},  {"spline_free", "attach"},  {"spline_free", "detach"},
                 {"spline_held", "attach"},    {"spline_held", "detach"},  {"capture", "setCaptured"},
                 {"capture", "unSetCaptured"}, {"capture", "getCaptured"}, {"placer", "move"},
                 {"placer", "launch"}};
    // With power set, a launch that wrongly accepted a ball number would show up as a rumble.
    Get<DBG_BallMover>("placer")->power = 1.0f;
    // Each number tests another limit: -1 is below the list, 3 is the first past the three balls,
    // 32 is past the bits of the mask, and 2^40 has zero low 32 bits, so cutting it down would
    // wrongly name ball 0. Ball slots must check the full 64-bit value, unlike setLast and
    // getPlayerScore.
    for (long long n : {-1LL, 32LL, 3LL, 1LL << 40})
        for (const auto& s : slots)
            EXPECT_EQ(Ask(Get<GLTarget>(s.object), s.slot, n), Lines{})
                << s.object << "." << s.slot << " " << n;
    EXPECT_EQ(table->GetBallMask(), mask);
    EXPECT_EQ(Get<GLPendulumBallConstraint>("pendulum")->Attached, 0);
    EXPECT_EQ(Get<GLPendulumBallConstraint>("pendulum_ball")->Attached, 0);
    EXPECT_TRUE(doubles.controller.left.empty());
    // Checks the physics balls too, in case a slot changed a constraint or a spline without
    // sending a signal or setting a bit.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sim[i]->constraintCount, 0);
        EXPECT_FALSE(sim[i]->spline);
    }
}

} // namespace
} // namespace moktest
