// The scrollable text: when a text scrolls, drags, glides, button scrolls, focus and the
// scroll-bar face.

#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/Font/GUIFontStorage.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/RenderableTextObject.h"

#include "Qo/Graphics.h"
#include "Qo/Model.h"

#include "gui/support/GuiData.h"
#include "gui/support/MovieFixture.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/GuiFontWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qotest;
using Movie = Qo::SharedPointer<cGUIQOMovie>;

// Holds the units that ucs2 points at, so an object of this type should stay alive while the
// result is in use; set does so with a local. One char becomes one unit, which suits ASCII only.
struct Text {
    explicit Text(const std::string& s) : units(s.begin(), s.end()) {}
    Qo::PureUcs2 ucs2() const { return Qo::PureUcs2(units.data(), int(units.size())); }
    std::vector<unsigned short> units;
};

// n lines of "line" words, one word a line.
std::string lines(int n) {
    // The break goes before each word but the first, so n lines hold n - 1 breaks and no empty
    // line follows the last. lines(0) is an empty string.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i == 0 ? "line" : "\nline";
    return s;
}

// Three components over text rectangles 2 wide: "Root.Scroller" (0.5 high), "Root.Exact" (0.95)
// and "Root.Over" (0.94), each with a dynamic "Text" node, a "ClipArea" and a "ScrollArea"; a
// bitmap font of 8 x 16 cells, at a vertex scale that makes a line 0.25 high.
class ScrollableText : public MovieFixture {
protected:
    // Declared first and so destroyed last of these members; the host holds a pointer to it from
    // SetUp on.
    Qo::Graphics graphics{context()};
    Movie movie;
    // Points at group, which is declared later and so would be destroyed earlier. TearDown
    // therefore frees the component itself instead of leaving it to the destructor.
    std::unique_ptr<cScrollableTextComponent> text;
    std::vector<std::pair<int, int>> events;
    GUI::cGUIComponentGroup group;

    // Builds the font, the model and the movie anew for a test. Graphics and scale go into the
    // host before the base's SetUp, the font path after it.
    void SetUp() override {
        host->graphics = &graphics;
        // The expected numbers in the tests rest on this scale: a line is 0.25 high, so four lines
        // make 1.0 and five make 1.25.
        host->vertexToPixelScale = 156.25f;
        MovieFixture::SetUp();
        host->fontPath = dir.path() + "/";
        std::vector<uint16_t> letters;
        for (char c = 'a'; c <= 'z'; ++c)
            letters.push_back(uint16_t(c));
        for (char c = 'A'; c <= 'Z'; ++c)
            letters.push_back(uint16_t(c));
        // With the space the font holds a-z, A-Z and nothing more. A test text with digits or
        // punctuation needs its characters added here first.
        letters.push_back(' ');
        write("f.qofnt", writeGuiFont(gridGuiFont(2, letters)));
        lib().m_FontStorage.CreateQOFont(Qo::PureString("f.qofnt"));

        GuiModelDescription d;
        // The heights stand on either side of the scrolling limit for four lines: 1.0 is 0.05
        // taller than "Exact" and 0.06 taller than "Over".
        d.root.children = {guiTextRectangle("Body", 2, 0.5f), guiTextRectangle("Exact", 2, 0.95f),
                           guiTextRectangle("Over", 2, 0.94f)};
        GuiMaterial textMaterial;
        textMaterial.name = "GuiText";
        textMaterial.effectSource = readGuiDataFile("effects/gui_text.fx");
        textMaterial.priority = 4;
        textMaterial.parameters = {floatsParameter("outlineColor", 2, {0, 0, 0, 1}),
                                   floatsParameter("dropshadowOffsetX", 1, {0}),
                                   floatsParameter("dropshadowOffsetY", 1, {0})};
        d.materials = {textMaterial};
        write("texts.qom", buildGuiModel(d));
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = texts.qom\n";
        for (const char* name : {"Scroller", "Exact", "Over"}) {
            // Groups and rectangles share their names except for "Scroller", whose rectangle is
            // "Body".
            const std::string rect = std::string(name) == "Scroller" ? "Body" : name;
            cfg += std::string("  ") + name + " = { Class = cGUIQOGroupNode\n" +
                   "    Text = { Class = cGUIQODynamicTextNode\n Rectangle = " + rect +
                   "\n FontSize = 16 }\n" +
                   "    ClipArea = { Class = cGUIQOClipAreaNode\n Rectangle = " + rect + " }\n" +
                   "    ScrollArea = { Class = cGUIQORectangleAreaNode\n Rectangle = " + rect + " } }\n";
        }
        write("scroll.cfg", cfg + "}\n");
        movie = load("scroll.cfg");
        movie->Show();
        cGUIQOMovieNodeOwner root;
        root.Set(movie, Qo::PureString("Root"));
        Qo::Material* m = root.AsModel()->findMaterialByName(Qo::PureString("GuiText"));
        ASSERT_NE(m, nullptr);
        // The list of text materials is changed while the movie is hidden, so the text nodes are
        // shown again with the new entry already there.
        movie->Hide();
        lib().m_TextMaterials.removeAll();
        cGraphicsLib::sTextMaterial& entry = lib().m_TextMaterials.add();
        entry.m_Material = m;
        movie->Show();
        // Set before the first make, so that what the components report through the group ends up
        // in events.
        group.SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<ScrollableText, &ScrollableText::record>(*this));
        // Activated but still without a text; a test that scrolls calls set first.
        text = make("Root.Scroller");
    }
    // Goes backwards through SetUp: the component lets go of its nodes before the movie is
    // dropped, and the library's list is emptied so that it keeps no pointer to a material of that
    // movie's model. The base comes last.
    void TearDown() override {
        text.reset();
        movie->Hide();
        movie = Movie();
        lib().m_TextMaterials.removeAll();
        MovieFixture::TearDown();
    }
    void record(int kind, int id) { events.push_back({kind, id}); }

    // Returns a component that is ready for SetText. The id 3 is what its events carry. It may be
    // called again for a path already in use, as the button test does with "Root.Scroller".
    std::unique_ptr<cScrollableTextComponent> make(const char* path) {
        cScrollableTextComponent::sDescriptor descriptor;
        descriptor.m_NextButton = GUI::Button_Down;
        descriptor.m_PrevButton = GUI::Button_Up;
        descriptor.m_ScrollSpeed = 2.0f;
        auto c =
            std::make_unique<cScrollableTextComponent>(&group, movie, Qo::PureString(path), descriptor, 3);
        // Empties the whole list, so the group holds none of the components and the unique_ptr is
        // their one owner. The component still has its pointer to the group and can raise events
        // through it.
        group.m_Components.removeAll(); // owned here
        c->PostInitialize();
        c->Activate();
        return c;
    }
    // The Text is a local here so that its units live until SetText has returned.
    static void set(cScrollableTextComponent& c, const std::string& s, int h = 0, int v = 0) {
        Text t(s);
        c.SetText(t.ucs2(), h, v);
    }
    // One call stands for one frame's held event, and the result tells whether the component took
    // it. To keep a scroll going it has to be repeated before each step.
    static bool held(cScrollableTextComponent& c, int button) {
        GUI::sButtonEventData e;
        e.flags = GUI::ButtonFlag_Held;
        e.button = button;
        return c.OnButtonEvent(e);
    }
    // Writes the touch straight into the node. y is a fraction of the area's height, and delta is
    // the last movement, from which a release gets its speed. The finger stays down until
    // InvalidateTouch.
    void finger(float y, float delta = 0.0f) {
        text->m_TouchNode.m_TouchID = 1;
        text->m_TouchNode.m_Value = Qo::Point2_float{0, y};
        text->m_TouchNode.m_Delta = Qo::Point2_float{0, delta};
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            text->Update(1.0f / 60.0f);
    }
    // Frames until idle, or -1.
    int settle() {
        // 600 frames are ten seconds, so a glide that never ends fails the test instead of hanging
        // it.
        for (int i = 1; i <= 600; ++i) {
            step();
            if (text->m_State == cScrollableTextComponent::State_Idle)
                return i;
        }
        return -1;
    }
};

using State = cScrollableTextComponent;

TEST_F(ScrollableText, ScrollsOnlyWhenMoreThanAHairTallerThanItsBoxAndThenFromTheTop) {
    auto exact = make("Root.Exact");
    set(*exact, lines(4), 0, GUI::cGUITextCreator::eAlign_Bottom); // 1.0 against 0.95 + 0.05
    // 1.0 - 0.95 = 0.05 is not more than the allowed hair, so the text counts as fitting and its
    // overflow is reported as zero, not 0.05.
    EXPECT_FALSE(exact->m_Scrollable);
    EXPECT_EQ(exact->m_Overflow, 0.0f);
    // A text that doesn't scroll puts the bar in the middle with an empty range.
    EXPECT_EQ(exact->ScrollBar_GetScrollPos(), 0.5f);
    EXPECT_EQ(exact->GetScrollRangeSize(), 0.0f);
    // A fitting text keeps the alignment it was given; below, the scrollable one is turned to the
    // top, so that offset 0 shows its first line.
    EXPECT_EQ(exact->m_Text.AsText()->m_Content.m_VAlign, GUI::cGUITextCreator::eAlign_Bottom);
    EXPECT_FALSE(held(*exact, GUI::Button_Down));

    auto over = make("Root.Over");
    set(*over, lines(4), 0, GUI::cGUITextCreator::eAlign_Bottom);
    EXPECT_TRUE(over->m_Scrollable);
    // The overflow is the full 1.0 - 0.94 = 0.06; the 0.05 decides whether to scroll and is not
    // taken off.
    EXPECT_NEAR(over->m_Overflow, 0.06f, 1e-5);
    EXPECT_EQ(over->m_ScrollLimit, over->m_Overflow);
    EXPECT_EQ(over->m_Text.AsText()->m_Content.m_VAlign, GUI::cGUITextCreator::eAlign_Top);
    EXPECT_NEAR(over->GetTextOffset(), 0.0f, 1e-6);
}

TEST_F(ScrollableText, UsesAtMost2048Characters) {
    set(*text, std::string(3000, 'a'));
    // The rest of the 3000 characters is cut off without an error.
    EXPECT_EQ(text->m_Text.AsText()->m_Content.GetText().getLength(), 2048);
}

TEST_F(ScrollableText, DragsFollowTheFingerAndStopAtTheEnds) {
    set(*text, lines(5)); // 1.25 in a 0.5 box: 0.75 to scroll
    ASSERT_NEAR(text->m_ScrollLimit, 0.75f, 1e-5);
    // The first frame of a touch only fixes where the drag starts; the text stays put whatever y
    // is.
    finger(0.1f);
    step();
    EXPECT_EQ(text->m_State, State::State_TouchDrag);
    EXPECT_NEAR(text->GetTextOffset(), 0.0f, 1e-6);
    finger(0.3f);
    step();
    EXPECT_NEAR(text->GetTextOffset(), 0.1f, 1e-5); // 0.2 of a 0.5 high area
    // (10.0 - 0.1) x 0.5 = 4.95 is far past the end and is held at 0.75. The opposite move below
    // is held at 0.
    finger(10.0f);
    step();
    EXPECT_NEAR(text->GetTextOffset(), 0.75f, 1e-5);
    finger(-10.0f);
    step();
    EXPECT_NEAR(text->GetTextOffset(), 0.0f, 1e-5);
}

TEST_F(ScrollableText, AFastReleaseGlidesToTheEnd) {
    set(*text, lines(5));
    finger(0.0f);
    step();
    finger(0.2f, 1.0f); // 0.5 x 1.0 x 33: 16.5 a second
    step();
    // The release is noticed by the next step, which turns the last movement into the glide's
    // speed.
    text->m_TouchNode.InvalidateTouch();
    step();
    EXPECT_EQ(text->m_State, State::State_Gliding);
    // 16.5 a second would carry the text far beyond 0.75, so the target is the limit itself.
    EXPECT_EQ(text->m_Glide.m_Target, 0.75f);
    EXPECT_GT(settle(), 0);
    // Braking ends where the speed gives out, within a step of the end.
    EXPECT_NEAR(text->GetTextOffset(), 0.75f, 0.005f);
    // The glide may stop slightly short of the end but must not run past it.
    EXPECT_LE(text->GetTextOffset(), 0.75f);
}

TEST_F(ScrollableText, AHeldButtonAcceleratesToTheScrollSpeedBrakesOntoTheEndAndCoastsOnRelease) {
    set(*text, lines(5));
    GUI::sButtonEventData press;
    press.button = GUI::Button_Down;
    // This event has no Held flag, so it is not taken and no scroll starts; the held events that
    // follow do that.
    EXPECT_FALSE(text->OnButtonEvent(press)); // the press frame moves nothing
    step();
    EXPECT_NEAR(text->GetTextOffset(), 0.0f, 1e-6);
    ASSERT_TRUE(held(*text, GUI::Button_Down));
    EXPECT_EQ(text->m_State, State::State_ButtonScroll);
    step();
    // 15 / 60 = 0.25 gained per frame, so the full speed of 2.0 takes eight frames.
    EXPECT_NEAR(text->m_Glide.m_Speed, 0.25f, 1e-5); // 15 a second squared
    EXPECT_FALSE(held(*text, GUI::Button_Up));       // another button is refused
    float top = 0;
    // The bound of 120 frames, two seconds, keeps the loop finite if the text never gets to its
    // end.
    for (int i = 0; i < 120 && text->m_Glide.m_Pos < 0.75f; ++i) {
        ASSERT_TRUE(held(*text, GUI::Button_Down));
        step();
        top = std::max(top, text->m_Glide.m_Speed);
    }
    // The top is the descriptor's m_ScrollSpeed: the speed is capped there and not exceeded on the
    // way.
    EXPECT_NEAR(top, 2.0f, 1e-4);
    EXPECT_NEAR(text->GetTextOffset(), 0.75f, 1e-3);

    // Back up, then let go mid-way: a coast at 30.
    auto fresh = make("Root.Scroller");
    set(*fresh, lines(5));
    // Six frames at 0.25 each reach at most 1.5, so the scroll is still speeding up and well short
    // of the end when the button is let go.
    for (int i = 0; i < 6; ++i) {
        held(*fresh, GUI::Button_Down);
        fresh->Update(1.0f / 60.0f);
    }
    const float v = fresh->m_Glide.m_Speed;
    fresh->Update(1.0f / 60.0f); // no held event this frame
    EXPECT_EQ(fresh->m_State, State::State_Gliding);
    EXPECT_EQ(fresh->m_ScrollingButton, -1);
    // The coast brakes at 30 a second squared, so its first frame already takes off 30 / 60 = 0.5.
    EXPECT_NEAR(fresh->m_Glide.m_Speed, v - 0.5f, 1e-4);
}

TEST_F(ScrollableText, ATouchTakesOverAButtonScrollOrAGlideAtOnceAndSetTextReturnsToIdle) {
    set(*text, lines(5));
    held(*text, GUI::Button_Down);
    step();
    // The touch begins while the button scroll runs: a single step must switch to the drag and
    // forget the button's direction.
    finger(0.0f);
    step();
    EXPECT_EQ(text->m_State, State::State_TouchDrag);
    EXPECT_EQ(text->m_ButtonDirection, State::Direction_None);
    EXPECT_FALSE(held(*text, GUI::Button_Down)); // no button scroll during a drag
    // The release speed is 0.5 x 0.2 x 33 = 3.3 a second, enough for a glide that is still running
    // when the finger comes back below.
    finger(0.1f, 0.2f);                          // released while moving: a glide
    step();
    text->m_TouchNode.InvalidateTouch();
    step();
    ASSERT_EQ(text->m_State, State::State_Gliding);
    finger(0.0f); // and a glide
    step();
    EXPECT_EQ(text->m_State, State::State_TouchDrag);
    // No Update runs between here and the new text, so the return to Idle is the work of SetText
    // itself.
    text->m_TouchNode.InvalidateTouch();
    held(*text, GUI::Button_Down);
    set(*text, lines(5));
    EXPECT_EQ(text->m_State, State::State_Idle);
    EXPECT_EQ(text->m_ButtonDirection, State::Direction_None);
}

TEST_F(ScrollableText, FocusRaisesItsEventOnce) {
    // The second enter finds the component focused already and adds no event. Leaving adds none
    // either, which is why the list holds a single entry with make's id 3.
    text->OnTouchEnter(1);
    text->OnTouchEnter(1);
    EXPECT_TRUE(text->IsFocused());
    text->OnTouchLeave(1);
    EXPECT_FALSE(text->IsFocused());
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{GUI::ComponentEvent_FocusGained, 3}}));
}

TEST_F(ScrollableText, TheScrollBarFaceMovesByAFixedStepAndReportsTheFraction) {
    set(*text, lines(5));
    text->Activate(); // the glide starts from the offset the text was set to
    // The step is 0.4 of offset, whatever the text's length; the position is that offset over the
    // limit, 0.4 / 0.75 = 0.533.
    text->m_ScrollBarTarget.OnNext();
    EXPECT_NEAR(text->GetTextOffset(), 0.4f, 1e-5);
    EXPECT_NEAR(text->m_ScrollBarTarget.GetScrollPos(), 0.4f / 0.75f, 1e-5);
    text->m_ScrollBarTarget.OnPrev();
    EXPECT_NEAR(text->GetTextOffset(), 0.0f, 1e-5);
    // A fraction above 1 is held at the end, so the offset becomes the limit of 0.75.
    text->m_ScrollBarTarget.SetScrollPos(2.0f);
    EXPECT_NEAR(text->GetTextOffset(), 0.75f, 1e-5);
    // Text height over box height: 1.25 / 0.5 = 2.5.
    EXPECT_NEAR(text->m_ScrollBarTarget.GetScrollRangeSize(), 2.5f, 1e-5);
    EXPECT_TRUE(text->m_ScrollBarTarget.IsEnabled());
}

} // namespace

namespace {

// Makes the component through its factory, with no movie, group or descriptor, so its fields show
// their starting values. The type registry has to be set up first, as no fixture does it here.
TEST(ScrollableTextByName, StartsFromAZeroedDescriptorAndOffersItsTouchArea) {
    qotest::initializeRTIOnce();
    cObjectPtr made = cScrollableTextComponent::CreateObject();
    auto* c = static_cast<cScrollableTextComponent*>(made.object);
    EXPECT_EQ(c->m_Descriptor.m_NextButton, 0);
    EXPECT_EQ(c->m_Descriptor.m_PrevButton, 0);
    EXPECT_EQ(c->m_Descriptor.m_ScrollSpeed, 0.0f);
    EXPECT_FALSE(c->m_Descriptor.m_ExternalAreas);
    // The interface is the component's own touch node, the same address and not a copy.
    EXPECT_EQ(c->GetInterface<GUI::cGUITouchInputHandler>(), &c->m_TouchNode);
    // What CreateObject made goes back through DestroyObject, not through delete.
    cScrollableTextComponent::DestroyObject(made);
}

} // namespace
