// The operator menu's four testers, hung on the main menu (its items 8 to 11), with what each
// lists: effect samples (one with a dotted id, one without, one marked skipTest) and a
// physical sound; three animations whose short names sort apart from their order (one with a
// sound two frames in, drawn on top); five lamps on lamp_00 ... lamp_04, three of them
// flashers and one other marked skipTest; and two lamp programs. Probes on every signal.

#include "demo/DemoLogic.h"

#include <string>

namespace qotest {

void demoFragment_testers(DemoLogic& logic) {
    logic.object("ts_bumper", "Sample", "sfx.bumper1").text("ts_bumper", "sample", "sfx/bumper");
    logic.object("ts_call", "Sample", "callout").text("ts_call", "sample", "sfx/bumper");
    logic.object("ts_skip", "Sample")
        .text("ts_skip", "sample", "sfx/bumper")
        .number("ts_skip", "skipTest", "1");
    logic.object("ts_physical", "Sample")
        .text("ts_physical", "sample", "sfx/bumper")
        .number("ts_physical", "efx", "0");

    const char* const animations[][2] = {
        {"ta_multi", "t.multi.Animation"}, {"ta_attract", "t.attract"}, {"ta_bonus", "t.bonus"}};
    for (const auto& a : animations)
        logic.object(a[0], "DotmatrixAnimation", a[1])
            .text(a[0], "filename", "blink.dmm")
            .number(a[0], "fps", "10");
    logic.reference("ta_bonus", "sound", "ts_bumper").number("ta_bonus", "sound_delay_idx", "2");
    logic.number("ta_bonus", "top", "1");

    for (int i = 0; i < 5; ++i) {
        const std::string key = "tl_lamp" + std::to_string(i);
        logic.object(key, "Light")
            .text(key, "geometry", "lamp_0" + std::to_string(i))
            .number(key, "onTime", "0")
            .number(key, "offTime", "0")
            .number(key, "isFlasher", i < 3 ? "1" : "0");
    }
    logic.number("tl_lamp4", "skipTest", "1");
    logic.object("tl_prg_a", "Flash");
    logic.object("tl_prg_b", "Flash");

    logic.object("tt_sound", "GUISoundTester").text("tt_sound", "EntryName", "OM_ENTRY");
    logic.object("tt_anim", "GUIDotmatrixAnimTester").text("tt_anim", "EntryName", "OM_ENTRY");
    logic.object("tt_flasher", "GUIFlasherTester").text("tt_flasher", "EntryName", "OM_ENTRY");
    logic.object("tt_light", "GUILightTester")
        .text("tt_light", "EntryName", "OM_ENTRY")
        .reference("tt_light", "prg1", "tl_prg_a");
    logic.object("tt_light_fl", "GUILightTester")
        .text("tt_light_fl", "EntryName", "OM_ENTRY")
        .number("tt_light_fl", "flasher", "1")
        .reference("tt_light_fl", "prg0", "tl_prg_a")
        .reference("tt_light_fl", "prg2", "tl_prg_b");
    const char* const testers[] = {"tt_sound", "tt_anim", "tt_flasher", "tt_light"};
    for (int i = 0; i < 4; ++i)
        logic.connect("om_main_rep", "Signal" + std::to_string(8 + i), testers[i], "parent");

    logic.object("tt_flash_idx", "HarnessProbe", "flasher.activatedFlasherIdx");
    logic.connect("tt_flasher", "activatedFlasherIdx", "tt_flash_idx", "Qo::s64");
    for (const char* light : {"tt_light", "tt_light_fl"}) {
        const std::string name = light;
        for (const char* signal : {"apply_prg", "selected_light"}) {
            logic.object(name + "_" + signal, "HarnessProbe", name + "." + signal);
            logic.connect(light, signal, name + "_" + signal, "Qo::s64");
        }
        logic.object(name + "_leave", "HarnessProbe", name + ".leave");
        logic.connect(light, "leave", name + "_leave", "void");
    }
}

} // namespace qotest
