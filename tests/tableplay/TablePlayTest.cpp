// How the bundled table plays, measured through the program itself at a fixed frame of 1/60 s
// (tableplay::PlayHarness): a ball dropped from the top arch reaches the flippers in 1 to 2 s,
// the pop bumpers kick a passing ball out at 0.5 to 2 m/s, the outlanes drain and the inlanes
// feed the flippers, aimed full shots of a still ball make the ramp and the orbit, and two
// minutes of the flipper bot's play lose no ball through a wall or off the table and leave none
// resting for more than 10 s away from a kicker, the plunger, the trough or a flipper. The
// half-hour soak with the same bot is bench/table_soak.cpp.

#include "tableplay/PlayHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using tableplay::PlayHarness;
using tableplay::Vec;

// Where the checks start on the table under test: places and names of its layout.
struct Lane {
    const char* sensor;
    bool drains; // true: an outlane; false: an inlane that feeds a flipper
};
struct Shot {
    const char* what;
    const char* flipper;
    std::vector<const char*> gates; // switches (or nodes) the ball passes in this order
};
struct Profile {
    std::vector<Vec> drops; // balls dropped at rest from the top arch
    std::vector<Lane> lanes;
    std::vector<Shot> shots;
};

const Profile& profile() {
    constexpr double r = PlayHarness::ballRadius;
    static const Profile p = {
        // Along the arch, in the left orbit's lane.
        {{-0.175, r, -0.44}, {-0.217, r, -0.37}},
        {{"outlane_left", true}, {"outlane_right", true}, {"inlane_left", false}, {"inlane_right", false}},
        {{"the ramp", "flipper_left", {"ramp_enter", "ramp_made"}},
         {"the left orbit round the top", "flipper_left", {"orbit_left", "orbit_top"}}},
    };
    return p;
}

class TablePlay : public ::testing::Test {
protected:
    static std::unique_ptr<PlayHarness> s_play;

    static void SetUpTestSuite() {
        // QO_PLAY_TABLE in the environment plays another source folder.
        const char* given = std::getenv("QO_PLAY_TABLE");
        s_play = std::make_unique<PlayHarness>(given ? given : QO_PLAY_TABLE);
        if (!s_play->start())
            std::fprintf(stderr, "the table does not start: %s\n", s_play->error().c_str());
    }
    static void TearDownTestSuite() { s_play.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_play && s_play->error().empty()) << (s_play ? s_play->error() : "");
        ASSERT_TRUE(play().serve()) << "no ball comes into play";
        play().clearFindings();
    }
    void TearDown() override {
        if (!s_play || !s_play->error().empty())
            return;
        for (KeyPad::Key key : {KeyPad::LeftFlipper, KeyPad::RightFlipper, KeyPad::Plunger})
            play().press(key, false);
        // Whatever a test does, no ball leaves the table or passes through a solid.
        for (const auto& f : play().escapes())
            ADD_FAILURE() << PlayHarness::describe(f);
        for (const auto& f : play().wallPasses())
            ADD_FAILURE() << PlayHarness::describe(f);
    }

    PlayHarness& play() { return *s_play; }

    // The live ball alone on the table, placed there.
    int only(Vec at, Vec v) {
        const int i = play().liveBall();
        play().clearOthers(i);
        play().place(i, at, v);
        return i;
    }
    int lowerFlipperInReach(Vec p) {
        const int f = play().flipperInReach(p, 0);
        return f >= 0 && play().flippers()[size_t(f)].lower ? f : -1;
    }
};

std::unique_ptr<PlayHarness> TablePlay::s_play;

TEST_F(TablePlay, ABallDroppedFromTheTopArchReachesTheFlippersInOneToTwoSeconds) {
    for (const Vec& drop : profile().drops) {
        ASSERT_TRUE(play().serve());
        const int i = only(drop, {});
        const double start = play().time();
        const bool reached = play().run(4.0, [&] { return lowerFlipperInReach(play().position(i)) >= 0; });
        const double seconds = play().time() - start;
        std::printf("from x %.3f z %.3f: %.2f s\n", drop.x, drop.z, seconds);
        EXPECT_TRUE(reached) << "from x " << drop.x << ": the ball ends at x " << play().position(i).x
                             << " z " << play().position(i).z;
        EXPECT_GE(seconds, 1.0) << "from x " << drop.x;
        EXPECT_LE(seconds, 2.0) << "from x " << drop.x;
    }
}

TEST_F(TablePlay, PopBumpersKickAPassingBallOutAtHalfToTwoMetresASecond) {
    int bumpers = 0;
    for (auto& entry : play().switches()) {
        const std::string& name = entry.first;
        const PlayHarness::Switch& sw = entry.second;
        if (sw.className != "Bumper")
            continue;
        ++bumpers;
        ASSERT_TRUE(play().serve());
        const Vec centre = play().nodePlace(name);
        // The ball rolls onto the bumper at 0.3 m/s from 1 cm off it: from above (up the table)
        // or, where something stands there, from the first free side.
        Vec start, towards;
        bool free = false;
        for (double turn : {0.0, 45.0, -45.0, 90.0, -90.0, 135.0, -135.0, 180.0}) {
            const double a = turn * 3.14159265358979 / 180;
            const Vec dir = {std::sin(a), 0, -std::cos(a)};
            for (double d = 0.0; d < 0.1; d += 0.001) {
                start = {centre.x + dir.x * d, PlayHarness::ballRadius, centre.z + dir.z * d};
                if (play().distanceTo(sw, start) > PlayHarness::ballRadius + 0.01)
                    break;
            }
            const Vec lifted = {start.x, PlayHarness::ballRadius + 0.003, start.z};
            if (play().clearance(lifted) > PlayHarness::ballRadius + 0.002) {
                free = true;
                towards = {-dir.x * 0.3, 0, -dir.z * 0.3};
                break;
            }
        }
        ASSERT_TRUE(free) << "no room beside " << name;
        const int i = only(start, towards);
        bool touched = false;
        double kick = -1;
        play().run(1.0, [&] {
            const double gap = play().distanceTo(sw, play().position(i)) - PlayHarness::ballRadius;
            touched = touched || gap < 0.002;
            if (touched && gap > 0.01) {
                const Vec v = play().velocity(i);
                kick = std::hypot(v.x, v.z);
                return true;
            }
            return false;
        });
        EXPECT_TRUE(touched) << name << " was not reached";
        EXPECT_GE(kick, 0.5) << name;
        EXPECT_LE(kick, 2.0) << name;
        std::printf("%s kicks the ball out at %.2f m/s\n", name.c_str(), kick);
    }
    EXPECT_GT(bumpers, 0);
}

TEST_F(TablePlay, OutlanesDrainAndInlanesFeedTheFlippers) {
    for (const Lane& lane : profile().lanes) {
        ASSERT_TRUE(play().serve());
        const Vec at = play().nodePlace(lane.sensor);
        const int i = only({at.x, PlayHarness::ballRadius, at.z}, {0, 0, 0.3});
        double lowest = -1e9;
        for (const auto& f : play().flippers())
            lowest = std::max(lowest, f.pivot.z);
        int fed = -1;
        play().run(3.0, [&] {
            fed = play().touchedFlipper(i);
            return fed >= 0 || !play().inPlay(i) || play().position(i).z > lowest + 0.05;
        });
        if (lane.drains)
            EXPECT_LT(fed, 0) << lane.sensor << " leads the ball onto a flipper";
        else
            EXPECT_GE(fed, 0) << lane.sensor << " feeds no flipper; the ball at x " << play().position(i).x
                              << " z " << play().position(i).z;
    }
}

// An aimed full shot: the ball still on the lowered bat of the flipper, `fraction` of the way
// from the pivot to the tip, and the flipper's button pressed. Answers how many of the gates
// the ball then passed in order (a gate is a switch that closes, or a node the ball comes
// within 3 cm of).
int shoot(PlayHarness& play, int flipper, double fraction, const std::vector<const char*>& gates) {
    const PlayHarness::Flipper& f = play.flippers()[size_t(flipper)];
    const auto key = KeyPad::Key(f.button);
    const int i = play.liveBall();
    play.clearOthers(i);
    // On the bat's upper edge (the side towards the far end), touching it.
    const Vec along = (f.restTip - f.pivot) * (1 / tableplay::norm(f.restTip - f.pivot));
    Vec up = {along.z, 0, -along.x};
    if (up.z > 0)
        up = up * -1;
    const double r0 = 0.012, r1 = 0.006; // the bats' default base and tip radii
    const Vec on = f.pivot + (f.restTip - f.pivot) * fraction;
    play.place(i,
               on + up * (r0 + (r1 - r0) * fraction + PlayHarness::ballRadius + 0.0005) +
                   Vec{0, PlayHarness::ballRadius, 0},
               {});
    play.press(key, true);
    size_t passed = 0;
    long closures = -1;
    play.run(4.0, [&] {
        if (!play.inPlay(i))
            return true;
        const std::string gate = gates[passed];
        const auto sw = play.switches().find(gate);
        bool through = false;
        if (sw != play.switches().end()) {
            if (closures < 0)
                closures = sw->second.closures;
            through = sw->second.closures > closures;
        } else {
            through = tableplay::flat(play.position(i), play.nodePlace(gate)) < 0.03;
        }
        if (through) {
            ++passed;
            closures = -1;
        }
        return passed == gates.size();
    });
    // Let go for a while: the next press is a press again.
    play.press(key, false);
    play.run(0.1);
    return int(passed);
}

TEST_F(TablePlay, AimedFullShotsFromTheFlippersMakeTheRampAndTheOrbit) {
    for (const Shot& shot : profile().shots) {
        int flipper = -1;
        for (size_t f = 0; f < play().flippers().size(); ++f)
            if (play().flippers()[f].name == shot.flipper)
                flipper = int(f);
        ASSERT_GE(flipper, 0) << shot.flipper;
        ASSERT_GE(play().flippers()[size_t(flipper)].button, 0) << shot.flipper << " has no button";
        // The aim is where the ball lies on the bat: the first place whose shot passes every gate.
        double aimed = -1;
        int best = 0;
        for (int step = 6; step <= 38 && aimed < 0; ++step) {
            ASSERT_TRUE(play().serve());
            const int passed = shoot(play(), flipper, step / 40.0, shot.gates);
            best = std::max(best, passed);
            if (passed == int(shot.gates.size()))
                aimed = step / 40.0;
        }
        EXPECT_GE(aimed, 0) << shot.what << ": no shot passed more than " << best << " of "
                            << shot.gates.size() << " gates";
        std::printf("%s: from %.3f of the way along %s\n", shot.what, aimed, shot.flipper);
    }
}

TEST_F(TablePlay, TwoMinutesOfTheBotsPlayLoseNoBallAndLeaveNoneResting) {
    tableplay::FlipperBot bot(play());
    bot.play(120);
    for (const auto& f : play().longRests())
        ADD_FAILURE() << PlayHarness::describe(f);
    EXPECT_GT(bot.flips, 0);
    double total = 0;
    for (double t : play().ballTimes())
        total += t;
    std::printf("2 min of play: %ld flips, %ld launches, %ld games, %zu balls ended (mean %.1f s)\n",
                bot.flips, bot.launches, bot.games, play().ballTimes().size(),
                play().ballTimes().empty() ? 0.0 : total / double(play().ballTimes().size()));
}

} // namespace
