// Untrusted permanent-storage buffers loaded into a storage with the host's four groups,
// then saved again.

#include "corpus/StorageLayout.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    PermanentStorage storage;
    qotest::layOutFuzzStorage(storage);
    PlatformLib::RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(size)));
    if (size > 0)
        memcpy(buffer->GetData(), data, size);
    if (storage.Load(buffer))
        fuzzReached();
    PlatformLib::RCOReference<DataBuffer> out;
    storage.Save(38, out);
    return 0;
}
