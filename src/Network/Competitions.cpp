#include "Network/Competitions.h"

#include "App/ScoreListHandler.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/Net.h"
#include "Network/OnlineSeams.h"

namespace {

const int64_t kSuperScale = 1000000;
// Seconds after which the friends' boards are fetched again while a game runs.
const float kBoardAge = 300.0f;
// Own records show only within about 10 % of them (single precision, as the table shows it).
const float kOwnRecordShare = 0.899999f;

// (value + 1) x 1,000,000: the table score that beats a super-score board value.
int64_t superTarget(int64_t value) {
    return ScoreMath::Mul(ScoreMath::Add(value, 1), kSuperScale);
}

} // namespace

int CompetitionHandler::Competition::compare(const Competition& a, const Competition& b) {
    if (a.targetScore != b.targetScore)
        return a.targetScore < b.targetScore ? -1 : 1;
    if (a.kind != b.kind)
        return a.kind - b.kind;
    const int n = a.name.getLength() < b.name.getLength() ? a.name.getLength() : b.name.getLength();
    for (int i = 0; i < n; ++i)
        if (a.name.getUnits()[i] != b.name.getUnits()[i])
            return a.name.getUnits()[i] < b.name.getUnits()[i] ? -1 : 1;
    if (a.name.getLength() != b.name.getLength())
        return a.name.getLength() < b.name.getLength() ? -1 : 1;
    return 0;
}

CompetitionHandler::CompetitionHandler() {}

CompetitionHandler::~CompetitionHandler() {
    m_UserHandler.Unregister();
}

void CompetitionHandler::PostInitialize() {
    m_User = net.m_UserID;
    m_UserHandler.Register(
        net.m_UserEvent,
        Qo::Delegate<void(int)>::create<CompetitionHandler, &CompetitionHandler::OnUserEvent>(*this));
}

void CompetitionHandler::OnUserEvent(int kind) {
    if (kind >= 1 && kind <= 3)
        Reset(false);
}

void CompetitionHandler::Reset(bool clearInvalidation) {
    if (net.m_UserID.id != m_User.id) {
        m_BestSuperScore = -1;
        m_BestTableScore = -1;
        m_User = net.m_UserID;
    }
    currentIndex = -1;
    lastBeaten = 0;
    m_Competitions.removeAll();
    if (clearInvalidation)
        legalState = 0;
}

CompetitionHandler::Competition& CompetitionHandler::Add(int kind, int64_t target, int64_t shown,
                                                         int32_t position) {
    Competition& c = m_Competitions.add();
    c.kind = kind;
    c.targetScore = target;
    c.shownValue = shown;
    c.position = position;
    c.player = net.m_UserID;
    return c;
}

void CompetitionHandler::Update(long long) {
    const int context = m_Table ? m_Table->contextId : -1;
    const sTableNodeBase* node = m_Table ? userProfile.tableNode(context) : nullptr;
    const int64_t own = node ? node->bestScore : 0;
    if (own > m_BestTableScore)
        m_BestTableScore = own;

    const bool hadCurrent = currentIndex >= 0 && currentIndex < m_Competitions.getCount();
    Competition previous;
    if (hadCurrent)
        previous = m_Competitions[currentIndex];
    m_Competitions.removeAll();

    int64_t others = 0;
    for (int i = 0; i < userProfile.nTableNodes(); ++i)
        others = ScoreMath::Add(others, userProfile.tableNodeAlt(i)->bestScore);
    others = ScoreMath::Sub(others, own);

    FriendsLBInfoHolder* holder = FriendsLBInfoHolder::Get();
    if (legalState <= 0) {
        FriendsLBInfoHolder::NodeRef board = holder->GetLBData(kSuperScoreLeaderboard, kBoardAge);
        const FriendsLBInfoHolder::FriendLBData* data = board ? board->m_Data.Get() : nullptr;
        if (data) {
            const int ownIndex = data->GetOwnIndex();
            if (ownIndex >= 0 && data->GetEntry(ownIndex).score >= 0 &&
                data->GetEntry(ownIndex).score > m_BestSuperScore)
                m_BestSuperScore = data->GetEntry(ownIndex).score;
            const int64_t need = ScoreMath::Sub(superTarget(m_BestSuperScore), others);
            if (need >= 1)
                Add(OWN_SUPERSCORE, need, m_BestSuperScore, 0);
            const int above = ownIndex >= 0 ? ownIndex : data->GetCount();
            for (int i = 0; i < above; ++i) {
                const FriendsLBInfoHolder::sFriendLBEntry& entry = data->GetEntry(i);
                if (entry.score < 1)
                    continue;
                const int64_t friendNeed = ScoreMath::Sub(superTarget(entry.score), others);
                if (friendNeed < 1)
                    continue;
                Competition& c = Add(OPPONENT_SUPERSCORE, friendNeed, entry.score, i + 1);
                entry.GetName(c.name);
                c.player = entry.user;
            }
        }
    }
    const int32_t tableBoard = m_Table ? m_Table->leaderboardIdAllTime : -1;
    if (legalState <= 0 && tableBoard != -1) {
        FriendsLBInfoHolder::NodeRef board = holder->GetLBData(tableBoard, kBoardAge);
        const FriendsLBInfoHolder::FriendLBData* data = board ? board->m_Data.Get() : nullptr;
        if (data) {
            const int ownIndex = data->GetOwnIndex();
            if (ownIndex >= 0 && data->GetEntry(ownIndex).score > 0 &&
                data->GetEntry(ownIndex).score > m_BestTableScore)
                m_BestTableScore = data->GetEntry(ownIndex).score;
            for (int i = 0; i < data->GetCount(); ++i) {
                const FriendsLBInfoHolder::sFriendLBEntry& entry = data->GetEntry(i);
                if (i == ownIndex || entry.score < 1 || entry.score <= m_BestTableScore)
                    continue;
                Competition& c = Add(OPPONENT_ALLTIME, entry.score, entry.score, i + 1);
                entry.GetName(c.name);
                c.player = entry.user;
            }
        }
    }
    if (m_BestTableScore >= 1 && legalState <= 0)
        Add(OWN_ALLTIME, m_BestTableScore, m_BestTableScore, 0);

    // A stable insertion sort: the lists are short and rebuilt every frame.
    for (int i = 1; i < m_Competitions.getCount(); ++i)
        for (int j = i; j > 0 && Competition::compare(m_Competitions[j], m_Competitions[j - 1]) < 0; --j) {
            Competition swap = m_Competitions[j];
            m_Competitions[j] = m_Competitions[j - 1];
            m_Competitions[j - 1] = swap;
        }

    currentIndex = -1;
    if (!hadCurrent)
        return;
    for (int i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.kind == previous.kind && c.targetScore == previous.targetScore &&
            c.name.getPureUcs2() == previous.name.getPureUcs2()) {
            currentIndex = i;
            return;
        }
    }
}

Seams::Competition* CompetitionHandler::competitionAt(int index) {
    if (index < 0)
        return nullptr;
    if (index >= m_Competitions.getCount()) {
        // A stale index: nothing stays current.
        m_Competitions.removeAll();
        currentIndex = -1;
        return nullptr;
    }
    return &m_Competitions[index];
}

Seams::Competition* CompetitionHandler::FindCompetition(long long score) {
    for (int i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.targetScore <= score)
            continue;
        const bool opponent = c.kind == OPPONENT_ALLTIME || c.kind == OPPONENT_WEEKLY ||
                              c.kind == OPPONENT_SUPERSCORE || c.kind == OPPONENT_LOCAL;
        if (opponent || float(score) >= kOwnRecordShare * float(c.targetScore)) {
            currentIndex = i;
            return &m_Competitions[i];
        }
        return nullptr;
    }
    return nullptr;
}

Seams::Competition* CompetitionHandler::FindBeatenCompetition(long long score) {
    currentIndex = -1;
    for (int i = 0; i < m_Competitions.getCount(); ++i) {
        const Competition& c = m_Competitions[i];
        if (c.targetScore < score && c.targetScore > lastBeaten) {
            lastBeaten = c.targetScore;
            m_BeatenPlayer = c.player;
            currentIndex = i;
            return &m_Competitions[i];
        }
    }
    return nullptr;
}

Seams::CompetitionHandler* GameOnlineSeam::createCompetitionHandler() {
    return new CompetitionHandler;
}
