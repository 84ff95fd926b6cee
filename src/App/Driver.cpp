#include "App/Driver.h"

#include <SDL2/SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <time.h>

#include "App/Application.h"
#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/InitAppObject.h"
#include "App/KeyPad.h"
#include "App/SdlTextEntry.h"
#include "App/ShellSeams.h"
#include "PlatformLib/LinuxPlatform.h"

#include "Qo/FileSystem.h"
#include "Qo/FontManager.h"
#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"
#include "Qo/HeadlessGlView.h"
#include "Qo/Random.h"
#include "Qo/SdlGamepad.h"
#include "Qo/SdlGlView.h"
#include "Qo/SharedConstants.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

void (*driverStartKey)() = nullptr;
void (*driverFrameHook)(long) = nullptr;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

// The text entry dialog's keyboard while the program has a window.
cSdlTextEntry sdlTextEntry;

void onStopSignal(int) {
    stopRequested = 1;
}

bool parseCount(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == 0 && value > 0 && value <= 100000000;
}

bool parseSize(const char* text, int& width, int& height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x')
        return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || *end != 0 || w < 1 || h < 1 || w > 16384 || h > 16384)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

Qo::GlView* makeWindow(Qo::Display& display) {
    Qo::SdlGlView* view = Qo::SdlGlView::create(display, "Pinball");
    if (!view)
        return nullptr;
    view->m_autoResize = true;
    SDL_GL_SetSwapInterval(1);
    SDL_DisableScreenSaver();
    return view;
}

Qo::GlView* makeHeadless(Qo::Display& display) {
    return Qo::HeadlessGlView::create(display);
}

int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sleeps until the next 1/60 s mark after the previous one.
void pace(int64_t& next) {
    constexpr int64_t frame = 1000000000 / 60;
    const int64_t now = monotonicNanoseconds();
    next = next == 0 || now - next > frame ? now + frame : next + frame;
    if (next > now) {
        const int64_t wait = next - now;
        timespec duration{time_t(wait / 1000000000), long(wait % 1000000000)};
        nanosleep(&duration, nullptr);
    }
}

// The key a keyboard key acts as; false for the others.
bool padKeyOf(SDL_Keycode code, KeyPad::Key& key) {
    switch (code) {
    case SDLK_LSHIFT:
    case SDLK_z:
        key = KeyPad::LeftFlipper;
        return true;
    case SDLK_RSHIFT:
    case SDLK_m:
        key = KeyPad::RightFlipper;
        return true;
    case SDLK_SPACE:
    case SDLK_RETURN:
        key = KeyPad::Plunger;
        return true;
    case SDLK_BACKSPACE:
        key = KeyPad::Back;
        return true;
    case SDLK_LEFT:
        key = KeyPad::NudgeLeft;
        return true;
    case SDLK_RIGHT:
        key = KeyPad::NudgeRight;
        return true;
    case SDLK_UP:
        key = KeyPad::NudgeUp;
        return true;
    case SDLK_s:
        key = KeyPad::Start;
        return true;
    default:
        return false;
    }
}

// Reads and checks the key script; false with the message on stderr.
bool loadKeyScript(const Qo::String& file, KeyPad& keys) {
    Qo::String path = file;
    path += '\0';
    std::FILE* in = std::fopen(path.getText(), "rb");
    if (!in) {
        std::fprintf(stderr, "pinball: cannot read %s\n", path.getText());
        return false;
    }
    Qo::String text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text += Qo::PureString(buffer, int(n));
    std::fclose(in);
    Qo::String error;
    if (!keys.parseScript(text, error)) {
        error += '\0';
        std::fprintf(stderr, "pinball: %s: %s\n", path.getText(), error.getText());
        return false;
    }
    return true;
}

// Window events become the application's life-cycle events, keys the pad's; false when the
// window closed.
bool handleEvents(Qo::SdlGlView* view, AppDelegate& app, KeyPad& keys) {
    SDL_Event event;
    while (app.background ? SDL_WaitEventTimeout(&event, 100) : SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return false;
        // An open text entry takes the keys alone.
        if (sdlTextEntry.HandleEvent(event))
            continue;
        KeyPad::Key key;
        if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !event.key.repeat &&
            padKeyOf(event.key.keysym.sym, key))
            keys.press(key, event.type == SDL_KEYDOWN);
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                return false;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                app.willResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                app.didBecomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!app.background)
                    app.didEnterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (app.background)
                    app.willEnterForeground();
                break;
            default:
                break;
            }
        }
        if (view)
            view->handleEvent(event);
        if (stopRequested)
            return false;
    }
    return true;
}

// The package's directory and every entry's stored bytes can be read.
bool packageReadable(const char* package) {
    Qo::String directory{Qo::PureString(package)};
    directory += '|';
    Qo::DynamicArray<Qo::String> names;
    if (Qo::fileSystem->getFileList(directory, names, 16) != 0)
        return false;
    for (const Qo::String& name : names) {
        Qo::String path = directory;
        path += name;
        // the listing names the folders too
        if (!Qo::fileSystem->exists(path))
            continue;
        Qo::FileSystem::FileContent content;
        if (!Qo::fileSystem->readFileContent(path, content))
            return false;
    }
    return true;
}

// The data folder exists and is a folder; else the error names it and why.
bool checkDataFolder(const char* path, Qo::String& error) {
    struct stat info;
    const int reason = ::stat(path, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (reason == 0)
        return true;
    char text[4400];
    if (reason == ENOENT)
        std::snprintf(text, sizeof text, "pinball: the data folder %s does not exist", path);
    else
        std::snprintf(text, sizeof text, "pinball: the data folder %s cannot be used: %s", path,
                      std::strerror(reason));
    error = text;
    return false;
}

// Makes the frame folder and its parents and checks that files can be made in it; else the
// error names it and the system's reason.
bool makeFrameFolder(const char* path, Qo::String& error) {
    PlatformLib::Linux::MakeFolders(path, 0755);
    const int reason = path[0] == 0 ? ENOENT : PlatformLib::Linux::FolderFault(path);
    if (reason == 0)
        return true;
    char text[4400];
    std::snprintf(text, sizeof text, "pinball: the frame folder %s cannot be used: %s", path,
                  std::strerror(reason));
    error = text;
    return false;
}

} // namespace

bool parseDriverOptions(int argc, const char* const* argv, DriverOptions& options, Qo::String& error) {
    options.headless =
        !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER");
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(option, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(option, "--frames") == 0 && hasValue) {
            if (!parseCount(argv[++i], options.frames)) {
                error = "--frames takes a positive count";
                return false;
            }
        } else if (std::strcmp(option, "--png") == 0 && hasValue) {
            options.pngFolder = argv[++i];
            // Checked now, not after the whole start-up.
            if (!makeFrameFolder(argv[i], error))
                return false;
        } else if (std::strcmp(option, "--size") == 0 && hasValue) {
            if (!parseSize(argv[++i], options.width, options.height)) {
                error = "--size takes WIDTHxHEIGHT";
                return false;
            }
        } else if (std::strcmp(option, "--data") == 0 && hasValue) {
            options.dataFolder = argv[++i];
            if (!checkDataFolder(argv[i], error))
                return false;
        } else if (std::strcmp(option, "--input") == 0 && hasValue) {
            options.inputFile = argv[++i];
            options.fixedDt = true;
        } else if (std::strcmp(option, "--fixed-dt") == 0) {
            options.fixedDt = true;
        } else if (std::strcmp(option, "--table") == 0 && hasValue) {
            options.table = argv[++i];
            if (options.table.getLength() == 0) {
                error = "--table takes a table's folder or package name";
                return false;
            }
        } else {
            error = "usage: pinball [--headless] [--frames N] [--png DIR] [--size WxH] [--data DIR] [--table "
                    "NAME] [--input FILE] [--fixed-dt]";
            return false;
        }
    }
    return true;
}

bool writeFramePng(const char* path, int width, int height) {
    const int rowBytes = width * 4;
    unsigned char* pixels = new unsigned char[size_t(rowBytes) * size_t(height)];
    Qo::gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    Qo::gl->ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The screen is opaque: what blending left in the frame buffer's alpha (the headless one has
    // alpha, a window's surface may not) is not part of the picture.
    for (size_t i = 3; i < size_t(rowBytes) * size_t(height); i += 4)
        pixels[i] = 255;
    // GL's rows start at the bottom; a PNG's at the top.
    const bool written = stbi_write_png(path, width, height, 4,
                                        pixels + size_t(rowBytes) * size_t(height - 1), -rowBytes) != 0;
    delete[] pixels;
    return written;
}

int runDriver(const DriverOptions& options) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    KeyPad keys;
    keys.onStart = driverStartKey;
    if (options.inputFile.getLength() > 0 && !loadKeyScript(options.inputFile, keys))
        return 2;
    // Neither the menus nor a table run without the GUI's packages (configuration, graphics,
    // texts, sounds) beside the program: the first that cannot be read ends the run.
    static const char* const guiPackages[] = {"gui_cfg.qop", "gui.qop", "txt.qop", "gui_sfx.qop"};
    for (const char* package : guiPackages) {
        if (!packageReadable(package)) {
            std::fprintf(stderr, "pinball: the GUI package %s cannot be read\n", package);
            return 1;
        }
    }
    // The game's file system reads relative paths from its own root, not from the working
    // folder the user named the data folder from.
    linuxDataFolder = options.dataFolder;
    if (options.dataFolder.getLength() > 0 && options.dataFolder[0] != '/') {
        Qo::String given = options.dataFolder;
        given += '\0';
        if (char* absolute = realpath(given.getText(), nullptr)) {
            linuxDataFolder = Qo::String(Qo::PureString(absolute, int(std::strlen(absolute))));
            std::free(absolute);
        }
    }
    linuxStartTable = options.table;
    linuxStartFailure = 0;
    displayManager.viewMaker = options.headless ? &makeHeadless : &makeWindow;

    PlatformReachabilityProbe probe;
    AppDelegate app(probe);
    app.windowWidth = options.width;
    app.windowHeight = options.height;
    if (options.fixedDt)
        app.useFixedFrameTime(1.0f / 60.0f);
    // With a fixed frame time the loader thread works between frames only, never beside one.
    gameFlow.stepsBetweenFrames = options.fixedDt;
    if (app.launch() != 0) {
        std::fprintf(stderr, "pinball: no OpenGL ES 2.0 context could be made; nothing can be drawn\n");
        return 1;
    }
    if (options.fixedDt) {
        // The launch seeded them from the system.
        Qo::fastRandom.state = Qo::Constants::fixedRunSeeds[0];
        Qo::random.z1 = Qo::Constants::fixedRunSeeds[1];
        Qo::random.z2 = Qo::Constants::fixedRunSeeds[2];
        // Every upload that is ready goes in the frame it is ready.
        gameFlow.uploadBudget = -1;
    }
    // With a fixed frame time the loader's step runs between the tick that asked for it and the
    // next: the launch's own change to the start-up object as much as every later one.
    const auto settleLoader = [&] {
        if (options.fixedDt)
            gameFlow.awaitLoaderStep();
    };
    settleLoader();
    Qo::SdlGlView* window =
        options.headless ? nullptr : static_cast<Qo::SdlGlView*>(displayManager.graphicsContext->view);
    // With a window, the first SDL game controller is the pad of gamepad 0.
    Qo::SdlPadSource* pad = window ? Qo::SdlPadSource::create() : nullptr;
    keys.inner = pad;
    Qo::gamepads[0].padSource = &keys;
    if (window)
        setOskPresenter(&sdlTextEntry);
    int64_t nextFrame = 0;
    long frames = 0;
    int status = 0;
    while (!stopRequested) {
        if (window && !handleEvents(window, app, keys))
            break;
        if (app.shouldLeave())
            break;
        if (app.background)
            continue;
        keys.playScript(frames + 1);
        // A script's fingers are the screen's touches while it plays.
        if (options.inputFile.getLength() > 0)
            Qo::eaglTouches = &keys.scriptTouches();
        keys.beginFrame(Qo::gamepads[0].stableOrientation);
        app.frame();
        keys.endFrame();
        settleLoader();
        if (linuxStartTable.getLength() > 0 && gameFlow.changeFailed) {
            Qo::String name = linuxStartTable;
            name += '\0';
            std::fprintf(stderr, "pinball: the table %s cannot be loaded\n", name.getText());
            status = 1;
            break;
        }
        if (options.pngFolder.getLength() > 0) {
            Qo::String path;
            path.format("%n/frame-", options.pngFolder);
            char number[32];
            std::snprintf(number, sizeof number, "%05ld.png", frames + 1);
            path += Qo::PureString(number);
            path += '\0';
            displayManager.graphicsContext->setBackFrameBuffer();
            if (!writeFramePng(path.getText(), displayManager.display->width,
                               displayManager.display->height)) {
                std::fprintf(stderr, "pinball: cannot write %s\n", path.getText());
                status = 1;
                break;
            }
        }
        if (driverFrameHook) {
            displayManager.graphicsContext->setBackFrameBuffer();
            driverFrameHook(frames + 1);
        }
        app.present();
        ++frames;
        if (options.frames > 0 && frames >= options.frames)
            break;
        if (!window && !options.fixedDt)
            pace(nextFrame);
    }
    if (linuxStartFailure != 0)
        status = linuxStartFailure;
    app.willTerminate();
    setOskPresenter(nullptr);
    Qo::gamepads[0].padSource = nullptr;
    delete pad;
    // Everything on the context goes before the engine closes its repositories.
    gameFlow.shutdown();
    Seams::current.gui->shutdown();
    Seams::current.playerData->releaseTableInfo();
    Qo::fontManager.release();
    displayManager.destroy();
    return status;
}
