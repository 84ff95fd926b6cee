// Scoreboard viewers on the scripted player service: what a page answers, the friends' ranks,
// the user's rank, failures, the version and a query cancelled from outside.

#include "SocialFixture.h"

#include "Network/VudavivScoreboardViewer.h"

namespace onlinetest {
namespace {

using namespace social;
using ViewerRef = PlatformLib::RCOReference<cVudavivScoreboardViewerBase>;
using Viewer = cVudavivScoreboardViewer;

// Plays a viewer against the scripted service: Make configures it, Tick gives it time to send its
// query, and Answer or Fail ends that query. The checks then read the page, the user's rank, the
// loading flag and the version. NewCalls hands over the requests recorded since it was last asked,
// so an empty list after an earlier read means that nothing further was sent. The tests end by
// cancelling their viewers or, in the last one, the viewer's query.
class ScoreboardViewerTest : public SocialTest {
protected:
    ViewerRef Make(int filter, int32_t id) {
        ViewerRef viewer = cVudavivScoreboardViewerBase::Create(10);
        viewer->SetFilter(filter);
        viewer->SetScoreboardID(id);
        return viewer;
    }
    // Positions count from 1 and GetEntry gives null past the last entry, which ends the loop; a
    // viewer without a page yields an empty list.
    static std::vector<int> Ranks(const ViewerRef& viewer) {
        std::vector<int> ranks;
        for (int position = 1; viewer->GetEntry(position); ++position)
            ranks.push_back(viewer->GetEntry(position)->rank);
        return ranks;
    }
};

TEST_F(ScoreboardViewerTest, APageAnswersByPositionAndTheSameIdRefreshesOnlyWithoutAPage) {
    SignIn();
    ViewerRef viewer = Make(Viewer::FilterOverall, 1001);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadScores VN_LB_1001 all 10"});
    EXPECT_TRUE(viewer->IsLoading());
    Answer({{7, 1, 900}, {kOwn, 2, 500}, {8, 3, 100}});
    EXPECT_FALSE(viewer->IsLoading());
    // Three entries make 1 to 3 the valid positions, so 0 and 4 probe just outside both ends.
    EXPECT_EQ(viewer->GetEntry(0), nullptr);
    EXPECT_EQ(viewer->GetEntry(4), nullptr);
    ASSERT_NE(viewer->GetEntry(1), nullptr);
    EXPECT_EQ(viewer->GetEntry(1)->user, User(7));
    EXPECT_EQ(viewer->GetUserRank(), 2);
    EXPECT_EQ(viewer->GetScoreboardSize(), 3);

    EXPECT_FALSE(viewer->SetScoreboardID(1001)) << "a page is held";
    Tick(4);
    EXPECT_TRUE(NewCalls().empty());
    ViewerRef empty = cVudavivScoreboardViewerBase::Create(10);
    EXPECT_TRUE(empty->SetScoreboardID(-1)) << "no page yet";
    viewer->Cancel();
    empty->Cancel();
}

TEST_F(ScoreboardViewerTest, FriendsAreRankedInOrderAndTheUsersRankTellsAbsentFromNoData) {
    SignIn();
    ViewerRef friends = Make(Viewer::FilterFriends, 1001);
    EXPECT_EQ(friends->GetUserRank(), -1) << "no data";
    Tick(4);
    // The friends' query asks for 100 entries, although Make created the viewer with 10.
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadScores VN_LB_1001 friends 100"});
    Answer({{7, 5, 900}, {8, 9, 500}, {9, 12, 100}});
    // The service's ranks 5, 9 and 12 come out as 1, 2 and 3: friends are ranked among themselves.
    EXPECT_EQ(Ranks(friends), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(friends->GetUserRank(), 0) << "not in the page";

    net.OnUserLoggedOut(Qo::String(ShortId(kOwn).c_str()));
    friends->Refresh();
    Tick(4);
    Answer({{7, 1, 900}});
    // The result is 0 and not -1 because the refresh brought a page; -1 is kept for having no data
    // at all.
    EXPECT_EQ(friends->GetUserRank(), 0) << "nobody signed in finds no entry";
    friends->Cancel();
}

TEST_F(ScoreboardViewerTest, AFailedQueryLeavesNoPageAndWaitsForARefresh) {
    SignIn();
    ViewerRef viewer = Make(Viewer::FilterOverall, 1001);
    Tick(4);
    // Takes the first request off the list, so that the empty list checked below proves the
    // failure caused no retry.
    NewCalls();
    Fail();
    EXPECT_FALSE(viewer->IsLoading());
    EXPECT_EQ(viewer->GetEntry(1), nullptr);
    EXPECT_EQ(viewer->GetUserRank(), -1);
    Tick(10);
    EXPECT_TRUE(NewCalls().empty());
    viewer->Refresh();
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadScores VN_LB_1001 all 10"});
    viewer->Cancel();
}

TEST_F(ScoreboardViewerTest, TheVersionMovesWhenTheAnswerChangesAndNeverOnAnIdleTick) {
    SignIn();
    struct Case {
        int filter;
        int32_t id;
    };
    // Nothing to query: no id, no filter, and the filters without a query.
    for (const Case& c :
         {Case{Viewer::FilterOverall, -1}, Case{Viewer::FilterNone, 1001}, Case{Viewer::FilterMyself, 1001},
          Case{Viewer::FilterMyCountry, 1001}, Case{7, 1001}}) {
        SCOPED_TRACE(c.filter);
        ViewerRef viewer = Make(c.filter, c.id);
        // Read after Make, so whatever the setters did to the version is not counted.
        const int32_t version = viewer->GetVersion();
        Tick(5);
        EXPECT_EQ(viewer->GetVersion(), version);
        EXPECT_TRUE(NewCalls().empty());
        viewer->Cancel();
    }

    ViewerRef viewer = Make(Viewer::FilterOverall, 1001);
    int32_t version = viewer->GetVersion();
    Tick(4);
    // Counted from the value after Make, the start adds 2, the answer 1 and the reset 1, giving
    // +2, +3 and +4.
    EXPECT_EQ(viewer->GetVersion(), version + 2) << "the start";
    Answer({{7, 1, 900}});
    EXPECT_EQ(viewer->GetVersion(), version + 3) << "the end";
    Tick(5);
    EXPECT_EQ(viewer->GetVersion(), version + 3) << "idle with a page";
    viewer->Reset();
    EXPECT_EQ(viewer->GetVersion(), version + 4);
    Tick(5);
    EXPECT_EQ(viewer->GetVersion(), version + 4) << "idle after a reset";
    viewer->Cancel();
}

TEST_F(ScoreboardViewerTest, AQueryCancelledFromOutsideCancelsTheViewer) {
    SignIn();
    ViewerRef viewer = Make(Viewer::FilterFriends, 1001);
    Tick(4);
    NewCalls();
    // GetQuery is reached through the mobile viewer class, hence the cast; the reference lets the
    // test cancel the query directly, without calling the viewer.
    PlatformLib::RCOReference<PlatformLib::Process> query(
        static_cast<cMobileScoreboardViewer*>(viewer.Get())->GetQuery());
    ASSERT_NE(query.Get(), nullptr);
    const int32_t version = viewer->GetVersion();
    query->Cancel();
    Answer({}); // the friends' query ends its cancel with the answer
    Tick(3);
    EXPECT_TRUE(viewer->IsCancelled());
    EXPECT_FALSE(viewer->IsLoading());
    // The whole cancel moves the version by a single step.
    EXPECT_EQ(viewer->GetVersion(), version + 1);
}

} // namespace
} // namespace onlinetest
