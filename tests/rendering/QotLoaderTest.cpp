/*
 * Feeds texture files built in memory to the loader and checks format, size, levels and pixel
 * bytes, as well as what it refuses. A writer turns pixels in memory order into a file, regrouping
 * block formats and dropping the fourth byte of code 24; the loader has to undo this, so most of
 * the loading tests compare its pixels with the writer's input. Failing loads go through counting
 * allocators, which show whether anything stayed allocated. The remaining tests cover probing a
 * stream and reloading into an existing texture.
 */
#include "Qo/BitmapLoaders.h"
#include "Qo/InputStream.h"
#include "Qo/Texture.h"

#include "support/CountingAllocator.h"
#include "support/FakeInputStream.h"
#include "writers/TextureFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qotest::CountingAllocator;
using qotest::TextureBytes;

// The plane tests pass 24, the size of the header in front of the pixel data.
TextureBytes dataOf(const TextureBytes& file, size_t headerBytes) {
    return TextureBytes(file.begin() + long(headerBytes), file.end());
}

// Takes in all mip levels, since the size is that of the whole pixel store.
TextureBytes pixelsOf(const Qo::PlaneTexture& t) {
    return TextureBytes(t.pixels, t.pixels + t.pixelsSizeInBytes());
}

// Null stands for both allocators here, and the caller owns the returned texture. A refused file
// gives an empty pointer.
std::unique_ptr<Qo::Texture> load(const TextureBytes& file) {
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    return std::unique_ptr<Qo::Texture>(Qo::bitmapLoader_qo.loadTexture(stream, nullptr, nullptr));
}

std::unique_ptr<Qo::PlaneTexture> loadPlane(const TextureBytes& file) {
    auto texture = load(file);
    EXPECT_NE(dynamic_cast<Qo::PlaneTexture*>(texture.get()), nullptr);
    return std::unique_ptr<Qo::PlaneTexture>(dynamic_cast<Qo::PlaneTexture*>(texture.release()));
}

// With one block, grouping endpoints before indices changes nothing, so file and memory hold the
// same 8 bytes. This pins the order inside a block before the larger tests rely on it.
TEST(QotLoader, ADxt1BlockHoldsEightBytesEndpointsThenIndices) {
    const TextureBytes block = qotest::dxtColourBlock(0xF800, 0x001F, qotest::cyclingIndices(4));
    const TextureBytes file = qotest::qotPlaneFile(64, 4, 4, 1, block);
    ASSERT_EQ(file.size(), 24u + 8u);
    EXPECT_EQ(dataOf(file, 24), block); // one block: its two words in order
    auto texture = loadPlane(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, Qo::PixelFormat_DXT1);
    EXPECT_EQ(texture->width, 4);
    EXPECT_EQ(texture->nMipmaps, 1);
    EXPECT_EQ(pixelsOf(*texture), block);
}

TEST(QotLoader, Dxt5BlocksAreRegroupedAsAlphaHalvesEndpointsAndIndices) {
    // 16 x 16: 16 blocks of 16 bytes, every byte telling its place.
    const TextureBytes blocks = qotest::patternPixels(Qo::PixelFormat_DXT5, 16, 16, 1);
    ASSERT_EQ(blocks.size(), 256u);
    const TextureBytes file = qotest::qotPlaneFile(68, 16, 16, 1, blocks);
    const TextureBytes data = dataOf(file, 24);
    ASSERT_EQ(data.size(), 256u);
    // The file holds three runs: 16 x 8 bytes of alpha from 0, 16 x 4 of endpoints from 128 and 16
    // x 4 of indices from 192, 256 in all. The endpoints of block 1, for example, lie at bytes 24
    // to 27 in memory and at 132 to 135 in the file.
    for (int b = 0; b < 16; ++b) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(data[size_t(8 * b + i)], blocks[size_t(16 * b + i)]) << "alpha half of block " << b;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(data[size_t(128 + 4 * b + i)], blocks[size_t(16 * b + 8 + i)]) << "endpoints of " << b;
            EXPECT_EQ(data[size_t(192 + 4 * b + i)], blocks[size_t(16 * b + 12 + i)]) << "indices of " << b;
        }
    }
    auto texture = loadPlane(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, Qo::PixelFormat_DXT5);
    EXPECT_EQ(pixelsOf(*texture), blocks);
}

TEST(QotLoader, EveryBlockCodeRegroupsAndMapsToItsFormatAcrossMipLevels) {
    for (uint32_t first : {64u, 80u, 96u}) {
        for (uint32_t code = first; code < first + 5; ++code) {
            // Three runs of five codes, each at its own distance from the formats: 64 to 68 give
            // 34 to 38, 80 to 84 give 55 to 59, and 96 to 100 give 69 to 73.
            const int format = first == 64 ? int(code) - 30 : first == 80 ? int(code) - 25 : int(code) - 27;
            const TextureBytes memory = qotest::patternPixels(format, 16, 8, 3);
            const TextureBytes file = qotest::qotPlaneFile(code, 16, 8, 3, memory);
            // Without this check, a writer and a loader that both skipped the regrouping would
            // still agree with each other.
            EXPECT_NE(dataOf(file, 24), memory) << code; // the file order differs from memory's
            auto texture = loadPlane(file);
            ASSERT_NE(texture, nullptr) << code;
            EXPECT_EQ(int(texture->format), format) << code;
            EXPECT_EQ(texture->nMipmaps, 3);
            EXPECT_EQ(pixelsOf(*texture), memory) << code;
        }
    }
}

TEST(QotLoader, Code24HasThreeBytesATexelInTheFileAndFourInMemory) {
    // The fourth byte is 255 throughout because the file does not store it: the loader has to
    // supply it, and another value could not come back.
    const TextureBytes memory = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    const TextureBytes file = qotest::qotPlaneFile(24, 2, 2, 1, memory);
    EXPECT_EQ(dataOf(file, 24), (TextureBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    auto texture = loadPlane(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, Qo::PixelFormat_RGBX8888);
    EXPECT_EQ(pixelsOf(*texture), memory);
}

TEST(QotLoader, EachPlainCodeMapsToItsFormatAndIsCopiedAsItIs) {
    // Pairs of file code and pixel format. The 8 x 8 images carry the full chain of 4 levels: 8,
    // 4, 2 and 1.
    const int table[][2] = {{20, 24},  {22, 32},  {23, 30},  {128, 40}, {129, 41}, {130, 42},
                            {131, 43}, {138, 48}, {144, 74}, {145, 75}, {146, 76}, {147, 77},
                            {160, 78}, {161, 79}, {162, 80}, {163, 81}, {192, 68}};
    for (const auto& row : table) {
        const TextureBytes memory = qotest::patternPixels(row[1], 8, 8, 4);
        const TextureBytes file = qotest::qotPlaneFile(uint32_t(row[0]), 8, 8, 4, memory);
        EXPECT_EQ(dataOf(file, 24), memory);
        auto texture = loadPlane(file);
        ASSERT_NE(texture, nullptr) << row[0];
        EXPECT_EQ(int(texture->format), row[1]) << row[0];
        EXPECT_EQ(pixelsOf(*texture), memory) << row[0];
    }
}

// A face takes (4 + 1) blocks x 8 bytes = 40, and six faces take 240.
TEST(QotLoader, ACubeLoadsItsSixFacesInOrder) {
    // DXT1 of edge 8 with 2 levels: 4 blocks and 1 block a face.
    const TextureBytes faces = qotest::patternPixels(Qo::PixelFormat_DXT1, 8, 8, 2, true);
    ASSERT_EQ(faces.size(), 40u); // one face
    TextureBytes all;
    for (int face = 0; face < 6; ++face)
        for (uint8_t b : faces)
            all.push_back(uint8_t(b + 40 * face));
    auto texture = load(qotest::qotCubeFile(64, 8, 2, all));
    auto* cube = dynamic_cast<Qo::CubeTexture*>(texture.get());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->format, Qo::PixelFormat_DXT1);
    EXPECT_EQ(cube->size, 8);
    EXPECT_EQ(cube->nMipmaps, 2);
    EXPECT_EQ(TextureBytes(cube->pixels, cube->pixels + 240), all);
}

// Refusals leave nothing behind: what went through the allocators came back.
struct RefusalCase {
    const char* what;
    TextureBytes file;
};

// Each file has one fault, and all of these can be recognised from the header and the stream's
// length, before any pixels are created.
std::vector<RefusalCase> refusals() {
    std::vector<RefusalCase> cases;
    const TextureBytes rgba = qotest::patternPixels(Qo::PixelFormat_RGBA8888, 4, 4, 1);
    for (uint32_t code : {21u, 132u, 224u, 225u, 240u, 241u, 242u, 243u, 244u})
        cases.push_back({"plane code outside the plane column", qotest::qotPlaneFile(code, 4, 4, 1, rgba)});
    // All of these but 139 load as planes in the tests above, so the set of accepted codes depends
    // on the kind of texture.
    for (uint32_t code : {20u, 22u, 24u, 160u, 192u, 139u})
        cases.push_back(
            {"cube code outside the cube column", qotest::qotCubeFile(code, 4, 1, TextureBytes(400))});
    TextureBytes shortHeader = qotest::qotPlaneFile(22, 4, 4, 1, rgba);
    // 4 bytes short of the 24 byte plane header.
    shortHeader.resize(20);
    cases.push_back({"short plane header", shortHeader});
    TextureBytes shortCubeHeader = qotest::qotCubeFile(64, 4, 1, TextureBytes(48));
    shortCubeHeader.resize(16);
    cases.push_back({"short cube header", shortCubeHeader});
    // Six faces of one 8 byte block make 48 bytes; one is taken away.
    TextureBytes cutCube = qotest::qotCubeFile(64, 4, 1, TextureBytes(48));
    cutCube.pop_back();
    cases.push_back({"cube whose last face is cut short", cutCube});
    cases.push_back({"big-endian header words", qotest::qotPlaneFile(22, 4, 4, 1, rgba, true)});
    cases.push_back({"width 0", qotest::qotPlaneFile(22, 0, 4, 1, {})});
    cases.push_back({"height 0", qotest::qotPlaneFile(22, 4, 0, 1, {})});
    cases.push_back({"negative width", qotest::qotPlaneFile(22, -4, 4, 1, rgba)});
    cases.push_back({"no mip levels", qotest::qotPlaneFile(22, 4, 4, 0, {})});
    // A 4 x 4 image has the levels 4, 2 and 1, so a fourth is one too many.
    cases.push_back({"more levels than the chain", qotest::qotPlaneFile(22, 4, 4, 4, rgba)});
    cases.push_back(
        {"cube with more levels than the chain", qotest::qotCubeFile(64, 4, 4, TextureBytes(200))});
    // The header promises 1024 x 1024 x 4 bytes, about 4 million, while 64 follow.
    cases.push_back({"data beyond the file", qotest::qotPlaneFile(22, 1024, 1024, 1, rgba)});
    cases.push_back({"cube of edge 0", qotest::qotCubeFile(64, 0, 1, {})});
    TextureBytes kind = qotest::qotPlaneFile(22, 4, 4, 1, rgba);
    // The kind of file is read from the byte at offset 4; the other bytes still describe a plane
    // that would load.
    kind[4] = 17;
    cases.push_back({"kind 17", kind});
    return cases;
}

TEST(QotLoader, RefusalsGiveNullAndLeaveNothingAllocated) {
    for (const RefusalCase& c : refusals()) {
        CountingAllocator objects, pixels;
        Qo::MemoryInputStream stream(c.file.data(), int(c.file.size()));
        EXPECT_EQ(Qo::bitmapLoader_qo.loadTexture(stream, &objects, &pixels), nullptr) << c.what;
        EXPECT_TRUE(objects.live.empty()) << c.what;
        EXPECT_TRUE(pixels.live.empty()) << c.what;
        // Stronger than the check before it: the sizes record what was ever requested, so pixels
        // created and then freed would show up here.
        EXPECT_TRUE(pixels.sizes.empty()) << c.what << ": refused before any pixels";
    }
}

// The files go through the loader's different ways of reading: regrouped blocks with and without
// alpha, three bytes widened to four, a plain copy, and a cube.
TEST(QotLoader, ASourceThatFailsInsideThePixelsLeavesNothingAllocated) {
    // The source tells the full size, so the pixels are created; then it fails.
    const TextureBytes files[] = {qotest::qotPlaneFile(68, 8, 8, 2, qotest::patternPixels(38, 8, 8, 2)),
                                  qotest::qotPlaneFile(64, 8, 8, 1, qotest::patternPixels(34, 8, 8, 1)),
                                  qotest::qotPlaneFile(24, 2, 2, 1, TextureBytes(16, 7)),
                                  qotest::qotPlaneFile(22, 2, 2, 1, TextureBytes(16, 7)),
                                  qotest::qotCubeFile(64, 4, 1, TextureBytes(48, 7))};
    for (const TextureBytes& file : files) {
        // Fails at the last byte and near the start of the data; for a plane, 26 is 2 bytes past
        // the header.
        for (long long failAt : {static_cast<long long>(file.size()) - 1, 26LL}) {
            CountingAllocator objects, pixels;
            qotest::FakeInputStream stream(file, 16);
            stream.failAt = failAt;
            EXPECT_EQ(Qo::bitmapLoader_qo.loadTexture(stream, &objects, &pixels), nullptr) << failAt;
            // Proves that the failure came after the pixels were created; otherwise the empty live
            // lists would say nothing about cleaning up.
            EXPECT_FALSE(pixels.sizes.empty());
            EXPECT_TRUE(pixels.live.empty());
            EXPECT_TRUE(objects.live.empty());
        }
    }
}

TEST(QotLoader, ObjectAndPixelsComeFromTheGivenAllocators) {
    CountingAllocator objects, pixels;
    const TextureBytes file = qotest::qotPlaneFile(22, 4, 4, 1, qotest::patternPixels(32, 4, 4, 1));
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    Qo::Texture* texture = Qo::bitmapLoader_qo.loadTexture(stream, &objects, &pixels);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(objects.sizes, std::vector<int>{int(sizeof(Qo::PlaneTexture))});
    // 4 x 4 texels of 4 bytes.
    EXPECT_EQ(pixels.sizes, std::vector<int>{64});
    EXPECT_EQ(texture->pixelAllocator, &pixels);
    EXPECT_EQ(texture->getReferenceCount(), 0);
    EXPECT_TRUE(texture->name.isNull());
    // The object's memory came from the given allocator, so it is destroyed by hand and handed
    // back there instead of being deleted. The destructor itself returns the pixels to their
    // allocator.
    texture->~Texture();
    objects.free(texture);
    EXPECT_TRUE(pixels.live.empty());
}

// Probing has to work from wherever the stream stands and put it back there, so that the bytes can
// still be read from the same place afterwards. Seven bytes are too few to be accepted, and an
// empty input is refused as well.
TEST(QotLoader, CanLoadTakesTextureKindsOnlyAndLeavesThePositionUnchanged) {
    const TextureBytes plane = qotest::qotPlaneFile(22, 1, 1, 1, {1, 2, 3, 4});
    TextureBytes cube = qotest::qotCubeFile(64, 4, 1, TextureBytes(48));
    TextureBytes model = plane;
    model[4] = 32;
    const struct {
        TextureBytes bytes;
        bool accepted;
    } cases[] = {{plane, true},
                 {cube, true},
                 {model, false},
                 {TextureBytes(plane.begin(), plane.begin() + 7), false},
                 {{}, false}};
    for (const auto& c : cases) {
        // From an offset inside the stream, as a package reader leaves it.
        TextureBytes bytes = {9, 9, 9};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        stream.seekSet(3);
        EXPECT_EQ(Qo::bitmapLoader_qo.canLoad(stream), c.accepted) << c.bytes.size();
        EXPECT_EQ(stream.position(), 3);
    }
}

// Reloading fills an existing plane and gives it the file's size, whatever it held before. The
// kinds must match: a cube file is refused for a plane, and a plane file for a cube.
TEST(QotLoader, ReloadReadsAPlaneFileIntoTheGivenTextureOnly) {
    const TextureBytes first = qotest::patternPixels(32, 4, 4, 1);
    const TextureBytes file = qotest::qotPlaneFile(22, 4, 4, 1, first);
    Qo::PlaneTexture plane;
    plane.createPixels(2, 2, Qo::PixelFormat_RGB888, 1); // replaced, not leaked
    Qo::MemoryInputStream stream(file.data(), int(file.size()));
    ASSERT_TRUE(Qo::bitmapLoader_qo.reloadTexture(stream, plane));
    EXPECT_EQ(plane.width, 4);
    EXPECT_EQ(pixelsOf(plane), first);

    const TextureBytes cubeFile = qotest::qotCubeFile(64, 4, 1, TextureBytes(48));
    Qo::MemoryInputStream cubeStream(cubeFile.data(), int(cubeFile.size()));
    EXPECT_FALSE(Qo::bitmapLoader_qo.reloadTexture(cubeStream, plane));
    Qo::CubeTexture cube;
    // A fresh stream over the same bytes, because the first one has already been read. The refusal
    // thus comes from the kind of texture and not from an exhausted stream.
    Qo::MemoryInputStream again(file.data(), int(file.size()));
    EXPECT_FALSE(Qo::bitmapLoader_qo.reloadTexture(again, cube));
}

} // namespace
