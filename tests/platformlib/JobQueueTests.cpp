/*
 * Drives jobs through worker queues and a job manager, and checks which callbacks fire, in what
 * order and on which thread. The fixture points Job's static queue handler at ToTestTarget, which
 * hands a started AsyncJob to g_queue or to g_manager. The worker thread records OnRun in the
 * shared Journal and then waits at its gate, while finishing is left to the thread that calls
 * UpdateAfter. Tests therefore wait on the journal for worker progress and keep updating to see a
 * job finished.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLib/JobManager.h"
#include "PlatformLib/JobQueue.h"
#include "ProcessFixture.h"

using namespace proctest;
using PlatformLib::Job;
using PlatformLib::JobManager;
using PlatformLib::JobQueue;
using S = PlatformLib::eProcessState;

namespace {

// What the jobs of a test did, from whichever thread.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    // Add pushes to this and to events under one lock, and ThreadOf relies on the matching
    // indexes.
    std::vector<std::thread::id> threads;
    // Starts open, so only a test that closes it first holds its jobs inside OnRun.
    bool gateOpen = true;

    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    // Returns a copy, so the caller compares it without holding the lock while workers may still
    // add.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // Gives the thread of the first matching event. For an absent event it returns the default id,
    // which belongs to no running thread, so an inequality check against it means something only
    // if the event is known to be there.
    std::thread::id ThreadOf(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == event)
                return threads[i];
        return std::thread::id();
    }
    bool Has(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // The predicate is tested before sleeping, so an event recorded earlier returns at once. The
    // time limit turns a stuck worker into a failed assertion instead of a hang.
    bool WaitFor(const std::string& event) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    }
    void SetGate(bool open) {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = open;
        changed.notify_all();
    }
    // Has no time limit: a worker stays here until SetGate(true), so a test that closes the gate
    // must open it again for the job to end.
    void PassGate() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return gateOpen; });
    }
};

// A job that goes to a worker queue: its synchronous mark is cleared. Its run waits at the
// journal's gate.
class AsyncJob : public Job {
public:
    // The completion delegate is bound to the job itself, so its call lands in the same journal as
    // the virtual callbacks and their order can be compared.
    AsyncJob(const char* name, const char* queue, Journal& journal)
        : Job(name, queue, CompletionDelegate::create<AsyncJob, &AsyncJob::Done>(*this)), label(name),
          journal(journal) {
        ClearSynchronous();
    }
    // Records before waiting, so once WaitFor has seen this event the worker is known to be inside
    // the run, even with the gate closed.
    void OnRun() override {
        journal.Add(label + ".OnRun");
        journal.PassGate();
    }
    void OnCancel() override { journal.Add(label + ".OnCancel"); }
    void OnFinished() override { journal.Add(label + ".OnFinished"); }
    void OnCanceled() override { journal.Add(label + ".OnCanceled"); }
    void Done(Job*) { journal.Add(label + ".delegate"); }

    std::string label;
    Journal& journal;
};

// Where the test's jobs go when started.
JobManager* g_manager = nullptr;
// Takes precedence over g_manager when set. It is a plain pointer, so a test must null it before
// its queue goes out of scope.
JobQueue* g_queue = nullptr;
// Wraps the raw job in a counted reference for either target. The queue name matters only on the
// manager's route.
void ToTestTarget(const Qo::PureString& queueName, Job* job) {
    if (g_queue)
        g_queue->AddJob(RCOReference<Job>(job));
    else
        g_manager->AddJob(queueName, RCOReference<Job>(job));
}

class JobQueueTest : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        Job::SetQueueHandler(&ToTestTarget);
    }
    // The handler is static on Job and would outlast this test, so it is put back here. The
    // references in managers keep each manager alive past the base TearDown, so that it can still
    // be shut down before being released.
    void TearDown() override {
        ProcessTest::TearDown();
        Job::SetQueueHandler(&JobManager::QueueJob);
        g_manager = nullptr;
        g_queue = nullptr;
        for (auto& m : managers)
            m->Shutdown_AtExit();
        managers.clear();
    }

    // The newest manager becomes the target for started jobs. g_manager doesn't own it; the entry
    // in managers does, until TearDown.
    RCOReference<JobManager> MakeManager() {
        RCOReference<JobManager> m(new JobManager);
        managers.push_back(m);
        g_manager = m.Get();
        return m;
    }

    RCOReference<AsyncJob> MakeJob(const char* name, const char* queue = "Q") {
        return RCOReference<AsyncJob>(new AsyncJob(name, queue, journal));
    }

    // Updates until done() holds (true) or ten seconds have passed (false).
    bool UpdateUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 10000; ++i) {
            if (done())
                return true;
            // Both steps are needed: the update lets finished work be completed on this thread,
            // and the sleep gives the worker real time to get on.
            UpdateAfter(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Looks once more, so a result brought by the last update still counts.
        return done();
    }

    Journal journal;
    std::vector<RCOReference<JobManager>> managers;
};

// The first job starts with an empty name and falls back on the "Q" from its constructor, while
// the second names "Q" outright. Both must meet in one queue, hence the count of 1.
TEST_F(JobQueueTest, JobsOfOneQueueNameRunInOrderOnOneWorkerAndFinishOnTheUpdatingThread) {
    auto manager = MakeManager();
    UpdateAfter(0.01);
    ASSERT_EQ(manager->GetState(), S::Work);

    auto one = MakeJob("one");
    auto two = MakeJob("two");
    one->Start(Qo::PureString());
    two->Start("Q");
    ASSERT_EQ(manager->GetQueueCount(), 1);
    EXPECT_EQ(manager->GetQueue(0)->GetName(), "Q");

    ASSERT_TRUE(journal.WaitFor("two.OnRun"));
    // Run but not finished: finishing waits for the manager's next tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(one->IsFinished());
    EXPECT_FALSE(two->IsFinished());
    ASSERT_TRUE(UpdateUntil([&] { return two->IsFinished(); }));
    EXPECT_TRUE(one->IsFinished());

    const std::thread::id main = std::this_thread::get_id();
    // Both runs come before either finish because this thread made no update until two.OnRun had
    // been recorded.
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"one.OnRun", "two.OnRun", "one.OnFinished",
                                                          "one.delegate", "two.OnFinished", "two.delegate"}));
    EXPECT_NE(journal.ThreadOf("one.OnRun"), main);
    EXPECT_EQ(journal.ThreadOf("one.OnRun"), journal.ThreadOf("two.OnRun"));
    for (const char* e : {"one.OnFinished", "one.delegate", "two.OnFinished", "two.delegate"})
        EXPECT_EQ(journal.ThreadOf(e), main) << e;
    // The queue stays after its jobs are done; the test below shows that stopping the manager
    // removes it.
    EXPECT_EQ(manager->GetQueueCount(), 1);
}

TEST_F(JobQueueTest, AJobOfferedAfterStopIsCancelledAndFinishedAtOnce) {
    for (bool wholeManager : {false, true}) {
        SCOPED_TRACE(wholeManager ? "manager stopping" : "queue stopped");
        // Both rounds share the fixture's journal, and the exact list compared below must hold
        // this round's events alone.
        journal.events.clear();
        JobQueue queue;
        RCOReference<JobManager> manager;
        if (wholeManager) {
            manager = MakeManager();
            UpdateAfter(0.01);
            manager->Stop();
            // No update has run since Stop, so the manager has only been marked. The job below
            // arrives in that gap.
            ASSERT_EQ(manager->GetState(), S::StopPending);
        } else {
            ASSERT_TRUE(queue.CreateQueue("X"));
            queue.Stop(true);
            g_queue = &queue;
        }
        auto job = MakeJob("late");
        job->Start(Qo::PureString());
        EXPECT_TRUE(job->IsFinished());
        EXPECT_TRUE(job->IsCancelled());
        // Neither OnRun, OnFinished nor the delegate appears: a refused job takes the cancel path
        // alone, inside Start and without an update.
        EXPECT_EQ(journal.Events(), (std::vector<std::string>{"late.OnCancel", "late.OnCanceled"}));
        if (wholeManager) {
            EXPECT_EQ(manager->GetQueueCount(), 0);
        }
        // The queue dies with this round, and the next round reaches the manager only if this is
        // null.
        g_queue = nullptr;
    }
}

TEST_F(JobQueueTest, TheManagersStopWaitsForARunningWorkerThenDeletesItsQueues) {
    auto manager = MakeManager();
    UpdateAfter(0.01);
    // Closed before the job starts, so the worker is certain to be held in OnRun when the stop
    // arrives.
    journal.SetGate(false);
    auto busy = MakeJob("busy");
    busy->Start(Qo::PureString());
    ASSERT_TRUE(journal.WaitFor("busy.OnRun"));

    manager->Stop();
    UpdateAfter(0.01);
    EXPECT_EQ(manager->GetState(), S::Stop);
    EXPECT_TRUE(journal.Has("busy.OnCancel")); // the running job is told at once
    // A second update shows that the manager stays in Stop for as long as the worker is held,
    // rather than moving on after one tick.
    UpdateAfter(0.01);
    EXPECT_EQ(manager->GetState(), S::Stop);
    EXPECT_EQ(manager->GetQueueCount(), 1);

    journal.SetGate(true);
    ASSERT_TRUE(UpdateUntil([&] { return manager->GetState() != S::Stop; }));
    EXPECT_EQ(manager->GetQueueCount(), 0);
    EXPECT_TRUE(busy->IsFinished());
    EXPECT_TRUE(journal.Has("busy.OnCanceled"));
    // The job did run to its end, but having been cancelled it reports through OnCanceled and the
    // delegate is left out.
    EXPECT_FALSE(journal.Has("busy.delegate"));
    // A service: it comes back and makes new queues, which its next stop ends too.
    EXPECT_EQ(manager->GetState(), S::Work);
    auto again = MakeJob("again");
    again->Start(Qo::PureString());
    ASSERT_TRUE(UpdateUntil([&] { return again->IsFinished(); }));
    EXPECT_TRUE(journal.Has("again.delegate"));
    ASSERT_EQ(manager->GetQueueCount(), 1);
    manager->Stop();
    EXPECT_TRUE(UpdateUntil([&] { return manager->GetQueueCount() == 0; }));
}

TEST_F(JobQueueTest, AJobThatIsNotSynchronousReachesTheJobManagerThroughItsStart) {
    // Undoes the fixture's redirection, so the job travels the real route through
    // JobManager::QueueJob.
    Job::SetQueueHandler(&JobManager::QueueJob);
    JobManager* manager = JobManager::Get();
    manager->Register(); // a fresh manager for this test run
    ASSERT_TRUE(UpdateUntil([&] { return manager->GetState() == S::Work; }));
    auto job = MakeJob("queued", "File");
    job->Start(Qo::PureString());
    ASSERT_TRUE(UpdateUntil([&] { return job->IsFinished(); }));
    EXPECT_EQ(journal.Events(),
              (std::vector<std::string>{"queued.OnRun", "queued.OnFinished", "queued.delegate"}));
    EXPECT_NE(journal.ThreadOf("queued.OnRun"), std::this_thread::get_id());
    // This manager didn't come from MakeManager, so TearDown won't shut it down; the test stops it
    // and updates until its queues are gone.
    manager->Stop();
    EXPECT_TRUE(UpdateUntil([&] { return manager->GetQueueCount() == 0; }));
}

} // namespace
