// The controls screen in a screen layer: the warning and top-text rules over nudge type,
// vibration and language, the Default reset through the chooser's event, the flipper mapping,
// optional nodes left out, the account states sent on every close, a rotation mid-"in".

#include "kelgui/support/ScreenLayerRig.h"

#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Screens/ControlsScreens.h"
#include "PlatformLib/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Runs the full and the mobile controls screen inside a screen layer built from small generated
// configs, and checks what they show, store and send. The fixture puts a recording telemetry in
// place of the current one, and clears the pending save process so that a test can tell whether a
// close or a turn made a new one. Tests usually set the profile first, then build the layer, start
// a screen and run frames until it has settled. Profile, telemetry and process manager are global,
// so TearDown puts them back or resets them.
struct StateSpy : Seams::Telemetry {
    std::vector<std::string> states;
    void setFloatState(const Qo::PureString& name, float value) override {
        // std::to_string prints six decimals, so 0.25 is recorded as "NudgeSensitivity=0.250000";
        // expected strings must use that form.
        states.push_back(text(name) + "=" + std::to_string(value));
    }
    void setBoolState(const Qo::PureString& name, bool value) override {
        states.push_back(text(name) + "=" + (value ? "true" : "false"));
    }
    void setIntState(const Qo::PureString& name, int value) override {
        states.push_back(text(name) + "=" + std::to_string(value));
    }
    static std::string text(const Qo::PureString& s) {
        return std::string(s.getText(), size_t(s.getLength()));
    }
};

// The nodes a controls movie may leave out. Tests pass the whole array as the pointer pair
// {kAllNodes, kAllNodes + 4}, which builds the vector from a range; a changed number of entries
// needs the 4 changed as well.
const char* const kAllNodes[] = {"NudgeType", "Rumble", "ArmSensitivity", "RumbleChooser"};

class ControlsScreenTest : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        previousTelemetry = Seams::current.telemetry;
        Seams::current.telemetry = &spy;
        saved = userProfile.controlSection().values;
        // Starts empty, so a process found later was made by the test's own close or turn.
        gSaveProcess = nullptr;
    }
    void TearDown() override {
        host->language = "eng";
        // The layer is torn down while the spy is still installed, so states sent by that close go
        // to the spy and not to the previous telemetry.
        ScreenLayerRig::TearDown();
        // The spy is a member of the fixture and dies with it, so the global pointer must be put
        // back here.
        Seams::current.telemetry = previousTelemetry;
        userProfile.controlSection().values = saved;
        // The close's save process must not outlive the test.
        gSaveProcess = nullptr;
        PlatformLib::gProcessManager.Reset();
    }
    // A controls movie with the required nodes and the optional ones named.
    void make(const std::vector<std::string>& optional, bool warning = true) {
        // These three are in the movie for every test; the names in optional are added to the same
        // group.
        std::string controls = "  Controls = { Class = cGUIQOGroupNode\n"
                               "    Nudge = { Class = cGUIQOGroupNode }\n"
                               "    Default = { Class = cGUIQOGroupNode }\n"
                               "    ClipArea = { Class = cGUIQOGroupNode }\n";
        for (const std::string& node : optional)
            controls += "    " + node + " = { Class = cGUIQOGroupNode }\n";
        controls += "  }\n";
        write("c.cfg",
              "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  Anim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n" +
                  std::string(warning ? "  WarningAnim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n" : "") +
                  controls + "}\n");
        // Movie and MovieP name the same config, so a turned display finds the same nodes. "Menu"
        // gives the tests a screen to go forward to, which closes this one.
        createOriented(
            " Controls = { Movie = c.cfg\n MovieP = c.cfg\n Handler = { Class = cControlsScreen } }\n" +
            screenGroup("Menu"));
    }
    void makeMobile() {
        // No Controls group here: the mobile screen is driven through its property methods instead
        // of component nodes.
        write("m.cfg", "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
                       "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
                       "  Anim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                       "  WarningAnim = { Class = cGUIQOAnimNode\n File = bg.qoa } }\n");
        createOriented(
            " Mobile = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = cMobileControlsScreen\n"
            " CustomInterface = cMobileControlsScreenInterface } }\n" +
            screenGroup("Menu"));
    }
    cMobileControlsScreen* mobile() const { return handler<cMobileControlsScreen>("Mobile"); }
    cControlsScreen* controls() const { return handler<cControlsScreen>("Controls"); }
    void setProfile(int nudge, bool vibration) {
        userProfile.setControl_nudge(uint8_t(nudge));
        userProfile.setUseVibration(vibration);
    }
    void settle() {
        start("Controls");
        // Enough frames for the "in" to finish. The rotation test calls start() alone because it
        // needs the screen still coming in.
        frames(30);
    }

    StateSpy spy;
    Seams::Telemetry* previousTelemetry = nullptr;
    UserProfileControlValues saved;
};

TEST(ControlsRules, WarningNudgeEntryAndFlipperMapping) {
    struct Case {
        int nudge;
        bool vibration;
        bool warning;
        int entry;
    };
    // Only 14 and 18 warn, and only with vibration on. Entry 0 is type 19, entry 1 is type 17, and
    // the other types listed, even 3, fall to entry 2.
    const Case cases[] = {{18, true, true, 2},  {14, true, true, 2},  {18, false, false, 2},
                          {19, true, false, 0}, {17, true, false, 1}, {3, true, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nudge);
        EXPECT_EQ(ControlsRules::NeedWarning(c.nudge, c.vibration), c.warning);
        EXPECT_EQ(ControlsRules::NudgeEntry(c.nudge), c.entry);
    }
    EXPECT_FLOAT_EQ(ControlsRules::ArmFromSlider(1), 0);
    EXPECT_FLOAT_EQ(ControlsRules::ArmFromSlider(0), 0.45f);
    // The inverse mapping: (0.45 - 0.05) / 0.45 = 0.8888889.
    EXPECT_NEAR(ControlsRules::SliderFromArm(0.05f), 0.8888889f, 1e-6);
}

TEST_F(ControlsScreenTest, WarningAndTopTextFollowNudgeTypeVibrationAndLanguage) {
    struct Case {
        int nudge;
        bool vibration;
        const char* language;
        int warning;
        bool topText;
        int entry;
        int mobileWarning; // the mobile screen has no language exception
    };
    // The last row is the language exception: type 18 with vibration on would warn, but under
    // "jap" the controls screen does not, while its top text stays and the mobile screen still
    // warns.
    const Case cases[] = {
        {18, true, "eng", 1, true, 2, 1},  {14, true, "eng", 1, true, 2, 1},
        {18, false, "eng", 0, true, 2, 0}, {19, true, "eng", 0, false, 0, 0},
        {17, true, "eng", 0, false, 1, 0}, {18, true, "jap", 0, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nudge) + (c.vibration ? " on " : " off ") + c.language);
        // Language and profile are set before the layer is built, so the screen opens on them.
        host->language = c.language;
        setProfile(c.nudge, c.vibration);
        make({kAllNodes, kAllNodes + 4});
        settle();
        cControlsScreen* s = controls();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_WarningShown, c.warning);
        EXPECT_EQ(s->m_NudgeType->m_TopTextVisible, c.topText);
        EXPECT_EQ(s->m_NudgeType->GetSelected(), c.entry);
        EXPECT_EQ(s->m_RumbleChooser->GetSelected(), c.vibration ? 1 : 0);
        // The layer is rebuilt for the mobile screen with the same profile and language, then
        // dropped again for the next case.
        dropLayer();
        makeMobile();
        start("Mobile");
        frames(30);
        EXPECT_EQ(mobile()->m_WarningShown, c.mobileWarning);
        dropLayer();
    }
}

TEST_F(ControlsScreenTest, VibrationOffHidesWarningAndTopTextAndDisablesTheStrength) {
    setProfile(18, true);
    make({kAllNodes, kAllNodes + 4});
    settle();
    cControlsScreen* s = controls();
    ASSERT_EQ(s->m_WarningShown, 1);
    // SetSelected alone reaches the screen and the profile; no event is sent by hand, unlike for
    // the sliders in other tests.
    s->m_RumbleChooser->SetSelected(0);
    EXPECT_FALSE(userProfile.useVibration());
    EXPECT_EQ(s->m_WarningShown, 0);
    // Switching vibration off on the open screen hides the top text, although a screen opened on
    // type 18 with vibration already off shows it, as the third row of the case table above
    // expects.
    EXPECT_FALSE(s->m_NudgeType->m_TopTextVisible);
}

TEST_F(ControlsScreenTest, DefaultStoresNudge19ThroughTheChooserAndTheDefaults) {
    // The starting values all differ from the defaults, so a value that Default failed to write
    // would be noticed.
    setProfile(18, true);
    userProfile.SetControl_nudgeSensitivity(0.2f);
    userProfile.SetControl_rumbleSensitivity(0.9f);
    userProfile.SetControl_armSensitivity(0.3f);
    make({kAllNodes, kAllNodes + 4});
    settle();
    cControlsScreen* s = controls();
    s->OnComponentEvent(cControlsScreen::Event_Pressed, cControlsScreen::Id_Default);
    // The constant is 19, which selects entry 0 and never warns.
    EXPECT_EQ(userProfile.control_nudge(), ControlsDefaults::kScreenDefaultNudge);
    EXPECT_FALSE(userProfile.useVibration());
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.6f);
    EXPECT_FLOAT_EQ(userProfile.control_rumbleSensitivity(), 0.05f);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.05f);
    // The slider follows the stored value: a sensitivity of 0.05 stands at 0.8888889.
    EXPECT_NEAR(s->m_ArmSensitivity->GetValue(), 0.8888889f, 1e-5);
    EXPECT_EQ(s->m_WarningShown, 0);
}

TEST_F(ControlsScreenTest, PadNavigationStartsOnTheNudgeSliderAndRingsThroughDefaultAndTheBar) {
    make({kAllNodes, kAllNodes + 4});
    settle();
    cControlsScreen* s = controls();
    GUI::cGUINavigationNode* nudge = &s->m_Nudge->m_NavNode;
    GUI::cGUINavigationNode* reset = &s->m_Default->m_NavNode;
    // Down runs from nudge to Default to Back and round to nudge again. Home lies beside Back, and
    // both its up and down lead to Default, so the pad never gets stuck on the bar.
    EXPECT_EQ(s->m_NavigationLayout->m_DefaultNode, nudge);
    EXPECT_EQ(nudge->m_Down, reset);
    EXPECT_EQ(reset->m_Down, &s->m_BackNode);
    EXPECT_EQ(s->m_BackNode.m_Down, nudge);
    EXPECT_EQ(s->m_HomeNode.m_Up, reset);
    EXPECT_EQ(s->m_HomeNode.m_Down, reset);
    EXPECT_EQ(s->m_BackNode.m_Right, &s->m_HomeNode);
    EXPECT_EQ(s->m_HomeNode.m_Right, &s->m_BackNode);
}

TEST_F(ControlsScreenTest, FlipperSliderWritesTheMappedSensitivity) {
    make({kAllNodes, kAllNodes + 4});
    settle();
    cControlsScreen* s = controls();
    for (float v : {1.0f, 0.0f, 0.5f}) {
        // SetValue only moves the slider here; the event below makes the screen read it and store
        // the result, for example 0.5 as 0.225.
        s->m_ArmSensitivity->SetValue(v);
        s->OnComponentEvent(cControlsScreen::Event_ValueChanged, cControlsScreen::Id_ArmSensitivity);
        EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.45f - 0.45f * v);
    }
}

TEST_F(ControlsScreenTest, OptionalNodesAbsentLeaveTheirComponentsOut) {
    setProfile(14, true);
    // Only the chooser's node is present, and the warning animation is left out too.
    make({"RumbleChooser"}, false);
    settle();
    cControlsScreen* s = controls();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->m_Nudge, nullptr);
    EXPECT_NE(s->m_Default, nullptr);
    EXPECT_EQ(s->m_NudgeType, nullptr);
    EXPECT_EQ(s->m_Rumble, nullptr);
    // Its node exists, yet the component stays null while NudgeType, Rumble and ArmSensitivity are
    // absent.
    EXPECT_EQ(s->m_RumbleChooser, nullptr);
    EXPECT_EQ(s->m_ArmSensitivity, nullptr);
    // Both events must cope with null components; Default still writes its values to the profile,
    // as the 0.6 below shows.
    s->OnComponentEvent(cControlsScreen::Event_Pressed, cControlsScreen::Id_Default);
    s->OnComponentEvent(cControlsScreen::Event_Pressed, cControlsScreen::Id_RumbleChooser);
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.6f);
    EXPECT_EQ(s->m_WarningShown, 0);
}

TEST_F(ControlsScreenTest, EveryCloseSendsTheFourStatesEvenUnchanged) {
    // The values are set before the screen opens and no control is touched, so whatever is sent
    // comes from the close itself.
    setProfile(17, false);
    userProfile.SetControl_nudgeSensitivity(0.25f);
    userProfile.SetControl_rumbleSensitivity(0.5f);
    make({kAllNodes, kAllNodes + 4});
    settle();
    // Merely opening the screen must not have started a save, or the check after the close would
    // prove nothing.
    ASSERT_FALSE(gSaveProcess);
    forward("Menu");
    frames(30);
    EXPECT_TRUE(gSaveProcess);
    const std::vector<std::string> expected = {"NudgeSensitivity=0.250000", "Vibration=false",
                                               "VibrationStrength=0.500000", "NudgeType=17"};
    // Comparing whole vectors fixes the order as well and allows no fifth or repeated state.
    EXPECT_EQ(spy.states, expected);
}

// A reloaded profile reaches the shown screen through the profile handler's event; once the screen
// has left, a reload changes nothing on it.
TEST_F(ControlsScreenTest, AReloadedProfileIsShownWhileTheScreenIsUpAndNotAfterItLeft) {
    setProfile(19, false);
    userProfile.SetControl_nudgeSensitivity(0.25f);
    make({kAllNodes, kAllNodes + 4});
    settle();
    ASSERT_FLOAT_EQ(controls()->m_Nudge->GetValue(), 0.25f);
    ASSERT_EQ(controls()->m_NudgeType->GetSelectedData(), 19);

    // Writing the profile does not update the screen by itself; it reads the new values when
    // loadedEvent is triggered.
    setProfile(17, true);
    userProfile.SetControl_nudgeSensitivity(0.75f);
    cUserProfileHandler::Get()->loadedEvent.Trigger();
    EXPECT_FLOAT_EQ(controls()->m_Nudge->GetValue(), 0.75f);
    EXPECT_EQ(controls()->m_NudgeType->GetSelectedData(), 17);
    EXPECT_EQ(controls()->m_RumbleChooser->GetSelected(), 1);

    forward("Menu");
    frames(30);
    // Leaving the screen has to end the listening, or the next trigger would still refresh it.
    ASSERT_FALSE(controls()->m_ProfileListener.IsListening());
    userProfile.SetControl_nudgeSensitivity(0.5f);
    cUserProfileHandler::Get()->loadedEvent.Trigger();
    // The handler can still be reached after leaving and keeps 0.75, although the profile now says
    // 0.5.
    EXPECT_FLOAT_EQ(controls()->m_Nudge->GetValue(), 0.75f);
}

TEST_F(ControlsScreenTest, RotationMidInSendsNoSecondEnterEventAndKeepsTheValue) {
    // Created before the screen starts, so that the first enter event is in the record.
    EnterEventRecord record;
    setProfile(18, true);
    make({kAllNodes, kAllNodes + 4});
    start("Controls");
    cControlsScreen* s = controls();
    s->m_Nudge->SetValue(0.33f);
    // The event stores 0.33 in the profile, so the value can outlast the teardown that the turn
    // causes.
    s->OnComponentEvent(cControlsScreen::Event_ValueChanged, cControlsScreen::Id_Nudge);
    ASSERT_FALSE(gSaveProcess);
    // From here the host reports another orientation, and the frames that follow carry out the
    // turn while the "in" is still running.
    host->osRotateDisplay = false;
    host->orientation = 1;
    frames(30);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    // The teardown for the turn writes the profile too.
    EXPECT_TRUE(gSaveProcess);
    // One enter event in total: the screen coming back after the turn must not count as a second
    // entry.
    EXPECT_EQ(std::count(record.lines.begin(), record.lines.end(), std::string("enter Controls")), 1);
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.33f);
    // The handler is looked up again, so the check does not rest on a pointer taken before the
    // turn.
    EXPECT_NEAR(controls()->m_Nudge->GetValue(), 0.33f, 1e-6);
}

TEST_F(ControlsScreenTest, MobilePropertiesAndResetTo17) {
    setProfile(18, true);
    userProfile.SetControl_armSensitivity(0.05f);
    makeMobile();
    start("Mobile");
    frames(30);
    cMobileControlsScreen* m = mobile();
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->GetArmSensitivity(), 0.8888889f, 1e-5);
    m->SetArmSensitivity(1);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0);
    // Type 18 warns only with vibration on, so switching it off clears the warning and switching
    // it on brings it back.
    m->SetRumbleState(0);
    EXPECT_EQ(m->m_WarningShown, 0);
    EXPECT_TRUE(m->IsRumbleDisabled(Qo::PureString()));
    m->SetRumbleState(1);
    EXPECT_EQ(m->m_WarningShown, 1);
    // Type 14 falls under the same rule as 18, so the warning stays.
    m->SetNudgeType(14);
    EXPECT_EQ(m->m_WarningShown, 1);
    m->OnResetToDefault(0);
    // The mobile reset stores 17, not the 19 of the full screen's Default, and under 17 the nudge
    // sensitivity counts as disabled.
    EXPECT_EQ(userProfile.control_nudge(), ControlsDefaults::kMobileResetNudge);
    EXPECT_TRUE(m->IsNudgeSensitivityDisabled(Qo::PureString()));
    EXPECT_FALSE(userProfile.useVibration());
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.6f);
    EXPECT_FLOAT_EQ(userProfile.control_rumbleSensitivity(), 0.05f);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.05f);
    EXPECT_EQ(m->m_WarningShown, 0);
}

TEST_F(ControlsScreenTest, MobileScriptTableAndInterfaceReachTheScreen) {
    // These are the names a script looks up; a property renamed or dropped from the class table
    // would come back null here.
    for (const char* name : {"NudgeType", "NudgeSensitivity", "ArmSensitivity", "RumbleState",
                             "RumbleSensitivity", "IsNudgeSensitivityDisabled", "IsArmSensitivityDisabled",
                             "IsRumbleDisabled", "IsVibratorNotAvailable", "OnResetToDefault", "StartGame"})
        EXPECT_NE(cMobileControlsScreen::s_ClassRTI.GetProperty(Qo::PureString(name)), nullptr) << name;
    makeMobile();
    start("Mobile");
    cMobileControlsScreenInterface bound;
    bound.m_Screen = mobile();
    // The cast goes from the interface object to the screen it is bound to, so the result must be
    // that same screen and not the interface.
    cObjectPtr screen = cMobileControlsScreenInterface::ScreenCast(cObjectPtr(&bound, bound.GetClass()));
    EXPECT_EQ(screen.object, mobile());
    EXPECT_NE(cMobileControlsScreenInterface::s_ClassRTI.FindInterfaceDefinition(
                  &cMobileControlsScreen::s_ClassRTI),
              nullptr);
}

TEST_F(ControlsScreenTest, MobileWritesOnTheRealCloseOnlyAndSendsNoStates) {
    EnterEventRecord record;
    makeMobile();
    start("Mobile");
    mobile()->SetNudgeSensitivity(0.4f);
    host->osRotateDisplay = false;
    host->orientation = 1;
    frames(30);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    // A turn alone starts no save here, whereas the full controls screen saves on its teardown for
    // the turn.
    EXPECT_FALSE(gSaveProcess);
    EXPECT_EQ(std::count(record.lines.begin(), record.lines.end(), std::string("enter Mobile")), 1);
    // The value survives the turn although no save has been started.
    EXPECT_FLOAT_EQ(mobile()->GetNudgeSensitivity(), 0.4f);
    forward("Menu");
    frames(30);
    EXPECT_TRUE(gSaveProcess);
    // The spy was installed throughout, so an empty list covers both the turn and the real close.
    EXPECT_TRUE(spy.states.empty());
}

} // namespace
