/*
 * Checks Qo::TrueTypeFont from the raw file bytes to the drawn pixels, and Qo::FontResource as the
 * way fonts are loaded by name. Most fonts are assembled by TrueTypeWriter, so a test decides each
 * table, glyph and damaged byte itself; two tests read the installed DejaVu Sans. Font initialises
 * a font over such bytes, shapeOf() returns a glyph's outline as vertices, and drawGlyph() renders
 * it into a Target, whose surrounding bytes reveal stray writes. The tests follow the order of the
 * work: code lookup, outlines, metrics, rasterising and then failures. Those that go through the
 * catalogue need a FontFiles object first, since it supplies the file system.
 */
#include "Qo/TrueTypeFont.h"
#include "Qo/FileSystem.h"
#include "Qo/FontManager.h"

#include "support/FileSystemSupport.h"
#include "writers/TrueTypeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

// Outline vertices compare and print in assertions (found by argument lookup).
namespace Qo {
// The control point counts for curves alone, so moves and lines compare equal whatever their cx
// and cy hold.
bool operator==(const TrueTypeFont::Vertex& a, const TrueTypeFont::Vertex& b) {
    return a.type == b.type && a.x == b.x && a.y == b.y &&
           (a.type != Qo::TrueTypeFont::Vertex_Curve || (a.cx == b.cx && a.cy == b.cy));
}

// A curve to (200, 0) with control (100, 200) prints as 3:(200,0)c(100,200).
std::ostream& operator<<(std::ostream& out, const TrueTypeFont::Vertex& v) {
    out << int(v.type) << ":(" << v.x << "," << v.y << ")";
    if (v.type == 3)
        out << "c(" << v.cx << "," << v.cy << ")";
    return out;
}

} // namespace Qo

namespace {

using qotest::FontBytes;
using qotest::TrueTypeWriter;
using qotest::TtfComponent;
using qotest::TtfContour;
using Vertex = Qo::TrueTypeFont::Vertex;

const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A font over bytes the fixture keeps.
struct Font {
    // Declared before font, so the bytes are constructed first and destroyed last.
    FontBytes bytes;
    Qo::TrueTypeFont font{1, 1.0f};
    // Keeps the result of initialize instead of asserting on it, because several tests expect a
    // refusal.
    bool ok;
    explicit Font(FontBytes b) : bytes(std::move(b)) {
        ok = font.initialize(bytes.data(), int(bytes.size()));
    }
};

// Reads into a buffer of maxVertices, the most that getGlyphShape may fill. A count of 0, for an
// empty or refused glyph, becomes an empty vector.
std::vector<Vertex> shapeOf(const Qo::TrueTypeFont& font, int glyph) {
    Vertex v[Qo::TrueTypeFont::maxVertices];
    const int n = font.getGlyphShape(glyph, v);
    return std::vector<Vertex>(v, v + n);
}

// The helpers use the vertex type numbers directly: 1 moves, 2 draws a line, 3 draws a curve.
Vertex move(int x, int y) {
    return Vertex{1, int16_t(x), int16_t(y), 0, 0};
}
Vertex line(int x, int y) {
    return Vertex{2, int16_t(x), int16_t(y), 0, 0};
}
// The end point comes first and the control point second, the reverse of their order along the
// outline.
Vertex curve(int x, int y, int cx, int cy) {
    return Vertex{3, int16_t(x), int16_t(y), int16_t(cx), int16_t(cy)};
}

const TtfContour square = {{0, 0}, {0, 500}, {500, 500}, {500, 0}};
// The outline closes explicitly: four points give a move and four lines, the last one back to the
// start.
const std::vector<Vertex> squareShape = {move(0, 0), line(0, 500), line(500, 500), line(500, 0), line(0, 0)};

// An interleaved RGBA area with one channel written, and bytes around it to catch stray writes.
struct Target {
    int w, h;
    std::vector<uint8_t> bytes;
    // Bytes before and after the pixels, set to 0xAB while the pixels are 0, so that a write of
    // either coverage or zero shows up there.
    static constexpr int guard = 64;
    Target(int width, int height) : w(width), h(height), bytes(size_t(width * height * 4 + 2 * guard), 0xAB) {
        for (int i = 0; i < w * h * 4; ++i)
            bytes[size_t(guard + i)] = 0;
    }
    // The glyph goes into the third byte of each pixel, so the rasteriser has to step 4 bytes per
    // pixel and leave the other three channels alone.
    uint8_t* out() { return bytes.data() + guard + 2; }
    int at(int x, int y) const { return bytes[size_t(guard + 2 + (y * w + x) * 4)]; }
    // True while nothing at all was written, neither in the guards nor in any channel. Used where
    // drawing must be refused.
    bool untouched() const {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool inside = i >= size_t(guard) && i < size_t(guard + w * h * 4);
            if (bytes[i] != (inside ? 0 : 0xAB))
                return false;
        }
        return true;
    }
    // The weaker check for glyphs that do draw: the third channel may hold anything, but the
    // guards must still be 0xAB and the other channels 0. One loop walks both guards, the front
    // one from the start and the back one from the end.
    bool guardsIntact() const {
        for (int i = 0; i < guard; ++i)
            if (bytes[size_t(i)] != 0xAB || bytes[bytes.size() - 1 - size_t(i)] != 0xAB)
                return false;
        for (int i = 0; i < w * h * 4; ++i)
            if (i % 4 != 2 && bytes[size_t(guard + i)] != 0)
                return false;
        return true;
    }
    std::vector<int> row(int y) const {
        std::vector<int> r;
        for (int x = 0; x < w; ++x)
            r.push_back(at(x, y));
        return r;
    }
};

// The stride is the full row of t.w * 4 bytes. Where the drawing starts in the glyph is left to
// makeGlyphBitmap, so the caller only picks a target of fitting size.
void drawGlyph(Qo::TrueTypeFont& font, int glyph, float scale, Target& t) {
    font.makeGlyphBitmap(t.out(), t.w, t.h, t.w * 4, scale, scale, glyph);
}

// Glyph 0 is empty, so the outlines passed in start at glyph 1: glyphs[0] becomes glyph 1,
// glyphs[1] glyph 2. Code 65 is mapped because a font without a usable cmap is refused.
FontBytes fontWithGlyphs(const std::vector<std::vector<TtfContour>>& glyphs) {
    TrueTypeWriter w;
    w.emptyGlyph(500);
    for (const auto& g : glyphs)
        w.simpleGlyph(g, 600);
    w.cmap(4, {{65, 1}});
    return w.finish();
}

TEST(TrueTypeDejaVu, TheSystemFontLoadsMapsAndFillsItsStems) {
    std::ifstream file(dejaVuSans, std::ios::binary);
    ASSERT_TRUE(file) << dejaVuSans << " (Debian package fonts-dejavu-core)";
    // The empty braces make a default istreambuf_iterator, which marks the end of the stream.
    Font f(FontBytes(std::istreambuf_iterator<char>(file), {}));
    ASSERT_TRUE(f.ok);
    // The chosen subtable is a Unicode one: format 4 or 12.
    const int format = f.bytes[size_t(f.font.indexMap)] << 8 | f.bytes[size_t(f.font.indexMap) + 1];
    EXPECT_TRUE(format == 4 || format == 12) << format;
    const int a = f.font.findGlyphIndex('A');
    EXPECT_GT(a, 0);
    // Both codes lie in private use areas; glyph 0 is the answer for a code the font does not map.
    EXPECT_EQ(f.font.findGlyphIndex(0x10FFFD), 0);
    EXPECT_EQ(f.font.findGlyphIndex(0xE000), 0);

    // 'l' is one vertical stem: its middle column is fully covered half-way down.
    const int l = f.font.findGlyphIndex('l');
    const float scale = f.font.scaleForPixelHeight(48);
    int x0, y0, x1, y1;
    f.font.getGlyphBitmapRect(l, scale, scale, x0, y0, x1, y1);
    // With at least three columns the middle one is not at the left or right border, where
    // coverage may be partial.
    ASSERT_GT(x1 - x0, 2);
    Target t(x1 - x0, y1 - y0);
    drawGlyph(f.font, l, scale, t);
    EXPECT_EQ(t.at((x1 - x0) / 2, (y1 - y0) / 2), 255);
    EXPECT_TRUE(t.guardsIntact());
}

// Plain files through a file system of the test's own.
struct FontFiles {
    qotest::TempDir dir;
    Qo::FileSystem_General files;
    // Declared after files, so it is destroyed first, while the file system it was given still
    // exists.
    qotest::GlobalFileSystemScope scope{files};
    FontFiles() { files.setNMaxOpenedFiles(4); }
    // Returns the full path for FontResource::load; FontResource::get also finds a font by the
    // last parts of it.
    std::string write(const std::string& name, const FontBytes& bytes) {
        qotest::writeTreeFile(dir, name, bytes);
        return dir.path() + "/" + name;
    }
};

TEST(TrueTypeDejaVu, LoadsThroughTheFontCatalogue) {
    FontFiles files;
    const int id = Qo::FontResource::load(dejaVuSans, 1, 1.0f);
    ASSERT_GE(id, 0);
    Qo::FontResource* font = Qo::fontManager.getFont(id);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->loaded);
    EXPECT_GT(font->findGlyphIndex('A'), 0);
    // The same name, or its last path parts, find the same font.
    EXPECT_EQ(Qo::FontResource::load(dejaVuSans, 1, 1.0f), id);
    EXPECT_EQ(Qo::FontResource::get("dejavu/DejaVuSans.ttf"), font);
    EXPECT_EQ(Qo::FontResource::get("Sans.ttf"), nullptr) << "a suffix matches only whole path parts";
}

TEST(TrueTypeCmap, EveryFormatMapsItsCodes) {
    // 65 to 67 are neighbours and 200 stands apart, so formats that store ranges need more than
    // one, and format 6, which stores one unbroken array, has to fill 68 to 199 with glyph 0.
    const std::map<uint32_t, int> codes = {{65, 1}, {66, 2}, {67, 3}, {200, 1}};
    const struct {
        int format;
        bool rangeOffsets;
        std::map<uint32_t, int> expected;
    } cases[] = {
        {0, false, {{65, 1}, {66, 2}, {67, 3}, {200, 1}, {68, 0}, {0, 0}, {300, 0}}},
        {4, false, {{65, 1}, {66, 2}, {67, 3}, {200, 1}, {64, 0}, {68, 0}, {0xFFFF, 0}, {0x1F600, 0}}},
        {4, true, {{65, 1}, {66, 2}, {67, 3}, {200, 1}, {64, 0}, {68, 0}}},
        {6, false, {{65, 1}, {66, 2}, {67, 3}, {200, 1}, {64, 0}, {201, 0}, {100, 0}}},
        {12, false, {{65, 1}, {66, 2}, {67, 3}, {200, 1}, {64, 0}, {68, 0}, {0x1F600, 0}}},
        {2, false, {{65, 0}, {66, 0}, {200, 0}, {0, 0}}}, // not supported: nothing maps
    };
    for (const auto& c : cases) {
        TrueTypeWriter w;
        for (int i = 0; i < 4; ++i)
            w.simpleGlyph({square}, 600);
        w.cmap(c.format, codes, 3, 1, c.rangeOffsets);
        Font f(w.finish());
        // Holds for format 2 as well: an unsupported subtable does not refuse the font, its
        // lookups just give 0.
        ASSERT_TRUE(f.ok) << c.format;
        for (const auto& [code, glyph] : c.expected)
            EXPECT_EQ(f.font.findGlyphIndex(code), glyph) << "format " << c.format << " code " << code;
    }
}

TEST(TrueTypeCmap, LongFormatsReachAboveTheBasicPlaneAndFormat13SharesOneGlyph) {
    TrueTypeWriter w;
    for (int i = 0; i < 4; ++i)
        w.simpleGlyph({square}, 600);
    // Platform 3 with encoding 10 is the Windows record for full Unicode. 0x1F600 and 0x1F601 have
    // consecutive glyphs, and 0x10FFFF is the last code point there is.
    w.cmap(12, {{0x1F600, 2}, {0x1F601, 3}, {0x10FFFF, 1}}, 3, 10);
    Font twelve(w.finish());
    ASSERT_TRUE(twelve.ok);
    EXPECT_EQ(twelve.font.findGlyphIndex(0x1F600), 2);
    EXPECT_EQ(twelve.font.findGlyphIndex(0x1F601), 3);
    EXPECT_EQ(twelve.font.findGlyphIndex(0x10FFFF), 1);
    EXPECT_EQ(twelve.font.findGlyphIndex(0x1F602), 0);

    TrueTypeWriter w13;
    for (int i = 0; i < 4; ++i)
        w13.simpleGlyph({square}, 600);
    // In format 13 a whole group shares one glyph, where format 12 would count upwards: read as
    // format 12, code 0x20001 would give glyph 4 instead of 3.
    w13.cmap(13, {{0x20000, 3}, {0x20001, 3}, {0x20002, 3}, {0x30000, 1}}, 0, 4);
    Font thirteen(w13.finish());
    ASSERT_TRUE(thirteen.ok);
    for (uint32_t code : {0x20000u, 0x20001u, 0x20002u})
        EXPECT_EQ(thirteen.font.findGlyphIndex(code), 3) << code;
    EXPECT_EQ(thirteen.font.findGlyphIndex(0x30000), 1);
    EXPECT_EQ(thirteen.font.findGlyphIndex(0x20003), 0);
}

TEST(TrueTypeCmap, TheLastUnicodeRecordIsChosenAndOthersAreIgnored) {
    TrueTypeWriter w;
    for (int i = 0; i < 3; ++i)
        w.simpleGlyph({square}, 600);
    // Both records map 65, but to different glyphs, so the result tells which subtable was read.
    w.cmap(0, {{65, 1}}, 3, 1).cmap(0, {{65, 2}}, 1, 0); // a Macintosh record after it
    Font f(w.finish());
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.font.findGlyphIndex(65), 1);

    TrueTypeWriter macOnly;
    macOnly.simpleGlyph({square}, 600);
    // The second record is format 4, which is readable, but platform 3 with encoding 0 is the
    // symbol encoding and does not count as Unicode.
    macOnly.cmap(0, {{65, 1}}, 1, 0).cmap(4, {{65, 1}}, 3, 0);
    Font refused(macOnly.finish());
    EXPECT_FALSE(refused.ok) << "no usable subtable";
    EXPECT_FALSE(refused.font.loaded);
}

TEST(TrueTypeGlyphs, SimpleOutlinesReadTheSameWithRepeatedOrSingleFlagsAndShortOrLongLoca) {
    // Deltas of zero, one byte either way and words either way, and runs of equal flags.
    const TtfContour outline = {{0, 0},      {0, 700},     {10, 700},   {20, 700}, {30, 700},
                                {1000, 700}, {1000, -300}, {900, -300}, {0, -300}};
    std::vector<Vertex> expected = {move(0, 0)};
    for (size_t i = 1; i < outline.size(); ++i)
        expected.push_back(line(outline[i].x, outline[i].y));
    expected.push_back(line(0, 0));
    for (bool repeat : {true, false})
        for (bool longLoca : {false, true}) {
            // The short loca format stores offsets divided by two in 16 bits, the long one full
            // offsets in 32 bits. The outlines must not depend on that choice, nor on how the
            // flags are packed.
            TrueTypeWriter w;
            w.repeatFlags(repeat).longLoca(longLoca);
            w.emptyGlyph(500);
            w.simpleGlyph({square}, 600);
            w.simpleGlyph({outline}, 600);
            w.cmap(4, {{65, 2}});
            Font f(w.finish());
            ASSERT_TRUE(f.ok);
            EXPECT_EQ(f.font.indexToLocFormat, longLoca ? 1 : 0);
            EXPECT_EQ(shapeOf(f.font, 1), squareShape) << repeat << longLoca;
            EXPECT_EQ(shapeOf(f.font, 2), expected) << repeat << longLoca;
            EXPECT_TRUE(shapeOf(f.font, 0).empty()) << "an empty glyph has no outline";
            int x0, y0, x1, y1;
            f.font.getGlyphBitmapRect(2, 1 / 64.0f, 1 / 64.0f, x0, y0, x1, y1);
            // Bitmap rows grow downwards, so the glyph's y range of -300 to 700 is negated: 700 /
            // 64 = 10.9 gives the top -11 and 300 / 64 = 4.7 the bottom 5. On the right, 1000 / 64
            // = 15.6 is rounded out to 16.
            EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{0, -11, 16, 5}));
            f.font.getGlyphBitmapRect(0, 1 / 64.0f, 1 / 64.0f, x0, y0, x1, y1);
            EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{0, 0, 0, 0}));
        }
}

TEST(TrueTypeGlyphs, OffCurvePointsBecomeCurvesWithImpliedMidpoints) {
    // In the second contour the controls (100, 200) and (300, 200) imply the point (200, 200). In
    // the third, the leading control (0, 200) is saved and bends the closing curve back to (200,
    // 0). In the fourth, the start (100, 0) is halfway between (0, 0) and (200, 0), the curves end
    // at the next midpoints (200, 100) and (100, 100), and the first control closes the shape.
    const struct {
        TtfContour contour;
        std::vector<Vertex> shape;
    } cases[] = {
        {{{0, 0}, {100, 200, false}, {200, 0}}, {move(0, 0), curve(200, 0, 100, 200), line(0, 0)}},
        // two controls in a row imply the point between them; a trailing control closes by a curve
        {{{0, 0}, {100, 200, false}, {300, 200, false}, {400, 0}, {200, -100, false}},
         {move(0, 0), curve(200, 200, 100, 200), curve(400, 0, 300, 200), curve(0, 0, 200, -100)}},
        // starting off the curve: the next on-curve point starts the contour
        {{{0, 200, false}, {200, 0}, {-200, 0}}, {move(200, 0), line(-200, 0), curve(200, 0, 0, 200)}},
        // only controls: starts between the first two
        {{{0, 0, false}, {200, 0, false}, {200, 200, false}},
         {move(100, 0), curve(200, 100, 200, 0), curve(100, 100, 200, 200), curve(100, 0, 0, 0)}},
    };
    for (const auto& c : cases) {
        Font f(fontWithGlyphs({{c.contour}}));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(shapeOf(f.font, 1), c.shape);
    }
}

TEST(TrueTypeGlyphs, CompositesPlaceTheirComponentsWithOffsetsScalesAndMatrices) {
    // An offset of 1000 does not fit a signed byte, so this component needs the 16-bit argument
    // form; 10 and -20 below fit the byte form.
    TtfComponent words{1, 1000, -300, true};
    TtfComponent bytes{1, 10, -20};
    TtfComponent half{1, 0, 0};
    half.transform = TtfComponent::Scale;
    half.a = half.d = 0.5;
    TtfComponent xy{1, 0, 0};
    xy.transform = TtfComponent::XyScale;
    xy.a = 1.5;
    xy.d = 0.25;
    TtfComponent turn{1, 0, 0};
    turn.transform = TtfComponent::Matrix; // a quarter turn: x' = -y, y' = x
    turn.a = 0;
    turn.b = 1;
    turn.c = -1;
    turn.d = 0;
    // Computes the expected outline as x' = a * x + c * y + e and y' = b * x + d * y + f. With the
    // quarter turn, the corner (0, 500) goes to (-500, 0). The factors used here give whole
    // numbers for a square of 500, so the cast to int16_t drops nothing. Control points are set to
    // 0, which is enough because the square has no curves.
    auto placed = [](double a, double b, double c, double d, int e, int f) {
        std::vector<Vertex> out;
        for (const Vertex& v : squareShape)
            out.push_back(
                Vertex{v.type, int16_t(a * v.x + c * v.y + e), int16_t(b * v.x + d * v.y + f), 0, 0});
        return out;
    };
    const struct {
        TtfComponent component;
        std::vector<Vertex> shape;
    } cases[] = {
        {words, placed(1, 0, 0, 1, 1000, -300)}, {bytes, placed(1, 0, 0, 1, 10, -20)},
        {half, placed(0.5, 0, 0, 0.5, 0, 0)},    {xy, placed(1.5, 0, 0, 0.25, 0, 0)},
        {turn, placed(0, 1, -1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        TrueTypeWriter w;
        w.emptyGlyph(500);
        w.simpleGlyph({square}, 600);
        w.compositeGlyph({c.component}, 600, -1000, -1000, 2000, 2000);
        w.cmap(4, {{65, 2}});
        Font f(w.finish());
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(shapeOf(f.font, 2), c.shape);
    }

    // Two components in one glyph: both outlines, in order.
    TrueTypeWriter w;
    w.emptyGlyph(500);
    w.simpleGlyph({square}, 600);
    w.compositeGlyph({bytes, words}, 600, 0, 0, 1500, 500);
    w.cmap(4, {{65, 2}});
    Font f(w.finish());
    // The bytes component comes first in the glyph, so its five vertices must come first in the
    // outline too.
    std::vector<Vertex> both = placed(1, 0, 0, 1, 10, -20);
    const std::vector<Vertex> second = placed(1, 0, 0, 1, 1000, -300);
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(shapeOf(f.font, 2), both);
}

TEST(TrueTypeGlyphs, APointMatchedComponentIsPlacedWithoutOffsetAndTheNextReadsRight) {
    for (bool wordArguments : {false, true}) {
        // With point matching on, 3 and 4 are point numbers and not distances. They still take up
        // two bytes or four in the glyph, and skipping the wrong amount would spoil the offset
        // (100, 50) of the next component.
        TtfComponent matched{1, 3, 4, wordArguments, true};
        TtfComponent next{1, 100, 50};
        TrueTypeWriter w;
        w.emptyGlyph(500);
        w.simpleGlyph({square}, 600);
        w.compositeGlyph({matched, next}, 600, 0, 0, 600, 550);
        w.cmap(4, {{65, 2}});
        Font f(w.finish());
        // The matched component appears unmoved, followed by the second one shifted by (100, 50).
        std::vector<Vertex> expected = squareShape;
        for (const Vertex& v : squareShape)
            expected.push_back(Vertex{v.type, int16_t(v.x + 100), int16_t(v.y + 50), 0, 0});
        EXPECT_EQ(shapeOf(f.font, 2), expected) << "word arguments " << wordArguments;
    }
}

TEST(TrueTypeGlyphs, CompositesThatNestTooDeepOrReferThemselvesGiveNoOutline) {
    TrueTypeWriter w;
    w.emptyGlyph(500);
    w.simpleGlyph({square}, 600);
    // glyph k + 2 holds glyph k + 1: glyph 2 is one level deep, glyph 10 nine.
    for (int k = 0; k < 9; ++k)
        w.compositeGlyph({TtfComponent{k + 1}}, 600, 0, 0, 500, 500);
    // Without a depth limit, following this reference would never end.
    w.compositeGlyph({TtfComponent{11}}, 600, 0, 0, 500, 500); // glyph 11: itself
    w.cmap(4, {{65, 1}});
    Font f(w.finish());
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(shapeOf(f.font, 2), squareShape);
    // Seven levels have to work and nine must give nothing, so the limit lies between them.
    EXPECT_EQ(shapeOf(f.font, 8), squareShape) << "seven composite levels above the outline";
    EXPECT_TRUE(shapeOf(f.font, 10).empty()) << "nine levels";
    EXPECT_TRUE(shapeOf(f.font, 11).empty());
}

TEST(TrueTypeMetrics, HorizontalMetricsKerningAndFractions) {
    TrueTypeWriter w;
    w.metrics(750, -250, 100);
    w.emptyGlyph(500);
    w.simpleGlyph({square}, 610, 7);
    w.simpleGlyph({square}, 620, 8);
    w.simpleGlyph({square}, 630, 9);
    // The first two glyphs store an advance and a bearing, the later ones a bearing alone. Glyph 3
    // therefore reports advance 610 from glyph 1, not its own 630, together with its own bearing
    // 9.
    w.longMetrics(2); // glyphs 2 and 3 keep glyph 1's advance
    w.cmap(4, {{65, 1}, {86, 2}, {87, 3}});
    // Pairs are stored by glyph and asked for by character: 'A' is glyph 1 and 'V' glyph 2. Their
    // order matters, so (1, 2) and (2, 1) carry different values.
    w.kern({{{1, 2}, -11}, {{2, 1}, 40}});
    Font f(w.finish());
    ASSERT_TRUE(f.ok);
    // Ascent 750 less descent -250 spans 1000 units. That gives 750 / 1000 = 0.75, -250 / 1000 =
    // -0.25, a line height of (1000 + 100) / 1000 = 1.1, and 20 / 1000 = 0.02 as the scale for 20
    // pixels.
    EXPECT_FLOAT_EQ(f.font.ascent, 0.75f);
    EXPECT_FLOAT_EQ(f.font.descent, -0.25f);
    EXPECT_FLOAT_EQ(f.font.lineHeight, 1.1f);
    EXPECT_FLOAT_EQ(f.font.scaleForPixelHeight(20), 0.02f);
    int advance, bearing;
    f.font.getGlyphHM(1, advance, bearing);
    EXPECT_EQ((std::pair{advance, bearing}), (std::pair{610, 7}));
    f.font.getGlyphHM(3, advance, bearing);
    EXPECT_EQ((std::pair{advance, bearing}), (std::pair{610, 9}));
    EXPECT_EQ(f.font.getKerningAdvance('A', 'V'), -11);
    EXPECT_EQ(f.font.getKerningAdvance('V', 'A'), 40);
    EXPECT_EQ(f.font.getKerningAdvance('A', 'W'), 0) << "absent pair";
    EXPECT_EQ(f.font.getKerningAdvance('A', 'Z'), 0) << "unmapped code";

    TrueTypeWriter vertical;
    vertical.simpleGlyph({square}, 600);
    vertical.simpleGlyph({square}, 600);
    vertical.cmap(4, {{65, 1}});
    // The pair is present with -20, so a result of 0 shows that the subtable was passed over and
    // not that the pair was missing.
    vertical.kern({{{1, 1}, -20}}, 0); // not a horizontal subtable
    Font v(vertical.finish());
    EXPECT_EQ(v.font.getKerningAdvance('A', 'A'), 0);
}

// Scale 1/64 keeps every coordinate exact.
const float pixelPer64 = 1 / 64.0f;

// A rectangle 3 pixels wide whose top edge lies a quarter pixel into row 0: 11 of 15 or 4 of
// 5 subsample rows of that row are inside.
TEST(TrueTypeRaster, SmallTargetsTakeFifteenSubsamplesLargerOnesFive) {
    // The tops lie at 432 / 64 = 6.75 and 496 / 64 = 7.75 pixels, so the targets are 7 and 8 rows
    // high, on either side of the switch. A subsample row is worth 255 / 15 = 17 or 255 / 5 = 51,
    // which makes the first row 11 * 17 = 187 or 4 * 51 = 204.
    for (const auto& [top, height, firstRow] : {std::tuple{432, 7, 11 * 17}, std::tuple{496, 8, 4 * 51}}) {
        Font f(fontWithGlyphs({{{{0, 0}, {0, top}, {192, top}, {192, 0}}}}));
        int x0, y0, x1, y1;
        f.font.getGlyphBitmapRect(1, pixelPer64, pixelPer64, x0, y0, x1, y1);
        ASSERT_EQ(y1 - y0, height);
        ASSERT_EQ(x1 - x0, 3);
        Target t(3, height);
        drawGlyph(f.font, 1, pixelPer64, t);
        EXPECT_EQ(t.row(0), (std::vector<int>{firstRow, firstRow, firstRow})) << "height " << height;
        for (int y = 1; y < height; ++y)
            EXPECT_EQ(t.row(y), (std::vector<int>{255, 255, 255})) << "full coverage, row " << y;
        EXPECT_TRUE(t.guardsIntact());
    }
}

TEST(TrueTypeRaster, OverlappingContoursOfOneWindingCoverOnce) {
    // Two squares 3 px wide overlapping by 1.5 px, and the same area as one contour.
    const TtfContour a = {{0, 0}, {0, 640}, {192, 640}, {192, 0}};
    // This square spans 1.5 to 4.5 pixels, so the union with the first one ends in the middle of
    // the fifth column.
    const TtfContour b = {{96, 0}, {96, 640}, {288, 640}, {288, 0}};
    const TtfContour whole = {{0, 0}, {0, 640}, {288, 640}, {288, 0}};
    Font f(fontWithGlyphs({{a, b}, {whole}}));
    Target two(5, 10), one(5, 10);
    drawGlyph(f.font, 1, pixelPer64, two);
    drawGlyph(f.font, 2, pixelPer64, one);
    // The half-covered column gives 125 and not 127, which fits five subsample rows that each add
    // 25, half of 51 rounded down.
    EXPECT_EQ(two.row(5), (std::vector<int>{255, 255, 255, 255, 125}));
    // Compares the whole buffers, so counting the overlap twice in any row or pixel would show.
    EXPECT_EQ(two.bytes, one.bytes);
}

TEST(TrueTypeRaster, OnlySegmentsThatChangeHeightMakeEdges) {
    // Seven points in two contours, a square of four and a triangle of three. The square's top and
    // bottom and the triangle's base are level and make no edge, which leaves two edges from each
    // contour.
    Qo::TrueTypeFont::Point points[] = {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}, {2, 9}, {4, 0}};
    int lengths[] = {4, 3};
    Qo::TrueTypeFont::Edge edges[8];
    const int n = Qo::TrueTypeFont::buildEdges(points, lengths, 2, 1, 1, 0, 0, 5, edges);
    ASSERT_EQ(n, 4);
    // Heights are negated and multiplied by the 5 subsample rows: 5 becomes -25, and the
    // triangle's tip at 9 becomes -45 in edges[2]. y0 is the smaller value whichever way the
    // segment runs; invert records the direction.
    EXPECT_EQ(edges[0].y0, -25); // rising left side of the square: its top end first
    EXPECT_EQ(edges[0].y1, 0);
    EXPECT_FALSE(edges[0].invert);
    EXPECT_TRUE(edges[1].invert); // the right side comes down in font units
    EXPECT_EQ(edges[2].y0, -45);
}

TEST(TrueTypeRaster, OutlinesBeyondTheLimitsDrawNothingAndWriteNothingOutside) {
    using TT = Qo::TrueTypeFont;
    // A contour of 254 points makes 255 vertices; one of 255 points would need room for 257.
    auto polygon = [](int n) {
        TtfContour c;
        for (int i = 0; i < n; ++i)
            c.push_back(
                {int(500 + 400 * std::cos(i * 6.2831853 / n)), int(500 + 400 * std::sin(i * 6.2831853 / n))});
        return c;
    };
    Font f(fontWithGlyphs({{polygon(254)}, {polygon(255)}}));
    EXPECT_EQ(shapeOf(f.font, 1).size(), 255u);
    EXPECT_TRUE(shapeOf(f.font, 2).empty());
    Target drawn(10, 10), refused(10, 10);
    // Scale 0.01 turns the polygon into a disc with a radius of about 4 pixels, so the pixel
    // checked below lies well inside it.
    drawGlyph(f.font, 1, 0.01f, drawn);
    EXPECT_EQ(drawn.at(5, 5), 255) << "255 flattened points still draw";
    EXPECT_TRUE(drawn.guardsIntact());
    drawGlyph(f.font, 2, 0.01f, refused);
    EXPECT_TRUE(refused.untouched());

    // 256 contours are too many for the flattener; nothing is written.
    std::vector<Vertex> moves(256, move(0, 0));
    TT::Point points[TT::maxPoints + 1];
    int lengths[TT::maxContours + 1];
    // The value -7 is a marker that a real contour length cannot have; if it is still everywhere
    // after the refused call, no length was written.
    std::fill(std::begin(lengths), std::end(lengths), -7);
    int contours = -1;
    EXPECT_EQ(TT::flattenCurves(moves.data(), 255, 0.35f, points, lengths, contours), 255);
    EXPECT_EQ(contours, 255);
    std::fill(std::begin(lengths), std::end(lengths), -7);
    EXPECT_EQ(TT::flattenCurves(moves.data(), 256, 0.35f, points, lengths, contours), 0);
    EXPECT_TRUE(std::all_of(std::begin(lengths), std::end(lengths), [](int v) { return v == -7; }));

    // 256 points pass the flattener, not the rasteriser (255 at most).
    std::vector<Vertex> lines = {move(0, 0)};
    // The points zigzag between x = 0 and 1000 and climb 4 units each time, so no segment is level
    // and none would be left out as an edge. The vector ends up with 257 vertices, one more than
    // the flattener takes.
    for (int i = 1; i < 257; ++i)
        lines.push_back(line(i % 2 ? 1000 : 0, i * 4));
    EXPECT_EQ(TT::flattenCurves(lines.data(), 256, 0.35f, points, lengths, contours), 256);
    EXPECT_EQ(TT::flattenCurves(lines.data(), 257, 0.35f, points, lengths, contours), 0);
    // At scale 0.01 the zigzag is 10 pixels wide and a little over 10 high, so with its top row at
    // -11 it fits a 12 x 12 target. An untouched buffer therefore means a refusal and not a
    // drawing that missed.
    Target raster(12, 12);
    f.font.rasterizeCurves(raster.out(), 12, 12, 48, points, lengths, 1, 256, 0.01f, 0.01f, 0, 0, 0, -11);
    EXPECT_TRUE(raster.untouched());
    // The contour length has to agree with the total of 255 points passed in the next call, which
    // leaves out the last point.
    lengths[0] = 255;
    f.font.rasterizeCurves(raster.out(), 12, 12, 48, points, lengths, 1, 255, 0.01f, 0.01f, 0, 0, 0, -11);
    EXPECT_FALSE(raster.untouched());
    EXPECT_TRUE(raster.guardsIntact());

    // Curves that flatten to more than 256 points: nothing drawn.
    std::vector<Vertex> wiggles = {move(0, 0)};
    // The 200 vertices by themselves are within the limit. The far controls force the 199 curves
    // to be split, and two points for each would already make 398.
    for (int i = 1; i < 200; ++i)
        wiggles.push_back(curve(i * 100, 0, i * 100 - 50, i % 2 ? 30000 : -30000));
    EXPECT_EQ(TT::flattenCurves(wiggles.data(), int(wiggles.size()), 0.35f, points, lengths, contours), 0);
}

TEST(TrueTypeFailures, MissingRequiredTablesOrBadMetricsRefuseTheFont) {
    for (const char* tag : {"cmap", "loca", "head", "glyf", "hhea", "hmtx"}) {
        TrueTypeWriter w;
        w.simpleGlyph({square}, 600);
        // Mapping 65 to glyph 0 keeps the cmap usable with a single glyph, so the omitted table is
        // what refuses the font.
        w.cmap(4, {{65, 0}});
        w.omit(tag);
        Font f(w.finish());
        EXPECT_FALSE(f.ok) << "without " << tag;
    }
    TrueTypeWriter flat;
    // The height is what sizes are scaled by, and a height of 0 would leave nothing to divide by.
    flat.metrics(0, 0, 0).simpleGlyph({square}, 600);
    flat.cmap(4, {{65, 0}});
    EXPECT_FALSE(Font(flat.finish()).ok) << "ascent - descent of 0 units";

    TrueTypeWriter noOptional;
    noOptional.emptyGlyph(500);
    noOptional.simpleGlyph({square}, 600);
    noOptional.cmap(4, {{65, 1}});
    noOptional.omit("maxp");
    Font f(noOptional.finish());
    ASSERT_TRUE(f.ok) << "maxp and kern are optional";
    // loca holds one entry more than there are glyphs, so its size alone gives the count when maxp
    // is absent.
    EXPECT_EQ(f.font.numGlyphs, 2) << "capped by what loca holds";
    EXPECT_EQ(f.font.getKerningAdvance('A', 'A'), 0);
}

TEST(TrueTypeFailures, TablesAndGlyphsOutsideTheFileAreRefusedOrEmpty) {
    const FontBytes good = qotest::simpleTestFont();
    // A table whose end lies past the file.
    for (const char* tag : {"glyf", "cmap", "hmtx"}) {
        FontBytes bad = good;
        // The table directory starts at byte 12 with 16 bytes per record: tag, checksum, offset
        // and length, 4 bytes each. bad[5] is the low byte of the table count. Setting byte 12 of
        // a record to 0x7F changes the top byte of the length and claims about 2 GB.
        for (size_t r = 12; r < 12 + 16 * size_t(bad[5]); r += 16)
            if (std::string(bad.begin() + long(r), bad.begin() + long(r) + 4) == tag)
                bad[r + 12] = 0x7F;
        EXPECT_FALSE(Font(bad).ok) << tag;
    }
    // loca entries beyond the glyf table, a glyph count above loca's, a cmap record past its table.
    {
        FontBytes bad = good;
        const auto [loca, length] = TrueTypeWriter::table(bad, "loca");
        // Entries are 2 bytes each here, so 2 * 2 is the high byte of entry 2.
        bad[size_t(loca + 2 * 2)] = 0xFF; // glyph 1 ends (and glyph 2 starts) far outside
        Font f(bad);
        // A broken loca entry costs the glyphs next to it, not the font: both neighbours come back
        // empty and the rest stays usable.
        ASSERT_TRUE(f.ok);
        EXPECT_TRUE(shapeOf(f.font, 1).empty());
        EXPECT_TRUE(shapeOf(f.font, 2).empty());
        int x0, y0, x1, y1;
        f.font.getGlyphBitmapRect(2, 1, 1, x0, y0, x1, y1);
        EXPECT_EQ(x1 - x0, 0);
    }
    TrueTypeWriter many;
    many.emptyGlyph(500);
    many.simpleGlyph({square}, 600);
    many.cmap(4, {{65, 1}});
    many.maxpGlyphs(60000);
    Font capped(many.finish());
    // The claim of 60000 glyphs is cut to the 2 that loca describes, so glyph 5000 counts as out
    // of range and gives an empty outline.
    EXPECT_EQ(capped.font.numGlyphs, 2);
    EXPECT_TRUE(shapeOf(capped.font, 5000).empty());
}

TEST(TrueTypeFailures, EveryTruncationIsRefusedOrReadsSafely) {
    TrueTypeWriter w;
    w.emptyGlyph(500);
    // The font mixes lines, a curve, a composite with byte and word offsets, two cmap formats and
    // a kern table, so that the cuts fall into many kinds of data.
    w.simpleGlyph({square, {{600, 0}, {700, 300, false}, {800, 0}}}, 600);
    w.compositeGlyph({TtfComponent{1, 5, 5}, TtfComponent{1, 1000, 0, true}}, 600, 0, 0, 1500, 500);
    w.cmap(4, {{65, 1}, {66, 2}}).cmap(12, {{65, 1}, {0x10000, 2}}, 3, 10);
    w.kern({{{1, 2}, -5}});
    const FontBytes full = w.finish();
    int refused = 0;
    for (size_t n = 0; n < full.size(); ++n) {
        // A copy of exactly n bytes, so that the sanitiser sees any read past it.
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        Font f(cut);
        if (!f.ok) {
            ++refused;
            continue;
        }
        // The results are ignored on purpose: a cut font may answer anything, and what matters is
        // which bytes the calls read.
        for (uint32_t c : {65u, 66u, 0x10000u})
            f.font.findGlyphIndex(c);
        f.font.getKerningAdvance('A', 'B');
        for (int g = 0; g < 3; ++g) {
            int advance, bearing, x0, y0, x1, y1;
            f.font.getGlyphHM(g, advance, bearing);
            f.font.getGlyphBitmapRect(g, 0.02f, 0.02f, x0, y0, x1, y1);
            // Intact boxes stay below the cap, since the widest is 1500 * 0.02 = 30 pixels. A
            // larger box read from a cut font meets a target smaller than itself, and the drawing
            // then has to be clipped.
            Target t(std::min(x1 - x0, 40), std::min(y1 - y0, 40));
            drawGlyph(f.font, g, 0.02f, t);
            EXPECT_TRUE(t.guardsIntact());
        }
    }
    // Guards against a loop that proves nothing because initialize accepts whatever it is given.
    EXPECT_GT(refused, 0);
}

TEST(TrueTypeFailures, AFontThatCannotBeReadLeavesIdMinusOne) {
    FontFiles files;
    // A hundred zero bytes can be opened and read but hold no font, unlike the missing file
    // further down, which cannot be opened at all.
    const std::string bad = files.write("fonts/bad.ttf", FontBytes(100, 0));
    const std::string good = files.write("fonts/good.ttf", qotest::simpleTestFont());
    EXPECT_EQ(Qo::FontResource::load(bad.c_str(), 1, 1.0f), -1);
    // The failed font can still be found by name, with id -1 and loaded false, while fontManager
    // has nothing to return for that id. Code that uses get() has to check loaded and not just the
    // pointer.
    Qo::FontResource* failed = Qo::FontResource::get(bad.c_str());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->id, -1);
    EXPECT_FALSE(failed->loaded);
    EXPECT_EQ(Qo::fontManager.getFont(-1), nullptr);
    EXPECT_EQ(Qo::FontResource::load((files.dir.path() + "/fonts/missing.ttf").c_str(), 1, 1.0f), -1);

    const int id = Qo::FontResource::load(good.c_str(), 1, 1.0f);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Qo::fontManager.getFont(id)->findGlyphIndex('A'), 1);
    EXPECT_EQ(Qo::FontResource::get("fonts/good.ttf"), Qo::fontManager.getFont(id));
    EXPECT_EQ(Qo::FontResource::get("od.ttf"), nullptr) << "a suffix matches only whole path parts";

    // Only TrueType files can be made into fonts.
    const int before = Qo::FontResource::m_resourceCatalog.count;
    Qo::LoadRepository repository;
    EXPECT_EQ(Qo::FontResource::create(repository, "fonts/good.otf", 1, 1.0f), -1);
    EXPECT_EQ(Qo::FontResource::m_resourceCatalog.count, before);
    EXPECT_EQ(repository.pending.count, 0);
}

} // namespace
