// The end of a game on the online side, on the scripted player service: the pending entries a
// finished game queues (table board, super score, wizard score), the wizard-score trophies it
// unlocks, the profile image saved before anything is reported, and the submission that reports
// the pending entries one at a time, keeps each one the service refused and reports none to no board.

#include "SocialFixture.h"

#include "App/ShellSeams.h"
#include "App/SocialSeams.h"
#include "App/UserProfileProcesses.h"
#include "Network/OnlineSeams.h"
#include "Network/ScoreSubmission.h"
#include "PlatformLib/ShellServices.h"

#include "support/TestSupport.h"

#include <set>
#include <utility>

namespace onlinetest {
namespace social {
namespace {

using PlatformLib::eProcessState;
using Entries = std::vector<std::pair<int32_t, int64_t>>;

const int kTable = 5;
// Shows up in the service calls as the name VN_LB_1001.
const int kTableBoard = 1001;

// The first trophy group of the edition and the unlocks made, standing in for the achievement
// handler.
class TrophySeam : public Seams::Online {
public:
    // The order of the ids matters: the wizard tests expect 11, 12 and 13 to unlock at 100, 1000
    // and 5000.
    TrophySeam() {
        group.id = 1;
        for (int id : {11, 12, 13})
            group.entries.add().achievementId = id;
    }
    int socialTrophyGroupCount() override { return 1; }
    const SocialTrophyGroup* socialTrophyGroup(int index) override { return index == 0 ? &group : nullptr; }
    bool isAchievementUnlocked(int id) override { return unlocked.count(id) != 0; }
    // The set alone would hide a repeated unlock, so reports counts every call, including one for
    // a trophy already held.
    void setAchievementUnlocked(int id) override {
        unlocked.insert(id);
        ++reports;
    }

    SocialTrophyGroup group;
    std::set<int> unlocked;
    int reports = 0;
};

// A finished demo game: its counter as the profile and the friends' board would have made it.
struct Game {
    // The case tables below fill these fields by position, so their order must not change. With
    // the defaults, the native super score 20000000 is queued as 20, and the wizard score 1200
    // reaches two of the three trophy thresholds.
    int64_t score = 1500000;
    int64_t superNative = 20000000;
    int64_t wizard = 1200;
    // Goes into the counter's mode. With 0 the game queues its scores and unlocks trophies; the
    // tests use 1 and 2 for games that must add nothing new.
    int legalState = 0;
};

// Fills the counter by hand and adds the two end-of-game states itself, so a test controls every
// score without a real game being played.
class DemoGameProcess : public cVudavivFinishSingleGameProcess {
public:
    explicit DemoGameProcess(const Game& game) : cVudavivFinishSingleGameProcess(false) {
        m_Counter.tableId = kTable;
        m_Counter.gameScore = game.score;
        m_Counter.superScore = game.superNative;
        // Integer division drops the remainder, so a native score just below one unit is shown as
        // 0.
        m_Counter.superScoreShown = game.superNative / cVudavivSuperScore::kScale;
        m_Counter.wizardScore = game.wizard;
        m_Counter.mode = game.legalState;
        m_Counter.initialised = true;
        m_Counter.validated = true;
        AddState(new cFinishSingleGameBaseState);
        AddState(new cCheckVNAchievements);
        // Comes last, when the counter and the states are in place; from then on the ticks drive
        // the process.
        Register();
    }
};

class ScoreSubmissionTest : public SocialTest {
protected:
    ScoreSubmissionTest() {
        setDocumentPath(Qo::PureString(dir.path().c_str()));
        // The table info is global, so every test sets the board again; one test changes it to -1.
        gTableInfoHolder.GetCreateTableInfo(kTable)->allTimeLeaderboardId = kTableBoard;
        previous = Seams::current.online;
        // From here on, the trophy calls of the code under test reach this fixture's seam.
        Seams::current.online = &trophies;
        SignIn();
        // Cleared after signing in, so a save found later was made by the test itself.
        gSaveProcess = nullptr;
    }
    ~ScoreSubmissionTest() override {
        // Put back in the destructor body, before the trophies member is destroyed, so the global
        // pointer never refers to a dead seam.
        Seams::current.online = previous;
        gSaveProcess = nullptr;
        setDocumentPath(Qo::PureString());
    }

    PlatformLib::RCOReference<cVudavivFinishSingleGameProcess> Finish(const Game& game) {
        PlatformLib::RCOReference<cVudavivFinishSingleGameProcess> process = new DemoGameProcess(game);
        // Bounded to 8 ticks, so a process that never ends fails the expectation below instead of
        // hanging the suite.
        for (int i = 0; i < 8 && !process->IsFinished(); ++i)
            Tick();
        EXPECT_TRUE(process->IsFinished());
        return process;
    }
    // Gives board and score in list order, so comparisons check the order of the queue as well as
    // its contents.
    static Entries Pending(const ScoreListHandler& list) {
        Entries out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.emplace_back(list.GetEntry(i).leaderboardId, list.GetEntry(i).score);
        return out;
    }
    // Answers the reports as they come, one at a time; false fails that one.
    std::vector<std::string> Report(const std::vector<bool>& outcomes) {
        std::vector<std::string> reports;
        for (bool ok : outcomes) {
            std::vector<std::string> calls;
            // The next report may need a few ticks to appear; after 6 without one the wait ends
            // and the expectation below fails.
            for (int i = 0; i < 6 && calls.empty(); ++i) {
                Tick();
                calls = NewCalls();
            }
            EXPECT_EQ(calls.size(), 1u) << "one report at a time";
            // Leaves before the answer is given, since there may be no request to answer and the
            // index size() - 1 would wrap on an empty list.
            if (calls.empty())
                break;
            reports.push_back(calls.back());
            // The answer goes to the newest request, the one belonging to the report just seen.
            if (ok)
                service.Reply(service.requests.size() - 1, PlayerServiceAnswer());
            else
                service.Fail(service.requests.size() - 1);
        }
        // Lets the submission act on the last answer. Reports made in these ticks are not
        // collected here, so a caller can find them with NewCalls.
        Tick(3);
        return reports;
    }

    qotest::TempDir dir;
    TrophySeam trophies;
    Seams::Online* previous = nullptr;
};

TEST_F(ScoreSubmissionTest, ALegalGameQueuesItsThreeBoardsUnlocksItsTrophiesAndSavesBeforeReporting) {
    auto process = Finish(Game{});
    // The table board comes first, then the super score and the wizard score. The super score is
    // queued in public units: 20000000 becomes 20.
    const Entries queued{{kTableBoard, 1500000}, {978836, 20}, {978876, 1200}};
    EXPECT_EQ(Pending(userProfile.scoreList()), queued);
    // 1200 passes 100 and 1000 but not 5000, so trophy 13 stays locked.
    EXPECT_EQ(trophies.unlocked, (std::set<int>{11, 12}));
    for (int i = 0; i < userProfile.scoreList().GetCount(); ++i)
        EXPECT_EQ(userProfile.scoreList().GetEntry(i).pendingBits, 0x10u);

    ASSERT_TRUE(gSaveProcess) << "the profile is saved at once";
    // Loading the saved bytes into a fresh profile shows that the entries were already in the data
    // when the save was made, not merely in memory.
    UserProfile saved;
    saved.setValuesFrom(reinterpret_cast<const unsigned char*>(gSaveProcess->GetBuffer()->GetData()),
                        int(gSaveProcess->GetBuffer()->GetLength()));
    EXPECT_EQ(Pending(saved.scoreList()), queued);
    // A report sent earlier could be lost from the profile if the program stopped before saving.
    EXPECT_TRUE(NewCalls().empty()) << "nothing reported before the save";
    // The submission already exists at this point, although it has reported nothing yet.
    ASSERT_NE(process->GetSubmitScoreProcess(), nullptr);
}

TEST_F(ScoreSubmissionTest, WizardTrophiesUnlockAtTheirThresholdsInclusiveAndOnlyOnce) {
    // The values sit on both sides of each threshold: 99 and 100, 999 and 1000, 4999 and 5000.
    const std::vector<std::pair<int64_t, std::set<int>>> cases{
        {0, {}},          {99, {}},         {100, {11}},         {999, {11}},
        {1000, {11, 12}}, {4999, {11, 12}}, {5000, {11, 12, 13}}};
    for (const auto& [wizard, expected] : cases) {
        trophies.unlocked.clear();
        trophies.reports = 0;
        Game game;
        game.wizard = wizard;
        Finish(game);
        EXPECT_EQ(trophies.unlocked, expected) << wizard;
        // The same game ends again with the trophies still held, so the total number of unlock
        // calls must stay what the first run made.
        Finish(game);
        EXPECT_EQ(trophies.reports, int(expected.size()))
            << wizard << ": a held trophy is not unlocked again";
        // Entries would otherwise carry over into the next case.
        userProfile.scoreList().Clear();
    }
}

TEST_F(ScoreSubmissionTest, WhatAGameQueuesDependsOnItsLegalStateAndScores) {
    struct Case {
        const char* what;
        Game game;
        Entries before;
        Entries after;
    };
    // In the second case 999999 native is less than one public unit, so neither the super score
    // nor the wizard score of 0 is queued. In the third, 1000 does not replace the 1500000 already
    // waiting for the same board.
    const std::vector<Case> cases{
        {"settings changed: nothing new, the earlier entry still goes",
         {1500000, 20000000, 1200, 2},
         {{777, 5}},
         {{777, 5}}},
        {"super score below one public unit", {1500000, 999999, 0, 0}, {}, {{kTableBoard, 1500000}}},
        {"a lower second score keeps the pending higher one",
         {1000, 0, 0, 0},
         {{kTableBoard, 1500000}},
         {{kTableBoard, 1500000}}},
    };
    for (const Case& c : cases) {
        userProfile.scoreList().Clear();
        trophies.unlocked.clear();
        for (const auto& [board, score] : c.before)
            userProfile.scoreList().AddEntry(board, score, nullptr, ScoreListHandler::kNoValue);
        auto process = Finish(c.game);
        EXPECT_EQ(Pending(userProfile.scoreList()), c.after) << c.what;
        // The wizard score of this case, 1200, would have unlocked two trophies, so an empty set
        // shows that the legal state blocks them.
        if (c.game.legalState != 0) {
            EXPECT_TRUE(trophies.unlocked.empty()) << c.what;
        }
        // Every case leaves at least one entry pending, and that alone is enough for a submission
        // to be made, even when the game itself added nothing.
        EXPECT_NE(process->GetSubmitScoreProcess(), nullptr) << c.what;
    }
}

TEST_F(ScoreSubmissionTest, TheSubmissionReportsInTurnAndKeepsOnlyWhatTheServiceRefused) {
    Finish(Game{});
    // Discards calls noted so far, so that Report sees only what comes next.
    NewCalls();
    // The middle report fails. The third must still go out, so one refusal does not stop the
    // submission.
    const std::vector<std::string> reports = Report({true, false, true});
    EXPECT_EQ(reports,
              (std::vector<std::string>{"ReportScore VN_LB_1001 1500000", "ReportScore VN_SUPERSCORE 20",
                                        "ReportScore VN_WIZARDSCORE 1200"}));
    // The two accepted entries are gone and the refused one keeps its score for a later attempt.
    ASSERT_EQ(Pending(userProfile.scoreList()), (Entries{{978836, 20}}));
    EXPECT_EQ(userProfile.scoreList().GetEntry(0).pendingBits, 0x10u);

    // Cleared so that the save checked next can only come from write_.
    gSaveProcess = nullptr;
    userProfile.write_();
    ASSERT_TRUE(gSaveProcess);
    UserProfile reloaded;
    reloaded.setValuesFrom(reinterpret_cast<const unsigned char*>(gSaveProcess->GetBuffer()->GetData()),
                           int(gSaveProcess->GetBuffer()->GetLength()));
    EXPECT_EQ(Pending(reloaded.scoreList()), (Entries{{978836, 20}}));
    // Stops the test unless there is exactly one entry, which keeps GetEntry(0) within range.
    ASSERT_EQ(reloaded.scoreList().GetCount(), 1);
    EXPECT_EQ(reloaded.scoreList().GetEntry(0).pendingBits, 0x10u);
}

// A table without a board (-1) queues nothing for it; an entry for no board that a profile of an
// earlier build still holds is dropped unreported, and the others go as usual.
TEST_F(ScoreSubmissionTest, NoBoardQueuesNothingAndAPendingEntryForNoBoardIsDroppedUnreported) {
    gTableInfoHolder.GetCreateTableInfo(kTable)->allTimeLeaderboardId = -1;
    // Added before the game ends, so it stands at the head of the list and the submission meets it
    // first.
    userProfile.scoreList().AddEntry(-1, 777, nullptr, ScoreListHandler::kNoValue);
    Finish(Game{});
    EXPECT_EQ(Pending(userProfile.scoreList()), (Entries{{-1, 777}, {978836, 20}, {978876, 1200}}))
        << "nothing queued for the table";
    NewCalls();
    // Only two answers are needed for three entries, because the one for board -1 never reaches
    // the service.
    EXPECT_EQ(Report({true, true}),
              (std::vector<std::string>{"ReportScore VN_SUPERSCORE 20", "ReportScore VN_WIZARDSCORE 1200"}));
    // The entry for no board leaves the list as well; otherwise it would be carried along in every
    // later submission.
    EXPECT_TRUE(Pending(userProfile.scoreList()).empty());
    EXPECT_TRUE(NewCalls().empty());
}

TEST_F(ScoreSubmissionTest, AHigherScoreQueuedDuringItsReportStaysPending) {
    userProfile.scoreList().AddEntry(kTableBoard, 500, nullptr, ScoreListHandler::kNoValue);
    Game game;
    // Keeps the game from queueing its own 1500000, which would replace the 500 on the same board.
    game.legalState = 1;
    Finish(game);
    Tick(2);
    ASSERT_EQ(NewCalls(), (std::vector<std::string>{"ReportScore VN_LB_1001 500"}));
    // The report of 500 is still unanswered when the entry rises to 900.
    userProfile.scoreList().AddEntry(kTableBoard, 900, nullptr, ScoreListHandler::kNoValue);
    // This answer confirms only the 500 that was sent. Removing the entry for its board without
    // comparing scores would lose the 900.
    service.Reply(service.requests.size() - 1, PlayerServiceAnswer());
    Tick(3);
    EXPECT_EQ(Pending(userProfile.scoreList()), (Entries{{kTableBoard, 900}}));
}

TEST_F(ScoreSubmissionTest, NothingPendingStartsNoSubmission) {
    Game game;
    // The game adds nothing and the list is empty, so there is nothing to submit.
    game.legalState = 2;
    auto process = Finish(game);
    EXPECT_EQ(process->GetSubmitScoreProcess(), nullptr);
    Tick(3);
    EXPECT_TRUE(NewCalls().empty());
}

TEST_F(ScoreSubmissionTest, ACanceledEndKeepsTheTableEntryButFinishesNothingAndSavesNothing) {
    PlatformLib::RCOReference<cVudavivFinishSingleGameProcess> process = new DemoGameProcess(Game{});
    // One tick is enough to queue the table score; the super and wizard scores are not there yet,
    // so cancelling now catches the process halfway.
    Tick();
    ASSERT_EQ(Pending(userProfile.scoreList()), (Entries{{kTableBoard, 1500000}})) << "queued when it starts";
    process->Cancel();
    Tick(3);
    // Cancelling still brings the process to Finished, so code waiting for its end is not left
    // hanging.
    EXPECT_EQ(process->GetState(), eProcessState::Finished);
    EXPECT_EQ(Pending(userProfile.scoreList()), (Entries{{kTableBoard, 1500000}}));
    EXPECT_EQ(process->GetSubmitScoreProcess(), nullptr);
    // The cancelled process no longer holds its states, so none of their remaining work can run.
    EXPECT_EQ(process->GetStateCount(), 0);
    EXPECT_TRUE(trophies.unlocked.empty());
    EXPECT_FALSE(gSaveProcess) << "no forced save";
}

TEST_F(ScoreSubmissionTest, TheOnlineSeamMakesARegisteredEndWithItsStates) {
    GameOnlineSeam& seam = gameOnlineSeam();
    // Here the process comes from the seam the program uses, not from the demo class above.
    PlatformLib::PPtr<PlatformLib::Process> made = seam.createFinishSingleGameProcess(kTable, 10, 0, false);
    auto* process = dynamic_cast<cVudavivFinishSingleGameProcess*>(made.Get());
    ASSERT_NE(process, nullptr);
    // The same number of states that DemoGameProcess adds by hand.
    EXPECT_EQ(process->GetStateCount(), 2);
    // The loop only ticks; the process can finish only if the seam has registered it already.
    for (int i = 0; i < 8 && !process->IsFinished(); ++i)
        Tick();
    EXPECT_TRUE(process->IsFinished()) << "it runs without anyone starting it";
    EXPECT_EQ(userProfile.scoreList().FindEntry(kTableBoard), 0);
}

} // namespace
} // namespace social
} // namespace onlinetest
