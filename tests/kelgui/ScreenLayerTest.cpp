// The screen layer with its tablet handler and base menu screens on the kit's screen-layer
// data: screen creation from the configuration, the spot locks and the delayed activation, the
// orientation handshake, the input routing, Back and Home, the offline check, the table start
// and the title.

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/ScreenLayerRig.h"

#include "App/GameConfig.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "Qo/Space.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qotest;

// The boxes the recording box layer showed ("activate TEXT").
std::vector<std::string> Shown(const std::vector<std::string>& log) {
    // Keeps each matching line from "activate " onwards, so whatever the log puts in front of it
    // does not matter to the comparisons.
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.find("activate ") != std::string::npos)
            out.push_back(line.substr(line.find("activate ")));
    return out;
}

// False has several causes: an empty owner, a node that is no plane, a plane without a space, or a
// hidden one. A test that expects false should therefore also see true for the same node at
// another moment.
bool PlaneVisible(const cGUIQOMovieNodeOwner& owner) {
    auto* plane = dynamic_cast<cGUIQOPlaneNode*>(owner.m_Node);
    return plane != nullptr && plane->m_PlaneSpace != nullptr && plane->m_PlaneSpace->visible;
}

class ScreenLayer : public ScreenLayerRig {
protected:
    // Owns the previews, to which the table entries hold plain pointers. Each is allocated
    // separately, so its address stays the same when the vector grows.
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;

    // The rig goes down first, while the table list it may read still exists. The list is emptied
    // next, before the previews it points to are destroyed with the fixture. All three values are
    // global and would otherwise reach the next test.
    void TearDown() override {
        ScreenLayerRig::TearDown();
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        gGroupSelected = false;
    }

    // An installed table (or an offered pack member) in the table list.
    cTableInfoBase* table(int id, bool installed, int pack = 255) {
        // The list keeps the entry alive after this function returns, so the plain pointer given
        // back is valid until the list is reset.
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        cTableInfoBase::Preview* p = previews.back().get();
        p->ContextID = id;
        p->PackageKey = Qo::String(Qo::PureString("PACK_KEY"));
        entry->preview = p;
        entry->installed = installed;
        entry->type = installed ? cTableInfoBase::kInstalled : cTableInfoBase::kObtainable;
        // Narrowed to eight bits, so a pack number has to lie in 0 to 255. The default 255 is used
        // for tables that belong to no pack here.
        entry->purchaseGroupId = uint8_t(pack);
        entry->record.contextId = id;
        {
            const unsigned short units[3] = {'T', 'b', 'l'};
            // The length is given, so the array needs no terminator. This "Tbl" is the name the
            // title test expects for an installed table.
            entry->record.name.set(units, 3);
        }
        gTableInfoHolder.entries.add(entry);
        return entry.get();
    }
};

// ---- creation ------------------------------------------------------------------------------

TEST_F(ScreenLayer, ScreensAreMadeFromTheirGroupsWithTheHandlerGivenThreeWays) {
    // Set up before the layer is created, because the lines about skipped screens are logged
    // during creation.
    LogLines lines(log_kelgui);
    createOriented(" Inline = { Movie = s.cfg\n MovieP = t.cfg\n Independent = 2\n PlayBackgroundAnim = 0\n"
                   "   Handler = { Class = TestMenuScreen\n BGState = 3 } }\n"
                   " FromFile = { Movie = s.cfg\n Handler = handler.cfg\n Independent = 1 }\n"
                   " ByName = { Movie = s.cfg\n Handler = TestLoadingScreen }\n"
                   " Nothing = { Movie = s.cfg\n Handler = NoSuchClass }\n"
                   " Empty = { Movie = s.cfg\n Handler = missing.cfg }\n");
    ASSERT_NE(handler("Inline"), nullptr);
    EXPECT_EQ(handler("Inline")->m_BGState, 3);
    ASSERT_NE(handler("FromFile"), nullptr);
    // The 4 stands nowhere in the configuration above, so it can only have come from handler.cfg.
    EXPECT_EQ(handler("FromFile")->m_BGState, 4);
    EXPECT_NE(handler<TestLoadingScreen>("ByName"), nullptr);
    // An unknown class and a missing file end alike: the screen is left out, the others are still
    // made, and one line is logged for each of the two.
    EXPECT_EQ(screen("Nothing"), nullptr);
    EXPECT_EQ(screen("Empty"), nullptr);
    EXPECT_EQ(std::count_if(lines.lines.begin(), lines.lines.end(),
                            [](const std::string& l) {
                                return l.find("has no handler; skipped") != std::string::npos;
                            }),
              2);

    // Orientation support: two movies per screen; "Independent" 2 clears the flag, 1 sets it.
    auto* oriented = dynamic_cast<cOrientedScreen*>(screen("Inline"));
    ASSERT_NE(oriented, nullptr);
    EXPECT_NE(oriented->m_LandscapeMovie.get(), oriented->m_PortraitMovie.get());
    // Each of the two movies hangs on the background movie of its own orientation. A crossed link
    // would show the screen in the wrong scene after a turn.
    EXPECT_EQ(oriented->m_LandscapeMovie->m_Link.get(), layer->GetLandscapeMovie().get());
    EXPECT_EQ(oriented->m_PortraitMovie->m_Link.get(), layer->GetPortraitMovie().get());
    EXPECT_FALSE(screen("Inline")->m_Independent);
    EXPECT_FALSE(screen("Inline")->m_PlayBackgroundAnim);
    EXPECT_TRUE(screen("FromFile")->m_Independent);
}

TEST_F(ScreenLayer, WithoutOrientationSupportScreensHaveOneMovieAndTheAccessorsGiveTheBackground) {
    // Without a second layout there is just the background movie, and both orientation accessors
    // return it, so callers need not test for null.
    createPlain(screenGroup("A"));
    EXPECT_NE(dynamic_cast<cVAVOZIScreen*>(screen("A")), nullptr);
    EXPECT_EQ(dynamic_cast<cOrientedScreen*>(screen("A")), nullptr);
    EXPECT_EQ(layer->GetLandscapeMovie().get(), layer->GetBackgroundMovie().get());
    EXPECT_EQ(layer->GetPortraitMovie().get(), layer->GetBackgroundMovie().get());
    // Through the class record's interface, as a menu object and the oriented screens see it.
    cObjectPtr self(static_cast<void*>(layer), layer->GetClass());
    auto* face = static_cast<cKELScreenLayerInterface*>(
        self.GetInterface(&cKELScreenLayerInterface::s_ClassRTI).object);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->IsMainScreenLayer());
    EXPECT_EQ(face->GetPortraitMovie().get(), layer->GetBackgroundMovie().get());
    // The menu object that owns the layer hands it its scene through the game-layer view.
    auto* game =
        static_cast<cVAVOZILayerInterface*>(self.GetInterface(&cVAVOZILayerInterface::s_ClassRTI).object);
    ASSERT_NE(game, nullptr);
    cKELMenuObject menu;
    Qo::Fp::Scene menuScene;
    // Filled in before SetOwner, which passes the owner's scene on to the layer.
    menu.m_Scene = &menuScene;
    game->SetOwner(&menu);
    EXPECT_EQ(layer->m_Scene, &menuScene);
    // menuScene ends with this function while the layer lives on, so the rig's own scene is put
    // back.
    layer->SetScene(&scene);
    EXPECT_FALSE(self.GetInterface(&cVAVOZIFlaggedRenderableLayerInterface::s_ClassRTI).IsNull());
}

// ---- spots ---------------------------------------------------------------------------------

TEST_F(ScreenLayer, ALockIsTakenWhenFreeKeptByItsHolderAndFreedOnlyByIt) {
    createPlain(screenGroup("A"));
    // Only the addresses count: a lock remembers who holds it, and the values are not used.
    int a = 0, b = 0;
    EXPECT_TRUE(layer->LockScreen(&a));
    EXPECT_FALSE(layer->LockScreen(&b));
    layer->UnlockScreen(&b);
    EXPECT_TRUE(layer->LockScreen(&a));
    // The operands run from left to right: b asks for the free spot first, then a asks while b
    // holds it. Two true results would mean two holders.
    EXPECT_FALSE(layer->LockRightMenuSpot(&b) && layer->LockRightMenuSpot(&a));
    layer->UnlockScreen(&a);
    // a asked twice and released once, and b still gets the lock: requests by the same holder are
    // not counted.
    EXPECT_TRUE(layer->LockScreen(&b));
}

TEST_F(ScreenLayer, TheIncomingScreenWaitsInvisibleUntilTheOutgoingOneHasDeactivated) {
    createPlain(screenGroup("A") + screenGroup("B"));
    start("A");
    ASSERT_EQ(state("A"), GUI::cGUIScreen::State_Active);
    // The owner is recorded as the screen's handler, not as the screen itself.
    EXPECT_EQ(layer->m_MenuSpotOwner, handler("A"));
    // Set before the call that makes A deactivate, so that the three frames apply to this
    // animation.
    handler("A")->deactivateFrames = 3;
    forward("B");
    // The checks come before each frame and so look at the state 0, 1 and 2 frames after the call.
    // With the frame after the loop four have run, and B has taken over.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(state("A"), GUI::cGUIScreen::State_Deactivating) << frame;
        EXPECT_EQ(state("B"), GUI::cGUIScreen::State_PreActivating) << frame;
        EXPECT_FALSE(screen("B")->IsMovieShown()) << frame;
        frames(1);
    }
    frames(1);
    EXPECT_FALSE(screen("A")->IsActive());
    EXPECT_TRUE(screen("B")->IsMovieShown());
    EXPECT_EQ(layer->m_MenuSpotOwner, handler("B"));
}

TEST_F(ScreenLayer, AScreenThatDoesNotLockTheMenuSpotShowsBesideItsHolder) {
    // The holder below owns both locks. The first screen needs neither and shows. The second waits
    // because a screen takes the menu spot unless told otherwise. The third gives up the spot but
    // wants the screen lock, and waits for that.
    const struct {
        const char* keys;
        bool shows;
    } cases[] = {{"LockMenuSpot = 0\n", true}, {"", false}, {"LockMenuSpot = 0\n LockScreen = 1\n", false}};
    for (const auto& c : cases) {
        createPlain(screenGroup("A") + screenGroup("D", c.keys));
        int holder = 0;
        ASSERT_TRUE(layer->LockRightMenuSpot(&holder));
        ASSERT_TRUE(layer->LockScreen(&holder));
        start("D");
        EXPECT_EQ(screen("D")->IsMovieShown(), c.shows) << c.keys;
        EXPECT_EQ(layer->m_MenuSpotOwner, &holder);
        // Ends the layer before its recorded owner goes out of scope, and gives the next case a
        // new one with free spots.
        dropLayer();
    }
}

// ---- orientation -------------------------------------------------------------------------------

TEST_F(ScreenLayer, ARotationWaitsForTheActivatingScreenThenHandsShakeOnceWithTheReactivationFlags) {
    EnterEventRecord events;
    createOriented(screenGroup("A", "BGState = 5\n") + screenGroup("B"));
    host->osRotateDisplay = false;
    // A slow activation, so that the turn is requested while the screen is still coming in and has
    // to wait for it.
    handler("A")->activateFrames = 3;
    handler("A")->deactivateFrames = 2;
    start("A");
    ASSERT_EQ(state("A"), GUI::cGUIScreen::State_Activating);
    host->orientation = 1;
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        frames(1);
        // Notes a state only when it differs from the last one. Sampling happens once per frame,
        // so state 3, which is entered and left between two samples, is missing from the expected
        // list.
        if (seen.empty() || seen.back() != layer->GetOrientationState())
            seen.push_back(layer->GetOrientationState());
    }
    // 1 until A is active, then 2 while it animates out, 3 ready, 0 after the change.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(GUI::gGUI.m_Orientation, 1);
    // The value 255 marks the activation after a turn, and the same number has to arrive in the
    // handler of the screen that was brought back.
    EXPECT_EQ(layer->GetActivationFlags(), 255u);
    EXPECT_EQ(handler("A")->m_ActivationFlags, 255);
    EXPECT_EQ(state("A"), GUI::cGUIScreen::State_Active);
    auto* oriented = dynamic_cast<cOrientedScreen*>(screen("A"));
    // Orientation 1 selects the portrait movie, for the screen and for the layer's background
    // alike.
    EXPECT_EQ(oriented->m_Movie.get(), oriented->m_PortraitMovie.get());
    EXPECT_EQ(layer->GetBackgroundMovie().get(), layer->m_PortraitMovie.get());
    // A was activated twice, before and after the turn, but entered once: handlers of the enter
    // event must not take a rotation for a new visit.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"enter A"}));
    // The screen applied its state once; the handler applied it again after the turn.
    EXPECT_EQ(layerHandler()->states, (std::vector<int>{5, 5}));
    EXPECT_NE(layer->Get3DCameraSpace(), nullptr);
}

TEST_F(ScreenLayer, TheForcedHandshakeFreesTheSpotsAndReadiesTheLayer) {
    createOriented(screenGroup("A", "LockScreen = 1\n LockInfoPaneSpot = 1\n"));
    // Long enough that A is still activating when the change is forced a frame later.
    handler("A")->activateFrames = 10;
    start("A");
    ASSERT_EQ(layer->m_ScreenLockOwner, handler("A"));
    layer->PrepareForOrientationChange();
    frames(1);
    // The ordinary request is still waiting for A after a frame, which shows that the next call,
    // and not the passing of time, makes the layer ready.
    EXPECT_EQ(layer->GetOrientationState(), cKELScreenLayer::Orientation_Requested);
    layer->BeReadyForOrientationChangeNow();
    EXPECT_TRUE(layer->IsReadyForOrientationChange());
    EXPECT_EQ(layer->GetActivationFlags(), 255u);
    EXPECT_FALSE(screen("A")->IsActive());
    // A was stopped in the middle of its activation, so its locks are released for it. One left
    // behind would keep a later screen that wants the same spot waiting.
    EXPECT_EQ(layer->m_MenuSpotOwner, nullptr);
    EXPECT_EQ(layer->m_InfoPaneSpotOwner, nullptr);
    EXPECT_EQ(layer->m_ScreenLockOwner, nullptr);
    EXPECT_EQ(layer->GetSceneCamera(), nullptr);
}

// ---- input -------------------------------------------------------------------------------------

TEST_F(ScreenLayer, BackPressesAreConsumedWhileAScreenActivatesButNotDuringARotation) {
    createPlain(screenGroup("A") + screenGroup("B"));
    start("A");
    handler("B")->activateFrames = 5;
    forward("B");
    frames(1);
    ASSERT_EQ(state("B"), GUI::cGUIScreen::State_Activating);
    // Compared as a difference, because getting to B may already have played sounds.
    const size_t played = sounds.plays.size();
    for (int code : {1, 12}) {
        GUI::sButtonEventData e = press(code);
        EXPECT_TRUE(layer->OnButtonEvent(e)) << code;
    }
    EXPECT_EQ(current(), "B");
    EXPECT_EQ(sounds.plays.size(), played);
    // In the same state a repeated Back press and a confirm press pass through, so consuming is
    // limited to a first Back press.
    GUI::sButtonEventData repeat = press(1, 1), confirm = press(0);
    EXPECT_FALSE(layer->OnButtonEvent(repeat));
    EXPECT_FALSE(layer->OnButtonEvent(confirm));

    // No frame has run since, so B is still activating. The pending turn alone changes the answer.
    layer->PrepareForOrientationChange();
    GUI::sButtonEventData back = press(1);
    EXPECT_FALSE(layer->OnButtonEvent(back));
}

TEST_F(ScreenLayer, KeysMapToPadCodesThroughTheHandlersDispatcherAndOnlyTheSystemBackKeyReachesTheLayer) {
    createPlain(screenGroup("A"));
    start("A");
    TestMenuScreen* a = handler("A");
    // The screen accepts every code it is given, so the dispatcher's result tells whether a code
    // was delivered at all.
    a->consume = true;
    // Indexed by key. Key 4 has no pad code, marked -1, and keys 6 and 7 both give code 1.
    const int mapped[8] = {6, 5, 7, 4, -1, 0, 1, 1};
    for (int key = 0; key < 10; ++key) {
        a->codes.clear();
        GUI::sButtonEventData e = press(key);
        const bool consumed = layerHandler()->m_Dispatcher.OnKeyEvent(e);
        // The loop runs past the eight entries on purpose: keys 8 and 9 count as unmapped, and the
        // test on key keeps the index in range.
        const int want = key < 8 ? mapped[key] : -1;
        EXPECT_EQ(consumed, want >= 0) << key;
        EXPECT_EQ(a->codes, want >= 0 ? std::vector<int>{want} : std::vector<int>{}) << key;
    }
    // The root dispatcher holds the layer's key handler: code 12 goes to the layer, others do not.
    a->codes.clear();
    GUI::sButtonEventData other = press(5), system = press(12);
    // Key 5 has a pad code in the dispatcher above but is refused here, while 12 arrives at the
    // screen unchanged. The list below holds just the 12, so the refused key left no trace.
    EXPECT_FALSE(keyRoot.OnKeyEvent(other));
    EXPECT_TRUE(keyRoot.OnKeyEvent(system));
    EXPECT_EQ(a->codes, (std::vector<int>{12}));
}

TEST_F(ScreenLayer, ShortcutKindsBecomePadPressesOnlyForClicksOfAFullyActiveScreen) {
    createPlain(screenGroup("A"));
    start("A");
    TestMenuScreen* a = handler("A");
    a->consume = true;
    // Five kinds produce four codes, so one of them has no pad press. The extra call with first
    // argument 1 is not a click and adds nothing.
    for (int kind = 0; kind < 5; ++kind)
        a->m_ButtonSet.m_Callback(0, kind);
    a->m_ButtonSet.m_Callback(1, 0);
    EXPECT_EQ(a->codes, (std::vector<int>{0, 1, 3, 2}));
}

TEST_F(ScreenLayer, WithoutACameraNodeTouchesAreNotConsumedAndOneLineIsLogged) {
    LogLines lines(log_kelgui);
    create("BackgroundMovie = bg.cfg\n Camera = NoSuchCamera\n", screenGroup("A"));
    start("A");
    // Taking the layer down and starting it again makes it look for the camera a second time, so
    // the count of 1 below covers repeated attempts and not merely a single one.
    layer->Deactivate(0);
    frames(2);
    start("A");
    EXPECT_EQ(layer->GetSceneCamera(), nullptr);
    // An empty touch is enough: without a camera its position cannot be turned into a place in the
    // scene.
    GUI::sTouchEventData touch;
    EXPECT_FALSE(layer->OnTouchEvent(touch));
    EXPECT_EQ(std::count_if(lines.lines.begin(), lines.lines.end(),
                            [](const std::string& l) { return l.find("NoSuchCamera") != std::string::npos; }),
              1);

    // With its camera the layer installs a fitted copy in the scene.
    dropLayer();
    createPlain(screenGroup("A"));
    start("A");
    EXPECT_NE(layer->GetSceneCamera(), nullptr);
}

// A screen offering more artificial navigation nodes than one move takes: the candidates stop
// at 256, logged once, and the focused node still decides.
class CrowdedScreen : public cDelayedActivationScreen {
public:
    // One candidate of a move. The probe whose node has the focus is asked to decide, and it notes
    // how many candidates it was offered before naming its own node as the target.
    struct Probe : cKELAutoNavInterfaceBase {
        GUI::cGUINavigationNode* node = nullptr;
        // Stays -1 if this probe is not asked, which differs from being asked with an empty list.
        int offered = -1;
        GUI::cGUINavigationNode* GetNavNode() override { return node; }
        GUI::cGUINavigationNode* DoNavigation(const cKELAutoNavCandidates& candidates,
                                              const Qo::Vector2_float&) override {
            offered = candidates.GetCount();
            return node;
        }
    };
    // 44 more than the 256 that are taken. Their nodes are null until a test sets one.
    std::vector<Probe> probes = std::vector<Probe>(300);
    void AddArtificalNavNodes(cKELAutoNavCandidates& candidates) override {
        for (Probe& p : probes)
            p.AddTo(candidates);
    }
};

TEST_F(ScreenLayer, NavigationCandidatesStopAt256) {
    LogLines lines(log_kelgui);
    CrowdedScreen screen;
    cGUIMultiScreenButton::cScreenNavNode focused;
    // Makes the first probe the focused one. It is added first and so lies well inside the limit.
    screen.probes[0].node = &focused;
    EXPECT_EQ(screen.DoNavigation(&focused, Qo::Vector2_float{1, 0}), &focused);
    // Of the 300 probes 256 are kept, and the focused one is offered one fewer than that.
    EXPECT_EQ(screen.probes[0].offered, 255);
    // 44 candidates were turned away, but the message appears once and not once for each of them.
    EXPECT_EQ(lines.lines.size(), 1u);
}

// ---- Back and Home -----------------------------------------------------------------------------

TEST_F(ScreenLayer, BackAndHomeFollowTheStack) {
    createPlain(screenGroup("A") + screenGroup("B") + screenGroup("C"));
    start("A");
    // A is the only screen on the stack, so neither call has anywhere to go: the screen stays and
    // no sound is played.
    handler("A")->OnDefaultBack();
    handler("A")->OnDefaultHome();
    EXPECT_EQ(current(), "A");
    EXPECT_TRUE(sounds.plays.empty());

    forward("B");
    frames(2);
    // A click on the layer's Back button reaches the current screen.
    layerHandler()->OnComponentEvent(0, cTabletScreenLayerHandler::BackId);
    frames(2);
    EXPECT_EQ(current(), "A");
    // A successful step back plays this sound, whatever its name suggests; going forward added
    // none to the list.
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_Failed}));

    forward("B");
    frames(2);
    forward("C");
    frames(2);
    // Home goes from C to A in one step, without stopping at B.
    layerHandler()->OnComponentEvent(0, cTabletScreenLayerHandler::HomeId);
    frames(2);
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(soundCount(KELGUI::SFX_Home), 1);
    // Home also empties the stack above the first screen, so a later Back does not return to B or
    // C.
    EXPECT_EQ(layer->m_Stack.getCount(), 1);
}

// ---- offline -----------------------------------------------------------------------------------

TEST_F(ScreenLayer, AnOnlineOnlyScreenWhileOfflineShowsOneBoxAndGoesBackToTheEntryPoint) {
    msgboxtest::MsgBoxRig boxes(true, false);
    boxes.addTexts({"GO_ONLINE", "MBOK=OK"});
    createPlain(screenGroup("A") + screenGroup("O", "OnlineStateRequired = 1\n") +
                screenGroup("E", "OnlineStateRequired = 1\n"));
    start("A");
    forward("O");
    // The screen layer and the box layer are driven separately: frames lets the offline check run,
    // and Ticks lets the box it asked for appear.
    frames(4);
    boxes.Ticks(4);
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(Shown(boxes.log), (std::vector<std::string>{"activate GO_ONLINE"}));

    // An online-only entry point: one box, not one per frame.
    boxes.layer->Answer(0);
    boxes.layer->Gone();
    boxes.Ticks(4);
    boxes.log.clear();
    // E is the entry point, so there is no screen to go back to. It stays current with its
    // requirement unmet, which is why a check repeated in each frame must remember that it has
    // already shown the box.
    layer->Activate(Qo::PureString("E"), 0);
    for (int i = 0; i < 10; ++i) {
        frames(1);
        boxes.Tick();
    }
    EXPECT_EQ(current(), "E");
    EXPECT_EQ(Shown(boxes.log), (std::vector<std::string>{"activate GO_ONLINE"}));

    // Nothing while the applet is paused, nothing when online.
    boxes.layer->Answer(0);
    boxes.layer->Gone();
    boxes.Ticks(4);
    boxes.log.clear();
    // Each pass takes away one reason for the box: first the applet is paused while offline, then
    // it runs while online. In both O stays open.
    for (bool paused : {true, false}) {
        services.paused = paused;
        services.online = !paused;
        layer->Activate(Qo::PureString("A"), 0);
        frames(2);
        forward("O");
        frames(4);
        boxes.Ticks(4);
        EXPECT_EQ(current(), "O") << paused;
    }
    EXPECT_TRUE(Shown(boxes.log).empty());
}

// ---- titles ------------------------------------------------------------------------------------

TEST_F(ScreenLayer, TheTitleComesFromTheKeyElseFromTheSelectedTable) {
    // Table 7 is installed and gives its own name. Table 8 is only on offer, as part of pack 3, so
    // the title is the pack's name.
    table(7, true);
    table(8, false, 3);
    const struct {
        const char* keys;
        int selected;
        const char* title; // "" none
    } cases[] = {{"TitleKey = TITLE_A\n TableNameToTitle = 1\n", 7, "Alpha"},
                 {"TableNameToTitle = 1\n", 7, "Tbl"},
                 {"TableNameToTitle = 1\n", 8, "Pack"},
                 {"TableNameToTitle = 1\n", -1, ""},
                 {"", 7, ""}};
    for (const auto& c : cases) {
        // Chosen before the screen starts, because the title is set as the screen comes in. In the
        // first case the key wins although table 7 is selected.
        gActiveTableID = c.selected;
        createPlain(screenGroup("A", c.keys));
        start("A");
        // An empty title in the table stands for no call at all: the handler's list must then be
        // empty, not hold one empty string.
        const std::vector<std::string> want =
            *c.title ? std::vector<std::string>{c.title} : std::vector<std::string>{};
        EXPECT_EQ(layerHandler()->titles, want) << c.keys << c.selected;
        dropLayer();
    }
}

// ---- starting a table --------------------------------------------------------------------------

TEST_F(ScreenLayer, ChangeToGameHandsAFlowObjectToTheLoadingScreenOrShowsWhyNot) {
    msgboxtest::MsgBoxRig boxes(true, false);
    boxes.addTexts({"PATCH_REQUIRED"});
    table(7, true);
    // One above the application's own version, the smallest value that asks for a newer
    // application.
    table(9, true)->record.appVersion = cGameConfig::kAppVersion + 1;
    createPlain(screenGroup("A") +
                " LoadingScreen = { Movie = s.cfg\n Handler = { Class = TestLoadingScreen } }\n");
    start("A");
    auto* loading = handler<TestLoadingScreen>("LoadingScreen");
    // Set beforehand so that the reset by ChangeToGame can be seen.
    gGroupSelected = true;

    handler("A")->ChangeToGame(7, 3, cTableInfoBase::kObtainable, 0);
    EXPECT_FALSE(gGroupSelected);
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(loading->objects.size(), 1u);
    auto* hotSeat = dynamic_cast<GameFlowObject_Table*>(loading->objects[0].get());
    ASSERT_NE(hotSeat, nullptr);
    EXPECT_EQ(hotSeat->GetGameType(), 3);
    // Game type 3 comes with a meta game and type 1, further down, without one.
    EXPECT_NE(hotSeat->GetMetaGame(), nullptr);
    EXPECT_EQ(hotSeat->GetTableInfo().contextId, 7);
    // The flow object is handed over at once, but the change of screen needs frames to take place.
    frames(2);
    EXPECT_EQ(current(), "LoadingScreen");
    // Lets go of the first flow object, so the next count of 1 stands for the second start alone.
    loading->objects.clear();

    handler("LoadingScreen")->ChangeToGame(7, 1, cTableInfoBase::kObtainable, 0);
    ASSERT_EQ(loading->objects.size(), 1u);
    auto* online = dynamic_cast<GameFlowObject_Table*>(loading->objects[0].get());
    EXPECT_EQ(online->GetGameType(), 1);
    EXPECT_EQ(online->GetMetaGame(), nullptr);
    loading->objects.clear();

    // A newer application needed: the box, nothing started; an unknown id: nothing at all.
    handler("LoadingScreen")->ChangeToGame(9, 0, cTableInfoBase::kObtainable, 0);
    handler("LoadingScreen")->ChangeToGame(99, 0, cTableInfoBase::kObtainable, 0);
    boxes.Ticks(4);
    EXPECT_TRUE(loading->objects.empty());
    EXPECT_EQ(Shown(boxes.log), (std::vector<std::string>{"activate PATCH_REQUIRED"}));
    // The two accepted calls only created flow objects and gave them to the loading screen. None
    // of them became the running table.
    EXPECT_EQ(GameFlowObject_Table::m_Instance, nullptr);
}

TEST_F(ScreenLayer, OutsideATableChangeToMainMenuGoesToTheCollectionScreen) {
    createPlain(screenGroup("A") + screenGroup("CollectionScreen"));
    start("A");
    handler("A")->ChangeToMainMenu();
    frames(2);
    EXPECT_EQ(current(), "CollectionScreen");
    // Outside a table the change of screen does all the work, so the services must not get a "main
    // menu" request.
    EXPECT_TRUE(services.calls.empty() ||
                std::find(services.calls.begin(), services.calls.end(), "main menu") == services.calls.end());
}

// ---- variants ----------------------------------------------------------------------------------

TEST_F(ScreenLayer, TheDO3HandlerShowsItsBackgroundAsTheNavigatorAsksThroughTheHook) {
    create("BackgroundMovie = bg.cfg\n NavigationInterface = { Class = cDO3GUIScreenCollectionNavigator }\n",
           screenGroup("A") +
               " B = { Movie = s.cfg\n PlayBackgroundAnim = 0\n Handler = { Class = TestMenuScreen } }\n",
           "Handler = { Class = cTabletDO3ScreenLayerHandler }\n");
    // The navigator reaches the handler through the global hook, so this has to come before the
    // first screen starts.
    InstallKELGUIHooks();
    auto* do3 = dynamic_cast<cTabletDO3ScreenLayerHandler*>(layer->GetHandler());
    ASSERT_NE(do3, nullptr);
    ASSERT_TRUE(do3->m_SecondNode.IsValid());
    start("A");
    EXPECT_TRUE(PlaneVisible(do3->m_SecondNode));
    // B turns the background animation off, which hides the second node. Going back to A has to
    // bring it out again.
    forward("B");
    frames(2);
    EXPECT_FALSE(PlaneVisible(do3->m_SecondNode));
    layer->NavBack(1, 0, 0);
    frames(2);
    EXPECT_TRUE(PlaneVisible(do3->m_SecondNode));
    // The title always exists for this edition; other collections are left alone.
    EXPECT_NE(do3->Title(), nullptr);
    TestScreenCollection other;
    // The hook is global and gets every collection. The handler must compare it with its own
    // layer, or this call would hide the background of the wrong one.
    GUI::gGUIHooks.backgroundAnimation(&other, false);
    EXPECT_TRUE(PlaneVisible(do3->m_SecondNode));
    // Takes the global hooks out again so that they do not act on the GUI of a later test.
    GUI::gGUIHooks.Reset();
}

// The JD and KOB editions: a background whose model node "Background" holds the title with its
// backdrop, the Home and Back buttons and the button animations (clips loop, in, out).
class ScreenLayerEditions : public ScreenLayer {
protected:
    // Without Back only its group is left out of the configuration. The model keeps the rectangle
    // and the animation node stays, so a handler has to cope with an animation that has no button.
    void writeEdition(bool withBack) {
        GuiModelDescription jd;
        // The configuration below refers to these three names, so they have to match on both
        // sides.
        jd.root.children = {guiPlane("TitleBG", 2, 0.3f).at(0, 1, -6),
                            guiRectangle("HomeR", 0.3f, 0.3f).at(-1.4f, 1, -5),
                            guiRectangle("BackR", 0.3f, 0.3f).at(1.4f, 1, -5)};
        jd.materials = {movieMaterial("J")};
        write("jd.qom", buildGuiModel(jd));
        const std::string area = "Class = cGUIQORectangleAreaNode\n Rectangle = ";
        write("jd.cfg",
              "Root = { Class = cGUIQOModelNode\n File = bg.qom\n"
              "  Background = { Class = cGUIQOModelNode\n File = jd.qom\n"
              "    Title = { Class = cGUIQOGroupNode\n BG = { Class = cGUIQOPlaneNode\n Plane = TitleBG } }\n"
              "    Home = { Class = cGUIQOGroupNode\n Area = { " +
                  area + "HomeR } }\n" +
                  (withBack ? "    Back = { Class = cGUIQOGroupNode\n Area = { " + area + "BackR } }\n"
                            : std::string()) +
                  "    AnimHome = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                  "    AnimBack = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                  "    AnimPanel = { Class = cGUIQOAnimNode\n File = bg.qoa } } }\n");
    }
    // Gives -1 for an empty owner, for a node that is no animation and for one that is not
    // playing. A match with a clip number therefore also proves that the clip is running.
    static int clipOf(const cGUIQOMovieNodeOwner& owner) {
        cGameGUIQOAnim* anim = owner.IsValid() ? owner.AsAnim() : nullptr;
        return anim != nullptr && anim->m_Playing ? anim->m_Clip : -1;
    }
};

TEST_F(ScreenLayerEditions, TheJDHandlerHidesTheTitleBackdropForState2AndOmitsAMissingBack) {
    writeEdition(true);
    create("BackgroundMovie = jd.cfg\n", screenGroup("A", "BGState = 2\n") + screenGroup("B"),
           "Handler = { Class = cTabletJDScreenLayerHandler }\n");
    auto* jd = dynamic_cast<cTabletJDScreenLayerHandler*>(layer->GetHandler());
    ASSERT_NE(jd, nullptr);
    EXPECT_NE(jd->Title(), nullptr);
    EXPECT_NE(jd->Button(cTabletScreenLayerHandler::BackId), nullptr);
    // A asks for state 2, which hides the backdrop while the title itself exists. B sets no state,
    // and the backdrop returns.
    start("A");
    EXPECT_FALSE(PlaneVisible(jd->m_TitleBackground));
    forward("B");
    frames(2);
    EXPECT_TRUE(PlaneVisible(jd->m_TitleBackground));

    // The layer goes first, since the file it was built from is about to be replaced. Its handler
    // goes with it, so jd must be looked up again before use.
    dropLayer();
    writeEdition(false);
    create("BackgroundMovie = jd.cfg\n", screenGroup("A"),
           "Handler = { Class = cTabletJDScreenLayerHandler }\n");
    jd = dynamic_cast<cTabletJDScreenLayerHandler*>(layer->GetHandler());
    EXPECT_NE(jd->Button(cTabletScreenLayerHandler::HomeId), nullptr);
    // A missing button is reported as null, while Home from the same background still works.
    EXPECT_EQ(jd->Button(cTabletScreenLayerHandler::BackId), nullptr);
}

TEST_F(ScreenLayerEditions, TheKOBHandlerAnimatesItsButtonsInAndOut) {
    writeEdition(true);
    create("BackgroundMovie = jd.cfg\n", screenGroup("A") + screenGroup("N", "UseBackButton = 0\n"),
           "Handler = { Class = cTabletKOBScreenLayerHandler }\n");
    auto* kob = dynamic_cast<cTabletKOBScreenLayerHandler*>(layer->GetHandler());
    ASSERT_NE(kob, nullptr);
    // The clip numbers follow the order loop, in, out, counted from 0.
    const int in = 1, out = 2;
    start("A");
    EXPECT_EQ(clipOf(kob->m_AnimHome), in);
    EXPECT_EQ(clipOf(kob->m_AnimBack), in);
    EXPECT_TRUE(kob->m_HomeShown && kob->m_BackShown);
    forward("N");
    frames(1);
    // N does without Back, so only that button leaves. After one frame its clip is still playing
    // but the flag is already false: it tells where the button is heading, not whether the
    // animation has ended.
    EXPECT_EQ(clipOf(kob->m_AnimBack), out);
    EXPECT_FALSE(kob->m_BackShown);
    EXPECT_TRUE(kob->m_HomeShown);
}

} // namespace
