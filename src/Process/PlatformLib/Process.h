#pragma once

#include <stdint.h>

#include "PlatformLib/Event.h"
#include "PlatformLib/PLock.h"
#include "PlatformLib/ReferenceCountedObject.h"
#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Time.h"

namespace PlatformLib {

class Job;
class ProcessManager;

enum class eProcessState : int32_t {
    None = 0,
    StartPending = 1,
    Start = 2,
    Work = 3,
    CancelPending = 4,
    Cancel = 5,
    StopPending = 6,
    Stop = 7,
    Finished = 8,
    Stopped = 9,
};

// What a waiting process does when the process or job it waits for ends.
enum class eSubProcessFinishTask : int32_t {
    TaskNone = 0,
    TaskWork = 1,
    TaskStop = 2,
    TaskCancel = 3,
};

// Error codes the framework sets itself; every other code belongs to a process class.
enum {
    kProcessErrorDependencyStopped = -1000, // a process it depends on is stopping
    kProcessErrorStoppedByWaiter = -2000,   // its waiter was stopped and passed the stop on
    kProcessErrorShuttingDown = -3000,      // started while shut-down was under way
};

// A cooperative task ticked once per update by the process manager. It never blocks: it
// waits by returning false from its phase handlers, by sleeping, or by waiting for another
// process or a job. Nothing here is locked: a process belongs to the updating thread.
class Process : public virtual ReferenceCountedObject {
public:
    Process(const Qo::PureString& name, bool autoRegister);
    ~Process() override;

    virtual void SetError(int code);
    virtual void ClearError();
    // Phase handlers: true means the phase is done.
    virtual bool OnStart(double dt);
    virtual bool OnWork(double dt);
    virtual bool OnCancel(double dt);
    virtual bool OnStop(double dt);
    virtual void OnStopped() {}
    virtual void OnCanceled() {}
    virtual void OnFinished() {}
    // From Start only: moves to Work.
    virtual void Work();
    virtual void OnPreRender() {}
    virtual void OnRender() {}
    virtual void OnPostRender() {}
    virtual void Stop();
    // Stop, with the dependency error unless there is an error already.
    virtual void DependencyStop();
    virtual void Cancel();
    // Cancel for good: the process ends in Finished even when restartable.
    virtual void Shutdown();

    void Register();
    // Dissolves every link to other processes and leaves the manager, whose reference goes
    // last (which may free this process).
    void Unregister();
    // Refused with the shut-down error while shut-down is under way; otherwise restarts a
    // process in None, Finished or Stopped.
    void Start();
    void Sleep(double seconds);

    // Both refuse a link that would close a cycle: the link is undone and the result is false.
    bool DependsOn(Process* other);
    bool AddChild(Process* child);
    void RemoveDependency(Process* p);
    void RemoveChild(Process* c);
    void RemoveParent(Process* p);

    void WaitForProcess(RCOReference<Process> p, eSubProcessFinishTask onSuccess,
                        eSubProcessFinishTask onError, eSubProcessFinishTask onCancel,
                        eProcessState awaitedState);
    void WaitForProcessStartup(RCOReference<Process> p, eSubProcessFinishTask onSuccess,
                               eSubProcessFinishTask onError, eSubProcessFinishTask onCancel);
    bool StopProcessAndWait(RCOReference<Process> p);
    bool CancelProcessAndWait(RCOReference<Process> p);
    void WaitForJob(RCOReference<Job> job, eSubProcessFinishTask onSuccess, eSubProcessFinishTask onError,
                    eSubProcessFinishTask onCancel);
    bool CancelJobAndWait(RCOReference<Job> job);
    void CancelWait();

    // One tick; the manager's business.
    void ProcessState(double dt);
    // Walks the chain of awaited processes for shut-down diagnostics; prints nothing.
    void DumpState(int depth);

    const Qo::String& GetName() const { return m_name; }
    eProcessState GetState() const { return m_state; }
    eProcessState GetPreviousState() const { return m_previousState; }
    bool HasError() const { return m_hasError; }
    int GetErrorCode() const { return m_errorCode; }
    bool IsCancelled() const { return m_cancelled; }
    bool IsWaiting() const { return m_waiting; }
    bool IsRestartable() const { return m_restartable; }
    bool IsShutdownRequested() const { return m_shutdownRequested; }
    unsigned char GetShutdownPriority() const { return m_shutdownPriority; }
    void SetShutdownPriority(unsigned char priority) { m_shutdownPriority = priority; }
    double GetTimeInState() const { return m_timeInState; }
    double GetSleepRemaining() const { return m_sleepRemaining; }
    int GetFrameSkip() const { return m_frameSkip; }
    void SetFrameSkip(int frameSkip) { m_frameSkip = frameSkip; }
    Process* GetAwaitedProcess() const { return m_awaitedProcess.Get(); }
    Job* GetAwaitedJob() const { return m_awaitedJob.Get(); }

    const Qo::DynamicArray<RCOReference<Process>>& GetDependencies() const { return m_dependencies; }
    const Qo::DynamicArray<RCOReference<Process>>& GetDependents() const { return m_dependents; }
    const Qo::DynamicArray<RCOReference<Process>>& GetParents() const { return m_parents; }
    const Qo::DynamicArray<RCOReference<Process>>& GetChildren() const { return m_children; }

protected:
    void SetState(eProcessState state);
    void SetRestartable(bool restartable) { m_restartable = restartable; }
    // Sets the code only when the process has no error yet: the first error wins.
    void SetErrorIfNone(int code);

private:
    void ProcessNone();
    void ProcessStartPending();
    void ProcessCancelPending();
    void ProcessCancel(double dt);
    void ProcessStopPending();
    void ProcessStop(double dt);
    void ProcessStopped();
    void ProcessWait();
    void EndOfTearDown();
    void RunTask(eSubProcessFinishTask task);
    bool AllDependenciesWork() const;
    bool AnyDependentActive() const;
    bool CheckForCircularDependencies();
    bool CheckForCircularOwnership();

    Qo::String m_name;
    Qo::DynamicArray<RCOReference<Process>> m_dependencies;
    Qo::DynamicArray<RCOReference<Process>> m_dependents;
    Qo::DynamicArray<RCOReference<Process>> m_parents;
    Qo::DynamicArray<RCOReference<Process>> m_children;
    RCOReference<Process> m_awaitedProcess;
    RCOReference<Job> m_awaitedJob;
    bool m_restartable;
    bool m_shutdownRequested;
    unsigned char m_shutdownPriority;
    eProcessState m_previousState;
    eProcessState m_state;
    eProcessState m_awaitedState;
    eSubProcessFinishTask m_taskOnSuccess;
    eSubProcessFinishTask m_taskOnError;
    eSubProcessFinishTask m_taskOnCancel;
    double m_timeInState;
    double m_pendingDt;
    double m_sleepRemaining;
    int m_frameSkip;
    int m_frameCounter;
    bool m_waiting;
    bool m_waitBegunWhileTearingDown;
    bool m_hasError;
    int m_errorCode;
    bool m_cancelled;
};

// Cancels the process a reference holds and clears the reference.
template <class T> void CancelProcess(RCOReference<T>& reference) {
    if (reference.Get()) {
        reference->Cancel();
        reference = nullptr;
    }
}

// Ticks every registered process once per Update, in registration order, on the calling
// thread. Its own event fires at the end of every Update.
class ProcessManager : public Event<void()> {
public:
    // Time since the clock's origin, in engine time units.
    using Clock = Qo::BigTime (*)();

    ProcessManager();
    ~ProcessManager();
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    // Any thread may register or unregister.
    void Register(Process* p);
    void Unregister(Process* p);

    void Update();
    // Begins (or carries on) the shut-down: the highest priority first.
    void Shutdown();
    int GetMaxShutdownPriority() const;

    bool IsShuttingDown() const { return m_shuttingDown; }
    double GetShutdownLogTimer() const { return m_shutdownLogTimer; }
    int GetRunCount() const { return m_runList.count; }
    int GetPendingCount();
    bool IsRunning(const Process* p) const;
    bool IsPending(const Process* p);

    // Replaces the clock (null restores the platform's monotonic clock).
    void SetClock(Clock clock) { m_clock = clock; }
    // Runs once per Update before any process ticks (the HTTP requests' poll), so that what
    // it completes lands between ticks; it gets the update's seconds.
    using PreUpdate = void (*)(double dt);
    void SetPreUpdate(PreUpdate hook) { m_preUpdate = hook; }
    // Drops every process (each is unregistered with its links dissolved) and leaves the
    // shut-down; the next Update measures from the clock's origin again. For tests and tools.
    void Reset();

private:
    void RegisterNewProcesses();
    void RunProcesses(double dt);
    void LogShutdown();

    Qo::DynamicArray<RCOReference<Process>> m_pendingList;
    Qo::DynamicArray<RCOReference<Process>> m_runList;
    PLock m_lock;
    int m_index;
    bool m_shuttingDown;
    double m_shutdownLogTimer;
    double m_previousUpdateTime;
    Clock m_clock;
    PreUpdate m_preUpdate = nullptr;
};

extern ProcessManager gProcessManager;

} // namespace PlatformLib
