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
        out.count = info.highScoreCount < DefaultHighScores::kMax ? info.highScoreCount
                                                                  : int(DefaultHighScores::kMax);
        for (int i = 0; i < out.count; ++i) {
            out.names[i] = info.highScores[i].name;
            out.scores[i] = info.highScores[i].score;
        }
        return true;
    }
    void onProfileLoaded() override { gTableInfoHolder.OnProfileLoaded(); }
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

} // namespace

TableList& tableList() {
    return *currentTableList();
}

Telemetry& telemetry() {
    return *currentTelemetry();
}

void setTableList(TableList* seam) {
    static PublishedTables published;
    currentTableList() = seam ? seam : &published;
}

void setTelemetry(Telemetry* seam) {
    static Telemetry inert;
    currentTelemetry() = seam ? seam : &inert;
}

} // namespace ProfileSeams
