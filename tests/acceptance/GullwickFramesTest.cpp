// The bundled table as the player sees it: Gullwick Light built from its source folder, played
// by the program (headless, 320x240, fixed frame time, the default camera and HUD), and frames
// read back against goldens under tests/acceptance/golden/ (QO_UPDATE_GOLDENS=1 rewrites them):
//   gullwick_start     the first frame the table shows: the game started, ball 1 served (the
//                      table has no attract show of its own yet)
//   gullwick_plunger   the first ball waiting on the plunger in the shooter lane
//   gullwick_bumper    the served ball put against a pop bumper, and kicked off it
//   gullwick_two_balls a second ball put into play beside the first
// The program starts once per process, so the test needs a process of its own (as CTest runs it).

#include "App/Driver.h"
#include "App/GameFlow.h"
#include "App/ShellSeams.h"
#include "Main/Program.h"
#include "Physics/Ball.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"
#include "demo/DemoTable.h"
#include "gui/support/GoldenImage.h"
#include "table_builder/Build.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Frames of the run and what happens at them (the hook runs after a frame is drawn, so a ball
// put at frame n shows moved by one frame's physics at frame n + 1).
constexpr long startFrame = 22, plungerFrame = 60, bumperPut = 80, bumperFrame = 84, secondPut = 100,
               twoBallsFrame = 104, lastFrame = 104;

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

void put(Physics::Ball& ball, float x, float z, float vx, float vz) {
    ball.position = ball.previousPosition = Qo::Point3_float(x, ball.radius, z);
    ball.velocity = Qo::Vector3_float(vx, 0, vz);
    ball.angularVelocity = Qo::Vector3_float();
    ball.setSpline(nullptr);
    ball.active = 1;
    ball.gravityFactor = 1;
}

struct FrameWatch {
    static FrameWatch* current;
    std::map<long, std::string> goldens = {{startFrame, "gullwick_start"},
                                           {plungerFrame, "gullwick_plunger"},
                                           {bumperFrame, "gullwick_bumper"},
                                           {twoBallsFrame, "gullwick_two_balls"}};
    std::vector<std::string> problems;
    Physics::Ball* first = nullptr;

    static void OnFrame(long frame) { current->frame(frame); }

    GLTable* table() {
        auto* flow = dynamic_cast<GameFlowObject_Table*>(gameFlow.currentObject());
        return flow ? flow->GetTable() : nullptr;
    }

    void frame(long number) {
        GLTable* t = table();
        if (number == bumperPut || number == secondPut) {
            if (!t) {
                problems.push_back("no table at frame " + std::to_string(number));
                return;
            }
            if (number == bumperPut) {
                first = findBall(*t, true);
                if (!first) {
                    problems.push_back("no ball in play to put on the bumper");
                    return;
                }
                // Just below bumper_2 (at 0.05, -0.35, radius 0.026), rolling up into it.
                put(*first, 0.05f, -0.35f + 0.026f + 0.0135f + 0.002f, 0, -0.6f);
            } else {
                Physics::Ball* second = findBall(*t, false);
                if (!second) {
                    problems.push_back("no second ball");
                    return;
                }
                put(*second, 0.09f, 0.05f, -0.2f, 0.1f);
            }
        }
        const auto golden = goldens.find(number);
        if (golden == goldens.end())
            return;
        // Opaque, as the screen shows it (blending leaves the buffer's alpha anything).
        qotest::Image image = qotest::readBackImage(320, 240);
        for (qotest::Rgba& pixel : image.pixels)
            pixel.a = 255;
        EXPECT_TRUE(qotest::matchesGoldenImage(image, QO_ACCEPTANCE_GOLDENS, golden->second))
            << "frame " << number;
    }
};
FrameWatch* FrameWatch::current = nullptr;

TEST(GullwickFrames, StartPlungerBumperAndTwoBallsMatchTheirGoldens) {
    const fs::path home = fs::temp_directory_path() / ("qo-gullwick-frames-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "data");
    tablebuilder::buildTable(QO_GULLWICK_TABLE, (home / "data").string());
    for (const char* package : {"gui.qop", "txt.qop"})
        fs::copy_file(fs::path(qotest::DemoTable::guiPackagesFolder()) / package, home / "data" / package);
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(variable, home.c_str(), 1);

    FrameWatch run;
    FrameWatch::current = &run;
    driverFrameHook = &FrameWatch::OnFrame;
    const std::string program = std::string(QO_PROGRAM_FOLDER) + "/pinball", data = (home / "data").string(),
                      frames = std::to_string(lastFrame);
    const char* argv[] = {program.c_str(), "--headless", "--size",     "320x240", "--frames", frames.c_str(),
                          "--fixed-dt",    "--data",     data.c_str(), "--table", "gullwick"};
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
