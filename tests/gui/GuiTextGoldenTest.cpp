// Two lines through the GUI text effect (data/gui/effects/gui_text.fx) on headless Mesa,
// against their golden image: the project's bitmap font (DejaVu Sans in 32-pixel cells) and
// DejaVu Sans itself through the engine's font manager and its atlas.

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUITextCreator.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FontManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/MaterialManager.h"
#include "Qo/PassParameters.h"
#include "Qo/SimpleDynamicRenderable.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/RecordingHost.h"
#include "support/FileSystemSupport.h"
#include "support/ModelFixture.h"
#include "support/gl/HeadlessGl.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace qotest;
using Creator = GUI::cGUITextCreator;

// Device coordinates span 2 units, so one unit is 80 pixels across and 32 pixels down.
constexpr int width = 160, height = 64;

// A text renderable with the text objects' vertex layout: position, texture coordinates,
// the glyph's atlas mask and its colour.
struct TextNode {
    // Must stay declared before renderable, which is initialised with a reference to it; members
    // are initialised in declaration order.
    Qo::SimpleDynamicRenderable node;
    Creator::cRenderable renderable{node, 0, 0};
    explicit TextNode(Qo::Material& material) {
        node.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage_Position, 0);
        node.addVertexElement(Qo::VertexElementType_Float2, Qo::VertexElementUsage_TexCoord, 0);
        node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_TexCoord, 1);
        node.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_Color, 0);
        // The stride in bytes is the sum of the elements above: 12 for the position, 8 for the
        // texture coordinates, 4 for the mask and 4 for the colour. A change to the elements needs
        // a new stride.
        node.addStream(28);
        node.indexType = 1;
        node.setMaterial(material);
    }
};

// Lays the text out at the size with its top-left corner at (left, top) in device
// coordinates (one GUI unit spans half the target, as the matrices are the identity) and
// builds its quads.
void layOut(GUI::cGUIBasicFont& font, int size, const std::u16string& text, float left, float top,
            TextNode& target) {
    Creator& creator = GUI::gGUI.m_TextCreator;
    // The length is passed explicitly, in UTF-16 units and without a terminator: 8 for "Flip 42!".
    const Qo::PureUcs2 units(reinterpret_cast<const unsigned short*>(text.data()), int(text.size()));
    // The creator is shared global state: the lines left in m_Lines are shifted below and then
    // turned into quads, so one text has to be finished before the next is begun. The 2 x 2 box is
    // the whole target in device coordinates.
    creator.WrapText(units, font, size, 2.0f, 2.0f, 1, true, 0, true);
    creator.SetAlign(Creator::eAlign_Top, Creator::eAlign_Left, 2.0f, 2.0f);
    for (Creator::sTextLine& line : creator.m_Lines) {
        line.m_X += left;
        // Line positions grow downwards while device y grows upwards, hence the subtraction: a top
        // of -0.05 adds 0.05 to m_Y and puts the line lower.
        line.m_Y -= top;
    }
    // Comes last because the shift only reaches the quads if the lines are moved before they are
    // built.
    creator.CreateRenderable(target.renderable, font);
}

// Draws one text through all passes of the effect. Both lines share the material and differ only
// in their texture, so the sampler is set on each call and cleared again at the end, leaving the
// material without a pointer to a font's texture.
void draw(Qo::EffectMaterial& m, Qo::Graphics& graphics, TextNode& text, Qo::Texture* texture) {
    Qo::GraphicsContext& ctx = *graphics.context;
    const int sampler = m.findParameterIndexByName(Qo::PureString("textureSampler"));
    ASSERT_GE(sampler, 0);
    m.setParameterValue(sampler, texture);
    float matrices[48] = {};
    for (int block = 0; block < 3; ++block)
        for (int i = 0; i < 4; ++i)
            matrices[16 * block + 5 * i] = 1;
    const int n = m.begin(ctx, 0);
    for (int pass = 0; pass < n; ++pass) {
        auto* p = static_cast<Qo::PassParameters*>(m.beginPass(ctx, pass));
        ASSERT_NE(p, nullptr);
        text.node.render(graphics, p, matrices, unsigned(pass));
        m.endPass(ctx, pass);
    }
    m.end(ctx, n);
    ctx.setVertexAttribArrayEnable(0);
    m.setParameterValue(sampler, nullptr);
}

class GuiTextGolden : public ModelFixture {};

TEST_F(GuiTextGolden, ABitmapLineAndATrueTypeLineMatchTheGolden) {
    // Declared first and therefore destroyed last, after the locals below that work with its
    // context.
    HeadlessGl headless(width, height);
    ASSERT_NE(headless.context, nullptr);
    Qo::GraphicsContext& ctx = *headless.context;
    Qo::Graphics graphics(ctx);
    sizeDefaultFileSystem();
    RecordingHost* host = new RecordingHost;
    host->context = &ctx;
    host->graphics = &graphics;
    // 160 / 2 = 80, matching the identity matrices used for drawing; another value would no longer
    // agree with the size of the target.
    host->vertexToPixelScale = width / 2.0f; // pixels per unit
    host->fontPath = "/usr/share/fonts/truetype/dejavu/";
    GUIScope scope(host, false);

    GuiModelDescription d;
    // The plane is never drawn. The model serves to load the text effect as a material, which the
    // two text nodes then use.
    d.root.children = {guiPlane("Plane", 1, 1)};
    GuiMaterial material;
    material.name = "GuiText";
    material.effectSource = readGuiDataFile("effects/gui_text.fx");
    ASSERT_FALSE(material.effectSource.empty());
    material.parameters = {floatsParameter("color", 2, {1, 0.85f, 0.3f, 1}), floatsParameter("alpha", 1, {1}),
                           floatsParameter("outlineColor", 2, {0, 0, 0, 1})};
    d.materials = {material};
    Qo::Fp::Model model;
    ASSERT_TRUE(loadModel(model, buildGuiModel(d)));
    auto* m = dynamic_cast<Qo::EffectMaterial*>(model.findMaterialByName(Qo::PureString("GuiText")));
    ASSERT_NE(m, nullptr);
    Qo::materialRepository.updateMaterialManagers();
    m->upload(ctx, false);

    // The font is written to memory and read back through the engine's own reader. The bytes stay
    // in a named local because the stream reads from them.
    const std::vector<uint8_t> bytes = writeGuiFont(dejaVuSansGuiFont());
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    GUI::cGUIQOFont bitmap;
    ASSERT_TRUE(bitmap.Read(stream, (long long)bytes.size(), Qo::PureString("dejavu.qofnt")));
    bitmap.Upload(ctx, false);
    // The font manager is set up before the TrueType font is created and before its text is laid
    // out.
    Qo::fontManager.construct(ctx, 256, 256, false);
    GUI::cGUIFontStorage storage;
    storage.CreateQOTTFFont(Qo::PureString("DejaVuSans.ttf"), false, Qo::Point2_float{0, 0}, 0);
    ASSERT_EQ(storage.GetCount(), 1);

    {
        // The inner scope destroys both nodes before the font manager and the material are torn
        // down.
        TextNode bitmapLine(*m), trueTypeLine(*m);
        layOut(bitmap, 40, u"Flip 42!", -0.95f, 0.95f, bitmapLine);
        // Four vertices for each of seven glyphs: the text has eight characters, but the space
        // gets no quad.
        EXPECT_EQ(bitmapLine.renderable.m_VertexCount, 28);
        // Starts just below the middle: -0.05 lies about 34 pixels from the top of the 64, while
        // the first line starts about 2 pixels from it. Both begin 4 pixels from the left edge.
        layOut(*storage.ClaimFont(0), 24, u"Flip 42!", -0.95f, -0.05f, trueTypeLine);
        EXPECT_EQ(trueTypeLine.renderable.m_VertexCount, 28);
        // Belongs between layout and drawing: laying out the line brings in its glyphs, and the
        // draw below samples the atlas.
        Qo::fontManager.step(); // the new glyphs go up with the atlas

        Qo::gl->ClearColor(0.1f, 0.15f, 0.3f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        draw(*m, graphics, bitmapLine, bitmap.m_Texture);
        draw(*m, graphics, trueTypeLine, &Qo::fontManager.atlasTexture);
        // GL keeps an error until it is read, so this one check covers the clear and both draws.
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        ExpectImage("gui_text", width, height);

        bitmapLine.node.removeFrom(ctx);
        trueTypeLine.node.removeFrom(ctx);
    }
    Qo::fontManager.release();
    bitmap.RemoveFrom(ctx);
    m->removeFrom(ctx);
}

} // namespace
