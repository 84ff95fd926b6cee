/*
 * Runs the periodic connection test against a scripted probe, with the thread's sleep replaced by
 * one that the test releases a period at a time, so no case waits for real time to pass. Whichever
 * thread runs the probe, its reports only reach the status fields when the test drains the main
 * queue, so expectations are placed deliberately before or after a drain. The last cases use the
 * plain class to cover deletion with results still queued and the waking of the real sleep.
 */
#include "App/NetworkStatus.h"
#include "App/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Reports what the test scripts, counting the tests and the threads they ran on.
struct ScriptedProbe : ReachabilityProbe {
    std::atomic<bool> reachable{true};
    std::atomic<int> flags{NetworkStatus::flagReachable};
    std::atomic<int> tests{0};
    std::atomic<int> testsOnOtherThreads{0};
    // Taken when the probe is constructed, so the probe has to be made on the thread that the test
    // regards as the main one.
    std::thread::id mainThread = std::this_thread::get_id();
    void test(NetworkStatus& status) override {
        if (std::this_thread::get_id() != mainThread)
            ++testsOnOtherThreads;
        status.changed(flags.load());
        if (reachable.load())
            status.reachable();
        else
            status.unreachable();
        ++tests; // after the reports: a test counted has posted them
    }
};

// The thread's sleeps are held until the test lets one period pass.
class SteppedStatus : public NetworkStatus {
public:
    using NetworkStatus::NetworkStatus;
    // Stops here and not only in the base destructor: by then the mutex, the condition variable
    // and the sleep override of this class would be gone while the thread might still be using
    // them.
    ~SteppedStatus() override { stop(); }

    std::vector<double> sleeps; // under m_mutex

    // Lets one period pass and waits until the thread sleeps again.
    void passPeriod() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Read under the same lock as the release, so the sleep that follows this period cannot
        // slip in before the count is taken.
        const size_t before = sleeps.size();
        ++m_released;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return sleeps.size() > before; });
    }
    // Call this before the first passPeriod. Otherwise passPeriod could start from 0 sleeps and
    // take the thread's very first sleep for the end of a period, returning before anything was
    // tested.
    void waitUntilSleeping() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !sleeps.empty(); });
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        NetworkStatus::stop();
    }

protected:
    bool sleep(double seconds) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        sleeps.push_back(seconds);
        // Sleep number n returns once n periods have been released, so the third sleep waits for
        // m_released to reach 3. A release that comes before its sleep is therefore not lost.
        const int mine = int(sleeps.size());
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_stopping || m_released >= mine; });
        return !m_stopping;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_released = 0;
    bool m_stopping = false;
};

TEST(NetworkStatus, AReachableNetworkIsTestedAgainEveryPeriodWithResultsOnTheMainThread) {
    ScriptedProbe probe;
    SteppedStatus status(probe);
    status.reset();
    ASSERT_TRUE(status.start());
    status.waitUntilSleeping();
    status.testInternetConnection();
    EXPECT_EQ(status.hasActiveInternetConnection.load(), 0); // not before the main queue runs
    mainQueue.drain();
    EXPECT_EQ(status.hasActiveInternetConnection.load(), 1);
    EXPECT_EQ(status.networkType.load(), 2);
    for (int period = 1; period <= 3; ++period) {
        status.passPeriod();
        EXPECT_EQ(probe.tests.load(), 1 + period);
        EXPECT_EQ(status.threadPaused.load(), 1); // until the main queue hands the result over
        mainQueue.drain();
        EXPECT_EQ(status.threadPaused.load(), 0);
    }
    EXPECT_EQ(probe.testsOnOtherThreads.load(), 3);
    status.stop();
    // Four sleeps for three periods: the one entered before the first release, then one after each
    // period.
    EXPECT_EQ(status.sleeps, (std::vector<double>{2.0, 2.0, 2.0, 2.0}));
}

TEST(NetworkStatus, AfterAFailedTestNothingIsTestedUntilTheApplicationBecomesActive) {
    ScriptedProbe probe;
    probe.reachable = false;
    probe.flags = 0;
    SteppedStatus status(probe);
    status.reset();
    ASSERT_TRUE(status.start());
    status.waitUntilSleeping();
    status.testInternetConnection();
    mainQueue.drain();
    EXPECT_EQ(status.hasActiveInternetConnection.load(), 0);
    EXPECT_EQ(status.networkType.load(), 0);
    for (int period = 0; period < 3; ++period)
        status.passPeriod();
    EXPECT_EQ(probe.tests.load(), 1);
    status.becameActive();
    status.passPeriod();
    EXPECT_EQ(probe.tests.load(), 2);
}

TEST(NetworkStatus, ReportedFlagsGiveTheNetworkType) {
    ScriptedProbe probe;
    NetworkStatus status(probe);
    struct Case {
        int flags, type;
    };
    // The reachable flag has to be set for any type but 0; the cellular flag only changes the type
    // of a reachable network from 2 to 255.
    const Case cases[] = {{0, 0},
                          {NetworkStatus::flagReachable, 2},
                          {NetworkStatus::flagReachable | NetworkStatus::flagCellular, 255},
                          {NetworkStatus::flagCellular, 0}};
    for (const Case& c : cases) {
        status.changed(c.flags);
        mainQueue.drain();
        EXPECT_EQ(status.networkType.load(), c.type) << c.flags;
    }
}

TEST(NetworkStatus, ResultsStillQueuedWhenItGoesAreDropped) {
    ScriptedProbe probe;
    auto* status = new NetworkStatus(probe);
    status->testInternetConnection();
    delete status;
    mainQueue.drain(); // nothing runs on the deleted object
    SUCCEED();
}

TEST(NetworkStatus, StopWakesTheRealSleepAtOnce) {
    ScriptedProbe probe;
    NetworkStatus status(probe);
    status.period = 3600;
    ASSERT_TRUE(status.start());
    status.stop(); // would hang for an hour if the sleep did not wake
    SUCCEED();
}

} // namespace
