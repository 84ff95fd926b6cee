// Collector and DiverterX: void inputs to a number and a number to void outputs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/CollectorDiverter.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// Probe events go into a log that is shared by all engines, so it is emptied before and after
// every test; otherwise lines from one test would show up in the exact comparisons of the next.
class CollectorDiverterTest : public ::testing::Test {
protected:
    void SetUp() override { gltest::ClearEvents(); }
    void TearDown() override { gltest::ClearEvents(); }

    TestEngine engine;
};

TEST_F(CollectorDiverterTest, DescriptorsPinTheVocabulary) {
    gltest::ClassVocabulary collector;
    collector.name = "Collector";
    // The two size lists are not the same: the collector has 24 and ends at 128, the diverter has
    // no 24 and goes on to 256.
    collector.multiSizes = {2, 4, 8, 10, 16, 24, 32, 64, 128};
    collector.slots = gltest::MemberArray("Select_", 128, 0, "void");
    collector.signals = {{"Output", "Qo::s64"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*Collector::GetDescStatic(), collector));

    gltest::ClassVocabulary diverter;
    diverter.name = "DiverterX";
    diverter.multiSizes = {2, 4, 8, 10, 16, 32, 64, 128, 256};
    diverter.slots = {{"select", "Qo::s64"}};
    diverter.signals = gltest::MemberArray("Value_", 256, 0, "void");
    // Else has to follow the 256 numbered outputs, which puts it at index 256; the index checks
    // below rely on that order.
    diverter.signals.push_back({"Else", "void"});
    EXPECT_TRUE(gltest::MatchesVocabulary(*DiverterX::GetDescStatic(), diverter));
    EXPECT_EQ(DiverterX::SignalValue_sIndex(), 0);
    EXPECT_EQ(DiverterX::SignalElseIndex(), 256);
    EXPECT_EQ(Collector::SignalOutputIndex(), 0);
}

TEST_F(CollectorDiverterTest, DiverterFiresTheNumberedOutputBelowItsSizeElseElse) {
    struct Row {
        const char* type;
        long long v;
        const char* expected;
    };
    // The large inputs guard the full 64-bit comparison. Cut to 32 bits, (1LL << 32) + 1 would
    // become 1 and fire Value_1, and the smallest 64-bit value would become 0 and fire Value_0.
    // The -1 row shows that a negative input goes to Else as well.
    const Row rows[] = {
        {"DiverterX4", 0, "Value_0"},
        {"DiverterX4", 3, "Value_3"},
        {"DiverterX4", 4, "Else"},
        {"DiverterX4", -1, "Else"},
        {"DiverterX4", (1LL << 32) + 1, "Else"},
        {"DiverterX4", (long long)0x8000000000000000ull, "Else"},
        // Without a size: the first declared size, 2.
        {"DiverterX", 1, "Value_1"},
        {"DiverterX", 2, "Else"},
        {"DiverterX256", 255, "Value_255"},
        {"DiverterX256", 256, "Else"},
        // Clamped to the 256 outputs.
        {"DiverterX1000", 255, "Value_255"},
        {"DiverterX1000", 256, "Else"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " select " + std::to_string(r.v));
        gltest::ClearEvents();
        // A new engine per row lets every diverter be called "d" and leaves only this row's probes
        // connected.
        TestEngine fresh;
        auto* d = gltest::MakeNamed<DiverterX>(fresh, r.type, "d");
        ASSERT_NE(d, nullptr);
        gltest::Watch(fresh, d, {"Value_0", "Value_1", "Value_3", "Value_255", "Else"});
        gltest::Slot(d, "select", r.v);
        EXPECT_EQ(gltest::Events(), (std::vector<std::string>{r.expected}));
        // Exactly one output may fire, and a void output is logged with the value "0", not with
        // the number that selected it.
        ASSERT_EQ(HarnessProbe::Log().size(), 1u);
        EXPECT_EQ(HarnessProbe::Log()[0].value, "0");
    }
}

TEST_F(CollectorDiverterTest, CollectorEmitsTheSlotNumberWhateverItsSize) {
    for (const char* type : {"Collector", "Collector2", "Collector128", "Collector500"}) {
        SCOPED_TRACE(type);
        gltest::ClearEvents();
        TestEngine fresh;
        auto* c = gltest::MakeNamed<Collector>(fresh, type, "c");
        ASSERT_NE(c, nullptr);
        gltest::Watch(fresh, c, {"Output"});
        // The argument 55 is ignored: the output is 100, the slot's own number. Slots above the
        // declared size answer too, so even Collector2 emits 100 and 127.
        gltest::Slot(c, "Select_100", 55LL);
        gltest::Slot(c, "Select_0");
        gltest::Slot(c, "Select_127");
        EXPECT_EQ(gltest::Events(), (std::vector<std::string>{"Output 100", "Output 0", "Output 127"}));
    }
}

TEST_F(CollectorDiverterTest, CollectorFeedingADiverterFiresTheMatchingOutputOrElse) {
    gltest::Snippet snippet({"Collector", "DiverterX4", "HarnessProbe"});
    snippet.Object("c", "Collector")
        .Object("d", "DiverterX4")
        .Object("two", "HarnessProbe")
        .Object("else", "HarnessProbe")
        .Connect("c", "Output", "d", "select")
        .Connect("d", "Value_2", "two", "void")
        .Connect("d", "Else", "else", "void");
    ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
    GLTarget* c = gltest::FindKey(engine, "c");

    gltest::Slot(c, "Select_2");
    gltest::Slot(c, "Select_3");
    gltest::Slot(c, "Select_4");
    gltest::Slot(c, "Select_100");

    // Four calls give three lines. Select_3 picks Value_3, which lies below the size of 4 but is
    // not connected, so it is lost and does not fall back to Else; 4 and 100 are outside the size
    // and do reach Else.
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"two.void=0", "else.void=0", "else.void=0"}));
}

} // namespace
