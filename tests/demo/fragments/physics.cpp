// The demo table's physics: one descriptor for the table (gravity from the "gravity" node)
// and one material descriptor per collision material the nodes use (Plastic 2, Rubber 3,
// Arms 4, Glass 5); the bumper's sound rings on contacts of material 5.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_physics(DemoLogic& logic) {
    logic.object("bumper_sound", "SampleBase")
        .text("bumper_sound", "sample", "bumper")
        .number("bumper_sound", "vol", "0.8");

    struct Material {
        const char* key;
        const char* restitution;
        const char* staticFriction;
        const char* kineticFriction;
    };
    const Material materials[] = {
        {"mat_plastic", "0.3", "0.12", "0.1"},
        {"mat_rubber", "0.7", "0.3", "0.25"},
        {"mat_arms", "0.45", "0.2", "0.15"},
        {"mat_glass", "0.9", "0.05", "0.04"},
    };
    for (const Material& m : materials)
        logic.object(m.key, "MaterialPhysicsDescriptor")
            .number(m.key, "RestitutionCoefficient", m.restitution)
            .number(m.key, "StaticFriction", m.staticFriction)
            .number(m.key, "KineticFriction", m.kineticFriction);
    logic.reference("mat_glass", "ContactSound_A", "bumper_sound")
        .number("mat_glass", "SfxMinVelocity", "0.1")
        .number("mat_glass", "SfxMaxVelocity", "2.0");

    logic.object("table_physics", "TablePyhicsDescriptor")
        .text("table_physics", "gravity", demo::gravity)
        .reference("table_physics", "Plastic", "mat_plastic")
        .reference("table_physics", "Rubber", "mat_rubber")
        .reference("table_physics", "Arms", "mat_arms")
        .reference("table_physics", "Glass", "mat_glass")
        .number("table_physics", "PhysicsSlice", "0.0012")
        .number("table_physics", "NSnappingIterations", "3")
        .number("table_physics", "NBluntIterations", "3")
        .number("table_physics", "NSeparationIterations", "3");
}

} // namespace qotest
