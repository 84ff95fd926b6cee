// The demo table's lamps: a light on each lamp node (the pair by its alternative name, the
// insert a flasher that changes at once, one light on a node the model lacks), lamp lists
// (nested, sized by type name, and three that contain themselves), one program of each kind
// and the button lamp handler with its three programs.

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
}

} // namespace qotest
