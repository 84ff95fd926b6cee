#pragma once

// The program's run from its command line to its exit status: the engine's start, the game's
// wiring (program, sounds, GUI frame), the driver's options and loop, and the engine's end.
int runProgram(int argc, const char* const* argv);
