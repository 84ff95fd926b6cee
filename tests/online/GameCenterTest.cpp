// The glue between the game and the player service, on the scripted service: what a sign-in
// tells the online state and the telemetry, which loads a change of player starts, the
// identifiers, achievement reports and the not-connected box.

#include "AnalyticsFixture.h"
#include "GuiServicesReset.h"
#include "SchemaFixture.h"

#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "Network/OnlineSeams.h"

#include "kelgui/MsgBoxFixture.h"
#include "support/LogLines.h"
#include "support/ScriptedPlayerService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Account changes and answers are scripted on the service and take effect when Update runs; the
// tests then read the results from net, the telemetry states, the analytics events and the
// callbacks collected in Glue. A sign-in handler has to be installed, by gRankingSystem.Init or by
// opening the dashboard without a player, for an account change to get through. A new player
// starts two loads, achievements and then friends, so right after such a change the last request
// is the friends load and the one before it the achievements load.
extern Qo::Log log_playerservice;

namespace onlinetest {
namespace {

using namespace PlatformLib::GameServerTelemetryStates;

// Keeps values in order of arrival, because the tests compare whole sequences of user events and
// unlock results, not just the last one.
struct Glue {
    std::vector<int> user;
    int resets = 0;
    std::vector<bool> unlocks;
    void OnUser(int v) { user.push_back(v); }
    void OnReset() { ++resets; }
    void OnUnlock(bool ok) { unlocks.push_back(ok); }
};

// Gives one character per code unit and turns everything from 0x80 up into a question mark, so it
// suits comparisons of plain ASCII names only.
std::string Utf8(const Qo::PureUcs2& name) {
    std::string out;
    for (int i = 0; i < name.getLength(); ++i)
        out += name[i] < 0x80 ? char(name[i]) : '?';
    return out;
}

PlayerServiceAnswer Ids(std::initializer_list<const char*> ids) {
    PlayerServiceAnswer answer;
    for (const char* id : ids)
        answer.ids.add(Qo::String(id));
    return answer;
}

// Resets the shared state around each test and releases the telemetry it registered the schema on.
// The destructor body detaches GameCenter from service and heard while both members still exist.
class GameCenterTest : public ::testing::Test {
protected:
    GameCenterTest() {
        PlatformLib::GameServerTelemetry* telemetry = PlatformLib::GameServerTelemetry::Get();
        registerSchema(*telemetry);
        net.ResetForTests();
        GameCenter::ResetForTests();
        GameCenter::SetService(&service);
        GameCenter::SetAchievementsResetHandler(Qo::Delegate<void()>::create<Glue, &Glue::OnReset>(heard));
        rig.addTexts({"SIGNIN_GAMECENTER", "GAMECENTER_NOT_CONNECTED_ACCEPT"});
    }
    ~GameCenterTest() override {
        GameCenter::ResetForTests();
        net.ResetForTests();
        PlatformLib::GameServerTelemetry::Release();
    }
    // Matches the whole call text, arguments included, and counts since the start of the test, as
    // nothing here clears the list.
    size_t Count(const std::string& call) const {
        return size_t(std::count(service.calls.begin(), service.calls.end(), call));
    }

    msgboxtest::MsgBoxRig rig;
    qotest::ScriptedPlayerService service;
    Glue heard;
    // Declared after heard, whose method it calls, so it is destroyed before it.
    PlatformLib::EventHandler<void(int)> userHandler{
        net.m_UserEvent, Qo::Delegate<void(int)>::create<Glue, &Glue::OnUser>(heard)};
};

TEST_F(GameCenterTest, ASignInReachesTheOnlineStateAndTheTelemetryAndOnlyANewPlayerIsLoaded) {
    gRankingSystem.Init();
    EXPECT_EQ(service.handlerInstalls, 1);
    service.ChangeAccount("G:123456", "Ada");
    service.Update();
    EXPECT_EQ(str(net.m_UserID.text), "123456");
    // A new player brings 2, 3, 1. The same player signing in again below brings just 2, 1, so the
    // 3 goes with a change of player.
    EXPECT_EQ(heard.user, (std::vector<int>{2, 3, 1}));
    // Telemetry keeps the id with its G: prefix, while the online state above holds it without.
    EXPECT_EQ(str(StateSYSID().GetState(2)->Get()), "G:123456");
    EXPECT_EQ(str(StateSYSID2().GetState(2)->Get()), "G:123456");
    EXPECT_EQ(str(StateSYSID().GetState(13)->Get()), "Ada");
    EXPECT_EQ(str(StateSYSID2().GetState(13)->Get()), "Ada");
    EXPECT_EQ(Count("LoadAchievements"), 1u);
    EXPECT_EQ(Count("LoadFriends"), 1u);
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(77)) << "nothing before the load";
    // Request 0 is the achievements load. The friends load behind it stays unanswered, which
    // doesn't hold up the achievement list.
    service.Reply(0, Ids({"VN_ACH_77"}));
    service.Update();
    EXPECT_EQ(heard.resets, 1);
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(77));

    // The same player again: out and in, nothing reloaded.
    heard.user.clear();
    service.ChangeAccount("G:123456", "Ada");
    service.Update();
    EXPECT_EQ(heard.user, (std::vector<int>{2, 1}));
    EXPECT_EQ(Count("LoadAchievements"), 1u);
    EXPECT_EQ(Count("LoadFriends"), 1u);

    // A new player: the handler starts over and the list is the new player's.
    service.ChangeAccount("G:999", "Bea");
    service.Update();
    EXPECT_EQ(Count("LoadAchievements"), 2u);
    // The new player's two loads are the last two requests, so size - 2 is the achievements load,
    // whatever came before.
    service.Reply(service.requests.size() - 2, Ids({"VN_ACH_5"}));
    service.Update();
    EXPECT_EQ(heard.resets, 2);
    // The new list replaces the old one instead of adding to it, so 77 is gone although it was
    // held a moment ago.
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(77));
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(5));

    // Signed out: the online state hears it; the list stays.
    service.ChangeAccount("");
    service.Update();
    EXPECT_FALSE(GameCenter::authenticated);
    // An id of -1 is how the online state says that nobody is signed in.
    EXPECT_EQ(net.m_UserID.id, -1);
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(5));

    // A third player whose list cannot be loaded: the checks start over from an empty list.
    service.ChangeAccount("G:777", "Cy");
    service.Update();
    // A failed load also calls the reset handler and leaves an empty list, so the previous
    // player's achievements don't pass to this one.
    service.Fail(service.requests.size() - 2);
    service.Update();
    EXPECT_EQ(heard.resets, 3);
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(5));
}

TEST_F(GameCenterTest, EveryChangeOfPlayerSendsItsFriendsNumberEvenWhenNoneCame) {
    RecordingAnalyticsClient analytics;
    gRankingSystem.Init();
    struct Case {
        const char* player;
        int friends; // -1: the service fails
        const char* sent;
    } cases[] = {{"G:1", 0, "0"}, {"G:2", 3, "3"}, {"G:3", -1, "0"}};
    // Each round is a new player, so each starts a friends load whose result must produce one more
    // event.
    for (const Case& c : cases) {
        service.ChangeAccount(c.player);
        service.Update();
        ASSERT_EQ(service.calls.back(), "LoadFriends");
        const size_t request = service.requests.size() - 1;
        // A failed load is still sent, as 0, so the event alone can't tell a failure from a player
        // without friends.
        if (c.friends < 0) {
            service.Fail(request);
        } else {
            PlayerServiceAnswer answer;
            // The same id is added each time: three equal entries are sent as 3, so the number is
            // the length of the answer, without removing duplicates.
            for (int i = 0; i < c.friends; ++i)
                answer.ids.add(Qo::String("G:7"));
            service.Reply(request, answer);
        }
        service.Update();
        ASSERT_FALSE(analytics.events.empty()) << c.player;
        const RecordedAnalyticsEvent& event = analytics.events.back();
        EXPECT_EQ(event.name, "User authenticated in Game Center");
        EXPECT_EQ(event.params,
                  (std::vector<std::pair<std::string, std::string>>{{"Friends number", c.sent}}))
            << c.player;
    }
    // The same player again loads nothing and sends nothing.
    const size_t sent = analytics.events.size();
    service.ChangeAccount("G:3");
    service.Update();
    // Answers whatever is still open, including the achievements loads of earlier rounds, to show
    // that none of those answers sends an event.
    service.ReplyToAll();
    service.Update();
    EXPECT_EQ(analytics.events.size(), sent);
}

TEST_F(GameCenterTest, IdentifiersFollowTheOverridesElseTheirNumber) {
    // Without an override the number goes behind the prefix as it is, sign included: -5 becomes
    // VN_LB_-5. The last two rows have fixed names instead.
    struct Case {
        int64_t id;
        const char* identifier;
    } boards[] = {
        {1234, "VN_LB_1234"}, {-5, "VN_LB_-5"}, {978836, "VN_SUPERSCORE"}, {-260, "VN_SERVERBOARD_D"}};
    for (const Case& c : boards)
        EXPECT_EQ(str(GameCenter::convertLB(c.id)), c.identifier);
    EXPECT_EQ(str(GameCenter::convertACH(77)), "VN_ACH_77");
    EXPECT_TRUE(GameCenter::isThisScoreboardIDForNewServer(-26));
    // A board of the new server is recognised by its id, and its number there is the id with the
    // sign turned: -26 gives 26.
    EXPECT_EQ(GameCenter::convertLBForOwnServer(-26), 26);
}

TEST_F(GameCenterTest, AnAchievementIsHeldOnlyOnceItsReportSucceeded) {
    // The account changes before a handler is installed. The change waits in the service until the
    // Update after Init delivers it.
    service.ChangeAccount("G:1");
    gRankingSystem.Init();
    service.Update();
    const auto done = Qo::Delegate<void(bool)>::create<Glue, &Glue::OnUnlock>(heard);
    GameCenter::unlockAchievement(77, PlayerService::Holder(), done);
    GameCenter::unlockAchievement(78, PlayerService::Holder(), done);
    ASSERT_EQ(service.calls.back(), "ReportAchievement VN_ACH_78");
    // The two reports are the last requests: size - 2 is for 77 and size - 1 for 78. The loads
    // from the sign-in stay open before them.
    service.Fail(service.requests.size() - 2);
    service.Reply(service.requests.size() - 1, PlayerServiceAnswer());
    service.Update();
    // Both unlocks share one callback that carries only the result, so the order of the values is
    // what ties them to 77 and 78.
    EXPECT_EQ(heard.unlocks, (std::vector<bool>{false, true}));
    EXPECT_FALSE(GameCenter::isAchievementUnlocked(77));
    EXPECT_TRUE(GameCenter::isAchievementUnlocked(78));
}

// The pop-up event's flag of each record of that type, in order (a bool is its record's last byte).
std::vector<int> PopUps(const qotest::RecordingTelemetrySink& sink) {
    std::vector<int> flags;
    // Records of other types are passed over, and so are empty ones, because back() needs at least
    // one byte.
    for (const auto& record : sink.records)
        if (record.type == "GameCenterPopUp" && !record.bytes.empty())
            flags.push_back(record.bytes.back());
    return flags;
}

TEST_F(GameCenterTest, TheDashboardWithoutAPlayerShowsOneBoxAndReArmsTheSignInEachTime) {
    qotest::RecordingTelemetrySink sink;
    // The sink is a local object, so the previous one has to be put back before the test returns.
    PlatformLib::TelemetrySink* previous = PlatformLib::SetTelemetrySink(&sink);
    gRankingSystem.OpenDashboard();
    rig.Ticks(2);
    // Pressed again while the box is open: the sign-in handler is installed a second time, but the
    // open box is kept and no second one is queued.
    gRankingSystem.OpenDashboard();
    rig.Ticks(2);
    EXPECT_EQ(service.handlerInstalls, 2);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), std::string("Boxes activate SIGNIN_GAMECENTER")), 1);

    // Its button closes it; the next press makes a new one.
    rig.layer->Answer(0);
    rig.layer->Gone();
    rig.Ticks(4);
    gRankingSystem.OpenDashboard();
    rig.Ticks(3);
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), std::string("Boxes activate SIGNIN_GAMECENTER")), 2);

    // With a player the sign-in is not touched and no box comes.
    service.ChangeAccount("G:1");
    service.Update();
    // Taken after the sign-in, so the comparison covers only the two presses that follow.
    const int installs = service.handlerInstalls;
    qotest::LogLines log(log_playerservice);
    gRankingSystem.OpenDashboard();
    gRankingSystem.OpenDashboard();
    EXPECT_EQ(service.handlerInstalls, installs);
    // Three presses without a player give 0 and two with a player give 1. Each press writes a
    // record, even the one that brought no new box.
    EXPECT_EQ(PopUps(sink), (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(log.lines.size(), 1u) << "no view of its own here, said once";
    PlatformLib::SetTelemetrySink(previous);
}

} // namespace
} // namespace onlinetest

namespace onlinetest {
namespace {

TEST_F(GameCenterTest, TheShellAndScreenSeamsAnswerFromTheOnlineState) {
    installOnlineServices();
    GameOnlineSeam& seam = gameOnlineSeam();
    seam.netInit();
    seam.rankingInit();
    service.ChangeAccount("G:123456", "Ada");
    // The test doesn't update the service itself here: this one call has to take the account from
    // the service into the online state.
    seam.netUpdate();
    EXPECT_EQ(Utf8(seam.userOnlineName()), "Ada")
        << "the service's answer reaches the online state in one step";
    cResultServices& result = GetResultServices();
    Qo::EmbeddedString<64> name;
    // The number is returned and the text is written into the buffer passed in; both come from the
    // same id.
    EXPECT_EQ(result.GetUserOnlineId(name), net.m_UserID.id);
    EXPECT_EQ(str(name.getPureString()), "123456");
    EXPECT_EQ(Utf8(result.GetUserDisplayName()), "Ada");
    // Being signed in isn't enough: with the player known and named, this still answers false
    // until there is a connection.
    EXPECT_FALSE(result.IsUserOnline()) << "no connection in this test";
    EXPECT_FALSE(GetScreenServices().IsUserOnline());
    GetCollectionScreenServices().OpenDashboard();
    EXPECT_EQ(service.handlerInstalls, 1) << "a signed-in player's dashboard does not re-arm";
    resetGuiServices();
}

} // namespace
} // namespace onlinetest
