// The demo table's nudge and tilt: two tilt boxes, the nudge manager, and the stuck-ball
// barrier with "sensor_aura" as its aura and "sensor_lane" as its first legal place (plain
// sensors: tests bind the bodies), with probes on every signal the tests read.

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

void demoFragment_tilt(DemoLogic& logic) {
    logic.object("tilt_box_1", "TiltBox").object("tilt_box_2", "TiltBox");
    logic.object("nudge", "NudgeManager");
    for (const char* sensor : {demo::sensor_aura, demo::sensor_lane})
        if (!logic.has(sensor))
            logic.object(sensor, "Sensor");
    logic.object("barrier", "StickBarrier")
        .reference("barrier", "Aura", demo::sensor_aura)
        .reference("barrier", "LegalSensor_1", demo::sensor_lane);

    for (const char* box : {"tilt_box_1", "tilt_box_2"})
        for (const char* signal : {"tiltActivated", "tiltReseted"})
            probe(logic, box, signal, std::string(box) + "_" + signal, "void");
    probe(logic, "nudge", "tiltWarn", "nudge_tiltWarn", "Qo::s64");
    probe(logic, "nudge", "tiltReached", "nudge_tiltReached", "void");
    probe(logic, "nudge", "reseted", "nudge_reseted", "void");
    probe(logic, "nudge", "Nudge", "nudge_Nudge", "float");
    probe(logic, "barrier", "Escaped", "barrier_Escaped", "Qo::s64");
}

} // namespace qotest
