// The bundled table as the player sees it: Gullwick Light built from its source folder, played
// by the program (headless, 320x240, fixed frame time, the table's cameras and HUD), and frames
// read back against goldens under tests/acceptance/golden/ (QO_UPDATE_GOLDENS=1 rewrites them):
//   gullwick_attract   the first frame the table shows, before the player does anything (its
//                      rules start the game at once; its attract loop comes after GAME OVER)
//   gullwick_plunger   the first ball waiting on the plunger in the shooter lane
//   gullwick_bumper    the served ball put against a pop bumper, and kicked off it
//   gullwick_multiball the ball put on the ramp's return three times: the second ramp (the
//                      second lock) starts the two-ball multiball, the third scores its JACKPOT,
//                      shown through the rules' multiball camera
// While the first ball waits on the plunger its shadow is hidden for one frame: the frames before
// and after are darker than that one only in a small patch round the ball, where the polished
// ball shows a white highlight.
// The program starts once per process, so the test needs a process of its own (as CTest runs it).
// QO_GULLWICK_SHOTS=<folder> runs the same frames at 1024x768 and writes them there as
// gullwick-<name>.png instead of checking them (tools/screenshots.sh).

#include "acceptance/OfflineNetwork.h"

#include "App/Driver.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "Main/Program.h"
#include "Physics/Ball.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "ZIvozo/MOK/MOK.h"
#include "demo/DemoTable.h"
#include "gui/support/GoldenImage.h"
#include "table_builder/Build.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Frames of the run and what happens at them (the hook runs after a frame is drawn, so a ball
// put at frame n shows moved by one frame's physics at frame n + 1).
constexpr long attractFrame = 22, plungerFrame = 60, bumperPut = 80, bumperFrame = 84, multiballFrame = 172,
               lastFrame = multiballFrame;
// The ball in play is put on the ramp's return at these frames: it passes the ramp's switch
// before the next.
constexpr long rampPuts[] = {100, 115, 130};
// The ball on the plunger is drawn with its shadow, without, and with it again.
constexpr long shadowShown = 64, shadowHidden = 65, shadowBack = 66;

// The first ball on the playfield or in the shooter lane (`onTable`), or the first one parked
// below it in the trough.
Physics::Ball* findBall(GLTable& table, bool onTable) {
    for (int i = 0; i < table.GetBallSlotCount(); ++i) {
        BallService* service = table.GetBall(i);
        Physics::Ball* ball = service ? service->GetPhysicsBall() : nullptr;
        if (ball && (ball->position.y > 0) == onTable)
            return ball;
    }
    return nullptr;
}

void put(Physics::Ball& ball, float x, float z, float vx, float vz, float y = 0) {
    ball.position = ball.previousPosition = Qo::Point3_float(x, y + ball.radius, z);
    ball.velocity = Qo::Vector3_float(vx, 0, vz);
    ball.angularVelocity = Qo::Vector3_float();
    ball.setSpline(nullptr);
    ball.active = 1;
    ball.gravityFactor = 1;
}

struct FrameWatch {
    static FrameWatch* current;
    std::map<long, std::string> goldens = {{attractFrame, "gullwick_attract"},
                                           {plungerFrame, "gullwick_plunger"},
                                           {bumperFrame, "gullwick_bumper"},
                                           {multiballFrame, "gullwick_multiball"}};
    std::vector<std::string> problems;
    std::string shots; // the folder the frames go to at 1024x768, or empty: checked at 320x240
    int width = 320, height = 240;

    static void OnFrame(long frame) { current->frame(frame); }

    GLTable* table() {
        auto* flow = dynamic_cast<GameFlowObject_Table*>(gameFlow.currentObject());
        return flow ? flow->GetTable() : nullptr;
    }
    // The layout's camera the table shows (the rules switch between fixed views).
    static std::string view(GLTable& t) {
        const Qo::Fp::Space* node = t.GetPlayTable() ? t.GetPlayTable()->fixedCamera : nullptr;
        return node && !node->name.isNull()
                   ? std::string(node->name.getText(), size_t(node->name.getLength()))
                   : std::string();
    }
    void problem(const std::string& what, long number) {
        problems.push_back(what + " at frame " + std::to_string(number));
    }

    void act(GLTable& t, long number) {
        if (number == bumperPut) {
            Physics::Ball* first = findBall(t, true);
            if (!first)
                return problem("no ball in play to put on the bumper", number);
            // Just below bumper_2 (at 0.05, -0.35, radius 0.026), rolling up into it.
            put(*first, 0.05f, -0.35f + 0.026f + 0.0135f + 0.002f, 0, -0.6f);
        }
        if (std::find(std::begin(rampPuts), std::end(rampPuts), number) != std::end(rampPuts)) {
            Physics::Ball* ball = findBall(t, true);
            if (!ball)
                return problem("no ball in play to send round the ramp", number);
            // On the ramp's return above its switch, rolling down it at 1 m/s.
            put(*ball, -0.2275f, -0.18f, 0, 1.0f, 0.0615f);
        }
        if (number == multiballFrame && view(t) != "cam_multi")
            problem("the multiball shows the camera '" + view(t) + "'", number);
    }

    // The shadow is hidden by raising its plane above the ball (the ball shows it only above).
    std::vector<qotest::Image> shadowFrames;
    void watchShadow(GLTable& t, long number) {
        if (number < shadowShown || number > shadowBack || !shots.empty())
            return;
        Physics::Ball* ball = findBall(t, true);
        if (!ball)
            return problem("no ball on the plunger", number);
        shadowFrames.push_back(qotest::readBackImage(width, height));
        ball->shadowHeight = number == shadowShown ? 1.0f : 0.0f;
        if (number == shadowBack)
            checkShadow();
    }
    void checkShadow() {
        const qotest::Image &shown = shadowFrames[0], &hidden = shadowFrames[1], &back = shadowFrames[2];
        auto level = [](const qotest::Rgba& p) { return int(p.r) + int(p.g) + int(p.b); };
        int darkened = 0, deepest = 0, x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int drop =
                    level(hidden.at(x, y)) - std::max(level(shown.at(x, y)), level(back.at(x, y)));
                if (drop < 12)
                    continue;
                ++darkened;
                deepest = std::max(deepest, drop);
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        EXPECT_GE(darkened, 5) << "the ball's shadow darkens the playfield round it";
        EXPECT_GE(deepest, 40);
        // Within a patch about twice the ball's size (7 pixels across there).
        EXPECT_LE(x1 - x0, 16) << x0 << "," << y0 << " to " << x1 << "," << y1;
        EXPECT_LE(y1 - y0, 16) << x0 << "," << y0 << " to " << x1 << "," << y1;
        // The polished ball in that patch shows the light's highlight: white, where the matte
        // steel colour alone stays below 230.
        int brightest = 0;
        for (int y = std::max(0, y0 - 8); y <= std::min(height - 1, y1 + 8); ++y)
            for (int x = std::max(0, x0 - 8); x <= std::min(width - 1, x1 + 8); ++x) {
                const qotest::Rgba& p = shown.at(x, y);
                brightest = std::max(brightest, int(std::min({p.r, p.g, p.b})));
            }
        EXPECT_GE(brightest, 245) << "no highlight on the ball";
    }

    void frame(long number) {
        GLTable* t = table();
        if (!t) {
            if (number >= attractFrame)
                problem("no table", number);
            return;
        }
        watchShadow(*t, number);
        act(*t, number);
        const auto golden = goldens.find(number);
        if (golden == goldens.end())
            return;
        // Opaque, as the screen shows it (blending leaves the buffer's alpha anything).
        qotest::Image image = qotest::readBackImage(width, height);
        for (qotest::Rgba& pixel : image.pixels)
            pixel.a = 255;
        if (!shots.empty()) {
            std::string name = golden->second;
            name.replace(0, std::string("gullwick_").size(), "gullwick-");
            EXPECT_TRUE(qotest::writePng(shots + "/" + name + ".png", image)) << name;
            return;
        }
        EXPECT_TRUE(qotest::matchesGoldenImage(image, QO_ACCEPTANCE_GOLDENS, golden->second))
            << "frame " << number;
    }
};
FrameWatch* FrameWatch::current = nullptr;

TEST(GullwickFrames, AttractPlungerBumperAndMultiballMatchTheirGoldens) {
    const fs::path home = fs::temp_directory_path() / ("qo-gullwick-frames-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "data");
    // The program's logic interface (the table's texts among its answers) before the builder's
    // check of the rules would make the neutral one the process keeps: texts shown as keys.
    GLInterface::CreateInterface<MOKInterface>();
    tablebuilder::buildTable(QO_GULLWICK_TABLE, (home / "data").string());
    for (const char* package : {"gui.qop", "txt.qop"})
        fs::copy_file(fs::path(qotest::DemoTable::guiPackagesFolder()) / package, home / "data" / package);
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(variable, home.c_str(), 1);

    FrameWatch run;
    if (const char* shots = std::getenv("QO_GULLWICK_SHOTS")) {
        run.shots = shots;
        run.width = 1024;
        run.height = 768;
    }
    FrameWatch::current = &run;
    driverFrameHook = &FrameWatch::OnFrame;
    const std::string program = std::string(QO_PROGRAM_FOLDER) + "/pinball", data = (home / "data").string(),
                      frames = std::to_string(lastFrame),
                      size = std::to_string(run.width) + "x" + std::to_string(run.height);
    const char* argv[] = {program.c_str(), "--headless",   "--size",     size.c_str(),
                          "--frames",      frames.c_str(), "--fixed-dt", "--data",
                          data.c_str(),    "--table",      "gullwick"};
    const acceptance::OfflineNetwork offline;
    const int status = runProgram(int(std::size(argv)), argv);
    driverFrameHook = nullptr;
    FrameWatch::current = nullptr;
    Seams::reset();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(run.problems, std::vector<std::string>{});
    if (!HasFailure())
        fs::remove_all(home);
}

} // namespace
