/*
 * Keeps one locked list of live Shutdownable objects, which enter it in their base constructor and
 * leave it in their base destructor. The handler is a function-local static, so a flag outside it
 * tells late destructors whether it still exists.
 */
#include "PlatformLib/ShutdownHandler.h"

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
    ScopedLock<PLock> guard(m_lock);
    m_list.add(s);
}

void ShutdownHandler::UnRegister(Shutdownable* s) {
    ScopedLock<PLock> guard(m_lock);
    // An object that is not listed is ignored.
    int index = m_list.lazyLinearSearch(s);
    if (index >= 0)
        m_list.removeAt(index);
}

int ShutdownHandler::GetCount() {
    ScopedLock<PLock> guard(m_lock);
    return m_list.count;
}

Shutdownable* ShutdownHandler::GetAt(int i) {
    ScopedLock<PLock> guard(m_lock);
    return m_list[i];
}

Shutdownable::Shutdownable() {
    // Only the address is stored: the derived part is not built yet, so Shutdown_AtExit must not
    // be called from here.
    ShutdownHandler::Get().Register(this);
}

Shutdownable::~Shutdownable() {
    if (s_handlerAlive)
        ShutdownHandler::Get().UnRegister(this);
}

} // namespace PlatformLib
