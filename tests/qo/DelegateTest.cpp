/*
 * Checks delegates that pair an object pointer with a member function given as a template
 * argument, with and without a result and with up to three arguments. create binds an object for
 * operator(), while createEmpty leaves the object null, so that invoke can supply one for the
 * call. Listener writes its calls to a log and a counter, from which the tests read which object
 * was reached and in what order the arguments arrived.
 */
#include "Qo/Delegate.h"
#include "Qo/Array.h"

#include "support/LifetimeCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ArgTag {};
using Arg = qotest::Lifetime<ArgTag>;

struct Listener {
    std::string log;
    int calls = 0;
    void ping() { ++calls; }
    void onInt(int v) { log.append("i").append(std::to_string(v)); }
    void onPair(const float& oldValue, const float& newValue) {
        log += std::to_string(int(oldValue)) + ">" + std::to_string(int(newValue));
    }
    void onArg(Arg a) { log.append("a").append(std::to_string(a.value)); }
    bool ready() { return calls > 0; }
    // Each argument gets its own decimal digit, so a swapped pair shows, and calls tells which
    // object answered.
    int sum(int a, int b, int c) const { return a * 100 + b * 10 + c + calls; }
    int twice(int a, int b) { return 2 * (a - b); }
    std::string label(std::string prefix) { return prefix + log; }
};

// A delegate may hold no more than two pointers, and arrays must treat it as a plain element.
static_assert(sizeof(Qo::DelegateBaseVoid0) == 2 * sizeof(void*));
static_assert(Qo::ElementTraits<Qo::DelegateBaseVoid1<int>>::kind == Qo::ElementKind_Plain);

TEST(DelegateTest, NullObjectDoesNothing) {
    Qo::DelegateBaseVoid0 none;
    none();
    // The member function is known here but the object is null, and that alone makes the call do
    // nothing.
    Qo::DelegateBaseVoid1<int> unbound =
        Qo::DelegateBaseVoid1<int>::createEmpty<Listener, &Listener::onInt>();
    EXPECT_TRUE(unbound.isNull());
    unbound(3);
    Qo::DelegateBaseVoid2<const float&, const float&> pair;
    pair(1.0f, 2.0f);
    Arg::stats().reset();
    // Even when nothing is called, the temporary argument and any copy of it must be destroyed.
    Qo::DelegateBaseVoid1<Arg>::createEmpty<Listener, &Listener::onArg>()(Arg(4));
    EXPECT_TRUE(Arg::stats().live.empty());
}

TEST(DelegateTest, BoundDelegateCallsTheMemberOnItsObjectWithArgumentsInOrder) {
    Listener first, second;
    auto ping = Qo::DelegateBaseVoid0::create<Listener, &Listener::ping>(second);
    ping();
    ping();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(ping.getObject(), &second);

    auto changed =
        Qo::DelegateBaseVoid2<const float&, const float&>::create<Listener, &Listener::onPair>(first);
    changed(3.0f, 8.0f);
    Qo::DelegateBaseVoid1<int>::create<Listener, &Listener::onInt>(first)(5);
    EXPECT_EQ(first.log, "3>8i5");

    auto ready = Qo::DelegateBase0<bool>::create<Listener, &Listener::ready>(second);
    EXPECT_TRUE(ready());
    auto label = Qo::DelegateBase1<std::string, std::string>::create<Listener, &Listener::label>(first);
    EXPECT_EQ(label("log:"), "log:3>8i5");
    // sum is a const member, so the delegate is made for const Listener.
    auto sum = Qo::DelegateBase3<int, int, int, int>::create<const Listener, &Listener::sum>(second);
    // The digits give 123, and two earlier pings on second add 2.
    EXPECT_EQ(sum(1, 2, 3), 125);
    EXPECT_EQ((Qo::DelegateBase2<int, int, int>::create<Listener, &Listener::twice>(first)(9, 4)), 10);
}

TEST(DelegateTest, UnboundDelegateIsCalledOnTheObjectGivenAtCallTime) {
    Listener a, b;
    a.calls = 1;
    auto sum = Qo::DelegateBase3<int, int, int, int>::createEmpty<Listener, &Listener::sum>();
    // The object comes with the call: a.calls is 1, giving 456 + 1, while b.calls is 0.
    EXPECT_EQ(sum.invoke(&a, 4, 5, 6), 457);
    EXPECT_EQ(sum.invoke(&b, 4, 5, 6), 456);
    EXPECT_EQ(sum(4, 5, 6), 0); // no object: nothing is called
}

TEST(DelegateTest, ByValueArgumentsAreCopiedForTheCallAndDestroyed) {
    Listener l;
    Arg::stats().reset();
    {
        auto d = Qo::DelegateBaseVoid1<Arg>::create<Listener, &Listener::onArg>(l);
        Arg value(7);
        d(value);
        EXPECT_EQ(l.log, "a7");
        // Only value itself is left; the copies made for the call are gone when it returns.
        EXPECT_EQ(Arg::stats().live.size(), 1u);
    }
    EXPECT_TRUE(Arg::stats().live.empty());
    EXPECT_EQ(Arg::stats().doubleDestructions, 0);
}

TEST(DelegateTest, DelegatesAreValuesThatArraysCanHold) {
    Listener a, b;
    Qo::DynamicArray<Qo::DelegateBaseVoid0> listeners;
    listeners.add(Qo::DelegateBaseVoid0::create<Listener, &Listener::ping>(a));
    listeners.add(Qo::DelegateBaseVoid0());
    listeners.add(Qo::DelegateBaseVoid0::create<Listener, &Listener::ping>(b));
    // The copy of element 0 makes a count two pings. The null delegate at index 1 is called as
    // well and does nothing.
    listeners.add(listeners[0]);
    for (const auto& d : listeners)
        d();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_TRUE(listeners[0] == listeners[3]);
    // Both call ping, so the different objects alone make them unequal.
    EXPECT_FALSE(listeners[0] == listeners[2]);
}

} // namespace
