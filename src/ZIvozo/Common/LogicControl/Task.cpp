/*
 * Passes a task's slot requests to its manager and turns the manager's answers into signals.
 * OnStart and OnStop call the manager's Add and Remove; the manager calls back Start, Stop or
 * RequestInterrupt, often still inside the request, and those fire the signals. GetTM joins the
 * two sides. The pausable kind keeps one flag that tells a fresh start from a continue and a real
 * stop from a pause.
 */
#include "ZIvozo/Common/LogicControl/Task.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/LogicControl/TaskManager.h"

// ---- TaskBase --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TaskBase)

void TaskBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "TaskBase", &TaskBase::Create, false);
    static GLInt64PVP p_priority(GLConstants::invalidS64);
    desc.AddProperty<&TaskBase::Setpriority, &TaskBase::Getpriority>("priority", &p_priority,
                                                                     GLConstants::propertyFlagSerializable);
    desc.AddSlot("isCanStart", "void", GLSetter::Make<&TaskBase::OnisCanStart>());
    desc.AddSlot("Start", "void", GLSetter::Make<&TaskBase::OnStart>());
    desc.AddSlot("Stop", "void", GLSetter::Make<&TaskBase::OnStop>());
    desc.AddSlot("Cancel_IfNotActivated", "void", GLSetter::Make<&TaskBase::OnCancel_IfNotActivated>());
    desc.AddSlot<&TaskBase::OnchangePriority>("changePriority");
    desc.AddSignal("can_Start", "void", Signalcan_StartIndex());
    desc.AddSignal("cannot_Start", "void", Signalcannot_StartIndex());
    desc.AddSignal("Started", "void", SignalStartedIndex());
    desc.AddSignal("prioritySlotBusy", "void", SignalprioritySlotBusyIndex());
    desc.AddSignal("Stopped", "void", SignalStoppedIndex());
    GLTarget::RegisterTarget(&desc);
}

TaskBase::~TaskBase() {}

// Keeps the low 32 bits only, so a reset may not restore the full value: 2^32 + 5 comes back as 5,
// and the unset default 0x8000000000000000 as 0.
void TaskBase::Initialize() {
    initialPriority = GetPriority32();
}

void TaskBase::Reset() {
    priority = initialPriority;
}

int TaskBase::GetState() {
    TaskManager* manager = GetTM();
    return manager ? manager->GetState(this) : 0;
}

float TaskBase::GetStateF() {
    return float(GetState());
}

void TaskBase::OnStart() {
    if (TaskManager* manager = GetTM())
        manager->Add(this);
}

void TaskBase::OnStop() {
    if (TaskManager* manager = GetTM())
        manager->Remove(this);
}

// The base has no manager to name; Task overrides this with its "TaskManager" reference. Callers
// must therefore check for null.
TaskManager* TaskBase::GetTM() {
    return nullptr;
}

bool TaskBase::CanStop() {
    return true;
}

void TaskBase::Start() {
    EmitSignal(SignalStartedIndex());
}

void TaskBase::Stop() {
    EmitSignal(SignalStoppedIndex());
}

void TaskBase::RequestInterrupt(int) {}

void TaskBase::OnisCanStart() {
    TaskManager* manager = GetTM();
    if (!manager)
        return;
    // Only asks: nothing is queued or stopped, and the answer holds just for this moment.
    EmitSignal(manager->CanStart(this) ? Signalcan_StartIndex() : Signalcannot_StartIndex());
}

// Drops a waiting request. The running task is left alone, and since Remove calls Stop only for
// the running one, no "Stopped" fires here.
void TaskBase::OnCancel_IfNotActivated() {
    TaskManager* manager = GetTM();
    if (manager && manager->GetActiveTask() != this)
        manager->Remove(this);
}

void TaskBase::OnchangePriority(const long long& value) {
    if (TaskManager* manager = GetTM())
        manager->ChangePriority(this, int((unsigned long long)value & 0xFFFFFFFFull));
}

// ---- Task ------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Task)

void Task::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*TaskBase::GetDescStatic(), registered, "Task", &Task::Create, false);
    static GLObjectPVPTaskManager p_TaskManager;
    // Flag 0 leaves the reference unmarked for serialization, unlike the priority in the base.
    desc.AddProperty<&Task::SetTaskManager, &Task::GetTaskManager>("TaskManager", &p_TaskManager, 0);
    GLTarget::RegisterTarget(&desc);
}

void Task::Initialize() {
    TaskBase::Initialize();
}

// ---- TaskPausable ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TaskPausable)

void TaskPausable::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Task::GetDescStatic(), registered, "TaskPausable", &TaskPausable::Create, false);
    static GLBoolPVP p_Paused(false);
    desc.AddProperty<&TaskPausable::SetPaused, &TaskPausable::GetPaused>(
        "Paused", &p_Paused, GLConstants::propertyFlagSerializable);
    desc.AddSignal("Continue", "void", SignalContinueIndex());
    desc.AddSignal("Pause", "void", SignalPauseIndex());
    GLTarget::RegisterTarget(&desc);
}

void TaskPausable::OnStart() {
    // The member named TaskManager hides the class of the same name here, so the type needs the
    // "class" keyword.
    class TaskManager* manager = GetTM();
    if (!manager)
        return;
    // A fresh start: "Started", never "Continue".
    Paused = false;
    // Add may call Start before it returns, and Start reads Paused, so the flag has to be cleared
    // by now.
    manager->Add(this);
}

void TaskPausable::OnStop() {
    class TaskManager* manager = GetTM();
    if (!manager)
        return;
    // Set first, so that taking the running place away fires "Stopped", not "Pause".
    Paused = true;
    manager->Remove(this);
}

void TaskPausable::Start() {
    // A flag set by an earlier Stop makes this a resume. Asking through OnStart while paused
    // clears the flag, so that run counts as a fresh one.
    const bool resumed = Paused;
    EmitSignal(resumed ? SignalContinueIndex() : SignalStartedIndex());
    Paused = false;
}

// Reached both for a requested stop and for making way. OnStop has set the flag in the first case;
// in the second it is still false, and setting it afterwards makes the next Start a "Continue".
void TaskPausable::Stop() {
    if (Paused) {
        EmitSignal(SignalStoppedIndex());
        return;
    }
    EmitSignal(SignalPauseIndex());
    Paused = true;
}

void TaskPausable::Reset() {
    TaskBase::Reset();
    Paused = false;
}

// Skipping needs both the manager's SkipHotseat and the engine's user flag; without a manager or
// an engine a serializable property is saved as usual.
bool TaskPausable::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!(property.flags & GLConstants::propertyFlagSerializable))
        return false;
    class TaskManager* manager = GetTM();
    if (manager && manager->GetSkipHotseat() && engine &&
        engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode")))
        return false;
    return true;
}

// ---- TaskUnInterruptable ---------------------------------------------------------------------

GL_IMPLEMENT_TARGET(TaskUnInterruptable)

void TaskUnInterruptable::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Task::GetDescStatic(), registered, "TaskUnInterruptable", &TaskUnInterruptable::Create,
                   false);
    desc.AddSignal("InterruptNeed", "void", SignalInterruptNeedIndex());
    desc.AddSignal("InterruptNeed_with_priority", "Qo::s64", SignalInterruptNeed_with_priorityIndex());
    GLTarget::RegisterTarget(&desc);
}

// Asks without forcing: the task keeps the running place until it is removed. Both signals fire,
// the plain one first, even when a handler of the first has already stopped the task.
void TaskUnInterruptable::RequestInterrupt(int waitingPriority) {
    EmitSignal(SignalInterruptNeedIndex());
    const long long widened = waitingPriority;
    EmitValue(SignalInterruptNeed_with_priorityIndex(), widened);
}
