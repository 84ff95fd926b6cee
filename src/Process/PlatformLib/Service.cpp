#include "PlatformLib/Service.h"

namespace PlatformLib {

namespace {
// Cleared when the handler is destroyed at exit, so that objects destroyed later do not
// touch it.
bool s_handlerAlive = false;
} // namespace

ShutdownHandler::ShutdownHandler() {
    s_handlerAlive = true;
}

ShutdownHandler::~ShutdownHandler() {
    s_handlerAlive = false;
}

ShutdownHandler& ShutdownHandler::Get() {
    static ShutdownHandler handler;
    return handler;
}

void ShutdownHandler::Register(Shutdownable* s) {
    m_list.add(s);
}

void ShutdownHandler::UnRegister(Shutdownable* s) {
    for (int i = 0; i < m_list.count; ++i) {
        if (m_list[i] == s) {
            m_list.removeAt(i);
            return;
        }
    }
}

Shutdownable::Shutdownable() {
    ShutdownHandler::Get().Register(this);
}

Shutdownable::~Shutdownable() {
    if (s_handlerAlive)
        ShutdownHandler::Get().UnRegister(this);
}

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
