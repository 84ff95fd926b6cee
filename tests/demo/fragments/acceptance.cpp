// The demo table as one playable game: the ball manager's start question answered with one
// player (a hot-seat host gives its own count), a drain's ball-out sequence finished at once, the balls
// waiting beside the playfield, ball 0 waiting on the serve node until the plunger's release serves it at the
// bumper (once per ball), the flipper buttons moving the flippers, the game's first bumper hit lighting the
// extra ball (and raising the award on the display), messages for a saved ball, an extra ball and a tilt
// warning on the message channel, the ball-out threshold kept at a tilt, bookings of games, saves and
// warnings through booking interfaces, and the high-score check's answer for each player in turn (a finished
// initials entry or no high score) ending the game. Probes with the ids "game.*" sit on every signal the
// game's record lists.
//
// A signal has one connection: where an earlier fragment's probe listens, a replicator takes
// the signal and hands it to that probe first.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

#include <stdexcept>
#include <utility>

namespace qotest {

namespace {

// Routes source.signal through a new replicator of `type` ("VOID" or "INT"); its first output
// goes to the connection that was there (when there was one). Returns the replicator's key;
// the caller connects its outputs from "Signal2" on.
std::string tap(DemoLogic& logic, const std::string& source, const std::string& signal,
                const std::string& type) {
    const std::string key = "acc_tap_" + source + "_" + signal;
    logic.object(key, "Replicator" + type);
    const DemoLogic::Connection* earlier = nullptr;
    for (const DemoLogic::Connection& c : logic.connections())
        if (c.source == source && c.signal == signal)
            earlier = &c;
    if (earlier) {
        const DemoLogic::Connection old = *earlier;
        logic.connect(key, "Signal1", old.destination, old.slot);
    }
    logic.connect(source, signal, key, "input");
    return key;
}

void probe(DemoLogic& logic, const std::string& source, const std::string& outlet, const std::string& name,
           const std::string& slot) {
    const std::string key = "acc_" + name;
    logic.object(key, "HarnessProbe", "game." + name);
    logic.connect(source, outlet, key, slot);
}

// A message on the message channel: its event and an emitter raising it.
std::string message(DemoLogic& logic, const std::string& name, const std::string& textKey) {
    const std::string msg = "acc_" + name + "_msg", event = "acc_" + name + "_event",
                      emitter = "acc_" + name + "_emitter";
    logic.object(msg, "Message")
        .reference(msg, "font", "dmd_font")
        .text(msg, "msg", textKey)
        .text(msg, "horizontal", "Center")
        .text(msg, "vertical", "Center")
        .number(msg, "time", "2.0");
    logic.object(event, "Event").reference(event, "msg", msg);
    logic.object(emitter, "EventEmiter")
        .reference(emitter, "key", event)
        .reference(emitter, "DMI", "dmd_message_channel");
    return emitter;
}

} // namespace

void demoFragment_acceptance(DemoLogic& logic) {
    for (const char* needed :
         {"balls", "launcher", "mover", "plunger_ctrl", "pop_1", "saver", "nudge", "hs_list", "hs_console",
          "dmd_bonus", "hs_settings", "board", "sv_int", "dmd_message_channel", "dmd_bumper_hit",
          "flipper_ctrl", "flip_left", "flip_right"})
        if (!logic.has(needed))
            throw std::invalid_argument(std::string("the acceptance fragment needs ") + needed);

    // The table's gravity pulls down and towards the player (DemoTable::playable()).
    if (logic.has("table_physics"))
        logic.text("table_physics", "gravity", demo::gravity_game);

    // The start question: one player.
    const std::string start = tap(logic, "balls", "StartStartGameGame", "VOID");
    logic.object("acc_players", "Cast_VOID_INT").number("acc_players", "data", "1");
    probe(logic, start, "Signal2", "start", "void");
    logic.connect(start, "Signal3", "acc_players", "cast");
    logic.connect("acc_players", "signal", "balls", "startGame");

    // A drain's ball-out sequence ends at once.
    const std::string ballout = tap(logic, "balls", "startBallOutGame", "VOID");
    probe(logic, ballout, "Signal2", "ballOut", "void");
    logic.connect(ballout, "Signal3", "balls", "balloutFinished");

    // A hidden ball (every ball at the start, a drained one) waits on its own place beside
    // the playfield, without gravity. The plunger's release serves ball 0 from the mover's
    // node and launches it (the launcher's "ballLaunched" starts the saver); a
    // saved ball goes the same way without starting the saver again. Two balls always wait,
    // so the ball-out sequence starts when two are left.
    const std::string hide = tap(logic, "balls", "hideBall", "INT");
    for (const char* ball : {"ball_0", "ball_1", "ball_2"}) {
        const std::string index = ball + 5; // "0", "1", "2"
        const std::string test = "acc_hide_" + index, park = "acc_park_" + index,
                          number = "acc_park_no_" + index, fan = "acc_park_fan_" + index,
                          still = "acc_still_" + index;
        logic.object(test, "TestINT_VOID").number(test, "limit", index);
        logic.object(fan, "ReplicatorVOID");
        logic.object(number, "Cast_VOID_INT").number(number, "data", index);
        logic.object(park, "BallMoverNG").text(park, "Geometry", demo::park_ + index);
        logic.object(still, "Cast_VOID_FLOAT").number(still, "data", "0");
        logic.connect(hide, "Signal" + std::to_string(2 + (index[0] - '0')), test, "test");
        logic.connect(test, "equals", fan, "input");
        logic.connect(fan, "Signal1", number, "cast");
        logic.connect(number, "signal", park, "move");
        logic.connect(fan, "Signal2", still, "cast");
        logic.connect(still, "signal", ball, "setGravityMultiplier");
    }
    // The table's reset gives every ball its gravity back: the start parks them again.
    logic.object("acc_park_all", "ReplicatorVOID");
    for (int k = 0; k < 3; ++k) {
        const std::string number = "acc_park_start_" + std::to_string(k);
        logic.object(number, "Cast_VOID_INT").number(number, "data", std::to_string(k));
        logic.connect("acc_park_all", "Signal" + std::to_string(k + 1), number, "cast");
        logic.connect(number, "signal", hide, "input");
    }
    logic.object("acc_bmi", "BallManagerInterface");
    logic.object("acc_ballout_at", "Cast_VOID_INT").number("acc_ballout_at", "data", "2");
    logic.connect("acc_ballout_at", "signal", "acc_bmi", "setBallsNumberOfBallout");
    // The serve goes straight at the bumper; the drain spans the table's bottom
    // (DemoTable::playable()).
    logic.number("mover", "launchPower", "1.5");
    logic.text("mover", "Geometry", demo::serve_bumper);
    logic.text(demo::sensor_drain, "Geometry", demo::drain_wide);
    logic.object("acc_serve", "ReplicatorVOID");
    logic.object("acc_ball_no", "Cast_VOID_INT").number("acc_ball_no", "data", "0");
    logic.object("acc_served", "ReplicatorINT");
    logic.object("acc_wake", "Cast_VOID_FLOAT").number("acc_wake", "data", "1");
    logic.connect("acc_serve", "Signal1", "acc_wake", "cast");
    logic.connect("acc_wake", "signal", "ball_0", "setGravityMultiplier");
    logic.connect("acc_serve", "Signal2", "acc_ball_no", "cast");
    logic.connect("acc_ball_no", "signal", "acc_served", "input");
    logic.connect("acc_served", "Signal1", "mover", "move");
    logic.connect("acc_served", "Signal2", "mover", "launch");
    probe(logic, "acc_served", "Signal3", "launch", "Qo::s64");

    // The plunger serves once per ball: a new ball (or an extra one) opens the gate again, so
    // a press while a ball is in play or after the last one serves nothing. The saver guards
    // the first ball of a game only.
    const std::string release = tap(logic, "plunger_ctrl", "launchDetected", "VOID");
    probe(logic, release, "Signal2", "plunger", "void");
    logic.object("acc_serve_gate", "CounterFilterVOID").number("acc_serve_gate", "limit", "1");
    logic.object("acc_plunged", "ReplicatorVOID");
    logic.connect(release, "Signal3", "acc_serve_gate", "input");
    logic.connect("acc_serve_gate", "true", "acc_plunged", "input");
    logic.connect("acc_plunged", "Signal1", "acc_serve", "input");
    logic.object("acc_first_launch", "CounterFilterVOID").number("acc_first_launch", "limit", "1");
    logic.connect("acc_plunged", "Signal2", "acc_first_launch", "input");
    logic.connect("acc_first_launch", "true", "launcher", "ballLaunched");
    // A new ball (or an extra one) waits on the mover's node, still and in sight, until the
    // plunger's release; the game's first ball goes there once the start has parked them all.
    logic.object("acc_ball_ready", "ReplicatorVOID");
    logic.object("acc_ready_no", "Cast_VOID_INT").number("acc_ready_no", "data", "0");
    logic.connect("acc_ball_ready", "Signal1", "acc_serve_gate", "reset");
    logic.connect("acc_ball_ready", "Signal2", "acc_ready_no", "cast");
    logic.connect("acc_ready_no", "signal", "mover", "move");
    const std::string again = tap(logic, "balls", "autoLaunchNeed", "VOID");
    logic.connect(again, "Signal2", "acc_serve", "input");

    // The player's flipper buttons move the flippers.
    for (const auto& [side, arm] :
         {std::pair<std::string, const char*>{"left", "flip_left"}, {"right", "flip_right"}}) {
        const std::string pressed = tap(logic, "flipper_ctrl", side + "JustPressed", "VOID");
        logic.connect(pressed, "Signal2", arm, "PowerOn");
        logic.connect("flipper_ctrl", side + "JustReleased", arm, "PowerOff");
    }

    // The bumper: its award on the display, the first hit of a game lights the extra ball.
    const std::string bumper = tap(logic, "pop_1", "hit", "VOID");
    probe(logic, bumper, "Signal2", "bumper", "void");
    logic.connect(bumper, "Signal3", "dmd_bumper_hit", "input");
    logic.object("acc_first_hit", "CounterFilterVOID").number("acc_first_hit", "limit", "1");
    logic.connect(bumper, "Signal4", "acc_first_hit", "input");
    logic.connect("acc_first_hit", "true", "acc_bmi", "extraBallReached");
    logic.connect(start, "Signal5", "acc_first_hit", "reset");
    logic.connect(start, "Signal6", "acc_ballout_at", "cast");
    logic.connect(start, "Signal7", "acc_park_all", "input");
    logic.connect(start, "Signal8", "acc_first_launch", "reset");
    logic.connect(start, "Signal9", "acc_ready_no", "cast");
    probe(logic, "acc_bmi", "extraBallAccepted", "extraLit", "void");

    // Messages and bookings. A message that replaces the bumper's award ends it, and the bonus
    // that the award's end raises would put the award back beside the new message in the same
    // step (their dots mixed): the bonus scores without a message.
    logic.none("dmd_bonus", "msg");
    const std::string saved = tap(logic, "saver", "ballSaved", "VOID");
    probe(logic, saved, "Signal2", "ballSaved", "void");
    logic.connect(saved, "Signal3", message(logic, "saved", "DEMO_SAVED"), "emit");
    const std::string extra = tap(logic, "balls", "shootAgain", "VOID");
    probe(logic, extra, "Signal2", "shootAgain", "void");
    logic.connect(extra, "Signal3", message(logic, "extra", "DEMO_EXTRA"), "emit");
    logic.connect(extra, "Signal4", "acc_ball_ready", "input");
    const std::string warn = tap(logic, "nudge", "tiltWarn", "INT");
    probe(logic, warn, "Signal2", "tiltWarn", "Qo::s64");
    logic.object("acc_warned", "Cast_INT_VOID");
    logic.connect(warn, "Signal3", "acc_warned", "cast");
    logic.connect("acc_warned", "signal", message(logic, "warn", "DEMO_WARN"), "emit");
    probe(logic, "nudge", "tiltReached", "tilt", "void");
    // A tilt sets the ball-out threshold to 0, but two balls always wait beside the playfield:
    // the threshold goes back to 2 at once, so that the tilted ball's drain ends its turn (and
    // with it the tilt).
    if (logic.has("tilt_box_1")) {
        const std::string tilted = tap(logic, "tilt_box_1", "tiltActivated", "VOID");
        logic.connect(tilted, "Signal2", "acc_ballout_at", "cast");
        probe(logic, tap(logic, "tilt_box_1", "tiltReseted", "VOID"), "Signal2", "tiltOver", "void");
    }
    logic.connect(start, "Signal4", "sv_int", "inc");
    // Bookings of the game's moments beside "GAMES", each with an interface the logic counts
    // through and a probe pair ("booking.NAME.actual", "booking.NAME.allTime") on its values.
    auto booking = [&logic](const std::string& name, int place) {
        const std::string key = "acc_bk_" + name, face = key + "_if";
        logic.object(key, "BookingINT").text(key, "EntryName", name);
        if (logic.has("st_brep"))
            logic.connect("st_brep", "Signal" + std::to_string(place), key, "parent");
        logic.object(face, "BookingInterface_INT").reference(face, "Booking", key);
        for (const auto& [signal, id] :
             {std::pair<const char*, const char*>{"valueActual", "actual"}, {"valueAllTime", "allTime"}}) {
            const std::string probe = key + "_" + id;
            logic.object(probe, "HarnessProbe", "booking." + name + "." + id);
            logic.connect(face, signal, probe, "Qo::s64");
        }
        return face;
    };
    logic.connect(saved, "Signal4", booking("SAVES", 8), "inc");
    logic.connect(extra, "Signal5", booking("EXTRABALLS", 9), "inc");
    logic.connect(warn, "Signal4", booking("WARNINGS", 10), "inc");

    // Game over: the high-score check asks for player 1's final score, then (in a game of two)
    // for player 2's; each answer, a finished entry (once the console has stopped) or no high
    // score, goes on to the next check or ends the game. The check's case follows the number of
    // players at every turn: 1 ends the game, 2 checks player 2 next (and then ends it).
    logic.object("acc_hs_after", "CaseVOID4");
    logic.object("acc_hs_second", "ReplicatorVOID");
    logic.object("acc_hs_last", "Cast_VOID_INT").number("acc_hs_last", "data", "1");
    logic.object("acc_hs_player_2", "Cast_VOID_INT").number("acc_hs_player_2", "data", "1");
    logic.connect("acc_hs_after", "Signal2", "balls", "gameOverPrepared");
    logic.connect("acc_hs_after", "Signal3", "acc_hs_second", "input");
    logic.connect("acc_hs_second", "Signal1", "acc_hs_last", "cast");
    logic.connect("acc_hs_last", "signal", "acc_hs_after", "case");
    logic.connect("acc_hs_second", "Signal2", "acc_hs_player_2", "cast");
    logic.connect("acc_hs_player_2", "signal", "hs_list", "evaluateHighScore");
    logic.connect("acc_bmi", "NumberOfPlayers", "acc_hs_after", "case");
    const std::string done = tap(logic, "hs_console", "done", "VOID");
    probe(logic, done, "Signal2", "initialsDone", "void");
    logic.connect(done, "Signal3", booking("HIGHSCORES", 11), "inc");
    const std::string stopped = tap(logic, "hs_console", "deactivated", "VOID");
    logic.connect(stopped, "Signal2", "acc_hs_after", "input");
    const std::string none = tap(logic, "hs_list", "notHighScore", "VOID");
    probe(logic, none, "Signal2", "notHighScore", "void");
    logic.connect(none, "Signal3", "acc_hs_after", "input");
    // The player's score as it stands enters the list with the initials; at game over the
    // checked player's final score does.
    const std::string score = tap(logic, "board", "score", "INT");
    logic.connect(score, "Signal2", "hs_settings", "registerHighscore");
    const std::string entry = tap(logic, "hs_list", "inputInitial", "INT");
    logic.connect(entry, "Signal2", "acc_bmi", "getPlayerScore");
    logic.connect("acc_bmi", "PlayerScore", "hs_settings", "registerHighscore");
    const std::string initial = tap(logic, "hs_console", "initial", "STRING");
    probe(logic, initial, "Signal2", "initial", "GLUcs2");
    probe(logic, tap(logic, "balls", "gameOver", "VOID"), "Signal2", "gameOver", "void");
    const std::string next = tap(logic, "balls", "playerSelected", "INT");
    probe(logic, next, "Signal2", "ball", "Qo::s64");
    logic.object("acc_next_ball", "Cast_INT_VOID");
    logic.connect(next, "Signal3", "acc_next_ball", "cast");
    logic.connect("acc_next_ball", "signal", "acc_ball_ready", "input");
    logic.object("acc_count_players", "Cast_INT_VOID");
    logic.connect(next, "Signal4", "acc_count_players", "cast");
    logic.connect("acc_count_players", "signal", "acc_bmi", "getNumberOfPlayers");
}

} // namespace qotest
