// Text nodes of GUI movies on the recording GL fake: static texts from the string table
// (upper case, the 256-character cut, shrinking, the minimum size), dynamic texts (empty after
// every Show, colours, alphas, following the model, the pool), text groups and sub-texts, and
// the owner's text operations.

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"

#include "gui/support/GuiData.h"
#include "gui/support/MovieFixture.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace qotest;
using Movie = Qo::SharedPointer<cGUIQOMovie>;

// Narrows each character to a char so that gtest can compare and print it. This suits the ASCII
// texts used here; a wider code such as 0x0141 would lose its high byte and come out as 'A'.
std::string text(const Qo::PureUcs2& s) {
    std::string out;
    for (int i = 0; i < s.getLength(); ++i)
        out.push_back(char(s[i]));
    return out;
}

// "texts.qom": text rectangles "Title" (2 x 0.5), "Name" (1 x 0.25) and "Rows" (2 x 1), and the
// text material "GuiText"; a bitmap font of 16-pixel cells; strings "TITLE" (short),
// "LONG" (300 letters) and "WIDE" (too wide for "Name" at 16 pixels).
class TextNodes : public MovieFixture {
protected:
    Qo::Graphics graphics{context()};
    Movie movie;

    void SetUp() override {
        // Set before the base SetUp runs, so the graphics object and the scale are already in
        // place while the base fixture sets itself up.
        host->graphics = &graphics;
        // At 100 pixels per unit the "Name" rectangle is 100 x 25 pixels, which leaves about 5
        // pixels for each of the 20 letters of "WIDE".
        host->vertexToPixelScale = 100.0f;
        MovieFixture::SetUp();
        host->fontPath = dir.path() + "/";
        // The font holds 53 characters: both cases of the alphabet and the space. Upper case is
        // needed for the ToUpperCase nodes. A new test text with digits or punctuation needs its
        // characters added here.
        std::vector<uint16_t> letters;
        for (char c = 'a'; c <= 'z'; ++c)
            letters.push_back(uint16_t(c));
        for (char c = 'A'; c <= 'Z'; ++c)
            letters.push_back(uint16_t(c));
        letters.push_back(' ');
        write("f.qofnt", writeGuiFont(gridGuiFont(2, letters)));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("f.qofnt"));
        ASSERT_EQ(lib().m_FontStorage.GetCount(), 1);

        GuiModelDescription d;
        d.root.children = {guiTextRectangle("Title", 2, 0.5f), guiTextRectangle("Name", 1, 0.25f),
                           guiTextRectangle("Rows", 2, 1)};
        GuiMaterial textMaterial;
        textMaterial.name = "GuiText";
        textMaterial.effectSource = readGuiDataFile("effects/gui_text.fx");
        // Texts without a RenderPriority of their own take this 4; "Score" replaces it with 9.
        textMaterial.priority = 4;
        textMaterial.parameters = {floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                                   floatsParameter("dropshadowOffsetX", 1, {0}),
                                   floatsParameter("dropshadowOffsetY", 1, {0})};
        d.materials = {textMaterial};
        write("texts.qom", buildGuiModel(d));
        write("strings.lst", "<UTF-8>\n[TITLE]\n{Hello world}\n[LONG]\n{" + std::string(300, 'x') +
                                 "}\n[WIDE]\n{abcdefghijklmnopqrst}\n");
        {
            // The file system is local to this block, so loading, closing the stream and emptying
            // the cache are finished before it is destroyed.
            Qo::FileSystem_General files;
            files.setNMaxOpenedFiles(2);
            const std::string name = dir.path() + "/strings.lst";
            Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
            ASSERT_NE(stream, nullptr);
            host->texts.initialize();
            ASSERT_TRUE(host->texts.load(*stream));
            files.close(*stream);
            files.closeCached();
            host->texts.sort();
        }
        // Several nodes leave a key out to reach a default: "Small" has no FontSize, "Plain" has
        // no colour, alpha or minimum size, and "Score" gives a SelectionColor but no selection
        // alpha. "Lost" names a rectangle the model doesn't have.
        write("texts.cfg",
              "Root = { Class = cGUIQOModelNode\n File = texts.qom\n"
              "  Title = { Class = cGUIQOStaticTextNode\n Rectangle = Title\n Text = TITLE\n"
              "            ToUpperCase = 1\n FontSize = 16 }\n"
              "  Long = { Class = cGUIQOStaticTextNode\n Rectangle = Rows\n Text = LONG\n ToUpperCase = 1\n"
              "           FontSize = 16 }\n"
              "  Wide = { Class = cGUIQOStaticTextNode\n Rectangle = Name\n Text = WIDE\n FontSize = 16\n"
              "           MinFontSize = 8 }\n"
              "  Small = { Class = cGUIQOStaticTextNode\n Rectangle = Name\n Text = TITLE\n MinFontSize = 10 "
              "}\n"
              "  Score = { Class = cGUIQODynamicTextNode\n Rectangle = Name\n Color = 0xFF0000\n"
              "            Alpha = 0.75\n SelectionColor = 0x0000FF\n RenderPriority = 9\n"
              "            MinFontSize = 9 }\n"
              "  Plain = { Class = cGUIQODynamicTextNode\n Rectangle = Name }\n"
              "  Lost = { Class = cGUIQODynamicTextNode\n Rectangle = Missing }\n"
              "  Rows = { Class = cGUIQOTextGroupNode\n Rectangle = Rows\n"
              "    First = { Class = cGUIQOSubTextNode\n OffsetX = 0\n OffsetY = 0\n SizeX = 1\n SizeY = 0.5 "
              "}\n"
              "    Second = { Class = cGUIQOSubTextNode\n OffsetX = 0\n OffsetY = 0.5\n SizeX = 0.5\n"
              "               SizeY = 0.5 } } }\n");
        movie = load("texts.cfg");
        // The text material entry of the graphics library, from the shown model's material.
        movie->Show();
        cGUIQOMovieNodeOwner root;
        root.Set(movie, Qo::PureString("Root"));
        Qo::Material* m = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
        ASSERT_NE(m, nullptr);
        // The list is changed while no text is shown. The movie also stays hidden when SetUp ends,
        // so a test that needs text objects calls Show itself.
        movie->Hide();
        lib().m_TextMaterials.removeAll();
        cGraphicsLib::sTextMaterial& entry = lib().m_TextMaterials.add();
        entry.m_Material = m;
    }
    void TearDown() override {
        // TearDown also runs when a fatal assertion ends SetUp early, and then there may be no
        // movie yet.
        if (movie)
            movie->Hide();
        // The movie is let go before the material list is emptied, so no text is left using an
        // entry, and the base fixture with the library goes last.
        movie = Movie();
        lib().m_TextMaterials.removeAll();
        MovieFixture::TearDown();
    }

    // Binds a fresh owner to a node by its cfg path. The node can be reached while the movie is
    // hidden, but AsText gives null until it is shown.
    cGUIQOMovieNodeOwner owner(const char* path) {
        cGUIQOMovieNodeOwner o;
        o.Set(movie, Qo::PureString(path));
        return o;
    }
};

TEST_F(TextNodes, StaticTextsUpperCaseCutAndShrinkTowardsTheirMinimum) {
    movie->Show();
    cRenderableTextObject* title = owner("Root.Title").AsText();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(text(title->m_Content.GetText()), "HELLO WORLD");
    cRenderableTextObject* longText = owner("Root.Long").AsText();
    ASSERT_NE(longText, nullptr);
    // The table holds 300 letters, so 44 are dropped; the rest show that the cut and the
    // upper-casing both apply to the same text.
    EXPECT_EQ(text(longText->m_Content.GetText()), std::string(256, 'X'));
    // Each text laid out again on its own: the layout engine keeps the size of the last one.
    auto sizeOf = [&](const char* path) {
        cGUIQOMovieNode* node = owner(path).m_Node;
        // Hiding first makes the following Show lay the text out again, so the size read back
        // belongs to this node.
        node->Hide(&lib(), scene);
        node->Show(&lib(), scene);
        return int(GUI::gGUI.m_TextCreator.m_PixelSize);
    };
    EXPECT_EQ(sizeOf("Root.Title"), 16);
    const int wide = sizeOf("Root.Wide");
    // The exact size depends on the font's glyph widths, so the test accepts 8 to 15: smaller than
    // the requested 16, but not below MinFontSize.
    EXPECT_LT(wide, 16);
    EXPECT_GE(wide, 8);
    // Without "FontSize" the raw -1 starts below the minimum: the text lays out at it.
    EXPECT_EQ(sizeOf("Root.Small"), 10);
}

TEST_F(TextNodes, DynamicTextsStartEmptyTakeTheirColoursAndGoBackToThePool) {
    movie->Show();
    cGUIQOMovieNodeOwner score = owner("Root.Score");
    cRenderableTextObject* object = score.AsText();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Content.GetText().getLength(), 0);
    auto* node = static_cast<cGUIQOTextNode*>(score.m_Node);
    // The cfg colour is 0xRRGGBB, and each byte becomes a float from 0 to 1: 0xFF0000 gives 1, 0,
    // 0. Without a colour, "Plain" is white.
    EXPECT_EQ(node->GetColor(), (Qo::ColorRgb3f{1, 0, 0}));
    EXPECT_EQ(static_cast<cGUIQOTextNode*>(owner("Root.Plain").m_Node)->GetColor(),
              (Qo::ColorRgb3f{1, 1, 1}));
    EXPECT_FLOAT_EQ(node->m_SelectionAlpha, 0.75f); // not given: the alpha
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eAlpha, 0), 0.75f);
    EXPECT_EQ(object->m_Material->priority, 9u);

    const unsigned short hi[] = {'h', 'i'};
    score.SetScaleText(Qo::PureUcs2(hi, 2), 0, 8);
    EXPECT_EQ(text(object->m_Content.GetText()), "hi");
    // Selection swaps in SelectionColor 0x0000FF, so the blue component becomes 1. The alpha stays
    // at 0.75 because the selection alpha took over the normal one.
    score.SetSelectionTextColor(true);
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eAlpha, 0), 0.75f);
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eColor, 2), 1.0f);
    // Blends from the normal colour to the selection colour: at 0.5 red is 1 + 0.5 * (0 - 1) = 0.5
    // and blue is 0 + 0.5 * (1 - 0) = 0.5.
    score.AnimateSelectionColor(0.5f, true);
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eColor, 0), 0.5f);
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eColor, 2), 0.5f);
    // The blend starts from the node's own colour, not from the last blended one: red is 1 + 2 *
    // (0 - 1) = -1. Starting from the current 0.5 would give -0.5.
    score.AnimateSelectionColor(2.0f, false); // not clamped
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eColor, 0), -1.0f);
    EXPECT_FLOAT_EQ(object->GetParameterValue(cRenderableTextObject::eColor, 2), 2.0f);

    // The object pointer is kept across this Hide and Show. The write-back checked on it below
    // relies on the node getting back the pool object it has just released.
    score.Hide();
    score.Show();
    // Changed behind the node's back, to show that Hide restores the priority. It returns to the
    // node's 9, not to the 4 of the source material.
    object->m_Material->priority = 20;
    movie->Hide();
    // A released object stays in the pool and can still be read, though it is no longer in use;
    // the owner stops handing it out and returns null.
    EXPECT_FALSE(object->m_InUse);
    EXPECT_EQ(object->m_Material->priority, 9u); // written back
    EXPECT_EQ(score.AsText(), nullptr);
    movie->Show();
    // The same owner works again after Show without another Set, but the "hi" written earlier is
    // gone.
    ASSERT_NE(score.AsText(), nullptr);
    EXPECT_EQ(score.AsText()->m_Content.GetText().getLength(), 0);
    // A missing rectangle: not shown, no object.
    EXPECT_EQ(owner("Root.Lost").AsText(), nullptr);
}

TEST_F(TextNodes, TheTextFollowsItsRectangleWhenTheModelMoves) {
    movie->Show();
    cGUIQOMovieNodeOwner root = owner("Root"), score = owner("Root.Score");
    auto* model = static_cast<cGUIQOModelNode*>(root.m_Node);
    // Held by value, so the later matrix update can't change it. Comparing the two positions also
    // keeps the test independent of where the rectangle started.
    const Qo::Point3_float before = score.AsText()->m_Renderable.currentWorldMatrix().getTranslation();
    Qo::Matrix_float moved = Qo::Matrix_float::identity;
    // Elements 12 and 13 hold the x and y translation.
    moved.m[12] = 0.5f;
    moved.m[13] = -0.25f;
    root.SetWorldMatrix(moved);
    // SetWorldMatrix merely marks the model's matrix as out of date; the text moves once
    // ValidateWorldMatrix has run.
    EXPECT_FALSE(model->m_WorldValid);
    model->ValidateWorldMatrix();
    const Qo::Point3_float after = score.AsText()->m_Renderable.currentWorldMatrix().getTranslation();
    EXPECT_NEAR(after.x - before.x, 0.5f, 1e-5f);
    EXPECT_NEAR(after.y - before.y, -0.25f, 1e-5f);
}

TEST_F(TextNodes, SubTextsUseTheirGroupsRectangleFontAndMaterial) {
    movie->Show();
    cGUIQOMovieNodeOwner first = owner("Root.Rows.First"), second = owner("Root.Rows.Second");
    auto* group = static_cast<cGUIQOTextGroupNode*>(owner("Root.Rows").m_Node);
    // GetParent leads from a sub-text to its text group. Texts placed directly under the model
    // node have no parent in this sense, although the cfg nests them in Root.
    EXPECT_EQ(first.m_Node->GetParent(), group);
    EXPECT_EQ(owner("Root.Score").m_Node->GetParent(), nullptr);
    EXPECT_EQ(owner("Root.Title").m_Node->GetParent(), nullptr);
    ASSERT_NE(second.AsText(), nullptr);
    cRenderableTextObject* object = second.AsText();
    // "Rows" is 2 x 1 and "Second" takes half of each, so its box is 1 x 0.5. The offset is
    // measured from the rectangle's centre: x is -1 + 0 * 2 = -1 and y, going down from the top
    // edge, is 0.5 - 0.5 * 1 = 0.
    EXPECT_FLOAT_EQ(object->m_BoxWidth, 1.0f);
    EXPECT_FLOAT_EQ(object->m_BoxHeight, 0.5f);
    EXPECT_FLOAT_EQ(object->m_TextOffset.x, -1.0f);
    EXPECT_FLOAT_EQ(object->m_TextOffset.y, 0.0f);
    // Neither the group nor the sub-text names a font, so both end up with index 0, the one font
    // SetUp created.
    EXPECT_EQ(object->m_Font, lib().m_FontStorage.ClaimFont(0));
    // The render-priority shift reaches sub-texts through the group and comes back.
    cGUIQOMovieNodeOwner root = owner("Root");
    // The value is added to the priority already there: 4 + 5 = 9. The restore brings back the
    // material's 4.
    root.SetRenderPriority(5);
    EXPECT_EQ(object->m_Material->priority, 9u);
    root.RestoreRenderPriority();
    EXPECT_EQ(object->m_Material->priority, 4u);
}

TEST_F(TextNodes, ClonesResetAStaticTextsMinimumSizeAndDropASubTextsLineSpacing) {
    // The nodes are cloned without showing the movie, since the fields compared here come from the
    // cfg.
    auto* wide = static_cast<cGUIQOStaticTextNode*>(owner("Root.Wide").m_Node);
    // Clone returns a new node that the caller owns, so a unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<cGUIQOMovieNode> clone(wide->Clone(nullptr));
    // The cfg gave "Wide" a minimum of 8, but the clone starts again from 12, the same default
    // that "Plain" has.
    EXPECT_EQ(static_cast<cGUIQOStaticTextNode*>(clone.get())->m_MinFontSize, 12);
    // a dynamic text keeps the smallest size its cfg gave; without one it is 12
    auto* score = static_cast<cGUIQODynamicTextNode*>(owner("Root.Score").m_Node);
    EXPECT_EQ(score->m_MinFontSize, 9);
    EXPECT_EQ(static_cast<cGUIQODynamicTextNode*>(owner("Root.Plain").m_Node)->m_MinFontSize, 12);
    std::unique_ptr<cGUIQOMovieNode> scoreClone(score->Clone(nullptr));
    EXPECT_EQ(static_cast<cGUIQODynamicTextNode*>(scoreClone.get())->m_MinFontSize, 9);
    // The text key is copied even though the minimum size isn't; its four letters are "WIDE".
    EXPECT_EQ(static_cast<cGUIQOStaticTextNode*>(clone.get())->m_TextKey.getLength(), 4);
    auto* sub = static_cast<cGUIQOSubTextNode*>(owner("Root.Rows.Second").m_Node);
    // The cfg sets no line spacing, so the test puts in a value other than 0; otherwise a 0 in the
    // clone would not show that the field was dropped. The size of 0.5 shows that other fields are
    // carried over.
    sub->m_LineSpacing = 3;
    std::unique_ptr<cGUIQOMovieNode> subClone(sub->Clone(nullptr));
    EXPECT_EQ(static_cast<cGUIQOSubTextNode*>(subClone.get())->m_LineSpacing, 0);
    EXPECT_FLOAT_EQ(static_cast<cGUIQOSubTextNode*>(subClone.get())->m_Size.x, 0.5f);
}

} // namespace
