// A frame of the main menu against a frame of the demo table, at 320x240 and 1024x768, each on
// headless Mesa as the run command shows it (fixed frame time, the software driver's rasterizer
// threads as the machine has them). The program starts once per process: every case runs it in
// a child process of its own, which times the frames from 300 to 400 (the menu: the collection
// shows from frame 262 on; the table: "--table demo" plays from its first frames), from one
// frame's end to the next (the headless view's present waits for the frame to be drawn).
// Counters: "menuMs" and "tableMs" the average frames, "ratio" the menu frame's time over the
// table frame's (goal: at most 1), "menuDraws" and "tableDraws" the draw calls of a frame;
// "menuCpuMs", "tableCpuMs" and "cpuRatio" the same frames on the process's CPU clock (every
// thread's work, the rasterizer's included), which a busy machine sways less.

#include "demo/DemoTable.h"

#include "App/Driver.h"
#include "Main/Program.h"
#include "Qo/GlDispatch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    double cpuMs = 0; // the average frame's CPU time, all threads
    double draws = 0; // draw calls in the average frame
};

double Seconds(clockid_t clock = CLOCK_MONOTONIC) {
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the child measures.
double gStart = 0, gEnd = 0, gCpuStart = 0, gCpuEnd = 0;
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
        gCpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    if (frame == kLastFrame) {
        gEnd = Seconds();
        gCpuEnd = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    }
}

// Runs the program in a child process (menu, or the demo table when `table`) at the size; the
// average frame between the two frames, or an empty cost when the run failed.
bool MeasureInChild(bool table, const std::string& size, FrameCost& cost) {
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(channel[0]);
        const fs::path home = fs::temp_directory_path() / ("qo-menu-frame-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "data");
        qotest::DemoTable::playable().writeTable((home / "data").string());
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
        std::vector<const char*> argv = {program.c_str(), "--headless", "--fixed-dt",
                                         "--size",        size.c_str(), "--frames",
                                         frames.c_str(),  "--data",     data.c_str()};
        if (table) {
            argv.push_back("--table");
            argv.push_back("demo");
        }
        const int status = runProgram(int(argv.size()), argv.data());
        fs::remove_all(home);
        FrameCost measured;
        if (status == 0 && gEnd > gStart) {
            measured.ms = (gEnd - gStart) * 1000.0 / double(kLastFrame - kFirstFrame);
            measured.cpuMs = (gCpuEnd - gCpuStart) * 1000.0 / double(kLastFrame - kFirstFrame);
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

void menuVsTable(benchmark::State& state) {
    FrameCost menu, table;
    for (auto _ : state) {
        if (!MeasureInChild(false, SizeOf(state.range(0)), menu) ||
            !MeasureInChild(true, SizeOf(state.range(0)), table)) {
            state.SkipWithError("the program's run failed");
            return;
        }
        state.SetIterationTime(menu.ms / 1000.0);
    }
    state.counters["menuMs"] = menu.ms;
    state.counters["tableMs"] = table.ms;
    state.counters["ratio"] = menu.ms / table.ms;
    state.counters["menuCpuMs"] = menu.cpuMs;
    state.counters["tableCpuMs"] = table.cpuMs;
    state.counters["cpuRatio"] = menu.cpuMs / table.cpuMs;
    state.counters["menuDraws"] = menu.draws;
    state.counters["tableDraws"] = table.draws;
}

// Two runs of the program per size: each starts, shows the splash and measures 100 frames.
BENCHMARK(menuVsTable)
    ->ArgNames({"size"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
