/*
 * Builds TGA files in memory with TgaWriter, decodes them through Qo::bitmapLoader_tga and
 * compares the resulting bytes with hand-made ones. load() turns file bytes into an owned texture,
 * and levelZero() cuts the largest level out of it, so that smaller mipmaps stay out of the
 * comparison. The file stores B, G, R and the texture R, G, B, so expected texels have their first
 * and third bytes swapped. A refused file gives a null texture, which is why the tests assert on
 * the pointer before they read pixels.
 */
#include "Qo/BitmapLoaders.h"
#include "Qo/InputStream.h"
#include "Qo/Texture.h"

#include "support/FakeInputStream.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qotest::TextureBytes;
using qotest::TgaWriter;

// A null texture passes the cast check, since null equals null, and is returned as null; a texture
// of another type fails it. Callers pass temporaries as the file, so the texture must not refer to
// those bytes afterwards.
std::unique_ptr<Qo::PlaneTexture> load(const TextureBytes& file) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    Qo::Texture* texture = Qo::bitmapLoader_tga.loadTexture(stream, nullptr, nullptr);
    auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture);
    EXPECT_EQ(plane, texture);
    return std::unique_ptr<Qo::PlaneTexture>(plane);
}

TextureBytes levelZero(const Qo::PlaneTexture& t) {
    // Formats other than RGB888 are counted as 4 bytes a texel. A 3 x 3 RGB888 image gives 27
    // bytes.
    const int bytes = t.width * t.height * (t.format == Qo::PixelFormat_RGB888 ? 3 : 4);
    return TextureBytes(t.pixels, t.pixels + bytes);
}

// Three rows of a 3 x 3 24-bit image, B, G, R in the file: texel value 10 * row + column.
TextureBytes rowsOfThree() {
    TextureBytes texels;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            texels.insert(texels.end(),
                          {uint8_t(200 + column), uint8_t(100 + row), uint8_t(10 * row + column)});
    return texels;
}

// What row fileRow of rowsOfThree() must look like once loaded: row 1, column 2 is 202, 101, 12 in
// the file and 12, 101, 202 here.
TextureBytes memoryRow(int fileRow) {
    TextureBytes row;
    for (int column = 0; column < 3; ++column)
        row.insert(row.end(),
                   {uint8_t(10 * fileRow + column), uint8_t(100 + fileRow), uint8_t(200 + column)});
    return row;
}

TEST(TgaLoader, TheDescriptorsOriginDecidesTheRowOrder) {
    // Bit 0x20 of the descriptor says that the first row in the file is the top one. Without it,
    // as with 0x08 below, the file starts at the bottom and the loader has to turn the rows round.
    auto top = load(TgaWriter(3, 3, 24, 2, 0x28).file(rowsOfThree()));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->format, Qo::PixelFormat_RGB888);
    EXPECT_EQ(top->nMipmaps, 1); // 3 is no power of two
    TextureBytes expected;
    for (int row : {0, 1, 2})
        for (uint8_t b : memoryRow(row))
            expected.push_back(b);
    EXPECT_EQ(levelZero(*top), expected);

    auto bottom = load(TgaWriter(3, 3, 24, 2, 0x08).file(rowsOfThree()));
    ASSERT_NE(bottom, nullptr);
    expected.clear();
    for (int row : {2, 1, 0})
        for (uint8_t b : memoryRow(row))
            expected.push_back(b);
    EXPECT_EQ(levelZero(*bottom), expected);
}

TEST(TgaLoader, RowsLongerThanTheStackBufferAreReversedToo) {
    // 4100 texels of 4 bytes: 16,400 bytes a row.
    TextureBytes texels;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 4100; ++i)
            texels.insert(texels.end(), {uint8_t(row), uint8_t(i), uint8_t(i >> 8), 255});
    auto texture = load(TgaWriter(4100, 3, 32, 2, 0x08).file(texels));
    ASSERT_NE(texture, nullptr);
    // Byte 2 of a row's first texel is the first byte of that texel in the file, which holds the
    // file row, so memory row 0 must show 2.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(texture->pixels[size_t(row) * 16400 + 2], 2 - row);
}

TEST(TgaLoader, PowerOfTwoSizesGetTheFullMipChain) {
    auto square = load(TgaWriter(64, 32, 32).file(TextureBytes(64 * 32 * 4, 80)));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->format, Qo::PixelFormat_RGBA8888);
    // The longer side halves through 64, 32, 16, 8, 4, 2 and 1, which makes 7 levels.
    EXPECT_EQ(square->nMipmaps, 7);
    EXPECT_EQ(square->pixels[square->pixelsSizeInBytes() - 1], 80); // 1x1 level, the mean
    // One side that is no power of two is enough to lose the chain: 32 is one, 48 is not.
    auto other = load(TgaWriter(48, 32, 32).file(TextureBytes(48 * 32 * 4, 80)));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->nMipmaps, 1);
}

TEST(TgaLoader, RunLengthPacketsRepeatOrCopyAndCrossRowEnds) {
    const TextureBytes a = {1, 2, 3}, b = {4, 5, 6};
    TextureBytes literals;
    for (int i = 0; i < 4; ++i)
        literals.insert(literals.end(), {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)});
    // 3 x 3: a run of four (0x83) ends inside row 1, four literals (0x03) inside row 2, one more run.
    TextureBytes packets = qotest::tgaRunPacket(4, a);
    // The high bit marks a run and the low seven bits hold the count less one, so four texels give
    // 0x80 + 3. The run fills row 0 and one texel of row 1, the literals take two texels in row 1
    // and two in row 2, and the last packet supplies the ninth.
    ASSERT_EQ(packets[0], 0x83);
    TextureBytes raw = qotest::tgaRawPacket(literals, 3);
    ASSERT_EQ(raw[0], 0x03);
    packets.insert(packets.end(), raw.begin(), raw.end());
    raw = qotest::tgaRunPacket(1, b);
    packets.insert(packets.end(), raw.begin(), raw.end());
    auto texture = load(TgaWriter(3, 3, 24, 10, 0x28).file(packets));
    ASSERT_NE(texture, nullptr);
    TextureBytes expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {3, 2, 1});
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {uint8_t(30 + i), uint8_t(20 + i), uint8_t(10 + i)});
    expected.insert(expected.end(), {6, 5, 4});
    EXPECT_EQ(levelZero(*texture), expected);
}

TEST(TgaLoader, APacketRunningPastTheLastTexelStopsThere) {
    // 2 x 1: a run of eight and eight literals both stop at the second texel.
    auto run = load(TgaWriter(2, 1, 32, 10).file(qotest::tgaRunPacket(8, {1, 2, 3, 4})));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(levelZero(*run), (TextureBytes{3, 2, 1, 4, 3, 2, 1, 4}));
    TextureBytes eight;
    for (int i = 0; i < 32; ++i)
        eight.push_back(uint8_t(i));
    auto literal = load(TgaWriter(2, 1, 32, 10).file(qotest::tgaRawPacket(eight, 4)));
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(levelZero(*literal), (TextureBytes{2, 1, 0, 3, 6, 5, 4, 7}));
}

TEST(TgaLoader, TheIdFieldAndAColourMapAreSkipped) {
    // The texel lies behind the id and the map, so a wrong skip for one entry size would read it
    // from the wrong place.
    for (int entryBits : {16, 24, 32}) {
        TgaWriter writer(1, 1, 24, 2);
        writer.colourMap(5, entryBits);
        writer.id = {'n', 'a', 'm', 'e'};
        auto texture = load(writer.file({7, 8, 9}));
        ASSERT_NE(texture, nullptr) << entryBits;
        EXPECT_EQ(levelZero(*texture), (TextureBytes{9, 8, 7}));
    }
}

TEST(TgaLoader, VariantsWithoutAReadingAreRefused) {
    std::vector<std::pair<const char*, TgaWriter>> cases;
    cases.push_back({"depth 16", TgaWriter(2, 2, 16)});
    cases.push_back({"depth 8", TgaWriter(2, 2, 8)});
    for (int type : {1, 3, 9, 11})
        cases.push_back({"image type", TgaWriter(2, 2, 24, type)});
    cases.push_back({"right-hand origin", TgaWriter(2, 2, 24, 2, 0x38)});
    cases.push_back({"right-hand bottom origin", TgaWriter(2, 2, 24, 2, 0x18)});
    cases.push_back({"width 0", TgaWriter(0, 2, 24)});
    cases.push_back({"height 0", TgaWriter(2, 0, 24)});
    TgaWriter map(2, 2, 24);
    map.colourMap(2, 15);
    cases.push_back({"colour-map entry size", map});
    cases.push_back({"texels beyond the file", TgaWriter(1000, 1000, 32)});
    cases.push_back({"packets beyond the file", TgaWriter(1000, 1000, 32, 10)});
    for (const auto& c : cases) {
        // The 64 payload bytes are more than the 2 x 2 cases need, so those are not refused for
        // want of texels. A 1000 x 1000 image at 32 bits needs 4,000,000 bytes.
        const TextureBytes file = c.second.file(TextureBytes(64, 1));
        Qo::MemoryInputStream stream(file.data(), int(file.size()));
        // canLoad accepts all these files, so the refusal has to come from loadTexture. Both calls
        // share one stream, which works because canLoad leaves the position at 0.
        EXPECT_TRUE(Qo::bitmapLoader_tga.canLoad(stream)) << c.first;
        EXPECT_EQ(Qo::bitmapLoader_tga.loadTexture(stream, nullptr, nullptr), nullptr) << c.first;
    }
}

TEST(TgaLoader, CanLoadChecksTheColourMapAndImageTypesOnlyAndLeavesThePosition) {
    // The bytes are id length, colour-map type and image type. An id length of 77 is no obstacle;
    // colour-map type 2, image types 0 and 4, and headers shorter than three bytes are.
    const struct {
        TextureBytes bytes;
        bool accepted;
    } cases[] = {{{0, 0, 2}, true},  {{77, 1, 10}, true}, {{0, 0, 1}, true},  {{0, 0, 3}, true},
                 {{0, 0, 9}, true},  {{0, 0, 11}, true},  {{0, 2, 2}, false}, {{0, 0, 4}, false},
                 {{0, 0, 0}, false}, {{0, 0}, false},     {{}, false}};
    for (const auto& c : cases) {
        Qo::MemoryInputStream stream(c.bytes.data(), int(c.bytes.size()));
        EXPECT_EQ(Qo::bitmapLoader_tga.canLoad(stream), c.accepted) << c.bytes.size();
        EXPECT_EQ(stream.position(), 0);
    }
    Qo::PlaneTexture plane;
    const TextureBytes file = TgaWriter(1, 1, 24).file({1, 2, 3});
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    // Reloading is refused even for a file of a kind that loadTexture accepts.
    EXPECT_FALSE(Qo::bitmapLoader_tga.reloadTexture(stream, plane));
}

} // namespace
