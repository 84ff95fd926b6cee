// The demo table's spinner: "spinner_1" on its node (a thin vane hinged along x across a
// lane), a "SpinnerX3" without a node (it stays inert; its record holds three slots), a turn
// counter and an angle follower on "spinner_1" in one mode, a second mode, and probes on
// every signal of both interfaces.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& slot) {
    const std::string key = "probe_" + source + "_" + signal;
    logic.object(key, "HarnessProbe").connect(source, signal, key, slot);
}

} // namespace

void demoFragment_spinner(DemoLogic& logic) {
    logic.object(demo::spinner_1, "Spinner")
        .text(demo::spinner_1, "geometry", demo::spinner_1)
        .number(demo::spinner_1, "SpringAngle_0", "0")
        .number(demo::spinner_1, "SpringStrength_0", "200")
        .number(demo::spinner_1, "LimitAngle_1", "1.2")
        .number(demo::spinner_1, "LimitBounce_1", "0.3");
    logic.object("spinner_x3", "SpinnerX3").number("spinner_x3", "SpringAngle_2", "0.5");
    logic.object("mode_spin", "ResourceOwner").number("mode_spin", "priority", "3");
    logic.object("mode_spin_hold", "ResourceOwner").number("mode_spin_hold", "priority", "4");
    logic.object("spin_count", "SpinnerInterface")
        .reference("spin_count", "Owner", "mode_spin")
        .reference("spin_count", "Resource", demo::spinner_1);
    logic.object("spin_ng", "SpinnerInterfaceNG")
        .reference("spin_ng", "Owner", "mode_spin")
        .reference("spin_ng", "Resource", demo::spinner_1)
        .number("spin_ng", "LimitEnable1_1", "True");
    logic.object("spin_hold", "SpinnerInterfaceNG")
        .reference("spin_hold", "Owner", "mode_spin_hold")
        .reference("spin_hold", "Resource", demo::spinner_1);
    probe(logic, "spin_count", "rotate", "Qo::s64");
    probe(logic, "spin_count", "RotationPosition", "float");
    for (const char* signal :
         {"RotationStartForward", "RotationStartBackward", "TurnAround", "RotationStopped"})
        probe(logic, "spin_ng", signal, "void");
    for (const char* signal : {"RotationStoppedWithSpeed", "Angle"})
        probe(logic, "spin_ng", signal, "float");
    probe(logic, "spin_ng", "Locked", "bool");
}

} // namespace qotest
