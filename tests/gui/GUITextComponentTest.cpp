// Caption and label components on a shown movie: the caption's cross-fade counted in updates,
// its in/out animation and soft background, forced and stored texts; the label that only
// fits its text; the pulsing label; the 256-character cut of upper-cased texts.

#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"

#include "gui/support/GuiData.h"
#include "gui/support/GuiTextMaterial.h"
#include "gui/support/MovieFixture.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace qotest;
using Movie = Qo::SharedPointer<cGUIQOMovie>;

// Each 16-bit unit is cut to one char, so this suits plain ASCII texts like those here; a unit
// above 255 would lose its high byte.
std::string narrow(const Qo::PureUcs2& s) {
    std::string out;
    for (int i = 0; i < s.getLength(); ++i)
        out.push_back(char(s[i]));
    return out;
}

// Widens an ASCII literal to 16-bit units and keeps them. The conversion hands over a pointer and
// a length with no terminator. A temporary Wide lives to the end of the full expression, so its
// units stay valid during the call it is passed to.
struct Wide {
    std::vector<unsigned short> units;
    explicit Wide(const std::string& s) : units(s.begin(), s.end()) {}
    operator Qo::PureUcs2() const { return Qo::PureUcs2(units.data(), int(units.size())); }
};

// "caption.qom": text rectangles "CaptionText" (2 x 0.5) and "Name" (1 x 0.25), a plane "Back"
// drawn with "BackMat", the text material "GuiText"; "clips.qoa" with an in clip 0 and an out
// clip 1; a bitmap font of 16-pixel letters.
class TextComponents : public MovieFixture {
protected:
    Qo::Graphics graphics{context()};
    Movie movie;
    GUI::cGUIComponentGroup group;

    // The order matters: the graphics object and the scale are on the host before the base set-up
    // runs, and the font directory is there before CreateQOFont is given a bare file name.
    void SetUp() override {
        host->graphics = &graphics;
        host->vertexToPixelScale = 100.0f;
        MovieFixture::SetUp();
        host->fontPath = dir.path() + "/";
        std::vector<uint16_t> letters;
        // The font holds the letters of both cases and the space. Capitals are needed because
        // nodes with ToUpperCase show them even when a test passes small letters.
        for (char c = 'a'; c <= 'z'; ++c)
            letters.push_back(uint16_t(c));
        for (char c = 'A'; c <= 'Z'; ++c)
            letters.push_back(uint16_t(c));
        letters.push_back(' ');
        write("f.qofnt", writeGuiFont(gridGuiFont(2, letters)));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("f.qofnt"));
        ASSERT_EQ(lib().m_FontStorage.GetCount(), 1);

        GuiModelDescription d;
        d.root.children = {guiTextRectangle("CaptionText", 2, 0.5f), guiTextRectangle("Name", 1, 0.25f),
                           guiPlane("Back", 2.4f, 0.7f, 1)};
        const GuiMaterial text = guiTextMaterial();
        d.materials = {text, movieMaterial("BackMat")};
        write("caption.qom", buildGuiModel(d));
        // At 30 frames a second the in clip covers 0 to 0.5 s and the out clip 0.5 to 1.0 s of the
        // same file, which is why a finished out clip stands at time 1.0.
        write("clips.qoa", buildGuiAnimation({{"In", 0, 15}, {"Out", 15, 30}}, 30));
        // The nodes differ in what they leave out. Bare is a text node with no children and an
        // alpha of 0.7, Plain has no ToUpperCase, and Tight alone gives a MinFontSize, so the
        // others show the fallback of 12.
        write("caption.cfg",
              "Root = { Class = cGUIQOModelNode\n File = caption.qom\n"
              "  Caption = { Class = cGUIQOGroupNode\n"
              "    Text = { Class = cGUIQODynamicTextNode\n Rectangle = CaptionText\n FontSize = 16\n"
              "             Alpha = 1\n ToUpperCase = 1 }\n"
              "    Background = { Class = cGUIQOPlaneNode\n Plane = Back }\n"
              "    InOutAnim = { Class = cGUIQOAnimNode\n File = clips.qoa } }\n"
              "  Bare = { Class = cGUIQODynamicTextNode\n Rectangle = Name\n FontSize = 16\n Alpha = 0.7 }\n"
              "  Label = { Class = cGUIQODynamicTextNode\n Rectangle = CaptionText\n FontSize = 16\n"
              "            ToUpperCase = 1 }\n"
              "  Plain = { Class = cGUIQODynamicTextNode\n Rectangle = CaptionText\n FontSize = 20 }\n"
              "  Loading = { Class = cGUIQODynamicTextNode\n Rectangle = Name\n FontSize = 16 }\n"
              "  Tight = { Class = cGUIQOGroupNode\n"
              "    Text = { Class = cGUIQODynamicTextNode\n Rectangle = Name\n FontSize = 16\n"
              "             MinFontSize = 8 } } }\n");
        // The movie is shown once so that its model can be asked for GuiText. It is then hidden
        // while that material becomes the sole entry of the library's text material list, and
        // shown again with the list in place.
        movie = load("caption.cfg");
        movie->Show();
        cGUIQOMovieNodeOwner root;
        root.Set(movie, Qo::PureString("Root"));
        Qo::Material* m = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
        ASSERT_NE(m, nullptr);
        movie->Hide();
        lib().m_TextMaterials.removeAll();
        lib().m_TextMaterials.add().m_Material = m;
        movie->Show();
    }
    // The movie is null here when SetUp stopped at the font assertion, before the load. The text
    // material list is emptied as well, because its entry points at a material found in this
    // movie's model.
    void TearDown() override {
        if (movie)
            movie->Hide();
        movie = Movie();
        lib().m_TextMaterials.removeAll();
        MovieFixture::TearDown();
    }

    cGUIQOMovieNode* at(const char* path) const { return movie->GetNode(Qo::PureString(path)); }
    // The cast is unchecked, so the path must name a text node and not the group around it:
    // Root.Caption.Text, not Root.Caption.
    cRenderableTextObject* textObject(const char* path) const {
        return static_cast<cGUIQOTextNode*>(at(path))->m_TextObject;
    }
    std::string shown(const char* path) const { return narrow(textObject(path)->m_Content.GetText()); }
    // Reads the alpha the text object draws with. Comparing it with the component's GetAlpha shows
    // that the fade really reaches the renderable.
    float alphaOf(const char* path) const {
        return textObject(path)->GetParameterValue(cRenderableTextObject::eAlpha, 0);
    }
    cGameGUIQOAnim& anim() const {
        return static_cast<cGUIQOAnimNode*>(at("Root.Caption.InOutAnim"))->m_Player;
    }
    // Finds the effect parameter by name in the background plane's first material and returns its
    // four floats in stored order. The background test explains how they are derived.
    std::array<float, 4> fade(const char* name) const {
        auto* m = dynamic_cast<Qo::EffectMaterial*>(
            static_cast<cGUIQOPlaneNode*>(at("Root.Caption.Background"))->GetMaterial(0));
        const int i = m->findParameterIndexByName(Qo::PureString(name));
        return {m->parameters[i].floatAt(0), m->parameters[i].floatAt(1), m->parameters[i].floatAt(2),
                m->parameters[i].floatAt(3)};
    }
};

constexpr uint32_t Active = GUI::ComponentFlag_Active;
constexpr uint32_t Deactivating = GUI::ComponentFlag_Deactivating;

TEST_F(TextComponents, ACaptionCrossFadesANewTextTenUpdatesEachWayWhateverTheFrameTime) {
    auto* c = new cDynamicTextComponent(&group, movie, Qo::PureString("Root.Caption"), 3);
    c->PostInitialize();
    c->ForceText(Wide("old")); // inactive: stored only
    EXPECT_EQ(shown("Root.Caption.Text"), "");
    // Activation lays out the text stored before it, upper-cased because the Caption node asks for
    // that.
    c->Activate();
    EXPECT_EQ(shown("Root.Caption.Text"), "OLD");
    EXPECT_EQ(textObject("Root.Caption.Text")->m_Content.m_StartSize, 16.0f);
    EXPECT_EQ(textObject("Root.Caption.Text")->m_Content.m_MinSize, 12.0f);
    EXPECT_FLOAT_EQ(alphaOf("Root.Caption.Text"), 1.0f);
    EXPECT_EQ(anim().m_Clip, 0); // the in clip plays
    EXPECT_TRUE(anim().m_Playing);

    // Giving the text it already has starts no fade: after an update the state is still idle and
    // the alpha has not begun to fall.
    c->SetText(Wide("old"));
    c->Update(0.016f);
    EXPECT_EQ(c->GetFadeState(), cDynamicTextComponent::Fade_Idle);
    EXPECT_FALSE(c->IsFlagSet(Deactivating));

    c->SetText(Wide("new"));
    // The steps are deliberately uneven, zero included. A fade that multiplied by the frame time
    // would stand still at 0.0 and be over at 3.0, while this one must move by 0.1 at each update.
    const float frameTimes[] = {0.0f, 0.5f, 3.0f};
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        c->Update(frameTimes[i % 3]);
        // The old text stays for nine updates, with the alpha at 0.7 after the third for example.
        // The tenth brings the alpha to 0 and swaps the text in the same update, so the change
        // happens while nothing is visible.
        EXPECT_EQ(shown("Root.Caption.Text"), i < 10 ? "OLD" : "NEW");
        EXPECT_NEAR(c->GetAlpha(), 1.0f - 0.1f * float(i), 1e-4f);
        EXPECT_NEAR(alphaOf("Root.Caption.Text"), c->GetAlpha(), 1e-6f);
        // The flag is set during the fade-out of a text change too, although the component remains
        // active. Code that reads it must not take it to mean that Deactivate was called.
        EXPECT_TRUE(c->IsFlagSet(Deactivating));
    }
    EXPECT_EQ(c->GetFadeState(), cDynamicTextComponent::Fade_In);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        c->Update(frameTimes[i % 3]);
        // Repeated adding of 0.1 in floats drifts a little, hence the tolerance; the exact
        // comparison after the loop holds because the last step is clamped.
        EXPECT_NEAR(c->GetAlpha(), 0.1f * float(i), 1e-4f);
        EXPECT_EQ(c->GetFadeState(),
                  i < 10 ? cDynamicTextComponent::Fade_In : cDynamicTextComponent::Fade_Idle);
    }
    EXPECT_EQ(c->GetAlpha(), 1.0f); // clamped to the node's alpha

    // Forced: at once, no fade.
    c->ForceText(Wide("now"));
    EXPECT_EQ(shown("Root.Caption.Text"), "NOW");
    EXPECT_EQ(c->GetFadeState(), cDynamicTextComponent::Fade_Idle);
}

TEST_F(TextComponents, DeactivationPlaysTheOutClipFadesAndDeactivatedHidesAtTheOutClipsEnd) {
    auto* c = new cDynamicTextComponent(&group, movie, Qo::PureString("Root.Caption"), 3);
    c->PostInitialize();
    // Bound to a group: hidden, keeping its own visibility, its text below it.
    EXPECT_TRUE(at("Root.Caption")->m_Flags & cGUIQOMovieNode::Flag_KeepsOwnVisibility);
    EXPECT_FALSE(at("Root.Caption.Text")->IsVisible());
    EXPECT_EQ(c->m_TextNode.m_Node, at("Root.Caption.Text"));
    c->SetText(Wide("go"));
    c->Activate();
    EXPECT_TRUE(at("Root.Caption.Text")->IsVisible());
    c->Deactivate();
    EXPECT_FALSE(c->IsFlagSet(Active));
    EXPECT_TRUE(c->IsFlagSet(Deactivating));
    EXPECT_EQ(anim().m_Clip, 1);
    EXPECT_TRUE(anim().m_Playing);
    c->SetText(Wide("later")); // inactive: stored, no fade started anew
    // GetText returns the newly stored "later", while the node goes on showing "GO" until the end
    // of the fade. The stored and the shown text may differ.
    EXPECT_EQ(c->GetText().getLength(), 5);
    for (int i = 1; i <= 10; ++i)
        c->Update(0.016f);
    EXPECT_FALSE(c->IsFlagSet(Deactivating)); // faded out: done animating
    EXPECT_EQ(shown("Root.Caption.Text"), "GO");

    // The updates added up to 0.16 s, less than the 0.5 s of the out clip, so Deactivated itself
    // must put the animation at the clip's end, stop it and hide the text.
    c->Deactivated();
    EXPECT_EQ(c->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(alphaOf("Root.Caption.Text"), 0.0f);
    EXPECT_FALSE(anim().m_Playing);
    EXPECT_EQ(anim().m_Clip, 1);
    EXPECT_FLOAT_EQ(anim().GetTime(), 1.0f); // frame 30 at 30 a second
    EXPECT_FALSE(at("Root.Caption.Text")->IsVisible());
    EXPECT_EQ(c->GetFadeState(), cDynamicTextComponent::Fade_Idle);
}

TEST_F(TextComponents, TheBackgroundCoversTheTextWithSoftEdgesAndHidesForAnEmptyText) {
    auto* c = new cDynamicTextComponent(&group, movie, Qo::PureString("Root.Caption"), 3);
    c->PostInitialize();
    c->Activate(); // no text yet
    EXPECT_FALSE(at("Root.Caption.Background")->IsVisible());

    c->ForceText(Wide("Caption"));
    ASSERT_TRUE(at("Root.Caption.Background")->IsVisible());
    const cRenderableTextObject& t = *textObject("Root.Caption.Text");
    const auto& info = t.m_TextInfo;
    ASSERT_GT(info.m_LineCount, 0);
    // The text's extent is measured from the box's corner, the fade from its centre. With a box 2
    // wide and a text 1 wide starting at 0.5, the centre is 0.5 + 0.5 - 1 = 0.
    const float cx = info.m_Left + info.m_Width / 2 - t.m_BoxWidth / 2;
    const float cy = info.m_Top + info.m_Height / 2 - t.m_BoxHeight / 2;
    // The four points (outer, inner, inner, outer) per axis, as the owner writes them.
    const float xs[4] = {cx - info.m_Width / 2 - 0.3f, cx - info.m_Width / 2, cx + info.m_Width / 2,
                         cx + info.m_Width / 2 + 0.3f};
    const float ys[4] = {cy - info.m_Height / 2 - 0.1f, cy - info.m_Height / 2, cy + info.m_Height / 2,
                         cy + info.m_Height / 2 + 0.1f};
    for (const auto& [name, p] : {std::pair{"fadeHorizontal", xs}, std::pair{"fadeVertical", ys}}) {
        SCOPED_TRACE(name);
        // For the points -0.8, -0.5, 0.5, 0.8 the slopes are a = 1 / 0.3 = 3.33 and b = 1 / -0.3 =
        // -3.33, and the outer values are both -0.8 * 3.33 + 1 = -1.67. The second slope is
        // negative because the inner point comes first in the difference.
        const float a = 1.0f / (p[1] - p[0]);
        const float b = 1.0f / (p[2] - p[3]);
        const std::array<float, 4> f = fade(name);
        EXPECT_NEAR(f[0], p[0] * a + 1.0f, 1e-3f);
        EXPECT_NEAR(f[1], a, 1e-3f);
        EXPECT_NEAR(f[2], b, 1e-3f);
        EXPECT_NEAR(f[3], p[3] * b + 1.0f, 1e-3f);
    }
    // The slopes depend on the margins alone, 0.3 across and 0.1 down, whatever the size of the
    // text.
    EXPECT_NEAR(fade("fadeHorizontal")[1], 1.0f / 0.3f, 1e-3f);
    EXPECT_NEAR(fade("fadeVertical")[1], 1.0f / 0.1f, 1e-2f);

    c->ForceText(Wide(""));
    EXPECT_FALSE(at("Root.Caption.Background")->IsVisible());
}

TEST_F(TextComponents, ACaptionOnATextNodeItselfRunsWithoutBackgroundOrAnimation) {
    auto* c = new cDynamicTextComponent(&group, movie, Qo::PureString("Root.Bare"), 4);
    c->PostInitialize();
    // The component's node is itself a text node, so it serves as the text directly. With no
    // Background or InOutAnim below it, those two owners stay invalid and the component must work
    // without them.
    EXPECT_EQ(c->m_TextNode.m_Node, at("Root.Bare"));
    EXPECT_FALSE(c->m_Background.IsValid());
    EXPECT_FALSE(c->m_InOutAnim.IsValid());
    EXPECT_FALSE(at("Root.Bare")->IsVisible());
    c->SetText(Wide("abc"));
    c->Activate();
    EXPECT_TRUE(at("Root.Bare")->IsVisible());
    EXPECT_EQ(shown("Root.Bare"), "abc"); // no upper case asked
    // The fade's upper end is the node's own Alpha, 0.7 here, and not a fixed 1.
    EXPECT_FLOAT_EQ(c->GetAlpha(), 0.7f);
    c->Deactivate();
    c->Deactivated();
    EXPECT_FALSE(at("Root.Bare")->IsVisible());
}

TEST_F(TextComponents, UpperCasedTextsAreCutAt256CharactersOthersKeptWhole) {
    const std::string longText(300, 'x');
    cSimpleLabelComponent upper(nullptr, movie, Qo::PureString("Root.Label"), 1, false);
    cSimpleLabelComponent plain(nullptr, movie, Qo::PureString("Root.Plain"), 2, false);
    // These labels lay their text out straight from SetText, without PostInitialize or Activate.
    // The caption further down stores its text and shows it on activation, yet is cut at the same
    // length.
    upper.SetText(Wide(longText));
    plain.SetText(Wide(longText));
    EXPECT_EQ(shown("Root.Label"), std::string(256, 'X'));
    EXPECT_EQ(shown("Root.Plain"), longText);
    auto* caption = new cDynamicTextComponent(&group, movie, Qo::PureString("Root.Caption"), 3);
    caption->PostInitialize();
    caption->SetText(Wide(longText));
    caption->Activate();
    EXPECT_EQ(shown("Root.Caption.Text"), std::string(256, 'X'));
}

TEST_F(TextComponents, ASimpleLabelFitsItsTextDownTo12AndNeverShowsOrHidesItself) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // Both passes use the same node, so the flag and the visibility left by the first must be
        // put back before the second.
        at("Root.Plain")->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, false);
        at("Root.Plain")->SetVisibility(true);
        cSimpleLabelComponent label(nullptr, movie, Qo::PureString("Root.Plain"), 1, keep);
        label.PostInitialize();
        EXPECT_FALSE(at("Root.Plain")->IsVisible());
        EXPECT_EQ(bool(at("Root.Plain")->m_Flags & cGUIQOMovieNode::Flag_KeepsOwnVisibility), keep);
        label.Activate();
        EXPECT_TRUE(label.IsFlagSet(Active));
        EXPECT_FALSE(at("Root.Plain")->IsVisible());
        label.SetText(Wide("abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz"));
        const cRenderableTextObject& t = *textObject("Root.Plain");
        EXPECT_EQ(t.m_Content.m_StartSize, 20.0f);
        EXPECT_EQ(t.m_Content.m_MinSize, 12.0f);
        // The node is shown by hand so that the check after Deactivated can tell whether the label
        // hid it.
        at("Root.Plain")->SetVisibility(true);
        label.Deactivate();
        label.Deactivated();
        EXPECT_FALSE(label.IsFlagSet(Active));
        EXPECT_TRUE(at("Root.Plain")->IsVisible());
    }
}

// A text that never fits its box ends at the smallest size tried: the node's, 12 when it gives none.
TEST_F(TextComponents, CaptionsAndLabelsShrinkATextThatDoesNotFitDownToTheirNodesSmallestSize) {
    const Wide tooLong(std::string(200, 'w'));
    struct Case {
        const char* component;
        const char* text;
        int smallest;
    };
    for (const Case& c :
         {Case{"Root.Loading", "Root.Loading", 12}, Case{"Root.Tight", "Root.Tight.Text", 8}}) {
        SCOPED_TRACE(c.component);
        cSimpleLabelComponent label(nullptr, movie, Qo::PureString(c.text), 1, false);
        label.SetText(tooLong);
        // The creator is shared and keeps the size of its latest layout, so it must be read
        // straight after the call under test.
        EXPECT_EQ(int(GUI::gGUI.m_TextCreator.m_PixelSize), c.smallest);
        EXPECT_EQ(textObject(c.text)->m_Content.m_MinSize, float(c.smallest));
        auto* caption = new cDynamicTextComponent(&group, movie, Qo::PureString(c.component), 2);
        caption->PostInitialize();
        // A short text first brings the shared size back to 16. Without it, the smallest size read
        // below could be left over from the label.
        caption->ForceText(Wide("w"));
        caption->Activate();
        EXPECT_EQ(int(GUI::gGUI.m_TextCreator.m_PixelSize), 16);
        caption->ForceText(tooLong);
        EXPECT_EQ(int(GUI::gGUI.m_TextCreator.m_PixelSize), c.smallest);
        EXPECT_EQ(textObject(c.text)->m_Content.m_MinSize, float(c.smallest));
    }
}

TEST_F(TextComponents, ABlinkingLabelPulsesItsAlphaBySineOfTimeAndHidesWhenDone) {
    // The expected alphas follow 0.5 + 0.5 * |sin(2t)|: 0.5 at t = 0, 1.0 at π/4, 0.5 again at π/2
    // and about 0.854 at 5π/8.
    cBlinkingLabelComponent::sDescriptor loading{0.5f, 1.0f, 2.0f};
    cBlinkingLabelComponent label(nullptr, movie, Qo::PureString("Root.Loading"), loading, 1);
    label.PostInitialize(); // leaves the node as it is
    // Hidden by hand, so that the visibility seen next can come from Activate alone.
    at("Root.Loading")->SetVisibility(false);
    label.Activate();
    EXPECT_TRUE(at("Root.Loading")->IsVisible());
    EXPECT_FLOAT_EQ(alphaOf("Root.Loading"), 0.5f);
    const float quarter = float(M_PI) / 4.0f;
    label.Update(quarter);
    EXPECT_NEAR(alphaOf("Root.Loading"), 1.0f, 1e-5f);
    label.Update(quarter);
    EXPECT_NEAR(alphaOf("Root.Loading"), 0.5f, 1e-5f);
    label.Update(quarter / 2); // t = 5π/8: |sin(5π/4)|
    EXPECT_NEAR(alphaOf("Root.Loading"), 0.5f + 0.5f * std::sqrt(0.5f), 1e-5f);
    label.Activate(); // already active: the time runs on
    EXPECT_NEAR(label.m_Time, 5 * quarter / 2, 1e-6f);
    // Deactivate leaves the label on screen; it takes Deactivated to clear the active flag and
    // hide the node.
    label.Deactivate();
    EXPECT_TRUE(at("Root.Loading")->IsVisible());
    label.Deactivated();
    EXPECT_FALSE(label.IsFlagSet(Active));
    EXPECT_FALSE(at("Root.Loading")->IsVisible());
}

} // namespace
