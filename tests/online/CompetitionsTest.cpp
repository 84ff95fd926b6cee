// The running table's competitions on the friends' boards of the scripted player service: the
// targets made from the profile and the boards, their order, when a target is shown, each passed
// target reported once per game, the super-score targets and the invalidated game.

#include "SocialFixture.h"

#include "App/TableInfo.h"
#include "Network/Competitions.h"
#include "Network/OnlineSeams.h"

#include <utility>

namespace onlinetest {
namespace social {
namespace {

using Kind = CompetitionHandler;
using Targets = std::vector<std::pair<int, int64_t>>;

const int kTable = 5;
const int kBoard = 1001;

class CompetitionsTest : public SocialTest {
protected:
    CompetitionsTest() {
        info.contextId = kTable;
        info.leaderboardIdAllTime = kBoard;
        for (int i = 0; i < userProfile.nTableNodes(); ++i)
            userProfile.tableNodeAlt(i)->bestScore = 0;
        handler.setTableInfo(&info);
    }
    ~CompetitionsTest() override {
        for (int i = 0; i < userProfile.nTableNodes(); ++i)
            userProfile.tableNodeAlt(i)->bestScore = 0;
    }
    // Signs in, lets the holder fetch both boards and answers them.
    void Boards(const std::vector<Row>& table, const std::vector<Row>& super) {
        SignIn();
        Start();
        handler.PostInitialize();
        handler.Reset(true);
        handler.Update(0);
        for (int i = 0; i < 2; ++i) {
            Tick(4);
            for (const std::string& call : NewCalls())
                if (call.find("SUPERSCORE") != std::string::npos)
                    Answer(super);
                else if (call == Ask(kBoard))
                    Answer(table);
        }
        handler.Update(0);
    }
    Targets List() const {
        Targets out;
        for (int i = 0; i < handler.GetCount(); ++i)
            out.emplace_back(handler.Get(i).kind, handler.Get(i).targetScore);
        return out;
    }
    static int KindOf(Seams::Competition* c) { return c ? c->kind : -1; }

    TableInfo info;
    CompetitionHandler handler;
};

TEST_F(CompetitionsTest, TheOwnBestIsShownWithinTenPercentAndReportedOnceWhenPassed) {
    userProfile.tableNode(kTable)->bestScore = 1000000;
    handler.Reset(true);
    handler.Update(0);
    ASSERT_EQ(List(), (Targets{{Kind::OWN_ALLTIME, 1000000}})) << "no friends' data: the profile alone";
    EXPECT_EQ(handler.FindCompetition(899998), nullptr);
    EXPECT_EQ(KindOf(handler.FindCompetition(899999)), Kind::OWN_ALLTIME);
    EXPECT_EQ(KindOf(handler.FindBeatenCompetition(1000001)), Kind::OWN_ALLTIME);
    EXPECT_EQ(handler.lastBeaten, 1000000);
    handler.Update(1000001);
    EXPECT_EQ(handler.FindBeatenCompetition(1000002), nullptr) << "once per game";
    EXPECT_EQ(handler.FindBeatenCompetition(2000000), nullptr);
}

TEST_F(CompetitionsTest, FriendsAboveTheOwnBestComeInOrderAndArePassedOneAtATime) {
    userProfile.tableNode(kTable)->bestScore = 2000000;
    Boards({{7, 1, 5000000}, {8, 2, 3000000}, {kOwn, 3, 2000000}, {9, 4, 1500000}}, {});
    ASSERT_EQ(List(), (Targets{{Kind::OWN_ALLTIME, 2000000},
                               {Kind::OPPONENT_ALLTIME, 3000000},
                               {Kind::OPPONENT_ALLTIME, 5000000}}))
        << "friends at or below the own best and the own entry are no targets";
    EXPECT_EQ(handler.Get(1).position, 2);
    EXPECT_EQ(Utf8(handler.Get(1).name), "P8");

    EXPECT_EQ(handler.FindCompetition(100), nullptr) << "the own best is the next target, and far";
    EXPECT_EQ(KindOf(handler.FindCompetition(2000001)), Kind::OPPONENT_ALLTIME)
        << "a friend is shown at once";
    EXPECT_EQ(handler.currentIndex, 1);
    handler.Update(2000001);
    EXPECT_EQ(handler.currentIndex, 1) << "the current one survives a rebuild";

    EXPECT_EQ(KindOf(handler.FindBeatenCompetition(2000001)), Kind::OWN_ALLTIME);
    Seams::Competition* passed = handler.FindBeatenCompetition(3000001);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->targetScore, 3000000) << "only the friend just passed";
    EXPECT_EQ(handler.FindBeatenCompetition(3000001), nullptr);
    Seams::Competition* next = handler.FindCompetition(3000001);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->targetScore, 5000000) << "on a later frame";
}

TEST_F(CompetitionsTest, SuperScoresBecomeTableTargetsOverTheOtherTables) {
    SignIn(); // a first sign-in clears the profile's tables: set the bests after it
    userProfile.tableNodeAlt(1)->bestScore = 100000000;
    Boards({}, {{7, 1, 150}, {kOwn, 2, 120}, {8, 3, 100}});
    EXPECT_EQ(List(), (Targets{{Kind::OWN_SUPERSCORE, 21000000}, {Kind::OPPONENT_SUPERSCORE, 51000000}}))
        << "a friend below the own super score is no target";
    EXPECT_EQ(handler.Get(0).shownValue, 120);
    EXPECT_EQ(handler.GetBestSuperScore(), 120);

    userProfile.tableNodeAlt(1)->bestScore = 150000000;
    handler.Update(0);
    EXPECT_EQ(List(), (Targets{{Kind::OPPONENT_SUPERSCORE, 1000000}})) << "a target of 0 or less is none";
}

TEST_F(CompetitionsTest, AnInvalidatedGameHasNoCompetitionsUntilAFullReset) {
    userProfile.tableNode(kTable)->bestScore = 1000;
    Boards({{7, 1, 5000}}, {{7, 1, 9}});
    ASSERT_FALSE(List().empty());
    handler.legalState = 3;
    handler.Update(0);
    EXPECT_TRUE(List().empty());
    handler.Reset(false);
    handler.Update(0);
    EXPECT_TRUE(List().empty());
    handler.Reset(true);
    handler.Update(0);
    EXPECT_FALSE(List().empty());
}

TEST_F(CompetitionsTest, HugeBoardValuesSaturateInsteadOfOverflowing) {
    SignIn();
    userProfile.tableNodeAlt(1)->bestScore = INT64_MAX;
    userProfile.tableNodeAlt(2)->bestScore = INT64_MAX;
    Boards({}, {{kOwn, 1, INT64_MAX}});
    EXPECT_TRUE(List().empty()) << "no target can be made, and nothing wrapped around";
}

TEST_F(CompetitionsTest, TheOnlineSeamMakesTheHandler) {
    std::unique_ptr<Seams::CompetitionHandler> made(gameOnlineSeam().createCompetitionHandler());
    EXPECT_NE(dynamic_cast<CompetitionHandler*>(made.get()), nullptr);
}

} // namespace
} // namespace social
} // namespace onlinetest
