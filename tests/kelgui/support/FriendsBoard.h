#pragma once

// A friends' board a test fills in, standing where the online side's node view would.

#include "KEL_GUI/Components/FriendsLBNode.h"

#include <cstdint>
#include <vector>

namespace qotest {

class FriendsBoard : public cFriendsLBNode {
public:
    std::vector<sFriendLBEntry> entries;
    int own = -1;
    bool hasData = true;
    uint32_t stamp = 0;

    bool HasData() const override { return hasData; }
    int GetCount() const override { return int(entries.size()); }
    sFriendLBEntry GetEntry(int i) const override { return entries.at(size_t(i)); }
    int GetOwnIndex() const override { return own; }
    uint32_t GetTimeStamp() const override { return stamp; }
};

} // namespace qotest
