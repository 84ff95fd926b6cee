// How the bundled table plays, measured through the program itself at a fixed frame of 1/60 s
// (tableplay::PlayHarness): a ball dropped from the top arch reaches the flippers in 1 to 2 s,
// the pop bumpers kick a passing ball out at 0.5 to 2 m/s, the slingshots kick a ball rolled
// into their faces back out at 1 to 2.5 m/s and score, the outlanes drain and the inlanes
// feed the flippers, a held flipper cradles the inlane's ball, aimed full shots from that cradle
// make the ramp, the orbit and the saucer, and two
// minutes of the flipper bot's play lose no ball through a wall or off the table and leave none
// resting for more than 10 s away from a kicker, the plunger, the trough or a flipper. The
// half-hour soak with the same bot is bench/table_soak.cpp.

#include "tableplay/PlayHarness.h"

#include "ZIvozo/Common/LogicControl/CounterFilter.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/BallSavers.h"
#include "ZIvozo/MOK/MOKScoreboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tableplay::PlayHarness;
using tableplay::toWorld;
using tableplay::vec;
using tableplay::Vec;

// Where the checks start on the table under test: places and names of its layout.
struct Lane {
    const char* sensor;
    bool drains;       // true: an outlane; false: an inlane that feeds a flipper
    const char* guide; // an inlane's guide, whose end holds a cradled ball
    const char* flipper;
};
struct Shot {
    const char* what;
    const char* lane;               // the inlane whose ball the flipper cradles
    std::vector<const char*> gates; // switches (or nodes) the ball passes in this order
};
// A ball rolling down the ramp's return past its switch (at the speed the flippers' ramp shots
// bring, about 1 m/s), and where its two exits reach the playfield: each ends across the line
// z = `endZ`, the first left of `splitX`, the second right.
struct RampReturn {
    Vec at, v;
    double endZ, splitX;
};
struct Profile {
    std::vector<Vec> drops; // balls dropped at rest from the top arch
    std::vector<Lane> lanes;
    std::vector<Shot> shots;
    RampReturn ramp;
};

const Profile& profile() {
    constexpr double r = PlayHarness::ballRadius;
    static const Profile p = {
        // Along the arch, in the left orbit's lane.
        {{-0.175, r, -0.44}, {-0.217, r, -0.37}},
        {{"outlane_left", true, nullptr, nullptr},
         {"outlane_right", true, nullptr, nullptr},
         {"inlane_left", false, "lane_guide_left", "flipper_left"},
         {"inlane_right", false, "lane_guide_right", "flipper_right"}},
        // Each lower flipper's shots; the left orbit is the right flipper's cross-table shot.
        {{"the ramp from the left flipper", "inlane_left", {"ramp_enter", "ramp_made"}},
         {"the ramp from the right flipper", "inlane_right", {"ramp_enter", "ramp_made"}},
         {"the left orbit round the top from the right flipper", "inlane_right", {"orbit_left", "orbit_top"}},
         {"the saucer from the right flipper", "inlane_right", {"scoop"}}},
        {{-0.2275, 0.0605 + r + 0.001, -0.18}, {0, 0, 1.0}, 0.13, -0.02},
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

// Every ball is a steel ball of 27 mm and 80 g, as the source folder sets it.
TEST_F(TablePlay, EveryBallIs27MillimetresAcrossAndWeighs80Grams) {
    for (int i = 0; i < play().ballCount(); ++i) {
        EXPECT_FLOAT_EQ(play().ball(i).radius, 0.0135f) << "ball " << i;
        EXPECT_NEAR(1.0 / play().ball(i).inverseMass, 0.080, 1e-6) << "ball " << i;
    }
}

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

// A ball rolled at 0.5 m/s square into the middle of either half of a slingshot's face is kicked
// back out at 1 to 2.5 m/s, away from the face (at most 20 degrees off square to it), and the
// kick scores (RULES.md: 100 points a slingshot).
TEST_F(TablePlay, SlingshotsKickABallRolledIntoEitherHalfOfTheirFaceOutAtOneToTwoAndAHalfMetresASecond) {
    auto* board = dynamic_cast<ScoreBoard*>(gltest::FindKey(play().table(), "board"));
    ASSERT_NE(board, nullptr);
    int halves = 0;
    for (auto& entry : play().switches()) {
        const std::string& name = entry.first;
        if (entry.second.className != "SlingShot")
            continue;
        // A copy: the switch's bodies are the two halves of the face.
        const std::vector<Physics::RigidBodyBase*> faces = entry.second.bodies;
        EXPECT_EQ(faces.size(), 2u) << name;
        for (const Physics::RigidBodyBase* half : faces) {
            ++halves;
            ASSERT_TRUE(half->mesh) << name;
            // The half's face in its node space: x along it, z out of it.
            double length = 0, depth = 0;
            for (int t = 0; t < half->mesh->triangleCount; ++t) {
                const Physics::Mesh::Triangle& tri = half->mesh->triangles[t];
                for (const Vec c :
                     {vec(tri.corner), vec(tri.corner) + vec(tri.e1), vec(tri.corner) + vec(tri.e2)}) {
                    length = std::max(length, c.x);
                    depth = std::max(depth, c.z);
                }
            }
            const Vec out = toWorld(half->pose, {0, 0, 1}) - toWorld(half->pose, {});
            // 1 cm off the face's middle.
            Vec start = toWorld(half->pose, {length / 2, 0, depth + PlayHarness::ballRadius + 0.01});
            start.y = PlayHarness::ballRadius;
            ASSERT_TRUE(play().serve());
            // The last kick's clip played out: a kick during it fires no "hit".
            play().run(0.2);
            const long long before = board->Score;
            const long closures = entry.second.closures;
            const int i = only(start, out * -0.5);
            bool touched = false;
            Vec v;
            play().run(1.0, [&] {
                const double gap =
                    play().distanceTo(entry.second, play().position(i)) - PlayHarness::ballRadius;
                touched = touched || gap < 0.002 || entry.second.closures > closures;
                if (touched && gap > 0.01) {
                    v = play().velocity(i);
                    return true;
                }
                return false;
            });
            const double speed = std::hypot(v.x, v.z);
            const double square =
                speed > 0 ? std::acos(std::clamp(dot(v, out) / speed, -1.0, 1.0)) * 180 / 3.14159265358979
                          : 180;
            std::printf("%s (%s): kicked out at %.2f m/s, %.1f degrees off square\n", name.c_str(),
                        tableplay::nameOf(half->node).c_str(), speed, square);
            EXPECT_TRUE(touched) << name << " was not reached";
            EXPECT_GE(speed, 1.0) << name;
            EXPECT_LE(speed, 2.5) << name;
            EXPECT_LE(square, 20.0) << name;
            EXPECT_GE(board->Score - before, 100) << name << ": the kick scored nothing";
        }
    }
    EXPECT_GT(halves, 0);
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

// The flipper an inlane feeds and its guide, from the profile.
const Lane& laneNamed(const char* sensor) {
    for (const Lane& lane : profile().lanes)
        if (std::string(lane.sensor) == sensor)
            return lane;
    throw std::runtime_error(std::string("no lane ") + sensor);
}
int flipperNamed(PlayHarness& play, const char* name) {
    for (size_t f = 0; f < play.flippers().size(); ++f)
        if (play.flippers()[f].name == name)
            return int(f);
    return -1;
}

// A ball rolled down the inlane while its flipper is held up, until it rests (slower than
// 5 mm/s for half a second). Answers the ball, or -1 when it came to no rest within 8 s; the
// flipper stays up.
int cradle(PlayHarness& play, const Lane& lane, int flipper) {
    const auto key = KeyPad::Key(play.flippers()[size_t(flipper)].button);
    const int i = play.liveBall();
    play.clearOthers(i);
    // Set down in the inlane just above its switch, rolling towards the flipper.
    const Vec at = play.nodePlace(lane.sensor);
    play.place(i, {at.x, PlayHarness::ballRadius, at.z - 0.015}, {0, 0, 0.3});
    play.press(key, true);
    int still = 0;
    play.run(8.0, [&] {
        still = norm(play.velocity(i)) < 0.005 ? still + 1 : 0;
        return still > 30 || !play.inPlay(i);
    });
    return still > 30 ? i : -1;
}

// An aimed full shot from the cradle: the flipper let go, and pressed again `delay` frames later
// while the ball rolls down the lowered bat. Answers how many of the gates the ball then passed
// in order within 2.5 s (a gate is a switch that closes, or a node the ball comes within 3 cm
// of); `heading`
// is the ball's direction 15 cm from the pivot in degrees off straight up the table (positive
// to the right) and `speed` its speed then.
int shoot(PlayHarness& play, const Lane& lane, int flipper, int delay, const std::vector<const char*>& gates,
          double* heading = nullptr, double* speed = nullptr) {
    const PlayHarness::Flipper& f = play.flippers()[size_t(flipper)];
    const auto key = KeyPad::Key(f.button);
    const int i = cradle(play, lane, flipper);
    if (i < 0)
        return -1;
    play.press(key, false);
    play.run(delay * PlayHarness::dt);
    play.press(key, true);
    size_t passed = 0;
    long closures = -1;
    bool measured = false;
    // A direct shot: a ball that finds the gates after bouncing about for longer is no aim.
    play.run(2.5, [&] {
        if (!play.inPlay(i))
            return true;
        if (!measured && tableplay::flat(play.position(i), f.pivot) > 0.15) {
            measured = true;
            const Vec v = play.velocity(i);
            if (heading)
                *heading = std::atan2(v.x, -v.z) * 180 / 3.14159265358979;
            if (speed)
                *speed = std::hypot(v.x, v.z);
        }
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

// Held up, a flipper cradles the ball its inlane feeds: the ball rests against the bat, stopped
// by the guide's end; let go, the ball rolls down the lowered bat to its tip within a second.
TEST_F(TablePlay, AHeldFlipperCradlesTheInlanesBallWhichRollsDownTheBatWhenLetGo) {
    for (const Lane& lane : profile().lanes) {
        if (lane.drains)
            continue;
        const int f = flipperNamed(play(), lane.flipper);
        ASSERT_GE(f, 0) << lane.flipper;
        const PlayHarness::Flipper& flipper = play().flippers()[size_t(f)];
        ASSERT_TRUE(play().serve());
        const int i = cradle(play(), lane, f);
        ASSERT_GE(i, 0) << lane.sensor << ": the ball comes to no rest";
        const std::string touching = play().touching(play().position(i));
        EXPECT_EQ(play().touchedFlipper(i), f) << lane.sensor << ": the ball rests on " << touching;
        EXPECT_NE(touching.find(lane.guide), std::string::npos)
            << lane.sensor << ": the ball rests on " << touching;
        play().press(KeyPad::Key(flipper.button), false);
        double reached = -1;
        play().run(1.0, [&] {
            if (tableplay::flat(play().position(i), flipper.pivot) > 0.8 * flipper.reach)
                reached = play().time();
            return reached >= 0;
        });
        EXPECT_GE(reached, 0) << lane.sensor << ": the ball stays at x " << play().position(i).x << " z "
                              << play().position(i).z;
    }
}

TEST_F(TablePlay, AimedFullShotsFromTheCradleMakeTheRampTheOrbitAndTheSaucer) {
    for (const Shot& shot : profile().shots) {
        const Lane& lane = laneNamed(shot.lane);
        const int flipper = flipperNamed(play(), lane.flipper);
        ASSERT_GE(flipper, 0) << lane.flipper;
        ASSERT_GE(play().flippers()[size_t(flipper)].button, 0) << lane.flipper << " has no button";
        // The aim is when the flipper is pressed again: the first delay whose shot passes every gate.
        int aimed = -1, best = 0;
        double heading = 0, speed = 0;
        for (int delay = 0; delay <= 45 && aimed < 0; ++delay) {
            ASSERT_TRUE(play().serve());
            const int passed = shoot(play(), lane, flipper, delay, shot.gates, &heading, &speed);
            ASSERT_GE(passed, 0) << lane.sensor << ": no cradle";
            best = std::max(best, passed);
            if (passed == int(shot.gates.size()))
                aimed = delay;
        }
        EXPECT_GE(aimed, 0) << shot.what << ": no shot passed more than " << best << " of "
                            << shot.gates.size() << " gates";
        std::printf("%s: %s pressed %d frames after letting go (heading %.1f degrees, %.2f m/s)\n", shot.what,
                    lane.flipper, aimed, heading, speed);
    }
}

// The rules switch the ramp's diverter so that balls leave the ramp by each of its exits.
TEST_F(TablePlay, RampsMadeLeaveByBothExits) {
    const RampReturn& ramp = profile().ramp;
    int left = 0, right = 0;
    for (int made = 0; made < 4; ++made) {
        ASSERT_TRUE(play().serve());
        const int i = only(ramp.at, ramp.v);
        const bool out =
            play().run(3.0, [&] { return play().position(i).z > ramp.endZ || !play().inPlay(i); });
        ASSERT_TRUE(out && play().inPlay(i)) << "ramp " << made << ": the ball stays at x "
                                             << play().position(i).x << " z " << play().position(i).z;
        (play().position(i).x < ramp.splitX ? left : right) += 1;
    }
    std::printf("4 ramps: %d by the left exit, %d by the right\n", left, right);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

// Two ramps lock two balls and put a second ball in play through the shooter lane's
// auto-launch, switching to the multiball camera; a drain with two in play does not end the
// ball and brings the player's view back, the drain of the last one ends the ball.
TEST_F(TablePlay, TheSecondLockStartsATwoBallMultiballUnderItsOwnCameraThatEndsWithTheLastBall) {
    auto* manager = dynamic_cast<BallManager*>(gltest::FindKey(play().table(), "balls"));
    ASSERT_NE(manager, nullptr);
    auto inPlay = [&] {
        int n = 0;
        for (int b = 0; b < play().ballCount(); ++b)
            n += play().inPlay(b) ? 1 : 0;
        return n;
    };
    // The layout's camera the program shows (the rules switch between fixed views).
    auto view = [&] { return tableplay::nameOf(play().table().GetPlayTable()->fixedCamera); };
    const Lane& lane = laneNamed("inlane_left");
    const int f = flipperNamed(play(), lane.flipper);
    const auto key = KeyPad::Key(play().flippers()[size_t(f)].button);
    const Vec drain = play().nodePlace("drain");
    auto drainBall = [&](int i) {
        play().place(i, {drain.x, PlayHarness::ballRadius, drain.z - 0.03}, {0, 0, 0.5});
        play().run(1.0, [&] { return !play().inPlay(i); });
        play().run(0.5);
    };
    // The ball waits in a cradle until its save is over.
    auto outlastTheSave = [&] {
        ASSERT_GE(cradle(play(), lane, f), 0);
        play().run(9.0);
        play().press(key, false);
    };
    // A fresh ball (the rules count ramps per ball): the balls in play drain after their save,
    // and so do those the other tests took off the table, until the next one is served.
    outlastTheSave();
    for (int b = 0; b < play().ballCount(); ++b)
        if (play().position(b).x > play().layout().width / 2 && play().ball(b).gravityFactor == 0) {
            play().ball(b).gravityFactor = 1;
            drainBall(b);
        }
    for (int b = 0; b < 3 && play().liveBall() >= 0; ++b)
        drainBall(play().liveBall());
    ASSERT_TRUE(play().serve());
    outlastTheSave();
    ASSERT_EQ(inPlay(), 1);
    EXPECT_EQ(view(), "camera");
    const long made = play().switches()["ramp_made"].closures;
    const RampReturn& ramp = profile().ramp;
    for (int r = 0; r < 2; ++r) {
        const int i = play().liveBall();
        play().place(i, ramp.at, ramp.v);
        play().run(3.0, [&] { return play().position(i).z > ramp.endZ || !play().inPlay(i); });
        if (r < 1) {
            EXPECT_EQ(inPlay(), 1) << "after ramp " << r + 1;
        }
    }
    EXPECT_EQ(play().switches()["ramp_made"].closures - made, 2);
    ASSERT_TRUE(play().run(3.0, [&] { return inPlay() == 2; })) << "no second ball comes into play";
    EXPECT_EQ(view(), "cam_multi") << "two balls in play";
    const int ballsLeft = manager->BallsLeft;
    drainBall(play().liveBall());
    EXPECT_EQ(manager->BallsLeft, ballsLeft) << "a drain with two balls in play ends the ball";
    EXPECT_EQ(inPlay(), 1);
    EXPECT_EQ(view(), "camera") << "one ball left";
    drainBall(play().liveBall());
    EXPECT_TRUE(manager->BallsLeft != ballsLeft || play().table().IsGameOver())
        << "the last ball's drain does not end the ball";
}

// The ramp (or a plunge round the top) lights the magnet, and a ball that drains before an inlane
// leaves it on: the next ball, waiting on the plunger without gravity, must not be pulled off it
// while the player takes his time, and the launch button must still serve it. The orbit across
// the top lights it here: two ramps would lock two balls and start a multiball.
TEST_F(TablePlay, TheNextBallWaitsOnThePlungerAfterADrainWithTheMagnetOn) {
    const Vec drain = play().nodePlace("drain"), plunger = play().nodePlace("plunger");
    const Vec orbitTop = {-0.045, PlayHarness::ballRadius, -0.508}, orbitTopV = {1.0, 0, 0};
    auto drainBall = [&](int i) {
        play().place(i, {drain.x, PlayHarness::ballRadius, drain.z - 0.03}, {0, 0, 0.5});
        play().run(1.0, [&] { return !play().inPlay(i); });
    };
    // A fresh ball: the one in play drains until no ball is left in play.
    for (int n = 0; n < 4 && play().liveBall() >= 0; ++n)
        drainBall(play().liveBall());
    ASSERT_TRUE(play().serve());
    const long orbits = play().switches()["orbit_top"].closures;
    // Within its save: the ball makes the orbit and drains at once; it comes back.
    const int i = play().liveBall();
    play().place(i, orbitTop, orbitTopV);
    play().run(0.2);
    drainBall(i);
    ASSERT_TRUE(play().run(3.0, [&] { return play().liveBall() >= 0; })) << "the drain was not saved";
    // The saved ball makes the orbit too and drains: the ball is over (its bonus counted), the
    // next one is made ready.
    const int saved = play().liveBall();
    play().place(saved, orbitTop, orbitTopV);
    play().run(0.2);
    EXPECT_GE(play().switches()["orbit_top"].closures - orbits, 2) << "the orbit not made";
    drainBall(saved);
    int waiting = -1;
    play().run(8.0, [&] {
        for (int b = 0; b < play().ballCount(); ++b)
            if (tableplay::flat(play().position(b), plunger) < 0.01 && play().ball(b).gravityFactor == 0)
                waiting = b;
        return waiting >= 0;
    });
    ASSERT_GE(waiting, 0) << "no ball waits on the plunger";
    play().run(10.0);
    EXPECT_LT(tableplay::flat(play().position(waiting), plunger), 0.005)
        << "the waiting ball moved to x " << play().position(waiting).x << " z "
        << play().position(waiting).z;
    EXPECT_TRUE(play().serve(5)) << "the launch button does not serve the waiting ball";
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
