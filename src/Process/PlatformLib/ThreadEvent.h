#pragma once

#include <pthread.h>

namespace PlatformLib {

// An auto-reset event between threads: a signal wakes one waiter, or the next wait when
// nobody waits yet; several signals before a wait count as one.
class ThreadEvent {
public:
    ThreadEvent();
    ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void Signal();
    void Wait();

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_signalled;
};

} // namespace PlatformLib
