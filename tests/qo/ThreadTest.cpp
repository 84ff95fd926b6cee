#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <sys/resource.h>

#include "Qo/Thread.h"

namespace {

void increment(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
}

TEST(Thread, RunsTheFunctionAndIsNotRunningAfterJoin) {
    std::atomic<int> counter{0};
    Qo::Thread thread;
    EXPECT_FALSE(thread.isRunning());
    ASSERT_EQ(thread.create(increment, &counter), 0);
    EXPECT_TRUE(thread.running);
    thread.join();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(counter.load(), 1);
}

TEST(Thread, CanBeStartedAgainAfterJoin) {
    std::atomic<int> counter{0};
    Qo::Thread thread;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(thread.create(increment, &counter), 0);
        thread.join();
        EXPECT_FALSE(thread.isRunning());
    }
    EXPECT_EQ(counter.load(), 3);
}

TEST(Thread, JoinOfAThreadThatNeverRanDoesNothing) {
    Qo::Thread thread;
    thread.join();
    EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, FailedCreateIsNotRunningAndJoinIsHarmless) {
    std::atomic<int> counter{0};
    Qo::Thread thread;
    // An impossible stack size makes pthread_create fail without touching system limits.
    ASSERT_EQ(pthread_attr_setstacksize(&thread.attributes, size_t(1) << 62), 0);
    EXPECT_NE(thread.create(increment, &counter), 0);
    EXPECT_FALSE(thread.running);
    EXPECT_FALSE(thread.isRunning());
    thread.join();
    EXPECT_EQ(counter.load(), 0);
}

TEST(Mutex, RelocksOnItsOwnThread) {
    Qo::Mutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    mutex.unlock();
}

struct Contended {
    Qo::Mutex mutex;
    long value = 0;
};

void addUnderLock(void* argument) {
    Contended* shared = static_cast<Contended*>(argument);
    for (int i = 0; i < 10000; ++i) {
        Qo::MutexLock outer(shared->mutex);
        Qo::MutexLock inner(shared->mutex);
        ++shared->value;
    }
}

TEST(Mutex, SerialisesThreads) {
    Contended shared;
    Qo::Thread a, b;
    ASSERT_EQ(a.create(addUnderLock, &shared), 0);
    ASSERT_EQ(b.create(addUnderLock, &shared), 0);
    a.join();
    b.join();
    EXPECT_EQ(shared.value, 20000);
}

} // namespace
