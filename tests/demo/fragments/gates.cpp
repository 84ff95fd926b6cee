// The demo table's gates: polygon sensors on "poly_sphere" and "poly_box", wire gates on
// "wire_1" (strict) and on "wire_2" (lenient, under the moved and turned "wire_frame"), both
// wires a bar 2 cm above their hinge; the diverter on "diverter_1" with an interface of the
// mode "gate_mode", and a probe on its contacts.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_gates(DemoLogic& logic) {
    logic.object("poly_sphere", "PolySensor", "poly_sphere_sensor")
        .text("poly_sphere", "Geometry", demo::poly_sphere)
        .number("poly_sphere", "processEnabled", "True");
    logic.object("poly_box", "PolySensor", "poly_box_sensor")
        .text("poly_box", "Geometry", demo::poly_box)
        .number("poly_box", "processEnabled", "True");
    for (const char* wire : {demo::wire_1, demo::wire_2}) {
        logic.object(wire, "WireSensor", std::string(wire) + "_gate")
            .text(wire, "Geometry", wire)
            .number(wire, "processEnabled", "True")
            .number(wire, "p0_X", "-0.02")
            .number(wire, "p0_Y", "0.02")
            .number(wire, "p0_Z", "0")
            .number(wire, "p1_X", "0")
            .number(wire, "p1_Y", "0.02")
            .number(wire, "p1_Z", "0")
            .number(wire, "p2_X", "0.02")
            .number(wire, "p2_Y", "0.02")
            .number(wire, "p2_Z", "0");
    }
    logic.number(demo::wire_2, "mok2_mode", "False");
    logic.object("gate_mode", "ResourceOwner").number("gate_mode", "priority", "3");
    logic.object("diverter", "Diverter").text("diverter", "geometry", demo::diverter_1);
    logic.object("diverter_if", "DiverterInterface")
        .reference("diverter_if", "Owner", "gate_mode")
        .reference("diverter_if", "Resource", "diverter");
    logic.object("diverter_contact", "HarnessProbe");
    logic.connect("diverter_if", "contact", "diverter_contact", "void");
}

} // namespace qotest
