// A local high score on the demo table from game over to the profile file: the ball manager's
// game-over preparation reaches the high-score check, the player types the initials on the
// console with the pad, the entry goes through the table
// settings into the profile, whose own autosave writes it; a save killed mid-write keeps the
// previous file, and a damaged file leaves the table with its description's defaults.

#include "demo/DemoGui.h"
#include "demo/DemoTableHost.h"
#include "mok/GLTableSteps.h"
#include "mok/HostDoubles.h"

#include "App/Controller.h"
#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/SaveFileJob.h"
#include "PlatformLib/ShellServices.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BuyExtraBallInterface.h"
#include "ZIvozo/MOK/MOKScoreboard.h"
#include "ZIvozo/MOK/TableServices/TableSettings.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/KilledSave.h"
#include "support/LogLines.h"
#include "support/ModelFixture.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace moktest {
namespace {

using Bytes = std::vector<uint8_t>;

// The table's own ball manager and score board; doubles for the rest.
struct HighScoreGameDoubles : Doubles {
    void Resolve(GLTable& table, MOKServices& s) override {
        Doubles::Resolve(table, s);
        s.controller = nullptr;
        s.ballManager = nullptr;
        s.scoreBoard = nullptr;
        s.arcadeFX = nullptr;
    }
};

using qotest::DemoGui;

std::string Narrow(const Qo::PureUcs2& text) {
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += char(text.getUnits()[i]);
    return out;
}

std::vector<std::string> NodeLines(const sTableNodeBase& node) {
    std::vector<std::string> out;
    for (int i = 0; i < node.highScoreCount; ++i)
        out.push_back(Narrow(node.highScores[i].GetName()) + " " + std::to_string(node.highScores[i].score));
    return out;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HighScoreDemoTest : public qotest::ModelFixture {
protected:
    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.gui = &gui;
        setDocumentPath(Qo::PureString(documents.path().c_str()));
        host.localizationEnabled = false;
        gltest::HarnessProbe::Log().clear();
        savedNode = *controller.firstNode;
    }
    void TearDown() override {
        runner.reset();
        *controller.firstNode = savedNode;
        Seams::reset();
        gLoadProcess = nullptr;
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
        PlatformLib::SetSaveFileOperations(nullptr);
        userProfile.setDefaultValues();
        userProfile.dirty = false;
        userProfile.rewritePending = false;
        userProfile.loadStarted = false;
        setDocumentPath(Qo::PureString());
        gltest::HarnessProbe::Log().clear();
        qotest::ModelFixture::TearDown();
    }
    void Start() {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game", "highscore"});
        runner = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::None);
        InstallGLTableSteps(*runner, table, &doubles);
        ASSERT_TRUE(runner->start()) << runner->error();
        // A new player: the profile as the program starts it, before any file.
        userProfile.setDefaultValues();
        userProfile.dirty = false;
        userProfile.autosaveCountdown = 5.0f;
        node = userProfile.tableNodeAlt(runner->info()->contextId);
        ASSERT_TRUE(node);
        table->GetHighScores();
        manager = gltest::Find<BallManager>(*table, "balls");
        board = gltest::Find<ScoreBoard>(*table, "board");
        settings = gltest::Find<TableSettingsInterface>(*table, "hs_settings");
        ASSERT_TRUE(manager && board && settings);
        table->Start();
        table->GetBallMask() = 1u;
        // The doubles take the table's ball-manager service away, which the store's extra-ball
        // offer needs to end the game a frame later: the list is entered with no offer made.
        GLInterface::Get()->UnregisterComponentInterface(
            GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>());
    }
    template <class T> void Call(GLTarget* target, const char* slot, const T& value) {
        if (!gltest::CallSlot(target, slot, value))
            ADD_FAILURE() << "no slot " << slot;
    }
    // One player's game of three balls that ends with the score.
    void PlayGame(long long score) {
        Call(manager, "startGame", 1LL);
        for (int ball = 1; ball <= 3; ++ball) {
            board->Score = score;
            Call(manager, "ballout", 0LL);
            Call(manager, "balloutFinished", 0LL);
            manager->Process(0.0f);
        }
    }
    // One frame of the table with the pad's buttons pressed in it.
    void Frame(unsigned pressed = 0) {
        Controller::Node& n = *controller.firstNode;
        n.pressed = pressed;
        table->PreProcess(1.0f / 60);
        table->PostProcess(1.0f / 60, true);
        n.pressed = 0;
    }
    // The player types the initials on the console with the pad: "next" to each character,
    // "select" on it, and a last "select" to finish.
    void EnterInitials(const std::string& initials) {
        Call(settings, "registerHighscore", (long long)table->GetScore());
        const std::string set = qotest::demoInitialsCharacters;
        size_t at = 0;
        for (char c : initials) {
            const size_t to = set.find(c);
            ASSERT_NE(to, std::string::npos) << c;
            for (; at != to; at = (at + 1) % set.size()) {
                Frame(nextButton);
                Frame();
            }
            Frame(selectButton);
            Frame();
        }
        Frame(selectButton);
        Call(manager, "gameOverPrepared", 0LL);
    }
    static constexpr unsigned selectButton = 1u, nextButton = 0x10u;
    // Frames of the profile's own processing, one second each, until its save is on disk.
    void Autosave() {
        for (int i = 0; i < 120 && (userProfile.dirty || gSaveProcess); ++i) {
            PlatformLib::gProcessManager.Update();
            userProfile.process(1.0f);
        }
        EXPECT_FALSE(userProfile.dirty);
        EXPECT_FALSE(gSaveProcess);
    }
    // The list the profile file on disk holds for the demo table.
    std::vector<std::string> OnDisk() {
        const Bytes bytes = ReadFile(documents.file("profile.dat"));
        UserProfile reread;
        reread.setValuesFrom(bytes.data(), int(bytes.size()));
        EXPECT_FALSE(reread.isCorrupt());
        return NodeLines(*reread.tablesSection().GetNodeAlt(runner->info()->contextId));
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
            if (e.object == "hs_list.inputInitial" || e.object == "hs_list.notHighScore")
                out.push_back(e.object + "=" + e.value);
        gltest::HarnessProbe::Log().clear();
        return out;
    }

    Controller::Node savedNode;
    DemoGui gui;
    qotest::TempDir documents;
    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    HighScoreGameDoubles doubles;
    std::unique_ptr<GLTable> table;
    std::unique_ptr<qotest::DemoTableHost> runner;
    sTableNodeBase* node = nullptr;
    BallManager* manager = nullptr;
    ScoreBoard* board = nullptr;
    TableSettingsInterface* settings = nullptr;
};

TEST_F(HighScoreDemoTest, AGameOverScoreIsEnteredStoredAndSavedAndAKilledSaveKeepsThePreviousList) {
    Start();
    // The new player's list holds the description's defaults.
    EXPECT_EQ(NodeLines(*node), (std::vector<std::string>{"ACE 2000000", "BOB 1000000"}));
    PlayGame(3000);
    EXPECT_EQ(Entries(), std::vector<std::string>{"hs_list.inputInitial=0"});
    EnterInitials("ABC");
    EXPECT_EQ(table->GetPlayTable()->operatorMenuMode, 0) << "the console gives the table back";
    EXPECT_FALSE(manager->Run);
    EXPECT_EQ(table->GetLocalHighScores().count, 3);
    Autosave();
    const std::vector<std::string> saved = {"ACE 2000000", "BOB 1000000", "ABC 3000"};
    EXPECT_EQ(OnDisk(), saved);

    // The next entry's save dies while writing: the file keeps the list before it.
    table->Restart();
    table->GetBallMask() = 1u;
    PlayGame(5000);
    EXPECT_EQ(Entries(), std::vector<std::string>{"hs_list.inputInitial=0"});
    EnterInitials("XYZ");
    EXPECT_EQ(NodeLines(*node)[2], "XYZ 5000");
    const Bytes before = ReadFile(documents.file("profile.dat"));
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            qotest::KillInsideSaveWrites();
            userProfile.writeNow();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(ReadFile(documents.file("profile.dat")), before);
    EXPECT_EQ(OnDisk(), saved);
}

TEST_F(HighScoreDemoTest, ADamagedProfileLeavesTheTableDefaultsAndIsNamed) {
    Start();
    {
        std::ofstream out(documents.file("profile.dat"), std::ios::binary);
        out << std::string(300, '\x5A');
    }
    const Qo::LogLevel rootLevel = Qo::log.level, profileLevel = log_profile.level;
    Qo::log.setLevel(Qo::LogLevel_NOTICE);
    log_profile.setLevel(Qo::LogLevel_NOTICE);
    qotest::LogLines lines(log_profile);
    userProfile.loadStarted = false;
    userProfile.init();
    for (int i = 0; i < 10 && !userProfile.loaded; ++i) {
        PlatformLib::gProcessManager.Update();
        userProfile.process(1.0f / 60);
    }
    ASSERT_TRUE(userProfile.loaded);
    EXPECT_TRUE(userProfile.isCorrupt());
    EXPECT_EQ(lines.lines.size(), 1u);
    log_profile.setLevel(profileLevel);
    Qo::log.setLevel(rootLevel);
    table->GetHighScores();
    EXPECT_EQ(table->GetLocalHighScores().count, 2);
    EXPECT_EQ(Narrow(table->GetLocalHighScores()[0].name), "ACE");
    // The game goes on with that list: a score below both still enters it.
    PlayGame(10);
    EXPECT_EQ(Entries(), std::vector<std::string>{"hs_list.inputInitial=0"});
}

} // namespace
} // namespace moktest
