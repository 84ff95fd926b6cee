// Loads untrusted bytes as the saved states of a fixed set of table-runtime objects, then
// steps them: every index a load kept must lie within the set-up.

#include "Qo/InputStream.h"
#include "corpus/TableStateScene.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 12))
        return 0;
    qotest::TableStateScene s;
    Qo::MemoryInputStream stream(data, (int)size);
    s.load(stream);
    if (!stream.hasFailed())
        fuzzReached();
    if (s.player.clip < -1 || s.player.clip >= s.animation.clips.getCount())
        __builtin_trap();
    if (s.bigyo.visibleGeometry < -1 || s.bigyo.visibleGeometry >= s.bigyo.geometries.getCount())
        __builtin_trap();
    s.step(1 / 60.0f);
    s.step(0.5f);
    return 0;
}
