// The demo table's local high scores: the table settings, the high-score list with its check
// on the ball manager's game-over preparation (player 0), the default-entry table, an
// achievement box with an index and one without, the legal-versus checker, the table guide,
// and probes on every signal. The initials console joins between "inputInitial" and the
// table settings' "registerInitial" (see below).

#include "demo/DemoLogic.h"

#include <tuple>

namespace qotest {

void demoFragment_highscore(DemoLogic& logic) {
    logic.object("hs_settings", "TableSettingsInterface");
    logic.object("hs_list", "HighScoreInterface");
    logic.object("hs_defaults", "DefaultHighScoreTable")
        .text("hs_defaults", "Entry_0", "ACE 2000000")
        .text("hs_defaults", "Entry_9", "ZED 10");
    logic.object("hs_achievement", "AchievementAndTrophyBox").number("hs_achievement", "index", "1");
    logic.object("hs_achievement_unset", "AchievementAndTrophyBox");
    logic.object("hs_legal", "LegalStateChecker");
    logic.object("hs_guide", "HowToPlayInterface");

    // Game over asks whether player 0's final score enters the list.
    // A signal has one connection: the game fragment's probe moves behind a replicator.
    if (logic.has("balls")) {
        logic.object("hs_player", "Cast_VOID_INT").number("hs_player", "data", "0");
        logic.object("hs_game_over", "ReplicatorVOID");
        logic.connect("balls", "prepareGameOver", "hs_game_over", "input");
        if (logic.has("game_prepareGameOver"))
            logic.connect("hs_game_over", "Signal1", "game_prepareGameOver", "void");
        logic.connect("hs_game_over", "Signal2", "hs_player", "cast");
        logic.connect("hs_player", "signal", "hs_list", "evaluateHighScore");
    }
    // The initials entry starts here: "hs_entry" passes the player on. With the display's
    // fonts present the initials console takes Signal2 ("getInitial") on its own direct-draw
    // channel; each initial it shows goes to the table settings' "registerInitial", and the
    // finished entry to "AddLocalHighScore".
    logic.object("hs_entry", "ReplicatorINT");
    logic.connect("hs_list", "inputInitial", "hs_entry", "input");
    //
    // The console's page within the display: the prompt centred on top, the initials entered so
    // far centred below it, the strip of characters on row 18 with an underline cursor below
    // the selected one. The strip's window (15 characters, 120 dots) starts at the display's
    // left edge; the strip is moved 4 dots right at each start, so that no character stands
    // cut at the edge.
    if (logic.has("dmd_menu_font") && logic.has("dmd_blink")) {
        logic.object("hs_console_channel", "DMING").number("hs_console_channel", "priorityDelta", "70");
        logic.object("hs_console_chars", "StringBase")
            .text("hs_console_chars", "Value", demoInitialsCharacters);
        logic.object("hs_cursor", "DotmatrixAnimation")
            .text("hs_cursor", "filename", "cursor.dmm")
            .number("hs_cursor", "fps", "4")
            .number("hs_cursor", "loop_start", "0")
            .number("hs_cursor", "loop_stop", "1")
            .number("hs_cursor", "loop_count", "-1");
        logic.object("hs_console", "InitialsConsole")
            .reference("hs_console", "Chars", "hs_console_chars")
            .reference("hs_console", "selectableFont", "dmd_menu_font")
            .reference("hs_console", "selector", "hs_cursor")
            .number("hs_console", "selector_width", "7");
        // The page's texts in the menu font with a blank as wide as a letter.
        logic.object("hs_page_font", "Font")
            .text("hs_page_font", "font_file", "menu.dmf")
            .number("hs_page_font", "AllCaps", "True")
            .text("hs_page_font", "Border", "Transparent")
            .number("hs_page_font", "space2", "3");
        for (const auto& [key, text, y] :
             {std::tuple<const char*, const char*, const char*>{"hs_prompt", "DEMO_ENTER", "2"},
              {"hs_name", "", "10"}})
            logic.object(key, "DMING_Text")
                .text(key, "msg", text)
                .reference(key, "font", "hs_page_font")
                .text(key, "x", "C")
                .text(key, "y", y)
                .number(key, "clipWidth", "128");
        logic.object("hs_render", "ReplicatorDMING_Interface");
        logic.connect("hs_console_channel", "render", "hs_render", "input");
        logic.connect("hs_render", "Signal1", "hs_prompt", "render");
        logic.connect("hs_render", "Signal2", "hs_name", "render");
        logic.connect("hs_render", "Signal3", "hs_console", "render");
        logic.object("hs_console_start", "Cast_INT_VOID");
        logic.connect("hs_entry", "Signal2", "hs_console_start", "cast");
        logic.connect("hs_console_start", "signal", "hs_console", "getInitial");
        logic.object("hs_activated", "ReplicatorVOID");
        logic.object("hs_inset", "Cast_VOID_INT").number("hs_inset", "data", "-4");
        logic.connect("hs_console", "activated", "hs_activated", "input");
        logic.connect("hs_activated", "Signal1", "hs_console_channel", "setOn");
        logic.connect("hs_activated", "Signal2", "hs_inset", "cast");
        logic.connect("hs_inset", "signal", "hs_console", "textPos");
        logic.connect("hs_console", "deactivated", "hs_console_channel", "setOff");
        logic.object("hs_initial", "ReplicatorSTRING");
        logic.connect("hs_console", "initial", "hs_initial", "input");
        logic.connect("hs_initial", "Signal1", "hs_settings", "registerInitial");
        logic.connect("hs_initial", "Signal2", "hs_name", "setText");
        logic.connect("hs_console", "done", "hs_settings", "AddLocalHighScore");
    }

    auto probe = [&logic](const std::string& source, const std::string& signal, const std::string& slot) {
        const std::string key = "hs_" + signal + (logic.has("hs_" + signal) ? "_" + source : "");
        logic.object(key, "HarnessProbe", source + "." + signal);
        logic.connect(source, signal, key, slot);
    };
    for (const char* signal : {"lang_ENG", "lang_FR", "lang_IT", "lang_GER", "lang_SPA", "lang_JAP"})
        probe("hs_settings", signal, "void");
    probe("hs_list", "numOfHighScores", "Qo::s64");
    probe("hs_list", "score", "Qo::s64");
    probe("hs_list", "initial", "GLUcs2");
    probe("hs_list", "notHighScore", "void");
    logic.object("hs_inputInitial", "HarnessProbe", "hs_list.inputInitial");
    logic.connect("hs_entry", "Signal1", "hs_inputInitial", "Qo::s64");
    probe("hs_achievement", "availailityStatus", "bool");
    probe("hs_legal", "availailityStatus", "bool");
    probe("hs_guide", "start", "void");
    probe("hs_guide", "page", "Qo::s64");
    probe("hs_guide", "finish", "void");
}

} // namespace qotest
