#pragma once

// Download, loading and screen events: a table package download (asked, finished, failed), the
// leaderboard filter, the help book's pages and the sign-in view, with the coin, unlock and
// smart-download classes that nothing raises (kept so configuration may subscribe to them).
// The table-loaded event is the loading screen's (ScreenEvents.h); its record registers here,
// in the family's order. Timed events read the engine's uptime in seconds.

#include "App/TableInfo.h"
#include "KEL_GUI/Events/ScreenEvents.h"

#include "Qo/String.h"

// The engine's uptime in seconds.
float EventUptimeSeconds();
// The platform table id of a context id; -1 when the list does not know it.
int EventTableUID(int contextId);
// The display name of the table selected in the collection; empty when none.
Qo::Ucs2 EventActiveTableName();

#define QO_ACTIVE_TABLE_NAME_PROPERTY(D)                                                                     \
    record->AddProperty(                                                                                     \
        new tManualRTIProperty<D, const Qo::Ucs2&, Qo::Ucs2>("TableName", nullptr, &D::GetTableName))

class cVudavivWTBuyCoinsEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivWTBuyCoinsEvent)
    int m_PackageIndex = -1;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("PackageIndex", &D::m_PackageIndex));
    }
};

class cVudavivWTUnlockTableForCoinsEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivWTUnlockTableForCoinsEvent)
    int m_ContextID = -1;
    int m_First = 0;
    int m_Second = 0;
    // 100 when the first amount is 0 or less, 0 when the second is; else second × 100 /
    // (first + second), clamped to 0..100.
    int GetUnlockPerc() const;
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, int>("UnlockPerc", nullptr, &D::GetUnlockPerc));
        QO_ACTIVE_TABLE_NAME_PROPERTY(D);
    }
};

class cVudavivWTUnlockTableWithSpendEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivWTUnlockTableWithSpendEvent)
    int m_ContextID = -1;
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    template <class D> static void InitClass(cClassRTIBase* record, D*) { QO_ACTIVE_TABLE_NAME_PROPERTY(D); }
};

// The download request of a table was sent.
class cVudavivDownloadTableEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivDownloadTableEvent)
    int m_ContextID = -1;
    cVudavivDownloadTableEvent() {}
    explicit cVudavivDownloadTableEvent(int contextId) : m_ContextID(contextId) {}
    int GetTableUID() const { return EventTableUID(m_ContextID); }
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    template <class D> static void InitClass(cClassRTIBase* record, D*) { QO_ACTIVE_TABLE_NAME_PROPERTY(D); }
};

// Held by the download for its whole run: started at each request, finished when a package
// has arrived.
class cVudavivDownloadTableFinishedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivDownloadTableFinishedEvent)
    int m_ContextID = -1;
    int m_ResultCode = 0;
    float m_StartTime = 0.0f;
    float m_EndTime = 0.0f;
    void Start(int contextId) {
        m_ContextID = contextId;
        m_StartTime = m_EndTime = EventUptimeSeconds();
    }
    void Finished(int resultCode) {
        m_ResultCode = resultCode;
        m_EndTime = EventUptimeSeconds();
    }
    float GetElapsedTimeInSeconds() const { return m_EndTime - m_StartTime; }
    int GetTableUID() const { return EventTableUID(m_ContextID); }
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        QO_ACTIVE_TABLE_NAME_PROPERTY(D);
        record->AddProperty(new tSimpleRTIProperty<D, int>("ErrorCode", &D::m_ResultCode));
    }
};

class cVudavivDownloadTableFailedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivDownloadTableFailedEvent)
    int m_ContextID = -1;
    Qo::String m_ErrorText;
    float m_ElapsedSeconds = 0.0f;
    int m_ErrorCode = 0;
    cVudavivDownloadTableFailedEvent() {}
    cVudavivDownloadTableFailedEvent(int contextId, const Qo::PureString& errorText, float elapsedSeconds,
                                     int errorCode)
        : m_ContextID(contextId), m_ErrorText(errorText), m_ElapsedSeconds(elapsedSeconds),
          m_ErrorCode(errorCode) {}
    int GetTableUID() const { return EventTableUID(m_ContextID); }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cVudavivSmartTableDownloadStartedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivSmartTableDownloadStartedEvent)
    int m_ContextID = -1;
    int GetTableUID() const { return EventTableUID(m_ContextID); }
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    template <class D> static void InitClass(cClassRTIBase* record, D*) { QO_ACTIVE_TABLE_NAME_PROPERTY(D); }
};

class cVudavivSmartTableDownloadFinishedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivSmartTableDownloadFinishedEvent)
    int m_ContextID = -1;
    int m_Result = 0;
    Qo::EmbeddedString<128> m_Text;
    int GetTableUID() const { return EventTableUID(m_ContextID); }
    Qo::Ucs2 GetTableName() const { return EventActiveTableName(); }
    template <class D> static void InitClass(cClassRTIBase* record, D*) { QO_ACTIVE_TABLE_NAME_PROPERTY(D); }
};

// The leaderboard's filter and view, or a leaderboard pane by name (filter 99).
class cLeaderboardFilterChangedEvent {
public:
    QO_SCREEN_EVENT_RTI(cLeaderboardFilterChangedEvent)
    int m_ContextID = -1;
    int m_Filter = 0;
    int m_View = 0;
    cLeaderboardFilterChangedEvent() {}
    cLeaderboardFilterChangedEvent(int contextId, int filter, int view)
        : m_ContextID(contextId), m_Filter(filter), m_View(view) {}
    // "LocalLBPane" 1, "LBPane" 2, "SuperscorePane" 3, "WizardscorePane" 4, any other 0.
    cLeaderboardFilterChangedEvent(int contextId, const Qo::PureString& paneName);
    int GetTableUID() const { return m_ContextID == -1 ? -1 : EventTableUID(m_ContextID); }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cTableGuidePageChangedEvent {
public:
    QO_SCREEN_EVENT_RTI(cTableGuidePageChangedEvent)
    int m_Page = 0;
    cTableGuidePageChangedEvent() {}
    explicit cTableGuidePageChangedEvent(int page) : m_Page(page) {}
    // The table selected in the collection.
    int GetTableUID() const { return EventTableUID(gActiveTableID); }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cGameCenterPopUpEvent {
public:
    QO_SCREEN_EVENT_RTI(cGameCenterPopUpEvent)
    bool m_Authenticated = false;
    cGameCenterPopUpEvent() {}
    explicit cGameCenterPopUpEvent(bool authenticated) : m_Authenticated(authenticated) {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

// The family's class names in registration order.
extern const char* const gDownloadEventClassNames[12];
