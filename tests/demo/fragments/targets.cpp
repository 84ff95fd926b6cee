// The demo table's point magnet, vari-target and button: "magnet_1" on "magnet_point" with two
// interfaces in two modes, "vari_1" on "vari_target" with its interface, "button_1" on a
// collider over "button_pad" with its own toy (clip 0 into ready, clip 1 into pressed) and a
// lamp list (the row's last lamp when the lamps are loaded, else empty), a watch of that
// collider in the second mode whose contacts go through a ball-number converter, another in a
// third mode below the button's, and probes on every signal the tests read.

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

    logic.object("button_pad", "Collider").text("button_pad", "geometry", demo::button_pad);
    logic.object("button_toy", "Mechanics")
        .text("button_toy", "Animation", "toy")
        .text("button_toy", "Geometry", "toy_arm")
        .text("button_toy", "clip0", "toy_down")
        .text("button_toy", "clip1", "toy_up");
    logic.object("button_lamps", "LampList");
    // With the lamps loaded, the button shows itself on the last lamp of the row.
    if (logic.has("light_row7"))
        logic.reference("button_lamps", "Lamp_00", "light_row7");
    logic.object("button_1", "Button")
        .reference("button_1", "Owner", "mode_targets")
        .reference("button_1", "Collider", "button_pad")
        .reference("button_1", "Mechanics", "button_toy")
        .reference("button_1", "Lamps", "button_lamps");
    logic.object("probe_button_toy", "HarnessProbe")
        .connect("button_toy", "AnimFinished", "probe_button_toy", "Qo::s64");
    for (const char* signal : {"mechanicsSate", "stateChangeStart"}) {
        const std::string key = std::string("probe_button_") + signal;
        logic.object(key, "HarnessProbe").connect("button_1", signal, key, "Qo::s64");
    }
    logic.object("probe_button_pressed", "HarnessProbe")
        .connect("button_1", "pressed", "probe_button_pressed", "void");
    logic.object("probe_button_contact", "HarnessProbe")
        .connect("button_1", "contact", "probe_button_contact", "Physics::Contact");

    logic.object("pad_watch", "ColliderInterface")
        .reference("pad_watch", "Owner", "mode_targets_b")
        .reference("pad_watch", "Resource", "button_pad");
    logic.object("pad_ball", "Cast_Contact_INT").connect("pad_watch", "contact", "pad_ball", "cast");
    logic.object("probe_pad_ball", "HarnessProbe").connect("pad_ball", "signal", "probe_pad_ball", "Qo::s64");
    // A third user of the pad in a mode below the button's: the button pauses it.
    logic.object("mode_targets_low", "ResourceOwner").number("mode_targets_low", "priority", "2");
    logic.object("pad_watch_low", "ColliderInterface")
        .reference("pad_watch_low", "Owner", "mode_targets_low")
        .reference("pad_watch_low", "Resource", "button_pad");
    logic.object("probe_pad_low", "HarnessProbe")
        .connect("pad_watch_low", "contact", "probe_pad_low", "Physics::Contact");
}

} // namespace qotest
