// The table flow object over the demo table: its life cycle in order, one frame's steps, the
// music cross-fade on the null output, split-screen play with the second table's physics on
// the flow's physics thread (Qo::Thread), the hot-seat meta game, Restart and destroy.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/HostDoubles.h"
#include "mok/TableFlowSteps.h"

#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "PlatformLib/Process.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Time.h"
#include "Qo/XAudio.h"
#include "Sound/SfxManager.h"
#include "Table/AnimationPlayer.h"
#include "Table/PlayTable.h"
#include "Table/TableLog.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/HotSeatMetaGame.h"
#include "glcore/support/FakeGLInterface.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"
#include "support/RecordingOutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace moktest {
namespace {

// One frame in seconds, as the sound manager is given it. Thirty of them make half a second.
constexpr float dt = 1.0f / 60;

// A PureString may have no text at all, and std::string must not be built from a null pointer, not
// even with length 0, hence the empty literal.
std::string S(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

using qotest::DemoGui;

// The pause menu, message boxes, telemetry and leaderboards as the flow object calls them,
// all into the doubles' one call log. The table's own questions to the GUI are logged only
// when asked (in split screen the second table asks them from the physics thread).
struct FlowSeams : Seams::GuiFrame, Seams::Telemetry, Seams::Online {
    // Borrowed from the doubles. Log uses it without a check, so SetUp has to set it before a flow
    // can make its first call.
    Calls* calls = nullptr;
    bool logTableQuestions = false;
    bool flowChange = false;
    bool achievements = false;
    void Log(const std::string& s) { calls->push_back(s); }

    void pauseMenuCreateLayers(const Qo::PureString& cfg) override { Log("pause.layers " + S(cfg)); }
    void pauseMenuSetGameType(int type) override { Log("pause.gameType " + std::to_string(type)); }
    void pauseMenuAddTo(Qo::LoadRepository&) override { Log("pause.addTo"); }
    void pauseMenuInitialize(Qo::UploadRepository&) override { Log("pause.initialize"); }
    void pauseMenuUpload() override { Log("pause.upload"); }
    void pauseMenuPostInitialize() override { Log("pause.postInitialize"); }
    void pauseMenuProcess(float) override { Log("pause.process"); }
    void pauseMenuRemoveFrom() override { Log("pause.removeFrom"); }
    void pauseMenuDestroy() override { Log("pause.destroy"); }
    void changeToMainMenu() override { Log("ChangeToMainMenu"); }
    void showStyledMessageBox(const Qo::PureString& text, unsigned style,
                              const Qo::PureString& button) override {
        Log("msgbox " + S(text) + " " + std::to_string(style) + " " + S(button));
    }
    // The table asks this during its own step. With logging on, the entry therefore marks where
    // the table's step lies within a frame. The answer is false in either case, so no box holds up
    // the play.
    bool messageBoxActive() override {
        if (logTableQuestions)
            Log("table.process");
        return false;
    }
    bool flowChangeRunning() override { return flowChange; }

    // Joins the two parallel arrays into one entry, such as "metric Local
    // Hotseat|Table=...|PlayerNum=4", which tests can match by its beginning or by a single pair.
    void addMetricEvent(const Qo::PureString& name, const Qo::PureString* names, const Qo::PureString* values,
                        int count) override {
        std::string line = "metric " + S(name);
        for (int i = 0; i < count; ++i)
            line += "|" + S(names[i]) + "=" + S(values[i]);
        Log(line);
    }
    void tableSessionStart(int type) override { Log("session " + std::to_string(type)); }

    bool achievementsEnabled() override { return achievements; }
    bool isAchievementUnlocked(int id) override {
        Log("achievement " + std::to_string(id));
        return false;
    }
    // The age is cut to a whole number so that the entry has a stable text, as in "leaderboard 55
    // 300".
    void fetchFriendsLeaderboard(int view, float maxAge) override {
        Log("leaderboard " + std::to_string(view) + " " + std::to_string(int(maxAge)));
    }
};

// The controller's and camera's calls tell which input node was current.
struct NodeDoubles : Doubles {
    // The current node's index is its distance from the start of the global node array. "node1" in
    // the log thus means that the call came while the second table's input was selected.
    struct NodeController : ControllerDouble {
        bool Process() override {
            Log("controller.Process node" + std::to_string(::controller.firstNode - ::controller.nodes));
            return false;
        }
    } nodeController;
    struct NodeCamera : CameraManagerDouble {
        void ProcessBallMoving() override {
            Log("camera.ProcessBallMoving node" +
                std::to_string(::controller.firstNode - ::controller.nodes));
        }
    } nodeCamera;
    // The two nested doubles log through a pointer of their own. Aiming it at the shared vector
    // puts their calls in one sequence with all the others, which the order checks depend on.
    NodeDoubles() {
        nodeController.calls = &calls;
        nodeCamera.calls = &calls;
    }
    void Resolve(GLTable& table, MOKServices& s) override {
        // The base call comes first so that the two replacements below have the last word.
        Doubles::Resolve(table, s);
        s.controller = &nodeController;
        s.cameraManager = &nodeCamera;
    }
};

// A hot-seat game that logs its steps and can be told to report invalid.
struct ScriptedHotSeat : cHotSeatMetaGame {
    Calls* calls;
    bool valid = true;
    ScriptedHotSeat(GLTable* const* table, Calls* log) : cHotSeatMetaGame(table), calls(log) {}
    // Leaves a trace of the deletion, so a test can see when the flow lets go of its meta game.
    // The call vector has to outlive the object for this.
    ~ScriptedHotSeat() override { calls->push_back("meta.delete"); }
    bool IsValid() override { return valid; }
    void OnInitGameMode() override { calls->push_back("meta.OnInitGameMode"); }
    // Of the overrides here this is the one that goes on to the base class. The others put a log
    // entry or a fixed answer in place of the base step.
    void OnLoadingFinished() override {
        calls->push_back("meta.OnLoadingFinished");
        cHotSeatMetaGame::OnLoadingFinished();
    }
    void OnTableVisible() override { calls->push_back("meta.OnTableVisible"); }
    void Restart() override { calls->push_back("meta.Restart"); }
};

// The two halves differ on purpose: the table's random seed is expected to be 0x00ABCDEF, so the
// high half must not reach it. A fixed clock also gives separate runs the same seed.
int64_t fixedUptime() {
    return int64_t(0x1234) << 32 | 0x00ABCDEF;
}

// SetUp points the process-wide seams and the sound manager at this fixture, Load builds a runner
// whose steps drive the flow, and TearDown undoes both. Tests read the result from the flow itself
// and from the shared call log.
class TableFlowTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        Seams::current.guiFrame = &seams;
        Seams::current.telemetry = &seams;
        Seams::current.online = &seams;
        seams.calls = &doubles.calls;
        // The null output plays nothing audible, while voices still exist with their volume and
        // playing state, which is what the music tests read.
        sfxManager.initialize(44, 6, 4, new Qo::NullAudioOutput);
        sfxManager.setDisabled(false);
        for (int type = 0; type < 3; ++type)
            sfxManager.setVolume(type, 1.0f);
        controller.firstNode = &controller.nodes[0];
    }
    void TearDown() override {
        // The runner goes first, while the sound manager, the seams and the doubles that its
        // objects may still call are in place.
        runner.reset();
        displayManager.graphicsContext = nullptr;
        sfxManager.shutdown();
        sfxManager.setDisabled(true);
        Qo::Xbox360_::XAudio::shutdown();
        // Takes away the fixed clock that some tests install, so it does not leak into the next
        // one.
        Qo::BigTime::setUptimeSource(nullptr);
        Seams::reset();
        PlatformLib::gProcessManager.Reset();
        qotest::ModelFixture::TearDown();
    }

    DemoGui gui;
    FlowSeams seams;
    // The order of these two members matters: the scoped installer refers to the interface, so it
    // is declared after it and destroyed before it.
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    NodeDoubles doubles;
    std::unique_ptr<qotest::DemoTableHost> runner;
    GameFlowObject_Table* flow = nullptr;
    // Lets a test change the flow or the TableInfo before the meta information is set. It stays in
    // force for later Loads of the same test, and an empty function is skipped.
    std::function<void(GameFlowObject_Table&, TableInfo&)> beforeMetaInfo;
    // True runs the second table's physics on the main thread. It is read while the steps run, so
    // it has to be set before Load.
    bool inlineSecond = false;

    // With music, four further names share the same wave data and serve as special tracks. Without
    // it, the demo's own music file is erased, so the flow has no base track to start.
    static qotest::DemoTable Demo(const std::vector<std::string>& fragments, bool music = true) {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(fragments);
        if (music)
            for (const char* name : {"sfx/m1.wav", "sfx/m2.wav", "sfx/m3.wav", "sfx/extra.wav"})
                demo.set("demo.qop", name, qotest::DemoTable::bumperWav());
        else
            demo.erase("demo.qop", "sfx/music.ogg");
        return demo;
    }

    // The host's steps are the flow's life cycle (the shared table-flow steps) with the
    // doubles as the services; a hot-seat game type gets the scripted meta game.
    void Load(qotest::DemoTable demo, int type, bool start = true) {
        // With start false the steps are installed but not run, so a test can wrap one of them or
        // run them singly. The hooks then fire after Load has returned, which is why type is
        // captured by value and not by reference.
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
        TableFlowSetUp setUp;
        setUp.gameType = type;
        setUp.resolver = &doubles;
        setUp.beforeMetaInfo = [this](GameFlowObject_Table& f, TableInfo& info) {
            f.TestRunSecondTableInline(inlineSecond);
            if (beforeMetaInfo)
                beforeMetaInfo(f, info);
        };
        setUp.afterMetaInfo = [this, type](GameFlowObject_Table& f) {
            // The meta game receives the address of tableOf, not the table, so it sees the table
            // as soon as the afterAddTo hook has stored it. Types from 2 up are the hot-seat
            // games.
            if (type >= 2)
                f.setMetaGame(new ScriptedHotSeat(&tableOf, &doubles.calls));
        };
        setUp.afterAddTo = [this](GameFlowObject_Table& f) { tableOf = f.GetTable(); };
        InstallTableFlowSteps(*runner, flow, setUp);
        if (start) {
            ASSERT_TRUE(runner->start()) << runner->error();
        }
    }
    void Destroy() { DestroyTableFlow(*runner, flow); }
    PlayTable& Play() { return *flow->GetTable()->GetPlayTable(); }
    // Counts over the manager's voices and not over the flow's handles, so a track that the flow
    // has forgotten but not stopped is still counted.
    static int PlayingMusic() {
        int n = 0;
        for (int i = 0; i < sfxManager.getVoiceCount(); ++i) {
            SfxManager::SourceVoiceNode& v = sfxManager.getVoice(i);
            if (v.voiceType == SfxManager::Type_Music && v.isPlaying())
                ++n;
        }
        return n;
    }
    // A track of the table's sound folder, loaded at once.
    Sfx Sound(const char* name) {
        // The part before the bar names the archive, the part after it the file inside. Asking for
        // the same track again gives the same id, which the tests use to compare waves.
        return sfxManager.loadWave(Qo::PureString((std::string("demo.qop|sfx/") + name).c_str()),
                                   runner->fileSystem(), SfxStyle_Game);
    }
    // The calls from the first one starting with `from` on.
    std::vector<std::string> From(const std::string& from) const {
        // The comparison is with whole entries, and a text that is not in the log gives an empty
        // vector.
        auto it = std::find(doubles.calls.begin(), doubles.calls.end(), from);
        return std::vector<std::string>(it, doubles.calls.end());
    }
    // Checks for a subsequence: other entries may lie in between, but the order must hold. For the
    // log a, b, a the request a, a succeeds and b, b fails.
    static bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
        auto it = log.begin();
        for (const std::string& w : wanted) {
            it = std::find(it, log.end(), w);
            if (it == log.end())
                return false;
            // Moves past the hit, so that one entry cannot satisfy two equal texts in a row.
            ++it;
        }
        return true;
    }

    // Not owned. Its address is handed to the hot-seat game, so it has to stay a member that
    // outlives the flow.
    GLTable* tableOf = nullptr;
};

TEST_F(TableFlowTest, SinglePlayRunsTheFiveLifeCycleCallsInOrderAndWarnsOncePerProcess) {
    // Installed before Load, because the table takes its random seed from this clock while it is
    // being set up.
    Qo::BigTime::setUptimeSource(&fixedUptime);
    bool pathAdded = false;
    int extraAfter = 0;
    beforeMetaInfo = [](GameFlowObject_Table&, TableInfo& info) {
        // This id and the leaderboard's reappear in the call log as "achievement 7" and
        // "leaderboard 55 300", which shows that the flow takes them from the TableInfo.
        info.systemAchievements[0] = 7;
        info.leaderboardIdAllTime = 55;
        info.version = 1;
    };
    Load(Demo({"physics", "host"}), 0, false);
    // The installed step is kept and called first, so the checks in the wrapper see the state
    // right after create: the music is registered and both string tables are filled. The wrapper
    // refers to locals of this test, so the start has to happen inside it.
    auto create = runner->steps.create;
    runner->steps.create = [&](TableInfo& info) {
        const bool ok = create(info);
        pathAdded = flow->GetMusicSound() >= 0 && tableStringTable.getIndex("DEMO_TITLE") >= 0 &&
                    tableStringTable.getIndex("OK") >= 0 && tableStringTable_eng.getIndex("DEMO_TITLE") >= 0;
        return ok;
    };
    ASSERT_TRUE(runner->start()) << runner->error();
    EXPECT_TRUE(pathAdded);
    // The sound folder is gone from the search paths after postInitialize.
    extraAfter = sfxManager.addWave(Qo::PureString("extra"), SfxStyle_Game, -1);
    EXPECT_EQ(extraAfter, -1);

    GLTable& table = *flow->GetTable();
    EXPECT_EQ(table.GetGLFolderNumber(), 1);
    EXPECT_EQ(table.GetDiridVersion(), int(runner->info()->diridVersion));
    EXPECT_EQ(table.GetDebugVersion(), int(runner->info()->debugVersion));
    EXPECT_EQ(table.GetRandomSeed(), 0x00ABCDEF);
    EXPECT_TRUE(Play().primary);
    EXPECT_TRUE(flow->IsInitialized());
    EXPECT_TRUE(flow->IsPostInitialized());
    EXPECT_EQ(GameFlowObject_Table::m_Instance, flow);
    EXPECT_TRUE(Qo::EffectMaterial::siOS8HackEnabled);
    EXPECT_FALSE(flow->GetBaseMusic().isNull());
    EXPECT_EQ(gameType, 0);

    EXPECT_TRUE(InOrder(doubles.calls,
                        {"achievement 7", "leaderboard 55 300", "leaderboard 978836 300", "session 0",
                         "pause.layers pause_menu.cfg", "pause.addTo", "pause.initialize", "pause.upload",
                         "pause.postInitialize", "msgbox ACHIEVEMENT_NOT_ACCESSIBLE_GAMECENTER 2 MBOK"}))
        << ::testing::PrintToString(doubles.calls);
    // rfind with position 0 can match at the very start alone, so this is a test of the prefix.
    EXPECT_EQ(doubles.calls.front().rfind("metric Single Play|Table=", 0), 0u);
    // Counted separately, because InOrder would not notice a second call.
    EXPECT_EQ(std::count(doubles.calls.begin(), doubles.calls.end(), "pause.gameType 0"), 1);

    // Leaving: the exit metric, the pause menu, then the tables; string tables emptied.
    doubles.calls.clear();
    Destroy();
    EXPECT_TRUE(InOrder(doubles.calls, {"pause.removeFrom", "metric Exit Table", "pause.destroy"}));
    EXPECT_EQ(tableStringTable.getIndex("DEMO_TITLE"), -1);
    EXPECT_EQ(GameFlowObject_Table::m_Instance, nullptr);
    EXPECT_FALSE(Qo::EffectMaterial::siOS8HackEnabled);

    // A second single play of the same run: no second notice.
    doubles.calls.clear();
    runner.reset();
    // The hook set above still applies, so this play has the same achievement id. The missing
    // notice therefore comes from the first play having shown it, not from a lack of anything to
    // report.
    Load(Demo({"physics"}), 0);
    EXPECT_EQ(std::count_if(doubles.calls.begin(), doubles.calls.end(),
                            [](const std::string& c) { return c.rfind("msgbox", 0) == 0; }),
              0);
}

TEST_F(TableFlowTest, AFrameRunsItsStepsInOrderAndAFlowChangeLeavesOnlyTheMusic) {
    Load(Demo({"physics", "sounds"}), 0);
    // Moved away from 1 so that the frame has something to put back.
    sfxManager.setVudavivPitch(0.5f);
    // Switched on after Load, so the table's questions during start-up stay out of the log.
    seams.logTableQuestions = true;
    doubles.calls.clear();
    runner->frame();
    EXPECT_TRUE(InOrder(doubles.calls, {"pause.process", "controller.Process node0", "table.process",
                                        "camera.ProcessBallMoving node0"}))
        << ::testing::PrintToString(doubles.calls);
    EXPECT_FLOAT_EQ(sfxManager.getVudavivPitch(), 1.0f);

    // While a flow change runs only the pause menu and the music step run.
    seams.flowChange = true;
    Play().changeMusic(Sound("m1.wav"));
    doubles.calls.clear();
    runner->frame();
    // Compares the whole log instead of using InOrder, since the point is that no other step left
    // an entry.
    EXPECT_EQ(doubles.calls, (Calls{"pause.process"}));
    // The track was requested while the flow change was running, so finding it current proves that
    // the music step still ran.
    EXPECT_EQ(flow->GetCurrentMusic().wave(), Sound("m1.wav"));
}

TEST_F(TableFlowTest, TheMusicCrossFadesBetweenTheBaseTrackAndSpecialTracks) {
    Load(Demo({"physics"}), 0);
    const Sfx base = flow->GetMusicSound();
    ASSERT_GE(base, 0);
    ASSERT_GE(Sound("m1.wav"), 0) << "the demo's extra tracks are registered with the table's folder";
    const Sfx m1 = Sound("m1.wav");
    // One round is a frame of the flow followed by one step of the sound manager. Forty rounds are
    // two thirds of a second.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            runner->frame();
            sfxManager.process(dt);
        }
    };
    ASSERT_FALSE(flow->GetBaseMusic().isNull());
    EXPECT_EQ(flow->GetBaseMusic().wave(), base);

    Play().changeMusic(m1);
    frames(40);
    EXPECT_EQ(flow->GetCurrentMusic().wave(), m1);
    // The base track is faded to silence but not stopped, so the way back is a matter of volume
    // and needs no new start.
    EXPECT_FLOAT_EQ(flow->GetBaseMusic().get()->volume, 0.0f);
    EXPECT_TRUE(flow->GetBaseMusic().isPlaying());

    // Back to the table's music: full volume within half a second, the special one stopped.
    const SfxInstance special = flow->GetCurrentMusic();
    Play().changeMusic(-1);
    // 31 rounds are about 0.517 seconds, just past the half second that the fade may take.
    frames(31);
    EXPECT_FLOAT_EQ(flow->GetBaseMusic().get()->volume, 1.0f);
    EXPECT_FALSE(special.isPlaying());

    // Quick changes: each fades the last; the fourth stops the oldest at once.
    Play().changeMusic(m1);
    // One round lets the flow take up the request but is too short for a fade to end, so the
    // following changes pile up voices.
    frames(1);
    const SfxInstance first = flow->GetCurrentMusic();
    for (const char* track : {"m2.wav", "m3.wav"}) {
        Play().changeMusic(Sound(track));
        frames(1);
    }
    EXPECT_TRUE(first.isPlaying());
    EXPECT_EQ(flow->GetOldestMusic().get(), first.get());
    Play().changeMusic(m1);
    frames(1);
    EXPECT_FALSE(first.isPlaying());
    // The base track, m2 and m3 still fading, and the new m1 make four. The first m1 voice must be
    // gone by now, or there would be five.
    EXPECT_LE(PlayingMusic(), 4);
    EXPECT_EQ(flow->GetCurrentMusic().wave(), m1);
}

TEST_F(TableFlowTest, WithoutAMusicFileOrWithTheManagerDisabledNoMusicVoicePlays) {
    Load(Demo({"physics"}, false), 0);
    EXPECT_EQ(flow->GetMusicSound(), -1);
    EXPECT_TRUE(flow->GetBaseMusic().isNull());
    runner->frames(3);
    EXPECT_EQ(PlayingMusic(), 0);
    runner.reset();

    // Here the music file exists and a special track is requested too, so the empty handles below
    // come from the disabled manager and not from missing sound.
    sfxManager.setDisabled(true);
    Load(Demo({"physics"}), 0);
    Play().changeMusic(Sound("m1.wav"));
    runner->frames(3);
    EXPECT_TRUE(flow->GetBaseMusic().isNull());
    EXPECT_TRUE(flow->GetCurrentMusic().isNull());
    EXPECT_EQ(PlayingMusic(), 0);
}

// 300 lock-step frames with HUD presses on both nodes, sounds and pop-ups; the second
// table's state equals the same game with its physics run inline on the main thread.
TEST_F(TableFlowTest, SplitScreenRunsTheSecondTableInLockStepOnThePhysicsThread) {
    std::string states[2];
    for (int run = 0; run < 2; ++run) {
        // Run 0 uses the thread and run 1 the main thread. Clock, animation time stamps and frame
        // counter start alike in both, because a difference in any of them could make the states
        // differ without a threading cause.
        Qo::BigTime::setUptimeSource(&fixedUptime);
        AnimationPlayer::resetTimeStamps();
        frameCounter = 0;
        inlineSecond = run == 1;
        Load(Demo({"physics", "sounds", "balls"}), -1);
        ASSERT_NE(flow->GetSecondTable(), nullptr);
        EXPECT_EQ(flow->IsPhysicsThreadRunning(), run == 0);
        PlayTable& second = *flow->GetSecondTable()->GetPlayTable();
        EXPECT_FALSE(second.primary);
        EXPECT_EQ(second.masterTable, flow->GetTable()->GetPlayTable());
        EXPECT_EQ(flow->GetSecondTable()->GetRandomSeed(), flow->GetTable()->GetRandomSeed());
        doubles.calls.clear();
        for (int frame = 0; frame < 300; ++frame) {
            // True for the frames 10, 60, 110, 160, 210 and 260. The flag passed with the first
            // table's score is true for 10, 110 and 210, so both forms of the pop-up occur.
            if (frame % 50 == 10) {
                controller.nodes[0].layoutX = 1;
                controller.nodes[1].layoutY = 1;
                Play().addScore3d(Qo::PureString("1,234"), frame % 100 == 10, Qo::Matrix_float());
                second.addScore3d(Qo::PureString("500"), false, Qo::Matrix_float());
                sfxManager.play(Sound("m2.wav"), 1.0f, SfxManager::Type_Sfx, false);
            }
            runner->frame();
            sfxManager.process(dt);
        }
        // The second table's steps run with the second node current, the first's with the first.
        const std::vector<std::string> frameLog = From("pause.process");
        EXPECT_TRUE(InOrder(frameLog, {"pause.process", "controller.Process node0",
                                       "controller.Process node1", "camera.ProcessBallMoving node0",
                                       "camera.ProcessBallMoving node1", "pause.process"}))
            << ::testing::PrintToString(std::vector<std::string>(frameLog.begin(), frameLog.begin() + 12));
        // The node1 entries show that firstNode is moved while the second table's steps run. It
        // has to point at the first node again once the frames are over.
        EXPECT_EQ(controller.firstNode, &controller.nodes[0]);
        qotest::RecordingOutputStream out;
        // Taken before Destroy, since the second table does not survive it. The text form lets the
        // two runs be compared as strings.
        second.saveState(out);
        states[run] = out.text();
        Destroy();
        EXPECT_FALSE(Qo::EffectMaterial::siOS8HackEnabled);
        runner.reset();
    }
    // Checked first, because two empty states would be equal and prove nothing.
    EXPECT_FALSE(states[0].empty());
    EXPECT_EQ(states[0], states[1]);
}

TEST_F(TableFlowTest, DestroyJoinsAStartedPhysicsThreadAlsoBeforePostInitialize) {
    Load(Demo({"physics"}), -1, false);
    // Runs the first steps by hand and stops there, which leaves the flow with its thread running
    // but not yet post-initialised.
    ASSERT_TRUE(runner->scan());
    ASSERT_TRUE(runner->load()) << runner->error();
    ASSERT_TRUE(flow->IsPhysicsThreadRunning());
    EXPECT_FALSE(flow->IsPostInitialized());
    doubles.calls.clear();
    flow->destroy();
    EXPECT_FALSE(flow->IsPhysicsThreadRunning());
    // Not post-initialised: the tables were not shut down (the PlayTables are still there).
    EXPECT_NE(flow->GetTable()->GetPlayTable(), nullptr);
    // The whole log again: pause.removeFrom, which leaving a fully started table does log, must
    // not appear here.
    EXPECT_EQ(doubles.calls, (Calls{"metric Exit Table", "pause.destroy"}));
    // The flow was destroyed without the helper, so the test deletes it too. The runner keeps a
    // pointer of its own, which has to be cleared before TearDown resets the runner.
    delete flow;
    flow = nullptr;
    runner->flow = nullptr;
}

TEST_F(TableFlowTest, HotSeatAnswersFromTheBallManagerAndRestartsInOrder) {
    doubles.ballManager.maxScore = 0;
    Load(Demo({"physics"}), 4);
    EXPECT_TRUE(InOrder(doubles.calls, {"pause.gameType 4", "meta.OnInitGameMode", "meta.OnLoadingFinished",
                                        "meta.OnTableVisible"}))
        << ::testing::PrintToString(doubles.calls);
    const std::string metric = doubles.calls.front();
    EXPECT_EQ(metric.rfind("metric Local Hotseat|Table=", 0), 0u) << metric;
    EXPECT_NE(metric.find("|PlayerNum=4"), std::string::npos) << metric;
    cVudavivMetaGame& meta = *flow->GetMetaGame();
    EXPECT_EQ(meta.GetMemberNum(), 4);
    // 15 is binary 1111, one bit for each of the four players.
    EXPECT_EQ(meta.GetPlayersPresenceMask(), 15u);
    for (int player = 0; player < 4; ++player)
        EXPECT_EQ(meta.GetColorOf(player), player);
    EXPECT_FALSE(meta.IsMultiplayLike());
    EXPECT_TRUE(meta.GetNameOf(0).getLength() == 0);
    // The PlayTable holds the meta game's interface: the table's colour questions reach it.
    ASSERT_NE(Play().hotSeatInterface, nullptr);
    EXPECT_EQ(Play().multiPlayerIndex(2), 2);

    runner->frame();
    // With a highest score of 0 the frame stores 1, while 4200 further down is stored unchanged.
    EXPECT_EQ(static_cast<cHotSeatMetaGame&>(meta).leaderScore, 1);
    doubles.ballManager.maxScore = 4200;
    // The player's score comes straight from the ball manager and is new at once. leaderScore is
    // refreshed by a frame, so it is checked after the next one.
    EXPECT_EQ(meta.GetScoreOf(3), 4200);
    runner->frame();
    EXPECT_EQ(static_cast<cHotSeatMetaGame&>(meta).leaderScore, 4200);
    EXPECT_EQ(meta.GetLeaderScore(), 4200);

    doubles.calls.clear();
    flow->Restart();
    EXPECT_TRUE(InOrder(doubles.calls, {"meta.OnInitGameMode", "ballManager.Start", "meta.Restart"}))
        << ::testing::PrintToString(doubles.calls);

    // A meta game that reports invalid sends the player back to the main menu.
    static_cast<ScriptedHotSeat&>(meta).valid = false;
    doubles.calls.clear();
    runner->frame();
    EXPECT_EQ(std::count(doubles.calls.begin(), doubles.calls.end(), "ChangeToMainMenu"), 1);

    // Leaving: the meta game goes before the tables.
    doubles.calls.clear();
    Destroy();
    EXPECT_TRUE(InOrder(doubles.calls, {"metric Exit Table", "pause.destroy", "meta.delete"}));
}

TEST_F(TableFlowTest, AGameTypeOutsideMinusOneToFourIsRefusedWithALogLine) {
    qotest::LogLines lines(log_table);
    // gameType is a global. It gets a known value here so that a refused call can be shown to
    // leave it alone.
    gameType = 0;
    GameFlowObject_Table object;
    TableInfo info;
    // The nearest values outside the accepted range, one at each end.
    for (int type : {-2, 5}) {
        EXPECT_FALSE(
            object.setMetaInfo(info, type, Qo::PureString("table.qom"), Qo::PureString("score.qom")));
        EXPECT_EQ(gameType, 0);
    }
    EXPECT_TRUE(doubles.calls.empty());
    EXPECT_EQ(std::count_if(
                  lines.lines.begin(), lines.lines.end(),
                  [](const std::string& l) { return l.find("game type -2 refused") != std::string::npos; }),
              1);
    EXPECT_TRUE(object.setMetaInfo(info, 3, Qo::PureString("table.qom"), Qo::PureString("score.qom")));
    EXPECT_EQ(gameType, 3);
    // Put back by hand, because the accepted call changed the global and a later test could start
    // from it.
    gameType = 0;
}

} // namespace
} // namespace moktest
