/*
 * Checks the bytes that a shader parameter feeds into a Jenkins hash, by feeding the same bytes by
 * hand and comparing count and value, and checks that effect material records start out empty.
 */
#include "Qo/ShaderParameter.h"
#include "Qo/EffectMaterial.h"

#include <gtest/gtest.h>

namespace {

uint32_t hashOf(const Qo::JenkinsHasher& hasher) {
    return hasher.getValue();
}

TEST(ShaderParameter, FeedsTheNameBytesThenTheSixWords) {
    Qo::ShaderParameter parameter;
    parameter.name = Qo::PureString("diffuseColor");
    const uint32_t words[6] = {1, 0x80000000u, 3, 0xDEADBEEFu, 5, 6};
    for (int i = 0; i < 6; ++i)
        parameter.words[i] = words[i];

    Qo::JenkinsHasher viaAdd;
    Qo::add(viaAdd, parameter);
    Qo::JenkinsHasher byHand;
    byHand.add("diffuseColor", 12);
    for (uint32_t w : words)
        byHand.add_u32(w);
    // The 12 name characters go in without a terminator and six words of four bytes add 24, so the
    // count is 36.
    EXPECT_EQ(viaAdd.count, 12 + 24);
    EXPECT_EQ(hashOf(viaAdd), hashOf(byHand));

    // Swapping two words keeps the byte count, so the value can differ only if the hash depends on
    // the order of the words.
    Qo::ShaderParameter swapped = parameter;
    swapped.words[0] = words[1];
    swapped.words[1] = words[0];
    Qo::JenkinsHasher other;
    Qo::add(other, swapped);
    EXPECT_NE(hashOf(other), hashOf(viaAdd));
}

TEST(ShaderParameter, ANullNameFeedsOnlyTheWords) {
    Qo::ShaderParameter unnamed;
    Qo::JenkinsHasher hasher;
    Qo::add(hasher, unnamed);
    // A default parameter has a null name and zero words, so just 6 * 4 bytes arrive.
    EXPECT_EQ(hasher.count, 24);
    Qo::JenkinsHasher zeros;
    for (int i = 0; i < 6; ++i)
        zeros.add_u32(0);
    EXPECT_EQ(hashOf(hasher), hashOf(zeros));
}

TEST(EffectMaterialRecords, StatePairsAreEightBytesAndRecordsStartEmpty) {
    static_assert(sizeof(Qo::EffectMaterial::StatePair) == 8);
    const Qo::EffectMaterial::Technique technique;
    EXPECT_TRUE(technique.name.isNull());
    EXPECT_TRUE(technique.passes.isEmpty());
    EXPECT_EQ(technique.flags, 0u);
    const Qo::EffectMaterial::Pass pass;
    EXPECT_EQ(pass.vertexProgramCode, nullptr);
    EXPECT_TRUE(pass.compiledStates.isEmpty());
}

} // namespace
