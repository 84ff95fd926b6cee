#pragma once

#include "PlatformLib/Process.h"
#include "Qo/Array.h"
#include "Qo/String.h"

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

// The registry of shut-down-able objects, in registration order. Nothing walks it at exit:
// the registered objects live until the program ends.
class ShutdownHandler {
public:
    // The one handler, created on first use from any thread.
    static ShutdownHandler& Get();

    void Register(Shutdownable* s);
    // Removes s, closing the gap; the order of the others is kept.
    void UnRegister(Shutdownable* s);

    int GetCount() const { return m_list.count; }
    Shutdownable* GetAt(int i) const { return m_list[i]; }

private:
    ShutdownHandler();
    ~ShutdownHandler();

    Qo::DynamicArray<Shutdownable*> m_list;
};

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
