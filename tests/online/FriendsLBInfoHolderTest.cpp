// The friends' scores holder and the pinball king on the scripted player service, with an
// injected uptime: shared nodes, the fetch queue, refreshes, failures, the merge of pending
// scores, changes of player and the king's states.

#include "GuiServicesReset.h"
#include "SocialFixture.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/UserProfileSeams.h"
#include "Network/OnlineSeams.h"

namespace onlinetest {
namespace {

using namespace social;
using FriendsHolderTest = SocialTest;

// The scripted clock reads 1000 s at the start, so data answered before the first SetSeconds is
// stamped 1000 and the ages further down count from there.
TEST_F(FriendsHolderTest, ConsumersShareNodesAndTheQueueFetchesTheLastAskedFirst) {
    SignIn();
    Holder& holder = Start();
    NodeRef a = holder.GetLBData(1001, 300);
    NodeRef b = holder.GetLBData(1001, 300);
    // One view has one node: a second ask returns the same object instead of a copy with its own
    // data.
    EXPECT_EQ(a.Get(), b.Get());
    // Taken as it is and let go: a node held with no data would be fetched by the refresh.
    holder.GetLBData(1002, -1);
    // This reference stays alive to the end of the test, so the node of view -1 is held, with no
    // data, through each later refresh.
    NodeRef none = holder.GetLBData(-1, 300);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)});
    EXPECT_EQ(holder.GetLBData(1001, 300).Get(), a.Get());
    holder.GetLBData(1003, 300);
    holder.GetLBData(1004, 300);
    // The repeat moves 1003 to the front instead of adding it twice: the queue gives 1003, then
    // 1004, and 1003 does not come back after 1004.
    holder.GetLBData(1003, 300); // asked again: fetched next
    Tick(4);
    EXPECT_TRUE(NewCalls().empty()) << "one fetch at a time, none again for the running view";
    // A row is player, rank, score. The rows come unsorted: 900 moves ahead of 500, so the own
    // entry lands at index 1.
    Answer({{kOwn, 2, 500}, {7, 1, 900}});
    ASSERT_TRUE(a->m_Data.Get());
    EXPECT_EQ(a->m_Data->GetCount(), 2);
    EXPECT_EQ(a->m_Data->GetOwnIndex(), 1);
    EXPECT_EQ(a->m_Time, 1000.0f);
    EXPECT_EQ(changes.nodes, std::vector<int>{0});
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1003)});
    Answer({});
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1004)});
    Answer({});
    Tick(3);
    EXPECT_TRUE(NewCalls().empty()) << "maxAge -1 and view -1 never fetch";
    // The ask with -1 still created a node for view 1002; it just has no data because no fetch was
    // made.
    EXPECT_FALSE(holder.GetNode(holder.FindNodeOfView(1002))->m_Data.Get());
    EXPECT_FALSE(none->m_Data.Get());

    // Held nodes older than 300 s are fetched again, in node order; the held node of view -1
    // never stands in their way.
    SetSeconds(1250);
    Tick(4);
    EXPECT_TRUE(NewCalls().empty());
    // The data of 1001 is stamped 1000. At 1250 its age is 250 s, under the limit of 300; at 1301
    // it is 301 s, and the fetch goes out.
    SetSeconds(1301);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)});
}

TEST_F(FriendsHolderTest, AsksBeforeTheStartAreQueuedAtItAndAllTablesNodesAreNeverRefreshed) {
    // The tables' all-time ids become views 2011 and 2012. They are set before Start, which queues
    // an ask for each of them.
    for (int table : {11, 12})
        gTableInfoHolder.GetCreateTableInfo(table)->allTimeLeaderboardId = 2000 + table;
    SignIn();
    Holder& holder = *Holder::Get();
    // The reference must be kept: it makes 1001 a held node, which is what the refresh at 5000 s
    // looks for.
    NodeRef early = holder.GetLBData(1001, 300);
    EXPECT_TRUE(holder.GetUpdateList().getCount() == 0) << "not started: nothing queued";
    Start();
    // The all-tables asks came last, so they go first; the held node after them.
    for (int view : {2012, 2011, 1001}) {
        Tick(4);
        EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(view)});
        Answer({{kOwn, 1, 10}});
    }
    // All three answers are now 4000 s old, yet only 1001 is asked for; age alone does not refresh
    // a node.
    SetSeconds(5000);
    Tick(3);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)}) << "only the node held outside";
    // Even an empty answer counts as fresh data from 5000 s on, so the next ticks ask for nothing.
    Answer({});
    Tick(3);
    EXPECT_TRUE(NewCalls().empty());
}

TEST_F(FriendsHolderTest, AFailurePausesForThreeHundredTicksAndRetriesThatViewFirstACancelDoesNotRetry) {
    SignIn();
    Holder& holder = Start();
    NodeRef a = holder.GetLBData(1001, 300);
    Tick(4);
    // Reading the calls also drains them, so the request for 1001 does not show up in the later
    // check for silence.
    NewCalls();
    // Queued while 1001 is still running. It is the newer ask, but after the failure 1001 is
    // retried ahead of it.
    holder.GetLBData(1002, 300);
    Fail();
    // Phase 2 is the pause. It is entered after a failure and, further down, after a cancel.
    EXPECT_EQ(holder.GetFetchPhase(), 2);
    Tick(290);
    EXPECT_TRUE(NewCalls().empty());
    // 290 and 12 make 302 ticks, just past the pause of 300, so the retry has gone out by now.
    Tick(12);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)});
    Answer({});

    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1002)});
    holder.GetRunningFetch()->Cancel();
    Answer({}); // the friends' query ends its cancel with the answer
    EXPECT_EQ(holder.GetFetchPhase(), 2);
    EXPECT_EQ(holder.GetUpdateList().getCount(), 0) << "a cancelled view is not queued again";
    // 310 ticks outlast the pause. The continued silence therefore comes from the empty queue and
    // not from waiting.
    Tick(310);
    EXPECT_TRUE(NewCalls().empty());
}

// Update builds the shown list from the board's rows and the score still pending in the profile.
// The cases cover an added own entry, a lifted one, an ignored pending score and the order of
// ties.
TEST_F(FriendsHolderTest, PendingScoresMergeIntoTheBoard) {
    net.OnUserLoggedIn(Qo::String(ShortId(kOwn).c_str()), "Ada");
    // own is the expected index of the player's entry, -1 for none. ownRank 0 marks an entry made
    // from the pending score, which has no rank from the board.
    struct Case {
        const char* what;
        std::vector<Row> board;
        int64_t pending; // 0: none
        std::vector<int64_t> scores;
        int own;
        int ownRank;
    };
    // In the second case 950 replaces the own 300 and sorts above 900, but the entry keeps the
    // board's rank 2: the index follows the score, the rank does not.
    const std::vector<Case> cases = {
        {"a pending score above the board becomes the own entry",
         {{7, 1, 900}, {8, 2, 300}},
         500,
         {900, 500, 300},
         1,
         0},
        {"it lifts the own entry and sorts", {{7, 1, 900}, {kOwn, 2, 300}}, 950, {950, 900}, 0, 2},
        {"a lower one changes nothing", {{7, 1, 900}, {kOwn, 2, 300}}, 100, {900, 300}, 1, 2},
        {"equal scores by rank", {{8, 3, 300}, {7, 2, 300}, {9, 1, 400}}, 0, {400, 300, 300}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one profile, so a pending score left from the case before would be
        // merged into this one.
        userProfile.scoreList().Clear();
        if (c.pending)
            userProfile.scoreList().AddEntry(1001, c.pending,
                                             PlatformLib::RCOReference<PlatformLib::DataBuffer>(),
                                             ScoreListHandler::kNoValue);
        PlatformLib::RCOReference<Holder::FriendLBData> data(new Holder::FriendLBData(1001));
        data->Update(*Cache(c.board), User(kOwn), false);
        std::vector<int64_t> scores;
        for (int i = 0; i < data->GetCount(); ++i)
            scores.push_back(data->GetEntry(i).score);
        EXPECT_EQ(scores, c.scores);
        // This has to stop the test on a mismatch, because the index is used to read an entry
        // below.
        ASSERT_EQ(data->GetOwnIndex(), c.own);
        if (c.own >= 0) {
            EXPECT_EQ(data->GetEntry(c.own).rank, c.ownRank);
            Qo::EmbeddedUcs2<32> name;
            data->GetEntry(c.own).GetName(name);
            // An entry made from the pending score takes the signed-in name, Ada; an entry from
            // the board keeps the name that came with its row, P123456.
            EXPECT_EQ(Utf8(name), c.ownRank == 0 ? "Ada" : "P123456");
        }
    }
    // Both scores are 300, so rank decides: player 7 with rank 2 comes before player 8 with rank
    // 3, although the row of 8 came first.
    const std::vector<Row> ties = {{8, 3, 300}, {7, 2, 300}};
    PlatformLib::RCOReference<Holder::FriendLBData> data(new Holder::FriendLBData(1001));
    data->Update(*Cache(ties), User(kOwn), false);
    EXPECT_EQ(data->GetEntry(0).user, User(7));
}

TEST_F(FriendsHolderTest, AFullBoardKeepsOneHundredAndOneEntriesAndTakesNoPendingOwnEntry) {
    net.OnUserLoggedIn(Qo::String(ShortId(kOwn).c_str()), "Ada");
    // 128 rows with falling scores. The player sits at index 110, beyond the 101 entries that are
    // kept, so the own row is cut off.
    std::vector<Row> rows;
    for (int i = 0; i < 128; ++i)
        rows.push_back({i == 110 ? kOwn : 1 + i, i + 1, 10000 - i});
    userProfile.scoreList().AddEntry(1001, 5, PlatformLib::RCOReference<PlatformLib::DataBuffer>(),
                                     ScoreListHandler::kNoValue);
    PlatformLib::RCOReference<Holder::FriendLBData> data(new Holder::FriendLBData(1001));
    data->Update(*Cache(rows), User(kOwn), false);
    EXPECT_EQ(data->GetCount(), 101);
    // With the list full, the pending 5 does not bring the player back in, and there is no own
    // index.
    EXPECT_EQ(data->GetOwnIndex(), -1);
    EXPECT_EQ(data->GetEntry(100).score, 10000 - 100);
}

TEST_F(FriendsHolderTest, TheBoardLiftsTheProfilesBestAndDropsAPendingScoreItHolds) {
    net.OnUserLoggedIn(Qo::String(ShortId(kOwn).c_str()), "Ada");
    // Links view 1001 to table 5, so that Update can find which table's best score the board
    // speaks for.
    gTableInfoHolder.GetCreateTableInfo(5)->allTimeLeaderboardId = 1001;
    sTableNodeBase* node = userProfile.tableNode(5);
    ASSERT_NE(node, nullptr);
    node->bestScore = 100;
    userProfile.scoreList().AddEntry(1001, 400, PlatformLib::RCOReference<PlatformLib::DataBuffer>(),
                                     ScoreListHandler::kNoValue);
    PlatformLib::RCOReference<Holder::FriendLBData> data(new Holder::FriendLBData(1001));
    // Three scores for one player: best 100, pending 400, board 600. The board wins, so the best
    // rises to 600 and the pending entry is removed, since 600 already covers it.
    data->Update(*Cache({{7, 1, 900}, {kOwn, 2, 600}}), User(kOwn), false);
    EXPECT_EQ(node->bestScore, 600);
    EXPECT_EQ(userProfile.scoreList().FindEntry(1001), -1);
    EXPECT_EQ(data->GetEntry(1).score, 600);

    // A best above the board stays.
    node->bestScore = 2000;
    data->Update(*Cache({{kOwn, 1, 600}}), User(kOwn), false);
    EXPECT_EQ(node->bestScore, 2000);
    // Puts the best score back to 0, so that the 2000 does not stay behind in the profile.
    node->bestScore = 0;
}

TEST_F(FriendsHolderTest, NewScoresAndNameChangesReachTheNodeAndFireItsEvent) {
    SignIn();
    Holder& holder = Start();
    NodeRef a = holder.GetLBData(1001, 300);
    Tick(4);
    Answer({{7, 1, 900}, {kOwn, 2, 300}});
    changes.nodes.clear();
    // Moving the clock off 1000 lets the time check below tell the new score's stamp from that of
    // the answer.
    SetSeconds(1100);
    holder.UpdateNode(1001, 200);
    EXPECT_TRUE(changes.nodes.empty()) << "lower than the own entry";
    // 1000 beats both the own 300 and the friend's 900: the own entry moves to index 0, the node
    // is stamped 1100 and its event fires once.
    holder.UpdateNode(1001, 1000);
    EXPECT_EQ(changes.nodes, std::vector<int>{0});
    EXPECT_EQ(a->m_Time, 1100.0f);
    EXPECT_EQ(a->m_Data->GetOwnIndex(), 0);
    holder.UpdateNode(1002, 1000); // no node: nothing
    EXPECT_EQ(changes.nodes, std::vector<int>{0});

    const unsigned short bo[] = {'B', 'o'};
    // The array has no terminating zero, so the length is passed along with it.
    net.SetUserOnlineName(Qo::PureUcs2(bo, 2));
    EXPECT_EQ(changes.nodes, (std::vector<int>{0, 0}));
    Qo::EmbeddedUcs2<32> name;
    a->m_Data->GetEntry(0).GetName(name);
    EXPECT_EQ(Utf8(name), "Bo");
}

TEST_F(FriendsHolderTest, ASignOutEmptiesTheNodesTheSamePlayerRefetchesAndANewOneAsksForEveryTable) {
    for (int table : {11, 12})
        gTableInfoHolder.GetCreateTableInfo(table)->allTimeLeaderboardId = 2000 + table;
    SignIn();
    Holder& holder = Start();
    // Answers the two all-tables requests, one per round, so that the queue is empty before 1001
    // is asked for.
    for (int i = 0; i < 2; ++i) {
        Tick(4);
        Answer({});
    }
    NodeRef a = holder.GetLBData(1001, 300);
    Tick(4);
    Answer({{kOwn, 1, 10}});
    ASSERT_TRUE(a->m_Data.Get());

    net.OnUserLoggedOut(Qo::String(ShortId(kOwn).c_str()));
    // The reference taken before the sign-out stays valid. Only the data behind it is gone, so a
    // consumer has to check for data on each use.
    EXPECT_FALSE(a->m_Data.Get());
    EXPECT_EQ(holder.GetNodeCount(), 3) << "nodes stay";
    Tick(3);
    EXPECT_TRUE(NewCalls().empty());

    SignIn();
    Tick(3);
    // The held node has no data after the sign-out, which is enough to have it fetched again
    // without a new ask.
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)}) << "no all-tables request again";
    Answer({});

    net.OnUserLoggedOut(Qo::String(ShortId(kOwn).c_str()));
    // A different player makes the holder queue the all-tables views again; they go out ahead of
    // the held node 1001.
    SignIn(654321, "Bea");
    std::vector<std::string> asked;
    for (int i = 0; i < 3; ++i) {
        Tick(4);
        for (const std::string& call : NewCalls())
            asked.push_back(call);
        Answer({});
    }
    EXPECT_EQ(asked, (std::vector<std::string>{Ask(2012), Ask(2011), Ask(1001)}));
}

using King = VudavivKingInfoHolder;

TEST_F(FriendsHolderTest, TheKingIsTheTopOfTheFriendsSuperScoreBoard) {
    net.OnUserLoggedIn(Qo::String(ShortId(kOwn).c_str()), "Ada");
    net.m_Internet = true;
    King& king = *King::Get();
    // The sign-in and the connection are set first, so that this check finds the player online
    // before any board is handed over.
    king.CheckOnlineState();
    struct Case {
        const char* what;
        std::vector<Row> board;
        int state;
        int kingId;
    };
    // A lone own entry gives Alone even at score 0, while two entries with a top score of 0 give
    // NoKing. A kingId of 0 skips the checks on the king's identity.
    const std::vector<Case> cases = {
        {"no entry", {}, King::NoKing, 0},
        {"only the player, whatever the score", {{kOwn, 1, 0}}, King::Alone, 0},
        {"one friend", {{7, 1, 50}}, King::FriendIsKing, 7},
        {"a top score of 0", {{7, 1, 0}, {kOwn, 2, 0}}, King::NoKing, 0},
        {"the player on top", {{kOwn, 1, 90}, {7, 2, 50}}, King::PlayerIsKing, kOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The node is built by hand and passed straight to Update, so no fetch or queue takes part
        // in these cases.
        PlatformLib::RCOReference<Holder::FriendLBNode> node(new Holder::FriendLBNode(King::kSuperScoreView));
        node->m_Data = new Holder::FriendLBData(King::kSuperScoreView);
        node->m_Data->Update(*Cache(c.board), User(kOwn), false);
        const int before = king.GetChangeCounter();
        king.Update(node.Get());
        EXPECT_EQ(king.GetChangeCounter(), before + 1);
        EXPECT_EQ(king.GetKingState(), c.state);
        if (c.kingId) {
            EXPECT_EQ(king.GetKing(), User(c.kingId));
            // The king's name comes from the board's entry: for the player it is P123456, not the
            // signed-in Ada.
            EXPECT_EQ(Utf8(king.GetKingName()), "P" + ShortId(c.kingId));
            EXPECT_EQ(king.GetKingScore(), c.board[0].score);
        }
    }
}

TEST_F(FriendsHolderTest, TheKingFollowsTheFriendsDataAndAsksForFresherDataWhenItIsOld) {
    King& king = *King::Get();
    Start();
    EXPECT_EQ(king.GetKingState(), King::Unknown);
    int counter = king.GetChangeCounter();
    SignIn();
    EXPECT_EQ(king.GetKingState(), King::Loading);
    EXPECT_GE(king.GetChangeCounter(), counter + 3) << "the sign-in's resets and its check";
    Tick(4);
    // The test never asked for this view; the king requests it on its own after the sign-in.
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadScores VN_SUPERSCORE friends 100"});
    Answer({{7, 1, 80}, {kOwn, 2, 30}});
    EXPECT_EQ(king.GetKingState(), King::FriendIsKing);
    EXPECT_EQ(king.GetPhase(), King::Following);

    SetSeconds(1200);
    // The data is 200 s old here, under the limit of 300, so the call changes nothing. At 1400 it
    // is 400 s old and a refresh is requested.
    king.UpdateIfNeed(300);
    Tick(4);
    EXPECT_EQ(king.GetPhase(), King::Following);
    EXPECT_TRUE(NewCalls().empty());
    SetSeconds(1400);
    king.UpdateIfNeed(300);
    EXPECT_EQ(king.GetPhase(), King::RefreshRequested);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{"LoadScores VN_SUPERSCORE friends 100"});
    counter = king.GetChangeCounter();
    Answer({{kOwn, 1, 95}, {7, 2, 80}});
    EXPECT_EQ(king.GetPhase(), King::Following);
    EXPECT_EQ(king.GetKingState(), King::PlayerIsKing);
    EXPECT_EQ(king.GetChangeCounter(), counter + 1);

    net.OnUserLoggedOut(Qo::String(ShortId(kOwn).c_str()));
    EXPECT_EQ(king.GetKingState(), King::Unknown);
    // The king also lets go of its node on sign-out, so it no longer points at a board of the
    // player who left.
    EXPECT_EQ(king.GetNode(), nullptr);
}

TEST_F(FriendsHolderTest, TheSeamsMakeTheHoldersMergeLocalScoresAndCompleteTheWizardScoreWithTheBoard) {
    GameOnlineSeam& seam = gameOnlineSeam();
    // The current seam is shared by the whole program, so the old pointer is kept here and put
    // back at the end.
    Seams::Online* previous = Seams::current.online;
    Seams::current.online = &seam;
    SignIn();
    seam.ensureLeaderboardHolders();
    Holder& holder = Start();
    ASSERT_NE(King::Peek(), nullptr);

    cVudavivScoreCounter counter;
    counter.ValidateWizardScore();
    EXPECT_FALSE(counter.validated) << "no super-score data yet";
    seam.fetchFriendsLeaderboard(1001, 300);
    // Two fetches are due, the king's board and view 1001. Each answer is chosen by the call's
    // text, so the order they come in does not matter.
    for (int i = 0; i < 2; ++i) {
        Tick(4);
        for (const std::string& call : NewCalls())
            if (call.find("SUPERSCORE") != std::string::npos)
                Answer({{7, 1, 40}, {kOwn, 2, 5}});
            else
                Answer({{kOwn, 1, 300}});
    }
    counter.multiplier = 1;
    counter.ValidateWizardScore();
    EXPECT_TRUE(counter.validated);
    // The total is the friend's 40 alone; with the player's own 5 it would be 45.
    EXPECT_EQ(counter.friendsTotal, 40);

    // The king's board has a node too, so the index of view 1001 is looked up instead of assumed.
    const int node = holder.FindNodeOfView(1001);
    ASSERT_GE(node, 0);
    changes.nodes.clear();
    SetSeconds(1500);
    // Only the local score is set here. The seam carries the 700 to the holder, where it beats the
    // own 300, restamps the node and fires its event.
    gLocalScores.SetLocalScore(1001, 700);
    EXPECT_EQ(changes.nodes, std::vector<int>{node});
    EXPECT_EQ(holder.GetNode(node)->m_Time, 1500.0f);
    EXPECT_EQ(holder.GetNode(node)->m_Data->GetEntry(0).score, 700);
    Seams::current.online = previous;
    ProfileSeams::setFriendsLeaderboard(nullptr);
}

// The result screen (never fetching) and a collection icon (fetching when stale) read the
// holder's own node through their services: one node, the same data, refreshed while held.
TEST_F(FriendsHolderTest, TheResultAndCollectionScreensReadTheHoldersNode) {
    installOnlineServices();
    SignIn();
    Holder& holder = Start();
    {
        Qo::SharedPointer<cFriendsLBNode> asked = GetResultServices().GetLBData(1001, -1);
        ASSERT_TRUE(asked);
        EXPECT_FALSE(asked->HasData());
        EXPECT_EQ(asked->GetCount(), 0);
        EXPECT_EQ(asked->GetOwnIndex(), -1);
    }
    Tick(4);
    EXPECT_TRUE(NewCalls().empty()) << "taken as it is and let go: nothing fetched";
    Qo::SharedPointer<cFriendsLBNode> icon = GetCollectionServices().GetLBData(1001, 300);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)});
    Answer({{kOwn, 2, 500}, {7, 1, 900}});
    // An age of -1 accepts whatever the node holds, so this reads the icon's data without another
    // request, and the node count stays at 1.
    Qo::SharedPointer<cFriendsLBNode> result = GetResultServices().GetLBData(1001, -1);
    EXPECT_EQ(holder.GetNodeCount(), 1);

    for (const cFriendsLBNode* view : {result.get(), icon.get()}) {
        ASSERT_TRUE(view->HasData());
        ASSERT_EQ(view->GetCount(), 2);
        EXPECT_EQ(view->GetOwnIndex(), 1);
        EXPECT_EQ(view->GetTimeStamp(), 1u);
        const sFriendLBEntry top = view->GetEntry(0);
        EXPECT_EQ(top.m_Score, 900);
        EXPECT_EQ(top.m_Rank, 1);
        EXPECT_EQ(top.m_OnlineId, User(7).id);
        // The text is read with its length, so the check does not depend on a terminating zero.
        EXPECT_EQ(std::string(top.m_OnlineName.getText(), size_t(top.m_OnlineName.getLength())), "7");
        EXPECT_EQ(Utf8(top.m_DisplayName.getPureUcs2()), "P7");
        EXPECT_EQ(view->GetEntry(1).m_OnlineId, User(kOwn).id);
        EXPECT_EQ(view->GetEntry(2).m_OnlineId, -1) << "past the end: an empty entry";
    }
    // A new score of the player lands in the one node: both read it at once, the stamp moves.
    holder.UpdateNode(1001, 1000);
    // The own 500 became 1000 and passed the friend's 900. Neither view was asked for again, so
    // both read the node live.
    EXPECT_EQ(result->GetOwnIndex(), 0);
    EXPECT_EQ(icon->GetEntry(0).m_Score, 1000);
    EXPECT_EQ(icon->GetTimeStamp(), 2u);

    // Held through the views alone, the node is refreshed after 300 s; let go, it is not.
    SetSeconds(1301);
    Tick(4);
    EXPECT_EQ(NewCalls(), std::vector<std::string>{Ask(1001)});
    Answer({{7, 1, 900}});
    // Both views must go, since either one would keep the node held. At 1700 the data from 1301 is
    // 399 s old, so only the release explains why nothing is fetched.
    result = Qo::SharedPointer<cFriendsLBNode>();
    icon = Qo::SharedPointer<cFriendsLBNode>();
    SetSeconds(1700);
    Tick(4);
    EXPECT_TRUE(NewCalls().empty());
    resetGuiServices();
}

} // namespace
} // namespace onlinetest
