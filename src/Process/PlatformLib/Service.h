#pragma once

#include "PlatformLib/Process.h"
#include "PlatformLib/ShutdownHandler.h"
#include "Qo/Array.h"
#include "Qo/String.h"

namespace PlatformLib {

// A long-lived process that keeps itself alive through a reference to itself, restarts
// after a stop or cancel, and only a Shutdown ends for good.
class Service : public Process, public Shutdownable {
public:
    Service(const Qo::PureString& name, bool autoRegister);
    ~Service() override;

    // Cancelling a service is stopping it.
    bool OnCancel(double dt) override;
    void OnFinished() override {}
    // Drops the self-reference: the service goes when nothing else holds it.
    void Shutdown_AtExit() override;

    bool HoldsItself() const { return m_self.Get() != nullptr; }

private:
    PPtr<Service> m_self;
};

} // namespace PlatformLib
