#pragma once

// The Linux driver of the program: an SDL2 window with an OpenGL ES 2.0 context, or a
// headless EGL context whose frames can be written as PNG files; it runs the launch
// sequence and one tick per frame, and turns window and signal events into the life-cycle
// handlers.

#include "Qo/String.h"

struct DriverOptions {
    bool headless = false;
    long frames = -1; // -1: until a signal or the window closes
    Qo::String pngFolder;
    int width = 1024;
    int height = 768;
    Qo::String dataFolder; // replaces the program's folder when not empty
    Qo::String table;      // the installed table started in place of the first screen
    Qo::String inputFile;  // an input script: "frame key down|up", "frame touch ID down|move|up X Y"
    // Each frame 1/60 s of game and uptime, unpaced, the loader's pending step awaited, fixed
    // random seeds: the same frames every run (an input script implies it).
    bool fixedDt = false;
};

// Reads the options (argv[0] is the program); headless also when neither DISPLAY,
// WAYLAND_DISPLAY nor SDL_VIDEODRIVER is set. False with a message for a bad option, for a
// data folder that is not a folder, and for a frame folder that cannot be made (it is made
// here, with its parents) or written into: each message names the folder and why.
bool parseDriverOptions(int argc, const char* const* argv, DriverOptions& options, Qo::String& error);

// What the start key does (set by the program: a finished table game starts again).
extern void (*driverStartKey)();

// Called once a frame is drawn, with its number (from 1) and the back frame buffer bound,
// before the frame is shown: an observer of the running program (tests) reads it here.
extern void (*driverFrameHook)(long frame);

// Runs the program; its exit status.
int runDriver(const DriverOptions& options);

// Writes the bound frame buffer (width x height, RGBA) as a PNG file, top row first.
bool writeFramePng(const char* path, int width, int height);
