// The local player service on a temporary data folder: the player it signs in, what its file
// keeps across a restart, how it meets a damaged file and a failed save, and the bounded
// reader of its file.

#include "Network/LocalPlayerService.h"
#include "Network/GameCenter.h"
#include "Network/GameCenterProcesses.h"
#include "Network/Net.h"
#include "PlatformLib/LinuxPlatform.h"

#include "Qo/SharedConstants.h"

#include "support/Environment.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// Drives LocalPlayerService by hand inside a temporary data folder and reads back what Owner
// objects collect. Requests are queued and answered during a later Update, so a test asks, ticks,
// then checks the answers by the order of asking. A second service built on the same folder stands
// for a restart, and whatever it knows beyond its own sign-in came from disk. One test adds the
// game's own processes on top, and the last feeds raw bytes to ParseRecord without a service. The
// log declared here lets tests count the lines the service writes.
extern Qo::Log log_playerservice;

namespace {

// Copies by length instead of up to a terminator, so a stray NUL inside a name or id would show in
// a comparison. A null string reads as empty.
std::string Str(const Qo::PureString& s) {
    return s.isNull() ? std::string() : std::string(s.getText(), size_t(s.getLength()));
}

// An asking owner: records its answers and counts its own end.
struct Owner : PlatformLib::ReferenceCountedObject {
    // The counter is a plain pointer written by the destructor, so it must outlive the last
    // reference to the owner. Null means nobody counts.
    explicit Owner(int* deaths = nullptr) : deaths(deaths) {}
    ~Owner() override {
        if (deaths)
            ++*deaths;
    }
    // Keeps a copy of each answer, so tests can still inspect them after the tick that delivered
    // them.
    void OnAnswer(const PlayerServiceAnswer& answer) { answers.push_back(answer); }
    // The delegate is bound to this very object. That is why requests take the owner beside it:
    // the service holds that reference until the answer is delivered.
    PlayerService::AnswerDelegate Answer() {
        return PlayerService::AnswerDelegate::create<Owner, &Owner::OnAnswer>(*this);
    }
    std::vector<PlayerServiceAnswer> answers;
    int* deaths;
};

// The flag means failure, so a list holding one false stands for exactly one successful sign-in.
struct AuthenticateLog {
    std::vector<bool> failures;
    void On(bool failed) { failures.push_back(failed); }
};

// Masks off the file type, so a regular file with mode 0100600 gives 0600. A path that can't be
// examined gives -1, which no expected mode equals.
int Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class LocalPlayerServiceTest : public ::testing::Test {
protected:
    LocalPlayerServiceTest() {
        // Set before any service exists, so that data looked up through this variable lands in the
        // temporary folder too.
        env.set("XDG_DATA_HOME", data.path().c_str());
        // Only a path at this point: tests rely on being free to put a folder, or even a plain
        // file, in its place.
        folder = data.file("player");
    }

    // A service signed in the way the program starts it: handler installed, one tick.
    std::unique_ptr<LocalPlayerService> Start(const char* alias = "") {
        auto service =
            std::make_unique<LocalPlayerService>(Qo::PureString(folder.c_str()), Qo::PureString(alias));
        // The delegate points at a fixture member, which outlives every service a test body
        // creates.
        service->SetAuthenticateHandler(
            PlayerService::AuthenticateDelegate::create<AuthenticateLog, &AuthenticateLog::On>(authenticate));
        // Sign-in happens in this tick. Without it the returned service would still refuse
        // requests, as the first test shows for one asked too early.
        service->Update();
        return service;
    }

    qotest::TempDir data;
    qotest::Environment env;
    std::string folder;
    AuthenticateLog authenticate;
};

// Builds the service directly instead of through Start, because the state before the first tick is
// part of what is checked.
TEST_F(LocalPlayerServiceTest, ThePlayerIsSignedInOnTheFirstTickWithAnIdThatOutlivesItsFile) {
    LocalPlayerService service(Qo::PureString(folder.c_str()), Qo::PureString());
    EXPECT_FALSE(service.GetLocalPlayer().authenticated);
    // Before the sign-in a request fails; and no answer ever comes inside the call.
    PlatformLib::RCOReference<Owner> early = new Owner;
    service.LoadAchievements(early.Get(), early->Answer());
    EXPECT_TRUE(early->answers.empty());

    service.SetAuthenticateHandler(
        PlayerService::AuthenticateDelegate::create<AuthenticateLog, &AuthenticateLog::On>(authenticate));
    service.Update();
    EXPECT_EQ(authenticate.failures, std::vector<bool>{false});
    // The tick that signs the player in also delivers the early answer, and it is still a failure:
    // a request made before the sign-in doesn't profit from it.
    ASSERT_EQ(early->answers.size(), 1u);
    EXPECT_FALSE(early->answers[0].ok);

    const PlayerService::LocalPlayer player = service.GetLocalPlayer();
    EXPECT_TRUE(player.authenticated);
    EXPECT_EQ(Str(player.alias), "Player") << "the default alias, never the login name";
    const std::string id = Str(player.playerID);
    // Two characters of prefix and 19 digits. With a leading digit of at most 8 the largest value
    // is 8999999999999999999, below the signed 64-bit limit of 9223372036854775807.
    ASSERT_EQ(id.size(), 21u) << id;
    EXPECT_EQ(id.substr(0, 2), "G:");
    EXPECT_GE(id[2], '1');
    EXPECT_LE(id[2], '8') << "the digits read as a positive signed 64-bit number";
    EXPECT_EQ(id.find_first_not_of("0123456789", 2), std::string::npos) << id;
    EXPECT_TRUE(Qo::PureString(id.c_str() + 2).isS64());

    // A restart, even after losing the scores folder, is the same player; the alias a setting.
    PlatformLib::RCOReference<Owner> owner = new Owner;
    // Gives the service something to save, so that the removal below takes away real data and not
    // just an empty place.
    service.ReportScore("VN_LB_1", 10, owner.Get(), owner->Answer());
    service.Update();
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    // Each Start here is a temporary that dies at the end of the statement; Str has copied the
    // text by then.
    EXPECT_EQ(Str(Start("Ada")->GetLocalPlayer().playerID), id);
    EXPECT_EQ(Str(Start("Ada")->GetLocalPlayer().alias), "Ada");
}

TEST_F(LocalPlayerServiceTest, TheAliasIsASettingThatFallsBackToThePlayerNeverTheLoginName) {
    // A recognisable login name in both variables makes any fallback to it visible as a wrong
    // alias.
    env.set("USER", "loginname");
    env.set("LOGNAME", "loginname");
    // An unset variable is the normal case and falls back silently. A variable that is set but
    // unusable (empty, not UTF-8, or holding a control character) gives the same alias and one log
    // line.
    struct Case {
        const char* setting; // null: unset
        std::string alias;
        bool logged;
    } cases[] = {
        {nullptr, "Player", false},
        {"Ada", "Ada", false},
        {"Zo\xC3\xAB \xE2\x98\x85", "Zo\xC3\xAB \xE2\x98\x85", false},
        {"", "Player", true},
        {"\xFF\xFE", "Player", true},
        {"two\nlines", "Player", true},
        {"\xC2\x85", "Player", true}, // a control character of the upper half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        env.set("QO_PLAYER_ALIAS", c.setting);
        // Created anew for each case, after the variable is set, so the count covers the one call
        // below.
        qotest::LogLines log(log_playerservice);
        EXPECT_EQ(Str(LocalPlayerService::AliasSetting()), c.alias);
        EXPECT_EQ(log.lines.size(), c.logged ? 1u : 0u);
    }
    // The limit counts bytes and is inclusive. One byte more drops the whole setting for the
    // default alias; it is not cut to fit.
    const std::string longest(LocalPlayerService::kMaxAliasBytes, 'a');
    env.set("QO_PLAYER_ALIAS", longest.c_str());
    EXPECT_EQ(Str(LocalPlayerService::AliasSetting()), longest);
    env.set("QO_PLAYER_ALIAS", (longest + "a").c_str());
    EXPECT_EQ(Str(LocalPlayerService::AliasSetting()), "Player");
}

TEST_F(LocalPlayerServiceTest, BestScoresAndAchievementsSurviveARestartInAPrivateFile) {
    std::string id;
    {
        // The block ends this service before the next one is built, so the values read later can't
        // come from shared memory.
        auto service = Start();
        id = Str(service->GetLocalPlayer().playerID);
        PlatformLib::RCOReference<Owner> owner = new Owner;
        service->ReportScore("VN_LB_1234", 5000, owner.Get(), owner->Answer());
        // Lower than the 5000 before it: the report still succeeds, but the stored best must not
        // move.
        service->ReportScore("VN_LB_1234", 4000, owner.Get(), owner->Answer());
        service->ReportScore("VN_LB_-5", -7, owner.Get(), owner->Answer());
        service->ReportAchievement("VN_ACH_77", owner.Get(), owner->Answer());
        // Reporting the same achievement twice succeeds both times, yet the list read after the
        // restart holds it once.
        service->ReportAchievement("VN_ACH_77", owner.Get(), owner->Answer());
        service->Update();
        ASSERT_EQ(owner->answers.size(), 5u);
        for (const PlayerServiceAnswer& answer : owner->answers)
            EXPECT_TRUE(answer.ok);
    }
    EXPECT_EQ(Mode(folder), 0700);
    EXPECT_EQ(Mode(folder + "/" + LocalPlayerService::kFileName), 0600);

    auto service = Start();
    PlatformLib::RCOReference<Owner> owner = new Owner;
    service->LoadScores("VN_LB_1234", false, 100, owner.Get(), owner->Answer());
    service->LoadScores("VN_LB_1234", true, 100, owner.Get(), owner->Answer());
    service->LoadScores("VN_LB_-5", false, 100, owner.Get(), owner->Answer());
    service->LoadScores("VN_LB_9", false, 100, owner.Get(), owner->Answer());
    Qo::DynamicArray<Qo::String> ids;
    // A well-formed id that belongs to nobody here, placed first. It must be left out without an
    // error, which moves the known player to index 0.
    ids.add(Qo::String("G:1000000000000000000"));
    ids.add(Qo::String(id.c_str()));
    service->LoadPlayers(ids, owner.Get(), owner->Answer());
    service->LoadAchievements(owner.Get(), owner->Answer());
    service->LoadFriends(owner.Get(), owner->Answer());
    service->Update();
    ASSERT_EQ(owner->answers.size(), 7u);
    // Answers 0 and 1 are the same board asked for with the friends flag off and on. With no
    // friends, both hold just the player's row.
    for (int scope = 0; scope < 2; ++scope) {
        SCOPED_TRACE(scope ? "friends" : "everybody");
        const PlayerServiceAnswer& board = owner->answers[size_t(scope)];
        EXPECT_TRUE(board.ok);
        ASSERT_EQ(board.scores.getCount(), 1) << "the player alone";
        EXPECT_EQ(Str(board.scores[0].playerID), id);
        EXPECT_EQ(board.scores[0].rank, 1);
        EXPECT_EQ(board.scores[0].value, 5000) << "a lower score keeps the best";
    }
    // A first score of -7 is kept, so a new board must not start from a best of 0.
    EXPECT_EQ(owner->answers[2].scores[0].value, -7);
    EXPECT_TRUE(owner->answers[3].ok) << "an empty board is a success";
    EXPECT_EQ(owner->answers[3].scores.getCount(), 0);
    ASSERT_EQ(owner->answers[4].players.getCount(), 1) << "only the known player";
    EXPECT_EQ(Str(owner->answers[4].players[0].alias), "Player");
    ASSERT_EQ(owner->answers[5].ids.getCount(), 1);
    EXPECT_EQ(Str(owner->answers[5].ids[0]), "VN_ACH_77");
    EXPECT_TRUE(owner->answers[6].ok);
    EXPECT_EQ(owner->answers[6].ids.getCount(), 0) << "no friends";
}

TEST_F(LocalPlayerServiceTest, ADamagedFileIsLoggedOnceAndKeptAsideAndThePlayerStaysTheSame) {
    const std::string id = Str(Start()->GetLocalPlayer().playerID);
    // Nothing has been reported yet, so the test makes the folder itself instead of relying on a
    // save to have done it.
    ASSERT_TRUE(PlatformLib::Linux::MakeFolders(folder.c_str(), 0700));
    const std::string file = folder + "/" + LocalPlayerService::kFileName;
    // The magic and version are right, so the damage is found further in: the next two bytes, a
    // space and an n, read as a count of 0x206E, or 8302 boards. The temporary stream closes at
    // the end of the statement, before the service reads the file.
    std::ofstream(file) << "QOPS\x01 not a record";

    // Opened after the first start, so the single line expected belongs to the damaged file alone.
    qotest::LogLines log(log_playerservice);
    auto service = Start();
    EXPECT_EQ(log.lines.size(), 1u);
    std::ifstream aside(file + ".damaged");
    EXPECT_TRUE(aside.good()) << "the damaged file is kept";
    EXPECT_EQ(Str(service->GetLocalPlayer().playerID), id);
    PlatformLib::RCOReference<Owner> owner = new Owner;
    service->LoadAchievements(owner.Get(), owner->Answer());
    service->Update();
    ASSERT_EQ(owner->answers.size(), 1u);
    // After setting the file aside the service carries on with an empty record, so a load succeeds
    // with nothing in it instead of failing.
    EXPECT_TRUE(owner->answers[0].ok);
    EXPECT_EQ(owner->answers[0].ids.getCount(), 0);
}

TEST_F(LocalPlayerServiceTest, AReportThatCannotBeSavedFailsAndKeepsNothing) {
    // Signs in while the folder's place is still free, so the failures below come from the reports
    // and not from the sign-in.
    auto service = Start();
    // The folder's place is taken by a file: nothing can be saved there.
    std::ofstream(folder) << "x";
    PlatformLib::RCOReference<Owner> owner = new Owner;
    service->ReportScore("VN_LB_1", 900, owner.Get(), owner->Answer());
    service->ReportAchievement("VN_ACH_1", owner.Get(), owner->Answer());
    service->ReportScore(Qo::PureString(std::string(65, 'L').c_str()), 1, owner.Get(), owner->Answer());
    // Both loads are queued behind the failed reports and answered in the same tick, so they show
    // what the service holds in memory after a save fails.
    service->LoadScores("VN_LB_1", false, 10, owner.Get(), owner->Answer());
    service->LoadAchievements(owner.Get(), owner->Answer());
    service->Update();
    ASSERT_EQ(owner->answers.size(), 5u);
    EXPECT_FALSE(owner->answers[0].ok);
    EXPECT_FALSE(owner->answers[1].ok);
    EXPECT_FALSE(owner->answers[2].ok) << "an identifier over its bound";
    EXPECT_EQ(owner->answers[3].scores.getCount(), 0) << "the failed score is not kept";
    EXPECT_EQ(owner->answers[4].ids.getCount(), 0) << "nor the failed achievement";
}

TEST_F(LocalPlayerServiceTest, AnOwnerDroppedWhileWaitingIsAnsweredAndThenReleased) {
    auto service = Start();
    // Declared outside the block because the owner's destructor writes to it after the test's own
    // reference is gone.
    int deaths = 0;
    {
        PlatformLib::RCOReference<Owner> owner = new Owner(&deaths);
        service->LoadFriends(owner.Get(), owner->Answer());
    }
    EXPECT_EQ(deaths, 0) << "the service holds the owner until it answers";
    service->Update();
    EXPECT_EQ(deaths, 1);
}

TEST_F(LocalPlayerServiceTest, TheGamesRequestsKeepTheSuperScoreUnderItsRegisteredIdentifier) {
    LocalPlayerService service(Qo::PureString(folder.c_str()), Qo::PureString("Ada"));
    // net and GameCenter are shared by the whole process, so they are reset before use and again
    // at the end.
    net.ResetForTests();
    GameCenter::ResetForTests();
    GameCenter::SetService(&service);
    // The service ticks before the process manager, so an answer delivered in a frame can be
    // picked up by the waiting process in that same frame.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            service.Update();
            PlatformLib::gProcessManager.Update();
        }
    };
    gRankingSystem.Init();
    frames(2);
    // An id of -1 would mean no user was set, and the row comparison below would prove nothing.
    ASSERT_NE(net.m_UserID.id, -1);

    ScoreListHandler::sScoreListEntry entry;
    entry.leaderboardId = 978836;
    entry.score = 2500;
    // The test keeps its own reference, so the state and error can still be read once the process
    // has finished.
    PlatformLib::RCOReference<cAppleSubmitScoreProcess> submit = new cAppleSubmitScoreProcess(entry);
    frames(4);
    ASSERT_EQ(submit->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_FALSE(submit->HasError());

    PlatformLib::RCOReference<cGetHighScoresProcess> top = cGetHighScoresProcess::Create(978836, 1, 10);
    frames(5);
    ASSERT_EQ(top->GetState(), PlatformLib::eProcessState::Finished);
    EXPECT_FALSE(top->HasError());
    PlatformLib::ScoreboardCache* page = top->GetResult();
    ASSERT_EQ(page->GetCount(), 1);
    EXPECT_EQ(page->GetEntry(0).user, net.m_UserID) << "the player's own row";
    EXPECT_EQ(page->GetEntry(0).score, 2500);
    // Compares the first three bytes only, without relying on a terminator in the name buffer.
    EXPECT_EQ(std::string(page->GetEntry(0).name.GetBytes(), 3), "Ada");

    // Read while the service is still alive, so the score must have been written when it was
    // reported, not at shutdown.
    std::ifstream file(service.GetFilePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LocalPlayerService::Record record;
    ASSERT_TRUE(LocalPlayerService::ParseRecord(bytes.data(), int(bytes.size()), record));
    // Taken from the game's own table, not spelled out here. If the row were gone this would stay
    // empty and fail the comparison, since the reader refuses empty names.
    std::string registered;
    for (const Qo::Constants::PlayerServiceIdentifier& row : Qo::Constants::leaderboardIdentifiers)
        if (row.id == 978836)
            registered = row.identifier;
    ASSERT_EQ(record.boards.getCount(), 1);
    EXPECT_EQ(Str(record.boards[0].name), registered);

    GameCenter::ResetForTests();
    net.ResetForTests();
}

TEST(LocalPlayerServiceRecord, TheReaderTakesOnlyWholeRecordsWithinTheirBounds) {
    LocalPlayerService::Record record;
    record.boards.add().name = "VN_LB_1";
    // Negative and too large for 32 bits, so a truncated or unsigned field would not survive the
    // round trip.
    record.boards[0].best = -123456789012345;
    record.achievements.add(Qo::String("VN_ACH_2"));
    Qo::DynamicArray<char> bytes;
    LocalPlayerService::EncodeRecord(record, bytes);
    // Copied by count, because an encoded record contains zero bytes.
    const std::string good(bytes.items, size_t(bytes.getCount()));

    LocalPlayerService::Record back;
    ASSERT_TRUE(LocalPlayerService::ParseRecord(good.data(), int(good.size()), back));
    ASSERT_EQ(back.boards.getCount(), 1);
    EXPECT_EQ(Str(back.boards[0].name), "VN_LB_1");
    EXPECT_EQ(back.boards[0].best, -123456789012345);
    ASSERT_EQ(back.achievements.getCount(), 1);

    // Counts are stored high byte first: 0x10 and 0x01 give 16 * 256 + 1.
    std::string overCount = "QOPS\x01";
    overCount += char(0x10);
    overCount += char(0x01); // 4097 boards
    // A record is the four magic bytes, a version byte, a two-byte board count, the boards, then
    // the achievements with their own two-byte count. A board is a length byte, the name and an
    // eight-byte best. The last case announces 0x40, or 64, name bytes and supplies 3.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte too many", good + "x"},
        {"another magic", "QOPX" + good.substr(4)},
        {"another version", good.substr(0, 4) + "\x02" + good.substr(5)},
        {"more boards than allowed", overCount},
        {"an empty name",
         std::string("QOPS\x01\x00\x01\x00", 9) + std::string(8, '\0') + std::string(2, '\0')},
        {"a name with a NUL", std::string("QOPS\x01\x00\x01\x02"
                                          "a\0",
                                          10) +
                                  std::string(8, '\0') + std::string(2, '\0')},
        {"a name longer than its bytes", std::string("QOPS\x01\x00\x01\x40", 8) + "abc"},
    };
    for (const Case& c : cases) {
        LocalPlayerService::Record out;
        // Starts with old content on purpose: a refused record must leave the output empty, not
        // merely untouched or half filled.
        out.achievements.add(Qo::String("stale"));
        EXPECT_FALSE(LocalPlayerService::ParseRecord(c.bytes.data(), int(c.bytes.size()), out)) << c.what;
        EXPECT_EQ(out.boards.getCount() + out.achievements.getCount(), 0) << c.what;
    }
}

} // namespace
