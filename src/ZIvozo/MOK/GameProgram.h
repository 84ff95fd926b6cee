#pragma once

// The game program's wiring of the shell: the table-logic host as the table runtime, a table
// started by name as single play, the GUI's graphics path and the start key. The program
// installs it (and the sound manager as the sound seam) before the driver runs; the
// acceptance test installs the same.

void installGameProgram();
