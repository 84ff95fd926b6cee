// The frame benchmark's demo game (fragment "bench") through the table flow object with the
// game's own services: the game starts itself with six balls in play, a drain ends no ball
// and throws the ball back across the table, and each thrower throws its own ball.

#include "demo/DemoTableHost.h"
#include "mok/TableFlowSteps.h"

#include "Physics/Ball.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/GLTable.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace moktest {
namespace {

class BenchGameTest : public testing::Test {
protected:
    void SetUp() override {
        qotest::DemoTable demo;
        demo.logic = qotest::DemoTable::logicOf(
            {"physics", "dmd_messages", "dmd_channels", "scoring", "balls", "game", "bench"});
        host = std::make_unique<qotest::DemoTableHost>(demo, qotest::DemoTableHost::Gpu::Recorded);
        TableFlowSetUp setUp;
        // The achievements notice comes once per process: it stays the flow suite's to see.
        setUp.beforeMetaInfo = moktest::WithoutTrophies;
        InstallTableFlowSteps(*host, flow, setUp);
        gltest::HarnessProbe::Log().clear();
        ASSERT_TRUE(host->start()) << host->error();
        table = flow->GetTable();
        manager = gltest::Find<BallManager>(*table, "balls");
        ASSERT_TRUE(manager);
    }
    void TearDown() override {
        host.reset();
        gltest::HarnessProbe::Log().clear();
    }
    Physics::Ball& Sim(int i) { return *table->GetBall(i)->GetPhysicsBall(); }
    int Count(const std::string& line) {
        int n = 0;
        for (const std::string& l : gltest::HarnessProbe::LogLines())
            n += l.rfind(line, 0) == 0 ? 1 : 0;
        return n;
    }

    TableFlowGlobals globals;
    std::unique_ptr<qotest::DemoTableHost> host;
    GameFlowObject_Table* flow = nullptr;
    GLTable* table = nullptr;
    BallManager* manager = nullptr;
};

TEST_F(BenchGameTest, TheGameStartsWithSixBallsAndNoDrainEndsABallButThrowsItBack) {
    host->frames(2);
    ASSERT_TRUE(manager->Run);
    EXPECT_EQ(manager->Players, 1);
    EXPECT_EQ(Count("game_StartStartGameGame."), 1); // the game's probe still sees the call
    EXPECT_EQ(table->GetBallMask(), 0x3Fu);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Sim(i).active) << i;

    // Eight times a ball rolls from between the flippers into the drain: more drains than
    // balls, each seen by the ball manager and thrown back across the table.
    const long long ballsLeft = manager->BallsLeft;
    for (int drain = 0; drain < 8; ++drain) {
        Physics::Ball& ball = Sim(drain % 6);
        ball.position = ball.previousPosition = Qo::Point3_float(0.0f, 0.0135f, 0.455f);
        ball.velocity = Qo::Vector3_float(0, 0, 0.3f);
        ball.angularVelocity = Qo::Vector3_float();
        bool returned = false;
        for (int f = 0; f < 30 && !returned; ++f) {
            host->frame();
            returned = ball.position.z < 0.0f;
        }
        EXPECT_TRUE(returned) << drain << ": " << ball.position.x << ' ' << ball.position.z;
        EXPECT_GT(ball.velocity.x, 0.3f) << drain;
        host->frames(10);
    }
    EXPECT_GE(Count("hide."), 8); // the other balls drain now and then on their own
    EXPECT_EQ(Count("game_startBallOutGame."), 0);
    EXPECT_TRUE(manager->Run);
    EXPECT_EQ(manager->BallsLeft, ballsLeft);
    EXPECT_FALSE(table->IsGameOver());
}

TEST_F(BenchGameTest, EachThrowerThrowsItsBallAcrossTheTableFromItsRow) {
    for (long long i = 0; i < 6; ++i) {
        ASSERT_TRUE(
            gltest::CallSlot(gltest::FindKey(*table, "bench_throw_" + std::to_string(i)), "launch", i));
        const Physics::Ball& ball = Sim(int(i));
        EXPECT_FLOAT_EQ(ball.position.x, -0.2f) << i;
        EXPECT_FLOAT_EQ(ball.position.z, -0.05f * float(i)) << i;
        EXPECT_FLOAT_EQ(ball.velocity.x, 0.9f) << i;
        EXPECT_EQ(ball.velocity.z, 0.0f) << i;
    }
}

} // namespace
} // namespace moktest
