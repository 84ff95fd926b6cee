/*
 * Builds the table events from the running table and picks which concrete event to raise.
 * Running-table reads follow a chain from GameFlowObject_Table::m_Instance to its GLTable and on
 * to its PlayTable; each link can be null, so the getters return a fallback value instead.
 * Constructors capture part of the state, while many getters read the table as it is at the call,
 * so a handler that needs matching values should read them during delivery. The static dispatchers
 * choose a class from the game type or the game-over state and trigger an instance on the stack.
 */
#include "KEL_GUI/Events/TableEvents.h"

#include "App/GameFlow.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "PlatformLib/TelemetrySink.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/BallManager.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

// Defined in the order of the family's table: the records register in it.
tClassRTI cVudavivTableEventBase::s_ClassRTI(Qo::PureString("cVudavivTableEventBase"),
                                             &cVudavivTableEventBase::InitClassRTI,
                                             &cVudavivTableEventBase::CreateObject,
                                             &cVudavivTableEventBase::DestroyObject);
// An abstract record is given a name only, with no functions to create or destroy an object,
// because the class offers nothing but its static Trigger.
tAbstractClassRTI cVudavivStartSessionEvent::s_ClassRTI(Qo::PureString("cVudavivStartSessionEvent"));
QO_SCREEN_EVENT_DEFINE(cVudavivSingleGameSessionStartEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivLocalHSGameSessionStartEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivGameStartedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivBuyInTokenPurchasedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivFailedBuyInEvent);
QO_SCREEN_EVENT_DEFINE(cBuyInTokenEarnedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivExtraBallPurchasedEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivBuyInGiveUpEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivTryBuyInWithWatchAd);
QO_SCREEN_EVENT_DEFINE(cVudavivSingleGameEndEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivLocalHSGameEndEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivRestartTableEvent);
tAbstractClassRTI cVudavivResumeGameEvent::s_ClassRTI(Qo::PureString("cVudavivResumeGameEvent"));
QO_SCREEN_EVENT_DEFINE(cVudavivResumeSingleGameEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivResumeLocalHSGameEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivExitSessionEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivPauseGameEvent);
QO_SCREEN_EVENT_DEFINE(cBeatOwnHighscoreEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivAchievementEventBase);
QO_SCREEN_EVENT_DEFINE(cVudavivAchievementGameEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivAchievementTableEvent);
QO_SCREEN_EVENT_DEFINE(cVudavivContentProgressEvent);
QO_SCREEN_EVENT_DEFINE(cRateUsPopupEvent);
QO_SCREEN_EVENT_DEFINE(cRateUsCompletedEvent);
QO_SCREEN_EVENT_DEFINE(cRateUsLaterEvent);
QO_SCREEN_EVENT_DEFINE(cRateUsNeverEvent);
QO_SCREEN_EVENT_DEFINE(cMOKGameplayEvent);

// Lists the names in the order of the definitions above, so a new event needs an entry at the same
// place in both. The size is also written in the header's declaration and must change with it;
// with fewer names than the size, the last entries would be null.
const char* const gTableEventClassNames[29] = {"cVudavivTableEventBase",
                                               "cVudavivStartSessionEvent",
                                               "cVudavivSingleGameSessionStartEvent",
                                               "cVudavivLocalHSGameSessionStartEvent",
                                               "cVudavivGameStartedEvent",
                                               "cVudavivBuyInTokenPurchasedEvent",
                                               "cVudavivFailedBuyInEvent",
                                               "cBuyInTokenEarnedEvent",
                                               "cVudavivExtraBallPurchasedEvent",
                                               "cVudavivBuyInGiveUpEvent",
                                               "cVudavivTryBuyInWithWatchAd",
                                               "cVudavivSingleGameEndEvent",
                                               "cVudavivLocalHSGameEndEvent",
                                               "cVudavivRestartTableEvent",
                                               "cVudavivResumeGameEvent",
                                               "cVudavivResumeSingleGameEvent",
                                               "cVudavivResumeLocalHSGameEvent",
                                               "cVudavivExitSessionEvent",
                                               "cVudavivPauseGameEvent",
                                               "cBeatOwnHighscoreEvent",
                                               "cVudavivAchievementEventBase",
                                               "cVudavivAchievementGameEvent",
                                               "cVudavivAchievementTableEvent",
                                               "cVudavivContentProgressEvent",
                                               "cRateUsPopupEvent",
                                               "cRateUsCompletedEvent",
                                               "cRateUsLaterEvent",
                                               "cRateUsNeverEvent",
                                               "cMOKGameplayEvent"};

namespace {

GameFlowObject_Table* flowObject() {
    return GameFlowObject_Table::m_Instance;
}

// A flow object can exist without a GLTable, so having a flow does not imply having a host.
GLTable* logicHost() {
    GameFlowObject_Table* flow = flowObject();
    return flow ? flow->GetTable() : nullptr;
}

PlayTable* playTable() {
    GLTable* host = logicHost();
    return host ? host->GetPlayTable() : nullptr;
}

} // namespace

// The type text and the time stamp are set even when no table runs; the context id then stays -1
// and the name empty.
cVudavivTableEventBase::cVudavivTableEventBase()
    : m_TableType("OWNED"), m_TimeStamp(PlatformLib::GetTelemetryTimeStamp()) {
    if (GameFlowObject_Table* flow = flowObject()) {
        m_ContextID = flow->GetTableInfo().contextId;
        m_Name.Set(flow->GetTableInfo().name);
    }
}

int cVudavivTableEventBase::GetGameType() const {
    GameFlowObject_Table* flow = flowObject();
    return flow ? flow->GetGameType() : -2;
}

Qo::Ucs2 cVudavivTableEventBase::GetTableName() const {
    GameFlowObject_Table* flow = flowObject();
    return flow ? flow->GetTableInfo().name : Qo::Ucs2();
}

bool cVudavivTableEventBase::GetGameEnded() const {
    PlayTable* table = playTable();
    // No play table counts as ended, so a caller cannot tell a finished game from a missing one by
    // this value.
    return table == nullptr || !table->gameRunning;
}

bool cVudavivTableEventBase::HasCompetition() const {
    PlayTable* table = playTable();
    return table != nullptr && table->competitionHandler != nullptr &&
           table->competitionHandler->HasCompetition();
}

int cVudavivTableEventBase::GetTableUID() const {
    GameFlowObject_Table* flow = flowObject();
    // Tested before the captured id is used, so an event kept after its table has gone reports -1
    // instead of the old table's id.
    if (flow == nullptr)
        return -1;
    int uid = -1;
    Qo::Ucs2 name;
    if (ScreenEventTables().TableByContextID(m_ContextID, uid, name))
        return uid;
    // The fallback reads the table running at the time of the call, not the one captured at
    // construction.
    return flow->GetTableInfo().platformTableId;
}

// Works backwards from the end of the path: it skips closing separators, finds the start of the
// last component, then cuts at that component's last dot. For example, "tables/Foo.tar.gz/" gives
// "Foo.tar". A path that is empty or made only of separators gives an empty string.
Qo::String cVudavivTableEventBase::GetTableEncodedName() const {
    GameFlowObject_Table* flow = flowObject();
    if (flow == nullptr)
        return Qo::String();
    const Qo::String& path = flow->GetTableInfo().rootPath;
    const char* text = path.getText();
    int end = path.getLength();
    auto separator = [](char c) { return c == '/' || c == '\\' || c == '|'; };
    // A separator that ends the path is passed over in favour of the one before it.
    while (end > 0 && separator(text[end - 1]))
        --end;
    int begin = end;
    while (begin > 0 && !separator(text[begin - 1]))
        --begin;
    // Stays at the end when the component has no dot, which keeps the whole component.
    int stop = end;
    // The search stops at begin, so a dot in a parent folder's name cannot cut the result. A
    // component whose only dot is its first character gives an empty string.
    for (int i = end - 1; i >= begin; --i)
        if (text[i] == '.') {
            stop = i;
            break;
        }
    return Qo::String(Qo::PureString(text + begin, stop - begin));
}

int cVudavivTableEventBase::GetPlayerNum() const {
    GameFlowObject_Table* flow = flowObject();
    if (flow == nullptr)
        return -1;
    // The type doubles as the player count: type 0 gives 1 and type 3 gives 3. Other non-zero
    // types are returned as they stand.
    return flow->GetGameType() != 0 ? flow->GetGameType() : 1;
}

Qo::String cVudavivTableEventBase::GetUsedResourceOwners() const {
    GLTable* host = logicHost();
    return host ? host->GetResourceOwnerUsageReport() : Qo::String();
}

unsigned cVudavivTableEventBase::GetGLCRC() const {
    GLTable* host = logicHost();
    return host ? host->GetResourceOwnerCRC() : 0;
}

namespace {

// 0 single play, 2 to 4 hot seat; -1 for every other type and without a table.
int sessionVariant() {
    GameFlowObject_Table* flow = flowObject();
    if (flow == nullptr)
        return -1;
    const int type = flow->GetGameType();
    if (type == 0)
        return 0;
    // The result is a variant number, not the game type: two, three and four players all give 1.
    // Type 1 falls through to -1, for which the dispatchers raise nothing.
    if (type >= 2 && type <= 4)
        return 1;
    return -1;
}

} // namespace

// The variant is constructed here, so it captures the table's context at the moment of dispatch.
// It lives only until the end of its block, so handlers must not keep the pointer they receive.
void cVudavivStartSessionEvent::Trigger() {
    const int variant = sessionVariant();
    if (variant == 0) {
        cVudavivSingleGameSessionStartEvent event;
        event.Trigger();
    } else if (variant == 1) {
        cVudavivLocalHSGameSessionStartEvent event;
        event.Trigger();
    }
}

// Uses the same choice of variant as the session start, so a game type added to sessionVariant
// affects both dispatchers.
void cVudavivResumeGameEvent::Trigger() {
    const int variant = sessionVariant();
    if (variant == 0) {
        cVudavivResumeSingleGameEvent event;
        event.Trigger();
    } else if (variant == 1) {
        cVudavivResumeLocalHSGameEvent event;
        event.Trigger();
    }
}

// The division truncates: with a best of 2000, a score of 500 gives 25 and 1999 gives 99, while
// 3000 gives 150, which is clamped to 100. A negative score cannot go below 0.
int HighscorePercentage(long long best, long long score) {
    // Also keeps a zero best from reaching the division below.
    if (best <= 0)
        return 100;
    // Widened so that a large score cannot overflow the product.
    const __int128 percent = (__int128)score * 100 / best;
    // Clamped while still wide, because a huge score over a small best gives a quotient that would
    // not fit in an int.
    return percent < 0 ? 0 : percent > 100 ? 100 : int(percent);
}

cVudavivBuyInTokenPurchasedEvent::cVudavivBuyInTokenPurchasedEvent() {
    PlayTable* table = playTable();
    if (table != nullptr)
        m_Score = (long long)table->score;
    GameFlowObject_Table* flow = flowObject();
    // The first entry is taken as the best score. With an empty list m_BestScore stays 0, which
    // makes GetHighscorePerc return 100.
    if (flow != nullptr && flow->GetTableInfo().highScoreCount > 0)
        m_BestScore = flow->GetTableInfo().highScores[0].score;
}

void cVudavivAchievementEventBase::Trigger(long long achievementId) {
    GameFlowObject_Table* flow = flowObject();
    if (flow == nullptr)
        return;
    GLTable* host = flow->GetTable();
    // A flow without a GLTable counts as a game not over and raises the table variant.
    if (host != nullptr && host->IsGameOver()) {
        cVudavivAchievementGameEvent event(achievementId);
        // Calls the variant's own Trigger without arguments, which delivers the event; it does not
        // come back to this static dispatcher.
        event.Trigger();
    } else {
        cVudavivAchievementTableEvent event(achievementId);
        event.Trigger();
    }
}

int cVudavivAchievementEventBase::GetTableUID() const {
    int uid = -1;
    Qo::Ucs2 name;
    // Looks up gActiveTableID rather than the running table's context id, so it can answer when no
    // table runs.
    return ScreenEventTables().TableByContextID(gActiveTableID, uid, name) ? uid : -1;
}

// Stored once, unlike GetGLCRC and GetUsedResourceOwners of the base, which ask the table logic on
// each call. Without a GLTable the checksum stays 0 and the report empty.
cVudavivContentProgressEvent::cVudavivContentProgressEvent() {
    if (GLTable* host = logicHost()) {
        m_CRC = host->GetResourceOwnerCRC();
        m_Report = host->GetResourceOwnerUsageReport();
    }
}

cRateUsEvent::cRateUsEvent(long long score, long long previousBest)
    : m_PreviousBest(previousBest), m_Score(score), m_Counter(userProfile.aaSection().values.ratingPrompt) {}

float cRateUsEvent::GetScorePercentage() const {
    if (m_PreviousBest <= 0)
        return 100.0f;
    // Unlike HighscorePercentage, this keeps the fraction and is not clamped: a score of 3000 over
    // a previous best of 2000 gives 150. The product is computed in float, so it cannot overflow
    // as an integer would, but large scores lose their low digits.
    return float(m_Score) * 100.0f / float(m_PreviousBest);
}

cMOKGameplayEvent::cMOKGameplayEvent(const Qo::PureString& name, const Qo::PureString& p1,
                                     const Qo::PureString& p2, const Qo::PureString& p3,
                                     const Qo::PureString& p4) {
    GameFlowObject_Table* flow = flowObject();
    GLTable* host = logicHost();
    // While the game flow is changing, the table is not read even if it exists. The id and ball
    // number then stay -1 and the score 0, but the name and texts below are still stored.
    if (flow != nullptr && host != nullptr && !gameFlow.isChanging()) {
        m_TableID = flow->GetTableInfo().platformTableId;
        m_Score = host->GetScore();
        m_BallNumber = -1;
        // Balls played are the total less those left, so 3 balls with 1 left give 2. The number
        // stays -1 when there is no service or its target is not a BallManager.
        if (BallManagerService* service = host->GetServices().ballManager)
            if (BallManager* balls = dynamic_cast<BallManager*>(service->GetTarget()))
                m_BallNumber = int(balls->GetnoBalls() - balls->GetBallsLeft());
    }
    m_Name = name;
    const Qo::PureString* params[MaxParams] = {&p1, &p2, &p3, &p4};
    for (const Qo::PureString* p : params) {
        // Stops at the first null text, so a null second text drops the third and fourth even when
        // they are given. An empty text that is not null is stored and counted.
        if (p->getText() == nullptr)
            break;
        // The list holds exactly MaxParams entries, so the index cannot run past m_Params.
        m_Params[m_ParamCount++] = *p;
    }
}
