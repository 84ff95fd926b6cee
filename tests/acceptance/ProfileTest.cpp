// The player's data on disk: leaving the table (the flow object's destroy) saves
// "profile.dat" (mode 0600), and a fresh process of this test program, started on the same
// home, plays the table on it.

#include "acceptance/GameRig.h"

#include "glcore/support/LogicHarness.h"
#include "glcore/support/SnippetLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace acceptance {
namespace {

// The booking "GAMES" as the logic reads it (all-time value), or -1 when nothing answered.
long long GamesBooked(GLTable& table) {
    gltest::HarnessProbe::Log().clear();
    GLTarget* booking = gltest::Find<GLTarget>(table, "sv_int");
    if (!booking || !gltest::CallSlot(booking, "get", 0LL))
        return -1;
    long long value = -1;
    for (const gltest::ProbeEntry& e : gltest::HarnessProbe::Log())
        if (e.object == "sv_int.valueAllTime")
            value = std::stoll(e.value);
    return value;
}

fs::path FindProfile(const fs::path& home) {
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "profile.dat")
            return entry.path();
    return {};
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
    // The games the first process booked and this one's.
    const char* booked = std::getenv("QO_ACCEPTANCE_PROFILE_GAMES");
    ASSERT_NE(booked, nullptr);
    EXPECT_EQ(GamesBooked(*rig.table()), std::stoll(booked) + 1);
}

TEST(GameProfile, TheProfileIsSavedOnLeavingAndReadByAFreshProcess) {
    const fs::path home =
        fs::temp_directory_path() / ("qo-acceptance-" + std::to_string(getpid()) + "-profile");
    // The profile held in memory outlives a rig: earlier games of this process count too.
    long long booked = -1;
    {
        GameRig rig(home);
        ASSERT_TRUE(rig.start());
        for (int i = 0; i < 10; ++i)
            rig.step();
        booked = GamesBooked(*rig.table());
        EXPECT_GE(booked, 1);
        rig.stop();
    }
    const fs::path profile = FindProfile(home);
    ASSERT_FALSE(profile.empty()) << "no profile.dat under " << home;
    struct stat info {};
    ASSERT_EQ(stat(profile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string command = "env QO_ACCEPTANCE_PROFILE_GAMES=" + std::to_string(booked) +
                                " QO_ACCEPTANCE_PROFILE_HOME='" + home.string() + "' /proc/" +
                                std::to_string(getpid()) +
                                "/exe --gtest_filter=GameProfile.AFreshProcessReadsTheSavedProfile >'" +
                                (home / "fresh.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see " << (home / "fresh.txt");
    if (!HasFailure())
        fs::remove_all(home);
}

} // namespace
} // namespace acceptance
