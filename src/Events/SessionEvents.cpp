#include "Events/SessionEvents.h"

#include "PlatformLib/System.h"
#include "PlatformLib/TelemetrySink.h"

// Defined in the order of the family's table: the records register in it.
QO_SCREEN_EVENT_DEFINE(cSessionEventsEventBase);
QO_SCREEN_EVENT_DEFINE(cSessionBeginEvent);
QO_SCREEN_EVENT_DEFINE(cSessionEndEvent);
QO_SCREEN_EVENT_DEFINE(cGameServerConnectEvent);
QO_SCREEN_EVENT_DEFINE(cFPSStatEvent);
QO_SCREEN_EVENT_DEFINE(cPushNotificationReceivedEvent);
QO_SCREEN_EVENT_DEFINE(cStartWithPushNotificationEvent);
QO_SCREEN_EVENT_DEFINE(cPushNotificationVersionChangedEvent);
QO_SCREEN_EVENT_DEFINE(cPushNotificationTokenReceiveFailedEvent);
QO_SCREEN_EVENT_DEFINE(cRestoreTableStartEvent);
QO_SCREEN_EVENT_DEFINE(cRestoreTableFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cRestoreTableFailedEvent);
QO_SCREEN_EVENT_DEFINE(cPurchaseBundleStartEvent);
QO_SCREEN_EVENT_DEFINE(cPurchaseBundleFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cPurchaseBundleFailedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivRestoreTransactionsStartEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivRestoreTransactionsFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivRestoreTransactionsFailedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivTableDownloadSkippedEvent);
QO_SCREEN_EVENT_DEFINE(cSkillzBaseEvent);
QO_SCREEN_EVENT_DEFINE(cSkillzOpenEvent);
QO_SCREEN_EVENT_DEFINE(cSkillzClosedEvent);
QO_SCREEN_EVENT_DEFINE(cSkillzMatchStart);
QO_SCREEN_EVENT_DEFINE(cSkillzMatchFinished);
QO_SCREEN_EVENT_DEFINE(cSkillzMatchAborted);
QO_SCREEN_EVENT_DEFINE(cEULAAcceptEvent);
QO_SCREEN_EVENT_DEFINE(cEULARefuseEvent);
QO_SCREEN_EVENT_DEFINE(cEULAReadEvent);
QO_SCREEN_EVENT_DEFINE(cTutorialSkippedEvent);
QO_SCREEN_EVENT_DEFINE(cTutorialEndEvent);
QO_SCREEN_EVENT_DEFINE(cStartPopUpOpened);

const char* const gSessionEventClassNames[31] = {"cSessionEventsEventBase",
                                                 "cSessionBeginEvent",
                                                 "cSessionEndEvent",
                                                 "cGameServerConnectEvent",
                                                 "cFPSStatEvent",
                                                 "cPushNotificationReceivedEvent",
                                                 "cStartWithPushNotificationEvent",
                                                 "cPushNotificationVersionChangedEvent",
                                                 "cPushNotificationTokenReceiveFailedEvent",
                                                 "cRestoreTableStartEvent",
                                                 "cRestoreTableFinishedEvent",
                                                 "cRestoreTableFailedEvent",
                                                 "cPurchaseBundleStartEvent",
                                                 "cPurchaseBundleFinishedEvent",
                                                 "cPurchaseBundleFailedEvent",
                                                 "cVudavivRestoreTransactionsStartEvent",
                                                 "cVudavivRestoreTransactionsFinishedEvent",
                                                 "cVudavivRestoreTransactionsFailedEvent",
                                                 "cVudavivTableDownloadSkippedEvent",
                                                 "cSkillzBaseEvent",
                                                 "cSkillzOpenEvent",
                                                 "cSkillzClosedEvent",
                                                 "cSkillzMatchStart",
                                                 "cSkillzMatchFinished",
                                                 "cSkillzMatchAborted",
                                                 "cEULAAcceptEvent",
                                                 "cEULARefuseEvent",
                                                 "cEULAReadEvent",
                                                 "cTutorialSkippedEvent",
                                                 "cTutorialEndEvent",
                                                 "cStartPopUpOpened"};

// The server's clock through the telemetry time source, so that records and events agree.
cSessionEventsEventBase::cSessionEventsEventBase() : m_TimeStamp(PlatformLib::GetTelemetryTimeStamp()) {}

Qo::String cSessionBeginEvent::GetDeviceType() const {
    return PlatformLib::System::Get()->GetDeviceName();
}
Qo::String cSessionBeginEvent::GetOSVersion() const {
    return PlatformLib::System::Get()->GetOSVersion();
}
Qo::String cSessionBeginEvent::GetGameVersionCode() const {
    return PlatformLib::System::Get()->GetGameVersionCode();
}
Qo::String cSessionBeginEvent::GetDetailedDeviceInfo() const {
    return PlatformLib::System::Get()->GetDeviceDetailedInfo();
}
Qo::String cSessionBeginEvent::GetScreenDiagonalSizeInInches() const {
    return PlatformLib::System::Get()->GetScreenDiagonalSizeInInches();
}

cPushNotificationTokenReceiveFailedEvent
cPushNotificationTokenReceiveFailedEvent::ForError(const Qo::PureString* description) {
    if (description == nullptr || description->getLength() == 0)
        return cPushNotificationTokenReceiveFailedEvent(Qo::PureString("NO_ERROR_MESSAGE"));
    return cPushNotificationTokenReceiveFailedEvent(*description);
}

int TableUIDForContextID(int contextId) {
    int uid = -1;
    Qo::Ucs2 name;
    if (!ScreenEventTables().TableByContextID(contextId, uid, name))
        return -1;
    return uid;
}

void TriggerRestoreTableOutcome(int contextId, const sProcessOutcome& outcome, bool bought) {
    if (outcome.Failed())
        cRestoreTableFailedEvent(contextId, outcome.errorCode, outcome.step, outcome.cancelled).Trigger();
    else
        cRestoreTableFinishedEvent(contextId, bought).Trigger();
}

void TriggerPurchaseBundleOutcome(const Qo::PureString& bundleId, const sProcessOutcome& outcome,
                                  bool bought) {
    if (outcome.Failed())
        cPurchaseBundleFailedEvent(bundleId, outcome.errorCode, outcome.step, outcome.cancelled).Trigger();
    else
        cPurchaseBundleFinishedEvent(bundleId, bought).Trigger();
}

void TriggerRestoreTransactionsOutcome(int restored, const sProcessOutcome& outcome) {
    if (outcome.Failed())
        cVudavivRestoreTransactionsFailedEvent(restored, outcome.errorCode, outcome.step, outcome.cancelled)
            .Trigger();
    else
        cVudavivRestoreTransactionsFinishedEvent(restored).Trigger();
}
