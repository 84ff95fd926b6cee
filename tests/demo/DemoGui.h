#pragma once

// The shell's GUI seam as a demo-table start-up needs it: the GUI package's graphics folder.

#include "App/ShellSeams.h"
#include "Qo/String.h"

namespace qotest {

struct DemoGui : Seams::Gui {
    Qo::String gfxPath() override { return Qo::String("gui.qop|"); }
};

} // namespace qotest
