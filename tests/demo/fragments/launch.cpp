// The demo table's launch road: a plunger launcher and a timed launcher serving from the
// "ball_house" sensor, the timed one watching a lane sensor on "sensor_lane"; a ball mover on
// "lane_start" (x up the lane) wired as a table does (the request takes the first ball of the
// house onto the mover's node and reports it prepared), an older mover, a belt controller on
// "belt", and probes on every launcher signal. The timed launcher's "launch" kicks the lane's
// ball from the mover's node.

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
    if (!logic.has(demo::ball_house))
        logic.object(demo::ball_house, "Sensor");
    logic.object(demo::sensor_lane, "Sensor");
    logic.object("plunger", "PlungerLauncher").reference("plunger", "ballHouse", demo::ball_house);
    logic.object("timed", "Launcher")
        .reference("timed", "ballHouse", demo::ball_house)
        .reference("timed", "ballin_sensor", demo::sensor_lane)
        .number("timed", "launchTimeOut", "1.0");
    logic.object("mover", "BallMoverNG").text("mover", "Geometry", demo::lane_start);
    logic.object("mover_old", "BallMover").text("mover_old", "Geometry", demo::lane_start);
    logic.object("belt_ctl", "RawVelocityController")
        .text("belt_ctl", "geometry", demo::belt)
        .number("belt_ctl", "maxVelocity", "0.5");

    // prepareBall -> the first ball of the house -> onto the mover's node -> ballPrepared. A
    // signal has one connection: replicators fan out.
    logic.object("prepare", "ReplicatorVOID").object("served", "ReplicatorINT");
    logic.object("prepared", "Cast_INT_VOID");
    logic.connect("plunger", "prepareBall", "prepare", "input");
    logic.connect("prepare", "Signal1", demo::ball_house, "getInsideListFirst");
    logic.connect(demo::ball_house, "insideList", "served", "input");
    logic.connect("served", "Signal1", "mover", "move");
    logic.connect("served", "Signal2", "prepared", "cast");
    logic.connect("prepared", "signal", "plunger", "ballPrepared");

    logic.object("plunger_prepareBall", "HarnessProbe");
    logic.connect("prepare", "Signal2", "plunger_prepareBall", "void");
    for (const char* signal : {"autoLaunchNeed", "maunualLaunchNeed"})
        probe(logic, "plunger", signal, "void");
    probe(logic, "plunger", "AutoLaunch", "bool");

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
