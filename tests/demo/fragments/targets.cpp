// The demo table's point magnet and vari-target: "magnet_1" on "magnet_point" with two
// interfaces in two modes, "vari_1" on "vari_target" with its interface, and probes on every
// signal of the vari-target's interface. The button waits for the collider element.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_targets(DemoLogic& logic) {
    logic.object("magnet_1", "PointMagnet").text("magnet_1", "geometry", demo::magnet_point);
    logic.object("vari_1", "VariTarget").text("vari_1", "geometry", demo::vari_target);
    logic.object("mode_targets", "ResourceOwner").number("mode_targets", "priority", "3");
    logic.object("mode_targets_b", "ResourceOwner").number("mode_targets_b", "priority", "4");
    logic.object("magnet_face", "PointMagnetInterface")
        .reference("magnet_face", "Owner", "mode_targets")
        .reference("magnet_face", "Resource", "magnet_1")
        .number("magnet_face", "ballAttractBits", "1")
        .number("magnet_face", "strength", "0.002");
    logic.object("magnet_face_b", "PointMagnetInterface")
        .reference("magnet_face_b", "Owner", "mode_targets_b")
        .reference("magnet_face_b", "Resource", "magnet_1");
    logic.object("vari_face", "VariTargetInterface")
        .reference("vari_face", "Owner", "mode_targets")
        .reference("vari_face", "Resource", "vari_1");
    for (const char* signal : {"posUpTo0", "peek"}) {
        const std::string key = std::string("probe_vari_") + signal;
        logic.object(key, "HarnessProbe").connect("vari_face", signal, key, "float");
    }
    for (const char* signal : {"targetLocked", "targetUnlocked", "hit"}) {
        const std::string key = std::string("probe_vari_") + signal;
        logic.object(key, "HarnessProbe").connect("vari_face", signal, key, "void");
    }
}

} // namespace qotest
