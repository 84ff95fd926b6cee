#pragma once

// The common metric listener: turns the game's events into telemetry records for the game
// server, one record of a fixed type per handled event, handed to the telemetry service at
// once. It keeps the time stamps that tie the records of one game together, and copies the
// profile and the table list into telemetry states when they change. Nothing creates it in
// code: a top-level group of class "cCommonMetricEventListener" in the metric events
// configuration does, and without one no record of this listener is ever made.

#include "Events/MetricSystem.h"

#include "Qo/Math.h"

// Process-wide, 0 until first set: the session's begin, the last game start or restart, and
// the game session's first start.
extern long long gTimeStampForSessionBegin;
extern long long gTimeStampForStartOrRestartGame;
extern long long gTimeStampForGameSession;

class cCommonMetricEventListener : public cMetricEventListenerBase {
public:
    QO_RTI_CONCRETE(cCommonMetricEventListener)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Unsubscribes from everything it subscribed to.
    ~cCommonMetricEventListener() override;
    // Subscribes every handler, in the table's order, then the ball-search notification.
    void PostSerialize() override;
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cMetricEventListenerBase>(record, p);
    }

    // The table selected in the collection is installed (table type 1, else 2).
    static bool ActiveTableIsVIP();

    bool IsStartupFinished() const { return m_StartupFinished; }

    void OnBallSearchEvent(const Qo::Vector3_float& position);

private:
    static void OnBallSearch(void* user, const Qo::Vector3_float& position);
    bool m_StartupFinished = false;
    bool m_Subscribed = false;

public:
    // One per handled class (the handler's event is that class).
    void OnBannerClicked(cObjectPtr event);
    void OnBannerShowedUp(cObjectPtr event);
    void OnEnterScreenEvent(cObjectPtr event);
    void OnEnterScreenWithTableNameEvent(cObjectPtr event);
    void OnEnterScreenWithParamEvent(cObjectPtr event);
    void OnPopupScreenActivated(cObjectPtr event);
    void OnPopupScreenActivatedWithParams(cObjectPtr event);
    void OnGameSessionStartEvent(cObjectPtr event);
    void OnGameStartEvent(cObjectPtr event);
    void OnGameResumeEvent(cObjectPtr event);
    void OnMOKGamePlayEvent(cObjectPtr event);
    void OnSingleGameEndEvent(cObjectPtr event);
    void OnLocalHSGameEndEvent(cObjectPtr event);
    void OnRestartTableEvent(cObjectPtr event);
    void OnExitSessionEvent(cObjectPtr event);
    void OnPauseGameEvent(cObjectPtr event);
    void OnWatchTrailerEvent(cObjectPtr event);
    void OnViewTableFeaturesEvent(cObjectPtr event);
    void OnTableAchievementEvent(cObjectPtr event);
    void OnGameAchievementEvent(cObjectPtr event);
    void OnStartupFinished(cObjectPtr event);
    void OnTablesChanged(cObjectPtr event);
    void OnProfileChanged(cObjectPtr event);
    void OnRateUsPopup(cObjectPtr event);
    void OnRateUsCompleted(cObjectPtr event);
    void OnRateUsLater(cObjectPtr event);
    void OnRateUsNever(cObjectPtr event);
    void OnRestoreTableStart(cObjectPtr event);
    void OnRestoreTableFinished(cObjectPtr event);
    void OnRestoreTableFailed(cObjectPtr event);
    void OnPurchaseBundleStart(cObjectPtr event);
    void OnPurchaseBundleFinished(cObjectPtr event);
    void OnPurchaseBundleFailed(cObjectPtr event);
    void OnRestoreTransactionsStart(cObjectPtr event);
    void OnRestoreTransactionsFisnihed(cObjectPtr event);
    void OnRestoreTransactionsFailed(cObjectPtr event);
    void OnDownloadSkipped(cObjectPtr event);
    void OnIAPStart(cObjectPtr event);
    void OnIAPSuccess(cObjectPtr event);
    void OnIAPFailed(cObjectPtr event);
    void OnIAPCancel(cObjectPtr event);
    void OnScreenOrientationChangedEvent(cObjectPtr event);
    void OnOpenDashboardEvent(cObjectPtr event);
    void OnStartOperatorMenu(cObjectPtr event);
    void OnLeaderboardFilterChangedEvent(cObjectPtr event);
    void OnBuyTableFromStoreEvent(cObjectPtr event);
    void OnTableDownloadStartEvent(cObjectPtr event);
    void OnTableDownloadFinishedEvent(cObjectPtr event);
    void OnTableDownloadFailedEvent(cObjectPtr event);
    void OnSmartDownloadStarted(cObjectPtr event);
    void OnSmartDownloadFinished(cObjectPtr event);
    void OnProgressContentEvent(cObjectPtr event);
    void OnVudavivTableLoadedEvent(cObjectPtr event);
    void OnSessionBeginEvent(cObjectPtr event);
    void OnSessionEndEvent(cObjectPtr event);
    void OnGameServerConnectEvent(cObjectPtr event);
    void OnFPSStatEvent(cObjectPtr event);
    void OnTableGuidePageChangedEvent(cObjectPtr event);
    void OnGameCenterPopUpEvent(cObjectPtr event);
    void OnPushNotificationReceived(cObjectPtr event);
    void OnStartWithPushNotification(cObjectPtr event);
    void OnPushNotificationTokenReceiveFailed(cObjectPtr event);
    void OnEULAAcceptEvent(cObjectPtr event);
    void OnEULARefuseEvent(cObjectPtr event);
    void OnEULAReadEvent(cObjectPtr event);
    void OnTutorialSkipped(cObjectPtr event);
    void OnTutorialEnd(cObjectPtr event);
    void OnStartPopUpOpened(cObjectPtr event);
};
