// The frame benchmark's demo game: six balls kept in play. Balls 3 to 5 join the three of
// "balls"; the game starts itself for one player when the ball manager asks, and from then on
// no drain ends a ball (the ball-out count lies below every count of balls on the playfield);
// a drained ball is thrown back across the table. Six ball movers, "bench_throw_0" to
// "bench_throw_5" on the "mover_pos_" rows, throw ball i across the table from row i for a
// driver that keeps the balls moving. Needs "balls"; the drain's return needs "game".

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

#include <string>

namespace qotest {

namespace {

// A signal has one connection: the receiver it had (the last connection made) moves behind a
// replicator on the replicator's first output. Answers that receiver's key ("" for none).
std::string behindReplicator(DemoLogic& logic, const std::string& source, const std::string& signal,
                             const std::string& replicator, const std::string& replicatorClass) {
    DemoLogic::Connection earlier;
    for (const DemoLogic::Connection& c : logic.connections())
        if (c.source == source && c.signal == signal)
            earlier = c;
    logic.object(replicator, replicatorClass);
    logic.connect(source, signal, replicator, "input");
    if (!earlier.destination.empty())
        logic.connect(replicator, "Signal1", earlier.destination, earlier.slot);
    return earlier.destination;
}

} // namespace

void demoFragment_bench(DemoLogic& logic) {
    for (int i = 3; i < 6; ++i) {
        const std::string key = "ball_" + std::to_string(i);
        logic.object(key, "Ball")
            .number(key, "index", std::to_string(i))
            .text(key, "Geometry", demo::ballModel);
    }

    // The ball manager's call for the game's start: the game starts for one player unless an
    // earlier fragment answers it already (a probe answers nothing), and the game's reset having
    // put the ball-out count back to 0, it is lowered far below every count of balls in play
    // (the count the manager keeps between drains goes below 0).
    const std::string answer =
        behindReplicator(logic, "balls", "StartStartGameGame", "bench_start", "ReplicatorVOID");
    if (answer.empty() || answer.rfind("game_", 0) == 0) {
        logic.object("bench_players", "Cast_VOID_INT").number("bench_players", "data", "1");
        logic.connect("bench_start", "Signal2", "bench_players", "cast");
        logic.connect("bench_players", "signal", "balls", "startGame");
    }
    logic.object("bench_manager", "BallManagerInterface");
    logic.object("bench_no_ballout", "Cast_VOID_INT").number("bench_no_ballout", "data", "-1000000");
    logic.connect("bench_start", "Signal3", "bench_no_ballout", "cast");
    logic.connect("bench_no_ballout", "signal", "bench_manager", "setBallsNumberOfBallout");

    for (int i = 0; i < 6; ++i) {
        const std::string key = "bench_throw_" + std::to_string(i);
        logic.object(key, "BallMover")
            .text(key, "Geometry", "mover_pos_" + std::to_string(i))
            .number(key, "Power", "0.9");
    }
    // A drained ball, once the ball manager has seen it, goes across the table from the
    // spinner's start, far from the drain.
    logic.object("bench_return", "BallMover")
        .text("bench_return", "Geometry", demo::spinner_start)
        .number("bench_return", "Power", "0.6");
    if (logic.has(demo::sensor_drain)) {
        behindReplicator(logic, demo::sensor_drain, "enteredList", "bench_drain", "ReplicatorINT");
        logic.connect("bench_drain", "Signal2", "bench_return", "launch");
    }
}

} // namespace qotest
