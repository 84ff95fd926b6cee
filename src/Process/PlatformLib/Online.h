#pragma once

#include "PlatformLib/Event.h"
#include "PlatformLib/Reachability.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"

namespace PlatformLib {

// Watches the network type: polled at most once a second while working, at once the first
// time anybody asks. A change raises the event with the old and the new type.
class Online : public Service, public Singleton<Online> {
public:
    using NetworkTypeChangedEvent = Event<void(NetworkType, NetworkType)>;

    Online();
    ~Online() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;

    void UpdateNetworkType();
    NetworkType GetNetworkType();

    NetworkTypeChangedEvent& GetNetworkTypeChangedEvent() { return m_networkTypeChanged; }
    double GetPollTimer() const { return m_pollTimer; }

private:
    NetworkTypeChangedEvent m_networkTypeChanged;
    double m_pollTimer;
    NetworkType m_networkType;
};

} // namespace PlatformLib
