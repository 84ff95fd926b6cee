/*
 * Reads a TrueType file held in memory and turns its glyphs into metrics, outlines and antialiased
 * bitmaps. initialize locates the tables and checks that they lie inside the file; the queries
 * depend on the offsets it stores and give zero or an empty result while the font is not loaded.
 * Drawing a glyph runs from outline vertices through flattened points and edges to coverage added
 * into the caller's pixels. File reads go through a bounds-checked view that yields 0 outside the
 * data, so damaged files lead to missing glyphs. Rasterizing uses a pool of active edges inside
 * the font object, so one font cannot draw two glyphs at the same time.
 */
#include "Qo/TrueTypeFont.h"

#include "Qo/InputStream.h"

#include <climits>
#include <cmath>

namespace Qo {

namespace {

// Reads of the file: big-endian, and 0 for anything outside [0, size).
struct Bytes {
    const unsigned char* data;
    int64_t size;

    // Compares against size - n instead of adding offset and n, so a huge offset cannot overflow
    // the sum.
    bool holds(int64_t offset, int64_t n) const { return offset >= 0 && n >= 0 && offset <= size - n; }
    uint8_t u8(int64_t o) const { return holds(o, 1) ? data[o] : 0; }
    uint16_t u16(int64_t o) const { return holds(o, 2) ? uint16_t(data[o] << 8 | data[o + 1]) : 0; }
    int16_t s16(int64_t o) const { return int16_t(u16(o)); }
    uint32_t u32(int64_t o) const {
        return holds(o, 4) ? uint32_t(data[o]) << 24 | uint32_t(data[o + 1]) << 16 |
                                 uint32_t(data[o + 2]) << 8 | data[o + 3]
                           : 0;
    }
};

Bytes bytesOf(const TrueTypeFont& font) {
    return Bytes{font.data, font.dataSize};
}

// Rounds to nearest with halves going up: 2.5 gives 3 and -2.5 gives -2. The negated comparison
// also catches NaN, which becomes -32768.
int16_t clampS16(float v) {
    if (!(v > -32768.0f))
        return -32768;
    if (v > 32767.0f)
        return 32767;
    return int16_t(std::floor(v + 0.5f));
}

// Limits before converting, because turning an out-of-range double into an int is undefined. NaN
// fails the comparison and takes the lower limit; clampWide works the same way for 64 bits.
int clampInt(double v) {
    const double limit = double(1 << 24); // far beyond any bitmap
    if (!(v > -limit))
        return -(1 << 24);
    return v > limit ? 1 << 24 : int(v);
}

int64_t clampWide(double v, double limit) {
    if (!(v > -limit))
        return int64_t(-limit);
    return v > limit ? int64_t(limit) : int64_t(v);
}

// A table by exact tag whose bytes lie inside the file; false when absent or outside.
bool findTable(const Bytes& file, const char* tag, int32_t& offset, int32_t& length) {
    const int count = file.u16(4);
    for (int i = 0; i < count; ++i) {
        // The directory starts after a 12-byte header and holds 16 bytes per table: tag, checksum,
        // offset at 8, length at 12.
        const int64_t record = 12 + 16 * int64_t(i);
        if (file.u8(record) == uint8_t(tag[0]) && file.u8(record + 1) == uint8_t(tag[1]) &&
            file.u8(record + 2) == uint8_t(tag[2]) && file.u8(record + 3) == uint8_t(tag[3])) {
            const int64_t start = file.u32(record + 8);
            const int64_t n = file.u32(record + 12);
            if (!file.holds(start, n))
                return false;
            offset = int32_t(start);
            length = int32_t(n);
            return true;
        }
    }
    return false;
}

// Converts one contour of TrueType points (on-curve flag per point) to vertices.
int contourToVertices(const int16_t* xs, const int16_t* ys, const uint8_t* onCurve, int n,
                      TrueTypeFont::Vertex* out) {
    using V = TrueTypeFont::Vertex;
    int count = 0;
    auto emit = [&](uint8_t type, int x, int y, int cx, int cy) {
        out[count++] = V{type, int16_t(x), int16_t(y), int16_t(cx), int16_t(cy)};
    };
    // A contour that begins with a control needs another start: the second point if that is on the
    // curve, otherwise the midpoint of the two. Controls at (0,0) and (10,10) start it at (5,5),
    // and the second is then handled in the loop as usual. The first control is kept for the
    // closing curve.
    const bool firstOff = !onCurve[0];
    int startX = xs[0], startY = ys[0], begin = 1;
    if (firstOff && n > 1) {
        if (onCurve[1]) {
            startX = xs[1];
            startY = ys[1];
            begin = 2;
        } else {
            startX = (xs[0] + xs[1]) >> 1;
            startY = (ys[0] + ys[1]) >> 1;
        }
    }
    emit(TrueTypeFont::Vertex_Move, startX, startY, 0, 0);
    bool pending = false;
    int px = 0, py = 0;
    for (int i = begin; i < n; ++i) {
        if (!onCurve[i]) {
            if (pending) // two controls in a row: an on-curve point between them
                emit(TrueTypeFont::Vertex_Curve, (px + xs[i]) >> 1, (py + ys[i]) >> 1, px, py);
            pending = true;
            px = xs[i];
            py = ys[i];
        } else if (pending) {
            emit(TrueTypeFont::Vertex_Curve, xs[i], ys[i], px, py);
            pending = false;
        } else {
            emit(TrueTypeFont::Vertex_Line, xs[i], ys[i], 0, 0);
        }
    }
    // Closing back to the start. With a leading control still unused, a pending control first gets
    // its curve to the midpoint between the two, and the leading one then bends the last curve.
    if (firstOff) {
        if (pending)
            emit(TrueTypeFont::Vertex_Curve, (px + xs[0]) >> 1, (py + ys[0]) >> 1, px, py);
        emit(TrueTypeFont::Vertex_Curve, startX, startY, xs[0], ys[0]);
    } else if (pending) {
        emit(TrueTypeFont::Vertex_Curve, startX, startY, px, py);
    } else {
        emit(TrueTypeFont::Vertex_Line, startX, startY, 0, 0);
    }
    return count;
}

// Flattening: with `points` null only counts. Returns the number of points (or more than
// the limit when the outline does not fit).
struct Flattener {
    TrueTypeFont::Point* points;
    int* contourLengths;
    int count = 0;
    int contours = 0;
    float flatness2;

    // Counts a point even when it is not stored, so the total shows that the limit was passed
    // while the array is never overrun.
    void add(float x, float y) {
        if (points && count < TrueTypeFont::maxPoints)
            points[count] = TrueTypeFont::Point{x, y};
        ++count;
        if (contourLengths && contours > 0)
            ++contourLengths[contours - 1];
    }
    void curve(float x0, float y0, float x1, float y1, float x2, float y2, int depth) {
        if (depth > 16 || count > TrueTypeFont::maxPoints)
            return;
        // (mx, my) is the curve at its middle and (dx, dy) its distance from the middle of the
        // chord. From (0,0) to (8,0) with control (4,8), the curve passes (4,4), 4 away from the
        // chord; each half is then only 1 away. Comparing squares avoids a root.
        const float mx = (x0 + 2 * x1 + x2) / 4, my = (y0 + 2 * y1 + y2) / 4;
        const float dx = (x0 + x2) / 2 - mx, dy = (y0 + y2) / 2 - my;
        if (dx * dx + dy * dy > flatness2) {
            curve(x0, y0, (x0 + x1) / 2, (y0 + y1) / 2, mx, my, depth + 1);
            curve(mx, my, (x1 + x2) / 2, (y1 + y2) / 2, x2, y2, depth + 1);
        } else {
            // Only the end point is added, since the start was added by the preceding segment or
            // move.
            add(x2, y2);
        }
    }
    void run(const TrueTypeFont::Vertex* v, int n) {
        float x = 0, y = 0;
        bool open = false;
        for (int i = 0; i < n && count <= TrueTypeFont::maxPoints; ++i) {
            switch (v[i].type) {
            case TrueTypeFont::Vertex_Move:
                // Opens a new entry that add then raises; lines and curves before the first move
                // are ignored because they have no start.
                if (contourLengths)
                    contourLengths[contours] = 0;
                ++contours;
                open = true;
                x = v[i].x;
                y = v[i].y;
                add(x, y);
                break;
            case TrueTypeFont::Vertex_Line:
                if (!open)
                    break;
                x = v[i].x;
                y = v[i].y;
                add(x, y);
                break;
            case TrueTypeFont::Vertex_Curve:
                if (!open)
                    break;
                curve(x, y, v[i].cx, v[i].cy, v[i].x, v[i].y, 0);
                x = v[i].x;
                y = v[i].y;
                break;
            default:
                break;
            }
        }
    }
};

// Spans of one row never overlap, so a pixel's sum stays within 255.
void addCoverage(unsigned char* row, int pixel, int64_t amount) {
    // Writes only the first byte of each four-byte pixel. It adds to what is there, so the caller
    // must pass cleared pixels.
    row[4 * pixel] = (unsigned char)(row[4 * pixel] + amount);
}

// One subsample row of spans between the sorted active edges, non-zero winding.
void fillActiveEdges(unsigned char* row, int w, const TrueTypeFont::ActiveEdge* e, int weight) {
    int winding = 0;
    int64_t a = 0;
    for (; e; e = e->next) {
        if (winding == 0)
            a = e->x;
        winding += e->direction;
        if (winding != 0)
            continue;
        const int64_t b = e->x;
        const int64_t i = a >> 10, j = b >> 10;
        // The span lies wholly beside the row. Spans that are cut by an edge of the row are
        // limited pixel by pixel below.
        if (i >= w || j < 0)
            continue;
        if (i == j) {
            addCoverage(row, int(i), ((b - a) * weight) >> 10);
            continue;
        }
        if (i >= 0)
            addCoverage(row, int(i), ((1024 - (a & 1023)) * weight) >> 10);
        if (j < w)
            addCoverage(row, int(j), ((b & 1023) * weight) >> 10);
        const int64_t from = i + 1 > 0 ? i + 1 : 0, to = j < w ? j : w;
        for (int64_t k = from; k < to; ++k)
            addCoverage(row, int(k), weight);
    }
}

} // namespace

TrueTypeFont::~TrueTypeFont() {
    destroy();
}

// On success the font owns the bytes read from the stream. The previous buffer is freed only after
// the new one has parsed, when data no longer points to it.
bool TrueTypeFont::loadableLoad(const PureString&, InputStream& stream, LoadEvents*) {
    long long size = 0;
    unsigned char* bytes = nullptr;
    if (stream.getSize(size) && size > 0 && size <= INT_MAX) {
        bytes = new unsigned char[size_t(size)];
        stream.fread(bytes, int(size));
        if (!stream.hasFailed() && initialize(bytes, int(size))) {
            delete[] ownedData;
            ownedData = bytes;
            return true;
        }
    }
    delete[] bytes;
    // initialize may have pointed data at the buffer just deleted, so the pointer has to be
    // cleared. An earlier ownedData stays until the next successful load or destroy.
    data = nullptr;
    dataSize = 0;
    loaded = false;
    id = -1;
    return false;
}

// Keeps the pointer without copying, so the bytes must outlive the use of the font. loaded turns
// true only at the very end, after the tables needed for drawing have been found.
bool TrueTypeFont::initialize(const unsigned char* fontData, int size) {
    loaded = false;
    data = fontData;
    dataSize = fontData && size > 0 ? size : 0;
    const Bytes file = bytesOf(*this);
    if (!file.holds(12, 16 * int64_t(file.u16(4))))
        return false;
    int32_t headLength = 0, hheaLength = 0;
    if (!findTable(file, "cmap", cmap, cmapLength) || !findTable(file, "loca", loca, locaLength) ||
        !findTable(file, "head", head, headLength) || !findTable(file, "glyf", glyf, glyfLength) ||
        !findTable(file, "hhea", hhea, hheaLength) || !findTable(file, "hmtx", hmtx, hmtxLength))
        return false;
    // The shortest lengths that cover the fields read from these tables, such as the loca format
    // at 50 in head and the metric count at 34 in hhea.
    if (headLength < 54 || hheaLength < 36 || cmapLength < 4)
        return false;
    if (!findTable(file, "kern", kern, kernLength))
        kern = kernLength = 0;
    // Without a usable maxp the count starts at its largest value and the loca limit below brings
    // it down.
    int32_t maxp = 0, maxpLength = 0;
    numGlyphs = findTable(file, "maxp", maxp, maxpLength) && maxpLength >= 6 ? file.u16(maxp + 4) : 65535;

    indexToLocFormat = file.u16(head + 50);
    // Only glyphs that loca can place exist.
    const int locaEntries = locaLength / (indexToLocFormat == 0 ? 2 : 4);
    if (numGlyphs > locaEntries - 1)
        numGlyphs = locaEntries > 0 ? locaEntries - 1 : 0;

    indexMap = 0;
    const int records = file.u16(cmap + 2);
    for (int i = 0; i < records; ++i) {
        const int64_t record = cmap + 4 + 8 * int64_t(i);
        if (record + 8 > int64_t(cmap) + cmapLength)
            break;
        const int platform = file.u16(record), encoding = file.u16(record + 2);
        const int64_t offset = file.u32(record + 4);
        // Accepts the Unicode platform and the Windows encodings for 16-bit and full Unicode. The
        // loop does not stop at a match, so the last suitable record wins.
        if ((platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) &&
            offset + 2 <= cmapLength)
            indexMap = int32_t(cmap + offset);
    }
    if (indexMap == 0)
        return false;

    const int fontAscent = file.s16(hhea + 4), fontDescent = file.s16(hhea + 6), lineGap = file.s16(hhea + 8);
    // The descent is normally negative, so this is the full height. Ascent 1536 and descent -512
    // give 2048, and the fields become 0.75 and -0.25; a line gap of 256 makes lineHeight 1.125.
    unitsPerHeight = fontAscent - fontDescent;
    if (unitsPerHeight <= 0) // every pixel scale divides by it
        return false;
    ascent = float(fontAscent) / float(unitsPerHeight);
    descent = float(fontDescent) / float(unitsPerHeight);
    lineHeight = float(unitsPerHeight + lineGap) / float(unitsPerHeight);
    loaded = true;
    return true;
}

// Frees only what loadableLoad took over; bytes passed directly to initialize remain the caller's.
void TrueTypeFont::destroy() {
    delete[] ownedData;
    ownedData = nullptr;
    data = nullptr;
    dataSize = 0;
    loaded = false;
}

// Maps ascent minus descent, not the em size, to h pixels: 2048 units at 32 pixels give 1/64.
float TrueTypeFont::scaleForPixelHeight(float h) const {
    return unitsPerHeight > 0 ? h / float(unitsPerHeight) : 0.0f;
}

// Maps a character code through the chosen cmap subtable, whose first field selects the layout.
// The result 0 is the missing glyph and also stands for any failure.
int TrueTypeFont::findGlyphIndex(uint32_t code) const {
    if (!loaded)
        return 0;
    const Bytes file = bytesOf(*this);
    const int64_t m = indexMap;
    uint32_t glyph = 0;
    switch (file.u16(m)) {
    case 0: {
        // The length includes the 6-byte header, so a code needs to be below length - 6 to have an
        // entry.
        const int64_t length = file.u16(m + 2);
        if (int64_t(code) < length - 6)
            glyph = file.u8(m + 6 + code);
        break;
    }
    case 4: {
        if (code > 0xFFFF)
            return 0;
        const int segments = file.u16(m + 6) >> 1;
        if (segments == 0)
            return 0;
        // The search parameters come from the file, stored as byte counts and halved here to
        // entries. Since they may be wrong, the steps are limited to 16 and the segment found is
        // checked again below.
        int searchRange = file.u16(m + 8) >> 1;
        int entrySelector = file.u16(m + 10);
        const int rangeShift = file.u16(m + 12) >> 1;
        const int64_t endCodes = m + 14;
        int64_t search = endCodes;
        if (code >= file.u16(search + 2 * int64_t(rangeShift)))
            search += 2 * int64_t(rangeShift);
        // Steps one entry back so that the loop can hold on to the last end code below the
        // character; adding 2 afterwards gives the first end code not below it.
        search -= 2;
        for (int steps = 0; entrySelector > 0 && steps < 16; --entrySelector, ++steps) {
            searchRange >>= 1;
            if (code > file.u16(search + 2 * int64_t(searchRange)))
                search += 2 * int64_t(searchRange);
        }
        search += 2;
        const int64_t item = (search - endCodes) >> 1;
        if (item < 0 || item >= segments)
            return 0;
        // The end codes are followed by 2 padding bytes, then by the start codes, deltas and range
        // offsets, each an array of one 16-bit value per segment.
        const int64_t startCodes = endCodes + 2 * int64_t(segments) + 2;
        const uint32_t start = file.u16(startCodes + 2 * item);
        if (code < start || code > file.u16(endCodes + 2 * item))
            return 0;
        const int64_t rangeOffsetAt = startCodes + 4 * int64_t(segments) + 2 * item;
        const int rangeOffset = file.u16(rangeOffsetAt);
        // The delta is added modulo 65536: code 65 with delta -29 gives glyph 36.
        if (rangeOffset == 0)
            glyph = (code + uint32_t(file.s16(startCodes + 2 * int64_t(segments) + 2 * item))) & 0xFFFF;
        else
            glyph = file.u16(rangeOffsetAt + rangeOffset + 2 * int64_t(code - start));
        break;
    }
    case 6: {
        const uint32_t first = file.u16(m + 6), count = file.u16(m + 8);
        if (code >= first && code < first + count)
            glyph = file.u16(m + 10 + 2 * int64_t(code - first));
        break;
    }
    case 12:
    case 13: {
        int64_t groups = file.u32(m + 12);
        // A group count larger than the file can hold is cut to the whole groups present, so the
        // search stays within real data.
        if (!file.holds(m + 16, 12 * groups))
            groups = file.size > m + 16 ? (file.size - m - 16) / 12 : 0;
        int64_t low = 0, high = groups;
        while (low < high) {
            const int64_t middle = low + (high - low) / 2;
            const int64_t g = m + 16 + 12 * middle;
            const uint32_t start = file.u32(g), end = file.u32(g + 4);
            if (code < start) {
                high = middle;
            } else if (code > end) {
                low = middle + 1;
            } else {
                // Format 12 numbers glyphs on through the group, while 13 gives one glyph to the
                // whole of it. For a group starting at code 65 with glyph 36, code 67 gives 38 in
                // format 12 and 36 in format 13.
                glyph = file.u32(g + 8) + (file.u16(m) == 12 ? code - start : 0);
                break;
            }
        }
        break;
    }
    default: // other formats (2 among them) map nothing
        break;
    }
    return glyph <= 0xFFFF ? int(glyph) : 0;
}

// Gives the file offset of a glyph's record and, when asked, of the byte after it; -1 means there
// is nothing to draw. The record ends where the next loca entry begins.
int TrueTypeFont::getGlyfOffset(int glyph, int* end) const {
    if (!loaded || glyph < 0 || glyph >= numGlyphs || indexToLocFormat >= 2)
        return -1;
    const Bytes file = bytesOf(*this);
    int64_t g1, g2;
    if (indexToLocFormat == 0) {
        // The short format stores half the offset, so it is doubled.
        g1 = int64_t(file.u16(loca + 2 * int64_t(glyph))) * 2;
        g2 = int64_t(file.u16(loca + 2 * int64_t(glyph) + 2)) * 2;
    } else {
        g1 = file.u32(loca + 4 * int64_t(glyph));
        g2 = file.u32(loca + 4 * int64_t(glyph) + 4);
    }
    // Empty, reversed or outside the glyf table: no outline. A record holds at least its header.
    if (g2 - g1 < 10 || g2 > glyfLength)
        return -1;
    if (end)
        *end = int(glyf + g2);
    return int(glyf + g1);
}

void TrueTypeFont::getGlyphHM(int glyph, int& advance, int& leftSideBearing) const {
    advance = leftSideBearing = 0;
    if (!loaded || glyph < 0)
        return;
    const Bytes file = bytesOf(*this);
    const int64_t longMetrics = file.u16(hhea + 34);
    auto inTable = [&](int64_t offset) { return offset >= 0 && offset + 2 <= hmtxLength; };
    if (glyph < longMetrics) {
        // Testing the second half of the four-byte entry covers the advance before it as well.
        if (inTable(4 * int64_t(glyph) + 2)) {
            advance = file.s16(hmtx + 4 * int64_t(glyph));
            leftSideBearing = file.s16(hmtx + 4 * int64_t(glyph) + 2);
        }
        return;
    }
    // Glyphs past the long entries share the last advance and have only a bearing of their own.
    // With 3 long entries, glyph 5 takes its advance from offset 8 and its bearing from 12 + 2 * 2
    // = 16.
    if (longMetrics == 0)
        return;
    if (inTable(4 * (longMetrics - 1)))
        advance = file.s16(hmtx + 4 * (longMetrics - 1));
    const int64_t bearing = 4 * longMetrics + 2 * (glyph - longMetrics);
    if (inTable(bearing))
        leftSideBearing = file.s16(hmtx + bearing);
}

int TrueTypeFont::getGlyphKernAdvance(int glyph1, int glyph2) const {
    if (!loaded || kern == 0)
        return 0;
    const Bytes file = bytesOf(*this);
    // Only the first subtable is used, and only when its coverage is exactly 1, meaning horizontal
    // kerning in the sorted pair format.
    if (kernLength < 18 || file.u16(kern + 2) == 0 || file.u16(kern + 8) != 1)
        return 0;
    int64_t pairs = file.u16(kern + 10);
    // Pairs begin at 18 and take 6 bytes each; a count beyond the table is cut to what fits.
    if (18 + 6 * pairs > kernLength)
        pairs = (kernLength - 18) / 6;
    // Both glyph numbers form one key matching the four bytes at the start of a pair, so glyphs 3
    // and 5 search for 0x00030005. The adjustment follows at 4, hence 22 below.
    const uint32_t key = uint32_t(glyph1) << 16 | uint32_t(glyph2 & 0xFFFF);
    int64_t low = 0, high = pairs - 1;
    while (low <= high) {
        const int64_t middle = (low + high) >> 1;
        const uint32_t found = file.u32(kern + 18 + 6 * middle);
        if (key < found)
            high = middle - 1;
        else if (key > found)
            low = middle + 1;
        else
            return file.s16(kern + 22 + 6 * middle);
    }
    return 0;
}

int TrueTypeFont::getKerningAdvance(uint32_t code1, uint32_t code2) const {
    if (!loaded || kern == 0)
        return 0;
    return getGlyphKernAdvance(findGlyphIndex(code1), findGlyphIndex(code2));
}

// vertices needs room for maxVertices entries. Only the returned number of them is meaningful: a
// composite that fails midway returns 0 after some were written.
int TrueTypeFont::getGlyphShape(int glyph, Vertex* vertices) const {
    // The depth limit alone would not do, since nested composites with many components each
    // multiply at every level; the budget is shared by reference across the recursion.
    int budget = 1024; // components over the whole nesting: no outline is worth more
    return glyphShape(glyph, vertices, 0, budget);
}

int TrueTypeFont::glyphShape(int glyph, Vertex* vertices, int depth, int& budget) const {
    int end = 0;
    const int64_t g = getGlyfOffset(glyph, &end);
    if (g < 0)
        return 0;
    const Bytes file = bytesOf(*this);
    // A positive count marks a simple outline, a negative one a composite; zero has no outline.
    const int contours = file.s16(g);

    if (contours > 0) {
        const int64_t endPoints = g + 10;
        if (endPoints + 2 * int64_t(contours) + 2 > end)
            return 0;
        int last = -1;
        for (int i = 0; i < contours; ++i) {
            const int e = file.u16(endPoints + 2 * i);
            if (e <= last) // every contour has a point of its own
                return 0;
            last = e;
        }
        // Each contour stores the index of its last point, so the final one gives the number of
        // points.
        const int nPoints = last + 1;
        // Room for the points and two more per contour, tested before anything is written.
        if (nPoints + 2 * contours > maxVertices)
            return 0;
        int64_t p = endPoints + 2 * int64_t(contours);
        // Skips the hinting instructions, whose length is stored just after the contour ends.
        p += 2 + int64_t(file.u16(p));
        uint8_t flags[maxVertices];
        int16_t xs[maxVertices], ys[maxVertices];
        for (int i = 0; i < nPoints;) {
            if (p >= end)
                return 0;
            const uint8_t flag = file.u8(p++);
            int repeat = 1;
            // Bit 8 means that a count of further points with the same flag follows. The inner
            // loop stops at nPoints even if the count asks for more.
            if (flag & 8) {
                if (p >= end)
                    return 0;
                repeat += file.u8(p++);
            }
            for (; repeat > 0 && i < nPoints; --repeat)
                flags[i++] = flag;
        }
        // All x deltas are stored before all y deltas. A short delta is one byte with the second
        // bit as its sign, so a byte of 10 means +10 or -10. Without the short bit, the second bit
        // says the value is unchanged; otherwise a signed 16-bit delta follows.
        for (int axis = 0; axis < 2; ++axis) {
            const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
            int16_t* out = axis == 0 ? xs : ys;
            int value = 0;
            for (int i = 0; i < nPoints; ++i) {
                if (flags[i] & shortBit) {
                    if (p + 1 > end)
                        return 0;
                    const int delta = file.u8(p++);
                    value += flags[i] & sameBit ? delta : -delta;
                } else if (!(flags[i] & sameBit)) {
                    if (p + 2 > end)
                        return 0;
                    value += file.s16(p);
                    p += 2;
                }
                out[i] = clampS16(float(value));
            }
        }
        uint8_t onCurve[maxVertices];
        for (int i = 0; i < nPoints; ++i)
            onCurve[i] = flags[i] & 1;
        int count = 0, first = 0;
        for (int i = 0; i < contours; ++i) {
            const int e = file.u16(endPoints + 2 * i);
            count +=
                contourToVertices(xs + first, ys + first, onCurve + first, e - first + 1, vertices + count);
            first = e + 1;
        }
        return count;
    }

    if (contours == 0 || depth >= maxCompositeDepth)
        return 0;
    // Composite: components one after another, each transformed and appended.
    int64_t p = g + 10;
    int count = 0;
    for (;;) {
        if (--budget < 0 || p + 4 > end)
            return 0;
        const int flags = file.u16(p), component = file.u16(p + 2);
        p += 4;
        float e = 0, f = 0;
        // Bit 2 says the arguments are an offset and bit 1 that they are 16-bit values rather than
        // signed bytes.
        if (flags & 2) {
            if (flags & 1) {
                e = file.s16(p);
                f = file.s16(p + 2);
            } else {
                e = int8_t(file.u8(p));
                f = int8_t(file.u8(p + 1));
            }
        }
        // Point-matched components are placed without offset, their arguments skipped.
        p += flags & 1 ? 4 : 2;
        // The matrix defaults to identity. Its entries are fixed point with 14 fraction bits, so
        // 8192 means 0.5; the file gives one common scale, one per axis, or all four.
        float a = 1, b = 0, c = 0, d = 1;
        if (flags & 8) {
            a = d = file.s16(p) / 16384.0f;
            p += 2;
        } else if (flags & 64) {
            a = file.s16(p) / 16384.0f;
            d = file.s16(p + 2) / 16384.0f;
            p += 4;
        } else if (flags & 128) {
            a = file.s16(p) / 16384.0f;
            b = file.s16(p + 2) / 16384.0f;
            c = file.s16(p + 4) / 16384.0f;
            d = file.s16(p + 6) / 16384.0f;
            p += 8;
        }
        // Tested after the reads, which yield 0 past the file; a component reaching past its own
        // record drops the whole glyph.
        if (p > end)
            return 0;
        Vertex parts[maxVertices];
        const int n = glyphShape(component, parts, depth + 1, budget);
        if (count + n > maxVertices)
            return 0;
        // The control point gets the same transform as the end point. The offset is added after
        // the matrix and is not scaled by it. A component without an outline has n of 0 and adds
        // nothing.
        for (int i = 0; i < n; ++i) {
            const Vertex& v = parts[i];
            vertices[count++] =
                Vertex{v.type, clampS16(a * v.x + c * v.y + e), clampS16(b * v.x + d * v.y + f),
                       clampS16(a * v.cx + c * v.cy + e), clampS16(b * v.cx + d * v.cy + f)};
        }
        // Bit 32 announces another component.
        if (!(flags & 32))
            return count;
    }
}

// Font y points up and bitmap y down, so the top comes from yMax. With both scales 0.5 and no
// shift, x from 1 to 10 and y from -3 to 7 give the box 0, -4 to 5, 2. Rounding outward keeps
// partly covered pixels inside.
void TrueTypeFont::getGlyphBitmapRectSubpixel(int glyph, float sx, float sy, float shiftX, float shiftY,
                                              int& x0, int& y0, int& x1, int& y1) const {
    x0 = y0 = x1 = y1 = 0;
    const int g = getGlyfOffset(glyph);
    if (g < 0)
        return;
    const Bytes file = bytesOf(*this);
    const double xMin = file.s16(g + 2), yMin = file.s16(g + 4), xMax = file.s16(g + 6),
                 yMax = file.s16(g + 8);
    const int left = clampInt(std::floor(xMin * sx + shiftX)),
              top = clampInt(std::floor(-yMax * sy + shiftY));
    const int right = clampInt(std::ceil(xMax * sx + shiftX)),
              bottom = clampInt(std::ceil(-yMin * sy + shiftY));
    if (right < left || bottom < top) // a reversed box is no box
        return;
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
}

void TrueTypeFont::getGlyphBitmapRect(int glyph, float sx, float sy, int& x0, int& y0, int& x1,
                                      int& y1) const {
    getGlyphBitmapRectSubpixel(glyph, sx, sy, 0, 0, x0, y0, x1, y1);
}

void TrueTypeFont::makeGlyphBitmap(unsigned char* out, int w, int h, int stride, float sx, float sy,
                                   int glyph) {
    makeGlyphBitmapSubpixel(out, w, h, stride, sx, sy, 0, 0, glyph);
}

// Adds the glyph's coverage to out, placing the top left of its box at the first pixel. The same
// scales and shifts must be used when asking for the box, or the bitmap size will not match.
void TrueTypeFont::makeGlyphBitmapSubpixel(unsigned char* out, int w, int h, int stride, float sx, float sy,
                                           float shiftX, float shiftY, int glyph) {
    // Slots of the edge pool are only handed out while a glyph is drawn, never returned, so the
    // count restarts here; rasterizeCurves does not reset it.
    activeEdgeCount = 0;
    Vertex vertices[maxVertices];
    const int n = getGlyphShape(glyph, vertices);
    int x0, y0, x1, y1;
    getGlyphBitmapRectSubpixel(glyph, sx, sy, shiftX, shiftY, x0, y0, x1, y1);
    if (w <= 0 || h <= 0 || n == 0 || !out)
        return;
    const float scale = sx < sy ? sx : sy;
    if (!(scale > 0))
        return;
    // Curves are flattened to within 0.35 pixel.
    Point points[maxPoints];
    int lengths[maxContours];
    int contours = 0;
    // The tolerance is wanted in font units, so it is divided by the scale: at 0.014 pixel per
    // unit, 0.35 pixel is 25 units.
    const int nPoints = flattenCurves(vertices, n, 0.35f / scale, points, lengths, contours);
    if (nPoints > 0)
        rasterizeCurves(out, w, h, stride, points, lengths, contours, nPoints, sx, sy, shiftX, shiftY, x0,
                        y0);
}

int TrueTypeFont::flattenCurves(const Vertex* vertices, int n, float flatness, Point* points,
                                int* contourLengths, int& contours) {
    // Counted first, written only when everything fits.
    Flattener counter{nullptr, nullptr, 0, 0, flatness * flatness};
    counter.run(vertices, n);
    contours = 0;
    // An outline over either limit yields 0 points and 0 contours, leaving both output arrays
    // untouched.
    if (counter.contours >= maxContours || counter.count > maxPoints)
        return 0;
    Flattener flattener{points, contourLengths, 0, 0, counter.flatness2};
    flattener.run(vertices, n);
    contours = flattener.contours;
    return flattener.count;
}

// Produces edges with their upper end first, in pixels horizontally and in subsample rows
// vertically. There is at most one edge per point, so edges sized for the points is enough.
int TrueTypeFont::buildEdges(const Point* points, const int* contourLengths, int contours, float sx, float sy,
                             float shiftX, float shiftY, int v, Edge* edges) {
    int nEdges = 0;
    int first = 0;
    for (int c = 0; c < contours; ++c) {
        const Point* p = points + first;
        const int n = contourLengths[c];
        // k trails j and starts at the last point, so the first edge closes the contour.
        // Horizontal edges are left out because no scan line crosses them.
        for (int j = 0, k = n - 1; j < n; k = j++) {
            if (p[j].y == p[k].y)
                continue;
            // The end with the greater font y is the top once y is negated; invert remembers that
            // the ends were swapped, which later gives the edge its winding direction.
            const bool invert = p[k].y > p[j].y;
            const Point& top = invert ? p[k] : p[j];
            const Point& bottom = invert ? p[j] : p[k];
            edges[nEdges++] = Edge{top.x * sx + shiftX, (-top.y * sy + shiftY) * float(v),
                                   bottom.x * sx + shiftX, (-bottom.y * sy + shiftY) * float(v), invert};
        }
        first += n;
    }
    return nEdges;
}

void TrueTypeFont::rasterizeCurves(unsigned char* out, int w, int h, int stride, const Point* points,
                                   const int* contourLengths, int contours, int totalPoints, float sx,
                                   float sy, float shiftX, float shiftY, int offX, int offY) {
    // Small glyphs get 15 subsample rows per pixel instead of 5. The weights become 17 and 51, so
    // a fully covered pixel adds up to 255 in both cases.
    const int v = h < 8 ? 15 : 5;
    const int weight = 255 / v;
    if (totalPoints > maxRasterPoints || contours < 0)
        return;
    int listed = 0; // the contours must not claim more points than there are
    for (int c = 0; c < contours; ++c) {
        if (contourLengths[c] < 0)
            return;
        listed += contourLengths[c];
        if (listed > totalPoints)
            return;
    }

    Edge edges[maxRasterPoints + 1];
    const int nEdges = buildEdges(points, contourLengths, contours, sx, sy, shiftX, shiftY, v, edges);
    // Insertion sort; the scan below takes edges in this order and never goes back.
    for (int i = 1; i < nEdges; ++i) { // by upper end
        const Edge e = edges[i];
        int j = i;
        for (; j > 0 && edges[j - 1].y0 > e.y0; --j)
            edges[j] = edges[j - 1];
        edges[j] = e;
    }
    edges[nEdges].y0 = float(int64_t(offY + h) * v + 1); // the sentinel stops the walk

    ActiveEdge* active = nullptr;
    int next = 0;
    for (int r = 0; r < h; ++r) {
        unsigned char* row = out + int64_t(r) * stride;
        for (int s = 0; s < v; ++s) {
            // Samples at the middle of each subsample row, counted in the edges' own coordinates:
            // with offY -4, v 5, r 1 and s 2 it is -12.5.
            const float scan = float(int64_t(offY) * v + int64_t(r) * v + s) + 0.5f;
            // Ended edges leave and the others move on by one row. This has to come before new
            // edges enter, as those are given their x for the current row already. step points at
            // the link itself, so the head needs no special case.
            for (ActiveEdge** step = &active; *step;) {
                ActiveEdge* e = *step;
                if (e->ey <= scan) {
                    *step = e->next;
                    e->direction = 0;
                } else {
                    e->x += e->dx;
                    step = &e->next;
                }
            }
            // Edges may have crossed while moving, so neighbours are swapped until the order by x
            // holds again.
            for (bool swapped = true; swapped;) {
                swapped = false;
                for (ActiveEdge** step = &active; *step && (*step)->next; step = &(*step)->next) {
                    ActiveEdge* a = *step;
                    ActiveEdge* b = a->next;
                    if (a->x > b->x) {
                        a->next = b->next;
                        b->next = a;
                        *step = b;
                        swapped = true;
                    }
                }
            }
            for (; next < nEdges && edges[next].y0 <= scan; ++next) {
                const Edge& e = edges[next];
                // Passes over edges that fall between two samples. What remains has y1 above scan
                // and y0 not above it, so the height divided by below is positive.
                if (!(e.y1 > scan) || activeEdgeCount >= 256)
                    continue;
                ActiveEdge* z = &activeEdges[activeEdgeCount++];
                const double slope = (double(e.x1) - e.x0) / (double(e.y1) - e.y0);
                z->dx = clampWide(slope * 1024.0, 1e12);
                // x is taken where the edge meets this row, in 1/1024 pixel relative to the
                // bitmap's left side. At 0.5 with offX -2 it is 512 + 2048 = 2560, or pixel 2.5.
                // dx is the change per subsample row, because y is already multiplied by v.
                z->x = clampWide(std::floor(1024.0 * (e.x0 + slope * (scan - e.y0))), 1e15) -
                       1024 * int64_t(offX);
                z->ey = e.y1;
                z->direction = e.invert ? 1 : -1;
                ActiveEdge** at = &active;
                // Inserted in order of x, so the list needs no further sorting before it is
                // filled.
                while (*at && (*at)->x < z->x)
                    at = &(*at)->next;
                z->next = *at;
                *at = z;
            }
            fillActiveEdges(row, w, active, weight);
        }
    }
}

} // namespace Qo
