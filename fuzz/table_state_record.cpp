// Loads untrusted bytes as the table's own state record into a fixed table (nodes, a ball and
// a static body, an animation player, lamps, a Bigyo, the dot-matrix device): a record the
// table accepts must save again into one a fresh table accepts too, and the table then steps.

#include "Qo/InputStream.h"
#include "corpus/TableRecordScene.h"
#include "support/RecordingOutputStream.h"

#include <stddef.h>
#include <stdint.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 14))
        return 0;
    qotest::TableRecordScene s;
    Qo::MemoryInputStream stream(data, (int)size);
    stream.errorHandler = &Qo::nullInputStreamErrorHandler;
    if (!s.load(stream))
        return 0;
    fuzzReached();
    qotest::RecordingOutputStream out;
    s.save(out);
    const std::string again = out.text();
    qotest::TableRecordScene other;
    Qo::MemoryInputStream reread(reinterpret_cast<const uint8_t*>(again.data()), int(again.size()));
    reread.errorHandler = &Qo::nullInputStreamErrorHandler;
    if (!other.load(reread))
        __builtin_trap();
    s.frame(1 / 60.0f);
    s.frame(0.025f);
    return 0;
}
