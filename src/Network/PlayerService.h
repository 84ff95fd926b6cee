#pragma once

#include <cstdint>

#include "PlatformLib/ReferenceCountedObject.h"

#include "Qo/Array.h"
#include "Qo/Delegate.h"
#include "Qo/String.h"

// One score of a leaderboard as the player service delivers it.
struct PlayerServiceScore {
    Qo::String playerID; // the full id ("G:" and digits)
    int32_t rank = 0;
    int64_t value = 0;
};

// One player the service knows.
struct PlayerServicePlayer {
    Qo::String playerID;
    Qo::String alias; // UTF-8
};

// What a request gets back. ok false is a failure of the service; an empty list with ok true
// is a plain empty answer (an empty board, no friends).
struct PlayerServiceAnswer {
    bool ok = true;
    Qo::DynamicArray<PlayerServiceScore> scores;   // LoadScores
    Qo::DynamicArray<PlayerServicePlayer> players; // LoadPlayers
    Qo::DynamicArray<Qo::String> ids;              // LoadAchievements, LoadFriends
};

// The player-account, leaderboard and achievement service the game's online side talks to.
// Every answer comes on the main thread from the service's own Update, never inside the call
// that asked, so an owner is never re-entered while it is still asking. The service holds
// each asking owner (the holder) by a counted reference until it has answered, so an owner
// that its own owner dropped while waiting is still alive when its answer comes.
class PlayerService {
public:
    using Holder = PlatformLib::RCOReference<PlatformLib::ReferenceCountedObject>;
    using AnswerDelegate = Qo::Delegate<void(const PlayerServiceAnswer&)>;
    // Called with true when the sign-in attempt failed.
    using AuthenticateDelegate = Qo::Delegate<void(bool failed)>;

    struct LocalPlayer {
        bool authenticated = false;
        Qo::String playerID; // the full id ("G:" and digits); empty when not authenticated
        Qo::String alias;    // UTF-8
    };

    virtual ~PlayerService() {}

    virtual LocalPlayer GetLocalPlayer() const = 0;
    // Installed once; called (from Update) at the first sign-in and again on every change of
    // account, signed in or out.
    virtual void SetAuthenticateHandler(AuthenticateDelegate handler) = 0;

    virtual void ReportScore(const Qo::PureString& leaderboard, int64_t value, Holder holder,
                             AnswerDelegate answer) = 0;
    // The first count entries (from rank 1) of everybody's or only the friends' scores.
    virtual void LoadScores(const Qo::PureString& leaderboard, bool friendsOnly, int count, Holder holder,
                            AnswerDelegate answer) = 0;
    // The known players among the ids, in the order asked; unknown ones are left out.
    virtual void LoadPlayers(const Qo::DynamicArray<Qo::String>& playerIDs, Holder holder,
                             AnswerDelegate answer) = 0;
    virtual void LoadAchievements(Holder holder, AnswerDelegate answer) = 0;
    // Reports the achievement as complete.
    virtual void ReportAchievement(const Qo::PureString& achievement, Holder holder,
                                   AnswerDelegate answer) = 0;
    virtual void LoadFriends(Holder holder, AnswerDelegate answer) = 0;

    // Delivers what is due; the main loop calls it once a tick.
    virtual void Update() = 0;
};
