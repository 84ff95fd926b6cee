#pragma once

// One leaderboard's friends' scores as the game GUI reads them. The entries live in the online
// side's shared node (one per leaderboard, fetched and merged there); what the screens get is a
// read-only view of that node, and holding the view holds the node, which keeps it refreshed.

#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

// One entry of a friends' leaderboard, as the screens show it.
struct sFriendLBEntry {
    Qo::EmbeddedString<64> m_OnlineName;
    int64_t m_OnlineId = -1;
    int64_t m_Score = 0;
    int32_t m_Rank = 0;
    Qo::EmbeddedUcs2<32> m_DisplayName;
};

class cFriendsLBNode : public Qo::SharedObject {
public:
    virtual ~cFriendsLBNode() {}
    // False until the first fetch has landed.
    virtual bool HasData() const = 0;
    // The entries, best first.
    virtual int GetCount() const = 0;
    virtual sFriendLBEntry GetEntry(int i) const = 0;
    // The player's own entry, -1 none.
    virtual int GetOwnIndex() const = 0;
    // Moves whenever the data changes.
    virtual uint32_t GetTimeStamp() const = 0;
};
