#pragma once

#include <pthread.h>

namespace PlatformLib {

// A recursive mutex: the owning thread may lock it again (registries take their lock
// inside functions that already hold it).
class PLock {
public:
    PLock();
    ~PLock();
    PLock(const PLock&) = delete;
    PLock& operator=(const PLock&) = delete;

    // With block true waits and returns true; with block false only tries and returns
    // whether the mutex was acquired.
    bool Lock(bool block = true);
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

// The lock-free stand-in for containers used on one thread only.
class NoLock {
public:
    bool Lock(bool = true) { return true; }
    void Unlock() {}
};

// Holds a lock for the life of a scope.
template <class L> class ScopedLock {
public:
    explicit ScopedLock(L& lock) : m_lock(lock) { m_lock.Lock(true); }
    ~ScopedLock() { m_lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    L& m_lock;
};

} // namespace PlatformLib
