/*
 * Spreads queued jobs over named worker queues and drives them from the service's ticks. A job
 * handed over by Job::Start enters through QueueJob and AddJob, runs on a queue's worker and comes
 * back in OnWork, where it is finished. m_lock guards the list of queues between AddJob, OnWork
 * and OnStop. Stopping may take several ticks: m_stopStep counts down from 3 to 0.
 */
#include "PlatformLib/JobManager.h"

namespace PlatformLib {

namespace {

// Jobs whose synchronous mark is cleared go to the manager from the start of the program.
struct InstallQueueHandler {
    InstallQueueHandler() { Job::SetQueueHandler(&JobManager::QueueJob); }
} s_installQueueHandler;

} // namespace

void JobManager::QueueJob(const Qo::PureString& queueName, Job* job) {
    Get()->AddJob(queueName, RCOReference<Job>(job));
}

JobManager::JobManager() : Service("JobManager", true), m_stopStep(3) {}

JobManager::~JobManager() {
    for (int i = 0; i < m_queues.count; ++i)
        delete m_queues[i];
}

void JobManager::AddJob(const Qo::PureString& queueName, RCOReference<Job> job) {
    if (!job.Get())
        return;
    eProcessState state = GetState();
    if (state >= eProcessState::CancelPending && state <= eProcessState::Stopped) {
        job->Cancel();
        // Cancel finishes only a job that was not started. One that came through Job::Start is
        // already marked started, so it needs Finish here.
        if (!job->IsFinished())
            job->Finish();
        return;
    }
    ScopedLock<PLock> lock(m_lock);
    for (int i = 0; i < m_queues.count; ++i) {
        if (m_queues[i]->GetName() == queueName) {
            m_queues[i]->AddJob(job);
            return;
        }
    }
    // No queue has this name yet, so an idle one is renamed and reused before another thread is
    // made.
    for (int i = 0; i < m_queues.count; ++i) {
        if (m_queues[i]->IsIdle()) {
            m_queues[i]->SetName(queueName);
            m_queues[i]->AddJob(job);
            return;
        }
    }
    JobQueue* queue = new JobQueue;
    queue->CreateQueue(queueName);
    queue->AddJob(job);
    m_queues.add(queue);
}

bool JobManager::OnStart(double) {
    // A restarted manager makes new queues; its next stop must stop them too.
    m_stopStep = 3;
    return true;
}

bool JobManager::OnWork(double) {
    ScopedLock<PLock> lock(m_lock);
    for (int i = 0; i < m_queues.count; ++i)
        m_queues[i]->ProcessFinishedJobs();
    return false;
}

bool JobManager::OnStop(double dt) {
    ScopedLock<PLock> lock(m_lock);
    if (m_stopStep == 3) {
        for (int i = 0; i < m_queues.count; ++i)
            m_queues[i]->Stop(false);
        m_stopStep = 2;
    }
    if (m_stopStep == 2) {
        bool anyRunning = false;
        // The loop does not end at the first running queue, because CheckStop also hands back each
        // queue's finished jobs.
        for (int i = 0; i < m_queues.count; ++i)
            if (m_queues[i]->CheckStop(dt))
                anyRunning = true;
        if (anyRunning)
            return false;
        m_stopStep = 1;
    }
    if (m_stopStep == 1) {
        for (int i = 0; i < m_queues.count; ++i)
            delete m_queues[i];
        m_queues.removeAll();
        m_stopStep = 0;
    }
    return true;
}

int JobManager::GetQueueCount() {
    ScopedLock<PLock> lock(m_lock);
    return m_queues.count;
}

JobQueue* JobManager::GetQueue(int i) {
    ScopedLock<PLock> lock(m_lock);
    return i >= 0 && i < m_queues.count ? m_queues[i] : nullptr;
}

} // namespace PlatformLib
