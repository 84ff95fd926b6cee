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

template <class Seam> Seam& inert() {
    static Seam seam;
    return seam;
}

template <class Seam> Seam*& current() {
    static Seam* seam = &inert<Seam>();
    return seam;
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

Sound& sound() {
    return *current<Sound>();
}

PushManager& pushManager() {
    return *current<PushManager>();
}

FriendsLeaderboard& friendsLeaderboard() {
    return *current<FriendsLeaderboard>();
}

void setSound(Sound* seam) {
    current<Sound>() = seam ? seam : &inert<Sound>();
}

void setPushManager(PushManager* seam) {
    current<PushManager>() = seam ? seam : &inert<PushManager>();
}

void setFriendsLeaderboard(FriendsLeaderboard* seam) {
    current<FriendsLeaderboard>() = seam ? seam : &inert<FriendsLeaderboard>();
}

void setTelemetry(Telemetry* seam) {
    static Telemetry inert;
    currentTelemetry() = seam ? seam : &inert;
}

} // namespace ProfileSeams
