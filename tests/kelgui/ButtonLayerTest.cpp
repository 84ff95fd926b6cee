// The shortcut-button bar on kit movies (a landscape and a portrait bar, each with "Anim" in/out
// clips of 0.2 s, a background plane, the set area and four buttons with Area, Icon and Caption),
// created from a layers configuration and added to the GUI root: the set comparison, touches
// only while shown, the callback's slot, the confirm/cancel image swap, the background border,
// the caption-only hit part, the fixed-size hardening and the orientation handshake.

#include "KEL_GUI/ButtonLayer.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/BitmapManager.h"
#include "Qo/Config.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"

#include "gui/support/GoldenImage.h"
#include "gui/support/GuiData.h"
#include "gui/support/GuiTextMaterial.h"
#include "gui/support/TouchFixtures.h"
#include "kelgui/support/KitCameraDraw.h"
#include "support/LogLines.h"
#include "support/MissingSetup.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace qotest;
using Set = cButtonLayer::cButtonSet;

// Writes the movies, fonts, texts and images of a button bar into the test's folder and drives a
// real layer built from them. A test calls create, describes a set with set and bind, and brings
// the bar up with showBar or with ChangeButtons, Activate and settle. Callbacks collect in clicks.
// The order in TearDown matters because the layer, the text movie and the GUI root refer to one
// another.
class ButtonBar : public TouchRig {
protected:
    Qo::Graphics graphics{context()};
    Qo::SharedPointer<cGUIQOMovie> textMovie; // keeps the text material alive
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> layers;
    // Borrowed from the first element of layers, which owns it; null until create has got that
    // far.
    cButtonLayer* layer = nullptr;
    std::vector<std::pair<int, int>> clicks;

    // Planes drawn through the GUI plane effect, for goldens.
    bool drawn = false;

    ButtonBar() {}
    // Runs before SetUp, which reads drawn to choose the font and the plane materials. Setting the
    // flag later would have no effect on the files.
    explicit ButtonBar(HeadlessSize size) : TouchRig(size), drawn(true) {}

    // Each call is kept as the event kind and the image slot of the entry, not the position of the
    // button in the row.
    void onClick(int kind, int slot) { clicks.emplace_back(kind, slot); }
    GuiMaterial planeMaterial(const std::string& name) const {
        if (!drawn)
            return movieMaterial(name);
        GuiMaterial m;
        m.name = name;
        m.effectSource = readGuiDataFile("effects/gui_plane.fx");
        // The white image is written with the others further down in SetUp, before create loads a
        // movie that needs it.
        m.texture = "white.tga";
        return m;
    }

    void SetUp() override {
        host->graphics = &graphics;
        // One world unit is 100 pixels. The tap helpers and the border test calculate with the
        // same 100, so a change here has to reach them too.
        host->vertexToPixelScale = 100.0f;
        TouchRig::SetUp();
        host->fontPath = dir.path() + "/";
        std::vector<uint16_t> letters;
        for (char c = 'A'; c <= 'Z'; ++c)
            letters.push_back(uint16_t(c));
        // The captions use capitals and may use the space. A caption with other characters needs
        // them added here, or the small font cannot measure it.
        letters.push_back(' ');
        // Goldens show real letters; the other tests need only measurable ones.
        const GuiFont font = drawn ? dejaVuSansGuiFont(32) : gridGuiFont(2, letters);
        // Stops the set-up when the font came back without pixels. TearDown still runs after a
        // skip, which is why it tests for the layer and the text movie.
        QO_SKIP_WITHOUT_DEJAVU(!font.pixels.empty());
        write("f.qofnt", writeGuiFont(font));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("f.qofnt"));
        write("strings.lst", "<UTF-8>\n[OK]\n{OK}\n[BACK]\n{BACK}\n[MORE]\n{MORE}\n");
        loadTexts();

        const GuiMaterial text = guiTextMaterial();
        GuiModelDescription t;
        // This model is there for its material: create looks the material up by name and hands it
        // to the text library. The plane gives the material something to sit on.
        t.root.children = {guiPlane("P", 1, 1)};
        t.materials = {text};
        write("text.qom", buildGuiModel(t));
        write("text.cfg", "Root = { Class = cGUIQOModelNode\n File = text.qom }\n");

        GuiModelDescription bar;
        // The row leans right: the icons sit left of their captions.
        bar.root.children = {guiRectangle("SetArea", 3, 0.6f).at(0.3f, -0.9f, -5),
                             guiPlane("Back", 3.2f, 0.8f).at(0, -0.9f, -5),
                             guiRectangle("OtherArea", 3, 0.6f).at(0.3f, 0.5f, -5)};
        bar.materials = {planeMaterial("BackMat")};
        write("bar.qom", buildGuiModel(bar));
        GuiModelDescription barPortrait = bar;
        // The children are addressed by position, 0 being SetArea and 1 Back, so the order of the
        // list above must stay. The row moves from y = -0.9 to 0.9, while OtherArea keeps its
        // place at 0.5.
        barPortrait.root.children[0].at(0.3f, 0.9f, -5);
        barPortrait.root.children[1].at(0, 0.9f, -5);
        write("barp.qom", buildGuiModel(barPortrait));
        GuiModelDescription button;
        // The area spans x from -0.5 to 0.5 and the icon from -0.9 to -0.6, so the icon lies
        // outside the model's own area until the button is laid out.
        button.root.children = {guiRectangle("BtnArea", 1, 0.4f).at(0, 0, -5),
                                guiPlane("IconPlane", 0.3f, 0.3f).at(-0.75f, 0, -5),
                                guiTextRectangle("CaptionText", 1, 0.4f).at(0, 0, -5)};
        button.materials = {planeMaterial("IconMat")};
        // A model file per button: each icon has a material of its own.
        for (int i = 1; i <= 4; ++i)
            write("button" + std::to_string(i) + ".qom", buildGuiModel(button));
        // Six frames at 30 a second make each clip 0.2 s. The clips share frame 6, where the bar
        // is fully in.
        write("bar.qoa", buildGuiAnimation({{"in", 0, 6}, {"out", 6, 12}}, 30));
        // Single-pixel images of one colour: in a golden, the colour of an icon tells which slot's
        // image it shows.
        const std::vector<std::pair<const char*, std::array<uint8_t, 4>>> images = {
            {"a", {220, 40, 40, 255}},
            {"b", {40, 200, 60, 255}},
            {"c", {50, 90, 220, 255}},
            {"d", {255, 255, 255, 255}},
            {"white", {255, 255, 255, 255}}};
        for (const auto& [name, colour] : images)
            write(std::string(name) + ".tga", buildGuiTexture(1, 1, {colour}));
        std::string buttons;
        // The nodes of the four buttons are written once and put into both bar movies. Each button
        // names a model file with its own number.
        for (int i = 1; i <= 4; ++i)
            buttons += "    Button" + std::to_string(i) + " = { Class = cGUIQOModelNode\n File = button" +
                       std::to_string(i) +
                       ".qom\n"
                       "      Area = { Class = cGUIQORectangleAreaNode\n Rectangle = BtnArea }\n"
                       "      Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                       "      Caption = { Class = cGUIQODynamicTextNode\n Rectangle = CaptionText\n"
                       "                  FontSize = 16\n Alpha = 1\n HAlign = 0 } }\n";
        // The two configurations differ in their model file alone. The node names and the clips
        // are the same, so the layer finds the same parts after a rotation.
        for (const char* name : {"bar", "barp"})
            write(std::string(name) + ".cfg",
                  std::string("Root = { Class = cGUIQOModelNode\n File = ") + name +
                      ".qom\n"
                      "  Anim = { Class = cGUIQOAnimNode\n File = bar.qoa }\n"
                      "  ButtonBackground = { Class = cGUIQOPlaneNode\n Plane = Back }\n"
                      "  ButtonSet = { Class = cGUIQOGroupNode\n"
                      "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = SetArea }\n" +
                      buttons +
                      "  }\n"
                      "  OtherArea = { Class = cGUIQORectangleAreaNode\n Rectangle = OtherArea } }\n");
    }
    void TearDown() override {
        // The layer is still null if SetUp skipped or create stopped early. Otherwise it leaves
        // the GUI root before it is destroyed, so the root is not left holding a destroyed layer,
        // and layers then drops its reference.
        if (layer != nullptr) {
            GUI::gGUI.RemoveGUILayer(layer);
            layer->Destroy();
        }
        layers.removeAll();
        if (textMovie)
            textMovie->Hide();
        textMovie = Qo::SharedPointer<cGUIQOMovie>();
        // The entry points at a material of the text movie released just above, so it must not
        // outlive this function.
        lib().m_TextMaterials.removeAll();
        TouchRig::TearDown();
    }

    void loadTexts() {
        Qo::FileSystem_General files;
        files.setNMaxOpenedFiles(2);
        const std::string name = dir.file("strings.lst");
        Qo::InputStream* stream = files.eopen(Qo::PureString(name.data(), int(name.size())));
        // A failed assertion returns from this helper alone, and SetUp carries on after it.
        ASSERT_NE(stream, nullptr);
        host->texts.initialize();
        ASSERT_TRUE(host->texts.load(*stream));
        files.close(*stream);
        files.closeCached();
        // Sorted after the load, when the entries are complete.
        host->texts.sort();
    }

    // The bar from a layers configuration whose "Buttons" list is given; the bar movies are
    // loaded and post-initialised and the layer added to the root.
    void
    create(const std::string& images =
               "{ Button = 0\n Texture = a.tga\n Size = 0.3 } { Button = 1\n Texture = b.tga\n Size = 0.2 }\n"
               "{ Button = 2\n Texture = c.tga\n Size = 0.25 }",
           const std::string& extra = "SupportOrientationChange = 1\n") {
        // The assertions below leave only create when they fail, so the calling test goes on,
        // possibly with layer still null.
        Qo::Config config;
        Qo::TextFileMessages messages;
        // The extra keys stand at the level of the layer itself. A test that passes its own
        // replaces the default, and with it SupportOrientationChange.
        const std::string text = "ButtonLayer = { Class = cButtonLayer\n LandscapeMovie = bar.cfg\n"
                                 " PortraitMovie = barp.cfg\n Padding = 10\n" +
                                 extra + " Buttons = [ " + images + " ] }\n";
        ASSERT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages));
        GUI::cGUILayer::CreateLayersFrom(config, layers);
        ASSERT_EQ(layers.getCount(), 1);
        // A raw pointer beside the shared one in layers; the cast checks that the configured class
        // name gave a button bar.
        layer = dynamic_cast<cButtonLayer*>(layers[0].get());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetName(), Qo::PureString("ButtonLayer"));
        textMovie = load("text.cfg");
        textMovie->Show();
        cGUIQOMovieNodeOwner root;
        root.Set(textMovie, Qo::PureString("Root"));
        Qo::Material* material = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
        ASSERT_NE(material, nullptr);
        // Emptied first, so that the text material at index 0 is the one from this test's movie.
        lib().m_TextMaterials.removeAll();
        lib().m_TextMaterials.add().m_Material = material;

        // The scene is set before the layer is brought up, so the movies it loads then can already
        // find it.
        layer->SetScene(&scene);
        bringUpLayer(layer);
    }

    static Set set(const std::vector<std::array<int, 3>>& entries, const std::vector<const char*>& captions) {
        Set s;
        // The count keeps the full number of entries while at most four are copied. Each triple is
        // image slot, touchable and no icon, and captions needs a text for every entry copied.
        s.m_Count = int(entries.size());
        for (size_t i = 0; i < entries.size() && i < 4; ++i) {
            s.m_Entries[i].m_Button = int8_t(entries[i][0]);
            s.m_Entries[i].m_Touchable = entries[i][1] != 0;
            s.m_Entries[i].m_NoIcon = entries[i][2] != 0;
            s.m_Entries[i].SetCaption(Qo::PureString(captions[i]));
        }
        return s;
    }
    void bind(Set& s) {
        // The delegate refers to this fixture. Sets left unbound are for tests that do not look at
        // clicks.
        s.m_Callback = Qo::DelegateBaseVoid2<int, int>::create<ButtonBar, &ButtonBar::onClick>(*this);
    }

    // Frames until the bar is shown (or for two seconds).
    void showBar(Set& s) {
        // The layer keeps the set's address, as the rotation test shows by comparing m_Set with
        // &s, so the set must live as long as the bar uses it.
        layer->ChangeButtons(&s, nullptr);
        layer->Activate(0);
        settle(cButtonLayer::State_Shown);
    }
    void settle(int state) {
        // Stepping one frame at a time stops at the first frame in the wanted state. That is how a
        // test can catch a passing state such as State_Appearing. The limit of 120 frames turns a
        // bar that gets stuck into a failure instead of an endless loop.
        for (int i = 0; i < 120 && layer->m_State != state; ++i)
            frames(1);
        ASSERT_EQ(layer->m_State, state);
    }
    cGameGUIQOAnim* anim() const { return layer->m_Anim.AsAnim(); }

    // A tap at the world point (x, y) through the input road.
    void tapAt(float x, float y) {
        // Turns world units into fractions of the 320 by 240 screen, with y pointing down. For
        // example (0.5, -0.9) gives (160 + 50) / 320 = 0.656 and (120 + 90) / 240 = 0.875.
        const std::string at = std::to_string((160.0f + x * 100.0f) / 320.0f) + " " +
                               std::to_string((120.0f - y * 100.0f) / 240.0f);
        // The finger goes down at step 1 and up at step 3; the six frames run past both, so the
        // tap is complete on return.
        script("1 touch 1 down " + at + "\n3 touch 1 up " + at + "\n");
        frames(6);
    }
    // The world centre of button i's area and the area's width.
    std::pair<Qo::Point3_float, float> areaOf(int i) const {
        // Read afresh on each call, because the layout moves and resizes the areas. Take the
        // values after the bar has settled in the state under test.
        const Qo::Fp::Transformable_MaxRectangle* r = layer->Button(i)->m_Area.AsArea()->m_Rectangle;
        return {r->currentWorldMatrix().getTranslation(), r->width()};
    }
};

TEST_F(ButtonBar, TheSameSetChangesNothingAndAChangedCaptionRerunsTheButtonsWithoutTheInClip) {
    create();
    Set s = set({{0, 1, 0}, {1, 1, 0}}, {"OK", "BACK"});
    showBar(s);
    EXPECT_EQ(layer->m_ShownCount, 2);
    EXPECT_TRUE(layer->Button(0)->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_FALSE(layer->Button(2)->IsFlagSet(GUI::ComponentFlag_Active));
    // The icon alone is 0.3 wide in this configuration, so a greater width means the caption was
    // counted too.
    EXPECT_GT(layer->Button(0)->m_Width, 0.3f) << "the caption and the icon";

    // Only the touchable and no-icon bytes differ: not a change.
    Set same = set({{0, 0, 1}, {1, 1, 0}}, {"OK", "BACK"});
    // Sets are compared by image slot and caption. The state does not move, not even for one
    // frame, when just the two flags differ.
    layer->ChangeButtons(&same, nullptr);
    EXPECT_EQ(layer->m_State, cButtonLayer::State_Shown);

    Set other = set({{0, 1, 0}, {1, 1, 0}}, {"OK", "MORE"});
    // Remembered before the change. The comparison below can be exact because a clip that is not
    // played keeps its time unchanged.
    const float before = anim()->GetTime();
    layer->ChangeButtons(&other, nullptr);
    // The state changes within the call, before any frame has run.
    EXPECT_EQ(layer->m_State, cButtonLayer::State_Changing);
    settle(cButtonLayer::State_Shown);
    EXPECT_FALSE(anim()->m_Playing);
    EXPECT_EQ(anim()->GetTime(), before) << "the bar's in clip did not run again";
    EXPECT_EQ(std::string(layer->m_Shown[1].m_Caption, size_t(layer->m_Shown[1].m_CaptionLength)), "MORE");
}

TEST_F(ButtonBar, AClickCallsBackWithTheEntrysSlotAndOnlyTouchableEntriesTakeTouches) {
    create();
    Set s = set({{2, 1, 0}, {0, 0, 0}, {1, 1, 1}}, {"OK", "BACK", "MORE"});
    bind(s);
    showBar(s);
    // Entries 0 and 2 are touchable and entry 1 is not, so two handlers are registered, not three.
    ASSERT_EQ(layer->m_TouchHandler.m_Handlers.getCount(), 2);

    for (int i = 0; i < 3; ++i) {
        const auto [centre, width] = areaOf(i);
        // With an icon shown the tap goes to the icon, otherwise to the caption, following what
        // the button says it reacts to.
        if (layer->Button(i)->m_IconHit) {
            // On the icon.
            const Qo::Matrix_float& icon = static_cast<cGUIQOPlaneNode*>(layer->Button(i)->m_Icon.m_Node)
                                               ->m_PlaneSpace->currentWorldMatrix();
            // Elements 12 and 13 of the world matrix are the x and y of its translation, here the
            // centre of the icon.
            tapAt(icon.m[12], icon.m[13]);
        } else {
            // Inside the caption's part of the area, from its left edge.
            tapAt(centre.x - width / 2 + 0.04f, centre.y);
        }
    }
    // Button 0 shows slot 2, button 1 takes no touches, button 2 has no icon.
    const std::vector<std::pair<int, int>> expected = {{0, 2}, {0, 1}};
    // Tapping the three buttons in order leaves two calls: slot 2 from button 0 and slot 1 from
    // button 2.
    EXPECT_EQ(clicks, expected);

    // The pad's confirm on a button raises the same callback with its entry's slot.
    layer->OnComponentEvent(0, 1);
    // Id 1 is the middle button, whose entry names slot 0, hence the pair (0, 0). The entry is not
    // touchable, which holds back touches but not this event.
    EXPECT_EQ(clicks.back(), std::make_pair(0, 0));
    // An id past the shown entries (the area component's 128 too) calls nothing.
    layer->OnComponentEvent(0, 3);
    layer->OnComponentEvent(0, cButtonLayer::AreaId);
    // Two taps and one pad event, so the two calls with ids past the row added nothing.
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(ButtonBar, WithoutAnIconOnlyTheCaptionsPartOfTheAreaIsHit) {
    create();
    Set s = set({{0, 1, 1}}, {"OK"});
    bind(s);
    showBar(s);
    cGUIShortcutButton* b = layer->Button(0);
    EXPECT_FALSE(b->m_Icon.m_Node->IsVisible());
    EXPECT_FALSE(b->m_IconHit) << "no icon: the caption decides";
    const float caption = b->m_Caption.AsText()->m_TextInfo.m_Width;
    ASSERT_GT(caption, 0.0f);
    const auto [centre, width] = areaOf(0);
    // The caption has to be narrower than the area, or there would be no part of the area left
    // that must not react.
    ASSERT_LT(caption, width);
    struct Case {
        float fromLeft;
        bool hit;
    };
    // Two points just inside the ends of the caption and two beyond it but still measured within
    // the area's width, so the change from hit to miss is pinned to the caption's right end.
    for (const Case c : {Case{0.02f, true}, Case{caption - 0.02f, true}, Case{caption + 0.05f, false},
                         Case{width - 0.05f, false}}) {
        GUI::sTouchEventData touch;
        const Qo::Point3_float p{centre.x - width / 2 + c.fromLeft, centre.y, 0};
        touch.rayOrigin = p;
        // The ray starts at z = 0 and runs to -10, crossing the button's plane at z = -5. The
        // button is asked directly, without going through the input road.
        touch.rayDirection = Qo::Vector3_float{0, 0, -10};
        EXPECT_EQ(b->CheckTouch(touch), c.hit) << c.fromLeft;
    }
}

TEST_F(ButtonBar, TouchesWhileTheBarAppearsOrDisappearsAreNotPassedOn) {
    create();
    Set s = set({{0, 1, 0}}, {"OK"});
    bind(s);
    layer->ChangeButtons(&s, nullptr);
    layer->Activate(0);
    // Waits for the passing state itself. Going through showBar would run on to State_Shown and
    // miss it.
    settle(cButtonLayer::State_Appearing);
    const auto [centre, width] = areaOf(0);
    GUI::sTouchEventData touch;
    touch.id = 1;
    touch.type = GUI::TouchType_Down;
    // The same conversion as in tapAt, but to whole pixels. The point is 0.04 inside the left edge
    // of the button's area.
    touch.x = int(160 + (centre.x - width / 2 + 0.04f) * 100);
    touch.y = int(120 - centre.y * 100);
    EXPECT_FALSE(layer->OnTouchEvent(touch));
    GUI::sGestureData tap = gestureAt(touch.x, touch.y, GUI::Gesture_Tap);
    // The gesture is given to the layer by hand as well, since touches and gestures come in
    // through separate calls and both have to be held back.
    layer->OnGestureEvent(tap);
    settle(cButtonLayer::State_Shown);
    layer->Deactivate(0);
    // Deactivate changes the state at once, so the touches below meet a bar that is already on its
    // way out.
    EXPECT_EQ(layer->m_State, cButtonLayer::State_Disappearing);
    EXPECT_FALSE(layer->OnTouchEvent(touch));
    layer->OnGestureEvent(tap);
    EXPECT_TRUE(clicks.empty());
    settle(cButtonLayer::State_Inactive);
    EXPECT_EQ(layer->m_Set, nullptr) << "closing without a pending rotation forgets the set";
    EXPECT_FALSE(layer->m_CurrentMovie->m_Shown);
}

TEST_F(ButtonBar, UnderTheConfirmCancelSwapSlotZeroShowsSlotOnesImageAndSize) {
    // Set before create, so the swap is in force when the sizes are read and when the buttons take
    // their images.
    host->xoSwitch = true;
    create();
    // The configuration gives slot 0 the size 0.3 and slot 1 the size 0.2; with the swap each
    // reports the other's.
    EXPECT_FLOAT_EQ(layer->IconSize(0), 0.2f);
    EXPECT_FLOAT_EQ(layer->IconSize(1), 0.3f);
    Set s = set({{0, 1, 0}, {1, 1, 0}}, {"OK", "BACK"});
    showBar(s);
    cGUIQOTexture b;
    b.Create(Qo::PureString("b.tga"), true);
    ASSERT_NE(layer->Button(0)->m_Texture, nullptr);
    // Relies on a second load of b.tga giving the same texture as the bar's own, so equal handles
    // mean the same image.
    EXPECT_EQ(layer->Button(0)->m_Texture->GetTexture(), b.GetTexture());
    EXPECT_FLOAT_EQ(layer->Button(0)->m_IconSize, 0.2f);
    EXPECT_FLOAT_EQ(layer->Button(1)->m_IconSize, 0.3f);
}

TEST_F(ButtonBar, TheBackgroundsBorderCornersFollowTheLaidOutRow) {
    create();
    Set s = set({{0, 1, 0}, {1, 1, 0}, {2, 1, 1}}, {"OK", "BACK", "MORE"});
    showBar(s);
    const GUI::sGUILayoutSize& row = layer->m_Linear->m_MeasuredSize;
    ASSERT_GT(row.m_Width, 0);
    // The measured size is in pixels. Dividing by 100 gives world units and by 2 the half extent:
    // a row 240 wide gives b = 1.2.
    const float b = float(row.m_Width) / 200.0f, c = float(row.m_Height) / 200.0f;
    // The ramps SetBorder writes for the corners (-0.3 - b, -b, b, b + 0.3) across and
    // (-0.1 - c, -c, c, c + 0.1) up.
    auto* material = dynamic_cast<Qo::EffectMaterial*>(layer->m_Background.AsPlane()->GetMaterial(0));
    ASSERT_NE(material, nullptr);
    const auto ramp = [&](const char* name) {
        const int i = material->findParameterIndexByName(Qo::PureString(name));
        return std::array<float, 4>{material->parameters[i].floatAt(0), material->parameters[i].floatAt(1),
                                    material->parameters[i].floatAt(2), material->parameters[i].floatAt(3)};
    };
    const auto expectRamp = [](std::array<float, 4> got, float v0, float v1, float v2, float v3) {
        // The inverse lengths of the two fading edges. With b = 1 the corners across are -1.3, -1,
        // 1 and 1.3, so a = 1 / 0.3 = 3.33 and d = 1 / -0.3 = -3.33, and both outer values come to
        // 1.3 * -3.33 + 1 = -3.33.
        const float a = 1.0f / (v1 - v0), d = 1.0f / (v2 - v3);
        EXPECT_NEAR(got[0], v0 * a + 1.0f, 1e-4f);
        EXPECT_NEAR(got[1], a, 1e-4f);
        EXPECT_NEAR(got[2], d, 1e-4f);
        EXPECT_NEAR(got[3], v3 * d + 1.0f, 1e-4f);
    };
    expectRamp(ramp("fadeHorizontal"), -0.3f - b, -b, b, b + 0.3f);
    expectRamp(ramp("fadeVertical"), -0.1f - c, -c, c, c + 0.1f);
    EXPECT_TRUE(layer->m_Background.IsVisible());
}

TEST_F(ButtonBar, FixedSizesAreHeldToFourButtonsAndEightImageSlots) {
    // Collecting starts before create, because the refused configuration slots are reported while
    // the layer is being made.
    LogLines lines(log_kelgui);
    // Slots 9 and -1 in the configuration are refused; slots 1-7 are never named and stay empty.
    create("{ Button = 0\n Texture = a.tga\n Size = 0.3 } { Button = 9\n Texture = b.tga\n Size = 0.2 }\n"
           "{ Button = -1\n Texture = c.tga\n Size = 0.2 }");
    for (int slot = 1; slot < 8; ++slot) {
        EXPECT_FALSE(layer->m_SlotSet[slot]) << slot;
        EXPECT_EQ(layer->Texture(slot).GetTexture(), nullptr) << slot;
    }
    // Slots 12 and -3 lie outside the eight images. Slot 5 is within them but was not configured,
    // so it has no image either, yet no line about its range is expected.
    Set s = set({{0, 1, 0}, {12, 1, 0}, {-3, 1, 0}, {5, 1, 0}}, {"OK", "BACK", "MORE", "OK"});
    // Raised past the four entries the set really has, so the bar must cut the count down before
    // it walks through them.
    s.m_Count = 6;
    showBar(s);
    EXPECT_EQ(layer->m_ShownCount, 4) << "a set of six shows four";
    EXPECT_NE(layer->Button(0)->m_Texture, nullptr);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(layer->Button(i)->m_Texture, nullptr)
            << "no image for slot " << int(s.m_Entries[i].m_Button);
        EXPECT_EQ(layer->Button(i)->m_IconSize, 0.0f);
        EXPECT_TRUE(layer->Button(i)->IsFlagSet(GUI::ComponentFlag_Active)) << "its caption still shows";
    }
    // One line for each refused configuration slot, each refused entry slot and the long set.
    const auto count = [&](const std::string& part) {
        // Counts lines containing the fragment. Comparing with exactly 1 also catches a message
        // repeated every frame.
        return std::count_if(lines.lines.begin(), lines.lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("image slot 9 is outside"), 1);
    EXPECT_EQ(count("image slot -1 is outside"), 1);
    EXPECT_EQ(count("names image slot 12"), 1);
    EXPECT_EQ(count("names image slot -3"), 1);
    EXPECT_EQ(count("shows the first 4"), 1);
}

TEST_F(ButtonBar, WithADynamicAreaTheButtonsAreLaidOutInTheAreaTheScreenGives) {
    create("{ Button = 0\n Texture = a.tga\n Size = 0.3 }", "UseDynamicArea = 1\n");
    Set s = set({{0, 1, 1}}, {"OK"});
    cGUIQOMovieNodeOwner other;
    // Bound to a node of the movie that is current now, and so tied to that movie and not to the
    // portrait one.
    other.Set(layer->m_CurrentMovie, Qo::PureString("Root.OtherArea"));
    ASSERT_TRUE(other.IsValid());
    layer->ChangeButtons(&s, &other);
    layer->Activate(0);
    settle(cButtonLayer::State_Shown);
    // The two areas lie 1.4 apart in y, so a tolerance of 0.35 allows for the alignment within an
    // area without mixing the two up.
    EXPECT_NEAR(areaOf(0).first.y, 0.5f, 0.35f) << "in the screen's area";
    // An unbound owner points the bar back at its own area.
    Set moved = set({{0, 1, 1}}, {"BACK"});
    const cGUIQOMovieNodeOwner none;
    // The new caption makes this set a real change, as an equal one could be passed over. The
    // owner is handed over unbound, which is a different case from the null pointer the other
    // tests pass.
    layer->ChangeButtons(&moved, &none);
    settle(cButtonLayer::State_Shown);
    EXPECT_NEAR(areaOf(0).first.y, -0.9f, 0.35f) << "in the bar's own area";
}

TEST_F(ButtonBar, RotationWhileTheBarAppearsKeepsTheSetAndBringsItBackOnThePortraitMovie) {
    create();
    Set s = set({{0, 1, 0}, {1, 1, 0}}, {"OK", "BACK"});
    layer->ChangeButtons(&s, nullptr);
    layer->Activate(0);
    settle(cButtonLayer::State_Appearing);
    const cGUIQOMovie* landscape = layer->m_CurrentMovie.get();
    // Not ready while the in clip runs. Readiness comes when the bar has gone away, as the steps
    // below show.
    EXPECT_FALSE(layer->IsReadyForOrientationChange());

    layer->PrepareForOrientationChange();
    EXPECT_EQ(layer->m_State, cButtonLayer::State_Disappearing);
    EXPECT_FALSE(layer->IsReadyForOrientationChange());
    settle(cButtonLayer::State_Inactive);
    EXPECT_TRUE(layer->IsReadyForOrientationChange());
    EXPECT_EQ(layer->m_Set, &s) << "a rotation keeps the set";
    // The pending mark is cleared once the bar has gone, so a later ordinary close is not taken
    // for a rotation.
    EXPECT_FALSE(layer->m_OrientationPending);

    layer->BeReadyForOrientationChangeNow();
    // The root's own handshake is done by hand here: it sees no change to make.
    host->orientation = 1;
    // The host and the root are both set, so the root finds them equal and does not start a
    // rotation of its own beside the one made by hand.
    GUI::gGUI.m_Orientation = 1;
    layer->ChangeOrientation(1);
    // No second ChangeButtons or Activate follows: the kept set is requested again by the change
    // of orientation itself.
    EXPECT_EQ(layer->m_State, cButtonLayer::State_Requested);
    EXPECT_EQ(layer->m_CurrentMovie.get(), layer->m_PortraitMovie.get());
    EXPECT_NE(layer->m_CurrentMovie.get(), landscape);
    settle(cButtonLayer::State_Shown);
    EXPECT_EQ(layer->m_ShownCount, 2);
    // The buttons must be bound to nodes of the portrait movie. Buttons left on the landscape
    // movie would be laid out where nobody sees them.
    EXPECT_EQ(layer->Button(0)->m_NodeOwner.m_Movie.get(), layer->m_PortraitMovie.get());
    EXPECT_GT(areaOf(0).first.y, 0.0f) << "the portrait bar sits at the top";
}

// The product's layers configuration declares the bar under the name the menu screens look up,
// with every one of its eight images.
TEST(ButtonBarData, TheProductsLayersConfigurationDeclaresTheBarWithEightImages) {
    std::ifstream in(std::string(QO_GUI_DATA) + "/cfg/layers.cfg", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    // There is no fixture here to do it, and the classes named in the configuration have to be
    // registered before layers can be created from it.
    initializeRTIOnce();
    Qo::Config config;
    Qo::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages));
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> layers;
    GUI::cGUILayer::CreateLayersFrom(config, layers);
    cButtonLayer* bar = nullptr;
    // The configuration holds other layers as well, so the bar is found by its type and not by its
    // position.
    for (int i = 0; i < layers.getCount(); ++i)
        if (auto* b = dynamic_cast<cButtonLayer*>(layers[i].get()))
            bar = b;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), Qo::PureString("ButtonLayer"));
    for (int slot = 0; slot < cButtonLayer::ImageSlots; ++slot) {
        EXPECT_TRUE(bar->m_SlotSet[slot]) << slot;
        EXPECT_GT(bar->IconSize(slot), 0.0f) << slot;
    }
    // No TearDown does this here; the shared pointer in layers still owns the object until the end
    // of the test.
    bar->Destroy();
}

// The bar drawn through the camera on a headless display: the background, the icons with their
// slot's image and the captions, in the landscape movie and then, after a rotation, the portrait
// one.
class ButtonBarGolden : public ButtonBar {
protected:
    // 320 by 240 is the size the tap helper calculates with. Passing a size also selects the real
    // font and the plane effect.
    ButtonBarGolden() : ButtonBar(HeadlessSize{320, 240}) {}

    void drawPlane(cGUIQOPlaneNode* plane) { qotest::drawPlaneThroughKitCamera(context(), graphics, plane); }
    void drawBar() {
        lib().Upload();
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        // Drawn from back to front: background, icons, then captions, so the later ones lie over
        // the earlier.
        drawPlane(layer->m_Background.AsPlane());
        for (int i = 0; i < layer->m_ShownCount; ++i)
            if (layer->Button(i)->m_Texture != nullptr)
                drawPlane(layer->Button(i)->m_Icon.AsPlane());
        for (int i = 0; i < layer->m_ShownCount; ++i) {
            qotest::drawTextThroughKitCamera(context(), graphics, layer->Button(i)->m_Caption.AsText());
        }
        // The error flag stays set until it is read, so one check at the end covers the drawing
        // calls before it.
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(ButtonBarGolden, TheBarMatchesItsGoldenInBothOrientations) {
    create();
    // The third entry has no icon, so each golden shows buttons with and without one side by side.
    Set s = set({{0, 1, 0}, {1, 1, 0}, {2, 1, 1}}, {"OK", "BACK", "MORE"});
    showBar(s);
    drawBar();
    ExpectImage("kel_button_bar_landscape");

    // The same handshake as in the rotation test, but begun from a bar that is fully shown. The
    // layer has to be inactive before the orientation is switched.
    layer->PrepareForOrientationChange();
    settle(cButtonLayer::State_Inactive);
    layer->BeReadyForOrientationChangeNow();
    host->orientation = 1;
    GUI::gGUI.m_Orientation = 1;
    layer->ChangeOrientation(1);
    settle(cButtonLayer::State_Shown);
    drawBar();
    ExpectImage("kel_button_bar_portrait");
}

} // namespace
