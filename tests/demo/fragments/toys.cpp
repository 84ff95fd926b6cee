// The demo table's toys: toys of every registered kind on the animation "toy" (toy.qoa:
// toy_up, toy_down and toy_shake, one second each, on toy_arm), a game mode with a
// controller of the main toy, a blend array, an interface, a controller and an interface
// that cannot work, a manual controller, goal resolvers on two route toys (one wired to its
// controller in this file, one left to the tests' probes), a weighted solution, and probes
// on every signal the tests read.

#include "demo/DemoLogic.h"

namespace qotest {

namespace {

// The state count travels in the type name ("MechanicsX16").
void toy(DemoLogic& logic, const std::string& key, const std::string& className,
         const std::vector<std::string>& clips) {
    logic.object(key, className).text(key, "Animation", "toy").text(key, "Geometry", "toy_arm");
    for (size_t i = 0; i < clips.size(); ++i)
        logic.text(key, "clip" + std::to_string(i), clips[i]);
}

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& key,
           const std::string& slot) {
    if (!logic.has(key))
        logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, slot);
}

// Resolver clip k leads from start[k] to end[k].
void clipTable(DemoLogic& logic, const std::string& key, const std::vector<std::pair<int, int>>& clips) {
    for (size_t k = 0; k < clips.size(); ++k)
        logic.number(key, "possibility_" + std::to_string(k) + "_START_state", std::to_string(clips[k].first))
            .number(key, "possibility_" + std::to_string(k) + "_END_state", std::to_string(clips[k].second));
}

} // namespace

void demoFragment_toys(DemoLogic& logic) {
    toy(logic, "toy", "Mechanics", {"toy_up", "toy_down", "toy_shake"});
    logic.number("toy", "blendTime", "0.25").number("toy", "OrigSpeed", "3");
    toy(logic, "toy_base", "MechanicsBase", {"toy_up"});
    // Slot 2 lies beyond the two states and is ignored.
    toy(logic, "toy_x", "MechanicsX", {"toy_up", "toy_down", "toy_shake"});
    toy(logic, "toy_x16", "MechanicsX16", {"toy_up"});
    toy(logic, "toy_x150", "MechanicsX150", {"toy_up"});
    toy(logic, "toy_x200", "MechanicsX200", {"toy_up"});
    // Two slots on one clip.
    toy(logic, "toy_dup", "MechanicsX4", {"toy_up", "toy_shake", "toy_shake"});
    toy(logic, "toy_manual", "MechanicsX4", {"toy_up", "toy_down"});
    logic.number("toy_manual", "totalManual", "1");
    // A clip the animation lacks and an empty slot.
    toy(logic, "toy_missing", "MechanicsX4", {"toy_nope", "toy_down"});
    logic.object("toy_anim", "Animation").text("toy_anim", "Animation", "toy");

    logic.object("toy_mode", "ResourceOwner").number("toy_mode", "priority", "1");
    logic.object("toy_blend", "ArrayFLOAT");
    logic.object("toy_ctrl", "MechanicsController")
        .reference("toy_ctrl", "Owner", "toy_mode")
        .reference("toy_ctrl", "Resource", "toy");
    logic.object("toy_iface", "MechanicsControllerInterface")
        .reference("toy_iface", "controller", "toy_ctrl");
    // Without an owner: inert. The interface names no controller.
    logic.object("toy_lost_ctrl", "MechanicsController").reference("toy_lost_ctrl", "Resource", "toy_x");
    logic.object("toy_lost_iface", "MechanicsControllerInterface");
    logic.object("toy_dup_mode", "ResourceOwnerBase");
    logic.object("toy_dup_ctrl", "MechanicsController")
        .reference("toy_dup_ctrl", "Owner", "toy_dup_mode")
        .reference("toy_dup_ctrl", "Resource", "toy_dup");

    // The manual controller of the main toy.
    logic.object("toy_manual_ctrl", "ManualAnimationController")
        .reference("toy_manual_ctrl", "Owner", "toy_mode")
        .reference("toy_manual_ctrl", "Resource", "toy");
    logic.object("toy_manual_lost", "ManualAnimationController")
        .reference("toy_manual_lost", "Resource", "toy");

    // Route toys: positions 0, 1, 2 in a ring (clip 0: 2 -> 0, 1: 0 -> 1, 2: 1 -> 2), and
    // position 3, which only leaves (clip 3, an empty slot) and so cannot be reached.
    const std::vector<std::pair<int, int>> ring = {{2, 0}, {0, 1}, {1, 2}, {3, 0}};
    for (const std::string route : {"route", "route2"}) {
        toy(logic, "toy_" + route, "Mechanics", {"toy_up", "toy_down", "toy_shake"});
        logic.object("toy_" + route + "_ctrl", "MechanicsController")
            .reference("toy_" + route + "_ctrl", "Owner", "toy_mode")
            .reference("toy_" + route + "_ctrl", "Resource", "toy_" + route);
    }
    // Wired here: hops and requested clips go to the controller, its arrivals come back.
    logic.object("r_semi", "SemiAbstractResolver_X4")
        .reference("r_semi", "Owner", "toy_mode")
        .reference("r_semi", "mechanics", "toy_route");
    clipTable(logic, "r_semi", ring);
    logic.connect("r_semi", "goState", "toy_route_ctrl", "rewind")
        .connect("r_semi", "rewindState", "toy_route_ctrl", "rewind")
        .connect("r_semi", "rewindState_withBlend", "toy_route_ctrl", "rewind_withBlend")
        .connect("toy_route_ctrl", "stateReached", "r_semi", "_stateReached");
    // Probed: the tests pass hops and requested clips on; noWay is left unconnected. Its
    // pauser mode's continue checks the route again.
    logic.object("r_pauser", "ResourceOwner");
    logic.object("r_abs", "AbstractResolver_X4")
        .reference("r_abs", "Owner", "toy_mode")
        .reference("r_abs", "mechanics", "toy_route2")
        .reference("r_abs", "PauserOwner", "r_pauser");
    clipTable(logic, "r_abs", ring);
    logic.connect("toy_route2_ctrl", "stateReached", "r_abs", "_stateReached");
    // Two routes from 0 to 1: clip 0 directly, or clips 1 and 2 through 2; weight set 1
    // makes the direct clip dear.
    logic.object("r_selector", "IntNumber");
    logic.object("r_weights", "ArrayFLOATX3").number("r_weights", "Item0", "5");
    logic.number("r_weights", "Item1", "1").number("r_weights", "Item2", "1");
    logic.object("r_special", "SpecialSolutionX2")
        .reference("r_special", "solutionSelector", "r_selector")
        .reference("r_special", "weights_1", "r_weights");
    logic.object("r_special1", "SpecialSolution");
    logic.object("r_weighted", "SemiAbstractResolver_X4")
        .reference("r_weighted", "Owner", "toy_mode")
        .reference("r_weighted", "mechanics", "toy_route")
        .reference("r_weighted", "specialSolution", "r_special");
    clipTable(logic, "r_weighted", {{0, 1}, {0, 2}, {2, 1}});
    logic.object("r_lost", "SemiAbstractResolver_").reference("r_lost", "mechanics", "toy_route");

    probe(logic, "toy", "enteringState", "p_entering", "Qo::s64");
    probe(logic, "toy", "AnimFinished", "p_finished", "Qo::s64");
    probe(logic, "toy", "SpeedSetted", "p_speed", "float");
    probe(logic, "toy_dup", "AnimFinished", "p_dup_finished", "Qo::s64");
    probe(logic, "toy_manual", "AnimFinished", "p_manual_finished", "Qo::s64");
    probe(logic, "toy_missing", "enteringState", "p_missing_entering", "Qo::s64");
    probe(logic, "toy_ctrl", "stateReached", "c_reached", "Qo::s64");
    probe(logic, "toy_ctrl", "stateReady", "c_ready", "Qo::s64");
    probe(logic, "toy_ctrl", "stateReached_02", "c_reached_02", "void");
    probe(logic, "toy_ctrl", "stateReached_03", "c_reached_03", "void");
    probe(logic, "toy_ctrl", "stateReached_05", "c_reached_05", "void");
    probe(logic, "toy_ctrl", "reportedState", "c_reported", "Qo::s64");
    probe(logic, "toy_ctrl", "clipTime", "c_clip_time", "float");
    probe(logic, "toy_ctrl", "isPlaying", "c_playing", "void");
    probe(logic, "toy_ctrl", "isStopped", "c_stopped", "void");
    probe(logic, "toy_iface", "reportedState", "i_reported", "Qo::s64");
    probe(logic, "toy_iface", "clipTime", "i_clip_time", "float");
    probe(logic, "toy_iface", "isPlaying", "i_playing", "void");
    probe(logic, "toy_iface", "isStopped", "i_stopped", "void");
    probe(logic, "toy_lost_iface", "isStopped", "lost_stopped", "void");
    probe(logic, "toy_lost_ctrl", "stateReady", "lost_ready", "Qo::s64");
    probe(logic, "toy_dup_ctrl", "stateReached", "d_reached", "Qo::s64");
    probe(logic, "toy_route", "enteringState", "rt_entering", "Qo::s64");
    probe(logic, "toy_route2", "enteringState", "rt2_entering", "Qo::s64");
    probe(logic, "r_semi", "stateReached", "rs_reached", "Qo::s64");
    probe(logic, "r_semi", "stateReady", "rs_ready", "Qo::s64");
    probe(logic, "r_semi", "clipPlayed", "rs_played", "Qo::s64");
    probe(logic, "r_semi", "noWay", "rs_noway", "void");
    probe(logic, "r_abs", "goState", "ra_go", "Qo::s64");
    probe(logic, "r_abs", "rewindState", "ra_rewind", "Qo::s64");
    probe(logic, "r_abs", "rewindState_withBlend", "ra_rewind_blend", "Qo::s64");
    probe(logic, "r_abs", "clipPlayed", "ra_played", "Qo::s64");
    probe(logic, "r_abs", "stateReached", "ra_reached", "Qo::s64");
    probe(logic, "r_abs", "stateReady", "ra_ready", "Qo::s64");
}

} // namespace qotest
