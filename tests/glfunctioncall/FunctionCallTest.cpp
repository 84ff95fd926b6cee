/*
 * Pins down how calls pass between callers and a function that runs one at a time. A call to an
 * idle function emits calling on the caller and then Called on the function; a call to a busy one
 * waits in the queue. The test acts as the body: its Return answers the running caller and then
 * starts the entry at the end of the queue. The cases vary limits, queue order and cancelling, and
 * make calls from inside signal handlers, where the order of state changes and signals matters
 * most. Most of them compare the probes' log with the exact lines expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glfunctioncall/FunctionCallRig.h"

using fctest::Events;
using fctest::IntRig;
using Lines = std::vector<std::string>;

// ---- the signals of a call -------------------------------------------------------------------

TEST(FunctionCallTest, CallSignalsRunInOrderWithTheBodyAnsweringLater) {
    // No reaction is set on f:Called, so the function stays busy until the test returns for it.
    IntRig rig;
    rig.Call(1, 5);
    EXPECT_EQ(Events(), (Lines{"c1:calling=5", "f:Called=5"}));
    rig.Call(2, 6);
    EXPECT_EQ(Events(), (Lines{"c1:calling=5", "f:Called=5"})) << "c2 waits silently";
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{1, 1, 0}));

    fctest::ClearEvents();
    // One Return does two things in a fixed order: the running caller gets its result, then the
    // next entry starts. Its count drops as its call ends, which is why the counts reach zero at
    // the end.
    rig.Return(50);
    EXPECT_EQ(Events(), (Lines{"c1:Return=50", "c2:calling=6", "f:Called=6"}));
    EXPECT_EQ(rig.InProgress(), "c2");
    fctest::ClearEvents();
    rig.Return(60);
    EXPECT_EQ(Events(), (Lines{"c2:Return=60"}));
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{0, 0, 0}));
}

TEST(FunctionCallTest, ABodyAnsweringInsideCalledRunsTheWholeChainNested) {
    IntRig rig;
    // The body doubles its argument at once.
    rig.Probe("f:Called")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void* value) {
        // This runs inside the delivery of Called, so c1 has its result and the function is idle
        // before Call(1, 5) comes back. The call by c2 therefore starts at once and never waits.
        rig.Return(*static_cast<const long long*>(value) * 2);
    };
    rig.Call(1, 5);
    rig.Call(2, 7);
    EXPECT_EQ(Events(), (Lines{"c1:calling=5", "f:Called=5", "c1:Return=10", "c2:calling=7", "f:Called=7",
                               "c2:Return=14"}));
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{0, 0, 0}));
}

TEST(FunctionCallTest, TheResultReachesTheCallerUncopied) {
    IntRig rig;
    rig.Call(1, 1);
    // A named variable gives the result a known address that lives until the comparison; equal
    // values alone would not show that nothing was copied on the way.
    const long long result = 99;
    fctest::SignalSlot(rig.function, "Return", result);
    ASSERT_FALSE(gltest::HarnessProbe::Log().empty());
    EXPECT_EQ(gltest::HarnessProbe::Log().back().object, "c1:Return");
    EXPECT_EQ(gltest::HarnessProbe::Log().back().pointer, &result);
}

TEST(FunctionCallTest, ARecursiveCallWaitsAndIsServedFromWithinTheOuterReturn) {
    IntRig rig;
    bool once = false;
    rig.Probe("f:Called")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        // The second call fires this handler as well. Without the guard it would queue a third
        // call, and the function would never become idle.
        if (once)
            return;
        once = true;
        rig.Call(1, 2);
    };
    rig.Call(1, 1);
    EXPECT_EQ(Events(), (Lines{"c1:calling=1", "f:Called=1"}));
    EXPECT_EQ(rig.Waiting(), (Lines{"c1"}));
    // One call running and one waiting, both by c1.
    EXPECT_EQ(rig.Caller(1)->Called, 2);

    fctest::ClearEvents();
    rig.Return(10);
    EXPECT_EQ(Events(), (Lines{"c1:Return=10", "c1:calling=2", "f:Called=2"}));
    rig.Return(20);
    EXPECT_EQ(rig.Caller(1)->Called, 0);
    EXPECT_EQ(rig.InProgress(), "idle");
}

TEST(FunctionCallTest, VoidCallsCarryNoValueAndKeepTheOrder) {
    // The probes log a void signal with the value 0, so these lines show order and not data.
    fctest::Rig<FunctionCall_VOID_VOID, FunctionCaller_VOID_VOID> rig;
    rig.Call(1, GLVoid());
    rig.Call(2, GLVoid());
    rig.Return(GLVoid());
    rig.Return(GLVoid());
    EXPECT_EQ(Events(), (Lines{"c1:calling=0", "f:Called=0", "c1:Return=0", "c2:calling=0", "f:Called=0",
                               "c2:Return=0"}));
}

// ---- limits ------------------------------------------------------------------------------------

struct ConcurrencyCase {
    // A call is refused when Called is already greater than this value. With 1, Called goes from 0
    // to 1 to 2, and the third call fails because 2 > 1. With 0 the second fails because 1 > 0,
    // and with -1 the first fails because 0 > -1.
    long long maxConcurrency;
    // c2's Called after each of its three calls while c1 keeps the function busy.
    std::vector<long long> counts;
    int refusals;
};

TEST(FunctionCallTest, MaxConcurrencyAdmitsUpToOneMoreThanItsValue) {
    const ConcurrencyCase cases[] = {
        {1, {1, 2, 2}, 1},  // the default: first and second wait, third refused
        {0, {1, 1, 1}, 2},  // the second is refused
        {-1, {0, 0, 0}, 3}, // even the first
    };
    for (const ConcurrencyCase& c : cases) {
        SCOPED_TRACE(c.maxConcurrency);
        IntRig rig;
        // Keeps the function busy so that c2's calls stay in the queue. If they could finish,
        // Called would fall again and the limit would not be met.
        rig.Call(1, 1);
        rig.Caller(2)->maxConcurrency = c.maxConcurrency;
        std::vector<long long> counts;
        for (int i = 0; i < 3; ++i) {
            rig.Call(2, 10 + i);
            counts.push_back(rig.Caller(2)->Called);
        }
        EXPECT_EQ(counts, c.counts);
        int refusals = 0;
        for (const std::string& e : Events())
            refusals += e == "c2:maxConcurrencyReached=0";
        EXPECT_EQ(refusals, c.refusals);
        // None of c2's calls has started, so the queue holds exactly the calls that were admitted.
        EXPECT_EQ(rig.function->Queue.count, c.counts.back());
    }
}

TEST(FunctionCallTest, ANewCallerAdmitsTwoPendingCallsByDefault) {
    IntRig rig;
    EXPECT_EQ(rig.Caller(1)->maxConcurrency, 1);
    EXPECT_EQ(rig.function->queueSize, 42);
    EXPECT_EQ(rig.function->queueType, FunctionCallBase::QueueType_QUEUE);
}

TEST(FunctionCallTest, CallsFindingNoRoomInTheQueueAreDroppedSilently) {
    for (long long queueSize : {0LL, -1LL}) {
        SCOPED_TRACE(queueSize);
        IntRig rig;
        rig.function->queueSize = queueSize;
        // Even with a queue size of 0 or -1 this call runs, because an idle function starts a call
        // without queueing it.
        rig.Call(1, 1);
        fctest::ClearEvents();
        rig.Call(2, 2);
        EXPECT_TRUE(Events().empty());
        // A call dropped for lack of room leaves the count alone, and unlike one over
        // maxConcurrency it raises no signal.
        EXPECT_EQ(rig.Caller(2)->Called, 0);
        EXPECT_TRUE(rig.Waiting().empty());
        EXPECT_EQ(rig.InProgress(), "c1");
    }
    IntRig rig;
    rig.function->queueSize = 1;
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Call(3, 3);
    EXPECT_EQ(rig.Waiting(), (Lines{"c2"}));
    // c2 took the single place, so c3's call left no trace in its count.
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{1, 1, 0}));
}

// ---- queue order, cancelling ------------------------------------------------------------------

TEST(FunctionCallTest, QueueServesTheOldestWaitingCallAndStackTheNewest) {
    struct Case {
        int queueType;
        Lines served;
    };
    const Case cases[] = {{FunctionCallBase::QueueType_QUEUE, {"f:Called=2", "f:Called=3"}},
                          {FunctionCallBase::QueueType_STACK, {"f:Called=3", "f:Called=2"}},
                          // Only the unset value can arrive otherwise; it queues as QUEUE.
                          {GLConstants::invalidInt, {"f:Called=2", "f:Called=3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queueType);
        IntRig rig;
        // The type decides where a new entry goes, while serving takes the end of the queue in
        // both cases. After calls 2 and 3 a QUEUE holds {3, 2} and serves 2; a STACK holds {2, 3}
        // and serves 3.
        rig.function->queueType = c.queueType;
        rig.Call(1, 1);
        rig.Call(2, 2);
        rig.Call(3, 3);
        fctest::ClearEvents();
        rig.Return(0);
        // The first Return answers c1 and starts one waiting call, the second answers that one and
        // starts the other. The last call stays in progress, hence two Called lines.
        rig.Return(0);
        Lines served;
        for (const std::string& e : Events())
            if (e.rfind("f:Called", 0) == 0)
                served.push_back(e);
        EXPECT_EQ(served, c.served);
    }
}

TEST(FunctionCallTest, CancellingTheRunningCallLeavesTheFunctionIdleUntilTheOldBodyReturns) {
    IntRig rig(4);
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Call(3, 3);
    fctest::ClearEvents();
    // Cancelling frees the function but starts nothing, because the body of the cancelled call may
    // still be at work. Its Return is what moves the queue on.
    rig.Cancel(1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_EQ(rig.Waiting(), (Lines{"c3", "c2"}));
    EXPECT_EQ(rig.Caller(1)->Called, 0);

    // The old body returns to no one; the last waiting entry is served.
    rig.Return(10);
    EXPECT_EQ(Events(), (Lines{"f:return_without_call=0", "c2:calling=2", "f:Called=2"}));
    EXPECT_EQ(rig.Waiting(), (Lines{"c3"}));
}

TEST(FunctionCallTest, AReturnWhileIdleWithTwoWaitingServesTheLastEntry) {
    IntRig rig;
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Call(3, 3);
    rig.Cancel(1);
    fctest::ClearEvents();
    rig.Return(0);
    EXPECT_EQ(Events(), (Lines{"f:return_without_call=0", "c2:calling=2", "f:Called=2"}));
    fctest::ClearEvents();
    // c2's call is the one in progress now, so this Return is answered normally and
    // return_without_call stays silent.
    rig.Return(7);
    EXPECT_EQ(Events(), (Lines{"c2:Return=7", "c3:calling=3", "f:Called=3"}));
}

TEST(FunctionCallTest, ACallArrivingWhileIdleWithEntriesWaitingStartsAheadOfThem) {
    IntRig rig(4);
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Call(3, 3);
    rig.Cancel(1);
    fctest::ClearEvents();
    // Whether a call starts depends on no call being in progress, not on the queue being empty. So
    // c4 overtakes c2 and c3, which keep their places.
    rig.Call(4, 4);
    EXPECT_EQ(Events(), (Lines{"c4:calling=4", "f:Called=4"}));
    EXPECT_EQ(rig.Waiting(), (Lines{"c3", "c2"}));
    fctest::ClearEvents();
    rig.Return(40);
    EXPECT_EQ(Events(), (Lines{"c4:Return=40", "c2:calling=2", "f:Called=2"}));
}

TEST(FunctionCallTest, ACallingHandlerCancellingItsOwnCallStopsItBeforeTheBody) {
    IntRig rig;
    // The call is already recorded as in progress when calling is emitted, so cancel finds it.
    // Called is emitted only if the call is still there afterwards, and so the body never sees the
    // 5.
    rig.Probe("c1:calling")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        rig.Cancel(1);
    };
    rig.Call(1, 5);
    EXPECT_EQ(Events(), (Lines{"c1:calling=5"}));
    EXPECT_EQ(rig.Caller(1)->Called, 0);
    EXPECT_EQ(rig.InProgress(), "idle");

    // A waiting entry cancelled in its calling: nothing else is started.
    IntRig waiting;
    waiting.Probe("c2:calling")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        waiting.Cancel(2);
    };
    waiting.Call(1, 1);
    waiting.Call(2, 2);
    waiting.Call(3, 3);
    fctest::ClearEvents();
    // c2 has left the queue by the time its calling is emitted. Cancelling it there ends this
    // round: c3 is not tried in its place and waits for a later Return or call.
    waiting.Return(0);
    EXPECT_EQ(Events(), (Lines{"c1:Return=0", "c2:calling=2"}));
    EXPECT_EQ(waiting.InProgress(), "idle");
    EXPECT_EQ(waiting.Waiting(), (Lines{"c3"}));
    EXPECT_EQ(waiting.Counts(), (std::vector<long long>{0, 0, 1}));
}

TEST(FunctionCallTest, CancelIfNotStartedRemovesTheEntryServedLast) {
    for (int queueType : {FunctionCallBase::QueueType_QUEUE, FunctionCallBase::QueueType_STACK}) {
        SCOPED_TRACE(queueType);
        IntRig rig;
        rig.function->queueType = queueType;
        rig.Call(1, 1);
        rig.Call(2, 21);
        rig.Call(3, 3);
        rig.Call(2, 22);
        // The search starts at index 0, the end served last. As a QUEUE the values are {22, 3, 21}
        // and 22 goes; as a STACK they are {21, 3, 22} and 21 goes.
        rig.CancelIfNotStarted(2);
        EXPECT_EQ(rig.Caller(2)->Called, 1);
        // The entry of c2 that remains is the one that would be served first.
        const long long kept = queueType == FunctionCallBase::QueueType_QUEUE ? 21 : 22;
        ASSERT_EQ(rig.function->Queue.count, 2);
        const auto& queue = rig.function->Queue;
        // Two entries are left, one of c2 and one of c3, so if c2's isn't at index 0 it is at 1.
        const int c2 = queue[0].caller == rig.Caller(2) ? 0 : 1;
        EXPECT_EQ(queue[c2].value, kept);
        EXPECT_EQ(rig.InProgress(), "c1");
    }
}

TEST(FunctionCallTest, CancelWithNothingOfTheCallerToCancelChangesNothing) {
    IntRig rig;
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Cancel(3);
    rig.CancelIfNotStarted(3);
    // c1 does have a call, but it has started, and cancelIfNotStarted looks at waiting entries
    // only.
    rig.CancelIfNotStarted(1);
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{1, 1, 0}));
    EXPECT_EQ(rig.InProgress(), "c1");
    EXPECT_EQ(rig.Waiting(), (Lines{"c2"}));
}

// ---- re-entrancy ---------------------------------------------------------------------------------

TEST(FunctionCallTest, ACallMadeInsideACallersReturnWhileOthersWaitIsServedFirstAndEveryoneOnce) {
    IntRig rig;
    int bodies = 0;
    std::string running;
    rig.Probe("f:Called")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        ++bodies;
        // One body per call in progress: a new body never starts over a running one.
        EXPECT_TRUE(running.empty()) << running;
        // Holds the caller whose body is at work. It stays set until the test answers, so a second
        // Called in between fails the check above.
        running = rig.InProgress();
    };
    // Limits the handler to one extra call; c1's later result of 110 must not set off another.
    bool again = true;
    rig.Probe("c1:Return")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void*) {
        if (again) {
            again = false;
            rig.Call(1, 11);
        }
    };
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Call(3, 3);
    fctest::ClearEvents();
    auto answer = [&](long long r) {
        // Cleared before Return, not after, because the next body starts inside that Return and
        // sets it again.
        running.clear();
        rig.Return(r);
    };
    // The function is already idle when c1's Return is delivered, so the call made there starts at
    // once. The outer Return must then notice that a call is in progress and leave c2 and c3
    // waiting, or two bodies would overlap.
    answer(100);
    EXPECT_EQ(Events(), (Lines{"c1:Return=100", "c1:calling=11", "f:Called=11"}));
    EXPECT_EQ(rig.Waiting(), (Lines{"c3", "c2"}));
    answer(110);
    answer(200);
    answer(300);
    EXPECT_EQ(Events(),
              (Lines{"c1:Return=100", "c1:calling=11", "f:Called=11", "c1:Return=110", "c2:calling=2",
                     "f:Called=2", "c2:Return=200", "c3:calling=3", "f:Called=3", "c3:Return=300"}));
    // Three calls from the test and one from the handler, each run once.
    EXPECT_EQ(bodies, 4);
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{0, 0, 0}));
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_TRUE(rig.Waiting().empty());
}

TEST(FunctionCallTest, ACallMadeInsideReturnWithoutCallIsServedAheadOfTheWaitingEntries) {
    IntRig rig;
    bool again = true;
    rig.Probe("f:return_without_call")->reactions["void"] = [&](gltest::HarnessProbe&, const void*) {
        if (again) {
            again = false;
            rig.Call(1, 9);
        }
    };
    // Cancelling c1 leaves the function idle with c2 waiting, so the next Return emits
    // return_without_call and sets off the handler. As in the test above, the call made there
    // starts first and the outer Return then leaves the queue alone.
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Cancel(1);
    fctest::ClearEvents();
    rig.Return(0);
    EXPECT_EQ(Events(), (Lines{"f:return_without_call=0", "c1:calling=9", "f:Called=9"}));
    EXPECT_EQ(rig.Waiting(), (Lines{"c2"}));
}

// ---- strings ---------------------------------------------------------------------------------------

TEST(FunctionCallTest, WaitingStringCallsKeepTheirOwnText) {
    typedef fctest::Rig<FunctionCall_STRING_STRING, FunctionCaller_STRING_STRING> StringRig;
    StringRig rig;
    rig.Call(1, fctest::Text("first"));
    // The caller's text refers to storage that changes after the call.
    unsigned short units[6];
    const GLUcs2 source = fctest::Text("second");
    for (int i = 0; i < 6; ++i)
        units[i] = source.GetText()[i];
    // Ref points at the array instead of copying it, and both texts are six units long, so
    // overwriting the array changes what borrowed reads. A queue that kept the reference would
    // later deliver "CHANGE".
    GLUcs2 borrowed = GLUcs2::Ref(units, 6);
    rig.Call(2, borrowed);
    const GLUcs2 changed = fctest::Text("CHANGE");
    for (int i = 0; i < 6; ++i)
        units[i] = changed.GetText()[i];
    rig.Call(3, fctest::Text("third"));

    fctest::ClearEvents();
    rig.Return(fctest::Text("r1"));
    EXPECT_EQ(Events(), (Lines{"c1:Return=r1", "c2:calling=second", "f:Called=second"}));
    // The address seen by the Called probe; it must differ from the caller's object, since the
    // function serves its own copy.
    const void* served = gltest::HarnessProbe::Log().back().pointer;
    EXPECT_NE(served, &borrowed);
    fctest::ClearEvents();
    rig.Return(fctest::Text("r2"));
    EXPECT_EQ(Events(), (Lines{"c2:Return=r2", "c3:calling=third", "f:Called=third"}));
}

// ---- the signal nesting bound ----------------------------------------------------------------------

TEST(FunctionCallTest, ACallThatWouldStartAtTheNestingBoundIsRefusedAndTheFunctionStaysUsable) {
    IntRig rig;
    // The body answers at once and the caller calls again on every result: each round nests
    // two deliveries deeper until the bound.
    bool again = true;
    long long rounds = 0;
    rig.Probe("f:Called")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void* value) {
        ++rounds;
        rig.Return(*static_cast<const long long*>(value) + 1);
    };
    rig.Probe("c1:Return")->reactions["Qo::s64"] = [&](gltest::HarnessProbe&, const void* value) {
        // Calls again with the result, so the values run 0, 1, 2 and so on, each round inside the
        // delivery of the previous Return.
        if (again)
            rig.Call(1, *static_cast<const long long*>(value));
    };
    rig.Call(1, 0);
    // Round n delivers Called at depth 2n - 1 and the caller's Return at depth 2n. At round
    // maxSignalDepth / 2 the bound is reached, and the call made there is refused before it can
    // start.
    EXPECT_EQ(rounds, GLConstants::maxSignalDepth / 2);
    EXPECT_EQ(rig.engine.GetDeliveryDepth(), 0);
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_EQ(rig.Caller(1)->Called, 0) << "the refused call changes no count";

    // Once the chain has unwound, the next call is served.
    again = false;
    // The earlier rounds filled the log, so it is emptied to compare just the call made after
    // unwinding.
    fctest::ClearEvents();
    rig.Call(1, 100);
    EXPECT_EQ(Events(), (Lines{"c1:calling=100", "f:Called=100", "c1:Return=101"}));
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_EQ(rig.Caller(1)->Called, 0);
}

TEST(FunctionCallTest, AReturnAtTheNestingBoundLeavesTheNextCallWaiting) {
    IntRig rig;
    rig.Call(1, 1);
    rig.Call(2, 2);
    fctest::ClearEvents();
    // The body's Return arrives as deep as deliveries go.
    for (int i = 0; i < GLConstants::maxSignalDepth; ++i)
        ASSERT_TRUE(rig.engine.EnterDelivery());
    // The call ends even though its result can't be delivered: c1's count drops and the function
    // becomes idle. Starting c2 would need a further delivery, so its entry stays in the queue
    // instead of being lost.
    rig.Return(10);
    for (int i = 0; i < GLConstants::maxSignalDepth; ++i)
        rig.engine.LeaveDelivery();
    EXPECT_TRUE(Events().empty()) << "c1's Return is beyond the bound";
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_EQ(rig.Waiting(), (Lines{"c2"}));
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{0, 1, 0}));

    // As with any idle function holding waiting calls, a new call starts ahead of them and
    // its return serves them.
    rig.Call(3, 3);
    // c3 is answered first, and the same Return then picks up c2, which shows that the entry left
    // behind still works.
    rig.Return(30);
    EXPECT_EQ(Events(), (Lines{"c3:calling=3", "f:Called=3", "c3:Return=30", "c2:calling=2", "f:Called=2"}));
    EXPECT_EQ(rig.InProgress(), "c2");
}

// ---- reset -----------------------------------------------------------------------------------------

TEST(FunctionCallTest, AnEngineResetMidCallLeavesEverythingIdleAndTheLateReturnUnanswered) {
    IntRig rig;
    rig.Call(1, 1);
    rig.Call(2, 2);
    rig.Call(2, 3);
    // The list is built while c1 runs and two calls of c2 wait, yet Reset brings the function back
    // to idle and not to this moment.
    rig.engine.CreateResetList();
    rig.engine.Reset();
    EXPECT_EQ(rig.Counts(), (std::vector<long long>{0, 0, 0}));
    EXPECT_EQ(rig.InProgress(), "idle");
    EXPECT_TRUE(rig.Waiting().empty());
    fctest::ClearEvents();
    // The body's answer arrives after its call is gone. With the queue emptied too, the signal is
    // the only effect and nothing starts.
    rig.Return(5);
    EXPECT_EQ(Events(), (Lines{"f:return_without_call=0"}));
}

// ---- callers without a function ---------------------------------------------------------------------

TEST(FunctionCallTest, ACallerWithoutAFunctionDoesNothing) {
    IntRig rig;
    FunctionCaller_INT_INT* lone = rig.AddCaller("lone");
    // AddCaller has set the function and connected the probes. Clearing the pointer afterwards
    // keeps the probes listening, so an empty log means that no signal was emitted.
    lone->Function = nullptr;
    fctest::ClearEvents();
    fctest::SignalSlot(lone, "Call", 1LL);
    fctest::SignalVoid(lone, "cancel");
    fctest::SignalVoid(lone, "cancelIfNotStarted");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(lone->Called, 0);
    // The callers' hot seat skipping follows their function, so with none to ask the answer is
    // false.
    EXPECT_FALSE(lone->GetCallSkipHotSeat());
}
