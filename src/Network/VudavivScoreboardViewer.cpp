/*
 * Waits for one leaderboard query at a time and serves its result as a page of entries. A setter
 * that changes the choice calls Refresh, which drops the running query and leaves a request; the
 * next idle OnWork starts the matching query, and the OnWork after the wait hands the result to
 * TakeCache. The query state ties these calls together, as it tells whether a query is awaited and
 * which type it has. An error keeps new queries from starting until Refresh clears it.
 */
#include "Network/VudavivScoreboardViewer.h"

#include "Network/GameCenterProcesses.h"
#include "Network/Net.h"

#include "Qo/Log.h"

extern Qo::Log log_playerservice;

PlatformLib::RCOReference<cVudavivScoreboardViewerBase> cVudavivScoreboardViewerBase::Create(int pageSize) {
    return PlatformLib::RCOReference<cVudavivScoreboardViewerBase>(new cMobileScoreboardViewer(pageSize));
}

// ---- the viewer's answers --------------------------------------------------------------------

bool cVudavivScoreboardViewer::SetScoreboardID(int32_t id) {
    // The same id is ignored only while a page is held; without one it goes on to Refresh, so
    // setting it again also clears an error and asks anew.
    if (id == m_ScoreboardId && m_Cache.Get())
        return false;
    m_ScoreboardId = id;
    Refresh();
    return true;
}

bool cVudavivScoreboardViewer::SetFilter(int filter) {
    if ((signed char)filter == m_Filter && m_Cache.Get())
        return false;
    m_Filter = (signed char)filter;
    Refresh();
    return true;
}

bool cVudavivScoreboardViewer::SetMyCountry(bool flag) {
    if (flag == m_MyCountry && m_Cache.Get())
        return false;
    m_MyCountry = flag;
    Refresh();
    return true;
}

const PlatformLib::ScoreboardEntry* cVudavivScoreboardViewer::GetEntry(int position) const {
    if (!m_Cache.Get())
        return nullptr;
    // With a first rank of 1, position 1 is index 0, while position 0 gives -1 and so null.
    const int index = position - m_FirstRank;
    return index >= 0 && index < m_Cache->GetCount() ? &m_Cache->GetEntry(index) : nullptr;
}

void cVudavivScoreboardViewer::Reset() {
    m_Cache = nullptr;
    m_ScoreboardId = -1;
    m_Filter = FilterNone;
    m_MyCountry = false;
    ++m_Version;
}

int cVudavivScoreboardViewer::FindOnlineID(const PlatformLib::OnlineID& user) const {
    // Nobody signed in has no entry, even where a page holds an entry without an id.
    if (!m_Cache.Get() || !user.IsSet())
        return -1;
    for (int i = 0; i < m_Cache->GetCount(); ++i)
        if (m_Cache->GetEntry(i).user.id == user.id)
            return i;
    return -1;
}

void cVudavivScoreboardViewer::TakeCache(const PlatformLib::ScoreboardCacheRef& cache) {
    m_Cache = cache;
    if (!cache.Get()) {
        m_ScoreboardSize = 0;
        m_UserRank = -1;
        return;
    }
    m_ScoreboardSize = cache->GetSize();
    // m_Cache must be set by now, since FindOnlineID searches it. The rank is the place within
    // this page: index 0 gives 1, an absent user gives -1 + 1 = 0, and having no page is told
    // apart as -1.
    m_UserRank = FindOnlineID(net.m_UserID) + 1;
}

// ---- the mobile viewer's queries -------------------------------------------------------------

cMobileScoreboardViewer::~cMobileScoreboardViewer() {
    m_Query = nullptr;
}

void cMobileScoreboardViewer::DropQuery() {
    // The query runs to its end on its own; its result goes with it.
    if (m_Query.Get()) {
        CancelWait();
        m_Query = nullptr;
    }
}

void cMobileScoreboardViewer::Refresh() {
    DropQuery();
    ClearError();
    m_QueryState = Idle;
    // Only a request: the old page stays readable until StartQuery clears it.
    m_RefreshRequested = true;
}

void cMobileScoreboardViewer::Cancel() {
    if (m_Query.Get()) {
        DropQuery();
        m_QueryState = Idle;
        ++m_Version;
    }
    PlatformLib::Process::Cancel();
}

void cMobileScoreboardViewer::StartQuery() {
    if (m_ScoreboardId == -1 || m_Filter == FilterNone)
        return;
    if (m_Filter != FilterOverall && m_Filter != FilterFriends) {
        // No query serves this filter: the viewer shows nothing, as with no filter.
        if (!m_FilterLogged && log_playerservice.isEnabled(Qo::LogLevel_WARNING))
            log_playerservice.log_(Qo::LogLevel_WARNING, "scoreboard viewer: no query for this filter", 0);
        m_FilterLogged = true;
        return;
    }
    DropQuery();
    m_Cache = nullptr;
    if (m_Filter == FilterOverall)
        m_Query = cGetHighScoresProcess::Create(m_ScoreboardId, m_FirstRank, m_PageSize).Get();
    else
        m_Query = GetScoreOfFriendsProcess::Create(m_ScoreboardId).Get();
    if (!m_Query.Get())
        return;
    // OnWork takes any state but Idle to mean that the query has ended and does not check it, so
    // it relies on this wait.
    WaitForProcess(m_Query, PlatformLib::eSubProcessFinishTask::TaskNone,
                   PlatformLib::eSubProcessFinishTask::TaskNone,
                   PlatformLib::eSubProcessFinishTask::TaskCancel, PlatformLib::eProcessState::Finished);
    m_QueryState = m_Filter == FilterOverall ? LoadingScores : LoadingFriends;
    // The start counts twice (the request and the loading state), as users of the version
    // expect.
    m_Version += 2;
}

bool cMobileScoreboardViewer::OnWork(double) {
    if (m_QueryState == Idle) {
        // Without a page every idle call tries again, so an id or filter that arrives late is
        // picked up; with a page only a request starts a query.
        if (HasError() || (m_Cache.Get() && !m_RefreshRequested))
            return false;
        m_RefreshRequested = false;
        StartQuery();
        return false;
    }
    PlatformLib::ScoreboardCacheRef taken;
    if (m_Query.Get() && !m_Query->HasError()) {
        if (m_QueryState == LoadingFriends) {
            // The state was set together with the query's type, which is what makes this cast and
            // the one below valid.
            taken = static_cast<GetScoreOfFriendsProcess*>(m_Query.Get())->GetResult();
            if (taken.Get())
                taken->ReAssignRanks();
        } else {
            taken = static_cast<cGetHighScoresProcess*>(m_Query.Get())->GetResult();
        }
    }
    TakeCache(taken);
    m_Query = nullptr;
    m_QueryState = Idle;
    // A completed load moves the version by three: from 5, the start gives 7 and the result, even
    // a null one, gives 8.
    ++m_Version;
    return false;
}
