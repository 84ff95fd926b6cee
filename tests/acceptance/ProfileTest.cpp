// The player's data on disk: after the scripted game, leaving the table (the flow object's
// destroy) saves "profile.dat" (mode 0600), and a fresh process of this test program, started
// on the same home, finds the initials and the final scores in the table's high-score list and
// the games' bookings in a fresh table.

#include "acceptance/GameScript.h"

#include "App/UserProfile.h"

#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace acceptance {
namespace {

// A booking's values through its interface (since reset, all-time), or -1 when nothing
// answered.
std::pair<long long, long long> Booked(GLTable& table, const std::string& face, const std::string& probe) {
    gltest::HarnessProbe::Log().clear();
    std::pair<long long, long long> value{-1, -1};
    GLTarget* booking = gltest::Find<GLTarget>(table, face);
    if (!booking || !gltest::CallSlot(booking, "get", 0LL))
        return value;
    for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log()) {
        if (e.object == probe + ".valueActual" || e.object == probe + ".actual")
            value.first = std::stoll(e.value);
        if (e.object == probe + ".valueAllTime" || e.object == probe + ".allTime")
            value.second = std::stoll(e.value);
    }
    return value;
}
long long GamesBooked(GLTable& table) {
    return Booked(table, "sv_int", "sv_int").second;
}

const char* const gameBookings[] = {"SAVES", "EXTRABALLS", "WARNINGS", "HIGHSCORES"};
std::pair<long long, long long> GameBooked(GLTable& table, const std::string& name) {
    return Booked(table, "acc_bk_" + name + "_if", "booking." + name);
}

// The game's bookings (since reset, all-time) and the high-score list, one text.
std::string Summary(GLTable& table) {
    std::string text;
    for (const char* name : gameBookings) {
        const auto [actual, allTime] = GameBooked(table, name);
        text += std::string(name) + " " + std::to_string(actual) + " " + std::to_string(allTime) + "; ";
    }
    for (const auto& [name, score] : HighScores(table))
        text += name + " " + std::to_string(score) + "; ";
    return text;
}

// Run by the test below in a process of its own.
TEST(GameProfile, AFreshProcessReadsTheSavedProfile) {
    const char* home = std::getenv("QO_ACCEPTANCE_PROFILE_HOME");
    if (!home)
        GTEST_SKIP() << "started by TheProfileIsSavedOnLeavingAndReadByAFreshProcess";
    GameRig rig(home, false);
    ASSERT_TRUE(rig.start());
    for (int i = 0; i < 10; ++i)
        rig.step();
    // The games the first process booked and this one's; the rest as the first process left it.
    const char* booked = std::getenv("QO_ACCEPTANCE_PROFILE_GAMES");
    const char* summary = std::getenv("QO_ACCEPTANCE_PROFILE_SUMMARY");
    ASSERT_TRUE(booked && summary);
    EXPECT_EQ(GamesBooked(*rig.table()), std::stoll(booked) + 1);
    EXPECT_EQ(Summary(*rig.table()), summary);
}

TEST(GameProfile, TheProfileIsSavedOnLeavingAndReadByAFreshProcess) {
    const fs::path home =
        fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-profile");
    // The profile held in memory outlives a rig: earlier games of this process count too.
    long long booked = -1;
    std::string summary;
    {
        gltest::HarnessProbe::Log().clear();
        GameRig rig(home);
        ASSERT_TRUE(rig.start());
        std::map<std::string, std::pair<long long, long long>> before;
        for (const char* name : gameBookings)
            before[name] = GameBooked(*rig.table(), name);
        const HighScoreList listBefore = HighScores(*rig.table());
        const long long gamesBefore = GamesBooked(*rig.table());
        Player player{rig, {}};
        player.take();
        player.until(gameFrames);
        ASSERT_EQ(player.step, script.size());
        // The game and the one the start key began; in the two games two saves, extra balls
        // and high scores and three tilt warnings, since reset and all-time; "ACE" and "AAA"
        // with the games' final scores in the list.
        booked = GamesBooked(*rig.table());
        EXPECT_EQ(booked, gamesBefore + 1);
        const std::map<std::string, long long> added = {
            {"SAVES", 2}, {"EXTRABALLS", 2}, {"WARNINGS", 3}, {"HIGHSCORES", 2}};
        for (const char* name : gameBookings) {
            const auto [actual, allTime] = GameBooked(*rig.table(), name);
            EXPECT_EQ(actual, before[name].first + added.at(name)) << name;
            EXPECT_EQ(allTime, before[name].second + added.at(name)) << name;
        }
        EXPECT_EQ(HighScores(*rig.table()),
                  WithEntry(WithEntry(listBefore, "ACE", finalScore), "AAA", secondScore));
        summary = Summary(*rig.table());
        rig.stop();
    }
    const fs::path profile = FindProfile(home);
    ASSERT_FALSE(profile.empty()) << "no profile.dat under " << home;
    struct stat info {};
    ASSERT_EQ(stat(profile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_TRUE(RunInFreshProcess({{"QO_ACCEPTANCE_PROFILE_GAMES", std::to_string(booked)},
                                   {"QO_ACCEPTANCE_PROFILE_SUMMARY", summary},
                                   {"QO_ACCEPTANCE_PROFILE_HOME", home.string()}},
                                  "GameProfile.AFreshProcessReadsTheSavedProfile", home / "fresh.txt"))
        << "see " << (home / "fresh.txt");
    if (!HasFailure())
        fs::remove_all(home);
}

} // namespace
} // namespace acceptance
