/*
 * Checks the delayed-call objects, which store a value when called and send it only in a later
 * pass over one static queue shared by all engines. CallEngine runs that pass at the end of each
 * frame and takes its own entries out when it is destroyed; its Call() connects the objects it
 * makes to one probe, whose log Emitted() reads and empties. A test makes its objects, calls
 * Start(), then calls the objects and steps frames. Covered are the two limits, calls made by
 * handlers, the separation of engines, and what reset, load and destruction do to pending entries.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;
typedef std::vector<std::string> Lines;

constexpr float frame = 1.0f / 60.0f;

// An engine whose frames end with its delayed calls, as the table host runs them.
struct CallEngine : TestEngine {
    CallEngine() {
        endOfFrameHooks.push_back([](TestEngine& e, float) { DelayedCallBase::ProcessDelayedCalls(&e); });
    }
    // The queue is static and outlives the engine. This body runs before the base class
    // destructor, so the entries are dropped while the rest of the engine is still whole.
    ~CallEngine() override { DelayedCallBase::ResetDelayedCalls(this); }

    // A DelayedCallINT whose "delayedCall" reaches the probe "p" as "<id>=<value>".
    DelayedCallINT* Call(const std::string& id, bool perFrame = false, bool perTime = true) {
        auto* c = Make<DelayedCallINT>(id);
        c->maxOncePerFrame = perFrame;
        c->maxOncePerTime = perTime;
        GLTarget::Connect(c, GLStr::Ref("delayedCall"), Probe(), GLStr::Ref("Qo::s64"),
                          unsigned(GetConnectorCount()));
        return c;
    }
    HarnessProbe* Probe() {
        if (!probe)
            probe = Make<HarnessProbe>("p");
        return probe;
    }
    // Objects are made and connected before this call. The log is cleared last, so signals sent
    // during initialisation or reset do not count as output of the test.
    void Start() {
        PreInitialize();
        Initialize();
        PostInitialize();
        Reset();
        HarnessProbe::Log().clear();
    }
    void Step() { gltest::StepFrame(*this, frame); }

    HarnessProbe* probe = nullptr;
};

// The values the probe received since the last look.
Lines Emitted() {
    Lines out;
    for (const gltest::ProbeEntry& e : HarnessProbe::Log())
        out.push_back(e.value);
    HarnessProbe::Log().clear();
    return out;
}

TEST(DelayedCall, DescriptorsPinTheLogicFileVocabulary) {
    gltest::ClassVocabulary base;
    base.name = "DelayedCallBase";
    base.properties = {{"maxOncePerFrame", "bool", 2}, {"maxOncePerTime", "bool", 2}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*DelayedCallBase::GetDescStatic(), base));
    struct Case {
        const GLTargetDesc* desc;
        const char* name;
        const char* type;
        const char* property;
    };
    const Case cases[] = {
        {DelayedCallVOID::GetDescStatic(), "DelayedCallVOID", "void", nullptr},
        {DelayedCallINT::GetDescStatic(), "DelayedCallINT", "Qo::s64", "s64"},
        {DelayedCallFLOAT::GetDescStatic(), "DelayedCallFLOAT", "float", "float"},
    };
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden = base;
        golden.name = c.name;
        if (c.property)
            golden.properties.emplace_back("Data", c.property, 2);
        golden.slots = {{"call", c.type}};
        golden.signals = {{"delayedCall", c.type}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
}

TEST(DelayedCall, TheTwoLimitsDecideHowOftenCallsPassThrough) {
    struct Case {
        const char* name;
        bool perFrame;
        bool perTime;
        Lines firstFrame;
    };
    // The calls 1, 2 and 3 come within one frame. An entry holds the object, not the value, so
    // without limits three entries all send the stored 3. The frame limit refuses calls 2 and 3
    // before they are stored, which leaves 1 in Data; the entry limit refuses only the extra
    // entries and still stores the new value.
    const Case cases[] = {
        {"defaults: one entry, the last value", false, true, {"3"}},
        {"no limit: three entries, each the stored value", false, false, {"3", "3", "3"}},
        {"once per frame: only the first call", true, true, {"1"}},
        {"once per frame without the entry limit", true, false, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallEngine engine;
        auto* call = engine.Call("c", c.perFrame, c.perTime);
        engine.Start();
        for (long long v : {1, 2, 3})
            call->Oncall(v);
        EXPECT_TRUE(HarnessProbe::Log().empty());
        engine.Step();
        EXPECT_EQ(Emitted(), c.firstFrame);
        EXPECT_EQ(call->Data, c.perFrame ? 1 : 3);
        // The next frame counts again.
        call->Oncall(4);
        engine.Step();
        EXPECT_EQ(Emitted(), Lines{"4"});
        engine.Step();
        EXPECT_TRUE(Emitted().empty());
    }
}

TEST(DelayedCall, CallsMadeByHandlersRunInTheSamePassAfterEarlierEntries) {
    CallEngine engine;
    auto* a = engine.Call("a");
    auto* b = engine.Call("b");
    auto* c = engine.Call("c");
    engine.Start();
    // While 10 is being sent, the entry of c is already waiting, so b joins behind it and goes out
    // last, but in the same frame. The check for 10 keeps the other values from calling b again.
    engine.probe->reactions["Qo::s64"] = [b](HarnessProbe&, const void* v) {
        if (*static_cast<const long long*>(v) == 10)
            b->Oncall(20);
    };
    a->Oncall(10);
    c->Oncall(30);
    engine.Step();
    EXPECT_EQ(Emitted(), (Lines{"10", "30", "20"}));
    engine.Step();
    EXPECT_TRUE(Emitted().empty());
}

TEST(DelayedCall, AnObjectCalledAgainByItsOwnEmission) {
    {
        SCOPED_TRACE("once per frame: the repeat is dropped");
        CallEngine engine;
        auto* a = engine.Call("a", true);
        engine.Start();
        // The object's mark for this frame is still set while the pass runs, so the call from the
        // handler finds the limit used up.
        engine.probe->reactions["Qo::s64"] = [a](HarnessProbe&, const void*) { a->Oncall(2); };
        a->Oncall(1);
        engine.Step();
        EXPECT_EQ(Emitted(), Lines{"1"});
        engine.Step();
        EXPECT_TRUE(Emitted().empty());
    }
    for (bool perTime : {true, false}) {
        SCOPED_TRACE(perTime ? "a self-calling emission: once a pass" : "the same without the entry limit");
        CallEngine engine;
        auto* a = engine.Call("a", false, perTime);
        engine.Start();
        // The handler counts up before it calls, so sending 1 queues 2. The object has had its
        // turn in this pass, so the new entry waits for the next frame; without that rule the pass
        // would not end. Three steps send 1, 2 and 3 and leave 4 pending.
        long long next = 1;
        engine.probe->reactions["Qo::s64"] = [a, &next](HarnessProbe&, const void*) { a->Oncall(++next); };
        a->Oncall(next);
        for (int i = 0; i < 3; ++i)
            engine.Step();
        EXPECT_EQ(Emitted(), (Lines{"1", "2", "3"}));
        // With the entry limit the repeat kept for this pass is still the only entry; without
        // it a call adds a second one. Each emits the value stored at its turn.
        a->Oncall(40);
        // The 40 replaces the pending 4. With the entry limit, the one entry sends it. Without the
        // limit, sending 40 makes the handler store 5, and the second entry, queued before the
        // pass began, then sends that 5.
        engine.Step();
        EXPECT_EQ(Emitted(), perTime ? Lines{"40"} : (Lines{"40", "5"}));
    }
    {
        SCOPED_TRACE("two objects calling each other: each once a pass");
        CallEngine engine;
        auto* a = engine.Call("a", false, false);
        auto* b = engine.Call("b", false, false);
        engine.Start();
        // Odd values go on to b and even ones to a, one higher each time. When a sends 1, b sends
        // 2 in the same pass because it has not had its turn yet; that calls a with 3, which waits
        // for the next frame.
        engine.probe->reactions["Qo::s64"] = [a, b](HarnessProbe&, const void* v) {
            const long long value = *static_cast<const long long*>(v);
            (value % 2 ? b : a)->Oncall(value + 1);
        };
        a->Oncall(1);
        engine.Step();
        EXPECT_EQ(Emitted(), (Lines{"1", "2"}));
        engine.Step();
        EXPECT_EQ(Emitted(), (Lines{"3", "4"}));
    }
}

TEST(DelayedCall, EnginesShareTheQueueButProcessOnlyTheirOwnEntries) {
    CallEngine one;
    CallEngine two;
    auto* a1 = one.Call("a1", false, false);
    auto* a2 = two.Call("a2", false, false);
    auto* b2 = two.Call("b2", false, false);
    one.Start();
    two.Start();
    // The queue becomes a2, a1, b2, a1, a2. Engine one sends its two a1 entries, both with the
    // last value 12, and the others close up in their old order.
    a2->Oncall(21);
    a1->Oncall(11);
    b2->Oncall(22);
    a1->Oncall(12);
    a2->Oncall(23);
    one.Step();
    EXPECT_EQ(Emitted(), (Lines{"12", "12"}));
    ASSERT_EQ(DelayedCallBase::m_DelayedCalls.count, 3);
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls[0], a2);
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls[1], b2);
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls[2], a2);
    two.Step();
    EXPECT_EQ(Emitted(), (Lines{"23", "22", "23"}));
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls.count, 0);
}

TEST(DelayedCall, DestroyingAnEngineRemovesItsEntries) {
    CallEngine one;
    auto* a1 = one.Call("a1");
    one.Start();
    // A plain engine: nothing but the objects' destruction takes its entries out.
    auto two = std::make_unique<TestEngine>();
    auto* a2 = two->Make<DelayedCallINT>("a2");
    two->Initialize();
    a2->Oncall(2);
    a1->Oncall(1);
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls.count, 2);
    // If the entry stayed, the shared queue would keep a pointer to a destroyed object, and the
    // next pass of any engine would meet it.
    two.reset();
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls.count, 1);
    one.Step();
    EXPECT_EQ(Emitted(), Lines{"1"});
}

TEST(DelayedCall, ResetAndLoadDropPendingCallsSilently) {
    {
        SCOPED_TRACE("reset");
        CallEngine engine;
        auto* a = engine.Call("a", true);
        engine.Start();
        a->Oncall(1);
        engine.Reset();
        DelayedCallBase::ResetDelayedCalls(&engine);
        engine.Step();
        EXPECT_TRUE(Emitted().empty());
        // The frame mark went with it.
        a->Oncall(2);
        engine.Step();
        EXPECT_EQ(Emitted(), Lines{"2"});
    }
    {
        SCOPED_TRACE("load");
        CallEngine engine;
        auto* a = engine.Call("a");
        engine.Start();
        a->Oncall(5);
        engine.Step();
        EXPECT_EQ(Emitted(), Lines{"5"});
        // The save is taken with Data 5 and nothing pending. The next call stores 6 and queues an
        // entry; the load has to bring back the 5, and ResetDelayedCalls has to drop the entry.
        const auto bytes = gltest::SaveEngine(engine);
        a->Oncall(6);
        ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
        DelayedCallBase::ResetDelayedCalls(&engine);
        EXPECT_EQ(a->Data, 5);
        engine.Step();
        EXPECT_TRUE(Emitted().empty());
        a->Oncall(7);
        engine.Step();
        EXPECT_EQ(Emitted(), Lines{"7"});
    }
}

TEST(DelayedCall, DataKeepsTheLastValueAndInitialisationClearsIt) {
    CallEngine engine;
    gltest::Snippet snippet(
        {"DelayedCallINT", "DelayedCallFLOAT", "DelayedCallVOID", "DelayedCallBase", "HarnessProbe"});
    snippet.Object("i", "DelayedCallINT").Property("i", "Data", "9");
    snippet.Object("f", "DelayedCallFLOAT").Property("f", "maxOncePerTime", "False");
    snippet.Object("v", "DelayedCallVOID");
    snippet.Object("b", "DelayedCallBase");
    snippet.Object("p", "HarnessProbe");
    snippet.Connect("i", "delayedCall", "p", "Qo::s64")
        .Connect("f", "delayedCall", "p", "float")
        .Connect("v", "delayedCall", "p", "void");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    auto* i = gltest::Find<DelayedCallINT>(engine, "i");
    auto* f = gltest::Find<DelayedCallFLOAT>(engine, "f");
    auto* v = gltest::Find<DelayedCallVOID>(engine, "v");
    auto* b = gltest::Find<DelayedCallBase>(engine, "b");
    EXPECT_EQ(i->Data, 0);
    EXPECT_FALSE(f->maxOncePerTime);
    HarnessProbe::Log().clear();
    f->Oncall(1.5f);
    // The bare base has no value and no signal of its own. Its entry reaches no probe but still
    // has to leave the queue, as the final count of 0 shows.
    b->HandleCall(nullptr);
    i->Oncall(4);
    v->SlotHandlercall();
    engine.Step();
    // Entries go out in the order of the calls, f before i, not in the order in which the objects
    // were created.
    EXPECT_EQ(HarnessProbe::LogLines(), (Lines{"p.float=1.5", "p.Qo::s64=4", "p.void=0"}));
    EXPECT_EQ(i->Data, 4);
    EXPECT_EQ(f->Data, 1.5f);
    EXPECT_EQ(DelayedCallBase::m_DelayedCalls.count, 0);
}

} // namespace
