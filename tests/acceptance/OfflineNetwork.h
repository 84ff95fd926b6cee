#pragma once

// The program's runs in these tests see no network, whatever the machine has: the player
// service signs in wherever a network is up, and the screens show the online state, so a run
// must not depend on where the tests run.

#include "PlatformLib/Reachability.h"

namespace acceptance {

struct OfflineNetwork : PlatformLib::Reachability {
    OfflineNetwork() { PlatformLib::SetReachability(this); }
    ~OfflineNetwork() override { PlatformLib::SetReachability(nullptr); }
    OfflineNetwork(const OfflineNetwork&) = delete;
    OfflineNetwork& operator=(const OfflineNetwork&) = delete;
    PlatformLib::NetworkType GetNetworkType() override { return PlatformLib::NetworkType_NotReachable; }
};

} // namespace acceptance
