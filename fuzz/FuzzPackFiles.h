#pragma once

// The global file system of the pack targets, set once: no plain files (a pack's pictures are
// looked for only inside it) and the package manager's slots.

#include "Qo/FileSystem.h"
#include "Qo/Qop.h"

inline void readyPackFileSystem() {
    static bool ready = [] {
        Qo::fileSystem_default.setNMaxOpenedFiles(4);
        Qo::fileSystem_default.setPlainFilesDisabled(true);
        Qo::fileSystem = &Qo::fileSystem_default;
        if (Qo::qopManager.nodes.count == 0)
            Qo::qopManager.setSize(8);
        return true;
    }();
    (void)ready;
}
