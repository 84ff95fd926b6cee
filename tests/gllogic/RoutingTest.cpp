// What the routing families share: sizes clamped at creation, their place in the second
// common registration list, and routing without allocation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Case.h"
#include "ZIvozo/Common/Logic/CollectorDiverter.h"
#include "ZIvozo/Common/Logic/GLCommonObjects.h"
#include "ZIvozo/Common/Logic/StateArray.h"
#include "ZIvozo/Common/Logic/StateCase.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"
#include "support/CountingNew.h"

namespace {

using gltest::TestEngine;

// Exercises the routing classes from creation to running signals. The first test makes objects
// from type names that may end in a number and compares the resulting sizes, and the second
// filters the registration list down to these families. The third wires several objects in one
// engine, starts an allocation counter and sends values through them. Order matters there: making,
// connecting and choosing a case come before the counter starts, and two number objects at the
// ends of the chains prove that the signals arrived.
TEST(RoutingSizes, SizesAboveTheClassMaximumAreClampedAtCreation) {
    struct Row {
        const char* type;
        int size;
    };
    // A name without a number gets its class's default size, 0 for CaseVOID but 2 for CaseINT. A
    // number up to the maximum is kept, and a larger one is cut: CaseVOID20 gives 16, Collector200
    // gives 128.
    const Row rows[] = {
        {"Case", 0},
        {"Case32", 32},
        {"Case33", 32},
        {"CaseVOID", 0},
        {"CaseVOID16", 16},
        {"CaseVOID20", 16},
        {"CaseINT", 2},
        {"CaseINT24", 24},
        {"CaseINT99", 32},
        {"CaseFLOAT40", 32},
        {"CaseSTRING33", 32},
        {"StateCaseBase300", 256},
        {"StateCaseVOID", 0},
        {"StateCaseVOID256", 256},
        {"StateCaseINT257", 256},
        {"StateCaseFLOAT9999", 256},
        {"StateCaseSTRING300", 256},
        {"DiverterX", 2},
        {"DiverterX257", 256},
        {"Collector", 2},
        {"Collector200", 128},
        {"StateArrayINT", 0},
        {"StateArrayINT32", 32},
        {"StateArrayINT33", 32},
        {"StateArrayFLOAT64", 32},
        {"StateArraySTRING40", 32},
    };
    TestEngine engine;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        GLTarget* object = gltest::MakeNamed(engine, r.type, r.type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->size, r.size);
    }
}

TEST(RoutingRegistration, SecondCommonListHoldsTheFamiliesInTheirOrder) {
    int count = 0;
    const GLTypeRegistrar* list = GLCommonObjects2Registrars(count);
    const std::vector<std::string> order = {
        "StartSignal",    "StateArrayBase", "StateArrayINT", "StateArrayFLOAT", "StateArraySTRING",
        "Collector",      "DiverterX",      "CaseBase",      "CaseVOID",        "CaseINT",
        "CaseFLOAT",      "CaseSTRING",     "StateCaseBase", "StateCaseVOID",   "StateCaseINT",
        "StateCaseFLOAT", "StateCaseSTRING"};
    std::vector<std::string> listed;
    // Names outside the expected list are skipped, so other classes may sit between these, but a
    // missing, repeated or reordered name makes the two lists differ.
    for (int i = 0; i < count; ++i)
        for (const std::string& name : order)
            if (name == list[i].className)
                listed.push_back(name);
    EXPECT_EQ(listed, order);
    // The base of the cases is known to logic files as "Case" (an engine makes sure the
    // start-up registration has run, whichever test runs first).
    TestEngine engine;
    GLTargetDesc* desc = nullptr;
    int size = -1;
    ASSERT_TRUE(GLTarget::FindType(GLStr::Ref("Case"), desc, size));
    EXPECT_EQ(desc, CaseBase::GetDescStatic());
}

// Chains of cases, state cases, collector and diverter ending in numbers: nothing on the way
// allocates.
TEST(RoutingAllocations, RoutingAllocatesNothing) {
    TestEngine engine;
    auto* caseInt = engine.Make<CaseINT>("caseInt", "", 4);
    auto* stateCase = engine.Make<StateCaseFLOAT>("stateCase", "", 4);
    auto* stateCaseText = engine.Make<StateCaseSTRING>("stateCaseText", "", 4);
    auto* collector = engine.Make<Collector>("collector", "", 8);
    auto* diverter = engine.Make<DiverterX>("diverter", "", 4);
    auto* caseVoid = engine.Make<CaseVOID>("caseVoid");
    auto* ints = engine.Make<IntNumber>("ints");
    auto* floats = engine.Make<FloatNumber>("floats");
    auto* holder = gltest::MakeHolder(engine, 1);
    stateCase->SetStateHolder(holder);
    stateCaseText->SetStateHolder(holder);
    stateCase->SetRangeCheck(true);
    auto connect = [&](GLTarget* from, const char* signal, GLTarget* to, const char* slot) {
        ASSERT_TRUE(GLTarget::Connect(from, GLStr::Ref(signal), to, GLStr::Ref(slot),
                                      unsigned(engine.GetConnectorCount())));
    };
    connect(caseInt, "Signal2", ints, "set");
    connect(stateCase, "Signal1", floats, "set");
    connect(collector, "Output", diverter, "select");
    connect(diverter, "Value_3", caseVoid, "input");
    // No case is chosen on caseVoid, so the chain relies on it firing Signal1 as it was made.
    connect(caseVoid, "Signal1", ints, "inc1");
    gltest::Slot(caseInt, "case2");
    GLUcs2 text;
    text.Set("routed");

    // Constructed after the wiring and after the text is filled, so that their allocations stay
    // out of the count.
    qotest::AllocationCounter counter;
    // With case2 chosen, 41 leaves through Signal2 and sets ints. Select_3 below then runs through
    // collector, diverter and caseVoid to inc1, which makes it 42.
    caseInt->Oninput(41);
    stateCase->Oninput(0.5f);
    // Nothing is connected to this object's outputs, so it matters for the allocation count alone.
    stateCaseText->Oninput(text);
    gltest::Slot(collector, "Select_3");
    EXPECT_EQ(counter.allocations(), 0);

    EXPECT_EQ(ints->GetNumber(), 42);
    EXPECT_EQ(floats->GetNumber(), 0.5f);
}

} // namespace
