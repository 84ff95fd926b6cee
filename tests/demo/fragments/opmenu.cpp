// The demo table's operator menu: the menu with its font and six counting sounds, a
// replicator that hands the menu to the main menu "A", whose own replicator reaches an
// entry, an empty submenu, a folder of twelve items, a message and a question (and, behind a
// closed gate, an entry that never joins). Probes record the menu's signals. The elements are
// made after the menu, so the menu must initialise them before it builds the tree.
//
// "CountingSample" is the operator-menu suite's sound that counts its plays (tests/opmenu).

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_opmenu(DemoLogic& logic) {
    logic.object("om_font", "Font")
        .text("om_font", "font_file", "menu.dmf")
        .number("om_font", "AllCaps", "True")
        .number("om_font", "space2", "3");
    for (const char* sound :
         {"om_snd_enter", "om_snd_back", "om_snd_left", "om_snd_right", "om_snd_failed", "om_snd_save"})
        logic.object(sound, "CountingSample");
    logic.object("om", "OperatorMenu")
        .reference("om", "font", "om_font")
        .reference("om", "snd_enter", "om_snd_enter")
        .reference("om", "snd_back", "om_snd_back")
        .reference("om", "snd_nav_left", "om_snd_left")
        .reference("om", "snd_nav_right", "om_snd_right")
        .reference("om", "snd_failed", "om_snd_failed")
        .reference("om", "snd_save", "om_snd_save");
    logic.object("om_rep", "ReplicatorFocus");
    logic.connect("om", "Childs", "om_rep", "input");

    logic.object("om_main", "GUIMenu").text("om_main", "tag", "A").text("om_main", "EntryName", "OM_MAIN");
    logic.connect("om_rep", "Signal1", "om_main", "parent");
    logic.object("om_main_rep", "ReplicatorFocus");
    logic.connect("om_main", "Childs", "om_main_rep", "input");

    logic.object("om_entry", "GUIEntry").text("om_entry", "EntryName", "OM_ENTRY");
    logic.object("om_sub", "GUIMenu").text("om_sub", "tag", "B").text("om_sub", "EntryName", "OM_SUB");
    logic.object("om_folder", "GUIItemFolder")
        .text("om_folder", "tag", "F")
        .text("om_folder", "EntryName", "OM_FOLDER");
    logic.object("om_msg", "GUIMessage")
        .text("om_msg", "Line1", "OM_MSG_1")
        .text("om_msg", "Line2", "OM_MSG_2")
        .number("om_msg", "MinTime", "0.5")
        .number("om_msg", "MaxTime", "2");
    logic.object("om_question", "GUIQuestion")
        .text("om_question", "Line1", "OM_Q_1")
        .text("om_question", "Line2", "OM_Q_2")
        .text("om_question", "TrueTxt", "OM_YES")
        .text("om_question", "FalseTxt", "OM_NO")
        .number("om_question", "Default", "False");
    logic.object("om_gate", "GUIDebugGate");
    logic.object("om_hidden", "GUIEntry").text("om_hidden", "EntryName", "OM_ENTRY");
    const char* const children[] = {"om_entry", "om_sub", "om_folder", "om_msg", "om_question"};
    for (int i = 0; i < 5; ++i)
        logic.connect("om_main_rep", "Signal" + std::to_string(i + 1), children[i], "parent");
    logic.connect("om_main_rep", "Signal6", "om_gate", "focus");
    logic.connect("om_gate", "send", "om_hidden", "parent");

    logic.object("om_folder_rep", "ReplicatorFocus");
    logic.connect("om_folder", "Childs", "om_folder_rep", "input");
    for (int i = 0; i < 12; ++i) {
        const std::string item = "om_item_" + std::to_string(i);
        logic.object(item, "GUIFolderElement").text(item, "EntryName", "OM_ITEM");
        logic.connect("om_folder_rep", "Signal" + std::to_string(i + 1), item, "parent");
    }

    const std::pair<const char*, const char*> probed[] = {
        {"om", "needAnExit"},    {"om_entry", "activated"}, {"om_msg", "done"},     {"om_msg", "cancel"},
        {"om_question", "True"}, {"om_question", "False"},  {"om_main", "focused"}, {"om_folder", "focused"},
    };
    for (const auto& [key, signal] : probed) {
        const std::string probe = std::string(key) + "_" + signal;
        logic.object(probe, "HarnessProbe", std::string(key) + "." + signal);
        logic.connect(key, signal, probe, "void");
    }
}

} // namespace qotest
