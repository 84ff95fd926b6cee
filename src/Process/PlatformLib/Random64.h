#pragma once

#include "PlatformLib/Singleton.h"

namespace PlatformLib {

// 64-bit Mersenne Twister (MT19937-64) with uniform floating-point draws.
class Random64 {
public:
    // Seeded from the raw value of the engine's uptime clock.
    Random64();
    explicit Random64(unsigned long long seed) { Initialize(seed); }

    void Initialize(unsigned long long seed);
    unsigned long long GetNext();

    // a + (b - a) * u with u in [0, 1) built from the low 52 bits of one draw.
    double GetFloat64(double a, double b);
    // The same in single precision from the low 23 bits of one draw.
    float GetFloat32(float a, float b);

    static const int StateSize = 312;

private:
    unsigned long long m_state[StateSize];
    int m_index = StateSize;
};

// The process-wide generator.
class DefaultRandom : public Singleton<DefaultRandom>, public Random64 {
public:
    ~DefaultRandom() override {}
};

} // namespace PlatformLib
