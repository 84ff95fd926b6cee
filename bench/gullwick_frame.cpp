// A frame of the bundled table (Gullwick Light, built from its source folder) against a frame of
// the demo table, at 320x240 and 1024x768, each on headless Mesa as the run command shows it
// (fixed frame time, the default camera and HUD). The program starts once per process: every
// case runs it in a child process of its own, whose key script pulls and lets go the plunger
// (frames 100 to 130) so that a ball is in play, and which times the frames from 300 to 400,
// from one frame's end to the next (the headless view's present waits for the frame to be
// drawn). Counters: "gullwickMs" and "demoMs" the average frames, "ratio" the bundled table's
// frame over the demo's (goal: at most 3), "gullwickDraws" and "demoDraws" the draw calls of a
// frame.

#include "demo/DemoTable.h"
#include "table_builder/Build.h"

#include "App/Driver.h"
#include "Main/Program.h"
#include "Qo/GlDispatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long kFirstFrame = 300, kLastFrame = 400;

struct FrameCost {
    double ms = 0;    // the average frame
    double draws = 0; // draw calls in the average frame
};

double Seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the child measures.
double gStart = 0, gEnd = 0;
long gDraws = 0;
void (*gDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
void (*gDrawArrays)(GLenum, GLint, GLsizei) = nullptr;

void GL_APIENTRY CountedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++gDraws;
    gDrawElements(mode, count, type, indices);
}
void GL_APIENTRY CountedDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++gDraws;
    gDrawArrays(mode, first, count);
}

void OnFrame(long frame) {
    if (frame == kFirstFrame) {
        gDraws = 0;
        gStart = Seconds();
    }
    if (frame == kLastFrame)
        gEnd = Seconds();
}

// Runs the program in a child process on the bundled table (`gullwick`) or the demo at the size;
// the average frame between the two frames, or an empty cost when the run failed.
bool MeasureInChild(bool gullwick, const std::string& size, FrameCost& cost) {
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(channel[0]);
        const fs::path home = fs::temp_directory_path() / ("qo-gullwick-frame-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "data");
        if (gullwick) {
            try {
                tablebuilder::buildTable(std::string(QO_TABLES_FOLDER) + "/gullwick",
                                         (home / "data").string());
            } catch (const tablebuilder::BuildError&) {
                _exit(1);
            }
        } else {
            qotest::DemoTable::playable().writeTable((home / "data").string());
        }
        const std::string keys = (home / "keys.txt").string();
        std::ofstream(keys) << "100 space down\n130 space up\n";
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            setenv(variable, home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The program's output would interleave with the benchmark's table.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        static Qo::GlDispatch counted;
        counted = Qo::nativeGl();
        gDrawElements = counted.DrawElements;
        gDrawArrays = counted.DrawArrays;
        counted.DrawElements = &CountedDrawElements;
        counted.DrawArrays = &CountedDrawArrays;
        Qo::gl = &counted;
        driverFrameHook = &OnFrame;
        const std::string program = std::string(QO_BENCH_PROGRAM_FOLDER) + "/pinball",
                          data = (home / "data").string(), frames = std::to_string(kLastFrame);
        std::vector<const char*> argv = {program.c_str(),
                                         "--headless",
                                         "--fixed-dt",
                                         "--size",
                                         size.c_str(),
                                         "--frames",
                                         frames.c_str(),
                                         "--data",
                                         data.c_str(),
                                         "--input",
                                         keys.c_str(),
                                         "--table",
                                         gullwick ? "gullwick" : "demo"};
        const int status = runProgram(int(argv.size()), argv.data());
        fs::remove_all(home);
        FrameCost measured;
        if (status == 0 && gEnd > gStart) {
            measured.ms = (gEnd - gStart) * 1000.0 / double(kLastFrame - kFirstFrame);
            measured.draws = double(gDraws) / double(kLastFrame - kFirstFrame);
        }
        const bool written = write(channel[1], &measured, sizeof measured) == sizeof measured;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    FrameCost measured;
    const bool read = ::read(channel[0], &measured, sizeof measured) == sizeof measured;
    close(channel[0]);
    int raw = 0;
    waitpid(child, &raw, 0);
    if (!read || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0 || measured.ms <= 0)
        return false;
    cost = measured;
    return true;
}

const char* SizeOf(int64_t index) {
    return index == 0 ? "320x240" : "1024x768";
}

void gullwickVsDemo(benchmark::State& state) {
    FrameCost gullwick, demo;
    for (auto _ : state) {
        if (!MeasureInChild(true, SizeOf(state.range(0)), gullwick) ||
            !MeasureInChild(false, SizeOf(state.range(0)), demo)) {
            state.SkipWithError("the program's run failed");
            return;
        }
        state.SetIterationTime(gullwick.ms / 1000.0);
    }
    state.counters["gullwickMs"] = gullwick.ms;
    state.counters["demoMs"] = demo.ms;
    state.counters["ratio"] = gullwick.ms / demo.ms;
    state.counters["gullwickDraws"] = gullwick.draws;
    state.counters["demoDraws"] = demo.draws;
    std::printf("%s: gullwick %.3f ms, demo %.3f ms a frame, ratio %.2f (goal <= 3.0)\n",
                SizeOf(state.range(0)), gullwick.ms, demo.ms, gullwick.ms / demo.ms);
}

// Two runs of the program per size: each starts, loads its table and measures 100 frames.
BENCHMARK(gullwickVsDemo)
    ->ArgNames({"size"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
