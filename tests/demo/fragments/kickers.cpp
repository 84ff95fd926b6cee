// The demo table's kickers: the slingshot "sling_1" over "sling_left" and "sling_left_2" and the
// pop bumper "pop_1" on "bumper_1", both playing the "kick" clip of "kick.qoa"; each has an
// interface in "mode_kick" (priority 5) and one in "mode_kick_b" (priority 6), and probes
// listen to every hit and contact signal.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_kickers(DemoLogic& logic) {
    logic.object("sling_1", "SlingShot")
        .text("sling_1", "geometry1", demo::sling_left)
        .text("sling_1", "geometry2", demo::sling_left_2)
        .text("sling_1", "Animation", "kick")
        .text("sling_1", "Clipname", "kick")
        .number("sling_1", "processEnabled", "1");
    logic.object("pop_1", "Bumper")
        .text("pop_1", "geometry", demo::bumper_1)
        .text("pop_1", "Animation", "kick")
        .text("pop_1", "Clipname", "kick")
        .number("pop_1", "velocity", "0.05")
        .number("pop_1", "strength", "0.5")
        .number("pop_1", "randomness", "0")
        .number("pop_1", "processEnabled", "1");
    logic.object("mode_kick", "ResourceOwner").number("mode_kick", "priority", "5");
    logic.object("mode_kick_b", "ResourceOwner").number("mode_kick_b", "priority", "6");
    for (const char* mode : {"mode_kick", "mode_kick_b"}) {
        const std::string suffix = std::string(mode) == "mode_kick" ? "" : "_b";
        const std::string sling = "sling_face" + suffix;
        const std::string pop = "pop_face" + suffix;
        logic.object(sling, "SlingShotInterface")
            .reference(sling, "Owner", mode)
            .reference(sling, "Resource", "sling_1");
        logic.object(pop, "BumperInterface")
            .reference(pop, "Owner", mode)
            .reference(pop, "Resource", "pop_1");
    }
    // The second mode's bumper interface kicks harder; the first takes the bumper's values.
    logic.number("pop_face_b", "strength", "0.8").number("pop_face_b", "velocity", "0.02");
    for (const char* source : {"sling_1", "sling_face", "sling_face_b", "pop_1", "pop_face", "pop_face_b"}) {
        const std::string hit = std::string("probe_") + source + "_hit";
        logic.object(hit, "HarnessProbe").connect(source, "hit", hit, "void");
    }
    for (const char* source : {"sling_face", "sling_face_b", "pop_face", "pop_face_b"}) {
        const std::string contact = std::string("probe_") + source + "_contact";
        logic.object(contact, "HarnessProbe").connect(source, "contact", contact, "Physics::Contact");
    }
}

} // namespace qotest
