/*
 * Checks the decoding of compressed and reordered texture formats, the making of mipmaps, pixel
 * conversion, and the refusal of formats that an operation does not handle. The first tests call
 * the block decoders and index functions directly with values worked out by hand. Later ones fill
 * a plane or cube texture with bytes, run the operation in place and look at the format and pixels
 * it leaves. Reordered formats are checked against the plain decoding of the same blocks, so they
 * rely on the plain decoders and the index functions being right.
 */
#include "Qo/BitmapManager.h"
#include "Qo/Dxt.h"
#include "Qo/Texture.h"

#include "TextureFixtures.h"
#include "writers/TextureBlockWriter.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes = std::vector<uint8_t>;
using qotest::cyclingIndices;
using qotest::dxt5AlphaBlock;
using qotest::dxtColourBlock;
using qotest::sameIndex;

// Decodes one eight-byte block, two endpoints followed by sixteen 3-bit indices, into one alpha
// byte per texel.
Bytes alphaValues(const Bytes& block) {
    Bytes values(16);
    Qo::Dxt::decompressDxt5Alpha(block.data(), values.data());
    return values;
}

// The first eight texels pick entries 0-7 of the palette.
Bytes palette(uint8_t a0, uint8_t a1) {
    const Bytes values = alphaValues(dxt5AlphaBlock(a0, a1, cyclingIndices(8)));
    return Bytes(values.begin(), values.begin() + 8);
}

TEST(Dxt, Dxt5AlphaPalettesTruncateTheirSeventhsAndFifths) {
    // With a0 > a1 the six values in between are sevenths: entry 2 is (6 * 255 + 0) / 7 = 218.57,
    // cut to 218, and entry 4 is 145.7, cut to 145.
    EXPECT_EQ(palette(255, 0), (Bytes{255, 0, 218, 182, 145, 109, 72, 36}));
    // With a0 <= a1 there are four values in between, in fifths, and entries 6 and 7 are fixed at
    // 0 and 255. Entry 2 is (4 * 0 + 255) / 5 = 51.
    EXPECT_EQ(palette(0, 255), (Bytes{0, 255, 51, 102, 153, 204, 0, 255}));
    // Equal endpoints belong to the second mode, which the fixed 0 and 255 at the end show.
    EXPECT_EQ(palette(100, 100), (Bytes{100, 100, 100, 100, 100, 100, 0, 255}));
}

TEST(Dxt, Dxt5AlphaIndicesAreThreeBitsPerTexelFromByteTwo) {
    EXPECT_EQ(alphaValues({10, 20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
              Bytes(16, 255)); // entry 7 (a0 <= a1)
    // Bit 0 of byte 2 is the lowest index bit of texel 0. Setting it alone gives that texel index
    // 1, the endpoint 20, and leaves the other fifteen at index 0, the endpoint 10.
    Bytes expected(16, 10);
    expected[0] = 20;
    EXPECT_EQ(alphaValues({10, 20, 0x01, 0, 0, 0, 0, 0}), expected);
}

TEST(Dxt, ColourBlocksWidenEndpointsAndTruncateTheThirds) {
    Bytes rgb(48);
    // Here c0 > c1 selects four colours: entry 2 is 2 * 255 / 3 = 170 and entry 3 is 255 / 3 = 85.
    // The loop looks at the red byte of each texel.
    Qo::Dxt::decompressDxt1(dxtColourBlock(0xFFFF, 0x0000, cyclingIndices(4)).data(), rgb.data());
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(rgb[size_t(3 * t)], (Bytes{255, 0, 170, 85}[size_t(t % 4)])) << t;
    // 5-6-5 endpoints widen by repeating their top bits: 0x8410 is (16, 32, 16).
    Qo::Dxt::decompressDxt1(dxtColourBlock(0x8410, 0x0000, sameIndex(0)).data(), rgb.data());
    // Five bits widen as 16 * 8 + 16 / 4 = 132 and six bits as 32 * 4 + 32 / 16 = 130, which is
    // why green differs from red and blue.
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3), (Bytes{132, 130, 132}));
    // DXT1 with c0 <= c1: the middle colour and black.
    Qo::Dxt::decompressDxt1(dxtColourBlock(0x0000, 0xFFFF, cyclingIndices(4)).data(), rgb.data());
    // The middle colour is (0 + 255) / 2, cut to 127. Texel 3 is black because index 3 has no
    // interpolated colour in this mode.
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 12), (Bytes{0, 0, 0, 255, 255, 255, 127, 127, 127, 0, 0, 0}));
    // DXT3 and DXT5 colour blocks always have four colours.
    Bytes alpha(16);
    // Texel t gets the 4-bit alpha t, which widens by a factor of 17: 1 becomes 17 and 15 becomes
    // 255.
    int nibbles[16];
    for (int t = 0; t < 16; ++t)
        nibbles[t] = t;
    Qo::Dxt::decompressDxt3(
        qotest::concat({qotest::dxt3AlphaBlock(nibbles), dxtColourBlock(0x0000, 0xFFFF, cyclingIndices(4))})
            .data(),
        rgb.data(), alpha.data());
    // The endpoints are in the order that would give DXT1 three colours. Texel 2 still gets (2 * 0
    // + 255) / 3 = 85 and texel 3 gets 170, so the order is ignored here.
    EXPECT_EQ(rgb[6], 85);
    EXPECT_EQ(rgb[9], 170);
    EXPECT_EQ(alpha[0], 0);
    EXPECT_EQ(alpha[15], 255);
    EXPECT_EQ(alpha[1], 17);
}

TEST(TextureIndex, MortonAndTiledPositions) {
    // Each coordinate is followed by its number of bits. The y bits take the even places and the x
    // bits the odd ones, so x = 1 alone gives 2 and y = 1 alone gives 1.
    EXPECT_EQ(Qo::psp2MortonInterleave(1, 2, 0, 2), 2);
    EXPECT_EQ(Qo::psp2MortonInterleave(0, 2, 1, 2), 1);
    EXPECT_EQ(Qo::psp2MortonInterleave(3, 2, 3, 2), 15);
    // With two x bits and one y bit, bit 0 is from y, bit 1 from x, and the remaining x bit lands
    // in bit 2: 1 + 2 + 4 = 7.
    EXPECT_EQ(Qo::psp2MortonInterleave(3, 2, 1, 1), 7); // the wider side's bits follow
    EXPECT_EQ(Qo::psp2MortonInterleave(2, 2, 0, 1), 4);
    EXPECT_EQ(Qo::psp2MortonInterleave(0, 0, 3, 2), 3); // one column

    // At 4 x 4 the index is simply y * width + x, here 2 * 4 + 3 = 11. From 8 x 8 on, the texels
    // of an 8 x 8 tile are interleaved, with x in the even bits and y, counted from the bottom, in
    // the odd ones.
    EXPECT_EQ(Qo::ctrUncompressedZig(3, 2, 4, 4), 11); // small images are plain rows
    EXPECT_EQ(Qo::ctrUncompressedZig(0, 7, 8, 8), 0);  // rows from the bottom
    EXPECT_EQ(Qo::ctrUncompressedZig(1, 7, 8, 8), 1);
    EXPECT_EQ(Qo::ctrUncompressedZig(0, 6, 8, 8), 2);
    EXPECT_EQ(Qo::ctrUncompressedZig(7, 0, 8, 8), 63);
    EXPECT_EQ(Qo::ctrUncompressedZig(8, 7, 16, 8), 64); // the second tile

    // These coordinates count blocks, not texels. Groups of 2 x 2 blocks are stored one after
    // another, the bottom row of a group first, so in a 4 x 2 grid the block (2, 1) opens the
    // second group at 4.
    EXPECT_EQ(Qo::ctrCompressedZig(0, 1, 2, 2), 0);
    EXPECT_EQ(Qo::ctrCompressedZig(1, 1, 2, 2), 1);
    EXPECT_EQ(Qo::ctrCompressedZig(0, 0, 2, 2), 2);
    EXPECT_EQ(Qo::ctrCompressedZig(1, 0, 2, 2), 3);
    EXPECT_EQ(Qo::ctrCompressedZig(2, 1, 4, 2), 4);
    EXPECT_EQ(Qo::ctrCompressedZig(3, 0, 4, 2), 7);
}

// A plane texture of the format from the bytes, decompressed.
struct Decompressed {
    Qo::PlaneTexture t;
    bool ok;
    // Decompression happens in place, so t afterwards holds the new format and pixels. The result
    // is kept in ok because a constructor cannot return it; tests assert it before they read the
    // pixels.
    Decompressed(int width, int height, Qo::PixelFormat format, int levels, const Bytes& bytes) {
        qotest::fill(t, width, height, format, levels, bytes);
        ok = t.decompress();
    }
    Bytes pixels() const { return qotest::pixelsOf(t); }
};

TEST(TextureDecompress, ASmallDxt1LevelWritesOnlyItsTexels) {
    Decompressed d(2, 2, Qo::PixelFormat_DXT1, 1, dxtColourBlock(0xFFFF, 0x0000, cyclingIndices(4)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.t.format, Qo::PixelFormat_RGB888);
    // The block still describes 4 x 4 texels, of which the top left 2 x 2 are kept. The second row
    // starts at block texel 4, whose index is 0 again, so both rows read white, black.
    EXPECT_EQ(d.pixels(), (Bytes{255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}));
}

TEST(TextureDecompress, DxtFormatsBecomeRgbOrRgba) {
    // Since 0xF800 > 0x001F the DXT1 version has four colours too, and all three formats give 2 *
    // 255 / 3 = 170 red and 255 / 3 = 85 blue.
    const Bytes colour = dxtColourBlock(0xF800, 0x001F, sameIndex(2)); // (2 red + blue) / 3
    const Bytes dxt5 = qotest::concat({dxt5AlphaBlock(255, 0, sameIndex(2)), colour});
    // A 4-bit alpha of 3 becomes 3 * 17 = 51. The DXT5 block above uses entry 2 of the 255 to 0
    // palette, which is 218.
    const Bytes dxt3 = qotest::concat({qotest::dxt3AlphaBlock(sameIndex(3)), colour});
    Decompressed one(4, 4, Qo::PixelFormat_DXT1, 1, colour);
    Decompressed three(4, 4, Qo::PixelFormat_DXT3, 1, dxt3);
    Decompressed five(4, 4, Qo::PixelFormat_DXT5, 1, dxt5);
    ASSERT_TRUE(one.ok && three.ok && five.ok);
    EXPECT_EQ(one.t.format, Qo::PixelFormat_RGB888);
    EXPECT_EQ(three.t.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(five.t.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(Bytes(one.t.pixels, one.t.pixels + 3), (Bytes{170, 0, 85}));
    EXPECT_EQ(Bytes(three.t.pixels, three.t.pixels + 4), (Bytes{170, 0, 85, 51}));
    EXPECT_EQ(Bytes(five.t.pixels, five.t.pixels + 4), (Bytes{170, 0, 85, 218}));
}

TEST(TextureDecompress, Bc5GivesLuminanceFromTheFirstChannelAndAlphaFromTheSecond) {
    // Both halves are coded like DXT5 alpha blocks. The second has equal endpoints and index 0
    // throughout, so each texel's alpha is 7 while the luminance runs through the palette.
    Decompressed d(
        4, 4, Qo::PixelFormat_BC5, 1,
        qotest::concat({dxt5AlphaBlock(255, 0, cyclingIndices(8)), dxt5AlphaBlock(7, 7, sameIndex(0))}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.t.format, Qo::PixelFormat_LA88);
    const Bytes p = d.pixels();
    ASSERT_EQ(p.size(), 32u);
    const Bytes luminance = {255, 0, 218, 182, 145, 109, 72, 36};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(p[size_t(2 * t)], luminance[size_t(t % 8)]) << t;
        EXPECT_EQ(p[size_t(2 * t + 1)], 7) << t;
    }
}

// An 8x8 DXT5 image of four different blocks, and a level of 4x4 and two one-block levels.
Bytes dxt5Chain() {
    Bytes bytes;
    // The first block has a0 = 0 and the last a0 = 240 against a1 = 200, so both alpha modes occur
    // in the chain. The number of colour indices in use also varies between 4, 3 and 2.
    for (int b = 0; b < 4 + 1 + 1 + 1; ++b)
        bytes = qotest::concat(
            {bytes, dxt5AlphaBlock(uint8_t(40 * b), 200, cyclingIndices(8)),
             dxtColourBlock(uint16_t(0x1234 * (b + 1)), uint16_t(0x0841 * b), cyclingIndices(4 - b % 3))});
    return bytes;
}

TEST(TextureDecompress, ByteSwappedBlocksDecodeAsTheirPlainFormat) {
    Decompressed plain(8, 8, Qo::PixelFormat_DXT5, 4, dxt5Chain());
    // The whole chain is swapped, small levels included, so the swap has to be undone for every
    // level and not just for the first.
    Decompressed swapped(8, 8, Qo::PixelFormat(59), 4, qotest::swapWords(dxt5Chain()));
    ASSERT_TRUE(plain.ok && swapped.ok);
    EXPECT_EQ(swapped.t.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(swapped.pixels(), plain.pixels());
}

TEST(TextureDecompress, MortonOrderedBlocksDecodeAsRows) {
    // 16 x 8: four blocks across and two down, each with its own colours.
    const struct {
        Qo::PixelFormat morton, plainFormat;
    } cases[] = {{Qo::PixelFormat(69), Qo::PixelFormat_DXT1},
                 {Qo::PixelFormat(71), Qo::PixelFormat_DXT3},
                 {Qo::PixelFormat(73), Qo::PixelFormat_DXT5}};
    for (const auto& c : cases) {
        Bytes rows;
        // Every block gets its own endpoints, so a block decoded into the wrong place changes the
        // image. The first colour stays above the second for all eight values of b, which keeps
        // DXT1 in its four-colour mode.
        for (int b = 0; b < 8; ++b) {
            const Bytes colour =
                dxtColourBlock(uint16_t(0xF000 - 0x1111 * b), uint16_t(0x0841 * b), cyclingIndices(4));
            if (c.plainFormat == Qo::PixelFormat_DXT1)
                rows = qotest::concat({rows, colour});
            else
                rows = qotest::concat({rows, dxt5AlphaBlock(uint8_t(30 * b), 0, cyclingIndices(8)), colour});
        }
        // Without a separate alpha half a block has 8 bytes, otherwise 16. mortonBlocks needs the
        // size to move whole blocks. The DXT3 case reuses DXT5 alpha bytes, which does no harm
        // because both textures read the same bits as 4-bit alphas.
        const int blockBytes = c.plainFormat == Qo::PixelFormat_DXT1 ? 8 : 16;
        Decompressed plain(16, 8, c.plainFormat, 1, rows);
        Decompressed morton(16, 8, c.morton, 1, qotest::mortonBlocks(rows, 4, 2, blockBytes));
        ASSERT_TRUE(plain.ok && morton.ok) << int(c.morton);
        EXPECT_EQ(morton.t.format, plain.t.format);
        EXPECT_EQ(morton.pixels(), plain.pixels()) << int(c.morton);
    }
}

// Three ETC1 blocks worked by hand, and what some of their texels decode to (x, y, value
// of all three colour bytes).
struct Etc1Case {
    const char* mode;
    Bytes block;
    std::vector<std::array<int, 3>> texels;
};
// The cases are built once and returned by reference, so two tests can share them and the tiled
// test can pick blocks by position.
const std::vector<Etc1Case>& etc1Cases() {
    // A texel's two index bits sit at position x * 4 + y, the high bits in bytes 4 and 5 and the
    // low bits in bytes 6 and 7. In the first case texel (0, 0) has bits 00 and gets 136 + 2 =
    // 138, (0, 1) has 11 and gets 136 - 8 = 128, and (3, 3) has 10 in the other half and gets 68 -
    // 47 = 21.
    static const std::vector<Etc1Case> cases = {
        // Individual: bases 8 and 4 (136, 68), tables 0 and 7, no flip: left and right halves.
        {"individual",
         {0x84, 0x84, 0x84, 0x1C, 0x80, 0x02, 0x00, 0x02},
         {{0, 0, 138}, {1, 0, 138}, {0, 1, 128}, {2, 0, 115}, {3, 3, 21}, {2, 3, 115}}},
        // Differential: base 16 (132) and 16 - 2 (115), tables 1 and 2, flipped: top and bottom.
        {"differential flipped",
         {0x86, 0x86, 0x86, 0x2B, 0x00, 0x00, 0x00, 0x40},
         {{0, 0, 137}, {3, 1, 137}, {3, 3, 124}, {1, 2, 144}}},
        // Individual with table 7 on 255 and 0: results clamp.
        {"clamped", {0xF0, 0xF0, 0xF0, 0xFC, 0x10, 0x00, 0xFF, 0xFF}, {{0, 0, 255}, {2, 0, 183}, {3, 0, 0}}},
    };
    return cases;
}

TEST(TextureDecompress, Etc1BlocksDecodeToRgbxWithFullFourthBytes) {
    for (const Etc1Case& c : etc1Cases()) {
        Decompressed d(4, 4, Qo::PixelFormat_ETC1, 1, c.block);
        ASSERT_TRUE(d.ok) << c.mode;
        EXPECT_EQ(d.t.format, Qo::PixelFormat_RGBX8888);
        const Bytes p = d.pixels();
        for (const auto& texel : c.texels) {
            // Four texels of four bytes make a row of 16 bytes.
            const size_t at = size_t(texel[1] * 16 + texel[0] * 4);
            EXPECT_EQ(Bytes(p.begin() + long(at), p.begin() + long(at) + 4),
                      (Bytes{uint8_t(texel[2]), uint8_t(texel[2]), uint8_t(texel[2]), 255}))
                << c.mode << " texel (" << texel[0] << ", " << texel[1] << ")";
        }
    }
}

TEST(TextureDecompress, TiledEtc1FindsBlocksByTheZigOrderReversedAndBottomUp) {
    // An 8 x 8 image of four blocks: the three hand-worked ones and the first again.
    std::vector<Bytes> blocks;
    for (const Etc1Case& c : etc1Cases())
        blocks.push_back(c.block);
    blocks.push_back(etc1Cases()[0].block);
    // Decoded as plain ETC1, this gives the colours that the tiled versions must reproduce once
    // rows are flipped inside each block.
    Decompressed reference(8, 8, Qo::PixelFormat_ETC1, 1, qotest::concat(blocks));
    ASSERT_TRUE(reference.ok);
    const Bytes expectedColour = reference.pixels();

    Bytes tiled(32), tiledAlpha(64);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            const Bytes& block = blocks[size_t(by * 2 + bx)];
            // The bottom row of blocks is stored first, so the image's top left block lands at
            // index 2 and its bottom left block at index 0.
            const int at = Qo::ctrCompressedZig(bx, by, 2, 2);
            for (int i = 0; i < 8; ++i) {
                // The eight colour bytes are stored back to front. In the format with alpha they
                // follow eight alpha bytes, so a block takes 16 bytes there and the colour starts
                // at offset 8.
                tiled[size_t(at * 8 + i)] = block[size_t(7 - i)];
                tiledAlpha[size_t(at * 16 + 8 + i)] = block[size_t(7 - i)];
                // Alpha nibble i (ETC1 texel index x * 4 + y) is i.
                tiledAlpha[size_t(at * 16 + i)] = uint8_t((2 * i) | (2 * i + 1) << 4);
            }
        }
    Decompressed colour(8, 8, Qo::PixelFormat_TiledETC1, 1, tiled);
    Decompressed alpha(8, 8, Qo::PixelFormat_TiledETC1Alpha, 1, tiledAlpha);
    ASSERT_TRUE(colour.ok && alpha.ok);
    EXPECT_EQ(colour.t.format, Qo::PixelFormat_RGBX8888);
    EXPECT_EQ(alpha.t.format, Qo::PixelFormat_RGBA8888);
    // Texel (x, y) is the block's texel (x, 3 - y) inside its block.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Keeps the row of blocks and mirrors the row inside it: y = 5 has ty = 1 and reads
            // from 4 + 2 = 6.
            const int ty = y % 4, sourceY = y - ty + (3 - ty);
            const size_t at = size_t((y * 8 + x) * 4), from = size_t((sourceY * 8 + x) * 4);
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_EQ(colour.pixels()[at + size_t(ch)], expectedColour[from + size_t(ch)])
                    << x << "," << y;
                EXPECT_EQ(alpha.pixels()[at + size_t(ch)], expectedColour[from + size_t(ch)])
                    << x << "," << y;
            }
            EXPECT_EQ(colour.pixels()[at + 3], 255);
            // The 4-bit alpha equals its texel index, again with the row mirrored, and widens by
            // 17: at (1, 0) it is (4 + 3) * 17 = 119.
            EXPECT_EQ(alpha.pixels()[at + 3], ((x % 4) * 4 + (3 - ty)) * 17) << x << "," << y;
        }
}

TEST(TextureDecompress, TiledRgbaReadsTexelsThroughTheZigOrderAndTurnsThemToRgba) {
    // Size 4 takes the plain row order of ctrUncompressedZig and size 8 the tiled one.
    for (const int size : {4, 8}) {
        Bytes stored(size_t(size * size * 4));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The positions come from the index function itself, so this test shows that
                // decompression uses it and reorders the bytes. The order as such is pinned down
                // by the TextureIndex test.
                const int at = Qo::ctrUncompressedZig(x, y, size, size) * 4;
                const uint8_t r = uint8_t(x * 16), g = uint8_t(y * 16), b = uint8_t(x + y),
                              a = uint8_t(200 + x);
                // Bytes are stored as alpha, blue, green, red, the reverse of what the result must
                // hold.
                stored[size_t(at)] = a;
                stored[size_t(at + 1)] = b;
                stored[size_t(at + 2)] = g;
                stored[size_t(at + 3)] = r;
            }
        Decompressed d(size, size, Qo::PixelFormat_TiledRGBA, 1, stored);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.t.format, Qo::PixelFormat_RGBA8888);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const size_t at = size_t((y * size + x) * 4);
                EXPECT_EQ(Bytes(d.t.pixels + at, d.t.pixels + at + 4),
                          (Bytes{uint8_t(x * 16), uint8_t(y * 16), uint8_t(x + y), uint8_t(200 + x)}))
                    << size << ": " << x << "," << y;
            }
    }
}

TEST(TextureDecompress, CubesDecompressFaceByFace) {
    // Level 0 of each face shows its endpoint and level 1 shows black, so a mix-up of either faces
    // or levels changes the colours.
    const uint16_t faces[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF81F, 0xFFE0};
    const Bytes colours[6] = {{255, 0, 0},     {0, 255, 0},   {0, 0, 255},
                              {255, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    Bytes bytes;
    for (uint16_t c : faces) // two levels: 4x4 and 2x2, one block each
        bytes =
            qotest::concat({bytes, dxtColourBlock(c, 0, sameIndex(0)), dxtColourBlock(c, 0, sameIndex(1))});
    for (const bool swapped : {false, true}) {
        Qo::CubeTexture cube;
        qotest::fill(cube, 4, swapped ? Qo::PixelFormat(55) : Qo::PixelFormat_DXT1, 2,
                     swapped ? qotest::swapWords(bytes) : bytes);
        ASSERT_TRUE(cube.decompress());
        EXPECT_EQ(cube.format, Qo::PixelFormat_RGB888);
        // A face holds 4 * 4 * 3 = 48 bytes and then 2 * 2 * 3 = 12 for its second level. All
        // levels of one face come before the next face, hence the step of 60 below.
        ASSERT_EQ(cube.sizeInMainMemory(), 6 * (48 + 12));
        for (int f = 0; f < 6; ++f) {
            const unsigned char* face = cube.pixels + f * 60;
            for (int t = 0; t < 16; ++t)
                EXPECT_EQ(Bytes(face + 3 * t, face + 3 * t + 3), colours[f])
                    << "face " << f << " texel " << t;
            for (int t = 0; t < 4; ++t) // level 1 is the black endpoint
                EXPECT_EQ(Bytes(face + 48 + 3 * t, face + 48 + 3 * t + 3), (Bytes{0, 0, 0})) << "face " << f;
        }
    }
}

TEST(TextureDecompress, PlainFormatsStayAsTheyAre) {
    for (const int format : {24, 26, 28, 30, 32, 68, 74}) {
        Qo::PlaneTexture t;
        const int bytes = int(Qo::Texture::levelSizeInBytes(format, 2, 2));
        qotest::fill(t, 2, 2, Qo::PixelFormat(format), 1, Bytes(size_t(bytes), 7));
        // An unchanged pointer shows that the pixels were not even reallocated: decompress reports
        // success without doing anything.
        unsigned char* before = t.pixels;
        EXPECT_TRUE(t.decompress()) << format;
        EXPECT_EQ(t.pixels, before);
        EXPECT_EQ(t.format, format);
    }
}

// ---- mipmaps and conversion ----

TEST(BoxFilter, RoundedMeansOfEachBlock) {
    const Bytes four = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    Bytes out(4, 99);
    // The last two arguments are the binary logarithms of the block's width and height, so 1 and 1
    // average 2 x 2 texels. The fourth and sixth are the row lengths in bytes of source and
    // target.
    Qo::scaleDown_log_rgba8888(four.data(), 2, 2, 8, out.data(), 4, 1, 1);
    EXPECT_EQ(out, (Bytes{2, 2, 2, 2})); // (6 + 2) >> 2
    Qo::scaleDown_log_rgba8888(four.data(), 2, 1, 8, out.data(), 4, 1, 0);
    EXPECT_EQ(out, (Bytes{1, 1, 1, 1})); // (1 + 1) >> 1

    // A 2x2 part at (1, 1) of a 4x4 RGB image into the middle of a 3x3 one.
    Bytes source(48);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i);
    Bytes target(27, 0xEE);
    // Source rows are 12 bytes and target rows 9, so both offsets skip one row and one texel. The
    // 0xEE bytes around the written texel must survive.
    Qo::scaleDown_log_rgb888(source.data() + 12 + 3, 2, 2, 12, target.data() + 9 + 3, 9, 1, 1);
    Bytes expected(27, 0xEE);
    for (int c = 0; c < 3; ++c) // texels (1,1), (2,1), (1,2), (2,2): 15, 18, 27, 30 plus c
        expected[size_t(12 + c)] = uint8_t((15 + 18 + 27 + 30 + 4 * c + 2) >> 2);
    EXPECT_EQ(target, expected);
}

TEST(Mipmaps, MissingLevelsAreMadeFromLevelZero) {
    const int width = 64, height = 16;
    // An uneven pattern in which rounding matters, so that averaging level 0 directly and
    // averaging level by level do not agree everywhere.
    Bytes level0(size_t(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                level0[size_t((y * width + x) * 3 + c)] =
                    uint8_t((x * 7 + y * 13 + c * 5) % 4 * 63 + (x & 1));
    Qo::PlaneTexture t;
    qotest::fill(t, width, height, Qo::PixelFormat_RGB888, 1, level0);
    Qo::ExporterMessages messages;
    ASSERT_TRUE(t.generateMissingMipmaps(messages));
    // Halving goes on until both sides are 1: six steps from width 64, with the height staying at
    // 1 from the fifth level on.
    ASSERT_EQ(t.nMipmaps, 7);
    const int sizes[7][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    const unsigned char* level = t.pixels;
    Bytes previous;
    bool chainingDiffers = false;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.levelWidth(i), sizes[i][0]);
        EXPECT_EQ(t.levelHeight(i), sizes[i][1]);
        const int w = sizes[i][0], h = sizes[i][1];
        // The size of the level 0 area behind one texel, such as 16 x 16 for the 4 x 1 level. The
        // expected value is the rounded mean of that whole area.
        const int bw = width / w, bh = height / h;
        Bytes expected(size_t(w * h * 3));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int sy = 0; sy < bh; ++sy)
                        for (int sx = 0; sx < bw; ++sx)
                            sum += level0[size_t(((y * bh + sy) * width + x * bw + sx) * 3 + c)];
                    // Adding half the divisor rounds to nearest. The largest area has 64 * 16
                    // texels, whose sum stays well within an int.
                    expected[size_t((y * w + x) * 3 + c)] = uint8_t((sum + bw * bh / 2) / (bw * bh));
                }
        EXPECT_EQ(Bytes(level, level + expected.size()), expected) << "level " << i;
        if (i > 0) { // what filtering the previous level would have given
            Bytes chained(expected.size());
            const int pw = sizes[i - 1][0];
            // A side that has already reached 1 must not be halved again, so its shift is 0, as
            // from 4 x 1 to 2 x 1.
            Qo::scaleDown_log_rgb888(previous.data(), pw, sizes[i - 1][1], pw * 3, chained.data(), w * 3,
                                     pw > w ? 1 : 0, sizes[i - 1][1] > h ? 1 : 0);
            chainingDiffers = chainingDiffers || chained != expected;
        }
        previous = expected;
        level += expected.size();
    }
    // If both methods gave the same bytes at each level, the comparisons above could not tell
    // which of them was used.
    EXPECT_TRUE(chainingDiffers) << "the image does not tell the two ways apart";
}

TEST(Mipmaps, FourByteFormatsAndCompleteChains) {
    Qo::ExporterMessages messages;
    Qo::PlaneTexture t;
    qotest::fill(t, 2, 2, Qo::PixelFormat_ARGB8888, 1, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    ASSERT_TRUE(t.generateMissingMipmaps(messages));
    EXPECT_EQ(t.nMipmaps, 2);
    // Level 1 follows the 16 bytes of level 0. Each channel averages 0, 1, 2 and 3 to (6 + 2) >> 2
    // = 2.
    EXPECT_EQ(Bytes(t.pixels + 16, t.pixels + 20), (Bytes{2, 2, 2, 2}));
    unsigned char* before = t.pixels;
    EXPECT_TRUE(t.generateMissingMipmaps(messages)); // nothing missing
    EXPECT_EQ(t.pixels, before);
}

TEST(Conversion, Rgba8888ToLa88WeighsTheColours) {
    Qo::PlaneTexture t;
    qotest::fill(t, 2, 1, Qo::PixelFormat_RGBA8888, 1, {255, 255, 255, 7, 0, 0, 0, 0});
    ASSERT_TRUE(t.convertTo(Qo::PixelFormat_LA88));
    EXPECT_EQ(t.format, Qo::PixelFormat_LA88);
    // White keeps its full 255, so the colour weights add up to one, and the alpha of 7 passes
    // through unchanged.
    EXPECT_EQ(qotest::pixelsOf(t), (Bytes{255, 7, 0, 0}));
}

// ---- what the operations do not handle ----

TEST(TextureFailures, UnhandledFormatsFailAndLeaveTheTextureAsItWas) {
    // The operations are lambdas without captures, which convert to the plain function pointer and
    // let one loop run them all.
    const struct {
        const char* what;
        Qo::PixelFormat format;
        bool (*operation)(Qo::PlaneTexture&);
    } cases[] = {
        {"decompress DXT2", Qo::PixelFormat_DXT2, [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress DXT4", Qo::PixelFormat_DXT4, [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress swapped DXT2", Qo::PixelFormat(56), [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress Morton DXT4", Qo::PixelFormat(72), [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress PVRTC 2bpp", Qo::PixelFormat_PVRTC_RGBA_2BPP,
         [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress PVRTC 4bpp", Qo::PixelFormat_PVRTC_RGB_4BPP,
         [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress 85", Qo::PixelFormat(85), [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"decompress 88", Qo::PixelFormat(88), [](Qo::PlaneTexture& t) { return t.decompress(); }},
        {"convert RGB888", Qo::PixelFormat_RGB888,
         [](Qo::PlaneTexture& t) { return t.convertTo(Qo::PixelFormat_LA88); }},
        {"convert to L8", Qo::PixelFormat_RGBA8888,
         [](Qo::PlaneTexture& t) { return t.convertTo(Qo::PixelFormat_L8); }},
        {"dropTopMipmap L8", Qo::PixelFormat_L8, [](Qo::PlaneTexture& t) { return t.dropTopMipmap(1); }},
        {"dropTopMipmap BC5", Qo::PixelFormat_BC5, [](Qo::PlaneTexture& t) { return t.dropTopMipmap(1); }},
        {"dropTopMipmap ETC1", Qo::PixelFormat_ETC1,
         [](Qo::PlaneTexture& t) { return t.dropTopMipmapIfPossible(1); }},
        {"mipmaps DXT1", Qo::PixelFormat_DXT1,
         [](Qo::PlaneTexture& t) {
             Qo::ExporterMessages m;
             return t.generateMissingMipmaps(m);
         }},
    };
    for (const auto& c : cases) {
        Qo::PlaneTexture t;
        // Two levels of an 8 x 8 image leave dropTopMipmap a level to drop and
        // generateMissingMipmaps two levels to make, so the refusal has to come from the format.
        const int bytes = int(Qo::Texture::levelSizeInBytes(c.format, 8, 8) +
                              Qo::Texture::levelSizeInBytes(c.format, 4, 4));
        Bytes content(static_cast<size_t>(bytes));
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = uint8_t(i * 37);
        qotest::fill(t, 8, 8, c.format, 2, content);
        unsigned char* before = t.pixels;
        // Set up after the fill, so the single expected line belongs to the refused operation.
        qotest::LogLines log(Qo::log_bitmap);
        EXPECT_FALSE(c.operation(t)) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(t.format, c.format) << c.what;
        EXPECT_EQ(t.pixels, before) << c.what;
        EXPECT_EQ(t.nMipmaps, 2) << c.what;
        EXPECT_EQ(t.width, 8) << c.what;
        EXPECT_EQ(qotest::pixelsOf(t), content) << c.what;
    }

    Qo::CubeTexture cube;
    // The same conversion works on a plane texture, as does decompressing BC5 below; for cubes
    // both are refused and the format stays.
    qotest::fill(cube, 4, Qo::PixelFormat_RGBA8888, 1, Bytes(6 * 64, 3));
    EXPECT_FALSE(cube.convertTo(Qo::PixelFormat_LA88));
    EXPECT_EQ(cube.format, Qo::PixelFormat_RGBA8888);
    Qo::CubeTexture bc5;
    qotest::fill(bc5, 4, Qo::PixelFormat_BC5, 1, Bytes(6 * 16, 3));
    EXPECT_FALSE(bc5.decompress());
    EXPECT_EQ(bc5.format, Qo::PixelFormat_BC5);
}

TEST(TextureFailures, LevelsSmallerThanABlockReadNothingOutsideThePixels) {
    // Codes whose small levels hold fewer bytes than a block: what is missing decodes as zeros.
    const int codes[] = {69, 71, 76, 77};
    for (const int code : codes) {
        Qo::PlaneTexture t;
        // The size comes from the texture's own rule for a 2 x 2 level, which for these codes is
        // less than the block the decoder works on.
        const int64_t bytes = Qo::Texture::levelSizeInBytes(code, 2, 2);
        qotest::fill(t, 2, 2, Qo::PixelFormat(code), 1, Bytes(size_t(bytes), 0xAB));
        EXPECT_TRUE(t.decompress()) << code;
        EXPECT_NE(t.pixels, nullptr);
    }
}

} // namespace
