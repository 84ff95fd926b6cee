// The demo table's direct drawing: a direct-draw channel above the message channels whose
// replicator lets the blink animation and then a text in the display font paint each pass.
// Uses the fonts and the animation of "dmd_messages".

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_dmd_direct(DemoLogic& logic) {
    logic.object("dmd_direct_channel", "DMING").number("dmd_direct_channel", "priorityDelta", "60");
    logic.object("dmd_direct_painters", "ReplicatorDMING_Interface");
    logic.object("dmd_direct_anim", "DMING_Animation")
        .reference("dmd_direct_anim", "anim", "dmd_blink")
        .text("dmd_direct_anim", "x", "0")
        .text("dmd_direct_anim", "y", "0");
    logic.object("dmd_direct_text", "DMING_Text")
        .reference("dmd_direct_text", "font", "dmd_font")
        .text("dmd_direct_text", "msg", "DEMO_JACKPOT")
        .text("dmd_direct_text", "x", "C")
        .text("dmd_direct_text", "y", "D");
    logic.connect("dmd_direct_channel", "render", "dmd_direct_painters", "input");
    logic.connect("dmd_direct_painters", "Signal1", "dmd_direct_anim", "render");
    logic.connect("dmd_direct_painters", "Signal2", "dmd_direct_text", "render");
}

} // namespace qotest
