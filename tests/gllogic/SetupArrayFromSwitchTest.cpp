// Array setup from a switch: the limits copied through each array's own conversion, on
// "copy" and at resets while "autoCopy" is set, the reset order against the array's own
// reset, sizes that differ, missing references and saving.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "ZIvozo/Common/Logic/SetupArrayFromSwitch.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/FakeGLInterface.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"
#include "gllogic/RoutingFixtures.h"
#include "gllogic/ValueProbes.h"

namespace {

using gltest::TestEngine;

constexpr long long emptyInt = LLONG_MIN;

class SetupArrayFromSwitchTest : public ::testing::Test {
protected:
    // A size-4 switch with limits 10, 20, 30 and one unset, a float and an integer array of
    // size 8 holding 1 ... 8, and one setup object per array. Objects are made in the order
    // given ("switch", "floats", "ints", "toFloats", "toInts"), which is their reset order.
    void Load(const std::vector<std::string>& order, const char* autoCopy = "True") {
        gltest::Snippet snippet({"SwitchFLOAT4", "ArrayFLOAT", "ArrayINT", "SetupArrayFromSwitchForLooter"});
        for (const std::string& key : order) {
            if (key == "switch")
                snippet.Object("switch", "SwitchFLOAT4");
            else if (key == "floats")
                snippet.Object("floats", "ArrayFLOAT");
            else if (key == "ints")
                snippet.Object("ints", "ArrayINT");
            else
                snippet.Object(key, "SetupArrayFromSwitchForLooter");
        }
        snippet.Property("switch", "limit_1", "10")
            .Property("switch", "limit_2", "20")
            .Property("switch", "limit_3", "30")
            .Property("switch", "limit_4", "None");
        for (int k = 0; k < 8; ++k) {
            snippet.Property("floats", "Item" + std::to_string(k), std::to_string(k + 1));
            snippet.Property("ints", "Item" + std::to_string(k), std::to_string(k + 1));
        }
        snippet.Property("toFloats", "switch", "switch")
            .Property("toFloats", "array", "floats")
            .Property("toFloats", "autoCopy", autoCopy)
            .Property("toInts", "switch", "switch")
            .Property("toInts", "array", "ints")
            .Property("toInts", "autoCopy", autoCopy);
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet, gltest::SnippetStop::BeforeReset), 0);
        sw = gltest::Find<SwitchFLOAT>(engine, "switch");
        floats = gltest::Find<ArrayFLOAT>(engine, "floats");
        ints = gltest::Find<ArrayINT>(engine, "ints");
        toFloats = gltest::Find<SetupArrayFromSwitchForLooter>(engine, "toFloats");
        toInts = gltest::Find<SetupArrayFromSwitchForLooter>(engine, "toInts");
    }

    std::vector<float> Floats() const {
        std::vector<float> items;
        for (unsigned k = 0; k < 8; ++k)
            items.push_back(*floats->GetItem(k));
        return items;
    }
    std::vector<long long> Ints() const {
        std::vector<long long> items;
        for (unsigned k = 0; k < 8; ++k)
            items.push_back(*ints->GetItem(k));
        return items;
    }

    const std::vector<float> fileFloats = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<long long> fileInts = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> copiedFloats = {10, 20, 30, -FLT_MAX, 5, 6, 7, 8};
    const std::vector<long long> copiedInts = {10, 20, 30, emptyInt, 5, 6, 7, 8};

    gltest::FakeGLInterface host;
    gltest::ScopedGLInterface installed{host};
    TestEngine engine;
    SwitchFLOAT* sw = nullptr;
    ArrayFLOAT* floats = nullptr;
    ArrayINT* ints = nullptr;
    SetupArrayFromSwitchForLooter* toFloats = nullptr;
    SetupArrayFromSwitchForLooter* toInts = nullptr;
};

TEST_F(SetupArrayFromSwitchTest, DescriptorPinsTheVocabulary) {
    gltest::ClassVocabulary golden;
    golden.name = "SetupArrayFromSwitchForLooter";
    golden.properties = {{"autoCopy", "bool", 2}, {"switch", "SwitchBase", 2}, {"array", "ArrayBase", 2}};
    golden.slots = {{"copy", "void"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SetupArrayFromSwitchForLooter::GetDescStatic(), golden));
}

TEST_F(SetupArrayFromSwitchTest, ResetCopiesTheLimitsThroughEachArraysConversion) {
    // The setup objects come after the arrays, so their copies outlast the arrays' resets.
    Load({"switch", "floats", "ints", "toFloats", "toInts"});
    // Nothing is copied when the table is built.
    EXPECT_EQ(Floats(), fileFloats);
    EXPECT_EQ(Ints(), fileInts);

    engine.Reset();
    EXPECT_EQ(Floats(), copiedFloats);
    EXPECT_EQ(Ints(), copiedInts);

    // A later limit change waits for the next copy.
    sw->Setlimit_(1, 25.0f);
    EXPECT_EQ(*floats->GetItem(1), 20.0f);
    gltest::Slot(toFloats, "copy");
    gltest::Slot(toInts, "copy");
    EXPECT_EQ(*floats->GetItem(1), 25.0f);
    EXPECT_EQ(*ints->GetItem(1), 25);
}

TEST_F(SetupArrayFromSwitchTest, AnArrayResetAfterTheSetupReplacesTheCopy) {
    Load({"toFloats", "toInts", "switch", "floats", "ints"});
    engine.Reset();
    EXPECT_EQ(Floats(), fileFloats);
    EXPECT_EQ(Ints(), fileInts);
    gltest::Slot(toInts, "copy");
    EXPECT_EQ(Ints(), copiedInts);
}

TEST_F(SetupArrayFromSwitchTest, WithoutAutoCopyOnlyTheSlotCopies) {
    Load({"switch", "floats", "ints", "toFloats", "toInts"}, "False");
    EXPECT_FALSE(*toFloats->GetautoCopy());
    engine.Reset();
    EXPECT_EQ(Floats(), fileFloats);
    EXPECT_EQ(Ints(), fileInts);
    gltest::Slot(toFloats, "copy");
    EXPECT_EQ(Floats(), copiedFloats);
    EXPECT_EQ(Ints(), fileInts);
}

TEST_F(SetupArrayFromSwitchTest, SizesAndMissingReferencesLimitTheCopy) {
    auto* big = engine.Make<SwitchFLOAT>("big", "", 32);
    auto* none = engine.Make<SwitchFLOAT>("none", "", 0);
    auto* small = engine.Make<ArrayINT>("small", "", 2);
    auto* setup = engine.Make<SetupArrayFromSwitchForLooter>("setup");
    for (int k = 0; k < 32; ++k)
        big->Setlimit_(k, float(k));
    for (unsigned k = 0; k < 4; ++k)
        small->SetItem(k, 100);

    // The array keeps to its own items whatever the switch's size.
    setup->Setswitch(big);
    setup->Setarray(small);
    setup->Oncopy();
    EXPECT_EQ(*small->GetItem(0), 0);
    EXPECT_EQ(*small->GetItem(1), 1);
    EXPECT_EQ(*small->GetItem(2), 100);
    EXPECT_EQ(*small->GetItem(3), 100);

    // A switch without outputs copies nothing; a missing reference does nothing.
    small->SetItem(0, 100);
    setup->Setswitch(none);
    setup->Oncopy();
    EXPECT_EQ(*small->GetItem(0), 100);
    setup->Setswitch(nullptr);
    setup->Oncopy();
    setup->Reset();
    setup->Setswitch(big);
    setup->Setarray(nullptr);
    setup->Oncopy();
    setup->Reset();
    EXPECT_EQ(*small->GetItem(0), 100);
}

TEST_F(SetupArrayFromSwitchTest, PropertiesAreSavedAndReferencesOfAnotherClassRefused) {
    Load({"switch", "floats", "ints", "toFloats", "toInts"});
    toInts->SetautoCopy(false);
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    toInts->SetautoCopy(true);
    toInts->Setswitch(nullptr);
    toInts->Setarray(nullptr);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_FALSE(*toInts->GetautoCopy());
    EXPECT_EQ(*toInts->Getswitch(), sw);
    EXPECT_EQ(*toInts->Getarray(), ints);

    // A logic file naming an object of another class leaves the reference null.
    TestEngine other;
    gltest::Snippet snippet({"ArrayINT", "SwitchFLOAT4", "SetupArrayFromSwitchForLooter"});
    snippet.Object("ints", "ArrayINT")
        .Object("switch", "SwitchFLOAT4")
        .Object("setup", "SetupArrayFromSwitchForLooter")
        .Property("setup", "switch", "ints")
        .Property("setup", "array", "switch");
    gltest::LoadSnippet(other, snippet);
    auto* setup = gltest::Find<SetupArrayFromSwitchForLooter>(other, "setup");
    EXPECT_EQ(*setup->Getswitch(), nullptr);
    EXPECT_EQ(*setup->Getarray(), nullptr);
}

} // namespace
