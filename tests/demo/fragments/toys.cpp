// The demo table's toys: toys of every registered kind on the animation "toy" (toy.qoa:
// toy_up, toy_down and toy_shake, one second each, on toy_arm), a game mode with a
// controller of the main toy, a blend array, an interface, a controller and an interface
// that cannot work, and probes on every signal the tests read.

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
}

} // namespace qotest
