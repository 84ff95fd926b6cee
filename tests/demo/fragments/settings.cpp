// The demo table's settings and bookings, under the "opmenu" fragment's main menu: a folder
// "S" with two settings (the first offers labels 0 and 2 only), a free setting and a folder
// "B" of bookings of every kind; the settings handler and a preset setter. Probes record
// every "setted" and
// the second setting's "exit".

#include "demo/DemoLogic.h"

namespace qotest {

// Needs the "opmenu" fragment in the same logic, because the folder made here hangs on that
// fragment's "om_main_rep". The "services" fragment in turn refers to "st_b1", "st_b3" and "st_b4"
// by key, so renaming one of them means changing both places.
void demoFragment_settings(DemoLogic& logic) {
    logic.object("st_folder", "GUIItemFolder")
        .text("st_folder", "tag", "S")
        .text("st_folder", "EntryName", "ST_FOLDER");
    // A signal has one connection, and "opmenu" already uses Signal1 to Signal6 of this
    // replicator, five for the entries and the sixth for the gate, so the folder takes Signal7.
    logic.connect("om_main_rep", "Signal7", "st_folder", "parent");
    logic.object("st_rep", "ReplicatorFocus");
    logic.connect("st_folder", "Childs", "st_rep", "input");

    // There is no "value_1", so each preset given here picks 0 or 2, the two values that have a
    // label.
    logic.object("st_s1", "Setting")
        .text("st_s1", "EntryName", "ST_BALLS")
        .text("st_s1", "value_0", "ST_OFF")
        .text("st_s1", "value_2", "ST_ON")
        .number("st_s1", "ExtraEasy", "2")
        .number("st_s1", "Easy", "2")
        .number("st_s1", "NormalFactory", "2")
        .number("st_s1", "Hard", "0")
        .number("st_s1", "ExtraHard", "0");
    // Only two presets are given; ExtraEasy, Easy and ExtraHard stay unset, unlike on "st_s1".
    logic.object("st_s2", "Setting")
        .text("st_s2", "EntryName", "ST_TILT")
        .text("st_s2", "value_0", "ST_LOW")
        .text("st_s2", "value_1", "ST_MID")
        .text("st_s2", "value_2", "ST_HIGH")
        .number("st_s2", "NormalFactory", "1")
        .number("st_s2", "Hard", "2");
    // The Hard preset of -1 lies outside the labelled values 0 and 1.
    logic.object("st_free", "FreeSetting")
        .text("st_free", "EntryName", "ST_VOLUME")
        .text("st_free", "value_0", "ST_LOW")
        .text("st_free", "value_1", "ST_MID")
        .number("st_free", "NormalFactory", "1")
        .number("st_free", "Hard", "-1")
        .number("st_free", "ExtraHard", "0");
    const char* const settings[] = {"st_s1", "st_s2", "st_free"};
    // For i = 0 this wires Signal1 to "st_s1" and records its "setted" in the probe
    // "st_s1_setted". The three settings use up Signal1 to Signal3, which leaves Signal4 for the
    // bookings folder.
    for (int i = 0; i < 3; ++i) {
        logic.connect("st_rep", "Signal" + std::to_string(i + 1), settings[i], "parent");
        const std::string probe = std::string(settings[i]) + "_setted";
        logic.object(probe, "HarnessProbe", std::string(settings[i]) + ".setted");
        logic.connect(settings[i], "setted", probe, "Qo::s64");
    }

    logic.object("st_s2_exit", "HarnessProbe", "st_s2.exit");
    logic.connect("st_s2", "exit", "st_s2_exit", "void");

    logic.object("st_bfolder", "GUIItemFolder")
        .text("st_bfolder", "tag", "B")
        .text("st_bfolder", "EntryName", "ST_BOOKINGS");
    logic.connect("st_rep", "Signal4", "st_bfolder", "parent");
    logic.object("st_brep", "ReplicatorFocus");
    logic.connect("st_bfolder", "Childs", "st_brep", "input");
    logic.object("st_b1", "BookingINT").text("st_b1", "EntryName", "GAMES").number("st_b1", "statRank", "2");
    logic.object("st_b2", "BookingINT").text("st_b2", "EntryName", "WINS").number("st_b2", "statRank", "0");
    logic.object("st_b3", "BookingTIME")
        .text("st_b3", "EntryName", "PLAYTIME")
        .number("st_b3", "statRank", "1")
        .text("st_b3", "measurement", "UNIT_T");
    logic.object("st_b4", "BookingString").text("st_b4", "EntryName", "LASTNAME");
    // The average and the percentage below refer to bookings made above, and both use "st_b1" as
    // their divisor side: "count" here, "total" there.
    logic.object("st_b5", "BookingAverage")
        .text("st_b5", "EntryName", "AVGTIME")
        .reference("st_b5", "summa", "st_b3")
        .reference("st_b5", "count", "st_b1");
    logic.object("st_b6", "BookingPercent")
        .text("st_b6", "EntryName", "WINPCT")
        .reference("st_b6", "part", "st_b2")
        .reference("st_b6", "total", "st_b1");
    logic.object("st_b7", "BookingINT")
        .text("st_b7", "EntryName", "SCORE")
        .text("st_b7", "measurement", "PTS");
    const char* const bookings[] = {"st_b1", "st_b2", "st_b3", "st_b4", "st_b5", "st_b6", "st_b7"};
    // The bound must match the length of the array: i = 6 wires Signal7 to "st_b7", the last one.
    for (int i = 0; i < 7; ++i)
        logic.connect("st_brep", "Signal" + std::to_string(i + 1), bookings[i], "parent");

    logic.object("st_handler", "SettingsHandler");
    logic.object("st_presetter", "PreSetter");
}

} // namespace qotest
