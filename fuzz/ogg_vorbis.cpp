// Untrusted Ogg Vorbis bytes: loaded from memory, then mixed for a few chunks (looping when
// the first byte is odd).

#include "FuzzMix.h"
#include "Qo/InputStream.h"
#include "Qo/OggVorbis.h"

#include <stddef.h>
#include <stdint.h>

// The system's Vorbis file library itself loses a few bytes when opening some damaged
// streams (a failed open has nothing left for the caller to free).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    Qo::MemoryInputStream stream(data + 1, int(size - 1));
    Qo::OggVorbis ogg;
    if (!ogg.load(stream))
        return 0;
    fuzzReached();
    if (ogg.channels < 1 || ogg.channels > 2 || ogg.frameCount < 0)
        __builtin_trap();
    fuzzMix(ogg, data[0] & 1, 6);
    return 0;
}
