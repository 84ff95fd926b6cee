// Reads untrusted bytes as the body of a model's shader-program component (0xB200).

#include "Qo/InputStream.h"
#include "Qo/ModelComponentCollection_ShaderProgram.h"
#include "Qo/ModelMeta.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static Qo::ModelMeta meta; // the collection never looks at the model meta
    Qo::MemoryInputStream stream(data, (int)size);
    Qo::ModelComponentCollection_ShaderProgram collection;
    if (collection.load_(stream, meta)) {
        fuzzReached();
        // Adding every entry again must find each one already there.
        const int count = collection.entries.getCount();
        for (int i = 0; i < count; ++i)
            collection.add(collection.entries[i].code, collection.entries[i].parameters);
        if (collection.entries.getCount() != count)
            __builtin_trap();
    }
    return 0;
}
