/*
 * Hands out one replaceable object for each outside subsystem the profile talks to. A getter
 * returns the object its current pointer designates, and the matching setter swaps that pointer,
 * null going back to a default. Only the pointer is kept, so an installed object must outlive its
 * use. The table list's default looks tables up in the global table info; the other defaults are
 * plain instances of the seam base classes.
 */
#include "App/UserProfileSeams.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"

namespace ProfileSeams {

namespace {

// The installed tables as the latest scan published them.
class PublishedTables : public TableList {
public:
    bool findDefaultHighScores(int contextId, DefaultHighScores& out) override {
        const int index = findTableInfoByContextId(contextId);
        if (index < 0)
            return false;
        const TableInfo& info = tableInfo[index];
        // Caps the count at the size of the output arrays: 12 stored scores give 10, 4 give 4.
        out.count = info.highScoreCount < DefaultHighScores::kMax ? info.highScoreCount
                                                                  : int(DefaultHighScores::kMax);
        for (int i = 0; i < out.count; ++i) {
            out.names[i] = info.highScores[i].name;
            out.scores[i] = info.highScores[i].score;
        }
        return true;
    }
    void onProfileLoaded() override { gTableInfoHolder.OnProfileLoaded(); }
    int baseTableOf(int contextId) override {
        const Qo::SharedPointer<cTableInfoBase> entry =
            gTableInfoHolder.FindTableInfoPtrByContextID(contextId);
        // An unknown id and a table without a base both give -1.
        return !entry.isNull() && entry->baseEntry ? entry->baseEntry->contextId : -1;
    }
};

// Function-local so that the profile, built during static initialisation, can use them.
TableList*& currentTableList() {
    static PublishedTables published;
    static TableList* current = &published;
    return current;
}

Telemetry*& currentTelemetry() {
    static Telemetry inert;
    static Telemetry* current = &inert;
    return current;
}

// One default object per seam type, shared by the initial pointer and the setters, so a Sound put
// back by null still has the volumes it held before.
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

// This default is a different object from the initial one, which makes no difference because
// PublishedTables has no data of its own.
void setTableList(TableList* seam) {
    static PublishedTables published;
    currentTableList() = seam ? seam : &published;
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
