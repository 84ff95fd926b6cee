// The demo table's lamps: a light on each lamp node (the pair by its alternative name, the
// insert a flasher that changes at once, one light on a node the model lacks), lamp lists
// (nested, sized by type name, and three that contain themselves), one program of each kind
// and the button lamp handler with its three programs. Then the light controller objects and
// lamp handlers: an eight-lamp list on lamp_00 ... lamp_07, lamp handlers on it (one with a
// change program, one per game mode, one that ignores commands while its mode is idle) and
// on single lamps, light controllers sharing a list, lamps shared with a handler, a
// single-lamp controller, a plain base and one without a list, and controllers with an end
// signal, each with a probe.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

#include <string>

namespace qotest {

void demoFragment_lamps(DemoLogic& logic) {
    logic.object("light_shoot", "Light").text("light_shoot", "geometry", demo::lamp_shoot);
    logic.object("light_pair", "Light")
        .text("light_pair", "Altgeometry", demo::lamp_pair)
        .number("light_pair", "onTime", "0.1")
        .number("light_pair", "offTime", "0.2");
    logic.object("light_insert", "Light")
        .text("light_insert", "geometry", demo::insert_1)
        .number("light_insert", "onTime", "0")
        .number("light_insert", "offTime", "0")
        .number("light_insert", "isFlasher", "1")
        .number("light_insert", "autoHide", "0");
    for (int i = 0; i < demo::lampRowCount; ++i) {
        const std::string key = "light_row" + std::to_string(i);
        const std::string node = "lamp_0" + std::to_string(i);
        logic.object(key, "Light")
            .text(key, "geometry", node)
            .number(key, "onTime", "0")
            .number(key, "offTime", "0");
    }
    logic.object("light_ghost", "Light").text("light_ghost", "geometry", "no_such_lamp");

    // lamps 1, 2, 3 in a list sized by its type name; the mixed list: row 0, then those
    logic.object("list_three", "LampListX16")
        .reference("list_three", "Lamp_00", "light_row1")
        .reference("list_three", "Lamp_07", "light_row2")
        .reference("list_three", "Lamp_100", "light_row3");
    logic.object("list_mixed", "LampList")
        .reference("list_mixed", "Lamp_00", "light_row0")
        .reference("list_mixed", "Lamp_05", "list_three");
    logic.object("list_self", "LampList")
        .reference("list_self", "Lamp_00", "light_row4")
        .reference("list_self", "Lamp_01", "list_self");
    logic.object("list_a", "LampList").reference("list_a", "Lamp_00", "light_row5");
    logic.object("list_b", "LampList")
        .reference("list_b", "Lamp_00", "light_row6")
        .reference("list_b", "Lamp_99", "list_a");
    logic.reference("list_a", "Lamp_01", "list_b");
    logic.object("list_empty", "LampList");

    logic.object("fx_plain", "LampFx");
    logic.object("fx_flash", "Flash");
    logic.object("fx_steady", "Flash").number("fx_steady", "count", "0");
    logic.object("fx_dark", "Flash").number("fx_dark", "count", "0").number("fx_dark", "isOnAtBegin", "0");
    logic.object("fx_blink", "Flash").number("fx_blink", "count", "-1");
    logic.object("fx_nohalf", "Flash")
        .number("fx_nohalf", "count", "-1")
        .number("fx_nohalf", "onTime", "0")
        .number("fx_nohalf", "offTime", "0");
    logic.object("fx_far", "Flash").number("fx_far", "idx", "5");
    logic.object("fx_idx", "RunningLight_idx")
        .number("fx_idx", "delta", "0.05")
        .number("fx_idx", "count", "2");
    logic.object("fx_radial", "RunningLight_radial")
        .text("fx_radial", "center", demo::lamp_00)
        .number("fx_radial", "speed", "2");
    logic.object("fx_radial_in", "RunningLight_radial")
        .text("fx_radial_in", "center", demo::lamp_00)
        .number("fx_radial_in", "speed", "-2");
    logic.object("fx_radial_lost", "RunningLight_radial")
        .text("fx_radial_lost", "center", "no_such_centre")
        .number("fx_radial_lost", "speed", "2");
    logic.object("fx_linear", "RunningLight_linear")
        .number("fx_linear", "X", "1")
        .number("fx_linear", "speed", "1")
        .number("fx_linear", "count", "2");

    logic.object("buttons", "GlobalLampOnOffHandler")
        .reference("buttons", "OnFx", "fx_steady")
        .reference("buttons", "OffFx", "fx_dark")
        .reference("buttons", "BlinkFx", "fx_blink")
        .number("buttons", "priority", "20");

    logic.object("list_eight", "LampListX8");
    for (int i = 0; i < demo::lampRowCount; ++i)
        logic.reference("list_eight", "Lamp_0" + std::to_string(i), "light_row" + std::to_string(i));
    // Every lamp of a list lit (or dark) and held; an endless all-lamp blink; three toggles on
    // the first lamp; the change program's two toggles.
    logic.object("fx_all_on", "RunningLight_idx").number("fx_all_on", "count", "0");
    logic.object("fx_all_dark", "RunningLight_idx")
        .number("fx_all_dark", "count", "0")
        .number("fx_all_dark", "isOnAtBegin", "0");
    logic.object("fx_all_blink", "RunningLight_idx").number("fx_all_blink", "count", "-1");
    logic.object("fx_three", "Flash").number("fx_three", "count", "3");
    logic.object("fx_change", "RunningLight_idx").number("fx_change", "count", "2");

    // Made before the handler: a controller of its own on light_row1.
    logic.object("lc_before", "LightController")
        .reference("lc_before", "lamplist", "light_row1")
        .reference("lc_before", "prg", "fx_steady");
    logic.object("lamps_main", "LampHandler")
        .reference("lamps_main", "lamps", "list_eight")
        .reference("lamps_main", "OnFx", "fx_steady")
        .reference("lamps_main", "OffFx", "fx_dark")
        .reference("lamps_main", "BlinkFx", "fx_blink")
        .reference("lamps_main", "ChangeFx", "fx_change");
    // After the handler: shares its controller of light_row0.
    logic.object("lc_after", "LightController")
        .reference("lc_after", "lamplist", "light_row0")
        .reference("lc_after", "prg", "fx_dark");
    logic.object("lamps_plain", "LampHandlerX8")
        .reference("lamps_plain", "lamps", "list_eight")
        .reference("lamps_plain", "OnFx", "fx_steady")
        .number("lamps_plain", "priority", "6");
    logic.object("lamps_auto", "LampHandler")
        .reference("lamps_auto", "lamps", "light_shoot")
        .reference("lamps_auto", "OnFx", "fx_flash")
        .number("lamps_auto", "priority", "10");
    logic.object("lamps_hold", "LampHandler")
        .reference("lamps_hold", "lamps", "light_pair")
        .reference("lamps_hold", "OnFx", "fx_flash")
        .number("lamps_hold", "priority", "8");

    logic.object("mode_lamps", "ResourceOwner").number("mode_lamps", "priority", "1");
    logic.object("mode_idle", "ResourceOwner").number("mode_idle", "priority", "1");
    for (const char* key : {"lamps_mode", "lamps_ignore"}) {
        logic.object(key, "LampHandler")
            .reference(key, "lamps", "list_eight")
            .reference(key, "OnFx", "fx_steady")
            .reference(key, "OffFx", "fx_dark")
            .reference(key, "BlinkFx", "fx_blink")
            .number(key, "autoOff", "0");
    }
    logic.reference("lamps_mode", "PauserOwner", "mode_lamps").number("lamps_mode", "priority", "12");
    logic.reference("lamps_ignore", "PauserOwner", "mode_idle")
        .number("lamps_ignore", "priority", "14")
        .number("lamps_ignore", "ignoreWhenOwnerPaused", "1");

    // Two on one list and priority, holding what they show.
    for (const char* key : {"lc_a", "lc_b"})
        logic.object(key, "LightController")
            .reference(key, "lamplist", "list_three")
            .number(key, "priority", "20")
            .number(key, "autoOff", "0");
    logic.reference("lc_a", "prg", "fx_all_on").reference("lc_b", "prg", "fx_all_dark");
    logic.object("lc_run", "LightController")
        .reference("lc_run", "lamplist", "list_mixed")
        .reference("lc_run", "prg", "fx_all_blink")
        .number("lc_run", "priority", "25");
    logic.object("sc_row7", "SingleLightController")
        .reference("sc_row7", "lamp", "light_row7")
        .reference("sc_row7", "prg", "fx_steady")
        .number("sc_row7", "priority", "30")
        .number("sc_row7", "autoOff", "0");
    logic.object("lcb_plain", "LightControllerBase").reference("lcb_plain", "prg", "fx_steady");
    logic.object("lc_unset", "LightController").reference("lc_unset", "prg", "fx_steady");

    // The end signal: at priority 10 and 7, and with a program that takes no lamp.
    const char* const ends[][5] = {{"plc_10", "10", "fx_three", "p_fx10", "list_eight"},
                                   {"plc_7", "7", "fx_three", "p_fx7", "list_eight"},
                                   {"plc_plain", "10", "fx_plain", "p_fxplain", "list_three"}};
    for (const auto& end : ends) {
        logic.object(end[0], "ProcessableLightControllerForBetterFXs")
            .reference(end[0], "lamplist", end[4])
            .number(end[0], "priority", end[1])
            .reference(end[0], "prg", end[2]);
        logic.object(end[3], "HarnessProbe");
        logic.connect(end[0], "fxFinished", end[3], "void");
    }
}

} // namespace qotest
