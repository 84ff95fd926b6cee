/*
 * Checks how an event calls its handlers, above all when handlers are added, removed or deleted
 * while a dispatch is running. A Dispatch bundles one event, a log and named Recorders; a called
 * Recorder appends its name and the value to the log, then runs an optional action that may change
 * the event. Many tests compare that log with the expected call order. Others look at the
 * reference counts that keep a source alive, at notifications, and at the per-thread stack, which
 * must return to its former depth after a dispatch.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "PlatformLib/Event.h"
#include "support/CountingNew.h"

using namespace PlatformLib;

namespace {

using IntEvent = Event<void(int)>;

struct Dispatch;

// A named handler that logs its calls and may act during the dispatch.
struct Recorder {
    std::string name;
    // Must be set before the first call, because On writes to its log without a null check.
    Dispatch* dispatch = nullptr;
    std::function<void(int)> action;
    EventHandler<void(int)> handler;

    void On(int value);
    // Binds to this object's address, so a Recorder must stay in place while the delegate is in
    // use.
    IntEvent::Delegate Delegate() { return IntEvent::Delegate::create<Recorder, &Recorder::On>(*this); }
};

// Members are destroyed in reverse order, so the recorders and their handlers go while the event
// still exists.
struct Dispatch {
    IntEvent event;
    std::string log;
    std::map<std::string, std::unique_ptr<Recorder>> recorders;

    // Creates a recorder without registering it. The map owns it, and reusing a name destroys the
    // earlier recorder.
    Recorder& Make(const std::string& name, std::function<void(int)> action = nullptr) {
        auto recorder = std::make_unique<Recorder>();
        recorder->name = name;
        recorder->dispatch = this;
        recorder->action = std::move(action);
        // Taken before the move empties the pointer. The object stays put on the heap, so the
        // reference and its delegates remain valid.
        Recorder& result = *recorder;
        recorders[name] = std::move(recorder);
        return result;
    }
    Recorder& Add(const std::string& name, std::function<void(int)> action = nullptr) {
        Recorder& recorder = Make(name, std::move(action));
        recorder.handler.Register(event, recorder.Delegate());
        return recorder;
    }
    Recorder& operator[](const std::string& name) { return *recorders.at(name); }
};

// Logs before acting, so calls made by a nested trigger appear after their cause: A1 A10, not A10
// A1.
void Recorder::On(int value) {
    dispatch->log += (dispatch->log.empty() ? "" : " ") + name + std::to_string(value);
    if (action)
        action(value);
}

struct DispatchCase {
    const char* name;
    std::function<void(Dispatch&)> setup;
    const char* expected; // log of Trigger(1) then Trigger(2)
};

} // namespace

// The first trigger shows what a change does to the running dispatch, the second what it leaves
// behind.
TEST(Event, DispatchEdgeCases) {
    const DispatchCase cases[] = {
        {"handlers run in registration order",
         [](Dispatch& d) {
             d.Add("A");
             d.Add("B");
             d.Add("C");
         },
         "A1 B1 C1 A2 B2 C2"},
        {"a handler registered again runs last",
         [](Dispatch& d) {
             d.Add("A");
             d.Add("B");
             d.Add("C");
             // A gives up its old place, so it is still called just once per trigger, now after C.
             d["A"].handler.Register(d.event, d["A"].Delegate());
         },
         "B1 C1 A1 B2 C2 A2"},
        {"a handler unregistering itself and the next one: the next is skipped, the third runs",
         [](Dispatch& d) {
             d.Add("A");
             // B removes both the current entry and the one due next, so the dispatch must reach D
             // without relying on either.
             d.Add("B", [&d](int) {
                 d["B"].handler.Unregister();
                 d["C"].handler.Unregister();
             });
             d.Add("C");
             d.Add("D");
         },
         "A1 B1 D1 A2 D2"},
        {"a handler registered during a dispatch runs from the next one on",
         [](Dispatch& d) {
             d.Make("N");
             // N joins while 1 is being delivered and first hears 2. The check keeps A's second
             // call from registering it again.
             d.Add("A", [&d](int) {
                 if (!d["N"].handler.IsRegistered())
                     d["N"].handler.Register(d.event, d["N"].Delegate());
             });
             d.Add("B");
         },
         "A1 B1 A2 B2 N2"},
        {"a nested trigger calls everyone once and the outer dispatch goes on",
         [](Dispatch& d) {
             d.Add("A", [&d](int v) {
                 if (v == 1)
                     d.event.Trigger(10);
             });
             d.Add("B");
         },
         "A1 A10 B10 B1 A2 B2"},
        {"unregistered in a nested dispatch: not called by the outer one either",
         [](Dispatch& d) {
             d.Add("A", [&d](int v) {
                 if (v == 1)
                     d.event.Trigger(10);
             });
             // C goes while both dispatches still have it ahead of them. A C1 after B1 would mean
             // the outer one kept a stale entry.
             d.Add("B", [&d](int v) {
                 if (v == 10)
                     d["C"].handler.Unregister();
             });
             d.Add("C");
         },
         "A1 A10 B10 B1 A2 B2"},
        {"a handler deleted during the dispatch is not called",
         [](Dispatch& d) {
             // Destroys B's Recorder along with its handler; on the second trigger the name is
             // gone and erase does nothing.
             d.Add("A", [&d](int) { d.recorders.erase("B"); });
             d.Add("B");
             d.Add("C");
         },
         "A1 C1 A2 C2"},
        {"delete-by-object during the dispatch skips the deleted handlers",
         [](Dispatch& d) {
             Recorder& x = d.Make("X");
             d.Add("A", [&d, &x](int) { d.event.UnregisterEventHandler(static_cast<void*>(&x)); });
             d.event.RegisterEventHandler(x.Delegate());
             d.Add("B");
         },
         "A1 B1 A2 B2"},
        {"a handler with a null delegate object is skipped",
         [](Dispatch& d) {
             d.Add("A");
             // A default delegate has no object. It must be passed over without ending the
             // dispatch, so B still runs.
             d.Make("E").handler.Register(d.event, IntEvent::Delegate());
             d.Add("B");
         },
         "A1 B1 A2 B2"},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dispatch d;
        c.setup(d);
        // Nested dispatches and removals must give back what they put on the stack, so the depth
        // is compared after each trigger.
        int depth = EventSourceBase::GetStackData().count;
        d.event.Trigger(1);
        EXPECT_EQ(EventSourceBase::GetStackData().count, depth);
        d.event.Trigger(2);
        EXPECT_EQ(EventSourceBase::GetStackData().count, depth);
        EXPECT_EQ(d.log, c.expected);
    }
}

TEST(Event, TriggerWithoutHandlersDoesNothing) {
    IntEvent event;
    event.Trigger(1);
    EXPECT_EQ(EventSourceBase::GetStackData().count, 0);
}

TEST(Event, DeleteByObjectRemovesOnlyThatObjectsDelegateHandlers) {
    Dispatch d;
    Recorder& x = d.Make("X");
    Recorder& y = d.Make("Y");
    d.event.RegisterEventHandler(x.Delegate());
    d.event.RegisterEventHandler(y.Delegate());
    d.event.RegisterEventHandler(x.Delegate());
    // A handler object of the caller's own, bound to X: not the source's to delete.
    x.handler.Register(d.event, x.Delegate());
    EXPECT_EQ(d.event.GetSource()->GetHandlerCount(), 4);

    d.event.UnregisterEventHandler(static_cast<void*>(&x));
    EXPECT_EQ(d.event.GetSource()->GetHandlerCount(), 2);
    d.event.Trigger(1);
    EXPECT_EQ(d.log, "Y1 X1");
    d.event.UnregisterEventHandler(static_cast<void*>(&y));
    EXPECT_EQ(d.event.GetSource()->GetHandlerCount(), 1);
}

TEST(Event, SourceOutlivesItsEventWhileAHandlerHoldsIt) {
    ObjectPool& pool = EventSourceBase::GetObjectPool();
    // Other events may be alive in the shared pool, so only the change against this count is
    // meaningful.
    int live = pool.GetLiveCount();
    Recorder recorder;
    {
        IntEvent event;
        EXPECT_EQ(pool.GetLiveCount(), live + 1);
        recorder.handler.Register(event, recorder.Delegate());
        // A handler the event owns goes with the event.
        event.RegisterEventHandler(recorder.Delegate());
        // One reference for the event and one for each of the two registered handlers.
        EXPECT_EQ(event.GetSource()->GetRefCount(), 3);
    }
    ASSERT_TRUE(recorder.handler.IsRegistered());
    // Once Unregister drops the last reference, this pointer serves only for comparing addresses.
    EventSourceBase* source = recorder.handler.GetSource();
    EXPECT_EQ(source->GetRefCount(), 1);
    EXPECT_EQ(source->GetHandlerCount(), 1);
    EXPECT_EQ(pool.GetLiveCount(), live + 1);
    recorder.handler.Unregister();
    EXPECT_EQ(pool.GetLiveCount(), live);

    // The freed block is the next event's source.
    IntEvent next;
    EXPECT_EQ(static_cast<EventSourceBase*>(next.GetSource()), source);
}

namespace {
struct Notifications {
    std::vector<void*> registered;
    std::vector<void*> unregistered;
    void OnRegister(const IntEvent::Delegate& d) { registered.push_back(d.object); }
    void OnUnregister(void* object) { unregistered.push_back(object); }
};
} // namespace

TEST(Event, NotifiesRegistrationsMadeThroughTheEvent) {
    Dispatch d;
    Notifications n;
    d.event.SetOnRegister(
        Qo::Delegate<void(const IntEvent::Delegate&)>::create<Notifications, &Notifications::OnRegister>(n));
    d.event.SetOnUnregister(
        Qo::Delegate<void(void*)>::create<Notifications, &Notifications::OnUnregister>(n));
    Recorder& a = d.Make("A");
    Recorder& b = d.Make("B");
    a.handler.Register(d.event, a.Delegate()); // straight to the source: not notified
    EXPECT_TRUE(n.registered.empty());

    d.event.RegisterEventHandler(b.Delegate());
    b.handler.Register(d.event, IntEvent::Delegate());
    // The notification carries the object of the handler's delegate, &a, not the handler's
    // address.
    d.event.UnregisterEventHandler(&a.handler);
    EXPECT_FALSE(a.handler.IsRegistered());
    d.event.UnregisterEventHandler(static_cast<void*>(&b));
    EXPECT_EQ(n.registered, (std::vector<void*>{&b}));
    EXPECT_EQ(n.unregistered, (std::vector<void*>{&a, &b}));

    // An unregistered handler object registered through the event is attached to it.
    Recorder& c = d.Make("C");
    // Leaves the handler detached but still holding its delegate, which the registration through
    // the event then uses to reach c.
    c.handler.Register(d.event, c.Delegate());
    c.handler.Unregister();
    d.event.RegisterEventHandler(&c.handler);
    EXPECT_TRUE(c.handler.IsRegistered());
    d.event.Trigger(5);
    EXPECT_EQ(d.log, "C5");
    EXPECT_EQ(n.registered, (std::vector<void*>{&b, &c}));
}

TEST(Event, DispatchAllocatesNothingOnceTheStackReachedItsPeak) {
    Dispatch d;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
        d.Add(name);
    // Eight handlers and one nested trigger need 2 * 8 = 16 entries. Triggering with 1 again
    // repeats exactly that load.
    d.Add("H", [&d](int v) {
        if (v == 1)
            d.event.Trigger(2);
    });
    d.event.Trigger(1); // grows this thread's stack to 16 entries
    // Reserved before counting starts, so growth of the log is not counted as an allocation by the
    // dispatch.
    d.log.reserve(1024);
    qotest::AllocationCounter counter;
    d.event.Trigger(1);
    EXPECT_EQ(counter.allocations(), 0);
}

TEST(Event, EachThreadDispatchesOnItsOwnStack) {
    Dispatch d;
    d.Add("A");
    Qo::DynamicArray<void*>* mine = &EventSourceBase::GetStackData();
    Qo::DynamicArray<void*>* theirs = nullptr;
    // The thread logs into d, so it must be joined before the log is read.
    std::thread other([&] {
        theirs = &EventSourceBase::GetStackData();
        IntEvent local;
        Recorder r;
        r.name = "T";
        r.dispatch = &d;
        r.handler.Register(local, r.Delegate());
        local.Trigger(3);
    });
    other.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, &EventSourceBase::GetStackData());
    EXPECT_EQ(d.log, "T3");
}

namespace {

// Kept to the end of the process, as a global's handler is.
Dispatch* g_heldToTheEnd = nullptr;

// An exit handler takes no arguments, so the Dispatch is reached through the global pointer, which
// must be set before the process exits.
void UnregisterTheHeldHandler() {
    (*g_heldToTheEnd)["held"].handler.Unregister();
}

} // namespace

// A handler held by a global unregisters in the global's destructor, after every static made
// during the run is destroyed: the dispatch stacks must still be there.
TEST(EventDeathTest, AHandlerUnregisteredAfterTheRunsStaticsAreGoneEndsTheProcessCleanly) {
    // This style runs the test in a freshly started process, without statics left by earlier
    // tests. Exit handlers and static destructors run in reverse order of registration, so the one
    // registered first runs after the later statics are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The Dispatch is never deleted, so its handler is still registered when the exit handler
    // runs. Exit code 0 shows that the late Unregister did not crash.
    EXPECT_EXIT(
        {
            // Runs after the destructors of the statics made from here on.
            std::atexit(UnregisterTheHeldHandler);
            g_heldToTheEnd = new Dispatch;
            g_heldToTheEnd->Add("held");
            g_heldToTheEnd->event.Trigger(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
