#pragma once

#include <stdint.h>

namespace PlatformLib {

// How the game's host can be reached, as the platform reports it.
enum NetworkType : int32_t {
    NetworkType_Unknown = -1, // not asked yet
    NetworkType_NotReachable = 0,
    NetworkType_Local = 2,      // through a local network
    NetworkType_Cellular = 255, // through the cellular network
};

// A source of the current network type.
class Reachability {
public:
    virtual ~Reachability() {}
    // 0, 2 or 255.
    virtual NetworkType GetNetworkType() = 0;
};

// Linux: reachable through a local network when an interface other than loopback is up and
// running with an IPv4 or a routable IPv6 address; never cellular.
class LinuxReachability : public Reachability {
public:
    NetworkType GetNetworkType() override;
};

// The platform's current network type, from the installed source.
NetworkType GetNetworkType();

// Installs the source GetNetworkType asks (null restores the Linux one); returns the one it
// replaces. The caller keeps ownership.
Reachability* SetReachability(Reachability* source);

} // namespace PlatformLib
