/*
 * Registers the class records of the event family and holds the lookups behind their properties.
 * Table ids and names are resolved through ScreenEventTables() when asked for, so an event stores
 * at most a context id. A failed lookup yields -1 or an empty name.
 */
#include "KEL_GUI/Events/DownloadEvents.h"

#include "Qo/Time.h"

// Defined in the order of the family's table: the records register in it.
QO_SCREEN_EVENT_DEFINE(cVudavivWTBuyCoinsEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivWTUnlockTableForCoinsEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivWTUnlockTableWithSpendEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivDownloadTableEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivDownloadTableFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivDownloadTableFailedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivSmartTableDownloadStartedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivSmartTableDownloadFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivTableLoadedEvent);
QO_SCREEN_EVENT_DEFINE(cLeaderboardFilterChangedEvent);
QO_SCREEN_EVENT_DEFINE(cTableGuidePageChangedEvent);
QO_SCREEN_EVENT_DEFINE(cGameCenterPopUpEvent);

// Kept in step with the definitions above by hand: a new event needs an entry in both, and a
// larger size here and in the header.
const char* const gDownloadEventClassNames[12] = {"cVudavivWTBuyCoinsEvent",
                                                  "cVudavivWTUnlockTableForCoinsEvent",
                                                  "cVudavivWTUnlockTableWithSpendEvent",
                                                  "cVudavivDownloadTableEvent",
                                                  "cVudavivDownloadTableFinishedEvent",
                                                  "cVudavivDownloadTableFailedEvent",
                                                  "cVudavivSmartTableDownloadStartedEvent",
                                                  "cVudavivSmartTableDownloadFinishedEvent",
                                                  "cVudavivTableLoadedEvent",
                                                  "cLeaderboardFilterChangedEvent",
                                                  "cTableGuidePageChangedEvent",
                                                  "cGameCenterPopUpEvent"};

// The value counts 1/16777216 second, so 25165824 gives 1.5. Scaling in double leaves the
// narrowing to float for last.
float EventUptimeSeconds() {
    Qo::BigTime now;
    now.setToUptime();
    return float(double(now.value) * (1.0 / 16777216.0));
}

int EventTableUID(int contextId) {
    int uid = -1;
    Qo::Ucs2 name;
    return ScreenEventTables().TableByContextID(contextId, uid, name) ? uid : -1;
}

// Follows gActiveTableID at the time of the call, not the m_ContextID of the event that asks.
Qo::Ucs2 EventActiveTableName() {
    int uid = -1;
    Qo::Ucs2 name;
    return ScreenEventTables().TableByContextID(gActiveTableID, uid, name) ? name : Qo::Ucs2();
}

int cVudavivWTUnlockTableForCoinsEvent::GetUnlockPerc() const {
    // Tested first, so two zero amounts give 100.
    if (m_First <= 0)
        return 100;
    if (m_Second <= 0)
        return 0;
    // Widened before multiplying, as an int would overflow from 21474837 on. Amounts 300 and 100
    // give 10000 / 400 = 25.
    const long long percent = (long long)m_Second * 100 / ((long long)m_First + m_Second);
    return percent < 0 ? 0 : percent > 100 ? 100 : int(percent);
}

cLeaderboardFilterChangedEvent::cLeaderboardFilterChangedEvent(int contextId, const Qo::PureString& paneName)
    : m_ContextID(contextId), m_Filter(99) {
    static const char* const panes[] = {"LocalLBPane", "LBPane", "SuperscorePane", "WizardscorePane"};
    // The view is the position in panes plus one, so reordering the names renumbers the views;
    // without a match m_View keeps its initial 0.
    for (int i = 0; i < 4; ++i)
        if (paneName == Qo::PureString(panes[i]))
            m_View = i + 1;
}

int cVudavivTableLoadedEvent::GetTableUID() const {
    return EventTableUID(gActiveTableID);
}
