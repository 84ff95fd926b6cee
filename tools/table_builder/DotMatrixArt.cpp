#include "table_builder/DotMatrixArt.h"

#include "Qo/TrueTypeFont.h"
#include "table_builder/Art.h"
#include "writers/DotMatrixWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace tablebuilder {

namespace {

constexpr int displayWidth = 128, displayHeight = 32;
// A dot is off (0), dim (1) or bright (2); 3 in a glyph or frame leaves the dot under it as it
// was, so the builder never writes it.
constexpr int brightest = 2;

// UTF-8 to code points (the font's characters).
std::vector<uint32_t> codePoints(const std::string& s, const std::string& where) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0))
            fail(where, "the characters are not UTF-8");
        uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        out.push_back(code);
        i += size_t(extra) + 1;
    }
    return out;
}

} // namespace

DotFontGlyphs rasteriseFont(const DotFontSpec& spec) {
    std::ifstream in(spec.fontFile, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Qo::TrueTypeFont ttf(0, 1.0f);
    if (bytes.empty() || !ttf.initialize(bytes.data(), int(bytes.size())))
        fail(spec.where, "the font " + spec.fontFile + " cannot be read");
    DotFontGlyphs out;
    out.height = spec.height;
    const float scale = ttf.scaleForPixelHeight(float(spec.height));
    const int baseline = int(std::lround(ttf.ascent * float(spec.height)));
    std::vector<uint32_t> codes = codePoints(spec.characters, spec.where);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<unsigned char> coverage;
    for (uint32_t code : codes) {
        if (code > 0xFFFF)
            fail(spec.where, "a character beyond U+FFFF cannot go into a display font");
        const int glyph = ttf.findGlyphIndex(code);
        if (glyph == 0 && code != ' ')
            fail(spec.where, "the font has no glyph for U+" + std::to_string(code));
        int advance = 0, bearing = 0;
        ttf.getGlyphHM(glyph, advance, bearing);
        const int width = std::max(1, int(std::lround(float(advance) * scale)));
        std::vector<std::string> rows(size_t(spec.height), std::string(size_t(width), '0'));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ttf.getGlyphBitmapRect(glyph, scale, scale, x0, y0, x1, y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            // The rasteriser writes the alpha bytes of RGBA pixels.
            coverage.assign(size_t(w) * size_t(h) * 4, 0);
            ttf.makeGlyphBitmap(coverage.data() + 3, w, h, w * 4, scale, scale, glyph);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    const int tx = x0 + col, ty = baseline + y0 + row;
                    if (tx < 0 || tx >= width || ty < 0 || ty >= spec.height)
                        continue;
                    const int c = coverage[(size_t(row) * size_t(w) + size_t(col)) * 4 + 3];
                    const int v = std::min(spec.shades, int(std::lround(double(c) / 255.0 * spec.shades)));
                    rows[size_t(ty)][size_t(tx)] = char('0' + v * brightest / spec.shades);
                }
        }
        out.glyphs[uint16_t(code)] = {width + 1, rows};
    }
    return out;
}

std::vector<uint8_t> fontFile(const DotFontGlyphs& font) {
    std::vector<qotest::DotGlyph> glyphs;
    for (const auto& [code, glyph] : font.glyphs)
        glyphs.push_back({code, uint16_t(glyph.first), glyph.second});
    return qotest::DotMatrixWriter::font(glyphs);
}

namespace {

using DotFrame = std::vector<std::string>;

DotFrame blank() {
    return DotFrame(displayHeight, std::string(displayWidth, '0'));
}

// The text's glyphs side by side, as wide rows of the font's height.
DotFrame textStrip(const DotFontGlyphs& font, const std::string& text, const std::string& where) {
    DotFrame rows(size_t(font.height));
    for (uint32_t code : codePoints(text, where)) {
        const auto found = font.glyphs.find(uint16_t(code));
        if (found == font.glyphs.end())
            fail(where, "the font has no character U+" + std::to_string(code) + " of the text");
        for (int y = 0; y < font.height; ++y)
            rows[size_t(y)] += found->second.second[size_t(y)] + "0";
    }
    return rows;
}

} // namespace

std::vector<uint8_t> animationFile(const DotAnimationSpec& a, const std::string& folder,
                                   const std::map<std::string, DotFontGlyphs>& fonts) {
    const Params& p = *a.recipe;
    std::vector<DotFrame> frames;
    if (!a.frames.empty()) {
        for (const std::string& file : a.frames) {
            const std::vector<uint8_t> rgba = renderSvg((fs::path(folder) / file).string(), displayWidth,
                                                        displayHeight, p.where("frames") + ": " + file);
            DotFrame f = blank();
            for (int y = 0; y < displayHeight; ++y)
                for (int x = 0; x < displayWidth; ++x) {
                    const uint8_t* px = &rgba[(size_t(y) * displayWidth + size_t(x)) * 4];
                    const double light = (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) * px[3] / 255.0;
                    f[size_t(y)][size_t(x)] =
                        char('0' + std::min(brightest, int(std::lround(light / 255.0 * brightest))));
                }
            frames.push_back(f);
        }
    } else {
        const std::string type = p.choice("type", {"scroll", "flash"});
        if (type == "scroll") {
            const std::string fontName = p.text("font");
            const auto font = fonts.find(fontName);
            if (font == fonts.end())
                p.fail("font", "names no font of dotmatrix.fonts: \"" + fontName + "\"");
            const DotFrame strip = textStrip(font->second, p.text("text"), p.where("text"));
            const int step = int(p.integer("step", 2, 1, 16));
            const int y0 = int(p.integer("y", (displayHeight - font->second.height) / 2, -32, 32));
            const int width = strip.empty() ? 0 : int(strip[0].size());
            for (int x = displayWidth; x > -width; x -= step) {
                DotFrame f = blank();
                for (int y = 0; y < font->second.height; ++y)
                    for (int c = 0; c < width; ++c) {
                        const int dx = x + c, dy = y0 + y;
                        if (dx >= 0 && dx < displayWidth && dy >= 0 && dy < displayHeight)
                            f[size_t(dy)][size_t(dx)] = strip[size_t(y)][size_t(c)];
                    }
                frames.push_back(f);
            }
        } else {
            const int count = int(p.integer("count", 6, 1, 200));
            const int shade = int(p.integer("shade", brightest, 1, brightest));
            for (int i = 0; i < count; ++i) {
                DotFrame f = blank();
                if (i % 2 == 0)
                    for (std::string& row : f)
                        row.assign(displayWidth, char('0' + shade));
                frames.push_back(f);
            }
        }
    }
    p.finish();
    return qotest::DotMatrixWriter::movie(frames);
}

} // namespace tablebuilder
