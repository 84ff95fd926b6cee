// The routing objects typed on Focus, on a bare logic engine: the probes read the carried
// parent as a number through their 64-bit slot.

#include "ZIvozo/MOK/OperatorMenu/FocusRouting.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

#include <gtest/gtest.h>

namespace omtest {
namespace {

// Each test loads a snippet into its own bare engine, hands a Focus straight to the router and
// compares what the connected probes logged. No table or menu takes part.
class FocusRoutingTest : public ::testing::Test {
protected:
    // The probe log is static and outlives a test, so lines of an earlier test must go first.
    void SetUp() override { gltest::HarnessProbe::Log().clear(); }
    // Probe lines "key.Qo::s64=value" and "key.void=0".
    std::vector<std::string> Lines() {
        // Reading empties the log, so each expectation sees only what came since the previous
        // call.
        std::vector<std::string> lines = gltest::HarnessProbe::LogLines();
        gltest::HarnessProbe::Log().clear();
        return lines;
    }
    gltest::TestEngine engine;
    Focus focus;
    std::string value;
};

TEST_F(FocusRoutingTest, TheReplicatorHandsOneFocusToEachConnectedOutputInOrder) {
    gltest::Snippet s({"ReplicatorFocus", "HarnessProbe"});
    s.Object("rep", "ReplicatorFocus");
    // Connected as 32, 1, 3 but expected as 1, 3, 32: the outputs are served by signal number, not
    // by the order of connecting.
    for (const char* n : {"32", "1", "3"}) {
        s.Object(std::string("p") + n, "HarnessProbe");
        s.Connect("rep", std::string("Signal") + n, std::string("p") + n, "Qo::s64");
    }
    ASSERT_EQ(gltest::LoadSnippet(engine, s), 0);
    // The address is only a recognisable number with no object behind it: 0x1234 is 4660 in the
    // probe lines.
    focus.parent = reinterpret_cast<GUIParent*>(uintptr_t(0x1234));
    gltest::Find<ReplicatorFocus>(engine, "rep")->Oninput(focus);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"p1.Qo::s64=4660", "p3.Qo::s64=4660", "p32.Qo::s64=4660"}));
}

TEST_F(FocusRoutingTest, TheCaseHandsTheFocusToTheSelectedOutputOnly) {
    gltest::Snippet s({"CaseFOCUS4", "CaseFOCUS16", "Cast_Focus_VOID", "HarnessProbe"});
    s.Object("c4", "CaseFOCUS4").Object("c16", "CaseFOCUS16").Object("cast", "Cast_Focus_VOID");
    for (int i = 1; i <= 8; ++i) {
        const std::string probe = "p" + std::to_string(i);
        s.Object(probe, "HarnessProbe");
        // Signals 5 to 8 are tried too although c4 has size 4, so a selection past the size would
        // have a probe to show up at.
        s.Connect("c4", "Signal" + std::to_string(i), probe, "Qo::s64");
    }
    s.Object("big", "HarnessProbe").Connect("c16", "Signal8", "big", "Qo::s64");
    s.Object("trigger", "HarnessProbe").Connect("cast", "signal", "trigger", "void");
    ASSERT_EQ(gltest::LoadSnippet(engine, s), 0);
    auto* c4 = gltest::Find<CaseFOCUS>(engine, "c4");
    auto* c16 = gltest::Find<CaseFOCUS>(engine, "c16");
    EXPECT_EQ(c4->size, 4);
    EXPECT_EQ(c16->size, 16);
    focus.parent = reinterpret_cast<GUIParent*>(uintptr_t(7));
    const long long unused = 0;
    // Calls the slot by its name, as a connection would. The argument is 0 and still output 3 is
    // chosen, so the choice comes from the slot.
    c4->GetSlot(c4->FindSlot(Qo::PureString("case3"))).handler.Call(&unused);
    c4->Oninput(focus);
    EXPECT_EQ(Lines(), std::vector<std::string>{"p3.Qo::s64=7"});
    // A selection past the size is ignored and the earlier one, 3, stays.
    c4->Oncase(7);
    c4->Oninput(focus);
    EXPECT_EQ(Lines(), std::vector<std::string>{"p3.Qo::s64=7"}) << "7 is beyond size 4";
    c4->Reset();
    c4->Oninput(focus);
    EXPECT_EQ(Lines(), std::vector<std::string>{"p1.Qo::s64=7"});
    // Selections without a signal deliver nothing.
    c16->Oncase(10);
    c16->Oninput(focus);
    c16->SetCase(-1);
    c16->Oninput(focus);
    EXPECT_TRUE(Lines().empty());
    auto* cast = gltest::Find<Cast_Focus_VOID>(engine, "cast");
    // Each cast gives one trigger without the carried parent: the value is 0, not 7.
    cast->Oncast(focus);
    cast->Oncast(focus);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"trigger.void=0", "trigger.void=0"}));
}

} // namespace
} // namespace omtest
