/*
 * Keeps one node per leaderboard with the friends' scores, and refreshes the nodes through a
 * single fetch at a time. GetLBData returns a node at once and at most queues its view;
 * UpdateNodes, run each tick while a player is online, starts the fetch, copies the result into
 * the node and signals the change. The player's own entry is merged with scores known only
 * locally, and the service's score flows back into the profile. Going offline or changing player
 * drops the data but leaves the nodes, so references held elsewhere stay good.
 */
#include "Network/FriendsLBInfoHolder.h"

#include "App/Applet.h"
#include "App/ScoreListHandler.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileSection.h"
#include "Network/GameCenterProcesses.h"
#include "Network/Net.h"

#include "Qo/Time.h"

#include <cstring>

// Set once the tables' boards have been asked for, and cleared when another player signs in. It is
// static and would outlive the holder, so ResetForTests clears it too.
bool FriendsLBInfoHolder::m_ProfileUpdated = false;

// ---- FriendsHandler --------------------------------------------------------------------------

FriendsHandler::FriendsHandler() : PlatformLib::Service(Qo::PureString("FriendsHandler"), true) {}

bool FriendsHandler::OnWork(double) {
    return false;
}

float SocialUptimeSeconds() {
    Qo::BigTime now;
    now.setToUptime();
    // The division is done in double and only the result is narrowed. After a day, 86,400 seconds,
    // a float still resolves steps below 0.01 seconds.
    return float(double(now.value) / double(Qo::bigTimeUnitsPerSecond));
}

void FriendsHandler::ResetForTests() {
    if (PlatformLib::RCOReference<FriendsHandler> handler = TakeSingletonForTests<FriendsHandler>())
        EndServiceForTests(*handler);
}

// ---- entries and data ------------------------------------------------------------------------

void FriendsLBInfoHolder::sFriendLBEntry::GetName(Qo::EmbeddedUcs2<32>& out) const {
    // There is no length test here: the copy relies on names being stored as 32-unit strings,
    // which is also the size of out.
    std::memcpy(out.getBuffer(), name.GetChars(), sizeof(unsigned short) * size_t(name.GetCount()));
    out.setLength(name.GetCount());
}

void FriendsLBInfoHolder::FriendLBData::Sort(const PlatformLib::OnlineID& user) {
    // Insertion sort: stable, in place, and at most 101 entries.
    const ByScore before;
    for (int i = 1; i < m_Count; ++i) {
        sFriendLBEntry moving = m_Entries[i];
        int j = i;
        for (; j > 0 && before(moving, m_Entries[j - 1]); --j)
            m_Entries[j] = m_Entries[j - 1];
        m_Entries[j] = moving;
    }
    // Sorting moves the entries, so the own index is looked up again by id; it stays -1 for a
    // player not on the board.
    m_OwnIndex = -1;
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].user.id == user.id) {
            m_OwnIndex = i;
            break;
        }
}

// Refills the entries from the service's answer, then merges in the local score. With
// onlyIfChanged set, a merge that changes nothing leaves the entries in the order of the cache.
void FriendsLBInfoHolder::FriendLBData::Update(const PlatformLib::ScoreboardCache& cache,
                                               const PlatformLib::OnlineID& user, bool onlyIfChanged) {
    m_Count = 0;
    m_OwnIndex = -1;
    // Entries beyond kMaxEntries are dropped, as the array has a fixed size.
    const int n = cache.GetCount() < kMaxEntries ? cache.GetCount() : kMaxEntries;
    for (int i = 0; i < n; ++i) {
        const PlatformLib::ScoreboardEntry& from = cache.GetEntry(i);
        sFriendLBEntry& to = m_Entries[m_Count++];
        to.user = from.user;
        to.score = from.score;
        to.rank = from.rank;
        to.name = PlatformLib::tVudavivUserNameString<32>(from.name.Get());
        if (from.user.id == user.id) {
            m_OwnIndex = i;
            // Runs before SetLocalScoreIfNeed, which reads the list of pending scores that this
            // call may shorten.
            UpdateProfileNode(m_View, i, cache);
        }
    }
    const bool changed = SetLocalScoreIfNeed(user);
    if (!changed && onlyIfChanged)
        return;
    Sort(user);
}

// Without an answer from the service the board holds the player's local score alone, or nothing if
// there is none.
void FriendsLBInfoHolder::FriendLBData::Update(FriendsHandler*, const PlatformLib::OnlineID& user) {
    m_Count = 0;
    m_OwnIndex = -1;
    if (SetLocalScoreIfNeed(user))
        Sort(user);
}

// The own score never goes down: with 500 stored, 400 is refused, while 500 and 700 are taken and
// return true. An equal score therefore counts as an update.
bool FriendsLBInfoHolder::FriendLBData::UpdateUserScore(int64_t score, const PlatformLib::OnlineID& user,
                                                        bool noSort) {
    if (m_OwnIndex >= 0 && m_OwnIndex < m_Count) {
        if (m_Entries[m_OwnIndex].score > score)
            return false;
        m_Entries[m_OwnIndex].score = score;
    } else if (m_Count < kMaxEntries) {
        sFriendLBEntry& own = m_Entries[m_Count];
        own.user = user;
        own.score = score;
        // The service has given this entry no rank yet.
        own.rank = 0;
        own.name = PlatformLib::tVudavivUserNameString<32>(net.GetUserOnlineName());
        m_OwnIndex = m_Count++;
    }
    if (noSort)
        return true;
    Sort(user);
    return true;
}

// Takes the higher of the score still waiting to be sent and the one stored locally: 300 waiting
// and 450 stored give 450. A result of 0 means there is no score, and no entry is made for it.
bool FriendsLBInfoHolder::FriendLBData::SetLocalScoreIfNeed(const PlatformLib::OnlineID& user) {
    const ScoreListHandler& pending = userProfile.scoreList();
    const int i = pending.FindEntry(m_View);
    int64_t best = i >= 0 ? pending.GetEntry(i).score : 0;
    const int64_t local = gLocalScores.GetLocalScore(m_View);
    if (local > best)
        best = local;
    // Sorting is left to the callers, so that it happens once, after the merge.
    return best != 0 && UpdateUserScore(best, user, true);
}

// Carries the service's score for the player into the profile of the first single table that uses
// this board. A board that belongs to no such table changes nothing.
void FriendsLBInfoHolder::FriendLBData::UpdateProfileNode(int32_t view, int index,
                                                          const PlatformLib::ScoreboardCache& cache) {
    if (index < 0 || index >= cache.GetCount())
        return;
    const int64_t score = cache.GetEntry(index).score;
    for (int t = 0; t < gTableInfoHolder.GetTableInfoCount(); ++t) {
        const cTableInfoBase* table = gTableInfoHolder.entries[t].get();
        if (!table || table->allTimeLeaderboardId != view || table->IsGroup())
            continue;
        sTableNodeBase* node = userProfile.tableNode(table->contextId);
        // Only ever raises the best score; a better one played on this device stays.
        if (node && node->bestScore < score)
            node->bestScore = score;
        userProfile.scoreList().RemoveEntrySafe(view, score, 16);
        return;
    }
}

// False without an own entry, which keeps OnUserNameChanged from signalling boards that did not
// change.
bool FriendsLBInfoHolder::FriendLBData::ChangeUserName(const Qo::PureUcs2& name) {
    if (m_OwnIndex < 0 || m_OwnIndex >= m_Count)
        return false;
    m_Entries[m_OwnIndex].name = PlatformLib::tVudavivUserNameString<32>(name);
    return true;
}

// ---- the holder ------------------------------------------------------------------------------

FriendsLBInfoHolder::FriendsLBInfoHolder()
    : PlatformLib::Service(Qo::PureString("FriendsLBInfoHolder"), true),
      m_FriendsHandler(FriendsHandler::Get()) {}

FriendsLBInfoHolder::~FriendsLBInfoHolder() {}

void FriendsLBInfoHolder::ResetForTests() {
    if (PlatformLib::RCOReference<FriendsLBInfoHolder> holder =
            TakeSingletonForTests<FriendsLBInfoHolder>()) {
        holder->m_UserHandler.Unregister();
        holder->m_NetHandler.Unregister();
        holder->m_NameHandler.Unregister();
        PlatformLib::CancelProcess(holder->m_Fetch);
        // The holder's reference has to go before FriendsHandler itself is reset below.
        holder->m_FriendsHandler = nullptr;
        EndServiceForTests(*holder);
    }
    FriendsHandler::ResetForTests();
    m_ProfileUpdated = false;
}

bool FriendsLBInfoHolder::OnStart(double) {
    m_UserHandler.Register(
        net.m_UserEvent,
        Qo::Delegate<void(int)>::create<FriendsLBInfoHolder, &FriendsLBInfoHolder::OnUserEvent>(*this));
    m_NetHandler.Register(
        net.m_NetEvent,
        Qo::Delegate<void(int)>::create<FriendsLBInfoHolder, &FriendsLBInfoHolder::OnNetEvent>(*this));
    m_NameHandler.Register(
        net.m_OnlineNameEvent,
        Qo::Delegate<void(const Qo::PureUcs2&)>::create<FriendsLBInfoHolder,
                                                        &FriendsLBInfoHolder::OnUserNameChanged>(*this));
    // A player may have signed in before the handlers were registered, and that event will not
    // come again.
    CheckOnlineState();
    return true;
}

bool FriendsLBInfoHolder::OnWork(double) {
    if (m_State == 1) {
        // A player signed in before the holder worked: its asks could not be queued then.
        UpdateProfile(-1);
        UpdateNodes();
    }
    return false;
}

void FriendsLBInfoHolder::OnUserEvent(int kind) {
    if (kind == Net::UserLoggedIn || kind == Net::UserChanged)
        CheckOnlineState();
    else if (kind == Net::UserLoggedOut)
        Reset();
}

void FriendsLBInfoHolder::OnNetEvent(int kind) {
    if (kind == Net::InternetChanged)
        CheckOnlineState();
}

void FriendsLBInfoHolder::OnUserNameChanged(const Qo::PureUcs2& name) {
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        if (m_Nodes[i]->m_Data.Get() && m_Nodes[i]->m_Data->ChangeUserName(name))
            NodeChanged(i);
}

// Three outcomes: offline empties everything, another player empties it and asks for the tables'
// boards anew, and the same player keeps the data while the nodes in use are queued again.
void FriendsLBInfoHolder::CheckOnlineState() {
    if (!net.IsUserOnline()) {
        Reset();
        return;
    }
    if (m_User.id != net.m_UserID.id) {
        Reset();
        m_ProfileUpdated = false;
        m_User = net.m_UserID;
    }
    // Ends a pause after a failed fetch at the next tick, as the connection may have just come
    // back.
    m_CoolDown = 0;
    m_State = 1;
    UpdateReferencedNodes(true);
    UpdateProfile(-1);
}

void FriendsLBInfoHolder::Reset() {
    m_State = 0;
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        // Only the data goes. The node objects stay in place, so indices and references remain
        // usable and simply show no scores.
        m_Nodes[i]->m_Data = nullptr;
        m_Nodes[i]->m_Time = 0.0f;
    }
    m_UpdateList.removeAll();
    // Phase 0 keeps UpdateNodes from reading the cancelled fetch, whose answer would belong to the
    // former player.
    m_FetchPhase = 0;
    PlatformLib::CancelProcess(m_Fetch);
}

int FriendsLBInfoHolder::FindNodeOfView(int32_t view) const {
    for (int i = 0; i < m_Nodes.getCount(); ++i)
        if (m_Nodes[i]->m_View == view)
            return i;
    return -1;
}

int FriendsLBInfoHolder::FindOrCreateNode(int32_t view) {
    const int i = FindNodeOfView(view);
    if (i >= 0)
        return i;
    m_Nodes.add(NodeRef(new FriendLBNode(view)));
    return m_Nodes.getCount() - 1;
}

bool FriendsLBInfoHolder::IsUnderUpdate(int32_t view) const {
    for (int i = 0; i < m_UpdateList.getCount(); ++i)
        if (m_UpdateList[i] == view)
            return true;
    return FetchIsFor(view);
}

// A view already queued keeps its place, unlike in GetLBData, where asking again moves it to the
// front of the line.
void FriendsLBInfoHolder::InsertViewToUpdateList(int32_t view) {
    for (int i = 0; i < m_UpdateList.getCount(); ++i)
        if (m_UpdateList[i] == view)
            return;
    m_UpdateList.add(view);
}

// Does not wait: the node may still have no data, and the caller sees the scores by asking again
// or through the change event. A negative maxAge only looks and queues nothing new.
FriendsLBInfoHolder::NodeRef FriendsLBInfoHolder::GetLBData(int32_t view, float maxAge) {
    const NodeRef node = m_Nodes[FindOrCreateNode(view)];
    if (FetchIsFor(view))
        return node;
    for (int i = 0; i < m_UpdateList.getCount(); ++i)
        if (m_UpdateList[i] == view) {
            // Asked again: fetched next.
            m_UpdateList.removeAt(i);
            m_UpdateList.add(view);
            return node;
        }
    if (maxAge < 0.0f)
        return node;
    // With maxAge 300 at uptime 1000, data from 750 is fresh enough, and data from 650 is queued
    // for a fetch.
    if (node->m_Data.Get() && node->m_Time > SocialUptimeSeconds() - maxAge)
        return node;
    // Without an online player, or before the service works, the ask is dropped and has to be made
    // again.
    if (m_State == 1 && GetState() == PlatformLib::eProcessState::Work)
        m_UpdateList.add(view);
    return node;
}

void FriendsLBInfoHolder::NodeChanged(int i) {
    // Counted before the event, so listeners already see the new number.
    ++m_Nodes[i]->m_Changes;
    m_NodeChangedEvent.Trigger(i);
}

FriendsLBInfoHolder::NodeRef FriendsLBInfoHolder::GetCreateNode() {
    return m_Nodes[FindOrCreateNode(m_FetchView)];
}

void FriendsLBInfoHolder::UpdateReferencedNodes(bool all) {
    for (int i = 0; i < m_Nodes.getCount(); ++i) {
        // A count of 1 is the holder's own reference: nobody else wants the node.
        if (m_Nodes[i]->GetRefCount() == 1)
            continue;
        // Without all, only nodes that have no data yet are queued.
        if (all || !m_Nodes[i]->m_Data.Get())
            InsertViewToUpdateList(m_Nodes[i]->m_View);
    }
}

// Asks once per player for the all-time board of each table, since it is the fetched boards that
// raise the profile's best scores. The argument is a table index to leave out; -1 leaves out none.
void FriendsLBInfoHolder::UpdateProfile(int except) {
    // Asks only queue while the process works; until then the request waits for OnWork.
    if (m_ProfileUpdated || GetState() != PlatformLib::eProcessState::Work)
        return;
    m_ProfileUpdated = true;
    for (int i = 0; i < gTableInfoHolder.GetTableInfoCount(); ++i) {
        if (i == except || !gTableInfoHolder.entries[i].get())
            continue;
        GetLBData(gTableInfoHolder.entries[i]->allTimeLeaderboardId, kRefreshAge);
    }
}

void FriendsLBInfoHolder::StartFetch(int32_t view) {
    m_Fetch = GetScoreOfFriendsProcess::Create(view);
    m_FetchView = view;
    // If no process was made the phase stays 0, and the next tick goes on with the queue.
    if (m_Fetch.Get())
        m_FetchPhase = 1;
}

// A small state machine, one step per tick: 0 looks for work, 1 waits for the fetch, and 2 pauses
// after a failure.
void FriendsLBInfoHolder::UpdateNodes() {
    switch (m_FetchPhase) {
    case 0: {
        if (m_UpdateList.getCount() > 0) {
            // Taken from the end, so the latest ask is served first.
            const int32_t view = m_UpdateList.getLast();
            m_UpdateList.remove();
            StartFetch(view);
            return;
        }
        // With an empty queue, nodes that somebody else still holds are refreshed once they are
        // older than kRefreshAge, the first such node per tick.
        const float stale = SocialUptimeSeconds() - kRefreshAge;
        for (int i = 0; i < m_Nodes.getCount(); ++i)
            // View -1 has no board: were it taken here, it would block every node after it.
            if (m_Nodes[i]->GetRefCount() >= 2 && m_Nodes[i]->m_View != -1 && m_Nodes[i]->m_Time < stale) {
                StartFetch(m_Nodes[i]->m_View);
                return;
            }
        return;
    }
    case 1: {
        if (!m_Fetch.Get()) {
            m_FetchPhase = 0;
            return;
        }
        if (m_Fetch->GetState() != PlatformLib::eProcessState::Finished)
            return;
        // The local reference keeps the finished process and its result alive while the members
        // are cleared, so a listener called from NodeChanged finds no fetch pending.
        PlatformLib::RCOReference<GetScoreOfFriendsProcess> done = m_Fetch;
        m_Fetch = nullptr;
        m_FetchPhase = 0;
        const int32_t view = m_FetchView;
        if (done->HasError() || done->IsCancelled() || !done->GetResult()) {
            if (done->HasError()) {
                const int i = FindNodeOfView(view);
                bool queued = false;
                for (int k = 0; k < m_UpdateList.getCount(); ++k)
                    queued = queued || m_UpdateList[k] == view;
                // Only an error is tried again, and only if the node is held elsewhere and its
                // view is not queued already; a cancelled fetch is let go.
                if (i >= 0 && m_Nodes[i]->GetRefCount() != 1 && !queued)
                    m_UpdateList.add(view);
            }
            m_FetchPhase = 2;
            m_CoolDown = kCoolDownTicks;
            return;
        }
        const int i = FindOrCreateNode(view);
        FriendLBNode& node = *m_Nodes[i];
        // The age counts from the arrival of the answer. A failed fetch leaves the old time, so
        // the node stays due.
        node.m_Time = SocialUptimeSeconds();
        if (!node.m_Data.Get())
            node.m_Data = new FriendLBData(node.m_View);
        node.m_Data->Update(*done->GetResult(), net.m_UserID, false);
        NodeChanged(i);
        return;
    }
    default:
        // A pause of 3 would return to phase 0 on the third tick, and the next fetch could start
        // on the fourth.
        if (--m_CoolDown <= 0)
            m_FetchPhase = 0;
        return;
    }
}

// Puts a new own score on a board already loaded, without a fetch. A board without data is left
// alone, since its next fetch merges the local score anyway.
void FriendsLBInfoHolder::UpdateNode(int32_t view, int64_t score) {
    if (GetState() != PlatformLib::eProcessState::Work)
        return;
    const int i = FindNodeOfView(view);
    if (i < 0 || !m_Nodes[i]->m_Data.Get())
        return;
    if (m_Nodes[i]->m_Data->UpdateUserScore(score, net.m_UserID, false)) {
        // The node now counts as fresh, which also puts off its next refresh.
        m_Nodes[i]->m_Time = SocialUptimeSeconds();
        NodeChanged(i);
    }
}
