#pragma once

// The task manager lets at most one of its tasks run: the highest-priority one that asked.
// Tasks that asked wait in the queue, highest priority first; a priority can be held by one
// queued task only. Priorities are compared by their low 32 bits. Everything runs inside
// slot calls, and the tasks' signal handlers may start and stop tasks again while the
// manager is in the middle of an operation.

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/Common/Logic/StateHolder.h"
#include "ZIvozo/Common/LogicControl/Task.h"

class GLTaskBaseArrayPVP : public GLArrayPVP<TaskBase*, GLObjectPVPTaskBase> {};

class TaskManager : public StateHolder {
    GL_DECLARE_TARGET(TaskManager)
public:
    typedef Qo::DynamicArray<TaskBase*> TaskList;

    GL_SIGNAL_INDEX(empty)
    GL_SIGNAL_INDEX(prioritySlotIsAlreadyUsed)

    ~TaskManager() override;
    // Sizes the queue for every task that names this manager; the queue starts empty.
    void Initialize() override;
    bool IsPropertySerializable(const GLPropertyDesc& property) override;
    void Reset() override;
    // A loaded queue keeps only this manager's tasks, once each; a running task that is
    // not queued becomes none. Nothing is started or told.
    void Load(DataBufferIOHandler& io, unsigned version) override;
    int GetState() override;
    float GetStateF() override;
    virtual void Dump() {}

    // ---- called by the tasks ---------------------------------------------------------------
    void Add(TaskBase* task);
    void Remove(TaskBase* task);
    bool CanStart(TaskBase* task);
    void ChangePriority(TaskBase* task, int priority);
    // 2 for the running task, 1 for a waiting one, 0 otherwise.
    int GetState(TaskBase* task);

    // ---- slots -----------------------------------------------------------------------------
    void SlotHandlerstopAll(const long long& unused);
    void SlotHandlerforcedStopAll(const long long& unused);
    void OnstopAll();
    void OnforcedStopAll();
    void OnstopThisPriority(const long long& value);

    // ---- properties ------------------------------------------------------------------------
    // The array setters copy into the existing storage, so a load keeps the queue's room.
    void SetQueue(const TaskList& value);
    TaskList* GetQueue() { return &Queue; }
    void SetPriorities(const TaskList& value);
    TaskList* GetPriorities() { return &Priorities; }
    void SetActive(TaskBase* const& task) { Active = task; }
    TaskBase* const* GetActive() const { return &Active; }
    void SetSkipHotseat(const bool& value) { SkipHotseat = value; }
    const bool& GetSkipHotseat() const { return SkipHotseat; }

    TaskBase* GetActiveTask() const { return Active; }
    const TaskList& GetQueuedTasks() const { return Queue; }
    bool IsStoppingAll() const { return stoppingAll; }

private:
    int FindQueued(const TaskBase* task) const;
    bool IsPriorityQueued(int priority) const;
    void InsertToQueue(TaskBase* task);
    // Makes the head of the queue run.
    void Schedule();
    // "prioritySlotIsAlreadyUsed" when the priority is held, then, when it is still held
    // after that signal's handlers, the task's "prioritySlotBusy". True when it was held.
    bool ReportTakenPriority(TaskBase* task, int priority);

    TaskList Queue;
    // Kept for old saves; nothing reads it.
    TaskList Priorities;
    TaskBase* Active = nullptr;
    bool SkipHotseat = false;
    bool stoppingAll = false;
    // The room Initialize made for the manager's tasks.
    int taskCapacity = 0;
};

GL_DECLARE_OBJECT_PVP(TaskManager, TaskManager)

// A second front to a manager: its stop-alls and the running task's priority.
class TaskManagerInterface : public GLTarget {
    GL_DECLARE_TARGET(TaskManagerInterface)
public:
    GL_SIGNAL_INDEX(activePriority)
    GL_SIGNAL_INDEX(noActiveTask)

    ~TaskManagerInterface() override;
    void Initialize() override {}

    // Without a manager the slots do nothing.
    void SlotHandlerstopAll(const long long& unused);
    void SlotHandlerforcedStopAll(const long long& unused);
    void SlotHandlergetActivePriority(const long long& unused);
    void OngetActivePriority();

    void SetTaskManager(TaskManager* const& manager) { m_TaskManager = manager; }
    TaskManager* const* GetTaskManager() const { return &m_TaskManager; }

private:
    TaskManager* m_TaskManager = nullptr;
};
