/*
 * Exercises the Qo threading wrappers: a thread started with a plain function and argument, a
 * mutex with its scoped lock, and an object whose run method is the thread's body. The started
 * threads get pointers to state on the test's own stack, so the join must come before that state
 * is checked or leaves scope. The join may be explicit, or come from the destructor of the thread
 * object.
 */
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
    // Reads the field, not isRunning(): increment may already have returned, yet the flag has to
    // stay set until join.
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
    // The owner may lock again, but the lock is then held twice and needs the two unlocks below.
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
        // The inner guard would deadlock if the mutex were not recursive. Since value is a plain
        // long, only the lock keeps increments from being lost: 2 threads * 10000 = 20000.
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

namespace {

class Worker : public Qo::ThreadObject {
public:
    std::atomic<bool> started{false};
    std::atomic<bool>* done;
    explicit Worker(std::atomic<bool>* d) : done(d) {}
    void run() override {
        // Only locals after this point: the owner may already be destroying this object.
        std::atomic<bool>* d = done;
        // Set after done has been copied, so an owner that waits for started cannot destroy the
        // object before that read.
        started = true;
        Qo::sleep(Qo::BigTime(16777216 / 100)); // 10 ms: the destructor must wait for it
        d->store(true);
    }
};

TEST(ThreadObject, RunsItsBodyAndTheDestructorJoins) {
    std::atomic<bool> done{false};
    {
        Worker worker(&done);
        EXPECT_FALSE(worker.isFinished());
        ASSERT_EQ(worker.create("worker"), 0);
        EXPECT_STREQ(worker.thread.name, "worker");
        // Without this wait the destructor could start before run has read its member.
        while (!worker.started)
            Qo::sleep(Qo::BigTime(1000));
    }
    EXPECT_TRUE(done.load());
}

TEST(ThreadObject, FinishedFlagIsSetAfterRun) {
    std::atomic<bool> done{false};
    Worker worker(&done);
    ASSERT_EQ(worker.create(Qo::ConstString("w", 1)), 0);
    worker.join();
    EXPECT_TRUE(worker.isFinished());
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(worker.thread.isRunning());
}

TEST(ThreadObject, DestroyingAnUnstartedObjectDoesNotJoin) {
    std::atomic<bool> done{false};
    Worker worker(&done);
    EXPECT_FALSE(worker.thread.running);
}

} // namespace
