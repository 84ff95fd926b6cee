#pragma once

// Writer of the bitmap GUI font file: a pixel-format code, the texture size, the
// pixels of one level, the cell height and the glyph entries (code, x, y, width), all
// numbers little-endian 16-bit. Broken forms come from editing a description (a bad code,
// wrong sizes, a count that disagrees with the entries, bytes after the end) or from cutting
// the written bytes. Also the project's bitmap font: DejaVu Sans rasterised into 32-pixel
// cells.

#include <cstdint>
#include <string>
#include <vector>

namespace qotest {

struct GuiFontGlyph {
    uint16_t code, x, y, width;
};

struct GuiFont {
    uint16_t formatCode = 2;
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint16_t cellHeight = 0;
    std::vector<GuiFontGlyph> glyphs;
    int glyphCount = -1;           // written instead of the entries' count when not -1
    std::vector<uint8_t> trailing; // bytes written after the entries
};

// The valid format codes, and the engine pixel format each names.
const std::vector<int>& guiFontFormatCodes();
int guiFontEngineFormat(int code);
// Bytes of one level of the code's pixels (0 for a code that is not valid).
size_t guiFontPixelBytes(int code, int width, int height);

std::vector<uint8_t> writeGuiFont(const GuiFont& font);

// A well-formed font: the codes' glyphs side by side in cells of cellWidth x cellHeight (glyph i
// has width cellWidth - i % 3), `columns` to a row, over a texture just large enough (at
// least 4 x 4); the pixels are a byte pattern of the code's size.
GuiFont gridGuiFont(int code, const std::vector<uint16_t>& codes, int cellWidth = 8, int cellHeight = 16,
                    int columns = 8);

// DejaVu Sans (the system's copy) rasterised with the engine's TrueType reader: format code
// 2, white with the coverage in alpha, `cell`-pixel cells, the Latin-1 characters (32 to 126
// and 160 to 255) after the font's missing-glyph box (code 0). Empty when the font file
// cannot be read.
GuiFont dejaVuSansGuiFont(int cell = 32);
extern const char* const dejaVuSansPath;

} // namespace qotest
