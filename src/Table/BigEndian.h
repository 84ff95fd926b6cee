/*
 * Writes 32-bit values with the highest byte first, whatever the host's order.
 */
#pragma once

// The table's saved records are big-endian.

#include <cstdint>
#include <cstring>

inline void putBe32(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

inline void putBeFloat(uint8_t* out, float f) {
    uint32_t bits;
    // Copies the bits unchanged: 1.0f becomes 3F 80 00 00.
    std::memcpy(&bits, &f, 4);
    putBe32(out, bits);
}
