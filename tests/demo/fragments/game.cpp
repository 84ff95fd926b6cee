// The demo table's game flow: the ball manager's score texts from two setups on the score
// channel, a hot-seat handler, a polygon sensor on the drain that tells the ball manager which
// ball went out, and probes on the game-flow signals.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_game(DemoLogic& logic) {
    for (const char* key : {"msg_points", "msg_player", "msg_ball", "msg_speed", "msg_best", "msg_points_b"})
        logic.object(key, "Message").reference(key, "font", "dmd_font").text(key, "horizontal", "Left");
    logic.object("setup_a", "ScoreDisplaySetup")
        .reference("setup_a", "pointsMsg", "msg_points")
        .reference("setup_a", "playersMsg", "msg_player")
        .reference("setup_a", "ScoreSpeedMessage", "msg_speed")
        .reference("setup_a", "BestOneMinute", "msg_best")
        .reference("setup_a", "ballsLeftMsg", "msg_ball");
    // The second setup has a score-speed template but no best-minute one.
    logic.object("setup_b", "ScoreDisplaySetup")
        .reference("setup_b", "pointsMsg", "msg_points_b")
        .reference("setup_b", "playersMsg", "msg_player")
        .reference("setup_b", "ScoreSpeedMessage", "msg_speed")
        .reference("setup_b", "ballsLeftMsg", "msg_ball");
    logic.reference("balls", "DMI", "dmd_score_channel")
        .reference("balls", "DefaultScoreDisplaySetup", "setup_a");
    logic.object("hotseat", "HotSeatHandler");
    if (logic.has(demo::sensor_drain))
        logic.retype(demo::sensor_drain, "PolySensor");
    else
        logic.object(demo::sensor_drain, "PolySensor");
    logic.text(demo::sensor_drain, "Geometry", demo::sensor_drain)
        .number(demo::sensor_drain, "processEnabled", "True");
    logic.connect(demo::sensor_drain, "enteredList", "balls", "ballout");

    auto probe = [&logic](const std::string& source, const std::string& signal, const std::string& slot) {
        const std::string key = "game_" + signal;
        logic.object(key, "HarnessProbe");
        logic.connect(source, signal, key, slot);
    };
    probe("hotseat", "loaded", "void");
    probe("setup_b", "setupActivated", "void");
    for (const char* signal : {"startBallOutGame", "autoLaunchNeed", "shootAgain", "prepareGameOver",
                               "gameOver", "StartStartGameGame", "networkWaitingMessage"})
        probe("balls", signal, "void");
    for (const char* signal : {"penalty", "ballsLeftOnThePlayfield", "playerSelected", "PIP_Config_Changed"})
        probe("balls", signal, "Qo::s64");
}

} // namespace qotest
