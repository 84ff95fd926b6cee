// Untrusted WAV bytes: loaded from memory, then mixed for a few chunks (looping when the
// first byte is odd), ADPCM included.

#include "FuzzMix.h"
#include "Qo/InputStream.h"
#include "Qo/SimpleWav.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data + 1, int(size - 1));
    Qo::SimpleWav wav;
    if (!wav.load(stream))
        return 0;
    fuzzReached();
    if (wav.frameCount < 0 || wav.dataSize < 0)
        __builtin_trap();
    fuzzMix(wav, data[0] & 1, 6);
    return 0;
}
