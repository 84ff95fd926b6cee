/*
 * Turns a GuiFont description into file bytes and builds two kinds of description to feed it.
 * gridGuiFont lays out patterned cells from sizes alone. dejaVuSansGuiFont rasterises real glyphs
 * in two passes: it places them all first, since the texture height depends on the rows used, then
 * allocates the pixels and copies each bitmap in. writeGuiFont checks nothing, so an inconsistent
 * description is written as it stands.
 */
#include "writers/GuiFontWriter.h"

#include "Qo/TrueTypeFont.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace qotest {

const char* const dejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::vector<int>& guiFontFormatCodes() {
    static const std::vector<int> codes = {0, 1, 2, 3, 5};
    return codes;
}

int guiFontEngineFormat(int code) {
    switch (code) {
    case 0:
        return 60; // byte-swapped two-channel blocks, decompressed on load
    case 1:
        return 77;
    case 2:
        return 32; // RGBA8888
    case 3:
        return 38; // DXT5
    case 5:
        return 88;
    default:
        return -1;
    }
}

// Block codes count whole 4 x 4 blocks with at least one per direction, so 8 x 8 gives 2 * 2 * 16
// = 64 bytes and 2 x 2 still gives 16.
size_t guiFontPixelBytes(int code, int width, int height) {
    const size_t w = size_t(width), h = size_t(height);
    const size_t blocks = (w / 4 > 1 ? w / 4 : 1) * (h / 4 > 1 ? h / 4 : 1);
    switch (code) {
    case 0:
    case 3:
        return blocks * 16;
    case 1:
    case 5:
        return w * h;
    case 2:
        return w * h * 4;
    default:
        return 0;
    }
}

namespace {

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

} // namespace

std::vector<uint8_t> writeGuiFont(const GuiFont& font) {
    std::vector<uint8_t> out;
    put16(out, font.formatCode);
    put16(out, font.width);
    put16(out, font.height);
    out.insert(out.end(), font.pixels.begin(), font.pixels.end());
    put16(out, font.cellHeight);
    // A count of 0 or more replaces the real number, so 0 with three glyphs writes a count of 0
    // and still all three entries.
    put16(out, font.glyphCount >= 0 ? unsigned(font.glyphCount) : unsigned(font.glyphs.size()));
    for (const GuiFontGlyph& g : font.glyphs) {
        put16(out, g.code);
        put16(out, g.x);
        put16(out, g.y);
        put16(out, g.width);
    }
    out.insert(out.end(), font.trailing.begin(), font.trailing.end());
    return out;
}

GuiFont gridGuiFont(int code, const std::vector<uint16_t>& codes, int cellWidth, int cellHeight,
                    int columns) {
    GuiFont font;
    font.formatCode = uint16_t(code);
    const int n = int(codes.size());
    // Rounds up: 10 codes in 8 columns give 17 / 8 = 2 rows. No codes still give one row, so the
    // texture has a height.
    const int rows = n == 0 ? 1 : (n + columns - 1) / columns;
    const int width = columns * cellWidth, height = rows * cellHeight;
    font.width = uint16_t(width < 4 ? 4 : width);
    font.height = uint16_t(height < 4 ? 4 : height);
    font.pixels.resize(guiFontPixelBytes(code, font.width, font.height));
    for (size_t i = 0; i < font.pixels.size(); ++i)
        font.pixels[i] = uint8_t(i * 7 + 3);
    font.cellHeight = uint16_t(cellHeight);
    // Glyph 10 with the default 8 columns and 8 x 16 cells sits in column 2, row 1: x 16, y 16,
    // width 8 - 1 = 7.
    for (int i = 0; i < n; ++i)
        font.glyphs.push_back(GuiFontGlyph{codes[size_t(i)], uint16_t(i % columns * cellWidth),
                                           uint16_t(i / columns * cellHeight), uint16_t(cellWidth - i % 3)});
    return font;
}

GuiFont dejaVuSansGuiFont(int cell) {
    std::ifstream in(dejaVuSansPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Qo::TrueTypeFont ttf(0, 1.0f);
    if (bytes.empty() || !ttf.initialize(bytes.data(), int(bytes.size())))
        return GuiFont{};
    // The whole line (ascent to descent) fills the cell.
    const float scale = ttf.scaleForPixelHeight(float(cell));
    const int baseline = int(std::lround(ttf.ascent * float(cell)));

    std::vector<uint16_t> codes = {0};
    for (int c = 32; c <= 126; ++c)
        codes.push_back(uint16_t(c));
    for (int c = 160; c <= 255; ++c)
        codes.push_back(uint16_t(c));

    struct Placed {
        uint16_t code;
        int glyph, x, y, width;
    };
    const int textureWidth = 512;
    std::vector<Placed> placed;
    int x = 0, y = 0;
    for (uint16_t code : codes) {
        const int glyph = code == 0 ? 0 : ttf.findGlyphIndex(code);
        int advance = 0, bearing = 0;
        ttf.getGlyphHM(glyph, advance, bearing);
        const int width = int(std::lround(float(advance) * scale));
        // A glyph ending exactly at 512 stays in the row: from x 500, width 12 fits and 13 starts
        // the next row.
        if (x + width > textureWidth) {
            x = 0;
            y += cell;
        }
        placed.push_back(Placed{code, glyph, x, y, width});
        x += width;
    }
    int textureHeight = 1;
    while (textureHeight < y + cell)
        textureHeight *= 2;

    GuiFont font;
    font.formatCode = 2;
    font.width = uint16_t(textureWidth);
    font.height = uint16_t(textureHeight);
    font.cellHeight = uint16_t(cell);
    font.pixels.assign(size_t(textureWidth) * size_t(textureHeight) * 4, 0);
    // White everywhere with alpha 0, also outside the glyphs; only alpha is written later, so the
    // colour does not change at glyph edges.
    for (size_t i = 0; i < font.pixels.size(); i += 4)
        font.pixels[i] = font.pixels[i + 1] = font.pixels[i + 2] = 255;
    std::vector<uint8_t> coverage;
    for (const Placed& p : placed) {
        font.glyphs.push_back(GuiFontGlyph{p.code, uint16_t(p.x), uint16_t(p.y), uint16_t(p.width)});
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ttf.getGlyphBitmapRect(p.glyph, scale, scale, x0, y0, x1, y1);
        const int w = x1 - x0, h = y1 - y0;
        // A glyph without ink, such as the space, keeps the entry and advance added above and only
        // skips the drawing.
        if (w <= 0 || h <= 0)
            continue;
        // Starting at byte 3 with rows of w * 4 bytes puts the coverage in the alpha of each
        // four-byte pixel; refilling with zeros clears the previous glyph.
        coverage.assign(size_t(w) * size_t(h) * 4, 0);
        ttf.makeGlyphBitmap(coverage.data() + 3, w, h, w * 4, scale, scale, p.glyph);
        // Into the glyph's cell only: what reaches past its advance or the cell is cut off.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                // y0 is measured from the baseline and negative above it: with baseline 25 and y0
                // -20 the first row lands 5 pixels below the cell's top.
                const int tx = p.x + x0 + col, ty = p.y + baseline + y0 + row;
                if (tx < p.x || tx >= p.x + p.width || ty < p.y || ty >= p.y + cell)
                    continue;
                font.pixels[(size_t(ty) * size_t(textureWidth) + size_t(tx)) * 4 + 3] =
                    coverage[(size_t(row) * size_t(w) + size_t(col)) * 4 + 3];
            }
    }
    return font;
}

} // namespace qotest
