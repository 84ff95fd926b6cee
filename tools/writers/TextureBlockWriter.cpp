/*
 * Builds 8-byte DXT blocks from endpoints and per-texel values, and rearranges finished blocks or
 * bytes. The index tables feed the block builders, whose results can be joined with concat and
 * then reordered by swapWords or mortonBlocks.
 */
#include "writers/TextureBlockWriter.h"

#include "Qo/Texture.h"

#include <cstring>

namespace qotest {

// Texel 6 with index 3 lands in byte 4 + 6 / 4 = 5, shifted by 4, and sets 0x30.
TextureBytes dxtColourBlock(uint16_t c0, uint16_t c1, const int (&indices)[16]) {
    TextureBytes block = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0, 0, 0, 0};
    for (int t = 0; t < 16; ++t)
        block[4 + t / 4] |= uint8_t((indices[t] & 3) << (2 * (t % 4)));
    return block;
}

TextureBytes dxt5AlphaBlock(uint8_t a0, uint8_t a1, const int (&indices)[16]) {
    uint64_t bits = 0;
    // Three-bit indices cross byte borders, hence the 64-bit accumulator: texel 2 takes bits 6 to
    // 8, the top of block[2] and the lowest bit of block[3].
    for (int t = 0; t < 16; ++t)
        bits |= uint64_t(indices[t] & 7) << (3 * t);
    TextureBytes block = {a0, a1};
    for (int i = 0; i < 6; ++i)
        block.push_back(uint8_t(bits >> (8 * i)));
    return block;
}

TextureBytes dxt3AlphaBlock(const int (&alpha)[16]) {
    TextureBytes block(8, 0);
    for (int t = 0; t < 16; ++t)
        block[size_t(t / 2)] |= uint8_t((alpha[t] & 15) << (4 * (t % 2)));
    return block;
}

const int (&sameIndex(int index))[16] {
    static int tables[8][16];
    for (int& i : tables[index & 7])
        i = index & 7;
    return tables[index & 7];
}

// n must be 1 to 8: zero would divide by zero and 9 is past the tables. The reference stays valid
// because the storage is static.
const int (&cyclingIndices(int n))[16] {
    static int tables[9][16];
    for (int t = 0; t < 16; ++t)
        tables[n][t] = t % n;
    return tables[n];
}

TextureBytes concat(const std::vector<TextureBytes>& parts) {
    TextureBytes out;
    for (const TextureBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TextureBytes swapWords(const TextureBytes& bytes) {
    TextureBytes out = bytes;
    // An odd last byte has no partner and stays in place.
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

TextureBytes mortonBlocks(const TextureBytes& rows, int blocksWide, int blocksHigh, int blockBytes) {
    int widthBits = 0, heightBits = 0;
    while ((1 << widthBits) < blocksWide)
        ++widthBits;
    while ((1 << heightBits) < blocksHigh)
        ++heightBits;
    TextureBytes out(rows.size());
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx) {
            const int to = Qo::psp2MortonInterleave(bx, widthBits, by, heightBits);
            std::memcpy(&out[size_t(to * blockBytes)], &rows[size_t((by * blocksWide + bx) * blockBytes)],
                        size_t(blockBytes));
        }
    return out;
}

} // namespace qotest
