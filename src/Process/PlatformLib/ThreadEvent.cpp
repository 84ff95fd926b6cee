/*
 * Builds an auto-reset event from a flag guarded by a mutex and a condition variable.
 */
#include "PlatformLib/ThreadEvent.h"

#include "Qo/Fatal.h"

namespace PlatformLib {

ThreadEvent::ThreadEvent() : m_signalled(false) {
    if (pthread_mutex_init(&m_mutex, nullptr) != 0 || pthread_cond_init(&m_condition, nullptr) != 0)
        Qo::fatal("ThreadEvent: cannot create mutex or condition");
}

ThreadEvent::~ThreadEvent() {
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void ThreadEvent::Signal() {
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    pthread_cond_signal(&m_condition);
    pthread_mutex_unlock(&m_mutex);
}

void ThreadEvent::Wait() {
    pthread_mutex_lock(&m_mutex);
    // A condition wait can wake without a signal, and another waiter may have taken the flag
    // first, so it is tested again.
    while (!m_signalled)
        pthread_cond_wait(&m_condition, &m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

} // namespace PlatformLib
