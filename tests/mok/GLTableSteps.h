#pragma once

// The demo-table host's steps for the logic host: `create` makes the GLTable (with the given
// service doubles, multiplayer mode and tweaks) and adds the demo's models to its load
// repository, `initialize` initialises it, `teardown` shuts it down and frees it. A suite that
// needs more at one step replaces that step after installing these.

#include "ZIvozo/MOK/GLTable.h"
#include "demo/DemoTableHost.h"

#include <memory>

namespace moktest {

inline void InstallGLTableSteps(qotest::DemoTableHost& host, std::unique_ptr<GLTable>& table,
                                MOKServiceResolver* resolver = nullptr, int mode = 0,
                                const MOKTweaks& tweaks = MOKTweaks()) {
    host.steps.create = [&table, resolver, mode, tweaks](TableInfo& info) {
        table = std::make_unique<GLTable>(&info, mode, tweaks, int(info.diridVersion), int(info.debugVersion),
                                          info.version, resolver);
        table->AddToLoadRepository(Qo::PureString("table.qom"), Qo::PureString("score.qom"));
        return true;
    };
    host.steps.initialize = [&table] {
        table->Initialize();
        return true;
    };
    host.steps.teardown = [&table] {
        if (table) {
            table->Shutdown();
            table.reset();
        }
    };
}

} // namespace moktest
