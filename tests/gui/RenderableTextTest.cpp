// Renderable text objects on the recording GL fake: set-up, the shrinking layouts, the
// recorded content and its restore, and the text pool.

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/EffectMaterial.h"
#include "Qo/FontManager.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"

#include "gui/GUIFontRig.h"
#include "gui/support/GuiData.h"
#include "rendering/FlowFixtures.h"
#include "support/ModelFixture.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace renderable_text_test {

namespace {

using namespace qotest;

std::vector<unsigned short> ucs2(const std::string& text) {
    return std::vector<unsigned short>(text.begin(), text.end());
}
// The view is built from a bare pointer and a length, so the tests keep the characters in a named
// vector while they use it.
Qo::PureUcs2 view(const std::vector<unsigned short>& text) {
    return Qo::PureUcs2(text.data(), int(text.size()));
}

cGraphicsLib& lib() {
    return GUI::gGUI.m_GraphicsLib;
}

// A bitmap font of 16-pixel cells (glyphs 8, 7 and 6 pixels wide by code), a text material
// with the seven text parameters and "textureSampler", and a 2 x 0.5 text box, at 100 pixels
// a unit: a box 200 pixels wide.
class RenderableText : public ModelFixture {
protected:
    RepositoryScope repositories;
    FontRig rig{100.0f};
    Qo::Fp::Model model;
    Qo::Fp::Transformable_MaxRectangle* box = nullptr;
    Qo::Fp::Transformable_MaxRectangle* narrow = nullptr;
    Qo::EffectMaterial* material = nullptr;
    GUI::cGUIBasicFont* font = nullptr;

    void SetUp() override {
        ModelFixture::SetUp();
        // This has to be set before a text object is initialised: with the flag down, Init does
        // not upload and SetText draws nothing until a later Upload.
        GUI::gGUI.m_Initialised = true;
        rig.write("f.qofnt", writeGuiFont(gridGuiFont(2, ucs2("abcdefghijklmnopqrstuvwxyz"))));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("f.qofnt"));
        // The font storage is global, so a count of one proves that index 0 is the font just
        // created and not a leftover from another test.
        ASSERT_EQ(lib().m_FontStorage.GetCount(), 1);
        font = lib().m_FontStorage.ClaimFont(0);

        GuiModelDescription d;
        // At 100 pixels a unit, Box is 200 by 50 pixels and Narrow is 60 by 100. The size at which
        // a text fits in the tests below follows from these numbers.
        d.root.children = {guiTextRectangle("Box", 2, 0.5f), guiTextRectangle("Narrow", 0.6f, 1.0f)};
        GuiMaterial text;
        text.name = "GuiText";
        text.effectSource = readGuiDataFile("effects/gui_text.fx");
        ASSERT_FALSE(text.effectSource.empty());
        text.parameters = {floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                           floatsParameter("dropshadowOffsetX", 1, {0}),
                           floatsParameter("dropshadowOffsetY", 1, {0})};
        d.materials = {text};
        ASSERT_TRUE(loadModel(model, buildGuiModel(d)));
        material = dynamic_cast<Qo::EffectMaterial*>(model.findMaterialByName(Qo::PureString("GuiText")));
        ASSERT_NE(material, nullptr);
        box = dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(model.findSpaceByName(Qo::PureString("Box")));
        narrow = dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(
            model.findSpaceByName(Qo::PureString("Narrow")));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(narrow, nullptr);
    }
    void TearDown() override {
        lib().Reset(); // while the context is there
        GUI::gGUI.m_Initialised = false;
        ModelFixture::TearDown();
    }
    // Takes an object from the pool and initialises it with the fixture's font and material. It
    // stays in use until Release, so two calls in one test give two objects.
    cRenderableTextObject* text(Qo::Fp::Transformable_MaxRectangle* where, float size = 16) {
        cRenderableTextObject* object = lib().GetTextObject(0, false);
        object->Init(font, where, size, material, true);
        return object;
    }
    // The text creator is shared by the text objects, so this is the size of the latest layout,
    // whichever object asked for it. Read it straight after the call under test.
    static int pixelSize() { return GUI::gGUI.m_TextCreator.m_PixelSize; }
    // A glyph takes six indices, so "abc" gives 18. Without a range there is nothing to draw and
    // the result is 0.
    static int drawnIndices(const cRenderableTextObject& t) {
        return t.m_Renderable.rangeCount ? t.m_Renderable.ranges[0].count : 0;
    }
};

TEST_F(RenderableText, InitSetsWhiteHalfAlphaAndTheFiveHundredthRamps) {
    cRenderableTextObject* t = text(box);
    EXPECT_TRUE(t->m_Initialised);
    EXPECT_TRUE(t->IsUploaded());
    // With its own clone, an object can change colour, alpha and fades without touching the
    // material it was given.
    EXPECT_NE(t->m_Material.get(), material); // its own clone
    for (int i = 0; i < 7; ++i)
        EXPECT_GE(t->m_Parameters[i], 0) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t->GetParameterValue(cRenderableTextObject::eColor, i), 1.0f);
    EXPECT_EQ(t->GetParameterValue(cRenderableTextObject::eAlpha, 0), 0.5f);
    // For W = 2 the ramps start and end 0.1 outside the box, giving about 0, 10, -10 and -20; for
    // H = 0.5 the distance is 0.025, giving about -20, 40, -40 and 0. The comparison is exact, so
    // simplifying these formulas could change the last bit and fail the test.
    const float W = 2, H = 0.5f, a = -0.05f, b = 0, c = 1, d = 1.05f;
    const float horizontal[4] = {W * a / (W * b - W * a) + 1, 1 / (W * b - W * a), 1 / (W * c - W * d),
                                 W * d / (W * c - W * d) + 1};
    const float vertical[4] = {1 - H * d / (H * d - H * c), 1 / (H * d - H * c), 1 / (H * a - H * b),
                               1 - H * a / (H * a - H * b)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t->GetParameterValue(cRenderableTextObject::eFadeHorizontal, i), horizontal[i]) << i;
        EXPECT_EQ(t->GetParameterValue(cRenderableTextObject::eFadeVertical, i), vertical[i]) << i;
    }
    // Room for at least twenty glyphs from the start, at four vertices and six indices each.
    EXPECT_GE(t->m_VertexCapacity, 80);
    EXPECT_GE(t->m_IndexCapacity, 120);
    EXPECT_FALSE(t->m_Renderable.visible); // nothing to show yet
    // The offset is the upper left corner measured from the centre of the box: minus half of 2,
    // and half of 0.5.
    EXPECT_EQ(t->m_TextOffset.x, -1.0f);
    EXPECT_EQ(t->m_TextOffset.y, 0.25f);
    const int sampler = t->m_Material->findParameterIndexByName(Qo::PureString("textureSampler"));
    EXPECT_EQ(t->m_Material->parameters[sampler].texture.get(), font->m_Texture);
    // The font manager has to know the object, because its step is what makes texts lay themselves
    // out again after glyphs were cleared.
    const auto& registered = Qo::fontManager.renderables;
    EXPECT_NE(std::find(registered.begin(), registered.end(), t), registered.end());
}

TEST_F(RenderableText, ScaledTextLaysOutOnceWhenItFitsAndKeepsTheLastSizeWhenItNeverDoes) {
    cRenderableTextObject* t = text(box);
    const std::vector<unsigned short> fits = ucs2("abc");
    t->SetScaleText(view(fits), 1, 4, 40, 12, 1, true, 0);
    EXPECT_EQ(pixelSize(), 40);
    // The kind records which setter was used: 0 for SetText, 1 for SetScaleText and 2 for
    // SetPlayerName.
    EXPECT_EQ(t->m_Content.m_Kind, 1);
    EXPECT_TRUE(t->m_Renderable.visible);
    EXPECT_EQ(drawnIndices(*t), 3 * 6);

    const std::vector<unsigned short> never(300, 'a');
    // The size falls in steps of two, and here 12 is reached exactly, so the minimum itself is
    // tried. With a minimum of 13 the next step after 14 would be 12, which is below it, so the
    // search ends at 14.
    t->SetScaleText(view(never), 1, 4, 40, 12, 1, true, 0);
    EXPECT_EQ(pixelSize(), 12);
    t->SetScaleText(view(never), 1, 4, 40, 13, 1, true, 0);
    EXPECT_EQ(pixelSize(), 14); // 40, 38, ..., 14: the last size tried
    // a start below the minimum lays out once, at the minimum
    t->SetScaleText(view(fits), 1, 4, 8, 12, 1, true, 0);
    EXPECT_EQ(pixelSize(), 12);
    EXPECT_EQ(t->m_TextInfo.m_LineCount, 1);
}

TEST_F(RenderableText, APlayerNameNeverTriesTheMinimumAndShrinksToOneLine) {
    cRenderableTextObject* t = text(box);
    const std::vector<unsigned short> never(300, 'a');
    // Unlike SetScaleText, which tries a size equal to the minimum, this setter stops above it, so
    // the same limit of 12 ends at 14.
    t->SetPlayerName(view(never), 1, 4, 20, 12, false, false, 1, true, 0);
    EXPECT_EQ(pixelSize(), 14); // 20, 18, 16, 14: never 12 itself
    EXPECT_EQ(t->m_Content.m_Kind, 2);

    // two words that wrap at 40 pixels in the 60-pixel box but fit its height on two lines
    cRenderableTextObject* n = text(narrow);
    const std::vector<unsigned short> name = ucs2("abc abc");
    // Two lines of 40 pixels need 80 of the box's 100, so SetScaleText accepts the wrapped text at
    // its first size. SetPlayerName rejects the wrap and goes on shrinking.
    n->SetScaleText(view(name), 1, 4, 40, 12, 1, true, 0);
    EXPECT_EQ(pixelSize(), 40);
    EXPECT_EQ(n->m_TextInfo.m_LineCount, 2);
    n->SetPlayerName(view(name), 1, 4, 40, 12, true, false, 1, true, 0);
    EXPECT_EQ(pixelSize(), 20); // the first size at which both words fit one line
    EXPECT_EQ(n->m_TextInfo.m_LineCount, 1);
    // The mask leaves other flags out of the comparison; this one goes with the first of the two
    // bools, passed as true above.
    EXPECT_EQ(n->m_Content.m_Flags & cRenderableTextObject::cContentInfo::Flag_PlayerName1,
              cRenderableTextObject::cContentInfo::Flag_PlayerName1);
}

// A name too wide at every size above the minimum is cut at the last size tried: the longest start
// of it that fits one line, then the font's ellipsis, or three full stops in a font without one.
// The whole name stays recorded, so a restore cuts it again.
TEST_F(RenderableText, APlayerNameTooWideEvenAtTheSmallestSizeIsCutWithAnEllipsis) {
    std::vector<unsigned short> withEllipsis = ucs2("abcdefghijklmnopqrstuvwxyz.");
    // The ellipsis character does not fit in a char, so it is appended as a unit. This font has
    // the full stop as well, which shows that the ellipsis is preferred when both exist.
    withEllipsis.push_back(0x2026);
    rig.write("e.qofnt", writeGuiFont(gridGuiFont(2, withEllipsis)));
    lib().m_FontStorage.CreateQOFont(Qo::PureString("e.qofnt"));
    ASSERT_EQ(lib().m_FontStorage.GetCount(), 2);
    struct Case {
        GUI::cGUIBasicFont* font;
        std::vector<unsigned short> mark;
    };
    // Forty letters averaging about 7 of 16 pixels take some 245 pixels at size 14, well over the
    // 200 of the box, so cutting cannot be avoided.
    const std::vector<unsigned short> name = ucs2("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    for (const Case& c : {Case{font, ucs2("...")}, Case{lib().m_FontStorage.ClaimFont(1), {0x2026}}}) {
        SCOPED_TRACE(c.mark.size());
        cRenderableTextObject* t = lib().GetTextObject(0, false);
        t->Init(c.font, box, 16, material, true);
        t->SetPlayerName(view(name), 1, 4, 20, 12, false, false, 1, true, 0);
        EXPECT_EQ(pixelSize(), 14);
        EXPECT_EQ(t->m_TextInfo.m_LineCount, 1);
        EXPECT_LT(t->m_TextInfo.m_Left + t->m_TextInfo.m_Width, t->m_BoxWidth);
        // Six indices a glyph, less the mark: 180 indices, for example, would be 30 glyphs, of
        // which 27 are letters of the name when the mark is three full stops.
        const int kept = drawnIndices(*t) / 6 - int(c.mark.size());
        ASSERT_GT(kept, 0);
        // This bound also keeps the lambda within the name, since it is called with one character
        // more than was kept.
        ASSERT_LT(kept, int(name.size()));
        // one character more would not have fitted
        auto oneLine = [&](int n) {
            // Rebuilds the cut name with n letters and measures it directly, at the size of 14
            // found above and with the alignments given to SetPlayerName.
            std::vector<unsigned short> shown(name.begin(), name.begin() + n);
            shown.insert(shown.end(), c.mark.begin(), c.mark.end());
            const GUI::cGUITextCreator::sTextInfo info = GUI::gGUI.m_TextCreator.GetTextInfo(
                view(shown), *c.font, 14, t->m_BoxWidth, t->m_BoxHeight, GUI::cGUITextCreator::eAlign(1),
                GUI::cGUITextCreator::eAlign(4), 1, true, 0, true);
            // The small tolerance lets a width that rounding pushed just past the box still count:
            // 200.005 passes, 200.02 does not. A forced break is refused even when one line is
            // reported.
            return info.m_LineCount == 1 && !info.m_ForcedBreak && info.m_Width - 0.01f < t->m_BoxWidth;
        };
        EXPECT_TRUE(oneLine(kept));
        EXPECT_FALSE(oneLine(kept + 1));
        // The recorded text is the full name of 40 characters, not the shortened one on screen.
        EXPECT_EQ(t->m_Content.GetText().getLength(), int(name.size()));
        const int drawn = drawnIndices(*t);
        t->redrawText();
        EXPECT_EQ(drawnIndices(*t), drawn);
        // The released object can be handed out again in the next round, where Init gives it the
        // other font.
        t->Release();
    }
}

TEST_F(RenderableText, NinetyNineAndAHundredCharactersRestoreAlike) {
    // The two lengths lie on either side of the limit for short content: 99 characters set
    // Flag_Short and 100 do not. Both forms have to give back the same text.
    for (int length : {99, 100}) {
        SCOPED_TRACE(length);
        cRenderableTextObject* t = text(box, 8);
        // Every tenth character is a space, so the text has places to wrap, and the letters run
        // from a to g and repeat.
        std::vector<unsigned short> long_text;
        for (int i = 0; i < length; ++i)
            long_text.push_back(i % 10 == 9 ? ' ' : static_cast<unsigned short>('a' + i % 7));
        // The alignments, the false and the 0.25 differ from those in the neighbouring tests, so
        // the restore has to replay the recorded settings to reach the same layout.
        t->SetText(view(long_text), 2, 5, 1, false, 0.25f);
        const bool inline_ = (t->m_Content.m_Flags & cRenderableTextObject::cContentInfo::Flag_Short) != 0;
        EXPECT_EQ(inline_, length == 99);
        const Qo::PureUcs2 recorded = t->m_Content.GetText();
        EXPECT_EQ(
            std::vector<unsigned short>(recorded.getUnits(), recorded.getUnits() + recorded.getLength()),
            long_text);
        const GUI::cGUITextCreator::sTextInfo before = t->m_TextInfo;
        const int drawn = drawnIndices(*t);
        ASSERT_GT(drawn, 0);

        t->RemoveFrom(rig.gl.context);
        EXPECT_FALSE(t->IsUploaded());
        // The old measurements are wiped so that the equal values below can only come from a new
        // layout during Upload.
        t->m_TextInfo = {};
        lib().Upload();
        EXPECT_TRUE(t->IsUploaded());
        EXPECT_EQ(t->m_TextInfo.m_LineCount, before.m_LineCount);
        EXPECT_EQ(t->m_TextInfo.m_Width, before.m_Width);
        EXPECT_EQ(t->m_TextInfo.m_Top, before.m_Top);
        EXPECT_EQ(drawnIndices(*t), drawn);
        EXPECT_TRUE(t->m_Renderable.visible);
        t->Release();
    }
}

TEST_F(RenderableText, TextSetBeforeTheGUIIsInitialisedIsDrawnByTheFirstUpload) {
    // SetUp raised the flag, so it is lowered again here to get an object that is initialised but
    // not uploaded.
    GUI::gGUI.m_Initialised = false;
    cRenderableTextObject* t = text(box);
    EXPECT_TRUE(t->m_Initialised);
    EXPECT_FALSE(t->IsUploaded());
    const std::vector<unsigned short> abc = ucs2("abc");
    // With no buffers to fill, this call only records the content; the 18 indices appear once
    // Upload has drawn it.
    t->SetText(view(abc), 1, 4, 1, true, 0);
    EXPECT_EQ(drawnIndices(*t), 0);
    EXPECT_EQ(t->m_Content.m_Kind, 0);

    GUI::gGUI.m_Initialised = true;
    lib().Upload();
    EXPECT_TRUE(t->IsUploaded());
    EXPECT_EQ(drawnIndices(*t), 3 * 6);
}

TEST_F(RenderableText, AHiddenTextStaysHiddenThroughARestore) {
    cRenderableTextObject* t = text(box);
    const std::vector<unsigned short> abc = ucs2("abc");
    t->SetText(view(abc), 1, 4, 1, true, 0);
    // Setting a text makes it visible, so it is hidden afterwards. The redraw must rebuild the
    // geometry without raising the flag again.
    t->m_Renderable.visible = false;
    t->redrawText();
    EXPECT_FALSE(t->m_Renderable.visible);
    EXPECT_EQ(drawnIndices(*t), 3 * 6);
}

TEST_F(RenderableText, TheTextPoolKeepsTextMaterialAndFlagApart) {
    cRenderableTextObject* small = lib().GetTextObject(2, false);
    small->Release();
    // The released object has the same number but the other flag, so it may not be reused here and
    // the pool grows.
    cRenderableTextObject* large = lib().GetTextObject(2, true);
    EXPECT_NE(large, small);
    EXPECT_TRUE(large->IsInstanceOf(2, true));
    EXPECT_EQ(lib().GetTextObject(2, false), small); // the released one, reused
    EXPECT_NE(lib().GetTextObject(2, false), small); // in use: a new one
    // The three are the small one, the large one and the one added while the small one was in use.
    // The count relies on the pool being empty when the test begins.
    EXPECT_EQ(lib().m_TextObjects.getCount(), 3);
}

TEST_F(RenderableText, AnUnresolvedTextMaterialDrawsNothing) {
    cRenderableTextObject* t = lib().GetTextObject(1, false);
    // Without a material Init stops short and leaves m_Initialised false. Drawing is checked both
    // after SetText and after Upload, since either could otherwise produce geometry.
    t->Init(font, box, 16, nullptr, true);
    const std::vector<unsigned short> abc = ucs2("abc");
    t->SetText(view(abc), 1, 4, 1, true, 0);
    EXPECT_FALSE(t->m_Initialised);
    EXPECT_EQ(drawnIndices(*t), 0);
    lib().Upload();
    EXPECT_EQ(drawnIndices(*t), 0);
}

} // namespace

} // namespace renderable_text_test
