// Untrusted ".lst" bytes (string tables also come inside downloaded tables): loaded into a
// table, sorted and looked up; the same bytes decoded by a text buffer.

#include "App/StringTable.h"
#include "App/TextBuffers.h"

#include "Qo/InputStream.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data, int(size));
    StringTable table;
    if (table.load(stream)) {
        fuzzReached();
        table.sort();
        for (int i = 0; i < table.entries.count; ++i) {
            const StringTable::Data& entry = table.entries[i];
            if (entry.key.getLength() > StringTable::maxEntryLength ||
                entry.text.getLength() > StringTable::maxEntryLength)
                __builtin_trap();
            if (table.getIndex(Qo::ConstString(entry.key)) != i)
                __builtin_trap(); // keys are unique
        }
    }
    BufferedUcs2 text;
    text.set(reinterpret_cast<const char*>(data), int(size));
    if (text.getLength() > int(size))
        __builtin_trap();
    return 0;
}
