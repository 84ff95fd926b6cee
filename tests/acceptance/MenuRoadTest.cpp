// The menu road: the program as the run command starts it (headless, 320x240, the key script
// tests/acceptance/data/menu_road_input.txt, so a fixed frame time; a fresh profile in a temporary
// folder; the demo table installed) plays the splash, the collection's first start, the demo's
// table page, the first-start tutorial (skipped), loading, a tap and a drag on the plunger zone, a
// game to game over with the initials "ACE", the result counting up, Home, loading and the
// collection again. Its flow changes and screen events, each with its frame, must equal
// tests/acceptance/data/menu_road_events.txt (a mismatch shown as a line diff); frames along the
// road must match their goldens under tests/acceptance/golden/; the profile saved at exit, read by
// a fresh process, holds the game. QO_WRITE_ACCEPTANCE_RECORDS=1 (exactly) rewrites the record and
// the goldens and fails; under CI=true it is refused. The program starts once per process, so the road
// needs a process of its own (as CTest runs each test): after a rig's program in the same process the
// menus do not come up.

#include "acceptance/GameScript.h"
#include "acceptance/OfflineNetwork.h"
#include "acceptance/Records.h"
#include "acceptance/RoadWatch.h"

#include "App/Driver.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "App/UserProfile.h"
#include "Main/Program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QO_ROAD_LEAK_CHECK 1
#endif

namespace acceptance {
namespace {

// The key script: in the collection the first arrow shows the focus, the next moves it off the
// demo's icon and back; Enter opens the table page, Enter on Play, the tutorial skipped with
// Backspace, loading, then the table, held under the offline achievements notice until a tap on
// its OK. A drag on the plunger's zone launches ball 1; the space key plunges the later
// balls, both flipper keys held play on a ball resting between the flipper tips. The initials: the
// plunger takes "A", the right flipper moves on two letters each time, the plunger takes "C" and
// "E" and ends the entry. Backspace on the counted result goes Home.

// The road's last frame, the frame whose result screen shows the counted score, and the frames
// read back against their goldens.
constexpr long roadFrames = 2020, resultFrame = 1940;
const std::map<long, std::string> goldenFrames = {
    {200, "road_splash"},         {306, "road_collection"},
    {380, "road_table_page"},     {460, "road_tutorial"},
    {493, "road_loading"},        {555, "road_hud"},
    {resultFrame, "road_result"}, {roadFrames, "road_collection_return"},
};

// What the running program shows, frame by frame.
struct Road : RoadWatch {
    static Road* current;

    std::string score;
    int leaks = -1;

    static void OnFrame(long frame) { current->Frame(frame); }

    void Frame(long number) {
        RoadWatch::Frame(number);
        if (number == resultFrame)
            score = ResultScoreText();
        const auto golden = goldenFrames.find(number);
        if (golden != goldenFrames.end())
            ExpectRoadFrame(golden->second, number);
#ifdef QO_ROAD_LEAK_CHECK
        // Back on the collection: whatever the table's flow object held is gone.
        if (number == roadFrames)
            leaks = __lsan_do_recoverable_leak_check();
#endif
    }
};
Road* Road::current = nullptr;

fs::path RoadHome() {
    return fs::temp_directory_path() / ("qo-menu-road-" + std::to_string(getpid()));
}

// Run by the road below in a process of its own: the profile the road saved, loaded afresh by
// the program on the demo table.
TEST(MenuRoad, AFreshProcessReadsTheRoadsProfile) {
    const char* home = std::getenv("QO_MENU_ROAD_HOME");
    const char* score = std::getenv("QO_MENU_ROAD_SCORE");
    if (!home || !score)
        GTEST_SKIP() << "started by TheProgramPlaysTheMenuRoadThroughAGameBackToTheCollection";
    // The rig's program has no folder of its own: the working one stands in for it, and the
    // road's profile needs the GUI packages there.
    ASSERT_EQ(chdir(QO_PROGRAM_FOLDER), 0);
    GameRig rig(home, false);
    ASSERT_TRUE(rig.start());
    // The table.cfg defaults and the road's game.
    EXPECT_EQ(HighScores(*rig.table()),
              WithEntry({{"ACE", 2000000}, {"BOB", 1000000}}, "ACE", std::atoll(score)));
    EXPECT_EQ(userProfile.aaSection().values.ratingPrompt, 1);
    EXPECT_EQ(userProfile.aaSection().values.tutorialDone, 1) << "the tutorial was offered";
    rig.stop();
}

TEST(MenuRoad, TheProgramPlaysTheMenuRoadThroughAGameBackToTheCollection) {
    unsetenv("QO_UPDATE_GOLDENS");
    const fs::path home = RoadHome();
    fs::remove_all(home);
    fs::create_directories(home / "data");
    qotest::DemoTable::playable().writeTable((home / "data").string());
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(variable, home.c_str(), 1);

    Road road;
    Road::current = &road;
    driverFrameHook = &Road::OnFrame;
    // The program's folder is the build's, where its GUI packages are.
    const std::string program = std::string(QO_PROGRAM_FOLDER) + "/pinball",
                      input = std::string(QO_ACCEPTANCE_DATA) + "/menu_road_input.txt",
                      data = (home / "data").string(), frames = std::to_string(roadFrames);
    const char* argv[] = {program.c_str(), "--headless", "--size",     "320x240", "--frames",
                          frames.c_str(),  "--data",     data.c_str(), "--input", input.c_str()};
    const OfflineNetwork offline;
    const int status = runProgram(int(std::size(argv)), argv);
    driverFrameHook = nullptr;
    Road::current = nullptr;
    // The program's wiring stays behind in this process; later tests start from the shell's own.
    Seams::reset();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(road.frame, roadFrames);

    // Each flow object once, in order; the start-up object stays 2 s of frame time at least.
    // (Before the GUI's start-up object: none, then the platform's own launch object.)
    std::vector<std::string> order;
    for (const std::string& line : road.lines)
        if (!order.empty() || line.find(" flow cGUIStarterObject") != std::string::npos)
            order.push_back(line.substr(line.find(" flow ") + 6));
    EXPECT_EQ(order, (std::vector<std::string>{"cGUIStarterObject", "cGUISplashObjectP1",
                                               "cGUISplashObjectP2", "cGUIMainMenuGameFlowObject",
                                               "GameFlowObject_Table", "cGUIMainMenuGameFlowObject"}));
    for (size_t i = 1; i < road.lines.size(); ++i)
        if (road.lines[i - 1].find(" flow cGUIStarterObject") != std::string::npos) {
            EXPECT_GE(std::atol(road.lines[i].c_str()) - std::atol(road.lines[i - 1].c_str()), 120)
                << road.lines[i];
        }

    std::vector<std::string> record = road.Record();
    record.push_back("score " + road.score);
    ExpectRecord(record, "menu_road_events.txt");
    if (Writing())
        return;

#ifdef QO_ROAD_LEAK_CHECK
    EXPECT_EQ(road.leaks, 0) << "LeakSanitizer found leaks after the table's flow object went";
#endif

    // The will-terminate save, owner-only; read by a fresh process.
    const fs::path profile = FindProfile(home);
    ASSERT_FALSE(profile.empty()) << "no profile.dat under " << home;
    struct stat info {};
    ASSERT_EQ(stat(profile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string digits;
    for (char c : road.score)
        if (c >= '0' && c <= '9')
            digits += c;
    ASSERT_FALSE(digits.empty()) << "the result showed no score: " << road.score;
    EXPECT_TRUE(RunInFreshProcess({{"QO_MENU_ROAD_HOME", home.string()}, {"QO_MENU_ROAD_SCORE", digits}},
                                  "MenuRoad.AFreshProcessReadsTheRoadsProfile", home / "fresh.txt"))
        << "see " << (home / "fresh.txt");
    if (!HasFailure())
        fs::remove_all(home);
}

} // namespace
} // namespace acceptance
