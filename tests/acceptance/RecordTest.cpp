// The demo game's record: a reactive key script (each step waits for a record line or a
// number of frames, then presses or lets go of a key) plays the game through the program's
// own main loop; the probe lines ("frame probe value") must equal
// tests/acceptance/data/game_signals.txt, a mismatch shown as a line diff, and the display
// frames their goldens. The game stored mid-way and restored into a fresh program gives the
// rest of the record line for line. QO_WRITE_ACCEPTANCE_RECORDS=1 (exactly) rewrites the
// record and the goldens and fails; under CI=true it is refused.

#include "acceptance/GameRig.h"

#include "DotMatrix/dotmatrix_device.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/DotBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace acceptance {
namespace {

const std::string dataFolder = QO_ACCEPTANCE_DATA;

// The probes the record keeps: the game's own and the saver's, the nudge's and the stuck-ball
// barrier's.
bool Recorded(const std::string& probe) {
    static const std::set<std::string> others = {"saver_on",       "saver_off",         "saver_ballSaved",
                                                 "nudge_tiltWarn", "nudge_tiltReached", "barrier_Escaped",
                                                 "sb_added",       "extra_ball"};
    return probe.rfind("game.", 0) == 0 || others.count(probe) != 0;
}

enum class Action { Press, Release };

struct Step {
    std::string waitFor; // a record line's probe and value ("game.launch 0"); empty: frames only
    int frames;          // frames after the previous step (at least)
    KeyPad::Key key;
    Action action;
};

// Start, plunger pulled and let go, the launched ball watched, a flipper stroke, a nudge.
const std::vector<Step> script = {
    {"", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.launch 0", 90, KeyPad::LeftFlipper, Action::Press},
    {"", 10, KeyPad::LeftFlipper, Action::Release},
    {"", 60, KeyPad::NudgeLeft, Action::Press},
    {"", 1, KeyPad::NudgeLeft, Action::Release},
};
constexpr long gameFrames = 600;

// Plays the script from a step on, collecting record lines; stops after `until` frames or
// (with `pause`) once the frame `pause` is played.
struct Player {
    GameRig& rig;
    std::vector<std::string> record;
    size_t step = 0;
    long stepFrame = 0; // the frame the previous step acted on
    bool seen = false;  // the current step's line was seen

    void frame() {
        rig.step();
        take();
    }
    // The lines logged since the last frame (those of the table's first frame, run while the
    // rig started it, count as frame 0).
    void take() {
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log()) {
            if (!Recorded(e.object))
                continue;
            const std::string line = e.object + " " + e.value;
            record.push_back(std::to_string(rig.frame) + " " + line);
            if (step < script.size() && !script[step].waitFor.empty() && line == script[step].waitFor)
                seen = true;
        }
        gltest::HarnessProbe::Log().clear();
        while (step < script.size()) {
            const Step& s = script[step];
            if ((!s.waitFor.empty() && !seen) || rig.frame - stepFrame < s.frames)
                break;
            rig.keys.press(s.key, s.action == Action::Press);
            stepFrame = rig.frame;
            seen = false;
            ++step;
        }
    }
    void until(long last) {
        while (rig.frame < last)
            frame();
    }
};

bool Writing() {
    const char* write = std::getenv("QO_WRITE_ACCEPTANCE_RECORDS");
    return write && std::string(write) == "1";
}
bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// A line diff: "-" expected only, "+" actual only, with two lines of context.
std::string LineDiff(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    const size_t n = expected.size(), m = actual.size();
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = expected[i] == actual[j] ? common[i + 1][j + 1] + 1
                                                    : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::string> lines;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && expected[i] == actual[j]) {
            lines.push_back("  " + expected[i]);
            ++i, ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            lines.push_back("+ " + actual[j++]);
        } else {
            lines.push_back("- " + expected[i++]);
        }
    }
    std::ostringstream out;
    for (size_t k = 0; k < lines.size(); ++k) {
        bool near = false;
        for (size_t d = (k >= 2 ? k - 2 : 0); d <= k + 2 && d < lines.size(); ++d)
            near = near || lines[d][0] != ' ';
        if (near)
            out << lines[k] << "\n";
    }
    return out.str();
}

// The record against its file (or the file rewritten, see above).
void ExpectRecord(const std::vector<std::string>& record, const std::string& name) {
    const std::string path = dataFolder + "/" + name;
    if (Writing()) {
        if (InCi()) {
            ADD_FAILURE() << "QO_WRITE_ACCEPTANCE_RECORDS is refused under CI";
            return;
        }
        std::ofstream out(path);
        for (const std::string& line : record)
            out << line << "\n";
        ADD_FAILURE() << path << " rewritten; commit it with the reason for the change";
        return;
    }
    const std::vector<std::string> expected = ReadLines(path);
    EXPECT_TRUE(expected == record) << "the game's record differs from " << path << ":\n"
                                    << LineDiff(expected, record);
}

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

fs::path Scratch(const std::string& name) {
    return fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-" + name);
}

class GameRecordTest : public ::testing::Test {
protected:
    // Only this suite's own switch rewrites its goldens.
    void SetUp() override { unsetenv("QO_UPDATE_GOLDENS"); }
};

TEST_F(GameRecordTest, TheScriptedGameGivesItsRecordAndItsDisplayFrames) {
    gltest::HarnessProbe::Log().clear();
    GameRig rig(Scratch("record"));
    ASSERT_TRUE(rig.start());
    Player player{rig, {}};
    player.take();
    player.until(20);
    ExpectDisplay(rig, "ball1");
    // The nudge's warning (frame 222) on the message channel.
    player.until(240);
    ExpectDisplay(rig, "tilt_warning");
    player.until(gameFrames);
    EXPECT_EQ(player.step, script.size()) << "the script stopped at a step whose line never came";
    ExpectRecord(player.record, "game_signals.txt");

    // The story: each once, in order.
    const std::vector<std::string> story = {"game.start", "game.ball 0", "game.plunger", "game.launch 0",
                                            "saver_on"};
    size_t at = 0;
    for (const std::string& event : story) {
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
        EXPECT_EQ(count, 1) << event;
        EXPECT_GE(first, at) << event << " out of order";
        at = first;
    }
    fs::remove_all(rig.home());
}

TEST_F(GameRecordTest, AGameStoredMidWayGoesOnInAFreshProgramLineForLine) {
    constexpr long storedAt = 150; // the ball moving, the saver's timer running
    std::vector<std::string> straight, restored;
    std::vector<uint8_t> bytes(1 << 22);
    size_t step = 0;
    long stepFrame = 0;
    {
        gltest::HarnessProbe::Log().clear();
        GameRig rig(Scratch("straight"));
        ASSERT_TRUE(rig.start());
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
        fs::remove_all(rig.home());
    }
    {
        GameRig rig(Scratch("restored"));
        ASSERT_TRUE(rig.start());
        rig.step();
        DataBufferIOHandler in(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(rig.table()->SetStoredState(in, true));
        gltest::HarnessProbe::Log().clear();
        // The script goes on where it was, and so do the frame numbers.
        rig.frame = storedAt;
        Player player{rig, {}, step, stepFrame};
        player.until(gameFrames);
        restored = player.record;
        fs::remove_all(rig.home());
    }
    // The stuck-ball barrier's watch (each ball's smoothed and reference position) is no part
    // of the stored state: after a restore its timers start again, so its escapes come later.
    // Its lines are left out here until the state carries them.
    auto barrier = [](const std::string& line) {
        return line.find(" barrier_Escaped ") != std::string::npos;
    };
    std::vector<std::string> rest;
    for (const std::string& line : straight)
        if (std::stol(line) > storedAt && !barrier(line))
            rest.push_back(line);
    restored.erase(std::remove_if(restored.begin(), restored.end(), barrier), restored.end());
    EXPECT_FALSE(rest.empty());
    EXPECT_TRUE(rest == restored) << LineDiff(rest, restored);
}

} // namespace
} // namespace acceptance
