#pragma once

#include "PlatformLib/Job.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/Queue.h"
#include "PlatformLib/ThreadEvent.h"
#include "Qo/String.h"
#include "Qo/Thread.h"

namespace PlatformLib {

// A named worker queue: one thread runs the jobs' OnRun one after another; the owner's
// thread finishes them (ProcessFinishedJobs).
class JobQueue : public Qo::ThreadObject {
public:
    JobQueue();
    ~JobQueue() override;

    void run() override { Run(); }
    virtual void Initialize() {}
    // Waits until there is work or a stop.
    virtual void Idle();
    virtual void Shutdown() {}
    virtual void Run();
    // Stops accepting, cancels every job, wakes the worker; with wait, joins it.
    virtual void Stop(bool wait);

    // Starts the worker. False when the thread cannot be made; the queue then accepts
    // nothing.
    bool CreateQueue(const Qo::PureString& name);
    // A queue that no longer accepts work cancels and finishes the job at once.
    void AddJob(RCOReference<Job> job);
    RCOReference<Job> GetNextPendingJob();
    void Work(RCOReference<Job> job);
    void FinishJob(RCOReference<Job> job);
    void ProcessFinishedJobs();
    void CancelAllJobs(bool wait);
    // Finishes what is done and tells whether the worker still runs.
    bool CheckStop(double dt);

    // Nothing pending, nothing finished, nothing running.
    bool IsIdle();
    bool IsAccepting() const { return m_accepting; }
    bool IsWorkerRunning();
    const Qo::String& GetName() const { return m_name; }
    void SetName(const Qo::PureString& name) { m_name.set(name); }

private:
    QueueBase<RCOReference<Job>, PLock> m_pending;
    QueueBase<RCOReference<Job>, PLock> m_finished;
    PLock m_lock;
    RCOReference<Job> m_current;
    bool m_accepting;
    bool m_spare;
    double m_timer;
    bool m_stopRequested;
    Qo::String m_name;
    ThreadEvent m_event;
};

} // namespace PlatformLib
