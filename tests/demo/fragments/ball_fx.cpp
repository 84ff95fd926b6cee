// The demo table's ball effects: collision values and sounds for the ball pairs (1, 2) and
// (0, 0) on "sfx/bumper", a shadow box on "shadow_level", a trail on the ball emitter "trail",
// a speed keeper, the three ball meters on "ball_start", and the contact converters fed by
// ball 2's "BallContact", each with a probe.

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

void demoFragment_ball_fx(DemoLogic& logic) {
    logic.object("fx_bump", "SampleBase").text("fx_bump", "sample", "sfx/bumper");
    logic.object("fx_bump_low", "SampleBase")
        .text("fx_bump_low", "sample", "sfx/bumper")
        .number("fx_bump_low", "vol", "0.5");
    logic.object("pair_12", "BallCollisionParameters")
        .number("pair_12", "material_0", "1")
        .number("pair_12", "material_1", "2")
        .number("pair_12", "RestitutionCoefficient", "0.5")
        .reference("pair_12", "collisionSfx", "fx_bump");
    logic.object("pair_00", "BallCollisionParameters")
        .number("pair_00", "RestitutionCoefficient", "0.75")
        .reference("pair_00", "collisionSfx", "fx_bump_low");
    logic.object("pair_silent", "BallCollisionParameters")
        .number("pair_silent", "material_0", "3")
        .number("pair_silent", "material_1", "3")
        .number("pair_silent", "RestitutionCoefficient", "0.25");

    logic.object("shadow_box", "ShadowBox").text("shadow_box", "geometry", demo::shadow_level);
    logic.object("vapour", "VapourTail")
        .text("vapour", "fxname", demo::trail)
        .number("vapour", "thresholdVelocity", "0.7");
    logic.object("keeper", "WackySpeedKeeper");
    logic.object("informator", "BallInformator");
    logic.object("directional", "DirectionalSpeed").text("directional", "geometry", demo::ball_start);
    logic.object("meter", "DistanceMeter").text("meter", "geometry", demo::ball_start);
    probe(logic, "informator", "ballSpeed", "fx_speed", "float");
    probe(logic, "directional", "speed", "fx_directional", "float");
    probe(logic, "meter", "distance", "fx_distance", "float");
    probe(logic, "meter", "distanceSquared", "fx_distance2", "float");

    logic.object("to_idx", "Contact2BallIdx");
    logic.object("to_velocity", "Contact2Velocity");
    logic.object("to_depth", "Contact2Depth");
    logic.object("cast_void", "Cast_Contact_VOID");
    logic.object("cast_int", "Cast_Contact_INT");
    logic.object("cast_float", "Cast_Contact_FLOAT");
    logic.object("cast_string", "Cast_Contact_STRING");
    logic.object("copies", "ReplicatorContactX3"); // the count travels in the type name
    logic.object("no_copies", "ReplicatorContact");
    // A signal holds one connection: the replicator fans ball 2's contacts out.
    logic.connect("ball_2", "BallContact", "copies", "input");
    probe(logic, "copies", "Signal1", "fx_copy_1", "Physics::Contact");
    logic.connect("copies", "Signal2", "to_idx", "contact");
    logic.connect("copies", "Signal3", "to_velocity", "contact");
    probe(logic, "to_idx", "ballIdx", "fx_idx", "Qo::s64");
    probe(logic, "to_velocity", "velocity", "fx_velocity", "float");
    probe(logic, "to_depth", "depth", "fx_depth", "float");
    probe(logic, "cast_void", "signal", "fx_void", "void");
    probe(logic, "cast_int", "signal", "fx_int", "Qo::s64");
    probe(logic, "cast_float", "signal", "fx_float", "float");
    probe(logic, "cast_string", "signal", "fx_string", "GLStr");
    probe(logic, "no_copies", "Signal1", "fx_no_copy", "Physics::Contact");
}

} // namespace qotest
