// The demo table's billboard gadgets: a manager drawing on "screen_00".."screen_03" with two
// gadgets (A: three backgrounds at 10 per second and five looped foregrounds at 10 per second;
// B: one unlooped foreground), and a gadget with its own nodes "sign_00", "sign_01".

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_gadgets(DemoLogic& logic) {
    logic.object("screens", "BigyoManager").text("screens", "geometry_base", "screen");
    logic.object("gadget_a", "Bigyo")
        .reference("gadget_a", "bigyoManager", "screens")
        .text("gadget_a", "Background_base", "gadgets/bg_")
        .number("gadget_a", "Background_frames", "3")
        .number("gadget_a", "Background_FPS", "10")
        .text("gadget_a", "Foreground_base", "gadgets/fg_")
        .number("gadget_a", "Foreground_frames", "5")
        .number("gadget_a", "Foreground_FPS", "10")
        .number("gadget_a", "Foreground_NumOfParts", "4");
    logic.object("gadget_b", "Bigyo")
        .reference("gadget_b", "bigyoManager", "screens")
        .text("gadget_b", "Foreground_base", "gadgets/fg_")
        .number("gadget_b", "Foreground_frames", "2")
        .number("gadget_b", "Foreground_FPS", "10")
        .number("gadget_b", "Foreground_looped", "False")
        .number("gadget_b", "Foreground_NumOfParts", "4");
    logic.object("sign", "Bigyo_Classic")
        .reference("sign", "bigyoManager", "screens")
        .text("sign", "geometry_base", "sign")
        .text("sign", "Foreground_base", "gadgets/fg_")
        .number("sign", "Foreground_frames", "1")
        .number("sign", "Foreground_FPS", "10")
        .number("sign", "Foreground_NumOfParts", "2");
}

} // namespace qotest
