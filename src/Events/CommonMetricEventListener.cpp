/*
 * Turns game, store, table and session events into telemetry records. PostSerialize registers one
 * Binding per row of a static table; when an event fires, the Binding calls the row's handler,
 * which casts the object and hands its fields to a record's Create function. Three global time
 * stamps tie records together: the session begin, game session start and restart handlers set
 * them, and later handlers send them along. The destructor walks the same table to unregister, so
 * row i and binding i must stay a pair.
 */
#include "Events/CommonMetricEventListener.h"

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "Events/GameEvents.h"
#include "Events/SessionEvents.h"
#include "Events/StoreEvents.h"
#include "Events/TelemetrySchema.h"
#include "KEL_GUI/Events/DownloadEvents.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "PlatformLib/GameServer.h"
#include "PlatformLib/GameServerConnection.h"
#include "PlatformLib/GameServerTypes.h"
#include "PlatformLib/TelemetrySink.h"
#include "Qo/Time.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

QO_RTI_DEFINE(cCommonMetricEventListener, "cCommonMetricEventListener");

// Set by OnSessionBeginEvent and sent with the session end and server connect records, which carry
// 0 if they come before it.
long long gTimeStampForSessionBegin = 0;
// Set at a session's start and again at a restart, so the records of one run through a table share
// a value and those after a restart get a new one.
long long gTimeStampForStartOrRestartGame = 0;
// Set at a session's start and left alone by a restart. With a start at 100 and a restart at 160,
// the exit record still carries 100 while a later pause record carries 160.
long long gTimeStampForGameSession = 0;

using namespace PlatformLib;

namespace {

// The cast is unchecked, so E has to fit the class on the handler's row in the table below; a
// wrong pairing compiles and then reads the object as the wrong type.
template <class E> E& as(cObjectPtr p) {
    return *static_cast<E*>(p.object);
}

// Takes the length from the string and does not search for a terminator. Handlers that get a
// string from a getter keep it in a local, so that it outlives the Create call that receives the
// view.
Qo::PureString view(const Qo::String& s) {
    return Qo::PureString(s.getText(), s.getLength());
}

// Linux has no advertising identifier.
const Qo::PureString kAdvertisingIdentifier("-1");

// For records whose event brings no table id; the result depends on which table is active when the
// event is handled.
long long activeTableUID() {
    return EventTableUID(gActiveTableID);
}

// Gives 1 when the active table's info is found and startable, and 2 otherwise, also when no info
// is found. It looks at the active table even in records that take their table id from the event.
long long tableType() {
    return cCommonMetricEventListener::ActiveTableIsVIP() ? 1 : 2;
}

// The handlers share this signature so that they can stand in one table; each casts the pointer to
// its own event class.
typedef void (cCommonMetricEventListener::*Handler)(cObjectPtr);

struct Row {
    tEventEmitterRTIClass* record;
    Handler handler;
};

// The subscriptions, in order; a handler serving two classes is on both.
const Row* rows(int& count) {
    typedef cCommonMetricEventListener L;
    // Built on the first call and constant from then on, so an index names the same row when
    // PostSerialize registers and when the destructor unregisters. A new event needs a row here
    // and a handler that casts to the row's class or to a base that fits it.
    static const Row table[] = {
        {&cBannerClickedEvent::s_ClassRTI, &L::OnBannerClicked},
        {&cBannerShowedUpEvent::s_ClassRTI, &L::OnBannerShowedUp},
        {&cVudavivOnEnterScreenEvent::s_ClassRTI, &L::OnEnterScreenEvent},
        {&cVudavivOnEnterScreenWithTableNameEvent::s_ClassRTI, &L::OnEnterScreenWithTableNameEvent},
        {&cVudavivOnEnterScreenWithParamEvent::s_ClassRTI, &L::OnEnterScreenWithParamEvent},
        {&cVudavivPopupScreenActivatedEvent::s_ClassRTI, &L::OnPopupScreenActivated},
        {&cVudavivPopupScreenActivatedWithParamsEvent::s_ClassRTI, &L::OnPopupScreenActivatedWithParams},
        {&cVudavivSingleGameSessionStartEvent::s_ClassRTI, &L::OnGameSessionStartEvent},
        {&cVudavivLocalHSGameSessionStartEvent::s_ClassRTI, &L::OnGameSessionStartEvent},
        {&cVudavivGameStartedEvent::s_ClassRTI, &L::OnGameStartEvent},
        {&cVudavivResumeSingleGameEvent::s_ClassRTI, &L::OnGameResumeEvent},
        {&cVudavivResumeLocalHSGameEvent::s_ClassRTI, &L::OnGameResumeEvent},
        {&cMOKGameplayEvent::s_ClassRTI, &L::OnMOKGamePlayEvent},
        {&cVudavivSingleGameEndEvent::s_ClassRTI, &L::OnSingleGameEndEvent},
        {&cVudavivLocalHSGameEndEvent::s_ClassRTI, &L::OnLocalHSGameEndEvent},
        {&cVudavivRestartTableEvent::s_ClassRTI, &L::OnRestartTableEvent},
        {&cVudavivExitSessionEvent::s_ClassRTI, &L::OnExitSessionEvent},
        {&cVudavivPauseGameEvent::s_ClassRTI, &L::OnPauseGameEvent},
        {&cVudavivWatchTrailerEvent::s_ClassRTI, &L::OnWatchTrailerEvent},
        {&cVudavivViewTableFeaturesEvent::s_ClassRTI, &L::OnViewTableFeaturesEvent},
        {&cVudavivAchievementTableEvent::s_ClassRTI, &L::OnTableAchievementEvent},
        {&cVudavivAchievementGameEvent::s_ClassRTI, &L::OnGameAchievementEvent},
        {&cStartupFinishedEvent::s_ClassRTI, &L::OnStartupFinished},
        {&cTablesChangedEvent::s_ClassRTI, &L::OnTablesChanged},
        {&cProfileChangedLiteEvent::s_ClassRTI, &L::OnProfileChanged},
        {&cRateUsPopupEvent::s_ClassRTI, &L::OnRateUsPopup},
        {&cRateUsCompletedEvent::s_ClassRTI, &L::OnRateUsCompleted},
        {&cRateUsLaterEvent::s_ClassRTI, &L::OnRateUsLater},
        {&cRateUsNeverEvent::s_ClassRTI, &L::OnRateUsNever},
        {&cRestoreTableStartEvent::s_ClassRTI, &L::OnRestoreTableStart},
        {&cRestoreTableFinishedEvent::s_ClassRTI, &L::OnRestoreTableFinished},
        {&cRestoreTableFailedEvent::s_ClassRTI, &L::OnRestoreTableFailed},
        {&cPurchaseBundleStartEvent::s_ClassRTI, &L::OnPurchaseBundleStart},
        {&cPurchaseBundleFinishedEvent::s_ClassRTI, &L::OnPurchaseBundleFinished},
        {&cPurchaseBundleFailedEvent::s_ClassRTI, &L::OnPurchaseBundleFailed},
        {&cVudavivRestoreTransactionsStartEvent::s_ClassRTI, &L::OnRestoreTransactionsStart},
        {&cVudavivRestoreTransactionsFinishedEvent::s_ClassRTI, &L::OnRestoreTransactionsFisnihed},
        {&cVudavivRestoreTransactionsFailedEvent::s_ClassRTI, &L::OnRestoreTransactionsFailed},
        {&cVudavivTableDownloadSkippedEvent::s_ClassRTI, &L::OnDownloadSkipped},
        {&cPurchaseIAPStartEvent::s_ClassRTI, &L::OnIAPStart},
        {&cIAPPurchaseSuccessEvent::s_ClassRTI, &L::OnIAPSuccess},
        {&cIAPPurchaseFailedEvent::s_ClassRTI, &L::OnIAPFailed},
        {&cPurchaseIAPCancelEvent::s_ClassRTI, &L::OnIAPCancel},
        {&cScreenOrientationChangedEvent::s_ClassRTI, &L::OnScreenOrientationChangedEvent},
        {&cOpenDashboardMenuEvent::s_ClassRTI, &L::OnOpenDashboardEvent},
        {&cVudavivStartOPMenuEvent::s_ClassRTI, &L::OnStartOperatorMenu},
        {&cLeaderboardFilterChangedEvent::s_ClassRTI, &L::OnLeaderboardFilterChangedEvent},
        {&cVudavivBuyTableFromStoreEvent::s_ClassRTI, &L::OnBuyTableFromStoreEvent},
        {&cVudavivDownloadTableEvent::s_ClassRTI, &L::OnTableDownloadStartEvent},
        {&cVudavivDownloadTableFinishedEvent::s_ClassRTI, &L::OnTableDownloadFinishedEvent},
        {&cVudavivDownloadTableFailedEvent::s_ClassRTI, &L::OnTableDownloadFailedEvent},
        {&cVudavivSmartTableDownloadStartedEvent::s_ClassRTI, &L::OnSmartDownloadStarted},
        {&cVudavivSmartTableDownloadFinishedEvent::s_ClassRTI, &L::OnSmartDownloadFinished},
        {&cVudavivContentProgressEvent::s_ClassRTI, &L::OnProgressContentEvent},
        {&cVudavivTableLoadedEvent::s_ClassRTI, &L::OnVudavivTableLoadedEvent},
        {&cSessionBeginEvent::s_ClassRTI, &L::OnSessionBeginEvent},
        {&cSessionEndEvent::s_ClassRTI, &L::OnSessionEndEvent},
        {&cGameServerConnectEvent::s_ClassRTI, &L::OnGameServerConnectEvent},
        {&cFPSStatEvent::s_ClassRTI, &L::OnFPSStatEvent},
        {&cTableGuidePageChangedEvent::s_ClassRTI, &L::OnTableGuidePageChangedEvent},
        {&cGameCenterPopUpEvent::s_ClassRTI, &L::OnGameCenterPopUpEvent},
        {&cPushNotificationReceivedEvent::s_ClassRTI, &L::OnPushNotificationReceived},
        {&cStartWithPushNotificationEvent::s_ClassRTI, &L::OnStartWithPushNotification},
        {&cPushNotificationTokenReceiveFailedEvent::s_ClassRTI, &L::OnPushNotificationTokenReceiveFailed},
        {&cEULAAcceptEvent::s_ClassRTI, &L::OnEULAAcceptEvent},
        {&cEULARefuseEvent::s_ClassRTI, &L::OnEULARefuseEvent},
        {&cEULAReadEvent::s_ClassRTI, &L::OnEULAReadEvent},
        {&cTutorialSkippedEvent::s_ClassRTI, &L::OnTutorialSkipped},
        {&cTutorialEndEvent::s_ClassRTI, &L::OnTutorialEnd},
        {&cStartPopUpOpened::s_ClassRTI, &L::OnStartPopUpOpened},
    };
    count = int(sizeof table / sizeof table[0]);
    return table;
}

// One delegate per row: the listener and the row's handler.
struct Binding {
    cCommonMetricEventListener* listener;
    Handler handler;
    // The delegate takes its method as a template argument, fixed at compile time, while the
    // handler comes from the table at run time. This one method bridges the two.
    void Call(cObjectPtr event) { (listener->*handler)(event); }
};

// The four values every game record starts with.
void gameRecord(void (*create)(int64_t, int64_t, int64_t, int64_t), const cVudavivTableEventBase& e) {
    // Takes the Create function as a pointer, so it serves the record types that have exactly
    // these four parameters. The time stamp is the global one, not the event's, so a handler that
    // changes it must do so before calling this.
    create(e.GetTableUID(), gTimeStampForStartOrRestartGame, e.GetPlayerNum(), tableType());
}

// A stopped process: its cancelled type or its failed type, with the same three values.
template <class Cancel, class Failed, class First>
void cancelOrFail(bool cancelled, const First& first, int64_t code, int64_t step) {
    // Creates exactly one of the two records. First is deduced from the argument, which lets the
    // same helper take a table id, a bundle id or a restored value.
    if (cancelled)
        Cancel::Create(first, code, step);
    else
        Failed::Create(first, code, step);
}

// The caller names the record type; the rate-us handlers share this because their records take the
// same five values in the same order.
template <class Record> void rateUsRecord(const cRateUsEvent& e) {
    Record::Create(e.GetTableUID(), (long long)e.m_Counter, e.m_Score, e.m_PreviousBest,
                   e.GetScorePercentage());
}

} // namespace

// The delegates a listener registered; kept apart from the class so that its record stays plain.
namespace {
// One element per subscribed listener; bindings[i] belongs to row i of the table, an order the
// destructor relies on.
struct Subscriptions {
    cCommonMetricEventListener* listener;
    Qo::DynamicArray<Binding*> bindings;
};
// Never destroyed: a listener the metric system keeps to the process's end still holds its
// subscriptions then.
Qo::DynamicArray<Subscriptions*>& subscriptions() {
    static auto* all = new Qo::DynamicArray<Subscriptions*>;
    return *all;
}
} // namespace

void cCommonMetricEventListener::PostSerialize() {
    // Keeps a repeated call from registering a second set of bindings, which would run the
    // handlers twice per event.
    if (m_Subscribed)
        return;
    m_Subscribed = true;
    Subscriptions* mine = new Subscriptions{this, {}};
    int count = 0;
    const Row* table = rows(count);
    for (int i = 0; i < count; ++i) {
        // Allocated singly on the heap so that its address stays the same while the bindings array
        // grows; the destructor unregisters by that address.
        Binding* binding = new Binding{this, table[i].handler};
        mine->bindings.add(binding);
        table[i].record->GetEvent().RegisterEventHandler(
            Qo::Delegate<void(cObjectPtr)>::create<Binding, &Binding::Call>(*binding));
    }
    subscriptions().add(mine);
    // Ball searches do not come through the event classes, so they have no row. They arrive
    // through a plain function, with this listener passed as the user pointer.
    TelemetryHandler::Get().AddBallSearchHandler(&cCommonMetricEventListener::OnBallSearch, this);
}

cCommonMetricEventListener::~cCommonMetricEventListener() {
    // A listener that never subscribed has no handlers, bindings or entry to take back.
    if (!m_Subscribed)
        return;
    // Removes by the same user pointer that PostSerialize passed, so no ball search reaches the
    // listener once it is gone.
    TelemetryHandler::Get().RemoveHandlers(this);
    Qo::DynamicArray<Subscriptions*>& all = subscriptions();
    for (int s = 0; s < all.count; ++s) {
        if (all[s]->listener != this)
            continue;
        int count = 0;
        const Row* table = rows(count);
        // Unregistering comes before the deletes below; the other way round, the event classes
        // would still hold bindings that no longer exist.
        for (int i = 0; i < count; ++i)
            table[i].record->GetEvent().UnregisterEventHandler(all[s]->bindings[i]);
        for (Binding* binding : all[s]->bindings)
            delete binding;
        delete all[s];
        // Removing inside an index loop would skip the next element, but the break follows at
        // once. One match is enough, since m_Subscribed allows a listener only one entry.
        all.removeAt(s);
        break;
    }
}

bool cCommonMetricEventListener::ActiveTableIsVIP() {
    // Asks the table info by the active table's context id. The shared pointer holds the info
    // while it is tested, and an unknown table counts as not VIP.
    const Qo::SharedPointer<cTableInfoBase> info =
        gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    return !info.isNull() && info->IsStartable();
}

void cCommonMetricEventListener::OnBallSearch(void* user, const Qo::Vector3_float& position) {
    // The static function has the plain signature that AddBallSearchHandler takes; user is the
    // listener given at registration.
    static_cast<cCommonMetricEventListener*>(user)->OnBallSearchEvent(position);
}

void cCommonMetricEventListener::OnBallSearchEvent(const Qo::Vector3_float& position) {
    // Stays 0 when there is no table flow or the flow has no table, so the record is still sent
    // with its position.
    long long score = 0;
    if (GameFlowObject_Table* flow = GameFlowObject_Table::m_Instance)
        if (GLTable* table = flow->GetTable())
            score = table->GetScore();
    GameServerBallSearchEvent::Create(activeTableUID(), GetTelemetryTimeStamp(), score, position.x,
                                      position.y, position.z);
}

void cCommonMetricEventListener::OnBannerClicked(cObjectPtr p) {
    const cBannerClickedEvent& e = as<cBannerClickedEvent>(p);
    // The third value is sent empty and the last is the fixed identifier text, so only the URL and
    // the banner id come from the event.
    GameServerBannerClickEvent::Create(view(e.m_URL), view(e.m_BannerID), Qo::PureString(""),
                                       kAdvertisingIdentifier);
}

void cCommonMetricEventListener::OnBannerShowedUp(cObjectPtr p) {
    GameServerBannerShowedUpEvent::Create(view(as<cBannerShowedUpEvent>(p).m_BannerID), Qo::PureString(""));
}

void cCommonMetricEventListener::OnEnterScreenEvent(cObjectPtr p) {
    GameServerScreenOpenEvent::Create(view(as<cVudavivOnEnterScreenEvent>(p).m_ScreenName));
}

void cCommonMetricEventListener::OnEnterScreenWithTableNameEvent(cObjectPtr p) {
    const cVudavivOnEnterScreenWithTableNameEvent& e = as<cVudavivOnEnterScreenWithTableNameEvent>(p);
    // The table id comes from the event and not from activeTableUID, so it does not depend on the
    // table active now.
    GameServerScreenOpenWithTableEvent::Create(view(e.m_ScreenName), e.GetActiveTableUID());
}

void cCommonMetricEventListener::OnEnterScreenWithParamEvent(cObjectPtr p) {
    const cVudavivOnEnterScreenWithParamEvent& e = as<cVudavivOnEnterScreenWithParamEvent>(p);
    GameServerScreenOpenWithParamEvent::Create(view(e.m_ScreenName), view(e.m_Param));
}

void cCommonMetricEventListener::OnPopupScreenActivated(cObjectPtr p) {
    GameServerPopupScreenActivatedEvent::Create(view(as<cVudavivPopupScreenActivatedEvent>(p).m_ScreenName));
}

void cCommonMetricEventListener::OnPopupScreenActivatedWithParams(cObjectPtr p) {
    const cVudavivPopupScreenActivatedWithParamsEvent& e = as<cVudavivPopupScreenActivatedWithParamsEvent>(p);
    GameServerPopupScreenActivatedWithParamsEvent::Create(view(e.m_ScreenName), view(e.m_Params));
}

void cCommonMetricEventListener::OnGameSessionStartEvent(cObjectPtr p) {
    // Rows for the single game and the local HS session start both lead here, so the code goes on
    // to the table event base and reads nothing that belongs to one of them alone.
    const cVudavivTableEventBase& e =
        *static_cast<cVudavivTableEventBase*>(static_cast<cVudavivSingleGameSessionStartEvent*>(p.object));
    // Both stamps start out equal and are set before the record is created, as it sends the first
    // of them. Game records that follow use the second.
    gTimeStampForGameSession = e.GetTimeStamp();
    gTimeStampForStartOrRestartGame = e.GetTimeStamp();
    const Qo::String name = e.GetTableEncodedName();
    GameServerGameStartEvent::Create(e.GetTableUID(), gTimeStampForGameSession, e.GetPlayerNum(), tableType(),
                                     view(name));
}

void cCommonMetricEventListener::OnGameStartEvent(cObjectPtr p) {
    // Sends the stamp left by the session start or the last restart, not a time of its own, so the
    // record joins the game it belongs to.
    gameRecord(&GameServerGameBeginEvent::Create, as<cVudavivGameStartedEvent>(p));
}

void cCommonMetricEventListener::OnGameResumeEvent(cObjectPtr p) {
    // Two resume classes lead here while the cast names the single game one; gameRecord reads only
    // the table id and player number of the shared base.
    gameRecord(&GameServerResumeGameEvent::Create, as<cVudavivResumeSingleGameEvent>(p));
}

void cCommonMetricEventListener::OnMOKGamePlayEvent(cObjectPtr p) {
    const cMOKGameplayEvent& e = as<cMOKGameplayEvent>(p);
    // 4 integers, then the event's texts; an unknown type name records nothing (the sink's).
    TelemetryEventParameter values[4 + cMOKGameplayEvent::MaxParams];
    // The first four places are fixed and the texts follow them, so a reader of the record can
    // rely on these positions whatever the number of texts.
    values[0] = TelemetryEventParameter::MakeInt64(e.m_TableID);
    values[1] = TelemetryEventParameter::MakeInt64(gTimeStampForStartOrRestartGame);
    values[2] = TelemetryEventParameter::MakeInt64(e.m_Score);
    values[3] = TelemetryEventParameter::MakeInt64(e.m_BallNumber);
    // Two texts fill places 4 and 5, and 6 values are passed on. m_ParamCount must not exceed
    // MaxParams, which sizes the array.
    for (int i = 0; i < e.m_ParamCount; ++i)
        values[4 + i] = TelemetryEventParameter::MakeText(e.m_Params[i]);
    // The record type is chosen by the event's name at run time, unlike in the other handlers,
    // where the type is fixed in the code.
    GetTelemetrySink().CreateEvent(e.m_Name, values, 4 + e.m_ParamCount);
}

void cCommonMetricEventListener::OnSingleGameEndEvent(cObjectPtr p) {
    const cVudavivSingleGameEndEvent& e = as<cVudavivSingleGameEndEvent>(p);
    // Kept in a local because the view of it is passed to Create below.
    const Qo::String report = e.GetUsedResourceOwners();
    // Time and score speed are narrowed to float and the buy-in flag becomes 1 or 0, as the record
    // takes them. OnLocalHSGameEndEvent fills the same record, so a changed field order has to be
    // changed in both.
    GameServerGameEndEvent::Create(e.GetTableUID(), gTimeStampForStartOrRestartGame, e.GetPlayerNum(),
                                   tableType(), e.m_Score, e.m_BestOneMinute, float(e.m_Time),
                                   float(e.m_ScoreSpeed), e.m_BuyIn ? 1 : 0, (long long)e.GetGLCRC(),
                                   view(report));
}

void cCommonMetricEventListener::OnLocalHSGameEndEvent(cObjectPtr p) {
    const cVudavivLocalHSGameEndEvent& e = as<cVudavivLocalHSGameEndEvent>(p);
    const Qo::String report = e.GetUsedResourceOwners();
    // The five zeros fill the places of score, best minute, time, score speed and buy-in, which
    // this handler does not take from the event. In the record they look the same as real zeros.
    GameServerGameEndEvent::Create(e.GetTableUID(), gTimeStampForStartOrRestartGame, e.GetPlayerNum(),
                                   tableType(), 0, 0, 0.0f, 0.0f, 0, (long long)e.GetGLCRC(), view(report));
}

void cCommonMetricEventListener::OnRestartTableEvent(cObjectPtr p) {
    const cVudavivRestartTableEvent& e = as<cVudavivRestartTableEvent>(p);
    // Set before the record is created, so the restart record already carries the new stamp.
    // gTimeStampForGameSession is not touched, as the session goes on.
    gTimeStampForStartOrRestartGame = e.GetTimeStamp();
    gameRecord(&GameServerRestartTableEvent::Create, e);
}

void cCommonMetricEventListener::OnExitSessionEvent(cObjectPtr p) {
    const cVudavivExitSessionEvent& e = as<cVudavivExitSessionEvent>(p);
    // Uses the session's stamp and not the restart one, so it matches the game start record
    // however many restarts came between.
    GameServerExitGameSessionEvent::Create(e.GetTableUID(), gTimeStampForGameSession, e.GetPlayerNum(),
                                           tableType(), e.GetGameEnded());
}

void cCommonMetricEventListener::OnPauseGameEvent(cObjectPtr p) {
    gameRecord(&GameServerPauseGameEvent::Create, as<cVudavivPauseGameEvent>(p));
}

void cCommonMetricEventListener::OnTableAchievementEvent(cObjectPtr p) {
    // The event is read only for its achievement id; the table and its type are those active now.
    GameServerAchievementEvent::Create(tableType(), activeTableUID(),
                                       as<cVudavivAchievementTableEvent>(p).m_AchievementID);
}

void cCommonMetricEventListener::OnGameAchievementEvent(cObjectPtr p) {
    GameServerBaseAchievementEvent::Create(tableType(), activeTableUID(),
                                           as<cVudavivAchievementGameEvent>(p).m_AchievementID);
}

void cCommonMetricEventListener::OnStartupFinished(cObjectPtr) {
    // From here on OnTablesChanged does its work. The sync that follows makes up for table changes
    // that were ignored before.
    m_StartupFinished = true;
    cTablesChangedEvent::SyncTables2MetricStates();
}

void cCommonMetricEventListener::OnTablesChanged(cObjectPtr) {
    // Changes during the start-up are skipped, since OnStartupFinished syncs the tables once at
    // its end.
    if (m_StartupFinished)
        cTablesChangedEvent::SyncTables2MetricStates();
}

void cCommonMetricEventListener::OnProfileChanged(cObjectPtr) {
    // Unlike the table sync, this one does not wait for the start-up to finish.
    cProfileChangedLiteEvent::SyncProfile2MetricStates();
}

void cCommonMetricEventListener::OnRateUsPopup(cObjectPtr p) {
    rateUsRecord<GameServerRateUsPopUpEvent>(as<cRateUsPopupEvent>(p));
}

void cCommonMetricEventListener::OnRateUsCompleted(cObjectPtr p) {
    rateUsRecord<GameServerRateUsCompletedEvent>(as<cRateUsCompletedEvent>(p));
}

void cCommonMetricEventListener::OnRateUsLater(cObjectPtr p) {
    rateUsRecord<GameServerRateUsLaterEvent>(as<cRateUsLaterEvent>(p));
}

void cCommonMetricEventListener::OnRateUsNever(cObjectPtr p) {
    rateUsRecord<GameServerRateUsNeverEvent>(as<cRateUsNeverEvent>(p));
}

void cCommonMetricEventListener::OnRestoreTableStart(cObjectPtr p) {
    GameServerRestoreTableStartEvent::Create(as<cRestoreTableStartEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnRestoreTableFinished(cObjectPtr p) {
    const cRestoreTableFinishedEvent& e = as<cRestoreTableFinishedEvent>(p);
    GameServerRestoreTableFinishedEvent::Create(e.GetTableUID(), e.m_Bought);
}

void cCommonMetricEventListener::OnRestoreTableFailed(cObjectPtr p) {
    const cRestoreTableFailedEvent& e = as<cRestoreTableFailedEvent>(p);
    // A restore ends as cancelled or failed, never both. The table id is converted to int64_t
    // because the helper deduces its type from the argument.
    cancelOrFail<GameServerRestoreTableCancelEvent, GameServerRestoreTableFailedEvent>(
        e.m_Cancelled, int64_t(e.GetTableUID()), e.m_ErrorCode, e.m_Step);
}

void cCommonMetricEventListener::OnPurchaseBundleStart(cObjectPtr p) {
    GameServerPurchaseBundleStartEvent::Create(as<cPurchaseBundleStartEvent>(p).m_BundleID);
}

void cCommonMetricEventListener::OnPurchaseBundleFinished(cObjectPtr p) {
    const cPurchaseBundleFinishedEvent& e = as<cPurchaseBundleFinishedEvent>(p);
    GameServerPurchaseBundleFinishedEvent::Create(e.m_BundleID, e.m_Bought);
}

void cCommonMetricEventListener::OnPurchaseBundleFailed(cObjectPtr p) {
    const cPurchaseBundleFailedEvent& e = as<cPurchaseBundleFailedEvent>(p);
    // The same split as for a table restore, with the bundle id as the first value.
    cancelOrFail<GameServerPurchaseBundleCancelEvent, GameServerPurchaseBundleFailedEvent>(
        e.m_Cancelled, e.m_BundleID, e.m_ErrorCode, e.m_Step);
}

void cCommonMetricEventListener::OnRestoreTransactionsStart(cObjectPtr) {
    GameServerRestoreTransactionsStartEvent::Create();
}

void cCommonMetricEventListener::OnRestoreTransactionsFisnihed(cObjectPtr p) {
    GameServerRestoreTransactionsFinishedEvent::Create(
        as<cVudavivRestoreTransactionsFinishedEvent>(p).m_Restored);
}

void cCommonMetricEventListener::OnRestoreTransactionsFailed(cObjectPtr p) {
    const cVudavivRestoreTransactionsFailedEvent& e = as<cVudavivRestoreTransactionsFailedEvent>(p);
    // The first value is the event's m_Restored, where the table and bundle records carry an id.
    // The finished record sends the same field.
    cancelOrFail<GameServerRestoreTransactionsCancelEvent, GameServerRestoreTransactionsFailedEvent>(
        e.m_Cancelled, int64_t(e.m_Restored), e.m_ErrorCode, e.m_Step);
}

void cCommonMetricEventListener::OnDownloadSkipped(cObjectPtr p) {
    const int source = as<cVudavivTableDownloadSkippedEvent>(p).m_Source;
    // Only sources 0, 1 and 2 are recorded; another value, such as -1 or 3, is dropped without a
    // record.
    if (source >= 0 && source <= 2)
        GameServerTableDownloadSkippedEvent::Create(source);
}

void cCommonMetricEventListener::OnScreenOrientationChangedEvent(cObjectPtr p) {
    GameServerScreenOrientationEvent::Create(as<cScreenOrientationChangedEvent>(p).m_Orientation);
}

void cCommonMetricEventListener::OnOpenDashboardEvent(cObjectPtr) {
    GameServerOpenDashBoardEvent::Create();
}

void cCommonMetricEventListener::OnStartOperatorMenu(cObjectPtr p) {
    GameServerStartOpMenuEvent::Create(as<cVudavivStartOPMenuEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnLeaderboardFilterChangedEvent(cObjectPtr p) {
    const cLeaderboardFilterChangedEvent& e = as<cLeaderboardFilterChangedEvent>(p);
    GameServerLeaderboardFilterEvent::Create(e.GetTableUID(), e.m_Filter, e.m_View);
}

void cCommonMetricEventListener::OnWatchTrailerEvent(cObjectPtr p) {
    GameServerWatchTrailerEvent::Create(as<cVudavivWatchTrailerEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnViewTableFeaturesEvent(cObjectPtr p) {
    GameServerViewTableFeaturesEvent::Create(as<cVudavivViewTableFeaturesEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnIAPStart(cObjectPtr p) {
    const cPurchaseIAPStartEvent& e = as<cPurchaseIAPStartEvent>(p);
    // The record ends in a text that is sent empty; the success record has the event's result in
    // that place.
    GameServerPurchaseIAPStartEvent::Create(view(e.m_SKU), e.m_Price, view(e.m_Currency), e.m_SecondPrice,
                                            view(e.m_SecondCurrency), e.m_PurchaseID, e.GetPLTID(),
                                            Qo::PureString(""));
}

void cCommonMetricEventListener::OnIAPSuccess(cObjectPtr p) {
    const cIAPPurchaseSuccessEvent& e = as<cIAPPurchaseSuccessEvent>(p);
    // The first seven values stand in the same order as in the start record, so the two can be
    // compared field by field and matched by purchase id.
    GameServerIAPPurchaseSuccessEvent::Create(view(e.m_SKU), e.m_Price, view(e.m_Currency), e.m_SecondPrice,
                                              view(e.m_SecondCurrency), e.m_PurchaseID, e.GetPLTID(),
                                              e.m_Result);
}

void cCommonMetricEventListener::OnIAPFailed(cObjectPtr p) {
    // The result comes before the purchase id in this record.
    const cIAPPurchaseFailedEvent& e = as<cIAPPurchaseFailedEvent>(p);
    GameServerIAPPurchaseFailedEvent::Create(view(e.m_SKU), e.m_Price, view(e.m_Currency), e.m_SecondPrice,
                                             view(e.m_SecondCurrency), e.m_ErrorCode, e.m_PurchaseID,
                                             e.GetPLTID());
}

void cCommonMetricEventListener::OnIAPCancel(cObjectPtr p) {
    const cPurchaseIAPCancelEvent& e = as<cPurchaseIAPCancelEvent>(p);
    // Shorter than the other purchase records: it has no second price or currency, so the purchase
    // id follows the first currency directly.
    GameServerPurchaseIAPCancelEvent::Create(view(e.m_SKU), e.m_Price, view(e.m_Currency), e.m_PurchaseID,
                                             e.GetPLTID());
}

void cCommonMetricEventListener::OnBuyTableFromStoreEvent(cObjectPtr p) {
    GameServerBuyTableFromStoreEvent::Create(as<cVudavivBuyTableFromStoreEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnTableDownloadStartEvent(cObjectPtr p) {
    GameServerTableDownloadStartEvent::Create(as<cVudavivDownloadTableEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnTableDownloadFinishedEvent(cObjectPtr p) {
    const cVudavivDownloadTableFinishedEvent& e = as<cVudavivDownloadTableFinishedEvent>(p);
    // The elapsed time comes from a method here, while the failed event below brings it as a field
    // next to the error's text and code.
    GameServerTableDownloadFinishedEvent::Create(e.GetTableUID(), e.GetElapsedTimeInSeconds());
}

void cCommonMetricEventListener::OnTableDownloadFailedEvent(cObjectPtr p) {
    const cVudavivDownloadTableFailedEvent& e = as<cVudavivDownloadTableFailedEvent>(p);
    GameServerTableDownloadFailedEvent::Create(e.GetTableUID(), view(e.m_ErrorText), e.m_ErrorCode,
                                               e.m_ElapsedSeconds);
}

void cCommonMetricEventListener::OnSmartDownloadStarted(cObjectPtr p) {
    GameServerSmartTableDownloadStartEvent::Create(
        as<cVudavivSmartTableDownloadStartedEvent>(p).GetTableUID());
}

void cCommonMetricEventListener::OnSmartDownloadFinished(cObjectPtr p) {
    const cVudavivSmartTableDownloadFinishedEvent& e = as<cVudavivSmartTableDownloadFinishedEvent>(p);
    // Spells out what view does for the event's text: pointer and explicit length.
    GameServerSmartTableDownloadFinishedEvent::Create(
        e.GetTableUID(), e.m_Result, Qo::PureString(e.m_Text.getText(), e.m_Text.getLength()));
}

void cCommonMetricEventListener::OnProgressContentEvent(cObjectPtr p) {
    const cVudavivContentProgressEvent& e = as<cVudavivContentProgressEvent>(p);
    // The checksum is widened to long long for the record, as the game end handlers do with
    // theirs.
    GameServerActivatedROEvent::Create(e.GetTableUID(), (long long)e.m_CRC, view(e.m_Report));
}

void cCommonMetricEventListener::OnVudavivTableLoadedEvent(cObjectPtr p) {
    const cVudavivTableLoadedEvent& e = as<cVudavivTableLoadedEvent>(p);
    // The table id is that of the active table, not one from the event, so gActiveTableID must
    // already name the loaded table when this event fires.
    GameServerTableLoadedEvent::Create(activeTableUID(), e.m_Flag, e.GetElapsedTimeInSeconds());
}

void cCommonMetricEventListener::OnSessionBeginEvent(cObjectPtr p) {
    const cSessionBeginEvent& e = as<cSessionBeginEvent>(p);
    // The texts are kept in locals so that they last until Create returns; the views passed below
    // are made from them.
    const Qo::String device = e.GetDeviceType(), os = e.GetOSVersion(), version = e.GetGameVersionCode(),
                     detail = e.GetDetailedDeviceInfo(), screen = e.GetScreenDiagonalSizeInInches();
    GameServerSessionBeginEvent::Create(e.GetTimeStamp(), view(device), view(os), view(version), view(detail),
                                        view(screen));
    // Kept for the session end and server connect records, which send it so that they can be
    // matched to this begin record. The begin record itself takes the stamp straight from the
    // event.
    gTimeStampForSessionBegin = e.GetTimeStamp();
}

void cCommonMetricEventListener::OnSessionEndEvent(cObjectPtr) {
    Qo::BigTime now;
    now.setToUptime();
    // The second value is the uptime reading, not the difference to the begin stamp. The factor is
    // 1 / 2^24, so a value of 50331648 becomes 3.0. Scaling in double and narrowing last loses
    // less of a large value.
    GameServerSessionEndEvent::Create(gTimeStampForSessionBegin,
                                      float(double(now.value) * (1.0 / 16777216.0)));
}

void cCommonMetricEventListener::OnGameServerConnectEvent(cObjectPtr p) {
    const cGameServerConnectEvent& e = as<cGameServerConnectEvent>(p);
    // Both stay empty when there is no server or no connection, and the record is sent all the
    // same.
    Qo::PureString authType("");
    // Declared outside the block because the view of it is used after the block has ended.
    Qo::String authId;
    if (GameServer* server = Singleton<GameServer>::Peek()) {
        // The reference is held in a local so that both reads below go to the same connection.
        RCOReference<GameServerConnection> connection = server->GetConnection();
        if (connection.Get() != nullptr) {
            authType = GetAuthTypeName(eGameServerAuthenticationType(connection->GetAuthType()));
            authId = connection->GetAuthID();
        }
    }
    GameServerGameServerConnectEvent::Create(gTimeStampForSessionBegin, view(e.m_DeviceType),
                                             view(e.m_OSVersion), authType, view(authId));
}

void cCommonMetricEventListener::OnFPSStatEvent(cObjectPtr p) {
    const cFPSStatEvent& e = as<cFPSStatEvent>(p);
    // The seven frame values are passed one by one because the record has a parameter for each; a
    // change to the number of windows counted needs a change here and in the record type.
    GameServerFPS_reportEvent::Create(e.m_Window, e.m_AverageFPS, e.m_Frames[0], e.m_Frames[1], e.m_Frames[2],
                                      e.m_Frames[3], e.m_Frames[4], e.m_Frames[5], e.m_Frames[6]);
}

void cCommonMetricEventListener::OnTableGuidePageChangedEvent(cObjectPtr p) {
    // The event supplies only the page, so the guide's table is taken to be the active one.
    GameServerTableGuidePageEvent::Create(activeTableUID(), as<cTableGuidePageChangedEvent>(p).m_Page);
}

void cCommonMetricEventListener::OnGameCenterPopUpEvent(cObjectPtr p) {
    GameServerGameCenterPopUpEvent::Create(as<cGameCenterPopUpEvent>(p).m_Authenticated);
}

void cCommonMetricEventListener::OnPushNotificationReceived(cObjectPtr p) {
    const cPushNotificationReceivedEvent& e = as<cPushNotificationReceivedEvent>(p);
    // Sends the notification's id and the flag, while the handler below sends a text when the game
    // was started from one.
    GameServerPushNotificationReceivedEvent::Create(view(e.m_NotificationID), e.m_StartedApplication);
}

void cCommonMetricEventListener::OnStartWithPushNotification(cObjectPtr p) {
    GameServerGameStartedFromPushNotificationEvent::Create(
        view(as<cStartWithPushNotificationEvent>(p).m_Text));
}

void cCommonMetricEventListener::OnPushNotificationTokenReceiveFailed(cObjectPtr p) {
    GameServerPushNotificationTokenReceiveFailedEvent::Create(
        view(as<cPushNotificationTokenReceiveFailedEvent>(p).m_ErrorMessage));
}

void cCommonMetricEventListener::OnEULAAcceptEvent(cObjectPtr) {
    // The record has no values, so the event object is not read; the refuse, read and tutorial
    // skipped handlers work the same way.
    GameServerEULAAcceptEvent::Create();
}

void cCommonMetricEventListener::OnEULARefuseEvent(cObjectPtr) {
    GameServerEULARefuseEvent::Create();
}

void cCommonMetricEventListener::OnEULAReadEvent(cObjectPtr) {
    GameServerEULAReadEvent::Create();
}

void cCommonMetricEventListener::OnTutorialSkipped(cObjectPtr) {
    GameServerTutorialSkippedEvent::Create();
}

void cCommonMetricEventListener::OnTutorialEnd(cObjectPtr p) {
    GameServerTutorialEndEvent::Create(as<cTutorialEndEvent>(p).m_Value);
}

void cCommonMetricEventListener::OnStartPopUpOpened(cObjectPtr p) {
    const cStartPopUpOpened& e = as<cStartPopUpOpened>(p);
    GameServerStartPopupOpenedEvent::Create(e.GetPLTID(), e.m_Flag);
}
