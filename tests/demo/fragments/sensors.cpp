// The demo table's sensors: one sensor object per sensor node ("sensor_drain",
// "sensor_outlane") and a third one that cancels ramp runs; a main mode with an interface
// on each sensor, a bonus mode (higher priority) with an exclusive interface on the
// outlane, a ramp of the main mode from the outlane (head) to the drain (tail), and the
// ball-mask helpers. The plain sensor class stands in until the classes that bind a body to
// a node exist; tests bind their own.

#include "demo/DemoLogic.h"
#include "demo/DemoTableNames.h"

namespace qotest {

void demoFragment_sensors(DemoLogic& logic) {
    logic.object(demo::sensor_drain, "Sensor").object(demo::sensor_outlane, "Sensor");
    logic.object("sensor_ramp_off", "Sensor");
    logic.object("mode_main", "ResourceOwner").number("mode_main", "priority", "1");
    logic.object("mode_bonus", "ResourceOwner").number("mode_bonus", "priority", "10");
    logic.object("drain_main", "SensorInterface")
        .reference("drain_main", "Owner", "mode_main")
        .reference("drain_main", "sensor", demo::sensor_drain)
        .number("drain_main", "AutoOn", "True")
        .number("drain_main", "AutoOff", "True");
    logic.object("outlane_main", "SensorInterface")
        .reference("outlane_main", "Owner", "mode_main")
        .reference("outlane_main", "sensor", demo::sensor_outlane)
        .number("outlane_main", "OffLeaved", "True");
    logic.object("outlane_bonus", "SensorInterface")
        .reference("outlane_bonus", "Owner", "mode_bonus")
        .reference("outlane_bonus", "sensor", demo::sensor_outlane)
        .number("outlane_bonus", "Exclusive", "True");
    logic.object("ramp_left", "Ramp")
        .reference("ramp_left", "Owner", "mode_main")
        .reference("ramp_left", "head", demo::sensor_outlane)
        .reference("ramp_left", "tail", demo::sensor_drain)
        .reference("ramp_left", "off", "sensor_ramp_off")
        .number("ramp_left", "threshold", "3.0");
    logic.object("drain_balls", "Bits2Balls").object("top_ball", "BallSelector");
}

} // namespace qotest
