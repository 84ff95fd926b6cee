#pragma once

#include "PlatformLib/ReferenceCountedObject.h"
#include "Qo/Delegate.h"
#include "Qo/String.h"

namespace PlatformLib {

// A unit of blocking work with start, run, cancel and finish steps and a completion
// delegate. Jobs are synchronous: Start runs the whole job on the calling thread and returns
// when it has finished.
class Job : public ReferenceCountedObject {
public:
    using CompletionDelegate = Qo::Delegate<void(Job*)>;
    // Takes a job that is not synchronous onto the named worker queue.
    using QueueHandler = void (*)(const Qo::PureString& queueName, Job* job);

    Job(const Qo::PureString& name, CompletionDelegate onDone);
    Job(const Qo::PureString& name, const Qo::PureString& queueName, CompletionDelegate onDone);
    ~Job() override;

    virtual const Qo::String& GetDefaultQueueName() const { return m_queueName; }
    // An empty queue name stands for the default one. A cancelled job does nothing.
    virtual void Start(const Qo::PureString& queueName);
    // A job that has not started finishes at once, cancelled; a started one is finished by
    // whoever runs it.
    virtual void Cancel();
    virtual void OnStart() {}
    virtual void OnRun() = 0;
    virtual void OnCancel() {}
    virtual void OnFinished() {}
    virtual void OnCanceled() {}

    // A cancelled job gets OnCanceled; any other gets OnFinished and then the delegate.
    void Finish();

    const Qo::String& GetName() const { return m_name; }
    const Qo::String& GetQueueName() const { return m_queueName; }
    bool HasError() const { return m_hasError; }
    int GetErrorCode() const { return m_errorCode; }
    bool IsStarted() const { return m_started; }
    bool IsSynchronous() const { return m_synchronous; }
    bool IsCancelled() const { return m_cancelled; }
    bool IsFinished() const { return m_finished; }

    // Installed by the job manager; without it every job runs synchronously.
    static void SetQueueHandler(QueueHandler handler);

protected:
    void SetError(bool hasError, int errorCode) {
        m_hasError = hasError;
        m_errorCode = errorCode;
    }
    // For the job-queue path only: lets Start hand the job to a worker queue.
    void ClearSynchronous() { m_synchronous = false; }

private:
    Qo::String m_name;
    Qo::String m_queueName;
    bool m_hasError;
    int m_errorCode;
    bool m_started;
    bool m_synchronous;
    bool m_cancelled;
    bool m_finished;
    CompletionDelegate m_onDone;
};

} // namespace PlatformLib
