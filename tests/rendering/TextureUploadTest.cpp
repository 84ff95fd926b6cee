/*
 * Checks how textures reach GL, first by comparing the calls recorded on a fake, then by drawing
 * on Mesa and reading the pixels back. There are two paths: upload() sends the pixels held in main
 * memory, while createOn() defines empty levels that lock() and unlock() or setMipmap() fill
 * afterwards. Textures sit in repository slots because a context finds its record of a texture,
 * with GL name, use count and lock buffers, by the slot index. Users are counted per context, so
 * each upload() is to be paired with a removeFrom(), and createOn() with destroyOn().
 */
#include "Qo/BitmapManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/Texture.h"

#include "TextureFixtures.h"
#include "support/gl/HeadlessGl.h"
#include "writers/TextureBlockWriter.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using qotest::expectDrawn;
using qotest::GlCall;
using qotest::Slotted;
using qotest::TextureContext;
using Calls = std::vector<GlCall>;

// These let DXT and PVRTC data go up compressed and turn on the anisotropy parameter. Tests that
// make a context without them check the fallbacks.
const char* const allExtensions =
    "GL_EXT_texture_compression_s3tc GL_IMG_texture_compression_pvrtc GL_EXT_texture_filter_anisotropic";

// Neighbouring bytes differ and the pattern repeats only after 256 bytes (1, 8, 15 and so on,
// modulo 256), so data taken from a wrong offset is likely to be noticed.
Bytes sequence(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + 1);
    return b;
}

// The byte count comes from the texture's own size rules, so it is asked for after createPixels()
// has set the fields. It can be 0, as for format 85, and then nothing is copied. Unlike
// qotest::fill() it frees nothing first, so it is meant for textures that hold no pixels yet.
void fillPlane(Qo::PlaneTexture& t, int width, int height, Qo::PixelFormat format, int levels) {
    t.createPixels(width, height, format, levels);
    const Bytes bytes = sequence(size_t(t.pixelsSizeInBytes()));
    if (!bytes.empty())
        std::memcpy(t.pixels, bytes.data(), bytes.size());
}

// The fake records arguments as doubles, so pointers are turned into the same type for comparison.
// A double holds integers exactly up to 2^53, enough for the usual 48-bit addresses.
double address(const void* p) {
    return double(reinterpret_cast<uintptr_t>(p));
}

TEST(TextureUpload, LevelsAboveTheMaximumSizeAreSteppedOver) {
    TextureContext r(allExtensions);
    // Set before the upload, which compares the stored levels with it.
    r.gl.integers[GL_MAX_TEXTURE_SIZE] = {1024};
    Slotted<Qo::PlaneTexture> t;
    fillPlane(*t, 2048, 1024, Qo::PixelFormat_DXT1, 12);
    t->upload(r.context, false);
    const Calls levels = r.gl.named("glCompressedTexImage2D");
    ASSERT_EQ(levels.size(), 11u);
    // The skipped 2048 x 1024 level has 512 x 256 blocks of 8 bytes. The data for GL level 0 must
    // start right behind it, at stored level 1, which is 1024 x 512.
    const int level0 = 512 * 256 * 8;
    EXPECT_EQ(levels[0],
              (GlCall{"glCompressedTexImage2D",
                      {GL_TEXTURE_2D, 0, 0x83F1, 1024, 512, 0, 256 * 128 * 8, address(t->pixels + level0)}}));
    // GL numbers the levels from 0 again after the skip, so its level 10 is stored level 11, where
    // 2048 >> 11 is 1.
    EXPECT_EQ(levels[10].args[1], 10);
    EXPECT_EQ(levels[10].args[3], 1);
    EXPECT_EQ(levels[10].args[4], 1);
    // Eleven levels of a 1024 chain: trilinear.
    EXPECT_EQ(r.gl.named("glTexParameterf")[0],
              (GlCall{"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}}));
}

// A plane is mipmapped when its chain is complete and its size is a power of two. 256 x 256 needs
// nine levels to get down to 1 x 1, so eight give plain linear filtering. 100 x 64 has its full
// seven levels, but 100 is no power of two, so it is left unmipmapped and clamped at the edges.
TEST(TextureUpload, FiltersAndWrapsFollowTheSizeAndTheChain) {
    const struct {
        int width, height, levels;
        Calls parameters;
    } cases[] = {
        {256,
         256,
         8,
         {{"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
          {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}}}},
        {256,
         256,
         9,
         {{"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}},
          {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}}}},
        {100,
         64,
         7,
         {{"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
          {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}},
          {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}},
          {"glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}}},
    };
    for (const auto& c : cases) {
        // A new context for each case starts with an empty call log, so the counts below belong to
        // this one texture.
        TextureContext r;
        Slotted<Qo::PlaneTexture> t;
        fillPlane(*t, c.width, c.height, Qo::PixelFormat_RGBA8888, c.levels);
        t->upload(r.context, false);
        EXPECT_EQ(r.gl.named("glTexParameterf"), c.parameters)
            << c.width << "x" << c.height << " " << c.levels;
        // Every stored level is sent, even where the chosen filter won't sample the smaller ones.
        EXPECT_EQ(r.gl.count("glTexImage2D"), c.levels);
        EXPECT_EQ(r.gl.count("glTexParameteri"), 0) << "no anisotropy without the extension";
    }
}

// Eight levels of a 256 cube end at 2 x 2, and still the cube gets the mipmapped filter, where a
// plane with the same eight levels falls back to linear.
TEST(TextureUpload, ACubeOfEightLevelsOf256IsMipmappedFaceByFace) {
    TextureContext r(allExtensions);
    Slotted<Qo::CubeTexture> cube;
    cube->createPixels(256, Qo::PixelFormat_DXT5, 8);
    // Just sizes and addresses are compared here, so the content can be plain zeros.
    std::memset(cube->pixels, 0, size_t(6 * cube->pixelsSizeInBytes_face()));
    cube->upload(r.context, false);
    // One bind to the cube target serves the six faces; the face is chosen by the target of each
    // level call.
    EXPECT_EQ(r.gl.named("glBindTexture"),
              (Calls{{"glBindTexture", {GL_TEXTURE_CUBE_MAP, double(r.record(*cube).name)}}}));
    EXPECT_EQ(
        r.gl.named("glTexParameterf")[0],
        (GlCall{"glTexParameterf", {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}}));
    EXPECT_EQ(r.gl.named("glTexParameteri"), (Calls{{"glTexParameteri", {GL_TEXTURE_CUBE_MAP, 0x84FE, 2}}}));
    const Calls levels = r.gl.named("glCompressedTexImage2D");
    // Six faces of eight levels. The calls run through all levels of one face before the next, so
    // level l of face f is call f * 8 + l.
    ASSERT_EQ(levels.size(), 48u);
    // Faces lie one after another in memory, each with its whole chain, so face f starts f times
    // this many bytes in. Its level 0 alone is 64 x 64 blocks of 16 bytes.
    const int faceBytes = cube->pixelsSizeInBytes_face();
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(levels[size_t(f * 8)],
                  (GlCall{"glCompressedTexImage2D",
                          {double(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, 0x83F3, 256, 256, 0, 64 * 64 * 16,
                           address(cube->pixels + f * faceBytes)}}));
        EXPECT_EQ(levels[size_t(f * 8 + 7)].args[3], 2); // level 7 is 2 x 2, one block
        EXPECT_EQ(levels[size_t(f * 8 + 7)].args[6], 16);
    }
}

// Several formats share a GL enum: DXT2 goes up as DXT3 and DXT4 as DXT5, and the three 32-bit
// formats go up as GL_RGBA. The 2-bpp PVRTC rows expect 32 bytes although 4 x 4 texels at 2 bits
// are just 4, because short levels are padded.
TEST(TextureUpload, EachFormatGoesUpWithItsCallAndEnum) {
    const struct {
        Qo::PixelFormat format;
        const char* call;
        double glFormat;
        double bytes; // of a 4 x 4 level
    } cases[] = {
        {Qo::PixelFormat_LA88, "glTexImage2D", GL_LUMINANCE_ALPHA, 32},
        {Qo::PixelFormat_RGB888, "glTexImage2D", GL_RGB, 48},
        {Qo::PixelFormat_RGBX8888, "glTexImage2D", GL_RGBA, 64},
        {Qo::PixelFormat_RGBA8888_B, "glTexImage2D", GL_RGBA, 64},
        {Qo::PixelFormat_RGBA8888, "glTexImage2D", GL_RGBA, 64},
        {Qo::PixelFormat_DXT1, "glCompressedTexImage2D", 0x83F1, 8},
        {Qo::PixelFormat_DXT2, "glCompressedTexImage2D", 0x83F2, 16},
        {Qo::PixelFormat_DXT3, "glCompressedTexImage2D", 0x83F2, 16},
        {Qo::PixelFormat_DXT4, "glCompressedTexImage2D", 0x83F3, 16},
        {Qo::PixelFormat_DXT5, "glCompressedTexImage2D", 0x83F3, 16},
        {Qo::PixelFormat_PVRTC_RGB_2BPP, "glCompressedTexImage2D", 0x8C01, 32},
        {Qo::PixelFormat_PVRTC_RGBA_2BPP, "glCompressedTexImage2D", 0x8C03, 32},
        {Qo::PixelFormat_PVRTC_RGB_4BPP, "glCompressedTexImage2D", 0x8C00, 32},
        {Qo::PixelFormat_PVRTC_RGBA_4BPP, "glCompressedTexImage2D", 0x8C02, 32},
    };
    for (const auto& c : cases) {
        TextureContext r(allExtensions);
        Slotted<Qo::PlaneTexture> t;
        // Two levels, so that the second call also shows whether the data pointer advanced by the
        // stored size of the first.
        fillPlane(*t, 4, 4, c.format, 2);
        t->upload(r.context, false);
        const Calls sent = r.gl.named(c.call);
        ASSERT_EQ(sent.size(), 2u) << int(c.format);
        const double level1 = address(t->pixels + Qo::Texture::levelSizeInBytes(c.format, 4, 4));
        // The two GL calls order their arguments differently: the data pointer is argument 8 of
        // glTexImage2D and argument 7 of glCompressedTexImage2D.
        if (std::string(c.call) == "glTexImage2D") {
            EXPECT_EQ(sent[0], (GlCall{c.call,
                                       {GL_TEXTURE_2D, 0, c.glFormat, 4, 4, 0, c.glFormat, GL_UNSIGNED_BYTE,
                                        address(t->pixels)}}))
                << int(c.format);
            EXPECT_EQ(sent[1].args[8], level1) << int(c.format);
        } else {
            // The pointer is compared with itself, which leaves it unchecked, because a padded
            // level is not sent from the texture's own memory. The number of bytes received is
            // checked instead.
            EXPECT_EQ(sent[0].args,
                      (std::vector<double>{GL_TEXTURE_2D, 0, c.glFormat, 4, 4, 0, c.bytes, sent[0].args[7]}))
                << int(c.format);
            EXPECT_EQ(sent[0].bytes.size(), size_t(c.bytes));
        }
    }
}

TEST(TextureUpload, PvrtcLevelsGoUpAsAtLeast32Bytes) {
    TextureContext r(allExtensions);
    Slotted<Qo::PlaneTexture> four, two;
    fillPlane(*four, 4, 4, Qo::PixelFormat_PVRTC_RGBA_4BPP, 2);
    four->upload(r.context, false);
    const Calls levels = r.gl.named("glCompressedTexImage2D");
    ASSERT_EQ(levels.size(), 2u);
    // 4 x 4 at 4 bits is 8 bytes, but the stored level already has the 32-byte minimum, so it is
    // sent in place without a copy.
    EXPECT_EQ(levels[0].args[6], 32);
    EXPECT_EQ(levels[0].args[7], address(four->pixels));
    EXPECT_EQ(levels[1].args[7], address(four->pixels + 32)); // the stored level is 32 bytes

    // A 4 x 4 2-bpp level stores 4 bytes; GL gets them and 28 zeros.
    r.gl.clear();
    fillPlane(*two, 4, 4, Qo::PixelFormat_PVRTC_RGB_2BPP, 1);
    two->upload(r.context, false);
    // The four stored bytes come first and the rest is zero. The content is compared and not the
    // address, since the padded data has to come from another buffer.
    Bytes expected(32, 0);
    std::memcpy(expected.data(), two->pixels, 4);
    EXPECT_EQ(r.gl.named("glCompressedTexImage2D").at(0).bytes, expected);
}

TEST(TextureUpload, WithoutTheExtensionsDxtGoesUpDecodedAndPvrtcNotAtAll) {
    TextureContext r;
    // With a limit of 4 the 8 x 8 level is left out and 4 x 4, 2 x 2 and 1 x 1 remain, which is
    // again a complete chain and so is sampled trilinearly.
    r.gl.integers[GL_MAX_TEXTURE_SIZE] = {4};
    Slotted<Qo::PlaneTexture> dxt1, dxt5, pvrtc;
    fillPlane(*dxt1, 8, 8, Qo::PixelFormat_DXT1, 4);
    dxt1->upload(r.context, false);
    EXPECT_EQ(r.gl.count("glCompressedTexImage2D"), 0);
    Calls sent = r.gl.named("glTexImage2D");
    ASSERT_EQ(sent.size(), 3u); // the same step over the 8 x 8 level
    EXPECT_EQ(sent[0].args[2], GL_RGB);
    EXPECT_EQ(sent[0].args[3], 4);
    EXPECT_EQ(r.gl.named("glTexParameterf")[0].args[2], GL_LINEAR_MIPMAP_LINEAR);

    // Cleared so that the first recorded call below belongs to the DXT5 texture. It decodes to
    // GL_RGBA because it carries alpha, while DXT1 above became GL_RGB.
    r.gl.clear();
    fillPlane(*dxt5, 4, 4, Qo::PixelFormat_DXT5, 1);
    dxt5->upload(r.context, false);
    EXPECT_EQ(r.gl.named("glTexImage2D").at(0).args[2], GL_RGBA);

    r.gl.clear();
    fillPlane(*pvrtc, 8, 8, Qo::PixelFormat_PVRTC_RGBA_4BPP, 1);
    pvrtc->upload(r.context, false);
    EXPECT_EQ(r.gl.count("glCompressedTexImage2D") + r.gl.count("glTexImage2D"), 0);
    // The user is counted although no level was sent, so a caller pairs the upload with a removal
    // in the same way whether or not the format is supported.
    EXPECT_EQ(r.record(*pvrtc).useCount, 1);
}

// The second upload finds the texture already on the context and just raises the use count from 1
// to 2: no new name, no data. uploadedContextCount stays at 1 because it counts contexts, not
// users.
TEST(TextureUpload, UseCountsPairUploadsWithRemovals) {
    TextureContext r;
    Slotted<Qo::PlaneTexture> t;
    fillPlane(*t, 4, 4, Qo::PixelFormat_RGBA8888, 1);
    t->upload(r.context, false);
    t->upload(r.context, false);
    EXPECT_EQ(r.gl.count("glGenTextures"), 1);
    EXPECT_EQ(r.gl.count("glTexImage2D"), 1);
    EXPECT_EQ(r.record(*t).useCount, 2);
    EXPECT_EQ(t->uploadedContextCount, 1u);
    // Kept aside because the record's name returns to 0 with the last removal, and the deletion
    // has to be matched with the old one.
    const double name = r.record(*t).name;

    // 2 to 1: the GL object stays under the same name. The second removal reaches 0 and deletes
    // it.
    t->removeFrom(r.context);
    EXPECT_EQ(r.gl.count("glDeleteTextures"), 0);
    EXPECT_EQ(r.record(*t).name, name);
    t->removeFrom(r.context);
    EXPECT_EQ(r.gl.named("glDeleteTextures"), (Calls{{"glDeleteTextures", {1, name}}}));
    EXPECT_EQ(r.record(*t).name, 0u);
    EXPECT_EQ(t->uploadedContextCount, 0u);

    // Already on the context: freeing main memory still happens.
    t->upload(r.context, false);
    // The first upload kept the pixels; this one sends nothing but still has to honour the request
    // to free them.
    t->upload(r.context, true);
    EXPECT_EQ(t->pixels, nullptr);
    EXPECT_EQ(t->sizeInMainMemory(), 0);
    // Two removals for the two uploads above.
    t->removeFrom(r.context);
    t->removeFrom(r.context);
}

// The cube rows include RGBA8888 and 2-bpp PVRTC, which planes do upload. What a format can do
// therefore depends on the kind of texture, and one accepted for planes must not be assumed to
// work for cubes.
TEST(TextureUpload, UnhandledFormatsCountTheUserAndSendNoLevel) {
    const struct {
        bool cube;
        Qo::PixelFormat format;
    } cases[] = {{false, Qo::PixelFormat_L8},           {false, Qo::PixelFormat_RGBA4444},
                 {false, Qo::PixelFormat(85)},          {false, Qo::PixelFormat_BC5},
                 {false, Qo::PixelFormat_ETC1},         {true, Qo::PixelFormat_RGBA8888},
                 {true, Qo::PixelFormat_PVRTC_RGB_2BPP}};
    for (const auto& c : cases) {
        TextureContext r(allExtensions);
        Slotted<Qo::PlaneTexture> plane;
        Slotted<Qo::CubeTexture> cube;
        // Both slots are filled in each case but just the chosen one is used. The cast gives the
        // two branches the common base type that the conditional needs.
        Qo::Texture& t = c.cube ? static_cast<Qo::Texture&>(*cube) : *plane;
        if (c.cube)
            cube->createPixels(4, c.format, 1);
        else
            fillPlane(*plane, 4, 4, c.format, 1);
        // Has to exist before the upload so that it catches the line logged there. Exactly one is
        // expected, and it must mention the upload.
        qotest::LogLines log(Qo::log_bitmap);
        t.upload(r.context, false);
        ASSERT_EQ(log.lines.size(), 1u) << int(c.format);
        EXPECT_NE(log.lines[0].find("upload"), std::string::npos) << log.lines[0];
        // A GL name is made even though no level follows, and the removal below must delete it
        // again.
        EXPECT_EQ(r.gl.count("glGenTextures"), 1) << int(c.format);
        EXPECT_EQ(r.gl.count("glTexImage2D") + r.gl.count("glCompressedTexImage2D"), 0) << int(c.format);
        EXPECT_EQ(r.record(t).useCount, 1);
        t.removeFrom(r.context);
        EXPECT_EQ(r.gl.count("glDeleteTextures"), 1);
    }
}

TEST(TextureUpload, DirectTexturesDefineLockAndSetLevels) {
    TextureContext r;
    Slotted<Qo::PlaneTexture> rgba, luminance, small;
    // Direct textures are described by their fields alone. createPixels() is not called, so there
    // is nothing in main memory to send.
    rgba->width = 8;
    rgba->height = 4;
    rgba->nMipmaps = 2;
    rgba->format = Qo::PixelFormat_RGBA8888;
    EXPECT_TRUE(rgba->createOn(r.context));
    const double name = r.record(*rgba).name;
    // The whole write sequence is compared, so order matters: the name is made and bound before
    // levels are defined on it. Both levels, 8 x 4 and 4 x 2, get a null data pointer, which
    // reserves storage without filling it. The filter is plain linear in spite of the second
    // level.
    EXPECT_EQ(r.gl.writes(),
              (Calls{{"glGenTextures", {1, name}},
                     {"glBindTexture", {GL_TEXTURE_2D, name}},
                     {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
                     {"glTexImage2D", {GL_TEXTURE_2D, 1, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
                     {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}}}));
    EXPECT_EQ(r.record(*rgba).useCount, 1);
    EXPECT_EQ(rgba->uploadedContextCount, 1u);

    unsigned char* pixels = nullptr;
    int pitch = 0;
    // Level 1 is 4 x 2 texels, so the pitch is 4 texels of 4 bytes and the buffer filled below is
    // two such rows, 32 bytes.
    ASSERT_TRUE(rgba->lock(r.context, 1, pixels, pitch));
    EXPECT_EQ(pitch, 4 * 4);
    std::memset(pixels, 5, size_t(pitch * 2));
    // The record keeps the buffer until unlock() sends it. A null entry means that nothing is
    // locked, which is why the second unlock below returns false.
    EXPECT_EQ(r.record(*rgba).lockBuffers[1], pixels);
    r.gl.clear();
    EXPECT_TRUE(rgba->unlock(r.context, 1));
    EXPECT_EQ(r.gl.named("glTexImage2D"),
              (Calls{{"glTexImage2D",
                      {GL_TEXTURE_2D, 1, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, address(pixels)}}}));
    EXPECT_EQ(r.record(*rgba).lockBuffers[1], nullptr);
    EXPECT_FALSE(rgba->unlock(r.context, 1)); // nothing pending

    luminance->width = 5;
    luminance->height = 3;
    luminance->nMipmaps = 1;
    luminance->format = Qo::PixelFormat_L8;
    r.gl.clear();
    EXPECT_TRUE(luminance->createOn(r.context));
    EXPECT_EQ(r.gl.count("glTexParameteri"), 0); // no filter for L8
    ASSERT_TRUE(luminance->lock(r.context, 0, pixels, pitch));
    // Five texels of one byte: rows are packed without padding to a multiple of four, so the three
    // rows take 15 bytes.
    EXPECT_EQ(pitch, 5);
    std::memset(pixels, 1, 15);
    EXPECT_TRUE(luminance->unlock(r.context, 0));
    EXPECT_EQ(r.gl.named("glTexImage2D").back().args[2], GL_LUMINANCE);

    // What they do not handle.
    small->width = small->height = 2;
    small->nMipmaps = 1;
    // RGB888 is accepted by upload() but not by the direct path, so a format has to be checked
    // against the path it will take.
    small->format = Qo::PixelFormat_RGB888;
    r.gl.clear();
    EXPECT_FALSE(small->createOn(r.context));
    EXPECT_EQ(r.gl.count("glTexImage2D"), 0);
    EXPECT_FALSE(small->lock(r.context, 0, pixels, pitch));
    // The pointer still held the buffer from the luminance lock, so null here shows that a failed
    // lock overwrites it.
    EXPECT_EQ(pixels, nullptr);
    // Level 16 is far beyond the two levels of this texture and must be refused.
    EXPECT_FALSE(rgba->lock(r.context, 16, pixels, pitch));
    // Twelve bytes are a full 2 x 2 level of RGB888, so the refusal is due to the format and not
    // to missing data.
    const unsigned char level[12] = {};
    EXPECT_FALSE(small->setMipmap(r.context, 0, level));
    EXPECT_EQ(r.gl.count("glTexImage2D") + r.gl.count("glTexSubImage2D"), 0);

    // destroyOn deletes the object and forgets it.
    rgba->destroyOn(r.context);
    // The log was cleared after the texture was created, and the name saved at that time must be
    // the one deleted. The use count goes to 0 along with it.
    EXPECT_EQ(r.gl.named("glDeleteTextures"), (Calls{{"glDeleteTextures", {1, name}}}));
    EXPECT_EQ(r.record(*rgba).useCount, 0);
    EXPECT_EQ(r.record(*rgba).name, 0u);
    EXPECT_EQ(rgba->uploadedContextCount, 0u);
    luminance->destroyOn(r.context);
    small->destroyOn(r.context);
}

// ---- on Mesa ----

TEST(TextureUploadGl, UploadedTexturesDrawTheirTexels) {
    // The 16 x 16 target is larger than any viewport used in this test, so every drawn texel can
    // be read back.
    qotest::HeadlessGl headless(16, 16);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;

    Slotted<Qo::PlaneTexture> rgba;
    std::vector<qotest::Rgba> expected;
    Bytes bytes;
    // The sixteen texels all differ, from (0, 255, 0) to (240, 15, 75), so a flipped row or
    // swapped channel fails the comparison.
    for (int i = 0; i < 16; ++i) {
        const qotest::Rgba c = {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5), 255};
        expected.push_back(c);
        bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
    }
    qotest::fill(*rgba, 4, 4, Qo::PixelFormat_RGBA8888, 1, bytes);
    // Main memory is freed by this upload, so what is drawn afterwards can come from GL alone.
    rgba->upload(ctx, true);
    expectDrawn(ctx, *rgba, 4, 4, expected, "RGBA8888");

    // 5 x 3 RGB: rows of 15 bytes, and a non-power-of-two size that draws only when
    // clamped and not mipmapped.
    Slotted<Qo::PlaneTexture> rgb;
    bytes.clear();
    expected.clear();
    for (int i = 0; i < 15; ++i) {
        const qotest::Rgba c = {uint8_t(i * 17), uint8_t(i * 3), uint8_t(200 - i * 9), 255};
        expected.push_back(c);
        bytes.insert(bytes.end(), {c.r, c.g, c.b});
    }
    // With GL's default unpack alignment of 4 each row would be read as 16 bytes, and the second
    // and third rows would come out shifted.
    qotest::fill(*rgb, 5, 3, Qo::PixelFormat_RGB888, 1, bytes);
    rgb->upload(ctx, true);
    expectDrawn(ctx, *rgb, 5, 3, expected, "RGB888 5x3");

    Slotted<Qo::PlaneTexture> la;
    // The first byte of a pair is the luminance, repeated in red, green and blue, and the second
    // is the alpha: 90, 128 draws as (90, 90, 90, 128).
    qotest::fill(*la, 2, 2, Qo::PixelFormat_LA88, 1, {10, 255, 90, 128, 170, 64, 250, 0});
    la->upload(ctx, true);
    expectDrawn(ctx, *la, 2, 2,
                {{10, 10, 10, 255}, {90, 90, 90, 128}, {170, 170, 170, 64}, {250, 250, 250, 0}}, "LA88");

    // Linear filtering: a black and a white texel drawn four pixels wide blend in between.
    Slotted<Qo::PlaneTexture> pair;
    qotest::fill(*pair, 2, 1, Qo::PixelFormat_RGBA8888, 1, {0, 0, 0, 255, 255, 255, 255, 255});
    pair->upload(ctx, true);
    Qo::gl->BindTexture(GL_TEXTURE_2D, ctx.textureName(*pair));
    Qo::gl->TexParameteri(GL_TEXTURE_2D, 0x84FE, 1);
    Qo::gl->Viewport(0, 0, 4, 1);
    qotest::drawTexturedQuad(ctx.textureName(*pair));
    const std::vector<qotest::Rgba> row = qotest::readPixels(0, 0, 4, 1);
    // The centres of the inner pixels fall a quarter and three quarters of the way between the two
    // texels, so about 64 and 191 are expected. Nearest sampling would give 0 and 255 and miss
    // these bounds.
    EXPECT_GT(row[1].r, 20);
    EXPECT_LT(row[1].r, 235);
    EXPECT_GT(row[2].r, row[1].r);

    // A full chain is sampled trilinearly: drawn into one pixel, the 1 x 1 level shows.
    Slotted<Qo::PlaneTexture> chain;
    Bytes levels;
    // 64 bytes for the 4 x 4 level. The loop then sets red and alpha, and the 2 x 2 and 1 x 1
    // levels are appended in the order in which a chain is stored. Each level has its own colour,
    // so the drawn pixel tells which one was sampled.
    levels.insert(levels.end(), 16 * 4, 0);
    for (int i = 0; i < 16; ++i)
        levels[size_t(4 * i)] = 255, levels[size_t(4 * i + 3)] = 255; // red 4 x 4
    for (int i = 0; i < 4; ++i)
        levels.insert(levels.end(), {0, 255, 0, 255}); // green 2 x 2
    levels.insert(levels.end(), {0, 0, 255, 255});     // blue 1 x 1
    qotest::fill(*chain, 4, 4, Qo::PixelFormat_RGBA8888, 3, levels);
    chain->upload(ctx, true);
    // Four texels across fall into one pixel, and log2(4) = 2 selects the third level.
    Qo::gl->Viewport(0, 0, 1, 1);
    qotest::drawTexturedQuad(ctx.textureName(*chain));
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 1, 1, {0, 0, 255, 255}, 8));

    // Without S3TC on this driver or with it, a DXT1 texture draws its colours.
    Slotted<Qo::PlaneTexture> dxt;
    // The endpoints are RGB565, pure red and pure blue, and each texel uses index 0, the first
    // endpoint. Blue in the result would mean that endpoints or indices were mixed up.
    qotest::fill(*dxt, 4, 4, Qo::PixelFormat_DXT1, 1,
                 qotest::dxtColourBlock(0xF800, 0x001F, qotest::sameIndex(0)));
    dxt->upload(ctx, true);
    expectDrawn(ctx, *dxt, 4, 4, std::vector<qotest::Rgba>(16, {255, 0, 0, 255}), "DXT1");

    // One removal for each upload, done while the context still exists to delete the GL objects.
    for (auto* t : {&rgba.texture, &rgb.texture, &la.texture, &pair.texture, &chain.texture, &dxt.texture})
        t->removeFrom(ctx);
}

TEST(TextureUploadGl, DirectTexturesShowWhatWasWritten) {
    qotest::HeadlessGl headless(16, 16);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;

    // L8, 3 wide: rows of 3 bytes.
    Slotted<Qo::PlaneTexture> luminance;
    luminance->width = 3;
    luminance->height = 2;
    luminance->nMipmaps = 1;
    luminance->format = Qo::PixelFormat_L8;
    ASSERT_TRUE(luminance->createOn(ctx));
    // GL's default minifying filter uses mipmaps, and with a single level the texture would count
    // as incomplete. The call acts on the texture that createOn() left bound.
    Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST); // L8 gets no filter
    unsigned char* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(luminance->lock(ctx, 0, pixels, pitch));
    ASSERT_EQ(pitch, 3);
    // Two rows of three. Read with rows aligned to 4 bytes, the second row would start at 200
    // instead of 150.
    const uint8_t values[6] = {0, 50, 100, 150, 200, 250};
    std::memcpy(pixels, values, 6);
    ASSERT_TRUE(luminance->unlock(ctx, 0));
    std::vector<qotest::Rgba> expected;
    for (uint8_t v : values)
        expected.push_back({v, v, v, 255});
    expectDrawn(ctx, *luminance, 3, 2, expected, "L8");

    // RGBA8888 level 1 of a 4 x 4 texture: pitch 4 x 2 (level 2 only completes the chain).
    Slotted<Qo::PlaneTexture> rgba;
    rgba->width = rgba->height = 4;
    rgba->nMipmaps = 3;
    rgba->format = Qo::PixelFormat_RGBA8888;
    ASSERT_TRUE(rgba->createOn(ctx));
    // Level 0 becomes red and level 1 green, so the colour drawn tells which level was sampled.
    // Blue holds the byte offset of the texel, which also shows its place within the level.
    for (int level = 0; level < 2; ++level) {
        ASSERT_TRUE(rgba->lock(ctx, level, pixels, pitch));
        EXPECT_EQ(pitch, 4 * (4 >> level));
        // The bound is pitch times rows: 16 * 4 = 64 bytes at level 0 and 8 * 2 = 16 at level 1.
        for (int i = 0; i < pitch * (4 >> level); i += 4) {
            pixels[i] = uint8_t(level ? 0 : 255);
            pixels[i + 1] = uint8_t(level ? 255 : 0);
            pixels[i + 2] = uint8_t(i);
            pixels[i + 3] = 255;
        }
        ASSERT_TRUE(rgba->unlock(ctx, level));
    }
    Qo::gl->BindTexture(GL_TEXTURE_2D, ctx.textureName(*rgba));
    // createOn() chose plain linear filtering, which never looks past level 0, so mipmapping is
    // switched on here.
    Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    Qo::gl->Viewport(0, 0, 2, 2); // minified by two: level 1
    qotest::drawTexturedQuad(ctx.textureName(*rgba));
    EXPECT_TRUE(qotest::pixelsNear(0, 0, 1, 1, {0, 255, 0, 255}, 2));
    // The last texel of level 1 starts at byte 12, hence the blue of 12; the first one starts at
    // 0.
    EXPECT_TRUE(qotest::pixelsNear(1, 1, 1, 1, {0, 255, 12, 255}, 2));

    // RGBA4444 through setMipmap.
    Slotted<Qo::PlaneTexture> packed;
    packed->width = packed->height = 2;
    packed->nMipmaps = 1;
    packed->format = Qo::PixelFormat_RGBA4444;
    ASSERT_TRUE(packed->createOn(ctx));
    // Four bits each for red, green, blue and alpha, from the high end of the word down. A value v
    // expands to v * 17, so 0xF becomes 255 and 0x8 becomes 136.
    const uint16_t words[4] = {0xF00F, 0x0F0F, 0x00FF, 0x888F};
    ASSERT_TRUE(packed->setMipmap(ctx, 0, reinterpret_cast<const unsigned char*>(words)));
    expectDrawn(ctx, *packed, 2, 2,
                {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {136, 136, 136, 255}}, "RGBA4444");

    // Each texture got one createOn() and gets one destroyOn(), before the headless context goes
    // away.
    for (auto* t : {&luminance.texture, &rgba.texture, &packed.texture})
        t->destroyOn(ctx);
}

} // namespace
