// The sine box: single-precision steps in a fixed order, one output per input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ZIvozo/Common/LogicControl/SinusBox.h"
#include "glcore/support/DescriptorVocabulary.h"
#include "glcore/support/LogicHarness.h"
#include "glcore/support/SaveHarness.h"
#include "glcore/support/SnippetLoader.h"

namespace {

using gltest::HarnessProbe;
using gltest::TestEngine;

// Feeds two sine boxes, one with default properties and one with input scale 2, output scale 10
// and output offset 5. Both are connected to one probe, whose reaction appends each float to
// outputs, so results stand there in firing order. Expected values are recomputed in float and
// compared as raw bits, which is stricter than ==, since that treats 0.0 and -0.0 as equal.
unsigned Bits(float f) {
    unsigned u;
    std::memcpy(&u, &f, 4);
    return u;
}

class SinusBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        HarnessProbe::Log().clear();
        gltest::Snippet snippet({"SinusBox", "HarnessProbe"});
        snippet.Object("plain", "SinusBox")
            .Object("scaled", "SinusBox")
            .Object("p", "HarnessProbe")
            .Property("scaled", "input_scale", "2.0")
            .Property("scaled", "output_scale", "10.0")
            .Property("scaled", "output_offset", "5.0")
            .Connect("plain", "output", "p", "float")
            .Connect("scaled", "output", "p", "float");
        ASSERT_EQ(gltest::LoadSnippet(engine, snippet), 0);
        plain = gltest::Find<SinusBox>(engine, "plain");
        scaled = gltest::Find<SinusBox>(engine, "scaled");
        // The reaction receives the address of the signal's argument; the float is copied out at
        // once, so outputs does not depend on how long that argument lives.
        gltest::Find<HarnessProbe>(engine, "p")->reactions["float"] = [this](HarnessProbe&, const void* v) {
            outputs.push_back(*static_cast<const float*>(v));
        };
    }
    void TearDown() override { HarnessProbe::Log().clear(); }

    TestEngine engine;
    SinusBox* plain = nullptr;
    SinusBox* scaled = nullptr;
    std::vector<float> outputs;
};

TEST_F(SinusBoxTest, DescriptorPinsTheVocabulary) {
    gltest::ClassVocabulary golden;
    golden.name = "SinusBox";
    golden.properties = {{"input_scale", "float", 2},
                         {"input_offset", "float", 2},
                         {"output_scale", "float", 2},
                         {"output_offset", "float", 2}};
    golden.slots = {{"sin", "float"}, {"cos", "float"}};
    golden.signals = {{"output", "float"}};
    EXPECT_TRUE(gltest::MatchesVocabulary(*SinusBox::GetDescStatic(), golden));
}

TEST_F(SinusBoxTest, DefaultsGiveThePlainSineAndCosine) {
    plain->Onsin(0.0f);
    plain->Oncos(0.0f);
    EXPECT_EQ(outputs, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(SinusBoxTest, ScaledSineIsBitIdenticalToTheSinglePrecisionSteps) {
    const float x = 0.78539816f; // pi / 4
    scaled->Onsin(x);
    ASSERT_EQ(outputs.size(), 1u);
    // pi/4 * 2 is pi/2, whose sine is 1, and 1 * 10 + 5 = 15. The tolerance covers the rounding of
    // pi; the exact check follows.
    EXPECT_NEAR(outputs[0], 15.0f, 1e-5f);

    // Each step is stored in a float of its own so that it is rounded there. Merging the steps
    // into one expression could round differently and change the last bits.
    float step = x * 2.0f;
    step = step + 0.0f;
    float wave = std::sin(step);
    wave = wave * 10.0f;
    wave = wave + 5.0f;
    EXPECT_EQ(Bits(outputs[0]), Bits(wave));
}

TEST_F(SinusBoxTest, CosineUsesTheSameScalingAndOffsets) {
    // The input becomes 0.25 * 2 + 0.5 = 1.0, so the output is cos(1) * 10 + 5, about 10.403.
    scaled->Setinput_offset(0.5f);
    scaled->Oncos(0.25f);
    ASSERT_EQ(outputs.size(), 1u);
    float step = 0.25f * 2.0f;
    step = step + 0.5f;
    float wave = std::cos(step);
    wave = wave * 10.0f;
    wave = wave + 5.0f;
    EXPECT_EQ(Bits(outputs[0]), Bits(wave));
}

TEST_F(SinusBoxTest, EqualInputsFireTheOutputEachTime) {
    plain->Onsin(1.0f);
    plain->Onsin(1.0f);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST_F(SinusBoxTest, SaveHoldsOnlyChangedProperties) {
    // Hash slot, clock; plain: one bitmap byte 0; scaled: bitmap 0b1101 and its three floats.
    const std::vector<unsigned char> bytes = gltest::SaveEngine(engine);
    ASSERT_EQ(bytes.size(), 36u + 1u + 1u + 12u);
    EXPECT_EQ(bytes[36], 0x00);
    // 0x0D is 0b1101: bits 0, 2 and 3 stand for the three properties set in the snippet, and bit
    // 1, the input offset, stays clear.
    EXPECT_EQ(bytes[37], 0x0D);
    // Changed after the save, so the 10.0 read below can come only from the loaded bytes.
    scaled->Setoutput_scale(1.0f);
    ASSERT_TRUE(gltest::LoadEngine(engine, bytes));
    EXPECT_EQ(scaled->Getoutput_scale(), 10.0f);
}

} // namespace
