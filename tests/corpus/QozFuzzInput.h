#pragma once

// The input layout of the qoz fuzz target, shared with its seed generator:
//   u8 flags (mode in bits 0-2, base in bit 6, guarded blocks in bit 7)
//   u24 entry size
//   u8 read plan: bits 0-1 piece size (1, 100, a read buffer, two buffers + 37),
//                 bit 2 must-succeed reads, bit 3 a source that delivers 5 bytes per call
//   u16 base length, the base bytes
//   the block stream

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qotest {

struct QozFuzzInput {
    uint8_t flags = 0;
    uint32_t size = 0;
    uint8_t plan = 0;
    const uint8_t* base = nullptr;
    size_t baseLength = 0;
    const uint8_t* stream = nullptr;
    size_t streamLength = 0;

    bool parse(const uint8_t* data, size_t n) {
        if (n < 7)
            return false;
        flags = data[0];
        size = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16;
        plan = data[4];
        baseLength = size_t(data[5]) | size_t(data[6]) << 8;
        if (baseLength > n - 7)
            baseLength = n - 7;
        base = data + 7;
        stream = base + baseLength;
        streamLength = n - 7 - baseLength;
        return true;
    }

    static std::vector<uint8_t> pack(uint8_t flags, uint32_t size, uint8_t plan,
                                     const std::vector<uint8_t>& base, const std::vector<uint8_t>& stream) {
        const uint8_t header[] = {flags, uint8_t(size),        uint8_t(size >> 8),       uint8_t(size >> 16),
                                  plan,  uint8_t(base.size()), uint8_t(base.size() >> 8)};
        // Sized once and filled in place: growing a vector from a short initial size makes
        // g++ 12 at -O3 warn about the copies.
        std::vector<uint8_t> out(sizeof(header) + base.size() + stream.size());
        auto at = std::copy(header, header + sizeof(header), out.begin());
        at = std::copy(base.begin(), base.end(), at);
        std::copy(stream.begin(), stream.end(), at);
        return out;
    }
};

} // namespace qotest
