#pragma once

// The program's runs in these tests see the network a test gives, whatever the machine has:
// the player service signs in wherever a network is up, and the screens show the online state,
// so a run must not depend on where the tests run.

#include "PlatformLib/Reachability.h"

namespace acceptance {

struct FixedNetwork : PlatformLib::Reachability {
    explicit FixedNetwork(PlatformLib::NetworkType type) : m_type(type) {
        PlatformLib::SetReachability(this);
    }
    ~FixedNetwork() override { PlatformLib::SetReachability(nullptr); }
    FixedNetwork(const FixedNetwork&) = delete;
    FixedNetwork& operator=(const FixedNetwork&) = delete;
    PlatformLib::NetworkType GetNetworkType() override { return m_type; }

private:
    PlatformLib::NetworkType m_type;
};

// No network at all.
struct OfflineNetwork : FixedNetwork {
    OfflineNetwork() : FixedNetwork(PlatformLib::NetworkType_NotReachable) {}
};

} // namespace acceptance
