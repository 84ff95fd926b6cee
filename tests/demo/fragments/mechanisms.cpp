// The demo table's mechanisms: "spring_1" on "spring_arm" driven by the "spring" animation,
// "mover_1" (eight positions: "mover_pos_0" ... "mover_pos_5", two empty ones, hidden at 3 and
// 7) moving "mover_obj", "shower_1" on "shower_obj", an interface of each in two game modes
// (priorities 3 and 4), two redirectors from "porszivo_tail" to "porszivo_head" (priority 5,
// enabled, and -2, disabled) and probes on their "corrected".

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

#include <string>
#include <tuple>

namespace qotest {

void demoFragment_mechanisms(DemoLogic& logic) {
    logic.object("spring_mecha", "Animation").text("spring_mecha", "Animation", "spring");
    logic.object("spring_1", "AnimatedSpring")
        .text("spring_1", "geometry", demo::spring_arm)
        .reference("spring_1", "mecha", "spring_mecha");

    logic.object("mover_1", "ObjectMoverX8").text("mover_1", "geometry", demo::mover_obj);
    for (int i = 0; i < demo::moverPositionCount; ++i)
        logic.text("mover_1", "position_0" + std::to_string(i), "mover_pos_" + std::to_string(i));
    logic.number("mover_1", "visible_03", "0").number("mover_1", "visible_07", "0");
    logic.object("shower_1", "ObjectShower").text("shower_1", "geometry", demo::shower_obj);

    for (const char* mode : {"a", "b"}) {
        const std::string owner = std::string("mode_mech_") + mode;
        logic.object(owner, "ResourceOwner").number(owner, "priority", mode[0] == 'a' ? "3" : "4");
        const std::string mover = std::string("mover_face_") + mode;
        logic.object(mover, "ObjectMoverInterface")
            .reference(mover, "Owner", owner)
            .reference(mover, "Resource", "mover_1");
        const std::string shower = std::string("shower_face_") + mode;
        logic.object(shower, "ObjectShowerInterdace")
            .reference(shower, "Owner", owner)
            .reference(shower, "Resource", "shower_1");
    }

    for (const auto& [key, priority, enabled] :
         {std::tuple<const char*, const char*, const char*>{"porszivo_1", "5", "1"},
          {"porszivo_2", "-2", "0"}}) {
        logic.object(key, "Porszivo")
            .number(key, "priority", priority)
            .text(key, "Head", demo::porszivo_head)
            .text(key, "Tail", demo::porszivo_tail)
            .number(key, "processEnabled", enabled);
        const std::string probe = std::string("probe_") + key;
        logic.object(probe, "HarnessProbe").connect(key, "corrected", probe, "Qo::s64");
    }
}

} // namespace qotest
