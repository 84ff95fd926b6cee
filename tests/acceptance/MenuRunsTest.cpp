// The menus under hurried and careless hands, through the program itself (its entry's run in
// this process, headless, 320x240, a fresh profile in a temporary folder, key scripts written
// by the test, so a fixed frame time):
// - Play pressed twice on the table page, the second press 1 to 8 frames after the first was let
//   go, at the first start (the tutorial offered) and again once the tutorial was seen: the table
//   comes exactly once each time;
// - a table package that is listed but cannot be loaded (cut short, or its entries random bytes):
//   Play ends the loading screen with a box saying so, the collection comes back and the profile
//   on disk stays as it was;
// - 3,000 frames of random menu and table keys (a fixed seed, Enter the likeliest) from the
//   splash on: the run ends normally.
// Under the sanitizer build any use after free or leak ends the test's process with a report.
// The program starts once per process: each run is a test of its own (CTest runs each test in a
// process of its own).

#include "acceptance/GameScript.h"
#include "acceptance/OfflineNetwork.h"
#include "acceptance/RoadWatch.h"

#include "App/Driver.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxHandler.h"
#include "Main/Program.h"
#include "demo/DemoTable.h"
#include "gui/support/GoldenImage.h"
#include "gui/support/ImageTolerance.h"
#include "gui/support/RecordingHost.h"
#include "kelgui/support/ScreenEventRecord.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace acceptance {
namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the running program shows, frame by frame: its flow objects, screen events and the boxes
// on the message-box channel, each line led by its frame.
struct Watch : RoadWatch {
    static Watch* current;

    const void* box = nullptr;
    int tables = 0; // how often a table's flow object became current
    // Called after every frame.
    std::function<void(long)> each;

    static void OnFrame(long frame) { current->Frame(frame); }

    void Frame(long number) {
        const size_t before = lines.size();
        RoadWatch::Frame(number);
        tables += lines.size() > before && flowClass == "GameFlowObject_Table";
        const cGUIMsgBoxInstance* shown = cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownBox();
        if (shown != box && shown != nullptr)
            lines.push_back(std::to_string(number) + " box " + qotest::Utf8(shown->m_Text));
        box = shown;
        if (each)
            each(number);
    }

    std::string Text() const {
        std::string text;
        for (const std::string& line : Record())
            text += line + "\n";
        return text;
    }
    // The frame of the first line containing `what` after frame `from`; -1 when none does.
    long FirstAfter(long from, const std::string& what) const {
        for (const std::string& line : Record())
            if (std::atol(line.c_str()) > from && line.find(what) != std::string::npos)
                return std::atol(line.c_str());
        return -1;
    }
};
Watch* Watch::current = nullptr;

// How many pixels of two frames of one size differ by more than the GUI images' tolerance in a
// colour channel.
long DifferingPixels(const qotest::Image& a, const qotest::Image& b) {
    long missed = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const qotest::Rgba &p = a.pixels[i], &q = b.pixels[i];
        missed += std::abs(p.r - q.r) > qotest::imageChannelTolerance ||
                  std::abs(p.g - q.g) > qotest::imageChannelTolerance ||
                  std::abs(p.b - q.b) > qotest::imageChannelTolerance;
    }
    return missed;
}

// A home folder of this process with the game data folder "data" in it.
class MenuRun {
public:
    explicit MenuRun(const std::string& name)
        : home(fs::temp_directory_path() / ("qo-menu-runs-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(home);
        fs::create_directories(home / "data");
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(variable, home.c_str(), 1);
    }
    ~MenuRun() {
        if (!::testing::Test::HasFailure())
            fs::remove_all(home);
    }

    fs::path data() const { return home / "data"; }

    // The program on the key script for that many frames; its exit status.
    int Run(const std::string& keys, long frames) {
        const fs::path input = home / "keys.txt";
        std::ofstream(input) << keys;
        Watch::current = &watch;
        driverFrameHook = &Watch::OnFrame;
        const std::string program = std::string(QO_PROGRAM_FOLDER) + "/pinball",
                          count = std::to_string(frames), folder = data().string(), script = input.string();
        const char* argv[] = {program.c_str(), "--headless", "--size",       "320x240", "--frames",
                              count.c_str(),   "--data",     folder.c_str(), "--input", script.c_str()};
        const OfflineNetwork offline;
        const int status = runProgram(int(std::size(argv)), argv);
        driverFrameHook = nullptr;
        Watch::current = nullptr;
        // The program's wiring stays behind in this process.
        Seams::reset();
        return status;
    }

    const fs::path home;
    Watch watch;
};

// Key lines: a press of `key` held one frame at `frame`.
std::string Press(long frame, const char* key) {
    return std::to_string(frame) + " " + key + " down\n" + std::to_string(frame + 1) + " " + key + " up\n";
}

// To the demo's table page as the menu smoke run goes there: the demo's icon, the only table, has
// the focus (the empty cells take none), Enter opens its page (shown from frame 337).
std::string ToTablePage(long from) {
    return Press(from + 30, "enter");
}

// ---- Play pressed twice ----

class MenuRunsDoublePlay : public ::testing::TestWithParam<int> {};

// The first double press comes at the first start: Play starts the tutorial offer (the tutorial
// shows at once), Backspace skips it and the table loads. The achievements notice is answered,
// Escape pauses, Home asks and Enter leaves for the collection, whose focus is still on the demo:
// Enter opens its page again. The second double press finds the
// tutorial seen: the offer ends at once and the game is handed to the loading screen straight
// away, while the page is still shown.
TEST_P(MenuRunsDoublePlay, ThePageStartsTheTableOnceWhenPlayIsPressedTwice) {
    const int gap = GetParam();
    MenuRun run("double-" + std::to_string(gap));
    qotest::DemoTable::playable().writeTable(run.data().string());
    const long again = 392 + gap, later = 802 + gap;
    const std::string keys = ToTablePage(280) + Press(390, "enter") + Press(again, "enter") +
                             Press(470, "backspace") + Press(560, "enter") + Press(580, "escape") +
                             Press(620, "home") + Press(660, "enter") + Press(720, "enter") +
                             Press(800, "enter") + Press(later, "enter");
    ASSERT_EQ(run.Run(keys, 950), 0);
    const Watch& watch = run.watch;
    EXPECT_EQ(watch.tables, 2) << watch.Text();
    const long first = watch.FirstAfter(0, "flow GameFlowObject_Table");
    const long back = watch.FirstAfter(first, "flow cGUIMainMenuGameFlowObject");
    const long second = watch.FirstAfter(back, "flow GameFlowObject_Table");
    EXPECT_GT(first, again) << watch.Text();
    EXPECT_GT(back, first) << watch.Text();
    EXPECT_GT(second, 800) << watch.Text();
}

INSTANTIATE_TEST_SUITE_P(Gaps, MenuRunsDoublePlay, ::testing::Range(1, 9));

// ---- a table that cannot be loaded ----

enum class Damage { CutShort, RandomEntries };

class MenuRunsUnloadableTable : public ::testing::TestWithParam<Damage> {};

// The package keeps its directory and its description (so the table is listed): cut to a third,
// or every entry but those under "meta/" replaced by as many random bytes. The road of the menu
// smoke run: the table page, Play (the tutorial, skipped), the loading screen; the box is answered
// with Enter; then the page and Play once more.
TEST_P(MenuRunsUnloadableTable, PlayEndsTheLoadingScreenWithABoxAndTheCollection) {
    const Damage damage = GetParam();
    MenuRun run(damage == Damage::CutShort ? "cut" : "random-entries");
    qotest::DemoTable demo = qotest::DemoTable::playable();
    if (damage == Damage::CutShort) {
        const qotest::Bytes bytes = demo.packageBytes("demo.qop");
        std::ofstream(run.data() / "demo.qop", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() / 3));
    } else {
        std::mt19937 random(145);
        for (const auto& [name, bytes] : demo.entries("demo.qop")) {
            if (name.rfind("meta/", 0) == 0)
                continue;
            std::vector<uint8_t> noise(bytes.size());
            for (uint8_t& b : noise)
                b = uint8_t(random());
            demo.set("demo.qop", name, noise);
        }
        demo.writeTable(run.data().string());
    }
    // The profile as it is on disk once the failure shows (the tutorial offer saved it).
    std::string before;
    bool seen = false;
    // The collection with the focus on the demo before Play and after the last box: the menus draw
    // as before.
    qotest::Image collection, collectionAfter;
    run.watch.each = [&](long frame) {
        if (frame == 305)
            collection = qotest::readBackImage(320, 240);
        if (frame == 850)
            collectionAfter = qotest::readBackImage(320, 240);
        const cGUIMsgBoxInstance* box = cGUIMsgBoxHandler::Get()->GetChannel(1)->GetShownBox();
        if (seen || box == nullptr || qotest::Utf8(box->m_Text) != "This table cannot be loaded.")
            return;
        seen = true;
        const fs::path profile = FindProfile(run.home);
        before = profile.empty() ? "(none)" : ReadBytes(profile);
    };
    const std::string keys = ToTablePage(280) + Press(390, "enter") + Press(470, "backspace") +
                             Press(560, "enter") + Press(620, "enter") + Press(700, "enter") +
                             Press(780, "enter");
    ASSERT_EQ(run.Run(keys, 850), 0) << run.watch.Text();
    const Watch& watch = run.watch;
    EXPECT_EQ(watch.tables, 0) << watch.Text();
    const long loading = watch.FirstAfter(0, "LoadingScreen");
    const long box = watch.FirstAfter(loading, "box This table cannot be loaded.");
    ASSERT_GT(loading, 0) << watch.Text();
    ASSERT_GT(box, loading) << watch.Text();
    const long back = watch.FirstAfter(box, "CollectionScreen");
    EXPECT_GT(back, 560) << watch.Text();
    // The menus take keys as before: the page again, Play again (the tutorial seen: at once), the
    // same end.
    const long again = watch.FirstAfter(watch.FirstAfter(back, "TableScreen"), "LoadingScreen");
    EXPECT_GT(again, 700) << watch.Text();
    EXPECT_GT(
        watch.FirstAfter(watch.FirstAfter(again, "box This table cannot be loaded."), "CollectionScreen"),
        780)
        << watch.Text();
    // The focus frame's glow pulses: the two differ there (some 600 pixels); a menu that is not
    // drawn differs in most of the matrix and the buttons.
    EXPECT_LT(DifferingPixels(collection, collectionAfter), 320 * 240 / 50)
        << "the collection is not drawn as before the failure";
    // Nothing of the failed table reached the profile: not while the program ran, not at its end.
    const fs::path profile = FindProfile(run.home);
    ASSERT_FALSE(profile.empty());
    EXPECT_TRUE(ReadBytes(profile) == before) << "the profile changed after the failure";
}

INSTANTIATE_TEST_SUITE_P(Packages, MenuRunsUnloadableTable,
                         ::testing::Values(Damage::CutShort, Damage::RandomEntries),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return info.param == Damage::CutShort ? "CutShort" : "RandomEntries";
                         });

// ---- random keys ----

// Presses one after another from the splash's second clip on: a key held 1 to 4 frames, then 1 to
// 8 frames with no key. Every key of the menus and the table; Enter eight times as likely as any
// other.
std::string RandomKeys(unsigned seed, long from, long to) {
    static const char* const keys[] = {"enter", "up",     "down", "left",   "right", "backspace", "escape",
                                       "home",  "lshift", "z",    "rshift", "m",     "space",     "s"};
    constexpr unsigned enterWeight = 8, others = std::size(keys) - 1;
    std::mt19937 random(seed);
    std::string lines;
    for (long frame = from;;) {
        const unsigned pick = random() % (enterWeight + others);
        const char* key = pick < enterWeight ? keys[0] : keys[1 + pick - enterWeight];
        const long held = 1 + long(random() % 4), rest = 1 + long(random() % 8);
        if (frame + held >= to)
            break;
        lines += std::to_string(frame) + " " + key + " down\n" + std::to_string(frame + held) + " " + key +
                 " up\n";
        frame += held + rest;
    }
    return lines;
}

// With this seed the keys page through the tutorial at the first Play and go from the menus into
// the table and back (the record is printed on a failure).
TEST(MenuRuns, ThreeThousandFramesOfRandomKeysThroughMenusAndTablesEndNormally) {
    MenuRun run("random");
    qotest::DemoTable::playable().writeTable(run.data().string());
    constexpr long frames = 3000;
    ASSERT_EQ(run.Run(RandomKeys(3, 200, frames), frames), 0) << run.watch.Text();
    const Watch& watch = run.watch;
    // Through a table and back to the menus.
    const long table = watch.FirstAfter(0, "flow GameFlowObject_Table");
    EXPECT_GT(table, 0) << watch.Text();
    EXPECT_GT(watch.FirstAfter(table, "flow cGUIMainMenuGameFlowObject"), table) << watch.Text();
}

} // namespace
} // namespace acceptance
