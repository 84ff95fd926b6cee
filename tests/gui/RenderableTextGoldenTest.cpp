// Renderable texts drawn on headless Mesa through the GUI text effect: taking the object off
// the context and uploading it again draws the same pixels, and a TrueType text whose glyphs
// were evicted from the font manager's atlas draws them again after its redraw.

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/EffectMaterial.h"
#include "Qo/FontManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/PassParameters.h"
#include "Qo/TransformableKinds.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/MissingSetup.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace qotest;

// The box of 1.6 by 0.5 units covers 128 by 40 of these pixels. The same two numbers size the
// headless target and go to ExpectImage, so changing them calls for new reference images.
constexpr int width = 160, height = 40;

cGraphicsLib& lib() {
    return GUI::gGUI.m_GraphicsLib;
}

// A 1.6 x 0.5 text box filling the middle of a 160 x 40 target (80 pixels a unit: the
// renderable's world matrix places it in clip space directly).
class TextGolden : public ModelFixture {
protected:
    // Members are destroyed in reverse order, so the graphics object goes before the headless
    // context it was built on. The box and material pointers are looked up in the model and are
    // not freed here.
    RepositoryScope repositories;
    HeadlessGl headless{width, height};
    std::unique_ptr<Qo::Graphics> graphics;
    TempDir dir;
    std::unique_ptr<GUIScope> gui;
    Qo::Fp::Model model;
    Qo::Fp::Transformable_MaxRectangle* box = nullptr;
    Qo::EffectMaterial* material = nullptr;
    RecordingHost* host = nullptr;

    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_NE(headless.context, nullptr);
        sizeDefaultFileSystem();
        graphics = std::make_unique<Qo::Graphics>(*headless.context);
        host = new RecordingHost;
        host->context = headless.context;
        host->graphics = graphics.get();
        host->freeTextures = false;
        host->vertexToPixelScale = 80;
        host->fontPath = dir.path() + "/";
        gui = std::make_unique<GUIScope>(host);
        Qo::fontManager.construct(*headless.context, 256, 256, false);

        GuiModelDescription d;
        d.root.children = {guiTextRectangle("Box", 1.6f, 0.5f)};
        GuiMaterial text;
        text.name = "GuiText";
        text.effectSource = readGuiDataFile("effects/gui_text.fx");
        // An effect file that cannot be read stops the set-up here, before an empty shader source
        // gets into the model.
        ASSERT_FALSE(text.effectSource.empty());
        text.parameters = {floatsParameter("outlineColor", 2, {1, 1, 1, 1}),
                           floatsParameter("dropshadowOffsetX", 1, {0}),
                           floatsParameter("dropshadowOffsetY", 1, {0})};
        d.materials = {text};
        ASSERT_TRUE(loadModel(model, buildGuiModel(d)));
        material = dynamic_cast<Qo::EffectMaterial*>(model.findMaterialByName(Qo::PureString("GuiText")));
        box = dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(model.findSpaceByName(Qo::PureString("Box")));
        // The casts give null both for a name that is not found and for an object of another type,
        // so these two checks cover either case.
        ASSERT_NE(material, nullptr);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override {
        // The order matters: the text objects are dropped first, then the font manager's glyph
        // storage, then the GUI. The headless context is a member and outlives this method, so GL
        // resources can still be released.
        lib().Reset();
        Qo::fontManager.release();
        gui.reset();
        Qo::fileSystem_default.closeCached();
        ModelFixture::TearDown();
    }

    GUI::cGUIBasicFont* bitmapFont() {
        // A font without pixels gives null, which the test passes to QO_SKIP_WITHOUT_DEJAVU. A
        // negative index further down ends the same way.
        const GuiFont font = dejaVuSansGuiFont(32);
        if (font.pixels.empty())
            return nullptr;
        const std::vector<uint8_t> bytes = writeGuiFont(font);
        FILE* f = std::fopen(dir.file("dejavu.qofnt").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // The file has to be closed before CreateQOFont runs, since fwrite may still hold bytes in
        // its buffer until then.
        std::fclose(f);
        lib().m_FontStorage.CreateQOFont(Qo::PureString("dejavu.qofnt"));
        const int index = lib().m_FontStorage.ClaimFontIndex(Qo::PureString("dejavu.qofnt"));
        return index < 0 ? nullptr : lib().m_FontStorage.ClaimFont(index);
    }
    GUI::cGUIBasicFont* trueTypeFont() {
        // The font path now points at the system directory instead of the temporary one, and the
        // font is found again under that directory and its name joined into one path. A missing
        // font ends as null.
        host->fontPath = "/usr/share/fonts/truetype/dejavu/";
        lib().m_FontStorage.CreateQOTTFFont(Qo::PureString("DejaVuSans.ttf"), false, Qo::Point2_float{0, 0},
                                            0);
        const int index =
            lib().m_FontStorage.FindFont(Qo::PureString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        return index < 0 ? nullptr : lib().m_FontStorage.ClaimFont(index);
    }

    // The text's renderable through its material's passes, over a dark blue background.
    void draw(cRenderableTextObject& t) {
        Qo::GraphicsContext& ctx = *headless.context;
        // The step has to come before the render call: if the glyph caches were cleared, this is
        // where the text is laid out anew, so that the geometry drawn below refers to glyphs that
        // are present.
        Qo::fontManager.step();
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        // Three 4 x 4 matrices in a row, each starting as the same world matrix. Only the third is
        // changed: elements 33, 37, 41 and 45 are its y row in column order. The box's half height
        // of 0.25 thus becomes 1, the edge of clip space.
        float matrices[48];
        const Qo::Matrix_float& world = t.m_Renderable.currentWorldMatrix();
        for (int block = 0; block < 3; ++block)
            std::memcpy(matrices + 16 * block, world.m, sizeof world.m);
        // clip space is 2 units across 160 pixels but 2 units down 40: y stretched by 4
        for (int column = 0; column < 4; ++column)
            matrices[32 + 4 * column + 1] *= 4;
        Qo::EffectMaterial& m = *t.m_Material;
        // The pass count returned by begin is handed back to end after the loop. A failed
        // ASSERT_GE leaves only this helper, and the calling test goes on to its image comparison.
        const int n = m.begin(ctx, 0);
        ASSERT_GE(n, 1);
        for (int pass = 0; pass < n; ++pass) {
            Qo::PassParameters_* p = m.beginPass(ctx, pass);
            t.m_Renderable.render(*graphics, p, matrices, unsigned(pass));
            m.endPass(ctx, pass);
        }
        m.end(ctx, n);
        ctx.setVertexAttribArrayEnable(0);
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
    // Upload works on the whole library, so the object has to be restored from the content it
    // recorded itself; the text is not set again here.
    void reupload(cRenderableTextObject& t) {
        t.RemoveFrom(*headless.context);
        ASSERT_FALSE(t.IsUploaded());
        lib().Upload();
        ASSERT_TRUE(t.IsUploaded());
    }
    // Each char becomes one unit without decoding, so this suits plain ASCII only.
    static std::vector<unsigned short> ucs2(const std::string& s) { return {s.begin(), s.end()}; }
};

TEST_F(TextGolden, ABitmapTextDrawsTheSameAfterRemovalAndUploadHiddenOrShown) {
    GUI::cGUIBasicFont* font = bitmapFont();
    QO_SKIP_WITHOUT_DEJAVU(font);
    cRenderableTextObject* t = lib().GetTextObject(0, false);
    t->Init(font, box, 28, material, true);
    // Init leaves the alpha at one half, so it is raised here for the text to be drawn at full
    // strength.
    t->SetAlpha(1);
    const std::vector<unsigned short> text = ucs2("Golden");
    t->SetText(Qo::PureUcs2(text.data(), int(text.size())), 2, 4, 1, true, 0);
    draw(*t);
    ExpectImage("gui_text_bitmap", width, height);

    reupload(*t);
    EXPECT_TRUE(t->m_Renderable.visible);
    draw(*t);
    ExpectImage("gui_text_bitmap", width, height);

    // The flag is cleared by hand to see that the restore keeps it. The draw helper calls render
    // directly, so the picture still shows whether the hidden text got its geometry back.
    t->m_Renderable.visible = false;
    reupload(*t);
    EXPECT_FALSE(t->m_Renderable.visible);
    draw(*t);
    ExpectImage("gui_text_bitmap", width, height);
}

TEST_F(TextGolden, ATrueTypeTextDrawsTheSameAfterUploadAndAfterItsGlyphsWereEvicted) {
    GUI::cGUIBasicFont* font = trueTypeFont();
    QO_SKIP_WITHOUT_DEJAVU(font);
    cRenderableTextObject* t = lib().GetTextObject(0, false);
    t->Init(font, box, 20, material, true);
    t->SetAlpha(1);
    const std::vector<unsigned short> text = ucs2("Golden");
    t->SetText(Qo::PureUcs2(text.data(), int(text.size())), 2, 4, 1, true, 0);
    draw(*t);
    ExpectImage("gui_text_truetype", width, height);

    // This covers the upload path alone, with the glyph caches still filled; the eviction below
    // takes the other path, through the font manager's step.
    reupload(*t);
    draw(*t);
    ExpectImage("gui_text_truetype", width, height);

    // every glyph cache emptied: the next step has the text lay itself out again
    for (int i = 0; i < Qo::fontManager.glyphCaches; ++i)
        Qo::fontManager.clearOldestGlyphCache();
    // Clearing raises this flag and the step at the start of draw lowers it, so the pair of checks
    // shows that the new layout happened inside that draw.
    EXPECT_TRUE(Qo::fontManager.cleared);
    draw(*t);
    EXPECT_FALSE(Qo::fontManager.cleared);
    ExpectImage("gui_text_truetype", width, height);
}

} // namespace
