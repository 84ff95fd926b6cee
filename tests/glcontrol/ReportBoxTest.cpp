// Report boxes: reporters fire their box's single "Report" connection with their own value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/ReportBox.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/HexBytes.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// Sends values through reporters and checks what leaves the box they name, by reading the log that
// HarnessProbe keeps for the whole process. Because that log is static, the base fixture empties
// it before and after a test, so no entries leak between tests. The derived fixture loads one
// snippet into the engine and looks its objects up by id; the tests then call the reporters
// directly. Descriptor checks need no loaded objects, and the wrong-type check builds engines of
// its own.
class ReportBoxTest : public ::testing::Test {
protected:
    void SetUp() override { HarnessProbe::Log().clear(); }
    void TearDown() override { HarnessProbe::Log().clear(); }

    TestEngine engine;
};

// One loop checks five box and reporter pairs, with the class names built from the suffix. For
// "INT" it expects a box ReportBoxINT that signals Qo::s64, and a ReporterINT whose "ReportBox"
// property takes a ReportBoxINT and whose "report" slot takes Qo::s64.
TEST_F(ReportBoxTest, DescriptorsPinTheVocabulary) {
    struct Case {
        GLTargetDesc* box;
        GLTargetDesc* reporter;
        // The argument type is listed apart from the suffix because the two can differ: "INT" goes
        // with Qo::s64 and "STRING" with GLUcs2.
        std::string type;
        std::string suffix;
    };
    const Case cases[] = {
        {ReportBoxVOID::GetDescStatic(), ReporterVOID::GetDescStatic(), "void", "VOID"},
        {ReportBoxBOOL::GetDescStatic(), ReporterBOOL::GetDescStatic(), "bool", "BOOL"},
        {ReportBoxINT::GetDescStatic(), ReporterINT::GetDescStatic(), "Qo::s64", "INT"},
        {ReportBoxFLOAT::GetDescStatic(), ReporterFLOAT::GetDescStatic(), "float", "FLOAT"},
        {ReportBoxSTRING::GetDescStatic(), ReporterSTRING::GetDescStatic(), "GLUcs2", "STRING"},
    };
    for (const Case& c : cases) {
        gltest::ClassVocabulary box;
        box.name = "ReportBox" + c.suffix;
        box.signals = {{"Report", c.type}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.box, box));

        gltest::ClassVocabulary reporter;
        reporter.name = "Reporter" + c.suffix;
        reporter.properties = {{"ReportBox", "ReportBox" + c.suffix, 0}};
        reporter.slots = {{"report", c.type}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.reporter, reporter));
        // The selector must name the box of the same suffix, such as
        // ObjectSelector(ReportBoxINT,True), so a reporter is tied to boxes of its own value type.
        EXPECT_EQ(gltest::Text(c.reporter->properties[0].provider->GetDefinition(0)),
                  "ObjectSelector(ReportBox" + c.suffix + ",True)");
    }
    EXPECT_EQ(ReportBoxINT::SignalReportIndex(), 0);
}

// R1 and R2 name box B, whose "Report" goes to probe T.
class ReportSnippetTest : public ReportBoxTest {
protected:
    void SetUp() override {
        ReportBoxTest::SetUp();
        gltest::Snippet snippet(
            {"ReporterINT", "ReportBoxINT", "HarnessProbe", "ReporterVOID", "ReportBoxVOID"});
        // Two reporters are left silent for different reasons: "lonely" names no box, while
        // "toMute" names a box that has no connection. B and VB both lead to T but enter by
        // different slots, so the log tells them apart as "T.Qo::s64" and "T.void".
        snippet.Object("R1", "ReporterINT")
            .Object("B", "ReportBoxINT")
            .Object("T", "HarnessProbe")
            .Object("R2", "ReporterINT")
            .Object("lonely", "ReporterINT")
            .Object("mute", "ReportBoxINT")
            .Object("toMute", "ReporterINT")
            .Object("V", "ReporterVOID")
            .Object("VB", "ReportBoxVOID")
            .Property("R1", "ReportBox", "B")
            .Property("R2", "ReportBox", "B")
            .Property("toMute", "ReportBox", "mute")
            .Property("V", "ReportBox", "VB")
            .Connect("B", "Report", "T", "Qo::s64")
            .Connect("VB", "Report", "T", "void");
        // A failed load leaves SetUp here, and googletest then skips the test body, so the
        // pointers that are still null are not used.
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        r1 = gltest::Find<ReporterINT>(engine, "R1");
        r2 = gltest::Find<ReporterINT>(engine, "R2");
        box = gltest::Find<ReportBoxINT>(engine, "B");
        probe = gltest::Find<HarnessProbe>(engine, "T");
    }

    ReporterINT* r1 = nullptr;
    ReporterINT* r2 = nullptr;
    ReportBoxINT* box = nullptr;
    HarnessProbe* probe = nullptr;
};

TEST_F(ReportSnippetTest, ReportsReachTheBoxConnectionWithTheReportersOwnPointer) {
    ASSERT_EQ(*r1->GetReportBox(), box);
    // Named variables are needed because their addresses are compared below; they must stay alive
    // until the last expectation.
    const long long three = 3;
    const long long four = 4;
    r1->Onreport(three);
    r2->Onreport(four);

    const auto& log = HarnessProbe::Log();
    // Fatal on purpose: the two entries must exist before log[0] and log[1] are read.
    ASSERT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"T.Qo::s64=3", "T.Qo::s64=4"}));
    // No copy: the slot sees the very value the reporter was given.
    EXPECT_EQ(log[0].pointer, &three);
    EXPECT_EQ(log[1].pointer, &four);
}

TEST_F(ReportSnippetTest, ReporterWithoutBoxOrWithUnconnectedBoxDoesNothing) {
    auto* lonely = gltest::Find<ReporterINT>(engine, "lonely");
    auto* toMute = gltest::Find<ReporterINT>(engine, "toMute");
    ASSERT_EQ(*lonely->GetReportBox(), nullptr);
    lonely->Onreport(1);
    toMute->Onreport(2);
    EXPECT_TRUE(HarnessProbe::Log().empty());
}

TEST_F(ReportSnippetTest, VoidReporterReportsAZeroWhateverItsArgument) {
    // The call goes through the slot handler with 77, and the log shows 0, so the argument given
    // to a void reporter does not reach the connection.
    gltest::Find<ReporterVOID>(engine, "V")->SlotHandlerreport(77);
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"T.void=0"}));
}

TEST_F(ReportSnippetTest, ReportMadeInsideTheReportHandlerCompletesFirst) {
    bool nested = false;
    // Trace: r1 reports 3, which is logged before this reaction runs. The reaction makes r2 report
    // 9 through the same box, and that report is logged and finished before "after.inner" is
    // added.
    probe->reactions["Qo::s64"] = [&](HarnessProbe&, const void*) {
        // The inner report runs this same reaction again. Without the flag each report would start
        // another one without end.
        if (nested)
            return;
        nested = true;
        r2->Onreport(9);
        HarnessProbe::Log().push_back({"after", "inner", "", nullptr});
    };
    r1->Onreport(3);
    EXPECT_EQ(HarnessProbe::LogLines(),
              (std::vector<std::string>{"T.Qo::s64=3", "T.Qo::s64=9", "after.inner="}));
}

TEST_F(ReportSnippetTest, SaveWritesNothingOfTheirOwnAndLoadKeepsTheBoxes) {
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Hash slot and clock only: every record here is a bitmap of zero bytes.
    EXPECT_EQ(bytes.size(), 36u);
    // The load goes into the same engine, and the box reference still holds afterwards although
    // the saved bytes contain nothing about it.
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(*r1->GetReportBox(), box);
    r1->Onreport(5);
    EXPECT_EQ(HarnessProbe::LogLines(), (std::vector<std::string>{"T.Qo::s64=5"}));
}

// A reference to an object of another class is none at every debug version.
TEST_F(ReportBoxTest, BoxOfAnotherTypeIsNoneAtEveryDebugVersion) {
    for (int debugVersion : {0, 1, 2}) {
        SCOPED_TRACE(debugVersion);
        HarnessProbe::Log().clear();
        TestEngine strict(20, debugVersion);
        gltest::Snippet snippet({"ReporterINT", "ReportBoxFLOAT", "HarnessProbe"});
        snippet.Object("R", "ReporterINT")
            .Object("F", "ReportBoxFLOAT")
            .Object("T", "HarnessProbe")
            .Property("R", "ReportBox", "F")
            .Connect("F", "Report", "T", "float");
        // The load result is not asserted here, so the check rests on the resulting reference
        // alone and not on how a load rates the mismatch.
        gltest::LoadSnippet(strict, snippet);
        auto* reporter = gltest::Find<ReporterINT>(strict, "R");
        ASSERT_NE(reporter, nullptr);
        EXPECT_EQ(*reporter->GetReportBox(), nullptr);
        reporter->Onreport(1);
        // F is connected to T, so an empty log shows that the value did not slip through to the
        // box of the other type.
        EXPECT_TRUE(HarnessProbe::Log().empty());
    }
}

} // namespace
