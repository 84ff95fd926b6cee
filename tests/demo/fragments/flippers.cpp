// The demo table's flippers and collider: an "Arm" on each flipper node (the right one rises
// at a tilt), a collider on "post_1" watched by the stuck-ball barrier, its interface in a
// game mode of its own, and probes on the flippers' and the interface's signals.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& key,
           const std::string& slot) {
    if (!logic.has(key))
        logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, slot);
}

} // namespace

void demoFragment_flippers(DemoLogic& logic) {
    logic.object("flip_left", "Arm").text("flip_left", "geometry", demo::flipper_left);
    logic.object("flip_right", "Arm")
        .text("flip_right", "geometry", demo::flipper_right)
        .number("flip_right", "moveUpOnTilt", "True");
    logic.object("post", "Collider")
        .text("post", "geometry", demo::post_1)
        .number("post", "include_StickChecking", "True");
    logic.object("mode_post", "ResourceOwner").number("mode_post", "priority", "3");
    logic.object("post_iface", "ColliderInterface")
        .reference("post_iface", "Owner", "mode_post")
        .reference("post_iface", "Resource", "post")
        .number("post_iface", "AutoOn", "True");

    for (const char* flipper : {"flip_left", "flip_right"})
        for (const char* signal : {"PowerOn__", "PowerOff__"})
            probe(logic, flipper, signal, std::string(flipper) + "_" + signal, "void");
    probe(logic, "post_iface", "contact", "post_contact", "void");
}

} // namespace qotest
