// Reads untrusted bytes as the local player service's file and writes what it took back: a
// record the reader accepts must encode to the very same bytes.

#include "Network/LocalPlayerService.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(LocalPlayerService::kMaxFileBytes) + 1)
        return 0;
    LocalPlayerService::Record record;
    if (!LocalPlayerService::ParseRecord(reinterpret_cast<const char*>(data), int(size), record))
        return 0;
    fuzzReached();
    Qo::DynamicArray<char> again;
    LocalPlayerService::EncodeRecord(record, again);
    if (size_t(again.getCount()) != size || memcmp(again.items, data, size) != 0)
        __builtin_trap();
    return 0;
}
