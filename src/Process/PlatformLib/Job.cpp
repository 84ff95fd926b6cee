/*
 * Carries a job through its steps: Start calls OnStart and then either runs OnRun and Finish in
 * place or passes the job to the installed queue handler, whose side must call Finish later.
 */
#include "PlatformLib/Job.h"

namespace PlatformLib {

namespace {
Job::QueueHandler s_queueHandler = nullptr;
}

Job::Job(const Qo::PureString& name, CompletionDelegate onDone)
    : Job(name, Qo::PureString("Default"), onDone) {}

Job::Job(const Qo::PureString& name, const Qo::PureString& queueName, CompletionDelegate onDone)
    : m_name(name), m_queueName(queueName), m_hasError(false), m_errorCode(0), m_started(false),
      m_synchronous(true), m_cancelled(false), m_finished(false), m_onDone(onDone) {}

Job::~Job() {}

void Job::SetQueueHandler(QueueHandler handler) {
    s_queueHandler = handler;
}

void Job::Start(const Qo::PureString& queueName) {
    if (m_cancelled)
        return;
    Qo::PureString queue = queueName;
    if (!queue.getText() || queue.getLength() == 0)
        queue = GetDefaultQueueName();
    m_started = true;
    OnStart();
    if (m_synchronous || !s_queueHandler) {
        OnRun();
        Finish();
        return;
    }
    s_queueHandler(queue, this);
}

// OnCancel runs before the flag is set, so an override still sees IsCancelled() false.
void Job::Cancel() {
    OnCancel();
    m_cancelled = true;
    if (!m_started)
        Finish();
}

void Job::Finish() {
    if (m_cancelled) {
        OnCanceled();
        m_finished = true;
        return;
    }
    OnFinished();
    // Set after OnFinished and before the delegate: the hook still sees IsFinished() false, the
    // delegate sees it true.
    m_finished = true;
    // The delegate comes last: it may drop the last reference to this job.
    m_onDone(this);
}

} // namespace PlatformLib
