// The player-service requests as processes, on the scripted service: what each sends, when it
// ends, the error a failure leaves, what the score queries store and announce, and that an
// owner may drop or cancel one while the service is still working.

#include "SchemaFixture.h"

#include "GUI/GUIQOTexture.h"
#include "Network/GameCenter.h"
#include "Network/GameCenterProcesses.h"
#include "Network/Net.h"

#include "Qo/Texture.h"

#include "kelgui/MsgBoxFixture.h"
#include "support/LogLines.h"
#include "support/ScriptedPlayerService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each test signs a player in, creates a process, ticks until the process has placed its request,
// answers that request by index with Reply or Fail, and ticks again so the process can take the
// answer. Indices count into service.requests, so clearing that list restarts them at 0, while a
// test that doesn't clear it must keep counting. A lookup of names is a second request that the
// score query places itself once its scores have arrived. The fixture's listener on
// net.m_LBDataEvent shows whether a finished query was announced.
extern Qo::Log log_playerservice;

namespace onlinetest {
namespace {

using PlatformLib::eProcessState;

// Listens on net.m_LBDataEvent. The -1 defaults mark fields no event has written, because 0 is a
// real value for both: an empty page and the kind that top scores announce.
struct Announced {
    int calls = 0;
    int size = -1;
    int kind = -1;
    void On(void*, const sLBDataInfo& info, PlatformLib::ScoreboardCache* cache) {
        ++calls;
        kind = info.sourceKind;
        // A null cache is recorded as -1, which keeps it apart from an empty page, recorded as 0.
        size = cache ? cache->GetCount() : -1;
    }
};

// Ranks count up from 1 while values fall from 1000: Scores(5) gives G:123456 to G:123460 with
// values 1000 to 996. The first row carries the id SignIn uses, so it is the signed-in player's
// own.
PlayerServiceAnswer Scores(int n) {
    PlayerServiceAnswer answer;
    for (int i = 0; i < n; ++i) {
        PlayerServiceScore& s = answer.scores.add();
        s.playerID = Qo::String(("G:" + std::to_string(123456 + i)).c_str());
        s.rank = i + 1;
        s.value = 1000 - i;
    }
    return answer;
}

// Uses the same id sequence as Scores, so both lists line up by position. Asking for fewer players
// than scores leaves the last scores without a partner.
PlayerServiceAnswer Players(int n) {
    PlayerServiceAnswer answer;
    for (int i = 0; i < n; ++i) {
        PlayerServicePlayer& p = answer.players.add();
        p.playerID = Qo::String(("G:" + std::to_string(123456 + i)).c_str());
        p.alias = Qo::String(std::string(1, 'P').append(std::to_string(i)).c_str());
    }
    return answer;
}

// GameCenter and net are shared by the whole program, so both are reset before and after each
// test. The destructor body runs while the members still exist, which detaches GameCenter from the
// service before the service is destroyed.
class GameCenterProcessesTest : public ::testing::Test {
protected:
    GameCenterProcessesTest() {
        net.ResetForTests();
        GameCenter::ResetForTests();
        GameCenter::SetService(&service);
    }
    ~GameCenterProcessesTest() override {
        GameCenter::ResetForTests();
        net.ResetForTests();
    }
    // The first Update delivers the account, ReplyToAll answers the requests this started, and the
    // second Update delivers those answers. Clearing both lists last makes a test's own first
    // request number 0.
    void SignIn() {
        service.ChangeAccount("G:123456", "Ada");
        GameCenter::authenticateLocalPlayer(0);
        service.Update();
        service.ReplyToAll();
        service.Update();
        service.calls.clear();
        service.requests.clear();
    }
    // One frame: the service's answers, then the processes.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The service goes first so that a process can act on an answer in the frame that
            // delivers it.
            service.Update();
            rig.Tick();
        }
    }

    msgboxtest::MsgBoxRig rig;
    qotest::ScriptedPlayerService service;
    Announced announced;
    // Declared after announced because it holds a delegate to it: members are destroyed in reverse
    // order, so the handler goes first.
    PlatformLib::EventHandler<void(void*, const sLBDataInfo&, PlatformLib::ScoreboardCache*)> handler{
        net.m_LBDataEvent,
        Qo::Delegate<void(void*, const sLBDataInfo&,
                          PlatformLib::ScoreboardCache*)>::create<Announced, &Announced::On>(announced)};
};

TEST_F(GameCenterProcessesTest, ASubmittedScoreEndsWithTheServicesAnswer) {
    SignIn();
    ScoreListHandler::sScoreListEntry zero;
    zero.leaderboardId = 978836;
    zero.score = 0;
    // A score of 0 for this board makes the process end as a success without a request, so callers
    // can't tell it from a sent score by its error code.
    PlatformLib::RCOReference<cAppleSubmitScoreProcess> skipped = new cAppleSubmitScoreProcess(zero);
    Tick(3);
    EXPECT_EQ(skipped->GetState(), eProcessState::Finished);
    EXPECT_FALSE(skipped->HasError());
    EXPECT_TRUE(service.calls.empty()) << "the super score never gets a score below 1";

    ScoreListHandler::sScoreListEntry entry;
    entry.leaderboardId = 1234;
    entry.score = 500;
    // Both processes submit the same entry, so their call texts are equal and only the request
    // index tells them apart: 0 for this one, 1 for the next.
    PlatformLib::RCOReference<cAppleSubmitScoreProcess> failed = new cAppleSubmitScoreProcess(entry);
    PlatformLib::RCOReference<cAppleSubmitScoreProcess> sent = new cAppleSubmitScoreProcess(entry);
    Tick(3);
    EXPECT_EQ(service.calls,
              (std::vector<std::string>{"ReportScore VN_LB_1234 500", "ReportScore VN_LB_1234 500"}));
    EXPECT_NE(failed->GetState(), eProcessState::Finished) << "no time-out: it waits for the answer";
    // Both answers arrive in the same frame with opposite outcomes, which shows that each process
    // takes only the result of its own request.
    service.Fail(0);
    service.Reply(1, PlayerServiceAnswer());
    Tick(3);
    EXPECT_EQ(failed->GetState(), eProcessState::Finished);
    EXPECT_EQ(failed->GetErrorCode(), kPlayerServiceRequestFailed);
    EXPECT_EQ(sent->GetState(), eProcessState::Finished);
    EXPECT_FALSE(sent->HasError());
}

TEST_F(GameCenterProcessesTest, TopScoresPairScoresWithPlayersAndFindTheOwnRowByTheOnlineStatesId) {
    SignIn();
    qotest::LogLines log(log_playerservice);
    // The query runs in two steps, scores first and then the players behind their ids. The
    // requested 250 rows are cut before the first request is placed.
    PlatformLib::RCOReference<cGetHighScoresProcess> query = cGetHighScoresProcess::Create(1234, 1, 250);
    ASSERT_NE(query.Get(), nullptr);
    // A board id of -1 yields no process at all, so callers have to check the reference before
    // using it.
    EXPECT_EQ(cGetHighScoresProcess::Create(-1, 1, 10).Get(), nullptr);
    Tick(2);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0], "LoadScores VN_LB_1234 all 100") << "cut to 100";
    service.Reply(0, Scores(5));
    Tick(2);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1], "LoadPlayers G:123456 G:123457 G:123458 G:123459 G:123460");
    // Five scores meet four players. The page keeps the four rows that can be paired, the process
    // still succeeds, and the difference is only logged.
    service.Reply(1, Players(4));
    Tick(3);
    ASSERT_EQ(query->GetState(), eProcessState::Finished);
    EXPECT_FALSE(query->HasError());
    PlatformLib::ScoreboardCache* cache = query->GetResult();
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->GetCount(), 4);
    // The service names this player G:123456, yet the row's id equals the one net holds, so a
    // screen can find the player's row by comparing ids.
    EXPECT_EQ(cache->GetEntry(0).user, net.m_UserID) << "the player's own row";
    EXPECT_EQ(cache->GetEntry(0).score, 1000);
    // Only the first two bytes are compared, enough for the alias P3 that Players gives its fourth
    // entry.
    EXPECT_EQ(std::string(cache->GetEntry(3).name.GetBytes(), 2), "P3");
    EXPECT_EQ(announced.calls, 1);
    EXPECT_EQ(announced.kind, 0);
    bool mismatch = false;
    for (const std::string& line : log.lines)
        mismatch |= line.find("scores != players") != std::string::npos;
    EXPECT_TRUE(mismatch);
}

TEST_F(GameCenterProcessesTest, AFailedLookupIsAnErrorWithAnEmptyPageAndNoAnnouncement) {
    SignIn();
    // The first pass fails the score requests, the second lets them succeed and fails the player
    // lookups that follow.
    for (int failAt : {0, 1}) {
        SCOPED_TRACE(failAt ? "players" : "scores");
        service.requests.clear();
        service.calls.clear();
        PlatformLib::RCOReference<cGetHighScoresProcess> top = cGetHighScoresProcess::Create(7, 1, 10);
        PlatformLib::RCOReference<GetScoreOfFriendsProcess> friends = GetScoreOfFriendsProcess::Create(7);
        Tick(2);
        if (failAt == 1) {
            // Requests 0 and 1 are the two score queries in order of creation. Answering both
            // makes each place its player lookup, which become requests 2 and 3.
            service.Reply(0, Scores(2));
            service.Reply(1, Scores(2));
            Tick(2);
        }
        // Picks the pair to fail: with failAt 0 these are requests 0 and 1, with failAt 1 requests
        // 2 and 3.
        service.Fail(size_t(failAt * 2));
        service.Fail(size_t(failAt * 2 + 1));
        Tick(3);
        for (PlatformLib::Process* p : {static_cast<PlatformLib::Process*>(top.Get()),
                                        static_cast<PlatformLib::Process*>(friends.Get())}) {
            EXPECT_EQ(p->GetState(), eProcessState::Finished);
            EXPECT_EQ(p->GetErrorCode(), kPlayerServiceRequestFailed);
        }
        // GetResult still gives a cache after a failure, so only the error code separates a failed
        // query from an empty board.
        EXPECT_EQ(top->GetResult()->GetCount(), 0);
        EXPECT_EQ(friends->GetResult()->GetCount(), 0);
        EXPECT_EQ(announced.calls, 0);
    }
    // An empty board is a plain success.
    service.requests.clear();
    PlatformLib::RCOReference<cGetHighScoresProcess> empty = cGetHighScoresProcess::Create(7, 1, 10);
    Tick(2);
    // This is the only answer given, so the announcement below shows that an empty score list
    // completes without waiting for a player lookup.
    service.Reply(0, PlayerServiceAnswer());
    Tick(3);
    EXPECT_FALSE(empty->HasError());
    EXPECT_EQ(empty->GetResult()->GetCount(), 0);
    EXPECT_EQ(announced.calls, 1);
}

TEST_F(GameCenterProcessesTest,
       ACancelledFriendsQueryEndsOnlyAfterItsAnswerAndAnAbandonedOneIsStillAnswered) {
    SignIn();
    PlatformLib::RCOReference<GetScoreOfFriendsProcess> query = GetScoreOfFriendsProcess::Create(7);
    Tick(2);
    ASSERT_EQ(service.calls.back(), "LoadScores VN_LB_7 friends 100");
    // Cancelling doesn't end the process while its request is open. Code that waits for Finished
    // must therefore keep the service updating.
    query->Cancel();
    Tick(3);
    EXPECT_NE(query->GetState(), eProcessState::Finished) << "the service still works";
    service.Reply(0, PlayerServiceAnswer());
    Tick(3);
    EXPECT_EQ(query->GetState(), eProcessState::Finished);

    // Dropped by its owner while waiting: the service keeps it until the answer.
    PlatformLib::RCOReference<GetScoreOfFriendsProcess> dropped = GetScoreOfFriendsProcess::Create(8);
    Tick(2);
    // Gives up the test's only reference. The open request has to keep the process alive, or the
    // answer below would reach a destroyed object.
    dropped = nullptr;
    // The list wasn't cleared, so the cancelled query still holds index 0, this score request is 1
    // and the player lookup it leads to is 2.
    service.Reply(1, Scores(1));
    Tick(2);
    service.Reply(2, Players(1));
    Tick(3);
    // The single announcement belongs to the dropped query. The cancelled one was answered too but
    // announced nothing.
    EXPECT_EQ(announced.calls, 1);
    EXPECT_EQ(announced.kind, 2);
}

TEST_F(GameCenterProcessesTest, AnUnlockWaitsForItsReportAndFailsWithoutAPlayer) {
    PlatformLib::RCOReference<cVudavivUnlockAchievement> alone = cVudavivUnlockAchievement::Create(77);
    // Ticks only the processes, one at a time, because the exact tick on which the process ends is
    // being checked.
    rig.Tick();
    EXPECT_NE(alone->GetState(), eProcessState::Finished);
    rig.Tick();
    EXPECT_EQ(alone->GetState(), eProcessState::Finished) << "on its second tick";
    EXPECT_EQ(alone->GetErrorCode(), kPlayerServiceRequestFailed);
    EXPECT_TRUE(service.calls.empty());

    SignIn();
    PlatformLib::RCOReference<cVudavivUnlockAchievement> unlock = cVudavivUnlockAchievement::Create(77);
    Tick(3);
    EXPECT_EQ(service.calls, std::vector<std::string>{"ReportAchievement VN_ACH_77"});
    EXPECT_NE(unlock->GetState(), eProcessState::Finished);
    service.Reply(service.requests.size() - 1, PlayerServiceAnswer());
    Tick(3);
    EXPECT_EQ(unlock->GetState(), eProcessState::Finished);
    EXPECT_FALSE(unlock->HasError());

    // The successful report above put 77 on the held list, so this check can answer from there and
    // the call count stays at one.
    PlatformLib::RCOReference<cVudavivCheckAchiProcess> check = cVudavivCheckAchiProcess::Create(77);
    Tick(2);
    EXPECT_EQ(check->GetResult(), 1) << "from the list, without a request";
    EXPECT_EQ(service.calls.size(), 1u);
}

TEST_F(GameCenterProcessesTest, AnAvatarLookupAsksForTheShortIdTextAndEndsWithItsAnswer) {
    SignIn();
    // The player's number goes out with the G: prefix whether the id has a text or just a value:
    // 42 becomes G:42. The table is built after SignIn because its first row reads net.m_UserID.
    struct Case {
        const char* what;
        PlatformLib::OnlineID player;
        const char* call; // null: nothing asked
        // True when an error is expected. With a null call the process must raise it by itself;
        // otherwise the service is told to fail.
        bool fail;
    } cases[] = {
        {"the player as the online state keeps them", net.m_UserID, "LoadPlayers G:123456", false},
        {"an id without text, and a failed lookup", PlatformLib::OnlineID(int64_t(42)), "LoadPlayers G:42",
         true},
        {"nobody", PlatformLib::OnlineID(), nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service.calls.clear();
        service.requests.clear();
        // A new texture for each case, so the null check on its data can't be affected by an
        // earlier lookup.
        Qo::SharedPointer<TextureObject> texture(new TextureObject);
        PlatformLib::RCOReference<cAppleAvatarTextureProcess> lookup =
            new cAppleAvatarTextureProcess(c.player, texture);
        Tick(3);
        if (c.call) {
            ASSERT_EQ(service.calls, std::vector<std::string>{c.call});
            EXPECT_NE(lookup->GetState(), eProcessState::Finished) << "it waits for the answer";
            if (c.fail)
                service.Fail(0);
            else
                service.Reply(0, Players(1));
            Tick(3);
        } else {
            EXPECT_TRUE(service.calls.empty());
        }
        EXPECT_EQ(lookup->GetState(), eProcessState::Finished);
        EXPECT_EQ(lookup->GetErrorCode(), c.fail ? int(kPlayerServiceRequestFailed) : 0);
        EXPECT_EQ(texture->m_Data, nullptr) << "no pictures here: the texture stays as made";
    }
}

} // namespace
} // namespace onlinetest
