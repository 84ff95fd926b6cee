/*
 * Decodes compressed 4x4 texture blocks into 16 texels with three bytes of colour each and, where
 * the format has it, a separate array of alpha values. The three formats share decodeColour; a
 * DXT3 or DXT5 block holds eight bytes of alpha before the eight of colour. The callers supply the
 * buffers, and the decoders keep no state between calls.
 */
#include "Qo/Dxt.h"

#include <cstdint>

#include "Qo/SharedConstants.h"

namespace Qo {
namespace Dxt {

bool initialized = false;

void initialize() {
    // The decoders need no tables; the block compressor is not built on this platform.
    initialized = true;
}

namespace {

// Fills the low bits with the top ones, so that full range maps to full range: 5-bit 31 gives 248
// | 7 = 255 and 16 gives 128 | 4 = 132.
unsigned widen(unsigned value, int bits) {
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// Four-colour mode always for DXT3 and DXT5; DXT1 falls back to three colours and black
// when the first endpoint is not above the second.
void decodeColour(const unsigned char* block, unsigned char* rgb, bool allowThreeColours) {
    const unsigned c0 = block[0] | (block[1] << 8);
    const unsigned c1 = block[2] | (block[3] << 8);
    unsigned char palette[4][3];
    const unsigned ends[2][3] = {{widen(c0 >> 11, 5), widen((c0 >> 5) & 63, 6), widen(c0 & 31, 5)},
                                 {widen(c1 >> 11, 5), widen((c1 >> 5) & 63, 6), widen(c1 & 31, 5)}};
    const bool threeColours = allowThreeColours && c0 <= c1;
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned a = ends[0][channel];
        const unsigned b = ends[1][channel];
        for (int i = 0; i < 4; ++i) {
            const int* w = Constants::Dxt::paletteWeights[i];
            palette[i][channel] = (unsigned char)((w[0] * a + w[1] * b) / Constants::Dxt::paletteDivisor);
        }
        if (threeColours) {
            palette[2][channel] = (unsigned char)((a + b) / 2);
            palette[3][channel] = 0;
        }
    }
    for (int t = 0; t < 16; ++t) {
        // Two bits per texel, lowest first: texel 5 takes bits 2 and 3 of block[5].
        const int index = (block[4 + t / 4] >> (2 * (t % 4))) & 3;
        for (int channel = 0; channel < 3; ++channel)
            rgb[3 * t + channel] = palette[index][channel];
    }
}

} // namespace

void decompressDxt1(const unsigned char* block, unsigned char* rgb) {
    decodeColour(block, rgb, true);
}

void decompressDxt3(const unsigned char* block, unsigned char* rgb, unsigned char* alpha) {
    // Multiplying by 17 maps 0..15 onto 0..255.
    for (int t = 0; t < 16; ++t)
        alpha[t] = (unsigned char)(((block[t / 2] >> (4 * (t % 2))) & 15) * 17);
    decodeColour(block + 8, rgb, false);
}

void decompressDxt5(const unsigned char* block, unsigned char* rgb, unsigned char* alpha) {
    decompressDxt5Alpha(block, alpha);
    decodeColour(block + 8, rgb, false);
}

void decompressDxt5Alpha(const unsigned char* block, unsigned char* values) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    unsigned palette[8] = {a0, a1};
    // The order of the ends picks the mode: six steps between them, or four steps plus 0 and 255.
    // With 70 and 0, palette[2] is 6 * 70 / 7 = 60.
    if (a0 > a1) {
        for (unsigned i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (unsigned i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // Indexes cross byte borders (texel 2 uses bits 6 to 8), hence the joined 48 bits.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t)
        values[t] = (unsigned char)palette[(bits >> (3 * t)) & 7];
}

} // namespace Dxt
} // namespace Qo
