#pragma once

// Checks that state switches and state diverters share: both families hand their input on
// the same way and differ only in which output the holder's state selects, so each check
// takes the family's type names and the limits and states that select an output there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gllogic/RoutingRig.h"
#include "support/CountingNew.h"

namespace gltest {

// What is sent into the typed members, and how the float prints.
struct StateMemberInputs {
    long long integer;
    float number;
    const char* numberText;
    const char* text;
};

// stem + "INTX1", "FLOATX1", "STRINGX1" with the limits and the holder at state pass on the
// very pointer they received, as the one event of output; stem + "VOIDX1" a fresh zero.
inline void ExpectStateMembersPassTheInput(const std::string& stem, const RouterProperties& limits,
                                           float state, const std::string& output,
                                           const StateMemberInputs& in) {
    using Lines = std::vector<std::string>;
    {
        ClearEvents();
        TestEngine engine;
        GLTarget* router = LoadRouter(engine, stem + "INTX1", limits, true);
        Holder(engine)->SetNumber(state);
        const long long n = in.integer;
        Slot(router, "input", n);
        ASSERT_EQ(Events(), Lines({output + " " + std::to_string(n)}));
        EXPECT_EQ(HarnessProbe::Log()[0].pointer, &n);
    }
    {
        ClearEvents();
        TestEngine engine;
        GLTarget* router = LoadRouter(engine, stem + "FLOATX1", limits, true);
        Holder(engine)->SetNumber(state);
        const float f = in.number;
        Slot(router, "input", f);
        ASSERT_EQ(Events(), Lines({output + " " + in.numberText}));
        EXPECT_EQ(HarnessProbe::Log()[0].pointer, &f);
    }
    {
        ClearEvents();
        TestEngine engine;
        GLTarget* router = LoadRouter(engine, stem + "STRINGX1", limits, true);
        Holder(engine)->SetNumber(state);
        GLUcs2 s;
        s.Set(in.text);
        Slot(router, "input", s);
        const Lines events = Events();
        const void* pointer = HarnessProbe::Log().empty() ? nullptr : HarnessProbe::Log()[0].pointer;
        s.Clear();
        ASSERT_EQ(events, Lines({output + " " + in.text}));
        EXPECT_EQ(pointer, &s);
    }
    {
        ClearEvents();
        TestEngine engine;
        GLTarget* router = LoadRouter(engine, stem + "VOIDX1", limits, true);
        Holder(engine)->SetNumber(state);
        const long long ignored = 99;
        Slot(router, "input", ignored);
        ASSERT_EQ(Events(), Lines({output}));
        EXPECT_NE(HarnessProbe::Log()[0].pointer, &ignored);
        EXPECT_EQ(HarnessProbe::Log()[0].value, "0");
    }
}

// type (size 2) with the holder at the state (a logic-file text) and the two limits selects
// output 2, which is not connected: the input goes nowhere, neither to "Signal1" nor "Else".
inline void ExpectUnconnectedChoiceSwallowsTheInput(const std::string& type, const char* state,
                                                    const char* limit1, const char* limit2) {
    TestEngine engine;
    Snippet snippet({type, "FloatNumber", "HarnessProbe"});
    snippet.Object("holder", "FloatNumber").Property("holder", "Number", state);
    snippet.Object("r", type).Property("r", "StateHolder", "holder");
    snippet.Property("r", "limit_1", limit1).Property("r", "limit_2", limit2);
    snippet.Object("low", "HarnessProbe").Object("else", "HarnessProbe");
    snippet.Connect("r", "Signal1", "low", "Qo::s64").Connect("r", "Else", "else", "Qo::s64");
    LoadSnippet(engine, snippet);
    Slot(FindKey(engine, "r"), "input", 7ll);
    EXPECT_EQ(Events(), std::vector<std::string>());
}

// savedType (size 3) saves nothing of its own at either version, and a save and load keeps
// its limits and holder; oversizedType is clamped to `outputs`, and lastLimit, the limit of
// that last output, selects it with the holder at 1.
template <class Base>
void ExpectNothingSavedAndSizesClamped(const std::string& savedType, const std::string& oversizedType,
                                       int outputs, const char* lastLimit) {
    for (const unsigned version : {8u, 38u}) {
        TestEngine engine;
        GLTarget* router = LoadRouter(engine, savedType, {{"limit_1", "0"}, {"limit_3", "2"}}, true);
        EXPECT_EQ(SavedRecord(router, version), "") << version;
        ASSERT_TRUE(SaveAndLoad(engine, version));
        EXPECT_EQ(*static_cast<Base*>(router)->Getlimit_(2), 2.0f);
        EXPECT_EQ(*static_cast<Base*>(router)->GetStateHolder(), Holder(engine));
    }
    const std::string last = "limit_" + std::to_string(outputs);
    TestEngine engine;
    GLTarget* router = LoadRouter(engine, oversizedType, {{last, lastLimit}}, true);
    EXPECT_EQ(router->size, outputs);
    Holder(engine)->SetNumber(1.0f);
    ClearEvents();
    Slot(router, "input", 3ll);
    EXPECT_EQ(Events(), std::vector<std::string>({"Signal" + std::to_string(outputs) + " 3"}));
}

// An input into a subclass with a value type of its own (bool), and the outcome.
struct OwnSubclassCase {
    float state;
    bool input;
    const char* event;
};

// Base (size 2, limit 1 at baseLimit) fires nothing at either of the base states. Own, a
// subclass that counts the calls of its overrides (signalCalls, elseCalls), with limits 1 and
// 2, routes the three cases (two to an output, one to "Else") through them; its signals
// follow the base's none, and it has all `outputs` limits.
template <class Base, class Own>
void ExpectBaseSilentAndOwnSubclassRoutes(int outputs, float baseLimit, const float (&baseStates)[2],
                                          float limit1, float limit2, const OwnSubclassCase (&cases)[3]) {
    using Lines = std::vector<std::string>;
    TestEngine engine;
    auto* holder = engine.Make<FloatNumber>("holder");
    auto* base = engine.Make<Base>("base", "", 2);
    base->SetStateHolder(holder);
    base->Setlimit_(0, baseLimit);
    for (const float state : baseStates) {
        holder->SetNumber(state);
        base->HandleInput(nullptr);
    }
    EXPECT_EQ(Events(), Lines());

    auto* own = engine.Make<Own>("own", "", 2);
    own->SetStateHolder(holder);
    own->Setlimit_(0, limit1);
    own->Setlimit_(1, limit2);
    const std::string last = std::to_string(outputs);
    Watch(engine, own, {"Else", "Signal1", "Signal2", "Signal" + last});
    for (const OwnSubclassCase& c : cases) {
        ClearEvents();
        holder->SetNumber(c.state);
        Slot(own, "input", c.input);
        EXPECT_EQ(Events(), Lines({c.event})) << c.state;
        EXPECT_EQ(HarnessProbe::Log()[0].slot, "bool");
    }
    EXPECT_EQ(own->signalCalls, 2);
    EXPECT_EQ(own->elseCalls, 1);
    EXPECT_EQ(Own::SignalElseIndex(), 0);
    EXPECT_EQ(Own::SignalSignalsIndex(), 1);
    EXPECT_EQ(own->FindProperty(("limit_" + last).c_str()), outputs);
}

// Two full-width members of class C in a chain, output 1 of the first (limit firstLimit, the
// holder at 1; the others at 100) into the second: one input allocates nothing.
template <class C> void ExpectRoutingAllocatesNothing(int outputs, float firstLimit) {
    TestEngine engine;
    auto* holder = engine.Make<FloatNumber>("holder");
    holder->SetNumber(1.0f);
    auto* first = engine.Make<C>("a", "", outputs);
    auto* second = engine.Make<C>("b", "", outputs);
    for (auto* s : {first, second}) {
        s->SetStateHolder(holder);
        for (int k = 1; k < outputs; ++k)
            s->Setlimit_(k, 100.0f);
        s->Setlimit_(0, firstLimit);
    }
    ASSERT_TRUE(GLTarget::Connect(first, GLStr::Ref("Signal1"), second, GLStr::Ref("input"), 0));
    const GLSetter input = first->GetSlot(first->FindSlot("input")).handler;
    const long long value = 5;
    qotest::AllocationCounter counter;
    input.Call(&value);
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace gltest
