// The option kinds on real widgets of the widget rig: command buttons and their checks, the
// upper-case choice, function-driven and scripted buttons (scripts of tests/gui/scripts/menus),
// choosers filled from their custom entries and bound to an int property, and sliders writing a
// float property while they are dragged.

#include "GUI/GUIQOTextNodes.h"
#include "GUI/RTISystem/RTILog.h"
#include "KEL_GUI/Components/GUIChooser.h"
#include "KEL_GUI/Components/GUISlider.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/KELGUILog.h"

#include "glacceptance/SourceFolder.h"
#include "kelgui/support/MenuSetRig.h"
#include "kelgui/support/WidgetRig.h"
#include "support/LogLines.h"

#include <fstream>
#include <sstream>

namespace {

using namespace qotest;

// A script of the corpus as a quoted configuration text.
std::string corpusScript(const std::string& name) {
    // Finds the corpus relative to this source file, so the working directory of the run does not
    // matter. The stream is not checked: a name that cannot be opened yields an empty quoted text.
    std::ifstream in(gltest::SourceFolder(__FILE__) / ".." / "gui" / "scripts" / "menus" / name);
    std::stringstream text;
    text << in.rdbuf();
    std::string quoted = "\"";
    for (char c : text.str()) {
        // Quotes and backslashes get a backslash and a line break becomes the two characters \n,
        // so a script of several lines stays one quoted value. For example x("a") followed by a
        // line break becomes x(\"a\")\n.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return quoted + "\"";
}

// Joins a menu set read from configuration text to real components. A test calls build, adds its
// components, then calls activate to lay the options over them; after that set.OnEvent plays the
// part of a component reporting an event, and menu.m_Calls shows what came through.
class MenuOptions : public WidgetRig {
protected:
    void SetUp() override {
        WidgetRig::SetUp();
        // A skip in the base set-up does not end this function, so it has to leave by itself
        // before it uses the rig.
        if (IsSkipped())
            return;
        initializeRTIOnce();
        cTestMenuOption::s_Recording = true;
        set.SetInterface(&menu);
    }
    void TearDown() override {
        // Emptied while the rig is still up; the serializer itself is destroyed only after
        // TearDown has returned.
        serializer.m_Objects.removeAll();
        serializer.m_CreatedObjects.removeAll();
        WidgetRig::TearDown();
    }
    // The options text goes inside the list of the one menu. The top text stands ahead of Set and
    // holds definitions the options refer to by name, such as SEL = 20. A failed ASSERT_TRUE
    // leaves only this function, and the calling test goes on.
    void build(const std::string& options, const std::string& top = "") {
        ASSERT_TRUE(
            loadText(config, top +
                                 "Set = { Class = cGUIMenuSet\n DummyNum = 40\n DummyNameFormat = D%n\n"
                                 " Menu = [ { Class = cGUIMenuList\n Options = [ " +
                                 options + " ] } ] }\n"))
            << options;
        // Reads into the fixture's own set object through its class information, so the test keeps
        // direct access to the set and its interface.
        serializer.SerializeRoot(config, cObjectPtr(&set, &cGUIMenuSet::s_ClassRTI));
    }
    // A menu button of screen "A" (or of "P", whose caption upper-cases) with the next id.
    cMenuButtonComponent* button(bool portrait = false) {
        // The id is the number of components so far, so it equals the index in the list as long as
        // the component is added right after it is made. Events and m_ComponentId rely on that
        // match.
        auto* b = new cMenuButtonComponent(group(), portrait ? screen("P")->m_Movie : movie(),
                                           Qo::PureString("Root.Menu"), components.count, -1.0f, false);
        b->PostInitialize();
        components.add(b);
        return b;
    }
    // Hands over the component list as it stands, so the buttons or other widgets have to be added
    // before the call.
    void activate() { set.ActivateMenu(0, 0, components); }
    cGUIMenuOption* option(int i) { return set.m_Menus[0]->m_Options[i]; }

    Qo::Config config;
    cConfigSerializer serializer;
    RecordingMenuSet set;
    cTestMenuInterface menu;
    Qo::DynamicArray<GUI::cGUIComponent*> components;
};

TEST_F(MenuOptions, ButtonCommandsReachTheInterfaceAndACommandOutsideTheTableIsRefused) {
    // Capturing starts before build, so that lines written while the options are read are counted
    // too.
    LogLines lines(log_kelgui);
    std::string options;
    for (int command = 0; command <= 9; ++command)
        options += "{ Class = cGUIMenuButton\n Command = " + std::to_string(command) +
                   "\n Param = 3\n TargetScreen = Shop\n Caption = CAP }\n";
    build(options);
    // One button for each option, so button i carries command i when the events are sent by id
    // below.
    for (int i = 0; i < 10; ++i)
        button();
    activate();
    for (int i = 0; i < 10; ++i)
        set.OnEvent(i, MenuEvent_Pressed);
    // Ten presses give nine entries: commands 0 to 3, then 5 to 8, then button 9, which acts like
    // command 0 and repeats the first entry.
    EXPECT_EQ(menu.m_Calls,
              (std::vector<std::string>{"NavToScreen Shop 3", "NavBack 3", "StartPurchase 3", "StartGame 3",
                                        "OpenEula", "OpenPrivacyPolicy", "OpenCodeOfConduct",
                                        "RestorePurchases", "NavToScreen Shop 3"}))
        << "command 4 runs nothing; 9 was refused and the default 0 stays";
    EXPECT_EQ(lines.lines.size(), 1u);
    auto* first = static_cast<cMenuButtonComponent*>(components[0]);
    EXPECT_EQ(std::string(first->m_CaptionKey.getText(), size_t(first->m_CaptionKey.getLength())), "CAP");
}

TEST_F(MenuOptions, AFailedOnlineOrTableCheckStopsThePressButNotTheFocusEvents) {
    // One handler for the press and one for the focus, both calling Record. A Record entry
    // therefore shows that the event got as far as the handlers.
    const std::string handlers = "EventHandlers = [ { Class = cSimpleFunctionMenuEventHandler\n Event = 0\n"
                                 " Target = cTestMenuInterface\n Function = Record }"
                                 " { Class = cSimpleFunctionMenuEventHandler\n Event = 1\n"
                                 " Target = cTestMenuInterface\n Function = Record } ]";
    build("{ Class = cGUIMenuButton\n Command = 5\n OnlineCheck = 1\n " + handlers + " }" +
          "{ Class = cScriptedGUIMenuButton\n TableCheck = 1\n Target = cTestMenuInterface\n OnSelected = " +
          corpusScript("selected.script") + "\n " + handlers + " }" +
          "{ Class = cComplexGUIMenuButton\n TableCheck = 1\n Target = cTestMenuInterface\n OnSelected = "
          "Record\n " +
          handlers + " }");
    button();
    button();
    button();
    activate();
    // With both answers false, each press leaves the name of its check and nothing else. Button 0
    // asks for the online check, buttons 1 and 2 for the table check.
    menu.m_Online = false;
    menu.m_Table = false;
    for (int id = 0; id < 3; ++id) {
        set.OnEvent(id, MenuEvent_Pressed);
        set.OnEvent(id, MenuEvent_Focused);
    }
    // Two entries for each button: the check comes from the press, the Record from the focus
    // event, which asks no check.
    EXPECT_EQ(menu.m_Calls, (std::vector<std::string>{"CheckOnline", "Record 0", "CheckTable", "Record 1",
                                                      "CheckTable", "Record 2"}));
    menu.m_Calls.clear();
    menu.m_Online = menu.m_Table = true;
    for (int id = 0; id < 3; ++id)
        set.OnEvent(id, MenuEvent_Pressed);
    // Once a check passes, the button's own action runs before its event handlers: OpenEula and
    // then Record 0 for the first button. The Record 0 after the last CheckTable is the complex
    // button's OnSelected, called with no Param configured.
    EXPECT_EQ(menu.m_Calls,
              (std::vector<std::string>{"CheckOnline", "OpenEula", "Record 0", "CheckTable", "Record 3",
                                        "Record 1", "CheckTable", "Record 0", "Record 2"}));
}

TEST_F(MenuOptions, UpperCaseChoosesButtonsByTheirCaptionNode) {
    cMenuButtonComponent* keeps = button(false);
    cMenuButtonComponent* upper = button(true);
    auto* upperCaption = dynamic_cast<cGUIQOTextNode*>(upper->m_Caption.m_Node);
    auto* keepsCaption = dynamic_cast<cGUIQOTextNode*>(keeps->m_Caption.m_Node);
    ASSERT_NE(upperCaption, nullptr);
    ASSERT_NE(keepsCaption, nullptr);
    // The flags are set by hand on the two caption nodes, so the result does not depend on what
    // the movies configure.
    upperCaption->m_ToUpperCase = true;
    keepsCaption->m_ToUpperCase = false;
    build("{ Class = cGUIMenuButton\n UpperCase = 1\n Command = 1 }"
          "{ Class = cGUIMenuButton\n UpperCase = 0\n Command = 3 }");
    activate();
    EXPECT_EQ(option(0)->m_ComponentId, 1) << "the keep-case button is skipped";
    // The component passed over by option 0 stays free, and option 1 still takes it although its
    // id is lower.
    EXPECT_EQ(option(1)->m_ComponentId, 0);
}

TEST_F(MenuOptions, AComplexButtonAsksItsTargetAndFallsBackWithoutOne) {
    // The two options differ only in their target. The set's interface is a cTestMenuInterface, so
    // the second option, which names cGUIMenuList, finds no object to ask.
    build("{ Class = cComplexGUIMenuButton\n Target = cTestMenuInterface\n OnSelected = Record\n Param = 5\n"
          " GetCaptionText = Caption\n IsDisabled = Disabled\n IsActive = Shown\n Caption = CAP }"
          "{ Class = cComplexGUIMenuButton\n Target = cGUIMenuList\n OnSelected = Record\n"
          " GetCaptionText = Caption\n IsDisabled = Disabled\n IsActive = Shown\n Caption = CAP }");
    cMenuButtonComponent* a = button();
    cMenuButtonComponent* b = button();
    menu.m_Disabled = true;
    activate();
    // The caption function receives the name given in OnSelected, here Record. The second option
    // adds no call.
    EXPECT_EQ(menu.m_Calls, std::vector<std::string>{"Caption Record"});
    EXPECT_EQ(a->m_CaptionKey.getLength(), 0) << "the returned text replaces the key";
    EXPECT_FALSE(a->IsFlagSet(ComponentFlag_NavEnabled));
    EXPECT_EQ(std::string(b->m_CaptionKey.getText(), size_t(b->m_CaptionKey.getLength())), "CAP");
    EXPECT_TRUE(b->IsFlagSet(ComponentFlag_NavEnabled));
    menu.m_Calls.clear();
    // The events go straight to the set, so the cleared navigation flag of the first button does
    // not hold its press back. Only the first option has a target to call, with its Param 5.
    set.OnEvent(0, MenuEvent_Pressed);
    set.OnEvent(1, MenuEvent_Pressed);
    EXPECT_EQ(menu.m_Calls, std::vector<std::string>{"Record 5"});

    menu.m_Shown = false;
    menu.m_Disabled = false;
    activate();
    EXPECT_EQ(option(0)->m_ComponentId, -1) << "IsActive false: not shown";
    // A hidden option uses up no component, so the second option moves from button 1 to button 0.
    EXPECT_EQ(option(1)->m_ComponentId, 0) << "without target it is shown";
}

TEST_F(MenuOptions, ScriptedMenusAndButtonsRunTheirScriptsWithInterfaceAndButton) {
    LogLines lines(log_squirrel);
    ASSERT_TRUE(loadText(
        config, "Set = { Class = cGUIMenuSet\n DummyNum = 40\n"
                " Menu = [ { Class = cGUIScriptedMenuList\n Target = cTestMenuInterface\n"
                " OnPreActivate = " +
                    corpusScript("pre_activate.script") +
                    "\n Options = [ { Class = cScriptedGUIMenuButton\n Target = cTestMenuInterface\n"
                    " OnRefresh = " +
                    corpusScript("refresh_caption.script") +
                    "\n IsActive = " + corpusScript("is_active_fails.script") +
                    "\n CheckComponent = " + corpusScript("check_component.script") + " } ] } ] }\n"));
    serializer.SerializeRoot(config, cObjectPtr(&set, &cGUIMenuSet::s_ClassRTI));
    cMenuButtonComponent* b = button();
    activate();
    EXPECT_EQ(menu.m_Calls, (std::vector<std::string>{"Record 7", "Record 2", "Record 1"}));
    EXPECT_EQ(option(0)->m_ComponentId, 0) << "a failing IsActive shows the option";
    // Four scripts run but one line is logged, and it names cSQScript::Create. It belongs to the
    // failing IsActive script; the other scripts add none.
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("cSQScript::Create"), std::string::npos) << lines.lines[0];
    EXPECT_EQ(std::string(b->m_CaptionKey.getText(), size_t(b->m_CaptionKey.getLength())), "CAP");

    auto* scripted = dynamic_cast<cScriptedGUIMenuButton*>(option(0));
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->GetButtonObject().object, static_cast<void*>(b));
    scripted->Reset();
    // Takes the option back to a state without a button, so CheckComponent has to supply the
    // candidate itself, and an object left behind would be seen by the last check.
    scripted->m_ScriptButton = nullptr;
    EXPECT_TRUE(scripted->CheckComponent(b));
    EXPECT_TRUE(scripted->GetButtonObject().IsNull()) << "the candidate is cleared after the check";
}

TEST_F(MenuOptions, ChooserEntriesComeFromPatternsListsAndNumbers) {
    LogLines lines(log_kelgui);
    // The pattern gives OPT_0 and OPT_1 with their index as value. UserData SEL is looked up in
    // the definition placed on top and becomes 20. The bare word and the key of 33 characters give
    // no option, which leaves 2 + 1 + 1 = 4.
    build("{ Class = cGUIMenuChooser\n Target = cTestMenuInterface\n Property = Int\n StepCallback = Step\n"
          " OptionsPattern = { Num = 2\n Key = OPT_%n }\n"
          " Options = [ { Key = OPT_ON\n UserData = SEL } plain { Key = " +
              std::string(33, 'K') +
              "\n UserData = 1 } ]\n"
              " NumericOptions = [ 1000000 ] }",
          "SEL = 20\n");
    auto* c = new cGUIChooser(group(), movie(), Qo::PureString("Root.Chooser"), {}, 0, -1.0f);
    c->PostInitialize();
    components.add(c);
    menu.m_Int = 20;
    activate();
    ASSERT_EQ(c->GetOptionCount(), 4) << "the over-long key is dropped";
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(c->m_Options[0].m_Value, 0);
    EXPECT_EQ(c->m_Options[1].m_Value, 1);
    EXPECT_EQ(c->m_Options[2].m_Value, 20);
    EXPECT_EQ(utf8(c->GetOptionName(2)), "On");
    EXPECT_EQ(utf8(c->GetOptionName(3)), "1,000,000");
    // The property holds 20, and the values in order are 0, 1, 20 and 1000000, so the matching
    // index is 2. Selection works on indexes, the property on values.
    EXPECT_EQ(c->GetSelected(), 2);
    EXPECT_EQ(c->m_StepCallback(1, 1, c), 3) << "the target's step function";

    menu.m_Int = 99;
    set.Refresh();
    EXPECT_EQ(c->GetSelected(), 2) << "an unknown value keeps the selection";
    c->SetSelected(3);
    // The property is written in answer to this event, and it receives the value of entry 3, not
    // its index.
    set.OnEvent(0, MenuEvent_ValueChanged);
    EXPECT_EQ(menu.m_Int, 1000000);
}

TEST_F(MenuOptions, ADraggedSliderWritesOnEveryMovingAndSetEventAndRefreshWritesNothing) {
    build("{ Class = cGUIMenuSlider\n Target = cTestMenuInterface\n Property = Volume }");
    auto* s = new cGUISlider(group(), movie(), Qo::PureString("Root.Slider"), {}, 0, -1.0f);
    s->PostInitialize();
    components.add(s);
    menu.m_Volume = 0.2f;
    activate();
    EXPECT_FLOAT_EQ(s->GetValue(), 0.2f);
    EXPECT_FLOAT_EQ(s->m_Descriptor.m_Margin, 0.07f);
    // Waits for the slider to become ready, with a limit of 120 frames so that a slider that never
    // does fails the assertion instead of hanging.
    for (int i = 0; i < 120 && s->m_State != cGUISlider::State_Ready; ++i)
        frames(1);
    ASSERT_EQ(s->m_State, cGUISlider::State_Ready);
    // Throws away the events of the start-up, so the emptiness check below covers just the refresh
    // and the frame after it.
    events();
    set.Refresh();
    frames(1);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(menu.m_VolumeWrites, 0);

    int moving = 0, set_ = 0;
    auto forward = [&] {
        for (const std::string& e : events()) {
            // An event is text of the form kind,id: "4,0" is split at the comma into kind 4 for
            // component 0. Each one is counted and then passed on to the set as the screen would
            // do.
            const int kind = std::stoi(e.substr(0, e.find(',')));
            moving += kind == MenuEvent_ValueChanging ? 1 : 0;
            set_ += kind == MenuEvent_ValueChanged ? 1 : 0;
            set.OnEvent(std::stoi(e.substr(e.find(',') + 1)), kind);
        }
    };
    // Holds the button until the value reaches 0.8 within 0.0001. The limit of 200 steps ends a
    // stuck slider, which the last check then reports; that check also fails if the slide runs
    // past 0.8.
    for (int i = 0; i < 200 && s->GetValue() < 0.8f - 1e-4f; ++i) {
        auto held = pad(GUI::Button_Right, GUI::ButtonFlag_Held);
        s->OnButtonEvent(held);
        frames(1);
        forward();
    }
    auto release = pad(GUI::Button_Right, GUI::ButtonFlag_Press);
    s->OnButtonEvent(release);
    frames(1);
    forward();
    // Setting the value it already has may raise an event as well; forwarding afterwards keeps the
    // counts and the writes in step.
    s->SetValue_(s->GetValue());
    forward();
    // each step sets the value (kind 4); the end of the slide is kind 5
    EXPECT_GT(set_, 10);
    EXPECT_GE(moving, 1);
    // Ties one write to each forwarded event, however many steps the slide took.
    EXPECT_EQ(menu.m_VolumeWrites, moving + set_);
    EXPECT_NEAR(menu.m_Volume, 0.8f, 1e-4f);
}

} // namespace
