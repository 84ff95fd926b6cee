/*
 * Makes the dot display's fonts and animations. Dots travel as rows of characters, '0' to '3',
 * from the first drawing step to DotMatrixWriter. rasteriseFont gives each character an advance
 * and its rows, from a drawn text file or a TrueType font; those glyphs feed both fontFile and the
 * texts of animationFrames. An animation is a list of SVG frames, a scroll, a flash or a scene,
 * and a scene's layers are painted one after another over the same frames, so a later layer covers
 * an earlier one.
 */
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
    // Takes sequences of one to three bytes, which reach U+FFFF, the most a display font's 16-bit
    // codes can hold. Anything else stops the build with an error at `where`.
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two. A stray
        // continuation byte or the start of a four-byte sequence gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : -1;
        // The last byte of the sequence must lie inside the string. The extra 1 keeps a plain
        // ASCII character, which needs nothing after it, from ever failing this test.
        if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0))
            fail(where, "the characters are not UTF-8");
        // The lead byte gives its low bits and each further byte six more: C3 A9 starts as 3, then
        // 3 * 64 + 41 = 233, which is U+00E9.
        uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
        out.push_back(code);
        i += size_t(extra) + 1;
    }
    return out;
}

} // namespace

namespace {

// A font drawn in a text file: "height N", then each glyph as a line "= C" (C its one
// character) and N rows of '.' (off), '+' (dim) and '#' (bright), all of one width.
DotFontGlyphs drawnFont(const DotFontSpec& spec) {
    std::ifstream in(spec.drawn, std::ios::binary);
    if (!in)
        fail(spec.where, "the drawn font " + spec.drawn + " cannot be read");
    DotFontGlyphs out;
    std::string line;
    int number = 0;
    uint16_t code = 0;
    std::vector<std::string>* rows = nullptr;
    auto where = [&] { return spec.drawn + ":" + std::to_string(number); };
    // A glyph's row count is known only once the next glyph or the end of the file is reached, so
    // that is when it is checked, and the line reported is the one read last. Before the first
    // glyph there is nothing to check.
    auto close = [&] {
        if (rows && int(rows->size()) != out.height)
            fail(where(), "the glyph U+" + std::to_string(code) + " has " + std::to_string(rows->size()) +
                              " rows, not the font's " + std::to_string(out.height));
    };
    while (std::getline(in, line)) {
        ++number;
        // Files with Windows line ends are taken too; a leftover '\r' would be refused as a dot.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and lines starting with ';' are skipped anywhere, even between the rows of a
        // glyph.
        if (line.empty() || line[0] == ';')
            continue;
        if (line.rfind("height ", 0) == 0) {
            // atoi gives 0 for a text that is no number, and the range check then refuses it.
            out.height = std::atoi(line.c_str() + 7);
            if (out.height < 4 || out.height > 32 || !out.glyphs.empty())
                fail(where(), "the height (4 to 32) comes first, once");
            continue;
        }
        if (line.rfind("= ", 0) == 0) {
            // The glyph before this one must be complete before `rows` moves on.
            close();
            const std::vector<uint32_t> c = codePoints(line.substr(2), where());
            // A height of 0 means that no height line has been read yet.
            if (c.size() != 1 || c[0] > 0xFFFF || out.height == 0)
                fail(where(), "a glyph starts with \"= \" and one character, after the height");
            code = uint16_t(c[0]);
            // Asked before the [] below, which creates the entry and would make every glyph look
            // drawn already.
            if (out.glyphs.count(code))
                fail(where(), "the glyph U+" + std::to_string(code) + " is drawn twice");
            rows = &out.glyphs[code].second;
            continue;
        }
        // Refuses a row before the first glyph, one with other characters, one of another width
        // than the glyph's first row, and one more than the height allows. Too few rows are left
        // for close() to find.
        if (!rows || line.find_first_not_of(".+#") != std::string::npos || line.size() > 128 ||
            (!rows->empty() && line.size() != rows->front().size()) || int(rows->size()) >= out.height)
            fail(where(),
                 "a glyph's rows are '.', '+' and '#', all of one width (at most 128) and the font's "
                 "height");
        std::string dots = line;
        for (char& ch : dots)
            ch = ch == '#' ? '2' : ch == '+' ? '1' : '0';
        rows->push_back(dots);
        // The advance is one dot more than the drawing, the gap to the next letter: five dots wide
        // advances six.
        out.glyphs[code].first = int(dots.size()) + 1;
    }
    // The last glyph has no "= " line after it to set off the check.
    close();
    if (out.glyphs.empty())
        fail(spec.where, "the drawn font " + spec.drawn + " has no glyphs");
    return out;
}

} // namespace

// A drawn font wins over a font file. Otherwise each wanted character is rendered at one common
// scale and set on one common baseline, then cut down to the display's shades.
DotFontGlyphs rasteriseFont(const DotFontSpec& spec) {
    if (!spec.drawn.empty())
        return drawnFont(spec);
    std::ifstream in(spec.fontFile, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Qo::TrueTypeFont ttf(0, 1.0f);
    if (bytes.empty() || !ttf.initialize(bytes.data(), int(bytes.size())))
        fail(spec.where, "the font " + spec.fontFile + " cannot be read");
    DotFontGlyphs out;
    out.height = spec.height;
    float scale = ttf.scaleForPixelHeight(float(spec.height));
    int baseline = int(std::lround(ttf.ascent * float(spec.height)));
    if (spec.capitals > 0) {
        // The capitals fill `capitals` rows from the top; what hangs below the line (a comma's
        // tail) gets the rows under them.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // At scale 1 the box is in font units, with y growing downwards from the baseline, so the
        // top of the H is negative and -y0 is its height. With `capitals` 10 and a y0 of -1400 the
        // scale is 10 / 1400, and the H fills rows 0 to 9 above baseline 10.
        ttf.getGlyphBitmapRect(ttf.findGlyphIndex('H'), 1.0f, 1.0f, x0, y0, x1, y1);
        // Also keeps the division below from dividing by zero.
        if (y0 >= 0)
            fail(spec.where, "the font has no capital H to measure");
        scale = float(spec.capitals) / float(-y0);
        baseline = spec.capitals;
    }
    std::vector<uint32_t> codes = codePoints(spec.characters, spec.where);
    // A character listed twice is made once.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<unsigned char> coverage;
    for (uint32_t code : codes) {
        if (code > 0xFFFF)
            fail(spec.where, "a character beyond U+FFFF cannot go into a display font");
        const int glyph = ttf.findGlyphIndex(code);
        // Glyph 0 is what a TrueType font shows for a character it lacks. The space is let through
        // without a glyph of its own.
        if (glyph == 0 && code != ' ')
            fail(spec.where, "the font has no glyph for U+" + std::to_string(code));
        int advance = 0, bearing = 0;
        ttf.getGlyphHM(glyph, advance, bearing);
        // The cell is the scaled advance, rounded, and at least one dot wide even for a character
        // that advances by nothing.
        const int width = std::max(1, int(std::lround(float(advance) * scale)));
        std::vector<std::string> rows(size_t(spec.height), std::string(size_t(width), '0'));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ttf.getGlyphBitmapRect(glyph, scale, scale, x0, y0, x1, y1);
        // A character without ink, such as a space, has an empty box and keeps its blank rows.
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            // The rasteriser writes the alpha bytes of RGBA pixels.
            coverage.assign(size_t(w) * size_t(h) * 4, 0);
            ttf.makeGlyphBitmap(coverage.data() + 3, w, h, w * 4, scale, scale, glyph);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    // x0 and y0 place the bitmap relative to the pen position on the baseline, so
                    // adding the baseline turns them into a column and row of the cell.
                    const int tx = x0 + col, ty = baseline + y0 + row;
                    // Ink that reaches outside the cell is cut off, such as a letter leaning past
                    // its advance or a tail below the last row.
                    if (tx < 0 || tx >= width || ty < 0 || ty >= spec.height)
                        continue;
                    const int c = coverage[(size_t(row) * size_t(w) + size_t(col)) * 4 + 3];
                    // Coverage is rounded to a step from 0 to `shades`, then spread over 0 to 2.
                    // With one shade 127 is off and 128 bright; with two, 100 gives step 1, dim,
                    // and 200 gives step 2, bright.
                    const int v = std::min(spec.shades, int(std::lround(double(c) / 255.0 * spec.shades)));
                    rows[size_t(ty)][size_t(tx)] = char('0' + v * brightest / spec.shades);
                }
        }
        // The rows are `width` dots wide and the advance one more, as in a drawn font; textStrip
        // relies on that.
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

// A dot of an animation's frame that leaves the display's dot under it as it is.
constexpr char seeThrough = '3';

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
        // The added "0" is the gap column that the advance counts, so two glyphs five dots wide
        // make a strip of 12 columns, the last one blank.
        for (int y = 0; y < font.height; ++y)
            rows[size_t(y)] += found->second.second[size_t(y)] + "0";
    }
    return rows;
}

} // namespace

namespace {

// A frame number, position or angle that runs from `a` at the layer's first frame to `b` at its
// last.
double along(double a, double b, int frame, int first, int last) {
    // A straight line between the ends: from 128 to 0 over frames 10 to 18, frame 12 is at 128 -
    // 128 * 2 / 8 = 96. A layer of a single frame stays at `a`, which also avoids dividing by
    // zero.
    return last > first ? a + (b - a) * double(frame - first) / double(last - first) : a;
}

// A place in dots; far off the display is as good as just off it.
int dotAt(double v) {
    // Clamped before the rounding, so that a huge number in a recipe cannot overflow the int.
    return int(std::lround(std::clamp(v, -4096.0, 4096.0)));
}

// The timing every layer of a scene shares: its first and last frame and a blink.
struct Timing {
    // Both ends are included. `on` and `off` stay 0 when the layer does not blink.
    int first = 0, last = 0, on = 0, off = 0;
    bool shows(int frame) const {
        if (frame < first || frame > last)
            return false;
        // The blink counts from the layer's first frame and starts lit: with [3 2] and first 10,
        // frames 10 to 12 show, 13 and 14 are dark, and 15 shows again.
        return on <= 0 || off <= 0 || (frame - first) % (on + off) < on;
    }
};

Timing timing(const Params& p, int frames) {
    Timing t;
    t.first = int(p.integer("first", 0, 0, frames - 1));
    // The lower bound is the first frame just read, so a layer covers at least one frame.
    t.last = int(p.integer("last", frames - 1, t.first, frames - 1));
    if (p.has("blink")) {
        const std::vector<double> b = p.numbers("blink");
        // Written as "not within the range" so that a NaN, which fails every comparison, is
        // refused too.
        if (b.size() != 2 || !(b[0] >= 1 && b[0] <= 2000) || !(b[1] >= 1 && b[1] <= 2000))
            p.fail("blink", "is [ON OFF]: frames lit, then frames dark (1 to 2000 each)");
        t.on = int(b[0]);
        t.off = int(b[1]);
    }
    return t;
}

// Picture dots: the lightness in 0..2 and whether the picture covers the dot at all.
struct Picture {
    int width = 0, height = 0;
    std::vector<int8_t> dots; // -1 where the picture is transparent
};

// Renders at the size in dots, so one pixel becomes one dot and no scaling follows.
Picture picture(const std::string& folder, const std::string& file, int width, int height, const Params& p) {
    // Any ".." in the name is refused, even inside a file name, which keeps the path within the
    // table's folder.
    if (file.empty() || fs::path(file).is_absolute() || file.find("..") != std::string::npos)
        p.fail("svg", "must name SVG files inside the table's folder, not \"" + file + "\"");
    const std::vector<uint8_t> rgba =
        renderSvg((fs::path(folder) / file).string(), width, height, p.where("svg") + ": " + file);
    Picture out{width, height, std::vector<int8_t>(size_t(width) * size_t(height), -1)};
    for (size_t i = 0; i < out.dots.size(); ++i) {
        const uint8_t* px = &rgba[i * 4];
        // Less than half covered counts as not covered and keeps the -1.
        if (px[3] < 128)
            continue;
        // Brightness as the eye weighs the colours, lowered by the alpha as if the picture lay on
        // black: solid white gives 2, white at alpha 128 gives a light of 128 and so 1.
        const double light = (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) * px[3] / 255.0;
        out.dots[i] = int8_t(std::min(brightest, int(std::lround(light / 255.0 * brightest))));
    }
    return out;
}

// Puts the picture's dots at (x, y); `opaque` lets its dark dots clear what is under them,
// `wrap` repeats it across the whole display.
void paste(DotFrame& f, const Picture& pic, int x, int y, bool opaque, bool dim, const std::string& wrap) {
    // A -1 leaves the dot alone, a 0 writes only when `opaque`, and `dim` lowers bright dots to 1
    // while keeping dark ones dark.
    auto put = [&](int tx, int ty, int px, int py) {
        const int8_t v = pic.dots[size_t(py) * size_t(pic.width) + size_t(px)];
        if (v > 0 || (v == 0 && opaque))
            f[size_t(ty)][size_t(tx)] = char('0' + (dim ? std::min<int>(v, 1) : v));
    };
    if (wrap != "none") {
        // Tiled across the display (and down it with "both"), shifted by (x, y).
        for (int ty = 0; ty < displayHeight; ++ty) {
            // % keeps the sign of its left side, so the second step brings it back into range: for
            // a height of 20, -5 becomes 15. Without "both" the picture takes one band of rows,
            // and the others are skipped.
            const int py = wrap == "both" ? ((ty - y) % pic.height + pic.height) % pic.height : ty - y;
            if (py < 0 || py >= pic.height)
                continue;
            for (int tx = 0; tx < displayWidth; ++tx)
                put(tx, ty, ((tx - x) % pic.width + pic.width) % pic.width, py);
        }
        return;
    }
    // Not tiled: the part that falls outside the display is clipped.
    for (int py = 0; py < pic.height; ++py)
        for (int px = 0; px < pic.width; ++px)
            if (x + px >= 0 && x + px < displayWidth && y + py >= 0 && y + py < displayHeight)
                put(x + px, y + py, px, py);
}

// Paints one layer onto the frames its timing shows and leaves the others as they are. Each type
// reads its own keys before it draws, and what the layers before it painted is still in `frames`.
void sceneLayer(std::vector<DotFrame>& frames, const Params& p, const std::string& folder,
                const std::map<std::string, DotFontGlyphs>& fonts) {
    const int count = int(frames.size());
    const std::string type = p.choice("type", {"picture", "text", "beam", "fill", "sparkle"});
    const Timing t = timing(p, count);
    if (type == "picture") {
        std::vector<std::string> files;
        const Qo::ConfigValue* raw = p.raw("svg");
        // `svg` may be a single name or a list, and both end up as a list.
        if (raw && raw->isString())
            files.push_back(p.text("svg"));
        else
            files = p.texts("svg");
        if (files.empty())
            p.fail("svg", "is missing (an SVG file, or a list of them shown in turn)");
        const Point2 size = p.point2("size", {double(displayWidth), double(displayHeight)});
        if (size[0] < 1 || size[1] < 1 || size[0] > 512 || size[1] > 512)
            p.fail("size", "is [WIDTH HEIGHT] in dots, 1 to 512");
        const int every = int(p.integer("every", 1, 1, 1000));
        const Point2 from = p.point2("from", {0, 0});
        // Without a `to` the layer ends where it starts, so it stands still.
        const Point2 to = p.point2("to", from);
        const bool opaque = p.flag("opaque", false), dim = p.flag("dim", false);
        const std::string wrap = p.choice("wrap", {"none", "across", "both"}, "none");
        std::vector<Picture> pictures;
        // Each file is rendered once for the layer, not once a frame.
        for (const std::string& file : files)
            pictures.push_back(picture(folder, file, int(size[0]), int(size[1]), p));
        // Pictures change every `every` frames, counted from the layer's first: with 4 and three
        // pictures, nine frames in shows the third and twelve frames in the first again. Dark
        // frames of a blink still count, so movement goes on through them.
        for (int i = t.first; i <= t.last; ++i)
            if (t.shows(i))
                paste(frames[size_t(i)], pictures[size_t((i - t.first) / every) % pictures.size()],
                      dotAt(along(from[0], to[0], i, t.first, t.last)),
                      dotAt(along(from[1], to[1], i, t.first, t.last)), opaque, dim, wrap);
    } else if (type == "text") {
        const std::string fontName = p.text("font");
        const auto font = fonts.find(fontName);
        if (font == fonts.end())
            p.fail("font", "names no font of dotmatrix.fonts: \"" + fontName + "\"");
        const DotFrame strip = textStrip(font->second, p.text("text"), p.where("text"));
        // Leaves out the gap column after the last letter, so that centring and right alignment go
        // by the ink's cells.
        const int width = strip.empty() || strip[0].empty() ? 0 : int(strip[0].size()) - 1;
        const std::string align = p.choice("align", {"left", "center", "right"}, "center");
        // `from` and `to` name the text's left end, middle or right end, by `align`: a centred
        // text 40 dots wide at 64 starts at column 44.
        const double anchor = align == "left" ? 0 : align == "center" ? width / 2.0 : width;
        // The default is the middle of the display whatever the alignment is.
        const Point2 from =
            p.point2("from", {displayWidth / 2.0, (displayHeight - font->second.height) / 2.0});
        const Point2 to = p.point2("to", from);
        const int reveal = int(p.integer("reveal", 0, 0, 100));
        const bool outline = p.flag("outline", false);
        // Letter boundaries, for a text that types itself out.
        std::vector<int> ends;
        {
            // Column where each letter ends in the strip, its gap included. textStrip has already
            // refused characters the font lacks, so the lookup below finds every one.
            int x = 0;
            for (uint32_t code : codePoints(p.text("text"), p.where("text"))) {
                x += font->second.glyphs.at(uint16_t(code)).first;
                ends.push_back(x);
            }
        }
        for (int i = t.first; i <= t.last; ++i) {
            if (!t.shows(i))
                continue;
            DotFrame& f = frames[size_t(i)];
            const int x0 = dotAt(along(from[0], to[0], i, t.first, t.last) - anchor);
            const int y0 = dotAt(along(from[1], to[1], i, t.first, t.last));
            // The whole strip, including the gap column at its end.
            int shown = width + 1;
            if (reveal > 0) {
                // `reveal` is the number of frames per letter, and the first letter is there at
                // once: with 5, frames 0 to 4 of the layer show one letter and frame 5 shows two.
                const size_t letters = size_t((i - t.first) / reveal + 1);
                shown = letters >= ends.size() ? width + 1 : ends[letters - 1];
            }
            // Looks only at the letters revealed so far and answers no outside the strip, so the
            // outline can ask about neighbours beyond its edges.
            auto lit = [&](int y, int c) {
                return y >= 0 && y < int(strip.size()) && c >= 0 && c < shown &&
                       strip[size_t(y)][size_t(c)] != '0';
            };
            // Turns off each dot that touches a lit one, diagonals included, which sets the text
            // off from a bright background. The loops run one dot past the strip on each side for
            // that border. It has to come before the letters, as it clears their own dots too.
            if (outline)
                for (int y = -1; y <= int(strip.size()); ++y)
                    for (int c = -1; c <= shown; ++c) {
                        bool near = false;
                        for (int dy = -1; dy <= 1 && !near; ++dy)
                            for (int dx = -1; dx <= 1 && !near; ++dx)
                                near = lit(y + dy, c + dx);
                        const int dx = x0 + c, dy = y0 + y;
                        if (near && dx >= 0 && dx < displayWidth && dy >= 0 && dy < displayHeight)
                            f[size_t(dy)][size_t(dx)] = '0';
                    }
            // Only lit dots are written, so the picture behind shows between and inside the
            // letters.
            for (int y = 0; y < int(strip.size()); ++y)
                for (int c = 0; c < shown; ++c) {
                    const int dx = x0 + c, dy = y0 + y;
                    if (lit(y, c) && dx >= 0 && dx < displayWidth && dy >= 0 && dy < displayHeight)
                        f[size_t(dy)][size_t(dx)] = strip[size_t(y)][size_t(c)];
                }
        }
    } else if (type == "beam") {
        // A wedge of light from `origin`, turning from the first angle to the second (degrees,
        // 0 to the right, 90 up): bright along its middle, dim at its edges and far out.
        const Point2 origin = p.point2("origin");
        const std::vector<double> angle = p.numbers("angle");
        if (angle.size() != 2)
            p.fail("angle", "is [FROM TO] in degrees (0 to the right, 90 up)");
        // The full opening of the wedge, half of it on each side of the angle.
        const double spread = p.number("spread", 12, 1, 90);
        const double reach = p.number("reach", 200, 1, 1000);
        for (int i = t.first; i <= t.last; ++i) {
            if (!t.shows(i))
                continue;
            const double a = along(angle[0], angle[1], i, t.first, t.last);
            for (int y = 0; y < displayHeight; ++y)
                for (int x = 0; x < displayWidth; ++x) {
                    // Measured from the middle of the dot; the vertical difference is turned round
                    // because rows count downwards while angles count upwards.
                    const double dx = x + 0.5 - origin[0], dy = origin[1] - (y + 0.5);
                    const double distance = std::hypot(dx, dy);
                    if (distance < 1 || distance > reach)
                        continue;
                    // remainder() brings the difference into -180 to 180, so a dot at 10 degrees
                    // is 20 away from a beam at 350, not 340.
                    double off =
                        std::fabs(std::remainder(std::atan2(dy, dx) * 180 / 3.14159265358979 - a, 360.0));
                    if (off > spread / 2)
                        continue;
                    // Bright within the middle half of the wedge and the first 60% of the reach.
                    // With the defaults that is less than 3 degrees off the middle and less than
                    // 120 dots out; the rest, up to 6 degrees and 200 dots, is dim.
                    const char v = off < spread / 4 && distance < reach * 0.6 ? '2' : '1';
                    char& d = frames[size_t(i)][size_t(y)][size_t(x)];
                    // Light adds to what is there and does not darken a brighter dot. The
                    // see-through mark '3' sorts above '2', so max() alone would keep it and the
                    // beam would be missing there.
                    d = d == seeThrough ? v : std::max(d, v);
                }
        }
    } else if (type == "fill") {
        // Covers whatever lies below, see-through dots included; shade 0 blanks the display.
        const int shade = int(p.integer("shade", brightest, 0, brightest));
        for (int i = t.first; i <= t.last; ++i)
            if (t.shows(i))
                for (std::string& row : frames[size_t(i)])
                    row.assign(displayWidth, char('0' + shade));
    } else {
        // Dots that light for a frame at places of the recipe's own generator.
        const int per = int(p.integer("count", 12, 1, 4096));
        const std::vector<double> box =
            p.has("box") ? p.numbers("box") : std::vector<double>{0, 0, displayWidth, displayHeight};
        // The position may lie off the display, and dots that land there are dropped below. The
        // negated ranges refuse NaN too.
        if (box.size() != 4 || !(std::fabs(box[0]) <= 512 && std::fabs(box[1]) <= 512) ||
            !(box[2] >= 1 && box[2] <= 512) || !(box[3] >= 1 && box[3] <= 512))
            p.fail("box",
                   "is [X Y WIDTH HEIGHT] in dots (within 512 of the display, 1 to 512 wide and high)");
        uint32_t state = uint32_t(p.integer("seed", 1, 0, 0x7FFFFFFF));
        // The state wraps at 32 bits, and the same seed repeats the same sparkle in each build.
        // The low eight bits are dropped because they repeat soonest in a generator of this kind.
        auto next = [&state](int range) {
            state = state * 1664525u + 1013904223u;
            return int((state >> 8) % uint32_t(range));
        };
        for (int i = t.first; i <= t.last; ++i)
            for (int k = 0; k < per; ++k) {
                // The numbers are drawn for every dot, shown or not, so adding a blink leaves the
                // places in the remaining frames unchanged. A new call to next() here would move
                // every sparkle after it.
                const int x = int(box[0]) + next(int(box[2])), y = int(box[1]) + next(int(box[3]));
                // About one dot in three is bright.
                const char v = next(3) == 0 ? '2' : '1';
                if (t.shows(i) && x >= 0 && x < displayWidth && y >= 0 && y < displayHeight)
                    frames[size_t(i)][size_t(y)][size_t(x)] = v;
            }
    }
    p.finish();
}

} // namespace

std::vector<std::vector<std::string>> animationFrames(const DotAnimationSpec& a, const std::string& folder,
                                                      const std::map<std::string, DotFontGlyphs>& fonts) {
    const Params& p = *a.recipe;
    std::vector<DotFrame> frames;
    // Listed frames take the place of a `type`: each SVG fills the display and becomes one frame,
    // in the order given.
    if (!a.frames.empty()) {
        for (const std::string& file : a.frames) {
            const std::vector<uint8_t> rgba = renderSvg((fs::path(folder) / file).string(), displayWidth,
                                                        displayHeight, p.where("frames") + ": " + file);
            DotFrame f = blank();
            for (int y = 0; y < displayHeight; ++y)
                for (int x = 0; x < displayWidth; ++x) {
                    const uint8_t* px = &rgba[(size_t(y) * displayWidth + size_t(x)) * 4];
                    // Unlike a scene's picture, nothing is see-through here: transparent parts
                    // count as black and come out as off.
                    const double light = (0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]) * px[3] / 255.0;
                    f[size_t(y)][size_t(x)] =
                        char('0' + std::min(brightest, int(std::lround(light / 255.0 * brightest))));
                }
            frames.push_back(f);
        }
    } else {
        const std::string type = p.choice("type", {"scroll", "flash", "scene"});
        if (type == "scene") {
            if (!p.has("count"))
                p.fail("count", "is missing (how many frames the scene has)");
            // A transparent scene starts with every dot see-through: what its layers leave
            // untouched shows what lies under it on the display.
            const DotFrame first = p.flag("transparent", false)
                                       ? DotFrame(displayHeight, std::string(displayWidth, seeThrough))
                                       : blank();
            // The frame count is fixed here, and the layers paint into these frames without adding
            // any.
            frames.assign(size_t(p.integer("count", 1, 1, 2000)), first);
            const Params layers = p.sub("layers");
            if (layers.keys().empty())
                p.fail("layers",
                       "is missing (a struct of layers drawn in turn, such as sky = { type = picture ... })");
            for (const std::string& name : layers.keys())
                sceneLayer(frames, layers.sub(name), folder, fonts);
        } else if (type == "scroll") {
            const std::string fontName = p.text("font");
            const auto font = fonts.find(fontName);
            if (font == fonts.end())
                p.fail("font", "names no font of dotmatrix.fonts: \"" + fontName + "\"");
            const DotFrame strip = textStrip(font->second, p.text("text"), p.where("text"));
            const int step = int(p.integer("step", 2, 1, 16));
            const int y0 = int(p.integer("y", (displayHeight - font->second.height) / 2, -32, 32));
            const int width = strip.empty() ? 0 : int(strip[0].size());
            // Starts with the text just off the right edge, so the first frame is blank, and ends
            // while its last columns are still on the left. A strip 60 wide with step 2 runs from
            // 128 to -58, which makes 94 frames.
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
            // Even frames are lit and odd ones blank, so the flash starts lit and an even count
            // ends dark: 6 gives three flashes.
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
    return frames;
}

std::vector<uint8_t> animationFile(const DotAnimationSpec& animation, const std::string& folder,
                                   const std::map<std::string, DotFontGlyphs>& fonts) {
    return qotest::DotMatrixWriter::movie(animationFrames(animation, folder, fonts));
}

} // namespace tablebuilder
