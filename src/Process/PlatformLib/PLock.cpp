/*
 * Wraps a recursive pthread mutex, so each successful Lock needs its own Unlock before another
 * thread can get in.
 */
#include "PlatformLib/PLock.h"

#include "Qo/Fatal.h"

namespace PlatformLib {

PLock::PLock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&m_mutex, &attributes) != 0)
        Qo::fatal("PLock: cannot create mutex");
    // The attributes are only read while the mutex is initialised, so they can go now.
    pthread_mutexattr_destroy(&attributes);
}

PLock::~PLock() {
    pthread_mutex_destroy(&m_mutex);
}

bool PLock::Lock(bool block) {
    if (block)
        return pthread_mutex_lock(&m_mutex) == 0;
    return pthread_mutex_trylock(&m_mutex) == 0;
}

void PLock::Unlock() {
    pthread_mutex_unlock(&m_mutex);
}

} // namespace PlatformLib
