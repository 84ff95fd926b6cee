#pragma once

#include "PlatformLib/PLock.h"
#include "Qo/Array.h"

namespace ZIvozo {

// A process-wide holder of memory that can be shut down. Construction registers the object
// with the ShutdownHandler; destruction removes it.
class Shutdownable {
public:
    Shutdownable();
    virtual ~Shutdownable();
    virtual void Shutdown() = 0;

    Shutdownable(const Shutdownable&);
    Shutdownable& operator=(const Shutdownable&) { return *this; }
};

// The list of live Shutdownable objects, in construction order. Nothing walks it at exit;
// at exit its storage is freed and nobody is called. Holders are created on several threads
// (pools of buffers, table engines on the loader thread), so the list has a lock.
class ShutdownHandler {
public:
    static ShutdownHandler& Get() {
        static ShutdownHandler handler;
        return handler;
    }

    void Register(Shutdownable* object) {
        m_lock.Lock(true);
        m_list.add(object);
        m_lock.Unlock();
    }

    // Removes the object and closes the gap, keeping the order.
    void UnRegister(Shutdownable* object) {
        m_lock.Lock(true);
        int index = m_list.lazyLinearSearch(object);
        if (index >= 0)
            m_list.removeAt(index);
        m_lock.Unlock();
    }

    int GetCount() const { return m_list.count; }
    Shutdownable* GetAt(int index) const { return m_list[index]; }

    ShutdownHandler(const ShutdownHandler&) = delete;
    ShutdownHandler& operator=(const ShutdownHandler&) = delete;

private:
    ShutdownHandler() {}
    ~ShutdownHandler() {}

    PlatformLib::PLock m_lock;
    Qo::DynamicArray<Shutdownable*> m_list;
};

inline Shutdownable::Shutdownable() {
    ShutdownHandler::Get().Register(this);
}

inline Shutdownable::Shutdownable(const Shutdownable&) {
    ShutdownHandler::Get().Register(this);
}

inline Shutdownable::~Shutdownable() {
    ShutdownHandler::Get().UnRegister(this);
}

} // namespace ZIvozo
