#pragma once

// The demo game's key script and its player: each step waits for a record line and/or a
// number of frames, then presses or lets go of a key; the record keeps the lines
// "frame probe value" of the game's probes.

#include "acceptance/GameRig.h"

#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "glcore/support/LogicHarness.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace acceptance {

// The probes the record keeps: the game's own and the saver's, the nudge's and the stuck-ball
// barrier's.
inline bool Recorded(const std::string& probe) {
    static const std::set<std::string> others = {"saver_on",       "saver_off",         "saver_ballSaved",
                                                 "nudge_tiltWarn", "nudge_tiltReached", "barrier_Escaped",
                                                 "sb_added",       "extra_ball",        "nudge_reseted"};
    return probe.rfind("game.", 0) == 0 || others.count(probe) != 0;
}

enum class Action { Press, Release };

struct Step {
    std::string waitFor; // a record line's probe and value ("game.launch 0"); empty: frames only
    int frames;          // frames after the previous step (at least)
    KeyPad::Key key;
    Action action;
};

// A whole game: the plunger serves ball 1 at the bumper (lighting the extra ball), it drains
// inside the save time and is served again, drains after it; a nudge and a flipper stroke;
// the extra ball, balls 2 and 3 each plunged; the initials "ACE" (the plunger selects, the
// right flipper moves on two letters, a last select saves); the start key begins a second
// game, whose first ball is lost to a tilt.
inline const std::vector<Step> script = {
    {"", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.shootAgain 0", 20, KeyPad::NudgeLeft, Action::Press},
    {"", 1, KeyPad::NudgeLeft, Action::Release},
    {"", 10, KeyPad::LeftFlipper, Action::Press},
    {"", 10, KeyPad::LeftFlipper, Action::Release},
    {"", 20, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.ball 0", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.ball 0", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.initial  --", 60, KeyPad::Plunger, Action::Press},
    {"", 3, KeyPad::Plunger, Action::Release},
    {"", 10, KeyPad::RightFlipper, Action::Press},
    {"", 2, KeyPad::RightFlipper, Action::Release},
    {"", 10, KeyPad::RightFlipper, Action::Press},
    {"", 2, KeyPad::RightFlipper, Action::Release},
    {"", 10, KeyPad::Plunger, Action::Press},
    {"", 3, KeyPad::Plunger, Action::Release},
    {"", 10, KeyPad::RightFlipper, Action::Press},
    {"", 2, KeyPad::RightFlipper, Action::Release},
    {"", 10, KeyPad::RightFlipper, Action::Press},
    {"", 2, KeyPad::RightFlipper, Action::Release},
    {"", 10, KeyPad::Plunger, Action::Press},
    {"", 3, KeyPad::Plunger, Action::Release},
    {"", 10, KeyPad::Plunger, Action::Press},
    {"game.gameOver 0", 3, KeyPad::Plunger, Action::Release},
    {"", 60, KeyPad::Start, Action::Press},
    {"", 2, KeyPad::Start, Action::Release},
    // The second game: ball 1 and its extra ball plunged; ball 2 plunged, then three nudges
    // tilt the table (two warnings first); the tilted ball drains without its ball-out
    // sequence, the tilt ends and ball 3 waits; it is plunged; the initials "AAA" (four
    // selects) end the game. Ball 1 waits from the start key's press on.
    {"", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.shootAgain 0", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.ball 0", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.launch 0", 10, KeyPad::NudgeLeft, Action::Press},
    {"", 1, KeyPad::NudgeLeft, Action::Release},
    {"", 10, KeyPad::NudgeLeft, Action::Press},
    {"", 1, KeyPad::NudgeLeft, Action::Release},
    {"", 10, KeyPad::NudgeLeft, Action::Press},
    {"", 1, KeyPad::NudgeLeft, Action::Release},
    {"game.tiltOver 0", 30, KeyPad::Plunger, Action::Press},
    {"", 30, KeyPad::Plunger, Action::Release},
    {"game.initial  --", 60, KeyPad::Plunger, Action::Press},
    {"", 3, KeyPad::Plunger, Action::Release},
    {"", 10, KeyPad::Plunger, Action::Press},
    {"", 3, KeyPad::Plunger, Action::Release},
    {"", 10, KeyPad::Plunger, Action::Press},
    {"", 3, KeyPad::Plunger, Action::Release},
    {"", 10, KeyPad::Plunger, Action::Press},
    {"game.gameOver 0", 3, KeyPad::Plunger, Action::Release},
};
constexpr long gameFrames = 2400;
// The first game's final score (the bumper, slingshot and drain awards), and the second's.
constexpr long long finalScore = 8750;
constexpr long long secondScore = 8750;

// Plays the script from a step on, collecting the record's lines.
struct Player {
    GameRig& rig;
    std::vector<std::string> record;
    size_t step = 0;
    long stepFrame = 0;                    // the frame the previous step acted on
    std::map<std::string, long> firstSeen; // each line's first frame
    std::map<std::string, long> lastSeen;  // and its latest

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
            firstSeen.emplace(line, rig.frame);
            lastSeen[line] = rig.frame;
        }
        gltest::HarnessProbe::Log().clear();
        while (step < script.size()) {
            const Step& s = script[step];
            // The awaited line must come on or after the frame the previous step acted on.
            const auto seen = lastSeen.find(s.waitFor);
            if ((!s.waitFor.empty() && (seen == lastSeen.end() || seen->second < stepFrame)) ||
                rig.frame - stepFrame < s.frames)
                break;
            rig.keys.press(s.key, s.action == Action::Press);
            stepFrame = rig.frame;
            ++step;
        }
    }
    void until(long last) {
        while (rig.frame < last)
            frame();
    }
};

using HighScoreList = std::vector<std::pair<std::string, long long>>;

// The table's high-score list as the player's profile holds it.
inline HighScoreList HighScores(GLTable& table) {
    HighScoreList list;
    TableInfo* info = table.GetTableInfo();
    sTableNodeBase* node = info ? userProfile.tableNode(info->contextId) : nullptr;
    for (int i = 0; node && i < node->highScoreCount; ++i) {
        const sTableLocalHighScoreEntry& e = node->highScores[i];
        list.emplace_back(std::string(e.name, e.name + e.nameLength), e.score);
    }
    return list;
}

// The player's saved profile under the home folder (empty when there is none).
inline fs::path FindProfile(const fs::path& home) {
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "profile.dat")
            return entry.path();
    return {};
}

// Runs this test program again, in a process of its own, on the one test `test` with the
// variables given (NAME and value, the value single-quoted); its output goes to `log`. True
// when it exits with status 0.
inline bool RunInFreshProcess(const std::vector<std::pair<std::string, std::string>>& variables,
                              const std::string& test, const fs::path& log) {
    std::string command = "env";
    for (const auto& [name, value] : variables)
        command += " " + name + "='" + value + "'";
    command += " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + test + " >'" + log.string() +
               "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The list with one more entry, below those of a higher or equal score.
inline HighScoreList WithEntry(HighScoreList list, const std::string& name, long long score) {
    auto at = list.begin();
    while (at != list.end() && at->second >= score)
        ++at;
    list.insert(at, {name, score});
    return list;
}

} // namespace acceptance
