// The program's resident memory over a long headless run without a read-back: the main menu
// held for 3,000 frames, and a game on the demo table for 3,000 frames. After frame 400 (the
// start-up, the splash and the first flow changes are done by then) the peak resident size the
// system reports may grow by 5 MB at most. Without --png nothing reads a frame back, so whatever
// the frames leave queued or kept must be let go by the frames themselves.
//
// Each run is the whole program in this process (`runProgram`, as the menu road); the program
// starts once per process, so each test is run in a fresh process of its own. Under
// AddressSanitizer that process runs without the allocator's quarantine: freed blocks kept back
// for a quarter of a gigabyte would be resident growth no program of ours owns. The driver's
// rasterizer threads are on there: without them a software driver draws a full scene at once
// and the growth this guards against stays hidden below a scene's size.

#include "acceptance/GameScript.h"
#include "acceptance/OfflineNetwork.h"

#include "App/Driver.h"
#include "App/ShellSeams.h"
#include "Main/Program.h"
#include "demo/DemoTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace acceptance {
namespace {

constexpr long kRunFrames = 3000, kSettledFrame = 400;
constexpr long kAllowedGrowthKb = 5 * 1024;

// A "Vm...:" line of /proc/self/status in kB; -1 when missing.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

struct MemoryWatch {
    static MemoryWatch* current;
    long frame = 0;
    long settledRss = -1;   // at the settled frame
    bool peakReset = false; // the peak was set back to the resident size there
    long lastPeak = -1;     // at the last frame
    long peakRss = -1;      // the largest resident size sampled after the settled frame

    static void OnFrame(long number) { current->Frame(number); }

    void Frame(long number) {
        frame = number;
        if (number == kSettledFrame) {
            // From here on the system's peak counts from the resident size now.
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
            clear.flush();
            peakReset = bool(clear);
            settledRss = StatusKb("VmRSS");
        }
        if (number > kSettledFrame)
            peakRss = std::max(peakRss, StatusKb("VmRSS"));
        if (number == kRunFrames)
            lastPeak = StatusKb("VmHWM");
    }

    // The growth of the peak after the settled frame.
    long GrowthKb() const { return (peakReset ? std::max(lastPeak, peakRss) : peakRss) - settledRss; }
};
MemoryWatch* MemoryWatch::current = nullptr;

// A fresh home folder for the run.
fs::path RunHome(const std::string& name) {
    const fs::path home = fs::temp_directory_path() / ("qo-memory-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "data");
    return home;
}

// The program for the run's frames headless at 320x240 with the fixed frame time, its data the
// demo table's; extra arguments after those.
void RunWatched(const fs::path& home, std::vector<std::string> extra, MemoryWatch& watch) {
    qotest::DemoTable::playable().writeTable((home / "data").string());
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(variable, home.c_str(), 1);
    const std::string program = std::string(QO_PROGRAM_FOLDER) + "/pinball", data = (home / "data").string(),
                      frames = std::to_string(kRunFrames);
    std::vector<std::string> words = {program,    "--headless", "--fixed-dt", "--size", "320x240",
                                      "--frames", frames,       "--data",     data};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    MemoryWatch::current = &watch;
    driverFrameHook = &MemoryWatch::OnFrame;
    const OfflineNetwork offline;
    const int status = runProgram(int(argv.size()), argv.data());
    driverFrameHook = nullptr;
    MemoryWatch::current = nullptr;
    Seams::reset();
    EXPECT_EQ(status, 0);
}

// Runs the named test of this suite again in a fresh process, with the software driver's
// rasterizer threads as a player's machine has them (the suite's own environment turns them off)
// and, in sanitizer builds, without the quarantine; true when it ran there.
bool RunAlone(const std::string& test) {
    if (std::getenv("QO_MEMORY_RUN"))
        return false;
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=0";
    const fs::path log = fs::temp_directory_path() / ("qo-memory-" + std::to_string(getpid()) + ".txt");
    const bool passed =
        RunInFreshProcess({{"QO_MEMORY_RUN", "1"}, {"ASAN_OPTIONS", asan}, {"LP_NUM_THREADS", "4"}},
                          "ProgramMemory." + test, log);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(passed) << text.str();
    fs::remove(log);
    return true;
}

TEST(ProgramMemory, TheMainMenuHeldHeadlessWithoutReadBackKeepsItsPeakResidentSize) {
    if (RunAlone("TheMainMenuHeldHeadlessWithoutReadBackKeepsItsPeakResidentSize"))
        return;
    const fs::path home = RunHome("menu");
    MemoryWatch watch;
    RunWatched(home, {}, watch);
    ASSERT_EQ(watch.frame, kRunFrames);
    EXPECT_LE(watch.GrowthKb(), kAllowedGrowthKb)
        << "resident " << watch.settledRss << " kB at frame " << kSettledFrame << ", peak " << watch.peakRss
        << " kB sampled and " << watch.lastPeak << " kB reported by frame " << kRunFrames;
    fs::remove_all(home);
}

TEST(ProgramMemory, AGameOnTheDemoTableWithoutReadBackKeepsItsPeakResidentSize) {
    if (RunAlone("AGameOnTheDemoTableWithoutReadBackKeepsItsPeakResidentSize"))
        return;
    const fs::path home = RunHome("table");
    // Both flippers flick every second; every ten seconds the plunger serves a ball and the
    // start key begins a new game once one is over.
    std::string keys;
    for (long frame = 60; frame + 40 < kRunFrames; frame += 60) {
        const std::string at = std::to_string(frame), later = std::to_string(frame + 8);
        if (frame % 600 == 60)
            keys += at + " space down\n" + std::to_string(frame + 30) + " space up\n";
        else if (frame % 600 == 300)
            keys += at + " s down\n" + later + " s up\n";
        else
            keys += at + " z down\n" + at + " m down\n" + later + " z up\n" + later + " m up\n";
    }
    const fs::path input = home / "keys.txt";
    std::ofstream(input) << keys;
    MemoryWatch watch;
    RunWatched(home, {"--table", "demo", "--input", input.string()}, watch);
    ASSERT_EQ(watch.frame, kRunFrames);
    EXPECT_LE(watch.GrowthKb(), kAllowedGrowthKb)
        << "resident " << watch.settledRss << " kB at frame " << kSettledFrame << ", peak " << watch.peakRss
        << " kB sampled and " << watch.lastPeak << " kB reported by frame " << kRunFrames;
    fs::remove_all(home);
}

} // namespace
} // namespace acceptance
