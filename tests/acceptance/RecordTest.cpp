// The demo game's record: a reactive key script (each step waits for a record line or a
// number of frames, then presses or lets go of a key) plays the game through the program's
// own main loop; the probe lines ("frame probe value") must equal
// tests/acceptance/data/game_signals.txt, a mismatch shown as a line diff, and the display
// frames their goldens. The game stored mid-way and restored into a fresh program gives the
// rest of the record line for line and the same final scores. QO_WRITE_ACCEPTANCE_RECORDS=1 (exactly)
// rewrites the record and the goldens and fails; under CI=true it is refused.

#include "acceptance/GameScript.h"
#include "acceptance/Records.h"

#include "App/UserProfile.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Physics/Ball.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/DotBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace acceptance {
namespace {

const std::string dataFolder = QO_ACCEPTANCE_DATA;

// The device's display against its golden frame (or the golden rewritten, see above).
void ExpectDisplay(GameRig& rig, const std::string& name) {
    DotMatrix* dm = rig.table() ? rig.table()->GetDotMatrix() : nullptr;
    ASSERT_TRUE(dm && dm->GetDevice()) << "the table has no display device";
    const unsigned char* dots = dm->GetDevice()->presentBuffer;
    const std::string folder = dataFolder + "/dmd";
    if (Writing()) {
        if (InCi()) {
            ADD_FAILURE() << "QO_WRITE_ACCEPTANCE_RECORDS is refused under CI";
            return;
        }
        std::ofstream(folder + "/" + name + ".txt") << qotest::DotBuffer::text(qotest::DotBuffer::rows(dots));
        ADD_FAILURE() << name << " rewritten";
        return;
    }
    EXPECT_TRUE(qotest::DotBuffer::expectFrame(dots, folder, name));
}

fs::path RecordScratch(const std::string& name) {
    return fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-" + name);
}

class GameRecordTest : public ::testing::Test {
protected:
    // Only this suite's own switch rewrites its goldens.
    void SetUp() override { unsetenv("QO_UPDATE_GOLDENS"); }
};

// The scores the table's game ends report.
struct GameEnds : Seams::Telemetry {
    std::vector<long long> scores;
    void singleGameEnd(long long score, long long, long long, long long, bool, int) override {
        scores.push_back(score);
    }
};

TEST_F(GameRecordTest, TheScriptedGameGivesItsRecordAndItsDisplayFrames) {
    gltest::HarnessProbe::Log().clear();
    GameRig rig(RecordScratch("record"));
    ASSERT_TRUE(rig.start());
    GameEnds ends;
    Seams::Telemetry* const telemetry = Seams::current.telemetry;
    Seams::current.telemetry = &ends;
    Player player{rig, {}};
    player.take();
    // The display a few frames after a line's first appearance (a line named by its start).
    // The saved ball's message stands alone: the bumper's award it replaced does not come back
    // beside it; the initials console's page holds its prompt, the entry and the strip.
    struct Shot {
        std::string line;
        long after;
        std::string golden;
        bool taken = false;
    };
    std::vector<Shot> shots = {
        {"game.bumper 0", 5, "bumper_award"},    {"game.ballSaved 0", 5, "ball_saved"},
        {"game.shootAgain 0", 10, "extra_ball"}, {"game.tiltWarn 1", 10, "tilt_warning"},
        {"game.initial AC", 2, "initials_ac"},   {"game.gameOver 0", 2, "game_over"}};
    long long scoreAtGameOver = -1;
    // The profile held in memory outlives a rig: earlier games of this process count too.
    const HighScoreList listBefore = HighScores(*rig.table());
    while (rig.frame < gameFrames) {
        player.frame();
        if (rig.frame == 20)
            ExpectDisplay(rig, "ball1");
        for (Shot& shot : shots)
            for (const auto& [line, at] : player.firstSeen)
                if (!shot.taken && line.rfind(shot.line, 0) == 0 && rig.frame == at + shot.after) {
                    ExpectDisplay(rig, shot.golden);
                    shot.taken = true;
                }
        if (scoreAtGameOver < 0 && player.firstSeen.count("game.gameOver 0")) {
            scoreAtGameOver = 0;
            for (const std::string& line : player.record)
                if (line.find(" sb_added ") != std::string::npos)
                    scoreAtGameOver += std::stol(line.substr(line.rfind(' ') + 1));
            // The stored entry: "ACE" with the final score, below the two defaults.
            EXPECT_EQ(HighScores(*rig.table()), WithEntry(listBefore, "ACE", finalScore));
        }
    }
    for (const Shot& shot : shots)
        EXPECT_TRUE(shot.taken) << shot.golden << ": " << shot.line << " never came";
    EXPECT_EQ(player.step, script.size()) << "the script stopped at a step whose line never came";
    ExpectRecord(player.record, "game_signals.txt");
    // The checked final score: the bumper, the slingshots' and the drains' awards.
    EXPECT_EQ(scoreAtGameOver, finalScore);
    EXPECT_EQ(ends.scores, (std::vector<long long>{finalScore, secondScore}));
    Seams::current.telemetry = telemetry;

    // The story: each event in order, as often as the games have it (five serves in each game:
    // ball 1, its save, the extra ball, balls 2 and 3; a warning in the first game, two and the
    // tilt in the second).
    const std::vector<std::pair<std::string, int>> story = {
        {"game.start", 2},     {"game.launch 0", 10},  {"saver_on", 2},        {"game.extraLit", 2},
        {"game.ballSaved", 2}, {"game.shootAgain", 2}, {"game.tiltWarn 1", 2}, {"game.initialsDone", 2},
        {"game.gameOver", 2},  {"game.tiltWarn 2", 1}, {"game.tilt", 1},       {"game.tiltOver", 1}};
    size_t at = 0;
    for (const auto& [event, times] : story) {
        int count = 0;
        size_t first = player.record.size();
        for (size_t i = 0; i < player.record.size(); ++i) {
            const std::string& line = player.record[i];
            const std::string body = line.substr(line.find(' ') + 1);
            if (body == event || body.rfind(event + " ", 0) == 0) {
                ++count;
                first = std::min(first, i);
            }
        }
        EXPECT_EQ(count, times) << event;
        if (times == 0)
            continue;
        EXPECT_GE(first, at) << event << " out of order";
        at = first;
    }

    // The tilted ball: from the tilt on no award and no ball-out sequence; the drain ends the
    // tilt and the next ball waits for the plunger.
    std::vector<std::string> afterTilt;
    bool tilted = false;
    for (const std::string& line : player.record) {
        const std::string body = line.substr(line.find(' ') + 1);
        tilted = tilted || body == "game.tilt 0";
        if (tilted)
            afterTilt.push_back(body);
        if (tilted && body.rfind("game.ball ", 0) == 0)
            break;
    }
    std::vector<std::string> events;
    for (const std::string& body : afterTilt)
        if (body.rfind("barrier_Escaped", 0) != 0)
            events.push_back(body);
    EXPECT_EQ(events,
              (std::vector<std::string>{"game.tilt 0", "game.tiltOver 0", "nudge_reseted 0", "game.ball 0"}));
    fs::remove_all(rig.home());
}

TEST_F(GameRecordTest, AGameStoredMidWayGoesOnInAFreshProgramLineForLine) {
    constexpr long storedAt = 150; // the ball moving, the saver's timer running
    std::vector<std::string> straight, restored;
    GameEnds straightEnds, restoredEnds;
    Seams::Telemetry* const telemetry = Seams::current.telemetry;
    // Given back also when an assertion ends the test early.
    struct Restore {
        Seams::Telemetry* telemetry;
        ~Restore() { Seams::current.telemetry = telemetry; }
    } restore{telemetry};
    std::vector<uint8_t> bytes(1 << 22);
    size_t step = 0;
    long stepFrame = 0;
    {
        gltest::HarnessProbe::Log().clear();
        GameRig rig(RecordScratch("straight"));
        ASSERT_TRUE(rig.start());
        Seams::current.telemetry = &straightEnds;
        Player player{rig, {}};
        player.take();
        player.until(storedAt);
        DataBufferIOHandler out(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(rig.table()->GetStoredState(out, true));
        bytes.resize(out.GetPosition());
        step = player.step;
        stepFrame = player.stepFrame;
        player.until(gameFrames);
        straight = player.record;
        Seams::current.telemetry = telemetry;
        fs::remove_all(rig.home());
    }
    {
        GameRig rig(RecordScratch("restored"));
        ASSERT_TRUE(rig.start());
        rig.step();
        DataBufferIOHandler in(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(rig.table()->SetStoredState(in, true));
        gltest::HarnessProbe::Log().clear();
        // A restored game waits through its countdown first; frames count as the table
        // processes them: the first one that moves the ball is the one after the stored one.
        // The script goes on where it was.
        Physics::Ball* ball = rig.table()->GetBall(0)->GetPhysicsBall();
        const float x = ball->position.x, z = ball->position.z;
        for (int idle = 0; idle < 600 && ball->position.x == x && ball->position.z == z; ++idle) {
            gltest::HarnessProbe::Log().clear();
            rig.step();
        }
        rig.frame = storedAt + 1;
        Seams::current.telemetry = &restoredEnds;
        Player player{rig, {}, step, stepFrame};
        player.take();
        player.until(gameFrames);
        restored = player.record;
        Seams::current.telemetry = telemetry;
        fs::remove_all(rig.home());
    }
    // Every line after the stored frame, the stuck-ball barrier's escapes included, and the
    // games' final scores.
    std::vector<std::string> rest;
    for (const std::string& line : straight)
        if (std::stol(line) > storedAt)
            rest.push_back(line);
    EXPECT_FALSE(rest.empty());
    EXPECT_TRUE(rest == restored) << LineDiff(rest, restored);
    EXPECT_EQ(straightEnds.scores, (std::vector<long long>{finalScore, secondScore}));
    EXPECT_EQ(restoredEnds.scores, straightEnds.scores);
}

} // namespace
} // namespace acceptance
