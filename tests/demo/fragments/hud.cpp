// The demo table's in-game HUD fixtures: two launcher interfaces beside the controller's own
// "Launch_kontroll" (a left one on the default zone, and one whose id starts with the
// "plunger=" prefix of the table's description, "HudZoned", so it takes that zone), an
// interface that is no launcher but whose id holds "Launch_kontroll", and a "Launch" on-screen
// button with its own icon from the table's "meta/custom_icons/". All start switched off: a
// test switches on the ones it needs.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_hud(DemoLogic& logic) {
    logic.object("hud_left_launcher", "GLControllerInterface", "HudLeft_launcher")
        .text("hud_left_launcher", "LauncherMode", "Left")
        .number("hud_left_launcher", "processEnabled", "0");
    logic.object("hud_zoned_launcher", "GLControllerInterface", "HudZoned_launcher")
        .text("hud_zoned_launcher", "LauncherMode", "Right")
        .number("hud_zoned_launcher", "processEnabled", "0");
    logic.object("hud_kontroll", "GLControllerInterface", "Hud_Launch_kontroll_2")
        .number("hud_kontroll", "processEnabled", "0");
    logic.object("hud_launch_button", "OnScreenButtons")
        .text("hud_launch_button", "Type", "Launch")
        .text("hud_launch_button", "Texture", demo::hudLaunchIcon);
}

} // namespace qotest
