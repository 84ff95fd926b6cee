/*
 * Caches the network type and raises the event only when a fresh reading differs from the cached
 * one.
 */
#include "PlatformLib/Online.h"

namespace PlatformLib {

Online::Online() : Service("Online", true), m_pollTimer(1.0), m_networkType(NetworkType_Unknown) {}

Online::~Online() {}

bool Online::OnStart(double) {
    m_pollTimer = 0;
    return true;
}

bool Online::OnWork(double dt) {
    m_pollTimer += dt;
    if (m_pollTimer > 1.0)
        UpdateNetworkType();
    return false;
}

void Online::UpdateNetworkType() {
    NetworkType old = m_networkType;
    m_networkType = PlatformLib::GetNetworkType();
    if (m_networkType != old)
        m_networkTypeChanged.Trigger(old, m_networkType);
    // Restarts the count for a refresh made through GetNetworkType too, so the next poll comes
    // over a second later.
    m_pollTimer = 0;
}

NetworkType Online::GetNetworkType() {
    if (m_networkType == NetworkType_Unknown)
        UpdateNetworkType();
    return m_networkType;
}

} // namespace PlatformLib
