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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// The draw trace (QO_FRAME_TRACE=<frame>): every draw of that frame alone, finished before and
// after, on standard error: its wall and CPU milliseconds (with a flush's own cost in them), the
// pixels it changed and their box, its blending, its texture on unit 0 and its fragment shader's
// main. What a frame's time is spent on, draw by draw, on a software rasteriser.
inline long gTraceFrame = -1, gFrame = 0;
inline Qo::GlDispatch gNative;
inline std::map<GLuint, std::string> gShaderMains, gFragmentMains; // by shader, by program
inline std::map<GLuint, bool> gFragmentShaders;
inline std::map<GLint, std::string> gTextures; // by texture: size, levels

inline void GL_APIENTRY TracedShaderSource(GLuint shader, GLsizei n, const GLchar* const* text,
                                           const GLint* lengths) {
    std::string source;
    for (GLsizei i = 0; i < n; ++i)
        source +=
            lengths && lengths[i] >= 0 ? std::string(text[i], size_t(lengths[i])) : std::string(text[i]);
    const size_t main = source.find("void main()");
    std::string shown = source.substr(main == std::string::npos ? 0 : main, 80);
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    gShaderMains[shader] = shown;
    gFragmentShaders[shader] = source.find("gl_FragColor") != std::string::npos;
    gNative.ShaderSource(shader, n, text, lengths);
}
inline void GL_APIENTRY TracedAttachShader(GLuint program, GLuint shader) {
    if (gFragmentShaders[shader])
        gFragmentMains[program] = gShaderMains[shader];
    gNative.AttachShader(program, shader);
}
inline void GL_APIENTRY TracedTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                         GLsizei height, GLint border, GLenum format, GLenum type,
                                         const void* pixels) {
    GLint texture = 0;
    gNative.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    if (level == 0)
        gTextures[texture] = std::to_string(width) + "x" + std::to_string(height);
    else if (level == 1)
        gTextures[texture] += " mipmapped";
    gNative.TexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

inline std::vector<uint32_t> ReadScreen(GLint width, GLint height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    gNative.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

template <class Draw> void TraceDraw(Draw draw, long indices) {
    if (gFrame != gTraceFrame) {
        draw();
        return;
    }
    GLint viewport[4] = {}, program = 0, active = 0, texture = 0;
    gNative.GetIntegerv(GL_VIEWPORT, viewport);
    const GLint w = viewport[2], h = viewport[3];
    const std::vector<uint32_t> before = ReadScreen(w, h);
    gNative.Finish();
    const double wall = Seconds(), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    draw();
    gNative.Finish();
    const double wallMs = (Seconds() - wall) * 1000, cpuMs = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1000;
    const std::vector<uint32_t> after = ReadScreen(w, h);
    long changed = 0;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (before[size_t(y) * w + x] != after[size_t(y) * w + x]) {
                ++changed;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    GLboolean blend = GL_FALSE;
    gNative.GetBooleanv(GL_BLEND, &blend);
    gNative.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gNative.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gNative.ActiveTexture(GL_TEXTURE0);
    gNative.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    gNative.ActiveTexture(GLenum(active));
    // the box from the top left, as the frame's picture shows it
    std::fprintf(stderr, "draw %6.3f ms %6.3f ms CPU %7ld px in %d,%d-%d,%d %s %ld indices, texture %s; %s\n",
                 wallMs, cpuMs, changed, x0, h - 1 - y1, x1, h - 1 - y0, blend ? "blended" : "opaque",
                 indices, gTextures.count(texture) ? gTextures[texture].c_str() : "none",
                 gFragmentMains[GLuint(program)].c_str());
}

inline void GL_APIENTRY CountedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++gDraws;
    TraceDraw([&] { gDrawElements(mode, count, type, indices); }, count);
}
inline void GL_APIENTRY CountedDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++gDraws;
    TraceDraw([&] { gDrawArrays(mode, first, count); }, count);
}

inline void OnFrame(long frame) {
    gFrame = frame + 1; // the frame being drawn next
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
        // The program's output would interleave with the benchmark's table (a trace keeps it).
        const char* trace = std::getenv("QO_FRAME_TRACE");
        gTraceFrame = trace != nullptr ? std::atol(trace) : -1;
        std::freopen("/dev/null", "w", stdout);
        if (trace == nullptr)
            std::freopen("/dev/null", "w", stderr);
        static Qo::GlDispatch counted;
        counted = gNative = Qo::nativeGl();
        gDrawElements = counted.DrawElements;
        gDrawArrays = counted.DrawArrays;
        counted.DrawElements = &CountedDrawElements;
        counted.DrawArrays = &CountedDrawArrays;
        if (trace != nullptr) {
            counted.ShaderSource = &TracedShaderSource;
            counted.AttachShader = &TracedAttachShader;
            counted.TexImage2D = &TracedTexImage2D;
        }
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
