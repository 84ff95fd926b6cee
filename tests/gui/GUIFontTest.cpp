// GUI fonts: the bitmap font file (formats, glyph records, the space record, everything that
// is refused), TrueType fonts over the engine's font manager, embedded fonts and the store
// with its "Fonts" entries.

#include "gui/GUIFontRig.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontLog.h"
#include "GUI/Font/GUIFontStorage.h"
#include "Qo/Config.h"
#include "Qo/FontManager.h"

#include "support/LogLines.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qotest::FontRig;
using qotest::GuiFont;

// The order matters: the first code, '?', becomes the glyph drawn for missing characters. 32 and
// 160 are the two spaces that get a record of their own, and 0xE9 lies beyond ASCII.
std::vector<uint16_t> someCodes() {
    return {'?', 'A', 'B', 'C', 'a', 32, 160, 0xE9};
}

// Writes one font per format code and loads it without uploading. The texture must exist on the
// CPU side in the matching format while IsUploaded stays false.
TEST(GUIBitmapFont, EachFormatCodeLoadsIntoItsEnginePixelFormat) {
    FontRig rig;
    for (int code : qotest::guiFontFormatCodes()) {
        SCOPED_TRACE(code);
        rig.write("f.qofnt", qotest::writeGuiFont(qotest::gridGuiFont(code, someCodes())));
        GUI::cGUIQOFont font;
        ASSERT_TRUE(font.Create_NoUpload(rig.graphics, Qo::PureString(rig.path("f.qofnt").c_str())));
        ASSERT_NE(font.m_PlaneTexture.get(), nullptr);
        // Code 0's blocks are decompressed on load (to two channels).
        EXPECT_EQ(font.m_PlaneTexture->format,
                  code == 0 ? Qo::PixelFormat_LA88 : Qo::PixelFormat(qotest::guiFontEngineFormat(code)));
        // m_Texture is a plain pointer to the texture that m_PlaneTexture holds, so it is valid
        // only as long as that reference is.
        EXPECT_EQ(font.m_Texture, font.m_PlaneTexture.get());
        EXPECT_GE(font.m_PlaneTexture->repositoryIndex, 0);
        EXPECT_FALSE(font.IsUploaded());
        EXPECT_FALSE(font.m_TrueType);
        EXPECT_EQ(font.m_Spacing, 1.0f);
        EXPECT_EQ(font.m_NativeSize, 16.0f);
    }
}

// Texture coordinates are pixel positions divided by the texture size, and the height comes from
// the font's cell, 15 here, since a glyph gives only its position and width. The space width
// follows from the same cell: 15 / 3 = 5.
TEST(GUIBitmapFont, GlyphRecordsMissingCharactersAndTheSpaceRecord) {
    FontRig rig;
    GuiFont file = qotest::gridGuiFont(2, someCodes(), 8, 15, 3);
    rig.write("f.qofnt", qotest::writeGuiFont(file));
    GUI::cGUIQOFont font;
    ASSERT_TRUE(font.Create_NoUpload(rig.graphics, Qo::PureString(rig.path("f.qofnt").c_str())));
    const float W = file.width, H = file.height;
    for (size_t i = 0; i < file.glyphs.size(); ++i) {
        const qotest::GuiFontGlyph& g = file.glyphs[i];
        // Spaces do not use their file entries, so they are left out here and checked at the end.
        if (g.code == 32 || g.code == 160)
            continue;
        const GUI::cGUIBasicFont::sGlyphInfo& r = font.GetGlyphInfo(g.code);
        EXPECT_EQ(r.width, float(g.width));
        EXPECT_EQ(r.s0, float(g.x) / W);
        EXPECT_EQ(r.t0, float(g.y) / H);
        EXPECT_EQ(r.s1, float(g.x + g.width) / W);
        EXPECT_EQ(r.t1, float(g.y + 15) / H);
    }
    // A character without an entry draws the first glyph; neither counts as present.
    EXPECT_EQ(&font.GetGlyphInfo('Z'), &font.GetGlyphInfo('?'));
    EXPECT_FALSE(font.HasGlyph('Z'));
    EXPECT_FALSE(font.HasGlyph('?'));
    EXPECT_TRUE(font.HasGlyph('A'));
    EXPECT_TRUE(font.HasGlyph(0xE9));
    // Both spaces advance a third of the cell, entries in the file or not.
    for (unsigned short space : {32, 160}) {
        const GUI::cGUIBasicFont::sGlyphInfo& r = font.GetGlyphInfo(space);
        EXPECT_EQ(r.width, 5.0f);
        EXPECT_EQ(r.s0 + r.t0 + r.s1 + r.t1, 0.0f);
    }
}

// For a bitmap font the size counts relative to the cell height: 30 / 20 * 1.5 / 100 = 0.0225. For
// a TrueType font the requested size drops out and only 100 / 1.5, about 66.7, remains.
TEST(GUIBitmapFont, ScaleMultipliersFollowTheVertexToPixelScale) {
    FontRig rig;
    rig.host->vertexToPixelScale = 1.5f;
    rig.write("f.qofnt", qotest::writeGuiFont(qotest::gridGuiFont(2, someCodes(), 8, 20)));
    GUI::cGUIQOFont font;
    ASSERT_TRUE(font.Create_NoUpload(rig.graphics, Qo::PureString(rig.path("f.qofnt").c_str())));
    EXPECT_FLOAT_EQ(font.GetScaleMultiplier(30), 30.0f / 20.0f * 1.5f / 100.0f);
    GUI::cGUIQOTTFFont ttf(-1);
    EXPECT_FLOAT_EQ(ttf.GetScaleMultiplier(30), 100.0f / 1.5f);
}

// Every form that is refused: one log line, no texture, no glyphs (and no leak).
TEST(GUIBitmapFont, BrokenFilesAreRefusedWithOneLogLine) {
    FontRig rig;
    // Each edited case starts from a copy of this valid font and changes one thing, so a refusal
    // can be traced to that change alone.
    const GuiFont good = qotest::gridGuiFont(2, someCodes());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto edited = [&](const char* name, auto edit) {
        GuiFont f = good;
        edit(f);
        cases.push_back({name, qotest::writeGuiFont(f)});
    };
    edited("code 4", [](GuiFont& f) { f.formatCode = 4; });
    edited("code 6", [](GuiFont& f) { f.formatCode = 6; });
    edited("zero width", [](GuiFont& f) { f.width = 0; });
    edited("zero height", [](GuiFont& f) { f.height = 0; });
    edited("zero cell", [](GuiFont& f) { f.cellHeight = 0; });
    // One row more than the texture has is the smallest cell height that cannot fit.
    edited("cell taller than the texture", [](GuiFont& f) { f.cellHeight = uint16_t(f.height + 1); });
    edited("data past the end", [](GuiFont& f) { f.trailing = {1, 2}; });
    // Only the count in the header grows; the entries stay as they are, so the reader would run
    // past them.
    edited("more glyphs than entries", [](GuiFont& f) { f.glyphCount = int(f.glyphs.size()) + 1; });
    edited("pixels short of the size", [](GuiFont& f) { f.pixels.resize(f.pixels.size() - 4); });
    edited("a cell past the right edge", [](GuiFont& f) { f.glyphs[3].x = uint16_t(f.width - 2); });
    // The cell is 16 high by default, so a glyph starting 3 rows above the bottom would end 13
    // rows below it.
    edited("a cell past the bottom", [](GuiFont& f) { f.glyphs[2].y = uint16_t(f.height - 3); });
    const std::vector<uint8_t> whole = qotest::writeGuiFont(good);
    // Tries every proper prefix, from the empty file to one byte short of the whole, so a cut at
    // any field boundary or inside a field is covered. The full file is left out because it loads.
    for (size_t n = 0; n < whole.size(); ++n)
        cases.push_back({"prefix", std::vector<uint8_t>(whole.begin(), whole.begin() + long(n))});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
        rig.write("bad.qofnt", c.bytes);
        // Created anew for each case, so the count below is for this load only.
        qotest::LogLines lines(log_guifont);
        GUI::cGUIQOFont font;
        EXPECT_FALSE(font.Create_NoUpload(rig.graphics, Qo::PureString(rig.path("bad.qofnt").c_str())));
        EXPECT_EQ(lines.lines.size(), 1u);
        EXPECT_EQ(font.m_Texture, nullptr);
        EXPECT_FALSE(font.HasGlyph('A'));
    }
    // The store keeps nothing of a refused file.
    rig.write("bad.qofnt", cases[0].bytes);
    GUI::cGUIFontStorage storage;
    // The store takes the bare name and looks in the host's font path, unlike Create_NoUpload
    // above, which is given the full path.
    storage.CreateQOFont(Qo::PureString("bad.qofnt"));
    EXPECT_EQ(storage.GetCount(), 0);
    EXPECT_EQ(storage.ClaimFontIndex(Qo::PureString("bad.qofnt")), -1);
}

// The second request for the same file adds no entry. FindFont looks up by the full path and
// ClaimFontIndex by the name as requested, and both lead to index 0; a name never loaded gives -1.
TEST(GUIFontStorage, BitmapFontsAreStoredOnceAndUploadedAtOnce) {
    FontRig rig;
    rig.write("f.qofnt", qotest::writeGuiFont(qotest::gridGuiFont(2, someCodes())));
    GUI::cGUIFontStorage storage;
    storage.CreateQOFont(Qo::PureString("f.qofnt"));
    storage.CreateQOFont(Qo::PureString("f.qofnt"));
    ASSERT_EQ(storage.GetCount(), 1);
    EXPECT_EQ(storage.FindFont(Qo::PureString(rig.path("f.qofnt").c_str())), 0);
    EXPECT_EQ(storage.ClaimFontIndex(Qo::PureString("f.qofnt")), 0);
    EXPECT_EQ(storage.ClaimFontIndex(Qo::PureString("g.qofnt")), -1);
    GUI::cGUIBasicFont* font = storage.ClaimFont(0);
    // No Upload call has been made yet, so the font was uploaded as part of being created in the
    // store.
    EXPECT_TRUE(font->IsUploaded());
    // Upload catches up with a font taken off the context.
    font->RemoveFrom(*rig.host->context);
    EXPECT_FALSE(font->IsUploaded());
    storage.Upload();
    EXPECT_TRUE(font->IsUploaded());
}

// The limit of 128 counts the folder as well as the file name. fits brings the full name to
// exactly 128 and loads; tooLong makes it 129 and is refused with one log line. As the file fits
// exists, a name cut at 128 would load it and show up as an entry.
TEST(GUIFontStorage, FullNamesLongerThanTheLimitAreRefusedNotCut) {
    FontRig rig;
    const std::string base = rig.path("");
    const std::string fits(size_t(128) - base.size(), 'f');
    const std::string tooLong = fits + "g";
    rig.write(fits, qotest::writeGuiFont(qotest::gridGuiFont(2, someCodes())));
    GUI::cGUIFontStorage storage;
    qotest::LogLines lines(log_guifont);
    storage.CreateQOFont(Qo::PureString(tooLong.c_str()));
    EXPECT_EQ(storage.GetCount(), 0);
    EXPECT_EQ(lines.lines.size(), 1u);
    storage.CreateQOFont(Qo::PureString(fits.c_str()));
    EXPECT_EQ(storage.GetCount(), 1);
}

// An embedded font keeps its entry even if its default file is empty or cannot be found, so the
// count is 3 with only Body usable. The second Body is ignored, and the glyphs of the first
// default stay.
TEST(GUIFontStorage, EmbeddedFontsHoldTheirDefaultFileOrStayEmpty) {
    FontRig rig;
    rig.write("default.qofnt", qotest::writeGuiFont(qotest::gridGuiFont(2, someCodes(), 8, 24)));
    GUI::cGUIFontStorage storage;
    storage.CreateEmbeddedFont(Qo::PureString("Empty"), Qo::PureString(""));
    storage.CreateEmbeddedFont(Qo::PureString("Missing"), Qo::PureString("nowhere.qofnt"));
    storage.CreateEmbeddedFont(Qo::PureString("Body"), Qo::PureString("default.qofnt"));
    storage.CreateEmbeddedFont(Qo::PureString("Body"), Qo::PureString("other.qofnt"));
    ASSERT_EQ(storage.GetCount(), 3);
    for (int i : {0, 1}) {
        GUI::cGUIBasicFont* empty = storage.ClaimFont(i);
        EXPECT_FALSE(empty->HasGlyph('A'));
        EXPECT_FALSE(empty->IsUploaded());
        // A font without glyphs has to answer width queries with zero instead of needing a texture
        // or a glyph record.
        EXPECT_EQ(empty->GetTextWidth(Qo::PureUcs2(), 10), 0.0f);
        EXPECT_EQ(empty->m_Texture, nullptr);
    }
    GUI::cGUIBasicFont* body = storage.ClaimFont(2);
    EXPECT_TRUE(body->HasGlyph('A'));
    EXPECT_TRUE(body->IsUploaded());
    EXPECT_EQ(body->m_NativeSize, 24.0f);
    EXPECT_EQ(body->m_Spacing, 1.0f);
    EXPECT_NE(body->m_Texture, nullptr);
    // The embedded font hands glyph queries to the font it holds inside, so both must report the
    // same width.
    EXPECT_EQ(body->GetGlyphInfo('B').width,
              static_cast<GUI::cGUIEmbeddedFont*>(body)->m_Inner->GetGlyphInfo('B').width);
}

// Wraps the entries in a "Fonts" list and returns that value. A text that does not parse fails the
// test here, not later as a missing font.
Qo::ConfigValue fontsList(const std::string& text) {
    Qo::Config config;
    Qo::TextFileMessages messages;
    const std::string all = "Fonts = [" + text + "]";
    EXPECT_TRUE(config.load(Qo::ConstString(all.c_str(), int(all.size())), messages));
    return config[Qo::ConstString("Fonts")];
}

// Five entries go in and two fonts come out. The other three are skipped with one log line each
// and do not stop the entries around them.
TEST(GUIFontStorage, FontsEntriesCreateFontsByType) {
    FontRig rig;
    // Points the host at the system's DejaVu folder in place of the temporary one, so this test
    // needs those fonts installed.
    rig.host->fontPath = "/usr/share/fonts/truetype/dejavu/";
    GUI::cGUIFontStorage storage;
    qotest::LogLines lines(log_guifont);
    storage.CreateFontsFrom(fontsList(
        "{ Type = \"QOTTF\" File = \"DejaVuSans.ttf\" UseDropshadow = \"1\" DropShadowXOffs = \"1500\" "
        "DropShadowYOffs = \"-250\" OutlineColor = \"0xFF8000\" }"
        "{ Type = \"QOTTF\" File = \"DejaVuSans.ttf\" }"
        "{ Type = \"QOTTF\" File = \"DejaVuSans.otf\" }"
        "{ Type = \"Bitmap\" File = \"DejaVuSans.ttf\" }"
        "\"loose\""));
    ASSERT_EQ(storage.GetCount(), 2);
    EXPECT_EQ(lines.lines.size(), 3u); // the ".otf" name, the unknown type, the loose value
    auto* first = static_cast<GUI::cGUIQOTTFFont*>(storage.ClaimFont(0));
    auto* second = static_cast<GUI::cGUIQOTTFFont*>(storage.ClaimFont(1));
    // Named twice: two entries over one engine font (the first is the one found by name).
    EXPECT_EQ(first->m_FontId, second->m_FontId);
    EXPECT_EQ(storage.ClaimFontIndex(Qo::PureString("DejaVuSans.ttf")), 0);
    ASSERT_NE(first->m_Resource, nullptr);
    EXPECT_TRUE(first->m_TrueType);
    EXPECT_EQ(first->m_Spacing, 0.0f);
    // TrueType glyphs live in the font manager's shared atlas, so the font has no texture of its
    // own, unlike a bitmap font.
    EXPECT_EQ(first->m_Texture, &Qo::fontManager.atlasTexture);
    EXPECT_EQ(first->m_NativeSize, first->m_Resource->lineHeight);
    EXPECT_TRUE(first->HasGlyph('A'));
    EXPECT_FALSE(first->HasGlyph(0x3042));
    // The second entry switched the shared engine font's drop shadow off again.
    EXPECT_FALSE(first->m_Resource->dropShadowEnabled);

    // A fresh store with a single entry, so that no later entry for the same file can reset the
    // shadow before it is checked.
    GUI::cGUIFontStorage shadowed;
    shadowed.CreateFontsFrom(
        fontsList("{ Type = \"QOTTF\" File = \"DejaVuSans.ttf\" UseDropshadow = \"true\" "
                  "DropShadowXOffs = \"1500\" DropShadowYOffs = \"-250\" "
                  "OutlineColor = \"0xFF8000\" }"));
    const Qo::FontResource& resource = *static_cast<GUI::cGUIQOTTFFont*>(shadowed.ClaimFont(0))->m_Resource;
    EXPECT_TRUE(resource.dropShadowEnabled);
    // Offsets are written in thousandths: "1500" becomes 1.5 and "-250" becomes -0.25.
    EXPECT_FLOAT_EQ(resource.dropShadowOffset.x, 1.5f);
    EXPECT_FLOAT_EQ(resource.dropShadowOffset.y, -0.25f);
    EXPECT_FLOAT_EQ(resource.dropShadowColour.r, 1.0f);
    // The colour is read as 0xRRGGBB with each byte divided by 255: FF gives 1, 80 gives 128 /
    // 255, about 0.502, and 00 gives 0.
    EXPECT_NEAR(resource.dropShadowColour.g, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(resource.dropShadowColour.b, 0.0f);
}

// Entries are stored in list order, so the embedded font gets index 1. It is found by its Name,
// "Title", and takes its glyphs from the file named as Default.
TEST(GUIFontStorage, QOAndEmbeddedEntries) {
    FontRig rig;
    rig.write("f.qofnt", qotest::writeGuiFont(qotest::gridGuiFont(2, someCodes())));
    GUI::cGUIFontStorage storage;
    storage.CreateFontsFrom(fontsList("{ Type = \"QO\" File = \"f.qofnt\" }"
                                      "{ Type = \"Embedded\" Name = \"Title\" Default = \"f.qofnt\" }"));
    ASSERT_EQ(storage.GetCount(), 2);
    EXPECT_EQ(storage.ClaimFontIndex(Qo::PureString("Title")), 1);
    EXPECT_TRUE(storage.ClaimFont(1)->HasGlyph('A'));
}

} // namespace
