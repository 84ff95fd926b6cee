#pragma once

#include "PlatformLib/PLock.h"
#include "Qo/Array.h"

namespace PlatformLib {

// An object that could be shut down at program exit. It is listed with the shut-down
// handler for its whole life.
class Shutdownable {
public:
    Shutdownable();
    virtual ~Shutdownable();
    Shutdownable(const Shutdownable&) = delete;
    Shutdownable& operator=(const Shutdownable&) = delete;

    virtual void Shutdown_AtExit() = 0;
};

// The one registry of shut-down-able objects of every layer, in registration order.
// Nothing walks it at exit: the registered objects live until the program ends. Holders
// are created and destroyed on several threads (pools, table engines on the loader
// thread), so the list is locked.
class ShutdownHandler {
public:
    // The one handler, created on first use from any thread.
    static ShutdownHandler& Get();

    void Register(Shutdownable* s);
    // Removes s, closing the gap; the order of the others is kept.
    void UnRegister(Shutdownable* s);

    int GetCount();
    Shutdownable* GetAt(int i);

    ShutdownHandler(const ShutdownHandler&) = delete;
    ShutdownHandler& operator=(const ShutdownHandler&) = delete;

private:
    ShutdownHandler();
    ~ShutdownHandler();

    PLock m_lock;
    Qo::DynamicArray<Shutdownable*> m_list;
};

} // namespace PlatformLib
