// The demo table's controller: one interface for the flippers with a FloatNumber pressure
// limit, one for the plunger (right launcher), a game mode owning a third interface that
// comes on and goes off with the mode, the free-view control method, the picture-in-picture
// configuration and the debug stick. Flipper and launch signals count into numbers until
// the flippers and the launcher of the table are written.

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_controller(DemoLogic& logic) {
    logic.object("flipper_limit", "FloatNumber").number("flipper_limit", "Number", "0.5");

    logic.object("flipper_ctrl", "GLControllerInterface", "Flippers_kontroll")
        .reference("flipper_ctrl", "pressureLimit", "flipper_limit")
        .number("flipper_ctrl", "processEnabled", "1");
    logic.object("left_flips", "IntNumber").number("left_flips", "Number", "0");
    logic.object("right_flips", "IntNumber").number("right_flips", "Number", "0");
    logic.connect("flipper_ctrl", "leftJustPressed", "left_flips", "inc1");
    logic.connect("flipper_ctrl", "rightJustPressed", "right_flips", "inc1");

    logic.object("plunger_ctrl", "GLControllerInterface", "Launch_kontroll")
        .text("plunger_ctrl", "LauncherMode", "Right")
        .number("plunger_ctrl", "processEnabled", "1");
    logic.object("plunger_position", "FloatNumber").number("plunger_position", "Number", "0");
    logic.object("launches", "IntNumber").number("launches", "Number", "0");
    logic.connect("plunger_ctrl", "launchPressureChanged", "plunger_position", "set");
    logic.connect("plunger_ctrl", "launchDetected", "launches", "inc1");

    logic.object("skill_mode", "ResourceOwner").number("skill_mode", "priority", "1");
    logic.object("skill_ctrl", "OwnedControllerInterface")
        .reference("skill_ctrl", "Owner", "skill_mode")
        .reference("skill_ctrl", "pressureLimit", "flipper_limit")
        .number("skill_ctrl", "AutoOn", "1")
        .number("skill_ctrl", "AutoOff", "1");
    logic.object("skill_flips", "IntNumber").number("skill_flips", "Number", "0");
    logic.connect("skill_ctrl", "leftJustPressed", "skill_flips", "inc1");

    logic.object("control_method", "ControlMethod");
    logic.object("pip_config", "PIPConfig");
    logic.object("debug_stick", "DEBUG_Stick_Interface");
}

} // namespace qotest
