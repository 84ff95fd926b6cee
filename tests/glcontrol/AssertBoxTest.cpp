// Assert boxes accept any value and do nothing; their text is saved like any property.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZIvozo/Common/LogicControl/AssertBox.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FixtureClasses.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// The base declares the text property and no slot; each of the four typed classes is expected to
// add one slot, "input", and to differ from the others only in that slot's type.
TEST(AssertBox, DescriptorsPinTheVocabulary) {
    const gltest::PropertyLine text{"haFalse_akkor_megall", "GLUcs2", 2};
    gltest::ClassVocabulary base;
    base.name = "AssertBoxBase";
    base.properties = {text};
    EXPECT_TRUE(gltest::MatchesVocabulary(*AssertBoxBase::GetDescStatic(), base));

    struct Case {
        GLTargetDesc* desc;
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {AssertBoxVOID::GetDescStatic(), "AssertBoxVOID", "void"},
        {AssertBoxINT::GetDescStatic(), "AssertBoxINT", "Qo::s64"},
        {AssertBoxFLOAT::GetDescStatic(), "AssertBoxFLOAT", "float"},
        {AssertBoxSTRING::GetDescStatic(), "AssertBoxSTRING", "GLUcs2"},
    };
    for (const Case& c : cases) {
        gltest::ClassVocabulary golden;
        golden.name = c.name;
        golden.properties = {text};
        golden.slots = {{"input", c.type}};
        EXPECT_TRUE(gltest::MatchesVocabulary(*c.desc, golden));
    }
}

// One source has an output per value type, each wired to the box of that type. Only "i" is given a
// text; the save test relies on the other three boxes keeping their default.
class AssertBoxSnippetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe log is static and outlives a test's engine, so it is emptied both before and
        // after each test.
        HarnessProbe::Log().clear();
        gltest::Snippet snippet(
            {"HarnessSource", "AssertBoxVOID", "AssertBoxINT", "AssertBoxFLOAT", "AssertBoxSTRING"});
        snippet.Object("src", "HarnessSource")
            .Object("v", "AssertBoxVOID")
            .Object("i", "AssertBoxINT")
            .Object("f", "AssertBoxFLOAT")
            .Object("s", "AssertBoxSTRING")
            .Text("i", "haFalse_akkor_megall", "never below zero")
            .Connect("src", "outVoid", "v", "input")
            .Connect("src", "outS64", "i", "input")
            .Connect("src", "outFloat", "f", "input")
            .Connect("src", "outUcs2", "s", "input");
        // A fatal failure here makes gtest skip the test body, so no test uses "box" while it is
        // still null.
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        box = gltest::Find<AssertBoxINT>(engine, "i");
    }
    void TearDown() override { HarnessProbe::Log().clear(); }

    TestEngine engine;
    AssertBoxINT* box = nullptr;
};

// The whole engine dump is compared, so a change in an object other than the boxes would show too.
// The -1 contradicts the text of "i", "never below zero": a box that evaluated its text could
// react to it. The dropped count must stay 0, or an unchanged dump might only mean that nothing
// arrived.
TEST_F(AssertBoxSnippetTest, InputOfAnyTypeChangesNothing) {
    const std::string before = gltest::DumpEngine(engine);
    auto* source = gltest::Find<gltest::HarnessSource>(engine, "src");
    GLUcs2 text;
    text.Set("x");
    source->FireVoid();
    source->FireS64(-1);
    source->FireFloat(2.0f);
    source->FireUcs2(text);
    EXPECT_EQ(gltest::DumpEngine(engine), before);
    EXPECT_EQ(engine.GetDroppedDeliveries(), 0);
}

TEST_F(AssertBoxSnippetTest, TextIsSavedAndLoadedOthersSaveAnEmptyBitmap) {
    EXPECT_EQ(gltest::Utf8(box->GethaFalse_akkor_megall()), "never below zero");
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    // Hash slot and clock; the source nothing; one bitmap byte per box and the text of "i".
    ASSERT_GT(bytes.size(), 36u + 4u);
    // Boxes are saved in the order v, i, f, s. Index 36 is the bitmap of "v", with nothing set;
    // index 37 is that of "i", with the bit of its text set.
    EXPECT_EQ(bytes[36], 0x00);
    EXPECT_EQ(bytes[37], 0x01);
    // The text of "i" lies between its bitmap and that of "f", so the last two boxes are read from
    // the end, whatever the length of the text.
    EXPECT_EQ(bytes[bytes.size() - 2], 0x00);
    EXPECT_EQ(bytes.back(), 0x00);

    // Emptied first, or the check after loading would pass on the text still in place.
    box->SethaFalse_akkor_megall(GLUcs2());
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(gltest::Utf8(box->GethaFalse_akkor_megall()), "never below zero");

    // The second engine gets the same objects in the same order, but neither the text nor the
    // connections. The text found in its "i" can therefore come only from the loaded bytes.
    TestEngine fresh;
    gltest::Snippet same(
        {"HarnessSource", "AssertBoxVOID", "AssertBoxINT", "AssertBoxFLOAT", "AssertBoxSTRING"});
    same.Object("src", "HarnessSource").Object("v", "AssertBoxVOID").Object("i", "AssertBoxINT");
    same.Object("f", "AssertBoxFLOAT").Object("s", "AssertBoxSTRING");
    ASSERT_EQ(gltest::LoadSnippet(fresh, same), 0);
    ASSERT_TRUE(gltest::LoadEngine(fresh, bytes));
    EXPECT_EQ(gltest::Utf8(gltest::Find<AssertBoxINT>(fresh, "i")->GethaFalse_akkor_megall()),
              "never below zero");
}

} // namespace
