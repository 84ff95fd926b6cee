// The game's push buttons on a kit movie, through the screen's component group (whose events land
// in the call log) and a GUI-sound double whose press sound ends when the test says: pad
// confirm selects before it hits, the tooltip delay and its veto on a tap, the in-clip delay
// rule, the -2 touch, busy during the out clip, clicks that wait for the press sound, the
// pressable button's repeat, a tap on the input road, the variants and the layout adaptor on a
// model node.

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUISFX.h"
#include "Qo/Animation.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Random.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"

#include "kelgui/support/ButtonRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qotest;

using Buttons = ButtonRig;

// A confirm on an idle button does two things in one call: it starts the select clip and raises
// the click event. The hit clip needs a second confirm, sent once the button rests in the selected
// state.
TEST_F(Buttons, PadConfirmSelectsAnIdleButtonBeforeTheClickAndHitsOnlyFromSelected) {
    cButtonSetButton* b = make("Root.B", 0);
    settle(b);
    // events() hands over what has been logged and empties the log, so this call drops whatever
    // binding and settling raised and the later check sees the confirm alone. In the strings, the
    // first number is the kind of event (0 a click, 1 a focus) and the second is the component's
    // id.
    events();
    GUI::sButtonEventData e = confirm();
    EXPECT_TRUE(b->OnButtonEvent(e));
    EXPECT_EQ(b->m_State, cButtonSetButton::State_Selected);
    EXPECT_EQ(clip(b), b->m_SelectClip);
    EXPECT_EQ(events(), std::vector<std::string>{"0,7"});
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_ButtonPress});

    GUI::sButtonEventData busy = confirm();
    EXPECT_FALSE(b->OnButtonEvent(busy)) << "busy while the select clip plays";
    // Twenty frames let the select clip run out. Without them the next confirm would be refused as
    // busy too, and the button would not reach the pressed state.
    frames(20);
    GUI::sButtonEventData again = confirm();
    EXPECT_TRUE(b->OnButtonEvent(again));
    EXPECT_EQ(b->m_State, cButtonSetButton::State_Pressed);
    EXPECT_EQ(clip(b), b->m_HitClip);

    // The cancel event is sent only after the hit clip has had time to end, so the refusal comes
    // from which button it is and not from the button being busy.
    GUI::sButtonEventData other = confirm();
    other.button = GUI::Button_Cancel;
    frames(20);
    EXPECT_FALSE(b->OnButtonEvent(other));
}

TEST_F(Buttons, ATapOnTheInputRoadFocusesAndClicksOnce) {
    cButtonSetButton* b = make("Root.NoTip", 0);
    settle(b);
    events();
    // The touch goes down and comes up at the same point through the scripted input, not by direct
    // handler calls, so focus and click must both come out of the normal touch path. The six
    // frames run past the release at 3.
    script("1 touch 1 down 0.5 0.5\n3 touch 1 up 0.5 0.5\n");
    frames(6);
    const std::vector<std::string> got = events();
    EXPECT_EQ(std::count(got.begin(), got.end(), "0,7"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "1,7"), 1) << "the finger focused it first";
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_ButtonPress});
}

// The tooltip is walked through its states in order: waiting, showing, shown, hiding, hidden. A
// tap while it is showing is swallowed, whereas a tap while it is still waiting counts as a click.
TEST_F(Buttons, TheTooltipShowsHalfASecondAfterTouchAndATapWhileItShowsClicksNothing) {
    cButtonSetButton* b = make("Root.B", 0);
    settle(b);
    // OnTouchEnter is called directly here, with no real finger behind it, so the tracked touch is
    // set by hand to match the id passed in.
    b->m_TouchNode.m_TrackedTouch = 1;
    b->OnTouchEnter(1);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(b->m_TooltipState, cButtonSetButton::Tooltip_Waiting);
    // The two counts bracket the half second. With a step of 1/60 s, 29 frames make 0.483 s and
    // the tooltip still waits, while 31 frames make 0.517 s and it has begun to show.
    hold(b, 29);
    EXPECT_EQ(b->m_TooltipState, cButtonSetButton::Tooltip_Waiting);
    hold(b, 2);
    EXPECT_EQ(b->m_TooltipState, cButtonSetButton::Tooltip_Showing);
    EXPECT_TRUE(b->m_Tooltip.IsVisible());
    EXPECT_EQ(sounds.plays.back(), KELGUI::SFX_Popup);
    events();
    // The gesture is passed by reference and the button marks it consumed. The tap is therefore
    // used up even though it raises no click.
    GUI::sGestureData g = tap();
    b->OnGesture(g);
    EXPECT_TRUE(g.flags & GUI::GestureFlag_Consumed);
    const std::vector<std::string> afterTap = events();
    EXPECT_EQ(std::find(afterTap.begin(), afterTap.end(), "0,7"), afterTap.end()) << "no click";
    hold(b, 20);
    EXPECT_EQ(b->m_TooltipState, cButtonSetButton::Tooltip_Shown);

    // Leaving hides it; a quick tap before the delay clicks.
    b->OnTouchLeave(1);
    EXPECT_EQ(b->m_TooltipState, cButtonSetButton::Tooltip_Hiding);
    frames(20);
    EXPECT_EQ(b->m_TooltipState, cButtonSetButton::Tooltip_Hidden);
    b->OnTouchEnter(1);
    // Five frames are far short of the delay, so the tooltip is still waiting when the tap arrives
    // and has no veto over the click.
    hold(b, 5);
    events();
    GUI::sGestureData quick = tap();
    b->OnGesture(quick);
    const std::vector<std::string> clicked = events();
    EXPECT_NE(std::find(clicked.begin(), clicked.end(), "0,7"), clicked.end());
}

TEST_F(Buttons, AnAppearanceDelayOfHalfASecondOrMoreSkipsTheInClip) {
    // The cases sit on both sides of the limit: 0.49 still enters the delay state, while exactly
    // 0.5 already counts as long and goes straight to the in-out state.
    struct Case {
        float delay;
        int state;
    };
    for (const Case& c :
         {Case{0.0f, cButtonSetButton::State_Delay}, Case{0.49f, cButtonSetButton::State_Delay},
          Case{0.5f, cButtonSetButton::State_InOut}, Case{1.0f, cButtonSetButton::State_InOut}}) {
        // The third argument gives each pass its own number: 0, 49, 50 and 100.
        cButtonSetButton* b = make("Root.NoTip", c.delay, int(c.delay * 100));
        EXPECT_EQ(b->m_State, c.state) << c.delay;
        EXPECT_TRUE(b->m_Icon.m_Node->IsVisible());
        // The passes share one movie node, so each button is taken through both halves of
        // deactivation before the next one binds to it.
        b->Deactivate();
        b->Deactivated();
    }
}

TEST_F(Buttons, TheMinusTwoTouchKeepsTheFocusAndBusyHoldsUntilTheOutClipEnds) {
    cButtonSetButton* b = make("Root.NoTip", 0);
    settle(b);
    // A pending touch can give focus but its leaving does not take focus away. The leave of a real
    // touch id does, even though that touch never entered.
    b->OnTouchEnter(GUI::TouchId_Pending);
    ASSERT_TRUE(b->IsFocused());
    b->OnTouchLeave(GUI::TouchId_Pending);
    EXPECT_TRUE(b->IsFocused());
    b->OnTouchLeave(1);
    EXPECT_FALSE(b->IsFocused());
    // Settling again lets the clip started by the focus loss finish, so the out clip below starts
    // from a button at rest.
    settle(b);

    // Deactivate only begins the departure. The deactivating flag stays up while the out clip
    // plays, here past frame 6 and gone by frame 26, and the icon is hidden once Deactivated has
    // been called as well.
    b->Deactivate();
    EXPECT_TRUE(b->IsFlagSet(GUI::ComponentFlag_Deactivating));
    EXPECT_EQ(clip(b), b->m_Anim.AsAnim()->m_Animation->findClipIndexByName(Qo::PureString("out")));
    frames(6);
    EXPECT_TRUE(b->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "the out clip still plays";
    frames(20);
    EXPECT_FALSE(b->IsFlagSet(GUI::ComponentFlag_Deactivating));
    b->Deactivated();
    EXPECT_FALSE(b->m_Icon.m_Node->IsVisible());
}

TEST_F(Buttons, WaitForPressSoundClicksOnceAfterTheSoundAndALaterFocusLossStartsNoSecondClick) {
    cButtonSetButton* b = make("Root.NoTip", 0);
    b->WaitForPressSound = true;
    settle(b);
    // The button is focused and given time to finish its select clip first, so the confirm finds
    // it selected and goes on to the press and its sound.
    b->OnFocused();
    frames(20);
    events();
    GUI::sButtonEventData e = confirm();
    EXPECT_TRUE(b->OnButtonEvent(e));
    EXPECT_EQ(b->m_State, cButtonSetButton::State_WaitSound);
    // Thirty frames outlast the clips, which shows that the click is held back by the sound and
    // not by an animation or a timer.
    frames(30);
    EXPECT_TRUE(events().empty()) << "the press sound still plays";
    // Emptying the double's list of playing sounds is how the test ends the press sound. The click
    // follows on the next frame, and the pending flag drops with it so that it cannot be raised
    // again.
    sounds.playing.clear();
    frames(1);
    EXPECT_EQ(events(), std::vector<std::string>{"0,7"});
    EXPECT_EQ(b->m_State, cButtonSetButton::State_Idle);
    EXPECT_FALSE(b->IsFlagSet(ButtonFlag_ClickPending));

    // Another press sound (another button's) while this one loses its focus.
    b->OnFocused();
    // The same sound id is now playing, but not on behalf of this button. Losing focus must not be
    // taken for a press of its own: it has no click pending, so neither the wait state nor a click
    // may follow when the sound ends.
    sounds.PlaySFX(KELGUI::SFX_ButtonPress);
    b->OnFocusLost();
    EXPECT_NE(b->m_State, cButtonSetButton::State_WaitSound);
    sounds.playing.clear();
    frames(30);
    for (const std::string& ev : events())
        EXPECT_NE(ev, "0,7");
}

TEST_F(Buttons, APressableButtonRepeatsWhileHeldAtShrinkingGapsAndStopsOnLeave) {
    auto* b = make<cPressableGUIButton>("Root.NoTip", 1.0f);
    settle(b);
    events();
    b->m_TouchNode.m_TrackedTouch = 1;
    GUI::sGestureData start;
    start.id = 1;
    start.kind = GUI::Gesture_Start;
    b->OnGesture(start);
    std::vector<int> clickFrames;
    // A click raised by the press itself counts as frame 0, the start of the first gap.
    if (!events().empty())
        clickFrames.push_back(0);
    // With a step of 1/60 s the eight gaps round up to 30, 30, 18, 11, 7, 5, 5 and 5 frames, 111
    // together, so 120 frames are enough to see them all.
    for (int f = 1; f <= 120; ++f) {
        // The press was handed straight to the button, so the finger is kept tracked by hand
        // before each step; otherwise the button could take it as lifted.
        b->m_TouchNode.m_TrackedTouch = 1;
        b->Update(runner->dt);
        for (const std::string& ev : events())
            if (ev == "0,7")
                clickFrames.push_back(f);
    }
    // Gaps of 0.5, 0.5, 0.3, 0.18, 0.108, then 0.08 s, each rounded up to whole frames.
    const std::vector<double> gaps = {0.5, 0.5, 0.3, 0.18, 0.108, 0.08, 0.08, 0.08};
    // Eight gaps need nine clicks. The assertion stops the test here if there are fewer, since the
    // loop below reads one entry past the gap's own index.
    ASSERT_GE(clickFrames.size(), gaps.size() + 1);
    for (size_t i = 0; i < gaps.size(); ++i) {
        const double gap = (clickFrames[i + 1] - clickFrames[i]) * runner->dt;
        // A click can only fall on a frame, so a measured gap may exceed its nominal length by
        // less than one step. The 1e-4 absorbs float error.
        EXPECT_GE(gap, gaps[i] - 1e-4) << i;
        EXPECT_LT(gap, gaps[i] + runner->dt + 1e-4) << i;
    }

    // The tracked touch is not restored in this loop. Sixty frames are longer than the longest
    // gap, so a repeat that was still running would show up.
    b->OnTouchLeave(1);
    for (int f = 0; f < 60; ++f)
        b->Update(runner->dt);
    EXPECT_TRUE(events().empty());

    // Deactivated also stops it.
    b->OnGesture(start);
    events();
    b->Deactivate();
    b->Deactivated();
    EXPECT_FALSE(b->m_Pressed);
    EXPECT_EQ(b->m_TouchNode.m_TrackedTouch, GUI::TouchId_None);
}

TEST_F(Buttons, ClassRecordsPublishNavigationAndLayout) {
    cButtonSetButton* b = make("Root.NoTip", 0);
    // The interfaces are looked up through the class record and compared by address: the lookup
    // must yield the button's own member objects.
    EXPECT_EQ(b->GetInterface<cKELAutoNavInterfaceBase>(), &b->m_AutoNav);
    EXPECT_EQ(b->GetInterface<GUI::cGUILayoutObjectInterface>(), &b->m_Layout);
    EXPECT_NEAR(b->GetWidth(), 1.0f, 1e-5f);
    EXPECT_NEAR(b->GetHeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(b->m_AutoNav.GetSize().x, 1.0f, 1e-5f);
    EXPECT_TRUE(cPressableGUIButton::s_ClassRTI.IsInstanceOf(&cButtonSetButton::s_ClassRTI));
    EXPECT_TRUE(cMenuSetBasicComponent::s_ClassRTI.IsInstanceOf(&cGUIButtonComponent::s_ClassRTI));
}

// Binds a default-constructed button, as creation by class name does.
template <class B>
B* bindNew(GUI::cGUIComponentGroup& group, const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
    // The id is set before the button joins the group, and the node is bound before PostInitialize
    // and Activate, which need something to work on. The 7 is the id that the event strings of
    // these tests carry.
    B* b = new B;
    b->m_ID = 7;
    group.AddComponent(b);
    b->SetNode(movie, Qo::PureString(path));
    b->PostInitialize();
    b->Activate();
    return b;
}

TEST_F(Buttons, TheTintedButtonIsWhiteWhileEnabledGreyWhileDisabledAndSelectedOnlyWhileFocused) {
    auto* b =
        bindNew<cMETROButtonComponent>(screen("A")->m_ComponentGroup, screen("A")->m_Movie, "Root.Metro");
    frames(1);
    // Reads the colour back from the plane's effect material, so the checks cover what is drawn
    // and not just the button's m_Color. The parameter is stored as raw words, hence the memcpy of
    // the first three as floats; alpha is not read.
    auto colour = [&] {
        auto* effect = dynamic_cast<Qo::EffectMaterial*>(b->m_Icon.AsPlane()->GetMaterial(0));
        const int index = effect->findParameterIndexByName(Qo::PureString("color"));
        float rgb[3];
        std::memcpy(rgb, effect->parameters[index].words, sizeof rgb);
        return std::vector<float>(rgb, rgb + 3);
    };
    EXPECT_EQ(b->m_Color, cMETROButtonComponent::kWhite);
    EXPECT_FALSE(b->m_Selection.m_Node->IsVisible());
    b->Disable();
    // The packed grey has 0x88 in each byte, that is 136 of 255, so each colour channel reaches
    // the material as about 0.533.
    EXPECT_EQ(b->m_Color, 0x88888888u);
    const std::vector<float> grey = colour();
    for (float c : grey)
        EXPECT_NEAR(c, 0x88 / 255.0f, 1e-5f);
    b->Enable();
    EXPECT_EQ(colour(), std::vector<float>({1.0f, 1.0f, 1.0f}));

    log.clear();
    b->OnTouchEnter(1);
    EXPECT_TRUE(b->m_Selection.m_Node->IsVisible());
    b->OnTouchLeave(1);
    EXPECT_FALSE(b->m_Selection.m_Node->IsVisible());
    EXPECT_EQ(events(), std::vector<std::string>{"1,7"}) << "focus loss raises nothing";
    GUI::sButtonEventData e = confirm();
    EXPECT_TRUE(b->OnButtonEvent(e));
    EXPECT_EQ(sounds.plays, std::vector<int>{KELGUI::SFX_ButtonPress});
}

TEST_F(Buttons, TheTableIconPlaysAStoreClipDrawnFromTheEngineGenerator) {
    // The engine's shared generator gets a fixed state, and a copy of it makes the same draw in
    // advance. The prediction holds only while nothing else draws from the shared one before the
    // button does, so the copy is taken just before the button is made.
    Qo::random.z1 = 0x12345678u;
    Qo::random.z2 = 0x9abcdef0u;
    Qo::Random expected = Qo::random;
    const int first = int(expected.getU32(4));
    auto* b = bindNew<cNQRTableIconButton>(screen("A")->m_ComponentGroup, screen("A")->m_Movie, "Root.Table");
    EXPECT_EQ(b->m_LogoFader.AsAnim()->m_Clip, 0) << "the fader rests on off";
    EXPECT_FALSE(b->m_LogoFader.AsAnim()->m_Playing);
    b->Update(runner->dt);
    ASSERT_TRUE(b->m_AnimStore.IsValid());
    EXPECT_EQ(b->m_AnimStore.AsAnim()->m_Clip, first);
    EXPECT_TRUE(b->m_AnimStore.AsAnim()->m_Playing);
    b->Deactivate();
    EXPECT_EQ(b->m_LogoFader.AsAnim()->m_Clip, 1) << "on plays as it goes";
    EXPECT_TRUE(b->m_LogoFader.AsAnim()->m_Playing);
}

TEST_F(Buttons, AMultiScreenButtonFocusesItsScreenNodeThroughTheNodesLayout) {
    GUI::cGUINavigationLayout layout;
    cGUIMultiScreenButton::cScreenNavNode home;
    // Focus goes the long way round: a touch on the button focuses its screen node in this layout,
    // and the node and the button then both report focus.
    home.m_Layout = &layout;
    auto* b = make<cGUIMultiScreenButton>("Root.NoTip", 0);
    settle(b);
    b->SetScreenNavNode(&home);
    EXPECT_EQ(home.m_Button, b);
    b->OnTouchEnter(1);
    EXPECT_EQ(layout.GetFocusedNode(), &home);
    EXPECT_TRUE(b->IsFocused()) << "focus not shown: the button takes it itself";
    EXPECT_TRUE(home.IsFocused());
    b->OnTouchLeave(1);
    EXPECT_FALSE(b->IsFocused());
    // Clearing undoes both sides of the link: the node forgets the button and drops out of
    // navigation. Node and layout are locals of this test, so the link is cut while they still
    // exist.
    b->ClearScreenNavNode();
    EXPECT_EQ(home.m_Button, nullptr);
    EXPECT_FALSE(home.IsNavigationActive());
}

TEST_F(Buttons, TheHighlightOnlyButtonShowsItsSelectionWhileFocusedAndClicksOnConfirm) {
    auto* b =
        bindNew<cSimpleGUIButtonComponent>(screen("A")->m_ComponentGroup, screen("A")->m_Movie, "Root.NoTip");
    EXPECT_FALSE(b->m_Selection.m_Node->IsVisible());
    EXPECT_TRUE(b->IsNavigationActive());
    b->OnFocused();
    EXPECT_TRUE(b->m_Selection.m_Node->IsVisible());
    b->OnFocusLost();
    EXPECT_FALSE(b->m_Selection.m_Node->IsVisible());
    log.clear();
    // The button lost its focus above, yet one confirm clicks at once: unlike the animated button,
    // this one has no select step in the log or clip to wait for.
    GUI::sButtonEventData e = confirm();
    EXPECT_TRUE(b->OnButtonEvent(e));
    EXPECT_EQ(events(), std::vector<std::string>{"0,7"});
    EXPECT_TRUE(sounds.plays.empty()) << "the plain button plays no press sound";
    b->Deactivate();
    // Navigation already ends with Deactivate, whereas the touch node is checked only after
    // Deactivated.
    EXPECT_FALSE(b->IsNavigationActive());
    b->Deactivated();
    EXPECT_FALSE(b->m_TouchNode.m_Active);
}

TEST_F(Buttons, TheLayoutScalesAButtonByItsAreaAndPlacesItsModelNodeInTheGivenSpace) {
    auto* b = bindNew<cSimpleGUIButtonComponent>(screen("A")->m_ComponentGroup, screen("A")->m_Movie,
                                                 "Root.Placed");
    // Only the width is limited. The button keeps its proportions: 50 of 100 pixels gives a scale
    // of 0.5, and the height follows as 50 * 0.5 = 25.
    GUI::sGUILayoutMeasureParam limits;
    limits.m_Axis[0].m_Mode = GUI::LayoutMode_AtMost;
    limits.m_Axis[0].m_Size = 50;
    b->m_Layout.OnMeasure(limits);
    EXPECT_EQ(b->m_Layout.m_MeasuredSize.m_Width, 50) << "100 x 50 pixels at most 50 wide";
    EXPECT_EQ(b->m_Layout.m_MeasuredSize.m_Height, 25);

    auto* model = cGUIQOMovieNode::AsModelNode(b->m_NodeOwner.m_Node);
    ASSERT_NE(model, nullptr);
    auto* parent = dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(
        cGUIQOMovieNode::AsModelNode(node("A", "Root"))->FindSpaceByName(Qo::PureString("AreaRect")));
    ASSERT_NE(parent, nullptr);
    GUI::sGUILayoutRefPosition position;
    position.m_X = 20;
    position.m_Y = 10;
    position.m_Node = parent;
    // OnLayout is given the size that OnMeasure stored, so measuring has to come first.
    b->m_Layout.OnLayout(position, b->m_Layout.m_MeasuredSize);
    EXPECT_EQ(model->m_PosSpace, static_cast<Qo::Fp::Space*>(parent));
    ASSERT_TRUE(model->m_OffsetMatrixSet);
    EXPECT_FLOAT_EQ(model->m_OffsetMatrix(0, 0), 0.5f);
    // A hundred pixels make one unit, so x = 20 becomes 0.2. The pivot is the centre, which adds
    // half of the scaled width, 1.0 * 0.5 / 2 = 0.25, for 0.45 in all.
    EXPECT_NEAR(model->m_OffsetMatrix(3, 0), 0.2f + 0.25f, 1e-5f) << "pivot: half the scaled width";
    // Layout y runs down and model y runs up, hence the minus signs. Ten pixels give 0.1, and half
    // the scaled height is 0.5 * 0.5 / 2 = 0.125, rounded to 0.13, for -0.23 in all.
    EXPECT_NEAR(model->m_OffsetMatrix(3, 1), -0.1f - 0.13f, 1e-5f)
        << "half the scaled height, on the 0.01 grid";
}

// A minimal concrete class over the plane button, with a class record of its own, so that the test
// can create one directly and query its interfaces.
class PlaneButton : public cGUIQOPlaneButton {
public:
    QO_RTI_CONCRETE(PlaneButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        // Forwarding to the base's InitClass puts what the base registers into this record as
        // well.
        cGUIQOPlaneButton::InitClass(record, p);
    }
    using cGUIQOPlaneButton::cGUIQOPlaneButton;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};
QO_RTI_DEFINE(PlaneButton, "PlaneButton");

TEST_F(Buttons, APlaneButtonShowsItsIconWhileActiveItsSelectionWhileTouchedAndClicksThroughItsArea) {
    cGUIQOModelNode* root = cGUIQOMovieNode::AsModelNode(node("A", "Root"));
    ASSERT_NE(root, nullptr);
    Qo::Fp::Space* icon = root->FindSpaceByName(Qo::PureString("IconPlane"));
    Qo::Fp::Space* selected = root->FindSpaceByName(Qo::PureString("SelPlane"));
    auto* b = new PlaneButton(&screen("A")->m_ComponentGroup, 9);
    // Binding alone leaves the icon hidden and the touch target disabled; both wait for Activate.
    b->BindToSpace(icon, selected, root->FindSpaceByName(Qo::PureString("AreaRect")));
    EXPECT_FALSE(icon->visible);
    EXPECT_FALSE(b->m_Target.IsEnabled());
    b->Activate();
    EXPECT_TRUE(icon->visible);
    EXPECT_FALSE(selected->visible);
    EXPECT_EQ(b->GetInterface<GUI::cGUITouchInputHandler>(), &b->m_TouchNode);
    b->m_Target.OnTouchOver(0, 1);
    EXPECT_TRUE(selected->visible);
    b->m_Target.OnTouchLeave(0, 1);
    EXPECT_FALSE(selected->visible);
    log.clear();
    b->m_Target.OnClick(0);
    EXPECT_EQ(events(), std::vector<std::string>{"0,9"});
    b->Deactivated();
    EXPECT_FALSE(icon->visible);
    EXPECT_FALSE(b->m_Target.IsEnabled());

    // A texture given while inactive shows from the next activation; Deactivated puts back the
    // texture the icon had when bound.
    const auto sampler = [&] {
        auto* m = dynamic_cast<Qo::EffectMaterial*>(icon->renderable->surface(0)->material());
        const int i = m->findParameterIndexByName(Qo::PureString("textureSampler"));
        return i >= 0 ? m->parameters[i].texture.get() : nullptr;
    };
    write("own.tga", buildGuiTexture(1, 1, {{255, 0, 0, 255}}));
    write("blue.tga", buildGuiTexture(1, 1, {{0, 0, 255, 255}}));
    cGUIQOTexture own, blue;
    own.Create(Qo::PureString("own.tga"), true);
    blue.Create(Qo::PureString("blue.tga"), true);
    ASSERT_NE(own.GetTexture(), nullptr);
    ASSERT_NE(blue.GetTexture(), nullptr);
    // The icon must carry its own texture before the second button binds, because binding is when
    // the button notes which texture to put back.
    own.SetPlane(icon, 0);
    ASSERT_EQ(sampler(), own.GetTexture()) << "the material takes a sampler";
    auto* c = new PlaneButton(&screen("A")->m_ComponentGroup, 10);
    c->BindToSpace(icon, selected, root->FindSpaceByName(Qo::PureString("AreaRect")));
    c->ChangeTexture(blue);
    EXPECT_EQ(sampler(), own.GetTexture());
    c->Activate();
    EXPECT_EQ(sampler(), blue.GetTexture());
    c->Deactivated();
    EXPECT_EQ(sampler(), own.GetTexture());
}

TEST_F(Buttons, TheTooltipTextIsTheStringTablesTextOfTheKeyInTheButtonsData) {
    // Each entry is a key in square brackets followed by its text in braces.
    write("strings.lst", "<UTF-8>\n[TIP_PLAY]\n{Start a game}\n");
    {
        // The inner scope ends the file system once the table is loaded. The stream is closed
        // first, then the cached files, and the table is sorted before any tooltip is looked up.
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
    struct Case {
        const char* path;
        std::string text;
    };
    // Data naming a key; Data without one; no Data at all.
    for (const Case& c : {Case{"Root.B", "Start a game"}, Case{"Root.Table", ""}, Case{"Root.NoTip", ""}}) {
        cButtonSetButton* b = make(c.path, 0);
        const Qo::PureUcs2 tip = b->GetTooltip();
        // Each two-byte unit is narrowed to one char, which is enough because the expected texts
        // are plain ASCII. A missing key or missing data must give an empty text.
        EXPECT_EQ(std::string(tip.getUnits(), tip.getUnits() + tip.getLength()), c.text) << c.path;
    }
}

} // namespace
