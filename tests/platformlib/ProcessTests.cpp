/*
 * Checks how processes move through their states, depend on, own and wait for one another, and how
 * the manager ticks them and shuts them down. The tests script the handlers' answers, drive a
 * process either directly with ProcessState or through the manager with UpdateAfter, and compare
 * states, error codes and the shared handler log. A process made with false as its second argument
 * is not registered, which lets a test tick it by hand. Registered ones tick in the order they
 * were made, and several expectations rest on that order. Error codes tell what ended a process:
 * -1000 a dependency, -2000 a waiter's stop, -3000 a refused start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "PlatformLib/Job.h"
#include "ProcessFixture.h"

// Its own namespace: the suite is compiled a batch of files at a time.
namespace process_tests {

using namespace proctest;
using PlatformLib::gProcessManager;
using PlatformLib::Job;
using S = PlatformLib::eProcessState;
using T = PlatformLib::eSubProcessFinishTask;

namespace {

std::vector<std::string> Logged(std::initializer_list<const char*> entries) {
    return std::vector<std::string>(entries.begin(), entries.end());
}

// ---- the state machine --------------------------------------------------------------------

TEST_F(ProcessTest, DefaultProcessPassesEveryStateToFinishedInItsFirstUpdateAndLeaves) {
    // Making it registers it, but it stays pending until the next update takes it into the run and
    // ticks it. With its handlers answering true, that one tick goes on from state to state until
    // Finished.
    auto p = Make("p");
    EXPECT_EQ(gProcessManager.GetPendingCount(), 1);
    UpdateAfter(0.016);
    EXPECT_EQ(log, Logged({"p.OnStart", "p.OnWork", "p.OnStopped", "p.OnStop", "p.OnFinished"}));
    EXPECT_EQ(p->GetState(), S::Finished);
    EXPECT_EQ(p->GetPreviousState(), S::Stop);
    EXPECT_FALSE(gProcessManager.IsRunning(p.Get()));
    EXPECT_EQ(gProcessManager.GetRunCount(), 0);
    // The update's time went to None's pass; the handlers reached in the same tick get 0.
    EXPECT_EQ(p->dts, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_DOUBLE_EQ(p->GetTimeInState(), 0.0);
    EXPECT_FALSE(p->HasError());

    // The base class alone does the same and is freed once the manager lets go.
    RCOReference<Process> plain(new Process("plain", true));
    UpdateAfter(0.016);
    EXPECT_EQ(plain->GetState(), S::Finished);
    // The one reference left is the local one, so the manager has dropped its own.
    EXPECT_EQ(plain->GetRefCount(), 1);
}

enum class Action { Tick, Start, Work, Stop, Cancel, Shutdown, DependencyStop };

// One row of the transition table: the state the process is forced into, the call made on it, and
// what must hold afterwards. The handler names are given without the process's name, in the order
// they run; error is 0 when none is expected.
struct TransitionCase {
    const char* what;
    S from;
    Action action;
    std::deque<bool> start, work, cancel, stop; // handler results; true once exhausted
    bool restartable;
    S expected;
    std::vector<std::string> handlers;
    int error;
};

// Runs one action on a fresh process per row. A tick goes on through further states until a
// handler answers false or the process comes to rest, so a row scripts false where it must stop.
// In "OnWork true stops", OnWork answers true, the process passes StopPending with OnStopped and
// enters Stop, where OnStop answers false and holds it. The requests, unlike the ticks, change the
// state at once but run no handler, which is why their rows list none.
TEST_F(ProcessTest, TransitionTable) {
    // clang-format off
    const std::vector<TransitionCase> cases = {
        {"first tick runs on to Start", S::None, Action::Tick, {false}, {}, {}, {}, false, S::Start, {"OnStart"}, 0},
        {"start pending without dependencies", S::StartPending, Action::Tick, {}, {false}, {}, {}, false, S::Work, {"OnStart", "OnWork"}, 0},
        {"OnStart false stays", S::Start, Action::Tick, {false}, {}, {}, {}, false, S::Start, {"OnStart"}, 0},
        {"OnStart true moves to Work", S::Start, Action::Tick, {true}, {false}, {}, {}, false, S::Work, {"OnStart", "OnWork"}, 0},
        {"OnWork true stops", S::Work, Action::Tick, {}, {true}, {}, {false}, false, S::Stop, {"OnWork", "OnStopped", "OnStop"}, 0},
        {"cancel pending enters Cancel", S::CancelPending, Action::Tick, {}, {}, {false}, {}, false, S::Cancel, {"OnCanceled", "OnCancel"}, 0},
        {"OnCancel true finishes", S::Cancel, Action::Tick, {}, {}, {true}, {}, false, S::Finished, {"OnCancel", "OnFinished"}, 0},
        {"restartable cancel restarts", S::Cancel, Action::Tick, {false}, {}, {true}, {}, true, S::Start, {"OnCancel", "OnStart"}, 0},
        {"OnStop true finishes", S::StopPending, Action::Tick, {}, {}, {}, {true}, false, S::Finished, {"OnStopped", "OnStop", "OnFinished"}, 0},
        {"restartable stop restarts", S::Stop, Action::Tick, {false}, {}, {}, {true}, true, S::Start, {"OnStop", "OnStart"}, 0},
        {"stopped restarts without dependencies", S::Stopped, Action::Tick, {false}, {}, {}, {}, true, S::Start, {"OnStart"}, 0},
        {"finished tick", S::Finished, Action::Tick, {}, {}, {}, {}, false, S::Finished, {"OnFinished"}, 0},
        {"Start from None", S::None, Action::Start, {}, {}, {}, {}, false, S::StartPending, {}, 0},
        {"Start from Finished", S::Finished, Action::Start, {}, {}, {}, {}, false, S::StartPending, {}, 0},
        {"Start from Stopped", S::Stopped, Action::Start, {}, {}, {}, {}, true, S::StartPending, {}, 0},
        {"Start while working", S::Work, Action::Start, {}, {}, {}, {}, false, S::Work, {}, 0},
        {"Work from Start", S::Start, Action::Work, {}, {}, {}, {}, false, S::Work, {}, 0},
        {"Work elsewhere", S::StartPending, Action::Work, {}, {}, {}, {}, false, S::StartPending, {}, 0},
        {"Stop start pending", S::StartPending, Action::Stop, {}, {}, {}, {}, false, S::StopPending, {}, 0},
        {"Stop in Start", S::Start, Action::Stop, {}, {}, {}, {}, false, S::StopPending, {}, 0},
        {"Stop working", S::Work, Action::Stop, {}, {}, {}, {}, false, S::StopPending, {}, 0},
        {"Stop in None finishes", S::None, Action::Stop, {}, {}, {}, {}, false, S::Finished, {}, 0},
        {"Stop while cancelling", S::Cancel, Action::Stop, {}, {}, {}, {}, false, S::Cancel, {}, 0},
        {"Stop while cancel pending", S::CancelPending, Action::Stop, {}, {}, {}, {}, false, S::CancelPending, {}, 0},
        {"Stop while stopped", S::Stopped, Action::Stop, {}, {}, {}, {}, true, S::Stopped, {}, 0},
        {"Cancel in Start", S::Start, Action::Cancel, {}, {}, {}, {}, false, S::CancelPending, {}, 0},
        {"Cancel working", S::Work, Action::Cancel, {}, {}, {}, {}, false, S::CancelPending, {}, 0},
        {"Cancel in None finishes", S::None, Action::Cancel, {}, {}, {}, {}, false, S::Finished, {}, 0},
        {"Cancel start pending finishes", S::StartPending, Action::Cancel, {}, {}, {}, {}, false, S::Finished, {}, 0},
        {"Cancel while stop pending", S::StopPending, Action::Cancel, {}, {}, {}, {}, false, S::StopPending, {}, 0},
        {"Cancel while stopped", S::Stopped, Action::Cancel, {}, {}, {}, {}, true, S::Stopped, {}, 0},
        {"Shutdown working", S::Work, Action::Shutdown, {}, {}, {}, {}, true, S::CancelPending, {}, 0},
        {"DependencyStop working", S::Work, Action::DependencyStop, {}, {}, {}, {}, false, S::StopPending, {}, -1000},
        {"DependencyStop in None", S::None, Action::DependencyStop, {}, {}, {}, {}, false, S::Finished, {}, -1000},
    };
    // clang-format on
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto p = Make("p", false);
        p->startResults = c.start;
        p->workResults = c.work;
        p->cancelResults = c.cancel;
        p->stopResults = c.stop;
        p->SetRestartable(c.restartable);
        // Forcing a state runs no handler: the row that calls Start from Finished expects an empty
        // log, though the log was cleared before this line.
        p->Force(c.from);
        switch (c.action) {
        case Action::Tick:
            p->ProcessState(0.0);
            break;
        case Action::Start:
            p->Start();
            break;
        case Action::Work:
            p->Work();
            break;
        case Action::Stop:
            p->Stop();
            break;
        case Action::Cancel:
            p->Cancel();
            break;
        case Action::Shutdown:
            p->Shutdown();
            break;
        case Action::DependencyStop:
            p->DependencyStop();
            break;
        }
        EXPECT_EQ(p->GetState(), c.expected);
        std::vector<std::string> expected;
        for (const std::string& h : c.handlers)
            expected.push_back("p." + h);
        EXPECT_EQ(log, expected);
        EXPECT_EQ(p->GetErrorCode(), c.error);
        if (c.action == Action::Shutdown) {
            EXPECT_TRUE(p->IsShutdownRequested());
        }
        // A process that had not begun goes straight to Finished; a previous state other than None
        // would show that it passed through a cancel or stop state on the way.
        if (c.from == S::None && c.expected == S::Finished) {
            EXPECT_EQ(p->GetPreviousState(), S::None);
        }
        // Start can put the process on the manager's pending list, so it is taken off before the
        // next row.
        p->Unregister();
    }
}

// A skip of 2 lets the third and the sixth of the six ticks through, and each hands over the 3 *
// 0.25 = 0.75 collected since the last one. Time in the state counts the skipped ticks too: 6 *
// 0.25 = 1.5. OnWork answers false so that the process stays in Work throughout.
TEST_F(ProcessTest, FrameSkipRunsHandlersOnceInEverySkipPlusOneTicksWithTheCollectedTime) {
    auto p = Make("p", false);
    p->defaultResult = false;
    p->Force(S::Work);
    p->SetFrameSkip(2);
    for (int i = 0; i < 6; ++i)
        p->ProcessState(0.25);
    ASSERT_EQ(p->works, 2);
    EXPECT_EQ(p->dts, (std::vector<double>{0.75, 0.75}));
    EXPECT_DOUBLE_EQ(p->GetTimeInState(), 1.5);
}

TEST_F(ProcessTest, SleepIsIgnoredOutsideTheActiveStatesAndAfterShutdown) {
    const struct {
        S state;
        bool shutdown;
        bool sleeps;
    } cases[] = {
        {S::None, false, false},       {S::StartPending, false, true},  {S::Start, false, true},
        {S::Work, false, true},        {S::CancelPending, false, true}, {S::Cancel, false, true},
        {S::StopPending, false, true}, {S::Stop, false, true},          {S::Finished, false, false},
        {S::Stopped, false, false},    {S::Work, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        auto p = Make("p", false);
        p->Force(c.state);
        // Shutdown moves a working process to CancelPending, a state that does accept a sleep.
        // Forcing Work again leaves the shutdown request as the sole reason for the refusal.
        if (c.shutdown) {
            p->Shutdown();
            p->Force(c.state);
        }
        p->Sleep(2.0);
        EXPECT_EQ(p->GetSleepRemaining(), c.sleeps ? 2.0 : 0.0);
        p->Unregister();
    }
}

// The sleep of 0.5 falls to 0.2 in the first tick and below zero in the second, which still runs
// nothing. The third tick hands over its own 0.3 alone: the time slept is not added, unlike the
// time collected by a frame skip.
TEST_F(ProcessTest, SleepSkipsHandlersAndItsLastTickRunsNoneWhileCancelClearsIt) {
    auto p = Make("p", false);
    p->defaultResult = false;
    p->Force(S::Work);
    p->Sleep(0.5);
    p->ProcessState(0.3);
    EXPECT_EQ(p->works, 0);
    p->ProcessState(0.3); // sleep runs out: still no handler
    EXPECT_EQ(p->works, 0);
    EXPECT_LE(p->GetSleepRemaining(), 0.0);
    p->ProcessState(0.3);
    EXPECT_EQ(p->works, 1);
    EXPECT_EQ(p->dts, (std::vector<double>{0.3}));

    p->Sleep(10.0);
    // If the sleep were kept, the cancelled process would have to wait out ten seconds before its
    // first OnCancel.
    p->Cancel();
    EXPECT_EQ(p->GetSleepRemaining(), 0.0);
    p->ProcessState(0.1);
    EXPECT_EQ(p->GetState(), S::Cancel);
}

// ---- dependencies and waits ---------------------------------------------------------------

TEST_F(ProcessTest, DependentStartsOnlyOnceItsDependencyWorksAndStopsBeforeIt) {
    // a is made first and so ticks before b in an update. That is why b can go from StartPending
    // to Work in the second update, the same one in which a begins to work.
    auto a = Make("a");
    auto b = Make("b");
    ASSERT_TRUE(b->DependsOn(a.Get()));
    a->startResults = {false, true};
    a->defaultResult = false; // stays in Work
    a->stopResults = {true};
    b->workResults = {false};
    // The false answer holds b in Stop for one more update, long enough to see a waiting for it.
    b->stopResults = {false, true};

    UpdateAfter(0.01);
    EXPECT_EQ(a->GetState(), S::Start);
    EXPECT_EQ(b->GetState(), S::StartPending);
    UpdateAfter(0.01);
    EXPECT_EQ(a->GetState(), S::Work);
    EXPECT_EQ(b->GetState(), S::Work);

    log.clear();
    // a may not run OnStopped or OnStop while b is still linked to it. b is stopped with -1000,
    // finishes one update later and then drops out of a's dependents; a stops in the third update,
    // with no error of its own.
    a->Stop();
    UpdateAfter(0.01);
    EXPECT_EQ(b->GetErrorCode(), -1000);
    EXPECT_EQ(b->GetState(), S::Stop);
    EXPECT_EQ(a->GetState(), S::StopPending);
    UpdateAfter(0.01); // a still waits: b leaves only after a's tick
    EXPECT_EQ(a->GetState(), S::StopPending);
    EXPECT_EQ(b->GetState(), S::Finished);
    UpdateAfter(0.01);
    EXPECT_EQ(a->GetState(), S::Finished);
    EXPECT_FALSE(a->HasError());
    EXPECT_EQ(log, Logged({"b.OnStopped", "b.OnStop", "b.OnStop", "b.OnFinished", "a.OnStopped", "a.OnStop",
                           "a.OnFinished"}));
    EXPECT_TRUE(a->GetDependents().isEmpty());
}

TEST_F(ProcessTest, CancellingAWaiterCancelsOnlyTheSubProcessAndTheWaiterAppliesItsTaskOnCancel) {
    auto sub = Make("sub");
    auto waiter = Make("waiter");
    sub->workResults = {false};
    sub->cancelResults = {false, true};
    waiter->workResults = {false};
    UpdateAfter(0.01);
    ASSERT_EQ(waiter->GetState(), S::Work);
    // The three tasks are for success, error and cancellation of the awaited process, in that
    // order; the last argument is the state that ends the wait.
    waiter->WaitForProcess(RCOReference<Process>(sub.Get()), T::TaskWork, T::TaskStop, T::TaskCancel,
                           S::Finished);

    // The cancel goes to sub and leaves the waiter in Work. Once sub has finished, the waiter
    // applies TaskCancel and, with its handlers answering true, goes through OnCanceled and
    // OnCancel to Finished in that same tick.
    waiter->Cancel();
    EXPECT_EQ(waiter->GetState(), S::Work);
    EXPECT_EQ(sub->GetState(), S::CancelPending);
    UpdateAfter(0.01);
    EXPECT_EQ(sub->GetState(), S::Cancel);
    EXPECT_EQ(waiter->GetState(), S::Work);
    EXPECT_TRUE(waiter->IsWaiting());
    UpdateAfter(0.01); // sub finishes before the waiter's tick in the same update
    EXPECT_EQ(sub->GetState(), S::Finished);
    EXPECT_FALSE(waiter->IsWaiting());
    EXPECT_EQ(waiter->GetState(), S::Finished);
    EXPECT_NE(std::find(log.begin(), log.end(), "waiter.OnCanceled"), log.end());
}

// A job whose outcome is chosen beforehand: code 0 succeeds, another value becomes its error. The
// tests count on Start having finished it by the time it returns.
class RecordingJob : public Job {
public:
    RecordingJob() : Job("job", Job::CompletionDelegate()) {}
    int code = 0;
    void OnRun() override { SetError(code != 0, code); }
};

// Sets three outcomes against both kinds of wait; an awaited process and an awaited job must lead
// the waiter to the same state and error.
TEST_F(ProcessTest, TheOutcomeOfTheAwaitedProcessOrJobChoosesTheTask) {
    enum Outcome { Success, Error, Cancelled };
    const struct {
        bool job;
        Outcome outcome;
        S expected;
        int error;
    } cases[] = {
        {false, Success, S::Work, 0}, {false, Error, S::Stop, 42}, {false, Cancelled, S::Cancel, 0},
        {true, Success, S::Work, 0},  {true, Error, S::Stop, 42},  {true, Cancelled, S::Cancel, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.job) + "/" + std::to_string(c.outcome));
        auto waiter = Make("waiter", false);
        // Start is a state in which a request to work is accepted, as the transition table shows.
        // With OnWork, OnStop and OnCancel answering false, the waiter then stays where its task
        // has taken it: Work, Stop or Cancel.
        waiter->defaultResult = false;
        waiter->Force(S::Start);
        if (c.job) {
            RCOReference<RecordingJob> job(new RecordingJob);
            job->code = c.outcome == Error ? 42 : 0;
            // A job cancelled before its start counts as finished, so this outcome needs no run.
            if (c.outcome == Cancelled)
                job->Cancel();
            else
                job->Start(Qo::PureString());
            ASSERT_TRUE(job->IsFinished());
            waiter->WaitForJob(RCOReference<Job>(job.Get()), T::TaskWork, T::TaskStop, T::TaskCancel);
        } else {
            auto sub = Make("sub", false);
            sub->Force(S::Work);
            // The error or the cancel is applied while sub is in Work. The jump to Finished must
            // not wipe it, since the waiter learns the outcome after sub has ended.
            if (c.outcome == Error)
                sub->SetError(42);
            if (c.outcome == Cancelled)
                sub->Cancel();
            sub->Force(S::Finished);
            waiter->WaitForProcess(RCOReference<Process>(sub.Get()), T::TaskWork, T::TaskStop, T::TaskCancel,
                                   S::Finished);
        }
        ASSERT_TRUE(waiter->IsWaiting());
        // An awaited process or job that has already ended releases the waiter on its next tick.
        waiter->ProcessState(0.0);
        EXPECT_FALSE(waiter->IsWaiting());
        EXPECT_EQ(waiter->GetAwaitedProcess(), nullptr);
        EXPECT_EQ(waiter->GetAwaitedJob(), nullptr);
        EXPECT_EQ(waiter->GetState(), c.expected);
        // An error on the awaited side reaches the waiter with its code, here 42; a cancellation
        // is no error and leaves 0.
        EXPECT_EQ(waiter->GetErrorCode(), c.error);
        waiter->Unregister();
    }
}

TEST_F(ProcessTest, WaitingForStartupEndsOnceTheSubProcessWorksWithoutStoppingIt) {
    auto sub = Make("sub", false);
    sub->defaultResult = false;
    sub->startResults = {true};
    auto waiter = Make("waiter", false);
    waiter->defaultResult = false;
    waiter->Force(S::Work);
    // The three tasks are the same, so the waiter ends in Stop however the startup is judged. The
    // wait is over when sub reaches Work, not when it finishes.
    waiter->WaitForProcessStartup(RCOReference<Process>(sub.Get()), T::TaskStop, T::TaskStop, T::TaskStop);
    EXPECT_EQ(sub->GetState(), S::StartPending); // a sub-process in None is started
    waiter->ProcessState(0.0);
    EXPECT_TRUE(waiter->IsWaiting());
    // Starting sub also registered it, so this update ticks it: OnStart answers true, then OnWork
    // answers false and keeps it in Work.
    UpdateAfter(0.01);
    ASSERT_EQ(sub->GetState(), S::Work);
    waiter->ProcessState(0.0);
    EXPECT_FALSE(waiter->IsWaiting());
    EXPECT_EQ(waiter->GetState(), S::Stop);
    // The stop task is the waiter's own: the sub-process goes on working without error.
    EXPECT_EQ(sub->GetState(), S::Work);
    EXPECT_FALSE(sub->HasError());
}

// The stop passed on brings -2000, but an earlier error stays, so sub keeps its 7 in the second
// round. The waiter goes to StopPending at once, unlike a cancelled waiter, which holds its state
// until the awaited process has ended.
TEST_F(ProcessTest, StoppingAWaiterPassesTheStopOnWithItsCodeUnlessTheSubProcessHasAnError) {
    for (int earlier : {0, 7}) {
        SCOPED_TRACE(earlier);
        auto sub = Make("sub", false);
        sub->Force(S::Work);
        if (earlier)
            sub->SetError(earlier);
        auto waiter = Make("waiter", false);
        waiter->Force(S::Work);
        waiter->WaitForProcess(RCOReference<Process>(sub.Get()), T::TaskNone, T::TaskNone, T::TaskNone,
                               S::Finished);
        waiter->Stop();
        EXPECT_EQ(sub->GetState(), S::StopPending);
        EXPECT_EQ(sub->GetErrorCode(), earlier ? earlier : -2000);
        EXPECT_EQ(waiter->GetState(), S::StopPending);
        EXPECT_FALSE(waiter->HasError());
        sub->Unregister();
        waiter->Unregister();
    }
}

TEST_F(ProcessTest, AWaitBegunWhileTearingDownIsNotInterrupted) {
    auto sub = Make("sub", false);
    sub->Force(S::Work);
    auto waiter = Make("waiter", false);
    // A waiter in Stop passes neither request on: sub keeps working without an error code and the
    // wait goes on. From Work, the same calls would have reached sub.
    waiter->Force(S::Stop);
    waiter->WaitForProcess(RCOReference<Process>(sub.Get()), T::TaskNone, T::TaskNone, T::TaskNone,
                           S::Finished);
    waiter->Cancel();
    waiter->Stop();
    EXPECT_EQ(sub->GetState(), S::Work);
    EXPECT_FALSE(sub->HasError());
    EXPECT_TRUE(waiter->IsWaiting());
}

TEST_F(ProcessTest, TheFirstErrorWins) {
    auto p = Make("p", false);
    p->Force(S::Work);
    p->SetError(5);
    // This would bring -1000, and the refused start below -3000; neither may replace the 5.
    p->DependencyStop();
    EXPECT_EQ(p->GetErrorCode(), 5);
    // From here on the manager refuses starts, and a refused start puts the process into Finished.
    gProcessManager.Shutdown();
    p->Start();
    EXPECT_EQ(p->GetErrorCode(), 5);
    EXPECT_EQ(p->GetState(), S::Finished);
}

TEST_F(ProcessTest, StopAndCancelAndWaitRefuseNullAndFinishedProcesses) {
    auto waiter = Make("waiter", false);
    auto done = Make("done", false);
    done->Force(S::Finished);
    // False tells the caller that no wait has begun. A null reference, a finished process and,
    // further down, a finished job leave nothing to wait for.
    EXPECT_FALSE(waiter->StopProcessAndWait(RCOReference<Process>()));
    EXPECT_FALSE(waiter->CancelProcessAndWait(RCOReference<Process>(done.Get())));
    EXPECT_FALSE(waiter->IsWaiting());
    auto sub = Make("sub", false);
    sub->Force(S::Work);
    EXPECT_TRUE(waiter->CancelProcessAndWait(RCOReference<Process>(sub.Get())));
    EXPECT_EQ(sub->GetState(), S::CancelPending);
    EXPECT_EQ(waiter->GetAwaitedProcess(), sub.Get());

    RCOReference<RecordingJob> finished(new RecordingJob);
    finished->Start(Qo::PureString());
    EXPECT_FALSE(waiter->CancelJobAndWait(RCOReference<Job>(finished.Get())));

    // CancelProcess empties the reference it is given; sub itself lives on through the references
    // held elsewhere.
    RCOReference<Process> held(sub.Get());
    PlatformLib::CancelProcess(held);
    EXPECT_EQ(held.Get(), nullptr);
}

// ---- cycles -------------------------------------------------------------------------------

TEST_F(ProcessTest, LinksThatWouldCloseACycleAreRefusedAndUndone) {
    // A row builds the earlier links, then tries one more. In "three", 0 leads to 1 and 1 to 2, so
    // a link from 2 to 0 would close a ring and is refused. In "diamond", 3 is reached by two ways
    // but leads nowhere, so no ring arises. A repeated link is accepted and counted a second time.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> existing; // earlier links: first -> second
        std::pair<int, int> link;
        bool accepted;
    } cases[] = {
        {"self", {}, {0, 0}, false},
        {"two", {{0, 1}}, {1, 0}, false},
        {"three", {{0, 1}, {1, 2}}, {2, 0}, false},
        {"diamond", {{0, 1}, {0, 2}, {1, 3}}, {2, 3}, true},
        {"same link twice", {{0, 1}}, {0, 1}, true},
    };
    // Dependencies and ownership are kept in separate lists but follow the same rule, so the rows
    // run for both.
    for (bool ownership : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (ownership ? " ownership" : " dependency"));
            std::vector<RCOReference<ScriptedProcess>> p;
            for (int i = 0; i < 4; ++i)
                p.push_back(Make("p", false));
            // An accepted ownership brings the child to its parent's priority of 50, so a child
            // still at 200 shows that the refused link left no trace. In the "self" row both lines
            // set the same process, hence the same value.
            p[c.link.second]->SetShutdownPriority(200);
            p[c.link.first]->SetShutdownPriority(c.link.first == c.link.second ? 200 : 50);
            auto link = [&](int a, int b) {
                return ownership ? p[a]->AddChild(p[b].Get()) : p[a]->DependsOn(p[b].Get());
            };
            for (auto e : c.existing)
                ASSERT_TRUE(link(e.first, e.second));
            auto& from = p[c.link.first];
            auto& to = p[c.link.second];
            // Both ends are counted once the earlier links stand, since a refusal must not leave
            // one side holding half a link.
            int outLinks = ownership ? from->GetChildren().count : from->GetDependencies().count;
            int inLinks = ownership ? to->GetParents().count : to->GetDependents().count;
            EXPECT_EQ(link(c.link.first, c.link.second), c.accepted);
            int delta = c.accepted ? 1 : 0;
            EXPECT_EQ(ownership ? from->GetChildren().count : from->GetDependencies().count,
                      outLinks + delta);
            EXPECT_EQ(ownership ? to->GetParents().count : to->GetDependents().count, inLinks + delta);
            if (ownership && c.link.first != c.link.second) {
                EXPECT_EQ(to->GetShutdownPriority(), c.accepted ? 50 : 200);
            }
        }
    }
}

// ---- the manager --------------------------------------------------------------------------

TEST_F(ProcessTest, UnregisteringDuringTheWalkNeitherSkipsNorRepeatsAProcess) {
    // b unregisters a process in the middle of the walk. Taking out a moves the later ones up a
    // place, which would make a walk by plain index pass over c; taking out d must count at once,
    // so d gets no tick.
    for (int victim : {0, 1, 3}) { // before, itself, after the process that unregisters
        SCOPED_TRACE(victim);
        // The fixture still holds the processes of the last round; the reset takes them out of the
        // manager so that the run count starts afresh.
        gProcessManager.Reset();
        std::vector<RCOReference<ScriptedProcess>> p;
        for (const char* name : {"a", "b", "c", "d"}) {
            p.push_back(Make(name));
            p.back()->defaultResult = false;
        }
        // Brings the four into Work before the counters are cleared, so that works then counts the
        // next update alone.
        UpdateAfter(0.01);
        for (auto& q : p)
            q->works = 0;
        bool fired = false;
        p[1]->onWork = [&] {
            if (!fired)
                p[victim]->Unregister();
            fired = true;
        };
        UpdateAfter(0.01);
        EXPECT_EQ(p[0]->works, 1);
        EXPECT_EQ(p[1]->works, 1);
        EXPECT_EQ(p[2]->works, 1);
        EXPECT_EQ(p[3]->works, victim == 3 ? 0 : 1);
        EXPECT_EQ(gProcessManager.GetRunCount(), 3);
    }
}

TEST_F(ProcessTest, ProcessesRegisteredDuringATickWaitForTheNextUpdateAndTheEventFiresLast) {
    // Writes to the log the processes use, so its place among the entries shows when the event
    // fires.
    struct Listener {
        std::vector<std::string>* log;
        void OnUpdate() { log->push_back("update event"); }
    } listener{&log};
    PlatformLib::EventHandler<void()> handler(
        gProcessManager, Qo::Delegate<void()>::create<Listener, &Listener::OnUpdate>(listener));

    auto a = Make("a");
    a->defaultResult = false;
    RCOReference<ScriptedProcess> late;
    // Runs again in the second update, where the check on late keeps it from making another
    // process.
    a->onWork = [&] {
        if (late.Get())
            return;
        // Registering in the middle of a tick puts late on the pending list, not into the walk in
        // progress.
        late = Make("late");
        late->defaultResult = false;
    };
    UpdateAfter(0.01);
    EXPECT_EQ(log, Logged({"a.OnStart", "a.OnWork", "update event"}));
    ASSERT_TRUE(late.Get());
    EXPECT_EQ(late->GetState(), S::None);
    EXPECT_TRUE(gProcessManager.IsPending(late.Get()));
    UpdateAfter(0.01);
    EXPECT_EQ(late->GetState(), S::Work);
    EXPECT_EQ(log.back(), "update event");
}

TEST_F(ProcessTest, RegisteringTwiceKeepsOneEntry) {
    auto p = Make("p");
    p->Register();
    EXPECT_EQ(gProcessManager.GetPendingCount(), 1);
    p->defaultResult = false;
    UpdateAfter(0.01);
    // By now the process is in the run, and registering it again must not put it back on the
    // pending list.
    p->Register();
    EXPECT_EQ(gProcessManager.GetPendingCount(), 0);
    EXPECT_EQ(gProcessManager.GetRunCount(), 1);
}

// Readings are cut to whole milliseconds before they are subtracted, so 1500 * ms + 5 counts as
// 1500 and gives 1.5. A reading that goes back gives 0 but still becomes the new base: from 1000
// to 1250 is the 0.25 of the next step, which measured from 1500 would be negative.
TEST_F(ProcessTest, DtIsTakenInWholeMillisecondsAndNeverGoesNegative) {
    const int64_t ms = 16777; // engine units in a millisecond as the manager counts them
    // clang-format off
    const struct {
        int64_t reading;
        double dt;
    } steps[] = {
        {ms / 2, 0.0},                // first update: the time since the origin, under 1 ms
        {1500 * ms + 5, 1.5},
        {1500 * ms + ms - 1, 0.0},    // still the same millisecond
        {1000 * ms, 0.0},             // the clock went back
        {1250 * ms, 0.25},
        {1253 * ms + ms / 2, 0.003},
    };
    // clang-format on
    auto p = Make("p");
    p->defaultResult = false;
    for (const auto& s : steps) {
        g_clockReading = s.reading;
        gProcessManager.Update();
    }
    ASSERT_EQ(p->dts.size(), 7u); // OnStart and OnWork in the first update
    // Leaves out OnStart's entry, and the next line drops that of the first OnWork. What remains
    // is one dt per update from the second on, which is why steps is read at i + 1.
    std::vector<double> got(p->dts.begin() + 1, p->dts.end());
    got.erase(got.begin()); // OnWork of the first update got dt 0 after OnStart
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], steps[i + 1].dt, 1e-12) << i;
    EXPECT_EQ(p->dts[0], 0.0);
}

// ---- shut-down ----------------------------------------------------------------------------

TEST_F(ProcessTest, ShutdownTakesTheHighestPriorityFirstAndLeavesChildrenToTheirParents) {
    // high is alone at 200, so it has to finish before the processes at 100 are told of the
    // shutdown. Its first answer of false keeps it in Cancel for one more update.
    auto high = Make("high");
    high->SetShutdownPriority(200);
    high->defaultResult = false;
    high->cancelResults = {false, true};
    auto low = Make("low");
    low->SetShutdownPriority(100);
    auto parent = Make("parent");
    parent->SetShutdownPriority(100);
    auto child = Make("child");
    for (auto* p : {&low, &parent, &child}) {
        (*p)->defaultResult = false;
        (*p)->cancelResults = {true};
    }
    // Joining the parent gives the child the parent's 100. That priority alone does not get it
    // addressed: the shutdown passes it over as long as it has a parent.
    ASSERT_TRUE(parent->AddChild(child.Get()));
    EXPECT_EQ(child->GetShutdownPriority(), 100);
    UpdateAfter(0.01);
    EXPECT_EQ(gProcessManager.GetMaxShutdownPriority(), 200);

    gProcessManager.Shutdown();
    EXPECT_TRUE(high->IsShutdownRequested());
    EXPECT_FALSE(low->IsShutdownRequested());
    UpdateAfter(0.01); // high's OnCancel is not done yet
    EXPECT_EQ(high->GetState(), S::Cancel);
    EXPECT_EQ(low->GetState(), S::Work);
    // The next priority is not taken up in the update in which high ends, so low is still working
    // afterwards.
    UpdateAfter(0.01); // high finishes in this update
    EXPECT_EQ(high->GetState(), S::Finished);
    EXPECT_EQ(low->GetState(), S::Work);
    // low and parent are asked and ticked within this one update; their OnCancel answers true,
    // which takes them from Work to Finished.
    UpdateAfter(0.01);
    EXPECT_TRUE(low->IsShutdownRequested());
    EXPECT_TRUE(parent->IsShutdownRequested());
    EXPECT_FALSE(child->IsShutdownRequested());
    EXPECT_EQ(low->GetState(), S::Finished);
    EXPECT_EQ(parent->GetState(), S::Finished);
    // The parent's unregistering dissolved the ownership: now the child is addressed.
    EXPECT_TRUE(child->GetParents().isEmpty());
    UpdateAfter(0.01);
    EXPECT_EQ(child->GetState(), S::Finished);
    EXPECT_EQ(gProcessManager.GetRunCount(), 0);
}

TEST_F(ProcessTest, DuringShutdownPendingProcessesNeverTickAndStartsAreRefused) {
    // It has not had a tick when the shutdown comes, so it is put into Finished on the spot and
    // none of its handlers run, not even OnFinished.
    auto pending = Make("pending");
    gProcessManager.Shutdown();
    EXPECT_EQ(pending->GetState(), S::Finished);
    EXPECT_EQ(gProcessManager.GetPendingCount(), 0);

    auto late = Make("late"); // registers during the shut-down
    UpdateAfter(0.01);
    EXPECT_EQ(late->GetState(), S::Finished);
    EXPECT_EQ(gProcessManager.GetRunCount(), 0);
    EXPECT_EQ(pending->finishes + late->finishes, 0);
    EXPECT_TRUE(log.empty());

    auto refused = Make("refused", false);
    // The refusal must also keep the process off the pending list, where a start would otherwise
    // put it.
    refused->Start();
    EXPECT_EQ(refused->GetState(), S::Finished);
    EXPECT_EQ(refused->GetErrorCode(), -3000);
    EXPECT_FALSE(gProcessManager.IsPending(refused.Get()));

    // Ticked by hand, without the manager's walk, it must meet the same refusal on its way out of
    // None.
    auto fresh = Make("fresh", false); // reaches its first tick during the shut-down
    fresh->ProcessState(0.0);
    EXPECT_EQ(fresh->GetState(), S::Finished);
    EXPECT_EQ(fresh->GetErrorCode(), -3000);
    EXPECT_TRUE(fresh->IsShutdownRequested());
}

TEST_F(ProcessTest, TheShutdownDiagnosticWalkRunsOnceASecondAndPrintsNothing) {
    auto a = Make("a");
    auto b = Make("b");
    auto c = Make("c");
    // OnCancel keeps answering false too, so c does not end, b and a go on waiting, and the chain
    // is still there when the walk runs.
    for (auto* p : {&a, &b, &c})
        (*p)->defaultResult = false;
    UpdateAfter(0.01);
    // a waits on b, which waits on c: the walk follows the chain.
    a->WaitForProcess(RCOReference<Process>(b.Get()), T::TaskNone, T::TaskNone, T::TaskNone, S::Finished);
    b->WaitForProcess(RCOReference<Process>(c.Get()), T::TaskNone, T::TaskNone, T::TaskNone, S::Finished);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    gProcessManager.Shutdown();
    EXPECT_EQ(gProcessManager.GetShutdownLogTimer(), 0.0);
    UpdateAfter(0.6);
    EXPECT_NEAR(gProcessManager.GetShutdownLogTimer(), 0.6, 1e-9);
    UpdateAfter(0.6); // 1.2 s: the walk runs and the timer starts again
    // The timer goes back to zero and does not carry over the 0.2 beyond the second.
    EXPECT_EQ(gProcessManager.GetShutdownLogTimer(), 0.0);
    UpdateAfter(0.6);
    EXPECT_NEAR(gProcessManager.GetShutdownLogTimer(), 0.6, 1e-9);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(a->GetState(), S::Finished); // still waiting on the chain
}

// ---- restarting ---------------------------------------------------------------------------

TEST_F(ProcessTest, RestartableProcessStoppedByItsWorkRestartsOnceItsDependenciesWork) {
    auto dep = Make("dep");
    dep->defaultResult = false;
    // The one scripted true takes dep to Work at first. After that OnStart answers false, so dep
    // stays in Start once it is forced back there below.
    dep->startResults = {true};
    dep->startDefault = false;
    auto r = Make("r");
    r->SetRestartable(true);
    ASSERT_TRUE(r->DependsOn(dep.Get()));
    r->workResults = {false};
    UpdateAfter(0.01);
    ASSERT_EQ(r->GetState(), S::Work);

    dep->Force(S::Start); // the dependency no longer works, without stopping its dependents
    // r now stops through its own OnWork. It is restartable, but dep is only in Start, so r rests
    // in Stopped from one update to the next instead of starting again.
    r->workResults = {true};
    r->defaultResult = false;
    r->stopResults = {true};
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Stopped);
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Stopped);

    dep->Force(S::Work);
    r->startResults = {true};
    // With dep working again, r leaves Stopped, starts and works in one update, where OnWork's
    // false answer holds it.
    int starts = r->starts;
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Work);
    EXPECT_EQ(r->starts, starts + 1);

    r->cancelResults = {true};
    // The shutdown overrides the restart flag: once OnCancel answers true, r finishes and leaves
    // the run, where a plain cancel would have started it again.
    r->Shutdown();
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Finished);
    EXPECT_FALSE(gProcessManager.IsRunning(r.Get()));
}

// No handler here answers false, so a tick that followed the states freely would not return;
// Stopped is where it has to rest. The first tick starts r from None, goes round and starts it
// once more, hence 2. The next leaves Stopped, starts it once and comes to rest there again, hence
// 3.
TEST_F(ProcessTest, ARestartableProcessWhoseHandlersAllFinishAtOnceGoesRoundOnceATick) {
    auto r = Make("r");
    r->SetRestartable(true);
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Stopped);
    EXPECT_EQ(r->starts, 2);
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Stopped);
    EXPECT_EQ(r->starts, 3);
    r->Shutdown(); // resting in Stopped: its restart is refused
    UpdateAfter(0.01);
    EXPECT_EQ(r->GetState(), S::Finished);
    EXPECT_EQ(r->GetErrorCode(), -3000);
}

} // namespace

} // namespace process_tests
