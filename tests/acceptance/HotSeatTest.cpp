// A hot-seat game of two players on the demo table, played through the program's own start-up
// and main loop (see GameRig.h), started as the menus start one: the keys serve every ball the game
// waits with, each player's first bumper hit lights his extra ball, and each player enters
// the initials "AAA" when the game asks for them.

#include "acceptance/GameScript.h"

#include "App/ShellSeams.h"
#include "Qo/Ucs2.h"
#include "ZIvozo/MOK/BallManager.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace acceptance {
namespace {

fs::path Scratch(const std::string& name) {
    return fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-" + name);
}

std::string Narrow(const GLUcs2& text) {
    std::string out;
    for (int i = 0; i < int(text.GetLength()); ++i)
        out += char(text.GetText()[i]);
    return out;
}

// What the table hands to the hot-seat result screen: the players by number from 1 and their
// scores. The rig's GUI frame is the shell's inert one; this one only also keeps the results.
struct Results : Seams::GuiFrame {
    std::map<int, long long> players;
    void setHotseatResults(const int* numbers, const unsigned long long* scores, int count) override {
        for (int i = 0; i < count; ++i)
            players[numbers[i]] = (long long)scores[i];
    }
};

TEST(HotSeatGame, TwoPlayersTakeTurnsPerBallKeepWhatIsTheirsAndBothEnterTheirInitials) {
    gltest::HarnessProbe::Log().clear();
    GameRig rig(Scratch("hotseat"));
    ASSERT_TRUE(rig.start(120, 2));
    GLTable& table = *rig.table();
    Results results;
    struct Restore {
        Seams::GuiFrame* frame;
        ~Restore() { Seams::current.guiFrame = frame; }
    } restore{Seams::current.guiFrame};
    Seams::current.guiFrame = &results;
    auto* manager = gltest::Find<BallManager>(table, "balls");
    ASSERT_NE(manager, nullptr);
    const HighScoreList listBefore = HighScores(table);

    // Keys by frame: a served ball is plunged, an initials entry gets four selects.
    std::multimap<long, std::pair<KeyPad::Key, bool>> keys;
    auto press = [&keys, &rig](long after, KeyPad::Key key, long hold) {
        keys.emplace(rig.frame + after, std::make_pair(key, true));
        keys.emplace(rig.frame + after + hold, std::make_pair(key, false));
    };
    struct Turn {
        int player;
        std::string ball;
        long long scored = 0; // the awards during the turn
        int extraBalls = 0;
    };
    std::vector<Turn> turns;
    std::vector<std::string> entries; // the players whose initials were asked for, in order
    bool over = false;
    long overAt = 0;
    while (rig.frame < 9000 && !(over && rig.frame > overAt + 30)) {
        rig.step();
        for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log()) {
            const std::string line = e.object + " " + e.value;
            if (e.object == "game.ball") {
                turns.push_back({std::stoi(e.value), Narrow(manager->GetBallText())});
                press(30, KeyPad::Plunger, 30);
            } else if (e.object == "game.shootAgain") {
                if (!turns.empty())
                    ++turns.back().extraBalls;
                press(30, KeyPad::Plunger, 30);
            } else if (e.object == "sb_added" && !turns.empty() && manager->Run) {
                turns.back().scored += std::stoll(e.value);
            } else if (e.object == "hs_list.inputInitial") {
                entries.push_back(e.value);
            } else if (line == "game.initial  --") {
                for (int i = 0; i < 4; ++i)
                    press(60 + 13 * i, KeyPad::Plunger, 3);
            } else if (e.object == "game.gameOver") {
                over = true;
                overAt = rig.frame;
            }
        }
        gltest::HarnessProbe::Log().clear();
        for (auto it = keys.begin(); it != keys.end() && it->first <= rig.frame;) {
            rig.keys.press(it->second.first, it->second.second);
            it = keys.erase(it);
        }
    }
    ASSERT_TRUE(over) << "the game never ended";

    // Turns alternate per ball, each player's ball count his own.
    std::vector<std::pair<int, std::string>> order;
    for (const Turn& t : turns)
        order.emplace_back(t.player, t.ball);
    EXPECT_EQ(order,
              (std::vector<std::pair<int, std::string>>{
                  {0, "BALL 1"}, {1, "BALL 1"}, {0, "BALL 2"}, {1, "BALL 2"}, {0, "BALL 3"}, {1, "BALL 3"}}));
    // Each player's first bumper hit lights his own extra ball, played in his first turn; his
    // score is what his turns scored.
    long long scored[2] = {};
    for (size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].extraBalls, i < 2 ? 1 : 0) << "turn " << i;
        scored[turns[i].player & 1] += turns[i].scored;
    }
    EXPECT_GT(scored[0], 0);
    EXPECT_GT(scored[1], 0);
    EXPECT_EQ(manager->GetPlayerScore(0), scored[0]);
    EXPECT_EQ(manager->GetPlayerScore(1), scored[1]);
    EXPECT_EQ(manager->Players, 2);
    EXPECT_FALSE(manager->Run);

    // Both reach the initials entry, player 1 first; both entries are on the list.
    EXPECT_EQ(entries, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(HighScores(table), WithEntry(WithEntry(listBefore, "AAA", scored[0]), "AAA", scored[1]));
    // The result lists both players with their scores.
    EXPECT_EQ(results.players, (std::map<int, long long>{{1, scored[0]}, {2, scored[1]}}));
    fs::remove_all(rig.home());
}

} // namespace
} // namespace acceptance
