// Untrusted pixel blocks through the texture conversions: a format code, a size, a level
// count and a cube flag from the first bytes, the rest as the pixels (zero-padded to the
// size rules). Decompression, mipmap generation, conversion and level dropping either fail
// and leave the texture as it was, or give a texture whose block has the size of its new
// format; nothing is read or written outside the blocks.

#include "Qo/Texture.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

template <class T> static void fillFrom(T& texture, int bytes, const uint8_t* data, size_t size) {
    if (bytes > 0)
        memcpy(texture.pixels, data, size < size_t(bytes) ? size : size_t(bytes));
}

static void checkPlane(const Qo::PlaneTexture& t, int formatBefore, bool ok,
                       const unsigned char* pixelsBefore) {
    if (!ok && (t.format != formatBefore || t.pixels != pixelsBefore))
        abort(); // a failure changed the texture
    if (t.pixels)
        for (int i = 0, n = t.pixelsSizeInBytes(); i < n; ++i)
            (void)*(volatile const unsigned char*)&t.pixels[i];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > (1u << 16))
        return 0;
    const int format = data[0] % Qo::PixelFormat_Count;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    const int levels = 1 + data[3] % 8;
    const bool cube = data[4] & 1;
    data += 5;
    size -= 5;
    if (cube) {
        Qo::CubeTexture t;
        t.createPixels(width, Qo::PixelFormat(format), levels, 0);
        memset(t.pixels, 0, size_t(6 * t.pixelsSizeInBytes_face()));
        fillFrom(t, 6 * t.pixelsSizeInBytes_face(), data, size);
        if (t.decompress())
            fuzzReached();
        t.convertTo(Qo::PixelFormat_LA88);
        return 0;
    }
    Qo::PlaneTexture t;
    t.createPixels(width, height, Qo::PixelFormat(format), levels, 0);
    memset(t.pixels, 0, size_t(t.pixelsSizeInBytes()));
    fillFrom(t, t.pixelsSizeInBytes(), data, size);
    const unsigned char* before = t.pixels;
    bool ok = t.decompress();
    checkPlane(t, format, ok, before);
    if (ok)
        fuzzReached();
    Qo::ExporterMessages messages;
    const int decoded = t.format;
    before = t.pixels;
    ok = t.generateMissingMipmaps(messages);
    checkPlane(t, decoded, ok, before);
    before = t.pixels;
    ok = t.dropTopMipmapIfPossible(1);
    checkPlane(t, decoded, ok, before);
    before = t.pixels;
    ok = t.convertTo(Qo::PixelFormat_LA88);
    checkPlane(t, decoded, ok, before);
    return 0;
}
