#pragma once

#include <pthread.h>

#include "Qo/String.h"
#include "Qo/Time.h"

namespace Qo {

// A recursive mutex: the owning thread may lock it again.
class Mutex {
public:
    // Statically initialised, so that a global mutex is ready before any constructor runs.
    // A lasting mutex is never destroyed: other static objects may still lock it while the
    // program's destructors run.
    explicit constexpr Mutex(bool lasting = false)
        : m_mutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP), m_lasting(lasting) {}
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    pthread_mutex_t* native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
    bool m_lasting;
};

// Holds a mutex for the lifetime of a scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

// An auto-reset event: wait blocks until the event is set and then clears it; a set while
// nobody waits is kept for the next wait.
class SimpleSyncEvent {
public:
    SimpleSyncEvent() {
        pthread_mutex_init(&m_mutex, nullptr);
        pthread_cond_init(&m_condition, nullptr);
    }
    ~SimpleSyncEvent() {
        pthread_cond_destroy(&m_condition);
        pthread_mutex_destroy(&m_mutex);
    }
    SimpleSyncEvent(const SimpleSyncEvent&) = delete;
    SimpleSyncEvent& operator=(const SimpleSyncEvent&) = delete;

    void set() {
        pthread_mutex_lock(&m_mutex);
        m_signalled = true;
        pthread_cond_signal(&m_condition);
        pthread_mutex_unlock(&m_mutex);
    }
    void wait() {
        pthread_mutex_lock(&m_mutex);
        while (!m_signalled)
            pthread_cond_wait(&m_condition, &m_mutex);
        m_signalled = false;
        pthread_mutex_unlock(&m_mutex);
    }

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_signalled = false;
};

// A joinable POSIX thread that runs function(argument). The owner joins it before it lets
// the object go; the destructor does not join.
class Thread {
public:
    const char* name;
    pthread_t handle;
    pthread_attr_t attributes;
    bool running;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Returns the result of pthread_create (0 on success); only a started thread counts
    // as running.
    int create(void (*function)(void*), void* argument);
    // Waits for the thread to end. Does nothing for a thread that is not running; a failing
    // join is fatal.
    void join();
    bool isRunning() const;
};

// A thread whose body is the virtual run(). The destructor joins a started thread; a
// derived class whose members run() uses should call join() in its own destructor, since
// those members are gone by the time this destructor runs.
class ThreadObject {
public:
    String name; // with a terminating NUL, so that the thread record can point at it
    Thread thread;
    Mutex mutex;
    bool finished; // written by the thread under the mutex

    ThreadObject();
    virtual ~ThreadObject();
    ThreadObject(const ThreadObject&) = delete;
    ThreadObject& operator=(const ThreadObject&) = delete;

    virtual void run() = 0;

    // Starts run() on a new thread; returns the result of pthread_create.
    int create(ConstString threadName);
    void join() { thread.join(); }
    bool isFinished();
};

} // namespace Qo
