/*
 * Pins down the numeric behaviour of Qo's random generators, so a change to a constant, a step
 * count or the order of draws shows up as a failed comparison. The usual method is to run two
 * generators from equal states, advance one through the call under test and the other by single
 * steps or raw outputs, then compare results and often the final state too. Further tests cover
 * the mask helpers, clock seeding, the float mapping and random vectors. Exact values matter
 * because callers with equal seeds get equal sequences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Qo/Math.h"
#include "Qo/Random.h"
#include "Qo/Time.h"

namespace {

TEST(FastRandom, StepsTheLinearCongruence) {
    Qo::FastRandom r;
    // The state starts at 0, so the product vanishes and the first draw is the increment itself. A
    // full-width maximum masks nothing off and rejects nothing.
    EXPECT_EQ(r.getU32(0xFFFFFFFFu), 1013904223u);
    EXPECT_EQ(r.getU32(0xFFFFFFFFu), 1013904223u * 1664525u + 1013904223u);
}

TEST(FastRandom, BoundedDrawRejectsValuesAboveTheMaximum) {
    // From state 0 the third step's low three bits are 7; a draw of 0..5 must skip it.
    Qo::FastRandom probe;
    // The low three bits run 7, 2, 1, 4, 3, 6, 5, 0 and then repeat. The first draw therefore
    // skips 7 and returns 2, and the fifth skips 6 and returns 5. Six of every eight steps are
    // accepted, so 20 draws use 27 entries and stay well inside the 64 prepared.
    std::vector<uint32_t> masked;
    for (int i = 0; i < 64; ++i)
        masked.push_back(probe.step() & 7);
    Qo::FastRandom r;
    size_t used = 0;
    for (int draw = 0; draw < 20; ++draw) {
        uint32_t v = r.getU32(5);
        while (masked[used] > 5)
            ++used; // rejected draws
        ASSERT_EQ(v, masked[used]) << draw;
        ++used;
    }
    // Replaying the same number of steps shows that rejected draws advance the state too, and that
    // nothing extra is consumed after the last accepted one.
    EXPECT_EQ(r.state, [&] {
        Qo::FastRandom s;
        for (size_t i = 0; i < used; ++i)
            s.step();
        return s.state;
    }());
    bool sawRejection = false;
    for (size_t i = 0; i < used; ++i)
        sawRejection |= masked[i] > 5;
    EXPECT_TRUE(sawRejection);
}

// The mask for 0 is 0, so the first step is accepted at once, yet the state still moves.
TEST(FastRandom, ZeroMaximumAdvancesExactlyOneStep) {
    Qo::FastRandom r(777);
    EXPECT_EQ(r.getU32(0), 0u);
    EXPECT_EQ(r.state, 777u * 1664525u + 1013904223u);
}

// In a congruence modulo 2^32 the low bits repeat with short periods, so which half is returned
// affects quality as well as the value.
TEST(FastRandom, SixteenBitDrawTakesTheUpperHalf) {
    Qo::FastRandom r(12345);
    uint32_t next = 12345u * 1664525u + 1013904223u;
    EXPECT_EQ(r.getU16(0xFFFF), next >> 16);
}

TEST(FastRandom, SixtyFourBitDrawPutsTheFirstStepLow) {
    Qo::FastRandom r(9), s(9);
    uint64_t low = s.step();
    uint64_t high = s.step();
    EXPECT_EQ(r.getU64(~0ull), low | high << 32);
    EXPECT_EQ(r.state, s.state);
}

// For example, 8 needs four bits and gives 15, while 255 already is all ones and stays as it is.
TEST(RandomMask, IsTheSmallestCoveringAllOnesValue) {
    struct Case {
        uint32_t max, mask;
    } cases[] = {{0, 0},
                 {1, 1},
                 {5, 7},
                 {8, 15},
                 {255, 255},
                 {256, 511},
                 {0x80000000u, 0xFFFFFFFFu},
                 {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(Qo::randomMask32(c.max), c.mask) << c.max;
    EXPECT_EQ(Qo::randomMask64(0x100000000ull), 0x1FFFFFFFFull);
}

TEST(GoodRandom, SeedingFixesTheLastTwoComponents) {
    for (uint32_t seed : {0u, 1u, 8u, 12345u, 0xFFFF0000u, 0xFFFFFFFFu}) {
        Qo::GoodRandom g;
        g.setSeed(seed);
        EXPECT_EQ(g.z3, 0x01140018u) << seed;
        EXPECT_EQ(g.z4, 0x08A00026u) << seed;
    }
    Qo::GoodRandom g;
    g.setSeed(12345);
    EXPECT_EQ(g.z1, 0xc56e2af7u);
    EXPECT_EQ(g.z2, 0x00ccee00u);
    EXPECT_EQ(g.getU32(), 0x22eb992cu);
    EXPECT_EQ(g.getU32(), 0x4b1a0174u);
    EXPECT_EQ(g.getU32(), 0xac5a7b5bu);
}

// Starts from a new generator on each call, so results depend on the seed alone.
std::vector<uint32_t> firstDraws(uint32_t seed) {
    Qo::GoodRandom g;
    g.setSeed(seed);
    std::vector<uint32_t> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(g.getU32());
    return v;
}

TEST(GoodRandom, SeedsGiveDistinctReproducibleSequences) {
    EXPECT_EQ(firstDraws(42), firstDraws(42));
    EXPECT_NE(firstDraws(0), firstDraws(8));             // z2 alike, z1 differs
    EXPECT_NE(firstDraws(0x10000), firstDraws(0x20000)); // z1 alike, z2 differs
}

TEST(GoodRandom, GlobalStartsFromTheBuiltInState) {
    Qo::GoodRandom fresh;
    EXPECT_EQ(fresh.z1, Qo::Constants::goodRandomStart[0]);
    EXPECT_EQ(fresh.z4, Qo::Constants::goodRandomStart[3]);
    // These are the lower limits of the four-part LFSR113 generator. A component below its limit
    // shifts down to zero and stays there, adding nothing to later outputs.
    EXPECT_GE(Qo::Constants::goodRandomStart[0], 2u);
    EXPECT_GE(Qo::Constants::goodRandomStart[1], 8u);
    EXPECT_GE(Qo::Constants::goodRandomStart[2], 16u);
    EXPECT_GE(Qo::Constants::goodRandomStart[3], 128u);
    Qo::GoodRandom copy = fresh;
    EXPECT_EQ(copy.getU32(), fresh.getU32());
}

TEST(GoodRandom, SixtyFourBitDrawPutsTheFirstOutputLow) {
    Qo::GoodRandom r, s;
    uint64_t low = s.getU32();
    uint64_t high = s.getU32();
    EXPECT_EQ(r.getU64(~0ull), low | high << 32);
}

TEST(GoodRandom, BoundedDrawsStayInRangeAndCoverIt) {
    Qo::GoodRandom g;
    std::set<uint32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = g.getU32(5);
        ASSERT_LE(v, 5u);
        seen.insert(v);
    }
    // With the range check above, six distinct values mean that 0 through 5 all occurred. The
    // start state is fixed, so the outcome is the same on each run.
    EXPECT_EQ(seen.size(), 6u);
}

int64_t fixedUptime() {
    return 0x7712345678ll; // low 32 bits 0x12345678
}

TEST(ClockSeed, MixIsPinnedAndFeedsEveryGenerator) {
    EXPECT_EQ(Qo::mixClockSeed(0x12345678u), 0x89da0f74u);
    // Only the low half of the fake uptime reaches the mix, so all three generators see
    // 0x12345678.
    Qo::BigTime::setUptimeSource(fixedUptime);
    Qo::FastRandom f;
    f.randomize();
    Qo::GoodRandom g, expectedG;
    g.randomize();
    Qo::Random r;
    r.randomize();
    // The source is set without any object and would outlast this test, so fixedUptime is removed
    // before the checks.
    Qo::BigTime::setUptimeSource(nullptr);

    EXPECT_EQ(f.state, 0x89da0f74u);
    expectedG.setSeed(0x89da0f74u);
    EXPECT_EQ(g.z1, expectedG.z1);
    EXPECT_EQ(g.z2, expectedG.z2);
    // Random seeds like GoodRandom's first two components.
    EXPECT_EQ(r.z1, expectedG.z1);
    EXPECT_EQ(r.z2, expectedG.z2);
    EXPECT_EQ(r.getU32(0xFFFFFFFFu), expectedG.getU32() ^ expectedG.z3 ^ expectedG.z4);
}

TEST(UniformFloat, MapsTheTopBitsIntoTheUnitInterval) {
    EXPECT_EQ(Qo::randomFloat01(0), 0.0f);
    EXPECT_EQ(Qo::randomFloat01(0x80000000u), 0.5f);
    // Converting all 32 one bits to float would round up to 2^32 and yield exactly 1, so this is
    // the input that could break the open upper end.
    EXPECT_LT(Qo::randomFloat01(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(Qo::randomFloat12(0), 1.0f);
}

TEST(RandomVector, UnitVectorsHaveLengthOne) {
    Qo::FastRandom r(3);
    for (int i = 0; i < 1000; ++i) {
        Qo::Vector3_float v;
        uint32_t before = r.state;
        v.setToRandom_unit(r);
        ASSERT_NEAR(v.length(), 1.0f, 1e-5f);
        Qo::FastRandom twice(before);
        twice.step();
        twice.step();
        // A fixed cost per vector keeps later draws from the same generator in step; a method that
        // retried would use a varying number.
        ASSERT_EQ(r.state, twice.state); // exactly two steps
    }
}

TEST(RandomVector, BandVectorsStayInTheirBand) {
    Qo::FastRandom r(5);
    Qo::Vector3_float v;
    // A band from 0 to 0 shrinks to the pole, leaving +z as the only possible result.
    v.setToRandom_unit_z(r, 0, 0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        v.setToRandom_unit_z(r, 0.5f, 1.0f);
        ASSERT_NEAR(v.length(), 1.0f, 1e-5f);
        // The limits are angles from the z axis in radians. Cosine falls as the angle grows, so
        // 0.5 gives the upper bound, about 0.878, and 1.0 the lower, about 0.540.
        ASSERT_LE(v.z, std::cos(0.5f) + 1e-6f);
        ASSERT_GE(v.z, std::cos(1.0f) - 1e-6f);
    }
}

} // namespace
