/*
 * Builds DDS files in memory with DdsWriter and runs them through Qo::bitmapLoader_dds. For
 * accepted files the tests compare the format, the number of levels, the pixel bytes and the
 * stream position, which shows how much was read. For refused files loadTexture() must return
 * null, though canLoad() still accepts them by their first four bytes. Plane and cube textures are
 * told apart by a dynamic_cast on the result.
 */
#include "Qo/BitmapLoaders.h"
#include "Qo/InputStream.h"
#include "Qo/Texture.h"

#include "support/CountingNew.h"
#include "support/FakeInputStream.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qotest::DdsWriter;
using qotest::TextureBytes;

// Loads from memory; `consumed` tells how far the loader read.
std::unique_ptr<Qo::Texture> load(const TextureBytes& file, long long* consumed = nullptr) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    // The caller owns the texture from loadTexture(), and a null result means that the file was
    // refused. The position is stored in both cases.
    std::unique_ptr<Qo::Texture> texture(Qo::bitmapLoader_dds.loadTexture(stream, nullptr, nullptr));
    if (consumed)
        *consumed = stream.position();
    return texture;
}

// With 64 spare bytes behind the pixels, reading too much succeeds and shows up as a wrong
// position instead of a failed read.
TextureBytes withTrailer(TextureBytes data) {
    data.insert(data.end(), 64, 0xAB); // never read
    return data;
}

TEST(DdsLoader, TheMipCountFlagDecidesHowManyLevelsAreRead) {
    const TextureBytes blocks = qotest::patternPixels(Qo::PixelFormat_DXT1, 8, 8, 4);
    // DXT1 takes 8 bytes per 4x4 block, so the 8x8 level has four blocks (32 bytes) and the 4x4,
    // 2x2 and 1x1 levels have one each.
    ASSERT_EQ(blocks.size(), 32u + 8u + 8u + 8u); // 2x2 and 1x1 still take a block each
    long long consumed = 0;
    auto texture = load(DdsWriter::dxt(1, 8, 8).mips(4).file(withTrailer(blocks)), &consumed);
    auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->format, Qo::PixelFormat_DXT1);
    EXPECT_EQ(plane->nMipmaps, 4);
    EXPECT_EQ(consumed, 128 + 56);
    EXPECT_EQ(TextureBytes(plane->pixels, plane->pixels + 56), blocks);

    // Without the flag one level, whatever the field says.
    texture = load(DdsWriter::dxt(1, 8, 8).mips(4, false).file(withTrailer(blocks)), &consumed);
    plane = dynamic_cast<Qo::PlaneTexture*>(texture.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->nMipmaps, 1);
    EXPECT_EQ(consumed, 128 + 32);
}

TEST(DdsLoader, EachFourCcGivesItsBlockFormat) {
    for (int n = 1; n <= 5; ++n) {
        // Relies on the five DXT formats having consecutive values, so n = 3 gives
        // PixelFormat_DXT1 + 2.
        const int format = Qo::PixelFormat_DXT1 + n - 1;
        const TextureBytes blocks = qotest::patternPixels(format, 8, 4, 1);
        auto texture = load(DdsWriter::dxt(n, 8, 4).file(blocks));
        auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture.get());
        ASSERT_NE(plane, nullptr) << n;
        EXPECT_EQ(int(plane->format), format);
        EXPECT_EQ(TextureBytes(plane->pixels, plane->pixels + plane->pixelsSizeInBytes()), blocks);
    }
}

TEST(DdsLoader, BgraTexelsBecomeRgba) {
    auto texture = load(DdsWriter::bgra32(2, 1).file({10, 20, 30, 40, 1, 2, 3, 4}));
    auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->format, Qo::PixelFormat_RGBA8888);
    // Red and blue change places while green and alpha stay: 10, 20, 30, 40 becomes 30, 20, 10,
    // 40.
    EXPECT_EQ(TextureBytes(plane->pixels, plane->pixels + 8), (TextureBytes{30, 20, 10, 40, 3, 2, 1, 4}));
}

TEST(DdsLoader, ACubeReadsExactlyTheFacesItListsAndZeroesTheOthers) {
    const TextureBytes faces = qotest::patternPixels(Qo::PixelFormat_DXT1, 4, 4, 1, true); // 8 bytes
    // The second face is the first with 100 added to each byte, so swapped or repeated faces would
    // be noticed.
    TextureBytes two = faces;
    for (uint8_t b : faces)
        two.push_back(uint8_t(b + 100));
    long long consumed = 0;
    auto texture = load(DdsWriter::dxt(1, 4, 4).cube(0x3).file(withTrailer(two)), &consumed);
    auto* cube = dynamic_cast<Qo::CubeTexture*>(texture.get());
    ASSERT_NE(cube, nullptr);
    // Mask 0x3 lists two faces of 8 bytes, so 16 bytes follow the 128-byte header even though the
    // texture holds all six.
    EXPECT_EQ(consumed, 128 + 16);
    EXPECT_EQ(cube->size, 4);
    TextureBytes expected = two;
    // Six faces of 8 bytes make 48; the four faces not in the file must be zero and not left
    // uninitialized.
    expected.resize(48, 0);
    EXPECT_EQ(TextureBytes(cube->pixels, cube->pixels + 48), expected);

    // A BGRA cube with faces 1 and 4: each read face is turned to RGBA in its own place.
    texture = load(DdsWriter::bgra32(1, 1).cube(0x12).file({10, 20, 30, 40, 50, 60, 70, 80}));
    cube = dynamic_cast<Qo::CubeTexture*>(texture.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(TextureBytes(cube->pixels, cube->pixels + 24),
              (TextureBytes{0, 0, 0, 0, 30, 20, 10, 40, 0, 0, 0, 0, 0, 0, 0, 0, 70, 60, 50, 80, 0, 0, 0, 0}));
}

TEST(DdsLoader, ACubeMapWithoutAFaceIsRefusedBeforeItsFacesAreAllocated) {
    // The header alone (128 bytes) of an 8192 x 8192 BGRA cube that lists no face: six faces
    // of 256 MiB would be allocated for nothing.
    const TextureBytes file = DdsWriter::bgra32(8192, 8192).cube(0).file({});
    ASSERT_EQ(file.size(), 128u);
    qotest::AllocationCounter counter;
    EXPECT_EQ(load(file), nullptr);
    // The bound of 1 MiB leaves room for small helper objects but is far below even a single face.
    EXPECT_LT(counter.bytesAllocated(), 1 << 20);
}

TEST(DdsLoader, EveryVariantOutsideTheTableIsRefused) {
    // An 8x8 BGRA image needs 8 * 8 * 4 = 256 bytes, so the 8x8 BGRA cases have enough data and
    // must be refused for the changed header field. The two "beyond the file" cases need far more
    // than 256 bytes.
    const TextureBytes data(256, 1);
    std::vector<std::pair<const char*, DdsWriter>> cases;
    auto add = [&](const char* what, DdsWriter w) { cases.push_back({what, w}); };
    DdsWriter w = DdsWriter::dxt(1, 8, 8);
    w.headerSize = 123;
    add("header size", w);
    // Clears one required flag at a time, so that a loader which checks just some of them is
    // caught.
    for (uint32_t missing : {0x1u, 0x2u, 0x4u, 0x1000u}) {
        w = DdsWriter::dxt(1, 8, 8);
        w.flags &= ~missing;
        add("required flag missing", w);
    }
    w = DdsWriter::dxt(1, 8, 8);
    w.pixelFormatSize = 24;
    add("pixel format size", w);
    add("FourCC DXT6", DdsWriter::dxt(6, 8, 8));
    w = DdsWriter::dxt(1, 8, 8);
    w.fourCC = 0x32495441; // "ATI2"
    add("FourCC ATI2", w);
    w = DdsWriter::bgra32(8, 8);
    w.pixelFlags = 0x40;
    add("no alpha flag", w);
    w = DdsWriter::bgra32(8, 8);
    w.bitCount = 24;
    add("24-bit", w);
    // Spoils one channel mask at a time and leaves the other three valid.
    for (int m = 0; m < 4; ++m) {
        w = DdsWriter::bgra32(8, 8);
        w.masks[m] = 0x0F;
        add("mask", w);
    }
    add("unequal cube sides", DdsWriter::dxt(1, 8, 4).cube(0x3F));
    w = DdsWriter::dxt(1, 8, 8);
    w.caps2 = 0x200000;
    add("volume", w);
    add("width 0", DdsWriter::dxt(1, 0, 8));
    add("height 0", DdsWriter::dxt(1, 8, 0));
    add("mip count 0 with the flag", DdsWriter::dxt(1, 8, 8).mips(0));
    // An 8x8 image has the levels 8, 4, 2 and 1, so a fifth one cannot exist.
    add("more levels than the chain", DdsWriter::dxt(1, 8, 8).mips(5));
    add("data beyond the file", DdsWriter::dxt(5, 4096, 4096));
    add("cube data beyond the file", DdsWriter::bgra32(64, 64).cube(0x3F));
    for (const auto& c : cases) {
        // Declared before the stream, which keeps a pointer to it, so the handler is destroyed
        // after the stream.
        qotest::CountingErrorHandler handler;
        const TextureBytes file = c.second.file(data);
        Qo::MemoryInputStream stream(file.data(), int(file.size()));
        stream.errorHandler = &handler;
        // canLoad() has to leave the position at the start, since loadTexture() reads the header
        // from the same stream right after it.
        EXPECT_TRUE(Qo::bitmapLoader_dds.canLoad(stream));
        EXPECT_EQ(Qo::bitmapLoader_dds.loadTexture(stream, nullptr, nullptr), nullptr) << c.first;
    }
}

TEST(DdsLoader, CanLoadTakesAnyDdsMagicAndLeavesThePosition) {
    const TextureBytes cases[] = {{'D', 'D', 'S', ' '}, {'D', 'D', 'S'}, {'D', 'D', 'S', 'X', 0}, {}};
    for (const TextureBytes& bytes : cases) {
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        // The size stands in for the expected answer because the one valid magic is also the one
        // entry with four bytes. A new four-byte entry with a wrong magic would need another
        // condition.
        EXPECT_EQ(Qo::bitmapLoader_dds.canLoad(stream), bytes.size() == 4);
        EXPECT_EQ(stream.position(), 0);
    }
    Qo::PlaneTexture plane;
    const TextureBytes file = DdsWriter::dxt(1, 4, 4).file(TextureBytes(8));
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    // Reloading into an existing texture is refused even though this file is complete: a 4x4 DXT1
    // image is one block of 8 bytes.
    EXPECT_FALSE(Qo::bitmapLoader_dds.reloadTexture(stream, plane));
}

} // namespace
