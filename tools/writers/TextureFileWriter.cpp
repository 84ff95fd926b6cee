/*
 * Assembles whole texture files in memory: a tagged plane or cube container, DDS and TGA. Each
 * writer emits its header field by field and then appends the caller's pixel bytes, which only the
 * plane container may rearrange. The DDS and TGA writers are objects whose setters return the
 * object itself, so calls can be chained before file() produces the bytes. Header fields are not
 * checked against the pixel data.
 */
#include "writers/TextureFileWriter.h"

#include "Qo/Texture.h"

#include <algorithm>

namespace qotest {

namespace {

void word(TextureBytes& out, uint32_t value, bool bigEndian = false) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

TextureBytes qotHeader(uint32_t kind, bool bigEndian) {
    TextureBytes out = {0x51, 0x4F, 0x1A, 0xCD};
    word(out, kind, bigEndian);
    return out;
}

bool regrouped(uint32_t code) {
    return (code >= 64 && code <= 68) || (code >= 80 && code <= 84) || (code >= 96 && code <= 100);
}

// Grown then copied: g++ 12 at -O3 misreads the bounds of a range insert into a vector built
// from a short list and warns of a write past it.
void append(TextureBytes& out, const TextureBytes& more) {
    const size_t at = out.size();
    out.resize(at + more.size());
    std::copy(more.begin(), more.end(), out.begin() + long(at));
}

} // namespace

// Gathers the same part of every block together. Two 8-byte blocks A and B become A0-3, B0-3,
// A4-7, B4-7; 16-byte blocks are split 8, 4, 4 instead.
TextureBytes qotRegroup(const TextureBytes& blocks, int blockBytes) {
    const size_t count = blocks.size() / size_t(blockBytes);
    // (offset, length) of the parts, in file order.
    const int parts8[2][2] = {{0, 4}, {4, 4}};
    const int parts16[3][2] = {{0, 8}, {8, 4}, {12, 4}};
    const int nParts = blockBytes == 8 ? 2 : 3;
    TextureBytes out;
    for (int p = 0; p < nParts; ++p) {
        const int* part = blockBytes == 8 ? parts8[p] : parts16[p];
        for (size_t b = 0; b < count; ++b) {
            auto at = blocks.begin() + long(b * size_t(blockBytes)) + part[0];
            out.insert(out.end(), at, at + part[1]);
        }
    }
    // A tail shorter than one block is kept as it is, so the output has the input's length.
    out.insert(out.end(), blocks.begin() + long(count * size_t(blockBytes)), blocks.end());
    return out;
}

// bigEndian affects only the header words after the four fixed leading bytes; the pixel bytes are
// the same either way.
TextureBytes qotPlaneFile(uint32_t code, int width, int height, int levels, const TextureBytes& memory,
                          bool bigEndian) {
    TextureBytes out = qotHeader(16, bigEndian);
    for (uint32_t value : {code, uint32_t(width), uint32_t(height), uint32_t(levels)})
        word(out, value, bigEndian);
    if (regrouped(code)) {
        // The first code of each regrouped range has 8-byte blocks, the others 16-byte ones.
        append(out, qotRegroup(memory, code == 64 || code == 80 || code == 96 ? 8 : 16));
    } else if (code == 24) {
        // Drops the fourth byte of every texel, so 8 bytes of memory become 6 in the file.
        for (size_t i = 0; i + 4 <= memory.size(); i += 4)
            out.insert(out.end(), memory.begin() + long(i), memory.begin() + long(i) + 3);
    } else {
        append(out, memory);
    }
    return out;
}

TextureBytes qotCubeFile(uint32_t code, int size, int levels, const TextureBytes& faces) {
    TextureBytes out = qotHeader(18, false);
    for (uint32_t value : {code, uint32_t(size), uint32_t(levels)})
        word(out, value);
    append(out, faces);
    return out;
}

TextureBytes patternPixels(int format, int width, int height, int levels, bool cube) {
    int64_t bytes = 0;
    for (int i = 0; i < levels; ++i) {
        // Sides halve per level but never fall below 1: a width of 5 gives 5, 2, 1, 1.
        const int w = width >> i > 0 ? width >> i : 1;
        const int h = height >> i > 0 ? height >> i : 1;
        bytes += Qo::Texture::levelSizeInBytes(format, w, cube ? w : h, cube);
    }
    TextureBytes out(static_cast<size_t>(bytes));
    // 251 is prime, so the pattern does not repeat in step with power-of-two rows or blocks: byte
    // 256 holds 5, not 0.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i % 251);
    return out;
}

DdsWriter DdsWriter::dxt(int n, int width, int height) {
    DdsWriter w;
    w.width = uint32_t(width);
    w.height = uint32_t(height);
    w.pixelFlags = 0x4;
    // Packed low byte first because word() writes little-endian, so the file reads "DXT5" for n =
    // 5. n must be a single digit.
    w.fourCC = uint32_t('D') | uint32_t('X') << 8 | uint32_t('T') << 16 | uint32_t('0' + n) << 24;
    return w;
}

DdsWriter DdsWriter::bgra32(int width, int height) {
    DdsWriter w;
    w.width = uint32_t(width);
    w.height = uint32_t(height);
    w.pixelFlags = 0x41;
    w.bitCount = 32;
    // Red, green, blue, alpha, the order of the DDS mask fields. As little-endian words the pixels
    // lie in memory as blue, green, red, alpha.
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (int i = 0; i < 4; ++i)
        w.masks[i] = masks[i];
    return w;
}

DdsWriter& DdsWriter::mips(int count, bool flag) {
    mipCount = uint32_t(count);
    // The count is stored either way; without the flag the header holds a mip count that its flags
    // do not announce.
    if (flag)
        flags |= 0x20000;
    return *this;
}

DdsWriter& DdsWriter::cube(unsigned faceMask) {
    // The face bits sit at 10 to 15, so a faceMask of 63 adds 0xFC00. Repeated calls accumulate
    // faces.
    caps2 |= 0x200 | (faceMask & 63) << 10;
    return *this;
}

// The header is 7 + 11 + 8 + 5 = 31 words, 124 bytes after the magic. The two size fields are
// written as set, not computed, so they can differ from that.
TextureBytes DdsWriter::file(const TextureBytes& data) const {
    TextureBytes out = {'D', 'D', 'S', ' '};
    for (uint32_t value : {headerSize, flags, height, width, 0u, 0u, mipCount})
        word(out, value);
    for (int i = 0; i < 11; ++i)
        word(out, 0);
    for (uint32_t value :
         {pixelFormatSize, pixelFlags, fourCC, bitCount, masks[0], masks[1], masks[2], masks[3]})
        word(out, value);
    for (uint32_t value : {0x1000u, caps2, 0u, 0u, 0u})
        word(out, value);
    append(out, data);
    return out;
}

TgaWriter& TgaWriter::colourMap(int length, int entryBits) {
    colourMapType = 1;
    colourMapLength = uint16_t(length);
    colourMapEntryBits = uint8_t(entryBits);
    return *this;
}

TextureBytes TgaWriter::file(const TextureBytes& texels) const {
    TextureBytes out = {uint8_t(id.size()),
                        colourMapType,
                        imageType,
                        0,
                        0,
                        uint8_t(colourMapLength),
                        uint8_t(colourMapLength >> 8),
                        colourMapEntryBits,
                        0,
                        0,
                        0,
                        0,
                        uint8_t(width),
                        uint8_t(width >> 8),
                        uint8_t(height),
                        uint8_t(height >> 8),
                        depth,
                        descriptor};
    append(out, id);
    // Filler palette between id and texels: 256 entries of 24 bits give 768 bytes, and a length of
    // 0 gives none.
    out.insert(out.end(), size_t(colourMapLength) * colourMapEntryBits / 8, 0xEE);
    append(out, texels);
    return out;
}

// The low seven bits hold count - 1, so count must be 1 to 128; 3 gives 0x82.
TextureBytes tgaRunPacket(int count, const TextureBytes& texel) {
    TextureBytes out = {uint8_t(0x80 | (count - 1))};
    append(out, texel);
    return out;
}

// Needs 1 to 128 whole texels: four of 3 bytes give a header of 3, while 129 would give 0x80,
// which marks a run.
TextureBytes tgaRawPacket(const TextureBytes& texels, int bytesPerTexel) {
    TextureBytes out = {uint8_t(texels.size() / size_t(bytesPerTexel) - 1)};
    append(out, texels);
    return out;
}

} // namespace qotest
