// The demo table's balls: three balls (numbers 1 and 0 declared in that order, the third
// unset), a slow box that ball 1 takes at every reset, the collision particle "spark" on the
// rubber material, a launcher whose ball house is the "ball_house" sensor, and probes on the
// balls', outlets' and the ball manager's signals; outlets of every kind with two modes and an
// explosion on "explosion_centre".

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& key,
           const std::string& slot) {
    if (!logic.has(key))
        logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, slot);
}

} // namespace

void demoFragment_balls(DemoLogic& logic) {
    logic.object("slow", "SlowBox").number("slow", "v0", "0.5");
    logic.object("ball_1", "Ball")
        .number("ball_1", "index", "1")
        .text("ball_1", "Geometry", demo::ballModel)
        .reference("ball_1", "defaultSlow", "slow");
    logic.object("ball_0", "Ball").number("ball_0", "index", "0").text("ball_0", "Geometry", demo::ballModel);
    logic.object("ball_2", "Ball").text("ball_2", "Geometry", demo::ballModel);
    if (logic.has("mat_rubber"))
        logic.text("mat_rubber", "collisionParticleFxName", demo::spark)
            .number("mat_rubber", "collisionParticleThresholdVelocity", "0.5");
    if (!logic.has(demo::ball_house))
        logic.object(demo::ball_house, "Sensor");
    logic.object("launcher", "LauncherBase").reference("launcher", "ballHouse", demo::ball_house);
    logic.object("balls", "BallManager");

    // Outlets: 5, 10, a base (-1), a priority of 2^32 (sorts as 0), -3, and an outlet of each
    // of two modes (priorities 7 and 2).
    logic.object("out_5", "Ballout").number("out_5", "Priority", "5");
    logic.object("out_base", "BalloutBase");
    logic.object("out_10", "Ballout").number("out_10", "Priority", "10");
    logic.object("out_wrap", "Ballout").number("out_wrap", "Priority", "4294967296");
    logic.object("out_neg", "Ballout").number("out_neg", "Priority", "-3");
    logic.object("mode_a", "ResourceOwner").number("mode_a", "priority", "7");
    logic.object("mode_b", "ResourceOwner").number("mode_b", "priority", "2");
    logic.object("out_mode_a", "OwnedBallout").reference("out_mode_a", "owner", "mode_a");
    logic.object("out_mode_b", "OwnedBallout").reference("out_mode_b", "owner", "mode_b");
    logic.object("out_orphan", "OwnedBallout");
    logic.object("boom", "Explosion").text("boom", "Geometry", demo::explosion_centre);

    for (const char* ball : {"ball_0", "ball_1", "ball_2"}) {
        probe(logic, ball, "Index", std::string(ball) + "_index", "Qo::s64");
        probe(logic, ball, "mass", std::string(ball) + "_mass", "float");
    }
    probe(logic, "ball_0", "BallContact", "ball_0_contact", "void");
    probe(logic, "ball_1", "BallContact", "ball_1_contact", "void");
    probe(logic, "balls", "hideBall", "hide", "Qo::s64");
    for (const char* out : {"out_5", "out_10", "out_wrap", "out_neg"})
        probe(logic, out, "ballout", std::string(out) + "_fired", "void");
    for (const char* out : {"out_mode_a", "out_mode_b", "out_orphan"})
        probe(logic, out, "Ballout", std::string(out) + "_fired", "void");
}

} // namespace qotest
