#pragma once

// Writers of the texture files the engine reads: its own `.qot` (plane with
// regrouped block parts, code 24, cube), DDS and TGA. Pixel data is given as the bytes the
// file holds (DDS, TGA) or as the texture holds them in memory (`.qot`, which the writer
// regroups); every header field can be set to a malformed value.

#include "writers/TextureBlockWriter.h"

#include <cstdint>

namespace qotest {

// ---- .qot ----

// Plane file (kind 16). `memory` is the texture's pixel block: block codes (64-68, 80-84,
// 96-100) are regrouped, code 24 keeps R, G, B of every four bytes, other codes are copied.
TextureBytes qotPlaneFile(uint32_t code, int width, int height, int levels, const TextureBytes& memory,
                          bool bigEndian = false);
// Cube file (kind 18): the six faces one after another, as in memory.
TextureBytes qotCubeFile(uint32_t code, int size, int levels, const TextureBytes& faces);
// A block run in file order: 8-byte blocks as all first words, then all second words;
// 16-byte blocks as all bytes 0-7, then 8-11, then 12-15. A partial block at the end stays.
TextureBytes qotRegroup(const TextureBytes& blocks, int blockBytes);
// Bytes 0, 1, 2, ... (mod 251) of a texture of that format and size by the texture
// classes' size rules (cube: one face).
TextureBytes patternPixels(int format, int width, int height, int levels, bool cube = false);

// ---- DDS ----

struct DdsWriter {
    uint32_t headerSize = 124;
    uint32_t flags = 0x1007;
    uint32_t height = 0, width = 0, mipCount = 0;
    uint32_t pixelFormatSize = 32;
    uint32_t pixelFlags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;

    // FourCC "DXT1" to "DXT5".
    static DdsWriter dxt(int n, int width, int height);
    // 32-bit B, G, R, A texels with the RGB and alpha flags and their masks.
    static DdsWriter bgra32(int width, int height);
    // The mip-count field; with `flag` the flag that makes it count.
    DdsWriter& mips(int count, bool flag = true);
    // A cube map with the faces of `faceMask` (bit i: face i) present.
    DdsWriter& cube(unsigned faceMask);
    TextureBytes file(const TextureBytes& data) const;
};

// ---- TGA ----

struct TgaWriter {
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntryBits = 0;
    uint16_t width, height;
    uint8_t depth;
    uint8_t descriptor;
    TextureBytes id;

    // descriptor 0x28: top-left origin, 8 alpha bits.
    TgaWriter(int w, int h, int bitsPerTexel, int type = 2, uint8_t imageDescriptor = 0x28)
        : imageType(uint8_t(type)), width(uint16_t(w)), height(uint16_t(h)), depth(uint8_t(bitsPerTexel)),
          descriptor(imageDescriptor) {}
    // A colour map of `length` entries (filled with 0xEE bytes) that the reader skips.
    TgaWriter& colourMap(int length, int entryBits);
    // Header, ID field, colour map, then `texels` as given (plain texels or packets).
    TextureBytes file(const TextureBytes& texels) const;
};

// Run-length packets: one texel repeated `count` times (1 to 128), or the literal texels.
TextureBytes tgaRunPacket(int count, const TextureBytes& texel);
TextureBytes tgaRawPacket(const TextureBytes& texels, int bytesPerTexel);

} // namespace qotest
