#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct ShaderRecordParameter {
    std::string name;
    bool named = true; // false: the length byte 255 and no name bytes
    std::array<uint32_t, 6> words = {};
    std::array<uint32_t, 2> reserved = {};
};

struct ShaderRecordEntry {
    std::vector<uint8_t> code;
    std::vector<ShaderRecordParameter> parameters;
    uint32_t flags = 0;
    std::array<uint32_t, 8> extra = {}; // written when flags bit 0 is set
};

// The body of a shader-program model component (after its type id 0xB200), little-endian.
// `count` overrides the stored entry count (-1: the real one).
std::vector<uint8_t> writeShaderProgramRecord(const std::vector<ShaderRecordEntry>& entries,
                                              int64_t count = -1);

} // namespace qotest
