/*
 * Fills a 312-word state from one seed, then hands out one scrambled word per call and recomputes
 * the whole state in place once every word is used. Each floating-point draw consumes one such
 * word. No lock guards the state or its index, so threads sharing a generator must serialise their
 * calls.
 */
#include "PlatformLib/Random64.h"

#include "Qo/Time.h"

#include <string.h>

namespace PlatformLib {

namespace {

const int kMiddle = 156;
const unsigned long long kMatrixA = 0xB5026F5AA96619E9ULL;
const unsigned long long kUpperMask = 0xFFFFFFFF80000000ULL; // upper 33 bits
const unsigned long long kLowerMask = 0x7FFFFFFFULL;         // lower 31 bits

} // namespace

Random64::Random64() {
    Qo::BigTime now;
    now.setToUptime();
    Initialize((unsigned long long)now.value);
}

void Random64::Initialize(unsigned long long seed) {
    m_state[0] = seed;
    for (int i = 1; i < StateSize; ++i)
        m_state[i] =
            6364136223846793005ULL * (m_state[i - 1] ^ (m_state[i - 1] >> 62)) + (unsigned long long)i;
    // An index at the end makes the first GetNext renew the state, so the seed words themselves
    // are never drawn from.
    m_index = StateSize;
}

unsigned long long Random64::GetNext() {
    if (m_index >= StateSize) {
        int i = 0;
        // The sweep splits where i + 156 would pass the end: slots 0 to 155 read old words ahead,
        // while slots 156 to 310 read i - 156, already renewed in this pass.
        for (; i < StateSize - kMiddle; ++i) {
            unsigned long long x = (m_state[i] & kUpperMask) | (m_state[i + 1] & kLowerMask);
            m_state[i] = m_state[i + kMiddle] ^ (x >> 1) ^ ((x & 1) ? kMatrixA : 0);
        }
        for (; i < StateSize - 1; ++i) {
            unsigned long long x = (m_state[i] & kUpperMask) | (m_state[i + 1] & kLowerMask);
            m_state[i] = m_state[i + (kMiddle - StateSize)] ^ (x >> 1) ^ ((x & 1) ? kMatrixA : 0);
        }
        unsigned long long x = (m_state[StateSize - 1] & kUpperMask) | (m_state[0] & kLowerMask);
        m_state[StateSize - 1] = m_state[kMiddle - 1] ^ (x >> 1) ^ ((x & 1) ? kMatrixA : 0);
        m_index = 0;
    }
    unsigned long long x = m_state[m_index++];
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    x ^= x >> 43;
    return x;
}

double Random64::GetFloat64(double a, double b) {
    // The fixed exponent gives a double in [1, 2).
    unsigned long long bits = (GetNext() & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
    double u;
    memcpy(&u, &bits, sizeof(u));
    u -= 1.0;
    return a + (b - a) * u;
}

float Random64::GetFloat32(float a, float b) {
    unsigned bits = (unsigned)(GetNext() & 0x007FFFFFu) | 0x3F800000u;
    float u;
    memcpy(&u, &bits, sizeof(u));
    u -= 1.0f;
    return a + (b - a) * u;
}

} // namespace PlatformLib
