// The scripted menu screen on the screen-layer rig: generic components from the movie's nodes,
// deferred menu switches, the script functions, starting a game through the tutorial offer and
// books opened by a parameter handler, with the screen's services recorded.

#include "KEL_GUI/Screens/MenuScreen.h"
#include "App/OSFeatures.h"
#include "App/PlatformUtilities.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "GUI/GUI.h"
#include "KEL_GUI/Components/MenuButtonComponent.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Screens/BookScreen.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/ShellServices.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include "gui/support/GuiData.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using namespace qotest;

// Copies by length into a standard string, so that the test framework can compare and print the
// name.
std::string nameOf(const Qo::PureString& s) {
    return std::string(s.getText(), size_t(s.getLength()));
}

// Stands in for the tutorial offer. A request is noted and its start delegate kept, and the test
// ends the offer itself by calling pending, so it can look at the state in between.
class RecordingMenuServices : public cMenuScreenServices {
public:
    PlatformLib::RCOReference<PlatformLib::Process>
    StartTutorialProcess(const Qo::Delegate<void()>& startGame) override {
        calls.push_back("tutorial");
        // Just the latest delegate is kept; a second request replaces the first.
        pending = startGame;
        // An empty reference: the screen gets no process to follow, and the kept delegate is the
        // one way on to the game.
        return nullptr;
    }

    std::vector<std::string> calls;
    Qo::Delegate<void()> pending;
};

// Builds a scripted menu screen called Main from configuration text, along with book and loading
// screens it can go to. Tests pass the menus as text to createMenus, enter a screen with start or
// forward, and let time pass with frames.
class MenuScreens : public ScreenLayerRig {
protected:
    void SetUp() override {
        ScreenLayerRig::SetUp();
        if (IsSkipped())
            return;
        // Installed before a test creates its screens, so their requests are recorded from the
        // beginning.
        SetMenuScreenServices(&services);
        // The nodes run Menu01, Menu02, Menu03 and then Menu05. The missing Menu04 is deliberate:
        // the first test checks that the search for components ends there.
        write("m.cfg", "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
                       "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
                       "  Buttons = { Class = cGUIQOGroupNode\n"
                       "    Menu01 = { Class = cGUIQOGroupNode }\n Menu02 = { Class = cGUIQOGroupNode }\n"
                       "    Menu03 = { Class = cGUIQOGroupNode }\n Menu05 = { Class = cGUIQOGroupNode }\n"
                       "  } }\n");
    }
    void TearDown() override {
        // The services are a member of this fixture while the pointer to them is global, so it has
        // to be cleared before the fixture goes.
        SetMenuScreenServices(nullptr);
        GUI::gGUI.m_Orientation = 0;
        ScreenLayerRig::TearDown();
        // The table list and the active id are global. Clearing them after the screens are torn
        // down also drops the entries that point at this fixture's preview.
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
    }
    // An installed table in the table list.
    void table(int id) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        // The same id goes into the entry, its preview and its record, so that the table is found
        // by it whichever of them is asked.
        preview.ContextID = id;
        // The entry points at the fixture's single preview. A second call would change the id that
        // the first entry sees through it, so a test adds one table at most.
        entry->preview = &preview;
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.contextId = id;
        gTableInfoHolder.entries.add(entry);
    }
    cTableInfoBase::Preview preview;
    // Tests pass command 4 where the button itself should do nothing. The extra text adds further
    // settings, such as event handlers.
    static std::string button(int command, const std::string& extra = "") {
        return "{ Class = cGUIMenuButton\n Command = " + std::to_string(command) + "\n" + extra + " }";
    }
    // A "Main" menu screen with the given menus, the book screens "BookScreen" and "TableGuide"
    // and the loading screen.
    void createMenus(const std::string& menus, bool oriented = false) {
        // Landscape and portrait use the same movie file, so a difference between orientations
        // comes from the screen and not from its model.
        const std::string screens =
            " Main = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = cMenuScreen\n"
            "   MenuSet = { Class = cGUIMenuSet\n DummyNum = 9\n Menu = [ " +
            menus + " ] } } }\n" + bookGroup("BookScreen") + bookGroup("TableGuide") +
            " LoadingScreen = { Movie = s.cfg\n MovieP = s.cfg\n Handler = { Class = TestLoadingScreen } }\n";
        if (oriented)
            createOriented(screens);
        else
            createPlain(screens);
    }
    static std::string bookGroup(const std::string& name) {
        return " " + name + " = { Movie = s.cfg\n MovieP = s.cfg\n Handler = { Class = cBookScreen } }\n";
    }
    cMenuScreen* main() { return handler<cMenuScreen>("Main"); }

    RecordingMenuServices services;
};

TEST_F(MenuScreens, ComponentsComeFromTheMenuNodesUpToTheFirstGap) {
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(4) + button(4) + " ] }");
    ASSERT_NE(main(), nullptr);
    const Qo::DynamicArray<GUI::cGUIComponent*>& components = main()->GetMenuComponents();
    // The ids start at 0 while the node names start at 01, so Menu01 is component 0.
    ASSERT_EQ(components.count, 3) << "Menu05 is not looked at";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(components[i]->GetID(), i);
        // Each button waits 0.05 longer than the one before: 0, 0.05 and 0.1 for the three.
        EXPECT_FLOAT_EQ(static_cast<cMenuButtonComponent*>(components[i])->m_Delay, 0.05f * float(i));
    }
    start("Main");
    EXPECT_EQ(current(), "Main");
    EXPECT_EQ(main()->m_MenuSet->GetCurrentMenu(), 0);
    // The menu has two options for three components, so the last component is left without one and
    // stays inactive.
    EXPECT_TRUE(components[0]->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_TRUE(components[1]->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_FALSE(components[2]->IsFlagSet(GUI::ComponentFlag_Active));
}

TEST_F(MenuScreens, TwoSwitchesBeforeTheComponentsAreIdleSwitchOnceToTheLast) {
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(4) + " ] }" +
                "{ Class = cGUIMenuList\n Options = [ " + button(4) + " ] }" +
                "{ Class = cGUIMenuList\n Options = [ " + button(4) + button(4) + " ] }");
    // Entered first so that there is a screen behind Main to go back to at the end of the test.
    start("BookScreen");
    forward("Main");
    frames(30);
    ASSERT_EQ(current(), "Main");
    // No frame runs between the two requests, so the second one arrives while the first is still
    // waiting.
    main()->ActivateMenu(1);
    main()->ActivateMenu(2);
    EXPECT_EQ(main()->m_MenuSet->GetCurrentMenu(), 0) << "nothing before the components are idle";
    // The pending flag falls when the switch has been carried out. The limit of 60 frames turns a
    // switch that never happens into a failed check.
    for (int i = 0; i < 60 && main()->m_MenuSwitchPending; ++i)
        frames(1);
    EXPECT_FALSE(main()->m_MenuSwitchPending);
    EXPECT_EQ(main()->m_MenuSet->GetCurrentMenu(), 2);
    // The current menu number alone would not show whether menu 1 was laid out for a moment. Its
    // option would then have received a component id; -1 means it has none.
    EXPECT_EQ(main()->m_MenuSet->m_Menus[1]->m_Options[0]->m_ComponentId, -1) << "menu 1 was never shown";
    EXPECT_EQ(main()->m_MenuSet->m_Menus[2]->m_Options[1]->m_ComponentId, 1);

    // The menus are numbered 0 to 2, so 3 is one past the end.
    main()->ActivateMenu(3);
    for (int i = 0; i < 60 && main()->m_MenuSwitchPending; ++i)
        frames(1);
    frames(30);
    EXPECT_EQ(current(), "BookScreen") << "past the last menu: back";
}

TEST_F(MenuScreens, AReactivationThatKeepsTheStateShowsTheCurrentMenu) {
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(4) + " ] }" +
                "{ Class = cGUIMenuList\n Options = [ " + button(4) + button(4) + " ] }");
    start("Main");
    main()->ActivateMenu(1);
    for (int i = 0; i < 60 && main()->m_MenuSwitchPending; ++i)
        frames(1);
    ASSERT_EQ(main()->m_MenuSet->GetCurrentMenu(), 1);
    // The activation is called directly, without leaving the screen, and the flags are the one
    // thing changed between the two calls. Menu 1 is current before the first, so falling back to
    // menu 0 would be noticed.
    main()->m_ActivationFlags = 255;
    main()->StartActivation();
    EXPECT_EQ(main()->m_MenuSet->GetCurrentMenu(), 1) << "kept state: the current menu, not menu 0";
    main()->m_ActivationFlags = 0;
    main()->StartActivation();
    EXPECT_EQ(main()->m_MenuSet->GetCurrentMenu(), 0);
}

TEST_F(MenuScreens, ATurnDuringASwitchShowsThatMenuPlacedForPortrait) {
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(4) + " ] }" +
                    "{ Class = cGUIMenuList\n OverflowAllowed = 1\n Options = [ " + button(4) + button(4) +
                    " ] }",
                true);
    host->osRotateDisplay = false;
    start("Main");
    main()->m_MenuSet->m_DummyNumP = 1;
    // The switch is requested and the host turned without a frame between them, so the turn meets
    // a switch that is still waiting.
    main()->ActivateMenu(1);
    host->orientation = 1;
    for (int i = 0; i < 30; ++i)
        frames(1);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    // Neither losing the request nor starting over with menu 0 would give 1 here.
    EXPECT_EQ(main()->m_MenuSet->GetCurrentMenu(), 1);
    EXPECT_EQ(main()->m_MenuSet->m_Menus[1]->m_Options[0]->m_ComponentId, 0);
    EXPECT_EQ(main()->m_MenuSet->m_Menus[1]->m_Options[1]->m_ComponentId, -1) << "two positions in portrait";
}

TEST_F(MenuScreens, ScriptFunctionsAreRegisteredInOrder) {
    std::vector<std::string> names;
    bool started = false;
    // Properties ahead of NavToScreen are passed over. From there on each name is collected to the
    // end of the list, so a function that is added, removed or moved changes the result.
    for (cRTIProperty* property : cMenuScreen::s_ClassRTI.m_Properties) {
        const std::string name(property->GetName().getText(), size_t(property->GetName().getLength()));
        started = started || name == "NavToScreen";
        if (started)
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"NavToScreen",
                                               "NavToBookScreen",
                                               "NavToLegalResourcesScreen",
                                               "IsTutorialEnabled",
                                               "IsLegalScreenEnabled",
                                               "NavToTutorialScreen",
                                               "NavToHTPScreen",
                                               "NavToControlScreen",
                                               "IsCommSettingsEnabled",
                                               "NavToCommSettingsScreen",
                                               "FeedbackMail",
                                               "TableFeatures",
                                               "WatchTrailer",
                                               "StartGame",
                                               "StartPurchase",
                                               "UpdateTable",
                                               "OpenPrivacyPolicy",
                                               "ForceSide",
                                               "IsSideChangeDisabled",
                                               "StartSingleGame",
                                               "DeleteTable",
                                               "StartOfflineGame",
                                               "StartLocalMultiGame"}));
}

TEST_F(MenuScreens, StartLocalMultiGameGoesThroughTheTutorialOffer) {
    table(7);
    gActiveTableID = 7;
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(4) + " ] }");
    start("Main");
    // Calls the function by its name through the class information, so the registration is tested
    // together with the function.
    const cObjectPtr screen(main(), &cMenuScreen::s_ClassRTI);
    EXPECT_TRUE(screen.CallVoidFunction<int>("StartLocalMultiGame", 2));
    EXPECT_EQ(services.calls, std::vector<std::string>{"tutorial"});
    // The number of players is kept on the screen at the request, because the game itself starts
    // later, from the delegate.
    EXPECT_EQ(main()->m_LocalPlayers, 2);
    auto* loading = handler<TestLoadingScreen>("LoadingScreen");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->objects.empty()) << "nothing while the offer is shown";
    ASSERT_FALSE(services.pending.function == nullptr);
    services.pending(); // the offer is done
    // The finished offer hands the loading screen exactly one object, the table's game flow, set
    // up for table 7, which was active at the request.
    ASSERT_EQ(loading->objects.size(), 1u);
    auto* hotSeat = dynamic_cast<GameFlowObject_Table*>(loading->objects[0].get());
    ASSERT_NE(hotSeat, nullptr);
    EXPECT_EQ(hotSeat->GetGameType(), 2);
    EXPECT_NE(hotSeat->GetMetaGame(), nullptr);
    EXPECT_EQ(hotSeat->GetTableInfo().contextId, 7);
    // The objects arrive at once, but the change of screen needs frames to run.
    frames(2);
    EXPECT_EQ(current(), "LoadingScreen");
    loading->objects.clear();
}

// Play pressed again while the first press's start runs starts nothing: not while the offer is up,
// not once the game went to the loading screen with the page still shown. Once the page has gone
// and comes back (the loading screen gave up), Play works again. The offer goes with the page.
TEST_F(MenuScreens, PlayIsBusyUntilItsStartEndsAndItsOfferGoesWithThePage) {
    // Does no work of its own, so the test alone decides when the offer ends.
    struct Offer : PlatformLib::Process {
        Offer() : Process("offer", true) {}
        bool OnWork(double) override { return false; }
    };
    PlatformLib::RCOReference<Offer> offer(new Offer);
    // Records like its base but returns a real process instead of an empty reference, which gives
    // the screen something to hold and to cancel.
    struct Services : RecordingMenuServices {
        PlatformLib::RCOReference<Offer> process;
        PlatformLib::RCOReference<PlatformLib::Process>
        StartTutorialProcess(const Qo::Delegate<void()>& startGame) override {
            RecordingMenuServices::StartTutorialProcess(startGame);
            return PlatformLib::RCOReference<PlatformLib::Process>(process.Get());
        }
    } offers;
    // Both references share one process, so the test can still ask it for its state after the
    // screen is gone.
    offers.process = offer;
    SetMenuScreenServices(&offers);
    table(7);
    gActiveTableID = 7;
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(3) + " ] }");
    start("Main");
    auto* loading = handler<TestLoadingScreen>("LoadingScreen");
    ASSERT_NE(loading, nullptr);
    main()->StartGame(0);
    // The second press comes while the offer is up. One recorded call proves that it was ignored
    // and not queued.
    main()->StartGame(0);
    EXPECT_EQ(offers.calls, std::vector<std::string>{"tutorial"}) << "one offer";
    offers.pending();
    ASSERT_EQ(loading->objects.size(), 1u);
    // The third press falls between the start of the game and the change of screen, when the page
    // could still take it.
    main()->StartGame(0);
    EXPECT_EQ(offers.calls.size(), 1u) << "the game went; the page is still up";
    EXPECT_TRUE(main()->IsGameStarting());
    frames(2);
    ASSERT_EQ(current(), "LoadingScreen");
    loading->objects.clear();
    // Entering the page again is what ends the busy state; emptying the loading screen's objects
    // alone is not what the check below is about.
    start("Main");
    EXPECT_FALSE(main()->IsGameStarting());
    main()->StartGame(0);
    EXPECT_EQ(offers.calls.size(), 2u);

    // The page goes while its offer runs: the offer is cancelled with it.
    EXPECT_EQ(offer->GetState(), PlatformLib::eProcessState::None);
    dropLayer();
    // Dropping the layer destroys the page, and the cancellation reaches the process through the
    // reference the page held.
    EXPECT_TRUE(offer->IsCancelled());
    // The process manager is global; it is emptied so that nothing from this test runs on in the
    // next one.
    PlatformLib::gProcessManager.Reset();
}

// The online configuration's tutorial switches at their defaults ("TutorialEnabled" and "TutorialPopUp" on),
// "TutorialPopUp" when forced is false.
struct TutorialOnline : Seams::Online {
    bool forced = true;
    bool tutorialEnabled() override { return true; }
    bool tutorialForced() override { return forced; }
};
// The GUI frame's question box and tutorial layer, recorded.
struct TutorialFrame : Seams::GuiFrame {
    std::vector<std::string> calls;
    bool layerActive = true;
    // As long as this is -1 the question counts as still open; the test writes 1 to close it.
    int closeEvent = -1;
    bool activateTutorialLayer(const Qo::PureString& layer, const Qo::PureString&) override {
        calls.push_back("layer " + nameOf(layer));
        return true;
    }
    bool tutorialLayerActive(const Qo::PureString&) override { return layerActive; }
    int showQuestion(const Qo::PureString& text, const Qo::PureString&, const Qo::PureString&) override {
        calls.push_back("question " + nameOf(text));
        return 1;
    }
    int questionCloseEvent(int) override { return closeEvent; }
};

// Through the screen's own services the real tutorial process runs: at the configuration's defaults the
// tutorial layer starts at once and the game only once it has closed; with "TutorialPopUp" off the
// "FIRST_START_TUTORIAL" question shows first. No game starts while either is up.
TEST_F(MenuScreens, StartLocalMultiGameRunsTheTutorialProcessForcedAtTheDefaults) {
    TutorialOnline online;
    TutorialFrame frame;
    // The previous seams are kept and put back at the end, since the replacements are local to
    // this test.
    Seams::Online* previousOnline = Seams::current.online;
    Seams::GuiFrame* previousFrame = Seams::current.guiFrame;
    Seams::current.online = &online;
    Seams::current.guiFrame = &frame;
    // The base class itself in place of the recording one, so that the real tutorial process is
    // started.
    cMenuScreenServices real;
    SetMenuScreenServices(&real);
    setDocumentPath(Qo::PureString(dir.path().c_str()));
    table(7);
    gActiveTableID = 7;
    createMenus("{ Class = cGUIMenuList\n Options = [ " + button(4) + " ] }");
    start("Main");
    auto* loading = handler<TestLoadingScreen>("LoadingScreen");
    ASSERT_NE(loading, nullptr);
    const cObjectPtr screen(main(), &cMenuScreen::s_ClassRTI);
    // Both rounds use the same screen and layer. Each therefore begins by resetting the profile,
    // the switches and the recorded calls, or the first round would decide the outcome of the
    // second.
    for (bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "forced" : "asked");
        userProfile.setDefaultValues(); // the tutorial not done yet
        online.forced = forced;
        frame.calls.clear();
        frame.layerActive = true;
        frame.closeEvent = -1;
        EXPECT_TRUE(screen.CallVoidFunction<int>("StartLocalMultiGame", 2));
        // The test drives the process manager by hand. A few updates let the process reach the
        // point where it waits, and further ones would leave it there.
        for (int i = 0; i < 3; ++i)
            PlatformLib::gProcessManager.Update();
        // The whole list is compared, so a forced round must not ask the question and an asked
        // round must not open the layer.
        EXPECT_EQ(frame.calls,
                  std::vector<std::string>{forced ? "layer Tutorial" : "question FIRST_START_TUTORIAL"});
        EXPECT_TRUE(loading->objects.empty()) << "no game while the tutorial or its question is up";
        // Closes whichever of the two is up in this round; the updates that follow let the process
        // notice it and start the game.
        if (forced)
            frame.layerActive = false;
        else
            frame.closeEvent = 1; // declined
        for (int i = 0; i < 3; ++i)
            PlatformLib::gProcessManager.Update();
        ASSERT_EQ(loading->objects.size(), 1u);
        auto* hotSeat = dynamic_cast<GameFlowObject_Table*>(loading->objects[0].get());
        ASSERT_NE(hotSeat, nullptr);
        EXPECT_EQ(hotSeat->GetGameType(), 2);
        EXPECT_EQ(hotSeat->GetTableInfo().contextId, 7);
        // Emptied so that the next round can again expect exactly one object.
        loading->objects.clear();
        // The page went to the loading screen; back on it, Play works again.
        frames(2);
        EXPECT_EQ(current(), "LoadingScreen");
        start("Main");
    }
    // The save process, the process manager, the profile and the document path are global and are
    // brought back here. The seams follow, as they still point at locals of this test.
    gSaveProcess = nullptr;
    PlatformLib::gProcessManager.Reset();
    userProfile.setDefaultValues();
    setDocumentPath(Qo::PureString());
    Seams::current.online = previousOnline;
    Seams::current.guiFrame = previousFrame;
}

TEST_F(MenuScreens, BooksOpenThroughAParameterHandler) {
    // Heads and paragraphs share a prefix and a two-digit page number: HELP_01_HEAD opens page 1
    // and HELP_01_1 is its first paragraph. HELP and HTP_ZEBRA have two pages each, which is where
    // the page counts below come from.
    for (const char* e : {"HELP_01_HEAD=Help", "HELP_01_1=Help a", "HELP_02_HEAD=More", "HELP_02_1=More a",
                          "HTP_ZEBRA_01_HEAD=Zebra", "HTP_ZEBRA_01_1=Zebra a", "HTP_ZEBRA_02_HEAD=Ramps",
                          "HTP_ZEBRA_02_1=Ramps a", "HELP=Help", "GUIDE=Guide"})
        addText(e);
    // Sorted once, after the last text has been added.
    host->texts.sort();
    LogLines lines(log_kelgui);
    // Command 4 does nothing, so whatever a press causes comes from the event handler and the
    // parameter object built here.
    auto book = [](const std::string& params) {
        return button(
            4, "EventHandlers = [ { Class = cParamOwnerMenuEventHandler\n Event = 0\n Target = cMenuScreen\n"
               " Function = NavToBookScreen\n Param = { " +
                   params + " } } ]");
    };
    // Button 0 opens the help book and button 1 the table guide. Button 2 passes a cGUIMenuList
    // where the function takes a cBookScreenOpenParams.
    createMenus(
        "{ Class = cGUIMenuList\n Options = [ " +
        book("Class = cBookScreenOpenParams\n Prefix = HELP\n Title = HELP\n HAlign = 2\n VAlign = 3") +
        book("Class = cBookScreenOpenParams\n TableGuide = 1\n Prefix = HTP_%n\n Title = GUIDE") +
        book("Class = cGUIMenuList") + " ] }");
    auto* help = handler<cBookScreen>("BookScreen");
    auto* guide = handler<cBookScreen>("TableGuide");
    ASSERT_NE(help, nullptr);
    ASSERT_NE(guide, nullptr);
    start("Main");

    // Another class as parameter: nothing called, one line.
    main()->OnComponentEvent(0, 2);
    frames(1);
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(current(), "Main");

    // No running table: "HTP_" has no pages, so the guide is filled but not entered.
    main()->OnComponentEvent(0, 1);
    frames(30);
    // Without a table to name, the prefix matches none of the texts added above.
    EXPECT_EQ(guide->GetBookPageCount(), 0);
    EXPECT_EQ(current(), "Main") << "a guide without pages stays";

    // The running table's short name in capitals makes the guide's prefix.
    table(7);
    // Given in small letters while the texts are stored under HTP_ZEBRA, so pages are found only
    // if the name is capitalised before it replaces %n.
    gTableInfoHolder.entries[0]->record.shortName = Qo::String("zebra");
    TableInfo info;
    info.contextId = 7;
    GameFlowObject_Table running;
    // An entry in the table list is not enough: the guide takes its name from the running game,
    // and this call tells the running object which table it is.
    ASSERT_TRUE(running.setMetaInfo(info, 0, Qo::PureString(), Qo::PureString()));
    main()->OnComponentEvent(0, 1);
    frames(30);
    // Pages Zebra and Ramps. The same press that stayed on Main before now enters the guide.
    EXPECT_EQ(guide->GetBookPageCount(), 2);
    EXPECT_EQ(current(), "TableGuide");
    EXPECT_EQ(help->GetBookPageCount(), 0) << "the help book is not touched";

    // The help book is filled from its prefix and entered.
    start("Main");
    // Lets the return to Main finish before the next press is sent.
    frames(30);
    main()->OnComponentEvent(0, 0);
    frames(30);
    EXPECT_EQ(help->GetBookPageCount(), 2);
    EXPECT_EQ(current(), "BookScreen");
}

// The product's help and legal menus (their handlers and movie from data/gui) in both orientations: each
// shows its three buttons and announces itself once when entered.
TEST_F(MenuScreens, TheProductHelpAndLegalMenusShowTheirButtonsAndAreAnnouncedInBothOrientations) {
    // The product's own configuration is used for the movie and the handlers, while the models and
    // the animation it refers to are built below with just the nodes needed.
    write("menu_screen.cfg", readGuiDataFile("cfg/menu_screen.cfg"));
    GuiModelDescription model;
    model.root.children = {guiPlane("MenuPanel", 1.6f, 1.2f).at(0, 0, -5)};
    // Twelve positions named Pos00 to Pos11, the leading zero being added below 10. They run
    // downwards in steps of 0.1 from 0.55 to -0.55.
    for (int i = 0; i < 12; ++i)
        model.root.children.push_back(
            guiDummy((i < 10 ? "Pos0" : "Pos") + std::to_string(i)).at(0, 0.55f - 0.1f * float(i), -5));
    model.materials = {movieMaterial("M")};
    write("menu_screen.qom", buildGuiModel(model));
    GuiModelDescription button;
    button.root.children = {guiPlane("ButtonPlane", 1, 0.08f), guiRectangle("ButtonRect", 1, 0.08f)};
    button.materials = {movieMaterial("B")};
    write("menu_button.qom", buildGuiModel(button));
    write("menu_screen.qoa", buildGuiAnimation({{"in", 0, 10}, {"out", 10, 20}}, 20));
    const std::string handlers = readGuiDataFile("cfg/menu_screen_handlers.cfg");
    // The text is cut at the two keys: the help part runs up to the legal one, so HelpScreen has
    // to come first in the file. The length legal - help would wrap around otherwise.
    const size_t help = handlers.find("HelpScreen = ");
    const size_t legal = handlers.find("LegalResourcesScreen = ");
    ASSERT_NE(help, std::string::npos);
    ASSERT_NE(legal, std::string::npos);
    // Keeps the handler from its first brace on and drops the key in front of it, since the group
    // writes its own name.
    auto group = [](const std::string& name, const std::string& handler) {
        return " " + name + " = { Movie = menu_screen.cfg\n MovieP = menu_screen.cfg\n Handler = " +
               handler.substr(handler.find('{')) + " }\n";
    };
    std::vector<std::string> entered;
    PlatformLib::EventHandler<void(cObjectPtr)> record;
    // Collects the screen names in the order in which they are announced. It holds a pointer to
    // the list, so it sees the list emptied at the start of each round.
    struct Sink {
        std::vector<std::string>* lines;
        void On(cObjectPtr object) {
            lines->push_back(nameOf(static_cast<cVudavivOnEnterScreenEvent*>(object.object)->m_ScreenName));
        }
    } sink{&entered};
    // Registered for this one event class, which is why the sink can cast the object without
    // checking it.
    record.Register(cVudavivOnEnterScreenEvent::s_ClassRTI.GetEvent(),
                    Qo::Delegate<void(cObjectPtr)>::create<Sink, &Sink::On>(sink));
    for (int orientation = 0; orientation < 2; ++orientation) {
        SCOPED_TRACE(orientation);
        entered.clear();
        // Set before the layer is created, so the screens are built for this orientation from the
        // start and no turn takes place.
        host->orientation = orientation;
        createOriented(group("HelpScreen", handlers.substr(help, legal - help)) +
                       group("LegalResourcesScreen", handlers.substr(legal)) + screenGroup("Other"));
        for (const char* name : {"HelpScreen", "LegalResourcesScreen"}) {
            SCOPED_TRACE(name);
            start(name);
            frames(30);
            EXPECT_EQ(GUI::gGUI.m_Orientation, orientation);
            ASSERT_EQ(current(), name);
            cMenuScreen* menu = handler<cMenuScreen>(name);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->GetMenuComponents().count, 3);
            // Option n sits on component n, so none of the three was hidden or passed over.
            for (int id = 0; id < 3; ++id)
                EXPECT_EQ(menu->m_MenuSet->m_Menus[0]->m_Options[id]->m_ComponentId, id);
        }
        // Compares the full list, so a screen announced twice fails just as one that is missing.
        EXPECT_EQ(entered, (std::vector<std::string>{"HelpScreen", "LegalResourcesScreen"}));
        // Each orientation gets a layer of its own; the old one goes before the next is created.
        dropLayer();
    }
}

} // namespace

namespace {

using namespace qotest;

// Takes the place of the system's launcher: addresses are collected and reported as opened, and no
// browser starts.
class RecordingLauncher : public UrlLauncher {
public:
    bool launch(const char* url) override {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

// Gives the screen an address the test can change for each case, and counts the requests for the
// built-in view. Just the privacy page has an address; others get an empty text.
class LegalServices : public cMenuScreenServices {
public:
    bool IsInternet() override { return online; }
    Qo::PureString GetLegalAddress(int page) override {
        return page == Legal_PrivacyPolicy ? Qo::PureString(privacy.c_str(), int(privacy.size()))
                                           : Qo::PureString();
    }
    void OpenEulaView() override { ++eulaViews; }
    bool online = false;
    std::string privacy;
    int eulaViews = 0;
};

TEST(MenuScreenLegal, AddressesOpenOnlyWhenHttpsOnAnAllowedHost) {
    RecordingLauncher launcher;
    setUrlLauncher(&launcher);
    LegalServices services;
    SetMenuScreenServices(&services);
    cOSFeatures features;
    // The one host the cases below may open; what is refused there differs from it or breaks
    // another rule of the check.
    features.AddAllowedHost(Qo::PureString("legal.example"));
    SetOSFeatures(&features);
    LogLines lines(log_platform);
    // Made without a movie or a layer, which is enough for functions that use just the services
    // and the launcher.
    cMenuScreen screen;

    screen.OpenPrivacyPolicy();
    EXPECT_TRUE(launcher.urls.empty()) << "no address: refused";
    EXPECT_EQ(lines.lines.size(), 1u);
    // The scheme and host are compared without regard to case, and a query may follow the host
    // directly. Refused are plain http, a longer host that merely begins with the allowed one, a
    // user name, a port, a space and another host.
    const std::pair<const char*, bool> cases[] = {
        {"https://legal.example/privacy", true}, {"HTTPS://Legal.Example?x=1", true},
        {"http://legal.example/privacy", false}, {"https://legal.example.evil/x", false},
        {"https://user@legal.example/x", false}, {"https://legal.example:8443/x", false},
        {"https://legal.example/a b", false},    {"https://other.example/", false},
    };
    for (const auto& [url, opens] : cases) {
        services.privacy = url;
        // The launcher keeps its list over the whole test, so each case is judged by how much the
        // list grew: one for an opened address, none for a refused one.
        const size_t before = launcher.urls.size();
        screen.OpenPrivacyPolicy();
        EXPECT_EQ(launcher.urls.size() - before, opens ? 1u : 0u) << url;
    }
    // The services report no internet connection unless told otherwise, and this test leaves it
    // so.
    screen.OpenEula();
    EXPECT_EQ(services.eulaViews, 1) << "offline: the built-in view";

    // These globals point at objects local to the test, so they are cleared before those go out of
    // scope.
    SetOSFeatures(nullptr);
    SetMenuScreenServices(nullptr);
    setUrlLauncher(nullptr);
}

} // namespace
