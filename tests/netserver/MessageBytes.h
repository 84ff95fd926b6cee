/*
 * Builds a message body by appending fields to one growing byte vector. Each append returns the
 * object itself, so calls chain in wire order, and the finished object converts to a plain vector.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

// Message bytes: integers big-endian, text8 with its length byte.
struct MessageBytes {
    std::vector<uint8_t> bytes;
    MessageBytes& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    MessageBytes& u16(uint16_t v) {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
        return *this;
    }
    MessageBytes& text16(const std::string& s) {
        u16(uint16_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    MessageBytes& u32(uint32_t v) {
        // Shifts by 24, 16, 8 and 0 bits, so the high byte goes first: 0x01020304 is appended as
        // 01 02 03 04.
        for (int i = 3; i >= 0; --i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    MessageBytes& u64(uint64_t v) {
        for (int i = 7; i >= 0; --i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    MessageBytes& text8(const std::string& s) {
        bytes.push_back(uint8_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.begin() + (s.size() > 255 ? 255 : s.size()));
        return *this;
    }
    operator std::vector<uint8_t>() const { return bytes; }
};

} // namespace qotest
