// The logic host's view of the demo: one processing recorder per queue (t0 to t8; the test
// puts each on its queue before initialising) and one recorder of the lifecycle phases. The
// classes are the table-logic harness's test classes.

#include "demo/DemoLogic.h"

#include <string>

namespace qotest {

void demoFragment_host(DemoLogic& logic) {
    for (int q = 0; q < 9; ++q)
        logic.object("t" + std::to_string(q), "HarnessTicker");
    logic.object("phases", "HarnessPhases");
}

} // namespace qotest
