#include "demo/DemoTableHost.h"

#include "App/GameFlow.h"
#include "Table/Table.h"

namespace qotest {

bool DemoTableHost::frame(bool skip, bool* stopped) {
    if (flow) {
        flow->process(clock.dt);
        clock.now += clock.dt;
        ++clock.frames;
        return false;
    }
    bool ran = false, held = false;
    if (table) {
        table->preProcess(clock.dt);
        table->process(clock.dt, skip, ran, held);
        table->postProcess(ran, clock.dt);
    }
    clock.now += clock.dt;
    ++clock.frames;
    if (stopped)
        *stopped = held;
    return ran;
}

void DemoTableHost::frames(int n) {
    for (int i = 0; i < n; ++i)
        frame();
}

} // namespace qotest
