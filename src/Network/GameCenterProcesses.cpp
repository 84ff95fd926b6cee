/*
 * Runs the game's requests to the player service as ticked processes: submitting a score, reading
 * top or friends' scores, unlocking or checking an achievement and looking up an avatar's player.
 * A process that needs the service sends its request from OnWork, passes itself as the holder and
 * waits until the answer callback moves its step or stage to the final value. The score queries
 * chain two requests, scores and then their players, and join both by position into a
 * ScoreboardCache. Their OnStop publishes that page through the net object's event, but only
 * without an error.
 */
#include "Network/GameCenterProcesses.h"

#include "GUI/GUIQOTexture.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"

#include "Qo/Log.h"
#include "Qo/Texture.h"

extern Qo::Log log_playerservice;

namespace {

const int kMaxRequestedEntries = 100;
const int kSuperScoreLeaderboard = 978836;

void warn(const char* text) {
    if (log_playerservice.isEnabled(Qo::LogLevel_WARNING))
        log_playerservice.log_(Qo::LogLevel_WARNING, text, 0);
}

// A failed answer is logged and ends its process with error -2.
void failOn(PlatformLib::Process& process, const PlayerServiceAnswer& answer, const char* text) {
    if (answer.ok)
        return;
    warn(text);
    process.SetError(kPlayerServiceRequestFailed);
}

// The online id of a player id text: the text after "G:", as the online state builds it, so
// the player's own row is found by the online state's id.
PlatformLib::OnlineID playerOf(const Qo::String& playerID) {
    // G:12345 has 7 characters, so 5 are taken from the third on. A text shorter than the prefix
    // gives an empty one instead of a negative length.
    const int n = playerID.getLength();
    return PlatformLib::OnlineID(n >= 2 ? Qo::PureString(playerID.getText() + 2, n - 2)
                                        : Qo::PureString("", 0));
}

// Stores n scores paired by position with their players.
PlatformLib::RCOReference<PlatformLib::ScoreboardCache>
store(const Qo::DynamicArray<PlayerServiceScore>& scores,
      const Qo::DynamicArray<PlayerServicePlayer>& players, int n,
      Qo::DynamicArray<PlatformLib::OnlineID>* ids) {
    // The callers have already cut n to the shorter of the two lists, so here only the cache's own
    // capacity is left to check.
    if (n > PlatformLib::ScoreboardCache::kMaxEntries)
        n = PlatformLib::ScoreboardCache::kMaxEntries;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> cache = new PlatformLib::ScoreboardCache(n, n);
    for (int i = 0; i < n; ++i) {
        const PlatformLib::OnlineID user = playerOf(scores[i].playerID);
        Qo::String alias(players[i].alias);
        alias += '\0';
        cache->SetEntry(unsigned(i), user, scores[i].rank, alias.getText(), scores[i].value);
        // Ids are gathered only for the friends' query; they stay in step with the cache, id i
        // belonging to entry i.
        if (ids)
            ids->add(user);
    }
    return cache;
}

// One id for each score in the same order, repeats included, because store later pairs the
// answered players with the scores by position.
Qo::DynamicArray<Qo::String> idsOf(const Qo::DynamicArray<PlayerServiceScore>& scores) {
    Qo::DynamicArray<Qo::String> ids;
    for (int i = 0; i < scores.getCount(); ++i)
        ids.add(scores[i].playerID);
    return ids;
}

// A failed lookup: error -2 and an empty page.
void failQuery(PlatformLib::Process& query, PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& result) {
    warn("Error in receiving scores");
    query.SetError(kPlayerServiceRequestFailed);
    result = new PlatformLib::ScoreboardCache(0, 0);
}

// The scores' answer of a query: an empty page (an error when the service failed), or the
// lookup of the scores' players, which answers to OnPlayers.
template <class Query>
void onScores(Query& query, const PlayerServiceAnswer& answer, Qo::DynamicArray<PlayerServiceScore>& scores,
              PlatformLib::RCOReference<PlatformLib::ScoreboardCache>& result, uint8_t& stage) {
    // Asked for anew, as it may have been taken away since the scores were requested. Without it
    // an otherwise good answer ends in an empty page and no error.
    PlayerService* service = GameCenter::GetService();
    if (!answer.ok || answer.scores.getCount() == 0 || !service) {
        if (answer.ok)
            result = new PlatformLib::ScoreboardCache(0, 0);
        else
            failQuery(query, result);
        // Final for both queries, ending them on their next work tick. The path below leaves the
        // stage at 1, so OnWork goes on waiting for OnPlayers.
        stage = 2;
        return;
    }
    scores = answer.scores;
    service->LoadPlayers(idsOf(scores), PlayerService::Holder(&query),
                         PlayerService::AnswerDelegate::create<Query, &Query::OnPlayers>(query));
}

} // namespace

// ---- submit ---------------------------------------------------------------------------------

cAppleSubmitScoreProcess::cAppleSubmitScoreProcess(const ScoreListHandler::sScoreListEntry& entry)
    : PlatformLib::Process(Qo::PureString("cAppleSubmitScoreProcess"), true), m_Entry(entry) {}

bool cAppleSubmitScoreProcess::OnWork(double) {
    // The steps don't run in order: 2 means the report is out, 1 that its answer has come.
    if (m_Step == 1)
        return true;
    if (m_Step == 2)
        return false;
    // An entry for this board, under either sign, is dropped when its score is below 1: score 0
    // for -978836 ends the process at once, with no report and no error.
    if ((m_Entry.leaderboardId == kSuperScoreLeaderboard ||
         m_Entry.leaderboardId == -kSuperScoreLeaderboard) &&
        m_Entry.score < 1)
        return true;
    PlayerService* service = GameCenter::GetService();
    if (!service) {
        SetError(kPlayerServiceRequestFailed);
        return true;
    }
    // Set before the call: an answer given inside ReportScore sets 1, which must not be
    // overwritten, or the process would wait forever.
    m_Step = 2;
    service->ReportScore(
        GameCenter::convertLB(m_Entry.leaderboardId), m_Entry.score, PlayerService::Holder(this),
        PlayerService::AnswerDelegate::create<cAppleSubmitScoreProcess, &cAppleSubmitScoreProcess::OnAnswer>(
            *this));
    return false;
}

void cAppleSubmitScoreProcess::OnAnswer(const PlayerServiceAnswer& answer) {
    m_Step = 1;
    failOn(*this, answer, "Error in reporting score");
}

// ---- top scores -----------------------------------------------------------------------------

cGetHighScoresProcess::cGetHighScoresProcess(int32_t leaderboardId, int32_t firstRank, uint8_t count)
    : PlatformLib::Process(Qo::PureString("cGetHighScoresProcess"), true), m_LeaderboardId(leaderboardId),
      m_FirstRank(firstRank), m_Count(count) {}

PlatformLib::RCOReference<cGetHighScoresProcess> cGetHighScoresProcess::Create(int32_t leaderboardId,
                                                                               int32_t firstRank, int count) {
    // -1 names no leaderboard; the reference is then empty and the caller has to test it.
    if (leaderboardId == -1)
        return PlatformLib::RCOReference<cGetHighScoresProcess>();
    return CreateMobileHighscoreProcess(leaderboardId, firstRank, count);
}

PlatformLib::RCOReference<cGetHighScoresProcess>
cGetHighScoresProcess::CreateMobileHighscoreProcess(int32_t leaderboardId, int32_t firstRank, int count) {
    // Both limits come before the narrowing to uint8_t below, where 300 would turn into 44 and -1
    // into 255.
    if (count > kMaxRequestedEntries) {
        warn("a request for more than 100 entries asks for 100");
        count = kMaxRequestedEntries;
    }
    if (count < 0)
        count = 0;
    return PlatformLib::RCOReference<cGetHighScoresProcess>(
        new cAppleGetHighScoresProcess(leaderboardId, firstRank, uint8_t(count)));
}

cAppleGetHighScoresProcess::cAppleGetHighScoresProcess(int32_t leaderboardId, int32_t firstRank,
                                                       uint8_t count)
    : cGetHighScoresProcess(leaderboardId, firstRank, count) {}

bool cAppleGetHighScoresProcess::OnWork(double) {
    if (m_Stage == 2)
        return true;
    if (m_Stage == 1)
        return HasError();
    m_Stage = 1;
    PlayerService* service = GameCenter::GetService();
    if (!service)
        return HasError(); // waits until cancelled
    service->LoadScores(GameCenter::convertLB(m_LeaderboardId), false, m_Count, PlayerService::Holder(this),
                        PlayerService::AnswerDelegate::create<cAppleGetHighScoresProcess,
                                                              &cAppleGetHighScoresProcess::OnScores>(*this));
    return HasError();
}

void cAppleGetHighScoresProcess::OnScores(const PlayerServiceAnswer& answer) {
    onScores(*this, answer, m_Scores, m_Result, m_Stage);
}

void cAppleGetHighScoresProcess::OnPlayers(const PlayerServiceAnswer& answer) {
    m_Stage = 2;
    if (!answer.ok) {
        failQuery(*this, m_Result);
        return;
    }
    // With 50 scores and 48 players the page gets 48 rows; a longer player list is not warned
    // about, its surplus unused.
    int n = m_Scores.getCount();
    if (answer.players.getCount() < n) {
        warn("scores != players");
        n = answer.players.getCount();
    }
    m_Result = store(m_Scores, answer.players, n, nullptr);
}

bool cAppleGetHighScoresProcess::OnStop(double) {
    // An empty page without an error is published as well, so listeners also learn that a board
    // has no scores. A run stopped before its result came has none and stays silent.
    if (!HasError() && m_Result.Get()) {
        sLBDataInfo info;
        info.leaderboardId = m_LeaderboardId;
        info.sourceKind = 0;
        net.m_LBDataEvent.Trigger(this, info, m_Result.Get());
    }
    return true;
}

// ---- friends' scores ------------------------------------------------------------------------

GetScoreOfFriendsProcess::GetScoreOfFriendsProcess(int32_t leaderboardId)
    : PlatformLib::Process(Qo::PureString("GetScoreOfFriendsProcess"), true), m_LeaderboardId(leaderboardId) {
}

PlatformLib::RCOReference<GetScoreOfFriendsProcess> GetScoreOfFriendsProcess::Create(int32_t leaderboardId) {
    if (leaderboardId == -1)
        return PlatformLib::RCOReference<GetScoreOfFriendsProcess>();
    return CreateMobileGetScoreOfFriendsProcess(leaderboardId);
}

PlatformLib::RCOReference<GetScoreOfFriendsProcess>
GetScoreOfFriendsProcess::CreateMobileGetScoreOfFriendsProcess(int32_t leaderboardId) {
    return PlatformLib::RCOReference<GetScoreOfFriendsProcess>(
        new cAppleGetScoreOfFriendsProcess(leaderboardId));
}

cAppleGetScoreOfFriendsProcess::cAppleGetScoreOfFriendsProcess(int32_t leaderboardId)
    : GetScoreOfFriendsProcess(leaderboardId) {}

bool cAppleGetScoreOfFriendsProcess::OnWork(double) {
    if (m_Stage == 2)
        return true;
    if (m_Stage == 1)
        return false;
    m_Stage = 1;
    PlayerService* service = GameCenter::GetService();
    // Without a service the query stays at stage 1 and never ends by itself; OnCancel lets it go
    // at once in that case.
    if (!service)
        return false;
    service->LoadScores(
        GameCenter::convertLB(m_LeaderboardId), true, kMaxRequestedEntries, PlayerService::Holder(this),
        PlayerService::AnswerDelegate::create<cAppleGetScoreOfFriendsProcess,
                                              &cAppleGetScoreOfFriendsProcess::OnScores>(*this));
    return false;
}

// Returning false keeps the cancel pending. Nothing is outstanding at stage 0, and without a
// service no answer can be expected, so both cases complete at once.
bool cAppleGetScoreOfFriendsProcess::OnCancel(double) {
    // A cancel asked for while the service works completes once its answer has come.
    return m_Stage == 2 || !GameCenter::GetService() || m_Stage == 0;
}

void cAppleGetScoreOfFriendsProcess::OnScores(const PlayerServiceAnswer& answer) {
    m_FriendIds.removeAll();
    onScores(*this, answer, m_Scores, m_Result, m_Stage);
}

void cAppleGetScoreOfFriendsProcess::OnPlayers(const PlayerServiceAnswer& answer) {
    m_Stage = 2;
    m_FriendIds.removeAll();
    if (!answer.ok) {
        failQuery(*this, m_Result);
        return;
    }
    // The shorter list decides, so neither is read past its end; unlike the top scores, a mismatch
    // is not logged.
    const int n =
        m_Scores.getCount() < answer.players.getCount() ? m_Scores.getCount() : answer.players.getCount();
    m_Result = store(m_Scores, answer.players, n, &m_FriendIds);
}

bool cAppleGetScoreOfFriendsProcess::OnStop(double) {
    if (!HasError() && m_Result.Get()) {
        sLBDataInfo info;
        info.leaderboardId = m_LeaderboardId;
        info.sourceKind = 2;
        info.idCount = uint8_t(m_FriendIds.getCount());
        info.size = m_Result->GetSize();
        // Points into this process's own array, so a listener that needs the ids after the event
        // has to copy them. An empty list gives null, as there is no first element to point to.
        info.ids = m_FriendIds.getCount() ? &m_FriendIds[0] : nullptr;
        net.m_LBDataEvent.Trigger(this, info, m_Result.Get());
    }
    return true;
}

// ---- achievements ---------------------------------------------------------------------------

cVudavivUnlockAchievement::cVudavivUnlockAchievement(int32_t id)
    : PlatformLib::Process(Qo::PureString("cVudavivUnlockAchievement"), true), m_Id(id) {}

PlatformLib::RCOReference<cVudavivUnlockAchievement> cVudavivUnlockAchievement::Create(int32_t id) {
    return PlatformLib::RCOReference<cVudavivUnlockAchievement>(new cAppleUnlockAchievement(id));
}

cAppleUnlockAchievement::cAppleUnlockAchievement(int32_t id) : cVudavivUnlockAchievement(id) {}

bool cAppleUnlockAchievement::OnWork(double) {
    if (m_Step == 2)
        return true;
    if (m_Step == 1)
        return false;
    if (!GameCenter::IsLocalPlayerAuthenticated()) {
        // Nobody to report for: the owner tries again later.
        m_Step = 2;
        SetError(kPlayerServiceRequestFailed);
        return false;
    }
    // Must come before the call: with no service set, unlockAchievement runs OnReported before
    // returning, and its step 2 would be overwritten.
    m_Step = 1;
    GameCenter::unlockAchievement(
        m_Id, PlayerService::Holder(this),
        Qo::Delegate<void(bool)>::create<cAppleUnlockAchievement, &cAppleUnlockAchievement::OnReported>(
            *this));
    return false;
}

void cAppleUnlockAchievement::OnReported(bool ok) {
    m_Step = 2;
    if (!ok)
        SetError(kPlayerServiceRequestFailed);
}

cVudavivCheckAchiProcess::cVudavivCheckAchiProcess(int32_t id)
    : PlatformLib::Process(Qo::PureString("cVudavivCheckAchiProcess"), true), m_Id(id) {}

PlatformLib::RCOReference<cVudavivCheckAchiProcess> cVudavivCheckAchiProcess::Create(int32_t id) {
    return PlatformLib::RCOReference<cVudavivCheckAchiProcess>(new cAppleCheckAchiProcess(id));
}

bool cAppleCheckAchiProcess::OnWork(double) {
    // Finishes in its first tick, as the answer is read from the list GameCenter already holds and
    // no request is sent; an empty list gives 0.
    m_Unlocked = GameCenter::isAchievementUnlocked(m_Id) ? 1 : 0;
    return true;
}

// ---- avatar lookup --------------------------------------------------------------------------

cAppleAvatarTextureProcess::cAppleAvatarTextureProcess(const PlatformLib::OnlineID& player,
                                                       const Qo::SharedPointer<TextureObject>& texture)
    : PlatformLib::Process(Qo::PureString("cAppleAvatarTextureProcess"), true), m_Player(player),
      m_Texture(texture) {}

cAppleAvatarTextureProcess::~cAppleAvatarTextureProcess() {}

// The reverse of playerOf: the text 12345 becomes G:12345. The number serves only when there is no
// text, so id 42 alone gives G:42.
Qo::String cAppleAvatarTextureProcess::ServiceID(const PlatformLib::OnlineID& player) {
    Qo::String id;
    if (player.text.isEmpty()) {
        id.format(Qo::PureString("G:%n"), (long long)player.id);
        return id;
    }
    id = Qo::PureString("G:");
    id += player.text;
    return id;
}

bool cAppleAvatarTextureProcess::OnWork(double) {
    if (m_Step == 4)
        return true;
    // Step 1 waits for the answer, ending early on an error; 4 is final.
    if (m_Step != 0)
        return HasError();
    m_Step = 1;
    PlayerService* service = GameCenter::GetService();
    // An id in either form will do; with neither there is nobody to ask for, and the process ends
    // here with the error.
    if (!service || (!m_Player.IsSet() && m_Player.text.isEmpty())) {
        SetError(kPlayerServiceRequestFailed);
        m_Step = 4;
        return true;
    }
    Qo::DynamicArray<Qo::String> ids;
    ids.add(ServiceID(m_Player));
    service->LoadPlayers(
        ids, PlayerService::Holder(this),
        PlayerService::AnswerDelegate::create<cAppleAvatarTextureProcess,
                                              &cAppleAvatarTextureProcess::OnPlayers>(*this));
    return false;
}

void cAppleAvatarTextureProcess::OnPlayers(const PlayerServiceAnswer& answer) {
    m_Step = 4;
    failOn(*this, answer, "Error in receiving players");
}
