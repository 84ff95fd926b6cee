#pragma once

// What the table collection asks of subsystems not built yet, through one narrow seam: the
// catalogue's tournaments, the friends' view of a leaderboard, the achievements and the online
// configuration's "InstantEnterOnTouch". Offline defaults: no tournament, no friends data, no
// achievement unlocked, and a tap opens a table at once.

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"

#include <cstdint>

// The friends' view of one leaderboard: entries sorted best first once loaded.
class cFriendsLBNode : public Qo::SharedObject {
public:
    struct sEntry {
        int64_t score = 0;
        int32_t rank = 0;
    };

    bool m_HasData = false;
    Qo::DynamicArray<sEntry> m_Entries;
    // The player's own entry, -1 none.
    int32_t m_OwnIndex = -1;
    // Raised whenever the data changes.
    uint32_t m_TimeStamp = 0;
};

class cCollectionServices {
public:
    virtual ~cCollectionServices() {}
    virtual bool HasTournament(int contextId) {
        (void)contextId;
        return false;
    }
    // The node of a leaderboard's friends view (refreshed when older than maxAge seconds), or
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
