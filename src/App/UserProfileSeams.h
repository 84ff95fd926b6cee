#pragma once

// What the user profile needs of subsystems that are not built yet, one narrow seam each:
// the table list (default high scores of installed tables, the notice that a profile was
// loaded) and telemetry (the profile-changed event). The table list's default reads the
// published installed tables; telemetry's sends nothing; tests install recording ones.

#include "Qo/String.h"

#include <stdint.h>

namespace ProfileSeams {

// The default local high scores of one installed table, from its table.cfg.
struct DefaultHighScores {
    enum { kMax = 10 };
    int count = 0;
    Qo::String names[kMax]; // UTF-8
    int64_t scores[kMax] = {};
};

class TableList {
public:
    virtual ~TableList() {}
    // The defaults of the installed table with this context id; false when none is installed.
    virtual bool findDefaultHighScores(int contextId, DefaultHighScores& out) {
        (void)contextId, (void)out;
        return false;
    }
    // A profile with a valid header was read.
    virtual void onProfileLoaded() {}
};

class Telemetry {
public:
    virtual ~Telemetry() {}
    // Triggers the profile-changed lite event.
    virtual void profileChanged() {}
};

TableList& tableList();
Telemetry& telemetry();
// Null puts the default back.
void setTableList(TableList* seam);
void setTelemetry(Telemetry* seam);

} // namespace ProfileSeams
