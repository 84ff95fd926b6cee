/*
 * Runs jobs one at a time on a worker thread and leaves their finishing to the owner's thread.
 * AddJob pushes to m_pending and signals; the worker pops a job into m_current, runs it and pushes
 * it to m_finished, from where ProcessFinishedJobs calls Job::Finish. Popping and setting
 * m_current happen under m_lock, so CancelAllJobs finds a job either pending or current, not in
 * between. To stop without blocking, call Stop(false) and then CheckStop until it returns false.
 */
#include "PlatformLib/JobQueue.h"

namespace PlatformLib {

JobQueue::JobQueue()
    : m_pending(16), m_finished(16), m_accepting(false), m_spare(false), m_timer(0), m_stopRequested(false) {}

JobQueue::~JobQueue() {
    // The worker uses our members: it must be gone before they are.
    if (m_accepting)
        Stop(true);
    else
        join();
}

bool JobQueue::CreateQueue(const Qo::PureString& name) {
    m_name.set(name);
    m_accepting = create(Qo::ConstString(name)) == 0;
    return m_accepting;
}

void JobQueue::AddJob(RCOReference<Job> job) {
    if (!job.Get())
        return;
    if (!m_accepting) {
        job->Cancel();
        // A job that was never started is finished by its Cancel already.
        if (!job->IsFinished())
            job->Finish();
        return;
    }
    m_pending.Push(job);
    m_event.Signal();
}

RCOReference<Job> JobQueue::GetNextPendingJob() {
    ScopedLock<PLock> lock(m_lock);
    RCOReference<Job> job;
    if (!m_pending.Pop(job))
        job = nullptr;
    m_current = job;
    return job;
}

void JobQueue::Work(RCOReference<Job> job) {
    bool cancelled;
    {
        // CancelAllJobs cancels the current job under this same lock. A job cancelled before this
        // point skips OnRun but still reaches the finished queue, where Finish calls its
        // OnCanceled.
        ScopedLock<PLock> lock(m_lock);
        cancelled = job->IsCancelled();
    }
    if (!cancelled)
        job->OnRun();
    FinishJob(job);
}

void JobQueue::FinishJob(RCOReference<Job> job) {
    ScopedLock<PLock> lock(m_lock);
    m_current = nullptr;
    m_finished.Push(job);
}

void JobQueue::Idle() {
    m_event.Wait();
}

void JobQueue::Run() {
    Initialize();
    for (;;) {
        {
            ScopedLock<PLock> lock(m_lock);
            if (m_stopRequested)
                break;
        }
        RCOReference<Job> job = GetNextPendingJob();
        if (job.Get())
            Work(job);
        else
            Idle();
    }
    Shutdown();
}

void JobQueue::ProcessFinishedJobs() {
    RCOReference<Job> job;
    while (m_finished.Pop(job))
        job->Finish();
}

void JobQueue::CancelAllJobs(bool) {
    ScopedLock<PLock> lock(m_lock);
    m_stopRequested = true;
    // The running job is only cancelled here, not finished: the worker still holds it and passes
    // it to the finished queue once OnRun returns.
    if (m_current.Get())
        m_current->Cancel();
    RCOReference<Job> job;
    while (m_pending.Pop(job)) {
        job->Cancel();
        if (!job->IsFinished())
            job->Finish();
    }
}

void JobQueue::Stop(bool wait) {
    m_accepting = false;
    m_timer = 0;
    CancelAllJobs(true);
    m_event.Signal();
    if (wait)
        join();
}

bool JobQueue::IsWorkerRunning() {
    ScopedLock<PLock> lock(m_lock);
    return thread.running && !isFinished();
}

bool JobQueue::CheckStop(double) {
    // Read first: once the worker is seen gone, every job it finished is already on the
    // finished queue and is handed back below.
    bool running = IsWorkerRunning();
    ProcessFinishedJobs();
    // Wakes a worker that still waits in Idle, so that it sees the stop request.
    m_event.Signal();
    return running;
}

bool JobQueue::IsIdle() {
    ScopedLock<PLock> lock(m_lock);
    return m_pending.IsEmpty() && m_finished.IsEmpty() && !m_current.Get() && !m_spare;
}

} // namespace PlatformLib
