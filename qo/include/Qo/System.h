#pragma once

// Opening and closing the engine around the program's main loop: the uptime clock, the
// standard streams, the log tree and the type registry, the sizes of the file system and
// the package manager; at the end packages, files, materials and textures are released
// and the registries unlinked, in the reverse order of their dependencies.

#include "Qo/Array.h"
#include "Qo/String.h"

namespace Qo {

class System {
public:
    Array<PureString> arguments; // views of the command-line arguments

    static void initialize();
    static void shutdown();
};

extern System system;

// Main thread, before any other engine thread exists.
void initializeSystem(int argc, char* const* argv);
void shutdownSystem();

} // namespace Qo
