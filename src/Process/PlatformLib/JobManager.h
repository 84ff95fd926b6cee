#pragma once

#include "PlatformLib/JobQueue.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"
#include "Qo/Array.h"

namespace PlatformLib {

// Owns the named worker queues, made on demand. Jobs that are not synchronous reach it
// through Job::Start; it hands their finish back to the updating thread once per tick and
// stops and deletes the queues when it stops.
class JobManager : public Service, public Singleton<JobManager> {
public:
    JobManager();
    ~JobManager() override;

    // A stopping manager cancels and finishes the job at once.
    void AddJob(const Qo::PureString& queueName, RCOReference<Job> job);

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;

    // The hand-off that Job::Start uses for jobs that are not synchronous: the job goes to
    // the manager (made on first use). Installed when the program starts.
    static void QueueJob(const Qo::PureString& queueName, Job* job);

    int GetQueueCount();
    JobQueue* GetQueue(int i);

private:
    PLock m_lock;
    Qo::DynamicArray<JobQueue*> m_queues;
    int m_stopStep;
};

} // namespace PlatformLib
