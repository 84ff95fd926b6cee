// The main menu's collection screen on the screen-layer rig: the active table at activation,
// the delayed selection with skin and voice-over, clicks that open the table page, a pack
// group, the store or the trailer, the main-menu buttons through the screen's services double,
// the root-screen events, and the bundle and promotion buttons.

#include "KEL_GUI/Screens/CollectionScreen.h"
#include "App/GameFlow.h"
#include "App/OSFeatures.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "KEL_GUI/Components/AnimatedButtonLayout.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/SkinSelectorScreen.h"
#include "KEL_GUI/Screens/TableScreen.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

#include "Qo/GlDispatch.h"
#include "Qo/Graphics.h"
#include "demo/DemoTable.h"
#include "gui/support/GoldenImage.h"
#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/CollectionRig.h"
#include "kelgui/support/ScreenLayerRig.h"
#include "writers/EffectMaterialWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Stands in for the screen's outside services. Actions are written to calls in order, and the
// plain fields are the answers a test can change between clicks.
class ServicesDouble : public cCollectionScreenServices {
public:
    bool internet = false;
    bool signedIn = false;
    bool publicBundle = false;
    std::vector<std::string> calls;
    Qo::Delegate<void(bool)> pendingSignIn;
    Qo::SharedPointer<cCrossPromotionBase> promotion;

    bool IsInternet() override { return internet; }
    // True lets the screen go on at once. Offline it asks the player to go online and returns
    // false. Online but not signed in, it keeps the callback and returns false, and the test
    // answers later by calling pendingSignIn.
    bool ForceSignInIfNeeded(const Qo::Delegate<void(bool)>& done) override {
        calls.push_back("sign in");
        if (signedIn)
            return true;
        if (!internet) {
            ShowGoOnline();
            return false;
        }
        // A second request replaces the first, so only the latest callback can be answered.
        pendingSignIn = done;
        return false;
    }
    void OpenDashboard() override { calls.push_back("dashboard"); }
    bool HasPublicBundle() override { return publicBundle; }
    Qo::SharedPointer<cCrossPromotionBase> FindActivePromotion() override { return promotion; }
    bool ActivateBundleLayer() override {
        calls.push_back("bundles");
        return true;
    }
    void StartRestoreTables() override { calls.push_back("restore"); }
};

class PromotionDouble : public cCrossPromotionBase {
public:
    bool available = true;
    int activated = 0;
    int clicked = 0;
    bool IsAvailable() override { return available; }
    void OnActivated() override { ++activated; }
    void OnClick() override { ++clicked; }
};

class MenuServicesDouble : public cMenuScreenServices {
public:
    std::vector<std::string> calls;
    // Only the id is recorded; the three switches are dropped, so no test here checks them.
    void StartBuyTable(int id, bool, bool, bool) override { calls.push_back("buy " + std::to_string(id)); }
    void FeedbackMail() override { calls.push_back("feedback"); }
};

// Keeps addresses in a list instead of handing them to the system, so a test run opens no browser.
class OSFeaturesSpy : public cOSFeatures {
public:
    std::vector<std::string> opened;
    bool OpenAddress(const Qo::PureString& url) override {
        opened.emplace_back(url.getText(), size_t(url.getLength()));
        return true;
    }
};

// The root-screen events, one line each.
class RootEventRecord {
public:
    std::vector<std::string> lines;
    // The delegates hold this object's address, so a record has to stay where it is while events
    // arrive. Tests build it before the screen starts, to catch the first event as well.
    RootEventRecord() {
        m_Opened.Register(
            cKELMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<RootEventRecord, &RootEventRecord::Opened>(*this));
        m_Closed.Register(
            cKELMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<RootEventRecord, &RootEventRecord::Closed>(*this));
        m_Dashboard.Register(
            cOpenDashboardMenuEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<RootEventRecord, &RootEventRecord::Dashboard>(*this));
    }

private:
    void Opened(cObjectPtr) { lines.push_back("opened"); }
    void Closed(cObjectPtr) { lines.push_back("closed"); }
    void Dashboard(cObjectPtr) { lines.push_back("dashboard"); }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Opened, m_Closed, m_Dashboard;
};

// Keeps only the message box lines that contain "activate " and cuts off whatever stands before
// it, leaving for instance "activate GO_ONLINE".
std::vector<std::string> Shown(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.find("activate ") != std::string::npos)
            out.push_back(line.substr(line.find("activate ")));
    return out;
}

// The GUI skins asked for, and the trailers asked for.
struct SkinSpy : Seams::GuiFrame {
    std::vector<int> skins;
    void setGuiSkin(int contextId) override { skins.push_back(contextId); }
};
struct TrailerSpy : Seams::Telemetry {
    std::vector<int> trailers;
    void watchTrailer(int contextId) override { trailers.push_back(contextId); }
};

// Sets up the table list, global selection, services and movie files that the screen needs, and
// offers short helpers to focus, click and press. A test adds its entries with table(), calls
// create() to build the screens, start() to enter one, and frames() to let time pass.
class CollectionScreens : public ScreenLayerRig {
protected:
    CollectionScreens() {}
    // Draws on a headless context, each part in a flat colour of its own.
    explicit CollectionScreens(HeadlessSize size) : ScreenLayerRig(size) {}

    // A flat colour on a headless context; a material that draws nothing on the recording one.
    GuiMaterial flat(const std::string& name, float r, float g, float b, uint32_t priority = 0) const {
        if (!headless)
            return movieMaterial(name);
        return flatColourMaterial(name, r, g, b, priority);
    }
    void SetUp() override {
        ScreenLayerRig::SetUp();
        // The rig's set-up may skip the test, and a skip does not end this function by itself, so
        // it has to return before touching the rest.
        if (IsSkipped())
            return;
        gTableInfoHolder.Reset();
        // The table list and these selections are globals that outlive a test, so they are cleared
        // both here and in TearDown; otherwise one test's active table would be the next one's
        // start.
        gActiveTableID = gActiveGroupID = -1;
        gGroupSelected = false;
        SetCollectionScreenServices(&services);
        SetMenuScreenServices(&menuServices);
        SetOSFeatures(&features);
        writeCollectionData();
    }
    void TearDown() override {
        // The layer goes first, while the services, features and table list its screens use are
        // still in place.
        dropLayer();
        SetOSFeatures(nullptr);
        SetMenuScreenServices(nullptr);
        SetCollectionScreenServices(nullptr);
        gTableInfoHolder.Reset();
        gActiveTableID = gActiveGroupID = -1;
        gGroupSelected = false;
        ScreenLayerRig::TearDown();
    }

    void writeCollectionData() {
        GuiModelDescription icon;
        icon.root.children = {guiRectangle("AreaRect", 1, 1).at(0, 0, -5),
                              guiPlane("IconPlane", 0.8f, 0.8f, 1), guiPlane("SelectionP", 0.95f, 0.95f, 2)};
        icon.materials = {flat("M", 0.9f, 0.9f, 0.9f, 2), flat("IconM", 0.2f, 0.4f, 0.9f, 1),
                          flat("SelM", 1, 0.85f, 0.1f, 0)};
        write("icon.qom", buildGuiModel(icon));
        // The select clip follows the default one on a single track of 12 frames: 0 to 6, then 6
        // to 12.
        write("icon.qoa", buildGuiAnimation({{"default", 0, 6}, {"select", 6, 12}}, 12));
        write("table_icon.cfg", "Root = { Class = cGUIQOModelNode\n File = icon.qom\n"
                                "  Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                                "  Anim = { Class = cGUIQOAnimNode\n File = icon.qoa }\n"
                                "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                                "  Selection = { Class = cGUIQOPlaneNode\n Plane = SelectionP } }\n");
        write("gui_table_icon.qot", buildGuiTexture(1, 1, {{0, 0, 0, 255}}));
        // One small button model serves all the menu buttons and the promotion; in the movie they
        // differ only by the name of their node.
        GuiModelDescription button;
        button.root.children = {guiRectangle("AreaRect", 0.3f, 0.3f).at(0, 0, -5),
                                guiPlane("IconPlane", 0.2f, 0.2f, 1)};
        button.materials = {flat("M", 0.9f, 0.9f, 0.9f, 2), flat("ButtonM", 0.2f, 0.75f, 0.3f, 1)};
        write("btn.qom", buildGuiModel(button));
        write("btn.qoa",
              buildGuiAnimation(
                  {{"in", 0, 6}, {"out", 6, 12}, {"select", 12, 18}, {"default", 18, 24}, {"hit", 24, 30}},
                  30));
        GuiModelDescription c;
        c.root.children = {guiRectangle("IconAreaRect", 3, 2).at(0, 0.2f, -5),
                           guiRectangle("ButtonsRect", 3, 0.4f).at(0, -1, -5)};
        c.materials = {movieMaterial("M")};
        write("c.qom", buildGuiModel(c));
        std::string buttons;
        // A button exists on the screen only if its node is named here. Adding or removing a name
        // changes the entry delays and the count of layout entries that a test below expects.
        for (const char* name : {"Options", "Trophy", "Leaderboards", "Help", "DashBoard", "Tournament",
                                 "Bundles", "ExitButton", "FBButton", "TwitterButton"})
            buttons += std::string("    ") + name +
                       " = { Class = cGUIQOModelNode\n File = btn.qom\n"
                       "      Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                       "      Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                       "      Anim = { Class = cGUIQOAnimNode\n File = btn.qoa } }\n";
        write("c.cfg", "Root = { Class = cGUIQOModelNode\n File = c.qom\n"
                       "  Anim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                       "  Matrix = { Class = cGUIQOGroupNode\n"
                       "    IconArea = { Class = cGUIQORectangleAreaNode\n Rectangle = IconAreaRect } }\n"
                       "  Buttons = { Class = cGUIQOGroupNode\n"
                       "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = ButtonsRect }\n" +
                           buttons +
                           "  }\n"
                           "  CrossPromotion = { Class = cGUIQOModelNode\n File = btn.qom\n"
                           "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n"
                           "    Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                           "    Anim = { Class = cGUIQOAnimNode\n File = btn.qoa } } }\n");
    }

    // Reuses c.qom from writeCollectionData, which therefore has to run first. The movie has a
    // matrix but no buttons.
    void writeSelectorMovie() {
        write("k.cfg", "Root = { Class = cGUIQOModelNode\n File = c.qom\n"
                       "  Anim = { Class = cGUIQOAnimNode\n File = bg.qoa }\n"
                       "  Matrix = { Class = cGUIQOGroupNode\n"
                       "    IconArea = { Class = cGUIQORectangleAreaNode\n Rectangle = IconAreaRect } } }\n");
    }
    void create(bool oriented = false, const std::string& extra = "") {
        writeSelectorMovie();
        // Eight places: 4x2 in landscape and 2x4 in portrait. The different column counts let a
        // test see which list was used after a turn.
        std::string screens =
            " CollectionScreen = { Movie = c.cfg\n MovieP = c.cfg\n"
            "  Handler = { Class = cCollectionScreen\n"
            "   CLC = { Class = cCollectionLayoutCreator\n MaxSize = 8\n"
            "    Landscape = [ { X = 4\n Y = 2 } ]\n Portrait = [ { X = 2\n Y = 4 } ] } } }\n";
        screens += " SkinSelectorScreen = { Movie = k.cfg\n MovieP = k.cfg\n"
                   "  Handler = { Class = cSkinSelectorScreen\n"
                   "   CLC = { Class = cCollectionLayoutCreator\n MaxSize = 4\n"
                   "    Landscape = [ { X = 2\n Y = 2 } ] } } }\n";
        screens += extra;
        // A test may bring its own table page in extra. The search includes the leading space, so
        // extra has to write the name as " TableScreen = "; otherwise the plain one is added as
        // well.
        if (extra.find(" TableScreen = ") == std::string::npos)
            screens += screenGroup("TableScreen");
        // Plain screens that serve only as places to go, so a test can check where a click or
        // button led.
        for (const char* name :
             {"CollectionGroupScreen", "OptionsScreen", "TrophyScreen", "LBScreen", "HelpScreen"})
            screens += screenGroup(name);
        if (oriented)
            createOriented(screens);
        else
            createPlain(screens);
    }

    // An entry of the table list.
    cTableInfoBase* table(int id, signed char type = cTableInfoBase::kInstalled, int voiceOver = -1,
                          bool group = false, int category = -1) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        // The entry keeps a bare pointer to its preview, so the fixture owns the preview. Held
        // through unique_ptr, it stays at the same address when the vector grows.
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        cTableInfoBase::Preview* p = previews.back().get();
        p->ContextID = id;
        p->IsGroup = group;
        entry->preview = p;
        entry->installed = type == cTableInfoBase::kInstalled;
        entry->type = type;
        entry->guiCategory = static_cast<signed char>(category);
        entry->guiIndex = id;
        entry->record.contextId = id;
        entry->record.nameSound = voiceOver;
        // The global list now shares the entry, so the pointer returned below stays good until the
        // list is reset.
        gTableInfoHolder.entries.add(entry);
        return entry.get();
    }

    // Looked up again on each call instead of being stored, so a test need not keep a pointer
    // across create() or dropLayer().
    cCollectionScreen* collection() { return handler<cCollectionScreen>("CollectionScreen"); }
    cTableCollectionComponent* matrix() { return collection()->GetMatrix(); }
    // The index of the icon that shows that table.
    int iconOf(int id) { return matrix()->FindComponentByCtxID(id); }
    // Moves the focus as navigation would, without a click. A failed ASSERT leaves only this
    // helper, so the calling test runs on.
    void focus(int id) {
        cCollectionIconComponent* icon = matrix()->GetIconComponentForTable(id);
        ASSERT_NE(icon, nullptr) << id;
        icon->m_NavNode.SetFocused();
    }
    // Sends the open event straight to the screen with no touch involved. The event carries the
    // icon's index in the matrix, not the table's context id, hence iconOf().
    void click(int id) { collection()->OnComponentEvent(TableCollectionEvent_Open, iconOf(id)); }
    void button(int id) { collection()->OnComponentEvent(GUI::ComponentEvent_Clicked, id); }
    int press() const { return soundCount(KELGUI::SFX_ButtonPress); }
    int vo(int sound) const { return soundCount(sound); }

    // Hides the rig's member of the same name; a test that wants the rig's own record has to write
    // ScreenLayerRig::services.
    ServicesDouble services;
    MenuServicesDouble menuServices;
    OSFeaturesSpy features;
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
};

TEST_F(CollectionScreens, ActivationTakesTheFirstEntryOrItsBaseTableAndAnEmptyListLeavesNone) {
    create();
    start("CollectionScreen");
    EXPECT_EQ(gActiveTableID, -1) << "an empty list";
    EXPECT_FALSE(gGroupSelected);
    dropLayer();

    // The skin is added before its base on purpose: the first entry in the list must lead to table
    // 20, not stay at 21.
    cTableInfoBase* skin = table(21);
    cTableInfoBase* base = table(20);
    skin->baseEntry = base;
    base->skins.add(skin);
    create();
    start("CollectionScreen");
    EXPECT_EQ(gActiveTableID, 20) << "the first entry is a skin: its base";
    EXPECT_EQ(gActiveGroupID, -1);
}

TEST_F(CollectionScreens, WithoutMatrixFocusTheFirstPackGroupIsChosenWithTheGroupPane) {
    // the active table has no icon, so nothing in the matrix takes the focus
    table(1)->visible = false;
    // With table 1 hidden, this group is the only entry left to show, so the screen has to choose
    // it by itself.
    table(50, cTableInfoBase::kObtainable, -1, true, 3);
    gActiveTableID = 1;
    RootEventRecord events;
    create();
    start("CollectionScreen");
    EXPECT_EQ(gActiveTableID, 50);
    EXPECT_TRUE(gGroupSelected);
    std::vector<std::string>& calls = ScreenLayerRig::services.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "pane on GroupInfoPane"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "pane off InfoPane"), calls.end());
    EXPECT_EQ(events.lines, std::vector<std::string>{"opened"});

    forward("OptionsScreen");
    frames(40);
    EXPECT_EQ(current(), "OptionsScreen");
    // One opened event on entry and two closed events on leaving; the exact list guards both count
    // and order.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"opened", "closed", "closed"}));
}

TEST_F(CollectionScreens, AFocusMoveAppliesOnTheFifthUpdateOnceForARunOverIcons) {
    table(1, cTableInfoBase::kInstalled, 101);
    table(2, cTableInfoBase::kInstalled, 102);
    table(3, cTableInfoBase::kInstalled, 103);
    gActiveTableID = 1;
    SkinSpy spy;
    Seams::GuiFrame* previous = Seams::current.guiFrame;
    Seams::current.guiFrame = &spy;
    create();
    start("CollectionScreen");
    // The entry settles first and the spy is then cleared, so skins set on arrival do not mix with
    // those of the focus moves.
    frames(20);
    spy.skins.clear();
    focus(2);
    frames(1);
    // The second move comes one update after the first and starts the wait again. Table 2 is thus
    // passed over and its voice-over 102 is never played.
    focus(3);
    for (int i = 0; i < 4; ++i) {
        frames(1);
        EXPECT_EQ(gActiveTableID, 1) << "update " << i + 1;
    }
    EXPECT_TRUE(spy.skins.empty());
    frames(1);
    EXPECT_EQ(gActiveTableID, 3) << "the fifth update after the last move";
    EXPECT_EQ(spy.skins, std::vector<int>{3});
    EXPECT_EQ(vo(102), 0);
    EXPECT_EQ(vo(103), 1);
    frames(10);
    EXPECT_EQ(vo(103), 1) << "once";
    EXPECT_EQ(spy.skins.size(), 1u);
    // The spy is a local object, so the global seam must stop pointing to it before the test ends.
    Seams::current.guiFrame = previous;
}

TEST_F(CollectionScreens, AClickAfterAFocusMoveNavigatesOnlyOnceTheSelectionIsApplied) {
    table(1, cTableInfoBase::kInstalled, 101);
    table(2, cTableInfoBase::kInstalled, 102);
    gActiveTableID = 1;
    create();
    start("CollectionScreen");
    frames(20);
    focus(2);
    // The click comes before the focus move has taken effect. The voice-over answers at once, but
    // the change of screen waits for the countdown that GetCountdown() reports.
    click(2);
    EXPECT_EQ(vo(102), 1) << "a different startable table announces itself";
    frames(2);
    EXPECT_EQ(current(), "CollectionScreen");
    EXPECT_GT(collection()->GetCountdown(), 0);
    frames(40);
    EXPECT_EQ(current(), "TableScreen");
    EXPECT_EQ(gActiveTableID, 2);
}

TEST_F(CollectionScreens, ClickingTheActiveTablePlaysThePressSoundNotTheVoiceOver) {
    table(1, cTableInfoBase::kInstalled, 101);
    gActiveTableID = 1;
    create();
    start("CollectionScreen");
    frames(20);
    const int before = press();
    click(1);
    EXPECT_EQ(vo(101), 0);
    EXPECT_EQ(press(), before + 1);
    // the voice-over of another table while it already plays: the press sound too
    sounds.playing.insert(101);
    // With no active table, table 1 counts as a different one again, so the voice-over already
    // playing is the only thing left to hold back a second one.
    gActiveTableID = -1;
    click(1);
    EXPECT_EQ(vo(101), 0);
    EXPECT_EQ(press(), before + 2);
}

TEST_F(CollectionScreens, ClicksOpenAPackGroupTheStoreOrTheTrailerByTheEntrysKind) {
    table(1);
    table(2, cTableInfoBase::kObtainable);
    table(50, cTableInfoBase::kObtainable, -1, true, 7);
    table(60, cTableInfoBase::kComingSoon);
    gActiveTableID = 1;
    create();
    start("CollectionScreen");
    frames(20);

    focus(2);
    // Six updates carry the selection past its fifth-update delay, so the click that follows finds
    // table 2 already active.
    frames(6);
    click(2);
    frames(2);
    EXPECT_EQ(menuServices.calls, std::vector<std::string>{"buy 2"}) << "not installed: the store";
    EXPECT_EQ(current(), "CollectionScreen");

    TrailerSpy trailers;
    Seams::Telemetry* telemetry = Seams::current.telemetry;
    Seams::current.telemetry = &trailers;
    // There is no focus move before this click, yet the trailer is for 60: the click makes the
    // entry active before it asks for the trailer.
    click(60);
    Seams::current.telemetry = telemetry;
    EXPECT_EQ(trailers.trailers, std::vector<int>{60}) << "the trailer of the active table";
    frames(2);
    EXPECT_EQ(gActiveTableID, 60) << "coming soon: the trailer, no request";
    // Still the one purchase from table 2, so the coming-soon entry sent none.
    EXPECT_EQ(menuServices.calls.size(), 1u);
    EXPECT_EQ(current(), "CollectionScreen");

    // The active group is the entry's category, 7, not its id of 50.
    click(50);
    EXPECT_EQ(gActiveGroupID, 7);
    frames(40);
    EXPECT_EQ(current(), "CollectionGroupScreen");
}

TEST_F(CollectionScreens, ABaseTableNotInstalledOpensTheTablePageNotTheStore) {
    table(1);
    cTableInfoBase* base = table(40, cTableInfoBase::kObtainable);
    // The only difference from table 2 in the test above, which went to the store; this flag sends
    // the click to the table page.
    base->preview->BaseTable = true;
    gActiveTableID = 1;
    create();
    start("CollectionScreen");
    frames(20);
    focus(40);
    frames(6);
    click(40);
    frames(40);
    EXPECT_TRUE(menuServices.calls.empty());
    EXPECT_EQ(current(), "TableScreen");
}

TEST_F(CollectionScreens, ButtonsExistOnlyForTheirNodesWithTheirIdsAndDelays) {
    // The screen is built but not started, so the checks read the buttons as they were set up,
    // before any activation.
    create();
    GUI::cGUIComponentGroup& group = screen("CollectionScreen")->m_ComponentGroup;
    struct Expect {
        int id;
        float delay;
        bool autoActivate;
    };
    // Restore and Feedback have no node; the social ones start their delays again.
    for (const Expect& e :
         {Expect{1, 0.05f, true}, Expect{2, 0.10f, true}, Expect{3, 0.15f, true}, Expect{4, 0.20f, true},
          Expect{6, 0.25f, true}, Expect{7, 0.30f, true}, Expect{13, 0.35f, false}, Expect{5, 0.40f, true},
          Expect{9, 0.05f, true}, Expect{10, 0.10f, true}, Expect{12, 0.0f, false}}) {
        auto* b = static_cast<cButtonSetButton*>(group.GetComponent(e.id, &cButtonSetButton::s_ClassRTI));
        ASSERT_NE(b, nullptr) << e.id;
        EXPECT_NEAR(b->m_Delay, e.delay, 1e-6f) << e.id;
        EXPECT_EQ(b->IsFlagSet(GUI::ComponentFlag_AutoActivate), e.autoActivate) << e.id;
    }
    EXPECT_EQ(group.FindComponent(8), -1);
    EXPECT_EQ(group.FindComponent(11), -1);
    auto* dashboard = static_cast<cButtonSetButton*>(group.GetComponent(6, &cButtonSetButton::s_ClassRTI));
    EXPECT_TRUE(dashboard->WaitForPressSound);
    ASSERT_NE(collection()->GetButtonLayout(), nullptr);
    EXPECT_EQ(collection()->GetButtonLayout()->m_Entries.count, 8) << "the buttons before the social ones";
}

TEST_F(CollectionScreens, SignInButtonsOfflineShowGoOnlineAndALaterSignInNavigates) {
    msgboxtest::MsgBoxRig boxes(true, false);
    create();
    start("CollectionScreen");
    button(cCollectionScreen::Id_Trophy);
    frames(4);
    // The message boxes run on their own rig, so they need ticks of their own besides the frames
    // of the screen layer.
    boxes.Ticks(4);
    EXPECT_EQ(current(), "CollectionScreen");
    EXPECT_EQ(Shown(boxes.log), std::vector<std::string>{"activate GO_ONLINE"});

    // Now online but still not signed in, so the press leaves a callback waiting instead of a
    // message box.
    services.internet = true;
    button(cCollectionScreen::Id_Leaderboards);
    frames(4);
    EXPECT_EQ(current(), "CollectionScreen");
    services.pendingSignIn(false);
    frames(4);
    EXPECT_EQ(current(), "CollectionScreen") << "a failed sign-in stays";
    // The failed attempt is over, so the button has to be pressed again to get a new callback.
    // Answering that one with true is enough to navigate, although signedIn stays false.
    button(cCollectionScreen::Id_Leaderboards);
    services.pendingSignIn(true);
    frames(40);
    EXPECT_EQ(current(), "LBScreen");
}

TEST_F(CollectionScreens, ExitAsksAndYesQuitsAndOptionsHelpDashboardRestoreAndSocialAct) {
    msgboxtest::MsgBoxRig boxes(true, false);
    RootEventRecord events;
    features.AddAllowedHost(Qo::PureString("social.example"));
    // Only page 1 gets an address, and its host is on the allowed list. Page 0 stays empty, so of
    // the two social buttons pressed below just one opens anything.
    services.m_SocialPages[1] = Qo::String(Qo::PureString("https://social.example/maker"));
    create();
    start("CollectionScreen");
    button(cCollectionScreen::Id_Exit);
    boxes.Ticks(4);
    ASSERT_EQ(Shown(boxes.log), std::vector<std::string>{"activate AYS_EXIT"});
    EXPECT_EQ(boxes.layer->shown->m_Kind, 4u);
    // Answer 0 is yes and sets the quit flag. The old value is kept and put back so that the rest
    // of the test does not run on a game that is quitting.
    const uint8_t quit = gameFlow.quitFlag;
    boxes.layer->Answer(0);
    boxes.layer->Gone();
    boxes.Ticks(4);
    EXPECT_NE(gameFlow.quitFlag, 0);
    gameFlow.quitFlag = quit;

    button(cCollectionScreen::Id_DashBoard);
    EXPECT_EQ(services.calls, std::vector<std::string>{"dashboard"});
    EXPECT_EQ(events.lines.back(), "dashboard");
    button(cCollectionScreen::Id_Restore);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"dashboard", "restore"}));
    button(cCollectionScreen::Id_Facebook); // no address: refused
    button(cCollectionScreen::Id_Twitter);
    EXPECT_EQ(features.opened, std::vector<std::string>{"https://social.example/maker"});
    button(15);
    button(17);
    button(cCollectionScreen::Id_Tutorial); // no "Tutorial" layer: nothing
    button(cCollectionScreen::Id_Options);
    frames(40);
    EXPECT_EQ(current(), "OptionsScreen");
}

TEST_F(CollectionScreens, APublicBundleSwapsBundlesForTheDashboardAndBack) {
    create();
    start("CollectionScreen");
    frames(20);
    cAnimatedButtonLayout* layout = collection()->GetButtonLayout();
    // Finds the button's entry in the layout by its component and returns that entry's state, or
    // -1 if the layout does not hold it.
    auto state = [&](cButtonSetButton* b) {
        for (int i = 0; i < layout->m_Entries.count; ++i)
            if (layout->m_Entries[i].component == b)
                return layout->m_Entries[i].state;
        return -1;
    };
    GUI::cGUIComponentGroup& group = screen("CollectionScreen")->m_ComponentGroup;
    auto* dashboard = static_cast<cButtonSetButton*>(group.GetComponent(6, &cButtonSetButton::s_ClassRTI));
    auto* bundles = static_cast<cButtonSetButton*>(group.GetComponent(13, &cButtonSetButton::s_ClassRTI));
    EXPECT_EQ(state(dashboard), cAnimatedButtonLayout::Entry_Shown);
    EXPECT_EQ(state(bundles), cAnimatedButtonLayout::Entry_Hidden);

    // Changing the field alone does nothing; the screen asks again when one of its events fires.
    // The catalogue event is used here and the network event for the way back, so both are
    // covered.
    services.publicBundle = true;
    services.m_CatalogueChanged.Trigger();
    // Long enough for one button to leave and the other to come in.
    frames(40);
    EXPECT_EQ(state(dashboard), cAnimatedButtonLayout::Entry_Hidden);
    EXPECT_EQ(state(bundles), cAnimatedButtonLayout::Entry_Shown);

    services.publicBundle = false;
    services.m_NetworkChanged.Trigger(1);
    frames(40);
    EXPECT_EQ(state(dashboard), cAnimatedButtonLayout::Entry_Shown);
    EXPECT_EQ(state(bundles), cAnimatedButtonLayout::Entry_Hidden);

    // Offline the bundles button asks to go online; online it opens the layer.
    msgboxtest::MsgBoxRig boxes(true, false);
    button(cCollectionScreen::Id_Bundles);
    boxes.Ticks(4);
    EXPECT_EQ(Shown(boxes.log), std::vector<std::string>{"activate GO_ONLINE"});
    services.internet = true;
    button(cCollectionScreen::Id_Bundles);
    EXPECT_EQ(services.calls, std::vector<std::string>{"bundles"});
}

TEST_F(CollectionScreens, APromotionFillsItsButtonAndItsClickReachesIt) {
    // The plain pointer is only for reading the counters. The shared pointer below owns the
    // double, so the pointer must not be used once the last reference is gone.
    auto* promotion = new PromotionDouble;
    services.promotion = Qo::SharedPointer<cCrossPromotionBase>(promotion);
    create();
    start("CollectionScreen");
    frames(20);
    GUI::cGUIComponentGroup& group = screen("CollectionScreen")->m_ComponentGroup;
    auto* button12 = static_cast<cButtonSetButton*>(group.GetComponent(12, &cButtonSetButton::s_ClassRTI));
    EXPECT_TRUE(button12->IsFlagSet(GUI::ComponentFlag_Active));
    EXPECT_EQ(promotion->activated, 1);
    button(cCollectionScreen::Id_Promotion);
    EXPECT_EQ(promotion->clicked, 1);

    // No longer available and none other: the button goes.
    promotion->available = false;
    services.promotion = Qo::SharedPointer<cCrossPromotionBase>();
    // A change of the table list makes the screen look at its promotion again. The old one is
    // unavailable and the service offers no other, so the screen lets go of it.
    gTableInfoHolder.changed.Trigger();
    EXPECT_FALSE(collection()->GetPromotion());
}

TEST_F(CollectionScreens, ATurnWhileComingInShowsThePortraitMatrixWithTheSameTableAndOneEnterEvent) {
    table(1);
    table(2);
    table(3);
    gActiveTableID = 2;
    EnterEventRecord enters;
    create(true);
    host->osRotateDisplay = false;
    start("CollectionScreen");
    // The turn has to fall within the entry animation. If the screen were already active, the test
    // would pass through a different path.
    ASSERT_EQ(state("CollectionScreen"), GUI::cGUIScreen::State_Activating);
    host->orientation = 1;
    frames(60);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    EXPECT_EQ(current(), "CollectionScreen");
    EXPECT_EQ(matrix()->m_Columns, 2) << "the portrait grid";
    EXPECT_EQ(gActiveTableID, 2);
    EXPECT_EQ(matrix()->GetSelected(), 2);
    // Setting up the matrix again for the new orientation must not report a second entry to the
    // screen.
    EXPECT_EQ(enters.lines, std::vector<std::string>{"enter CollectionScreen"});
    // The orientation belongs to the global GUI object, so it is put back to landscape for the
    // tests that follow.
    GUI::gGUI.m_Orientation = 0;
}

// Records the enter events of both kinds, in order.
class AllEnterEvents {
public:
    std::vector<std::string> lines;
    AllEnterEvents() {
        m_Plain.Register(
            cVudavivOnEnterScreenEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<AllEnterEvents, &AllEnterEvents::Plain>(*this));
        m_Table.Register(
            cVudavivOnEnterScreenWithTableNameEvent::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<AllEnterEvents, &AllEnterEvents::Table>(*this));
    }

private:
    void Plain(cObjectPtr o) { lines.push_back("enter " + name(o)); }
    void Table(cObjectPtr o) { lines.push_back("enter with table " + name(o)); }
    // Both kinds are read through cVudavivOnEnterScreenEvent, so the kind with a table name has to
    // derive from it for this cast to hold.
    static std::string name(cObjectPtr o) {
        auto* e = static_cast<cVudavivOnEnterScreenEvent*>(o.object);
        return std::string(e->m_ScreenName.getText(), size_t(e->m_ScreenName.getLength()));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Plain, m_Table;
};

// Records the offer of the tutorial and holds back the start of the game: the callback is kept in
// pending, and no process is returned. The test lets the game start by calling pending().
class TutorialOffer : public MenuServicesDouble {
public:
    Qo::Delegate<void()> pending;
    PlatformLib::RCOReference<PlatformLib::Process>
    StartTutorialProcess(const Qo::Delegate<void()>& startGame) override {
        calls.push_back("tutorial");
        pending = startGame;
        return nullptr;
    }
};

TEST_F(CollectionScreens, TheRoadFromTheCollectionThroughTheTablePageToTheLoadingScreen) {
    TutorialOffer offer;
    SetMenuScreenServices(&offer);
    write("m.cfg", "Root = { Class = cGUIQOModelNode\n File = s.qom\n"
                   "  Buttons = { Class = cGUIQOGroupNode\n Menu01 = { Class = cGUIQOGroupNode } } }\n");
    table(1, cTableInfoBase::kInstalled);
    table(2, cTableInfoBase::kInstalled);
    gActiveTableID = 1;
    AllEnterEvents enters;
    // The extra text brings a table page with a real menu, so create() leaves out its plain one,
    // and a loading screen that keeps the objects handed to it.
    create(false,
           " TableScreen = { Movie = m.cfg\n MovieP = m.cfg\n Handler = { Class = cTableScreen\n"
           "   MenuSet = { Class = cGUIMenuSet\n DummyNum = 3\n Menu = [ { Class = cGUIMenuList\n"
           "    Options = [ { Class = cGUIMenuButton\n Caption = GUI_PLAY\n Command = 3 } ] } ] } } }\n"
           " LoadingScreen = { Movie = s.cfg\n MovieP = s.cfg\n Handler = { Class = TestLoadingScreen } }\n");
    start("CollectionScreen");
    frames(20);
    focus(2);
    click(2);
    frames(60);
    ASSERT_EQ(current(), "TableScreen");
    ASSERT_EQ(state("TableScreen"), GUI::cGUIScreen::State_Active);
    auto* page = handler<cTableScreen>("TableScreen");
    ASSERT_NE(page, nullptr);
    // Table 2 and not 1, the active table at the start, so the click's choice was carried over to
    // the page.
    EXPECT_EQ(page->GetTableId(), 2);
    // Presses the first option of the menu, the one with the GUI_PLAY caption and Command 3.
    page->m_MenuSet->OnEvent(0, MenuEvent_Pressed);
    EXPECT_EQ(offer.calls, std::vector<std::string>{"tutorial"});
    auto* loading = handler<TestLoadingScreen>("LoadingScreen");
    ASSERT_TRUE(loading->objects.empty()) << "nothing while the tutorial is offered";
    offer.pending();
    ASSERT_EQ(loading->objects.size(), 1u);
    auto* game = dynamic_cast<GameFlowObject_Table*>(loading->objects[0].get());
    // Checked before the next lines use the pointer: dynamic_cast gives null if the loading screen
    // received some other kind of object.
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetGameType(), 0);
    EXPECT_EQ(game->GetTableInfo().contextId, 2);
    frames(30);
    EXPECT_EQ(current(), "LoadingScreen");
    EXPECT_EQ(enters.lines,
              (std::vector<std::string>{"enter CollectionScreen", "enter with table TableScreen",
                                        "enter LoadingScreen"}));
    loading->objects.clear();
    // offer is a local object, while TearDown drops the layer later, so the services have to point
    // back to the fixture's own double before the test returns.
    SetMenuScreenServices(&menuServices);
}

// Runs the same fixture on a headless context of 320 by 240, where flat() gives each part a colour
// of its own, and compares the drawn frame with a stored picture.
class CollectionScreenGolden : public CollectionScreens {
protected:
    CollectionScreenGolden() : CollectionScreens(HeadlessSize{320, 240}) {}
    std::unique_ptr<Qo::Graphics> graphics;

    void SetUp() override {
        CollectionScreens::SetUp();
        graphics = std::make_unique<Qo::Graphics>(context());
        host->graphics = graphics.get();
    }
    // The layer is dropped by the base class while host still points to graphics, so the object is
    // released only afterwards.
    void TearDown() override {
        CollectionScreens::TearDown();
        graphics.reset();
    }
    void draw() {
        // Uploading comes before drawing, so that the render call finds its resources on the
        // context. The error check at the end catches bad GL calls that the picture might not
        // show.
        lib().Upload();
        Qo::gl->ClearColor(0.1f, 0.1f, 0.15f, 1);
        Qo::gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.render(*graphics, Qo::RenderFlags());
        EXPECT_EQ(Qo::gl->GetError(), GLenum(GL_NO_ERROR));
    }
};

TEST_F(CollectionScreenGolden, TheDemoTableBesideWriterMadeTablesInBothOrientations) {
    const qotest::DemoMeta demo;
    table(demo.contextId)->record.shortName = Qo::String(Qo::PureString(demo.shortName.c_str()));
    // Five more tables join the demo one, six in a grid of eight places, so the picture has free
    // cells as well. Table 105 is not installed and gives the other kind of entry.
    for (int id = 101; id <= 105; ++id)
        table(id, id == 105 ? cTableInfoBase::kObtainable : cTableInfoBase::kInstalled);
    gActiveTableID = demo.contextId;
    create(true);
    host->osRotateDisplay = false;
    start("CollectionScreen");
    frames(40);
    // Confirms the selection first, so a wrong active table fails here with a clear message and
    // not as a difference between pictures.
    ASSERT_EQ(matrix()->GetSelected(), demo.contextId);
    draw();
    ExpectImage("collection_screen_landscape");

    host->orientation = 1;
    frames(60);
    ASSERT_EQ(GUI::gGUI.m_Orientation, 1);
    ASSERT_EQ(matrix()->GetSelected(), demo.contextId);
    draw();
    ExpectImage("collection_screen_portrait");
    GUI::gGUI.m_Orientation = 0;
}

TEST_F(CollectionScreens, TheSkinSelectorPreviewsTheFocusedSkinAndAClickMakesItTheActiveOne) {
    SkinSpy spy;
    Seams::GuiFrame* previous = Seams::current.guiFrame;
    Seams::current.guiFrame = &spy;
    cTableInfoBase* base = table(30);
    base->record.baseTable = true;
    for (int id : {31, 32}) {
        // Each skin gets its own voice-over, 131 and 132, so the sound played tells which skin was
        // previewed.
        cTableInfoBase* skin = table(id, cTableInfoBase::kInstalled, 100 + id);
        skin->baseEntry = base;
        base->skins.add(skin);
    }
    base->activeSkin = 31;
    gActiveTableID = 31; // opened on a skin: all skins of its base
    create();
    // The selector is entered from the table page, so going back, and the click at the end, have a
    // screen to return to.
    start("TableScreen");
    frames(20);
    ASSERT_NE(screen("SkinSelectorScreen"), nullptr);
    forward("SkinSelectorScreen");
    frames(30);
    ASSERT_EQ(current(), "SkinSelectorScreen");
    auto* selector = handler<cSkinSelectorScreen>("SkinSelectorScreen");
    cTableCollectionComponent* m = selector->GetMatrix();
    ASSERT_GE(m->FindComponentByCtxID(31), 0);
    ASSERT_GE(m->FindComponentByCtxID(32), 0);

    spy.skins.clear();
    m->GetIconComponentForTable(32)->m_NavNode.SetFocused();
    frames(4);
    EXPECT_TRUE(spy.skins.empty());
    frames(1);
    EXPECT_EQ(spy.skins, std::vector<int>{32}) << "the preview, five updates after the focus settled";
    EXPECT_EQ(vo(132), 1);
    // The preview changes the look and plays the voice-over, but leaves the active table alone;
    // only a click changes that.
    EXPECT_EQ(gActiveTableID, 31);

    layer->NavBack(1, 0, 0);
    frames(30);
    EXPECT_EQ(current(), "TableScreen");
    EXPECT_EQ(spy.skins.back(), 31) << "leaving without a click restores the active skin";

    forward("SkinSelectorScreen");
    frames(30);
    // This click follows no focus move, so the choice takes effect at once: both the base's active
    // skin and the global table id are 32 before another frame runs.
    selector->OnComponentEvent(TableCollectionEvent_Open, m->FindComponentByCtxID(32));
    EXPECT_EQ(base->activeSkin, 32);
    EXPECT_EQ(gActiveTableID, 32);
    frames(30);
    EXPECT_EQ(current(), "TableScreen");
    Seams::current.guiFrame = previous;
}

} // namespace
