/*
 * Runs a probe from a worker thread and passes its results through the main queue, whose tasks
 * write the shared atomics. Each test pauses the thread first; a drained success lifts the pause,
 * while a failure leaves it on until becameActive. Results therefore take effect only once the
 * main queue is drained.
 */
#include "App/NetworkStatus.h"

#include <time.h>

#include "App/MainQueue.h"

#include "PlatformLib/Reachability.h"

void PlatformReachabilityProbe::test(NetworkStatus& status) {
    const PlatformLib::NetworkType type = PlatformLib::GetNetworkType();
    if (type == PlatformLib::NetworkType_Local || type == PlatformLib::NetworkType_Cellular) {
        // Posted before reachable, so the network type is already set when the connection flag
        // turns on.
        status.changed(NetworkStatus::flagReachable |
                       (type == PlatformLib::NetworkType_Cellular ? NetworkStatus::flagCellular : 0));
        status.reachable();
    } else {
        status.changed(0);
        status.unreachable();
    }
}

NetworkStatus::NetworkStatus(ReachabilityProbe& probe) : m_probe(probe) {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // sleep computes its deadline on this same clock, so setting the system time neither stretches
    // nor cuts a wait.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_wake, &attributes);
    pthread_condattr_destroy(&attributes);
}

NetworkStatus::~NetworkStatus() {
    // The thread must end first, since a running test could still post tasks that hold this
    // pointer; cancel then drops those left waiting.
    stop();
    mainQueue.cancel(this);
    pthread_cond_destroy(&m_wake);
}

void NetworkStatus::reset() {
    networkType.store(0);
    threadPaused.store(1);
    hasActiveInternetConnection.store(0);
}

bool NetworkStatus::start() {
    {
        Qo::MutexLock lock(m_mutex);
        m_stopping = false;
    }
    return m_thread.create(&NetworkStatus::body, this) == 0;
}

void NetworkStatus::stop() {
    {
        Qo::MutexLock lock(m_mutex);
        m_stopping = true;
        pthread_cond_broadcast(&m_wake);
    }
    m_thread.join();
}

void NetworkStatus::body(void* self) {
    NetworkStatus& s = *static_cast<NetworkStatus*>(self);
    do {
        if (s.threadPaused.load() == 0)
            s.testInternetConnection();
    } while (s.sleep(s.period));
}

bool NetworkStatus::sleep(double seconds) {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    // The sum can pass one second: 700000000 plus 2.0 s is 2700000000, which carries 2 seconds and
    // leaves 700000000.
    const long long nanoseconds = until.tv_nsec + (long long)(seconds * 1e9);
    until.tv_sec += time_t(nanoseconds / 1000000000);
    until.tv_nsec = long(nanoseconds % 1000000000);
    Qo::MutexLock lock(m_mutex);
    // A spurious wake-up returns 0 and waits again for the same absolute deadline; a time-out ends
    // the loop.
    while (!m_stopping) {
        if (pthread_cond_timedwait(&m_wake, m_mutex.native(), &until) != 0)
            break;
    }
    return !m_stopping;
}

void NetworkStatus::testInternetConnection() {
    // Pausing after the test could overwrite a success the main thread had already drained.
    threadPaused.store(1);
    m_probe.test(*this);
}

void NetworkStatus::reachable() {
    mainQueue.post(&NetworkStatus::onReachable, this, 0);
}

void NetworkStatus::unreachable() {
    mainQueue.post(&NetworkStatus::onUnreachable, this, 0);
}

void NetworkStatus::changed(int flags) {
    mainQueue.post(&NetworkStatus::onChanged, this, flags);
}

void NetworkStatus::onReachable(void* self, int) {
    NetworkStatus& s = *static_cast<NetworkStatus*>(self);
    s.hasActiveInternetConnection.store(1);
    s.threadPaused.store(0);
}

void NetworkStatus::onUnreachable(void* self, int) {
    NetworkStatus& s = *static_cast<NetworkStatus*>(self);
    s.hasActiveInternetConnection.store(0);
    s.threadPaused.store(1);
}

void NetworkStatus::onChanged(void* self, int flags) {
    NetworkStatus& s = *static_cast<NetworkStatus*>(self);
    // Cellular counts only with the reachable flag: 0x40002 gives 255, 0x2 gives 2 and 0x40000
    // alone gives 0.
    s.networkType.store(!(flags & flagReachable) ? 0 : (flags & flagCellular) ? 255 : 2);
}
