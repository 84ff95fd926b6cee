// Untrusted display files: the first byte picks the loader (font, movie, or one image
// record plain or outlined) and the second the font's outline; what loads is laid out and
// drawn at positions and clips taken from the last bytes.

#include "App/Applet.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Qo/InputStream.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

// Reads four bytes, highest first, and takes those past the end as zero. With the top bit clear,
// the result is folded into -150 to 149: 500 % 300 = 200, less 150 gives 50. With it set, the
// value passes through as a large negative number.
int32_t wordAt(const uint8_t* data, size_t size, size_t from) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | (from + i < size ? data[from + i] : 0);
    // Mostly small numbers near the display, sometimes the extremes.
    return (v & 0x80000000u) ? int32_t(v) : int32_t(v % 300) - 150;
}

// The last 24 bytes give six words: two for the position and four for the clip. A shorter input
// starts at its first byte, and a word wholly past the end becomes -150.
void draw(DotMatrixDevice& device, const DotMatrixImage* image, const uint8_t* data, size_t size) {
    const size_t tail = size > 24 ? size - 24 : 0;
    device.drawImage(image, wordAt(data, size, tail), wordAt(data, size, tail + 4),
                     wordAt(data, size, tail + 8), wordAt(data, size, tail + 12),
                     wordAt(data, size, tail + 16), wordAt(data, size, tail + 20));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 18))
        return 0;
    const int kind = data[0] & 3;
    {
        DotMatrixDevice device;
        device.clearPresentBuffer(0);
        Qo::MemoryInputStream stream(data + 2, int(size - 2));
        const Qo::PureString path("fuzz", 4);
        if (kind == 0) {
            // One byte feeds three arguments: 0x9A gives -102 / 16 = -6, then 0x9A & 7 = 2, then
            // 154.
            DotMatrixFont* font =
                device.createFont(Qo::ConstString("fuzz"), int8_t(data[1]) / 16, data[1] & 7, data[1]);
            if (font->loadableLoad(path, stream, nullptr)) {
                fuzzReached();
                unsigned short units[32];
                const int n = int(size < 32 ? size : 32);
                // Even units take their high byte from the front of the input and their low byte
                // from its end. Odd units have no high byte, so they stay at or below 255.
                for (int i = 0; i < n; ++i)
                    units[i] = (unsigned short)(data[size - 1 - size_t(i)] | (i & 1 ? 0 : data[i] << 8));
                DotMatrixText text;
                font->getText(text, Qo::PureUcs2(units, n));
                // The same text object is filled again with half the units, so getText has to cope
                // with reuse, and the shorter text is the one drawn.
                font->getText(text, Qo::PureUcs2(units, n / 2));
                const size_t tail = size > 8 ? size - 8 : 0;
                device.drawText(text, wordAt(data, size, tail), wordAt(data, size, tail + 4), 0, 0, 128, 32);
            }
        } else if (kind == 1) {
            DotMatrixMovie* movie = device.createMovie(Qo::ConstString("fuzz"), float(data[1]));
            if (movie->loadableLoad(path, stream, nullptr)) {
                fuzzReached();
                movie->playForward(0);
                for (int i = 0; i < movie->frameCount && i < 64; ++i) {
                    draw(device, &movie->frames[movie->frameToShow()], data, size);
                    device.process(0.1f);
                }
            }
        } else {
            DotMatrixImage image;
            // Kind 2 loads with a border of -1, and kind 3 with 0 to 255 from the second byte.
            image.border = kind == 2 ? -1 : data[1];
            if (image.loadableLoad(path, stream, nullptr)) {
                fuzzReached();
                draw(device, &image, data, size);
            }
        }
        // Whatever was drawn, and wherever it was clipped, no pixel may exceed 2.
        for (int i = 0; i < DotMatrixDevice::width * DotMatrixDevice::height; ++i)
            if (device.presentBuffer[i] > 2)
                __builtin_trap();
    }
    // The block above has closed, so the device and image are destroyed before the shared
    // repository and allocator are emptied for the next input.
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
    return 0;
}
