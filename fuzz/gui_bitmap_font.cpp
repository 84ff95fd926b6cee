// Untrusted bitmap GUI font bytes: read into a font (sizes, pixels, cells and every glyph
// entry checked against the file and the texture first); a font that loads answers for
// every character with a record inside its texture.

#include "GUI/Font/GUIFont.h"
#include "Qo/InputStream.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22))
        return 0;
    // An exact-size copy, so that a read past the end is seen.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size)
        memcpy(bytes, data, size);
    Qo::MemoryInputStream stream(bytes, int(size));
    GUI::cGUIQOFont font;
    if (font.Read(stream, (long long)size, Qo::PureString("fuzz.qofnt"))) {
        fuzzReached();
        if (!font.m_Texture || font.m_NativeSize <= 0)
            __builtin_trap();
        for (int c = 0; c < GUI::cGUIQOFont::TableSize; ++c) {
            const GUI::cGUIBasicFont::sGlyphInfo& g = font.GetGlyphInfo((unsigned short)c);
            if (g.s0 < 0 || g.s1 > 1 || g.t0 < 0 || g.t1 > 1 || g.s0 > g.s1 || g.t0 > g.t1)
                __builtin_trap();
            font.HasGlyph((unsigned short)c);
        }
        font.GetScaleMultiplier(12);
    }
    free(bytes);
    return 0;
}
