#pragma once

// Tasks: activities of a table's rules that compete for the single running place of their
// task manager. "Start" and "Stop" are requests to the manager; "Started" and "Stopped"
// fire when the manager really lets the task run or takes the place away. A task's integer
// state is 2 while it runs, 1 while it waits in the manager's queue, 0 otherwise.
//
// A task without a manager (the bare base, or a "TaskManager" reference that is missing or
// was refused) ignores its slots and reads state 0.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Logic/StateHolder.h"

class TaskManager;

class TaskBase : public StateHolder {
    GL_DECLARE_TARGET(TaskBase)
public:
    GL_SIGNAL_INDEX(can_Start)
    GL_SIGNAL_INDEX(cannot_Start)
    GL_SIGNAL_INDEX(Started)
    GL_SIGNAL_INDEX(prioritySlotBusy)
    GL_SIGNAL_INDEX(Stopped)

    ~TaskBase() override;
    void Initialize() override;
    void Reset() override;
    int GetState() override;
    float GetStateF() override;

    // The start and stop requests of the slots "Start" and "Stop".
    virtual void OnStart();
    virtual void OnStop();
    virtual TaskManager* GetTM();
    // Whether the manager may take the running place away to run a higher task.
    virtual bool CanStop();
    // The manager lets the task run, or takes the running place away.
    virtual void Start();
    virtual void Stop();
    // The manager asks a task that cannot stop to make way for a waiting one.
    virtual void RequestInterrupt(int waitingPriority);

    void OnisCanStart();
    void OnCancel_IfNotActivated();
    void OnchangePriority(const long long& value);

    void Setpriority(const long long& value) { priority = value; }
    const long long& Getpriority() const { return priority; }
    // The priority as the manager compares it: the low 32 bits.
    int GetPriority32() const { return int((unsigned long long)priority & 0xFFFFFFFFull); }
    int GetInitialPriority() const { return initialPriority; }

protected:
    long long priority = (long long)0x8000000000000000ull;
    // The low 32 bits of the priority at initialisation; a reset goes back to them.
    int initialPriority = 0;
};

GL_DECLARE_OBJECT_PVP(TaskBase, TaskBase)

class Task : public TaskBase {
    GL_DECLARE_TARGET(Task)
public:
    void Initialize() override;
    class TaskManager* GetTM() override {
        return TaskManager;
    }

    void SetTaskManager(class TaskManager* const& manager) { TaskManager = manager; }
    class TaskManager* const* GetTaskManager() const {
        return &TaskManager;
    }

protected:
    class TaskManager* TaskManager = nullptr;
};

// Made to make way, it is paused and later continued instead of stopped and restarted.
class TaskPausable : public Task {
    GL_DECLARE_TARGET(TaskPausable)
public:
    GL_SIGNAL_INDEX(Continue)
    GL_SIGNAL_INDEX(Pause)

    void OnStart() override;
    void OnStop() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    // Kept out of hot-seat saves when the manager skips them.
    bool IsPropertySerializable(const GLPropertyDesc& property) override;

    void SetPaused(const bool& value) { Paused = value; }
    const bool& GetPaused() const { return Paused; }

private:
    // Set when the task was made to make way, or was asked to stop.
    bool Paused = false;
};

// Never made to make way: it is told instead that a higher task waits.
class TaskUnInterruptable : public Task {
    GL_DECLARE_TARGET(TaskUnInterruptable)
public:
    GL_SIGNAL_INDEX(InterruptNeed)
    GL_SIGNAL_INDEX(InterruptNeed_with_priority)

    bool CanStop() override { return false; }
    void RequestInterrupt(int waitingPriority) override;
};
