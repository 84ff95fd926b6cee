// The result screen's leaderboard excerpt over board doubles with eight visible rows and two
// top rows (half window 2): which rows it shows before a place change, where the player's row
// slides to, and the plain board of SetScoreboard.

#include "KEL_GUI/Screens/SingleResultLBDesc.h"
#include "gui/support/MovieFixture.h"
#include "kelgui/support/ResultDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qotest;
using Rows = std::vector<std::pair<int, long long>>; // (rank, score) per row

class ResultLeaderboard : public MovieFixture {
protected:
    ResultServicesDouble services;
    Qo::SharedPointer<SingleResultLBDesc> excerpt{new SingleResultLBDesc};
    Qo::SharedPointer<cGUIQOMovie> movie;
    GUI::cGUIComponentGroup group;
    GUI::cGUITouchHandler touch;

    void SetUp() override {
        MovieFixture::SetUp();
        std::string cfg = "Root = { Class = cGUIQOGroupNode\n List = { Class = cGUIQOGroupNode\n";
        for (int r = 1; r <= 8; ++r)
            cfg += "  Row0" + std::to_string(r) +
                   " = { Class = cGUIQOGroupNode\n Rank = { Class = cGUIQOGroupNode }\n"
                   "   Name = { Class = cGUIQOGroupNode }\n Score = { Class = cGUIQOGroupNode } }\n";
        cfg += "  Divider = { Class = cGUIQOGroupNode } } }\n";
        write("lb.cfg", cfg);
        movie = load("lb.cfg");
        cGUIQOMovieNodeOwner list;
        list.Set(movie, Qo::PureString("Root.List"));
        services.online = services.internet = true;
        SetResultServices(&services);
        excerpt->m_ShowTop = 2;
        ASSERT_EQ(excerpt->Initialize(group, touch, list), 8);
    }
    void TearDown() override {
        SetResultServices(nullptr);
        excerpt = Qo::SharedPointer<SingleResultLBDesc>();
        movie = Qo::SharedPointer<cGUIQOMovie>();
        MovieFixture::TearDown();
    }
    Rows rows() const {
        Rows out;
        for (int i = 0; i < excerpt->GetRowCount(); ++i)
            out.push_back({excerpt->GetRow(i).m_Rank, excerpt->GetRow(i).m_Score});
        return out;
    }
    std::vector<int> ranks() const {
        std::vector<int> out;
        for (int i = 0; i < excerpt->GetRowCount(); ++i)
            out.push_back(excerpt->GetRow(i).m_Rank);
        return out;
    }
    static std::vector<int> span(int from, int to) {
        std::vector<int> out;
        for (int r = from; r <= to; ++r)
            out.push_back(r);
        return out;
    }
    static std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(ResultLeaderboard, AMoveFromFifthToSecondShowsTheOldOrderThenSlidesTheRowUp) {
    services.board(7, {1000, 900, 800, 700, 600}, 4);
    const int before = excerpt->m_Revision;
    ASSERT_TRUE(excerpt->CheckLB(7, 600, 950));
    EXPECT_GT(excerpt->m_Revision, before);
    EXPECT_EQ(rows(), (Rows{{1, 1000}, {3, 900}, {4, 800}, {5, 700}, {2, 950}}));
    EXPECT_TRUE(excerpt->m_PlaceChangePending);
    EXPECT_EQ(excerpt->m_FromRow, 4);
    EXPECT_EQ(excerpt->m_ToRow, 1);
    EXPECT_EQ(excerpt->m_HighlightedRow, 4);
    EXPECT_EQ(excerpt->m_ShownLeaderboard, 7);

    excerpt->FinishPlaceChange();
    EXPECT_EQ(rows(), (Rows{{1, 1000}, {2, 950}, {3, 900}, {4, 800}, {5, 700}}));
    EXPECT_FALSE(excerpt->m_PlaceChangePending);
    EXPECT_EQ(excerpt->m_HighlightedRow, 1);
    // A second finish changes nothing.
    excerpt->FinishPlaceChange();
    EXPECT_EQ(excerpt->GetRow(1).m_Score, 950);
}

TEST_F(ResultLeaderboard, APlayerWithoutAnEntryBeatingOnlyTheLastIsAppendedAndSlides) {
    services.board(7, {1000, 900, 800, 700});
    ASSERT_TRUE(excerpt->CheckLB(7, 0, 750));
    EXPECT_EQ(rows(), (Rows{{1, 1000}, {2, 900}, {3, 800}, {5, 700}, {4, 750}}));
    EXPECT_EQ(excerpt->m_FromRow, 4);
    EXPECT_EQ(excerpt->m_ToRow, 3);
    EXPECT_EQ(excerpt->GetRow(4).m_OnlineId, ResultServicesDouble::kPlayerId);
    excerpt->FinishPlaceChange();
    EXPECT_EQ(rows(), (Rows{{1, 1000}, {2, 900}, {3, 800}, {4, 750}, {5, 700}}));
}

TEST_F(ResultLeaderboard, EqualScoresPutThePlayerBelowTheFriend) {
    services.board(7, {1000, 800});
    ASSERT_TRUE(excerpt->CheckLB(7, 0, 800));
    EXPECT_FALSE(excerpt->m_PlaceChangePending);
    EXPECT_EQ(rows(), (Rows{{1, 1000}, {2, 800}, {3, 800}}));
    EXPECT_EQ(excerpt->m_HighlightedRow, 2);
}

// Where the rows come from, by the player's new place p and old place q (0-based), R = 8, S = 2,
// H = 2: the ranks shown before the slide, the rows the player slides between, the divider.
struct PlaceCase {
    const char* name;
    int own; // the player's index on a 60-friend ladder (score 8000 - 100 i)
    long long newValue;
    std::vector<int> ranks;
    bool pending;
    int from, to;
    bool divider;
};

TEST_F(ResultLeaderboard, RowsFollowTheNewAndOldPlaces) {
    const std::vector<PlaceCase> cases = {
        // place 30 and no change: 1, 2, divider, 28, 29, 30 and on up to 20 rows
        {"no change at 30", 29, 8000 - 100 * 29, join({1, 2}, span(28, 45)), false, 0, 0, true},
        // p >= R, q > p + H: the new order around p, the player last, sliding to S + H
        {"p 20 from q 35", 35, 8000 - 100 * 20 + 50, {1, 2, 19, 20, 22, 23, 24, 21}, true, 7, 4, true},
        // p >= R, q <= p + H: up to q, the player, then the old order below q
        {"p 20 from q 21", 21, 8000 - 100 * 20 + 50, join({1, 2, 19, 20, 22, 21}, span(23, 36)), true, 5, 4,
         true},
        // p < R <= q: the first R - 1 old rows one rank down, the player at the end
        {"p 0 from q 10", 10, 9000, {2, 3, 4, 5, 6, 7, 8, 1}, true, 7, 0, false},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        excerpt->Reset();
        services.ladder(7, 60, 8000, 100, c.own);
        ASSERT_TRUE(excerpt->CheckLB(7, 8000 - 100 * c.own, c.newValue));
        EXPECT_EQ(ranks(), c.ranks);
        EXPECT_EQ(excerpt->m_PlaceChangePending, c.pending);
        EXPECT_EQ(excerpt->m_DividerShown, c.divider);
        if (c.pending) {
            EXPECT_EQ(excerpt->m_FromRow, c.from);
            EXPECT_EQ(excerpt->m_ToRow, c.to);
            EXPECT_EQ(excerpt->GetRow(c.from).m_OnlineId, ResultServicesDouble::kPlayerId);
            EXPECT_EQ(excerpt->GetRow(c.from).m_Score, c.newValue);
        }
    }
}

TEST_F(ResultLeaderboard, SetScoreboardShowsTheTopTheDividerAndThePlayersWindowWithoutZeroScores) {
    services.ladder(7, 60, 8000, 100, 29);
    excerpt->SetScoreboard(7);
    EXPECT_EQ(ranks(), join({1, 2}, span(28, 45)));
    EXPECT_TRUE(excerpt->m_DividerShown);
    EXPECT_EQ(excerpt->m_HighlightedRow, 4);

    services.board(8, {500, 0, 0});
    excerpt->SetScoreboard(8);
    EXPECT_EQ(rows(), (Rows{{1, 500}}));
    EXPECT_FALSE(excerpt->m_DividerShown);
    EXPECT_EQ(excerpt->m_ShownLeaderboard, 8);
}

TEST_F(ResultLeaderboard, WithoutDataNothingIsBuilt) {
    EXPECT_FALSE(excerpt->CheckLB(7, 0, 10));
    EXPECT_EQ(excerpt->GetRowCount(), 0);
    const int before = excerpt->m_Revision;
    excerpt->SetScoreboard(7);
    EXPECT_EQ(excerpt->GetRowCount(), 0);
    EXPECT_EQ(excerpt->m_ShownLeaderboard, -1);
    EXPECT_EQ(excerpt->m_Revision, before + 1);
}

TEST_F(ResultLeaderboard, ASecondBoardAfterRowsWithoutAChangeLeavesThemAlone) {
    services.board(7, {1000, 800}, 1);
    services.board(8, {50, 40, 30}, 2);
    ASSERT_TRUE(excerpt->CheckLB(7, 800, 800));
    const Rows first = rows();
    const int revision = excerpt->m_Revision;
    ASSERT_TRUE(excerpt->CheckLB(8, 30, 35));
    EXPECT_EQ(rows(), first);
    EXPECT_EQ(excerpt->m_ShownLeaderboard, 7);
    EXPECT_EQ(excerpt->m_Revision, revision);
}

TEST_F(ResultLeaderboard, ATwentyFirstRowIsRefused) {
    sFriendLBEntry e;
    for (int i = 0; i < 21; ++i)
        excerpt->AddEntry(e, i + 1);
    EXPECT_EQ(excerpt->GetRowCount(), 20);
}

} // namespace
