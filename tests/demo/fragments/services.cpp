// The demo table's services on the "settings" fragment's bookings: an interface of each kind
// (integer on "GAMES", text on "LASTNAME", time on "PLAYTIME") with probes on the values read
// back, and an integer interface bound to no booking.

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
}

} // namespace qotest
