#include "App/UserProfileSeams.h"

namespace ProfileSeams {

namespace {

// Function-local so that the profile, built during static initialisation, can use them.
TableList*& currentTableList() {
    static TableList inert;
    static TableList* current = &inert;
    return current;
}

Telemetry*& currentTelemetry() {
    static Telemetry inert;
    static Telemetry* current = &inert;
    return current;
}

} // namespace

TableList& tableList() {
    return *currentTableList();
}

Telemetry& telemetry() {
    return *currentTelemetry();
}

void setTableList(TableList* seam) {
    static TableList inert;
    currentTableList() = seam ? seam : &inert;
}

void setTelemetry(Telemetry* seam) {
    static Telemetry inert;
    currentTelemetry() = seam ? seam : &inert;
}

} // namespace ProfileSeams
