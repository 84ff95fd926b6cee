// Untrusted table.cfg bytes (every downloaded table carries one): parsed into a record, whose
// arrays and names must stay within their bounds.

#include "App/TableInfo.h"

#include "Qo/InputStream.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data, int(size));
    TableInfo info;
    parseTableCfg(stream, info);
    if (!info.name.isEmpty())
        fuzzReached();
    if (info.highScoreCount < 0 || info.highScoreCount > TableInfo::kMaxHighScores)
        __builtin_trap();
    if (info.plungerCount < 0 || info.plungerCount > TableInfo::kMaxPlungers)
        __builtin_trap();
    for (int i = 0; i < info.highScoreCount; ++i)
        if (info.highScores[i].name.getLength() > TableInfo::kMaxHighScoreName)
            __builtin_trap();
    for (int i = 0; i < info.plungerCount; ++i)
        if (info.plungers[i].name.getLength() > TableInfo::kMaxPlungerName)
            __builtin_trap();
    if (!info.name.isEmpty() && (info.packName.isEmpty() || info.description.isEmpty()))
        __builtin_trap(); // both default to the name
    return 0;
}
