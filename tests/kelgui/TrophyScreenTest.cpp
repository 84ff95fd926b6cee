// The trophy screen's logic on a screen without a movie: which icons show a table's trophies, the
// text keys and their fall-back, the picture path and its switch on an unlock, social trophy groups
// and their refused picture paths, the delayed table change and the skins, the focus selection and
// the pad table without "UseFocusToSwitch".

#include "KEL_GUI/Screens/TrophyScreen.h"
#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/SocialSeams.h"
#include "App/StringTable.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/Layers/ScreenLayerHandler.h"

#include "kelgui/MsgBoxFixture.h"
#include "kelgui/support/GUISoundDouble.h"
#include "kelgui/support/TableSwitchRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qotest;

// Achievements with social trophy groups.
class SocialDouble : public AchievementsDouble {
public:
    // Fill this before the screen is opened, since its switch builds the options from it. The
    // pointers handed out below point into the vector, and adding a group later may invalidate
    // them.
    std::vector<SocialTrophyGroup> groups;
    int socialTrophyGroupCount() override { return int(groups.size()); }
    const SocialTrophyGroup* socialTrophyGroup(int i) override {
        return i >= 0 && i < int(groups.size()) ? &groups[size_t(i)] : nullptr;
    }
};

// Keeps the ids of the skin changes in the order in which they are asked for, so a test can check
// both that a change came and that no other did.
class SkinSpy : public Seams::GuiFrame {
public:
    std::vector<int> skins;
    void setGuiSkin(int contextId) override { skins.push_back(contextId); }
};

// Runs the trophy screen in a real screen layer with an empty movie name, while sounds,
// achievements and skin changes go to doubles. Tests add their tables first, then call open, and
// then either show a table at once or move the switch and count updates.
class TrophyScreen : public testing::Test {
protected:
    void SetUp() override {
        SetGUISFX(&sounds);
        // The seams are process-wide pointers, so the former ones are kept and put back in
        // TearDown; otherwise later tests would call into doubles that are gone.
        savedOnline = Seams::current.online;
        savedFrame = Seams::current.guiFrame;
        Seams::current.online = &online;
        Seams::current.guiFrame = &skins;
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        // The second trophy has no DONE text on purpose: the fall-back to the description is
        // tested with it.
        AddTexts(rig.host->texts,
                 {"TRP_DEMO_01_NAME=First", "TRP_DEMO_01_DESC=Do it", "TRP_DEMO_01_DONE=Done it",
                  "TRP_DEMO_02_NAME=Second", "TRP_DEMO_02_DESC=Second desc"});
        StringTable::sInstance = &rig.host->texts;
    }
    void TearDown() override {
        // The layer goes first, while the tables and the doubles its screen works with are still
        // in place.
        layer.Destroy();
        gTableInfoHolder.Reset();
        gActiveTableID = -1;
        Seams::current.online = savedOnline;
        Seams::current.guiFrame = savedFrame;
        SetGUISFX(nullptr);
    }

    // A demo-table variant with these achievement ids.
    cTableInfoBase* table(int id, std::vector<int> achievements) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        // The entry holds a plain pointer to its preview, so the fixture owns the preview. Each
        // one is allocated separately, so growth of the list does not move those already handed
        // out.
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        entry->preview = previews.back().get();
        entry->installed = true;
        entry->type = cTableInfoBase::kInstalled;
        entry->record.shortName = Qo::String(Qo::PureString("DEMO"));
        entry->record.rootPath = Qo::String(Qo::PureString("demo/"));
        // Slots beyond the given ids get -1, which stands for no achievement; an empty list
        // therefore makes a table without trophies.
        for (int i = 0; i < TableInfo::kAchievements; ++i)
            entry->record.systemAchievements[i] = i < int(achievements.size()) ? achievements[size_t(i)] : -1;
        gTableInfoHolder.entries.add(entry);
        // The holder keeps the entry alive; the pointer is valid until the holder is reset.
        return entry.get();
    }

    // The switches for focus and animation and the class of the table switch are set before
    // OnInitialize. Then handler and components take turns, each phase running on the handler
    // first and on its components second, before the activation.
    void open(bool focusToSwitch = true, bool animated = false,
              const char* switchClass = "cTableSwitchComponent") {
        layer.SetHandler(new cTabletScreenLayerHandler);
        screen = new cTrophyScreen;
        screen->m_UseFocusToSwitch = focusToSwitch;
        screen->m_UseAnimatedChange = animated;
        screen->SetTableSwitchClass(Qo::String(Qo::PureString(switchClass)));
        auto* s = new cVAVOZIScreen(screen, Qo::PureString("TrophyScreen"), Qo::PureString(""), &layer);
        layer.AddScreen(s);
        screen->OnInitialize(rig.host->loadRepository);
        s->m_ComponentGroup.Initialize();
        screen->OnPostInitialize();
        s->m_ComponentGroup.PostInitialize();
        screen->Activate(0);
        screen->StartActivation();
    }
    // Shows a table at once, as a finished change does.
    void show(int id) {
        // Sets the fields a change would leave behind and processes it directly, so no updates
        // have to be counted. A social group is not a table, and its index is therefore forced to
        // -1 even if a table has the same id.
        screen->m_Table = id;
        screen->m_TableIndex = gTableInfoHolder.FindTableInfoByContextID(id);
        if (online.findSocialTrophyGroup(id) >= 0)
            screen->m_TableIndex = -1;
        screen->m_ChangeState = cTrophyScreen::Change_Ready;
        screen->ProcessTableChange();
    }
    // The component ids of the active icons and their slots ("1:0 2:1").
    std::string active() const {
        std::string out;
        for (int i = 0; i < screen->GetActiveIconCount(); ++i) {
            const cTrophyIconComponent* icon = screen->GetActiveIcon(i);
            out += (out.empty() ? "" : " ") + std::to_string(icon->m_ID) + ":" +
                   std::to_string(icon->m_SlotIndex);
        }
        return out;
    }
    cTableSwitchComponent* tableSwitch() const {
        return static_cast<cTableSwitchComponent*>(screen->m_SwitchComponent);
    }
    // The switch's selection moved onto the table, as a scroll would leave it.
    void switchTo(int id) {
        cTableSwitchComponent* sw = tableSwitch();
        for (int i = 0; i < sw->m_Options.getCount(); ++i)
            if (sw->m_Options[i].m_TableID == id)
                sw->m_SelectedIndex = i;
        screen->OnComponentEvent(KELGUI::ComponentEvent_ValueChanged, cTrophyScreen::Id_Switch);
    }
    // The delays in the tests are counted in these calls. Only the handler is updated here, so a
    // test that needs an icon's own update calls it itself.
    void updates(int n) {
        for (int i = 0; i < n; ++i)
            screen->OnUpdate(1.0f / 60.0f);
    }

    msgboxtest::MsgBoxRig rig;
    GUISoundDouble sounds;
    SocialDouble online;
    SkinSpy skins;
    Seams::Online* savedOnline = nullptr;
    Seams::GuiFrame* savedFrame = nullptr;
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
    // Declared after the doubles and the rig, so it is destroyed before them.
    cKELScreenLayer layer;
    cTrophyScreen* screen = nullptr; // owned by its screen
};

// The count picks the set of icons: a single trophy uses the component 1, two use 3 and 4, and
// three or more use the components from 0 up. The slot still counts from 0 in each set, so a
// component's id is not the trophy's index.
TEST_F(TrophyScreen, TrophyCountsChooseTheIcons) {
    table(1, {10, 11, 12});
    table(2, {20});
    table(3, {30, 31});
    table(4, {});
    table(5, {50, 51, 52, 53, 54});
    open();
    struct Case {
        int table;
        std::string icons;
    } cases[] = {{1, "0:0 1:1 2:2"}, {2, "1:0"}, {3, "3:0 4:1"}, {4, ""}, {5, "0:0 1:1 2:2 3:3 4:4"}};
    for (const Case& c : cases) {
        show(c.table);
        EXPECT_EQ(active(), c.icons) << "table " << c.table;
        if (c.icons.empty()) {
            EXPECT_EQ(screen->m_Selected, nullptr);
            EXPECT_EQ(qotest::Utf8(screen->m_Name->GetText()), "");
        } else {
            EXPECT_EQ(screen->m_Selected, screen->GetActiveIcon(0)) << "the first trophy is selected";
        }
    }
}

// The first slot gives the number 01 in the key, after the short name DEMO. The done key is
// settled when the table is shown: a missing text makes it the description's key.
TEST_F(TrophyScreen, KeysComeFromTheShortNameAndAMissingDoneTextFallsBackToTheDescription) {
    table(1, {10, 11});
    online.unlock(11);
    open();
    show(1);
    const cTrophyIconComponent* first = screen->GetActiveIcon(0);
    const cTrophyIconComponent* second = screen->GetActiveIcon(1);
    EXPECT_EQ(std::string(first->m_NameKey.getText(), size_t(first->m_NameKey.getLength())),
              "TRP_DEMO_01_NAME");
    EXPECT_EQ(std::string(second->m_DoneKey.getText(), size_t(second->m_DoneKey.getLength())),
              "TRP_DEMO_02_DESC");
    EXPECT_EQ(qotest::Utf8(first->GetName()), "First");
    EXPECT_EQ(qotest::Utf8(first->GetDescription()), "Do it") << "locked";
    EXPECT_EQ(qotest::Utf8(second->GetDescription()), "Second desc") << "unlocked without a done text";
    // The text of the selected trophy is written to the screen by an update, so it is read after
    // one.
    updates(1);
    EXPECT_EQ(qotest::Utf8(screen->m_Name->GetText()), "First");
}

// The picture's number counts from 0, unlike the text keys: the third trophy has achievement_02
// where its name key would end in 03_NAME.
TEST_F(TrophyScreen, ThePictureIsTheTablesAndAnUnlockSwitchesItWithinOneUpdate) {
    table(1, {10, 11, 12});
    open();
    show(1);
    cTrophyIconComponent* third = screen->GetActiveIcon(2);
    EXPECT_EQ(std::string(third->m_PicturePath.getText(), size_t(third->m_PicturePath.getLength())),
              "demo/meta/achievement_02.qot");
    EXPECT_FALSE(third->m_Unlocked);
    online.unlock(12);
    // The icon asks for the achievement's state in its own update, so the unlock needs no message
    // to the screen.
    third->Update(1.0f / 60.0f);
    EXPECT_TRUE(third->m_Unlocked);
}

TEST_F(TrophyScreen, SocialGroupsGetOptionsAndTheirPicturePathsAreChecked) {
    table(1, {10});
    SocialTrophyGroup group;
    group.id = 500;
    // The length of 11 is needed for the last path: seven characters, the NUL and three more.
    // Without it the string would end before the NUL and the case would not be tested.
    const std::string paths[] = {"social/a.qot", "../outside.qot", std::string("social/\0nul", 11)};
    for (const std::string& path : paths) {
        SocialTrophyGroup::Entry e;
        // Numbers the entries 900, 901 and 902, as the count is read before the entry is added.
        e.achievementId = 900 + group.entries.getCount();
        e.nameKey = Qo::String(Qo::PureString("SOC_NAME"));
        e.descriptionKey = Qo::String(Qo::PureString("SOC_DESC"));
        e.picturePath = Qo::String(Qo::PureString(path.data(), int(path.size())));
        group.entries.add(e);
    }
    online.groups.push_back(group);
    open();
    EXPECT_EQ(tableSwitch()->m_Options[tableSwitch()->m_FirstTableOption].m_TableID, 500)
        << "the group before the tables";
    show(500);
    // A refused picture leaves the trophy itself in place: all three icons are active and only the
    // path is empty.
    EXPECT_EQ(active(), "0:0 1:1 2:2");
    const auto path = [&](int i) {
        const Qo::String& p = screen->GetActiveIcon(i)->m_PicturePath;
        return std::string(p.getText(), size_t(p.getLength()));
    };
    EXPECT_EQ(path(0), "social/a.qot");
    EXPECT_EQ(path(1), "") << "a path out of the folder is refused";
    EXPECT_EQ(path(2), "") << "a NUL is refused";
    // This entry was given no text for the done state, so its description stands in, as it does
    // for a table's trophy.
    const Qo::String& done = screen->GetActiveIcon(0)->m_DoneKey;
    EXPECT_EQ(std::string(done.getText(), size_t(done.getLength())), "SOC_DESC");
}

TEST_F(TrophyScreen, WithoutAnimatedChangeTheIconsChange45UpdatesAfterTheLastSwitchEvent) {
    table(1, {10});
    table(2, {20, 21});
    table(3, {30, 31, 32});
    gActiveTableID = 1;
    open();
    EXPECT_EQ(active(), "1:0") << "the active table at once";
    // Opening has already set the skin of the active table; it is dropped so that only the skins
    // of the scrolling count.
    skins.skins.clear();
    switchTo(2);
    updates(20);
    // The second event starts the count again. After 20 and 44 updates the first event is 64
    // updates old, yet nothing has changed; the 45th after the second event brings table 3, and
    // table 2 never gets its icons or its skin.
    switchTo(3);
    updates(44);
    EXPECT_EQ(active(), "1:0");
    EXPECT_TRUE(skins.skins.empty());
    updates(1);
    EXPECT_EQ(active(), "0:0 1:1 2:2");
    EXPECT_EQ(skins.skins, std::vector<int>{3});

    skins.skins.clear();
    // A screen that goes away only to be rebuilt for a turn keeps the shown skin. On a real leave
    // the skin returns to the active table, 1, and not to table 3, which was merely looked at.
    screen->Deactivate(KELGUI::Activation_Reorientation);
    EXPECT_TRUE(skins.skins.empty());
    screen->Deactivate(0);
    EXPECT_EQ(skins.skins, std::vector<int>{1}) << "the active table's skin comes back";
}

TEST_F(TrophyScreen, WithAnimatedChangeTheIconsLeaveAtOnceAndTheSkinFollows) {
    table(1, {10});
    table(2, {20, 21});
    gActiveTableID = 1;
    open(true, true);
    skins.skins.clear();
    switchTo(2);
    // The old icon is still in the active list while it leaves, so it can be asked here; the list
    // is replaced only with the change below.
    EXPECT_FALSE(screen->GetActiveIcon(0)->IsActive()) << "leaving at once";
    // The change comes with the 44th update here, one earlier than without the animation, and
    // icons and skin arrive in the same update.
    updates(43);
    EXPECT_TRUE(skins.skins.empty());
    updates(1);
    EXPECT_EQ(skins.skins, std::vector<int>{2});
    EXPECT_EQ(active(), "3:0 4:1");
}

TEST_F(TrophyScreen, AFocusedIconBecomesTheSelection) {
    table(1, {10, 11, 12});
    open();
    show(1);
    cTrophyIconComponent* second = screen->GetActiveIcon(1);
    // Focus reaches the screen from the icon itself. The former selection is cleared, so only one
    // icon is marked, and the info state starts again from 0 for the new text.
    second->OnFocused();
    EXPECT_EQ(screen->m_Selected, second);
    EXPECT_TRUE(second->m_Selected);
    EXPECT_FALSE(screen->GetActiveIcon(0)->m_Selected);
    EXPECT_EQ(screen->m_InfoState, 0);
    updates(1);
    EXPECT_EQ(qotest::Utf8(screen->m_Name->GetText()), "Second");
}

// In this mode the screen itself decides whether trophies or the switch take the pad. Codes 4 and
// 7 change the side with one navigation sound each, and sideways steps are passed to the switch
// once the focus has left the trophies.
TEST_F(TrophyScreen, PadCodesWithoutFocusToSwitch) {
    table(1, {10, 11});
    table(2, {20});
    gActiveTableID = 1;
    open(false);
    ASSERT_TRUE(screen->m_FocusOnTrophies);
    const auto press = [&](int code) {
        GUI::sButtonEventData e;
        e.button = code;
        return screen->OnButtonEvent(e);
    };
    sounds.plays.clear();
    EXPECT_TRUE(press(4));
    EXPECT_FALSE(screen->m_FocusOnTrophies) << "down toggles the side";
    EXPECT_TRUE(screen->m_FocusSide);
    EXPECT_TRUE(press(7));
    EXPECT_TRUE(screen->m_FocusOnTrophies);
    EXPECT_EQ(sounds.plays, (std::vector<int>{KELGUI::SFX_Navigation, KELGUI::SFX_Navigation}));

    // A single press does both things: it takes the focus off the trophies and makes the switch
    // step.
    EXPECT_TRUE(press(29)) << "rewritten to right";
    EXPECT_FALSE(screen->m_FocusSide);
    EXPECT_FALSE(screen->m_FocusOnTrophies);
    EXPECT_EQ(tableSwitch()->m_State, cDialSwitchBaseComponent::State_ButtonSwitch) << "the switch steps";

    EXPECT_TRUE(press(31));
    EXPECT_TRUE(screen->m_FocusOnTrophies);
    EXPECT_FALSE(press(0)) << "other codes are not consumed";

    // Repeats of a held button are ignored, so holding it does not run through the tables.
    GUI::sButtonEventData held;
    held.button = 5;
    held.flags = GUI::ButtonFlag_Held;
    EXPECT_FALSE(screen->OnButtonEvent(held));
}

TEST_F(TrophyScreen, OnATVDeviceTheIconsFormOneArtificialNavigationGroup) {
    table(1, {10, 11, 12});
    table(2, {});
    open();
    cKELAutoNavCandidates none;
    screen->AddArtificalNavNodes(none);
    EXPECT_EQ(none.GetCount(), 0) << "not a TV device";
    gApplet.tvDevice = 1;
    show(1);
    cKELAutoNavCandidates candidates;
    screen->AddArtificalNavNodes(candidates);
    // Put back before the assertions, as a failing ASSERT leaves the test at once and the global
    // would stay set for the tests after it.
    gApplet.tvDevice = 0;
    ASSERT_EQ(candidates.GetCount(), 1);
    EXPECT_EQ(candidates[0], &screen->m_ArtificialGroup);
    // The group offers the three icons as one candidate and lists their navigation nodes in slot
    // order.
    ASSERT_EQ(screen->m_ArtificialGroup.m_Members.getCount(), 3);
    EXPECT_EQ(screen->m_ArtificialGroup.m_Members[0], &screen->GetActiveIcon(0)->m_AutoNav);
}

// With this flag the focus navigation moves between icons and switch, so the screen must leave the
// buttons unconsumed.
TEST_F(TrophyScreen, WithFocusToSwitchTheScreenTakesNoButtons) {
    table(1, {10});
    open(true);
    GUI::sButtonEventData e;
    e.button = 5;
    EXPECT_FALSE(screen->OnButtonEvent(e));
}

} // namespace
