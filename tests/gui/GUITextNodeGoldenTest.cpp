// Text nodes of a shown GUI movie drawn through the GUI text effect on headless Mesa: a
// static text from the string table, a dynamic text written through its owner and a text
// group's two sub-texts, against their golden image.

#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/FontManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/PassParameters.h"
#include "Qo/Renderable.h"
#include "Qo/Scene.h"
#include "Qo/Space.h"
#include "Qo/TypeRegistry.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/HeadlessGuiFixture.h"
#include "gui/support/RTITestClasses.h"
#include "gui/support/RecordingHost.h"
#include "rendering/FlowFixtures.h"
#include "support/FileSystemSupport.h"
#include "support/MissingSetup.h"
#include "support/ModelFixture.h"
#include "support/TestSupport.h"
#include "support/gl/HeadlessGl.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/GuiFontWriter.h"
#include "writers/GuiModelBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace qotest;

// The surface and both image comparisons use these, so a change to either number needs new golden
// images.
constexpr int width = 160, height = 64;

class TextNodeGolden : public HeadlessGuiFixture {
protected:
    TextNodeGolden() : HeadlessGuiFixture(width, height, 80) {}

    // Reads the world matrix at the moment of the call, so the node must be shown and its model
    // validated first; otherwise the text has no material to dereference or is drawn at an old
    // place.
    void draw(cRenderableTextObject& t) {
        drawRenderable(t.m_Renderable, *t.m_Material, t.m_Renderable.currentWorldMatrix());
    }
};

TEST_F(TextNodeGolden, StaticDynamicAndGroupedTextsMatchTheirGolden) {
    const GuiFont font = dejaVuSansGuiFont(32);
    QO_SKIP_WITHOUT_DEJAVU(!font.pixels.empty());
    write("dejavu.qofnt", writeGuiFont(font));
    lib().m_FontStorage.CreateQOFont(Qo::PureString("dejavu.qofnt"));
    // The cfg below names no font, so the texts depend on this one entry being in the storage.
    ASSERT_EQ(lib().m_FontStorage.GetCount(), 1);

    GuiModelDescription d;
    // The rectangles are stacked by height, Title at 0.28, Score at 0 and Rows at -0.26. With
    // centred heights of 0.08 to 0.1 they keep apart: Title, for example, spans 0.24 to 0.32.
    GuiNode title = guiTextRectangle("Title", 1.8f, 0.08f);
    title.at(0, 0.28f);
    GuiNode score = guiTextRectangle("Score", 1.8f, 0.08f);
    GuiNode rows = guiTextRectangle("Rows", 1.8f, 0.1f);
    rows.at(0, -0.26f);
    d.root.children = {title, score, rows};
    GuiMaterial text;
    text.name = "GuiText";
    text.effectSource = readGuiDataFile("effects/gui_text.fx");
    ASSERT_FALSE(text.effectSource.empty());
    text.parameters = {floatsParameter("outlineColor", 2, {1, 1, 1, 1}),
                       floatsParameter("dropshadowOffsetX", 1, {0}),
                       floatsParameter("dropshadowOffsetY", 1, {0})};
    d.materials = {text};
    write("golden.qom", buildGuiModel(d));
    // The key stands in square brackets and its text in braces. The text is mixed case on purpose:
    // with ToUpperCase = 1 in the cfg, the image shows STATIC.
    write("strings.lst", "<UTF-8>\n[TITLE]\n{Static}\n");
    {
        // The file system lives just for this block, so the table is loaded and the stream closed
        // before it goes. Sorting waits until the entries are in.
        Qo::FileSystem_General files;
        files.setNMaxOpenedFiles(2);
        const std::string name = dir.file("strings.lst");
        Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
        ASSERT_NE(stream, nullptr);
        host->texts.initialize();
        ASSERT_TRUE(host->texts.load(*stream));
        files.close(*stream);
        files.closeCached();
        host->texts.sort();
    }
    // The nesting here gives the owner paths used below, such as Root.Rows.Left. Sub-text offsets
    // and sizes are fractions of the group's rectangle: with Rows 1.8 wide, Left and Right are 0.9
    // each and Right starts 0.9 from the left edge.
    write("golden.cfg",
          "Root = { Class = cGUIQOModelNode\n File = golden.qom\n"
          "  Title = { Class = cGUIQOStaticTextNode\n Rectangle = Title\n Text = TITLE\n ToUpperCase = 1\n"
          "            FontSize = 14\n Alpha = 1\n HAlign = 4 }\n"
          "  Score = { Class = cGUIQODynamicTextNode\n Rectangle = Score\n FontSize = 14\n Alpha = 1\n"
          "            Color = 0xFF8000 }\n"
          "  Rows = { Class = cGUIQOTextGroupNode\n Rectangle = Rows\n"
          "    Left = { Class = cGUIQOSubTextNode\n OffsetX = 0\n OffsetY = 0\n SizeX = 0.5\n SizeY = 1\n"
          "             FontSize = 12\n Alpha = 1\n Color = 0x00FF00 }\n"
          "    Right = { Class = cGUIQOSubTextNode\n OffsetX = 0.5\n OffsetY = 0\n SizeX = 0.5\n SizeY = 1\n"
          "              FontSize = 12\n Alpha = 1\n Color = 0x40A0FF } } }\n");
    movie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
    movie->Initialize(Qo::PureString("golden.cfg"), host->loadRepository, &lib(), &scene);
    // Keep this order: the movie reads its cfg first, then the library is initialised and
    // uploaded, and PostInitialize and Show follow.
    lib().Initialize(false);
    lib().Upload();
    movie->PostInitialize();
    // The text material entry from the model's own material.
    movie->Show();
    cGUIQOMovieNodeOwner root;
    root.Set(movie, Qo::PureString("Root"));
    ASSERT_NE(root.AsModel(), nullptr);
    Qo::Material* material = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
    ASSERT_NE(material, nullptr);
    // The first Show serves to reach the model and look up its material. The list is replaced
    // while the movie is hidden, so no shown text still uses an old entry, and the second Show
    // builds the texts from the new one.
    movie->Hide();
    lib().m_TextMaterials.removeAll();
    lib().m_TextMaterials.add().m_Material = material;
    movie->Show();
    // No frame loop runs here, so the test brings the model's matrix up to date itself before draw
    // reads the texts' matrices. The cast holds because the cfg declares Root as a
    // cGUIQOModelNode.
    static_cast<cGUIQOModelNode*>(root.m_Node)->ValidateWorldMatrix();

    cGUIQOMovieNodeOwner scoreText, left, right, titleText;
    titleText.Set(movie, Qo::PureString("Root.Title"));
    scoreText.Set(movie, Qo::PureString("Root.Score"));
    left.Set(movie, Qo::PureString("Root.Rows.Left"));
    right.Set(movie, Qo::PureString("Root.Rows.Right"));
    // Dynamic texts are empty after each Show, so the digits have to be written after the last
    // one.
    const std::vector<unsigned short> written = {'1', '2', '3', '4', '5'};
    scoreText.SetScaleText(Qo::PureUcs2(written.data(), int(written.size())), 0, 8);
    const std::vector<unsigned short> a = {'L', 'e', 'f', 't'}, b = {'R', 'i', 'g', 'h', 't'};
    // Both sub-texts get the same layout arguments, which leaves content, position and cfg colour
    // as the differences between them in the image.
    left.AsText()->SetText(Qo::PureUcs2(a.data(), int(a.size())), 2, 4, 1, true, 0);
    right.AsText()->SetText(Qo::PureUcs2(b.data(), int(b.size())), 2, 4, 1, true, 0);
    // The contents changed after the first Upload, so another is made before drawing.
    lib().Upload();

    Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    for (cGUIQOMovieNodeOwner* o : {&titleText, &scoreText, &left, &right}) {
        ASSERT_NE(o->AsText(), nullptr);
        draw(*o->AsText());
    }
    ExpectImage("gui_text_nodes", width, height);
}

} // namespace

namespace {

// Adds nothing to the text fixture; it keeps the surface size and gives the plane test a suite
// name of its own.
class PlaneClipGolden : public TextNodeGolden {};

TEST_F(PlaneClipGolden, APlaneHalfOutOfAClipAreaShowsOnlyItsInnerHalf) {
    GuiModelDescription d;
    // The clip area is 1.2 wide around x = 0.6 and so covers 0 to 1.2, while the card covers -0.6
    // to 0.6. They share 0 to 0.6, the card's right half. The clip's height of 1.6 exceeds the
    // card's 1.2, so nothing is cut at the top or bottom.
    GuiNode clipRect = guiRectangle("Clip", 1.2f, 1.6f);
    clipRect.at(0.6f, 0);
    d.root.children = {guiPlane("Card", 1.2f, 1.2f, 0), clipRect};
    GuiMaterial ramp;
    ramp.name = "Ramp";
    ramp.effectSource = kFadeRampEffect;
    ramp.parameters = {floatsParameter("color", 2, {1, 0.5f, 0, 1})};
    d.materials = {ramp};
    write("clip.qom", buildGuiModel(d));
    write("clip.cfg", "Root = { Class = cGUIQOModelNode\n File = clip.qom\n"
                      "  Card = { Class = cGUIQOPlaneNode\n Plane = Card }\n"
                      "  Clip = { Class = cGUIQOClipAreaNode\n Rectangle = Clip } }\n");
    movie = Qo::SharedPointer<cGUIQOMovie>(new cGUIQOMovie());
    movie->Initialize(Qo::PureString("clip.cfg"), host->loadRepository, &lib(), &scene);
    lib().Initialize(false);
    lib().Upload();
    movie->PostInitialize();
    movie->Show();
    cGUIQOMovieNodeOwner root, card, clip;
    root.Set(movie, Qo::PureString("Root"));
    card.Set(movie, Qo::PureString("Root.Card"));
    clip.Set(movie, Qo::PureString("Root.Clip"));
    // The order matters: the model's matrix is validated first, the clip node then updates itself
    // from it, and the card takes its border from the clip last.
    static_cast<cGUIQOModelNode*>(root.m_Node)->ValidateWorldMatrix();
    static_cast<cGUIQOClipAreaNode*>(clip.m_Node)->OnWorldMatrixChanged();
    card.SetWorldBorder(clip, 0);
    lib().Upload();

    auto* plane = card.AsPlane();
    ASSERT_NE(plane, nullptr);
    Qo::Fp::Space* space = plane->m_PlaneSpace;
    ASSERT_NE(space, nullptr);
    // The pass loop below needs the effect interface; any other kind of material gives null here
    // and stops the test.
    auto* m = dynamic_cast<Qo::EffectMaterial*>(plane->GetMaterial(0));
    ASSERT_NE(m, nullptr);

    Qo::GraphicsContext& ctx = *headless.context;
    Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
    Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    // Room for three 4 x 4 matrices, starting at 0, 16 and 32. Each block gets the plane's world
    // matrix, so the effect finds it whichever block it reads.
    float matrices[48];
    const Qo::Matrix_float& world = space->currentWorldMatrix();
    for (int block = 0; block < 3; ++block)
        std::memcpy(matrices + 16 * block, world.m, sizeof world.m);
    // begin returns the number of passes. With none, the loop would draw nothing and the image
    // would be bare background, hence the check. Each beginPass is matched by an endPass, and end
    // takes the same count.
    const int n = m->begin(ctx, 0);
    ASSERT_GE(n, 1);
    for (int pass = 0; pass < n; ++pass) {
        Qo::PassParameters_* p = m->beginPass(ctx, pass);
        space->renderable->surface(0)->render(*graphics, p, matrices, unsigned(pass));
        m->endPass(ctx, pass);
    }
    m->end(ctx, n);
    ctx.setVertexAttribArrayEnable(0);
    // Checked before the image, so that a GL error is reported as such and not merely as differing
    // pixels.
    EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    ExpectImage("gui_plane_clipped", width, height);
}

} // namespace
