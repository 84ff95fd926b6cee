// Untrusted texture bytes seeded with TGA files; any reader may take them.

#include "FuzzTextureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzTextureFile(data, size, "Tga");
}
