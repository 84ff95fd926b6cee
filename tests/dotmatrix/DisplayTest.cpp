// The palette presets, the display's texel layouts and frame, its textures on the recording
// GL fake, and a refreshed texture read back on headless Mesa.

#include "DotMatrixFixtures.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "support/MissingSetup.h"
#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"

#include <cstdio>

using namespace qotest;

namespace {

// Formats four bytes as eight upper-case hex digits in memory order, so bytes FF 66 00 FF give
// "FF6600FF". The buffer's ninth char holds the terminating null.
std::string hex(const uint8_t* c) {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", c[0], c[1], c[2], c[3]);
    return text;
}

TEST(DotMatrixPresets, EveryColourFollowsTheShadeRule) {
    // Three shades per preset, from dim to full. Black is not listed because the lambda below
    // supplies it.
    const char* shades[8][3] = {
        {"333300", "999900", "FFFF00"}, {"330033", "990099", "FF00FF"}, {"003333", "009999", "00FFFF"},
        {"003311", "009933", "00FF66"}, {"111133", "333399", "6666FF"}, {"331100", "993300", "FF6600"},
        {"113300", "339900", "66FF00"}, {"331111", "993333", "FF6666"},
    };
    // Shade 0 and anything below it is black; shades 1 to 3 pick from the table. This lets the
    // rule ask for v - 1 at value 0, which gives -1, without reading outside the array.
    auto s = [&](int p, int i) { return i <= 0 ? std::string("000000") : std::string(shades[p][i - 1]); };
    for (int p = 0; p < 8; ++p)
        for (int v = 0; v < 3; ++v) {
            // The four roles of a dot value are one shade up at alpha FF, its own shade at D0, one
            // shade down at C8, and its own shade at C8. For preset 5, value 2, that gives
            // FF6600FF, 993300D0, 331100C8 and 993300C8.
            const std::vector<std::string> expected = {s(p, v + 1) + "FF", s(p, v) + "D0", s(p, v - 1) + "C8",
                                                       s(p, v) + "C8"};
            std::vector<std::string> actual;
            // Colours lie in groups of four per value, so value 2 starts at index 8.
            for (int role = 0; role < 4; ++role)
                actual.push_back(hex(DotMatrixColors[p][4 * v + role]));
            EXPECT_EQ(actual, expected) << "preset " << p << " value " << v;
        }
    // Written out by hand so that one group is checked without going through the lambda that
    // builds the other expectations.
    const std::vector<std::string> orangeFull = {"FF6600FF", "993300D0", "331100C8", "993300C8"};
    EXPECT_EQ((std::vector<std::string>{hex(DotMatrixColors[5][8]), hex(DotMatrixColors[5][9]),
                                        hex(DotMatrixColors[5][10]), hex(DotMatrixColors[5][11])}),
              orangeFull);
}

TEST(DotMatrixPresets, TheCopyClampsThePresetNumber) {
    DotMatrixPalette palette;
    // Pairs of requested and expected preset. Numbers below 0 land on 0 and those above 7 on 7,
    // including the extremes of int.
    const int cases[][2] = {{9, 7}, {-1, 0}, {3, 3}, {INT_MIN, 0}, {INT_MAX, 7}};
    for (const auto& c : cases) {
        copyDotMatrixPreset(palette, c[0]);
        // 48 bytes are the whole palette: 3 values times 4 roles times 4 bytes.
        EXPECT_EQ(std::memcmp(palette.colours, DotMatrixColors[c[1]], 48), 0) << c[0];
    }
}

// Shares one device, with a preset 0 palette and a cleared buffer, and the recorded GL context its
// displays draw to. Members die in reverse order, so the device goes before the context, and both
// go before the base destructor empties the repository and the allocator.
class Display : public DotMatrixTest {
protected:
    RecordedContext recorded;
    DotMatrixDevice device;
    DotMatrixPalette* palette = nullptr;
    void SetUp() override {
        palette = device.createPalette();
        copyDotMatrixPreset(*palette, 0);
        device.palette = palette;
        device.clearPresentBuffer(0);
    }
    // The context has to be set before initialize, which creates the textures through it. Mode is
    // the number of texels per dot side, 1 to 3.
    DotMatrixDisplay* make(int mode) {
        DotMatrixDisplay* d = device.createDisplay();
        d->context = &recorded.context;
        d->initialize(mode);
        return d;
    }
    // Reads n texels of row y from the display's own copy, starting at x, so a run can be compared
    // as one vector.
    std::vector<uint16_t> texels(const DotMatrixDisplay& d, int x, int y, int n) {
        std::vector<uint16_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(d.texelAt(x + i, y));
        return out;
    }
};

TEST_F(Display, FullDotOfPresetZeroInEachMode) {
    // The buffer has 128 dots per row, so this sets dot (7, 5) to full and the next line sets its
    // right neighbour to half.
    device.presentBuffer[5 * 128 + 7] = 2;
    device.presentBuffer[5 * 128 + 8] = 1;
    DotMatrixDisplay* m1 = make(1);
    DotMatrixDisplay* m2 = make(2);
    DotMatrixDisplay* m3 = make(3);
    for (DotMatrixDisplay* d : {m1, m2, m3})
        d->refresh(device.presentBuffer, palette);
    // Dots start 3 texels in, after the frame. Mode 1 uses the fourth role, and each channel keeps
    // its high four bits: 999900C8 becomes 0x990C.
    EXPECT_EQ(m1->texelAt(3 + 7, 3 + 5), 0x990C);
    EXPECT_EQ(m1->texelAt(3 + 8, 3 + 5), 0x330C) << "half";
    EXPECT_EQ(m1->texelAt(3 + 6, 3 + 5), 0x000C) << "dark";
    // mode 2: t0 t1 / t1 t2
    EXPECT_EQ(texels(*m2, 3 + 14, 3 + 10, 2), (std::vector<uint16_t>{0xFF0F, 0x990D}));
    EXPECT_EQ(texels(*m2, 3 + 14, 3 + 11, 2), (std::vector<uint16_t>{0x990D, 0x330C}));
    // mode 3: a full dot beside a half one (the pair written across both)
    EXPECT_EQ(texels(*m3, 3 + 21, 3 + 15, 6),
              (std::vector<uint16_t>{0x330C, 0x990D, 0x330C, 0x000C, 0x330D, 0x000C}));
    // Middle row of the two 3 by 3 dots: the brightest role in the centre, the second role on the
    // edges. The rows above and below have the third role in their corners. The half dot follows
    // the same pattern one shade lower.
    EXPECT_EQ(texels(*m3, 3 + 21, 3 + 16, 6),
              (std::vector<uint16_t>{0x990D, 0xFF0F, 0x990D, 0x330D, 0x990F, 0x330D}));
    EXPECT_EQ(texels(*m3, 3 + 21, 3 + 17, 6),
              (std::vector<uint16_t>{0x330C, 0x990D, 0x330C, 0x000C, 0x330D, 0x000C}));
}

// The displays are never refreshed here, so the frame must already be in place after initialize.
TEST_F(Display, StaticFrameOfEachMode) {
    for (int mode = 1; mode <= 3; ++mode) {
        DotMatrixDisplay* d = make(mode);
        // With 3 frame texels on each side the panel covers w + 6 by h + 6 of the 512 by 128
        // texture, at most 390 by 102 in mode 3.
        const int w = 128 * mode, h = 32 * mode;
        auto expectRow = [&](int y, uint16_t inner) {
            std::vector<uint16_t> expected(512, 0);
            // The outer two texels on each side are opaque black; the rest of the row has the
            // given inner value. Texels right of the panel stay 0.
            for (int x = 0; x < w + 6; ++x)
                expected[size_t(x)] = x < 2 || x >= w + 4 ? 0x000F : inner;
            EXPECT_EQ(texels(*d, 0, y, 512), expected) << "mode " << mode << " row " << y;
        };
        expectRow(0, 0x000F);
        expectRow(1, 0x000F);
        expectRow(2, 0x000A);
        expectRow(h + 3, 0x000A);
        expectRow(h + 4, 0x000F);
        expectRow(h + 5, 0x000F);
        if (h + 6 < 128) {
            EXPECT_EQ(texels(*d, 0, h + 6, 512), std::vector<uint16_t>(512, 0));
        }
    }
    DotMatrixDisplay* d = make(1);
    std::vector<uint16_t> row2 = {0x000F, 0x000F};
    // 2 + 130 + 2 + 378 makes 512; the 130 are the 128 dots' width plus one inner frame texel on
    // each side.
    row2.insert(row2.end(), 130, 0x000A);
    row2.insert(row2.end(), {0x000F, 0x000F});
    row2.insert(row2.end(), 378, 0);
    EXPECT_EQ(texels(*d, 0, 2, 512), row2) << "mode 1, row 2 as listed";
}

TEST_F(Display, TexturesAreMadeUploadedInTurnBoundAndReleased) {
    recorded.gl.clear();
    DotMatrixDisplay* d = make(3);
    ASSERT_EQ(recorded.gl.count("glTexImage2D"), 2);
    // The last argument is the pixel pointer: storage is allocated for both textures without data.
    for (const GlCall& call : recorded.gl.named("glTexImage2D"))
        EXPECT_EQ(call, GlCall("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 512, 128, 0, GL_RGBA,
                                                GL_UNSIGNED_SHORT_4_4_4_4, 0}));
    std::vector<GlCall> params = recorded.gl.named("glTexParameteri");
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        int nearest = 0;
        // In glTexParameteri, argument 1 is the parameter and argument 2 its value. A count of 2
        // means one setting per texture.
        for (const GlCall& call : params)
            nearest += call.args[1] == p && call.args[2] == GL_NEAREST;
        EXPECT_EQ(nearest, 2);
    }
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        int clamp = 0;
        for (const GlCall& call : params)
            clamp += call.args[1] == p && call.args[2] == GL_CLAMP_TO_EDGE;
        EXPECT_EQ(clamp, 2);
    }
    // The GL names of the two textures.
    const uint32_t name0 = recorded.context.bitmapManager->records[d->textures[0].repositoryIndex].name;
    const uint32_t name1 = recorded.context.bitmapManager->records[d->textures[1].repositoryIndex].name;
    // The upload order below could not be told apart if both names were equal.
    ASSERT_NE(name0, name1);

    Qo::EffectMaterial material;
    Qo::EffectMaterial::Parameter& p = material.parameters.add();
    p.kind = Qo::EffectMaterial::Kind_Texture;
    p.name = Qo::PureString("textureSampler");
    std::vector<double> uploadedTo;
    std::vector<const Qo::Texture*> bound;
    // Each refresh moves to the other texture before uploading. Starting from index 0, three turns
    // give 1, 0, 1, and setOnMaterial must hand over the one just filled.
    for (int i = 0; i < 3; ++i) {
        recorded.gl.clear();
        d->refresh(device.presentBuffer, palette);
        std::vector<GlCall> binds = recorded.gl.named("glBindTexture");
        ASSERT_FALSE(binds.empty());
        // The last bind before the upload names the texture that receives it. The log is cleared
        // each turn, so older binds do not count.
        uploadedTo.push_back(binds.back().args[1]);
        ASSERT_EQ(recorded.gl.count("glTexSubImage2D"), 1);
        const GlCall sub = recorded.gl.named("glTexSubImage2D")[0];
        // Arguments 4, 5 and 7 of glTexSubImage2D are width, height and type: the whole texture is
        // sent each time.
        EXPECT_EQ(sub.args[4], 512);
        EXPECT_EQ(sub.args[5], 128);
        EXPECT_EQ(sub.args[7], GL_UNSIGNED_SHORT_4_4_4_4);
        d->setOnMaterial(material);
        bound.push_back(material.parameters[0].texture.get());
    }
    EXPECT_EQ(uploadedTo, (std::vector<double>{double(name1), double(name0), double(name1)}));
    EXPECT_EQ(bound, (std::vector<const Qo::Texture*>{&d->textures[1], &d->textures[0], &d->textures[1]}));
    // Takes the display's texture out of the material before the display releases it.
    material.setParameterValue(0, nullptr);

    recorded.gl.clear();
    d->removeFrom();
    EXPECT_EQ(recorded.gl.count("glDeleteTextures"), 2);
    d->removeFrom();
    EXPECT_EQ(recorded.gl.count("glDeleteTextures"), 2) << "released once";
}

TEST_F(Display, DestructionGivesTheSlotsBack) {
    // Slots that exist beforehand may belong to others, so the final loop checks only indices from
    // here up.
    const int before = Qo::bitmapRepository.nTextures();
    {
        DotMatrixDevice other;
        DotMatrixDisplay* d = other.createDisplay();
        // The slot is taken when the display is created; neither a context nor initialize is
        // needed for it.
        const int slot = d->textures[0].repositoryIndex;
        ASSERT_GE(slot, 0);
        EXPECT_EQ(Qo::bitmapRepository.texture(slot), &d->textures[0]);
        EXPECT_EQ(d->textures[0].getReferenceCount(), 2) << "the display's own and the repository's";
    }
    for (int i = 0; i < Qo::bitmapRepository.nTextures(); ++i)
        EXPECT_FALSE(Qo::bitmapRepository.hasTexture(i) && i >= before) << i;
}

TEST_F(Display, MissingPaletteOrSamplerDoesNothing) {
    DotMatrixDisplay* d = make(1);
    recorded.gl.clear();
    d->refresh(device.presentBuffer, nullptr);
    EXPECT_EQ(recorded.gl.count("glTexSubImage2D"), 0);
    // Without a palette the refresh stops before switching textures, so the index keeps its
    // initial 0.
    EXPECT_EQ(d->currentTexture, 0);
    Qo::EffectMaterial material;
    d->setOnMaterial(material);
    EXPECT_EQ(material.parameters.getCount(), 0);
}

// A plain test without the fixture, so it empties the repository and the allocator itself, after
// the inner scope has destroyed the device.
TEST(DotMatrixDisplayOnMesa, RefreshedTextureReadsBackAsTheTexels) {
    HeadlessGl headless(64, 64);
    QO_SKIP_WITHOUT_GL(headless.context);
    {
        DotMatrixDevice device;
        DotMatrixPalette* palette = device.createPalette();
        copyDotMatrixPreset(*palette, 5);
        device.clearPresentBuffer(0);
        device.presentBuffer[0] = 2;
        device.presentBuffer[1] = 1;
        // Index 130 is 128 + 2, dot (2, 1). In mode 2 the three lit dots start at texels (3, 3),
        // (5, 3) and (7, 5), inside the 16 by 12 area read back.
        device.presentBuffer[130] = 2;
        DotMatrixDisplay* d = device.createDisplay();
        d->context = headless.context;
        d->initialize(2);
        d->refresh(device.presentBuffer, palette);
        const uint32_t name =
            headless.context->bitmapManager->records[d->textures[d->currentTexture].repositoryIndex].name;
        // Attaching the texture to a framebuffer lets its content be read as pixels without
        // drawing it.
        GLuint fbo = 0;
        Qo::gl->GenFramebuffers(1, &fbo);
        Qo::gl->BindFramebuffer(GL_FRAMEBUFFER, fbo);
        Qo::gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        if (Qo::gl->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // The GL objects are released before the skip returns from the test, while the context
            // still exists.
            Qo::gl->DeleteFramebuffers(1, &fbo);
            d->removeFrom();
            GTEST_SKIP() << "RGBA 4444 texture not renderable here";
        }
        const std::vector<Rgba> pixels = readPixels(0, 0, 16, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint16_t t = d->texelAt(x, y);
                // Widens four bits to eight: times 17 maps 0 to 0 and 15 to 255. Texel 0xF60F is
                // expected as 255, 102, 0, 255, and the tolerance of 2 below allows for rounding.
                const Rgba expected{uint8_t((t >> 12) * 17), uint8_t(((t >> 8) & 15) * 17),
                                    uint8_t(((t >> 4) & 15) * 17), uint8_t((t & 15) * 17)};
                const Rgba got = pixels[size_t(y * 16 + x)];
                EXPECT_NEAR(got.r, expected.r, 2) << x << "," << y;
                EXPECT_NEAR(got.g, expected.g, 2) << x << "," << y;
                EXPECT_NEAR(got.b, expected.b, 2) << x << "," << y;
                EXPECT_NEAR(got.a, expected.a, 2) << x << "," << y;
            }
        // First role of preset 5 at value 2, FF6600FF, cut to four bits per channel.
        EXPECT_EQ(d->texelAt(3, 3), 0xF60F) << "preset 5 full centre";
        Qo::gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
        Qo::gl->DeleteFramebuffers(1, &fbo);
        d->removeFrom();
    }
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
}

} // namespace
