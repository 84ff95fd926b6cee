#pragma once

#include <cstdint>

#include "Qo/SharedConstants.h"

namespace Qo {

// Bounded draws: the smallest all-ones mask that covers max, then rejection, so every
// value in 0..max is equally likely.
template <class T> constexpr T randomMask(T max) {
    T m = max;
    for (unsigned shift = 1; shift < sizeof(T) * 8; shift <<= 1)
        m |= m >> shift;
    return m;
}
inline uint32_t randomMask32(uint32_t max) {
    return randomMask(max);
}
inline uint64_t randomMask64(uint64_t max) {
    return randomMask(max);
}

namespace Private {
// A uniform value in 0..max from draw(), which gives raw bits: masked, then drawn again
// while above max.
template <class T, class Draw> T drawUpTo(T max, Draw&& draw) {
    const T mask = randomMask(max);
    for (;;) {
        const T v = T(draw()) & mask;
        if (v <= max)
            return v;
    }
}
// 64 bits from two 32-bit draws, the first giving the low half.
template <class Draw32> uint64_t draw64(Draw32&& draw32) {
    const uint64_t low = draw32();
    const uint64_t high = draw32();
    return low | high << 32;
}
} // namespace Private

// A 32-bit draw as a float in [0, 1): the top 23 bits as the mantissa of [1, 2), minus 1.
float randomFloat01(uint32_t bits);
// The same draw as the float in [1, 2).
float randomFloat12(uint32_t bits);

// The mix that turns the low 32 bits of an uptime reading into a seed.
uint32_t mixClockSeed(uint32_t x);

// 32-bit linear congruential generator for cheap draws.
class FastRandom {
public:
    uint32_t state;

    constexpr FastRandom() : state(0) {}
    constexpr explicit FastRandom(uint32_t seed) : state(seed) {}

    uint32_t step() {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    uint32_t getU32(uint32_t max) {
        return Private::drawUpTo(max, [this] { return step(); });
    }
    unsigned short getU16(unsigned short max) {
        return static_cast<unsigned short>(Private::drawUpTo(uint32_t(max), [this] { return step() >> 16; }));
    }
    uint64_t getU64(uint64_t max) {
        return Private::drawUpTo(max, [this] { return Private::draw64([this] { return step(); }); });
    }
    void randomize();
};

// L'Ecuyer's LFSR113 combined Tausworthe generator.
class GoodRandom {
public:
    uint32_t z1, z2, z3, z4;

    constexpr GoodRandom()
        : z1(Constants::goodRandomStart[0]), z2(Constants::goodRandomStart[1]),
          z3(Constants::goodRandomStart[2]), z4(Constants::goodRandomStart[3]) {}

    uint32_t getU32() {
        z1 = ((z1 >> 1) << 19) ^ (((z1 << 6) ^ z1) >> 13);
        z2 = ((z2 >> 3) << 5) ^ (((z2 << 2) ^ z2) >> 27);
        z3 = ((z3 >> 4) << 11) ^ (((z3 << 13) ^ z3) >> 21);
        z4 = ((z4 >> 7) << 20) ^ (((z4 << 3) ^ z4) >> 12);
        return z1 ^ z2 ^ z3 ^ z4;
    }
    uint32_t getU32(uint32_t max) {
        return Private::drawUpTo(max, [this] { return getU32(); });
    }
    uint64_t getU64(uint64_t max) {
        return Private::drawUpTo(max, [this] { return Private::draw64([this] { return getU32(); }); });
    }
    void setSeed(uint32_t seed);
    void randomize();
};

// The first two components of LFSR113.
class Random {
public:
    uint32_t z1, z2;

    constexpr Random() : z1(Constants::goodRandomStart[0]), z2(Constants::goodRandomStart[1]) {}

    uint32_t step() {
        z1 = ((z1 >> 1) << 19) ^ (((z1 << 6) ^ z1) >> 13);
        z2 = ((z2 >> 3) << 5) ^ (((z2 << 2) ^ z2) >> 27);
        return z1 ^ z2;
    }
    uint32_t getU32(uint32_t max) {
        return Private::drawUpTo(max, [this] { return step(); });
    }
    void randomize();
};

extern FastRandom fastRandom;
extern Random random;
// Never reseeded: runs on from its built-in start state. Not for protecting data.
extern GoodRandom goodRandom;

} // namespace Qo
