// The demo table's game flow: the ball manager's score texts from two setups on the score
// channel, laid out apart so that every text shows on the dot matrix, a hot-seat handler, a
// polygon sensor on the drain that tells the ball manager which ball went out, and probes on
// the game-flow signals.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_game(DemoLogic& logic) {
    // The score on top, the ball bottom left, the player (or, in single play, the score
    // speed) bottom right, the best minute in the middle; the second setup's score sits in
    // the middle on the right. The detailed feedback uses the small font with its ':'.
    struct Place {
        const char* key;
        const char* font;
        const char* horizontal;
        const char* vertical;
    };
    const Place places[] = {
        {"msg_points", "dmd_font", "Center", "Up"},      {"msg_player", "dmd_font", "Right", "Down"},
        {"msg_ball", "dmd_font", "Left", "Down"},        {"msg_speed", "dmd_menu_font", "Right", "Down"},
        {"msg_best", "dmd_menu_font", "Left", "Center"}, {"msg_points_b", "dmd_font", "Right", "Center"}};
    for (const Place& p : places)
        logic.object(p.key, "Message")
            .reference(p.key, "font", p.font)
            .text(p.key, "horizontal", p.horizontal)
            .text(p.key, "vertical", p.vertical);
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
