#pragma once

// Writer of the dot-matrix display's files: image records (plain, as movie frames,
// or outlined, as font glyphs) from rows of value characters '0' to '3', font files with
// glyphs in any order, movie files, and raw little-endian fields for damaged files.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

typedef std::vector<std::string> DotRows; // equal-length rows of '0'..'3'

struct DotGlyph {
    uint16_t code;
    uint16_t advance;
    DotRows rows;
};

class DotMatrixWriter {
public:
    std::vector<uint8_t> bytes;

    DotMatrixWriter& u16(uint32_t v);
    DotMatrixWriter& raw(const std::vector<uint8_t>& more);
    // A record: width, height, then the values packed four to a byte. Outlined records
    // carry every value (the last byte padded with 3); plain ones floor(wh / 4) bytes.
    DotMatrixWriter& image(const DotRows& rows, bool outlined);
    // A record of a stated size with the given packed bytes (a lying header).
    DotMatrixWriter& imageHeader(uint16_t width, uint16_t height, const std::vector<uint8_t>& packed);

    static std::vector<uint8_t> font(const std::vector<DotGlyph>& glyphs);
    static std::vector<uint8_t> movie(const std::vector<DotRows>& frames);
};

// The values packed four to a byte, the first in the low bits, the tail padded with 3.
std::vector<uint8_t> packDots(const DotRows& rows);

} // namespace qotest
