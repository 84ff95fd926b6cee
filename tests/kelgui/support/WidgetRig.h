/*
 * Writes a small set of GUI files into the test directory, loads them and builds two screens on
 * them, so widget tests run against real movies. SetUp goes in order of need: font, strings and
 * text material first, then the animations and models, and last the movie config that names those
 * animations and models. It also replaces shared state (the GUI sounds, the current string table,
 * the library's text materials), which TearDown restores or clears before the base class tears
 * down. The remaining helpers attach a component to screen "A", make input events and read results
 * back.
 */
#pragma once

// The GUI kit's widget rig: a touch rig whose screens "A" and "P" (a second movie, as after a
// turn to portrait) show the widget movie, with a bitmap font, the text material, a string
// table ("CAP" Sound, "OPT_ON" On, "OPT_OFF" Off, "TIP" Tip) as the GUI table, and the GUI-sound
// double. Nodes: "Root.Chooser" (Name, Option, TopText, Anim, Btn, NextButton/PrevButton, Data),
// "Root.Slider" (Anim, ScrollAnim of 1 s, Caption, SlideArea 2 wide), "Root.Menu" (a model node: Caption,
// Anim, Area, Icon, Selection, Saturation, Tooltip with Anim), "Root.Metro", "Root.Switch" (Name, Area, Anim,
// PrevButton and NextButton models with the gui_choser_off/on lights) and "Root.SetSlider" (Caption,
// SlideArea, SlideBar 2 wide, Thumb, Area, Anim). Clips in, out, select, default last 0.2 s each.

#include "App/StringTable.h"
#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/Model.h"

#include "gui/support/GuiData.h"
#include "kelgui/support/ButtonRig.h"
#include "support/MissingSetup.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/GuiFontWriter.h"

#include <string>
#include <vector>

namespace qotest {

class WidgetRig : public TouchRig {
protected:
    // Built from the base class's context(), which works in a member initialiser because bases are
    // constructed before members.
    Qo::Graphics graphics{context()};
    // SetUp registers this member by address, so TearDown has to unregister it before the fixture
    // is destroyed.
    GUISoundDouble sounds;
    // Holds the movie whose model supplies the text material, from loadTextMaterial until
    // TearDown.
    Qo::SharedPointer<cGUIQOMovie> materials;
    // The table that was current before loadTexts put the host's own in its place; TearDown writes
    // it back.
    StringTable* previousTable = nullptr;
    // Real letters on a headless display, for goldens; the other tests need only measurable ones.
    bool drawn = false;

    WidgetRig() {}
    // Giving a headless size is what sets drawn, and drawn alone decides which font SetUp makes.
    explicit WidgetRig(HeadlessSize size) : TouchRig(size), drawn(true) {}

    void SetUp() override {
        // The graphics and the scale are set on the host before the base SetUp runs, so they are
        // already in place for whatever it does.
        host->graphics = &graphics;
        host->vertexToPixelScale = 100.0f;
        TouchRig::SetUp();
        SetGUISFX(&sounds);
        // dir.path() comes without a closing slash, so one is added here, as loadTexts does for
        // its file name.
        host->fontPath = dir.path() + "/";
        std::vector<uint16_t> letters;
        // Space to 'z' is codes 32 to 122, 91 characters, which covers the digits and both cases
        // of letters. Text for the grid font has to stay inside that range.
        for (char c = ' '; c <= 'z'; ++c)
            letters.push_back(uint16_t(c));
        // The grid font is generated from the letter list alone; only the drawn variant needs
        // DejaVu Sans, and an empty pixel buffer is the sign that it could not be made.
        const GuiFont font = drawn ? dejaVuSansGuiFont(32) : gridGuiFont(2, letters);
        QO_SKIP_WITHOUT_DEJAVU(!font.pixels.empty());
        write("f.qofnt", writeGuiFont(font));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("f.qofnt"));
        // Strings and text material are loaded before build(), so both are there when the screens'
        // text nodes are created.
        loadTexts();
        loadTextMaterial();

        // Each clip starts on the frame where the one before it ends. Six frames last 0.2 s, so 30
        // frames make a second and the 30 frames of scroll.qoa last 1 s.
        write("w.qoa",
              buildGuiAnimation({{"in", 0, 6}, {"out", 6, 12}, {"select", 12, 18}, {"default", 18, 24}}, 24));
        // Switch and SetSlider use this pair of clips instead of in, out, select and default.
        write("focus.qoa", buildGuiAnimation({{"focus", 0, 6}, {"unfocus", 6, 12}}, 12));
        write("scroll.qoa", buildGuiAnimation({{"all", 0, 30}}, 30));
        write("tip.qoa", buildGuiAnimation({{"show", 0, 6}, {"hide", 6, 12}}, 12));
        // The names given here are the ones w.cfg refers to in its Rectangle and Plane entries, so
        // a rename has to be made in both places.
        GuiModelDescription w;
        w.root.children = {guiTextRectangle("NameRect", 2, 0.4f).at(0, 0.8f, -5),
                           guiTextRectangle("OptRect", 1, 0.4f).at(0.5f, 0.8f, -5),
                           guiTextRectangle("TopRect", 1, 0.2f).at(0, 1.1f, -5),
                           guiRectangle("NextRect", 0.3f, 0.3f).at(1.3f, 0.8f, -5),
                           guiRectangle("PrevRect", 0.3f, 0.3f).at(-1.3f, 0.8f, -5),
                           guiRectangle("SlideRect", 2, 0.4f).at(0, 0, -5),
                           guiTextRectangle("CapRect", 1, 0.3f).at(0, -0.8f, -5),
                           guiRectangle("AreaRect", 1, 0.3f).at(0, -0.8f, -5),
                           guiPlane("IconPlane", 0.3f, 0.3f),
                           guiPlane("ThumbPlane", 0.1f, 0.3f),
                           guiPlane("BtnPlane", 0.64f, 0.3f)};
        w.materials = {movieMaterial("M")};
        write("w.qom", buildGuiModel(w));
        // Menu is a model node with its own file and looks its names up there, so CapRect,
        // AreaRect and IconPlane are repeated with the same sizes. "Sat" is a second material so
        // that the Saturation node has one apart from "M".
        GuiModelDescription menu;
        menu.root.children = {guiTextRectangle("CapRect", 1, 0.3f).at(0, -0.8f, -5),
                              guiRectangle("AreaRect", 1, 0.3f).at(0, -0.8f, -5),
                              guiPlane("IconPlane", 0.3f, 0.3f), guiPlane("TipPlane", 1, 0.3f),
                              guiPlane("SelPlane", 1, 0.3f)};
        menu.materials = {movieMaterial("M"), movieMaterial("Sat")};
        write("menu.qom", buildGuiModel(menu));
        // PrevButton and NextButton of the switch both load this one file, each as a model node of
        // its own, so each has its own off and on planes.
        GuiModelDescription lights;
        lights.root.children = {guiPlane("gui_choser_off", 0.1f, 0.1f),
                                guiPlane("gui_choser_on", 0.1f, 0.1f)};
        lights.materials = {movieMaterial("M")};
        write("lights.qom", buildGuiModel(lights));
        // Both fragments stop after "Rectangle = ", so each use below adds the rectangle's name
        // and the closing brace.
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = ";
        const std::string area = "Class = cGUIQORectangleAreaNode\n Rectangle = ";
        // Metro, Switch and SetSlider share AreaRect, and Menu's has the same place and size, so
        // their touch areas coincide. A test chooses between them by the component it passes to
        // adopt(), not by where it touches.
        write("w.cfg", "Root = { Class = cGUIQOModelNode\n File = w.qom\n"
                       "  Chooser = { Class = cGUIQOGroupNode\n"
                       "    Name = { " +
                           text +
                           "NameRect }\n"
                           "    Option = { " +
                           text +
                           "OptRect }\n"
                           "    TopText = { " +
                           text +
                           "TopRect }\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = w.qoa }\n"
                           "    Btn = { Class = cGUIQOPlaneNode\n Plane = BtnPlane }\n"
                           "    NextButton = { Class = cGUIQOGroupNode\n Area = { " +
                           area +
                           "NextRect } }\n"
                           "    PrevButton = { Class = cGUIQOGroupNode\n Area = { " +
                           area +
                           "PrevRect } }\n"
                           "    Data = { Class = cGUIQODataNode\n Tooltip = TIP\n DMD = clip7 } }\n"
                           "  Slider = { Class = cGUIQOGroupNode\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = w.qoa }\n"
                           "    ScrollAnim = { Class = cGUIQOAnimNode\n File = scroll.qoa }\n"
                           "    Caption = { " +
                           text +
                           "CapRect }\n"
                           "    SlideArea = { " +
                           area +
                           "SlideRect } }\n"
                           "  Menu = { Class = cGUIQOModelNode\n File = menu.qom\n"
                           "    Caption = { " +
                           text +
                           "CapRect }\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = w.qoa }\n"
                           "    Area = { " +
                           area +
                           "AreaRect }\n"
                           "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                           "    Selection = { Class = cGUIQOPlaneNode\n Plane = SelPlane }\n"
                           "    Saturation = { Class = cGUIQOMaterialNode\n Material = Sat }\n"
                           "    Tooltip = { Class = cGUIQOGroupNode\n"
                           "      Plane = { Class = cGUIQOPlaneNode\n Plane = TipPlane }\n"
                           "      Anim = { Class = cGUIQOAnimNode\n File = tip.qoa } } }\n"
                           "  Metro = { Class = cGUIQOGroupNode\n"
                           "    Caption = { " +
                           text +
                           "CapRect }\n"
                           "    Area = { " +
                           area +
                           "AreaRect }\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = w.qoa }\n"
                           "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane } }\n"
                           "  Switch = { Class = cGUIQOGroupNode\n"
                           "    Name = { " +
                           text +
                           "CapRect }\n"
                           "    Area = { " +
                           area +
                           "AreaRect }\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = focus.qoa }\n"
                           "    PrevButton = { Class = cGUIQOModelNode\n File = lights.qom }\n"
                           "    NextButton = { Class = cGUIQOModelNode\n File = lights.qom } }\n"
                           "  SetSlider = { Class = cGUIQOGroupNode\n"
                           "    Caption = { " +
                           text +
                           "CapRect }\n"
                           "    SlideArea = { " +
                           area +
                           "SlideRect }\n"
                           "    SlideBar = { " +
                           area +
                           "SlideRect }\n"
                           "    Thumb = { Class = cGUIQOPlaneNode\n Plane = ThumbPlane }\n"
                           "    Area = { " +
                           area +
                           "AreaRect }\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = focus.qoa } } }\n");
        // Both screens load the same config, so a node path valid on "A" is valid on "P" too.
        build({{"A", "w.cfg"}, {"P", "w.cfg"}});
    }
    void TearDown() override {
        SetGUISFX(nullptr);
        StringTable::sInstance = previousTable;
        // The pointer is cleared after the layer is removed, so the base TearDown does not meet a
        // destroyed collection.
        if (collection != nullptr) {
            collection->Destroy();
            GUI::gGUI.RemoveGUILayer(collection);
            collection = nullptr;
        }
        // Empty when SetUp ended before the material movie was loaded; otherwise Hide pairs with
        // the Show in loadTextMaterial.
        if (materials) {
            materials->Hide();
            materials = Qo::SharedPointer<cGUIQOMovie>();
        }
        // Drops the entry loadTextMaterial added, so the list does not keep naming a material of
        // the released movie.
        lib().m_TextMaterials.removeAll();
        TouchRig::TearDown();
    }

    // group() and movie() both mean screen "A"; a test that needs "P" has to ask for screen("P")
    // itself.
    GUI::cGUIComponentGroup* group() { return &screen("A")->m_ComponentGroup; }
    const Qo::SharedPointer<cGUIQOMovie>& movie() { return screen("A")->m_Movie; }

    // A component made, post-initialised, registered for touches and activated, as a screen does.
    template <class C> C* adopt(C* c) {
        // The component is initialised before it can receive touches, and activated last. The
        // pointer is returned as it came and is neither stored nor deleted here, so ownership
        // stays with the caller's side.
        c->PostInitialize();
        c->AddTo(&screen("A")->m_TouchHandler);
        c->Activate();
        return c;
    }

    // Counts whole-string matches only: "show" does not count an entry "show 1".
    int count(const std::vector<std::string>& list, const std::string& event) {
        int n = 0;
        for (const std::string& e : list)
            n += e == event ? 1 : 0;
        return n;
    }
    int soundCount(int field) {
        int n = 0;
        for (int s : sounds.plays)
            n += s == field ? 1 : 0;
        return n;
    }

    // Copies each UCS-2 unit into one char, which is UTF-8 for ASCII text such as the captions in
    // the string table.
    static std::string utf8(const Qo::PureUcs2& text) {
        std::string s;
        for (int i = 0; i < text.getLength(); ++i)
            s += char(text[i]);
        return s;
    }
    // Gives -1 both for an invalid owner and for a node without a text object, a value that cannot
    // be mistaken for an alpha between 0 and 1. IsValid is asked first, so AsText is not called on
    // an invalid owner.
    static float alphaOf(const cGUIQOMovieNodeOwner& owner) {
        cRenderableTextObject* text = owner.IsValid() ? owner.AsText() : nullptr;
        return text ? text->GetParameterValue(cRenderableTextObject::eAlpha, 0) : -1.0f;
    }
    // Sets only the button and the flags, the latter cut to 16 bits; other fields keep their
    // defaults.
    static GUI::sButtonEventData pad(int button, int kind) {
        GUI::sButtonEventData e;
        e.button = button;
        e.flags = uint16_t(kind);
        return e;
    }
    // The step count travels in dy, and the pending id stands in for a finger's.
    static GUI::sGestureData wheel(float steps) {
        GUI::sGestureData g;
        g.id = GUI::TouchId_Pending;
        g.kind = GUI::Gesture_WheelStep;
        g.dy = steps;
        return g;
    }

private:
    // Writes the table, reads it back through the engine's own file system and parser, and makes
    // it current.
    void loadTexts() {
        write("strings.lst", "<UTF-8>\n[CAP]\n{Sound}\n[OPT_ON]\n{On}\n[OPT_OFF]\n{Off}\n[TIP]\n{Tip}\n");
        Qo::FileSystem_General fs;
        fs.setNMaxOpenedFiles(2);
        const std::string name = dir.path() + "/strings.lst";
        Qo::InputStream* stream = fs.eopen(Qo::PureString(name.data(), int(name.size())));
        ASSERT_NE(stream, nullptr);
        host->texts.initialize();
        ASSERT_TRUE(host->texts.load(*stream));
        fs.close(*stream);
        fs.closeCached();
        // Sorting follows loading because the file is not in key order: OPT_ON comes before
        // OPT_OFF.
        host->texts.sort();
        // The old pointer has to be saved before the next line overwrites it.
        previousTable = StringTable::sInstance;
        StringTable::sInstance = &host->texts;
    }
    // Wraps the text effect in a one-rectangle model, loads that as a movie and registers the
    // material found in it with the graphics library.
    void loadTextMaterial() {
        GuiModelDescription d;
        d.root.children = {guiTextRectangle("T", 1, 1)};
        GuiMaterial textMaterial;
        textMaterial.name = "GuiText";
        textMaterial.effectSource = readGuiDataFile("effects/gui_text.fx");
        textMaterial.priority = 4;
        textMaterial.parameters = {floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                                   floatsParameter("dropshadowOffsetX", 1, {0}),
                                   floatsParameter("dropshadowOffsetY", 1, {0})};
        d.materials = {textMaterial};
        write("textmat.qom", buildGuiModel(d));
        write("textmat.cfg", "Root = { Class = cGUIQOModelNode\n File = textmat.qom }\n");
        materials = load("textmat.cfg");
        materials->Show();
        cGUIQOMovieNodeOwner root;
        root.Set(materials, Qo::PureString("Root"));
        // AsModel fits because textmat.cfg declares Root as a model node.
        Qo::Material* m = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
        ASSERT_NE(m, nullptr);
        // Clearing first makes the new entry the only one in the list, at index 0.
        lib().m_TextMaterials.removeAll();
        cGraphicsLib::sTextMaterial& entry = lib().m_TextMaterials.add();
        entry.m_Material = m;
    }
};

} // namespace qotest
