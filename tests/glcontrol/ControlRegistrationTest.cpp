// The control library's shares of the common registration lists keep their classes in the
// lists' final relative order (other classes will sit between them).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/GLControlObjects.h"

namespace {

// Picks the names in keep out of the list, in the list's order and not in keep's. A class
// registered twice comes out twice and a missing one does not come out at all, so either makes the
// comparison below fail, while a foreign class in between changes nothing.
std::vector<std::string> Listed(const GLTypeRegistrar* list, int count,
                                const std::vector<std::string>& keep) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        for (const std::string& k : keep)
            if (k == list[i].className)
                result.push_back(k);
    return result;
}

TEST(ControlRegistration, ListsHoldTheseClassesInTheirFinalOrder) {
    struct Case {
        // Each function returns the first entry of its list and writes the number of entries
        // through the reference, so count is only meaningful after the call.
        const GLTypeRegistrar* (*registrars)(int&);
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {&GLControlObjects1Registrars, {"Stopper", "SinusBox", "Interpolator", "InterpolatorNG"}},
        {&GLControlObjects2Registrars,
         {"AssertBoxBase", "AssertBoxVOID", "AssertBoxINT", "AssertBoxFLOAT", "AssertBoxSTRING"}},
        {&GLControlObjects3Registrars,
         {"ReportBoxVOID",    "ReportBoxBOOL",    "ReportBoxINT",    "ReportBoxFLOAT",  "ReportBoxSTRING",
          "ReporterVOID",     "ReporterBOOL",     "ReporterINT",     "ReporterFLOAT",   "ReporterSTRING",
          "FarSendBase",      "FarSendVOID",      "FarSendBOOL",     "FarSendINT",      "FarSendFLOAT",
          "FarSendSTRING",    "FarReceiverBase",  "FarReceiverVOID", "FarReceiverBOOL", "FarReceiverINT",
          "FarReceiverFLOAT", "FarReceiverSTRING"}},
    };
    for (const Case& c : cases) {
        int count = 0;
        const GLTypeRegistrar* list = c.registrars(count);
        EXPECT_EQ(Listed(list, count, c.order), c.order);
        // This runs over the whole list, foreign classes included: each entry points to a flag
        // that must be set by now.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(*list[i].registered) << list[i].className;
    }
}

} // namespace
