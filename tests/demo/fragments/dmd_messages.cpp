// The demo table's display messages: the two fonts of the display folder, a centred
// message with a time of its own, one that follows the blink animation, a ticker and a
// band of the display for messages, and the blink animation with the ticker as subtitle.

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_dmd_messages(DemoLogic& logic) {
    logic.object("dmd_font", "Font")
        .text("dmd_font", "font_file", "font.dmf")
        .number("dmd_font", "space1", "1")
        .number("dmd_font", "space2", "3");
    logic.object("dmd_menu_font", "Font")
        .text("dmd_menu_font", "font_file", "menu.dmf")
        .number("dmd_menu_font", "AllCaps", "True")
        .text("dmd_menu_font", "Border", "Transparent");

    logic.object("dmd_band", "DotmatrixMessageClip")
        .number("dmd_band", "Offset", "32")
        .number("dmd_band", "Width", "64");

    logic.object("dmd_jackpot", "Message")
        .reference("dmd_jackpot", "font", "dmd_font")
        .text("dmd_jackpot", "msg", "DEMO_JACKPOT")
        .text("dmd_jackpot", "horizontal", "Center")
        .text("dmd_jackpot", "vertical", "Center")
        .number("dmd_jackpot", "time", "2.5");
    logic.object("dmd_title", "Message")
        .reference("dmd_title", "font", "dmd_menu_font")
        .text("dmd_title", "msg", "DEMO_TITLE")
        .text("dmd_title", "horizontal", "dotMatrixCenter")
        .text("dmd_title", "vertical", "Down")
        .number("dmd_title", "ReplaceOnly", "True");
    logic.object("dmd_ticker", "ScrolledMessage")
        .reference("dmd_ticker", "font", "dmd_menu_font")
        .text("dmd_ticker", "msg", "DEMO_TITLE")
        .number("dmd_ticker", "speed", "2")
        .number("dmd_ticker", "y_offset", "-4");

    logic.object("dmd_blink", "DotmatrixAnimation")
        .text("dmd_blink", "filename", "blink.dmm")
        .number("dmd_blink", "fps", "10")
        .number("dmd_blink", "more_length", "0.5")
        .reference("dmd_blink", "subtitle", "dmd_title");
}

} // namespace qotest
