// Untrusted TrueType bytes: parsed in place, then characters looked up (a few fixed codes
// and codes taken from the data), kerning, metrics and outlines read, and the first glyphs
// rasterised into a bounded coverage target. Nothing is read outside the bytes or written
// outside the target.

#include "Qo/TrueTypeFont.h"

#include <initializer_list>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so that a read past the end is seen.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size)
        memcpy(bytes, data, size);
    Qo::TrueTypeFont font(1, 1.0f);
    if (font.initialize(bytes, int(size))) {
        fuzzReached();
        uint32_t codes[12] = {0, 32, 65, 66, 255, 0x25A0, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0, 0};
        if (size >= 8) {
            memcpy(&codes[10], data + size - 8, 4);
            memcpy(&codes[11], data + size - 4, 4);
        }
        for (uint32_t c : codes) {
            font.findGlyphIndex(c);
            font.getKerningAdvance(c, 65);
        }
        static const int side = 48;
        static unsigned char target[side * side * 4];
        const int glyphs = font.numGlyphs < 24 ? font.numGlyphs : 24;
        for (int g = 0; g < glyphs; ++g) {
            int advance, bearing, x0, y0, x1, y1;
            font.getGlyphHM(g, advance, bearing);
            Qo::TrueTypeFont::Vertex vertices[Qo::TrueTypeFont::maxVertices];
            if (font.getGlyphShape(g, vertices) > Qo::TrueTypeFont::maxVertices)
                __builtin_trap();
            for (float pixels : {7.0f, 24.0f}) {
                const float scale = font.scaleForPixelHeight(pixels);
                font.getGlyphBitmapRect(g, scale, scale, x0, y0, x1, y1);
                if (x1 < x0 || y1 < y0)
                    __builtin_trap();
                const int w = x1 - x0 < side ? x1 - x0 : side, h = y1 - y0 < side ? y1 - y0 : side;
                memset(target, 0, sizeof target);
                font.makeGlyphBitmap(target + 1, w, h, side * 4, scale, scale, g);
                for (size_t i = 0; i < sizeof target; ++i)
                    if (i % 4 != 1 && target[i] != 0)
                        __builtin_trap(); // coverage goes to the one channel only
            }
        }
    }
    free(bytes);
    return 0;
}
