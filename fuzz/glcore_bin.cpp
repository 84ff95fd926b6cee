// Untrusted binary logic files through the reader, then every object printed and the
// engine saved, as a table host would after loading.

#include "GLLogicFuzzClass.h"
#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    glcore_fuzz::FuzzEngine engine;
    Qo::MemoryInputStream stream(data, int(size));
    if (engine.ParseBin(stream, true) && engine.GetObjectCount() > 0)
        fuzzReached();
    for (int i = 0; i < engine.GetObjectCount(); ++i)
        engine.GetObject(unsigned(i))->ToString();
    std::vector<unsigned char> area(1 << 16);
    DataBufferIOHandler io(area.data(), int(area.size()));
    engine.SetSaveVersion(38);
    engine.Save(io);
    return 0;
}
