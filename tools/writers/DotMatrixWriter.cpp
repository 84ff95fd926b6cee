/*
 * Packs rows of value characters into two-bit dots and builds font and movie files from them. Both
 * file builders write a 16-bit count and then one image record per entry, chaining calls that
 * append to the shared bytes member, so call order is file order.
 */
#include "writers/DotMatrixWriter.h"

namespace qotest {

std::vector<uint8_t> packDots(const DotRows& rows) {
    std::vector<int> values;
    for (const std::string& row : rows)
        for (char c : row)
            values.push_back(c - '0');
    // The size rounds up, and starting from 0xFF leaves unused places at 3. Rows run on without a
    // break: "0123" packs to 0xE4, and "01" alone to 0xF4.
    std::vector<uint8_t> packed((values.size() + 3) / 4, 0xFF);
    for (size_t k = 0; k < values.size(); ++k) {
        const int shift = int(2 * (k % 4));
        packed[k / 4] = uint8_t((packed[k / 4] & ~(3 << shift)) | ((values[k] & 3) << shift));
    }
    return packed;
}

// Low byte first; bits above the sixteenth are dropped.
DotMatrixWriter& DotMatrixWriter::u16(uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
    return *this;
}

DotMatrixWriter& DotMatrixWriter::raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

DotMatrixWriter& DotMatrixWriter::image(const DotRows& rows, bool outlined) {
    // The first row sets the width for all; no rows give a 0 x 0 record.
    const size_t h = rows.size(), w = h ? rows[0].size() : 0;
    std::vector<uint8_t> packed = packDots(rows);
    // Drops a partly filled last byte: 5 x 3 dots pack into 4 bytes but keep 3, losing the last
    // three dots.
    if (!outlined)
        packed.resize(w * h / 4);
    return imageHeader(uint16_t(w), uint16_t(h), packed);
}

DotMatrixWriter& DotMatrixWriter::imageHeader(uint16_t width, uint16_t height,
                                              const std::vector<uint8_t>& packed) {
    u16(width).u16(height);
    return raw(packed);
}

std::vector<uint8_t> DotMatrixWriter::font(const std::vector<DotGlyph>& glyphs) {
    DotMatrixWriter w;
    w.u16(uint32_t(glyphs.size()));
    for (const DotGlyph& g : glyphs)
        w.u16(g.code).u16(g.advance).image(g.rows, true);
    return w.bytes;
}

std::vector<uint8_t> DotMatrixWriter::movie(const std::vector<DotRows>& frames) {
    DotMatrixWriter w;
    w.u16(uint32_t(frames.size()));
    for (const DotRows& f : frames)
        w.image(f, false);
    return w.bytes;
}

} // namespace qotest
