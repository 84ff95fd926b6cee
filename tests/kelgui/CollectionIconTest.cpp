/*
 * Drives collection icons update by update and checks what they show: staggered selection clips,
 * draw priority, marks, trophies, first place, flashing and touch. A test first puts entries into
 * the table list, then builds an icon over a small movie with make() and steps it with Update.
 * Events the icons raise reach On() through the group's receiver and are kept as text, so their
 * order can be compared. Data changed after make() counts only from the icon's next Update.
 */
#include "KEL_GUI/Components/CollectionIconComponent.h"

#include "App/UserProfileSection.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUICodes.h"

#include "kelgui/support/CollectionRig.h"

#include <gtest/gtest.h>

namespace qotest {
namespace {

// One update stands for a frame at 60 Hz, so the counts of updates expected below are frames: 12
// updates are 0.2 seconds.
constexpr float kDt = 1.0f / 60.0f;

// Icons of their own movies in a group whose events the test reads.
class CollectionIconTest : public CollectionRig {
protected:
    GUI::cGUIComponentGroup group;
    // Events in the order raised, each as "kind,id". In the touch test kind 1 is the focus and
    // kind 0 the opening, so "1,0" then "0,0" means icon 0 was focused and then opened.
    std::vector<std::string> raised;
    std::vector<cCollectionIconComponent*> icons;

    void On(int kind, int id) { raised.push_back(std::to_string(kind) + "," + std::to_string(id)); }

    void SetUp() override {
        CollectionRig::SetUp();
        group.SetEventReceiver(
            Qo::DelegateBaseVoid2<int, int>::create<CollectionIconTest, &CollectionIconTest::On>(*this));
        group.Activate();
    }
    // Goes backwards through the set-up: the group is deactivated, the icons' node owners are
    // invalidated, and only then is the rig beneath them torn down.
    void TearDown() override {
        group.Deactivated();
        for (auto* i : icons)
            i->m_NodeOwner.Invalidate();
        CollectionRig::TearDown();
    }
    // The table entry has to be in the list before this call, because SetTableID is what fills the
    // marks. The icon's id is the number of icons made before it. No clip area is passed, so a
    // test that needs one calls SetTableID again.
    cCollectionIconComponent* make(const char* cfg, int contextId) {
        auto* i = new cCollectionIconComponent(&group, load(cfg), int(icons.size()));
        i->PostInitialize();
        i->Activate();
        i->SetTableID(contextId, nullptr, nullptr);
        icons.push_back(i);
        return i;
    }
    // False while the icon still waits for its turn, since the state changes only when the clip
    // starts; waited() relies on that.
    static bool selecting(const cCollectionIconComponent* i) {
        return i->m_SelectionState == cCollectionIconComponent::Selection_Selecting;
    }
    static bool deselecting(const cCollectionIconComponent* i) {
        return i->m_SelectionState == cCollectionIconComponent::Selection_Deselecting;
    }
    // Updates until the icon's clip starts; the count of updates it waited.
    template <class F> static int waited(cCollectionIconComponent* i, F started) {
        // The condition is tested before each update, so a clip that has already started gives 0.
        // The limit of 60 makes a clip that never starts fail the comparison instead of hanging
        // the test.
        int n = 0;
        while (!started(i) && n < 60) {
            i->Update(kDt);
            ++n;
        }
        return n;
    }
    // One character for each trophy node: its number from 1 if shown, '-' if hidden. "1-3-" is
    // four nodes with the first and third shown, so the length checks m_TrophyCount too.
    std::string trophies(const cCollectionIconComponent* i) const {
        std::string out;
        for (int t = 0; t < i->m_TrophyCount; ++t)
            out += shown(i->m_Trophies[t]) ? char('1' + t) : '-';
        return out;
    }
};

TEST_F(CollectionIconTest, ASetSelectsStaggeredBySixUpdatesAndDeselectsFromTheLastByThree) {
    for (int id = 1; id <= 3; ++id)
        table(id, false, 7);
    auto* a = make("table_icon.cfg", 1);
    auto* b = make("table_icon.cfg", 2);
    auto* c = make("table_icon.cfg", 3);
    std::vector<cCollectionIconComponent*> set = {a, b, c};
    // The arguments are the icon's place in the set and the size of the set. A size above 1 brings
    // up the pack mark in place of the single selection and its darkening plane.
    for (int k = 0; k < 3; ++k)
        set[size_t(k)]->OnSelect(k, 3);
    EXPECT_TRUE(selecting(a)) << "the first starts at once";
    EXPECT_EQ(a->m_Anim.AsAnim()->m_Clip, 1) << "\"select\"";
    EXPECT_TRUE(shown(a->m_PackSelection));
    EXPECT_FALSE(shown(a->m_Selection));
    EXPECT_FALSE(shown(a->m_DarkenPlane));
    // Place 2 times 6 updates gives 12. Only c is updated here, so a and b stay as OnSelect left
    // them.
    EXPECT_EQ(waited(c, selecting), 12);
    EXPECT_TRUE(c->IsFlagSet(GUI::ComponentFlag_Deactivating)) << "busy while waiting and playing";

    for (int k = 0; k < 3; ++k)
        set[size_t(k)]->OnDeselect(k, 3);
    EXPECT_TRUE(deselecting(c)) << "the last starts at once";
    EXPECT_FALSE(shown(c->m_PackSelection));
    // Deselection counts from the far end: a has two icons behind it, and 2 times 3 updates gives
    // 6.
    EXPECT_EQ(waited(a, deselecting), 6);
}

// While its clip plays, a selecting icon draws over the icons selected after it and a deselecting
// one over those deselected before it; a single selection stretches "DarkenPlane" over the
// matrix's outer bounds.
TEST_F(CollectionIconTest, RenderPriorityFollowsTheClipAndTheDarkenPlaneCoversTheMatrix) {
    table(1, true);
    sTableCollectionClipArea area;
    // The outer points span 3.0 by 2.0 around the origin at depth -2, and the matrix checks below
    // expect just that. The inner points at 1.4 and 0.9 would give 2.8 by 1.8 if they were used by
    // mistake.
    area.points[0] = {-1.5f, 1.0f, -2.0f};
    area.points[1] = {-1.4f, 0.9f, -2.0f};
    area.points[2] = {1.4f, -0.9f, -2.0f};
    area.points[3] = {1.5f, -1.0f, -2.0f};
    auto* a = make("table_icon.cfg", 1);
    a->SetTableID(1, nullptr, &area);
    auto* plane =
        dynamic_cast<cGUIQOPlaneNode*>(a->m_NodeOwner.m_Movie->GetNode(Qo::PureString("Root.Icon")));
    ASSERT_NE(plane, nullptr);
    // The node's own m_RenderPriority is taken off, which leaves only what the icon added for its
    // clip.
    const auto priority = [&] { return int(plane->GetMaterial(0)->priority) - plane->m_RenderPriority; };

    a->OnSelect(0, 1); // order 1
    ASSERT_TRUE(selecting(a));
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        a->Update(kDt);
        seen.push_back(priority());
    }
    // The division is whole-number: with order 1, counters 1, 2 and 3 give 2 x (1 + 0), 2 x (1 +
    // 1) and 2 x (1 + 1).
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 4})) << "2 x (order + counter / 2)";
    EXPECT_TRUE(shown(a->m_DarkenPlane));
    const Qo::Matrix_float& m =
        dynamic_cast<Qo::Fp::Transformable*>(a->m_DarkenPlane.AsPlane()->m_PlaneSpace)->currentWorldMatrix();
    EXPECT_NEAR(m(0, 0), 3.0f, 1e-5f);
    EXPECT_NEAR(m(1, 1), 2.0f, 1e-5f);
    EXPECT_NEAR(m.getTranslation().x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.getTranslation().y, 0.0f, 1e-5f);
    EXPECT_NEAR(m.getTranslation().z, -2.0f, 1e-5f);

    a->OnDeselect(0, 1);
    EXPECT_EQ(waited(a, deselecting), 0);
    seen.clear();
    for (int i = 0; i < 2; ++i) {
        a->Update(kDt);
        seen.push_back(priority());
    }
    // The counter runs down here: the first update takes it from 5 to 4, giving 2 x (1 + 4) = 10,
    // and the next to 3, giving 8.
    EXPECT_EQ(seen, (std::vector<int>{10, 8})) << "2 x (order + counter) from a counter of 5";
}

TEST_F(CollectionIconTest, ASingleSelectionShowsTheMarkOfItsKind) {
    table(1, true);
    table(2, false, 255, 3, true);
    // Entry 1 is a plain table, entry 2 a group, and -1 an icon without a table. The last shows
    // neither mark, yet still darkens what lies behind it.
    struct {
        int contextId;
        bool selection, group;
    } const cases[] = {{1, true, false}, {2, false, true}, {-1, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.contextId);
        auto* i = make("table_icon.cfg", k.contextId);
        i->OnSelect(0, 1);
        EXPECT_EQ(shown(i->m_Selection), k.selection);
        EXPECT_EQ(shown(i->m_SelectionGroup), k.group);
        EXPECT_FALSE(shown(i->m_PackSelection));
        EXPECT_TRUE(shown(i->m_DarkenPlane));
    }
}

// The number of achievements picks the nodes, and the unlocked set decides which of them show. In
// the four-node movie one achievement uses node 2 and two use nodes 1 and 3; with five nodes, two
// use 4 and 5. Four achievements show nothing in the four-node movie, even with all unlocked.
TEST_F(CollectionIconTest, TrophiesFollowTheCountOfAchievementsAndTheTrophyNodes) {
    struct Case {
        const char* cfg;
        std::vector<int> achievements;
        std::set<int> unlocked;
        std::string expected;
    } const cases[] = {
        {"table_icon.cfg", {40}, {40}, "-2--"},
        {"table_icon.cfg", {40, 41}, {40, 41}, "1-3-"},
        {"icon_five.cfg", {40, 41}, {40, 41}, "---45"},
        {"icon_five.cfg", {40, 41}, {41}, "----5"},
        {"table_icon.cfg", {40, 41, 42}, {40, 42}, "1-3-"},
        {"table_icon.cfg", {40, 41, 42, 43}, {40, 41, 42, 43}, "----"},
    };
    int id = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        // A new id for each case keeps the entries apart; the first case gets 11. Slots past the
        // case's own achievements are set to -1.
        cTableInfoBase* t = table(++id, true);
        for (int a = 0; a < TableInfo::kAchievements; ++a)
            t->record.systemAchievements[a] = a < int(k.achievements.size()) ? k.achievements[size_t(a)] : -1;
        services.unlocked = k.unlocked;
        EXPECT_EQ(trophies(make(k.cfg, id)), k.expected);
    }
    // A change of the achievements is seen at the next update.
    cCollectionIconComponent* last = icons[0];
    // icons[0] belongs to the first case and showed "-2--". The raised counter announces the
    // change, and an update of zero seconds is enough to pick it up.
    services.unlocked.clear();
    ++services.counter;
    last->Update(0);
    EXPECT_EQ(trophies(last), "----");
}

TEST_F(CollectionIconTest, FirstPlaceFollowsTheFriendsDataAndOtherwiseTheProfilesBit) {
    table(5, true);
    // Bit 0 of the node's flags holds the stored first place. It is set by hand here, before
    // friends data exists, so the icon has nothing else to go by.
    sTableNodeBase* node = userProfile.tableNode(5);
    node->flags |= 1u;
    EXPECT_TRUE(shown(make("table_icon.cfg", 5)->m_FirstPlaceIcon)) << "no friends data: the stored bit";

    struct Case {
        std::vector<int64_t> scores;
        int own;
        bool first;
    } const cases[] = {{{100, 50}, 0, true}, {{100}, 0, false}, {{100, 50}, 1, false}, {{0, 0}, 0, false}};
    // First place needs another entry to beat and a score above zero: {100, 50} with own place 0
    // wins, while a lone {100}, own place 1 and {0, 0} do not. The result is also written back to
    // the profile's bit.
    for (const Case& k : cases) {
        Qo::SharedPointer<qotest::FriendsBoard> lb(new qotest::FriendsBoard);
        for (int64_t s : k.scores) {
            sFriendLBEntry e;
            e.m_Score = s;
            lb->entries.push_back(e);
        }
        lb->own = k.own;
        // Friends data for table 5 is filed under 1005 and has to be there before make() reads it.
        services.friends[1005] = lb;
        auto* i = make("table_icon.cfg", 5);
        EXPECT_EQ(shown(i->m_FirstPlaceIcon), k.first);
        EXPECT_EQ((node->flags & 1u) != 0, k.first);
    }
    // Newer data is taken at the next update.
    auto* i = icons.back();
    // The last case had scores {0, 0}; 10 against 0 now puts the player first. The changed stamp
    // marks the data as newer.
    services.friends[1005]->entries[0].m_Score = 10;
    services.friends[1005]->stamp = 7;
    i->Update(0);
    EXPECT_TRUE(shown(i->m_FirstPlaceIcon));
}

TEST_F(CollectionIconTest, MarksFollowTheEntrysState) {
    table(1, true);
    table(2, false)->preview->New = true;
    // Entry 3 is a group of category 4 and is not new itself. Entry 4 shares the category and is
    // new, and that lights the group's own new mark.
    cTableInfoBase* group = table(3, false, 255, 4, true);
    table(4, false, 255, 4)->preview->New = true;
    (void)group;
    services.tournaments = {1};
    struct {
        int id;
        bool icon, groupPlane, restore, isNew, groupNew, status, tournament;
    } const cases[] = {
        {1, true, false, false, false, false, true, true},
        {2, true, false, true, true, false, false, false},
        {3, false, true, false, false, true, false, false},
        {-1, true, false, false, false, false, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.id);
        auto* i = make("table_icon.cfg", k.id);
        EXPECT_EQ(shown(i->m_Icon), k.icon);
        EXPECT_EQ(shown(i->m_Group), k.groupPlane);
        EXPECT_EQ(shown(i->m_RestoreIcon), k.restore);
        EXPECT_EQ(shown(i->m_New), k.isNew);
        EXPECT_EQ(shown(i->m_GroupNew), k.groupNew);
        EXPECT_EQ(shown(i->m_Status), k.status);
        EXPECT_EQ(shown(i->m_TournamentIcon), k.tournament);
        EXPECT_EQ(i->m_StatusTexture != nullptr, k.status);
    }
}

TEST_F(CollectionIconTest, AFocusedIconFlashesEveryFiveSecondsWhileItHasTheKeyboardFocus) {
    table(1, true);
    auto* i = make("table_icon.cfg", 1);
    i->OnSelect(0, 1);
    cGameGUIQOAnim* flash = i->m_FlashAnim.AsAnim();
    ASSERT_NE(flash, nullptr);
    // m_Playing is cleared first, so an earlier flash does not count. The icon's own timer is left
    // alone and runs on between calls: 4.5 seconds without a flash and 1.0 more cross the
    // five-second mark.
    auto flashesWithin = [&](float seconds) {
        flash->m_Playing = false;
        for (float t = 0; t < seconds; t += kDt) {
            i->Update(kDt);
            if (flash->m_Playing)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(flashesWithin(4.5f));
    EXPECT_TRUE(flashesWithin(1.0f));
    i->OnLoseKeyboardFocus();
    // Six seconds is longer than the period, so silence here comes from the lost focus and not
    // from too short a wait.
    EXPECT_FALSE(flashesWithin(6.0f));
    i->OnGainKeyboardFocus();
    EXPECT_TRUE(flashesWithin(6.0f));
}

TEST_F(CollectionIconTest, TouchFocusesAndOpensAsTheOnlineSwitchSays) {
    table(1, true);
    // With the switch on, the touch that focuses the icon also opens it, so event 1 is followed by
    // event 0. With it off, only the focus event comes.
    for (bool instant : {true, false}) {
        SCOPED_TRACE(instant);
        services.instantEnter = instant;
        auto* i = make("table_icon.cfg", 1);
        const std::string id = std::to_string(i->GetID());
        raised.clear();
        i->OnTouchEnter(GUI::TouchId_Pending);
        EXPECT_TRUE(raised.empty()) << "the pointer's pseudo touch is ignored";
        i->OnTouchEnter(3);
        EXPECT_TRUE(i->IsFocused());
        EXPECT_EQ(raised, instant ? (std::vector<std::string>{"1," + id, "0," + id})
                                  : std::vector<std::string>{"1," + id});
        // The focusing touch's release does not open; a later tap over the icon does.
        GUI::sGestureData tap;
        tap.kind = GUI::Gesture_Tap;
        tap.id = 3;
        raised.clear();
        i->OnGesture(tap);
        EXPECT_TRUE(raised.empty());
        tap.id = 4;
        // The touch node's state is set by hand, as if finger 4 had gone down on the icon. Without
        // it the tap would not count as being over the icon.
        i->m_TouchNode.m_TrackedTouch = 4;
        i->m_TouchNode.m_Over = true;
        i->OnGesture(tap);
        EXPECT_EQ(raised, std::vector<std::string>{"0," + id});
        EXPECT_TRUE(tap.flags & GUI::GestureFlag_Consumed);
        GUI::sButtonEventData confirm;
        confirm.button = GUI::Button_Confirm;
        raised.clear();
        EXPECT_TRUE(i->OnButtonEvent(confirm));
        EXPECT_EQ(raised, std::vector<std::string>{"0," + id});
    }
}

} // namespace
} // namespace qotest
