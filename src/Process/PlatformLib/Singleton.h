#pragma once

#include "PlatformLib/PLock.h"

namespace PlatformLib {

// A lazily created process-wide instance of T (T derives from Singleton<T>). The instance
// is never deleted by this machinery. Get is not synchronised: the first call must not race
// with another (use ThreadSafeSingleton for that).
template <class T> class Singleton {
public:
    virtual ~Singleton() { s_valid = false; }

    static T* Get() {
        if (!s_instance)
            s_instance = new T;
        return s_instance;
    }

    // The instance, or null; never makes one.
    static T* Peek() { return s_instance; }

    // Lets go of the instance without deleting it, for an instance whose own references
    // decide when it goes; the next Get makes a new one. For tests and tools.
    static void Forget() { s_instance = nullptr; }

    // False once an instance of T has been destroyed.
    static bool GetValid() { return s_valid; }

    // Deletes the instance; the next Get makes a new one. For tests and tools.
    static void ResetInstance() {
        T* instance = s_instance;
        s_instance = nullptr;
        delete instance;
        s_valid = true;
    }

private:
    static inline T* s_instance = nullptr;
    static inline bool s_valid = true;
};

// A singleton whose Get is serialised by a lock of its own.
template <class T> class ThreadSafeSingleton : public Singleton<T> {
public:
    static T* Get() {
        static PLock lock;
        lock.Lock(true);
        T* instance = Singleton<T>::Get();
        lock.Unlock();
        return instance;
    }
};

} // namespace PlatformLib
