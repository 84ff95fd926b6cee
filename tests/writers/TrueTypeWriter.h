#pragma once

// Test-only builder of small TrueType fonts: head, hhea, maxp, hmtx, loca (short or long),
// simple and composite glyf records, cmap subtables of formats 0, 2, 4, 6, 12 and 13, and a
// format-0 kern table. Tables can be left out or replaced to make broken fonts.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

using FontBytes = std::vector<uint8_t>;

struct TtfPoint {
    int x, y;
    bool onCurve = true;
};
using TtfContour = std::vector<TtfPoint>;

// One component of a composite glyph.
struct TtfComponent {
    int glyph = 0;
    int dx = 0, dy = 0;
    bool wordOffsets = false;  // arguments as s16 (else signed bytes)
    bool pointMatched = false; // arguments are point numbers (flag bit 1 clear)
    // Transform in 2.14: none, one scale, x and y scales, or a 2x2 matrix.
    enum Transform { None, Scale, XyScale, Matrix } transform = None;
    double a = 1, b = 0, c = 0, d = 1;
};

class TrueTypeWriter {
public:
    TrueTypeWriter();

    // hhea metrics in font units (unitsPerHeight = ascent - descent).
    TrueTypeWriter& metrics(int ascent, int descent, int lineGap);
    // Glyph records: the index of the new glyph. A simple glyph's flags repeat (bit 3) where
    // neighbours share them unless repeats are off; deltas take one byte where they fit.
    int simpleGlyph(const std::vector<TtfContour>& contours, int advance, int leftSideBearing = 0);
    int compositeGlyph(const std::vector<TtfComponent>& components, int advance, int xMin, int yMin, int xMax,
                       int yMax);
    // Any bytes as a glyph record (placed 2-aligned).
    int rawGlyph(const FontBytes& record, int advance);
    int emptyGlyph(int advance);
    TrueTypeWriter& repeatFlags(bool on);
    TrueTypeWriter& longLoca(bool on);
    // Long metrics for the first n glyphs only (default all).
    TrueTypeWriter& longMetrics(int n);

    // A cmap subtable (several may be added); format 4 may read glyphs through idRangeOffset.
    TrueTypeWriter& cmap(int format, const std::map<uint32_t, int>& codes, int platform = 3, int encoding = 1,
                         bool rangeOffsets = false);
    TrueTypeWriter& kern(const std::vector<std::pair<std::pair<int, int>, int>>& pairs, int coverage = 1);

    TrueTypeWriter& omit(const std::string& tag);
    TrueTypeWriter& replace(const std::string& tag, const FontBytes& bytes);
    TrueTypeWriter& maxpGlyphs(int n);

    FontBytes finish() const;

    // Offset and length of a table in a finished font (-1 when absent).
    static std::pair<int, int> table(const FontBytes& font, const std::string& tag);

private:
    struct Glyph {
        FontBytes record;
        int advance;
        int leftSideBearing;
    };
    std::vector<Glyph> m_glyphs;
    std::vector<std::pair<std::pair<int, int>, FontBytes>> m_subtables;
    FontBytes m_kern;
    std::map<std::string, FontBytes> m_replaced;
    std::vector<std::string> m_omitted;
    int m_ascent = 800, m_descent = -200, m_lineGap = 0;
    bool m_repeat = true;
    bool m_longLoca = false;
    int m_longMetrics = -1;
    int m_maxpGlyphs = -1;
};

// The builder's usual font: ascent 768, descent -256 (1024 units per pixel height, so
// integer sizes scale exactly); glyph 1 a square (0,0)-(512,512) for 'A', 'B' and 0x25A0,
// glyph 2 a triangle (0,0)-(256,512)-(512,0) for 'V', both advancing 600; glyph 3 empty for
// ' ' and 160, advancing 1000; cmap format 4; kerning by glyph: square-triangle -11 (A-V),
// square-square -10 (A-B), triangle-square -5.
FontBytes simpleTestFont(bool longLoca = false);

} // namespace qotest
