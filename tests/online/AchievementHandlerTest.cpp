// The achievement handler on the scripted player service: ids become known when asked, are
// looked up after the pause that follows a sign-in, reports mark an achievement only once the
// service accepted them, announcements go out once per player, and only a new player starts
// the cache over.

#include "AnalyticsFixture.h"
#include "GuiServicesReset.h"

#include "Network/AchievementHandler.h"
#include "Network/GameCenter.h"
#include "Network/Net.h"
#include "Network/OnlineSeams.h"

#include "Qo/SharedConstants.h"

#include "kelgui/MsgBoxFixture.h"
#include "support/ScriptedPlayerService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace onlinetest {
namespace {

using Handler = cVudavivAchievementHandler;

// Keeps the announced ids in order and with repeats, so a test can tell one announcement from two.
struct Heard {
    std::vector<int> unlocks;
    void On(int id) { unlocks.push_back(id); }
};

PlayerServiceAnswer Ids(std::initializer_list<const char*> ids) {
    PlayerServiceAnswer answer;
    for (const char* id : ids)
        answer.ids.add(Qo::String(id));
    return answer;
}

class AchievementHandlerTest : public ::testing::Test {
protected:
    AchievementHandlerTest() {
        // These objects outlive a single test, so they are reset before the scripted service is
        // installed and the listener registered.
        net.ResetForTests();
        GameCenter::ResetForTests();
        Handler::ResetForTests();
        GameCenter::SetService(&service);
        gRankingSystem.Init();
        unlockHandler.Register(handler().m_UnlockEvent,
                               Qo::Delegate<void(int)>::create<Heard, &Heard::On>(heard));
    }
    // GameCenter was given a pointer to service, a member that is destroyed only after this body
    // ends, so the resets have to happen here.
    ~AchievementHandlerTest() override {
        unlockHandler.Unregister();
        Handler::ResetForTests();
        GameCenter::ResetForTests();
        net.ResetForTests();
    }
    static Handler& handler() { return *Handler::Get(); }
    // Signs the player in; the service answers the achievement list with held.
    void SignIn(const char* player, std::initializer_list<const char*> held) {
        net.m_Internet = true;
        service.ChangeAccount(player, "Ada");
        service.Update();
        // Answers only list requests that are still open and have no answer due, so a second
        // sign-in leaves the earlier ones alone. The size is read again on each pass, which keeps
        // the loop valid should a reply add requests. The Tick at the end gives the answer a step
        // to take effect.
        for (size_t i = 0; i < service.requests.size(); ++i)
            if (service.requests[i].call == "LoadAchievements" && !service.requests[i].answered &&
                !service.requests[i].due)
                service.Reply(i, Ids(held));
        Tick();
    }
    // The service goes first, so that what it delivers is there for the rig's step of the same
    // tick.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            service.Update();
            rig.Tick();
        }
    }
    // Counts over the whole test, so the figures add up: a second report of an id gives 2. The
    // match is on the full text, so 60 does not count for 600.
    size_t Reports(const std::string& id) const {
        return size_t(
            std::count(service.calls.begin(), service.calls.end(), "ReportAchievement VN_ACH_" + id));
    }
    // Finds the newest report. With none it returns 0, which is also a valid index, so callers
    // first assert that a report went out.
    size_t LastReport() const {
        for (size_t i = service.requests.size(); i-- > 0;)
            if (service.requests[i].call.rfind("ReportAchievement", 0) == 0)
                return i;
        return 0;
    }

    msgboxtest::MsgBoxRig rig;
    qotest::ScriptedPlayerService service;
    Heard heard;
    PlatformLib::EventHandler<void(int)> unlockHandler;
};

TEST_F(AchievementHandlerTest, AnIdAskedForIsRegisteredAndItsCheckFindsItAfterThePause) {
    EXPECT_FALSE(handler().IsAchivementUnlocked(500));
    EXPECT_EQ(handler().GetEntryCount(), 0) << "nothing is registered before the full game";

    handler().InitFullGame();
    SignIn("G:123456", {"VN_ACH_500"});
    EXPECT_TRUE(handler().AchievementsEnabled());
    // Asking is what registers 500. The answer is still false, although the service named the id
    // at sign-in, because its check has yet to run.
    EXPECT_FALSE(handler().IsAchivementUnlocked(500));
    ASSERT_EQ(handler().GetEntryCount(), 1);
    // Taken after the entry was registered, so the rise seen below comes from the check and not
    // from the registration.
    const int before = handler().GetChangeCounter();
    // Brackets the pause without fixing its length: 5 ticks after the question are too few, 25 are
    // enough.
    Tick(5);
    EXPECT_FALSE(handler().IsAchivementUnlocked(500)) << "no check during the pause";
    Tick(20);
    EXPECT_TRUE(handler().IsAchivementUnlocked(500));
    EXPECT_GT(handler().GetChangeCounter(), before);
    EXPECT_TRUE(heard.unlocks.empty()) << "a check announces nothing";
}

TEST_F(AchievementHandlerTest, AFailedReportLeavesItUnmarkedAndItIsReportedAgainButAnnouncedOnce) {
    handler().InitFullGame();
    SignIn("G:123456", {});
    Tick(20);

    handler().SetUnlockedIfNot(600);
    Tick(2);
    ASSERT_EQ(Reports("600"), 1u);
    // A mark set when the report was sent would make the second SetUnlockedIfNot do nothing, and
    // the service would never learn of the achievement.
    service.Fail(LastReport());
    Tick(3);
    EXPECT_FALSE(handler().IsAchivementUnlocked(600)) << "the service does not hold it";

    handler().SetUnlockedIfNot(600);
    Tick(2);
    ASSERT_EQ(Reports("600"), 2u) << "earned again, reported again";
    service.Reply(LastReport(), PlayerServiceAnswer());
    Tick(3);
    EXPECT_TRUE(handler().IsAchivementUnlocked(600));
    // Two reports but one announcement: what was announced is remembered apart from the mark, so a
    // failed report does not bring a second one.
    EXPECT_EQ(heard.unlocks, std::vector<int>{600});

    // Held already: reported once more, the counter moves, nothing announced.
    const int counter = handler().GetChangeCounter();
    // SetUnlocked reports whatever the mark says, so the count goes from 2 to 3; SetUnlockedIfNot
    // further down stops at the mark and leaves it at 3.
    handler().SetUnlocked(600);
    Tick(2);
    EXPECT_EQ(Reports("600"), 3u);
    EXPECT_EQ(handler().GetChangeCounter(), counter + 1);
    EXPECT_EQ(heard.unlocks, std::vector<int>{600});
    handler().SetUnlockedIfNot(600);
    Tick(2);
    EXPECT_EQ(Reports("600"), 3u);
}

TEST_F(AchievementHandlerTest, UnlockingWhileDisabledStillReportsAndAnnounces) {
    // InitFullGame is left out on purpose of this case: without it the handler stays disabled,
    // which blocks the query but neither the report nor the announcement.
    SignIn("G:123456", {});
    handler().SetUnlockedIfNot(7);
    Tick(2);
    EXPECT_EQ(Reports("7"), 1u);
    EXPECT_EQ(heard.unlocks, std::vector<int>{7});
    EXPECT_FALSE(handler().IsAchivementUnlocked(7)) << "disabled: always false";
}

TEST_F(AchievementHandlerTest, OnlyANewPlayerStartsTheCacheOverAndHearsTheAnnouncementsAgain) {
    handler().InitFullGame();
    SignIn("G:123456", {"VN_ACH_500"});
    handler().IsAchivementUnlocked(500);
    Tick(25);
    ASSERT_TRUE(handler().IsAchivementUnlocked(500));
    // The check marked 500 silently, so this is the first announcement for this player even though
    // the achievement was already held.
    handler().SetUnlocked(500);
    ASSERT_EQ(heard.unlocks, std::vector<int>{500});

    // Empty names sign the player out. When the same id returns, the mark is there after SignIn's
    // single tick, with no new pause to wait out.
    service.ChangeAccount("", "");
    service.Update();
    SignIn("G:123456", {"VN_ACH_500"});
    EXPECT_TRUE(handler().IsAchivementUnlocked(500)) << "the same player back: kept";
    handler().SetUnlocked(500);
    EXPECT_EQ(heard.unlocks, std::vector<int>{500});

    const int counter = handler().GetChangeCounter();
    // Changes straight from one player to another. The mark is dropped and the counter rises, so
    // whoever compares the counter notices the loss; the record of announcements goes too, which
    // is why 500 is heard a second time.
    SignIn("G:999", {});
    EXPECT_FALSE(handler().IsAchivementUnlocked(500)) << "a new player: started over";
    EXPECT_GT(handler().GetChangeCounter(), counter);
    handler().SetUnlocked(500);
    EXPECT_EQ(heard.unlocks, (std::vector<int>{500, 500}));
}

TEST_F(AchievementHandlerTest, TheOnlineSeamMakesTheHandlerAtInitAndAnswersFromIt) {
    // The fixture's constructor has already made a handler, so it is dropped first; otherwise Peek
    // could not show which call creates one.
    Handler::ResetForTests();
    GameOnlineSeam& seam = gameOnlineSeam();
    EXPECT_FALSE(seam.isAchievementUnlocked(500));
    EXPECT_EQ(Handler::Peek(), nullptr) << "asking makes nothing";
    // Stands in for InitFullGame here: once the player is signed in, the handler is enabled and
    // registers ids that are asked for.
    seam.initAchievements();
    ASSERT_NE(Handler::Peek(), nullptr);
    SignIn("G:123456", {"VN_ACH_500"});
    EXPECT_TRUE(seam.achievementsEnabled());
    EXPECT_FALSE(seam.isAchievementUnlocked(500));
    Tick(25);
    EXPECT_TRUE(seam.isAchievementUnlocked(500));
    EXPECT_EQ(seam.achievementChangeCounter(), Handler::Peek()->GetChangeCounter());
}

// ---- the trophy groups -----------------------------------------------------------------------

class TrophyListTest : public AchievementHandlerTest {
protected:
    // The lists name the class of a group as text, so the class registry is set up before a list
    // is loaded.
    TrophyListTest() { cClassRTIRegistry::GetInstance()->Initialize(); }
    // The package is a member so that the file system handed to Init outlives this call. Another
    // Load replaces it.
    Handler& Load(const std::string& text) {
        package = std::make_unique<GameConfigPackage>("SocialTrophyList.cfg", text);
        handler().Init(Qo::PureString("game_cfg.qop|SocialTrophyList.cfg"), &package->fs);
        return handler();
    }
    static std::string Text(const Qo::PureString& text) {
        return std::string(text.getText(), size_t(text.getLength()));
    }
    std::unique_ptr<GameConfigPackage> package;
};

TEST_F(TrophyListTest, GroupsComeInFileOrderWithTheirTrophiesAndTheSeamSeesThem) {
    Handler& h =
        Load("First = {\n Class = cVudavivSocialTrophyGroup\n ID = 7\n TextureName = \"t/a.qot\"\n"
             " Trophies = [ { SystemID = 101  Name = N1  Desc = D1  Texture = p1 }\n"
             "              42\n"
             "              { SystemID = 102  Name = N2  Desc = D2  UnlockedDesc = U2  Texture = p2 } ]\n}\n"
             "Second = {\n Class = cVudavivSocialTrophyGroup\n ID = 3\n TextureName = b\n}\n");
    ASSERT_EQ(h.GetTrophyGroupCount(), 2);
    // ID 7 stays ahead of ID 3, so positions follow the file and not the IDs.
    EXPECT_EQ(h.GetTrophyGroup(0)->m_ID, 7);
    EXPECT_EQ(h.GetTrophyGroup(1)->m_ID, 3);
    // Takes an ID and returns a position: ID 3 is the second group, hence 1, and an ID that no
    // group has gives -1.
    EXPECT_EQ(h.FindSocialTrophyGrp(3), 1);
    EXPECT_EQ(h.FindSocialTrophyGrp(8), -1);
    const auto& trophies = h.GetTrophyGroup(0)->m_Trophies;
    ASSERT_EQ(trophies.getCount(), 2) << "the number among the trophies is skipped";
    EXPECT_EQ(trophies[0].systemId, 101);
    EXPECT_EQ(Text(trophies[0].name.Get()), "N1");
    EXPECT_EQ(Text(trophies[0].unlockedDescription.Get()), "D1") << "no UnlockedDesc: the description";
    EXPECT_EQ(Text(trophies[1].unlockedDescription.Get()), "U2");
    EXPECT_EQ(Text(trophies[1].textureName.Get()), "p2");

    GameOnlineSeam& seam = gameOnlineSeam();
    ASSERT_EQ(seam.socialTrophyGroupCount(), 2);
    const SocialTrophyGroup* first = seam.socialTrophyGroup(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->entries.getCount(), 2);
    // The seam carries the same data under other names: systemId becomes achievementId, and the
    // unlocked description becomes doneKey.
    EXPECT_EQ(first->entries[1].achievementId, 102);
    EXPECT_EQ(std::string(first->entries[1].doneKey.getText(), size_t(first->entries[1].doneKey.getLength())),
              "U2");
    EXPECT_EQ(seam.findSocialTrophyGroup(3), 1);
    EXPECT_EQ(seam.socialTrophyGroup(2), nullptr);

    // The screens' services answer from the same groups and the same cache.
    installOnlineServices();
    Qo::String path;
    // The first argument is a group's ID, the second a trophy's position within it, so 7 and 1
    // name the second trophy of the first group. Position 2 is past its two trophies and 8 is no
    // group's ID, so both calls below return false.
    EXPECT_TRUE(GetAchievementLayerServices().GetSocialTrophyPicture(7, 1, path));
    EXPECT_EQ(Text(path), "p2");
    EXPECT_FALSE(GetAchievementLayerServices().GetSocialTrophyPicture(7, 2, path));
    EXPECT_FALSE(GetAchievementLayerServices().GetSocialTrophyPicture(8, 0, path));
    EXPECT_EQ(GetCollectionServices().GetAchievementCounter(), h.GetChangeCounter());
    EXPECT_FALSE(GetCollectionServices().IsAchivementUnlocked(101));
    // Takes the installed services out again for later tests. Only EXPECTs stand between the
    // install and this call, so a failed check cannot skip it.
    resetGuiServices();
}

TEST_F(TrophyListTest, LongTextsAreCutAtAWholeCharacterAndIncompleteTrophiesAreSkipped) {
    // 31 ASCII bytes and a two-byte character: the character does not fit in 32 bytes.
    const std::string name = std::string(31, 'n') + "\xC3\xA9";
    const std::string texture(70, 't');
    Handler& h = Load("G = {\n Class = cVudavivSocialTrophyGroup\n ID = 1\n TextureName = x\n Trophies = [\n"
                      "  { SystemID = 1  Name = \"" +
                      name + "\"  Desc = d  Texture = " + texture +
                      " }\n"
                      "  { SystemID = 2  Desc = d  Texture = p }\n"
                      "  { Name = n  Desc = d  Texture = p }\n"
                      "  { SystemID = 4  Name = n  Desc = d } ]\n}\n");
    ASSERT_EQ(h.GetTrophyGroupCount(), 1);
    const auto& trophies = h.GetTrophyGroup(0)->m_Trophies;
    ASSERT_EQ(trophies.getCount(), 1) << "trophies lacking Name, SystemID or Texture are skipped";
    // The name has 31 + 2 = 33 bytes. A plain cut at 32 would keep the first half of the last
    // character, so the text ends at 31. The texture name is plain ASCII and is cut from 70 to
    // exactly 64.
    EXPECT_EQ(Text(trophies[0].name.Get()), std::string(31, 'n'));
    EXPECT_EQ(Text(trophies[0].textureName.Get()), std::string(64, 't'));
}

TEST_F(TrophyListTest, OtherClassesAndMissingOrBrokenFilesGiveNoGroups) {
    // The first text parses but names a class that is not a trophy group; the second lacks its
    // closing brace.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"another class", "G = {\n Class = cCommonMetricEventListener\n}\n"},
        {"a parse error", "G = {\n Class = cVudavivSocialTrophyGroup\n"},
    };
    for (const auto& [what, text] : cases) {
        // A new handler for each case, so that a count of 0 comes from this text and not from an
        // earlier Init.
        Handler::ResetForTests();
        EXPECT_EQ(Load(text).GetTrophyGroupCount(), 0) << what;
    }
    Handler::ResetForTests();
    package = std::make_unique<GameConfigPackage>("other.cfg", "A = 1\n");
    // The package holds only other.cfg, so the list asked for is not in it. The handler stays
    // usable: no groups, and a lookup gives -1.
    handler().Init(Qo::PureString("game_cfg.qop|SocialTrophyList.cfg"), &package->fs);
    EXPECT_EQ(handler().GetTrophyGroupCount(), 0);
    EXPECT_EQ(handler().FindSocialTrophyGrp(1), -1);
}

TEST_F(TrophyListTest, TheShippedListHasTheWizardTrophiesInThresholdOrder) {
    // Reads the list from the game data instead of a text in the test, so a change to the file
    // that is not matched in the constants fails here.
    std::ifstream in(QO_GAME_DATA "/SocialTrophyList.cfg");
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Handler& h = Load(text);
    ASSERT_EQ(h.GetTrophyGroupCount(), 1);
    const auto& trophies = h.GetTrophyGroup(0)->m_Trophies;
    ASSERT_EQ(trophies.getCount(), 3);
    // Compares position by position, so the right three ids in another order fail as well.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trophies[i].systemId, Qo::Constants::wizardTrophyIds[i]) << i;
}

} // namespace
} // namespace onlinetest
