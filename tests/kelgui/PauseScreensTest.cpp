// The pause screens on the screen-layer rig: the buttons and delays per game type, the focus,
// the shortcuts that exist, Back and Home on the pad, the rule-sheet keys, the scripted screen's
// shortcuts and script functions, and the skin-only screen's tips.

#include "KEL_GUI/Screens/PauseScreens.h"

#include "App/Applet.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "KEL_GUI/Screens/TableGuideScreen.h"
#include "Qo/Random.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include "gui/support/GuiData.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenLayerRig.h"

#include "kelgui/support/ScreenEventRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Answers the online questions from two plain fields. The defaults are signed in but without
// internet, the state in which the scripted screen's dashboard shortcut shows its message.
class ScriptServices : public cMenuScreenServices {
public:
    bool ForceSignInIfNeeded() override { return signedIn; }
    bool IsInternet() override { return internet; }
    bool signedIn = true;
    bool internet = false;
};

class PauseScreens : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        if (IsSkipped())
            return;
        SetMenuScreenServices(&menuServices);
        // Every button node the native screen knows, except Trophy, Leaderboards and Feedback.
        write("p.cfg",
              "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
              "  Shortcuts = { Class = cGUIQOGroupNode\n"
              "    Options = { Class = cGUIQOGroupNode }\n Help = { Class = cGUIQOGroupNode }\n"
              "    DashBoard = { Class = cGUIQOGroupNode } }\n"
              "  Store = { Class = cGUIQOGroupNode }\n"
              "  Buttons = { Class = cGUIQOGroupNode\n"
              "    Resume = { Class = cGUIQOGroupNode }\n Restart = { Class = cGUIQOGroupNode }\n"
              "    RuleSheet = { Class = cGUIQOGroupNode }\n Statistics = { Class = cGUIQOGroupNode }\n"
              "    OpMenu = { Class = cGUIQOGroupNode } } }\n");
    }
    void TearDown() override {
        // menuServices is a member of this fixture, so the global pointer to it is cleared before
        // the member goes.
        SetMenuScreenServices(nullptr);
        ScreenLayerRig::TearDown();
        // The holder is global and the rule-sheet prefix test fills it; an entry left behind would
        // be visible to later tests.
        gTableInfoHolder.Reset();
    }
    // Builds the configuration text of one native pause screen. Both movie keys name p.cfg, so the
    // screen has the same nodes whichever of the two is used, and GameType decides which of those
    // nodes become buttons.
    static std::string pauseGroup(const std::string& name, int gameType, const std::string& keys = "") {
        return " " + name +
               " = { Movie = p.cfg\n MovieP = p.cfg\n Handler = { Class = cPauseScreen\n GameType = " +
               std::to_string(gameType) + "\n UseLayout = 0\n" + keys + " } }\n";
    }
    // Holds the three native pause screens together with the targets they navigate to. TableGuide
    // is a plain cBookScreen here, which lets the rule-sheet test read its page count.
    void createPause() {
        createPlain(pauseGroup("PauseScreen", 0) + pauseGroup("SSPauseScreen", -1) +
                    pauseGroup("MultiPauseScreen", 1) + screenGroup("StatisticsScreen") +
                    " TableGuide = { Movie = s.cfg\n MovieP = s.cfg\n Handler = { Class = cBookScreen } }\n");
    }
    cPauseScreen* pause(const std::string& name = "PauseScreen") { return handler<cPauseScreen>(name); }
    // Looks through the recorded calls, which pile up until a test clears them. Clear
    // services.calls before an action whose closing is to be checked, or an earlier close answers
    // true.
    bool closed() const {
        for (const std::string& c : services.calls)
            if (c == "close pause menu")
                return true;
        return false;
    }

    ScriptServices menuServices;
};

TEST_F(PauseScreens, MainButtonsAndDelaysFollowTheGameType) {
    createPause();
    struct Case {
        const char* screen;
        // Component id to expected delay. An id that is not a key must have no component on that
        // screen.
        std::map<int, float> main;
    };
    // Delays grow by 0.05 along the order of the buttons, not along their ids: on PauseScreen the
    // order is 2, 0, 1, 3, 4, so id 3 has 0.20 and id 4 has 0.25. A button the game type leaves
    // out takes no step, so id 3 moves up to 0.10 on MultiPauseScreen.
    const Case cases[] = {
        {"SSPauseScreen", {{0, 0.05f}, {1, 0.10f}, {3, 0.15f}}},
        {"MultiPauseScreen", {{0, 0.05f}, {3, 0.10f}}},
        {"PauseScreen", {{2, 0.05f}, {0, 0.10f}, {1, 0.15f}, {4, 0.25f}, {3, 0.20f}}},
    };
    for (const Case& c : cases) {
        cPauseScreen* screen = pause(c.screen);
        ASSERT_NE(screen, nullptr) << c.screen;
        // The movie has the same nodes for all three screens, so a missing component is the game
        // type's choice. Id 6 is in none of the maps and is expected to be absent throughout.
        for (int id : {0, 1, 2, 3, 4, 6}) {
            const auto it = c.main.find(id);
            GUI::cGUIComponent* component = screen->m_ComponentGroup->GetComponent(id, nullptr);
            if (it == c.main.end()) {
                EXPECT_EQ(component, nullptr) << c.screen << " id " << id;
                continue;
            }
            ASSERT_NE(component, nullptr) << c.screen << " id " << id;
            EXPECT_FLOAT_EQ(static_cast<cMenuButtonComponent*>(component)->m_Delay, it->second)
                << c.screen << " id " << id;
        }
        // Shortcuts only for the nodes the movie has; the running delay counts only those.
        EXPECT_FLOAT_EQ(screen->GetDelay(cPauseScreen::Id_Options), 0.05f);
        // The shortcuts count their own delays, starting again at 0.05 instead of going on after
        // the main buttons.
        EXPECT_FLOAT_EQ(screen->GetDelay(cPauseScreen::Id_Help), 0.10f);
        EXPECT_FLOAT_EQ(screen->GetDelay(cPauseScreen::Id_DashBoard), 0.15f);
        EXPECT_FLOAT_EQ(screen->GetDelay(cPauseScreen::Id_Store), 0.20f);
        for (int id : {cPauseScreen::Id_Trophy, cPauseScreen::Id_Leaderboards, cPauseScreen::Id_Feedback})
            EXPECT_EQ(screen->m_ComponentGroup->GetComponent(id, nullptr), nullptr)
                << c.screen << " id " << id;
        // Resume is where the pad starts.
        GUI::cGUIComponent* resume = screen->m_ComponentGroup->GetComponent(cPauseScreen::Id_Resume, nullptr);
        // The default node is compared as a navigation interface, since that is what the layout
        // stores, not the component pointer itself.
        EXPECT_EQ(screen->m_NavigationLayout->m_DefaultNode, resume->GetInterface<GUI::cGUINavigationNode>())
            << c.screen;
    }
}

TEST_F(PauseScreens, BackResumesOnPressesOnlyAndHomeThenBackInOneFrameIsHomeOnly) {
    createPause();
    start("PauseScreen");
    // A single-play table flow: the resume is raised for its game type.
    GameFlowObject_Table flow;
    ScreenEventCount<cVudavivResumeSingleGameEvent> resumed;
    sounds.plays.clear();

    GUI::sButtonEventData held = press(1, GUI::ButtonFlag_Held);
    // The layer may well consume the held press; what must not happen is that it closes the menu.
    // Hence the combined condition, with the plain check after it.
    EXPECT_FALSE(layer->OnButtonEvent(held) && closed()) << "a held Escape does not resume";
    EXPECT_FALSE(closed());

    // Both events go straight to the screen with no frame between them. A frame would clear the
    // leaving flag, and the Back press would then resume.
    GUI::sButtonEventData home = press(3);
    GUI::sButtonEventData back = press(1);
    EXPECT_TRUE(pause()->OnButtonEvent(home));
    EXPECT_TRUE(pause()->IsLeaving());
    EXPECT_TRUE(pause()->OnButtonEvent(back)) << "swallowed while leaving";
    EXPECT_FALSE(closed());
    EXPECT_EQ(resumed.count, 0);

    frames(1);
    EXPECT_FALSE(pause()->IsLeaving()) << "the next update clears the flag";
    // Codes 1 and 12 both act as Back. The calls are cleared in each turn, so the second code has
    // to close the menu by itself.
    for (int code : {1, 12}) {
        services.calls.clear();
        GUI::sButtonEventData e = press(code);
        EXPECT_TRUE(pause()->OnButtonEvent(e));
        EXPECT_TRUE(closed()) << code;
    }
    // Two in total, one for each code in the loop: neither the held press nor the Back swallowed
    // after Home raised a resume.
    EXPECT_EQ(resumed.count, 2);
    EXPECT_EQ(soundCount(KELGUI::SFX_Failed), 2);
    // A code the screen has no use for is reported as not handled, which leaves it to others.
    GUI::sButtonEventData other = press(5);
    EXPECT_FALSE(pause()->OnButtonEvent(other));
}

// The shortcut row's area is laid out in the landscape orientations 0 and 2, in the others only
// with "UsePortraitLayout"; a limited device takes the online shortcuts (Trophy, Leaderboards) off.
TEST_F(PauseScreens, TheShortcutRowFollowsTheOrientationAndALimitedDeviceDropsTheOnlineShortcuts) {
    // The panel and the row's rectangle stand at the same depth, 5 in front of the camera. The
    // shortcuts get a model of their own with a small rectangle, because the row places whole
    // models.
    GuiModelDescription model;
    model.root.children = {guiPlane("PanelPlane", 1.2f, 1.2f).at(0, 0, -5),
                           guiRectangle("RowRect", 1.0f, 0.2f).at(0, -0.5f, -5)};
    model.materials = {movieMaterial("P")};
    write("q.qom", buildGuiModel(model));
    GuiModelDescription button;
    button.root.children = {guiRectangle("ButtonRect", 0.2f, 0.2f)};
    button.materials = {movieMaterial("B")};
    write("b.qom", buildGuiModel(button));
    // The text ends with two closing braces: one for Area and one for the shortcut's own block,
    // which the movie text below opens with "Options = { " and the like. Dropping either
    // unbalances the configuration.
    const std::string shortcut = "Class = cGUIQOModelNode\n File = b.qom\n"
                                 " Area = { Class = cGUIQORectangleAreaNode\n Rectangle = ButtonRect } }\n";
    write("q.cfg", "Root = { Class = cGUIQOModelNode\n File = q.qom\n"
                   "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
                   "  Shortcuts = { Class = cGUIQOGroupNode\n"
                   "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = RowRect }\n"
                   "    Options = { " +
                       shortcut + "    Trophy = { " + shortcut + "    Leaderboards = { " + shortcut +
                       " }\n"
                       "  Buttons = { Class = cGUIQOGroupNode\n Resume = { Class = cGUIQOGroupNode }\n"
                       "    Statistics = { Class = cGUIQOGroupNode } } }\n");
    // Two screens alike but for UsePortraitLayout, so a difference in their layout can come from
    // that key alone. Unlike pauseGroup() they do not set UseLayout to 0.
    const std::string screens =
        " Online = { Movie = q.cfg\n MovieP = q.cfg\n Handler = { Class = cPauseScreen\n"
        " GameType = 1 } }\n"
        " Portrait = { Movie = q.cfg\n MovieP = q.cfg\n Handler = { Class = cPauseScreen\n"
        " GameType = 1\n UsePortraitLayout = 1 } }\n";
    // Without the key only 0 and 2 are laid out; with it 1 and 3 are too.
    const struct {
        int orientation;
        bool portraitLayout;
        bool laidOut;
    } cases[] = {{0, false, true},  {1, false, false}, {2, false, true},
                 {3, false, false}, {1, true, true},   {3, true, true}};
    // A laid-out shortcut's model hangs at the place the row's layout gave it.
    const auto laidOut = [](cPauseScreen* screen) {
        // Follows the button to the node it owns. m_PosSpace is null for a model that was not
        // placed, so a non-null pointer tells that the row's layout reached this shortcut.
        auto* options = static_cast<cButtonSetButton*>(
            screen->m_ComponentGroup->GetComponent(cPauseScreen::Id_Options, nullptr));
        cGUIQOModelNode* node = cGUIQOMovieNode::AsModelNode(options->m_NodeOwner.m_Node);
        return node != nullptr && node->m_PosSpace != nullptr;
    };
    for (const auto& c : cases) {
        // The screens are rebuilt for each case, so a placement made in the previous case cannot
        // pass for one made in this one.
        dropLayer();
        createPlain(screens);
        // The GUI and its host both hold an orientation and are kept equal. They are set after the
        // screens are created and before the start, so the cases hold only if the layout is
        // decided after creation: case two is built under orientation 0 and must still follow 1.
        GUI::gGUI.m_Orientation = c.orientation;
        host->orientation = c.orientation;
        const std::string name = c.portraitLayout ? "Portrait" : "Online";
        start(name);
        EXPECT_EQ(laidOut(pause(name)), c.laidOut) << c.orientation << " " << c.portraitLayout;
    }
    // Back to landscape, so the limited-device part below runs with the row laid out and the
    // global GUI is left as it was found.
    GUI::gGUI.m_Orientation = 0;
    host->orientation = 0;
    // A component that does not exist counts as inactive. On an unrestricted device the
    // expectation therefore asks for a shortcut that exists and is active.
    const auto active = [](cPauseScreen* screen, int id) {
        GUI::cGUIComponent* c = screen->m_ComponentGroup->GetComponent(id, nullptr);
        return c != nullptr && c->IsFlagSet(GUI::ComponentFlag_Active);
    };
    for (const bool limited : {false, true}) {
        dropLayer();
        createPlain(screens);
        // Set before the start, because the shortcuts are judged on the started screen. The applet
        // is global, so the value goes back to 0 after the loop.
        gApplet.limitedDevice = limited ? 1 : 0;
        start("Online");
        EXPECT_TRUE(active(pause("Online"), cPauseScreen::Id_Options)) << limited;
        for (int id : {cPauseScreen::Id_Trophy, cPauseScreen::Id_Leaderboards})
            EXPECT_EQ(active(pause("Online"), id), !limited) << limited << " " << id;
    }
    gApplet.limitedDevice = 0;
}

TEST_F(PauseScreens, ComponentEventsNavigateAndRestartWithoutAGameIsImmediate) {
    createPause();
    start("PauseScreen");
    // The first argument is the kind of event, and 0 is the activation. The same component with
    // kind 1 must leave the screen where it is.
    pause()->OnComponentEvent(1, cPauseScreen::Id_Statistics);
    EXPECT_EQ(current(), "PauseScreen") << "only activations are taken";
    pause()->OnComponentEvent(0, cPauseScreen::Id_Statistics);
    frames(4);
    EXPECT_EQ(current(), "StatisticsScreen");

    // The restart has to add the close call itself, so earlier calls are dropped.
    services.calls.clear();
    msgboxtest::MsgBoxRig boxes(true, false);
    pause()->OnComponentEvent(0, cPauseScreen::Id_Restart);
    boxes.Ticks(2);
    EXPECT_TRUE(closed()) << "no game: restart at once and close the pause";
    // An "activate" line would mean a message box was opened. With no game to lose, the restart
    // must not ask first.
    for (const std::string& line : boxes.log)
        EXPECT_EQ(line.find("activate"), std::string::npos) << line;

    ScreenEventCount<cOpenDashboardMenuEvent> dashboard;
    pause()->OnComponentEvent(0, cPauseScreen::Id_DashBoard);
    EXPECT_EQ(dashboard.count, 1);
}

TEST_F(PauseScreens, TheRuleSheetPrefixUpperCasesOnlyLetters) {
    // Digits and the underscore pass through: "Ab_9z" becomes "HTP_AB_9Z". An empty short name
    // leaves the bare prefix "HTP_", which is also what the rule-sheet test gets without a running
    // table.
    for (const auto& [shortName, expected] : std::vector<std::pair<std::string, std::string>>{
             {"dm2x", "HTP_DM2X"}, {"Ab_9z", "HTP_AB_9Z"}, {"", "HTP_"}}) {
        // Every turn adds a table under the same id 77. Without the reset, the lookup could find
        // the previous turn's entry and its short name.
        gTableInfoHolder.Reset();
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(77));
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.contextId = 77;
        entry->record.shortName = Qo::String(Qo::PureString(shortName.c_str(), int(shortName.size())));
        gTableInfoHolder.entries.add(entry);
        // The leading :: is needed: inside the test body a plain PauseScreens means the fixture
        // class, not the global-scope name that holds RuleSheetPrefix.
        const Qo::EmbeddedString<64> prefix = ::PauseScreens::RuleSheetPrefix(77);
        EXPECT_EQ(std::string(prefix.getText(), size_t(prefix.getLength())), expected);
    }
}

TEST_F(PauseScreens, TheRuleSheetNavigatesOnlyWhenItsFirstHeaderExists) {
    createPause();
    start("PauseScreen");
    // No texts have been added yet, so there is no first header and the event leaves the current
    // screen in place.
    pause()->OnComponentEvent(0, cPauseScreen::Id_RuleSheet);
    frames(4);
    EXPECT_EQ(current(), "PauseScreen");

    // No table runs here: the keys are "HTP_" and the chapter.
    addText("HTP__01_HEAD=Head");
    // The double underscore is right: the prefix "HTP_" is followed by "_01_1", the chapter and
    // its page. One header with one page text makes the single page counted at the end.
    addText("HTP__01_1=Page");
    // Sort after the last addText() and before the event that looks the keys up.
    host->texts.sort();
    pause()->OnComponentEvent(0, cPauseScreen::Id_RuleSheet);
    frames(4);
    EXPECT_EQ(current(), "TableGuide");
    EXPECT_EQ(handler<cBookScreen>("TableGuide")->GetBookPageCount(), 1);
}

TEST_F(PauseScreens, TheScriptedScreenOffersThePauseFunctionsAndItsShortcuts) {
    createPlain(" Scripted = { Movie = p.cfg\n MovieP = p.cfg\n Handler = { Class = cScriptedPauseScreen\n"
                "   CustomInterface = cPauseMenuScreenInterface } }\n" +
                screenGroup("OptionsScreen") + screenGroup("HelpScreen"));
    auto* scripted = handler<cScriptedPauseScreen>("Scripted");
    ASSERT_NE(scripted, nullptr);
    cClassRTIBase* record = scripted->GetClass();
    // Scripts reach these functions by name through the class record, so renaming one breaks the
    // scripts even though the C++ still compiles.
    for (const char* name : {"IsMultiplayLike", "IsOnlineMultiplay", "OnResume", "OnRestart", "OnRuleSheet",
                             "OnStatistics", "OnStartOpMenu", "OnExitToMainMenu"})
        EXPECT_NE(record->GetProperty(Qo::PureString(name)), nullptr) << name;
    EXPECT_FALSE(scripted->IsMultiplayLike());
    EXPECT_FALSE(scripted->IsOnlineMultiplay());
    // An assertion rather than an expectation, as the static_cast on the next line is valid only
    // for this type. The interface must point back at the very screen that created it.
    ASSERT_TRUE(scripted->m_CustomInterface.IsInstanceOf(&cPauseMenuScreenInterface::s_ClassRTI));
    EXPECT_EQ(static_cast<cPauseMenuScreenInterface*>(scripted->m_CustomInterface.object)->m_Screen,
              scripted);
    // Shortcuts on their own ids.
    for (int id : {cScriptedPauseScreen::Id_Options, cScriptedPauseScreen::Id_Help,
                   cScriptedPauseScreen::Id_DashBoard})
        EXPECT_NE(dynamic_cast<cButtonSetButton*>(scripted->m_ComponentGroup->GetComponent(id, nullptr)),
                  nullptr)
            << id;

    start("Scripted");
    // Offline the dashboard shortcut says so and still opens the dashboard.
    msgboxtest::MsgBoxRig boxes(true, false);
    // The box's texts have to exist before the shortcut is used, since the log is searched for
    // GO_ONLINE afterwards.
    boxes.addTexts({"GO_ONLINE", "MBOK"});
    ScreenEventCount<cOpenDashboardMenuEvent> dashboard;
    // menuServices.internet is false by default, which makes this the offline case. The event must
    // still be raised exactly once, with the message in addition to it and not in its place.
    scripted->OnComponentEvent(0, cScriptedPauseScreen::Id_DashBoard);
    boxes.Ticks(4);
    EXPECT_EQ(dashboard.count, 1);
    bool asked = false;
    for (const std::string& line : boxes.log)
        asked = asked || line.find("activate GO_ONLINE") != std::string::npos;
    EXPECT_TRUE(asked);

    scripted->OnComponentEvent(0, cScriptedPauseScreen::Id_Help);
    frames(4);
    EXPECT_EQ(current(), "HelpScreen");
    // Returns to the scripted screen, which the resume checks below need as the current one; hence
    // the assertion after it.
    layer->NavBack(1, 0, 0);
    frames(4);
    ASSERT_EQ(current(), "Scripted");

    // A single-play table flow: the resume is raised for its game type.
    GameFlowObject_Table flow;
    ScreenEventCount<cVudavivResumeSingleGameEvent> resumed;
    services.calls.clear();
    // Leaving for the main menu marks the screen as leaving, and the first OnResume() in the same
    // frame is swallowed. After one frame the same call closes the menu, so the count of 1 below
    // belongs to the second call.
    scripted->OnExitToMainMenu();
    scripted->OnResume(0);
    EXPECT_FALSE(closed()) << "Home first: no Back in the same frame";
    frames(1);
    scripted->OnResume(0);
    EXPECT_TRUE(closed());
    EXPECT_EQ(resumed.count, 1);
}

TEST_F(PauseScreens, TheSkinOnlyScreenRotatesFiveTipsInASeededOrder) {
    // Listed in ascending order, because the sorted result is compared with this array as it
    // stands. The text of each tip is its own key, so a shown text can be compared directly with
    // GetTipKey().
    const char* keys[] = {"LOAD_TIP_01", "LOAD_TIP_02", "LOAD_TIP_06", "LOAD_TIP_07", "LOAD_TIP_08"};
    for (const char* key : keys)
        addText(std::string(key) + "=" + key);
    host->texts.sort();
    write("so.cfg", "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
                    "  Panel = { Class = cGUIQOGroupNode\n UpperTip = { Class = cGUIQOGroupNode }\n"
                    "    LowerTip = { Class = cGUIQOGroupNode } } }\n");
    createPlain(
        " SkinOnlyScreen = { Movie = so.cfg\n MovieP = so.cfg\n Handler = { Class = cSkinOnlyScreen } }\n");
    auto* skin = handler<cSkinOnlyScreen>("SkinOnlyScreen");
    ASSERT_NE(skin, nullptr);
    // Seeded before the start, since the order is drawn when the screen is activated.
    Qo::fastRandom.state = 4321;
    start("SkinOnlyScreen");
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(skin->GetTipKey(i));
    // Sorting a copy shows that the draw is a permutation: a repeated tip would push another one
    // out and the lists would differ. The drawn order itself stays in order for the checks below.
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, std::vector<std::string>(std::begin(keys), std::end(keys))) << "each tip once";
    // The first tip is shown on activation, before any update of the test's own, and the lower
    // field starts empty.
    EXPECT_EQ(qotest::Utf8(skin->GetUpperTip()->GetText()), order[0]);
    EXPECT_EQ(skin->GetLowerTip()->GetText().getLength(), 0);

    // One tip per 480 updates, the first again after the fifth.
    std::vector<std::string> shown{order[0]};
    // 5 * 480 = 2400 updates give five changes, at 480, 960, 1440, 1920 and 2400. The first four
    // bring tips 1 to 4, and the fifth wraps round to tip 0, so shown ends with six entries.
    for (int update = 0; update < 5 * 480; ++update) {
        // A change of the next-tip index marks the moment a tip was put up, so the text is read
        // once per change and not in all 2400 updates.
        const int before = skin->GetNextTip();
        skin->OnUpdate(1.0f / 60);
        if (skin->GetNextTip() != before)
            shown.push_back(qotest::Utf8(skin->GetUpperTip()->GetText()));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{order[0], order[1], order[2], order[3], order[4], order[0]}));

    // The same seed gives the same order; another activation draws again.
    layer->Deactivate(0);
    frames(4);
    // Seeded again because the first draw and anything since have moved the generator on; the
    // order can only repeat from the same state.
    Qo::fastRandom.state = 4321;
    start("SkinOnlyScreen");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(skin->GetTipKey(i), order[i]);
}

// Keeps the usual recording and adds the rectangles sent as table viewport, as x, y, width and
// height in that order.
class ViewportServices : public RecordingScreenServices {
public:
    void SetTableViewport(int x, int y, int width, int height) override {
        viewports.push_back({x, y, width, height});
    }
    std::vector<std::vector<int>> viewports;
};

TEST_F(PauseScreens, TheGuideWindowBecomesTheTableViewportWidenedByAPixel) {
    ViewportServices viewports;
    SetScreenServices(&viewports);
    GuiModelDescription window;
    window.root.children = {guiRectangle("WinRect", 1.6f, 1.2f).at(0, 0, -5)};
    window.materials = {movieMaterial("W")};
    write("g.qom", buildGuiModel(window));
    const std::string area = "Class = cGUIQORectangleAreaNode\n Rectangle = ";
    write("g.cfg", "Root = { Class = cGUIQOModelNode\n File = g.qom\n"
                   "  Window = { Class = cGUIQOGroupNode\n Area = { " +
                       area + "WinRect } } }\n");
    // Empty uses s.cfg, which has no window area. The rectangle expected for it starts at -2 and
    // is one pixel in size, so it ends at -1, outside the display on both axes.
    createPlain(" TableGuide = { Movie = g.cfg\n MovieP = g.cfg\n Handler = { Class = cTableGuideScreen } }\n"
                " Empty = { Movie = s.cfg\n MovieP = s.cfg\n Handler = { Class = cTableGuideScreen } }\n");
    const int w = GUI::gGUI.m_Host->GetDisplayWidth();
    const int h = GUI::gGUI.m_Host->GetDisplayHeight();
    // The first screen is started and a later one is reached by going forward, as the collection
    // is already open by then.
    auto measure = [&](const std::string& name) {
        if (current().empty())
            start(name);
        else
            forward(name);
        frames(4);
        // Cleared after the frames, which may have set viewports of their own, so that the
        // explicit update is the one being measured.
        viewports.viewports.clear();
        handler<cTableGuideScreen>(name)->UpdateTableViewport();
        // Anything but exactly one call gives an empty vector, which fails the size check instead
        // of comparing a stray rectangle.
        return viewports.viewports.size() == 1 ? viewports.viewports[0] : std::vector<int>();
    };
    // The middle of the display (the camera keeps the height), one pixel wider on each side.
    const std::vector<int> middle = measure("TableGuide");
    ASSERT_EQ(middle.size(), 4u);
    // The window covers the middle half of the height. For a height of 480 the top is 120 - 1 =
    // 119 and the bottom 360 + 1 = 361, which makes the expected height 242.
    EXPECT_EQ(middle[1], h / 4 - 1);
    EXPECT_EQ(middle[3], 3 * h / 4 + 1 - (h / 4 - 1));
    // Horizontally just the centre is checked, as the width depends on the display's aspect; one
    // pixel of tolerance allows for rounding the edges.
    EXPECT_NEAR(middle[0] + middle[2] / 2.0, w / 2.0, 1.0);
    // No window area: the viewport nothing is drawn into.
    EXPECT_EQ(measure("Empty"), (std::vector<int>{-2, -2, 1, 1}));
    // Puts the fixture's services back while the local object still exists; TearDown() would
    // otherwise meet a pointer to a destroyed one.
    SetScreenServices(&services);
}

} // namespace
