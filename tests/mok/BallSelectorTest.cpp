// The ball selector over the host's ball list: balls placed in the table's slots the way
// the ball registry places them.

#include "ZIvozo/MOK/Sensor.h"
#include "mok/HostFixture.h"

#include "Physics/Ball.h"

namespace moktest {
namespace {

class BallSelectorTest : public HostTest {};

TEST_F(BallSelectorTest, TheHighestBallWinsLowerNumbersOnTiesAndMissingBallsAreSkipped) {
    gltest::Snippet logic({"HarnessTicker", "HarnessPhases", "BallSelector", "HarnessProbe"});
    for (int q = 0; q < 9; ++q)
        logic.Object("t" + std::to_string(q), "HarnessTicker");
    logic.Object("phases", "HarnessPhases").Object("pick", "BallSelector");
    logic.Object("top", "HarnessProbe").Connect("pick", "topBall", "top", "Qo::s64");
    logic.Object("none", "HarnessProbe").Connect("pick", "noBall", "none", "void");
    WriteLogic("game/GL/1", logic);
    Build();
    table->Initialize();

    Physics::Ball bodies[4];
    BallDouble balls[4];
    const float ys[4] = {1.0f, 5.0f, 5.0f, 2.0f};
    const float zs[4] = {9.0f, 0.0f, 3.0f, 9.0f};
    for (int n = 0; n < 4; ++n) {
        bodies[n].position = Qo::Point3_float(0.0f, ys[n], zs[n]);
        balls[n].index = n;
        balls[n].body = &bodies[n];
        table->RegisterBall(&balls[n]);
    }
    // Ball 3 lost its physics ball.
    balls[3].body = nullptr;
    BallSelector* pick = gltest::Find<BallSelector>(*table, "pick");
    gltest::HarnessProbe::Log().clear();
    pick->OngetTopBallfromBits(0b1111);     // y: 1 and 2 tie at 5, 1 wins
    pick->OngetTopBallfromBitsBy_Y(0b1101); // 2
    pick->OngetTopBallfromBitsBy_Z(0b1011); // z: 0 (ball 3 skipped)
    pick->OngetTopBallfromBits(1ll << 40);  // only bits above 31
    pick->OngetTopBallfromBits(1ll << 20);  // a ball the table lacks
    pick->OngetTopBallfromBits(0);
    EXPECT_EQ(gltest::HarnessProbe::LogLines(),
              (std::vector<std::string>{"top.Qo::s64=1", "top.Qo::s64=2", "top.Qo::s64=0", "top.Qo::s64=-1",
                                        "top.Qo::s64=-1", "none.void=0"}));
}

} // namespace
} // namespace moktest
