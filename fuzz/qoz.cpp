// Compressed package entries: every mode, guarded or not, with a base stream for spans,
// read in pieces of several sizes through soft and must-succeed reads, from a source that
// holds the packed bytes in its window or one that makes them go through the work buffer.

#include "Qo/QozFormat.h"
#include "Qo/QozInputStream.h"
#include "corpus/QozFuzzInput.h"
#include "support/FakeInputStream.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n) {
    qotest::QozFuzzInput input;
    if (!input.parse(data, n))
        return 0;
    // Entries are at most a few blocks long here; larger sizes only cost time.
    int size = int(input.size > (1u << 21) ? (1u << 21) : input.size);

    std::vector<uint8_t> streamBytes(input.stream, input.stream + input.streamLength);
    std::vector<uint8_t> baseBytes(input.base, input.base + input.baseLength);
    std::unique_ptr<Qo::InputStream> source;
    if (input.plan & 8) {
        auto slow = std::make_unique<qotest::FakeInputStream>(streamBytes, 64);
        slow->maxPerCall = 5;
        source = std::move(slow);
    } else {
        source = std::make_unique<Qo::MemoryInputStream>(streamBytes.data(), int(streamBytes.size()));
    }
    Qo::MemoryInputStream base(baseBytes.data(), int(baseBytes.size()));

    Qo::QozInputStream qoz;
    qoz.setStream(*source, size, input.flags);
    if (input.flags & Qo::Qoz::Flag_NeedsBase)
        qoz.setBaseStream(&base);

    int mode = input.flags & 7;
    int buffer = mode >= 1 && mode <= 4 ? Qo::Qoz::modeSizes[mode].readBuffer : 4096;
    const int pieces[4] = {1, 100, buffer, 2 * buffer + 37};
    int piece = pieces[input.plan & 3];
    std::vector<uint8_t> target(static_cast<size_t>(piece));
    int total = 0;
    int idle = 0;
    while (total < size && idle < 2) {
        int got;
        if (input.plan & 4) {
            int want = piece < size - total ? piece : size - total;
            qoz.fread(target.data(), want);
            got = qoz.hasFailed() ? 0 : want;
            if (qoz.hasFailed())
                break;
        } else {
            got = qoz.read(target.data(), piece);
        }
        total += got > 0 ? got : 0;
        idle = got > 0 ? 0 : idle + 1;
    }
    if (total > 0)
        fuzzReached();
    // The stream must stay safe to reuse and to close after whatever happened.
    qoz.setStream(*source, size, input.flags);
    uint8_t byte;
    qoz.read(&byte, 1);
    qoz.ldestroy();
    return 0;
}
