#pragma once
// Times frames of the whole program on headless Mesa as the run command shows it (fixed frame
// time): the program starts once per process, so each measurement runs it in a child process of
// its own, with a fresh home folder, and times the frames from 300 to 400 from one frame's end to
// the next (the headless view's present waits for the frame to be drawn), on the wall clock and
// on the process's CPU clock (every thread's work, the rasteriser's included), and counts the
// draw calls. Shared by the frame benchmarks of one program each.

#include "App/Driver.h"
#include "Main/Program.h"
#include "Qo/GlDispatch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace benchframes {

namespace fs = std::filesystem;

constexpr long kFirstFrame = 300, kLastFrame = 400;

struct FrameCost {
    double ms = 0;    // the average frame
    double cpuMs = 0; // the average frame's CPU time, all threads
    double draws = 0; // draw calls in the average frame
};

inline double Seconds(clockid_t clock = CLOCK_MONOTONIC) {
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the child measures.
inline double gStart = 0, gEnd = 0, gCpuStart = 0, gCpuEnd = 0;
inline long gDraws = 0;
inline void (*gDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
inline void (*gDrawArrays)(GLenum, GLint, GLsizei) = nullptr;

inline void GL_APIENTRY CountedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++gDraws;
    gDrawElements(mode, count, type, indices);
}
inline void GL_APIENTRY CountedDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++gDraws;
    gDrawArrays(mode, first, count);
}

inline void OnFrame(long frame) {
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

// What a measured run is: `install` writes its tables into the data folder (false: the run
// fails), `keys` is its key script (none when empty), `arguments` follow the program's own.
struct ProgramRun {
    std::function<bool(const std::string& dataFolder)> install;
    std::string keys;
    std::vector<std::string> arguments;
};

// Runs the program in a child process at the size; the average frame between the two frames, or
// false when the run failed.
inline bool MeasureInChild(const ProgramRun& run, const std::string& size, FrameCost& cost) {
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(channel[0]);
        const fs::path home = fs::temp_directory_path() / ("qo-bench-frames-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "data");
        const std::string data = (home / "data").string();
        if (!run.install(data))
            _exit(1);
        const std::string program = std::string(QO_BENCH_PROGRAM_FOLDER) + "/pinball",
                          frames = std::to_string(kLastFrame), keys = (home / "keys.txt").string();
        std::vector<const char*> argv = {program.c_str(), "--headless", "--fixed-dt",
                                         "--size",        size.c_str(), "--frames",
                                         frames.c_str(),  "--data",     data.c_str()};
        if (!run.keys.empty()) {
            std::ofstream(keys) << run.keys;
            argv.push_back("--input");
            argv.push_back(keys.c_str());
        }
        for (const std::string& argument : run.arguments)
            argv.push_back(argument.c_str());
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

inline const char* SizeOf(int64_t index) {
    return index == 0 ? "320x240" : "1024x768";
}

} // namespace benchframes
