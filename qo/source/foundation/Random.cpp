/*
 * Holds the shared generators, seeds them from the uptime, turns random bits into floats and draws
 * random unit vectors. Each vector takes two steps from the generator, first the angle and then
 * the height, so swapping them changes the results for a given seed.
 */
#include "Qo/Random.h"

#include <cmath>
#include <cstring>

#include "Qo/Math.h"
#include "Qo/Time.h"

namespace Qo {

FastRandom fastRandom;
Random random;
GoodRandom goodRandom;

namespace {

uint32_t ror(uint32_t x, int n) {
    // n must lie in 1 to 31; with 0 the left shift would be by 32, which is undefined.
    return (x >> n) | (x << (32 - n));
}

uint32_t clockSeed() {
    BigTime now;
    now.setToUptime();
    return mixClockSeed(uint32_t(uint64_t(now.value)));
}

} // namespace

float randomFloat12(uint32_t bits) {
    // The top 23 bits become the mantissa of a float in [1, 2): 0x80000000 gives 0x3FC00000, which
    // is 1.5.
    uint32_t pattern = (bits >> 9) | 0x3F800000u;
    float f;
    std::memcpy(&f, &pattern, 4);
    return f;
}

float randomFloat01(uint32_t bits) {
    return randomFloat12(bits) - 1.0f;
}

uint32_t mixClockSeed(uint32_t x) {
    x = x - ror(x, 9);
    x = x ^ ror(x, 17);
    x = x + ror(x, 12);
    x = x ^ ror(x, 28);
    x = x - ror(x, 14);
    x = x ^ ror(x, 25);
    return x;
}

void FastRandom::randomize() {
    state = clockSeed();
}

void GoodRandom::setSeed(uint32_t seed) {
    // The ORed bits keep both words nonzero even for seed 0. The 32 discarded draws spread the
    // seed before first use.
    z1 = (seed & 0xFFFF) << 16 | 2;
    z2 = seed | 8;
    z3 = 16;
    z4 = 128;
    for (int i = 0; i < 32; ++i)
        getU32();
}

void GoodRandom::randomize() {
    setSeed(clockSeed());
}

void Random::randomize() {
    uint32_t x = clockSeed();
    z1 = x << 16 | 2;
    z2 = x | 8;
    for (int i = 0; i < 32; ++i)
        step();
}

// The angle is formed with an explicit fused multiply-add so that it is the same on every
// build, contraction or not.
static float randomAngle(uint32_t bits) {
    return std::fmaf(randomFloat12(bits), 6.2831855f, -6.2831855f);
}

void Vector3_float::setToRandom_unit(FastRandom& random) {
    float phi = randomAngle(random.step());
    // A height uniform in [-1, 1) with a uniform angle spreads the points evenly over the sphere.
    float zz = randomFloat01(random.step()) * 2 - 1;
    float r = std::sqrt(1 - zz * zz);
    x = r * std::sin(phi);
    y = r * std::cos(phi);
    z = zz;
}

void Vector3_float::setToRandom_unit_z(FastRandom& random, float angleA, float angleB) {
    float phi = randomAngle(random.step());
    float t = randomFloat01(random.step());
    float cosB = std::cos(angleB);
    // The height runs from cos(angleB) at t = 0 towards cos(angleA); angles 0 and pi/2 cover the
    // upper half.
    float zz = t * (std::cos(angleA) - cosB) + cosB;
    float r2 = 1 - zz * zz;
    // Rounding can push z a hair past 1; keep the root real.
    float r = std::sqrt(r2 > 0 ? r2 : 0.0f);
    x = r * std::sin(phi);
    y = r * std::cos(phi);
    z = zz;
}

} // namespace Qo
