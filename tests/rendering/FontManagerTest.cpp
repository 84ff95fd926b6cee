/*
 * Checks glyph caching, rectangle packing, text measuring and quad building in the font manager,
 * mostly against a fake context that records GL calls. A glyph request goes through a per-channel
 * cache to a rectangle in a four-byte-per-pixel atlas held in memory; text building turns those
 * entries into vertices and indices, and the manager's step sends the changed atlas to GL.
 * Evictions set a flag that makes the next step rebuild registered texts before that upload, so
 * several tests depend on the order of build, step and recorded calls. The last test draws through
 * a real headless context and reads the pixels back.
 */
#include "Qo/FontManager.h"
#include "Qo/BitmapManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/TrueTypeFont.h"

#include "support/gl/HeadlessGl.h"
#include "support/gl/RecordedContext.h"
#include "writers/TrueTypeWriter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

namespace {

using qotest::FontBytes;

// A font over builder bytes the fixture keeps; catalogued while it lives.
struct Font {
    // Declared before the font, which is initialised from a pointer into this buffer. Members are
    // destroyed in reverse order, so the bytes outlive the font that was given their address.
    FontBytes bytes;
    Qo::TrueTypeFont font{1, 1.0f};
    explicit Font(FontBytes b = qotest::simpleTestFont()) : bytes(std::move(b)) {
        EXPECT_TRUE(font.initialize(bytes.data(), int(bytes.size())));
    }
};

// A manager constructed on the recording fake, with the builder's usual font.
struct Rig {
    // Declared first so that the context is built before the manager uses it and destroyed after
    // it.
    qotest::RecordedContext r;
    Qo::FontManager manager;
    Font font;
    explicit Rig(int width = 1024, int height = 1024, bool reserve = false) {
        manager.construct(r.context, width, height, reserve);
    }
    // Runs before any member is destroyed, so the context and the font still exist while the
    // manager lets go of its resources.
    ~Rig() { manager.release(); }

    Qo::CachedGlyph* glyph(uint32_t code, float size, bool create = true) {
        // Sizes are keyed in sixteenths of a pixel: 12.5 becomes 200. Steps of 1/16 are exact in
        // float, so 40 + i / 16.0f gives 640 + i and a separate key for each i.
        return manager.createGetCachedGlyph(font.font, code, int16_t(size * 16), create);
    }
    // The glyph's channel over its rect, row by row.
    std::vector<int> image(const Qo::CachedGlyph& g) const {
        std::vector<int> out;
        int byte = 0;
        // Finds the byte of the pixel that the mask selects: 0x00FF0000 gives byte 2. If none of
        // the low three match, the loop ends at 3, the top byte.
        while (byte < 3 && g.channelMask != 255u << (8 * byte))
            ++byte;
        // The rectangle is half-open, left and top included, right and bottom not: {0, 0, 7, 7}
        // yields 49 values.
        for (int y = g.rect[1]; y < g.rect[3]; ++y)
            for (int x = g.rect[0]; x < g.rect[2]; ++x)
                out.push_back(
                    manager.pixels[(size_t(y) * size_t(manager.width) + size_t(x)) * 4 + size_t(byte)]);
        return out;
    }
    // Cache index 4 q + k of an entry, from its place and mask.
    int cacheOf(const Qo::CachedGlyph& g) const {
        // The top-left corner decides the quadrant: bit 0 for the right half, bit 1 for the lower
        // half. In a 64 x 64 atlas a glyph at (32, 0) has q = 1, and with mask 0x0000FF00 it
        // belongs to cache 4 * 1 + 1 = 5.
        const int q = (g.rect[0] >= manager.width / 2 ? 1 : 0) + (g.rect[1] >= manager.height / 2 ? 2 : 0);
        // The order matters: it is the order in which the caches of one quadrant take their
        // channels, starting with byte 2 and ending with byte 3.
        const uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
        for (int k = 0; k < 4; ++k)
            if (g.channelMask == masks[k])
                return 4 * q + k;
        // Reached when the mask is not exactly one whole channel; no expected index equals it, so
        // the comparison fails.
        return -1;
    }
};

// Widens each byte to one code unit. Going through uint8_t keeps bytes above 127 from being
// sign-extended, and the terminator is left out, so the vector's size is the text length.
std::vector<uint16_t> ucs2(const char* text) {
    std::vector<uint16_t> out;
    for (; *text; ++text)
        out.push_back(uint8_t(*text));
    return out;
}

// Flattens the metrics so that one comparison against eight zeros covers every field listed.
std::vector<float> all(const Qo::TextMetrics& m) {
    return {m.left, m.right, m.bottom, m.top, m.width, m.height, m.firstBearing, m.lastTrailing};
}

// Geometry buffers for up to 8 quads, filled with markers.
struct Geometry {
    // Eight quads need 8 * 4 = 32 vertices and 8 * 6 = 48 indices. The marker values let a test
    // tell entries that were written from entries that were left alone.
    std::vector<Qo::GlyphVertex> vertices =
        std::vector<Qo::GlyphVertex>(32, Qo::GlyphVertex{-1, -1, -1, -1, -1, 7, 7});
    std::vector<uint16_t> indices = std::vector<uint16_t>(48, 0xEEEE);
    // A count no build can produce, so a value of -3 afterwards shows that the manager never wrote
    // it.
    int indexCount = -3;
    int vertexCount = 0;
    // The vertex count goes in as well as out: new quads are appended after that many vertices.
    // Setting it back to 0 between calls reuses the buffers from the start.
    bool build(Qo::FontManager& m, int font, float size, const char* text, Qo::Point2_float at = {0, 0},
               float scale = 1, Qo::ColorRgba4f colour = {1, 1, 1, 1}) {
        const std::vector<uint16_t> t = ucs2(text);
        return m.createRenderable(font, size, scale, at, t.data(), int(t.size()), indices.data(),
                                  vertices.data(), indexCount, vertexCount, colour);
    }
};

// A text object that counts its rebuilds and runs a probe in each.
struct RecordingText : Qo::RenderableTextBase {
    int redraws = 0;
    // Called from inside the rebuild, so a test can look at the recorded GL calls at that moment
    // instead of after the step.
    std::function<void()> probe;
    void redrawText() override {
        ++redraws;
        if (probe)
            probe();
    }
};

TEST(GlyphCache, TheFirstGlyphLandsInCacheZeroAtTheOrigin) {
    Rig rig;
    const Qo::CachedGlyph* g = rig.glyph('A', 12);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rig.cacheOf(*g), 0);
    EXPECT_EQ(g->channelMask, 0x00FF0000u);
    // 6 x 6 pixels of square and the margin at the right and bottom.
    EXPECT_EQ((std::vector<int>(g->rect, g->rect + 4)), (std::vector<int>{0, 0, 7, 7}));
    // The texture coordinates are the rectangle's edges moved back by half a texel: (0 - 0.5) /
    // 1024 on the left and (7 - 0.5) / 1024 on the right, so the span is still seven texels.
    EXPECT_FLOAT_EQ(g->uMin, -0.5f / 1024);
    EXPECT_FLOAT_EQ(g->vMin, -0.5f / 1024);
    EXPECT_FLOAT_EQ(g->uMax, 6.5f / 1024);
    EXPECT_EQ(g->x0, 0);
    // Offsets are relative to the baseline with y pointing down, so the six-pixel square starts at
    // -6. The advance below stays in font units and is scaled during layout.
    EXPECT_EQ(g->y0, -6);
    EXPECT_EQ(g->advance, 600);
    // A 7 x 7 image: index 6 + 7 * i walks down the last column and 42 + i along the last row,
    // which are the empty margin. The other 36 values are full coverage.
    std::vector<int> expected(49, 255);
    for (int i = 0; i < 7; ++i)
        expected[size_t(6 + 7 * i)] = expected[size_t(42 + i)] = 0;
    EXPECT_EQ(rig.image(*g), expected);
    // Only the blue byte was written.
    for (size_t i = 0; i < 1024 * 8 * 4; ++i) {
        // The loop covers eight rows, one more than the glyph has, and skips byte 2 of each pixel,
        // the channel cache 0 draws into.
        if (i % 4 != 2) {
            ASSERT_EQ(rig.manager.pixels[i], 0) << i;
        }
    }
    // Pointer equality shows that the second request returned the existing entry and did not add
    // another.
    EXPECT_EQ(rig.glyph('A', 12), g) << "found again";
    EXPECT_EQ(rig.glyph(0x4E00, 12), nullptr) << "a code without glyph";
}

TEST(GlyphCache, FractionalSizesAreEntriesOfTheirOwnWithImagesOfTheWholeSize) {
    Rig rig;
    // Copied by value, so the comparison below does not depend on what adding a second entry does
    // to the cache's storage.
    const Qo::CachedGlyph whole = *rig.glyph('A', 12.0f);
    const Qo::CachedGlyph* half = rig.glyph('A', 12.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(whole.size, 192);
    EXPECT_EQ(half->size, 200);
    EXPECT_NE(half->rect[0], whole.rect[0]);
    // The keys 192 and 200 differ, yet both images are drawn at size 12, so the pixels match
    // although each entry has its own rectangle.
    EXPECT_EQ(rig.image(*half), rig.image(whole));
    EXPECT_EQ(rig.manager.caches[0].glyphs.count, 2);
}

TEST(GlyphCache, WithTheReserveEvictionCyclesTwelveCachesAndQuadrantThreeStaysEmpty) {
    // 64 x 64: a 21 x 21 glyph (size 40) leaves no room for a second in a 32 x 32 quadrant.
    Rig rig(64, 64, true);
    // Three quadrants with four channels give caches 0 to 11; the thirteenth, index 12, stands for
    // the reserved quadrant and must stay empty.
    ASSERT_EQ(rig.manager.caches.count, 13);
    std::vector<int> caches;
    for (int i = 0; i < 30; ++i) {
        const Qo::CachedGlyph* g = rig.glyph('A', 40 + i / 16.0f);
        ASSERT_NE(g, nullptr);
        caches.push_back(rig.cacheOf(*g));
        EXPECT_EQ(rig.manager.caches[12].glyphs.count, 0);
    }
    // The first twelve glyphs fill one cache each. Glyph 12 then evicts cache 0, glyph 13 cache 1,
    // and so on round the ring.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(caches[size_t(i)], i % 12) << "glyph " << i;
    EXPECT_TRUE(rig.manager.cleared);
    // Thirty glyphs less the twelve that found an empty cache make 18 evictions, and 18 % 12 = 6
    // is the next cache to go.
    EXPECT_EQ(rig.manager.evictionIndex, 6);
    for (int y = 32; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(rig.manager.pixels[(y * 64 + x) * 4 + c], 0);
    // An evicted cache was cleared before its new glyph: one image in its channel.
    const Qo::CachedGlyph* last = rig.glyph('A', 40 + 29 / 16.0f);
    // Glyph 29 sits in cache 29 % 12 = 5, which held glyphs 5 and 17 before it. A count of 1 shows
    // that both are gone and that asking for glyph 29 again was a hit.
    EXPECT_EQ(rig.manager.caches[5].glyphs.count, 1);
    // Sizes 41 13/16 and 41 12/16 are both drawn at 41, so the images must be equal. Leftover
    // pixels from an earlier glyph would show up as a difference.
    EXPECT_EQ(rig.image(*last), rig.image(*rig.glyph('A', 40 + 28 / 16.0f)));
}

TEST(GlyphCache, WithoutTheReserveAllSixteenCachesTakeGlyphs) {
    Rig rig(64, 64, false);
    // Sixteen glyphs fill the caches, and the seventeenth evicts cache 0 again, as 16 % 16 = 0.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(rig.cacheOf(*rig.glyph('A', 40 + i / 16.0f)), i % 16);
}

TEST(GlyphCache, AGlyphAsWideAsHalfTheAtlasWithItsMarginIsRefused) {
    // A bar 1024 units wide: at size p its box is p pixels wide.
    qotest::TrueTypeWriter w;
    w.metrics(768, -256, 0);
    // The empty glyph takes index 0, so the bar becomes glyph 1, the index that the character map
    // gives to 'W'.
    w.emptyGlyph(500);
    w.simpleGlyph({{{0, 0}, {0, 100}, {1024, 100}, {1024, 0}}}, 1000);
    w.cmap(4, {{'W', 1}});
    Rig rig(64, 64);
    Font bar(w.finish());
    // Measuring goes first, while the size 30 glyph is not yet in the atlas; after a creating call
    // there would already be an entry for it.
    for (bool create : {false, true}) {
        // 31 pixels plus one of margin make 32, exactly half of the 64-pixel atlas, and that is
        // already too wide. Size 30 needs 31 and is accepted. The limit holds for measuring too,
        // so both modes refuse the same sizes.
        EXPECT_EQ(rig.manager.createGetCachedGlyph(bar.font, 'W', 31 * 16, create), nullptr) << create;
        const Qo::CachedGlyph* g = rig.manager.createGetCachedGlyph(bar.font, 'W', 30 * 16, create);
        ASSERT_NE(g, nullptr) << create;
        EXPECT_EQ(g->rect[2] - g->rect[0], create ? 31 : 30) << "measuring leaves the margin out";
    }
}

TEST(GlyphCache, EqualHeightsSideBySideMergeIntoOneSkylineNode) {
    Qo::SkylineBinPacker16 packer;
    packer.init(100, 50);
    int x = -1, y = -1;
    ASSERT_TRUE(packer.addRect(10, 5, x, y));
    EXPECT_EQ((std::pair{x, y}), (std::pair{0, 0}));
    ASSERT_TRUE(packer.addRect(10, 5, x, y));
    EXPECT_EQ((std::pair{x, y}), (std::pair{10, 0}));
    // Both rectangles end at height 5, so the skyline is one step from 0 to 20 at height 5 and the
    // untouched floor from 20 to 100.
    ASSERT_EQ(packer.skyline.count, 2);
    EXPECT_EQ(packer.skyline[0].x, 0);
    EXPECT_EQ(packer.skyline[0].y, 5);
    EXPECT_EQ(packer.skyline[0].width, 20);
    EXPECT_EQ(packer.skyline[1].width, 80);
    // The lowest top wins: a tall one goes right, a short one then lands on the low step.
    ASSERT_TRUE(packer.addRect(80, 30, x, y));
    // Placed at x = 0 the rectangle would top out at 35, at x = 20 it reaches only 30, so it goes
    // right. The 20 x 10 one compares 15 on the left with 40 on the right and goes left.
    EXPECT_EQ((std::pair{x, y}), (std::pair{20, 0}));
    ASSERT_TRUE(packer.addRect(20, 10, x, y));
    EXPECT_EQ((std::pair{x, y}), (std::pair{0, 5}));
    EXPECT_FALSE(packer.addRect(101, 1, x, y));
    // It needs the full width and so must rest on the highest step: 30 + 21 = 51, one more than
    // the bin's height.
    EXPECT_FALSE(packer.addRect(100, 21, x, y)) << "over the tall one it leaves the bin";
}

TEST(GlyphCache, AfterEvictionsTheNextStepRebuildsEachTextOnceThenUploads) {
    Rig rig(64, 64);
    RecordingText first, second, unregistered;
    std::vector<std::string> order;
    // A rebuild may put glyphs back into the atlas, so it has to come before the upload for them
    // to be sent in the same step.
    first.probe = [&] {
        order.push_back("first");
        EXPECT_EQ(rig.r.gl.count("glTexImage2D"), 0) << "rebuilt before the upload";
    };
    second.probe = [&] { order.push_back("second"); };
    rig.manager.registerRenderable(first);
    rig.manager.registerRenderable(second);
    // Registering the same text twice keeps one entry; otherwise it would be rebuilt twice in a
    // step.
    rig.manager.registerRenderable(first);
    EXPECT_EQ(rig.manager.renderables.count, 2);

    for (int i = 0; i < 20; ++i) // 16 caches, then four evictions
        rig.glyph('A', 40 + i / 16.0f);
    // Drops the texture creation recorded by construct, so the counts below and in the probe start
    // at zero.
    rig.r.gl.clear();
    // One step handles all four evictions: each registered text is rebuilt once, in registration
    // order, then the atlas goes up and the flag is reset.
    rig.manager.step();
    EXPECT_EQ(first.redraws, 1);
    EXPECT_EQ(second.redraws, 1);
    EXPECT_EQ(unregistered.redraws, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(rig.r.gl.count("glTexImage2D"), 1);
    EXPECT_FALSE(rig.manager.cleared);

    rig.manager.step();
    EXPECT_EQ(first.redraws, 1) << "no eviction since";
    rig.manager.unRegisterRenderable(first);
    EXPECT_EQ(rig.manager.renderables.count, 1);
    EXPECT_EQ(rig.manager.renderables[0], &second);

    // Text objects register with the global manager.
    RecordingText global;
    // Registration goes to the global manager, not the rig's. Release has to take the pointer out
    // again, since this object lives on the stack and ends with the test.
    global.initialize();
    EXPECT_EQ(Qo::fontManager.renderables.getLast(), &global);
    global.release();
    for (Qo::RenderableTextBase* t : Qo::fontManager.renderables)
        EXPECT_NE(t, &global);
}

TEST(FontManager, EmptyStringsMeasureZeroAndAddNoGeometry) {
    Rig rig;
    // A null pointer is accepted together with length 0.
    EXPECT_EQ(all(rig.manager.getTextMetrics(rig.font.font.id, 20, 1, nullptr, 0)), std::vector<float>(8, 0));
    Geometry g;
    // Two quads are claimed to be there already. The index count is derived from the vertex total,
    // 8 / 4 * 6 = 12, and replaces the old value even when no quad is added.
    g.vertexCount = 8;
    ASSERT_TRUE(g.build(rig.manager, rig.font.font.id, 20, ""));
    EXPECT_EQ(g.vertexCount, 8);
    EXPECT_EQ(g.indexCount, 12);
}

TEST(FontManager, SpacesAdvanceWithoutQuads) {
    Rig rig;
    // Code 160, the no-break space, is treated like code 32.
    const std::vector<uint16_t> spaces = {32, 32, 160};
    const Qo::TextMetrics m = rig.manager.getTextMetrics(rig.font.font.id, 10, 1, spaces.data(), 3);
    // Each advance is floored before it is added: 3 * 9 = 27, while flooring the sum of about 29.3
    // would give 29.
    EXPECT_EQ(m.width, 27) << "three advances of floor(9.77)";
    EXPECT_EQ(m.right, 27);
    Geometry g;
    ASSERT_TRUE(g.build(rig.manager, rig.font.font.id, 10, "  "));
    EXPECT_EQ(g.vertexCount, 0);
    EXPECT_EQ(g.indexCount, 0);
}

TEST(FontManager, KerningBelowMinusTenIsIgnored) {
    Rig rig;
    // The font reports the pair value as it is; the cut-off is applied by the manager during
    // layout, and -10 is the last value it still uses.
    EXPECT_EQ(rig.font.font.getKerningAdvance('A', 'V'), -11);
    EXPECT_EQ(rig.font.font.getKerningAdvance('A', 'B'), -10);
    // Size 100: 100/1024 pixel per unit; the second quad starts where the pen went.
    Geometry av, ab;
    ASSERT_TRUE(av.build(rig.manager, rig.font.font.id, 100, "AV"));
    ASSERT_TRUE(ab.build(rig.manager, rig.font.font.id, 100, "AB"));
    // Vertex 6 is the left top corner of the second quad, so its x is the pen after the first
    // glyph. 58.59 is floored to 58 with the kerning dropped, 57.6 to 57 with 600 - 10.
    EXPECT_EQ(av.vertices[6].x, 58) << "floor(600 * 100 / 1024)";
    EXPECT_EQ(ab.vertices[6].x, 57) << "floor(590 * 100 / 1024)";
    const std::vector<uint16_t> text = ucs2("AB");
    EXPECT_EQ(rig.manager.getTextMetrics(rig.font.font.id, 100, 1, text.data(), 2).right, 57 + 58);
}

TEST(FontManager, ThePenSnapsToWholeTexelsFromThePosition) {
    Rig rig;
    Geometry g;
    ASSERT_TRUE(g.build(rig.manager, rig.font.font.id, 10, "A", {10.7f, 5.2f}));
    // Line top -5; the baseline 7.5 pixels (the ascent) below it, the 5-pixel square above that.
    EXPECT_EQ(g.vertices[2].x, 10);
    // Positions count downwards, vertices upwards. 5.2 is cut to 5, so the baseline is at -5 - 7.5
    // = -12.5 and the top of the square at -12.5 + 5 = -7.5.
    EXPECT_EQ(g.vertices[2].y, -7.5f);
    EXPECT_EQ(g.vertices[0].y, -13.5f) << "6 rows with the margin";

    Geometry doubled;
    // Scale 2 enlarges the quad, not the image: the six texels of size 10 cover twelve units. The
    // pen snaps in texels, so 10.7 / 2 = 5.35 becomes 5 and then 10.
    ASSERT_TRUE(doubled.build(rig.manager, rig.font.font.id, 10, "A", {10.7f, 5.2f}, 2));
    EXPECT_EQ(doubled.vertices[2].x, 10) << "trunc(10.7 / 2) * 2";
    EXPECT_EQ(doubled.vertices[0].x - doubled.vertices[2].x, 12) << "texels scaled by 2";
}

TEST(FontManager, FractionalSizesAdvanceByTheirOwnScaleWithImagesOfTheWholeSize) {
    Rig rig;
    const std::vector<uint16_t> space = {32};
    // The space is 1000 units wide: 1000 * 12 / 1024 = 11.7 gives 11, and 1000 * 12.5 / 1024 =
    // 12.2 gives 12. The quads below keep the same width, as both use the image of size 12.
    EXPECT_EQ(rig.manager.getTextWidth(rig.font.font.id, 12.0f, 1, space.data(), 1), 11);
    EXPECT_EQ(rig.manager.getTextWidth(rig.font.font.id, 12.5f, 1, space.data(), 1), 12);
    Geometry whole, half;
    ASSERT_TRUE(whole.build(rig.manager, rig.font.font.id, 12.0f, "A "));
    ASSERT_TRUE(half.build(rig.manager, rig.font.font.id, 12.5f, "A "));
    EXPECT_EQ(whole.vertices[0].x - whole.vertices[2].x, half.vertices[0].x - half.vertices[2].x);
}

TEST(FontManager, GeometryIsAppendedQuadByQuadInItsVertexOrder) {
    // The layout is a contract with the code that feeds vertices to GL: stride 28, and five floats
    // followed by two 32-bit values. The byte comparison further down also relies on this size.
    static_assert(sizeof(Qo::GlyphVertex) == 28);
    static_assert(offsetof(Qo::GlyphVertex, x) == 0);
    static_assert(offsetof(Qo::GlyphVertex, u) == 12);
    static_assert(offsetof(Qo::GlyphVertex, channelMask) == 20);
    static_assert(offsetof(Qo::GlyphVertex, colour) == 24);
    Rig rig;
    Geometry g;
    g.vertexCount = 4; // one quad already there
    ASSERT_TRUE(g.build(rig.manager, rig.font.font.id, 10, "A", {0, 0}, 1, {1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(g.vertexCount, 8);
    EXPECT_EQ(g.indexCount, 12);
    // Indices are offset by the four vertices already there. The triangles 4, 5, 6 and 7, 4, 6
    // share the diagonal from 4 to 6.
    EXPECT_EQ(std::vector<uint16_t>(g.indices.begin() + 6, g.indices.begin() + 12),
              (std::vector<uint16_t>{4, 5, 6, 7, 4, 6}));
    EXPECT_EQ(g.indices[5], 0xEEEE);
    EXPECT_EQ(g.vertices[3].channelMask, 7u) << "earlier vertices untouched";
    const Qo::CachedGlyph* e = rig.glyph('A', 10);
    // At size 10 the baseline is at -7.5. The square reaches five above it, to -2.5, and the
    // margin row ends one below, at -8.5; the right edge is five pixels plus one of margin.
    const float l = 0, r = 6, t = -2.5f, b = -8.5f;
    // Right bottom, right top, left top, left bottom. The smaller v goes with the top edge, since
    // atlas rows run downwards.
    const std::vector<std::vector<float>> expected = {{r, b, 0, e->uMax, e->vMax},
                                                      {r, t, 0, e->uMax, e->vMin},
                                                      {l, t, 0, e->uMin, e->vMin},
                                                      {l, b, 0, e->uMin, e->vMax}};
    for (int i = 0; i < 4; ++i) {
        const Qo::GlyphVertex& v = g.vertices[size_t(4 + i)];
        EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.u, v.v}), expected[size_t(i)]) << "vertex " << i;
        EXPECT_EQ(v.channelMask, 0x00FF0000u);
        // Red sits in the lowest byte and alpha in the highest, and fractions are cut off: 0.5 *
        // 255 = 127.5 gives 7F, 0.25 * 255 = 63.75 gives 3F.
        EXPECT_EQ(v.colour, 0xFF3F7FFFu);
    }
}

TEST(FontManager, AnUnknownOrUnloadedFontGivesZerosAndLeavesTheBuffersAlone) {
    Rig rig;
    Qo::TrueTypeFont unloaded(1, 1.0f);
    const std::vector<uint16_t> text = ucs2("AB");
    // Three ways to miss: a negative id, one far beyond the catalogue, and the id of a font that
    // was constructed but never initialised.
    for (int id : {-1, 1 << 30, unloaded.id}) {
        EXPECT_EQ(all(rig.manager.getTextMetrics(id, 20, 1, text.data(), 2)), std::vector<float>(8, 0)) << id;
        EXPECT_EQ(rig.manager.getTextWidth(id, 20, 1, text.data(), 2), 0);
        // The twin gets the same starting count and is never built, so comparing whole buffers
        // catches a write at any position.
        Geometry g, untouched;
        g.vertexCount = 4;
        untouched.vertexCount = 4;
        EXPECT_FALSE(g.build(rig.manager, id, 20, "AB"));
        EXPECT_EQ(g.vertexCount, 4);
        EXPECT_EQ(g.indexCount, -3);
        EXPECT_EQ(g.indices, untouched.indices);
        EXPECT_EQ(0, std::memcmp(g.vertices.data(), untouched.vertices.data(), g.vertices.size() * 28));
    }
}

TEST(FontManagerGl, TheAtlasIsCreatedOnceAndSentWholeInFramesThatAddedGlyphs) {
    qotest::RecordedContext r;
    Qo::FontManager manager;
    manager.construct(r.context, 1024, 1024, true);
    Font font;
    EXPECT_EQ(manager.atlasTexture.format, Qo::PixelFormat_RGBA8888);
    EXPECT_EQ(manager.atlasTexture.nMipmaps, 1);
    ASSERT_GE(manager.atlasTexture.repositoryIndex, 0);
    EXPECT_EQ(Qo::bitmapRepository.texture(manager.atlasTexture.repositoryIndex), &manager.atlasTexture);
    // The last argument is the pixel pointer. Being 0, it makes GL allocate the storage without
    // sending data.
    EXPECT_EQ(
        r.gl.named("glTexImage2D"),
        (std::vector<qotest::GlCall>{
            {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0}}}));
    EXPECT_EQ(r.gl.named("glTexParameteri"),
              (std::vector<qotest::GlCall>{
                  {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
                  {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}}}));

    Geometry g;
    const std::vector<uint16_t> text = ucs2("AVB");
    r.gl.clear();
    manager.getTextMetrics(font.font.id, 30, 1, text.data(), 3);
    // A step after pure measuring must send nothing, since no pixel of the atlas has changed.
    manager.step();
    EXPECT_EQ(r.gl.count("glTexImage2D"), 0) << "measuring adds nothing to the atlas";
    g.build(manager, font.font.id, 30, "AVB");
    // The buffers hold eight quads, and the three builds of three quads in this test would need
    // nine, so each one starts from vertex 0.
    g.vertexCount = 0;
    g.build(manager, font.font.id, 20, "AVB");
    g.vertexCount = 0;
    EXPECT_EQ(r.gl.count("glTexImage2D"), 0) << "nothing goes up before the step";
    manager.step();
    const std::vector<qotest::GlCall> sent = r.gl.named("glTexImage2D");
    ASSERT_EQ(sent.size(), 1u);
    // Just the first five arguments are compared: they show that the full 1024 x 1024 image goes
    // up, in one call for both builds, whatever the address of the pixels.
    EXPECT_EQ(std::vector<double>(sent[0].args.begin(), sent[0].args.begin() + 5),
              (std::vector<double>{GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024}));
    r.gl.clear();
    g.build(manager, font.font.id, 30, "AVB"); // all cached
    manager.step();
    manager.step();
    EXPECT_EQ(r.gl.count("glTexImage2D"), 0);
    manager.release();
    EXPECT_EQ(manager.atlasTexture.repositoryIndex, -1);
}

// Texels picked by the vertex's channel mask: white where the glyph covers.
void drawText(Qo::GraphicsContext& ctx, Qo::FontManager& manager, const Geometry& g, int width, int height) {
    Qo::GlDispatch& gl = *Qo::gl;
    // Maps x from 0 to width onto -1 to 1, and y from 0 to -height onto 1 to -1. In a 64-pixel
    // target y = -20 becomes -20 / 32 + 1 = 0.375, which is GL row 44.
    const char* vertexSource =
        "attribute vec2 pos; attribute vec2 tex; attribute vec4 mask;\n"
        "uniform vec2 halfSize; varying vec2 uv; varying vec4 pick;\n"
        "void main() { uv = tex; pick = mask;\n"
        "  gl_Position = vec4(pos.x / halfSize.x - 1.0, pos.y / halfSize.y + 1.0, 0.0, 1.0); }\n";
    const char* fragmentSource = "precision mediump float; uniform sampler2D atlas; varying vec2 uv;\n"
                                 "varying vec4 pick;\n"
                                 "void main() { float c = dot(texture2D(atlas, uv), pick);\n"
                                 "  gl_FragColor = vec4(c, c, c, 1.0); }\n";
    auto compile = [&](GLenum kind, const char* source) {
        GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource), fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    // Attribute locations are picked up when the program links, so they must be bound before that
    // call.
    gl.BindAttribLocation(program, 0, "pos");
    gl.BindAttribLocation(program, 1, "tex");
    gl.BindAttribLocation(program, 2, "mask");
    gl.LinkProgram(program);
    gl.UseProgram(program);
    const float half[2] = {float(width) / 2, float(height) / 2};
    gl.Uniform2fv(gl.GetUniformLocation(program, "halfSize"), 1, half);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, ctx.textureName(manager.atlasTexture));
    gl.Uniform1i(gl.GetUniformLocation(program, "atlas"), 0);
    // With no buffer bound, the attribute pointers and the index pointer below are read as
    // addresses in client memory.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const Qo::GlyphVertex* v = g.vertices.data();
    for (GLuint a = 0; a < 3; ++a)
        gl.EnableVertexAttribArray(a);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof *v, &v->x);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof *v, &v->u);
    // Normalising turns the byte 255 into 1.0. On a little-endian machine 0x00FF0000 arrives as
    // (0, 0, 1, 0), so the dot product in the shader picks blue, byte 2 of the texel.
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof *v, &v->channelMask);
    gl.DrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, g.indices.data());
    // The enabled arrays point into the caller's geometry, so they are switched off before it can
    // go away.
    for (GLuint a = 0; a < 3; ++a)
        gl.DisableVertexAttribArray(a);
    gl.UseProgram(0);
    gl.DeleteProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
}

TEST(FontManagerGl, TextDrawnOnMesaShowsTheGlyphsCoverage) {
    qotest::HeadlessGl headless(64, 64);
    ASSERT_NE(headless.context, nullptr);
    Qo::FontManager manager;
    manager.construct(*headless.context, 256, 256, true);
    Font font;
    Geometry g;
    // Two glyphs first, so the square of size 40 sits away from the atlas origin in cache 0.
    ASSERT_TRUE(g.build(manager, font.font.id, 12, "V"));
    // Discards the quad of the first text but keeps its glyph in the atlas, so the draw holds a
    // single quad.
    g.vertexCount = 0;
    g.indexCount = 0;
    ASSERT_TRUE(g.build(manager, font.font.id, 40, "A", {10, 10}));
    ASSERT_EQ(g.vertexCount, 4);
    // Must come before drawing: the glyphs exist only in the manager's memory until the step
    // uploads them.
    manager.step();
    Qo::gl->ClearColor(0, 0, 0, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    drawText(*headless.context, manager, g, 64, 64);
    // The 20 x 20 square: x 10-30, y -20 to -40 below the top, i.e. GL rows 24-44.
    EXPECT_TRUE(qotest::pixelsNear(12, 26, 16, 16, {255, 255, 255, 255}, 3));
    EXPECT_TRUE(qotest::pixelsNear(34, 26, 16, 16, {0, 0, 0, 255}, 3)) << "beside it";
    EXPECT_TRUE(qotest::pixelsNear(12, 48, 16, 10, {0, 0, 0, 255}, 3)) << "above it";
    manager.release();
}

} // namespace
