// The demo table's launch road: the table's launcher turned into a plunger launcher and a timed
// launcher, both serving from the "ball_house" polygon sensor, the timed one watching the
// polygon sensor on "sensor_lane"; a ball mover on "lane_start" (x up the lane) wired as a
// table does (the request takes the first ball of the house onto the mover's node and reports
// it prepared), an older mover, both kicking with one sound, a belt controller on "belt", and
// probes on every launcher signal. The timed launcher's "launch" kicks the lane's ball from the mover's node.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

namespace {

void probe(DemoLogic& logic, const std::string& source, const std::string& signal, const std::string& type) {
    const std::string key = source + "_" + signal;
    logic.object(key, "HarnessProbe");
    logic.connect(source, signal, key, type);
}

} // namespace

void demoFragment_launch(DemoLogic& logic) {
    // Real bodies on the house and the lane.
    if (logic.has(demo::ball_house))
        logic.retype(demo::ball_house, "PolySensor");
    else
        logic.object(demo::ball_house, "PolySensor");
    logic.text(demo::ball_house, "Geometry", demo::ball_house);
    logic.object(demo::sensor_lane, "PolySensor").text(demo::sensor_lane, "Geometry", demo::sensor_lane);
    // The first launcher is the one the ball manager serves and processes: the plunger.
    if (logic.has("launcher"))
        logic.retype("launcher", "PlungerLauncher");
    else
        logic.object("launcher", "PlungerLauncher").reference("launcher", "ballHouse", demo::ball_house);
    logic.object("timed", "Launcher")
        .reference("timed", "ballHouse", demo::ball_house)
        .reference("timed", "ballin_sensor", demo::sensor_lane)
        .number("timed", "launchTimeOut", "1.0");
    logic.object("kick_sound", "Sample").text("kick_sound", "sample", "sfx/bumper");
    logic.object("mover", "BallMoverNG")
        .text("mover", "Geometry", demo::lane_start)
        .reference("mover", "sound", "kick_sound");
    logic.object("mover_old", "BallMover")
        .text("mover_old", "Geometry", demo::lane_start)
        .reference("mover_old", "sound", "kick_sound");
    logic.object("belt_ctl", "RawVelocityController")
        .text("belt_ctl", "geometry", demo::belt)
        .number("belt_ctl", "maxVelocity", "0.5");

    // prepareBall -> the first ball of the house -> onto the mover's node -> ballPrepared. A
    // signal has one connection: replicators fan out.
    logic.object("prepare", "ReplicatorVOID").object("served", "ReplicatorINT");
    logic.object("prepared", "Cast_INT_VOID");
    logic.connect("launcher", "prepareBall", "prepare", "input");
    logic.connect("prepare", "Signal1", demo::ball_house, "getInsideListFirst");
    logic.connect(demo::ball_house, "insideList", "served", "input");
    logic.connect("served", "Signal1", "mover", "move");
    logic.connect("served", "Signal2", "prepared", "cast");
    logic.connect("prepared", "signal", "launcher", "ballPrepared");

    logic.object("launcher_prepareBall", "HarnessProbe");
    logic.connect("prepare", "Signal2", "launcher_prepareBall", "void");
    for (const char* signal : {"autoLaunchNeed", "maunualLaunchNeed"})
        probe(logic, "launcher", signal, "void");
    probe(logic, "launcher", "AutoLaunch", "bool");

    // The timed launcher's "launch" kicks the first ball of the lane from the mover's node.
    logic.object("kick", "ReplicatorVOID");
    logic.connect("timed", "launch", "kick", "input");
    logic.connect("kick", "Signal1", demo::sensor_lane, "getInsideListFirst");
    logic.connect(demo::sensor_lane, "insideList", "mover", "launch");
    logic.object("timed_launch", "HarnessProbe");
    logic.connect("kick", "Signal2", "timed_launch", "void");
    for (const char* signal : {"ballLaunchedManualy", "startBallCam"})
        probe(logic, "timed", signal, "void");
}

} // namespace qotest
