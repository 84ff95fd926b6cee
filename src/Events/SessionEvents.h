#pragma once

// The session and account game events: session begin and end, game-server sign-in, frame-rate
// reports, push notifications, table restore and bundle purchase outcomes, declined downloads,
// agreement screens, tutorial outcomes, the start-up popup and an outside tournament service.
// Built on the stack, triggered, dropped. A listener hears only the class it registered on: a
// handler on cSessionEventsEventBase does not hear a cSessionBeginEvent.

#include "Events/GameEvents.h"

#include "Qo/String.h"

#include <stdint.h>

// An event class with one value, given at construction.
#define QO_ONE_VALUE_GAME_EVENT(Class, Type, Member, Default)                                                \
    class Class {                                                                                            \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        Type Member = Default;                                                                               \
        Class() {}                                                                                           \
        explicit Class(Type value) : Member(value) {}                                                        \
        template <class D> static void InitClass(cClassRTIBase*, D*) {}                                      \
    };

// Time-stamped at construction with the server's clock (negative until it has synced).
class cSessionEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cSessionEventsEventBase)
    long long m_TimeStamp;
    cSessionEventsEventBase();
    int64_t GetTimeStamp() const { return m_TimeStamp; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, long long>("TimeStamp", &D::m_TimeStamp));
    }
};

// The values come from the system-information service, which works them out once.
class cSessionBeginEvent : public cSessionEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cSessionBeginEvent)
    Qo::String GetDeviceType() const;
    Qo::String GetOSVersion() const;
    Qo::String GetGameVersionCode() const;
    Qo::String GetDetailedDeviceInfo() const;
    Qo::String GetScreenDiagonalSizeInInches() const;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cSessionEventsEventBase>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>("DeviceType", nullptr,
                                                                                     &D::GetDeviceType));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("OSVersion", nullptr, &D::GetOSVersion));
    }
};

class cSessionEndEvent : public cSessionEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cSessionEndEvent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cSessionEventsEventBase>(record, p);
    }
};

class cGameServerConnectEvent : public cSessionEventsEventBase {
public:
    QO_SCREEN_EVENT_RTI(cGameServerConnectEvent)
    Qo::String m_DeviceType;
    Qo::String m_OSVersion;
    cGameServerConnectEvent() {}
    cGameServerConnectEvent(const Qo::PureString& deviceType, const Qo::PureString& osVersion)
        : m_DeviceType(deviceType), m_OSVersion(osVersion) {}
    Qo::String GetDeviceType() const { return m_DeviceType; }
    Qo::String GetOSVersion() const { return m_OSVersion; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cSessionEventsEventBase>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>("DeviceType", nullptr,
                                                                                     &D::GetDeviceType));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("OSVersion", nullptr, &D::GetOSVersion));
    }
};

// One frame-rate report window: its length, the average rate and the frames per band.
class cFPSStatEvent {
public:
    QO_SCREEN_EVENT_RTI(cFPSStatEvent)
    enum { BandCount = 7 };
    float m_Window = 0.0f;
    float m_AverageFPS = 0.0f;
    int64_t m_Frames[BandCount] = {};
    cFPSStatEvent() {}
    cFPSStatEvent(float window, float average, const int64_t (&frames)[BandCount])
        : m_Window(window), m_AverageFPS(average) {
        for (int i = 0; i < BandCount; ++i)
            m_Frames[i] = frames[i];
    }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cPushNotificationReceivedEvent {
public:
    QO_SCREEN_EVENT_RTI(cPushNotificationReceivedEvent)
    Qo::String m_NotificationID;
    bool m_StartedApplication = false;
    cPushNotificationReceivedEvent() {}
    cPushNotificationReceivedEvent(const Qo::PureString& id, bool started)
        : m_NotificationID(id), m_StartedApplication(started) {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cStartWithPushNotificationEvent {
public:
    QO_SCREEN_EVENT_RTI(cStartWithPushNotificationEvent)
    Qo::String m_Text;
    cStartWithPushNotificationEvent() {}
    explicit cStartWithPushNotificationEvent(const Qo::PureString& text) : m_Text(text) {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

QO_PLAIN_GAME_EVENT(cPushNotificationVersionChangedEvent)

class cPushNotificationTokenReceiveFailedEvent {
public:
    QO_SCREEN_EVENT_RTI(cPushNotificationTokenReceiveFailedEvent)
    Qo::String m_ErrorMessage;
    cPushNotificationTokenReceiveFailedEvent() {}
    explicit cPushNotificationTokenReceiveFailedEvent(const Qo::PureString& message)
        : m_ErrorMessage(message) {}
    // The failure's description; "NO_ERROR_MESSAGE" for a failure that brings none.
    static cPushNotificationTokenReceiveFailedEvent ForError(const Qo::PureString* description);
    Qo::String GetErrorMessage() const { return m_ErrorMessage; }
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>("ErrorMessage", nullptr,
                                                                                     &D::GetErrorMessage));
    }
};

// ---- table restore and bundle purchase ----

// The table's catalogue id for a context id; -1 when no installed table has it.
int TableUIDForContextID(int contextId);

class cRestoreTableBaseEvent {
public:
    virtual ~cRestoreTableBaseEvent() {}
    int m_ContextID = -1;
    int GetTableUID() const { return TableUIDForContextID(m_ContextID); }
};

class cRestoreTableStartEvent : public cRestoreTableBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cRestoreTableStartEvent)
    cRestoreTableStartEvent() {}
    explicit cRestoreTableStartEvent(int contextId) { m_ContextID = contextId; }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cRestoreTableFinishedEvent : public cRestoreTableBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cRestoreTableFinishedEvent)
    bool m_Bought = false;
    cRestoreTableFinishedEvent() {}
    cRestoreTableFinishedEvent(int contextId, bool bought) : m_Bought(bought) { m_ContextID = contextId; }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cRestoreTableFailedEvent : public cRestoreTableBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cRestoreTableFailedEvent)
    int m_ErrorCode = 0;
    int m_Step = -1;
    bool m_Cancelled = false;
    cRestoreTableFailedEvent() {}
    cRestoreTableFailedEvent(int contextId, int errorCode, int step, bool cancelled)
        : m_ErrorCode(errorCode), m_Step(step), m_Cancelled(cancelled) {
        m_ContextID = contextId;
    }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

// The bundle id stays a view of the caller's text, which must outlive the trigger.
class cPurchaseBundleBaseEvent {
public:
    virtual ~cPurchaseBundleBaseEvent() {}
    Qo::PureString m_BundleID;
};

class cPurchaseBundleStartEvent : public cPurchaseBundleBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cPurchaseBundleStartEvent)
    cPurchaseBundleStartEvent() {}
    explicit cPurchaseBundleStartEvent(const Qo::PureString& bundleId) { m_BundleID = bundleId; }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cPurchaseBundleFinishedEvent : public cPurchaseBundleBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cPurchaseBundleFinishedEvent)
    bool m_Bought = false;
    cPurchaseBundleFinishedEvent() {}
    cPurchaseBundleFinishedEvent(const Qo::PureString& bundleId, bool bought) : m_Bought(bought) {
        m_BundleID = bundleId;
    }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

class cPurchaseBundleFailedEvent : public cPurchaseBundleBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cPurchaseBundleFailedEvent)
    int m_ErrorCode = 0;
    int m_Step = 0;
    bool m_Cancelled = false;
    cPurchaseBundleFailedEvent() {}
    cPurchaseBundleFailedEvent(const Qo::PureString& bundleId, int errorCode, int step, bool cancelled)
        : m_ErrorCode(errorCode), m_Step(step), m_Cancelled(cancelled) {
        m_BundleID = bundleId;
    }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

QO_PLAIN_GAME_EVENT(cVudavivRestoreTransactionsStartEvent)

// The number of restored products.
QO_ONE_VALUE_GAME_EVENT(cVudavivRestoreTransactionsFinishedEvent, int, m_Restored, 0)

class cVudavivRestoreTransactionsFailedEvent {
public:
    QO_SCREEN_EVENT_RTI(cVudavivRestoreTransactionsFailedEvent)
    int m_Restored = 0;
    int m_ErrorCode = 0;
    int m_Step = 0;
    bool m_Cancelled = false;
    cVudavivRestoreTransactionsFailedEvent() {}
    cVudavivRestoreTransactionsFailedEvent(int restored, int errorCode, int step, bool cancelled)
        : m_Restored(restored), m_ErrorCode(errorCode), m_Step(step), m_Cancelled(cancelled) {}
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

// How a restore, bundle purchase or restore-transactions process stopped, and the one event
// that reports it: cancelled wins over an error code (the failed event, cancelled true); an
// error alone gives the failed event with cancelled false; otherwise the finished event.
struct sProcessOutcome {
    bool cancelled = false;
    int errorCode = 0;
    int step = 0;
    bool Failed() const { return cancelled || errorCode != 0; }
};
void TriggerRestoreTableOutcome(int contextId, const sProcessOutcome& outcome, bool bought);
void TriggerPurchaseBundleOutcome(const Qo::PureString& bundleId, const sProcessOutcome& outcome,
                                  bool bought);
void TriggerRestoreTransactionsOutcome(int restored, const sProcessOutcome& outcome);

// The skip source: 0 the table download, 1 the bundle purchase, 2 the restore.
QO_ONE_VALUE_GAME_EVENT(cVudavivTableDownloadSkippedEvent, int, m_Source, 0)

// ---- the outside tournament service (nothing in the program raises these) ----

class cSkillzBaseEvent {
public:
    QO_SCREEN_EVENT_RTI(cSkillzBaseEvent)
    int m_Paid = -1;
    float m_Bet = 0.0f;
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("Paid", &D::m_Paid));
        record->AddProperty(new tSimpleRTIProperty<D, float>("Bet", &D::m_Bet));
    }
};

QO_PLAIN_GAME_EVENT(cSkillzOpenEvent)
QO_PLAIN_GAME_EVENT(cSkillzClosedEvent)

#define QO_SKILLZ_MATCH_EVENT(Class, ...)                                                                    \
    class Class : public cSkillzBaseEvent {                                                                  \
    public:                                                                                                  \
        QO_SCREEN_EVENT_RTI(Class)                                                                           \
        __VA_ARGS__                                                                                          \
        template <class D> static void InitClass(cClassRTIBase* record, D* p) {                              \
            tChildRTIClass::AddParent<cSkillzBaseEvent>(record, p);                                          \
        }                                                                                                    \
    };
QO_SKILLZ_MATCH_EVENT(cSkillzMatchStart)
QO_SKILLZ_MATCH_EVENT(cSkillzMatchFinished, int m_Value = 0;)
QO_SKILLZ_MATCH_EVENT(cSkillzMatchAborted)
#undef QO_SKILLZ_MATCH_EVENT

QO_PLAIN_GAME_EVENT(cEULAAcceptEvent)
QO_PLAIN_GAME_EVENT(cEULARefuseEvent)
QO_PLAIN_GAME_EVENT(cEULAReadEvent)

// ---- tutorial and start-up popup ----

QO_PLAIN_GAME_EVENT(cTutorialSkippedEvent)

// The tutorial layer's accumulated time.
QO_ONE_VALUE_GAME_EVENT(cTutorialEndEvent, float, m_Value, 0.0f)

class cStartPopUpOpened {
public:
    QO_SCREEN_EVENT_RTI(cStartPopUpOpened)
    int m_ContextID = -1;
    // 1 shown as a campaign's pictured popup, 0 as a plain message box.
    int m_Flag = -1;
    cStartPopUpOpened() {}
    cStartPopUpOpened(int contextId, int flag) : m_ContextID(contextId), m_Flag(flag) {}
    int GetPLTID() const { return TableUIDForContextID(m_ContextID); }
    template <class D> static void InitClass(cClassRTIBase*, D*) {}
};

// The names of the family in registration order.
extern const char* const gSessionEventClassNames[31];
