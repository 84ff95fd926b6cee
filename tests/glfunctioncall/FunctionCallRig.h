/*
 * Builds a small engine scene for the function-call tests and drives it by hand. A test signals
 * slots on the callers and the function, their signals reach the connected probes, and the probes'
 * log is read back as text lines. That log is one static store shared by rigs alive together, so a
 * rig empties it when built and again when destroyed. Queue, running call and counters are read
 * straight from the objects.
 */
#pragma once

// A function, its callers and a probe per signal, wired the way a logic file wires them.
// Every probe appends "<source>:<signal>=<value>" to one log; the test plays the body by
// signalling the function's Return slot.

#include <map>
#include <string>
#include <vector>

#include "ZIvozo/Common/FunctionCall/FunctionCall.h"
#include "glcore/support/LogicHarness.h"

namespace fctest {

// The probe slot that takes a value of the type.
template <class T> const char* ProbeSlot();
// The primary template has no body, so a Rig over a type without a specialization here compiles
// but fails to link.
template <> inline const char* ProbeSlot<GLVoid>() {
    return "void";
}
template <> inline const char* ProbeSlot<bool>() {
    return "bool";
}
template <> inline const char* ProbeSlot<long long>() {
    return "Qo::s64";
}
template <> inline const char* ProbeSlot<float>() {
    return "float";
}
template <> inline const char* ProbeSlot<GLUcs2>() {
    return "GLUcs2";
}

// Delivers the value to the target's slot, as a connection would.
template <class V> void SignalSlot(GLTarget* target, const char* slot, const V& value) {
    // The value goes on by address, so a receiver can be checked for getting the very same object.
    // A failed ASSERT leaves just this helper: the test carries on with the failure recorded.
    const int index = target->FindSlot(GLStr::Ref(slot));
    ASSERT_GE(index, 0) << slot;
    const GLSlotDesc desc = target->GetSlot(index);
    desc.handler.Call(&value);
}
inline void SignalVoid(GLTarget* target, const char* slot) {
    const long long zero = 0;
    SignalSlot(target, slot, zero);
}

inline std::vector<std::string> Events() {
    std::vector<std::string> lines;
    for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
        lines.push_back(e.object + "=" + e.value);
    return lines;
}
inline void ClearEvents() {
    gltest::HarnessProbe::Log().clear();
}

inline GLUcs2 Text(const char* utf8) {
    GLUcs2 text;
    text.Set(utf8);
    return text;
}

template <class F, class C> struct Rig {
    typedef typename F::ArgumentType Argument;
    typedef typename F::ResultType Result;

    // Callers are numbered from 1, so c1 is callers[0]. The function is made before them because
    // AddCaller stores its pointer in each new caller.
    explicit Rig(int callerCount = 3, int debugVersion = 1) : engine(20, debugVersion) {
        function = engine.Make<F>("f");
        Listen(function, "Called", ProbeSlot<Argument>());
        Listen(function, "return_without_call", "void");
        for (int i = 1; i <= callerCount; ++i)
            AddCaller("c" + std::to_string(i));
        ClearEvents();
    }
    ~Rig() { ClearEvents(); }

    C* AddCaller(const std::string& id) {
        C* caller = engine.Make<C>(id);
        caller->Function = function;
        Listen(caller, "calling", ProbeSlot<Argument>());
        Listen(caller, "Return", ProbeSlot<Result>());
        Listen(caller, "maxConcurrencyReached", "void");
        callers.push_back(caller);
        return caller;
    }

    // A probe named "<source>:<signal>" on the signal.
    gltest::HarnessProbe* Listen(GLTarget* source, const char* signal, const char* slot) {
        const std::string name = gltest::IdOf(source) + ":" + signal;
        gltest::HarnessProbe* probe = engine.Make<gltest::HarnessProbe>(name);
        EXPECT_TRUE(GLTarget::Connect(source, GLStr::Ref(signal), probe, GLStr::Ref(slot),
                                      unsigned(engine.GetConnectorCount())))
            << name;
        probes[name] = probe;
        return probe;
    }
    // A misspelled name throws from at() instead of yielding a null probe.
    gltest::HarnessProbe* Probe(const std::string& name) { return probes.at(name); }

    C* Caller(int n) { return callers.at(size_t(n - 1)); }
    void Call(int n, const Argument& value) { SignalSlot(Caller(n), "Call", value); }
    void Return(const Result& value) { SignalSlot(function, "Return", value); }
    void Cancel(int n) { SignalVoid(Caller(n), "cancel"); }
    void CancelIfNotStarted(int n) { SignalVoid(Caller(n), "cancelIfNotStarted"); }

    // Who waits, in queue order, by caller id.
    std::vector<std::string> Waiting() {
        // Index 0 comes first and the last entry is the next one served. With c1 running, calls by
        // c2 and then c3 on a QUEUE function read {"c3", "c2"}.
        std::vector<std::string> ids;
        for (int i = 0; i < function->Queue.count; ++i)
            ids.push_back(gltest::IdOf(function->Queue[i].caller));
        return ids;
    }
    std::string InProgress() {
        return function->CallInProgress.caller ? gltest::IdOf(function->CallInProgress.caller) : "idle";
    }
    std::vector<long long> Counts() {
        // Called covers the running call as well as the waiting ones, so a caller with one of each
        // shows 2.
        std::vector<long long> counts;
        for (C* caller : callers)
            counts.push_back(caller->Called);
        return counts;
    }

    gltest::TestEngine engine;
    F* function = nullptr;
    std::vector<C*> callers;
    std::map<std::string, gltest::HarnessProbe*> probes;
};

typedef Rig<FunctionCall_INT_INT, FunctionCaller_INT_INT> IntRig;

} // namespace fctest
