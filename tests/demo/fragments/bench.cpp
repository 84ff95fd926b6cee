// The frame benchmark's demo game: six balls kept in play. Balls 3 to 5 join the three of
// "balls"; the game starts itself for one player when the ball manager asks, and from then on
// no drain ends a ball (the ball-out count lies below every count of balls on the playfield);
// a drained ball is thrown straight back up the table. Six ball movers, "bench_throw_0" to
// "bench_throw_5" on the "mover_pos_" rows, throw ball i across the table from row i for a
// driver that keeps the balls moving. Needs "balls"; the drain's return needs "game".

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_bench(DemoLogic& logic) {
    for (int i = 3; i < 6; ++i) {
        const std::string key = "ball_" + std::to_string(i);
        logic.object(key, "Ball")
            .number(key, "index", std::to_string(i))
            .text(key, "Geometry", demo::ballModel);
    }

    // The start for one player, unless an earlier fragment answers the ball manager already.
    bool answered = false;
    for (const DemoLogic::Connection& c : logic.connections())
        answered = answered || (c.source == "balls" && c.signal == "StartStartGameGame" &&
                                c.destination.rfind("game_", 0) != 0);
    if (!answered) {
        logic.object("bench_players", "Cast_VOID_INT").number("bench_players", "data", "1");
        logic.connect("balls", "StartStartGameGame", "bench_players", "cast");
        logic.connect("bench_players", "signal", "balls", "startGame");
    }
    // The game's reset puts the ball-out count back to 0: it is lowered once the game runs.
    logic.object("bench_manager", "BallManagerInterface");
    logic.object("bench_no_ballout", "Cast_VOID_INT").number("bench_no_ballout", "data", "-1");
    logic.connect("balls", "StartStartGameGame", "bench_no_ballout", "cast");
    logic.connect("bench_no_ballout", "signal", "bench_manager", "setBallsNumberOfBallout");

    for (int i = 0; i < 6; ++i) {
        const std::string key = "bench_throw_" + std::to_string(i);
        logic.object(key, "BallMover")
            .text(key, "Geometry", "mover_pos_" + std::to_string(i))
            .number(key, "Power", "0.9");
    }
    // Across the table from the spinner's start, far from the drain.
    logic.object("bench_return", "BallMover")
        .text("bench_return", "Geometry", demo::spinner_start)
        .number("bench_return", "Power", "0.6");
    if (logic.has(demo::sensor_drain))
        logic.connect(demo::sensor_drain, "enteredList", "bench_return", "launch");
}

} // namespace qotest
