/*
 * Pairs each event class declared in the header with its definition, and copies the current
 * profile settings and table availability into telemetry states. Both sync functions are static
 * and read global objects, so they need no event instance. They write full current values, not
 * differences, so repeating a call with unchanged data sets the same values again.
 */
#include "Events/GameEvents.h"

#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "Events/TelemetrySchema.h"
#include "Table/TableHudLayout.h"

QO_SCREEN_EVENT_DEFINE(cProfileChangedLiteEvent);
QO_SCREEN_EVENT_DEFINE(cTablesChangedEvent);
QO_SCREEN_EVENT_DEFINE(cStartupFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cAvatarUnlockedEvent);
QO_SCREEN_EVENT_DEFINE(cGoogleAccountChooserEvent);
QO_SCREEN_EVENT_DEFINE(cVideoAdFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cOfferDisplayedEvent);
QO_SCREEN_EVENT_DEFINE(cAdSkippedEvent);
QO_SCREEN_EVENT_DEFINE(cBannerClickedEvent);
QO_SCREEN_EVENT_DEFINE(cBannerShowedUpEvent);
QO_SCREEN_EVENT_DEFINE(cAdAvailabilityEvent);
QO_SCREEN_EVENT_DEFINE(cAdStartedEvent);
QO_SCREEN_EVENT_DEFINE(cAdFinishedEvent);
QO_SCREEN_EVENT_DEFINE(cBuyInScreenResponse);
QO_SCREEN_EVENT_DEFINE(cKiipStartEvent);
QO_SCREEN_EVENT_DEFINE(cKiipRewardEvent);
QO_SCREEN_EVENT_DEFINE(cDeepLinkRewardEvent);
QO_SCREEN_EVENT_DEFINE(cEggProgressEvent);

void cProfileChangedLiteEvent::SyncProfile2MetricStates() {
    using namespace PlatformLib::GameServerTelemetryStates;
    // This system has no push-notification service: the device token is always empty.
    StatePushNotificationToken().Set(Qo::String());
    StatePushNotificationEnabled().Set(true);
    TableHudLayout layout;
    // The mask keeps the low 16 bits before the narrowing cast, so 0x12345 would arrive as 0x2345.
    layout.set((unsigned short)(userProfile.tableHudLayout() & 0xFFFF));
    StateDotMatrixSize().Set(int64_t(layout.get()));
    StateBallTrails().Set(userProfile.ballTrailEnabled());
    StateChallengeDisplay().Set(userProfile.competitionNotifyEnabled());
    StatePopupScore().Set(int64_t(userProfile.popupScore()));
    StateMajorPopupScore().Set(int64_t(userProfile.majorPopupScore()));
    StateNudgeSensitivity().Set(userProfile.control_nudgeSensitivity());
    StateVolume().Set(userProfile.sfxVolume());
    StateVolumePhysic().Set(userProfile.physicalSfxVolume());
    StateVolumeMusic().Set(userProfile.musicVolume());
}

void cTablesChangedEvent::SyncTables2MetricStates() {
    using namespace PlatformLib::GameServerTelemetryStates;
    int64_t count = 0;
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i) {
        const Qo::SharedPointer<cTableInfoBase> info = gTableInfoHolder.GetTableInfo(i);
        // The null test must come first, because IsGroup() is called through the pointer.
        if (info.isNull() || info->IsGroup())
            continue;
        // A startable base table is left out of the count but still reported as true below. With
        // one startable base table, one other startable table and one that cannot start, the count
        // is 1.
        if (info->IsStartable() && !info->IsBaseTable())
            ++count;
        // Written for false too, so a table that stops being startable loses its earlier true.
        StateTableDownloaded().GetState(info->GetPLTID())->Set(info->IsStartable());
    }
    StatenumOfDownloadedTables().Set(count);
}
