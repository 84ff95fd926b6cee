// The text layout: wrapping on a writer-made bitmap font and on DejaVu Sans through the
// engine's font manager, alignment, extent, quads, bulleted lists and the limits.

#include "gui/GUIFontRig.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontLog.h"
#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUITextCreator.h"
#include "Qo/FontManager.h"
#include "Qo/SimpleDynamicRenderable.h"

#include "support/LogLines.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Creator = GUI::cGUITextCreator;

// Passes the string's own characters and length on. Lines laid out from the result point into
// those characters, so the string must live for as long as the lines are read.
Qo::PureUcs2 view(const std::u16string& s) {
    return Qo::PureUcs2(reinterpret_cast<const unsigned short*>(s.data()), int(s.size()));
}

// A line is a pointer into the laid-out text plus a count, with no terminator, so the length has
// to come from m_Count.
std::u16string textOf(const Creator::sTextLine& line) {
    return std::u16string(reinterpret_cast<const char16_t*>(line.m_First), size_t(line.m_Count));
}

// Every glyph of the writer font is 8 pixels wide in 16-pixel cells; '?' is its first glyph.
GUI::cGUIQOFont* uniformFont(qotest::FontRig& rig) {
    // The codes beyond ASCII serve the Japanese cases: the full stop, the opening bracket, the
    // small tsu and the em dash. The space is not in the list; the tests take its advance from
    // m_SpaceWidth.
    std::vector<uint16_t> codes = {'?',  '-',  '.',    0xE0,   0xE9,   0xF7,
                                   0xFE, 0xFF, 0x2014, 0x3002, 0x300C, 0x30C3};
    for (uint16_t c = 'a'; c <= 'z'; ++c)
        codes.push_back(c);
    for (uint16_t c = 0x3041; c <= 0x3050; ++c)
        codes.push_back(c);
    qotest::GuiFont file = qotest::gridGuiFont(2, codes, 8, 16, 16);
    // One width for the whole font makes the expected numbers simple: at v = 100 and size 16 a
    // letter advances 0.08 units, so "abcd" is 0.32 wide.
    for (qotest::GuiFontGlyph& g : file.glyphs)
        g.width = 8;
    rig.write("uniform.qofnt", qotest::writeGuiFont(file));
    // The caller owns the returned font; the fixture keeps it in a unique_ptr. The check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    auto* font = new GUI::cGUIQOFont;
    EXPECT_TRUE(font->Create_NoUpload(rig.graphics, Qo::PureString(rig.path("uniform.qofnt").c_str())));
    return font;
}

// The writer font and DejaVu Sans at v = 100 (one glyph pixel is 0.01 units either way).
struct Layout : testing::Test {
    // Declared ahead of the bitmap font because members are initialised in this order and
    // uniformFont already needs the rig.
    qotest::FontRig rig{100.0f};
    std::unique_ptr<GUI::cGUIQOFont> bitmap{uniformFont(rig)};
    GUI::cGUIFontStorage storage;
    GUI::cGUIBasicFont* dejaVu = nullptr;
    // This is the creator of the global GUI root, not one of the fixture's own. Its settings
    // outlive a test, which is why the Japanese flag is cleared both before and after.
    Creator& creator = GUI::gGUI.m_TextCreator;

    void SetUp() override {
        // DejaVu Sans is read from the system's font directory, so the tests of this fixture need
        // it installed there; otherwise SetUp stops at the count.
        rig.host->fontPath = "/usr/share/fonts/truetype/dejavu/";
        storage.CreateQOTTFFont(Qo::PureString("DejaVuSans.ttf"), false, Qo::Point2_float{0, 0}, 0);
        ASSERT_EQ(storage.GetCount(), 1);
        dejaVu = storage.ClaimFont(0);
        creator.m_Japanese = false;
        // TrueType glyphs are measured and drawn through the manager's atlas.
        Qo::fontManager.construct(rig.gl.context, 256, 256, false);
    }
    void TearDown() override {
        Qo::fontManager.release();
        creator.m_Japanese = false;
    }

    // The bitmap font is used at the 16 pixels of its cells, where its glyph scale has no extra
    // factor, and the TrueType font at 32.
    int sizeOf(GUI::cGUIBasicFont& font) const { return font.m_TrueType ? 32 : 16; }
    std::u16string held; // the lines point into it
    void wrap(GUI::cGUIBasicFont& font, const std::u16string& text, float width, bool trim = true,
              float lineSpacing = 0) {
        // The text is copied first because callers pass temporaries, and the lines would otherwise
        // point at freed characters. The next wrap overwrites the copy, so lines must be read
        // before it.
        held = text;
        creator.WrapText(view(held), font, sizeOf(font), width, 1000, 1, trim, lineSpacing, true);
    }
    // The width of one unbroken line of the text.
    float measure(GUI::cGUIBasicFont& font, const std::u16string& text) {
        // The huge box keeps a text without newlines on one line. This goes through the shared
        // creator and replaces its lines, so measure before the wrap whose result is to be
        // checked. An empty text has no line and measures 0.
        wrap(font, text, 1e6f);
        return creator.m_Lines.count ? creator.m_Lines[0].m_Width : 0.0f;
    }
    std::vector<std::u16string> lines() const {
        std::vector<std::u16string> out;
        for (const Creator::sTextLine& line : creator.m_Lines)
            out.push_back(textOf(line));
        return out;
    }
    std::vector<bool> forced() const {
        std::vector<bool> out;
        // m_ForcedBreak marks a line that was cut inside a word for lack of room; breaks at a
        // space or a newline leave it false.
        for (const Creator::sTextLine& line : creator.m_Lines)
            out.push_back(line.m_ForcedBreak);
        return out;
    }
};

TEST_F(Layout, WrapsTheEdgeCasesOnBothGlyphSources) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string boxOf; // the box is as wide as this text
        std::vector<std::u16string> bitmap, trueType;
        std::vector<bool> bitmapForced, trueTypeForced;
    };
    // A space at a break belongs to neither line, and a newline at the end opens no further line.
    // In the long word the fifth letter is the first to overflow: the bitmap font keeps the four
    // before it, TrueType 5 - 2 = 3. The box of the last case is 0 wide, and still a line takes at
    // least one character, so the wrapping always moves on.
    const std::vector<Case> cases = {
        {"empty", u"", u"abc", {}, {}, {}, {}},
        {"two newlines", u"a\n\nb", u"abc", {u"a", u"", u"b"}, {u"a", u"", u"b"}, {0, 0, 0}, {0, 0, 0}},
        {"trailing newline", u"ab\n", u"abc", {u"ab"}, {u"ab"}, {0}, {0}},
        {"break at the space", u"ab cd", u"ab c", {u"ab", u"cd"}, {u"ab", u"cd"}, {0, 0}, {0, 0}},
        {"two words fit", u"ab cd ef", u"ab cd", {u"ab cd", u"ef"}, {u"ab cd", u"ef"}, {0, 0}, {0, 0}},
        // Bitmap: the characters before the overflowing one; TrueType: two fewer than the
        // shortest overflowing prefix.
        {"word wider than the box",
         u"abcdefgh",
         u"abcd",
         {u"abcd", u"efgh"},
         {u"abc", u"defgh"},
         {1, 0},
         {1, 0}},
        // A box narrower than any glyph keeps one character per forced line.
        {"no room at all", u"abc", u"", {u"a", u"b", u"c"}, {u"a", u"bc"}, {1, 1, 1}, {1, 0}},
    };
    for (GUI::cGUIBasicFont* font : {static_cast<GUI::cGUIBasicFont*>(bitmap.get()), dejaVu}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (font->m_TrueType ? " (TrueType)" : " (bitmap)"));
            // The box is exactly as wide as a text measured with the same font, so the cases also
            // fix that a line which just fills its box still fits.
            const float box = measure(*font, c.boxOf);
            wrap(*font, c.text, box);
            EXPECT_EQ(lines(), font->m_TrueType ? c.trueType : c.bitmap);
            EXPECT_EQ(forced(), font->m_TrueType ? c.trueTypeForced : c.bitmapForced);
            for (const Creator::sTextLine& line : creator.m_Lines) {
                if (line.m_Count == 0) {
                    EXPECT_EQ(line.m_Width, 0.0f);
                }
            }
        }
        // An empty text has an all-zero extent.
        wrap(*font, u"", 10);
        // The extent is asked for with no lines at all, so it cannot rest on a first line being
        // there.
        Creator::sTextInfo info;
        creator.GetTextInfo(info);
        EXPECT_EQ(info.m_LineCount, 0);
        EXPECT_EQ(info.m_Width + info.m_Height + info.m_Left + info.m_Top, 0.0f);
        EXPECT_FALSE(info.m_ForcedBreak);
    }
}

TEST_F(Layout, TrailingSpacesCountOnlyWithoutTrimming) {
    for (GUI::cGUIBasicFont* font : {static_cast<GUI::cGUIBasicFont*>(bitmap.get()), dejaVu}) {
        SCOPED_TRACE(font->m_TrueType ? "TrueType" : "bitmap");
        const float word = measure(*font, u"ab");
        wrap(*font, u"ab   ", 1e6f, true);
        // Trimming takes the trailing spaces out of both the line's characters and its width;
        // without it they count in both.
        ASSERT_EQ(lines(), std::vector<std::u16string>{u"ab"});
        EXPECT_FLOAT_EQ(creator.m_Lines[0].m_Width, word);
        wrap(*font, u"ab   ", 1e6f, false);
        ASSERT_EQ(lines(), std::vector<std::u16string>{u"ab   "});
        EXPECT_GT(creator.m_Lines[0].m_Width, word);
    }
    // The bitmap spaces add exactly their snapped width.
    const float word = measure(*bitmap, u"ab");
    wrap(*bitmap, u"ab   ", 1e6f, false);
    EXPECT_FLOAT_EQ(creator.m_Lines[0].m_Width, word + 3 * creator.m_SpaceWidth);
}

TEST_F(Layout, JapaneseLinesKeepTheirBreakingRules) {
    creator.m_Japanese = true;
    struct Case {
        std::u16string text;
        std::vector<std::u16string> expected;
    };
    // In the first case two glyphs fit, but the full stop may not start a line, so the break moves
    // back and the second character goes down with it. The dashes get a box of three glyphs: a cut
    // at its edge would part them, so it falls before the first.
    const std::vector<Case> cases = {
        {u"\u3042\u3044\u3002", {u"\u3042", u"\u3044\u3002"}},             // 。 never starts a line
        {u"\u3042\u3044\u30C3", {u"\u3042", u"\u3044\u30C3"}},             // ッ neither
        {u"\u3042\u300C\u3044", {u"\u3042", u"\u300C\u3044"}},             // 「 never ends one
        {u"\u3042\u3044\u2014\u2014", {u"\u3042\u3044", u"\u2014\u2014"}}, // em dashes stay together
    };
    const float box = measure(*bitmap, u"ab");
    const float wide = measure(*bitmap, u"abc");
    for (const Case& c : cases) {
        // The one text of four characters, the pair of dashes, gets the wider box; the
        // three-character texts get the box of two.
        wrap(*bitmap, c.text, c.text.size() == 4 ? wide : box);
        EXPECT_EQ(lines(), c.expected);
    }
    // The arguments are the character before the possible break and the one after it. The Japanese
    // rules still keep two Latin letters together, while a space after a letter allows a break.
    EXPECT_FALSE(creator.MayBreakBetween(0x3042, 0x3002));
    EXPECT_FALSE(creator.MayBreakBetween(0x300C, 0x3042));
    EXPECT_FALSE(creator.MayBreakBetween(0x3033, 0x3042));
    EXPECT_TRUE(creator.MayBreakBetween(0x3042, 0x3044));
    EXPECT_TRUE(creator.MayBreakBetween('a', ' '));
    EXPECT_FALSE(creator.MayBreakBetween('a', 'b'));
}

TEST_F(Layout, VerticalAlignmentStacksLinesAndTheLastHasNoLineSpacing) {
    for (GUI::cGUIBasicFont* font : {static_cast<GUI::cGUIBasicFont*>(bitmap.get()), dejaVu}) {
        SCOPED_TRACE(font->m_TrueType ? "TrueType" : "bitmap");
        wrap(*font, u"a\nb\nc", 1e6f, true, 50);
        ASSERT_EQ(creator.m_Lines.count, 3);
        const float spacing = creator.m_LineSpacing;
        // The last line carries no spacing, so its height is the bare line height, from which the
        // other expected values are built.
        const float h = creator.m_Lines[2].m_Height;
        EXPECT_GT(spacing, 0.0f);
        EXPECT_FLOAT_EQ(creator.m_Lines[0].m_Height, h + spacing);
        const float H = 10.0f, total = 3 * h + 2 * spacing;
        // For example, with h = 0.16 and a spacing of 0.5 the total is 0.48 + 1.0 = 1.48, so in a
        // height of 10 the centred block starts at 4.26 and the bottom one at 8.52. eAlign_Keep is
        // passed for the direction not under test.
        creator.SetAlign(Creator::eAlign_Center, Creator::eAlign_Keep, 5, H);
        EXPECT_FLOAT_EQ(creator.m_Lines[0].m_Y, (H - total) * 0.5f);
        EXPECT_FLOAT_EQ(creator.m_Lines[1].m_Y, (H - total) * 0.5f + h + spacing);
        // Each vertical alignment starts afresh from the box height: the result is H - total
        // although the lines were centred just before.
        creator.SetAlign(Creator::eAlign_Bottom, Creator::eAlign_Keep, 5, H);
        EXPECT_FLOAT_EQ(creator.m_Lines[0].m_Y, H - total);
        creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_Keep, 5, H);
        EXPECT_EQ(creator.m_Lines[0].m_Y, 0.0f);
        Creator::sTextInfo info;
        creator.GetTextInfo(info);
        EXPECT_FLOAT_EQ(info.m_Height, total);
        EXPECT_EQ(info.m_LineCount, 3);
    }
}

TEST_F(Layout, HorizontalAlignmentsAndTheInvalidOnes) {
    wrap(*bitmap, u"ab\nabcd", 1e6f);
    const float narrow = creator.m_Lines[0].m_Width, wide = creator.m_Lines[1].m_Width;
    const float W = 2.0f;
    // At 0.08 a letter the lines are 0.16 and 0.32 wide. In a width of 2, Center puts them at 0.92
    // and 0.84, and Right at 1.84 and 1.68.
    creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_Center, W, 1);
    EXPECT_FLOAT_EQ(creator.m_Lines[0].m_X, (W - narrow) * 0.5f);
    EXPECT_FLOAT_EQ(creator.m_Lines[1].m_X, (W - wide) * 0.5f);
    creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_Right, W, 1);
    EXPECT_FLOAT_EQ(creator.m_Lines[0].m_X, W - narrow);
    EXPECT_FLOAT_EQ(creator.m_Lines[1].m_X, W - wide);
    // CenterBlock centres the widest line and gives the others the same left edge, so the short
    // line starts at 0.84 here and not at 0.92.
    creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_CenterBlock, W, 1);
    EXPECT_FLOAT_EQ(creator.m_Lines[0].m_X, (W - wide) * 0.5f);
    EXPECT_FLOAT_EQ(creator.m_Lines[1].m_X, (W - wide) * 0.5f);
    Creator::sTextInfo info;
    creator.GetTextInfo(info);
    EXPECT_FLOAT_EQ(info.m_Left, (W - wide) * 0.5f);
    EXPECT_FLOAT_EQ(info.m_Width, wide);
    // An alignment that is not one of its direction moves nothing and says so.
    qotest::LogLines log(log_guitext);
    // Both arguments belong to the other direction, hence two log lines, and the positions of the
    // previous call remain.
    creator.SetAlign(Creator::eAlign_Left, Creator::eAlign_Top, W, 1);
    EXPECT_FLOAT_EQ(creator.m_Lines[0].m_X, (W - wide) * 0.5f);
    EXPECT_EQ(creator.m_Lines[0].m_Y, 0.0f);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(Layout, ListAlignmentIndentsTheLinesOfAnItem) {
    wrap(*bitmap, u"- a\nb\n- c\n\nd", 1e6f);
    // Taken before SetAlign, which adds the indent to the width of a line that starts an item.
    const float width0 = creator.m_Lines[0].m_Width;
    creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_List, 5, 5, view(u"- "), 0.25f);
    ASSERT_EQ(creator.m_Lines.count, 5);
    // The second line starts with no bullet, so it continues the item and is indented by 0.25. The
    // last line has no bullet either, but the empty line before it closed the item, so it stays at
    // 0.
    EXPECT_EQ(creator.m_Lines[0].m_X, 0.0f);
    EXPECT_EQ(creator.m_Lines[1].m_X, 0.25f);
    EXPECT_EQ(creator.m_Lines[2].m_X, 0.0f);
    EXPECT_EQ(creator.m_Lines[3].m_X, 0.0f); // an empty line ends the item
    EXPECT_EQ(creator.m_Lines[4].m_X, 0.0f);
    EXPECT_FLOAT_EQ(creator.m_Lines[0].m_Width, width0 + 0.25f);
}

// A renderable with the text objects' vertex layout over the recording fake; the quads are
// read back from what the unlock sends.
struct Target {
    // The node must come before the renderable, which is constructed from it.
    Qo::SimpleDynamicRenderable node;
    Creator::cRenderable renderable{node, 0, 0};
    Target() {
        // The elements add up to the stride given below: 12 bytes of position, 8 of texture
        // coordinates and two words of 4 make 28. The vertices are read back as Creator::sVertex,
        // so the two layouts must change together.
        node.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage_Position, 0);
        node.addVertexElement(Qo::VertexElementType_Float2, Qo::VertexElementUsage_TexCoord, 0);
        node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_TexCoord, 1);
        node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_Color, 0);
        node.addStream(28);
        node.indexType = 1;
    }
};

// Looks at the last two buffer uploads, where 0 picks the vertices and 1 the indices: with four
// calls recorded, index 1 reads the fourth. Too few calls or too few bytes give an empty vector,
// so callers check the size before indexing.
template <class T> std::vector<T> sent(qotest::GlRecorder& gl, size_t which, int count) {
    const std::vector<qotest::GlCall> calls = gl.named("glBufferSubData");
    std::vector<T> out = std::vector<T>(size_t(count));
    if (calls.size() < 2 || calls[calls.size() - 2 + which].bytes.size() < out.size() * sizeof(T))
        return {};
    std::memcpy(out.data(), calls[calls.size() - 2 + which].bytes.data(), out.size() * sizeof(T));
    return out;
}

TEST_F(Layout, BitmapQuadsFollowThePenAndSkipSpaces) {
    Target target;
    wrap(*bitmap, u"ab c", 1e6f);
    creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_Left, 1, 1);
    // Clears what was recorded so far, so that the uploads read back below come from this
    // renderable.
    rig.gl.gl.clear();
    creator.CreateRenderable(target.renderable, *bitmap);
    // Three visible letters make 3 * 4 vertices and 3 * 6 indices. The space adds no quad and just
    // moves the pen.
    EXPECT_EQ(target.renderable.m_VertexCount, 12);
    EXPECT_EQ(target.renderable.m_IndexCount, 18);
    EXPECT_EQ(target.node.ranges[0].count, 18);
    EXPECT_EQ(target.node.ranges[0].primitive, 3);
    // Each quad repeats the pattern 1, 2, 0, 2, 3, 0 with 4 added per glyph, so the third quad
    // starts at 8.
    const std::vector<unsigned short> indices = sent<unsigned short>(rig.gl.gl, 1, 18);
    EXPECT_EQ(indices,
              (std::vector<unsigned short>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4, 9, 10, 8, 10, 11, 8}));
    const std::vector<Creator::sVertex> v = sent<Creator::sVertex>(rig.gl.gl, 0, 12);
    ASSERT_EQ(v.size(), 12u);
    const GUI::cGUIBasicFont::sGlyphInfo& a = bitmap->GetGlyphInfo('a');
    const float w = 8 * creator.m_GlyphScale, h = 16 * creator.m_GlyphScale;
    // Vertex 0 is the glyph's top left corner and vertex 2 the opposite one. Lines are laid out
    // with y growing downwards but drawn with y upwards, so the lower edge is at -h.
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, -0.0f);
    EXPECT_EQ(v[1].y, -h);
    EXPECT_EQ(v[2].x, w);
    EXPECT_EQ(v[0].s, a.s0);
    EXPECT_EQ(v[0].t, a.t0);
    EXPECT_EQ(v[2].s, a.s1);
    EXPECT_EQ(v[2].t, a.t1);
    EXPECT_EQ(v[4].x, w); // "b" follows "a"
    // The third quad is "c": two letters and one space to its left.
    EXPECT_EQ(v[8].x, w + w + creator.m_SpaceWidth);
    for (const Creator::sVertex& vertex : v)
        EXPECT_EQ(vertex.mask | vertex.colour, 0u) << "the unused words are zero";
}

TEST_F(Layout, PositionsSnapToWholePixels) {
    rig.host->vertexToPixelScale = 1.5f;
    // Glyph scale: 16/16 x 1.5 / 10000; the space is 5 pixels wide.
    wrap(*bitmap, u"a b", 1e6f, true, 3);
    // The five-pixel space is 0.00075 units here; times 1.5 that is 0.001125 of a pixel, which
    // truncates to 0. A space narrower than one pixel vanishes.
    const float scale = 1.5f / 10000.0f;
    EXPECT_FLOAT_EQ(creator.m_GlyphScale, scale);
    EXPECT_EQ(creator.m_SpaceWidth, std::trunc(1.5f * (5 * scale)) / 1.5f);
    EXPECT_EQ(creator.m_SpaceWidth, 0.0f);
    rig.host->vertexToPixelScale = 150.0f;
    wrap(*bitmap, u"a b", 1e6f, true, 3);
    const float s = 150.0f / 10000.0f;
    // Now the space is 0.075 units or 11.25 pixels and snaps to 11 / 150; the line spacing of 3 is
    // 6.75 pixels and snaps to 6 / 150. The fraction is dropped, never rounded up.
    EXPECT_EQ(creator.m_SpaceWidth, std::trunc(150.0f * (5 * s)) / 150.0f);
    EXPECT_EQ(creator.m_LineSpacing, std::trunc(150.0f * (s * 3)) / 150.0f);
    creator.SetAlign(Creator::eAlign_Center, Creator::eAlign_Center, 1, 1);
    Target target;
    rig.gl.gl.clear();
    creator.CreateRenderable(target.renderable, *bitmap);
    const std::vector<Creator::sVertex> v = sent<Creator::sVertex>(rig.gl.gl, 0, 4);
    ASSERT_EQ(v.size(), 4u);
    // The line's position is snapped when the quads are built, so the vertex is compared with the
    // truncated m_X and m_Y and not with the values themselves.
    EXPECT_EQ(v[0].x, std::trunc(150.0f * creator.m_Lines[0].m_X) / 150.0f);
    EXPECT_EQ(v[0].y, -(std::trunc(150.0f * creator.m_Lines[0].m_Y) / 150.0f));
}

TEST_F(Layout, QuadsStopAtTheGlyphLimitWithOneLogLine) {
    // One letter more than fits. The surplus glyph is dropped and the counts stay at 1,600 quads,
    // that is 6,400 vertices and 9,600 indices.
    const std::u16string many(Creator::MaxGlyphs + 1, u'a');
    {
        Target target;
        wrap(*bitmap, many, 1e6f);
        qotest::LogLines log(log_guitext);
        creator.CreateRenderable(target.renderable, *bitmap);
        EXPECT_EQ(target.renderable.m_VertexCount, 4 * Creator::MaxGlyphs);
        EXPECT_EQ(target.renderable.m_IndexCount, 6 * Creator::MaxGlyphs);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    {
        Target target;
        wrap(*dejaVu, many, 1e6f);
        qotest::LogLines log(log_guitext);
        creator.CreateRenderable(target.renderable, *dejaVu);
        EXPECT_EQ(target.renderable.m_VertexCount, 4 * Creator::MaxGlyphs);
        EXPECT_EQ(log.lines.size(), 1u);
        // Spaces take no room: 1,600 glyphs between spaces all fit, silently.
        std::u16string spaced;
        // The text has twice as many characters as the limit, so this would fail if the limit
        // counted characters and not drawn glyphs.
        for (int i = 0; i < Creator::MaxGlyphs; ++i)
            spaced += u"a ";
        wrap(*dejaVu, spaced, 1e6f);
        qotest::LogLines quiet(log_guitext);
        creator.CreateRenderable(target.renderable, *dejaVu);
        EXPECT_EQ(target.renderable.m_VertexCount, 4 * Creator::MaxGlyphs);
        EXPECT_TRUE(quiet.lines.empty());
        // The same target is filled again with a shorter text; its counts must fall to two quads
        // and keep nothing of the 1,600 before.
        wrap(*dejaVu, u"a b", 1e6f);
        creator.CreateRenderable(target.renderable, *dejaVu);
        EXPECT_EQ(target.renderable.m_VertexCount, 8);
        EXPECT_EQ(target.renderable.m_IndexCount, 12);
    }
}

TEST_F(Layout, ListsShrinkUntilTheyFitAndGetTheirBulletsBack) {
    const std::u16string text = u"- a\n- b c\n- d";
    const std::u16string bullet = u"- ";
    Target target;
    // At 16 and 14 pixels the four lines are too high for the box; at 12 they fit, with
    // "- b c" wrapped (glyphs 6, spaces 3 pixels there, the bullet 15 x 12 / 1600 units).
    qotest::LogLines log(log_guitext);
    // The list starts at 16 and may shrink to 4 in a box of 0.25 by 0.5. With lines as high as the
    // size in pixels, four of them need 0.64 at 16, 0.56 at 14 and 0.48 at 12. At 12 "- b c" would
    // be 0.1125 + 0.06 + 0.03 + 0.06 = 0.2625 wide, just over the box, so "c" wraps.
    creator.CreateListText(view(text), view(bullet), target.renderable, *bitmap, 16, 4, 0.25f, 0.5f,
                           Creator::eAlign_Top, Creator::eAlign_List, true, 0);
    // Trying smaller sizes is normal work and logs nothing.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(creator.m_PixelSize, 12);
    EXPECT_EQ(lines(), (std::vector<std::u16string>{u"- a", u"- b", u"c", u"- d"}));
    const float indent = 15 * 12 / 1600.0f;
    ASSERT_EQ(creator.m_Lines.count, 4);
    EXPECT_EQ(creator.m_Lines[0].m_X, 0.0f);
    EXPECT_EQ(creator.m_Lines[1].m_X, 0.0f);
    // The wrapped "c" starts below the item's text, one bullet width in, while the lines with a
    // bullet start at the left edge.
    EXPECT_FLOAT_EQ(creator.m_Lines[2].m_X, indent);
    EXPECT_EQ(creator.m_Lines[3].m_X, 0.0f);
    // The bullet lines point into the caller's text again; the quads include the bullets.
    EXPECT_EQ(creator.m_Lines[0].m_First, reinterpret_cast<const unsigned short*>(text.data()));
    // Seven visible glyphs: two on each of the three bullet lines and the lone "c".
    EXPECT_EQ(target.renderable.m_VertexCount, 4 * 7);
}

TEST_F(Layout, ListLimits) {
    Target target;
    // The start size equals the minimum and the box is huge, so neither shrinking nor wrapping can
    // interfere and the limits alone decide the result.
    auto list = [&](const std::u16string& text, const std::u16string& bullet) {
        creator.CreateListText(view(text), view(bullet), target.renderable, *bitmap, 16, 16, 1e6f, 1e6f,
                               Creator::eAlign_Top, Creator::eAlign_List, true, 0);
    };
    {
        qotest::LogLines log(log_guitext);
        // A bullet of one character is refused: one log line and no lines at all, not a list laid
        // out without bullets.
        list(u"- a", u"-");
        EXPECT_EQ(creator.m_Lines.count, 0);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    {
        qotest::LogLines log(log_guitext);
        std::u16string text;
        // Grows two characters at a time until the text is just over the limit. With an even limit
        // the cut falls behind a letter, so trimming takes nothing off the expected count.
        while (text.size() <= size_t(Creator::MaxListCharacters))
            text += u" a";
        list(text, u"- ");
        ASSERT_EQ(creator.m_Lines.count, 1);
        EXPECT_EQ(creator.m_Lines[0].m_Count, Creator::MaxListCharacters);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    {
        std::u16string text;
        // Makes one item more than the limit. The newline after the last item opens no line, so
        // there are as many lines as items.
        for (int i = 0; i <= Creator::MaxBullets; ++i)
            text += u"- x\n";
        qotest::LogLines log(log_guitext);
        list(text, u"- ");
        ASSERT_EQ(creator.m_Lines.count, Creator::MaxBullets + 1);
        EXPECT_EQ(textOf(creator.m_Lines[Creator::MaxBullets - 1]), u"- x");
        EXPECT_EQ(creator.m_Lines[Creator::MaxBullets - 1].m_X, 0.0f);
        // The 101st stays text: its line reads "- x" from the work copy, not as an item start.
        EXPECT_EQ(textOf(creator.m_Lines[Creator::MaxBullets]), u"- x");
        EXPECT_EQ(log.lines.size(), 1u);
    }
    // Below the minimum size the list is laid out at the minimum.
    creator.CreateListText(view(u"- a"), view(u"- "), target.renderable, *bitmap, 8, 12, 1e6f, 1e6f,
                           Creator::eAlign_Top, Creator::eAlign_List, true, 0);
    EXPECT_EQ(creator.m_PixelSize, 12);
}

TEST(MakeUpper, ChangesLatinSmallLettersOnly) {
    // The mix holds the edges of the mapping: à, é, z and a go to their capitals, while þ and ÿ,
    // which are letters, the division sign and the digit pass through unchanged.
    const std::u16string text = u"\u00E0\u00E9z\u00FE\u00FF\u00F7a1";
    unsigned short buffer[16];
    Qo::StaticUcs2 out(buffer, 16);
    Creator::MakeUpper(view(text), out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(out.getLength())),
              u"\u00C0\u00C9Z\u00FE\u00FF\u00F7A1");
    // With room for three characters the result is cut at three and the call still succeeds; the
    // length never passes the capacity given.
    Qo::StaticUcs2 small(buffer, 3);
    Creator::MakeUpper(view(text), small);
    EXPECT_EQ(small.getLength(), 3);
}

} // namespace
