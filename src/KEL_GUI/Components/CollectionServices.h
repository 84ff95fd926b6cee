#pragma once

// What the table collection asks of subsystems not built yet, through one narrow seam: the
// catalogue's tournaments, the friends' view of a leaderboard, the achievements and the online
// configuration's "InstantEnterOnTouch". Offline defaults: no tournament, no friends data, no
// achievement unlocked, and a tap opens a table at once.

#include "KEL_GUI/Components/FriendsLBNode.h"

#include "Qo/SharedPointer.h"

#include <cstdint>

class cCollectionServices {
public:
    virtual ~cCollectionServices() {}
    virtual bool HasTournament(int contextId) {
        (void)contextId;
        return false;
    }
    // A view of a leaderboard's friends' node (refreshed when older than maxAge seconds), or
    // null.
    virtual Qo::SharedPointer<cFriendsLBNode> GetLBData(int leaderboardId, int maxAge) {
        (void)leaderboardId, (void)maxAge;
        return Qo::SharedPointer<cFriendsLBNode>();
    }
    // Raised whenever achievements change.
    virtual int GetAchievementCounter() { return 0; }
    virtual bool IsAchivementUnlocked(int achievementId) {
        (void)achievementId;
        return false;
    }
    virtual bool IsInstantEnterOnTouch() { return true; }
};

// The installed services; the offline defaults while none (or null) is installed.
cCollectionServices& GetCollectionServices();
void SetCollectionServices(cCollectionServices* services);
