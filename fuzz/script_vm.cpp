// Untrusted script text compiled and run (10,000 steps each) with the probe, an object-less
// probe instance and the root table as `this`; every run must leave the stack as it was.

#include "gui/support/ScriptProbe.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qotest::ScriptProbe probe;
    ScriptVM::setStepLimit(probe.vm, 10000);
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (qotest::ScriptProbe::This self :
         {qotest::ScriptProbe::This::Probe, qotest::ScriptProbe::This::ObjectLess,
          qotest::ScriptProbe::This::Root}) {
        const int top = ScriptVM::getTop(probe.vm);
        const qotest::ScriptProbe::Outcome out = probe.run(text, self);
        if (ScriptVM::getTop(probe.vm) != top)
            abort();
        // a failed compile or run always says why
        if ((!out.compiled || !out.ran) && out.error.empty())
            abort();
        if (out.compiled && out.ran)
            fuzzReached();
    }
    return 0;
}
