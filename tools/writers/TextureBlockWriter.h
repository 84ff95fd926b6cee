#pragma once

// Writers of texture blocks and reordered images: DXT colour and alpha blocks from
// endpoints and per-texel indices, and the Morton, byte-swapped and tiled forms of a plain
// block image.

#include <cstdint>
#include <vector>

namespace qotest {

using TextureBytes = std::vector<uint8_t>;

// 8 bytes: 5-6-5 endpoints c0 and c1 (little-endian), then a 2-bit index per texel, texels
// in rows.
TextureBytes dxtColourBlock(uint16_t c0, uint16_t c1, const int (&indices)[16]);
// 8 bytes: endpoints a0 and a1, then a 3-bit index per texel (48-bit little-endian).
TextureBytes dxt5AlphaBlock(uint8_t a0, uint8_t a1, const int (&indices)[16]);
// 8 bytes: a 4-bit alpha per texel, texel 0 in the low nibble of byte 0.
TextureBytes dxt3AlphaBlock(const int (&alpha)[16]);
// One index for every texel.
const int (&sameIndex(int index))[16];
// Index t % n for texel t.
const int (&cyclingIndices(int n))[16];

TextureBytes concat(const std::vector<TextureBytes>& parts);
// The two bytes of every 16-bit word swapped.
TextureBytes swapWords(const TextureBytes& bytes);
// Blocks given in rows (blocksWide x blocksHigh, both powers of two) stored in Morton order.
TextureBytes mortonBlocks(const TextureBytes& rows, int blocksWide, int blocksHigh, int blockBytes);

} // namespace qotest
