/*
 * Checks textures in main memory and their places in the bitmap repository, without drawing
 * anything. The size tests mostly set the dimension and format fields by hand and ask for byte
 * counts, while the level-dropping tests give each level its own byte value, so the remaining
 * bytes show which levels survived. The repository tests follow a texture from add to remove
 * through its slot index, its reference count and the records of a context's bitmap manager. The
 * repository is shared by all tests, so they take out what they put in and compare with indices
 * and counts read at run time instead of fixed ones.
 */
#include "Qo/Texture.h"
#include "Qo/BitmapManager.h"
#include "Qo/OutputStream.h"

#include "TextureFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using qotest::Slotted;

// Sets the fields the size depends on and allocates no pixels, so formats whose size comes out as
// 0 can be asked about too.
int planeSize(Qo::PixelFormat format, int width, int height, int levels) {
    Qo::PlaneTexture t;
    t.width = width;
    t.height = height;
    t.format = format;
    t.nMipmaps = levels;
    return t.pixelsSizeInBytes();
}

// The targets are written as numbers to pin the values GL expects: 3553 is GL_TEXTURE_2D (0x0DE1)
// and 34067 is GL_TEXTURE_CUBE_MAP (0x8513).
TEST(Texture, NewTexturesHaveTheirTargetAndNoPixels) {
    Qo::PlaneTexture plane;
    EXPECT_EQ(plane.target, 3553u);
    EXPECT_EQ(plane.width, 0);
    EXPECT_EQ(plane.nMipmaps, 0);
    EXPECT_EQ(plane.format, Qo::PixelFormat_None);
    EXPECT_EQ(plane.pixels, nullptr);
    EXPECT_EQ(plane.sizeInMainMemory(), 0);
    Qo::CubeTexture cube;
    EXPECT_EQ(cube.target, 34067u);
    EXPECT_EQ(cube.size, 0);
    EXPECT_EQ(cube.format, Qo::PixelFormat_None);
    EXPECT_EQ(cube.sizeInMainMemory(), 0);
}

// The tables are indexed by the raw format code, so an entry inserted or lost would shift the ones
// behind it and show up here. The alpha flag is checked in the table and again through the method
// that textures use.
TEST(Texture, FormatTablesGiveBitsAndAlpha) {
    const struct {
        int format, bits, alpha;
    } cases[] = {{0, 8, 0},  {1, 16, 1},  {13, 16, 0}, {14, 16, 1}, {24, 24, 0}, {26, 32, 0}, {30, 32, 1},
                 {34, 4, 0}, {35, 8, 1},  {39, 8, 0},  {40, 2, 0},  {41, 2, 1},  {42, 4, 0},  {43, 4, 1},
                 {44, 2, 0}, {47, 4, 1},  {48, 4, 0},  {50, 32, 0}, {51, 32, 1}, {54, 32, 1}, {55, 4, 0},
                 {60, 8, 0}, {61, 4, 0},  {62, 8, 1},  {66, 8, 0},  {67, 32, 0}, {68, 32, 1}, {69, 4, 0},
                 {73, 8, 1}, {74, 24, 0}, {75, 32, 1}, {76, 4, 0},  {77, 8, 1},  {78, 24, 0}, {79, 24, 1},
                 {80, 4, 0}, {81, 8, 1},  {82, 32, 0}, {83, 32, 1}, {84, 4, 0},  {85, 0, 0},  {86, 8, 1},
                 {87, 0, 0}, {88, 8, 1},  {89, 32, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Qo::pixelSizeInBitsTable[c.format], c.bits) << c.format;
        EXPECT_EQ(Qo::hasAlphaChannelTable[c.format], c.alpha) << c.format;
        Qo::PlaneTexture t;
        t.format = Qo::PixelFormat(c.format);
        EXPECT_EQ(t.hasAlphaChannel(), c.alpha != 0) << c.format;
    }
}

// Block formats round up to whole blocks, so a 1 x 1 DXT1 level takes 8 bytes. Bit-counted formats
// multiply texels by bits: 2 x 2 at 4 bits is 2 bytes, and 1 x 1 at 2 bits rounds down to 0. The
// 4-bpp PVRTC formats have a minimum of 32 bytes a level, which the 2-bpp one lacks.
TEST(Texture, PlaneSizesFollowTheSizeRules) {
    const struct {
        Qo::PixelFormat format;
        int width, height, levels, bytes;
    } cases[] = {
        {Qo::PixelFormat_RGBA8888, 1, 1, 1, 4},
        {Qo::PixelFormat_DXT1, 1, 1, 1, 8},
        {Qo::PixelFormat_PVRTC_RGBA_4BPP, 1, 1, 1, 32},
        {Qo::PixelFormat_PVRTC_RGBA_2BPP, 1, 1, 1, 0},
        {Qo::PixelFormat_DXT5, 256, 64, 9, 16384 + 4096 + 1024 + 256 + 64 + 32 + 16 + 16 + 16},
        {Qo::PixelFormat_RGB888, 64, 4, 7, 3 * (256 + 64 + 16 + 8 + 4 + 2 + 1)},
        {Qo::PixelFormat_PVRTC_RGB_4BPP, 16, 16, 1, 128}, // 1024 bits: no minimum
        {Qo::PixelFormat_BC5, 8, 8, 1, 64},
        {Qo::PixelFormat_ETC1, 8, 4, 1, 16},
        {Qo::PixelFormat(60), 4, 4, 1, 16},        // byte-swapped BC5: a block format
        {Qo::PixelFormat_MortonDXT1, 2, 2, 1, 2},  // 69 counts bits on a plane
        {Qo::PixelFormat_MortonDXT5, 2, 2, 1, 16}, // 73 counts blocks
        {Qo::PixelFormat_RGBA8888, 4, 4, 0, 0},
        {Qo::PixelFormat(85), 4, 4, 1, 0},
    };
    // In the 256 x 64 DXT5 chain the last three levels, 4 x 1, 2 x 1 and 1 x 1, still cost one
    // 16-byte block each. In the 64 x 4 RGB888 chain the height stays at 1 from the third level
    // on, giving 16, 8, 4, 2 and 1 texels.
    for (const auto& c : cases)
        EXPECT_EQ(planeSize(c.format, c.width, c.height, c.levels), c.bytes)
            << int(c.format) << " " << c.width << "x" << c.height << " levels " << c.levels;
}

TEST(Texture, ANonSquareTextureKeepsHalvingItsLongerSide) {
    Qo::PlaneTexture t;
    t.width = 64;
    t.height = 4;
    // 64 >> 2 is 16 and 4 >> 2 is 1. At level 6 the height would shift to 0 and is held at 1.
    EXPECT_EQ(t.levelWidth(2), 16);
    EXPECT_EQ(t.levelHeight(2), 1);
    EXPECT_EQ(t.levelWidth(6), 1);
    EXPECT_EQ(t.levelHeight(6), 1);
}

TEST(Texture, CubeSizesCountSixFacesWithTheCubeRules) {
    Qo::CubeTexture cube;
    cube.createPixels(4, Qo::PixelFormat_DXT1, 3);
    // The levels are 4 x 4, 2 x 2 and 1 x 1, and each takes one whole 8-byte block.
    EXPECT_EQ(cube.pixelsSizeInBytes_face(), 8 + 8 + 8);
    EXPECT_EQ(cube.sizeInMainMemory(), 6 * 24);
    cube.freeFromMainMemory();
    EXPECT_EQ(cube.pixels, nullptr);
    EXPECT_EQ(cube.sizeInMainMemory(), 0);

    // Cubes sort some formats differently from planes: a 2 x 2 MortonDXT1 level is a whole 8-byte
    // block here but 2 bytes on a plane. BC5 at 2 x 2 is 4 texels of 8 bits, so 4 bytes. Level 1
    // of a 16-texel DXT5 face is 8 x 8, four blocks of 16.
    const struct {
        Qo::PixelFormat format;
        int size, level, bytes;
    } cases[] = {
        {Qo::PixelFormat_MortonDXT1, 2, 0, 8}, // a block format of cubes
        {Qo::PixelFormat_BC5, 4, 0, 16},       // counted in bits on a cube
        {Qo::PixelFormat_BC5, 2, 0, 4},        {Qo::PixelFormat_PVRTC_RGBA_4BPP, 4, 0, 32},
        {Qo::PixelFormat_RGBA8888, 8, 5, 4}, // size >> 5 is 0: one texel
        {Qo::PixelFormat_DXT5, 16, 1, 4 * 16},
    };
    for (const auto& c : cases) {
        Qo::CubeTexture t;
        t.size = c.size;
        t.format = c.format;
        EXPECT_EQ(t.pixelsSizeInBytes_face(c.level), c.bytes) << int(c.format) << " size " << c.size;
    }
}

TEST(Texture, CreatePixelsAllocatesTheRulesSizeOrTheGivenOne) {
    Qo::PlaneTexture t;
    unsigned char* p = t.createPixels(8, 4, Qo::PixelFormat_RGB888, 2);
    EXPECT_EQ(p, t.pixels);
    // 8 x 4 texels of 3 bytes are 96, and the 4 x 2 level adds 24.
    EXPECT_EQ(t.sizeInMainMemory(), 96 + 24);
    std::memset(p, 1, 120); // the whole block is there (ASan)
    t.freeFromMainMemory();
    // The last argument replaces the computed size, which would be 16 bytes for 2 x 2. Writing all
    // 40 shows under ASan that the larger block was really allocated.
    p = t.createPixels(2, 2, Qo::PixelFormat_RGBA8888, 1, 40);
    std::memset(p, 1, 40);
}

// Level i of an RGBA8888 chain filled with the byte i + 1.
std::vector<uint8_t> levelMarkedChain(int width, int height, int levels) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < levels; ++i) {
        // Same halving as the texture's own, held at 1. For 8 x 4 this gives 128 bytes of 1, 32
        // bytes of 2 and 8 bytes of 3.
        const int w = std::max(1, width >> i), h = std::max(1, height >> i);
        bytes.insert(bytes.end(), size_t(w * h * 4), uint8_t(i + 1));
    }
    return bytes;
}

TEST(Texture, DroppingTopLevelsKeepsTheSmallerOnes) {
    Qo::PlaneTexture t;
    qotest::fill(t, 8, 4, Qo::PixelFormat_RGBA8888, 3, levelMarkedChain(8, 4, 3));
    // The request is cut down so that one level always remains: 8 x 4 loses two levels and ends as
    // 2 x 1, which is the 8 bytes of value 3.
    EXPECT_TRUE(t.dropTopMipmapIfPossible(5)); // 3 levels: two go
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 1);
    EXPECT_EQ(t.nMipmaps, 1);
    EXPECT_EQ(qotest::pixelsOf(t), std::vector<uint8_t>(8, 3));
    EXPECT_FALSE(t.dropTopMipmapIfPossible(5)); // one level: nothing
    EXPECT_EQ(t.nMipmaps, 1);

    qotest::fill(t, 8, 4, Qo::PixelFormat_RGBA8888, 3, levelMarkedChain(8, 4, 3));
    EXPECT_TRUE(t.dropTopMipmap(1));
    EXPECT_EQ(t.width, 4);
    // Without the 8 x 4 level, the 4 x 2 level (32 bytes of 2) comes first, followed by the 2 x 1
    // level (8 bytes of 3).
    std::vector<uint8_t> tail(32, 2);
    tail.insert(tail.end(), 8, 3);
    EXPECT_EQ(qotest::pixelsOf(t), tail);

    Qo::ExporterMessages messages;
    qotest::fill(t, 8, 4, Qo::PixelFormat_RGBA8888, 3, levelMarkedChain(8, 4, 3));
    // The opposite end: just the top level stays, 8 x 4 texels of 4 bytes.
    EXPECT_TRUE(t.dropBottomMipmaps(messages));
    EXPECT_EQ(t.nMipmaps, 1);
    EXPECT_EQ(qotest::pixelsOf(t), std::vector<uint8_t>(128, 1));
}

TEST(Texture, ACubeDropsNoLevels) {
    Qo::CubeTexture cube;
    cube.createPixels(4, Qo::PixelFormat_RGBA8888, 3);
    Qo::ExporterMessages messages;
    EXPECT_FALSE(cube.dropTopMipmapIfPossible(1));
    EXPECT_FALSE(cube.dropBottomMipmaps(messages));
    EXPECT_EQ(cube.nMipmaps, 3);
    EXPECT_EQ(cube.size, 4);
}

// A refused operation must leave no trace: it returns false, writes nothing to the stream and
// keeps format and pixels as they were.
TEST(Texture, ExporterOperationsAreNotAvailable) {
    Qo::PlaneTexture t;
    qotest::fill(t, 2, 2, Qo::PixelFormat_RGBA8888, 1, std::vector<uint8_t>(16, 9));
    Qo::ExporterMessages messages;
    EXPECT_FALSE(t.compressWithPvrtexLib(Qo::PixelFormat_PVRTC_RGB_4BPP, messages));
    EXPECT_FALSE(t.convertTo(Qo::Texture::ConvertParameters(), messages));
    EXPECT_EQ(messages.text, "not available on this platform\nnot available on this platform\n");
    EXPECT_FALSE(t.compressToDxt());
    EXPECT_FALSE(t.removeAlphaChannel());
    EXPECT_FALSE(t.tintMipmaps());
    Qo::BufferedOutputStream out;
    EXPECT_FALSE(t.saveQot(out));
    EXPECT_FALSE(t.saveDds(out));
    EXPECT_EQ(out.used, 0);
    // Only the operations given a message list say why.
    EXPECT_EQ(messages.text, "not available on this platform\nnot available on this platform\n");
    EXPECT_EQ(t.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(qotest::pixelsOf(t), std::vector<uint8_t>(16, 9));
}

// A loader thread that adds a texture must not resize the records the main thread is
// writing: the owner grows them at its next lookup of the new slot.
TEST(BitmapRepository, ATextureAddedOnAnotherThreadIsSizedByTheContextsOwner) {
    qotest::TextureContext r;
    const int before = r.context.bitmapManager->records.getCount();
    Qo::PlaneTexture t;
    t.addOwnerReference();
    std::thread loader([&] { Qo::bitmapRepository.add(t, true); });
    // Joined before anything is read, so the record count below is compared after the add has
    // finished, not during it.
    loader.join();
    EXPECT_EQ(r.context.bitmapManager->records.getCount(), before);
    EXPECT_EQ(r.context.textureName(t), 0u); // looked up: grown, not created yet
    EXPECT_EQ(r.context.bitmapManager->records.getCount(), Qo::bitmapRepository.nTextures());
    Qo::bitmapRepository.remove(t);
    t.dropOwnerReference();
}

TEST(BitmapRepository, AddTakesTheLowestFreeSlotAndRemoveFreesIt) {
    qotest::TextureContext r; // one bitmap manager to size
    // Declared after the context, so the slots are released while its bitmap manager still exists.
    Slotted<Qo::PlaneTexture> a, b, c;
    EXPECT_EQ(b->repositoryIndex, a->repositoryIndex + 1);
    EXPECT_EQ(Qo::bitmapRepository.texture(b->repositoryIndex), &b.texture);
    EXPECT_TRUE(Qo::bitmapRepository.hasTexture(b->repositoryIndex));
    EXPECT_EQ(b->getReferenceCount(), 2); // the test's and the slot's
    // With the resize flag every manager has an entry per slot.
    EXPECT_EQ(r.context.bitmapManager->records.getCount(), Qo::bitmapRepository.nTextures());

    const int freed = b->repositoryIndex;
    // Removing gives back the slot's reference, so the count falls from 2 to 1 and the texture
    // lives on through the test's own.
    Qo::bitmapRepository.remove(*b);
    EXPECT_EQ(b->repositoryIndex, -1);
    EXPECT_EQ(b->getReferenceCount(), 1);
    EXPECT_FALSE(Qo::bitmapRepository.hasTexture(freed));
    Qo::PlaneTexture d;
    d.addOwnerReference();
    EXPECT_EQ(Qo::bitmapRepository.add(d, false), freed);
    const int count = Qo::bitmapRepository.nTextures();
    Qo::bitmapRepository.remove(d);
    d.dropOwnerReference();
    // Slotted's destructor removes its texture, and removing one without a slot is fatal, so b has
    // to be back in the repository first. d has just left the freed slot, which is why b gets its
    // old index again.
    Qo::bitmapRepository.add(*b, false); // back for the fixture's own removal
    EXPECT_EQ(b->repositoryIndex, freed);
    EXPECT_EQ(Qo::bitmapRepository.nTextures(), count);
    // Earlier tests may have left free slots below: the count only has to cover the three.
    EXPECT_GT(count, c->repositoryIndex);
}

TEST(BitmapRepository, TheLastReferenceInASlotDestroysAHeapTexture) {
    // The destructor reports through a flag owned by the test, since the object itself can't be
    // asked once it is gone.
    struct Counted : Qo::PlaneTexture {
        bool* gone;
        explicit Counted(bool* g) : gone(g) {}
        ~Counted() override { *gone = true; }
    };
    bool gone = false;
    Counted* t = new Counted(&gone);
    // No owner reference is taken here, so the slot holds the sole one. remove() drops it and
    // deletes the object, and t must not be used afterwards.
    Qo::bitmapRepository.add(*t, false);
    Qo::bitmapRepository.remove(*t);
    EXPECT_TRUE(gone);
}

TEST(BitmapRepositoryDeathTest, RemovingATextureWithoutASlotIsAProgrammingError) {
    Qo::PlaneTexture t;
    // The call runs in a child process, so the abort doesn't end the test run. The second argument
    // must match what the child writes to its error output.
    EXPECT_DEATH(Qo::bitmapRepository.remove(t), "no slot");
}

} // namespace
