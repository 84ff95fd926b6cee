#include "demo/DemoTableHost.h"

#include "App/GameFlow.h"
#include "Table/PlayTable.h"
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
    // A played table takes the product frame's steps in the product's order: the logic host
    // before, the table's own step (countdown, pause and message-box holds, time scale) and
    // after; a held frame (skip) and a bare Table take the physics step alone.
    auto* play = dynamic_cast<PlayTable*>(table);
    if (logicBefore)
        logicBefore(clock.dt);
    if (table) {
        table->preProcess(clock.dt);
        if (play && !skip) {
            ran = play->process(clock.dt, timeScale);
            held = !ran;
        } else {
            table->process(clock.dt * (play ? timeScale : 1.0f), skip, ran, held);
        }
        table->postProcess(ran, clock.dt * (play ? timeScale : 1.0f));
    }
    if (logicAfter)
        logicAfter(clock.dt, ran);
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
