#pragma once

// The network-status thread: while the last test found the network it tests again every
// period; after a failed test it waits until the application becomes active again. Test
// results reach the main thread through the main queue. No host is contacted on Linux: the
// test asks the platform library's reachability source.

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "Qo/Thread.h"

class NetworkStatus;

// Runs one reachability test and reports through the status's three callbacks (from any
// thread).
class ReachabilityProbe {
public:
    virtual ~ReachabilityProbe() {}
    virtual void test(NetworkStatus& status) = 0;
};

// The Linux probe: the platform library's network type as flags.
class PlatformReachabilityProbe : public ReachabilityProbe {
public:
    void test(NetworkStatus& status) override;
};

class NetworkStatus {
public:
    // Flags of a changed report.
    static constexpr int flagReachable = 0x2;
    static constexpr int flagCellular = 0x40000;

    // Written on the main thread, read by the network thread.
    std::atomic<int32_t> networkType{0}; // 0 none, 2 local network, 255 cellular
    std::atomic<uint8_t> threadPaused{1};
    std::atomic<uint8_t> hasActiveInternetConnection{0};
    double period = 2.0;

    explicit NetworkStatus(ReachabilityProbe& probe);
    virtual ~NetworkStatus();
    NetworkStatus(const NetworkStatus&) = delete;
    NetworkStatus& operator=(const NetworkStatus&) = delete;

    // The launch state: no network, paused, no connection.
    void reset();
    // Starts the thread; false when it could not be started.
    bool start();
    // Wakes the thread and waits for it to end.
    void stop();
    // Pauses the thread and runs a test on the calling thread.
    void testInternetConnection();
    // The application became active: tests resume.
    void becameActive() { threadPaused.store(0); }

    // The probe's reports; each hands its work to the main queue.
    void reachable();
    void unreachable();
    void changed(int flags);

protected:
    // Waits the period unless stop is asked first; false once stopping.
    virtual bool sleep(double seconds);

private:
    static void body(void* self);
    static void onReachable(void* self, int);
    static void onUnreachable(void* self, int);
    static void onChanged(void* self, int flags);

    ReachabilityProbe& m_probe;
    Qo::Thread m_thread;
    Qo::Mutex m_mutex;
    pthread_cond_t m_wake;   // on the monotonic clock
    bool m_stopping = false; // under m_mutex
};
