// State cases: routing by the holder's state of the moment, clamping, the range check, saving
// and classes derived from StateCaseBase.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/StateCase.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace statecasetest {

// A state case of another value type, derived the way the display derives its own.
class TestStateCaseBOOL : public StateCaseBase {
    GL_DECLARE_TARGET(TestStateCaseBOOL)
public:
    GL_SIGNAL_ARRAY_INDEX(Signal)
    void Oninput(const bool& value) { HandleInput(&value); }
    // HandleInput of the base chooses the output and calls this override with an index from 0.
    // Adding the index of the first output skips the inherited "outOfRange": with outputs starting
    // at 1, index 2 becomes signal 3.
    void CallSignalSignals(int index, const void* value) override {
        EmitSignal(SignalSignalsIndex() + index, value);
    }
};

GL_IMPLEMENT_TARGET(TestStateCaseBOOL)

void TestStateCaseBOOL::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // The base descriptor goes in first, so that its properties and "outOfRange" keep their
    // places. The slot and the outputs are added after it, and registration comes last, once the
    // descriptor is complete.
    desc.SetupFrom(*StateCaseBase::GetDescStatic(), registered, "TestStateCaseBOOL",
                   &TestStateCaseBOOL::Create, false);
    desc.AddSlot<&TestStateCaseBOOL::Oninput>("input");
    // Three outputs named from Signal0. The test makes its object with size 3, so each index that
    // clamping can yield has a signal.
    desc.AddSignalArray("Signal", 3, 0, "bool", SignalSignalsIndex());
    GLTarget::RegisterTarget(&desc);
}

} // namespace statecasetest

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;
using statecasetest::TestStateCaseBOOL;

class StateCaseTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::ClearEvents(); }
    void TearDown() override { gltest::ClearEvents(); }

    TestEngine engine;
};

TEST_F(StateCaseTest, DescriptorsPinTheVocabulary) {
    // The base has no "input" slot and no outputs, since both depend on the value type; each
    // member adds its own below.
    gltest::ClassVocabulary base;
    base.name = "StateCaseBase";
    base.properties = {
        {"StateHolder", "StateHolder", 2}, {"RangeCheck", "bool", 2}, {"onlyWarningInRangeCheck", "bool", 2}};
    base.signals = {{"outOfRange", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*StateCaseBase::GetDescStatic(), base));

    struct Member {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
    };
    const Member members[] = {
        {StateCaseVOID::GetDescStatic(), "StateCaseVOID", "void"},
        {StateCaseINT::GetDescStatic(), "StateCaseINT", "Qo::s64"},
        {StateCaseFLOAT::GetDescStatic(), "StateCaseFLOAT", "float"},
        {StateCaseSTRING::GetDescStatic(), "StateCaseSTRING", "GLUcs2"},
    };
    for (const Member& m : members) {
        gltest::ClassVocabulary golden = base;
        golden.name = m.name;
        golden.slots = {{"input", m.type}};
        gltest::Append(golden.signals, gltest::MemberArray("Signal", 256, 0, m.type));
        EXPECT_TRUE(gltest::MatchesVocabulary(*m.desc, golden));
    }
    // Output k is signal k + 1, after "outOfRange".
    EXPECT_EQ(StateCaseBase::SignaloutOfRangeIndex(), 0);
    // All members must agree on the first output's index, because it depends on the inherited
    // signals and not on the value type.
    EXPECT_EQ(StateCaseVOID::SignalSignalsIndex(), 1);
    EXPECT_EQ(StateCaseINT::SignalSignalsIndex(), 1);
    EXPECT_EQ(StateCaseSTRING::SignalSignalsIndex(), 1);
}

TEST_F(StateCaseTest, StatesRouteClampOrReportOutOfRange) {
    struct Row {
        const char* type;
        long long state;
        bool rangeCheck;
        std::vector<std::string> expected;
    };
    // With size 4 and no check, state 7 is clamped to 3 and -5 to 0. With the check, 3 still
    // passes and 4 is the first to be refused. The extremes of a 32-bit integer guard against a
    // wrap in the comparison or the clamp.
    const Row rows[] = {
        {"StateCaseINT4", 2, false, {"Signal2 9"}},
        {"StateCaseINT4", 7, false, {"Signal3 9"}},
        {"StateCaseINT4", -5, false, {"Signal0 9"}},
        {"StateCaseINT4", 3, true, {"Signal3 9"}},
        {"StateCaseINT4", 0, true, {"Signal0 9"}},
        {"StateCaseINT4", 7, true, {"outOfRange"}},
        {"StateCaseINT4", 4, true, {"outOfRange"}},
        {"StateCaseINT4", -5, true, {"outOfRange"}},
        {"StateCaseINT4", -2147483647LL - 1, true, {"outOfRange"}},
        {"StateCaseINT4", 2147483647LL, false, {"Signal3 9"}},
        // Without a size N is 0: everything goes to output 0, or only state 0 with the check.
        {"StateCaseINT", 5, false, {"Signal0 9"}},
        {"StateCaseINT", -5, false, {"Signal0 9"}},
        {"StateCaseINT", 0, true, {"Signal0 9"}},
        {"StateCaseINT", 1, true, {"outOfRange"}},
        {"StateCaseINT", -1, true, {"outOfRange"}},
        // Sizes stop at the 256 outputs.
        {"StateCaseINT300", 1000, false, {"Signal255 9"}},
        {"StateCaseINT300", 256, true, {"outOfRange"}},
    };
    for (const Row& r : rows) {
        // Both settings share one expected list: onlyWarningInRangeCheck must not change which
        // signal fires, with or without the range check.
        for (bool onlyWarning : {false, true}) {
            SCOPED_TRACE(std::string(r.type) + " state " + std::to_string(r.state) +
                         (r.rangeCheck ? " checked" : "") + (onlyWarning ? " onlyWarning" : ""));
            gltest::ClearEvents();
            // A new engine for each pass keeps the probes and the holder of one row from receiving
            // or changing anything in the next.
            TestEngine fresh;
            auto* c = gltest::MakeNamed<StateCaseINT>(fresh, r.type, "c");
            ASSERT_NE(c, nullptr);
            c->SetStateHolder(gltest::MakeHolder(fresh, r.state));
            c->SetRangeCheck(r.rangeCheck);
            c->SetonlyWarningInRangeCheck(onlyWarning);
            // Only the outputs that the rows expect are watched. An input sent to another output,
            // such as Signal1, would leave the list empty and still fail. Signal255 is there for
            // the size that is cut to 256.
            gltest::Watch(fresh, c, {"outOfRange", "Signal0", "Signal2", "Signal3", "Signal255"});
            gltest::Slot(c, "input", 9LL);
            EXPECT_EQ(gltest::Events(), r.expected);
        }
    }
}

TEST_F(StateCaseTest, OutOfRangeInputIsDroppedWhenOutOfRangeIsUnconnected) {
    auto* c = engine.Make<StateCaseINT>("c", "", 4);
    IntNumber* holder = gltest::MakeHolder(engine, 9);
    c->SetStateHolder(holder);
    c->SetRangeCheck(true);
    // "outOfRange" is left out on purpose. Signal3 is where clamping would send state 9 and
    // Signal0 is the lowest output, so a fallback to either would show up.
    gltest::Watch(engine, c, {"Signal0", "Signal3"});
    // Watched only after the holder has its number, so that making it logs nothing. An input that
    // wrote a clamped state back to the holder would then appear as an event.
    gltest::Watch(engine, holder, {"setted", "changed"});

    c->Oninput(1);

    EXPECT_TRUE(gltest::Events().empty());
    EXPECT_EQ(holder->GetNumber(), 9);
}

TEST_F(StateCaseTest, EachInputFollowsTheStateOfItsOwnMoment) {
    auto* c = engine.Make<StateCaseINT>("c", "", 4);
    IntNumber* holder = gltest::MakeHolder(engine, 1);
    c->SetStateHolder(holder);
    gltest::Watch(engine, c, {"Signal1", "Signal2"});
    // The first receiver moves the holder on; the routing already made is not redone.
    static_cast<HarnessProbe*>(gltest::FindKey(engine, "Signal1"))->reactions["Qo::s64"] =
        [&](HarnessProbe&, const void*) { holder->SetNumber(2); };

    // Input 10 finds state 1 and goes to Signal1, whose receiver sets the state to 2 during the
    // call. Signal2 must not get the 10 as well; it gets only the 20. The holder is then put back
    // to 1 for input 30.
    c->Oninput(10);
    c->Oninput(20);
    holder->SetNumber(1);
    c->Oninput(30);

    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"Signal1 10", "Signal2 20", "Signal1 30"}));
}

TEST_F(StateCaseTest, WithoutHolderNothingFires) {
    auto* c = engine.Make<StateCaseINT>("c", "", 4);
    // Both settings are tried: with the check a missing holder must not count as out of range, and
    // without it the input must not fall to output 0.
    c->SetRangeCheck(true);
    gltest::Watch(engine, c, {"outOfRange", "Signal0"});
    c->Oninput(1);
    c->SetRangeCheck(false);
    c->Oninput(2);
    EXPECT_TRUE(gltest::Events().empty());
}

// A logic file that names an object of another class gets no holder, at every debug version.
TEST_F(StateCaseTest, HolderOfAnotherClassFromTheLogicFileIsRefused) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        gltest::ClearEvents();
        TestEngine fresh(20, debugVersion);
        gltest::Snippet snippet({"StateCaseINT4", "HarnessProbe", "IntNumber"});
        // "p" is a HarnessProbe given as the StateHolder, and it is also the receiver of Signal0.
        // If the wrong object were accepted or a missing state read as 0, the input would end up
        // in its log.
        snippet.Object("c", "StateCaseINT4")
            .Object("p", "HarnessProbe")
            .Object("n", "IntNumber")
            .Property("n", "Number", "2")
            .Property("c", "StateHolder", "p")
            .Connect("c", "Signal0", "p", "Qo::s64");
        // The load still has to return 0: the refused reference leaves the holder null but does
        // not fail the file.
        ASSERT_EQ(gltest::LoadSnippet(fresh, snippet), 0);
        auto* c = gltest::Find<StateCaseINT>(fresh, "c");
        EXPECT_EQ(*c->GetStateHolder(), nullptr);
        c->Oninput(5);
        EXPECT_TRUE(HarnessProbe::Log().empty());
    }
}

TEST_F(StateCaseTest, MembersPassTheReceivedValueAndTheVoidMemberAFreshZero) {
    IntNumber* holder = gltest::MakeHolder(engine, 1);
    auto* cf = engine.Make<StateCaseFLOAT>("cf", "", 2);
    auto* cs = engine.Make<StateCaseSTRING>("cs", "", 2);
    auto* cv = engine.Make<StateCaseVOID>("cv", "", 2);
    // The three objects have different types, so the loop needs a list of base pointers; the
    // holder belongs to the base. State 1 with size 2 selects Signal1 in each.
    for (StateCaseBase* c : std::vector<StateCaseBase*>{cf, cs, cv})
        c->SetStateHolder(holder);
    gltest::Watch(engine, cf, {"Signal1"}, "f.");
    gltest::Watch(engine, cs, {"Signal1"}, "s.");
    gltest::Watch(engine, cv, {"Signal1"}, "v.");

    // The inputs are named variables because their addresses are compared below.
    const float f = -0.5f;
    GLUcs2 s;
    s.Set("pass me");
    const long long argument = 5;
    cf->Oninput(f);
    cs->Oninput(s);
    cv->SlotHandlerinput(argument);

    const auto& log = HarnessProbe::Log();
    // Must be an assert: the lines below index three entries and would read past the end if an
    // event were missing.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(gltest::Events(),
              (std::vector<std::string>{"f.Signal1 -0.5", "s.Signal1 pass me", "v.Signal1"}));
    // Equal pointers show that the value is handed on without a copy. The void member must not
    // leak its argument: it passes another address, and the value there is 0, not the 5 it was
    // given.
    EXPECT_EQ(log[0].pointer, &f);
    EXPECT_EQ(log[1].pointer, &s);
    EXPECT_NE(log[2].pointer, &argument);
    EXPECT_EQ(log[2].value, "0");
}

TEST_F(StateCaseTest, AllThreePropertiesAreSavedAndResetChangesNothing) {
    auto* c = engine.Make<StateCaseINT>("c", "", 4);
    IntNumber* holder = gltest::MakeHolder(engine, 2);
    // A second valid holder, so that the change after the save is a real one and the load has
    // something to undo.
    IntNumber* other = gltest::MakeHolder(engine, 3, "other");
    c->SetStateHolder(holder);
    c->SetRangeCheck(true);
    c->SetonlyWarningInRangeCheck(true);
    // The count stays at 3 with size 4: unlike the items of a state array, the outputs add nothing
    // to the save.
    EXPECT_EQ(c->GetSerializableProprtyNum(gltest::harnessSaveVersion), 3);

    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    c->SetStateHolder(other);
    c->SetRangeCheck(false);
    c->SetonlyWarningInRangeCheck(false);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(*c->GetStateHolder(), holder);
    EXPECT_TRUE(*c->GetRangeCheck());
    EXPECT_TRUE(*c->GetonlyWarningInRangeCheck());

    // Reset must leave the configuration in place; the values checked here are those the load has
    // just restored.
    c->Reset();
    EXPECT_EQ(*c->GetStateHolder(), holder);
    EXPECT_TRUE(*c->GetRangeCheck());
}

TEST_F(StateCaseTest, DerivedStateCaseRoutesThroughTheInheritedRule) {
    auto* c = engine.Make<TestStateCaseBOOL>("c", "", 3);
    IntNumber* holder = gltest::MakeHolder(engine, 2);
    c->SetStateHolder(holder);
    gltest::Watch(engine, c, {"outOfRange", "Signal0", "Signal2"});

    // State 2 goes straight to Signal2. State -4 is clamped to 0 and reaches Signal0. Once the
    // check is on, the same -4 gives "outOfRange", which carries no value.
    c->Oninput(true);
    holder->SetNumber(-4);
    c->Oninput(false);
    c->SetRangeCheck(true);
    c->Oninput(true);

    EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"Signal2 true", "Signal0 false", "outOfRange"}));
}

} // namespace
