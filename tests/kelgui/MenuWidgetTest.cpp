// The menu-set widgets on the widget rig: the menu button's delay, clips, focus, tooltip,
// disabled look and script functions; the METRO menu button's early and late deactivation; the
// menu-set switch's fade and lights.

#include "GUI/RTISystem/RTILog.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Space.h"
#include "Squirrel/SQVM.h"

#include "glacceptance/SourceFolder.h"
#include "kelgui/support/WidgetRig.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace qotest;

// Each test builds a widget on the rig's movie and drives it by direct calls and by frames. The
// rig's events() hands over what was raised since the last call and empties the list, so tests
// call it once just to drop earlier events. An entry reads "kind,id": "1,4" is the focus of button
// 4, "0,4" its press.
class MenuWidgets : public WidgetRig {
protected:
    // The delay picks the way in: 0.15 keeps the button hidden first, 0 plays the in clip without
    // a wait, and -1 shows the clip's first frame and rests on the next update.
    cMenuButtonComponent* make(float delay) {
        return adopt(
            new cMenuButtonComponent(group(), movie(), Qo::PureString("Root.Menu"), 4, delay, false));
    }
    static int clip(const cGUIQOMovieNodeOwner& anim) { return anim.AsAnim()->m_Clip; }
    static bool playing(const cGUIQOMovieNodeOwner& anim) { return anim.AsAnim()->m_Playing; }
    // Reads the value from the effect on material 0 of the saturation node. Any other kind of
    // material gives -1, which matches neither 0 nor 1, so a caller's comparison fails instead of
    // the read crashing.
    float saturation(cMenuButtonComponent* b) {
        auto* effect = dynamic_cast<Qo::EffectMaterial*>(b->m_Saturation.AsMaterial(0));
        if (effect == nullptr)
            return -1;
        float s = 0;
        // The parameter is stored as raw words, so its bytes are copied into the float rather than
        // read through a cast pointer.
        std::memcpy(&s,
                    effect->parameters[effect->findParameterIndexByName(Qo::PureString("saturation"))].words,
                    sizeof s);
        return s;
    }
    // Frames until the button rests idle.
    void settle(cMenuButtonComponent* b) {
        // The limit of 120 frames, two seconds at 60 Hz, turns a button that never rests into a
        // failure instead of an endless loop. The fatal assert below leaves only this helper; the
        // calling test goes on.
        for (int i = 0; i < 120 && b->m_AnimState != cMenuButtonComponent::Anim_Idle; ++i)
            frames(1);
        ASSERT_EQ(b->m_AnimState, cMenuButtonComponent::Anim_Idle);
    }
};

TEST_F(MenuWidgets, ADelayedButtonStaysHiddenThenPlaysInAndAKeySetMeanwhileStaysHidden) {
    cMenuButtonComponent* b = make(0.15f);
    EXPECT_FALSE(b->m_NodeOwner.m_Node->IsVisible());
    frames(1);
    // Setting a caption must not bring its node up while the button still waits.
    b->SetCaption(Qo::PureString("CAP"));
    EXPECT_FALSE(b->m_Caption.m_Node->IsVisible()) << "hidden while waiting";
    // One frame has already run, so the count starts at 1.
    int frame = 1;
    while (!b->m_NodeOwner.m_Node->IsVisible() && frame < 60) {
        frames(1);
        ++frame;
    }
    // 0.15 s is 9 frames of 1/60 s. The button is still hidden after the ninth, and the tenth
    // shows it.
    EXPECT_EQ(frame, 10) << "hidden through 0.15 s at 60 Hz, shown on the next update";
    EXPECT_TRUE(playing(b->m_Anim));
    EXPECT_EQ(clip(b->m_Anim), 0);
    // The flag is also up while the in clip plays, and it drops once the button is idle.
    EXPECT_TRUE(b->IsFlagSet(GUI::ComponentFlag_Deactivating));
    settle(b);
    EXPECT_FALSE(b->IsFlagSet(GUI::ComponentFlag_Deactivating));
}

TEST_F(MenuWidgets, WithoutDelayTheButtonShowsTheFirstFrameOfInAndIsIdleNextUpdate) {
    cMenuButtonComponent* b = make(-1.0f);
    EXPECT_TRUE(b->m_NodeOwner.m_Node->IsVisible());
    EXPECT_EQ(clip(b->m_Anim), 0);
    // Clip 0 is chosen but stands still at time 0, so the button shows its starting pose without
    // moving.
    EXPECT_FALSE(playing(b->m_Anim));
    EXPECT_NEAR(b->m_Anim.AsAnim()->GetTime(), 0.0f, 1e-6f);
    frames(1);
    EXPECT_EQ(b->m_AnimState, cMenuButtonComponent::Anim_Idle);
    // The touch node is active by the time the button is idle.
    EXPECT_TRUE(b->m_TouchNode.m_Active);
}

TEST_F(MenuWidgets, FocusBeforeInEndsRaisesTheEventAtOnceAndSelectsWhenTheClipEnds) {
    cMenuButtonComponent* b = make(0.0f);
    frames(2);
    // The in clip must really be running here, since focusing an idle button would select at once
    // and prove nothing about the wait.
    ASSERT_EQ(b->m_AnimState, cMenuButtonComponent::Anim_Playing);
    events();
    b->OnFocused();
    EXPECT_EQ(events(), std::vector<std::string>{"1,4"});
    EXPECT_EQ(clip(b->m_Anim), 0) << "still in";
    int updates = 0;
    while (b->m_AnimState != cMenuButtonComponent::Anim_Idle && updates < 60) {
        // Checked before every update, so a select clip that started even one update ahead of the
        // idle state would be caught.
        EXPECT_NE(clip(b->m_Anim), 2) << "no select before in ends";
        frames(1);
        ++updates;
    }
    EXPECT_EQ(clip(b->m_Anim), 2) << "select on the update that ends in";
    // The focus event went out when OnFocused was called. The late start of the select clip must
    // not raise it again.
    EXPECT_TRUE(events().empty());
}

// The lit plate shows with the selection and only then, though the button's node shows whole.
TEST_F(MenuWidgets, TheSelectionPlateShowsWhileTheButtonIsSelected) {
    cMenuButtonComponent* b = make(0.0f);
    // Both nodes are asked, so a plate marked visible under a hidden button does not count as lit.
    const auto lit = [&] { return b->m_NodeOwner.m_Node->IsVisible() && b->m_Selection.m_Node->IsVisible(); };
    ASSERT_TRUE(b->m_Selection.IsValid());
    frames(2);
    b->OnFocused();
    EXPECT_FALSE(lit()) << "not before in ends";
    settle(b);
    EXPECT_TRUE(lit());
    b->OnFocusLost();
    EXPECT_FALSE(lit());
    b->OnFocused();
    EXPECT_TRUE(lit());
    // The three calls take the button out and in again by hand, with no frames between them. The
    // focus from before must not survive this.
    b->Deactivate();
    b->Deactivated();
    b->Activate();
    settle(b);
    EXPECT_TRUE(b->m_NodeOwner.m_Node->IsVisible());
    EXPECT_FALSE(lit()) << "shown again unselected";
}

TEST_F(MenuWidgets, TheTooltipShowsHalfASecondAfterTheTouchWithThePopupSound) {
    cMenuButtonComponent* b = make(-1.0f);
    settle(b);
    b->OnTouchEnter(1);
    // Twenty frames are a third of a second, short of the half second needed.
    for (int i = 0; i < 20; ++i)
        frames(1);
    b->OnTouchLeave(1); // left early: nothing
    // With the 20 frames before, 60 have now passed since the touch. A wait that ran on after the
    // leave would have ended by now, so a hidden tooltip proves that leaving cancels it.
    for (int i = 0; i < 40; ++i)
        frames(1);
    EXPECT_EQ(b->m_TooltipState, cMenuButtonComponent::Tooltip_Hidden);
    EXPECT_EQ(soundCount(KELGUI::SFX_Popup), 0);

    b->OnTouchEnter(1);
    // The count starts with the second touch: the full 30 frames show that nothing of the first,
    // broken-off wait is carried over.
    int frame = 0;
    while (b->m_TooltipState == cMenuButtonComponent::Tooltip_Waiting && frame < 60) {
        frames(1);
        ++frame;
    }
    EXPECT_EQ(frame, 30) << "half a second at 60 Hz";
    EXPECT_TRUE(b->m_Tooltip.m_Node->IsVisible());
    EXPECT_EQ(soundCount(KELGUI::SFX_Popup), 1);
    // While the tooltip shows, a tap does not press.
    events();
    // The tracked touch is given the tap's id, so a mismatch of ids cannot be the reason why no
    // press follows.
    b->m_TouchNode.m_TrackedTouch = 1;
    GUI::sGestureData tap;
    tap.id = 1;
    tap.kind = GUI::Gesture_Tap;
    b->OnGesture(tap);
    EXPECT_TRUE(events().empty());
}

TEST_F(MenuWidgets, ADisabledButtonIsDimmedUnsaturatedAndTakesNoFocusAndTooltipsFallBack) {
    cMenuButtonComponent* b = make(-1.0f);
    settle(b);
    EXPECT_NEAR(saturation(b), 1.0f, 1e-6f);
    b->Disable();
    // The disabled look has two parts: the caption falls to alpha 0.4 and the saturation to 0.
    // Navigation passes the button by until Enable restores it.
    EXPECT_NEAR(alphaOf(b->m_Caption), 0.4f, 1e-4f);
    EXPECT_NEAR(saturation(b), 0.0f, 1e-6f);
    EXPECT_FALSE(b->IsNavigationActive());
    b->Enable();
    EXPECT_TRUE(b->IsNavigationActive());
    EXPECT_NEAR(saturation(b), 1.0f, 1e-6f);

    // No tooltip key has been set yet, so the fallback text comes back. Once a key is set, its
    // text from the string table is returned: TIP gives "Tip".
    EXPECT_EQ(utf8(b->GetTooltip()), "NOT_LOCALIZED_YET");
    b->SetTooltip(Qo::PureString("TIP"));
    EXPECT_EQ(utf8(b->GetTooltip()), "Tip");

    // The confirm press sounds and presses; its other kinds are swallowed, other codes not.
    events();
    auto press = pad(GUI::Button_Confirm, 0);
    EXPECT_TRUE(b->OnButtonEvent(press));
    // Returning true only swallows the repeat. It adds no event and no sound, which is why one
    // press is counted below.
    auto repeat = pad(GUI::Button_Confirm, 1);
    EXPECT_TRUE(b->OnButtonEvent(repeat));
    auto right = pad(GUI::Button_Right, 0);
    EXPECT_FALSE(b->OnButtonEvent(right));
    EXPECT_EQ(events(), std::vector<std::string>{"0,4"});
    EXPECT_EQ(soundCount(KELGUI::SFX_ButtonPress), 1);
}

TEST_F(MenuWidgets, ScriptFunctionsAreRegisteredInOrderAndActAlikeFromScriptsAndNatively) {
    std::vector<std::string> names;
    // Walks the class's property table and keeps just the functions, so the list compared below is
    // in table order.
    for (int p = 0; p < cMenuButtonComponent::s_ClassRTI.m_Properties.count; ++p) {
        cRTIProperty* property = cMenuButtonComponent::s_ClassRTI.m_Properties[p];
        if (property->IsFunction())
            names.emplace_back(property->GetName().getText(), size_t(property->GetName().getLength()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SetCaption", "SetTooltip", "SetIcon", "SetAnimDelay",
                                               "Enable", "Disable"}));

    // Two buttons get the same settings, one from a script and one by native calls by name, and
    // must end in the same state.
    cMenuButtonComponent* scripted = make(-1.0f);
    auto* native = adopt(new cMenuButtonComponent(group(), screen("A")->m_Movie, Qo::PureString("Root.Menu"),
                                                  5, -1.0f, false));
    SQVM* vm = gSQVM.GetVM();
    // The script reaches the button through an object made of its pointer and its class record.
    cSQRef button = gSQVM.CreateObjectRef(cObjectPtr(scripted, &cMenuButtonComponent::s_ClassRTI));
    ScriptVM::pushRoot(vm);
    ScriptVM::pushString(vm, "Button", -1);
    ScriptVM::pushHandle(vm, button.m_Object);
    // The root table lies under the key and the value, hence -3. Storing takes both off the stack,
    // and the pop that follows removes the table itself.
    ASSERT_TRUE(ScriptVM::storeSlot(vm, -3));
    ScriptVM::pop(vm, 1);
    // Compiles the text and calls it with the root table as its only argument, the script's
    // "this". The result tells whether the call ran without an error.
    auto run = [&](const std::string& text, const char* source) {
        const int top = ScriptVM::getTop(vm);
        cSQRef closure = gSQVM.CompileBuffer(Qo::PureString(text.data(), int(text.size())), source);
        EXPECT_FALSE(closure.IsNull());
        closure.Push(vm);
        ScriptVM::pushRoot(vm);
        const bool ran = ScriptVM::call(vm, 1, false);
        // Puts the stack back to its height before the call, whether the call worked or failed, so
        // runs do not pile up values.
        ScriptVM::setTop(vm, top);
        return ran;
    };
    // The path starts from this source file, so the test finds the script whatever the working
    // directory is.
    std::ifstream in(gltest::SourceFolder(__FILE__) / ".." / "gui" / "scripts" / "widgets" /
                     "menu_button.script");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(run(text.str(), "menu_button.script"));

    const cObjectPtr object(native, &cMenuButtonComponent::s_ClassRTI);
    // The template argument spells out the parameter type of the function that is called by name.
    EXPECT_TRUE(object.CallVoidFunction<const Qo::PureString&>("SetCaption", Qo::PureString("CAP")));
    EXPECT_TRUE(object.CallVoidFunction<const Qo::PureString&>("SetTooltip", Qo::PureString("TIP")));
    EXPECT_TRUE(object.CallVoidFunction<bool>("SetIcon", true));
    EXPECT_TRUE(object.CallVoidFunction<float>("SetAnimDelay", 0.25f));
    EXPECT_TRUE(object.CallVoidFunction<>("Disable"));
    for (cMenuButtonComponent* b : {scripted, native}) {
        // The button keeps the key as given, while the caption node shows the text looked up for
        // it: "CAP" is stored and "Sound" is displayed.
        EXPECT_EQ(std::string(b->m_CaptionKey.getText(), size_t(b->m_CaptionKey.getLength())), "CAP");
        EXPECT_EQ(utf8(b->GetTooltip()), "Tip");
        EXPECT_TRUE(b->m_Icon.m_Node->IsVisible());
        EXPECT_FLOAT_EQ(b->m_Delay, 0.25f);
        EXPECT_FALSE(b->IsNavigationActive());
        EXPECT_EQ(utf8(b->m_Caption.AsText()->m_Content.GetText()), "Sound");
    }

    LogLines lines(log_squirrel);
    EXPECT_FALSE(run("\n\nButton.SetCaption(\"OPT_ON\", 2)", "wrong_count.script"));
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("wrong_count.script"), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[0].find("3"), std::string::npos) << lines.lines[0];
    // The failed call must not have reached the button, so the earlier key stays.
    EXPECT_EQ(std::string(scripted->m_CaptionKey.getText(), size_t(scripted->m_CaptionKey.getLength())),
              "CAP");

    // The script machine is global, so the slot is set to null to keep its root table from holding
    // on to this test's button.
    ScriptVM::pushRoot(vm);
    ScriptVM::pushString(vm, "Button", -1);
    ScriptVM::pushNull(vm);
    ScriptVM::storeSlot(vm, -3);
    ScriptVM::pop(vm, 1);
}

TEST_F(MenuWidgets, TheMetroMenuButtonWaitsOutItsDelayWhenLeftEarlyElsePlaysOut) {
    auto* early = new cMETROMenuButtonComponent(group(), movie(), Qo::PureString("Root.Metro"), 8);
    EXPECT_LE(early->m_Delay, kMenuWidgetNoDelay) << "no delay at first";
    // Set before the rig adopts the button, so the delay is in place from its first frame.
    early->SetAnimDelay(0.1f);
    adopt(early);
    frames(1);
    // One frame is far less than the 0.1 s delay, so the button is left before it has come in. It
    // goes through the delay states and plays no out clip.
    early->Deactivate();
    EXPECT_EQ(early->m_State, cMETROMenuButtonComponent::State_OutDelay);
    for (int i = 0; i < 30 && early->m_State == cMETROMenuButtonComponent::State_OutDelay; ++i)
        frames(1);
    EXPECT_EQ(early->m_State, cMETROMenuButtonComponent::State_OutDelayDone);
    EXPECT_FALSE(early->IsFlagSet(GUI::ComponentFlag_Deactivating));

    // This one keeps the default of no delay and reaches idle first, so leaving it plays clip 1 to
    // the end and then hides the caption.
    auto* late = adopt(new cMETROMenuButtonComponent(group(), movie(), Qo::PureString("Root.Metro"), 9));
    for (int i = 0; i < 30 && late->m_State != cMETROMenuButtonComponent::State_Idle; ++i)
        frames(1);
    ASSERT_EQ(late->m_State, cMETROMenuButtonComponent::State_Idle);
    late->Deactivate();
    EXPECT_EQ(late->m_State, cMETROMenuButtonComponent::State_Out);
    EXPECT_EQ(clip(late->m_Anim), 1);
    for (int i = 0; i < 30 && late->m_State == cMETROMenuButtonComponent::State_Out; ++i)
        frames(1);
    EXPECT_EQ(late->m_State, cMETROMenuButtonComponent::State_OutDone);
    EXPECT_FALSE(late->m_Caption.m_Node->IsVisible()) << "hidden";
}

TEST_F(MenuWidgets, TheMetroMenuButtonFocusesWithItsClipsAndPressesByPadAndByTap) {
    auto* b = adopt(new cMETROMenuButtonComponent(group(), movie(), Qo::PureString("Root.Metro"), 9));
    for (int i = 0; i < 30 && b->m_State != cMETROMenuButtonComponent::State_Idle; ++i)
        frames(1);
    ASSERT_EQ(b->m_State, cMETROMenuButtonComponent::State_Idle);
    events();
    b->OnFocused();
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(clip(b->m_Anim), 2) << "select";
    b->OnFocusLost();
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(clip(b->m_Anim), 3) << "default";
    // One event for both calls: gaining focus is reported, losing it is not.
    EXPECT_EQ(events(), std::vector<std::string>{"1,9"});

    auto press = pad(GUI::Button_Confirm, GUI::ButtonFlag_Press);
    EXPECT_TRUE(b->OnButtonEvent(press));
    auto repeat = pad(GUI::Button_Confirm, 1);
    EXPECT_TRUE(b->OnButtonEvent(repeat)) << "swallowed without a press";
    auto other = pad(GUI::Button_Left, GUI::ButtonFlag_Press);
    EXPECT_FALSE(b->OnButtonEvent(other));
    EXPECT_EQ(events(), std::vector<std::string>{"0,9"});
    EXPECT_EQ(soundCount(KELGUI::SFX_ButtonPress), 1);

    // The area is centred 0.8 units below the middle: pixel (160, 200) of 320 x 240.
    script("1 touch 1 down 0.5 0.8333\n3 touch 1 up 0.5 0.8333\n");
    // Six frames carry the script past both of its steps, the touch down at 1 and the up at 3.
    frames(6);
    const std::vector<std::string> got = events();
    EXPECT_EQ(count(got, "0,9"), 1);
    EXPECT_EQ(count(got, "1,9"), 1) << "the finger focused it first";
    // One press sound from the pad earlier and one from the tap.
    EXPECT_EQ(soundCount(KELGUI::SFX_ButtonPress), 2);
}

TEST_F(MenuWidgets, TheMenuSetButtonPressesWithItsSoundAndPlaysItsFocusClips) {
    auto* b = adopt(new cMenuSetButtonComponent(group(), movie(), Qo::PureString("Root.Switch"), 2));
    events();
    b->OnFocused();
    // This button's clips are numbered differently from the menu buttons': 0 on focus and 1 on its
    // loss.
    EXPECT_EQ(clip(b->m_Anim), 0);
    b->OnFocusLost();
    EXPECT_EQ(clip(b->m_Anim), 1);
    auto press = pad(GUI::Button_Confirm, 0);
    EXPECT_TRUE(b->OnButtonEvent(press));
    auto repeat = pad(GUI::Button_Confirm, 1);
    // Unlike the menu buttons, this one lets the repeat of the confirm button pass on.
    EXPECT_FALSE(b->OnButtonEvent(repeat));
    b->m_TouchNode.m_TrackedTouch = 1;
    GUI::sGestureData tap;
    tap.id = 1;
    tap.kind = GUI::Gesture_Tap;
    b->OnGesture(tap);
    EXPECT_TRUE(tap.flags & GUI::GestureFlag_Consumed);
    // One focus, one pad press and one tap. The lost focus and the repeat leave no entry.
    EXPECT_EQ(events(), (std::vector<std::string>{"1,2", "0,2", "0,2"}));
    EXPECT_EQ(soundCount(KELGUI::SFX_ButtonPress), 2);
}

TEST_F(MenuWidgets, TheSwitchChangesAtOnceAndMovesItsLightWhenTheFadeReachesZero) {
    auto* s = adopt(new cMenuSetSwitchComponent(group(), movie(), Qo::PureString("Root.Switch"), 3));
    ASSERT_EQ(s->m_Entries.getCount(), 2);
    // Tells whether the named space of a side's model is visible. A name that is not found counts
    // as dark, so a wrong name fails the checks that expect light.
    auto light = [&](const cGUIQOMovieNodeOwner& side, const char* name) {
        Qo::Fp::Space* space =
            cGUIQOMovieNode::AsModelNode(side.m_Node)->FindSpaceByName(Qo::PureString(name));
        return space != nullptr && space->visible;
    };
    EXPECT_EQ(s->GetSelected(), 0);
    EXPECT_TRUE(light(s->m_PrevButtonNode, "gui_choser_on"));
    EXPECT_TRUE(light(s->m_NextButtonNode, "gui_choser_off"));
    events();
    for (int kind : {2, 3}) {
        auto ignored = pad(GUI::Button_Confirm, kind);
        EXPECT_FALSE(s->OnButtonEvent(ignored));
    }
    EXPECT_EQ(s->GetSelected(), 0);
    // The selection moves from 0 to 1 within this call, although the event is reported as not
    // consumed.
    auto confirm = pad(GUI::Button_Confirm, 0);
    EXPECT_FALSE(s->OnButtonEvent(confirm)) << "never consumed";
    EXPECT_EQ(s->GetSelected(), 1);
    EXPECT_EQ(events(), std::vector<std::string>{"4,3"});
    EXPECT_EQ(soundCount(KELGUI::SFX_SettingsOnOff), 1);
    const float full = s->m_FullAlpha;
    int updates = 0;
    // The selection is already 1, but the old side stays lit until the fade reaches zero.
    while (light(s->m_PrevButtonNode, "gui_choser_on") && updates < 20) {
        frames(1);
        ++updates;
    }
    // The fade takes 0.2 off the alpha per update. From a full alpha of 1 that is 5 updates; the
    // small amount subtracted keeps a quotient like 5.00001 from rounding up to 6.
    EXPECT_EQ(updates, int(std::ceil(full / 0.2f - 1e-4f)));
    EXPECT_TRUE(light(s->m_NextButtonNode, "gui_choser_on"));
    EXPECT_TRUE(light(s->m_PrevButtonNode, "gui_choser_off"));
    auto previous = pad(GUI::Button_Left, 0);
    s->OnButtonEvent(previous);
    EXPECT_EQ(s->GetSelected(), 0);
}

} // namespace
