// On headless Mesa against golden images: three planes that a row layout places in a
// rectangle area through leaf objects moving their plane nodes, and a caption drawn over its
// background whose edges fade around the text.

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GraphicsLib.h"
#include "GUI/Layout/GUILayout.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"
#include "Qo/PassParameters.h"
#include "Qo/Renderable.h"
#include "Qo/Scene.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"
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

constexpr int width = 320, height = 240;

// The colour parts run from 0 to 1 and alpha is fixed at 1; the effect reads them as its "color"
// parameter.
GuiMaterial fadeMaterial(const std::string& name, float r, float g, float b) {
    GuiMaterial m;
    m.name = name;
    m.effectSource = kFadeRampEffect;
    m.parameters = {floatsParameter("color", 2, {r, g, b, 1})};
    return m;
}

// A leaf of the layout that moves a 1 x 1 plane node onto the place it is given.
class cPlaneLayoutObject : public GUI::cGUILayoutObjectInterface {
public:
    // Sizes are in layout units, 100 of them to one unit of the model: 40 wide becomes 0.4.
    cPlaneLayoutObject(const cGUIQOMovieNodeOwner& plane, int w, int h) : plane(plane), wanted{w, h} {}

    // The axes are settled one by one. Free gives the wanted size, Exact the size handed in, and
    // the remaining mode the smaller of the two. With 60 wanted and 160 offered, that is 60, 160
    // and 60; with 40 offered, it is 60, 40 and 40.
    void OnMeasure(const GUI::sGUILayoutMeasureParam& c) override {
        for (int axis = 0; axis < 2; ++axis)
            m_MeasuredSize[axis] = c.m_Axis[axis].m_Mode == GUI::LayoutMode_Free ? wanted[axis]
                                   : c.m_Axis[axis].m_Mode == GUI::LayoutMode_Exact
                                       ? c.m_Axis[axis].m_Size
                                       : std::min(wanted[axis], c.m_Axis[axis].m_Size);
    }
    // Turns a place in layout units into a world matrix. The plane is 1 x 1 around its own centre,
    // so its size is also its scale, and half the size is added to get from the corner to the
    // centre: 40 wide at m_X 10 is scaled by 0.4 and centred at 10 + 20 = 30, which is 0.3 from
    // the area's origin.
    void OnLayout(const GUI::sGUILayoutRefPosition& p, const GUI::sGUILayoutSize& s) override {
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        const Qo::Point3_float area = p.m_Node->currentWorldMatrix().getTranslation();
        // Elements 0 and 5 are the x and y scale on the diagonal; z keeps the 1 of the identity.
        m.m[0] = float(s.m_Width) / 100.0f;
        m.m[5] = float(s.m_Height) / 100.0f;
        m.setTranslation(Qo::Point3_float{area.x + float(p.m_X + s.m_Width / 2) / 100.0f,
                                          area.y + float(p.m_Y + s.m_Height / 2) / 100.0f, area.z});
        plane.SetWorldMatrix(m);
    }

    // The leaf holds its own node owner, set from the one passed in, and wanted is the size it
    // asks for when measured.
    cGUIQOMovieNodeOwner plane;
    GUI::sGUILayoutSize wanted;
};

class LayoutGolden : public HeadlessGuiFixture {
protected:
    LayoutGolden() : HeadlessGuiFixture(width, height, 160) {}

    void load(const std::string& cfg) {
        loadMovie(cfg);
        validateRoot();
    }

    void clear() {
        // The clear colour shows wherever nothing is drawn, so it is part of the golden images:
        // changing it means making them again.
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    }

    // One renderable through every pass of its material at its world matrix.
    template <class R> void draw(R& renderable, Qo::EffectMaterial& m, const Qo::Matrix_float& world) {
        drawRenderable(renderable, m, world);
    }
    // A failed ASSERT returns from this function only. The test is marked as failed but carries on
    // to the next plane and to the image comparison.
    void drawPlane(const char* path) {
        cGUIQOMovieNodeOwner o;
        o.Set(movie, Qo::PureString(path));
        cGUIQOPlaneNode* plane = o.AsPlane();
        ASSERT_NE(plane, nullptr);
        Qo::Fp::Space* space = plane->m_PlaneSpace;
        ASSERT_NE(space, nullptr);
        // The cast gives null for a material of another kind, which the ASSERT below catches
        // before the material is used.
        auto* m = dynamic_cast<Qo::EffectMaterial*>(plane->GetMaterial(0));
        ASSERT_NE(m, nullptr);
        // Surface 0 goes with material 0. The matrix is read at this point, so the layout must
        // already have moved the plane.
        draw(*space->renderable->surface(0), *m, space->currentWorldMatrix());
    }
};

TEST_F(LayoutGolden, ThreePlanesPlacedByARowInAnAreaMatchTheGolden) {
    GuiModelDescription d;
    GuiNode area = guiRectangle("Area", 1.6f, 1.0f);
    area.at(0, 0.1f);
    // The last argument of guiPlane is an index into d.materials, so P0 is red, P1 green and P2
    // blue. Reordering the materials recolours the planes.
    d.root.children = {area, guiPlane("P0", 1, 1, 0), guiPlane("P1", 1, 1, 1), guiPlane("P2", 1, 1, 2)};
    d.materials = {fadeMaterial("Red", 1, 0.2f, 0.2f), fadeMaterial("Green", 0.2f, 1, 0.2f),
                   fadeMaterial("Blue", 0.3f, 0.5f, 1)};
    write("row.qom", buildGuiModel(d));
    write("row.cfg", "Root = { Class = cGUIQOModelNode\n File = row.qom\n"
                     "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Area }\n"
                     "  P0 = { Class = cGUIQOPlaneNode\n Plane = P0 }\n"
                     "  P1 = { Class = cGUIQOPlaneNode\n Plane = P1 }\n"
                     "  P2 = { Class = cGUIQOPlaneNode\n Plane = P2 } }\n");
    load("row.cfg");

    cGUIQOMovieNodeOwner p0, p1, p2;
    p0.Set(movie, Qo::PureString("Root.P0"));
    p1.Set(movie, Qo::PureString("Root.P1"));
    p2.Set(movie, Qo::PureString("Root.P2"));
    // 40 + 60 + 40 wide with gaps of 10 fill the 160 of the area; their tops at the area's top
    // (the end of the vertical axis).
    cPlaneLayoutObject a(p0, 40, 30), b(p1, 60, 50), c(p2, 40, 80);
    // The row is created with new and handed to the component, so the test does not delete it. The
    // leaves are locals whose addresses go into the row; they are declared before the component so
    // that they outlive it.
    auto* row = new GUI::cGUILayoutLinear;
    row->m_Orientation = 0;
    row->m_Padding = 10;
    row->m_VAlign = GUI::LayoutAlign_End;
    row->AddObject(&a);
    row->AddObject(&b);
    row->AddObject(&c);
    cGUIAreaLayoutComponent component(nullptr, movie, Qo::PureString("Root.Area"), 1, row);
    // Has to come before the drawing: the layout calls OnLayout on the leaves, and without it the
    // planes would be drawn where the model file put them.
    component.Activate();
    lib().Upload();

    clear();
    for (const char* path : {"Root.P0", "Root.P1", "Root.P2"})
        drawPlane(path);
    ExpectImage("gui_layout_planes", width, height);
}

TEST_F(LayoutGolden, ACaptionOverItsSoftBackgroundMatchesTheGolden) {
    const GuiFont font = dejaVuSansGuiFont(32);
    // A font without pixels means that DejaVu Sans could not be had on this machine; the test is
    // then skipped, not failed.
    QO_SKIP_WITHOUT_DEJAVU(!font.pixels.empty());
    write("dejavu.qofnt", writeGuiFont(font));
    lib().m_FontStorage.CreateQOFont(Qo::PureString("dejavu.qofnt"));
    // Checks that the font file just written was really read, since a caption without a font would
    // only show up later as a differing image.
    ASSERT_EQ(lib().m_FontStorage.GetCount(), 1);

    GuiModelDescription d;
    // Index 1 is "Shade", because the text material comes first in d.materials.
    d.root.children = {guiTextRectangle("CaptionText", 1.6f, 0.3f), guiPlane("Back", 1.9f, 0.6f, 1)};
    GuiMaterial text;
    text.name = "GuiText";
    text.effectSource = readGuiDataFile("effects/gui_text.fx");
    ASSERT_FALSE(text.effectSource.empty());
    // A black outline and no shadow offset, so the fading edges around the text come from the
    // background plane alone.
    text.parameters = {floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                       floatsParameter("dropshadowOffsetX", 1, {0}),
                       floatsParameter("dropshadowOffsetY", 1, {0})};
    d.materials = {text, fadeMaterial("Shade", 0.05f, 0.05f, 0.1f)};
    write("caption.qom", buildGuiModel(d));
    write("caption.cfg",
          "Root = { Class = cGUIQOModelNode\n File = caption.qom\n"
          "  Caption = { Class = cGUIQOGroupNode\n"
          "    Background = { Class = cGUIQOPlaneNode\n Plane = Back }\n"
          "    Text = { Class = cGUIQODynamicTextNode\n Rectangle = CaptionText\n"
          "             FontSize = 28\n Alpha = 1\n Color = 0xFFD040\n ToUpperCase = 1 } } }\n");
    load("caption.cfg");
    // The text material entry from the model's own material.
    cGUIQOMovieNodeOwner root;
    root.Set(movie, Qo::PureString("Root"));
    Qo::Material* material = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
    ASSERT_NE(material, nullptr);
    // The movie is hidden while the list of text materials is replaced, and shown again once the
    // model's own material is its single entry. The world matrices are then validated again for
    // the drawing below.
    movie->Hide();
    lib().m_TextMaterials.removeAll();
    lib().m_TextMaterials.add().m_Material = material;
    movie->Show();
    static_cast<cGUIQOModelNode*>(root.m_Node)->ValidateWorldMatrix();

    GUI::cGUIComponentGroup group;
    Qo::SharedPointer<cGUIQOMovie> shared = movie;
    auto* caption = new cDynamicTextComponent(&group, shared, Qo::PureString("Root.Caption"), 1);
    caption->PostInitialize();
    // Ten UCS-2 units without a terminator, which is why the length is passed along. The text node
    // has ToUpperCase = 1, so the image shows capitals.
    const std::vector<unsigned short> words = {'H', 'i', 'g', 'h', ' ', 's', 'c', 'o', 'r', 'e'};
    caption->SetText(Qo::PureUcs2(words.data(), int(words.size())));
    caption->Activate();
    lib().Upload();

    clear();
    // The background goes first, because the text is blended over what is already there; the other
    // way round the plane would cover it.
    drawPlane("Root.Caption.Background");
    cGUIQOMovieNodeOwner textNode;
    textNode.Set(movie, Qo::PureString("Root.Caption.Text"));
    cRenderableTextObject* t = textNode.AsText();
    ASSERT_NE(t, nullptr);
    // The text is not a plane node, so drawPlane cannot be used: its own renderable is drawn with
    // the material that the text object holds.
    draw(t->m_Renderable, *t->m_Material, t->m_Renderable.currentWorldMatrix());
    ExpectImage("gui_caption_background", width, height);
}

} // namespace
