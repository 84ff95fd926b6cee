/*
 * Runs cooperative processes as state machines, ticked one after another from
 * ProcessManager::Update. A registered process sits in the pending list, joins the run list at the
 * next Update and then gets ProcessState each tick, which serves a sleep, a wait or the handler of
 * the current state. Start, Stop and Cancel change states at once but run no handler; the handlers
 * follow in a tick. Dependents are torn down before the process they depend on. A finished process
 * cuts its links and gives up the manager's reference. Both lists change under m_lock, while
 * handlers run outside it.
 */
#include "PlatformLib/Process.h"

#include "PlatformLib/Job.h"
#include "PlatformLib/Queue.h"
#include "PlatformLib/Time.h"

namespace PlatformLib {

ProcessManager gProcessManager;

namespace {

using ProcessList = Qo::DynamicArray<RCOReference<Process>>;

int IndexOf(const ProcessList& list, const Process* p) {
    for (int i = 0; i < list.count; ++i)
        if (list[i].Get() == p)
            return i;
    return -1;
}

// Removes the first entry for p; returns whether there was one.
bool RemoveFirst(ProcessList& list, const Process* p) {
    int i = IndexOf(list, p);
    if (i < 0)
        return false;
    // The reference leaves the list before it is released, so a destructor that this
    // release sets off finds the list consistent.
    RCOReference<Process> keep(static_cast<RCOReference<Process>&&>(list[i]));
    list.removeAt(i);
    return true;
}

// Shut-down diagnostics follow the chain of awaited processes; a chain that loops back on
// itself must not recurse without end.
const int kMaxDumpDepth = 256;

} // namespace

// ---- Process ------------------------------------------------------------------------------

Process::Process(const Qo::PureString& name, bool autoRegister)
    : m_name(name), m_restartable(false), m_shutdownRequested(false), m_shutdownPriority(128),
      m_previousState(eProcessState::None), m_state(eProcessState::None), m_awaitedState(eProcessState::None),
      m_taskOnSuccess(eSubProcessFinishTask::TaskNone), m_taskOnError(eSubProcessFinishTask::TaskNone),
      m_taskOnCancel(eSubProcessFinishTask::TaskNone), m_timeInState(0), m_pendingDt(0), m_sleepRemaining(0),
      m_frameSkip(0), m_frameCounter(0), m_waiting(false), m_waitBegunWhileTearingDown(false),
      m_hasError(false), m_errorCode(0), m_cancelled(false) {
    if (autoRegister)
        Register();
}

Process::~Process() {}

// Code 0 means no error, so SetError(0) has the effect of ClearError.
void Process::SetError(int code) {
    m_hasError = code != 0;
    m_errorCode = code;
}

void Process::ClearError() {
    m_hasError = false;
    m_errorCode = 0;
}

// Keeps the first cause: a process already marked as stopped by its waiter does not have that code
// replaced when a dependency stops as well.
void Process::SetErrorIfNone(int code) {
    if (!m_hasError)
        SetError(code);
}

bool Process::OnStart(double) {
    return true;
}

bool Process::OnWork(double) {
    return true;
}

bool Process::OnCancel(double) {
    return true;
}

bool Process::OnStop(double) {
    return true;
}

// Setting the state it already has changes nothing: the time in state runs on and the previous
// state is kept.
void Process::SetState(eProcessState state) {
    if (state == m_state)
        return;
    m_previousState = m_state;
    m_state = state;
    m_timeInState = 0;
}

void Process::Register() {
    gProcessManager.Register(this);
}

// Each link is held as a reference on both sides, so both ends are cut here; otherwise linked
// processes would keep each other alive. Every round copies the reference first, so the other
// process outlives the calls made on it.
void Process::Unregister() {
    // Dropping the links below may release other holders of this process; the manager's
    // reference (if any) keeps it until the very end.
    while (m_dependencies.count > 0) {
        RCOReference<Process> p = m_dependencies[m_dependencies.count - 1];
        p->RemoveDependency(this);
        RemoveFirst(m_dependencies, p.Get());
    }
    while (m_dependents.count > 0) {
        RCOReference<Process> p = m_dependents[m_dependents.count - 1];
        p->RemoveDependency(this);
        RemoveFirst(m_dependents, p.Get());
    }
    while (m_children.count > 0) {
        RCOReference<Process> c = m_children[0];
        RemoveChild(c.Get());
    }
    while (m_parents.count > 0) {
        RCOReference<Process> p = m_parents[0];
        RemoveParent(p.Get());
    }
    gProcessManager.Unregister(this);
}

// Acts from None, Finished or Stopped and is ignored while the process is under way. Once shutdown
// has begun nothing starts: the process goes to Finished with an error, which also ends a wait on
// it.
void Process::Start() {
    if (m_shutdownRequested || gProcessManager.IsShuttingDown()) {
        SetErrorIfNone(kProcessErrorShuttingDown);
        SetState(eProcessState::Finished);
        return;
    }
    if (m_state != eProcessState::None && m_state != eProcessState::Finished &&
        m_state != eProcessState::Stopped)
        return;
    ClearError();
    m_cancelled = false;
    // A finished process has left the manager's lists, so a restart must put it back. For one that
    // is still listed this does nothing.
    Register();
    SetState(eProcessState::StartPending);
}

void Process::Work() {
    if (m_state == eProcessState::Start)
        SetState(eProcessState::Work);
}

void Process::Sleep(double seconds) {
    if (m_shutdownRequested)
        return;
    // The comparison relies on the order in which the enum lists its states.
    if (m_state >= eProcessState::StartPending && m_state <= eProcessState::Stop)
        m_sleepRemaining = seconds;
}

// What this process waits for is brought down too, but the wait itself stays, so the teardown
// moves on only after ProcessWait has seen the outcome. From None there is nothing to tear down,
// hence Finished at once; a teardown already under way is left alone.
void Process::Stop() {
    if (m_waiting && !m_waitBegunWhileTearingDown) {
        if (m_awaitedProcess.Get() && m_awaitedProcess->GetState() != eProcessState::Finished) {
            // Set before Stop, which may finish a process still in None at once. ProcessWait later
            // copies this error into the waiting process.
            m_awaitedProcess->SetErrorIfNone(kProcessErrorStoppedByWaiter);
            m_awaitedProcess->Stop();
        }
        if (m_awaitedJob.Get() && !m_awaitedJob->IsFinished())
            m_awaitedJob->Cancel();
    }
    switch (m_state) {
    case eProcessState::StartPending:
    case eProcessState::Start:
    case eProcessState::Work:
        SetState(eProcessState::StopPending);
        break;
    case eProcessState::None:
        SetState(eProcessState::Finished);
        break;
    default:
        break;
    }
}

void Process::DependencyStop() {
    Stop();
    SetErrorIfNone(kProcessErrorDependencyStopped);
}

// m_cancelled is set even where the state stays as it is, because a waiting process reads it to
// choose its cancel task. Clearing the sleep lets the teardown begin at the next tick instead of
// after the rest of the sleep. In StartPending OnStart has not run yet, so the process goes
// straight to Finished.
void Process::Cancel() {
    m_sleepRemaining = 0;
    m_cancelled = true;
    if (m_waiting && !m_waitBegunWhileTearingDown) {
        if (m_awaitedProcess.Get() && m_awaitedProcess->GetState() != eProcessState::Finished) {
            // This process keeps its state and learns the outcome through its wait.
            m_awaitedProcess->Cancel();
            return;
        }
        if (m_awaitedJob.Get() && !m_awaitedJob->IsFinished())
            m_awaitedJob->Cancel();
    }
    switch (m_state) {
    case eProcessState::Start:
    case eProcessState::Work:
        SetState(eProcessState::CancelPending);
        break;
    case eProcessState::None:
    case eProcessState::StartPending:
        SetState(eProcessState::Finished);
        break;
    default:
        break;
    }
}

void Process::Shutdown() {
    // Set before Cancel, so that the teardown ends in Finished even for a restartable process, and
    // Start and Sleep are refused from here on.
    m_shutdownRequested = true;
    Cancel();
}

// Adds the link on both sides first, tests the graph as it then stands, and takes the link back if
// it closes a loop. Null, this process itself, or a process that already depends on this one gives
// false.
bool Process::DependsOn(Process* other) {
    if (!other)
        return false;
    m_dependencies.add(RCOReference<Process>(other));
    other->m_dependents.add(RCOReference<Process>(this));
    if (CheckForCircularDependencies())
        return true;
    // Undo the newest link only: an equal older one stays.
    m_dependencies.removeAt(m_dependencies.count - 1);
    other->m_dependents.removeAt(other->m_dependents.count - 1);
    return false;
}

// The child's shutdown priority is lowered to the parent's, because the manager shuts down the
// highest priority first. A parent at 100 pulls a child at 128 down to 100, while a child at 50
// keeps its 50. If the link would close a loop, priority and links are put back.
bool Process::AddChild(Process* child) {
    if (!child)
        return false;
    unsigned char oldPriority = child->m_shutdownPriority;
    m_children.add(RCOReference<Process>(child));
    child->m_parents.add(RCOReference<Process>(this));
    if (m_shutdownPriority < child->m_shutdownPriority)
        child->m_shutdownPriority = m_shutdownPriority;
    if (CheckForCircularOwnership())
        return true;
    child->m_shutdownPriority = oldPriority;
    m_children.removeAt(m_children.count - 1);
    child->m_parents.removeAt(child->m_parents.count - 1);
    return false;
}

void Process::RemoveDependency(Process* p) {
    RemoveFirst(m_dependencies, p);
    RemoveFirst(m_dependents, p);
}

// RemoveChild and RemoveParent call each other until one finds no entry. A child added twice
// therefore loses both links in one call. The local reference keeps the child alive after its
// entry has left the list.
void Process::RemoveChild(Process* c) {
    RCOReference<Process> keep(c);
    if (RemoveFirst(m_children, c))
        c->RemoveParent(this);
}

void Process::RemoveParent(Process* p) {
    RCOReference<Process> keep(p);
    if (RemoveFirst(m_parents, p))
        p->RemoveChild(this);
}

namespace {

// Breadth-first from start over the given links; true when start is reached again. Each
// process is expanded once, so shared sub-graphs cost nothing extra.
bool ReachesItself(Process* start, const ProcessList& (Process::*links)() const) {
    // With links A to B, B to C and C to A, a search from A queues B, then C, and meets A in C's
    // list. A loop that does not include start cannot trap the search, since its members are in
    // seen after the first visit.
    QueueBase<RCOReference<Process>, NoLock> queue(16);
    Qo::DynamicArray<Process*> seen;
    queue.Push(RCOReference<Process>(start));
    RCOReference<Process> p;
    while (queue.Pop(p)) {
        const ProcessList& next = (p.Get()->*links)();
        for (int i = 0; i < next.count; ++i) {
            Process* q = next[i].Get();
            if (q == start)
                return true;
            bool known = false;
            for (int k = 0; k < seen.count && !known; ++k)
                known = seen[k] == q;
            if (!known) {
                seen.add(q);
                queue.Push(next[i]);
            }
        }
    }
    return false;
}

} // namespace

// True means there is no loop. Searching from this process alone is enough after a link leading
// out of it was added, since a loop closed by that link must pass through here.
bool Process::CheckForCircularDependencies() {
    return !ReachesItself(this, &Process::GetDependencies);
}

bool Process::CheckForCircularOwnership() {
    return !ReachesItself(this, &Process::GetChildren);
}

void Process::WaitForProcess(RCOReference<Process> p, eSubProcessFinishTask onSuccess,
                             eSubProcessFinishTask onError, eSubProcessFinishTask onCancel,
                             eProcessState awaitedState) {
    if (!p.Get())
        return;
    m_awaitedProcess = p;
    m_taskOnSuccess = onSuccess;
    m_taskOnError = onError;
    m_taskOnCancel = onCancel;
    m_awaitedState = awaitedState;
    m_waiting = true;
    // A wait begun in Cancel or Stop is part of the teardown itself, so a later Stop or Cancel of
    // this process is not passed on to what it waits for.
    m_waitBegunWhileTearingDown = m_state == eProcessState::Cancel || m_state == eProcessState::Stop;
    // The wait is fully set up by now. A process that is already Finished is not started again; it
    // ends the wait at the next ProcessWait.
    if (p->GetState() == eProcessState::None)
        p->Start();
}

void Process::WaitForProcessStartup(RCOReference<Process> p, eSubProcessFinishTask onSuccess,
                                    eSubProcessFinishTask onError, eSubProcessFinishTask onCancel) {
    WaitForProcess(p, onSuccess, onError, onCancel, eProcessState::Work);
}

bool Process::StopProcessAndWait(RCOReference<Process> p) {
    if (!p.Get() || p->GetState() == eProcessState::Finished)
        return false;
    // Comes before the wait: a process in None goes to Finished here, whereas WaitForProcess would
    // start it.
    p->Stop();
    WaitForProcess(p, eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eProcessState::Finished);
    return true;
}

bool Process::CancelProcessAndWait(RCOReference<Process> p) {
    if (!p.Get() || p->GetState() == eProcessState::Finished)
        return false;
    p->Cancel();
    WaitForProcess(p, eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
                   eSubProcessFinishTask::TaskNone, eProcessState::Finished);
    return true;
}

void Process::WaitForJob(RCOReference<Job> job, eSubProcessFinishTask onSuccess,
                         eSubProcessFinishTask onError, eSubProcessFinishTask onCancel) {
    if (!job.Get())
        return;
    if (!job->IsStarted())
        job->Start(Qo::PureString());
    m_awaitedJob = job;
    m_taskOnSuccess = onSuccess;
    m_taskOnError = onError;
    m_taskOnCancel = onCancel;
    m_awaitedState = eProcessState::Finished;
    m_waiting = true;
    m_waitBegunWhileTearingDown = m_state == eProcessState::Cancel || m_state == eProcessState::Stop;
}

bool Process::CancelJobAndWait(RCOReference<Job> job) {
    if (!job.Get() || job->IsFinished())
        return false;
    job->Cancel();
    // Unlike CancelProcessAndWait, this passes a cancel task: when the job ends as cancelled, this
    // process cancels itself too.
    WaitForJob(job, eSubProcessFinishTask::TaskNone, eSubProcessFinishTask::TaskNone,
               eSubProcessFinishTask::TaskCancel);
    return true;
}

// Only forgets the wait: the awaited process or job is neither stopped nor cancelled, and none of
// the three tasks runs.
void Process::CancelWait() {
    m_waiting = false;
    m_waitBegunWhileTearingDown = false;
    m_awaitedProcess = nullptr;
    m_awaitedJob = nullptr;
}

void Process::RunTask(eSubProcessFinishTask task) {
    switch (task) {
    case eSubProcessFinishTask::TaskWork:
        // Work acts only in Start, so a wait begun in OnStart can take the process to Work without
        // a second OnStart call.
        Work();
        break;
    case eSubProcessFinishTask::TaskStop:
        Stop();
        break;
    case eSubProcessFinishTask::TaskCancel:
        Cancel();
        break;
    default:
        break;
    }
}

void Process::ProcessWait() {
    if (m_awaitedProcess.Get()) {
        Process* p = m_awaitedProcess.Get();
        // Finished ends the wait whatever state was asked for; otherwise a process that fails
        // before reaching Work would be awaited for ever.
        if (p->GetState() != m_awaitedState && p->GetState() != eProcessState::Finished)
            return;
        if (p->HasError())
            SetError(p->GetErrorCode());
        // Cancelled outranks failed: a process that was cancelled and also has an error sets off
        // the cancel task, though its error code has been copied above.
        eSubProcessFinishTask task = p->IsCancelled() ? m_taskOnCancel
                                     : p->HasError()  ? m_taskOnError
                                                      : m_taskOnSuccess;
        // The wait ends before the task runs: a stop or cancel task is meant for this
        // process, not to be passed on to the one it waited for.
        RCOReference<Process> done(static_cast<RCOReference<Process>&&>(m_awaitedProcess));
        m_waiting = false;
        m_waitBegunWhileTearingDown = false;
        RunTask(task);
    }
    if (m_awaitedJob.Get() && m_awaitedJob->IsFinished()) {
        Job* job = m_awaitedJob.Get();
        if (job->HasError())
            SetError(job->GetErrorCode());
        eSubProcessFinishTask task = job->IsCancelled() ? m_taskOnCancel
                                     : job->HasError()  ? m_taskOnError
                                                        : m_taskOnSuccess;
        RCOReference<Job> done(static_cast<RCOReference<Job>&&>(m_awaitedJob));
        m_waiting = false;
        m_waitBegunWhileTearingDown = false;
        RunTask(task);
    }
}

// No dependencies counts as ready. Work is required exactly, so a dependency already in
// StopPending holds the start back.
bool Process::AllDependenciesWork() const {
    for (int i = 0; i < m_dependencies.count; ++i)
        if (m_dependencies[i]->GetState() != eProcessState::Work)
            return false;
    return true;
}

bool Process::AnyDependentActive() const {
    for (int i = 0; i < m_dependents.count; ++i) {
        eProcessState s = m_dependents[i]->GetState();
        if (s != eProcessState::Finished && s != eProcessState::Stopped)
            return true;
    }
    return false;
}

// A process registered by its constructor comes here at its first tick, so it starts by itself
// without a call to Start.
void Process::ProcessNone() {
    if (gProcessManager.IsShuttingDown()) {
        m_shutdownRequested = true;
        SetErrorIfNone(kProcessErrorShuttingDown);
        SetState(eProcessState::Finished);
        return;
    }
    SetState(eProcessState::StartPending);
}

void Process::ProcessStartPending() {
    if (AllDependenciesWork())
        SetState(eProcessState::Start);
}

// Repeated each tick until no dependent is active, so dependents finish their teardown while this
// process has not yet begun its own.
void Process::ProcessCancelPending() {
    for (int i = 0; i < m_dependents.count; ++i)
        m_dependents[i]->Cancel();
    if (m_waiting && !m_waitBegunWhileTearingDown) {
        if (m_awaitedProcess.Get())
            m_awaitedProcess->Cancel();
        if (m_awaitedJob.Get() && !m_awaitedJob->IsFinished())
            m_awaitedJob->Cancel();
    }
    if (AnyDependentActive() || m_waiting)
        return;
    // The state changes before OnCanceled runs, so a wait begun in there already counts as part of
    // the teardown.
    SetState(eProcessState::Cancel);
    OnCanceled();
}

// Works like ProcessCancelPending, except that dependents are stopped, and each one without an
// error gets the dependency error.
void Process::ProcessStopPending() {
    for (int i = 0; i < m_dependents.count; ++i)
        if (m_dependents[i]->GetState() != eProcessState::None)
            m_dependents[i]->DependencyStop();
    if (m_waiting && !m_waitBegunWhileTearingDown) {
        if (m_awaitedProcess.Get())
            m_awaitedProcess->Stop();
        if (m_awaitedJob.Get() && !m_awaitedJob->IsFinished())
            m_awaitedJob->Cancel();
    }
    if (AnyDependentActive() || m_waiting)
        return;
    SetState(eProcessState::Stop);
    OnStopped();
}

// A cancelled process takes this path as well: if restartable and not shutting down, it ends in
// Stopped and starts again once its dependencies all work.
void Process::EndOfTearDown() {
    if (m_shutdownRequested || !m_restartable)
        SetState(eProcessState::Finished);
    else
        SetState(eProcessState::Stopped);
}

void Process::ProcessCancel(double dt) {
    if (OnCancel(dt))
        EndOfTearDown();
}

void Process::ProcessStop(double dt) {
    if (OnStop(dt))
        EndOfTearDown();
}

void Process::ProcessStopped() {
    if (AllDependenciesWork())
        Start();
}

void Process::ProcessState(double dt) {
    m_timeInState += dt;
    m_pendingDt += dt;
    // With m_frameSkip at 2 the counter passes 0 and 1, and each third call does the work.
    // m_pendingDt has by then gathered the time of all three calls, so handlers lose none of it.
    if (m_frameCounter++ < m_frameSkip)
        return;
    m_frameCounter = 0;

    eProcessState c = m_state;
    // A restartable process whose handlers all finish at once would go round from Stopped
    // to Stopped for ever: its second arrival in Stopped ends the tick.
    bool beenStopped = c == eProcessState::Stopped;
    for (;;) {
        if (m_sleepRemaining > 0) {
            // A sleep of 0.5 with ticks of 0.2 leaves 0.3, 0.1 and then -0.1, so handlers resume
            // on the fourth tick. The time slept is not passed on to them. A sleep also holds back
            // a wait.
            m_sleepRemaining -= m_pendingDt;
        } else if (m_waiting) {
            ProcessWait();
        } else {
            switch (c) {
            case eProcessState::None:
                ProcessNone();
                break;
            case eProcessState::StartPending:
                ProcessStartPending();
                break;
            case eProcessState::Start:
                if (OnStart(m_pendingDt))
                    SetState(eProcessState::Work);
                break;
            case eProcessState::Work:
                if (OnWork(m_pendingDt))
                    SetState(eProcessState::StopPending);
                break;
            case eProcessState::CancelPending:
                ProcessCancelPending();
                break;
            case eProcessState::Cancel:
                ProcessCancel(m_pendingDt);
                break;
            case eProcessState::StopPending:
                ProcessStopPending();
                break;
            case eProcessState::Stop:
                ProcessStop(m_pendingDt);
                break;
            case eProcessState::Finished:
                OnFinished();
                // May free this process: nothing of it is touched afterwards.
                Unregister();
                return;
            case eProcessState::Stopped:
                ProcessStopped();
                break;
            }
        }
        // Only the first step of a tick gets the elapsed time. When OnStart returns true, OnWork
        // follows in the same tick with 0, so the time is not counted twice.
        m_pendingDt = 0;
        // A step that leaves the state alone ends the tick; a changed state is served at once. A
        // process can so go from None through Start to Work in a single tick.
        if (m_state == c)
            return;
        c = m_state;
        if (c == eProcessState::Stopped) {
            if (beenStopped)
                return;
            beenStopped = true;
        }
    }
}

void Process::DumpState(int depth) {
    if (depth >= kMaxDumpDepth)
        return;
    if (m_waiting && m_awaitedProcess.Get())
        m_awaitedProcess->DumpState(depth + 1);
}

// ---- ProcessManager -------------------------------------------------------------------------

namespace {

Qo::BigTime PlatformClock() {
    // The origin first, so that the very first reading is about 0.
    Qo::BigTime start = Time::GetStartTime();
    Qo::BigTime now;
    now.setToUptime();
    return Qo::BigTime(now.value - start.value);
}

} // namespace

ProcessManager::ProcessManager()
    : m_index(0), m_shuttingDown(false), m_shutdownLogTimer(0), m_previousUpdateTime(0), m_clock(nullptr) {}

ProcessManager::~ProcessManager() {}

// New processes go to the pending list, since RunProcesses may be walking the run list at this
// moment. Ignoring one already listed keeps it from being ticked twice per Update.
void ProcessManager::Register(Process* p) {
    if (!p)
        return;
    ScopedLock<PLock> lock(m_lock);
    if (IndexOf(m_runList, p) >= 0 || IndexOf(m_pendingList, p) >= 0)
        return;
    m_pendingList.add(RCOReference<Process>(p));
}

void ProcessManager::Unregister(Process* p) {
    // The manager's references are released after the lock, as the last thing done here.
    RCOReference<Process> fromRun;
    RCOReference<Process> fromPending;
    {
        ScopedLock<PLock> lock(m_lock);
        int i = IndexOf(m_runList, p);
        if (i >= 0) {
            fromRun = static_cast<RCOReference<Process>&&>(m_runList[i]);
            m_runList.removeAt(i);
            // Keeps RunProcesses in step. If the process at index 2 removes itself, m_index drops
            // to 1 and the loop's increment returns it to 2, where the next process now lies;
            // without this, that one would miss its tick.
            if (i <= m_index)
                --m_index;
        }
        int j = IndexOf(m_pendingList, p);
        if (j >= 0) {
            fromPending = static_cast<RCOReference<Process>&&>(m_pendingList[j]);
            m_pendingList.removeAt(j);
        }
    }
}

int ProcessManager::GetPendingCount() {
    ScopedLock<PLock> lock(m_lock);
    return m_pendingList.count;
}

bool ProcessManager::IsRunning(const Process* p) const {
    return IndexOf(m_runList, p) >= 0;
}

bool ProcessManager::IsPending(const Process* p) {
    ScopedLock<PLock> lock(m_lock);
    return IndexOf(m_pendingList, p) >= 0;
}

void ProcessManager::Update() {
    // A reading of 16777216 units, for example, gives 1000 milliseconds, so now becomes 1.0.
    Qo::BigTime reading = m_clock ? m_clock() : PlatformClock();
    // Whole milliseconds (2^24 units a second, 16777 to the millisecond).
    double now = double(reading.value / 16777) / 1000.0;
    double dt = now - m_previousUpdateTime;
    // A clock that steps back gives a tick of no length instead of a negative one.
    if (dt < 0)
        dt = 0;
    // Called again each tick because one call reaches only the highest priority left in the run
    // list. The next level gets its turn when the one above has gone.
    if (m_shuttingDown) {
        Shutdown();
        m_shutdownLogTimer += dt;
    }
    m_previousUpdateTime = now;
    // Comes before the callback and the run, so a process registered by either of them has its
    // first tick in the next Update.
    RegisterNewProcesses();
    if (m_preUpdate)
        m_preUpdate(dt);
    RunProcesses(dt);
    LogShutdown();
    Trigger();
}

void ProcessManager::RegisterNewProcesses() {
    ScopedLock<PLock> lock(m_lock);
    for (int i = 0; i < m_pendingList.count; ++i)
        m_runList.add(m_pendingList[i]);
    m_pendingList.removeAll();
}

void ProcessManager::RunProcesses(double dt) {
    for (m_index = 0; m_index < m_runList.count; ++m_index)
        m_runList[m_index]->ProcessState(dt);
}

void ProcessManager::LogShutdown() {
    if (!m_shuttingDown || m_shutdownLogTimer < 1.0)
        return;
    int priority = GetMaxShutdownPriority();
    for (int i = 0; i < m_runList.count; ++i)
        if (m_runList[i]->GetShutdownPriority() == priority)
            m_runList[i]->DumpState(0);
    m_shutdownLogTimer = 0;
}

void ProcessManager::Shutdown() {
    // Only the first call clears the timer. Update calls this every tick, and clearing it each
    // time would keep it from ever reaching the second that LogShutdown needs.
    if (!m_shuttingDown)
        m_shutdownLogTimer = 0;
    m_shuttingDown = true;
    {
        ProcessList dropped;
        {
            ScopedLock<PLock> lock(m_lock);
            // Taken out under the lock but shut down after it is released, so the lock is not held
            // while the processes change state or are freed.
            dropped = static_cast<ProcessList&&>(m_pendingList);
        }
        for (int i = 0; i < dropped.count; ++i)
            dropped[i]->Shutdown();
    }
    int priority = GetMaxShutdownPriority();
    for (int i = 0; i < m_runList.count; ++i) {
        Process* p = m_runList[i].Get();
        // A child is left to its parent. When the parent unregisters, the link goes and a later
        // call can reach the child.
        if (p->GetShutdownPriority() == priority && p->GetParents().count == 0)
            p->Shutdown();
    }
}

int ProcessManager::GetMaxShutdownPriority() const {
    int priority = 0;
    for (int i = 0; i < m_runList.count; ++i)
        if (m_runList[i]->GetShutdownPriority() > priority)
            priority = m_runList[i]->GetShutdownPriority();
    return priority;
}

// Unlinks every process without running its stop or cancel handlers. The local list holds them all
// until the end, so none is freed while the links of another are still being cut.
void ProcessManager::Reset() {
    ProcessList all;
    {
        ScopedLock<PLock> lock(m_lock);
        all = static_cast<ProcessList&&>(m_runList);
        all.addArray(m_pendingList);
        m_pendingList.removeAll();
    }
    for (int i = 0; i < all.count; ++i)
        all[i]->Unregister();
    m_index = 0;
    m_shuttingDown = false;
    m_shutdownLogTimer = 0;
    m_previousUpdateTime = 0;
}

} // namespace PlatformLib
