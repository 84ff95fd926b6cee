// Tasks and the task manager: scripted scenarios checked against one ordered record of every
// task and manager signal, with handlers that start and stop tasks from inside signals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/LogicControl/GLControlObjects.h"
#include "ZIvozo/Common/LogicControl/Task.h"
#include "ZIvozo/Common/LogicControl/TaskManager.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "support/CountingNew.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;
using Lines = std::vector<std::string>;

// Plays scenarios on a task manager and compares the exact order of the signals that come out. A
// TaskWorld owns an engine with one manager and gives each signal of a watched object its own
// probe, so the process-wide HarnessProbe log becomes the record. A scenario makes its tasks,
// calls Start to initialise and reset the engine, then drives objects by slot name through Slot.
// Take returns and empties the record, QueueIds shows the queue order, and On lets a signal run
// code that calls back into the manager while it is still working.
constexpr long long kUnset = (long long)0x8000000000000000ull;

// Every signal of the objects it watches reaches a probe named "<object>.<signal>"; the
// record reads "<object>.<signal>" for void signals and "<object>.<signal>(value)" else.
class TaskWorld {
public:
    // The log is emptied first because it is shared by the whole process and may hold entries from
    // an earlier world. The manager is watched from the start; tasks are watched as MakeTask
    // creates them.
    explicit TaskWorld(int diridVersion = 20, int debugVersion = 1) : engine(diridVersion, debugVersion) {
        HarnessProbe::Log().clear();
        manager = engine.Make<TaskManager>("TM");
        Watch(manager);
    }
    ~TaskWorld() { HarnessProbe::Log().clear(); }

    // Priority and manager are set before the engine is initialised when this runs ahead of Start,
    // so a later reset can return to that priority. TaskBase has no manager property, so for it
    // the owner is ignored and the setter call is not compiled. A null owner makes a task without
    // a manager.
    template <class T> T* MakeTask(const std::string& id, long long priority, TaskManager* owner) {
        T* task = engine.Make<T>(id);
        task->Setpriority(priority);
        if constexpr (!std::is_same_v<T, TaskBase>)
            task->SetTaskManager(owner);
        Watch(task);
        return task;
    }
    template <class T> T* MakeTask(const std::string& id, long long priority) {
        return MakeTask<T>(id, priority, manager);
    }
    // Walks the object's descriptor, so inherited signals listed there are watched too. A void
    // signal goes to the probe's "void" slot and others to "Qo::s64", which suits the signals of
    // tasks and managers because they carry no other argument type.
    void Watch(GLTarget* object) {
        for (int i = 0; i < object->desc->signals.count; ++i) {
            const GLSignalDesc& signal = object->desc->signals[i];
            const std::string name = gltest::detail::Text(signal.name);
            const std::string type = gltest::detail::Text(signal.argumentType);
            auto* probe = engine.Make<HarnessProbe>(gltest::IdOf(object) + "." + name);
            probes[gltest::IdOf(object) + "." + name] = probe;
            // Read again for each connection, as every Connect call here takes the current
            // connector count as its index.
            const int connector = engine.GetConnectorCount();
            EXPECT_TRUE(GLTarget::Connect(object, signal.name, probe,
                                          GLStr::Ref(type == "void" ? "void" : "Qo::s64"),
                                          unsigned(connector)));
        }
    }
    // The order matters: initialisation records the priorities, the reset puts the objects into
    // their starting state, and the log is emptied last so that the first Take shows only what the
    // scenario did.
    void Start() {
        engine.Initialize();
        engine.PostInitialize();
        engine.Reset();
        HarnessProbe::Log().clear();
    }
    // A handler of the signal, run after it is recorded.
    void On(const std::string& signal, std::function<void()> action) {
        // at() throws for a name that is not watched, so a misspelled signal cannot leave a
        // handler silently unused.
        HarnessProbe* probe = probes.at(signal);
        // The action is stored for both slots because the signal's name does not tell its argument
        // type; only the connected slot will call it. A second On for the same signal replaces the
        // first.
        probe->reactions["void"] = [action](HarnessProbe&, const void*) { action(); };
        probe->reactions["Qo::s64"] = [action](HarnessProbe&, const void*) { action(); };
    }

    // The record since the last call.
    Lines Take() {
        // Void entries lose their value, so "A.Started" stands alone, while a value is shown in
        // brackets, as in "TM.prioritySlotIsAlreadyUsed(5)".
        Lines lines;
        for (const gltest::ProbeEntry& e : HarnessProbe::Log())
            lines.push_back(e.slot == "void" ? e.object : e.object + "(" + e.value + ")");
        // Emptied after copying, so each Take covers just the steps since the one before.
        HarnessProbe::Log().clear();
        return lines;
    }

    TestEngine engine;
    TaskManager* manager = nullptr;
    std::map<std::string, HarnessProbe*> probes;
};

// Finds the slot by name and passes the address of a 64-bit value, which void slots are given as
// well. The assertion ends only this helper: an unknown slot fails the test but the caller goes
// on.
void Slot(GLTarget* object, const char* slot, long long value = 0) {
    const int index = object->FindSlot(GLStr::Ref(slot));
    ASSERT_GE(index, 0) << slot;
    object->GetSlot(index).handler.Call(&value);
}

// Lists the queue in the manager's own order. In the scenarios this runs from highest to lowest
// priority, with the running task included.
std::vector<std::string> QueueIds(TaskManager* manager) {
    std::vector<std::string> ids;
    for (TaskBase* task : manager->GetQueuedTasks())
        ids.push_back(gltest::IdOf(task));
    return ids;
}

class TaskTest : public ::testing::Test {};

// ---- vocabulary -------------------------------------------------------------------------------

TEST_F(TaskTest, DescriptorsPinTheVocabulary) {
    gltest::ClassVocabulary base;
    base.name = "TaskBase";
    base.properties = {{"priority", "s64", 2}};
    base.slots = {{"isCanStart", "void"},
                  {"Start", "void"},
                  {"Stop", "void"},
                  {"Cancel_IfNotActivated", "void"},
                  {"changePriority", "Qo::s64"}};
    base.signals = {{"can_Start", "void"},
                    {"cannot_Start", "void"},
                    {"Started", "void"},
                    {"prioritySlotBusy", "void"},
                    {"Stopped", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*TaskBase::GetDescStatic(), base));

    // Copying the base vocabulary and appending to it also fixes the order: the inherited members
    // come first in each derived descriptor.
    gltest::ClassVocabulary task = base;
    task.name = "Task";
    task.properties.push_back({"TaskManager", "TaskManager", 0});
    EXPECT_TRUE(gltest::MatchesVocabulary(*Task::GetDescStatic(), task));

    gltest::ClassVocabulary pausable = task;
    pausable.name = "TaskPausable";
    pausable.properties.push_back({"Paused", "bool", 2});
    pausable.signals.push_back({"Continue", "void"});
    pausable.signals.push_back({"Pause", "void"});
    EXPECT_TRUE(gltest::MatchesVocabulary(*TaskPausable::GetDescStatic(), pausable));

    gltest::ClassVocabulary unInterruptable = task;
    unInterruptable.name = "TaskUnInterruptable";
    unInterruptable.signals.push_back({"InterruptNeed", "void"});
    unInterruptable.signals.push_back({"InterruptNeed_with_priority", "Qo::s64"});
    EXPECT_TRUE(gltest::MatchesVocabulary(*TaskUnInterruptable::GetDescStatic(), unInterruptable));

    gltest::ClassVocabulary manager;
    manager.name = "TaskManager";
    manager.properties = {{"Queue", "[TaskBase]", 2},
                          {"Priorities", "[TaskBase]", 2, 0, 3},
                          {"Active", "TaskBase", 2},
                          {"SkipHotseat", "bool", 2}};
    manager.slots = {{"stopAll", "void"}, {"forcedStopAll", "void"}, {"stopThisPriority", "Qo::s64"}};
    manager.signals = {{"empty", "void"}, {"prioritySlotIsAlreadyUsed", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*TaskManager::GetDescStatic(), manager));

    gltest::ClassVocabulary front;
    front.name = "TaskManagerInterface";
    front.properties = {{"TaskManager", "TaskManager", 2}};
    front.slots = {{"stopAll", "void"}, {"forcedStopAll", "void"}, {"getActivePriority", "void"}};
    front.signals = {{"activePriority", "Qo::s64"}, {"noActiveTask", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*TaskManagerInterface::GetDescStatic(), front));

    // The class chains: every task is a state holder, as is the manager.
    EXPECT_TRUE(GLTarget::IsInstanceOf(TaskPausable::GetDescStatic(), Qo::PureString("StateHolder", 11)));
    EXPECT_TRUE(GLTarget::IsInstanceOf(TaskManager::GetDescStatic(), Qo::PureString("StateHolder", 11)));
    const GLPropertyDesc& queue = TaskManager::GetDescStatic()->properties[0];
    EXPECT_EQ(gltest::detail::Text(queue.provider->GetDefinition(0)), "TaskBase[]");
    const GLPropertyDesc& active = TaskManager::GetDescStatic()->properties[2];
    EXPECT_EQ(gltest::detail::Text(active.provider->GetDefinition(0)), "ObjectSelector(TaskBase,True)");
}

TEST_F(TaskTest, ClassesFollowTheFarLinksInTheThirdList) {
    int count = 0;
    const GLTypeRegistrar* list = GLControlObjects3Registrars(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i].className);
    const std::vector<std::string> expected = {"FarReceiverSTRING",    "TaskBase", "TaskManager",
                                               "TaskManagerInterface", "Task",     "TaskPausable",
                                               "TaskUnInterruptable"};
    auto at = std::find(names.begin(), names.end(), "FarReceiverSTRING");
    ASSERT_NE(at, names.end());
    // Compares everything from FarReceiverSTRING to the end of the list, so an entry added,
    // removed or moved after that point fails the check.
    EXPECT_EQ(std::vector<std::string>(at, names.end()), expected);
}

// ---- starting, waiting and asking -------------------------------------------------------------

TEST_F(TaskTest, IdleManagerStartsATaskAndRepeatedRequestsChangeNothing) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 5);
    auto* b = w.MakeTask<Task>("B", 3);
    w.Start();

    Slot(a, "Start");
    EXPECT_EQ(w.Take(), Lines({"A.Started"}));
    // B has priority 3 against the running 5, so it joins the queue without a signal and waits.
    Slot(b, "Start");
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(QueueIds(w.manager), Lines({"A", "B"}));

    // A second start of a queued or running task, a stop of an unqueued one: nothing.
    Slot(a, "Start");
    Slot(b, "Start");
    auto* c = w.MakeTask<Task>("C", 1);
    Slot(c, "Stop");
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(QueueIds(w.manager), Lines({"A", "B"}));
    EXPECT_EQ(w.manager->GetActiveTask(), a);
}

TEST_F(TaskTest, IsCanStartAnswersWithoutChangingAnythingAndAgreesWithStart) {
    struct Case {
        const char* what;
        bool running;
        long long runningPriority;
        long long askingPriority;
        bool can;
    };
    // Priorities are compared by their low 32 bits. 0x100000005 counts as 5 and loses to 6, while
    // 0x700000004 counts as 4 and loses to 5 although the full number is larger. kUnset has zero
    // low bits and so counts as 0: it loses to 1 when asking and gives way to 1 when running.
    const Case cases[] = {
        {"nothing runs", false, 0, 4, true},
        {"equal priority runs", true, 5, 5, false},
        {"higher priority runs", true, 5, 3, false},
        {"lower priority runs", true, 5, 7, true},
        {"unset asker counts as 0", true, 1, kUnset, false},
        {"unset runner counts as 0", true, kUnset, 1, true},
        {"only the low 32 bits count", true, 0x100000005ll, 6, true},
        {"high bits do not lift a lower asker", true, 5, 0x700000004ll, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskWorld w;
        auto* runner = w.MakeTask<Task>("R", 0);
        auto* asker = w.MakeTask<Task>("Q", 0);
        w.Start();
        // Set after the reset, which would put an unset priority to 0.
        runner->Setpriority(c.runningPriority);
        asker->Setpriority(c.askingPriority);
        if (c.running)
            Slot(runner, "Start");
        w.Take();
        // Kept from before the question so that the comparison after it shows that asking left the
        // running priority alone.
        const int state = w.manager->GetState();
        Slot(asker, "isCanStart");
        EXPECT_EQ(w.Take(), Lines({c.can ? "Q.can_Start" : "Q.cannot_Start"}));
        EXPECT_EQ(w.manager->GetState(), state);
        EXPECT_EQ(asker->GetState(), 0);
        // What the start request then does.
        Slot(asker, "Start");
        const Lines after = w.Take();
        // Only "Q.Started" is looked for, since the rest of the record depends on the row: a
        // successful start may also stop the runner, and an equal priority brings the busy signals
        // instead.
        const bool started = std::find(after.begin(), after.end(), "Q.Started") != after.end();
        EXPECT_EQ(started, c.can);
    }
}

TEST_F(TaskTest, CanStartOfAnUninterruptibleTaskDependsOnTheDiridVersion) {
    struct Case {
        int dirid;
        const char* answer;
    };
    // The same question gets opposite answers on either side of the boundary: U with priority 2
    // asks while the plain task P runs with 1. At 4 it is refused although it is higher; at 5 it
    // is accepted because the running task can be interrupted.
    const Case cases[] = {{4, "U.cannot_Start"}, {5, "U.can_Start"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirid);
        TaskWorld w(c.dirid);
        auto* plain = w.MakeTask<Task>("P", 1);
        auto* u = w.MakeTask<TaskUnInterruptable>("U", 2);
        w.Start();
        Slot(plain, "Start");
        w.Take();
        Slot(u, "isCanStart");
        EXPECT_EQ(w.Take(), Lines({c.answer}));
    }
    // From dirid 5 on the running task decides: an uninterruptible one keeps a higher asker out.
    TaskWorld w(5);
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 1);
    auto* high = w.MakeTask<Task>("H", 2);
    w.Start();
    Slot(u, "Start");
    w.Take();
    Slot(high, "isCanStart");
    EXPECT_EQ(w.Take(), Lines({"H.cannot_Start"}));
}

// ---- making way --------------------------------------------------------------------------------

TEST_F(TaskTest, AHigherTaskStopsAPlainTaskWhichStartsAgainAfterIt) {
    TaskWorld w;
    auto* low = w.MakeTask<Task>("L", 1);
    auto* high = w.MakeTask<Task>("H", 2);
    w.Start();
    Slot(low, "Start");
    Slot(high, "Start");
    // The running task is stopped before the higher one starts, so the two do not overlap. L stays
    // in the queue with state 1, which is why it starts again by itself once H stops.
    EXPECT_EQ(w.Take(), Lines({"L.Started", "L.Stopped", "H.Started"}));
    EXPECT_EQ(low->GetState(), 1);
    EXPECT_EQ(high->GetState(), 2);
    Slot(high, "Stop");
    EXPECT_EQ(w.Take(), Lines({"H.Stopped", "L.Started"}));
    Slot(low, "Stop");
    // The manager reports "empty" after the last task's own signal, as nothing is left to start.
    EXPECT_EQ(w.Take(), Lines({"L.Stopped", "TM.empty"}));
}

TEST_F(TaskTest, APausableTaskPausesContinuesAndStopsByItsOwnRequest) {
    TaskWorld w;
    auto* p = w.MakeTask<TaskPausable>("P", 1);
    auto* high = w.MakeTask<Task>("H", 2);
    w.Start();
    Slot(p, "Start");
    Slot(high, "Start");
    // In place of "Stopped", a pausable task signals "Pause" when it must make way, and the Paused
    // flag remembers this so that its next turn gives "Continue" and not "Started".
    EXPECT_EQ(w.Take(), Lines({"P.Started", "P.Pause", "H.Started"}));
    EXPECT_TRUE(p->GetPaused());
    Slot(high, "Stop");
    EXPECT_EQ(w.Take(), Lines({"H.Stopped", "P.Continue"}));
    EXPECT_FALSE(p->GetPaused());

    // Its own stop while running: "Stopped".
    Slot(p, "Stop");
    EXPECT_EQ(w.Take(), Lines({"P.Stopped", "TM.empty"}));

    // Its own stop while waiting: nothing; the next start begins afresh.
    Slot(high, "Start");
    // H is running again, so P only waits here and has not begun. Stopping it now removes it with
    // no signal, and its later start is a plain "Started".
    Slot(p, "Start");
    Slot(p, "Stop");
    EXPECT_EQ(w.Take(), Lines({"H.Started"}));
    EXPECT_EQ(p->GetState(), 0);
    Slot(high, "Stop");
    Slot(p, "Start");
    EXPECT_EQ(w.Take(), Lines({"H.Stopped", "TM.empty", "P.Started"}));
}

TEST_F(TaskTest, AnUninterruptibleTaskIsAskedToMakeWayWithTheHeadsPriority) {
    TaskWorld w;
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 1);
    auto* b = w.MakeTask<Task>("B", 2);
    // The low 32 bits are 3, so C ranks above B, and the request to make way will carry 3.
    auto* c = w.MakeTask<Task>("C", 0x300000003ll);
    auto* low = w.MakeTask<Task>("D", 0);
    w.Start();
    Slot(u, "Start");
    Slot(b, "Start");
    // U keeps running although B is higher; it is asked to make way, first without and then with
    // the priority of the queue's head, here 2.
    EXPECT_EQ(w.Take(), Lines({"U.Started", "U.InterruptNeed", "U.InterruptNeed_with_priority(2)"}));
    Slot(c, "Start");
    EXPECT_EQ(w.Take(), Lines({"U.InterruptNeed", "U.InterruptNeed_with_priority(3)"}));
    // A lower request waits silently; a request below the head still repeats the request
    // with the head's priority.
    Slot(low, "Start");
    EXPECT_EQ(w.Take(), Lines());
    Slot(b, "Stop");
    EXPECT_EQ(w.Take(), Lines());
    // B's own priority is 2, but C still heads the queue, so the repeated request carries 3. B
    // ranks above the running U, which is what sets the request off; D with 0 did not.
    Slot(b, "Start");
    EXPECT_EQ(w.Take(), Lines({"U.InterruptNeed", "U.InterruptNeed_with_priority(3)"}));
    // The manager's state is the priority of the running task, and U with 1 is still running
    // despite two higher tasks in the queue.
    EXPECT_EQ(w.manager->GetState(), 1);
    // The task makes way by its own stop. The head of the queue, C, then starts, and B and D keep
    // waiting in priority order.
    Slot(u, "Stop");
    EXPECT_EQ(w.Take(), Lines({"U.Stopped", "C.Started"}));
    EXPECT_EQ(QueueIds(w.manager), Lines({"C", "B", "D"}));
}

// ---- taken priorities and priority changes ------------------------------------------------

TEST_F(TaskTest, ATakenPriorityIsReportedAndTheTaskStaysOut) {
    TaskWorld w;
    auto* holder = w.MakeTask<Task>("A", 5);
    auto* other = w.MakeTask<Task>("W", 2);
    auto* late = w.MakeTask<Task>("B", 0);
    w.Start();
    // After the reset, which keeps only the low 32 bits.
    late->Setpriority(0x100000005ll);
    Slot(holder, "Start");
    Slot(other, "Start");
    w.Take();
    Slot(late, "Start");
    // The manager speaks first, giving the taken number as 5, and then the refused task. B stays
    // out of the queue with state 0.
    EXPECT_EQ(w.Take(), Lines({"TM.prioritySlotIsAlreadyUsed(5)", "B.prioritySlotBusy"}));
    EXPECT_EQ(late->GetState(), 0);
    EXPECT_EQ(QueueIds(w.manager), Lines({"A", "W"}));

    // Reported for a waiting holder as well.
    Slot(late, "changePriority", 2);
    EXPECT_EQ(w.Take(), Lines({"TM.prioritySlotIsAlreadyUsed(2)", "B.prioritySlotBusy"}));
    // A refused change leaves the old number whole, high bits included.
    EXPECT_EQ(late->Getpriority(), 0x100000005ll);
}

TEST_F(TaskTest, AHandlerThatStopsTheHolderLetsTheNewTaskIn) {
    TaskWorld w;
    auto* holder = w.MakeTask<Task>("A", 5);
    auto* late = w.MakeTask<Task>("B", 5);
    w.Start();
    Slot(holder, "Start");
    w.Take();
    // The handler runs while B's start request is still in progress. Stopping A there empties the
    // queue, hence "TM.empty", and the request then goes through: B starts and no
    // "B.prioritySlotBusy" follows.
    w.On("TM.prioritySlotIsAlreadyUsed", [&] { Slot(holder, "Stop"); });
    Slot(late, "Start");
    EXPECT_EQ(w.Take(), Lines({"TM.prioritySlotIsAlreadyUsed(5)", "A.Stopped", "TM.empty", "B.Started"}));
    EXPECT_EQ(QueueIds(w.manager), Lines({"B"}));
}

TEST_F(TaskTest, AHandlerThatQueuesTheTaskItselfLeavesOneEntry) {
    TaskWorld w;
    auto* holder = w.MakeTask<Task>("A", 5);
    auto* late = w.MakeTask<Task>("B", 5);
    w.Start();
    Slot(holder, "Start");
    w.Take();
    // The handler frees the slot, starts the newcomer, then moves it elsewhere.
    bool once = true;
    // By the time the outer start request resumes, B is already queued, running and moved to
    // priority 8. The request must notice this and not add B again, so "B.Started" appears once
    // and the queue holds one entry.
    w.On("TM.prioritySlotIsAlreadyUsed", [&] {
        if (!once)
            return;
        once = false;
        Slot(holder, "Stop");
        Slot(late, "Start");
        Slot(late, "changePriority", 8);
    });
    Slot(late, "Start");
    EXPECT_EQ(w.Take(), Lines({"TM.prioritySlotIsAlreadyUsed(5)", "A.Stopped", "TM.empty", "B.Started"}));
    EXPECT_EQ(QueueIds(w.manager), Lines({"B"}));
    EXPECT_EQ(w.manager->GetState(), 8);
}

TEST_F(TaskTest, ChangingPriorityReordersAndSchedules) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 5);
    auto* waiting = w.MakeTask<Task>("W", 1);
    auto* p = w.MakeTask<TaskPausable>("P", 2);
    auto* idle = w.MakeTask<Task>("I", 3);
    w.Start();
    Slot(a, "Start");
    Slot(waiting, "Start");
    Slot(p, "Start");
    w.Take();

    // To its own value: both signals, nothing changes.
    Slot(a, "changePriority", 5);
    // A task's own priority counts as taken, so the change is refused with both signals just as if
    // another task held it.
    EXPECT_EQ(w.Take(), Lines({"TM.prioritySlotIsAlreadyUsed(5)", "A.prioritySlotBusy"}));
    EXPECT_EQ(QueueIds(w.manager), Lines({"A", "P", "W"}));

    // A waiting task lifted above the running one starts; the low 32 bits are taken.
    Slot(waiting, "changePriority", 0x500000009ll);
    // 0x500000009 is cut to 9, which is above A's 5, so W takes over. The queue becomes W 9, A 5,
    // P 2.
    EXPECT_EQ(w.Take(), Lines({"A.Stopped", "W.Started"}));
    EXPECT_EQ(waiting->Getpriority(), 9);
    EXPECT_EQ(QueueIds(w.manager), Lines({"W", "A", "P"}));
    EXPECT_EQ(w.manager->GetState(), 9);

    // Lowered below a waiting task, the running one makes way.
    Slot(waiting, "changePriority", -4);
    EXPECT_EQ(w.Take(), Lines({"W.Stopped", "A.Started"}));
    EXPECT_EQ(QueueIds(w.manager), Lines({"A", "P", "W"}));

    // An unqueued task only takes the value.
    Slot(idle, "changePriority", 4);
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(idle->Getpriority(), 4);
    EXPECT_EQ(idle->GetState(), 0);

    // A reset goes back to the priorities of initialisation, for pausable tasks too.
    Slot(p, "changePriority", 7);
    EXPECT_EQ(p->Getpriority(), 7);
    w.engine.Reset();
    EXPECT_EQ(waiting->Getpriority(), 1);
    EXPECT_EQ(p->Getpriority(), 2);
    EXPECT_EQ(idle->Getpriority(), 3);
}

// ---- cancelling and stop-alls ------------------------------------------------------------------

TEST_F(TaskTest, CancelIfNotActivatedRemovesOnlyAWaitingTask) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 5);
    auto* b = w.MakeTask<TaskPausable>("B", 2);
    w.Start();
    Slot(a, "Start");
    Slot(b, "Start");
    w.Take();
    // A is running, so the cancel has no effect; taking a running task out needs "Stop", as the
    // end of the scenario shows.
    Slot(a, "Cancel_IfNotActivated");
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(a->GetState(), 2);
    // B waits and leaves the queue without a signal, since it was not started.
    Slot(b, "Cancel_IfNotActivated");
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(b->GetState(), 0);
    EXPECT_EQ(QueueIds(w.manager), Lines({"A"}));
    // Not queued: unchanged.
    Slot(b, "Cancel_IfNotActivated");
    EXPECT_EQ(w.Take(), Lines());
    Slot(a, "Stop");
    EXPECT_EQ(w.Take(), Lines({"A.Stopped", "TM.empty"}));
}

TEST_F(TaskTest, StopAllKeepsARunningUninterruptibleTaskAndDropsTheWaitingOnesSilently) {
    TaskWorld w;
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 9);
    auto* a = w.MakeTask<Task>("A", 2);
    auto* p = w.MakeTask<TaskPausable>("P", 1);
    w.Start();
    Slot(u, "Start");
    Slot(a, "Start");
    Slot(p, "Start");
    w.Take();
    Slot(w.manager, "stopAll");
    // U is running and cannot be interrupted, so it stays, and "TM.empty" is not sent because the
    // queue still holds it. A and P leave unannounced as neither had its turn.
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(QueueIds(w.manager), Lines({"U"}));
    EXPECT_EQ(u->GetState(), 2);
    EXPECT_FALSE(w.manager->IsStoppingAll());
}

TEST_F(TaskTest, StopAllStartsAndStopsEachStoppableTaskInTurn) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 3);
    auto* b = w.MakeTask<TaskPausable>("B", 2);
    auto* c = w.MakeTask<Task>("C", 1);
    auto* d = w.MakeTask<Task>("D", 10);
    w.Start();
    Slot(a, "Start");
    Slot(b, "Start");
    Slot(c, "Start");
    w.Take();
    // A start request from a handler during the stop-all is dropped.
    w.On("B.Started", [&] { Slot(d, "Start"); });
    Slot(w.manager, "stopAll");
    // Trace: A runs and is stopped, B reaches the head, starts and is paused, then C starts and is
    // stopped. "TM.empty" comes twice: taking out the last task reports it, and so does a stop-all
    // that finds the queue empty.
    EXPECT_EQ(w.Take(),
              Lines({"A.Stopped", "B.Started", "B.Pause", "C.Started", "C.Stopped", "TM.empty", "TM.empty"}));
    EXPECT_EQ(d->GetState(), 0);
    EXPECT_EQ(w.manager->GetState(), 0);

    // On an empty queue: "empty" once, for both stop-alls.
    Slot(w.manager, "stopAll");
    EXPECT_EQ(w.Take(), Lines({"TM.empty"}));
    Slot(w.manager, "forcedStopAll");
    EXPECT_EQ(w.Take(), Lines({"TM.empty"}));

    // Start requests are heard again afterwards.
    Slot(d, "Start");
    EXPECT_EQ(w.Take(), Lines({"D.Started"}));
}

TEST_F(TaskTest, AStopAllInsideAnotherKeepsStartRequestsOutUntilTheOuterEnds) {
    // X's "Stopped" runs a stop-all of its own and then starts A, which restarts itself from
    // its "Stopped": the outer stop-all must still drop these requests, or A never leaves.
    for (const char* kind : {"stopAll", "forcedStopAll"}) {
        SCOPED_TRACE(kind);
        TaskWorld w;
        auto* x = w.MakeTask<Task>("X", 3);
        auto* a = w.MakeTask<Task>("A", 2);
        w.Start();
        Slot(x, "Start");
        Slot(a, "Start");
        w.Take();
        // The counter rises with each "A.Stopped". Its cap of 100 ends the restarts if the
        // requests were heard, so that a failure shows as a number and not as an endless loop.
        int restarts = 0;
        w.On("X.Stopped", [&] {
            Slot(w.manager, "forcedStopAll");
            Slot(a, "Start");
        });
        w.On("A.Stopped", [&] {
            if (++restarts < 100)
                Slot(a, "Start");
        });
        Slot(w.manager, kind);
        // Zero means "A.Stopped" did not fire at all: the inner forced stop-all took A out while
        // it was waiting, and the start request that followed in the same handler was dropped.
        EXPECT_EQ(restarts, 0);
        EXPECT_TRUE(QueueIds(w.manager).empty());
        EXPECT_FALSE(w.manager->IsStoppingAll());
        // Heard again once every stop-all has ended.
        Slot(a, "Start");
        EXPECT_EQ(a->GetState(), 2);
    }
}

TEST_F(TaskTest, StopAllStartsAnUninterruptibleTaskThatReachesTheHeadAndKeepsIt) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 3);
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 2);
    auto* c = w.MakeTask<Task>("C", 1);
    w.Start();
    Slot(a, "Start");
    Slot(u, "Start");
    Slot(c, "Start");
    w.Take();
    Slot(w.manager, "stopAll");
    // With A gone U moves to the head and is started, and from then on the stop-all leaves it
    // running. C behind it is dropped without a signal, and the queue is not empty, so there is no
    // "TM.empty".
    EXPECT_EQ(w.Take(), Lines({"A.Stopped", "U.Started"}));
    EXPECT_EQ(QueueIds(w.manager), Lines({"U"}));
}

TEST_F(TaskTest, ForcedStopAllRemovesUninterruptibleTasksToo) {
    TaskWorld w;
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 3);
    auto* a = w.MakeTask<Task>("A", 2);
    auto* p = w.MakeTask<TaskPausable>("P", 1);
    w.Start();
    Slot(u, "Start");
    Slot(a, "Start");
    Slot(p, "Start");
    w.Take();
    Slot(w.manager, "forcedStopAll");
    // The forced variant stops U as well, so the tasks behind it get their short turn: A is
    // started and stopped, P started and paused, followed by the two "TM.empty" signals.
    EXPECT_EQ(w.Take(),
              Lines({"U.Stopped", "A.Started", "A.Stopped", "P.Started", "P.Pause", "TM.empty", "TM.empty"}));
    EXPECT_TRUE(QueueIds(w.manager).empty());
    // The pausable task removed by a stop-all begins afresh.
    Slot(p, "Start");
    // "P.Started" and not "P.Continue": the pause signalled during the stop-all must not be
    // remembered once the task has left the queue.
    EXPECT_EQ(w.Take(), Lines({"P.Started"}));
}

TEST_F(TaskTest, StopThisPriorityStopsTheHolderEvenWhenUninterruptible) {
    TaskWorld w;
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 3);
    auto* a = w.MakeTask<Task>("A", 2);
    auto* b = w.MakeTask<Task>("B", 1);
    w.Start();
    Slot(u, "Start");
    Slot(a, "Start");
    Slot(b, "Start");
    w.Take();
    // No queued task has priority 7, so nothing happens.
    Slot(w.manager, "stopThisPriority", 7);
    EXPECT_EQ(w.Take(), Lines());
    // B waits with priority 1 and is removed without a signal; U goes on running.
    Slot(w.manager, "stopThisPriority", 1);
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(QueueIds(w.manager), Lines({"U", "A"}));
    // The low 32 bits are 3, which is U's priority. U is stopped although it is uninterruptible,
    // and A, next in the queue, starts.
    Slot(w.manager, "stopThisPriority", 0x900000003ll);
    EXPECT_EQ(w.Take(), Lines({"U.Stopped", "A.Started"}));
}

// ---- handlers that act inside the manager --------------------------------------------------

TEST_F(TaskTest, HandlersThatStartOrStopTasksDuringSchedulingAreNotUndone) {
    // L (or the pausable P) runs and H asks; the handler acts while the one is stopped or
    // the other started: 'x' starts X above both, 'y' starts Y between them, 'h' stops H,
    // 'f' runs a forced stop-all.
    struct Case {
        const char* what;
        std::string signal;
        char action;
        Lines expected;
        Lines queue;
    };
    // H has priority 3 and L or P has 1. With X at 5, the nested scheduling starts X, and the
    // outer one must not start H over it. With Y at 2, H is still the head and must be started
    // just once. When H stops itself, L gets its turn again. After the forced stop-all, the outer
    // scheduling must cope with a queue that has become empty.
    const Case cases[] = {
        {"a start from Stopped runs a nested scheduling",
         "L.Stopped",
         'x',
         {"L.Stopped", "X.Started"},
         {"X", "H", "L"}},
        {"a start from Pause runs a nested scheduling",
         "P.Pause",
         'y',
         {"P.Pause", "H.Started"},
         {"H", "Y", "P"}},
        {"a task stopping itself from Started",
         "H.Started",
         'h',
         {"L.Stopped", "H.Started", "H.Stopped", "L.Started"},
         {"L"}},
        {"a forced stop-all from Stopped empties the queue",
         "L.Stopped",
         'f',
         {"L.Stopped", "TM.empty", "TM.empty"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskWorld w;
        TaskBase* low = nullptr;
        // The low task takes the kind and id that the signal name needs: "Pause" exists only on a
        // pausable task, and On looks up the exact name "P.Pause".
        if (c.signal[0] == 'P')
            low = w.MakeTask<TaskPausable>("P", 1);
        else
            low = w.MakeTask<Task>("L", 1);
        auto* high = w.MakeTask<Task>("H", 3);
        auto* x = w.MakeTask<Task>("X", 5);
        auto* y = w.MakeTask<Task>("Y", 2);
        w.Start();
        Slot(low, "Start");
        // Drops the low task's "Started", so the expected record begins with H's request.
        w.Take();
        w.On(c.signal, [&] {
            switch (c.action) {
            case 'x':
                Slot(x, "Start");
                break;
            case 'y':
                Slot(y, "Start");
                break;
            case 'h':
                Slot(high, "Stop");
                break;
            default:
                Slot(w.manager, "forcedStopAll");
                break;
            }
        });
        Slot(high, "Start");
        EXPECT_EQ(w.Take(), c.expected);
        EXPECT_EQ(QueueIds(w.manager), c.queue);
        TaskBase* active = w.manager->GetActiveTask();
        // Handled apart because an empty queue has no first id to compare with and there is no
        // running task to name.
        if (c.queue.empty())
            EXPECT_EQ(active, nullptr);
        else
            EXPECT_EQ(gltest::IdOf(active), c.queue[0]);
    }
}

// ---- states, reset, save and load ----------------------------------------------------------

TEST_F(TaskTest, StatesReportRunningWaitingAndTheRunningPriority) {
    TaskWorld w;
    // The low half is 0xFFFFFFF9, which is -7 as a signed 32-bit number. That is above B's -9, so
    // A keeps running and B waits.
    auto* a = w.MakeTask<Task>("A", 0x1FFFFFFF9ll); // low 32 bits: -7
    auto* b = w.MakeTask<TaskPausable>("B", -9);
    auto* c = w.MakeTask<Task>("C", 4);
    w.Start();
    EXPECT_EQ(w.manager->GetState(), 0);
    EXPECT_EQ(w.manager->GetStateF(), 0.0f);
    Slot(a, "Start");
    Slot(b, "Start");
    EXPECT_EQ(w.manager->GetState(), -7);
    EXPECT_EQ(w.manager->GetStateF(), -7.0f);
    EXPECT_EQ(a->GetState(), 2);
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_EQ(c->GetState(), 0);
    EXPECT_EQ(a->GetStateF(), 2.0f);
    EXPECT_EQ(b->GetStateF(), 1.0f);
    EXPECT_EQ(c->GetStateF(), 0.0f);
}

TEST_F(TaskTest, ResetEmptiesTheManagerSilentlyAndRestoresPriorities) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 3);
    auto* p = w.MakeTask<TaskPausable>("P", 5);
    auto* unset = w.MakeTask<Task>("N", kUnset);
    w.Start();
    EXPECT_EQ(unset->Getpriority(), 0); // initialisation keeps the low 32 bits
    Slot(p, "Start");
    Slot(a, "Start");
    // P was running with 5. Raising A from 3 to 8 makes A take over and pauses P, which gives the
    // reset a running task, a paused one and a changed priority to undo.
    Slot(a, "changePriority", 8);
    w.Take();
    EXPECT_TRUE(p->GetPaused());
    w.engine.Reset();
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(w.manager->GetActiveTask(), nullptr);
    EXPECT_TRUE(QueueIds(w.manager).empty());
    EXPECT_EQ(w.manager->GetState(), 0);
    EXPECT_EQ(a->Getpriority(), 3);
    EXPECT_FALSE(p->GetPaused());
    EXPECT_FALSE(w.manager->IsStoppingAll());
    Slot(p, "Start");
    // Had the pause survived the reset, this would read "P.Continue".
    EXPECT_EQ(w.Take(), Lines({"P.Started"}));
}

// Saves a single object into a local buffer and returns the bytes written as hex, up to the
// handler's position. An object that saves nothing gives an empty string. The buffer holds 256
// bytes, so the helper suits small records such as these.
std::string SavedRecord(GLTarget* object) {
    unsigned char area[256] = {};
    DataBufferIOHandler io(area, int(sizeof(area)));
    object->Save(io, gltest::harnessSaveVersion);
    return gltest::ToHex(area, io.GetPosition());
}

TEST_F(TaskTest, SaveAndLoadRestoreQueueAndRunningTaskWithoutSignals) {
    TaskWorld w;
    auto* a = w.MakeTask<Task>("A", 3);
    auto* p = w.MakeTask<TaskPausable>("P", 5);
    auto* c = w.MakeTask<Task>("C", 1);
    w.Start();
    Slot(a, "Start");
    Slot(p, "Start");
    Slot(c, "Start");
    Slot(p, "changePriority", 6);
    w.Take();
    // Queue P, A, C (objects 2, 0... by index), Active P; "Priorities" is past its versions.
    const int pIndex = p->objectIndex, aIndex = a->objectIndex, cIndex = c->objectIndex;
    char expected[64];
    // Reads as: bitmap 03, for a changed Queue and a changed Active; the count 3 in two bytes, low
    // byte first; three object indices of two bytes each; then the running task's index. The fixed
    // 00 after each index holds for indices below 256.
    snprintf(expected, sizeof(expected), "03 03 00 %02X 00 %02X 00 %02X 00 %02X 00", pIndex, aIndex, cIndex,
             pIndex);
    EXPECT_EQ(SavedRecord(w.manager), expected);
    // Bitmap 01 marks the priority alone, followed by 6 as eight bytes. Paused is at its default
    // because P is running.
    EXPECT_EQ(SavedRecord(p), "01 06 00 00 00 00 00 00 00");

    const std::vector<unsigned char> bytes = gltest::SaveEngine(w.engine);
    // Emptying the manager first makes sure that the queue and running task seen below come from
    // the saved bytes.
    w.engine.Reset();
    ASSERT_TRUE(gltest::LoadEngine(w.engine, bytes));
    EXPECT_EQ(w.Take(), Lines());
    EXPECT_EQ(QueueIds(w.manager), Lines({"P", "A", "C"}));
    EXPECT_EQ(w.manager->GetActiveTask(), p);
    EXPECT_EQ(p->Getpriority(), 6);
    EXPECT_EQ(p->GetState(), 2);
    // Play goes on from the loaded state.
    Slot(p, "Stop");
    // The running task is restored without "Started", yet it is truly running: its stop is
    // signalled and the next in the queue takes over.
    EXPECT_EQ(w.Take(), Lines({"P.Stopped", "A.Started"}));
}

TEST_F(TaskTest, ALoadedQueueKeepsOnlyThisManagersTasksOnce) {
    TaskWorld w;
    auto* otherManager = w.engine.Make<TaskManager>("TM2");
    auto* a = w.MakeTask<Task>("A", 3);
    auto* b = w.MakeTask<Task>("B", 2);
    auto* foreign = w.MakeTask<Task>("F", 4, otherManager);
    auto* bare = w.MakeTask<TaskBase>("T", 1);
    w.Start();
    // The list mixes what a load must sort out: A twice, a task of another manager, a null entry
    // and a task with no manager. Setting it directly gets round the checks of a normal start
    // request. What remains after the load is A and B, in the order they had.
    TaskManager::TaskList forged;
    forged.add(a);
    forged.add(foreign);
    forged.add(a);
    forged.add(nullptr);
    forged.add(bare);
    forged.add(b);
    w.manager->SetQueue(forged);
    // The foreign task is left out of the loaded queue, so it cannot be the running one either,
    // and the manager ends up with none.
    w.manager->SetActive(foreign);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(w.engine);
    w.engine.Reset();
    ASSERT_TRUE(gltest::LoadEngine(w.engine, bytes));
    EXPECT_EQ(QueueIds(w.manager), Lines({"A", "B"}));
    EXPECT_EQ(w.manager->GetActiveTask(), nullptr);

    // A running task that is queued survives.
    forged.removeAll();
    forged.add(b);
    w.manager->SetQueue(forged);
    w.manager->SetActive(b);
    const std::vector<unsigned char> kept = gltest::SaveEngine(w.engine);
    w.engine.Reset();
    ASSERT_TRUE(gltest::LoadEngine(w.engine, kept));
    EXPECT_EQ(w.manager->GetActiveTask(), b);
}

TEST_F(TaskTest, HotseatSavesSkipTheManagerAndItsPausableTasks) {
    TaskWorld w;
    auto* plain = w.MakeTask<Task>("A", 3);
    auto* p = w.MakeTask<TaskPausable>("P", 5);
    auto* loose = w.MakeTask<TaskPausable>("L", 5, nullptr);
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 7);
    w.manager->SetSkipHotseat(true);
    w.Start();
    w.manager->SetSkipHotseat(true);
    const unsigned v = gltest::harnessSaveVersion;

    struct Case {
        const char* what;
        bool hotseat;
        bool skip;
        int manager, plain, pausable, loose, unInterruptable;
    };
    // The manager saves 3 of its 4 properties, as "Priorities" is past its versions. A pausable
    // task saves priority and Paused, plain and uninterruptible ones just the priority. Skipping
    // needs both the hot-seat flag and the manager's setting, and it brings the manager and its
    // pausable task to 0. The pausable task without a manager stays at 2.
    const Case cases[] = {
        {"no hot-seat mode", false, true, 3, 1, 2, 2, 1},
        {"hot-seat mode, manager skips", true, true, 0, 1, 0, 2, 1},
        {"hot-seat mode, manager does not skip", true, false, 3, 1, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags belong to the engine that all rows share, so each row starts from none.
        w.engine.userFlags.clear();
        if (c.hotseat)
            w.engine.userFlags.insert("HotseatSaveMode");
        w.manager->SetSkipHotseat(c.skip);
        EXPECT_EQ(w.manager->GetSerializableProprtyNum(v), c.manager);
        EXPECT_EQ(plain->GetSerializableProprtyNum(v), c.plain);
        EXPECT_EQ(p->GetSerializableProprtyNum(v), c.pausable);
        EXPECT_EQ(loose->GetSerializableProprtyNum(v), c.loose);
        EXPECT_EQ(u->GetSerializableProprtyNum(v), c.unInterruptable);
    }

    // Saved and loaded in hot-seat mode: the manager and its pausable task keep what they
    // have, the plain task takes its saved priority.
    w.engine.userFlags = {"HotseatSaveMode"};
    w.manager->SetSkipHotseat(true);
    Slot(plain, "Start");
    Slot(plain, "changePriority", 9);
    Slot(p, "changePriority", 8);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(w.engine);
    // A skipped object writes nothing at all, not even a bitmap byte.
    EXPECT_EQ(SavedRecord(w.manager), "");
    w.engine.Reset();
    // Set again after the reset so that the load counts properties as the save did. Otherwise it
    // would expect bytes for the manager that were not written.
    w.manager->SetSkipHotseat(true);
    // Gives the manager a state that differs from the saved moment, when A was queued. Finding U
    // still running after the load shows that the manager was passed over.
    Slot(u, "Start");
    w.Take();
    ASSERT_TRUE(gltest::LoadEngine(w.engine, bytes));
    EXPECT_EQ(plain->Getpriority(), 9);
    // The 8 set before the save was not written, so P keeps the 5 that the reset restored.
    EXPECT_EQ(p->Getpriority(), 5);
    EXPECT_EQ(QueueIds(w.manager), Lines({"U"}));
    EXPECT_EQ(w.manager->GetActiveTask(), u);
    EXPECT_EQ(w.Take(), Lines());
}

// ---- the manager interface and tasks without a manager ---------------------------------------

TEST_F(TaskTest, ManagerInterfaceReportsThePriorityAndReachesTheStopAlls) {
    TaskWorld w;
    auto* front = w.engine.Make<TaskManagerInterface>("I");
    front->SetTaskManager(w.manager);
    w.Watch(front);
    auto* loose = w.engine.Make<TaskManagerInterface>("J");
    w.Watch(loose);
    auto* a = w.MakeTask<Task>("A", 0);
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 2);
    w.Start();
    // Set after Start because the reset keeps only the low 32 bits.
    a->Setpriority(0x100000007ll);

    Slot(front, "getActivePriority");
    EXPECT_EQ(w.Take(), Lines({"I.noActiveTask"}));
    Slot(a, "Start");
    Slot(u, "Start");
    w.Take();
    Slot(front, "getActivePriority");
    // The interface passes on the full 64-bit priority: 0x100000007 is 4294967303. Ranking still
    // uses the low half, 7, which keeps A ahead of U with 2.
    EXPECT_EQ(w.Take(), Lines({"I.activePriority(4294967303)"}));
    Slot(front, "stopAll");
    // A plain stop-all through the interface ends with U started and kept; the forced one that
    // follows takes U out too.
    EXPECT_EQ(w.Take(), Lines({"A.Stopped", "U.Started"}));
    Slot(front, "forcedStopAll");
    EXPECT_EQ(w.Take(), Lines({"U.Stopped", "TM.empty", "TM.empty"}));

    // Without a manager nothing happens.
    Slot(loose, "getActivePriority");
    Slot(loose, "stopAll");
    Slot(loose, "forcedStopAll");
    EXPECT_EQ(w.Take(), Lines());
}

TEST_F(TaskTest, TasksWithoutAManagerDoNothing) {
    TaskWorld w;
    auto* bare = w.MakeTask<TaskBase>("T", 4);
    auto* task = w.MakeTask<Task>("A", 4, nullptr);
    auto* p = w.MakeTask<TaskPausable>("P", 4, nullptr);
    auto* u = w.MakeTask<TaskUnInterruptable>("U", 4, nullptr);
    w.Start();
    for (TaskBase* t : std::vector<TaskBase*>{bare, task, p, u}) {
        SCOPED_TRACE(gltest::IdOf(t));
        for (const char* slot : {"isCanStart", "Start", "Stop", "Cancel_IfNotActivated"})
            Slot(t, slot);
        Slot(t, "changePriority", 1);
        // Even a change of priority needs a manager: the request for 1 is ignored and the 4 stays.
        EXPECT_EQ(t->Getpriority(), 4);
        EXPECT_EQ(t->GetState(), 0);
        EXPECT_EQ(t->GetStateF(), 0.0f);
    }
    EXPECT_FALSE(p->GetPaused());
    EXPECT_EQ(w.Take(), Lines());
}

TEST_F(TaskTest, LogicFileWiresTasksToTheirManager) {
    for (int debugVersion : {1, 2}) {
        SCOPED_TRACE(debugVersion);
        HarnessProbe::Log().clear();
        TestEngine engine(20, debugVersion);
        gltest::Snippet snippet({"TaskManager", "Task", "TaskPausable", "HarnessProbe"});
        snippet.Object("tm", "TaskManager").Property("tm", "SkipHotseat", "True");
        snippet.Object("a", "Task").Property("a", "priority", "2").Property("a", "TaskManager", "tm");
        snippet.Object("b", "TaskPausable").Property("b", "priority", "4").Property("b", "TaskManager", "tm");
        // A reference to an object of another class is refused at every debug version.
        snippet.Object("c", "Task").Property("c", "priority", "6").Property("c", "TaskManager", "a");
        // A queue named by the logic file does not survive initialisation.
        snippet.Property("tm", "Queue", "{ a, b }").Property("tm", "Priorities", "{ a }");
        snippet.Object("p", "HarnessProbe");
        snippet.Connect("a", "Started", "p", "void");
        // The result of the load is left unchecked because the snippet holds a refused reference
        // on purpose; the lookups below show what was built.
        gltest::LoadSnippet(engine, snippet);
        auto* tm = gltest::Find<TaskManager>(engine, "tm");
        auto* a = gltest::Find<Task>(engine, "a");
        auto* b = gltest::Find<TaskPausable>(engine, "b");
        auto* c = gltest::Find<Task>(engine, "c");
        ASSERT_NE(tm, nullptr);
        EXPECT_TRUE(tm->GetSkipHotseat());
        EXPECT_TRUE(QueueIds(tm).empty());
        EXPECT_EQ(*a->GetTaskManager(), tm);
        EXPECT_EQ(*c->GetTaskManager(), nullptr);
        Slot(b, "Start");
        Slot(a, "Start");
        Slot(c, "Start");
        // The queue named in the file is gone and these entries come from the start requests. C is
        // missing because its reference pointed to a task, which left it without a manager.
        EXPECT_EQ(QueueIds(tm), Lines({"b", "a"}));
        EXPECT_EQ(tm->GetState(), 4);
        Slot(b, "Stop");
        // The connection in the file carries "Started" of a. It fires once, when b stops and a
        // gets its turn.
        EXPECT_EQ(HarnessProbe::LogLines(), Lines({"p.void=0"}));
        HarnessProbe::Log().clear();
    }
}

TEST_F(TaskTest, QueueingAfterInitializeAllocatesNothing) {
    // A bare engine is used here and not a TaskWorld, whose probes would add entries to the log
    // and so allocate memory while the counter runs.
    TestEngine engine;
    auto* manager = engine.Make<TaskManager>("TM");
    std::vector<TaskBase*> tasks;
    for (int i = 0; i < 9; ++i) {
        TaskBase* task = nullptr;
        const std::string id = "T" + std::to_string(i);
        // The nine tasks cycle through the three kinds, so numbers 0, 3 and 6 are pausable, 1, 4
        // and 7 uninterruptible, and 2, 5 and 8 plain.
        if (i % 3 == 0)
            task = engine.Make<TaskPausable>(id);
        else if (i % 3 == 1)
            task = engine.Make<TaskUnInterruptable>(id);
        else
            task = engine.Make<Task>(id);
        task->Setpriority(i);
        // The manager property begins at Task, not at TaskBase. The cast holds because each of the
        // three kinds is a Task or derives from it.
        static_cast<Task*>(task)->SetTaskManager(manager);
        tasks.push_back(task);
    }
    engine.Initialize();
    engine.PostInitialize();
    engine.Reset();
    // The second round repeats the steps after a reset, to show that neither the first use nor the
    // reset leaves memory to be allocated later.
    for (int round = 0; round < 2; ++round) {
        qotest::AllocationCounter counter;
        // Starting in rising order lets task 0 run and be paused by task 1, which is
        // uninterruptible and keeps running while the others queue up. The methods are called
        // directly, so no slot lookup falls within the counted span.
        for (TaskBase* task : tasks)
            task->OnStart();
        // Moves a waiting task to the head and takes another out, so that the second pass of
        // starts has one task to add again while the other requests change nothing.
        tasks[2]->OnchangePriority(20);
        tasks[4]->OnStop();
        for (TaskBase* task : tasks)
            task->OnStart();
        // This leaves task 1 running, as it is uninterruptible; the forced stop-all after it is
        // what empties the queue.
        manager->OnstopAll();
        manager->OnforcedStopAll();
        EXPECT_EQ(counter.allocations(), 0) << "round " << round;
        EXPECT_TRUE(manager->GetQueuedTasks().isEmpty());
        // Also returns task 2 from 20 to its first priority, so that both rounds run the same
        // steps.
        engine.Reset();
    }
}

} // namespace
