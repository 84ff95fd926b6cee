// Untrusted permanent-storage buffers loaded into a storage with the host's four groups,
// then saved again.

#include "ZIvozo/Common/Core/Settings.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    PermanentStorage storage;
    const char* const names[] = {"settings", "booking", "perm_booking", "camera"};
    for (int i = 0; i < 4; ++i) {
        PermanentStorageGroup* group = storage.GetSettings(names[i]);
        group->Grow(i + 1);
        group->hash.Add(names[i], int(strlen(names[i])));
        group->legacyHash.Add(names[i], 1);
    }
    PlatformLib::RCOReference<DataBuffer> buffer(new DataBuffer(unsigned(size)));
    if (size > 0)
        memcpy(buffer->GetData(), data, size);
    storage.Load(buffer);
    PlatformLib::RCOReference<DataBuffer> out;
    storage.Save(38, out);
    return 0;
}
