/*
 * Keeps the tasks that asked to run in one queue sorted by falling priority and gives the running
 * place to its head. Add and Remove change the queue, and Schedule swaps the running task for a
 * higher one through Stop and Start. The running task stays in the queue while it runs, so one
 * that had to make way is still there to run again later. Signal handlers can call back into these
 * methods, so Active and the queue are updated before a task is told and looked at again
 * afterwards.
 */
#include "ZIvozo/Common/LogicControl/TaskManager.h"

#include "ZIvozo/Common/Core/GLEngine.h"

namespace {

// The result is signed: 2^32 + 5 gives 5, and 0xFFFFFFFF gives -1, which ranks below 0.
int Low32(long long value) {
    return int((unsigned long long)value & 0xFFFFFFFFull);
}

} // namespace

// ---- TaskManager -----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TaskManager)

void TaskManager::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "TaskManager", &TaskManager::Create, false);
    static GLTaskBaseArrayPVP p_Queue;
    static GLTaskBaseArrayPVP p_Priorities;
    static GLObjectPVPTaskBase p_Active;
    static GLBoolPVP p_SkipHotseat(false);
    desc.AddProperty<&TaskManager::SetQueue, &TaskManager::GetQueue>("Queue", &p_Queue,
                                                                     GLConstants::propertyFlagSerializable);
    desc.AddProperty<&TaskManager::SetPriorities, &TaskManager::GetPriorities>(
        "Priorities", &p_Priorities, GLConstants::propertyFlagSerializable, 0, 3);
    desc.AddProperty<&TaskManager::SetActive, &TaskManager::GetActive>("Active", &p_Active,
                                                                       GLConstants::propertyFlagSerializable);
    desc.AddProperty<&TaskManager::SetSkipHotseat, &TaskManager::GetSkipHotseat>(
        "SkipHotseat", &p_SkipHotseat, GLConstants::propertyFlagSerializable);
    desc.AddSlot("stopAll", "void", GLSetter::Make<&TaskManager::SlotHandlerstopAll>());
    desc.AddSlot("forcedStopAll", "void", GLSetter::Make<&TaskManager::SlotHandlerforcedStopAll>());
    desc.AddSlot<&TaskManager::OnstopThisPriority>("stopThisPriority");
    desc.AddSignal("empty", "void", SignalemptyIndex());
    desc.AddSignal("prioritySlotIsAlreadyUsed", "Qo::s64", SignalprioritySlotIsAlreadyUsedIndex());
    GLTarget::RegisterTarget(&desc);
}

TaskManager::~TaskManager() {}

// GetQueue hands out the member itself, so the same list may come back here; clearing it first
// would then lose its contents.
void TaskManager::SetQueue(const TaskList& value) {
    if (&value == &Queue)
        return;
    Queue.removeAll();
    Queue.addArray(value);
}

void TaskManager::SetPriorities(const TaskList& value) {
    if (&value == &Priorities)
        return;
    Priorities.removeAll();
    Priorities.addArray(value);
}

void TaskManager::Initialize() {
    stoppingAll = false;
    // A running task named by the logic file would not be queued.
    Active = nullptr;
    Queue.removeAll();
    // Inserts each task that names this manager, whether or not it will ever ask to run, just to
    // make the queue grow to its largest need.
    if (engine) {
        GLMultiMapIterator<int, GLTarget*> tasks = engine->GetIterator(GLStr::Ref("TaskBase"));
        GLTarget* object = nullptr;
        while (tasks.GetNext(object)) {
            TaskBase* task = static_cast<TaskBase*>(object);
            if (task->GetTM() == this)
                InsertToQueue(task);
        }
    }
    // Only the room is wanted: queueing during play never allocates.
    taskCapacity = Queue.getCapacity();
    Queue.removeAll();
}

bool TaskManager::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!(property.flags & GLConstants::propertyFlagSerializable))
        return false;
    if (SkipHotseat && engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

// Clears the state directly instead of through Remove, so no task gets a Stop call and no "empty"
// fires.
void TaskManager::Reset() {
    Queue.removeAll();
    Active = nullptr;
    stoppingAll = false;
}

void TaskManager::Load(DataBufferIOHandler& io, unsigned version) {
    GLTarget::Load(io, version);
    // A save is outside data: keep each of this manager's tasks once, in saved order.
    int kept = 0;
    // Compacts in place: kept never exceeds i, so a write cannot hit an entry not yet read. A
    // saved list of first, null, second, first ends as first, second with kept at 2.
    for (int i = 0; i < Queue.count; ++i) {
        TaskBase* task = Queue[i];
        if (!task || task->GetTM() != this)
            continue;
        bool seen = false;
        for (int k = 0; k < kept && !seen; ++k)
            seen = Queue[k] == task;
        if (!seen)
            Queue[kept++] = task;
    }
    Queue.resize(kept);
    // A running task must also be queued. Remove ignores tasks it cannot find in the queue, so one
    // missing there could not give the place back through it.
    if (Active && FindQueued(Active) < 0)
        Active = nullptr;
    Queue.reserve(taskCapacity);
}

// The manager's own state is the running task's priority, so 0 can mean either no running task or
// one of priority 0.
int TaskManager::GetState() {
    return Active ? Active->GetPriority32() : 0;
}

float TaskManager::GetStateF() {
    return float(GetState());
}

int TaskManager::GetState(TaskBase* task) {
    if (!task)
        return 0;
    // Tested before the queue, because the running task is queued too and would otherwise read as
    // waiting.
    if (task == Active)
        return 2;
    return FindQueued(task) >= 0 ? 1 : 0;
}

int TaskManager::FindQueued(const TaskBase* task) const {
    for (int i = 0; i < Queue.count; ++i) {
        if (Queue[i] == task)
            return i;
    }
    return -1;
}

// Counts the running task's priority as held as well, since that task keeps its queue entry.
bool TaskManager::IsPriorityQueued(int priority) const {
    for (int i = 0; i < Queue.count; ++i) {
        if (Queue[i]->GetPriority32() == priority)
            return true;
    }
    return false;
}

void TaskManager::InsertToQueue(TaskBase* task) {
    const int p = task->GetPriority32();
    for (int i = 0; i < Queue.count; ++i) {
        // Goes in before the first entry that is not higher, which keeps the order falling: 7 put
        // into 9, 5, 2 gives 9, 7, 5, 2. An equal priority lands ahead of the older entry.
        if (Queue[i]->GetPriority32() <= p) {
            Queue.addAt(i, task);
            return;
        }
    }
    Queue.add(task);
}

bool TaskManager::ReportTakenPriority(TaskBase* task, int priority) {
    if (!IsPriorityQueued(priority))
        return false;
    const long long contested = priority;
    EmitValue(SignalprioritySlotIsAlreadyUsedIndex(), contested);
    // A handler may have freed the slot.
    if (!IsPriorityQueued(priority))
        return false;
    task->EmitSignal(TaskBase::SignalprioritySlotBusyIndex());
    return true;
}

// During a stop-all the request is dropped, not postponed. A task already queued is not inserted
// twice but still reaches the scheduling check below.
void TaskManager::Add(TaskBase* task) {
    if (!task || stoppingAll)
        return;
    const int p = task->GetPriority32();
    if (FindQueued(task) < 0) {
        if (ReportTakenPriority(task, p))
            return;
        // A handler of the taken-priority signal may have queued the task already.
        if (FindQueued(task) < 0)
            InsertToQueue(task);
    }
    // Only a strictly higher priority disturbs the running task: against a running 5, another 5
    // waits and a 7 goes on to Schedule.
    if (Active && p <= Active->GetPriority32())
        return;
    Schedule();
}

void TaskManager::Schedule() {
    if (Queue.count == 0 || Active == Queue[0])
        return;
    if (TaskBase* running = Active) {
        if (!running->CanStop()) {
            // The running task keeps its place and the higher one stays queued; its turn comes
            // when Remove takes the running task out and schedules again.
            running->RequestInterrupt(Queue[0]->GetPriority32());
            return;
        }
        // Cleared before Stop, so that a handler which schedules again finds the place free and
        // does not stop the same task twice. The task keeps its queue entry: with 5 running and 9
        // added, 5 stops, 9 runs, and 5 starts again once 9 is removed.
        Active = nullptr;
        running->Stop();
        // The handlers of the stop may have scheduled already, or emptied the queue.
        if (Active || Queue.count == 0)
            return;
    }
    // Set before Start, so that a handler asking to stop the task finds it running.
    Active = Queue[0];
    Active->Start();
}

void TaskManager::Remove(TaskBase* task) {
    const int index = FindQueued(task);
    if (index < 0)
        return;
    const bool wasActive = task == Active;
    // The entry and Active are both gone before Stop runs, so a "Stopped" handler can queue the
    // same task anew.
    Queue.removeAt(index);
    if (wasActive) {
        Active = nullptr;
        task->Stop();
    }
    // Counted after the stop handlers, so a task they queued holds the signal back.
    if (Queue.count == 0)
        EmitSignal(SignalemptyIndex());
    // Does nothing if a handler has already put the head of the queue to work.
    if (wasActive)
        Schedule();
}

// Compared on the low 32 bits like everything else the manager decides: "can_Start" must
// foretell what a "Start" would do, and the queue order and the scheduler that stops the
// running task see only those bits. On full 64-bit values the answer could contradict the
// scheduler (a priority of 2^32 + 5 runs below one of 10, yet would compare above it), and an
// unset priority would rank below every other instead of at 0.
bool TaskManager::CanStart(TaskBase* task) {
    if (!Active)
        return true;
    if (!task || task->GetPriority32() <= Active->GetPriority32())
        return false;
    // From version 5 on the running task must be able to stop; below that, or without an engine,
    // the asking task's own CanStop decides.
    const bool newer = engine && engine->GetDiridVersion() >= 5;
    return newer ? Active->CanStop() : task->CanStop();
}

void TaskManager::ChangePriority(TaskBase* task, int priority) {
    if (!task || ReportTakenPriority(task, priority))
        return;
    task->Setpriority(priority);
    const int index = FindQueued(task);
    if (index < 0)
        return;
    // Taken out and put back to keep the queue sorted, without Remove, so the task is not stopped
    // just for moving. If a running 9 drops to 3 while a 5 waits, the queue becomes 5, 3 and
    // Schedule swaps them.
    Queue.removeAt(index);
    InsertToQueue(task);
    Schedule();
}

void TaskManager::SlotHandlerstopAll(const long long&) {
    OnstopAll();
}

void TaskManager::SlotHandlerforcedStopAll(const long long&) {
    OnforcedStopAll();
}

void TaskManager::OnstopAll() {
    // A stop-all run from a handler inside another must not let start requests back in
    // for the rest of the outer one, or a task restarted from its "Stopped" never leaves.
    const bool outer = stoppingAll;
    stoppingAll = true;
    // Removing the running task starts the next one, which may in turn be removed.
    int i = 0;
    // The index stays put after a removal because later entries move down. With a running 9, a 5
    // that cannot stop and a 2, removing 9 starts 5, which is skipped, then 2 goes and 5 runs on.
    while (i < Queue.count) {
        TaskBase* task = Queue[i];
        if (task->CanStop())
            Remove(task);
        else
            ++i;
    }
    if (Queue.count > 0)
        Schedule();
    // Restored before the signal, so that unless an outer stop-all is still going, handlers of
    // this "empty" can start tasks; those of the one fired inside Remove cannot. A stop-all on an
    // empty queue fires it too.
    stoppingAll = outer;
    if (Queue.count == 0)
        EmitSignal(SignalemptyIndex());
}

// CanStop is not asked. Each removal of the running head starts the next task before that one is
// removed in turn, so a waiting task may see a Start and then a Stop. The loop ends because Add
// refuses requests meanwhile.
void TaskManager::OnforcedStopAll() {
    const bool outer = stoppingAll;
    stoppingAll = true;
    while (Queue.count > 0)
        Remove(Queue[0]);
    stoppingAll = outer;
    if (Queue.count == 0)
        EmitSignal(SignalemptyIndex());
}

// Stops or drops the first task holding this priority without asking CanStop, and returns at once
// because the removal and its handlers may have changed the queue.
void TaskManager::OnstopThisPriority(const long long& value) {
    const int p = Low32(value);
    for (int i = 0; i < Queue.count; ++i) {
        if (Queue[i]->GetPriority32() == p) {
            Remove(Queue[i]);
            return;
        }
    }
}

// ---- TaskManagerInterface --------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TaskManagerInterface)

void TaskManagerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "TaskManagerInterface",
                   &TaskManagerInterface::Create, false);
    static GLObjectPVPTaskManager p_TaskManager;
    desc.AddProperty<&TaskManagerInterface::SetTaskManager, &TaskManagerInterface::GetTaskManager>(
        "TaskManager", &p_TaskManager, GLConstants::propertyFlagSerializable);
    desc.AddSlot("stopAll", "void", GLSetter::Make<&TaskManagerInterface::SlotHandlerstopAll>());
    desc.AddSlot("forcedStopAll", "void", GLSetter::Make<&TaskManagerInterface::SlotHandlerforcedStopAll>());
    desc.AddSlot("getActivePriority", "void",
                 GLSetter::Make<&TaskManagerInterface::SlotHandlergetActivePriority>());
    desc.AddSignal("activePriority", "Qo::s64", SignalactivePriorityIndex());
    desc.AddSignal("noActiveTask", "void", SignalnoActiveTaskIndex());
    GLTarget::RegisterTarget(&desc);
}

TaskManagerInterface::~TaskManagerInterface() {}

void TaskManagerInterface::SlotHandlerstopAll(const long long&) {
    if (m_TaskManager)
        m_TaskManager->OnstopAll();
}

void TaskManagerInterface::SlotHandlerforcedStopAll(const long long&) {
    if (m_TaskManager)
        m_TaskManager->OnforcedStopAll();
}

void TaskManagerInterface::SlotHandlergetActivePriority(const long long&) {
    OngetActivePriority();
}

// Sends the full 64-bit priority, not the low 32 bits the manager compares, so 2^32 + 5 goes out
// unchanged. Without a manager neither signal fires.
void TaskManagerInterface::OngetActivePriority() {
    if (!m_TaskManager)
        return;
    if (TaskBase* running = m_TaskManager->GetActiveTask())
        EmitValue(SignalactivePriorityIndex(), running->Getpriority());
    else
        EmitSignal(SignalnoActiveTaskIndex());
}
