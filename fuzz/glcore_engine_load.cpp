// Untrusted engine save records loaded into an engine of three logic objects; the first
// byte picks the byte order and whether the clock is restored. The engine is saved again
// after every load.

#include "GLLogicFuzzClass.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    glcore_fuzz::FuzzEngine engine;
    engine.SetSaveVersion(38);
    for (const char* id : {"a", "b", "c"}) {
        GLTarget* object = GLTarget::Create(&engine, GLStr::Ref("FuzzLogic"), GLStr::Ref(id), true);
        if (object)
            engine.AddObject(object, GLStr::Ref(id));
    }
    engine.PostInitialize();
    std::vector<unsigned char> bytes(data + 1, data + size);
    DataBufferIOHandler in(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
    in.SetByteOrder(data[0] & 1 ? 2 : 0);
    if (engine.Load(in, (data[0] & 2) != 0))
        fuzzReached();
    for (int i = 0; i < engine.GetObjectCount(); ++i)
        engine.GetObject(unsigned(i))->ToString();
    std::vector<unsigned char> area(1 << 17);
    DataBufferIOHandler out(area.data(), int(area.size()));
    engine.Save(out);
    return 0;
}
