#pragma once

#include <cstdint>

#include "App/ScoreListHandler.h"
#include "Network/PlayerService.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/ScoreboardCache.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"

// The requests the game makes of the player service, each a process ticked on the main
// thread. The service holds a waiting process until it answers, so an owner may drop one at
// any time. There are no time-outs: an owner cancels what it no longer wants. A failed
// request ends with error -2, so owners retry rather than keep an empty page or mark; an
// empty board is a success.
enum { kPlayerServiceRequestFailed = -2 };

class TextureObject;

// Submits one pending score.
class cAppleSubmitScoreProcess : public PlatformLib::Process {
public:
    explicit cAppleSubmitScoreProcess(const ScoreListHandler::sScoreListEntry& entry);
    bool OnWork(double dt) override;
    void OnAnswer(const PlayerServiceAnswer& answer);

private:
    int32_t m_Step = 0; // 0 to send, 2 sent, 1 answered
    ScoreListHandler::sScoreListEntry m_Entry;
};

// Reads the top of a leaderboard into a scoreboard cache.
class cGetHighScoresProcess : public PlatformLib::Process {
public:
    // A count above 100 is cut to 100 (logged); none for leaderboard -1.
    static PlatformLib::RCOReference<cGetHighScoresProcess> Create(int32_t leaderboardId, int32_t firstRank,
                                                                   int count);
    static PlatformLib::RCOReference<cGetHighScoresProcess>
    CreateMobileHighscoreProcess(int32_t leaderboardId, int32_t firstRank, int count);
    PlatformLib::ScoreboardCache* GetResult() const { return m_Result.Get(); }

protected:
    cGetHighScoresProcess(int32_t leaderboardId, int32_t firstRank, uint8_t count);
    int32_t m_LeaderboardId;
    int32_t m_FirstRank;
    uint8_t m_Count;
    uint8_t m_Stage = 0; // 0 to send, 1 waiting, 2 answered
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Result;
};

// Reads the friends' part of a leaderboard into a scoreboard cache.
class GetScoreOfFriendsProcess : public PlatformLib::Process {
public:
    static PlatformLib::RCOReference<GetScoreOfFriendsProcess> Create(int32_t leaderboardId);
    static PlatformLib::RCOReference<GetScoreOfFriendsProcess>
    CreateMobileGetScoreOfFriendsProcess(int32_t leaderboardId);
    PlatformLib::ScoreboardCache* GetResult() const { return m_Result.Get(); }

protected:
    explicit GetScoreOfFriendsProcess(int32_t leaderboardId);
    int32_t m_LeaderboardId;
    uint8_t m_Stage = 0;
    PlatformLib::RCOReference<PlatformLib::ScoreboardCache> m_Result;
};

class cAppleGetHighScoresProcess : public cGetHighScoresProcess {
public:
    cAppleGetHighScoresProcess(int32_t leaderboardId, int32_t firstRank, uint8_t count);
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    void OnScores(const PlayerServiceAnswer& answer);
    void OnPlayers(const PlayerServiceAnswer& answer);

private:
    Qo::DynamicArray<PlayerServiceScore> m_Scores;
};

class cAppleGetScoreOfFriendsProcess : public GetScoreOfFriendsProcess {
public:
    explicit cAppleGetScoreOfFriendsProcess(int32_t leaderboardId);
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    void OnScores(const PlayerServiceAnswer& answer);
    void OnPlayers(const PlayerServiceAnswer& answer);
    const Qo::DynamicArray<PlatformLib::OnlineID>& GetFriendIds() const { return m_FriendIds; }

private:
    Qo::DynamicArray<PlatformLib::OnlineID> m_FriendIds;
    Qo::DynamicArray<PlayerServiceScore> m_Scores;
};

// Reports an achievement and ends once the service has answered.
class cVudavivUnlockAchievement : public PlatformLib::Process {
public:
    static PlatformLib::RCOReference<cVudavivUnlockAchievement> Create(int32_t id);

protected:
    explicit cVudavivUnlockAchievement(int32_t id);
    int32_t m_Id;
};

class cAppleUnlockAchievement : public cVudavivUnlockAchievement {
public:
    explicit cAppleUnlockAchievement(int32_t id);
    bool OnWork(double dt) override;
    void OnReported(bool ok);

private:
    int32_t m_Step = 0; // 0 to report, 1 reported and waiting, 2 done
};

// Asks whether the player holds an achievement (from the list the glue keeps).
class cVudavivCheckAchiProcess : public PlatformLib::Process {
public:
    static PlatformLib::RCOReference<cVudavivCheckAchiProcess> Create(int32_t id);
    uint8_t GetResult() const { return m_Unlocked; }

protected:
    explicit cVudavivCheckAchiProcess(int32_t id);
    int32_t m_Id;
    uint8_t m_Unlocked = 0;
};

class cAppleCheckAchiProcess : public cVudavivCheckAchiProcess {
public:
    explicit cAppleCheckAchiProcess(int32_t id) : cVudavivCheckAchiProcess(id) {}
    bool OnWork(double dt) override;
};

// Looks a player up for their avatar. The service has no pictures here, so the texture it was
// handed stays as made; the owner only waits for the end. A failed lookup, or no player to
// look up, ends with error -2.
class cAppleAvatarTextureProcess : public PlatformLib::Process {
public:
    cAppleAvatarTextureProcess(const PlatformLib::OnlineID& player,
                               const Qo::SharedPointer<TextureObject>& texture);
    // Out of line, where the texture's type is complete.
    ~cAppleAvatarTextureProcess() override;
    bool OnWork(double dt) override;
    void OnPlayers(const PlayerServiceAnswer& answer);
    // The id asked for: "G:" and the short id text, as the online state keeps it (the number
    // where there is no text).
    static Qo::String ServiceID(const PlatformLib::OnlineID& player);

private:
    PlatformLib::OnlineID m_Player;
    int32_t m_Step = 0; // 0 to send, 1 waiting, 4 answered
    Qo::SharedPointer<TextureObject> m_Texture;
};
