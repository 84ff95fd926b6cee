#include "PlatformLib/Service.h"

namespace PlatformLib {

Service::Service(const Qo::PureString& name, bool autoRegister) : Process(name, autoRegister) {
    m_self = this;
    SetRestartable(true);
}

Service::~Service() {}

bool Service::OnCancel(double dt) {
    return OnStop(dt);
}

void Service::Shutdown_AtExit() {
    // The release may free this service: it is the last thing done here.
    PPtr<Service> self(static_cast<PPtr<Service>&&>(m_self));
}

} // namespace PlatformLib
