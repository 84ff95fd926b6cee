// Choosers and sliders on the widget rig: stepping and its wrap, fades and the change event,
// appearing and disabled choosers, option texts; the slider's pad, drag and wheel slides, its
// margins, its pose; the menu-set slider's thumb; both kept across a movie change.

#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "Qo/TransformableKinds.h"

#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "gui/support/GoldenImage.h"
#include "kelgui/support/KitCameraDraw.h"
#include "kelgui/support/WidgetRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qotest;

// Puts choosers and sliders on a movie of the widget rig and drives them by hand: a test makes a
// widget, lets it settle, feeds it button, touch or wheel input, advances frames and reads back
// value, state, alpha or text. The rig's events() hands over the collected events and empties the
// list, so a check covers what came since the last call. An event reads as a number and the
// widget's id: "4,9" is a change on chooser 9, "5,5" the end of a slide on slider 5. Settling
// comes first because a selection set while a chooser appears is stored without fade or event.
class Choosers : public WidgetRig {
protected:
    Choosers() {}
    explicit Choosers(HeadlessSize size) : WidgetRig(size) {}

    cGUIChooser* make(float delay, const cGUIChooserBase::sDescriptor& d = {}) {
        // The selection is an index into the options, not the value passed with them: after these
        // three calls GetSelected() runs from 0 to 2, while 10, 20 and 30 are the options' own
        // values.
        auto* c = new cGUIChooser(group(), movie(), Qo::PureString("Root.Chooser"), d, 9, delay);
        c->AddOption(Qo::PureString("OPT_OFF"), 10);
        c->AddOption(Qo::PureString("OPT_ON"), 20);
        c->AddOption(Qo::PureString("literal"), 30);
        return adopt(c);
    }
    // Frames until the chooser rests shown and idle.
    void settle(cGUIChooserBase* c) {
        // The limit of 120 frames keeps a chooser that does not come to rest from hanging the run;
        // the assertion after the loop then reports the state it stuck in.
        for (int i = 0; i < 120 && c->m_State != cGUIChooserBase::State_Idle; ++i)
            frames(1);
        // A failed ASSERT leaves this helper and not the calling test, which goes on with a
        // chooser that is not at rest, so later failures in the same test may be mere
        // consequences.
        ASSERT_EQ(c->m_State, cGUIChooserBase::State_Idle);
    }
    // Gives the text as drawn, after any lookup, so the key OPT_ON reads "On" here. An option
    // without a text object gives an empty string.
    template <class C> std::string optionText(C* c) {
        cRenderableTextObject* t = c->m_Option.AsText();
        return t ? utf8(t->m_Content.GetText()) : "";
    }
    // Both callbacks overshoot the three options by more than one, which tells a jump to the
    // opposite end from a modulo: 0 + 5 = 5 must land on 0, not on 5 % 3 = 2, and 1 - 3 = -2 must
    // land on 2, not on 1.
    static int plusFive(void*, int current, int, cGUIChooserBase*) { return current + 5; }
    static int minusThree(void*, int current, int, cGUIChooserBase*) { return current - 3; }
};

TEST_F(Choosers, StepsWrapAtBothEndsAndEveryInputStepsTheWay) {
    cGUIChooser* c = make(-1.0f);
    settle(c);
    events();
    struct Case {
        const char* what;
        int from;
        std::function<bool()> input;
        int expected;
        bool consumed;
    };
    // The second argument of pad() is the kind of input: 0 a press, 1 a repeat, 2 a held button. A
    // press and a repeat both step; a held next is consumed without a step, while a held previous
    // is not consumed at all.
    const Case cases[] = {
        {"next past the last", 2,
         [&] {
             auto e = pad(GUI::Button_Right, 0);
             return c->OnButtonEvent(e);
         },
         0, true},
        {"previous before the first", 0,
         [&] {
             auto e = pad(GUI::Button_Left, 0);
             return c->OnButtonEvent(e);
         },
         2, true},
        {"repeat of next", 0,
         [&] {
             auto e = pad(GUI::Button_Right, 1);
             return c->OnButtonEvent(e);
         },
         1, true},
        {"confirm steps", 1,
         [&] {
             auto e = pad(GUI::Button_Confirm, 0);
             return c->OnButtonEvent(e);
         },
         2, true},
        {"held next swallowed", 1,
         [&] {
             auto e = pad(GUI::Button_Right, 2);
             return c->OnButtonEvent(e);
         },
         1, true},
        {"held previous passed on", 1,
         [&] {
             auto e = pad(GUI::Button_Left, 2);
             return c->OnButtonEvent(e);
         },
         1, false},
        {"other code", 1,
         [&] {
             auto e = pad(GUI::Button_Up, 0);
             return c->OnButtonEvent(e);
         },
         1, false},
        {"next arrow", 1,
         [&] {
             c->OnClicked(GUI::Button_Right);
             return true;
         },
         2, true},
        {"previous arrow", 1,
         [&] {
             c->OnClicked(GUI::Button_Left);
             return true;
         },
         0, true},
    };
    for (const Case& k : cases) {
        // The index is written straight into the field, since SetSelected would start a fade and
        // send an event of its own before the input under test.
        c->m_Selected = k.from;
        // Sounds are counted as a difference because the counter runs on over the cases: a step
        // that changes the selection plays one, an input that leaves it alone plays none.
        const int plays = soundCount(KELGUI::SFX_SettingsOnOff);
        EXPECT_EQ(k.input(), k.consumed) << k.what;
        EXPECT_EQ(c->GetSelected(), k.expected) << k.what;
        EXPECT_EQ(soundCount(KELGUI::SFX_SettingsOnOff) - plays, k.expected != k.from ? 1 : 0) << k.what;
        // A step leaves the chooser fading; going back to idle by hand lets the next case start
        // from rest without running the frames of the fade.
        c->m_State = cGUIChooserBase::State_Idle;
    }

    // A wheel step moves by the truncated vertical delta while the pointer is tracked.
    c->m_Selected = 0;
    // 2.7 is truncated to 2, so the selection goes from 0 to 2. Rounding to 3 would pass the last
    // option and wrap to 0, which the check below would catch.
    GUI::sGestureData g = wheel(2.7f);
    c->OnGesture(g);
    EXPECT_EQ(c->GetSelected(), 0) << "the pointer is not tracked";
    c->m_TouchNode.m_TrackedTouch = GUI::TouchId_Pending;
    c->OnGesture(g);
    EXPECT_EQ(c->GetSelected(), 2);
    EXPECT_TRUE(g.flags & GUI::GestureFlag_Consumed);
    // The same gesture is sent again with its consumed flag still set. Were the flag ignored, two
    // more steps from 2 would pass the end and the selection would not stay.
    c->OnGesture(g);
    EXPECT_EQ(c->GetSelected(), 2) << "a consumed step";
}

TEST_F(Choosers, StepCallbackResultsWrapAndConfirmCanBeKeptFromStepping) {
    struct Case {
        int (*callback)(void*, int, int, cGUIChooserBase*);
        int from, expected;
    } cases[] = {{&plusFive, 0, 0}, {&minusThree, 1, 2}};
    for (const Case& k : cases) {
        cGUIChooserBase::sDescriptor d;
        // The callback receives the current index and returns the wanted one, which the chooser
        // then brings into range itself; the callbacks here do no wrapping.
        d.m_StepCallback = cGUIChooserBase::tStepCallback(this, k.callback);
        d.m_ConfirmDoesNotStep = true;
        cGUIChooser* c = make(-1.0f, d);
        settle(c);
        c->m_Selected = k.from;
        auto next = pad(GUI::Button_Right, 0);
        c->OnButtonEvent(next);
        EXPECT_EQ(c->GetSelected(), k.expected);
        auto confirm = pad(GUI::Button_Confirm, 0);
        // With stepping on confirm switched off the press is also left unconsumed, so it remains
        // available to whoever handles confirm next.
        EXPECT_FALSE(c->OnButtonEvent(confirm));
        EXPECT_EQ(c->GetSelected(), k.expected);
        // The round's chooser is taken through both stages of its shutdown before the next round
        // makes another one on the same movie node.
        c->Deactivate();
        c->Deactivated();
    }
}

TEST_F(Choosers, AChangeFadesTheOldOptionOutAndTheNewInWithOneEvent) {
    cGUIChooser* c = make(0.3f);
    frames(2);
    // Two frames are about 0.033 s of the 0.3 s delay, so the chooser is still waiting to appear.
    // The new index must show once it has settled, with no change event for it.
    c->SetSelected(1); // while appearing: stored only
    EXPECT_EQ(c->m_State, cGUIChooserBase::State_Delay);
    settle(c);
    EXPECT_EQ(c->GetSelected(), 1);
    EXPECT_EQ(optionText(c), "On");
    EXPECT_EQ(count(events(), "4,9"), 0);

    c->SetSelected(2);
    // The event goes out within SetSelected, before any frame has run, so a listener hears of the
    // change while the old text is still on screen.
    EXPECT_EQ(events(), std::vector<std::string>{"4,9"});
    // The fade takes 0.1 off the alpha each frame: 0.9 after the first, 0.1 after the ninth. The
    // tenth reaches zero, and there the text is exchanged and the fade in begins, so the exchange
    // is not seen.
    for (int i = 1; i <= 9; ++i) {
        frames(1);
        EXPECT_NEAR(c->m_Alpha, 1.0f - 0.1f * float(i), 1e-4f);
        EXPECT_EQ(optionText(c), "On") << "the old option fades out";
    }
    frames(1);
    EXPECT_EQ(optionText(c), "literal") << "an unknown key shows itself";
    EXPECT_EQ(c->m_State, cGUIChooserBase::State_FadeIn);
    // Fading in takes ten more frames, which makes twenty for the whole change; loops elsewhere
    // that wait 25 or 30 frames rest on this sum.
    for (int i = 0; i < 10; ++i)
        frames(1);
    EXPECT_EQ(c->m_State, cGUIChooserBase::State_Idle);
    EXPECT_NEAR(alphaOf(c->m_Option), 1.0f, 1e-4f);
    EXPECT_EQ(count(events(), "4,9"), 0);

    c->Deactivate();
    c->SetSelected(0); // inactive: stored only
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(c->GetSelected(), 0);
}

TEST_F(Choosers, ADisabledChooserShowsCaptionAndOptionDimmedAndStillSteps) {
    cGUIChooser* c = make(-1.0f);
    c->SetCaptionKey(Qo::PureString("CAP"));
    settle(c);
    c->Disable();
    EXPECT_NEAR(alphaOf(c->m_Name), 0.4f, 1e-4f);
    EXPECT_NEAR(alphaOf(c->m_Option), 0.4f, 1e-4f);
    EXPECT_FALSE(c->IsNavigationActive());
    // The event is handed to the chooser directly, so it arrives although navigation is off; being
    // disabled dims the widget and takes it out of navigation but does not block stepping.
    auto next = pad(GUI::Button_Right, 0);
    c->OnButtonEvent(next);
    EXPECT_EQ(c->GetSelected(), 1);
    // Thirty frames outlast the twenty of a fade. The option must come back to the dimmed 0.4 and
    // not to 1, so the fade has to work together with the disabled alpha.
    for (int i = 0; i < 30; ++i)
        frames(1);
    EXPECT_NEAR(alphaOf(c->m_Option), 0.4f, 1e-4f);
    // Name, tooltip and clip are all found from the one caption key CAP set above.
    EXPECT_EQ(utf8(c->GetNameText()), "Sound");
    EXPECT_EQ(utf8(c->GetTooltip()), "Tip");
    EXPECT_EQ(std::string(c->GetDMDClip().getText(), size_t(c->GetDMDClip().getLength())), "clip7");
    c->Enable();
    EXPECT_NEAR(alphaOf(c->m_Name), 1.0f, 1e-4f);
}

TEST_F(Choosers, CaptionAndOptionLayOutByTheCaptionsAlignmentAndReadingDirection) {
    cGUIChooser* c = make(-1.0f);
    c->SetCaptionKey(Qo::PureString("CAP"));
    settle(c);
    auto* name = dynamic_cast<cGUIQOTextNode*>(c->m_Name.m_Node);
    ASSERT_NE(name, nullptr);
    // Offsets are measured from the middle of the caption's rectangle, so its left edge lies at -A
    // / 2; caption and option share this one width.
    const float A = name->m_Rectangle->width();
    const struct {
        int alignment;
        bool mirrored;
        const char* what;
    } cases[] = {{5, false, "right"},
                 {4, false, "left"},
                 {2, false, "centred"},
                 {2, true, "right to left"},
                 {7, false, "other: centred"}};
    for (const auto& k : cases) {
        name->m_HAlign = short(k.alignment);
        host->mirrored = k.mirrored;
        // Alignment and reading direction were written directly to their fields, so the layout has
        // to be asked for anew before the offsets are read.
        c->SetOptionPos();
        const float n = c->m_Name.AsText()->m_TextInfo.m_Width;
        const float o = c->m_Option.AsText()->m_TextInfo.m_Width;
        ASSERT_GT(n, 0.0f);
        ASSERT_GT(o, 0.0f);
        // Caption, a gap of 0.05 and option form one block, and the alignment places the rest of
        // the width. With A = 2, n = 0.6 and o = 0.35 the rest is 1.0: the block starts at 0 for
        // right, -1 for left and -0.5 for centred. Centred, the caption sits at -0.5 and the
        // option at 0.15; mirrored, the option takes -0.5 and the caption follows at -0.1.
        const float free = A - (n + o + 0.05f);
        const float start = (k.alignment == 5 ? free : k.alignment == 4 ? 0.0f : free / 2) - A / 2;
        const float caption = k.mirrored ? start + o + 0.05f : start;
        const float option = k.mirrored ? start : start + n + 0.05f;
        EXPECT_NEAR(c->m_Name.AsText()->m_TextOffset.x, caption, 1e-4f) << k.what;
        EXPECT_NEAR(c->m_Option.AsText()->m_TextOffset.x, option, 1e-4f) << k.what;
    }
    // The direction belongs to the host and not to the chooser, so it is put back once the cases
    // are done.
    host->mirrored = false;
}

// The caption and the option drawn through the kit camera on a headless display, with real letters.
class ChooserLayoutGolden : public Choosers {
protected:
    // The goldens are compared with what is drawn at this size, so a change here calls for new
    // images.
    ChooserLayoutGolden() : Choosers(HeadlessSize{320, 240}) {}

    void drawText(const cGUIQOMovieNodeOwner& owner) {
        qotest::drawTextThroughKitCamera(context(), graphics, owner.AsText());
    }
};

// Complements the numeric layout test: the offsets are checked there, here the pixels that come of
// them, for the same alignments except the fallback one.
TEST_F(ChooserLayoutGolden, CaptionAndOptionMatchTheirGoldensPerAlignmentAndReadingDirection) {
    cGUIChooser* c = make(-1.0f);
    c->SetCaptionKey(Qo::PureString("CAP"));
    settle(c);
    auto* name = dynamic_cast<cGUIQOTextNode*>(c->m_Name.m_Node);
    ASSERT_NE(name, nullptr);
    const struct {
        int alignment;
        bool mirrored;
        const char* golden;
    } cases[] = {{5, false, "kel_chooser_right"},
                 {4, false, "kel_chooser_left"},
                 {2, false, "kel_chooser_centred"},
                 {2, true, "kel_chooser_right_to_left"}};
    for (const auto& k : cases) {
        name->m_HAlign = short(k.alignment);
        host->mirrored = k.mirrored;
        c->SetOptionPos();
        lib().Upload();
        Qo::gl->ClearColor(0.2f, 0.3f, 0.4f, 1);
        // Each round draws into the same target; without the clear the letters of the previous
        // alignment would remain in the picture.
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT);
        drawText(c->m_Name);
        drawText(c->m_Option);
        // Checked before the image, so a GL error is reported as such and not just as a picture
        // that differs.
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
        ExpectImage(k.golden);
    }
    host->mirrored = false;
}

TEST_F(Choosers, TheTopTextBlinksWhileAskedForAndHidesOtherwise) {
    cGUIChooser* c = make(-1.0f);
    settle(c);
    ASSERT_TRUE(c->m_TopText.IsValid());
    EXPECT_FALSE(c->m_TopText.m_Node->IsVisible());
    c->SetTopTextVisibility(true);
    // The alpha follows 0.5 + 0.5 |sin t| over the time shown, at 60 updates a second.
    int shown = 0;
    // The frame numbers are totals since the text was shown, so the loop advances by the
    // difference: 30, 30, then 60 frames. The times 0.5, 1 and 2 s give alphas of about 0.740,
    // 0.921 and 0.955.
    for (int frame : {30, 60, 120}) {
        frames(frame - shown);
        shown = frame;
        EXPECT_TRUE(c->m_TopText.m_Node->IsVisible());
        EXPECT_NEAR(alphaOf(c->m_TopText), 0.5f + 0.5f * std::fabs(std::sin(float(frame) / 60.0f)), 1e-3f)
            << frame;
    }
    c->SetTopTextVisibility(false);
    // Visibility is applied by the update, so a frame has to pass before the node is seen hidden.
    frames(1);
    EXPECT_FALSE(c->m_TopText.m_Node->IsVisible());
}

TEST_F(Choosers, TheMetroChooserStacksTheOptionUnderTheCaptionAndShrinksTheCaptionToFit) {
    auto* c = new cMETROChooser(group(), movie(), Qo::PureString("Root.Chooser"), {}, 9, -1.0f);
    c->AddOption(Qo::PureString("OPT_OFF"), 1);
    adopt(c);
    c->SetCaptionKey(Qo::PureString("CAP"));
    settle(c);
    auto* name = dynamic_cast<cGUIQOTextNode*>(c->m_Name.m_Node);
    ASSERT_NE(name, nullptr);
    const float H = name->m_Rectangle->height();
    cRenderableTextObject* caption = c->m_Name.AsText();
    cRenderableTextObject* option = c->m_Option.AsText();
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(optionText(c), "OPT_OFF") << "the stored text, not looked up";
    // The option's box is fixed at 0.66 of the area's height, whatever the caption needs; it is
    // the caption that yields when the two do not fit.
    EXPECT_NEAR(option->m_BoxHeight, 0.66f * H, 1e-5f);
    const float optionHeight = option->m_TextInfo.m_Height;
    ASSERT_GT(optionHeight, 0.0f);
    // At 16 both fit the area; at 24 they would not, and the caption's box gives way.
    for (float size : {16.0f, 24.0f}) {
        name->m_FontSize = size;
        c->SetOptionPos();
        const float captionHeight = caption->m_TextInfo.m_Height;
        ASSERT_GT(captionHeight, 0.0f) << size;
        // With H = 1 and an option 0.3 high, a caption that does not fit gets a box of 1 - 0.3 -
        // 0.1 = 0.6. The option then hangs 0.05 below the caption's measured height, not below its
        // box, so it moves up when the caption is short.
        if (size == 16.0f)
            EXPECT_NEAR(caption->m_BoxHeight, H, 1e-5f);
        else
            EXPECT_NEAR(caption->m_BoxHeight, H - optionHeight - 0.1f, 1e-5f);
        EXPECT_LE(captionHeight, caption->m_BoxHeight + 1e-4f) << size;
        EXPECT_NEAR(caption->m_TextOffset.y, H / 2, 1e-5f) << size;
        EXPECT_NEAR(option->m_TextOffset.y, H / 2 - captionHeight - 0.05f, 1e-5f) << size;
    }
}

TEST_F(Choosers, ClassRecordsAndTheTextSwitchWithoutOptions) {
    cClassRTIBase* chooser = cClassRTIRegistry::GetInstance()->GetClass(Qo::PureString("cGUIChooser"));
    ASSERT_NE(chooser, nullptr);
    // Records are looked up by name and tested against the base classes' own records, so this
    // fails if a class is not registered or is registered with the wrong parent.
    EXPECT_TRUE(chooser->IsInstanceOf(&cGUIChooserBase::s_ClassRTI));
    EXPECT_TRUE(chooser->IsInstanceOf(&cBasicNavComponent::s_ClassRTI));
    for (const char* name : {"cMETROChooser", "cGUITextureChooser", "cMETROTextSwitch"}) {
        cObjectPtr object = cClassRTIRegistry::GetInstance()->GetClass(Qo::PureString(name))->CreateObject();
        ASSERT_NE(object.object, nullptr) << name;
        if (std::string(name) != "cMETROTextSwitch") {
            EXPECT_NE(object.GetInterface(&cKELAutoNavInterfaceBase::s_ClassRTI).object, nullptr) << name;
        }
        // CreateObject hands over a new object, which is deleted here; the loop makes one for each
        // name.
        object.Delete();
    }
    // Built without a movie or options, the switch must still answer the count, with zero.
    cMETROTextSwitch textSwitch;
    EXPECT_EQ(textSwitch.GetOptionNum(), 0);
}

TEST_F(Choosers, ATextureOptionShowsOnBtnAndTextOptionsHideIt) {
    auto* c = new cGUITextureChooser(group(), movie(), Qo::PureString("Root.Chooser"), {}, 9, -1.0f);
    c->AddOption(Qo::PureString("OPT_ON"), 1);
    c->AddOption(Qo::PureString("pic.qot"), 2);
    adopt(c);
    settle(c);
    EXPECT_FALSE(c->ShowsTexture());
    EXPECT_FALSE(c->m_Btn.m_Node->IsVisible());
    c->SetSelected(1);
    // The option shown changes in the middle of the fade, so the texture is looked for after the
    // whole twenty frames have passed.
    for (int i = 0; i < 25; ++i)
        frames(1);
    EXPECT_TRUE(c->ShowsTexture());
    EXPECT_TRUE(c->m_Btn.m_Node->IsVisible());
    // The text is emptied while the texture shows, or both would be drawn; going back to a text
    // option has to fill it again.
    EXPECT_EQ(utf8(c->m_Option.AsText()->m_Content.GetText()), "");
    c->SetSelected(0);
    for (int i = 0; i < 25; ++i)
        frames(1);
    EXPECT_FALSE(c->m_Btn.m_Node->IsVisible());
    EXPECT_EQ(utf8(c->m_Option.AsText()->m_Content.GetText()), "On");
}

// Sliders are made with id 5, which is the second number in their events.
class Sliders : public WidgetRig {
protected:
    cGUISlider* make(float delay, const cGUISlider::sDescriptor& d = {}) {
        return adopt(new cGUISlider(group(), movie(), Qo::PureString("Root.Slider"), d, 5, delay));
    }
    void settle(cGUISlider* s) {
        for (int i = 0; i < 120 && s->m_State != cGUISlider::State_Ready; ++i)
            frames(1);
        ASSERT_EQ(s->m_State, cGUISlider::State_Ready);
        // Drops whatever was sent while the slider appeared, so the tests can compare with exact
        // event lists.
        events();
    }
    // The slider's look is a clip whose time follows the value: 0 at the empty end, 1 at the full
    // one.
    static float pose(cGUISlider* s) { return s->m_ScrollAnim.AsAnim()->GetTime(); }
};

TEST_F(Sliders, HoldingIncreaseStepsEachFrameStopsAtOneAndReleaseEndsTheSlideOnce) {
    cGUISlider* s = make(-1.0f);
    settle(s);
    s->SetValue(0.97f);
    // Press and repeat are consumed yet leave the value alone; the movement comes from the held
    // events, one step of 0.01 for each.
    for (int kind : {0, 1}) {
        auto e = pad(GUI::Button_Right, kind);
        EXPECT_TRUE(s->OnButtonEvent(e));
        frames(1);
        EXPECT_FLOAT_EQ(s->GetValue(), 0.97f) << "press and repeat do not move";
    }
    events();
    const float expected[] = {0.98f, 0.99f, 1.0f, 1.0f};
    for (float v : expected) {
        auto held = pad(GUI::Button_Right, 2);
        s->OnButtonEvent(held);
        frames(1);
        EXPECT_NEAR(s->GetValue(), v, 1e-5f);
    }
    EXPECT_NEAR(pose(s), 1.0f, 1e-5f) << "the clip at its end";
    // The fourth held event finds the value already at 1 and still sends a change, so the events
    // count updates and not differences in value.
    EXPECT_EQ(count(events(), "4,5"), 4);
    // Release has no input of its own here: frames without a held event end the slide, and the
    // second one must not report the end again.
    frames(2);
    EXPECT_EQ(events(), std::vector<std::string>{"5,5"});
    auto other = pad(GUI::Button_Up, 2);
    EXPECT_FALSE(s->OnButtonEvent(other));
}

// With a margin of 0.07 at both ends, 0.86 of the area remains for the range. Position 0.25 gives
// (0.75 - 0.07) / 0.86 = 0.791, or (0.25 - 0.07) / 0.86 = 0.209 reversed; 0.06 lies within the
// margin and is held at the end value.
TEST(SliderMargins, AreaPositionsMapThroughTheMarginLinearlyBetween) {
    const struct {
        float p;
        bool reversed;
        float value;
    } cases[] = {{0.0f, false, 1.0f}, {0.06f, false, 1.0f}, {0.94f, false, 0.0f},
                 {1.0f, false, 0.0f}, {0.5f, false, 0.5f},  {0.25f, false, (0.75f - 0.07f) / 0.86f},
                 {0.06f, true, 0.0f}, {0.94f, true, 1.0f},  {0.25f, true, (0.25f - 0.07f) / 0.86f}};
    for (const auto& k : cases)
        EXPECT_NEAR(SliderValueFromPosition(k.p, 0.07f, k.reversed), k.value, 1e-5f)
            << k.p << (k.reversed ? " reversed" : "");
}

TEST_F(Sliders, ADragSetsTheValueEveryUpdateAndEndsWithOneFinishedEvent) {
    cGUISlider* s = make(-1.0f);
    settle(s);
    // The touch is set on the node itself, leaving out the input path. The value is exactly 1 -
    // 0.25 = 0.75, so no margin applies to this slider, and each of the three updates sends a
    // change although the position stays put.
    s->m_TouchNode.m_TouchID = 1; // a drag at a quarter of the area
    s->m_TouchNode.m_Value.x = 0.25f;
    frames(3);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.75f);
    EXPECT_EQ(s->m_State, cGUISlider::State_Dragging);
    EXPECT_EQ(events(), (std::vector<std::string>{"4,5", "4,5", "4,5"}));
    s->m_TouchNode.InvalidateTouch();
    frames(2);
    EXPECT_EQ(events(), std::vector<std::string>{"5,5"});
    EXPECT_EQ(s->m_State, cGUISlider::State_Ready);
}

TEST_F(Sliders, AFingerDraggedOnTheInputRoadMovesTheValueAndFinishesOnceOnLift) {
    cGUISlider* s = make(-1.0f);
    settle(s);
    events();
    // The area spans pixels 60-260 of 320 across: a quarter of it, then three quarters.
    script("1 touch 1 down 0.34375 0.5\n4 touch 1 move 0.65625 0.5\n7 touch 1 up 0.65625 0.5\n");
    // Pixel 0.34375 * 320 = 110 lies (110 - 60) / 200 = 0.25 into the area, hence the value 0.75;
    // 0.65625 is pixel 210, hence 0.25. The frames are split to look before the move in frame 4
    // and again before the lift in frame 7.
    frames(3);
    EXPECT_EQ(s->m_State, cGUISlider::State_Dragging);
    EXPECT_NEAR(s->GetValue(), 0.75f, 0.01f);
    frames(3);
    EXPECT_NEAR(s->GetValue(), 0.25f, 0.01f);
    std::vector<std::string> got = events();
    EXPECT_GE(count(got, "4,5"), 4);
    EXPECT_EQ(count(got, "5,5"), 0);
    frames(4);
    got = events();
    EXPECT_EQ(count(got, "5,5"), 1);
    EXPECT_EQ(s->m_State, cGUISlider::State_Ready);
    EXPECT_NEAR(s->GetValue(), 0.25f, 0.01f);
}

TEST_F(Sliders, WheelStepsMoveByThreeStepsEachAndFinishWhenTheTimerEnds) {
    cGUISlider* s = make(-1.0f);
    settle(s);
    s->SetValue(0.5f);
    s->m_TouchNode.m_TrackedTouch = GUI::TouchId_Pending;
    GUI::sGestureData g = wheel(2.0f);
    s->OnGesture(g);
    // Two wheel steps of three slider steps each: 0.5 + 2 * 3 * 0.01 = 0.56.
    EXPECT_NEAR(s->GetValue(), 0.56f, 1e-5f);
    EXPECT_TRUE(g.flags & GUI::GestureFlag_Consumed);
    EXPECT_EQ(events(), std::vector<std::string>{"4,5"});
    int frame = 0;
    // Asking for the events empties the list, so the loop's condition itself takes the finishing
    // event and what remains to check is the frame count. The limit of 60 ends the wait if none
    // comes.
    while (events().empty() && frame < 60) {
        s->m_TouchNode.m_TrackedTouch = GUI::TouchId_Pending;
        frames(1);
        ++frame;
    }
    // 0.3 s counted down until below one frame and 0.01: the 17th frame at 60 Hz.
    EXPECT_EQ(frame, 17);
}

TEST_F(Sliders, SetValueWhileShownPosesOnTheNextUpdateWithoutEvents) {
    cGUISlider* s = make(-1.0f);
    settle(s);
    s->SetValue(1.5f);
    EXPECT_FLOAT_EQ(s->GetValue(), 1.0f);
    // The value is clamped and stored at once, but the clip is moved by the update, so it still
    // stands at 0 until a frame has run.
    EXPECT_NEAR(pose(s), 0.0f, 1e-5f);
    frames(1);
    EXPECT_NEAR(pose(s), 1.0f, 1e-5f);
    EXPECT_TRUE(events().empty());
}

TEST_F(Sliders, TheMenuSetSliderPutsItsThumbAlongTheBar) {
    auto* s = adopt(new cMenuSetSliderComponent(group(), movie(), Qo::PureString("Root.SetSlider"), 6));
    EXPECT_EQ(s->m_IncreaseButton, GUI::Button_Right);
    EXPECT_FLOAT_EQ(s->m_Step, 0.01f);
    s->SetValue_(0.25f);
    cGUIQOPlaneNode* thumb = s->m_Thumb.AsPlane();
    ASSERT_NE(thumb, nullptr);
    auto* space = dynamic_cast<Qo::Fp::Transformable*>(thumb->m_PlaneSpace);
    ASSERT_NE(space, nullptr);
    // Element 12 is the translation along x. The bar runs from -1 to 1, so the value 0.25 puts the
    // thumb at -0.5.
    EXPECT_NEAR(space->currentWorldMatrix().m[12], 0.25f * 2 - 1, 1e-4f);
    // Setting the value through SetValue_ does send a change, unlike SetValue in the test above.
    EXPECT_EQ(events(), std::vector<std::string>{"4,6"});
    for (int i = 0; i < 3; ++i) {
        auto held = pad(GUI::Button_Left, 2);
        EXPECT_TRUE(s->OnButtonEvent(held));
        frames(1);
    }
    EXPECT_NEAR(s->GetValue(), 0.22f, 1e-5f);
    frames(1);
    EXPECT_EQ(count(events(), "5,6"), 1);
}

TEST_F(Sliders, WidgetsReboundToAnotherMovieMidFadeKeepSelectionAndValue) {
    auto* c = adopt(new cGUIChooser(group(), movie(), Qo::PureString("Root.Chooser"), {}, 9, -1.0f));
    c->AddOption(Qo::PureString("OPT_OFF"), 0);
    c->AddOption(Qo::PureString("OPT_ON"), 1);
    cGUISlider* s = make(-1.0f);
    settle(s);
    // The slider's settling ran frames for the chooser as well, but the chooser may need more. It
    // has to be idle, or SetSelected would just store the index and no fade would be under way at
    // the rebind.
    for (int i = 0; i < 30 && c->m_State != cGUIChooserBase::State_Idle; ++i)
        frames(1);
    c->SetSelected(1);
    s->SetValue(0.4f);
    // Two of the fade's ten frames, so the rebind falls into the fade out.
    frames(2);
    ASSERT_EQ(c->m_State, cGUIChooserBase::State_FadeOut);
    c->SetMovie(screen("P")->m_Movie);
    s->SetMovie(screen("P")->m_Movie);
    EXPECT_EQ(c->GetSelected(), 1);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.4f);
    // Selection and value alone could survive a rebind that did nothing, so the widgets' nodes are
    // checked to point at the new movie.
    EXPECT_EQ(c->m_Name.m_Movie.get(), screen("P")->m_Movie.get());
    EXPECT_EQ(s->m_TouchNode.m_AreaNode.m_Movie.get(), screen("P")->m_Movie.get());
}

} // namespace
