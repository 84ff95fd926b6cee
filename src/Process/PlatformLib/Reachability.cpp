/*
 * Answers network-type queries through one replaceable source pointer, using a static Linux source
 * while it is null. The Linux source walks the interface list and settles on the first usable
 * address. The pointer is plain and unlocked, so replacing it while another thread asks needs
 * outside synchronisation, and an installed source must outlive its use.
 */
#include "PlatformLib/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace PlatformLib {

namespace {

bool IsUsableAddress(const sockaddr* address) {
    // getifaddrs may list an interface with no address at all.
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
        return true;
    if (address->sa_family == AF_INET6) {
        // Link-local addresses exist on every interface that is up; they reach no host.
        const sockaddr_in6* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
    }
    return false;
}

LinuxReachability s_linuxReachability;
Reachability* s_source = nullptr;

} // namespace

NetworkType LinuxReachability::GetNetworkType() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return NetworkType_NotReachable;
    NetworkType type = NetworkType_NotReachable;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        unsigned flags = entry->ifa_flags;
        if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || !(flags & IFF_RUNNING))
            continue;
        if (IsUsableAddress(entry->ifa_addr)) {
            type = NetworkType_Local;
            // Leaves by break, not return, so the list is still freed.
            break;
        }
    }
    freeifaddrs(list);
    return type;
}

NetworkType GetNetworkType() {
    Reachability* source = s_source ? s_source : &s_linuxReachability;
    return source->GetNetworkType();
}

Reachability* SetReachability(Reachability* source) {
    Reachability* old = s_source ? s_source : &s_linuxReachability;
    s_source = source;
    return old;
}

} // namespace PlatformLib
