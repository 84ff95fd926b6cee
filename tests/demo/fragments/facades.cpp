// The demo table's windows onto the ball manager and its ball helpers: a ball-manager
// interface and a ranking with probes on every signal, two pendulums (one on
// "pendulum_anchor", one anchored on ball 1), spline attachments onto "ramp_wire" (free and
// capturing), a capture interface, the debug ball placer at (25, -10, 150) hundredths, two
// last-launched objects and an inert test ball shooter whose signals reach probes.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& slot) {
    const std::string key = source + "_" + signal;
    logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, slot);
}

} // namespace

void demoFragment_facades(DemoLogic& logic) {
    logic.object("bmi", "BallManagerInterface");
    for (const char* signal : {"extraballAvailable", "ballSaverStatus", "ballSaver_Once", "lastPlayer",
                               "MultiplayerGame", "HotSeatGame"})
        probe(logic, "bmi", signal, "bool");
    for (const char* signal :
         {"totalExtraBalls", "lockedExtraBalls", "availableExtraBalls", "NumberOfPlayers", "ActualPlayer",
          "PlayerScore", "ballsLeft", "ballsLeftOnThePlayfield", "remainingBalls"})
        probe(logic, "bmi", signal, "Qo::s64");
    probe(logic, "bmi", "ballSaver_remainingTime", "float");
    probe(logic, "bmi", "extraBallAccepted", "void");
    probe(logic, "bmi", "extraBallDenied", "void");

    logic.object("rank", "Ranking");
    for (const char* signal : {"place", "player1_score", "player2_score", "player3_score", "player4_score"})
        probe(logic, "rank", signal, "Qo::s64");

    logic.object("pendulum", "PendulumBallConstraint").text("pendulum", "geometry", demo::pendulum_anchor);
    logic.object("pendulum_ball", "PendulumBallConstraint")
        .text("pendulum_ball", "geometry", demo::pendulum_anchor)
        .number("pendulum_ball", "minLength", "0.1")
        .number("pendulum_ball", "maxLength", "0.2");
    if (logic.has("ball_1"))
        logic.reference("pendulum_ball", "ballCenter", "ball_1");

    logic.object("spline_free", "AttachBallToSpline").text("spline_free", "spline", demo::ramp_wire);
    logic.object("spline_held", "AttachBallToSpline")
        .text("spline_held", "spline", demo::ramp_wire)
        .number("spline_held", "setCaptured", "True");
    logic.object("capture", "BallCaptureInterface");
    probe(logic, "capture", "ballCaptured", "bool");

    logic.object("placer", "DBG_BallMover")
        .number("placer", "Pos_X", "25")
        .number("placer", "Pos_Y", "-10")
        .number("placer", "Pos_Z", "150");
    logic.object("last_a", "DebugLastLaunched").object("last_b", "DebugLastLaunched");
    probe(logic, "last_a", "ball", "Qo::s64");
    probe(logic, "last_b", "ball", "Qo::s64");

    logic.object("shooter", "TestBallShooter");
    probe(logic, "shooter", "testComplette", "void");
    probe(logic, "shooter", "Launch", "Qo::s64");
}

} // namespace qotest
