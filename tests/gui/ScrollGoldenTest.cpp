// The scrolling widgets drawn on headless Mesa at 320 x 240 against their goldens: a scrollable
// text at its top and at its end (clipped and faded at the box), and a dial of coloured option
// planes at rest and in the middle of a drag.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GraphicsLib.h"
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
#include <string>
#include <vector>

// Its own namespace: the suite is compiled a batch of files at a time.
namespace scroll_golden_test {

namespace {

using namespace qotest;

// The fixture's drawing surface and the ExpectImage calls share these two numbers, so the picture
// compared is the size that was drawn. Changing either one makes the stored goldens useless.
constexpr int width = 320, height = 240;

// Draws single renderables by hand instead of letting the movie draw itself. A picture is made by
// clear, then draw or render, then ExpectImage, so what a test doesn't hand over doesn't appear in
// it.
class ScrollGolden : public HeadlessGuiFixture {
protected:
    ScrollGolden() : HeadlessGuiFixture(width, height, 160) {}

    void load(const std::string& cfg) { loadMovie(cfg); }
    void validate() { validateRoot(); }
    // Sets the clear colour again on each call, so a picture doesn't depend on GL state left by
    // the one before. Just the colour buffer is cleared; depth keeps its values.
    void clear() {
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
    }
    // A template because the text test passes a text's renderable and the dial test a surface of a
    // plane's renderable.
    template <class R> void render(Qo::EffectMaterial& m, const Qo::Matrix_float& world, R& r) {
        drawRenderable(r, m, world);
    }
    // Takes material and world matrix from the text object itself, so the text stands where the
    // movie placed it. Contrast the dial test, which builds its own matrix.
    void draw(cRenderableTextObject& t) {
        render(*t.m_Material, t.m_Renderable.currentWorldMatrix(), t.m_Renderable);
    }
};

// Widens each char to one 16-bit unit without decoding, so it is right for ASCII alone: a two-byte
// UTF-8 letter would become two units.
std::vector<unsigned short> units(const std::string& s) {
    return std::vector<unsigned short>(s.begin(), s.end());
}

TEST_F(ScrollGolden, AScrollableTextAtItsTopAndAtItsEnd) {
    const GuiFont font = dejaVuSansGuiFont(32);
    // Empty pixels are the sign that the font could not be had on this machine; the test is then
    // skipped, not failed.
    QO_SKIP_WITHOUT_DEJAVU(!font.pixels.empty());
    write("dejavu.qofnt", writeGuiFont(font));
    lib().m_FontStorage.CreateQOFont(Qo::PureString("dejavu.qofnt"));
    // CreateQOFont's outcome isn't looked at, so the count is what shows that the file written
    // above was loaded.
    ASSERT_EQ(lib().m_FontStorage.GetCount(), 1);

    GuiModelDescription d;
    // One rectangle serves the text, the clip area and the scroll area in the cfg below, so the
    // box that cuts the text is also the box it scrolls in.
    d.root.children = {guiTextRectangle("Body", 1.6f, 0.8f)};
    GuiMaterial text;
    text.name = "GuiText";
    // the product's text effect: the clip area's border cuts and fades the text
    text.effectSource = readGuiDataFile("effects/gui_text.fx");
    // Stops here if the effect file could not be read, before a model is built around an empty
    // effect.
    ASSERT_FALSE(text.effectSource.empty());
    text.parameters = {floatsParameter("outlineColor", 2, {1, 1, 1, 1}),
                       floatsParameter("dropshadowOffsetX", 1, {0}),
                       floatsParameter("dropshadowOffsetY", 1, {0})};
    d.materials = {text};
    write("text.qom", buildGuiModel(d));
    // The component gets nothing but the path "Root.Scroller", so its text node has to sit under
    // that group. "File" names the model written just above.
    write("text.cfg",
          "Root = { Class = cGUIQOModelNode\n File = text.qom\n"
          "  Scroller = { Class = cGUIQOGroupNode\n"
          "    Text = { Class = cGUIQODynamicTextNode\n Rectangle = Body\n FontSize = 14\n Alpha = 1\n"
          "             Color = 0xFFE080 }\n"
          "    ClipArea = { Class = cGUIQOClipAreaNode\n Rectangle = Body }\n"
          "    ScrollArea = { Class = cGUIQORectangleAreaNode\n Rectangle = Body } } }\n");
    load("text.cfg");
    cGUIQOMovieNodeOwner root;
    root.Set(movie, Qo::PureString("Root"));
    // The material belongs to the loaded model, so the lookup has to follow load, and the name has
    // to match text.name above.
    Qo::Material* material = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
    ASSERT_NE(material, nullptr);
    // The movie is hidden while the library's text materials are swapped and shown again after, so
    // the text node comes up with the model's material as the one entry in the list.
    movie->Hide();
    lib().m_TextMaterials.removeAll();
    lib().m_TextMaterials.add().m_Material = material;
    movie->Show();
    validate();

    cScrollableTextComponent::sDescriptor descriptor;
    descriptor.m_NextButton = GUI::Button_Down;
    descriptor.m_PrevButton = GUI::Button_Up;
    descriptor.m_ScrollSpeed = 2.0f;
    // No component group is given, so this test has no receiver for events; it looks at the
    // picture alone.
    cScrollableTextComponent scroller(nullptr, movie, Qo::PureString("Root.Scroller"), descriptor, 1);
    scroller.PostInitialize();
    scroller.Activate();
    const std::vector<unsigned short> body =
        units("First line of a long text that does not fit its box. It goes on for several lines, "
              "so the player scrolls it with a finger or the pad, and it ends here: Last line.");
    // The units carry no terminating zero, so their count goes along with the pointer.
    scroller.SetText(Qo::PureUcs2(body.data(), int(body.size())), 4, 1);
    // If the text fitted its box, top and end would be the same picture and the second golden
    // would prove nothing.
    ASSERT_TRUE(scroller.m_Scrollable);
    lib().Upload();
    clear();
    draw(*scroller.m_Text.AsText());
    ExpectImage("scroll_text_top", width, height);

    // The scroll limit is the greatest offset, text height less box height, so this brings the
    // last line into the box. Upload has to run again before the draw, as the text has moved.
    scroller.SetTextOffset(scroller.m_ScrollLimit);
    lib().Upload();
    clear();
    draw(*scroller.m_Text.AsText());
    ExpectImage("scroll_text_end", width, height);
}

// Five options of width 0.5, one coloured plane each, in a window 1.5 wide: an instance is
// shown at its offset from the window's centre.
class PlaneDial : public cDialSwitchBaseComponent {
public:
    // The nodes are looked up by path right here, so the movie must be loaded before a dial is
    // constructed. The axis is set before PostInitialize runs.
    PlaneDial(const Qo::SharedPointer<cGUIQOMovie>& movie)
        : cDialSwitchBaseComponent(nullptr, movie, Qo::PureString("Root.Dial"), 1) {
        m_Axis = Axis_Horizontal;
        for (int i = 0; i < 5; ++i)
            m_Planes[i].Set(movie, Qo::PureString(("Root.Dial.Opt" + std::to_string(i)).c_str()));
    }
    // 5 options x 0.5 = 2.5. It has to agree with GetOptionNum and GetOptionInfo when options are
    // added or resized.
    void InitOptions() override { m_TotalLength = 2.5f; }
    // The base's visible list counts slots, while m_Shown counts options, so the slot's
    // m_OptionIndex has to translate between them.
    void DeactivateVisibleOptions(bool) override {
        for (int i = 0; i < m_VisibleOptions.getCount(); ++i)
            m_Shown[m_VisibleOptions[i].m_OptionIndex] = false;
    }
    void DeactivateVisibleOption(int visible) override {
        m_Shown[m_VisibleOptions[visible].m_OptionIndex] = false;
    }
    // The centre of option i lies at 0.25 + 0.5 x i, moved by the offset handed in: option 2 with
    // offset 0 sits at 1.25.
    void SetupVisibleOption(sVisibleOption& option, float offset) override {
        option.m_Size = 0.5f;
        option.m_Position = 0.25f + 0.5f * float(option.m_OptionIndex) + offset;
        m_Shown[option.m_OptionIndex] = true;
    }
    // Just stores the offset from the window's centre; frame later turns it into a translation
    // along x.
    void UpdateVisibleOption(const sVisibleOption& option, float offset, float) override {
        m_Offset[option.m_OptionIndex] = offset;
    }
    int GetOptionNum() const override { return 5; }
    // Centre and width of an option. Option 4 gives 2.25 and 0.5, so its right edge is 2.5, the
    // total length.
    Qo::Point2_float GetOptionInfo(int i) const override {
        return Qo::Point2_float{0.25f + 0.5f * float(i), 0.5f};
    }

    cGUIQOMovieNodeOwner m_Planes[5];
    // Both arrays are indexed by option, not by slot. Hiding an option clears its flag but leaves
    // its last offset in m_Offset.
    bool m_Shown[5] = {};
    float m_Offset[5] = {};
};

TEST_F(ScrollGolden, ADialAtRestAndInTheMiddleOfADrag) {
    GuiModelDescription d;
    std::vector<GuiNode> children = {guiRectangle("Win", 1.5f, 0.5f)};
    // A 0.44 plane in a 0.5 wide option leaves 0.03 of background on either side, so neighbours
    // stay apart in the picture.
    for (int i = 0; i < 5; ++i)
        children.push_back(guiPlane("Opt" + std::to_string(i), 0.44f, 0.44f, i));
    d.root.children = children;
    const float colours[5][3] = {
        {1, 0.2f, 0.2f}, {1, 0.7f, 0.1f}, {0.3f, 0.9f, 0.3f}, {0.2f, 0.6f, 1}, {0.8f, 0.3f, 1}};
    // Pushed in the order of the planes above, so index i means the same option in both loops.
    for (int i = 0; i < 5; ++i) {
        d.materials.push_back(
            flatColourMaterial("Colour" + std::to_string(i), colours[i][0], colours[i][1], colours[i][2]));
    }
    write("dial.qom", buildGuiModel(d));
    std::string cfg = "Root = { Class = cGUIQOModelNode\n File = dial.qom\n"
                      "  Dial = { Class = cGUIQOGroupNode\n"
                      "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Win }\n";
    // PlaneDial's constructor looks for these names, so both places have to count from Opt0 to
    // Opt4.
    for (int i = 0; i < 5; ++i)
        cfg += "    Opt" + std::to_string(i) + " = { Class = cGUIQOPlaneNode\n Plane = Opt" +
               std::to_string(i) + " }\n";
    write("dial.cfg", cfg + "  } }\n");
    load("dial.cfg");
    validate();

    PlaneDial dial(movie);
    dial.PostInitialize();
    dial.Activate();
    // The length is the width of "Win", as the axis is horizontal. The exact comparison holds
    // because 1.5 has an exact float form.
    ASSERT_EQ(dial.m_AreaLength, 1.5f);

    // Draws the shown options where the dial last reported them, bypassing the movie's own
    // transforms, and compares the result with the named golden.
    auto frame = [&](const char* golden) {
        clear();
        for (int i = 0; i < 5; ++i) {
            // A hidden option may still hold an old offset, so the flag decides, not the offset.
            if (!dial.m_Shown[i])
                continue;
            cGUIQOPlaneNode* plane = dial.m_Planes[i].AsPlane();
            ASSERT_NE(plane, nullptr);
            Qo::Matrix_float world = Qo::Matrix_float::identity;
            // Element 12 is the x translation; the rest stays identity, so the planes move
            // sideways and nothing else.
            world.m[12] = dial.m_Offset[i];
            auto* m = dynamic_cast<Qo::EffectMaterial*>(plane->GetMaterial(0));
            ASSERT_NE(m, nullptr);
            render(*m, world, *plane->m_PlaneSpace->renderable->surface(0));
        }
        ExpectImage(golden, width, height);
    };
    lib().Upload();
    frame("scroll_dial_rest");

    // A finger dragging left by a third of the window.
    dial.m_TouchNode.m_TrackedTouch = 1;
    // Touch state is written straight into the node, with no input events. The first Update takes
    // the finger up, and the value set after it is the movement the second Update sees.
    dial.m_TouchNode.m_TouchID = 1;
    dial.m_TouchNode.m_Moved = true;
    dial.Update(1.0f / 60.0f);
    dial.m_TouchNode.m_Value = Qo::Point2_float{-0.3f, 0};
    dial.Update(1.0f / 60.0f);
    // The dial rests at 0.25, the centre of option 0. Moving the finger by -0.3 of a 1.5 wide
    // window adds 0.3 x 1.5 = 0.45, giving 0.70: dragging left raises the position.
    EXPECT_NEAR(dial.m_Position, 0.25f + 0.45f, 1e-5);
    frame("scroll_dial_drag");
    // Ends the made-up touch before the dial is deactivated, so it isn't left holding a finger.
    dial.m_TouchNode.InvalidateTouch();
    dial.Deactivated();
}

} // namespace

} // namespace scroll_golden_test
