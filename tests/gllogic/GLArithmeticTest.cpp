/*
 * Pins down what the GLArith helpers return where plain C++ integer and float arithmetic would
 * overflow, trap or be undefined: wrapping sums, division of the smallest value by -1, float
 * conversions, powers and floored remainders. The cases are independent calls that share just the
 * two limits of long long, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ZIvozo/Common/Logic/GLArithmetic.h"

namespace {

constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr long long kMax = std::numeric_limits<long long>::max();

TEST(GLArithmetic, WrappingOperationsWrapAroundWithoutTrapping) {
    EXPECT_EQ(GLArith::WrapAdd(kMax, 1), kMin);
    EXPECT_EQ(GLArith::WrapSub(kMin, 1), kMax);
    // kMax * 2 is 2^64 - 2, and its low 64 bits read as -2.
    EXPECT_EQ(GLArith::WrapMul(kMax, 2), -2);
    EXPECT_EQ(GLArith::WrapMul(kMin, -1), kMin);
    EXPECT_EQ(GLArith::WrapNeg(kMin), kMin);
    EXPECT_EQ(GLArith::WrapNeg(5), -5);
}

TEST(GLArithmetic, DivisionAndRemaindersAreSafeForTheSmallestValue) {
    struct Case {
        long long a, b, div, rem, mod;
    };
    // Div and Rem cut toward zero. FlooredMod equals the remainder plus the divisor when those two
    // differ in sign: -7 by 3 gives -2, -1 and -1 + 3 = 2. The quotient of kMin by -1 does not fit
    // in 64 bits, so it wraps to kMin.
    const Case cases[] = {
        {7, -2, -3, 1, -1},
        {-7, 3, -2, -1, 2},
        {7, -3, -2, 1, -2},
        {-7, -3, 2, -1, -1},
        {6, 3, 2, 0, 0},
        {-6, 3, -2, 0, 0},
        {kMin, -1, kMin, 0, 0},
        {5, kMax, 0, 5, 5},
        {-5, kMax, 0, -5, kMax - 5},
        {kMax, kMin, 0, kMax, -1},
        {kMin, kMax, -1, -1, kMax - 1},
        {-1, kMin, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " by " + std::to_string(c.b));
        EXPECT_EQ(GLArith::Div(c.a, c.b), c.div);
        EXPECT_EQ(GLArith::Rem(c.a, c.b), c.rem);
        EXPECT_EQ(GLArith::FlooredMod(c.a, c.b), c.mod);
    }
}

TEST(GLArithmetic, FloatToIntegerConversionsSaturateAndMapNaNToZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(GLArith::ToS64(nan), 0);
    EXPECT_EQ(GLArith::ToS64(inf), kMax);
    EXPECT_EQ(GLArith::ToS64(-inf), kMin);
    // 2^63 is about 9.223e18, so this value is already out of range.
    EXPECT_EQ(GLArith::ToS64(9.3e18f), kMax);
    EXPECT_EQ(GLArith::ToS64(-9.223372036854775808e18f), kMin);
    EXPECT_EQ(GLArith::ToS64(-2.9f), -2);
    EXPECT_EQ(GLArith::ToS64(1e30), kMax);
    EXPECT_EQ(GLArith::ToS32(3e9f), 2147483647);
    EXPECT_EQ(GLArith::ToS32(-3e9f), -2147483647 - 1);
    EXPECT_EQ(GLArith::ToS32(nan), 0);
    EXPECT_EQ(GLArith::ToS32(2.99f), 2);
    // Here the high half is dropped instead of saturated: 2^32 + 5 leaves 5.
    EXPECT_EQ(GLArith::LowS32((1ll << 32) + 5), 5);
    EXPECT_EQ(GLArith::LowS32(-1), -1);
    EXPECT_EQ(GLArith::LowS32(kMin), 0);
}

TEST(GLArithmetic, PowerGoesThroughSinglePrecisionAndTruncates) {
    EXPECT_EQ(GLArith::PowS64(2, 10), 1024);
    EXPECT_EQ(GLArith::PowS64(2, -1), 0);
    // The 64-bit limit applies to powers too, on the side given by the sign of the result.
    EXPECT_EQ(GLArith::PowS64(10, 30), kMax);
    EXPECT_EQ(GLArith::PowS64(-10, 31), kMin);
    EXPECT_EQ(GLArith::PowS64(-2, 3), -8);
    // 3^21 = 10460353203 is not a float: the single-precision result is what counts.
    EXPECT_EQ(GLArith::PowS64(3, 21), (long long)powf(3.0f, 21.0f));
    EXPECT_EQ(GLArith::PowS64(-1, 0), 1);
}

TEST(GLArithmetic, FloatFlooredRemainderTakesTheSignOfTheDivisor) {
    EXPECT_FLOAT_EQ(GLArith::FlooredMod(-1.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(GLArith::FlooredMod(1.5f, -1.0f), -0.5f);
    EXPECT_FLOAT_EQ(GLArith::FlooredMod(7.25f, 2.0f), 1.25f);
    EXPECT_TRUE(std::isnan(GLArith::FlooredMod(std::numeric_limits<float>::infinity(), 2.0f)));
}

} // namespace
