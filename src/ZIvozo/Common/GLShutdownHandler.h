#pragma once

#include "PlatformLib/PLock.h"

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
    static ShutdownHandler& Get()
    {
        static ShutdownHandler handler;
        return handler;
    }

    void Register(Shutdownable* object)
    {
        m_lock.Lock(true);
        if (m_count == m_capacity) {
            int capacity = m_capacity ? m_capacity * 2 : 16;
            Shutdownable** items = new Shutdownable*[capacity];
            for (int i = 0; i < m_count; ++i)
                items[i] = m_items[i];
            delete[] m_items;
            m_items = items;
            m_capacity = capacity;
        }
        m_items[m_count++] = object;
        m_lock.Unlock();
    }

    // Removes the object and closes the gap, keeping the order.
    void UnRegister(Shutdownable* object)
    {
        m_lock.Lock(true);
        for (int i = 0; i < m_count; ++i) {
            if (m_items[i] == object) {
                for (int j = i + 1; j < m_count; ++j)
                    m_items[j - 1] = m_items[j];
                --m_count;
                break;
            }
        }
        m_lock.Unlock();
    }

    int GetCount() const { return m_count; }
    Shutdownable* GetAt(int index) const { return m_items[index]; }

    ShutdownHandler(const ShutdownHandler&) = delete;
    ShutdownHandler& operator=(const ShutdownHandler&) = delete;

private:
    ShutdownHandler() : m_items(nullptr), m_count(0), m_capacity(0) {}
    ~ShutdownHandler() { delete[] m_items; }

    PlatformLib::PLock m_lock;
    Shutdownable** m_items;
    int m_count;
    int m_capacity;
};

inline Shutdownable::Shutdownable()
{
    ShutdownHandler::Get().Register(this);
}

inline Shutdownable::Shutdownable(const Shutdownable&)
{
    ShutdownHandler::Get().Register(this);
}

inline Shutdownable::~Shutdownable()
{
    ShutdownHandler::Get().UnRegister(this);
}

} // namespace ZIvozo
