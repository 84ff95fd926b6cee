// One game of the demo table through the program's own start-up and main loop (see
// GameRig.h): the table started by name answers the start question with one player, parks
// every ball beside the playfield, and the plunger's release launches ball 0 at the bumper with the
// saver on.

#include "acceptance/GameRig.h"

#include "Physics/Ball.h"
#include "ZIvozo/MOK/BallManager.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace acceptance {
namespace {

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-" + name);
}

Physics::Ball* Sim(GLTable& table, int index) {
    BallService* ball = table.GetBall(index);
    return ball ? ball->GetPhysicsBall() : nullptr;
}

// The probe lines of the "acceptance" fragment ("name.slot=value") since the last call.
std::vector<std::string> Taken() {
    std::vector<std::string> out;
    for (const std::string& line : gltest::HarnessProbe::LogLines())
        out.push_back(line);
    gltest::HarnessProbe::Log().clear();
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DemoGame, TheTableStartedByNameStartsAOnePlayerGameAndThePlungerLaunchesTheWaitingBall) {
    gltest::HarnessProbe::Log().clear();
    GameRig rig(scratch("launch"));
    ASSERT_TRUE(rig.start());
    GLTable& table = *rig.table();
    rig.step();
    const std::vector<std::string> started = Taken();
    EXPECT_TRUE(Has(started, "game.start.void=0"));
    EXPECT_TRUE(Has(started, "game.ball.Qo::s64=0"));
    auto* manager = gltest::Find<BallManager>(table, "balls");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->Run);
    EXPECT_EQ(manager->Players, 1);
    EXPECT_EQ(manager->BallsLeft, 3);

    // The ball to play waits still on the serve node, in sight; the others on their places
    // beside the playfield. None has gravity.
    for (int i = 0; i < 60; ++i)
        rig.step();
    for (int i = 0; i < 3; ++i) {
        Physics::Ball* ball = Sim(table, i);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->gravityFactor, 0.0f) << i;
        EXPECT_NEAR(ball->position.x, i == 0 ? -0.12f : 0.29f, 1e-4f) << i;
        EXPECT_NEAR(ball->position.z, i == 0 ? 0.15f : -0.45f + 0.04f * float(i), 1e-4f) << i;
    }
    EXPECT_EQ(Sim(table, 0)->velocity.z, 0.0f);
    Taken();
    rig.keys.press(KeyPad::Plunger, true);
    for (int i = 0; i < 30; ++i)
        rig.step();
    EXPECT_TRUE(Taken().empty()) << "nothing happens while the plunger is held";
    rig.keys.press(KeyPad::Plunger, false);
    std::vector<std::string> released;
    for (int i = 0; i < 30 && !Has(released, "game.plunger.void=0"); ++i) {
        rig.step();
        for (const std::string& line : Taken())
            released.push_back(line);
    }
    EXPECT_TRUE(Has(released, "game.plunger.void=0"));
    EXPECT_TRUE(Has(released, "game.launch.Qo::s64=0"));
    EXPECT_TRUE(Has(released, "saver_on.void=0"));
    Physics::Ball* ball = Sim(table, 0);
    EXPECT_EQ(ball->gravityFactor, 1.0f);
    EXPECT_LT(ball->velocity.z, -1.0f); // up the table
    float highest = ball->position.z;
    for (int i = 0; i < 20; ++i) {
        rig.step();
        highest = std::min(highest, ball->position.z);
    }
    EXPECT_LT(highest, 0.0f); // up to the bumper
    EXPECT_NEAR(Sim(table, 1)->position.x, 0.29f, 1e-4f);
    EXPECT_EQ(manager->BallsLeft, 3);
    fs::remove_all(rig.home());
}

// The statistics screen's rows name the demo's ranked bookings in words: the demo's string
// tables hold their keys.
TEST(DemoGame, TheStatisticsScreenNamesTheDemosBookingsInWords) {
    GameRig rig(scratch("statistics"));
    ASSERT_TRUE(rig.start());
    GLTable& table = *rig.table();
    rig.step();
    std::vector<std::string> names, values;
    for (int i = 0; i < table.GetStatsNum(); ++i) {
        names.emplace_back(table.GetStatName(i));
        values.emplace_back(table.GetStatValue(i, 0));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Play time", "Games"}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].substr(values[0].size() - 2), " h") << values[0];
    fs::remove_all(rig.home());
}

} // namespace
} // namespace acceptance
