// Cases: selection by number, by numbered slot and by the logic file; routing of every input
// to the selected output; reset, hot-seat saving and classes derived from CaseBase.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/Case.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace casetest {

// A case of another value type, written the way the display and the operator menu derive
// theirs: three bool outputs.
class TestCaseBOOL : public CaseBase {
    GL_DECLARE_TARGET(TestCaseBOOL)
public:
    // The outputs have to be the first signals of the class. The inherited selection stores k - 1
    // for output k, and that number serves directly as the signal index.
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const bool& value) { RouteInput(&value); }
};

GL_IMPLEMENT_TARGET(TestCaseBOOL)

void TestCaseBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Setup starts from the base descriptor and adds to it. The size limit, the numbered slots and
    // the signal array below all use 3 and have to agree, so that a selection has an output to go
    // to.
    desc.SetupFrom(*CaseBase::GetDescStatic(), registered, "TestCaseBOOL", &TestCaseBOOL::Create, false);
    desc.SetMultiSizes(3);
    desc.AddSlot<&TestCaseBOOL::Oninput>("input");
    CaseBase::AddSelectionSlots(desc, 3);
    desc.AddSignalArray("Signal", 3, 1, "bool", SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace casetest

namespace {

using casetest::TestCaseBOOL;
using gltest::HarnessProbe;
using gltest::TestEngine;

class CaseTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::ClearEvents(); }
    void TearDown() override { gltest::ClearEvents(); }

    // The cast is unchecked, so the object must derive from CaseBase. GetCase returns a pointer to
    // the stored number, hence the dereference.
    int CaseOf(GLTarget* object) { return *static_cast<CaseBase*>(object)->GetCase(); }

    TestEngine engine;
};

TEST_F(CaseTest, DescriptorsPinTheVocabulary) {
    gltest::ClassVocabulary base;
    base.name = "Case";
    base.properties = {{"Case", "int", 2}, {"SkipHotseat", "bool", 2}};
    base.slots = {{"case", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*CaseBase::GetDescStatic(), base));

    struct Member {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
        int outputs;
        std::vector<int> sizes;
    };
    const std::vector<int> sizes = {2, 4, 8, 16, 24, 32};
    const Member members[] = {
        {CaseVOID::GetDescStatic(), "CaseVOID", "void", 16, {}},
        {CaseINT::GetDescStatic(), "CaseINT", "Qo::s64", 32, sizes},
        {CaseFLOAT::GetDescStatic(), "CaseFLOAT", "float", 32, sizes},
        {CaseSTRING::GetDescStatic(), "CaseSTRING", "GLUcs2", 32, sizes},
    };
    for (const Member& m : members) {
        // The four classes differ in value type, number of outputs and sizes, so their expected
        // lists are built from the table and share the two base properties.
        gltest::ClassVocabulary golden;
        golden.name = m.name;
        golden.multiSizes = m.sizes;
        golden.properties = base.properties;
        golden.slots = {{"case", "Qo::s64"}, {"input", m.type}};
        gltest::Append(golden.slots, gltest::MemberArray("case", m.outputs, 1, "void"));
        golden.signals = gltest::MemberArray("Signal", m.outputs, 1, m.type);
        EXPECT_TRUE(gltest::MatchesVocabulary(*m.desc, golden));
    }
    // Output k is signal k - 1, so the stored case is the signal index.
    EXPECT_EQ(CaseVOID::SignalSignalsIndex(), 0);
    EXPECT_EQ(CaseINT::SignalSignalsIndex(), 0);
    EXPECT_EQ(CaseSTRING::SignalSignalsIndex(), 0);
}

TEST_F(CaseTest, CaseSlotAcceptsOnlyNumbersBelowTheSize) {
    struct Row {
        const char* type;
        // SetCase puts this number in place before the slot is called. A refused number then shows
        // as an unchanged selection, for example 4 on "CaseINT4" leaves 1.
        int start;
        long long v;
        int expected;
    };
    // The two large numbers test the full 64-bit range check. Narrowed to 32 bits, (1LL << 32) + 2
    // would be 2 and the lowest 64-bit number would be 0, both valid below a size of 4; the
    // expected result is the old 1 in both rows.
    const Row rows[] = {
        {"CaseINT4", 1, 3, 3},
        {"CaseINT4", 1, 0, 0},
        {"CaseINT4", 1, 4, 1},
        {"CaseINT4", 1, -1, 1},
        {"CaseINT4", 1, (1LL << 32) + 2, 1},
        {"CaseINT4", 1, (long long)0x8000000000000000ull, 1},
        // Without a size the valued cases take their first size, 2.
        {"CaseINT", 0, 1, 1},
        {"CaseINT", 0, 2, 0},
        {"CaseSTRING", 0, 1, 1},
        // The void case and the base declare no size: "case" never selects.
        {"CaseVOID", 3, 0, 3},
        {"Case", 3, 0, 3},
        // Above the maximum the size is clamped: 16 for the void case, 32 for the others.
        {"CaseVOID20", 0, 15, 15},
        {"CaseVOID20", 0, 16, 0},
        {"CaseFLOAT64", 0, 31, 31},
        {"CaseFLOAT64", 0, 32, 0},
        {"Case40", 0, 31, 31},
        {"Case40", 0, 32, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " case " + std::to_string(r.v));
        TestEngine fresh;
        auto* c = gltest::MakeNamed<CaseBase>(fresh, r.type, "c");
        ASSERT_NE(c, nullptr);
        c->SetCase(r.start);
        gltest::Slot(c, "case", r.v);
        EXPECT_EQ(CaseOf(c), r.expected);
    }
}

TEST_F(CaseTest, InputGoesToTheSelectedOutputAndSelectingEmitsNothing) {
    auto* c = gltest::MakeNamed<CaseINT>(engine, "CaseINT4", "c");
    gltest::Watch(engine, c, {"Signal1", "Signal4", "Signal7"});

    // 3 is the last number below the size of 4 and selects Signal4. 4 and -1 are refused without
    // disturbing that choice, so both inputs below still arrive at Signal4.
    gltest::Slot(c, "case", 3LL);
    gltest::Slot(c, "case", 4LL);
    gltest::Slot(c, "case", -1LL);
    EXPECT_TRUE(gltest::Events().empty());
    gltest::Slot(c, "input", 17LL);
    gltest::Slot(c, "input", 18LL);
    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"Signal4 17", "Signal4 18"}));

    // The numbered slots ignore the size.
    gltest::ClearEvents();
    // case7 stores 6 although the size is 4, and the input then reaches Signal7. The size limits
    // the "case" slot, not the outputs.
    gltest::Slot(c, "case7");
    EXPECT_EQ(CaseOf(c), 6);
    EXPECT_TRUE(gltest::Events().empty());
    gltest::Slot(c, "input", 19LL);
    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"Signal7 19"}));

    // An unconnected output swallows the input.
    gltest::ClearEvents();
    gltest::Slot(c, "case2");
    gltest::Slot(c, "input", 20LL);
    EXPECT_TRUE(gltest::Events().empty());
}

TEST_F(CaseTest, VoidCaseWithoutSizeSelectsOnlyThroughItsNumberedSlots) {
    auto* c = gltest::MakeNamed<CaseVOID>(engine, "CaseVOID", "c");
    EXPECT_EQ(c->size, 0);
    gltest::Watch(engine, c, {"Signal1", "Signal2", "Signal16"});

    // With a size of 0 no number is below it, so this call is refused and the first input goes to
    // Signal1, the output a new case starts with. case2 and case16 then move the selection.
    gltest::Slot(c, "case", 1LL);
    gltest::Slot(c, "input");
    gltest::Slot(c, "case2");
    gltest::Slot(c, "input");
    gltest::Slot(c, "case16");
    gltest::Slot(c, "input");

    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"Signal1", "Signal2", "Signal16"}));
    for (const gltest::ProbeEntry& e : HarnessProbe::Log())
        EXPECT_EQ(e.value, "0");
}

TEST_F(CaseTest, TypedCasesPassTheReceivedValueItselfAndTheVoidCaseAFreshZero) {
    auto* ci = gltest::MakeNamed<CaseINT>(engine, "CaseINT", "ci");
    auto* cf = gltest::MakeNamed<CaseFLOAT>(engine, "CaseFLOAT", "cf");
    auto* cs = gltest::MakeNamed<CaseSTRING>(engine, "CaseSTRING", "cs");
    auto* cv = gltest::MakeNamed<CaseVOID>(engine, "CaseVOID", "cv");
    // The prefixes keep four probes for signals of the same name apart.
    gltest::Watch(engine, ci, {"Signal2"}, "i.");
    gltest::Watch(engine, cf, {"Signal2"}, "f.");
    gltest::Watch(engine, cs, {"Signal2"}, "s.");
    gltest::Watch(engine, cv, {"Signal2"}, "v.");
    for (GLTarget* c : std::vector<GLTarget*>{ci, cf, cs, cv})
        gltest::Slot(c, "case2");

    // The inputs are named locals because their addresses are compared later. Equal pointers in
    // the log show that the value reaches the listener without a copy in between.
    const long long i = -9;
    const float f = 2.5f;
    GLUcs2 s;
    s.Set("owned text");
    const long long argument = 77;
    ci->Oninput(i);
    cf->Oninput(f);
    cs->Oninput(s);
    // The void case gets an argument too, to show that it is dropped: the logged pointer is
    // another one and the value is 0, not 77.
    cv->SlotHandlerinput(argument);

    const auto& log = HarnessProbe::Log();
    // This has to stop the test on a mismatch, since the lines below index four entries.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"i.Signal2 -9", "f.Signal2 2.5",
                                                          "s.Signal2 owned text", "v.Signal2"}));
    EXPECT_EQ(log[0].pointer, &i);
    EXPECT_EQ(log[1].pointer, &f);
    EXPECT_EQ(log[2].pointer, &s);
    EXPECT_NE(log[3].pointer, &argument);
    EXPECT_EQ(log[3].value, "0");
}

TEST_F(CaseTest, ResetSelectsTheFirstOutputWhateverTheLogicFileGave) {
    gltest::Snippet snippet({"CaseINT8", "HarnessProbe"});
    snippet.Object("c", "CaseINT8")
        .Object("one", "HarnessProbe")
        .Object("four", "HarnessProbe")
        .Property("c", "Case", "3")
        .Property("c", "SkipHotseat", "True")
        .Connect("c", "Signal1", "one", "Qo::s64")
        .Connect("c", "Signal4", "four", "Qo::s64");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::BeforeReset), 0);
    auto* c = gltest::Find<CaseINT>(engine, "c");

    // The loaded 3 is in force until the reset, so the 1 goes to Signal4. After each reset the
    // input goes to Signal1, also when "case" had selected output 6 in between.
    c->Oninput(1);
    engine.Reset();
    c->Oninput(2);
    gltest::Slot(c, "case", 5LL);
    engine.Reset();
    c->Oninput(3);

    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"four.Qo::s64=1", "one.Qo::s64=2", "one.Qo::s64=3"}));
    EXPECT_TRUE(*c->GetSkipHotseat());
}

TEST_F(CaseTest, CaseFromTheLogicFileIsNotCheckedAndSwallowsInputUntilSelected) {
    gltest::Snippet snippet({"CaseFLOAT", "HarnessProbe"});
    snippet.Object("c", "CaseFLOAT")
        .Object("p", "HarnessProbe")
        .Property("c", "Case", "40")
        .Connect("c", "Signal2", "p", "float");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::BeforeReset), 0);
    auto* c = gltest::Find<CaseFLOAT>(engine, "c");
    EXPECT_EQ(CaseOf(c), 40);

    // Neither 40 nor -3 names an output, and such an input is dropped without a signal. The stored
    // number does no lasting harm: case2 overwrites it and the next input arrives.
    c->Oninput(1.0f);
    c->SetCase(-3);
    c->Oninput(2.0f);
    EXPECT_TRUE(HarnessProbe::Log().empty());
    gltest::Slot(c, "case2");
    c->Oninput(3.0f);
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"p.float=3"}));
}

TEST_F(CaseTest, SavesCarryTheSelectionUnlessHotseatModeSkipsTheCase) {
    auto* kept = engine.Make<CaseINT>("kept", "", 4);
    auto* skipped = engine.Make<CaseINT>("skipped", "", 4);
    skipped->SetSkipHotseat(true);
    kept->SetCase(3);
    skipped->SetCase(3);

    // A whole game's save carries both.
    std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // The values change after the save, SkipHotseat included, so the checks below can pass just
    // when the load restores them.
    kept->SetCase(1);
    skipped->SetCase(1);
    skipped->SetSkipHotseat(false);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(CaseOf(kept), 3);
    EXPECT_EQ(CaseOf(skipped), 3);
    EXPECT_TRUE(*skipped->GetSkipHotseat());

    // A player's save under hot-seat mode writes nothing for the skipped case, and a load
    // leaves it as it is.
    engine.userFlags.insert("HotseatSaveMode");
    // Under the flag the skipped case reports no properties to save, while the other reports both.
    // That count is what leaves it out of the save.
    EXPECT_EQ(skipped->GetSerializableProprtyNum(gltest::harnessSaveVersion), 0);
    EXPECT_EQ(kept->GetSerializableProprtyNum(gltest::harnessSaveVersion), 2);
    bytes = gltest::SaveEngine(engine);
    kept->SetCase(2);
    // Nothing is stored for this case, so the 2 set here has to survive the load, while kept goes
    // back to 3.
    skipped->SetCase(2);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(CaseOf(kept), 3);
    EXPECT_EQ(CaseOf(skipped), 2);
    EXPECT_TRUE(*skipped->GetSkipHotseat());
}

TEST_F(CaseTest, DerivedCaseRoutesItsOwnValueTypeThroughTheInheritedSelection) {
    auto* c = engine.Make<TestCaseBOOL>("c", "", 3);
    gltest::Watch(engine, c, {"Signal1", "Signal3"});

    c->Oninput(true);
    gltest::Slot(c, "case", 2LL);
    c->Oninput(false);
    // 3 is not below the size of 3 and is refused; case1 then selects the first output. The reset
    // further down undoes case3, so the last input goes to Signal1 and not to Signal3.
    gltest::Slot(c, "case", 3LL);
    gltest::Slot(c, "case1");
    c->Oninput(true);
    gltest::Slot(c, "case3");
    c->Reset();
    c->Oninput(false);

    EXPECT_EQ(gltest::Events(),
              (std::vector<std::string>{"Signal1 true", "Signal3 false", "Signal1 true", "Signal1 false"}));
}

} // namespace
