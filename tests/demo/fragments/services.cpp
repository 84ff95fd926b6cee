// The demo table's services. On the "settings" fragment's bookings: an interface of each kind
// (integer on "GAMES", text on "LASTNAME", time on "PLAYTIME") with probes on the values read
// back, and an integer interface bound to no booking. Server-tuned parameters of every kind
// and an unknown one ("oc_*", probes on their answers), both metric event classes, on-screen buttons of
// several types and the launch-button system events.

#include "demo/DemoLogic.h"

namespace qotest {

void demoFragment_services(DemoLogic& logic) {
    logic.object("sv_int", "BookingInterface_INT").reference("sv_int", "Booking", "st_b1");
    logic.object("sv_str", "BookingInterface_String").reference("sv_str", "Booking", "st_b4");
    logic.object("sv_time", "BookingInterface_Time").reference("sv_time", "Booking", "st_b3");
    logic.object("sv_unbound", "BookingInterface_INT");
    const char* const interfaces[] = {"sv_int", "sv_str"};
    const char* const slots[] = {"Qo::s64", "GLUcs2"};
    for (int i = 0; i < 2; ++i)
        for (const char* signal : {"valueActual", "valueAllTime"}) {
            const std::string probe = std::string(interfaces[i]) + "_" + signal;
            logic.object(probe, "HarnessProbe", std::string(interfaces[i]) + "." + signal);
            logic.connect(interfaces[i], signal, probe, slots[i]);
        }

    // One parameter of the schema per kind the server can send, and a name it does not have;
    // "oc_empty" names none.
    const char* const parameters[][2] = {{"oc_int", "TP_85_Alien_Target_attack_density"},
                                         {"oc_float", "PorszivoFactor"},
                                         {"oc_text", "BannerID"},
                                         {"oc_bool", "BannerEnabled"},
                                         {"oc_missing", "Campaign4Start"}};
    for (const auto& p : parameters)
        logic.object(p[0], "OnlineConfig").text(p[0], "TitleParameter", p[1]);
    logic.object("oc_empty", "OnlineConfig");
    logic.object("oc_probe_void", "HarnessProbe", "oc.Undefined");
    logic.object("oc_probe_int", "HarnessProbe", "oc.IntValue");
    logic.object("oc_probe_float", "HarnessProbe", "oc.FloatValue");
    logic.object("oc_probe_text", "HarnessProbe", "oc.StringValue");
    for (const auto& p : parameters) {
        logic.connect(p[0], "Undefined", "oc_probe_void", "void");
        logic.connect(p[0], "IntValue", "oc_probe_int", "Qo::s64");
        logic.connect(p[0], "FloatValue", "oc_probe_float", "float");
        logic.connect(p[0], "StringValue", "oc_probe_text", "GLStr");
    }
    logic.connect("oc_empty", "Undefined", "oc_probe_void", "void");

    logic.object("me_named", "MetricEvent").text("me_named", "Name", "ramp");
    logic.object("me_unnamed", "MetricEvent");
    logic.object("mng_gap", "MetricEventNG")
        .text("mng_gap", "EventName", "Tilt")
        .text("mng_gap", "Parameter1", "p1")
        .text("mng_gap", "Parameter3", "p3");
    logic.object("mng_default", "MetricEventNG").text("mng_default", "Parameter1", "left");

    logic.object("osb_launch", "OnScreenButtons");
    logic.object("osb_left", "OnScreenButtons")
        .text("osb_left", "Type", "Left")
        .text("osb_left", "Texture", "left_on")
        .text("osb_left", "DisabledTexture", "left_off");
    logic.object("osb_custom1", "OnScreenButtons")
        .text("osb_custom1", "Type", "Custom1")
        .text("osb_custom1", "Position", "Top");
    logic.object("osb_custom2", "OnScreenButtons").text("osb_custom2", "Type", "Custom2");
    logic.object("osb_probe", "HarnessProbe", "osb.State");
    logic.connect("osb_launch", "State", "osb_probe", "bool");
    logic.object("sys_start", "SysEvent").text("sys_start", "type", "launchbutton_start");
    logic.object("sys_stop", "SysEvent").text("sys_stop", "type", "launchbutton_stop");
    logic.object("sys_other", "SysEvent").text("sys_other", "type", "launchbutton");
}

} // namespace qotest
