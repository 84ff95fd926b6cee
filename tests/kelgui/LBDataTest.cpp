// Leaderboard categories and rows on a movie with three lists (nine rows, five rows and none, laid
// out with a measurable font) over a scripted board: which rows bind, what a loading page shows, the
// player's own row, the rank column's width, the empty texts, the friends list opening at the
// player, and the board each category type shows for a table.

#include "KEL_GUI/Screens/PSP2/LBData.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUIListBox.h"
#include "KEL_GUI/Screens/PSP2/LBScreen.h"

#include "kelgui/support/LBBoardDouble.h"
#include "kelgui/support/WidgetRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qotest;

// The other entries of a filled board are expected to carry ids from 1000 up, so 77 cannot be
// mistaken for one of them.
constexpr int64_t kOwn = 77;

// Fixture for categories without a whole screen: SetUp builds the movie, category() makes a
// category, show() puts it on a list box, and board() reaches the scripted board behind it. Tests
// change the board and then call Update on the category, followed by the list box where rows must
// be filled again.
class LBData : public WidgetRig {
protected:
    // Installed globally by address in SetUp, so TearDown has to take it out before the fixture
    // goes away.
    LBBoardServices services;
    Qo::SharedPointer<cGUIQOMovie> lb;
    GUI::cGUIComponentGroup rowGroup;
    GUI::cGUITouchHandler touch;

    // The model and the configuration are built side by side because they meet by name: a node
    // such as R1_2 must exist in the model for the Rank entry of list 1, row 2 to find its
    // rectangle.
    void SetUp() override {
        WidgetRig::SetUp();
        AddTexts(host->texts, {"LOADING=Loading", "SBNOFRIENDS=No friends yet",
                               "LBNOTRANKEDYET=Nobody ranked", "LB_ALLTIME=All time"});
        SetLBScreenServices(&services);
        services.own = kOwn;
        // the third list has no rows at all
        const int lists[3] = {9, 5, 0};
        GuiModelDescription d;
        std::string cfg =
            "Root = { Class = cGUIQOModelNode\n File = lb.qom\n Leaderboards = { Class = cGUIQOGroupNode\n";
        const std::string text = "Class = cGUIQODynamicTextNode\n FontSize = 16\n Rectangle = ";
        for (int l = 0; l < 3; ++l) {
            const std::string p = std::to_string(l + 1);
            cfg += "  Leaderboard0" + p + " = { Class = cGUIQOGroupNode\n";
            // For the third list this loop runs zero times, so that group holds nothing but its
            // empty text.
            for (int r = 1; r <= lists[l]; ++r) {
                const std::string id = p + "_" + std::to_string(r);
                // Row 1 sits at y 0.75 and each further row 0.25 lower, which puts row 9 at -1.25.
                // The rectangles are 0.2 high, so neighbouring rows stay 0.05 apart.
                const float y = 1.0f - 0.25f * float(r);
                d.root.children.push_back(guiTextRectangle("R" + id, 0.6f, 0.2f).at(-1, y, -5));
                d.root.children.push_back(guiTextRectangle("N" + id, 1.2f, 0.2f).at(0, y, -5));
                d.root.children.push_back(guiTextRectangle("S" + id, 0.8f, 0.2f).at(1, y, -5));
                d.root.children.push_back(guiPlane("On" + id, 3, 0.2f).at(0, y, -6));
                d.root.children.push_back(guiPlane("Off" + id, 3, 0.2f).at(0, y, -6));
                // The zero is part of the literal, so the names are right up to Row09; a list with
                // ten rows would yield Row010.
                cfg += "    Row0" + std::to_string(r) +
                       " = { Class = cGUIQOGroupNode\n"
                       "      BackgroundOn = { Class = cGUIQOPlaneNode\n Plane = On" +
                       id +
                       " }\n"
                       "      BackgroundOff = { Class = cGUIQOPlaneNode\n Plane = Off" +
                       id +
                       " }\n"
                       "      NamePlate = { Class = cGUIQOGroupNode\n"
                       "        Rank = { " +
                       text + "R" + id +
                       " }\n"
                       "        Name = { " +
                       text + "N" + id +
                       " } }\n"
                       "      Score = { Class = cGUIQOGroupNode\n Number = { " +
                       text + "S" + id + " } } }\n";
            }
            // Stands outside the row loop so that the list without rows gets an empty text too.
            d.root.children.push_back(guiTextRectangle("E" + p, 2, 0.3f));
            cfg += "    EmptyText = { " + text + "E" + p + " } }\n";
        }
        // Closes Leaderboards and Root, which were opened before the loops.
        cfg += " } }\n";
        d.materials = {movieMaterial("M")};
        write("lb.qom", buildGuiModel(d));
        write("lb.cfg", cfg);
        lb = load("lb.cfg");
        lb->Show();
    }
    // The global services and table list are cleared here so that nothing leaks into the next
    // test, and the movie is hidden and released before the base fixture tears down what it was
    // loaded with.
    void TearDown() override {
        SetLBScreenServices(nullptr);
        gTableInfoHolder.Reset();
        lb->Hide();
        lb = Qo::SharedPointer<cGUIQOMovie>();
        WidgetRig::TearDown();
    }

    // Type 4 keeps the category on its own m_LBID whatever the table is, so these tests need no
    // table entries. The default filter, 2, is the friends list.
    Qo::SharedPointer<cOnlineHighscoreData> category(int filter = 2) {
        Qo::SharedPointer<cOnlineHighscoreData> c(new cOnlineHighscoreData);
        c->SetRowClass(Qo::String(Qo::PureString("cPSOnlineLBDataRow")));
        c->SetType(4);
        c->m_LBID = 1234;
        c->SetFilter(filter);
        return c;
    }
    // Gives the board made last. A test with two categories must keep a reference to the first
    // board before it makes the second category, or it would script the wrong one.
    LBBoardDouble& board() { return *services.boards.back(); }
    cGUIQOMovieNodeOwner list(int n) {
        cGUIQOMovieNodeOwner owner;
        owner.Set(lb, Qo::PureString(("Root.Leaderboards.Leaderboard0" + std::to_string(n)).c_str()));
        return owner;
    }
    // A list box on list n showing the category, as a page does.
    cGUIListBox* show(const Qo::SharedPointer<cOnlineHighscoreData>& c, int n) {
        cGUIListBox::sDescriptor desc;
        desc.m_PrevButton = 30;
        desc.m_NextButton = 31;
        desc.m_NoCursor = true;
        desc.m_FirstRowThreshold = 0.8f;
        // The box starts with a null handler; the category becomes its handler through SetLBData
        // below, once PostInitialize has run.
        auto* box = new cGUIListBox(
            group(), desc, Qo::SharedPointer<cGUIListBox::cHandlerInterface>(), lb,
            Qo::PureString(("Root.Leaderboards.Leaderboard0" + std::to_string(n)).c_str()), 128 + n);
        box->PostInitialize();
        c->m_ListBox = box;
        box->SetLBData(c);
        // The board is chosen and the category enabled before the box is activated, so the box
        // starts on a category that already has its board.
        c->SetScoreboardID(c->m_LBID);
        c->Enable();
        box->Activate();
        return box;
    }
    // The cast holds because category() names cPSOnlineLBDataRow as the row class; a category set
    // up differently must not be passed here. On a list box index 0 is the spare row, so the page
    // starts at index 1.
    static cPSOnlineLBDataRow* row(const cOnlineHighscoreData& c, int i) {
        return static_cast<cPSOnlineLBDataRow*>(c.GetRow(i));
    }
    static std::string textOf(const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        return node != nullptr && node->m_TextObject != nullptr
                   ? utf8(node->m_TextObject->m_Content.GetText())
                   : std::string("<none>");
    }
    static float offsetOf(const cGUIQOMovieNodeOwner& owner) {
        cGUIQOTextNode* node = KELWidgets::TextNodeOf(owner);
        return node != nullptr && node->m_TextObject != nullptr ? node->m_TextObject->m_TextOffset.x : -99.0f;
    }
};

// Moves one category from a list with nine row nodes to one with five. Initialize and
// OnMovieChanged both return how many rows found a node, which can be fewer than the group holds.
TEST_F(LBData, RowsFollowTheRowNodesOfTheListTheyAreShownOn) {
    Qo::SharedPointer<cOnlineHighscoreData> c = category();
    cGUIQOMovieNodeOwner first = list(1), second = list(2);
    ASSERT_EQ(c->Initialize(rowGroup, touch, first), 9);
    EXPECT_EQ(rowGroup.GetComponentCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(c->GetRow(i)->m_ID, i);
    // Index 8 is the last of nine rows and does not exist on the second list, so the change has to
    // bring it down to 4.
    c->m_FocusedRow = 8;
    ASSERT_EQ(c->OnMovieChanged(rowGroup, touch, second), 5);
    EXPECT_EQ(rowGroup.GetComponentCount(), 9) << "the rows are kept in the group";
    EXPECT_EQ(c->m_FocusedRow, 4) << "a focused row past the end becomes the last";
    // Goes through all nine rows of the group: 0 to 4 must be bound to the second list, while 5 to
    // 8 stay in the group with no node.
    for (int i = 0; i < 9; ++i) {
        auto* r = static_cast<cBasicLeaderboardDataRow*>(rowGroup.GetComponentByIndex(i, nullptr));
        EXPECT_EQ(r->m_Bound, i < 5) << i;
        EXPECT_EQ(r->m_NodeOwner.IsValid(), i < 5) << i;
    }

    // A class that names no row: only the rows the group already has.
    Qo::SharedPointer<cOnlineHighscoreData> other(new cOnlineHighscoreData);
    other->SetRowClass(Qo::String(Qo::PureString("cNoSuchRow")));
    GUI::cGUIComponentGroup empty;
    EXPECT_EQ(other->Initialize(empty, touch, first), 0);
    EXPECT_EQ(other->Initialize(rowGroup, touch, first), 9) << "the group's nine rows, none made";
    EXPECT_EQ(rowGroup.GetComponentCount(), 9);
}

TEST_F(LBData, ALoadingPageShowsPositionsReadingLoading) {
    Qo::SharedPointer<cOnlineHighscoreData> c = category();
    // Set before show(), so the very first page is filled from a board that is still loading.
    board().loading = true;
    board().size = 100;
    cGUIListBox* box = show(c, 1);
    // Of the nine row nodes seven make up the page; the other two are spare rows for scrolling,
    // with index 0 above the page.
    ASSERT_EQ(box->m_Desc.m_Rows, 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        cPSOnlineLBDataRow* r = row(*c, i + 1); // row 0 is the spare row above the page
        EXPECT_EQ(textOf(r->m_Rank), std::to_string(i + 1) + ".");
        EXPECT_EQ(textOf(r->m_Name), "Loading");
        EXPECT_EQ(textOf(r->m_Score), "");
        EXPECT_EQ(r->m_State, cBasicLeaderboardDataDefaultRow::State_Loading);
        EXPECT_EQ(r->GetOnlineID().id, -1);
    }
    EXPECT_EQ(row(*c, 0)->m_State, cBasicLeaderboardDataDefaultRow::State_Empty);
    EXPECT_FALSE(c->m_EmptyText.m_Node->IsVisible());

    // While loading the list is as long as the page, even over a smaller board.
    board().size = 3;
    // Three entries are fewer than the seven rows of the page, so the loading flag alone decides
    // between the answers 7 and 3.
    EXPECT_EQ(c->GetDataSize(), 7);
    board().loading = false;
    EXPECT_EQ(c->GetDataSize(), 3);
}

TEST_F(LBData, ThePlayersOwnRowLightsUpWhereverTheListFocusIs) {
    Qo::SharedPointer<cOnlineHighscoreData> c = category(0);
    // Seven entries with ranks from 1, the player at index 3. That entry has rank 4 and lands in
    // row 4, because row 0 is spare.
    board().Fill(7, 1, kOwn, 3);
    cGUIListBox* box = show(c, 1);
    // Rules out the list's own focus as the reason for the lit row checked below.
    EXPECT_FALSE(box->IsFocused());
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        cPSOnlineLBDataRow* r = row(*c, i);
        const bool own = i == 4;
        EXPECT_EQ(r->m_Highlighted, own);
        EXPECT_EQ(r->m_Focused, own);
        EXPECT_EQ(r->m_BackgroundOn.m_Node->IsVisible(), own);
        EXPECT_EQ(r->m_BackgroundOff.m_Node->IsVisible(), !own);
        // Row 1 shows entry 0 with id 1000 and row 7 shows entry 6 with id 1006; row 4 carries the
        // player's id instead.
        EXPECT_EQ(r->GetOnlineID().id, own ? kOwn : 1000 + i - 1);
    }
    EXPECT_EQ(textOf(row(*c, 4)->m_Name), "Me");
    EXPECT_EQ(textOf(row(*c, 4)->m_Rank), "4.");

    // Nobody signed in lights nothing, even an entry with no id.
    services.own = -1;
    board().entries[3].user = PlatformLib::OnlineID();
    // The entry was edited in place and not through Fill, so the test moves the version on itself.
    ++board().version;
    c->Update();
    box->Update(0.0f);
    EXPECT_FALSE(row(*c, 4)->m_Highlighted);
}

TEST_F(LBData, TheRankColumnIsAsWideAsTheWidestRankButNeverNarrowerThanThreeDigits) {
    Qo::SharedPointer<cOnlineHighscoreData> c = category(0);
    board().Fill(7);
    show(c, 1);
    // Ranks 1 to 7 have one digit, so this offset comes from the minimum width of the column.
    const float narrow = offsetOf(row(*c, 1)->m_Name);
    for (int i = 2; i <= 7; ++i)
        EXPECT_EQ(offsetOf(row(*c, i)->m_Name), narrow) << i;
    EXPECT_GT(c->m_RankWidth, 0.0f);

    // Ranks now run from 995 to 1001, so five rows have three digits and two have four. The widest
    // one must move the names in all rows, including those with short ranks.
    board().Fill(7, 995);
    c->Update();
    c->m_ListBox->Update(0.0f);
    EXPECT_EQ(textOf(row(*c, 7)->m_Rank), "1001.");
    const float wide = offsetOf(row(*c, 1)->m_Name);
    EXPECT_GT(wide, narrow) << "a four-digit rank widens the column";
    for (int i = 2; i <= 7; ++i)
        EXPECT_EQ(offsetOf(row(*c, i)->m_Name), wide) << i;
    // Every rank ends where the column ends.
    for (int i = 1; i <= 7; ++i) {
        cGUIQOTextNode* rank = KELWidgets::TextNodeOf(row(*c, i)->m_Rank);
        // Offset plus width is the right edge of a text. Comparing each edge with that of row 1
        // shows right alignment without knowing the column's position; the tolerance absorbs
        // rounding in the sums.
        EXPECT_NEAR(rank->m_TextObject->m_TextOffset.x + rank->m_TextObject->m_TextInfo.m_Width,
                    offsetOf(row(*c, 1)->m_Rank) +
                        KELWidgets::TextNodeOf(row(*c, 1)->m_Rank)->m_TextObject->m_TextInfo.m_Width,
                    1e-4f)
            << i;
    }
}

// Without a row there is no first row to measure: the rank column is left alone, the empty text
// still follows the board. (A list box on such a list stays inert and never asks.)
TEST_F(LBData, AListWithoutRowNodesHasNoRowsAndAlignsNoRanks) {
    Qo::SharedPointer<cOnlineHighscoreData> c = category(0);
    cGUIQOMovieNodeOwner rowless = list(3);
    // Done by hand instead of through show(), as are the Update and PostUpdate calls below,
    // because the list box would never drive this category.
    ASSERT_EQ(c->Initialize(rowGroup, touch, rowless), 0);
    c->SetScoreboardID(c->m_LBID);
    c->Enable();
    board().Fill(7);
    c->Update();
    c->PostUpdate();
    // A negative m_RankWidth means that no width has been worked out yet.
    EXPECT_LT(c->m_RankWidth, 0.0f) << "nothing measured";
    ASSERT_TRUE(c->m_EmptyText.IsValid());
    EXPECT_FALSE(c->m_EmptyText.m_Node->IsVisible()) << "the board has entries";
    board().Fill(0);
    c->Update();
    c->PostUpdate();
    EXPECT_TRUE(c->m_EmptyText.m_Node->IsVisible());
    EXPECT_LT(c->m_RankWidth, 0.0f);
}

TEST_F(LBData, AnEmptyBoardShowsTheFiltersEmptyText) {
    // Filters 0 and 1 share one text, and filter 3 has none, so its node is visible but reads as
    // an empty string.
    struct Case {
        int filter;
        const char* text;
    } cases[] = {{2, "No friends yet"}, {0, "Nobody ranked"}, {1, "Nobody ranked"}, {3, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.filter);
        Qo::SharedPointer<cOnlineHighscoreData> c = category(k.filter);
        show(c, 2);
        EXPECT_TRUE(c->m_EmptyText.m_Node->IsVisible());
        EXPECT_EQ(textOf(c->m_EmptyText), k.text);
        board().Fill(2);
        c->Update();
        c->m_ListBox->Update(0.0f);
        EXPECT_FALSE(c->m_EmptyText.m_Node->IsVisible());
        // Each case puts a new box on the same list, so the old one is deactivated and lets go of
        // its category before the next case starts.
        c->m_ListBox->Deactivated();
        c->m_ListBox->SetLBData(Qo::SharedPointer<cGUIListBox::cHandlerInterface>());
    }
}

TEST_F(LBData, TheFriendsListOpensAtThePlayerAndTheOverallListAtItsTop) {
    Qo::SharedPointer<cOnlineHighscoreData> friends = category(2);
    // Kept as a reference because board() will mean the other board once the overall category
    // exists.
    LBBoardDouble& fb = board();
    cGUIListBox* box = show(friends, 1);
    // The board is still empty, so the jump to the player has to wait for entries.
    EXPECT_TRUE(friends->m_JumpPending);
    fb.Fill(20, 1, kOwn, 13);
    fb.userRank = 14;
    friends->Update();
    EXPECT_FALSE(friends->m_JumpPending);
    // Index 13 is rank 14. Top plus selection gives the entry's index wherever the page has come
    // to rest.
    EXPECT_EQ(box->m_Top + box->m_Selected, 13);
    // The page row is the index less the top, plus one for the spare row.
    EXPECT_TRUE(row(*friends, 13 - box->m_Top + 1)->m_Highlighted);

    Qo::SharedPointer<cOnlineHighscoreData> overall = category(0);
    LBBoardDouble& ob = board();
    cGUIListBox* other = show(overall, 2);
    ob.Fill(20, 1, kOwn, 13);
    ob.userRank = 14;
    overall->Update();
    EXPECT_EQ(other->m_Top, 0);
    // Allows a negative selection, which stands for no chosen row, as well as the first row.
    EXPECT_LE(other->m_Selected, 0) << "nothing below the top is chosen";

    // A category disabled and enabled again for the same board keeps its page without a query.
    const int32_t reset = overall->m_ResetCount;
    overall->Disable();
    overall->Enable();
    EXPECT_EQ(overall->m_ResetCount, reset);
}

TEST_F(LBData, EachTypeChoosesItsBoardForTheTable) {
    auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(5));
    // The three boards of the table, its all-time, its multiplayer and the category's own 1234,
    // all differ, so a result tells which source was used.
    entry->allTimeLeaderboardId = 501;
    entry->multiLeaderboardId = 502;
    gTableInfoHolder.entries.add(entry);
    cLBScreen screen;
    auto* extra = new cLBScreenExtraTableListEntry;
    extra->m_ID = -7;
    extra->m_AllTimeLBID = 707;
    ASSERT_TRUE(screen.AddExtraEntry(extra));

    // A case gives the table id and its index in the table list. Tables with a negative id and
    // index -1 are looked up among the screen's extra entries: -7 is found and gives 707, while -9
    // is not and falls back to the category's own 1234.
    struct Case {
        const char* name;
        int type;
        bool superscore;
        int table, index;
        int32_t board;
    } cases[] = {
        {"all time", 0, false, 5, 0, 501},
        {"all time (3)", 3, false, 5, 0, 501},
        {"multiplayer", 2, false, 5, 0, 502},
        {"fixed", 4, false, 5, 0, 1234},
        {"superscore", 0, true, 5, 0, 978836},
        {"superscore on an extra entry", 0, true, -7, -1, 978836},
        {"weekly names no board", 1, false, 5, 0, -1},
        {"unset names no board", 255, false, 5, 0, -1},
        {"extra entry", 0, false, -7, -1, 707},
        {"unknown extra entry", 0, false, -9, -1, 1234},
        {"no table", 0, false, -1, -1, 1234},
        {"table outside the list: nothing chosen", 0, false, 6, 3, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Qo::SharedPointer<cOnlineHighscoreData> c(new cOnlineHighscoreData);
        c->m_LBID = 1234;
        c->SetType(k.type);
        if (k.superscore)
            c->SetSuperscore(true);
        // The extra entry belongs to this screen, so the category needs the link before the table
        // changes.
        c->m_Screen = &screen;
        c->SetFilter(2);
        c->Enable();
        c->OnTableChanged(k.table, k.index);
        EXPECT_EQ(c->m_ScoreboardID, k.board);
        // The board double must have been asked for the same id, including -1 where no board is
        // chosen.
        EXPECT_EQ(board().id, c->m_ScoreboardID);
    }
}

} // namespace
