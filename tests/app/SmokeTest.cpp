// The game program itself: headless frames written as PNG files (a fixed-time run's splash and
// main menu against goldens), the windowed driver on SDL's off-screen video driver, signals, and
// a machine without a GL context.

#include "Qo/SharedConstants.h"
#include "demo/DemoTableNames.h"
#include "support/FailureOutput.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

fs::path scratch(const std::string& name) {
    fs::path folder = fs::temp_directory_path() / ("pinball-smoke-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with the arguments under the extra environment (shell words).
GameRun runGame(const std::string& environment, const std::string& arguments, const fs::path& folder) {
    const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    // The program's own folders (the player's profile among them) stay inside the scratch folder.
    const std::string folders = "XDG_CONFIG_HOME='" + (folder / "config").string() + "' XDG_CACHE_HOME='" +
                                (folder / "cache").string() + "' XDG_DATA_HOME='" +
                                (folder / "data-home").string() + "' ";
    const std::string command = "env " + folders + environment + " '" + std::string(QO_GAME_PROGRAM) + "' " +
                                arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    GameRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

int countFrames(const fs::path& folder) {
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        frames += entry.path().filename().string().rfind("frame-", 0) == 0;
    return frames;
}

std::vector<unsigned char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The PNG against tests/app/golden/<name>.png, every channel within 2. A mismatch says how many
// pixels missed and where the first is, and copies the frame as <name>.actual.png into
// "golden-failures/" beside the test program; QO_UPDATE_GOLDENS=1 (never set in CI) rewrites the golden.
// Up to `allowed` pixels may miss.
::testing::AssertionResult matchesGolden(const fs::path& png, const std::string& name, int allowed = 0) {
    const fs::path golden = fs::path(QO_APP_GOLDENS) / (name + ".png");
    if (const char* update = std::getenv("QO_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        fs::copy_file(png, golden, fs::copy_options::overwrite_existing);
        return ::testing::AssertionSuccess();
    }
    int w = 0, h = 0, gw = 0, gh = 0, channels = 0;
    unsigned char* actual = stbi_load(png.c_str(), &w, &h, &channels, 4);
    unsigned char* expected = stbi_load(golden.c_str(), &gw, &gh, &channels, 4);
    std::string failure;
    if (!actual || !expected) {
        failure = "cannot read " + (actual ? golden : png).string();
    } else if (w != gw || h != gh) {
        failure = png.string() + " is " + std::to_string(w) + "x" + std::to_string(h) + ", the golden " +
                  std::to_string(gw) + "x" + std::to_string(gh);
    } else {
        int missed = 0, first = -1;
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(actual[i * 4 + c]) - int(expected[i * 4 + c])) > 2) {
                    first = first < 0 ? i : first;
                    ++missed;
                    break;
                }
        if (missed > allowed)
            failure = name + ": " + std::to_string(missed) + " pixels differ, the first at " +
                      std::to_string(first % w) + "," + std::to_string(first / w);
    }
    if (actual)
        stbi_image_free(actual);
    if (expected)
        stbi_image_free(expected);
    if (failure.empty())
        return ::testing::AssertionSuccess();
    std::error_code ignored;
    const std::string actualPath = qotest::failureOutputPath(name + ".actual.png");
    fs::copy_file(png, actualPath, fs::copy_options::overwrite_existing, ignored);
    return ::testing::AssertionFailure() << failure << " (actual frame: " << actualPath << ")";
}

// The fixed-time run's frames: the starter waits 2 s (120 frames), the splash plays its two
// one-second clips, and the main menu shows from frame 262 on.
constexpr int kSplashFrame = 200, kMenuFrame = 300;

std::string frameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    return name;
}

TEST(Game, AFixedTimeRunShowsTheSplashThenTheMainMenuTheSameEveryTime) {
    const fs::path folder = scratch("headless");
    std::vector<std::vector<unsigned char>> lastFrames;
    for (const char* run : {"png", "again"}) {
        const GameRun result =
            runGame("",
                    "--headless --fixed-dt --size 320x240 --frames " + std::to_string(kMenuFrame) +
                        " --png '" + (folder / run).string() + "'",
                    folder);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(countFrames(folder / run), kMenuFrame);
        // The start-up steps, then the main menu, each said once.
        EXPECT_NE(result.out.find("start-up step 1: PreInit"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("start-up step 9: ChangeGameFlow"), std::string::npos) << result.out;
        const size_t menu = result.out.find("main menu, frame ");
        EXPECT_NE(menu, std::string::npos) << result.out;
        EXPECT_NE(result.out.find("CollectionScreen", menu), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("main menu", menu + 1), std::string::npos) << result.out;
        // No GL call was tried off the thread that holds the context (the loader thread's).
        EXPECT_EQ(result.err.find("Failed to set current context"), std::string::npos) << result.err;
        lastFrames.push_back(readBytes(folder / run / frameName(kMenuFrame)));
    }
    EXPECT_TRUE(matchesGolden(folder / "png" / frameName(kSplashFrame), "smoke_splash"));
    EXPECT_TRUE(matchesGolden(folder / "png" / frameName(kMenuFrame), "smoke_menu"));
    // Both runs alike frame for frame, the flow changes' hand-overs included.
    std::vector<std::string> differing;
    for (int frame = 1; frame <= kMenuFrame; ++frame)
        if (readBytes(folder / "png" / frameName(frame)) != readBytes(folder / "again" / frameName(frame)))
            differing.push_back(frameName(frame));
    EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
    fs::remove_all(folder);
}

#ifdef QO_MAKE_DEMO_TABLE
// The demo table's game data written by the run command's writer into folder/data.
fs::path writeDemoData(const fs::path& folder) {
    const fs::path data = folder / "data";
    const std::string command = "'" + std::string(QO_MAKE_DEMO_TABLE) + "' '" + data.string() + "'";
    return std::system(command.c_str()) == 0 ? data : fs::path();
}

// How many colours the picture shows.
int colourCount(const fs::path& png) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    if (!pixels)
        return 0;
    std::set<uint32_t> colours;
    for (int i = 0; i < w * h; ++i)
        colours.insert(uint32_t(pixels[i * 4]) << 16 | uint32_t(pixels[i * 4 + 1]) << 8 | pixels[i * 4 + 2]);
    stbi_image_free(pixels);
    return int(colours.size());
}

// Where the demo ball's colour shows in the picture: the centre of its pixels (every channel
// within 40 of the ball's material, which no other material comes near), if there are 20.
std::optional<std::pair<double, double>> ballSeen(const fs::path& png) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    if (!pixels)
        return std::nullopt;
    double x = 0, y = 0;
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
        bool ball = true;
        for (int c = 0; c < 3; ++c)
            ball = ball &&
                   std::abs(int(pixels[i * 4 + c]) - int(255 * qotest::demo::ballColour[c] + 0.5f)) <= 40;
        if (ball) {
            x += i % w;
            y += i / w;
            ++count;
        }
    }
    stbi_image_free(pixels);
    if (count < 20)
        return std::nullopt;
    return std::make_pair(x / count, y / count);
}

fs::path framePng(const fs::path& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    return folder / name;
}

TEST(Game, TheNamedInstalledTableIsPlayedInPlaceOfTheFirstScreen) {
    const fs::path folder = scratch("table");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    const GameRun run = runGame("",
                                "--headless --size 320x240 --frames 90 --png '" + (folder / "png").string() +
                                    "' --data '" + data.string() + "' --table demo",
                                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countFrames(folder / "png"), 90);
    EXPECT_EQ(run.out.find("main menu"), std::string::npos) << run.out;
    // The table and its display are drawn (not the menus). The demo's game
    // starts at once, and while its balls wait the view shows the playfield and the display.
    EXPECT_GT(colourCount(folder / "png" / "frame-00090.png"), 4);
    fs::remove_all(folder);
}

// The run command's smoke run of the demo table (tools/test.sh): the key script pulls the
// plunger at frame 240 and lets it go at frame 270. Headless and in a window on SDL's
// off-screen video. The ball waits in sight before the release and is seen elsewhere, in play,
// after it. (A frame advances the game by its own time, 1/60 to 1/20 s, so where the ball is in
// a given frame depends on the machine: on a slow one the stuck-ball barrier parks the waiting
// ball out of sight before the press, and the launched ball can leave the view or drain before
// the last frame. The first frame that shows it stands for "before the release", and any frame
// after the release that shows it away from there for "in play".)
TEST(Game, TheDemoTablesSmokeRunPlaysItsKeyScriptToTheLastFrame) {
    const fs::path folder = scratch("demo-smoke");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    const std::string input = std::string(QO_ACCEPTANCE_DATA) + "/smoke_input.txt";
    for (const bool windowed : {false, true}) {
        const fs::path png = folder / (windowed ? "window" : "headless");
        const GameRun run = runGame(windowed ? "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0" : "",
                                    std::string(windowed ? "" : "--headless ") +
                                        "--size 320x240 --frames 300 --png '" + png.string() + "' --data '" +
                                        data.string() + "' --table demo --input '" + input + "'",
                                    folder);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countFrames(png), 300);
        EXPECT_GT(colourCount(png / "frame-00300.png"), 4);
        std::optional<std::pair<double, double>> waiting;
        for (int frame = 1; frame < 270 && !waiting; ++frame)
            waiting = ballSeen(framePng(png, frame));
        ASSERT_TRUE(waiting) << "no frame before the release shows the ball" << (windowed ? " (window)" : "");
        bool inPlay = false;
        for (int frame = 271; frame <= 300 && !inPlay; ++frame)
            if (const auto seen = ballSeen(framePng(png, frame)))
                inPlay = std::hypot(seen->first - waiting->first, seen->second - waiting->second) > 20.0;
        EXPECT_TRUE(inPlay) << "no frame after the release shows the ball away from where it waited"
                            << (windowed ? " (window)" : "");
    }
    fs::remove_all(folder);
}

// How many pixels of the picture have that colour (every channel within 2).
int pixelsOf(const fs::path& png, int r, int g, int b) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    if (!pixels)
        return 0;
    int count = 0;
    for (int i = 0; i < w * h; ++i)
        count += std::abs(pixels[i * 4] - r) <= 2 && std::abs(pixels[i * 4 + 1] - g) <= 2 &&
                 std::abs(pixels[i * 4 + 2] - b) <= 2;
    stbi_image_free(pixels);
    return count;
}

// The demo table's pause in a fixed-time run: Escape (frame 150) opens the pause screen, drawn
// instead of the table (golden); Backspace (frame 200) resumes, the table shows again, and the
// plunger pulled after the resume countdown launches the waiting ball.
TEST(Game, EscapePausesTheDemoTableAndBackspaceResumesItsPlay) {
    const fs::path folder = scratch("demo-pause");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    const fs::path keys = folder / "keys.txt";
    std::ofstream(keys) << "150 escape down\n153 escape up\n200 backspace down\n203 backspace up\n"
                           "300 space down\n330 space up\n";
    const fs::path png = folder / "png";
    const GameRun run =
        runGame("",
                "--headless --fixed-dt --size 320x240 --frames 400 --png '" + png.string() + "' --data '" +
                    data.string() + "' --table demo --input '" + keys.string() + "'",
                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(countFrames(png), 400);
    // The pause screen's panel (pause_screen.qom's first material).
    const auto paused = [&](int frame) { return pixelsOf(framePng(png, frame), 13, 18, 38) > 1000; };
    EXPECT_FALSE(paused(149));
    const std::optional<std::pair<double, double>> waiting = ballSeen(framePng(png, 149));
    ASSERT_TRUE(waiting) << "the table before the pause";
    EXPECT_TRUE(paused(151));
    EXPECT_FALSE(ballSeen(framePng(png, 190))) << "the table is not drawn under the pause screen";
    EXPECT_TRUE(matchesGolden(framePng(png, 190), "demo_pause_screen", 100));
    EXPECT_FALSE(paused(299));
    EXPECT_TRUE(ballSeen(framePng(png, 299))) << "the table after the resume";
    bool inPlay = false;
    for (int frame = 331; frame <= 400 && !inPlay; ++frame)
        if (const auto seen = ballSeen(framePng(png, frame)))
            inPlay = std::hypot(seen->first - waiting->first, seen->second - waiting->second) > 20.0;
    EXPECT_TRUE(inPlay) << "no frame after the launch shows the ball away from where it waited";
    fs::remove_all(folder);
}

// The menu smoke run (tests/acceptance/data/menu_smoke_input.txt, tools/test.sh's sanitizer smoke
// stage plays it too): the menu road into the table, the offline achievement notice answered,
// Escape opens the pause screen, Home asks whether to leave the table, "Continue" leaves it: the
// loading screen, then the collection again at the last frame (golden). Headless or windowed.
void runMenuSmoke(bool windowed) {
    const fs::path folder = scratch(windowed ? "menu-smoke-window" : "menu-smoke");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    const std::string input = std::string(QO_ACCEPTANCE_DATA) + "/menu_smoke_input.txt";
    const GameRun run =
        runGame(windowed ? "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0" : "",
                std::string(windowed ? "" : "--headless ") + "--size 320x240 --frames 700 --png '" +
                    (folder / "png").string() + "' --data '" + data.string() + "' --input '" + input + "'",
                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countFrames(folder / "png"), 700);
    EXPECT_NE(run.out.find("main menu, frame 262: CollectionScreen"), std::string::npos) << run.out;
    const int allowed = windowed ? 100 : 0;
    EXPECT_TRUE(matchesGolden(folder / "png" / frameName(590), "smoke_pause", allowed)) << "after Escape";
    EXPECT_TRUE(matchesGolden(folder / "png" / frameName(700), "smoke_collection_return", allowed));
    fs::remove_all(folder);
}

TEST(Game, TheMenuSmokeRunPausesTheTableAndHomeLeadsBackToTheCollection) {
    runMenuSmoke(false);
}

TEST(Game, TheMenuSmokeRunPausesTheTableAndHomeLeadsBackToTheCollectionInAWindow) {
    runMenuSmoke(true);
}

// A fixed-time run is the same on every run and machine: the menu smoke script played 8 times,
// 4 at a time, while a busy thread spins on every core, gives the same bytes in every frame of
// every run.
TEST(Game, TheMenuSmokeRunGivesTheSameFramesEveryTimeOnABusyMachine) {
    const fs::path folder = scratch("menu-smoke-repeat");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    const std::string input = std::string(QO_ACCEPTANCE_DATA) + "/menu_smoke_input.txt";
    constexpr int kRuns = 8, kAtOnce = 4, kFrames = 700;
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    std::vector<GameRun> runs(kRuns);
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::thread> batch;
        for (int run = first; run < first + kAtOnce; ++run)
            batch.emplace_back([&, run] {
                const fs::path own = folder / ("run" + std::to_string(run));
                fs::create_directories(own);
                runs[size_t(run)] = runGame("",
                                            "--headless --size 320x240 --frames " + std::to_string(kFrames) +
                                                " --png '" + (own / "png").string() + "' --data '" +
                                                data.string() + "' --input '" + input + "'",
                                            own);
            });
        for (std::thread& thread : batch)
            thread.join();
    }
    busy = false;
    for (std::thread& thread : load)
        thread.join();
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_EQ(runs[size_t(run)].status, 0) << "run " << run << ": " << runs[size_t(run)].err;
        ASSERT_EQ(countFrames(folder / ("run" + std::to_string(run)) / "png"), kFrames) << "run " << run;
    }
    std::vector<std::string> differing;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const std::vector<unsigned char> first = readBytes(folder / "run0" / "png" / frameName(frame));
        for (int run = 1; run < kRuns; ++run)
            if (readBytes(folder / ("run" + std::to_string(run)) / "png" / frameName(frame)) != first) {
                differing.push_back(frameName(frame) + " (run " + std::to_string(run) + ")");
                break;
            }
    }
    EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
    if (!HasFailure())
        fs::remove_all(folder);
}

TEST(Game, AnUnknownTableOrABrokenPackageIsOneLineAndAFailure) {
    const fs::path folder = scratch("badtable");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    // The same data with the table's package cut short.
    const fs::path broken = folder / "broken";
    fs::create_directories(broken);
    {
        std::ifstream in(data / "demo.qop", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(broken / "demo.qop", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    // And a package of random bytes in its place.
    const fs::path noise = folder / "noise";
    fs::create_directories(noise);
    {
        std::string bytes(4096, '\0');
        unsigned state = 12345;
        for (char& b : bytes)
            b = char((state = state * 1103515245u + 12345u) >> 24);
        std::ofstream(noise / "demo.qop", std::ios::binary) << bytes;
    }
    struct Case {
        fs::path data;
        const char* table;
        std::string says;
    };
    for (const Case& c :
         {Case{data, "nope", "no installed table is named nope"}, Case{broken, "demo", "demo"},
          Case{noise, "demo", "the table package " + (noise / "demo.qop").string() + " cannot be read"}}) {
        // Frames enough for the start-up and the loader thread on a busy machine; a failure
        // ends the run at once.
        const GameRun run = runGame(
            "", "--headless --frames 600 --data '" + c.data.string() + "' --table " + c.table, folder);
        EXPECT_NE(run.status, 0) << c.table;
        std::istringstream lines(run.err);
        int ours = 0;
        for (std::string line; std::getline(lines, line);)
            ours += line.rfind("pinball:", 0) == 0;
        EXPECT_EQ(ours, 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    fs::remove_all(folder);
}
// The player's data folder is a regular file: a short table run ends well, and leaving the table
// (its profile save fails) says so on one line naming the folder and the system's reason; the
// file stays as it was. (The notice box and the once-a-run rule: UserProfileTest.)
TEST(Game, AProfileThatCannotBeSavedIsOneLineAndTheRunEndsWell) {
    const fs::path folder = scratch("unsaved");
    const fs::path data = writeDemoData(folder);
    ASSERT_FALSE(data.empty());
    const fs::path home = folder / "blocked";
    fs::create_directories(home);
    std::ofstream(home / "pinball") << "not a folder";
    const GameRun run = runGame(
        "XDG_DATA_HOME='" + home.string() + "'",
        "--headless --fixed-dt --size 64x64 --frames 30 --data '" + data.string() + "' --table demo", folder);
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("pinball:", 0) == 0)
            said.push_back(line);
    EXPECT_EQ(said, (std::vector<std::string>{"pinball: the profile cannot be saved in " +
                                              (home / "pinball").string() + ": Not a directory"}))
        << run.err;
    EXPECT_EQ(readFile(home / "pinball"), "not a folder");
    fs::remove_all(folder);
}

#endif

// A copy of the program beside copies of its GUI packages, one of them cut short (or missing): the
// start-up names that package on one line of standard error and the program fails.
TEST(Game, AnUnreadableGuiPackageIsNamedOnOneLineAndTheProgramFails) {
    const fs::path folder = scratch("badgui");
    const fs::path program = fs::path(QO_GAME_PROGRAM);
    const char* const packages[] = {"gui_cfg.qop", "gui.qop", "txt.qop", "gui_sfx.qop"};
    for (const char* broken : packages) {
        for (const bool missing : {false, true}) {
            const fs::path copy = folder / "program";
            fs::remove_all(copy);
            fs::create_directories(copy);
            fs::copy_file(program, copy / "pinball");
            for (const char* package : packages) {
                if (std::string(package) != broken) {
                    fs::copy_file(program.parent_path() / package, copy / package);
                } else if (!missing) {
                    const std::vector<unsigned char> bytes = readBytes(program.parent_path() / package);
                    std::ofstream(copy / package, std::ios::binary)
                        .write(reinterpret_cast<const char*>(bytes.data()),
                               std::streamsize(bytes.size() / 2));
                }
            }
            const fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
            const std::string command = "env XDG_CONFIG_HOME='" + (folder / "config").string() +
                                        "' XDG_CACHE_HOME='" + (folder / "cache").string() +
                                        "' XDG_DATA_HOME='" + (folder / "data-home").string() + "' '" +
                                        (copy / "pinball").string() + "' --headless --frames 60 >'" +
                                        out.string() + "' 2>'" + err.string() + "'";
            const int raw = std::system(command.c_str());
            const std::string errors = readFile(err);
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0) << broken << " " << errors;
            std::istringstream lines(errors);
            int ours = 0;
            for (std::string line; std::getline(lines, line);)
                ours += line.rfind("pinball:", 0) == 0;
            EXPECT_EQ(ours, 1) << errors;
            EXPECT_NE(errors.find(std::string("the GUI package ") + broken + " cannot be read"),
                      std::string::npos)
                << errors;
        }
    }
    fs::remove_all(folder);
}

TEST(Game, AKeyScriptWithABadLineIsRefusedBeforeTheRun) {
    const fs::path folder = scratch("badinput");
    std::ofstream(folder / "keys.txt") << "10 space down\n20 space sideways\n";
    const GameRun run =
        runGame("", "--headless --frames 5 --input '" + (folder / "keys.txt").string() + "'", folder);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("line 2:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("start-up step"), std::string::npos) << run.out;
    fs::remove_all(folder);
}

TEST(Game, TheWindowedDriverRunsOnSdlsOffscreenVideo) {
    const fs::path folder = scratch("windowed");
    // SDL's EGL and Mesa keep memory to the end of the process.
    const GameRun run = runGame("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0",
                                "--fixed-dt --size 320x240 --frames " + std::to_string(kMenuFrame) +
                                    " --png '" + (folder / "png").string() + "'",
                                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countFrames(folder / "png"), kMenuFrame);
    // The window's surface smooths the title's letters a little differently: about 250 edge
    // pixels; anything more is a different picture.
    EXPECT_TRUE(matchesGolden(folder / "png" / frameName(kMenuFrame), "smoke_menu", 500));
    fs::remove_all(folder);
}

TEST(Game, WithoutAGlContextItSaysSoOnOneLineAndFails) {
    const fs::path folder = scratch("nogl");
    const GameRun run =
        runGame("LIBGL_DRIVERS_PATH=/nonexistent EGL_LOG_LEVEL=fatal", "--headless --frames 3", folder);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("no OpenGL ES 2.0 context"), std::string::npos) << run.err;
    fs::remove_all(folder);
}

TEST(Game, AStopSignalEndsTheRunWithStatusZero) {
    struct Case {
        int signal;
        bool windowed;
    };
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
        const int signal = c.signal;
        const fs::path folder = scratch("signal");
        const fs::path out = folder / "stdout.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen(out.c_str(), "w", stdout);
            setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (folder / "data-home").c_str(), 1);
            if (c.windowed) {
                setenv("SDL_VIDEODRIVER", "offscreen", 1);
                setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
                execl(QO_GAME_PROGRAM, QO_GAME_PROGRAM, "--size", "64x64", static_cast<char*>(nullptr));
            } else {
                execl(QO_GAME_PROGRAM, QO_GAME_PROGRAM, "--headless", "--size", "64x64",
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        // Until the main menu shows, then the signal.
        for (int i = 0; i < 6000 && readFile(out).find("main menu") == std::string::npos; ++i)
            usleep(10000);
        EXPECT_NE(readFile(out).find("main menu"), std::string::npos);
        kill(child, signal);
        int raw = 0;
        ASSERT_EQ(waitpid(child, &raw, 0), child);
        EXPECT_TRUE(WIFEXITED(raw)) << "signal " << signal << (c.windowed ? " windowed" : "");
        EXPECT_EQ(WEXITSTATUS(raw), 0) << "signal " << signal << (c.windowed ? " windowed" : "");
        fs::remove_all(folder);
    }
}

// A bad option, a data folder that is not there and a frame folder that cannot be made are
// refused before the start-up, on one line that names the folder and why.
TEST(Game, ABadOptionIsRefused) {
    const fs::path folder = scratch("options");
    const std::string file = (folder / "file").string();
    std::ofstream(file) << "not a folder";
    struct Case {
        std::string arguments;
        std::string says;
    };
    for (const Case& c :
         {Case{"--frames 0", "--frames"}, Case{"--size 12", "--size"}, Case{"--bogus", "usage"},
          Case{"--frames", "usage"},
          Case{"--data '" + file + "-nowhere'", "the data folder " + file + "-nowhere does not exist"},
          Case{"--data '" + file + "'", "the data folder " + file + " cannot be used: Not a directory"},
          Case{"--png '" + file + "/frames'",
               "the frame folder " + file + "/frames cannot be used: Not a directory"}}) {
        const GameRun run = runGame("", "--headless " + c.arguments, folder);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("start-up step"), std::string::npos) << run.out;
    }
    fs::remove_all(folder);
}

} // namespace
