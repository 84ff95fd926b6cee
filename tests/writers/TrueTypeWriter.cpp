/*
 * Encodes glyphs, character maps and kerning into big-endian bytes as they are added, then
 * assembles them into one font image. Glyph methods append a record and return its index; the cmap
 * and kern calls name glyphs by those indices, unchecked. The finish step builds the tables from
 * the stored pieces, applies replacements and omissions, and puts the directory ahead of the data.
 * It changes no member, so a builder can be altered and finished again. The flag-repeat setting
 * acts while a glyph is encoded and must be set before it; the other settings are read only at the
 * end.
 */
#include "writers/TrueTypeWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qotest {

namespace {

void u8(FontBytes& b, int v) {
    b.push_back(uint8_t(v));
}
// Only the low 16 bits are kept, so a negative value goes out in two's complement (-256 becomes FF
// 00) and one helper serves signed and unsigned fields.
void u16(FontBytes& b, int v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void u32(FontBytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
// Overwrites bytes that must already exist: fields of preallocated tables, or a length known only
// once the subtable is complete.
void put16(FontBytes& b, size_t at, int v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void put32(FontBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
// Signed 2.14 fixed point: 1.0 gives 0x4000 and -0.5 gives 0xE000. The range ends just below 2, as
// 2.0 would wrap to 0x8000, which reads as -2.
int f2dot14(double v) {
    return int(std::lround(v * 16384.0)) & 0xFFFF;
}

// searchRange, entrySelector and rangeShift of a binary-search header over n units of size.
void searchHeader(FontBytes& b, int n, int size) {
    // Finds the largest power of two not above n. For n = 7 and size 2 the loop stops at power 4
    // and log 2, so the words are 8, 2 and 6.
    int power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    u16(b, power * size);
    u16(b, log);
    u16(b, n * size - power * size);
}

// Without range offsets a segment maps its codes by one delta, so it can only cover a run where
// glyph minus code is constant. With them, each run of consecutive codes is one segment and its
// glyphs are listed in a trailing array. The map's ascending order gives the sorted segments that
// the format's lookup needs.
FontBytes format4(const std::map<uint32_t, int>& codes, bool rangeOffsets) {
    struct Segment {
        int start, end, delta;
        std::vector<int> glyphs;
    };
    std::vector<Segment> segments;
    for (const auto& [code, glyph] : codes) {
        // 0xFFFF belongs to the closing segment, and higher codes do not fit the 16-bit fields.
        if (code > 0xFFFE)
            continue;
        Segment* last = segments.empty() ? nullptr : &segments.back();
        // Codes 65 and 66 both on glyph 1 have deltas -64 and -65, so they make two segments by
        // delta but one with range offsets.
        if (last && int(code) == last->end + 1 && (rangeOffsets || glyph - int(code) == last->delta)) {
            last->end = int(code);
            last->glyphs.push_back(glyph);
        } else {
            segments.push_back(Segment{int(code), int(code), glyph - int(code), {glyph}});
        }
    }
    // The format requires a last segment ending at 0xFFFF. Delta 1 takes that code to 0x10000,
    // which is glyph 0 in 16 bits, and the empty glyph list keeps it on the delta path in both
    // modes.
    segments.push_back(Segment{0xFFFF, 0xFFFF, 1, {}});
    const int n = int(segments.size());
    FontBytes b;
    u16(b, 4);
    u16(b, 0); // length, patched
    u16(b, 0);
    u16(b, 2 * n);
    searchHeader(b, n, 2);
    for (const Segment& s : segments)
        u16(b, s.end);
    u16(b, 0);
    for (const Segment& s : segments)
        u16(b, s.start);
    // A reader adds the delta to a glyph fetched from the array too, so it must be 0 there.
    for (const Segment& s : segments)
        u16(b, rangeOffsets && !s.glyphs.empty() ? 0 : s.delta & 0xFFFF);
    int arrayIndex = 0;
    for (int i = 0; i < n; ++i) {
        const Segment& s = segments[size_t(i)];
        if (rangeOffsets && !s.glyphs.empty()) {
            // The offset counts bytes from this entry itself: over the n - i entries left, then
            // over the glyphs of earlier segments. With n = 3 and two glyphs in the first segment,
            // the first two offsets are 6 and 8.
            u16(b, 2 * (n - i) + 2 * arrayIndex);
            arrayIndex += int(s.glyphs.size());
        } else {
            u16(b, 0);
        }
    }
    if (rangeOffsets)
        for (const Segment& s : segments)
            for (int g : s.glyphs)
                u16(b, g);
    put16(b, 2, int(b.size()));
    return b;
}

FontBytes groupsFormat(int format, const std::map<uint32_t, int>& codes) {
    struct Group {
        uint32_t start, end;
        int glyph;
    };
    std::vector<Group> groups;
    for (const auto& [code, glyph] : codes) {
        Group* last = groups.empty() ? nullptr : &groups.back();
        // In format 12 the glyph rises with the code, otherwise the whole group shares one glyph.
        // Codes 65 and 66 both on glyph 1 make two groups in format 12 and one in format 13.
        const bool joins =
            last && code == last->end + 1 &&
            (format == 12 ? glyph == last->glyph + int(code - last->start) : glyph == last->glyph);
        if (joins)
            last->end = code;
        else
            groups.push_back(Group{code, code, glyph});
    }
    FontBytes b;
    u16(b, format);
    u16(b, 0);
    u32(b, uint32_t(16 + 12 * groups.size()));
    u32(b, 0);
    u32(b, uint32_t(groups.size()));
    for (const Group& g : groups) {
        u32(b, g.start);
        u32(b, g.end);
        u32(b, uint32_t(g.glyph));
    }
    return b;
}

// Codes without a glyph read as 0 in formats 0, 2 and 6, and formats 0 and 2 ignore codes above
// 255. Any number not listed here goes to groupsFormat, which writes it as given.
FontBytes subtable(int format, const std::map<uint32_t, int>& codes, bool rangeOffsets) {
    FontBytes b;
    switch (format) {
    case 0:
        u16(b, 0);
        u16(b, 262);
        u16(b, 0);
        for (int c = 0; c < 256; ++c) {
            auto it = codes.find(uint32_t(c));
            // One byte per glyph, so this format can only name glyphs up to 255.
            u8(b, it == codes.end() ? 0 : it->second);
        }
        return b;
    case 2: // one sub-header over all 256 single bytes
        u16(b, 2);
        u16(b, 6 + 512 + 8 + 512);
        u16(b, 0);
        // A zero key for every byte value selects sub-header 0, which marks them all as
        // single-byte codes.
        for (int i = 0; i < 256; ++i)
            u16(b, 0);
        u16(b, 0);
        u16(b, 256);
        u16(b, 0);
        // This range offset is counted from its own position, so 2 steps just past it to the glyph
        // array.
        u16(b, 2);
        for (int c = 0; c < 256; ++c) {
            auto it = codes.find(uint32_t(c));
            u16(b, it == codes.end() ? 0 : it->second);
        }
        return b;
    case 4:
        return format4(codes, rangeOffsets);
    case 6: {
        const uint32_t first = codes.empty() ? 0 : codes.begin()->first;
        const uint32_t last = codes.empty() ? 0 : codes.rbegin()->first;
        // The array covers the whole span, gaps included: codes 65 and 67 give a count of 3 with 0
        // in the middle. The span must be small enough for the 16-bit length.
        const int count = codes.empty() ? 0 : int(last - first + 1);
        u16(b, 6);
        u16(b, 10 + 2 * count);
        u16(b, 0);
        u16(b, int(first));
        u16(b, count);
        for (int i = 0; i < count; ++i) {
            auto it = codes.find(first + uint32_t(i));
            u16(b, it == codes.end() ? 0 : it->second);
        }
        return b;
    }
    default:
        return groupsFormat(format, codes);
    }
}

void pad(FontBytes& b, size_t alignment) {
    while (b.size() % alignment)
        b.push_back(0);
}

} // namespace

TrueTypeWriter::TrueTypeWriter() {}

TrueTypeWriter& TrueTypeWriter::metrics(int ascent, int descent, int lineGap) {
    m_ascent = ascent;
    m_descent = descent;
    m_lineGap = lineGap;
    return *this;
}

// The record stores all flags, then all x deltas, then all y deltas, so the three are collected
// apart and joined at the end. The points of all contours form one sequence: the first delta is
// from the origin, and deltas carry on across contour boundaries.
int TrueTypeWriter::simpleGlyph(const std::vector<TtfContour>& contours, int advance, int leftSideBearing) {
    FontBytes b;
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;
    std::vector<TtfPoint> points;
    for (const TtfContour& c : contours)
        for (const TtfPoint& p : c) {
            points.push_back(p);
            xMin = std::min(xMin, p.x);
            yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x);
            yMax = std::max(yMax, p.y);
        }
    // Otherwise the INT_MAX and INT_MIN starting values would be written as bounds.
    if (points.empty())
        xMin = yMin = xMax = yMax = 0;
    u16(b, int(contours.size()));
    u16(b, xMin);
    u16(b, yMin);
    u16(b, xMax);
    u16(b, yMax);
    // End points are indices over the whole glyph, hence the start at -1: contours of 4 and 3
    // points give 3 and 6.
    int end = -1;
    for (const TtfContour& c : contours) {
        end += int(c.size());
        u16(b, end);
    }
    u16(b, 0); // no instructions
    std::vector<uint8_t> flags;
    FontBytes xs, ys;
    int px = 0, py = 0;
    for (const TtfPoint& p : points) {
        uint8_t flag = p.onCurve ? 1 : 0;
        const int dx = p.x - px, dy = p.y - py;
        px = p.x;
        py = p.y;
        // Bit 16 has two meanings. With bit 2 (one-byte delta) it is the sign, set for positive;
        // alone it says x is unchanged and has no bytes. A two-byte delta therefore leaves both
        // clear. Bits 4 and 32 work the same way for y.
        if (dx == 0) {
            flag |= 16;
        } else if (dx >= -255 && dx <= 255) {
            flag |= dx > 0 ? 2 | 16 : 2;
            u8(xs, std::abs(dx));
        } else {
            u16(xs, dx);
        }
        if (dy == 0) {
            flag |= 32;
        } else if (dy >= -255 && dy <= 255) {
            flag |= dy > 0 ? 4 | 32 : 4;
            u8(ys, std::abs(dy));
        } else {
            u16(ys, dy);
        }
        flags.push_back(flag);
    }
    // Bit 8 announces a byte holding the number of further copies, at most 255, so a run stops at
    // 256 flags. Flags 49, 1, 1 are written as 49, 9, 1.
    for (size_t i = 0; i < flags.size();) {
        size_t run = 1;
        while (m_repeat && i + run < flags.size() && flags[i + run] == flags[i] && run < 256)
            ++run;
        if (run > 1) {
            u8(b, flags[i] | 8);
            u8(b, int(run - 1));
        } else {
            u8(b, flags[i]);
        }
        i += run;
    }
    b.insert(b.end(), xs.begin(), xs.end());
    b.insert(b.end(), ys.begin(), ys.end());
    m_glyphs.push_back(Glyph{b, advance, leftSideBearing});
    return int(m_glyphs.size()) - 1;
}

// The bounds come from the caller, not from the components, and xMin doubles as the left side
// bearing.
int TrueTypeWriter::compositeGlyph(const std::vector<TtfComponent>& components, int advance, int xMin,
                                   int yMin, int xMax, int yMax) {
    FontBytes b;
    // As a signed contour count this is -1, which marks a composite record.
    u16(b, 0xFFFF);
    u16(b, xMin);
    u16(b, yMin);
    u16(b, xMax);
    u16(b, yMax);
    for (size_t i = 0; i < components.size(); ++i) {
        const TtfComponent& c = components[i];
        int flags = 0;
        if (c.wordOffsets)
            flags |= 1;
        if (!c.pointMatched)
            flags |= 2;
        if (c.transform == TtfComponent::Scale)
            flags |= 8;
        else if (c.transform == TtfComponent::XyScale)
            flags |= 64;
        else if (c.transform == TtfComponent::Matrix)
            flags |= 128;
        // A reader goes on to another component only while this bit is set, so the last one must
        // leave it clear.
        if (i + 1 < components.size())
            flags |= 32;
        u16(b, flags);
        u16(b, c.glyph);
        if (c.wordOffsets) {
            u16(b, c.dx);
            u16(b, c.dy);
        } else {
            u8(b, c.dx);
            u8(b, c.dy);
        }
        if (c.transform == TtfComponent::Scale) {
            u16(b, f2dot14(c.a));
        } else if (c.transform == TtfComponent::XyScale) {
            u16(b, f2dot14(c.a));
            u16(b, f2dot14(c.d));
        } else if (c.transform == TtfComponent::Matrix) {
            u16(b, f2dot14(c.a));
            u16(b, f2dot14(c.b));
            u16(b, f2dot14(c.c));
            u16(b, f2dot14(c.d));
        }
    }
    m_glyphs.push_back(Glyph{b, advance, xMin});
    return int(m_glyphs.size()) - 1;
}

int TrueTypeWriter::rawGlyph(const FontBytes& record, int advance) {
    m_glyphs.push_back(Glyph{record, advance, 0});
    return int(m_glyphs.size()) - 1;
}

// A record of no bytes makes two neighbouring loca offsets equal, which means a glyph without
// outline.
int TrueTypeWriter::emptyGlyph(int advance) {
    return rawGlyph({}, advance);
}

TrueTypeWriter& TrueTypeWriter::repeatFlags(bool on) {
    m_repeat = on;
    return *this;
}

TrueTypeWriter& TrueTypeWriter::longLoca(bool on) {
    m_longLoca = on;
    return *this;
}

TrueTypeWriter& TrueTypeWriter::longMetrics(int n) {
    m_longMetrics = n;
    return *this;
}

// The subtable is encoded at once, and finish writes the subtables in the order of these calls.
TrueTypeWriter& TrueTypeWriter::cmap(int format, const std::map<uint32_t, int>& codes, int platform,
                                     int encoding, bool rangeOffsets) {
    m_subtables.push_back({{platform, encoding}, subtable(format, codes, rangeOffsets)});
    return *this;
}

// Pairs are sorted by left, then right glyph because readers may search them by halving. A second
// call replaces the first.
TrueTypeWriter& TrueTypeWriter::kern(const std::vector<std::pair<std::pair<int, int>, int>>& pairs,
                                     int coverage) {
    auto sorted = pairs;
    std::sort(sorted.begin(), sorted.end());
    FontBytes b;
    u16(b, 0);
    u16(b, 1);
    u16(b, 0);
    // The length leaves out the 4-byte table header: 6 bytes of subtable header, 8 of search
    // header and 6 per pair, so 32 for three pairs.
    u16(b, int(14 + 6 * sorted.size()));
    u16(b, coverage);
    u16(b, int(sorted.size()));
    searchHeader(b, int(sorted.size()), 6);
    for (const auto& [glyphs, value] : sorted) {
        u16(b, glyphs.first);
        u16(b, glyphs.second);
        u16(b, value);
    }
    m_kern = b;
    return *this;
}

TrueTypeWriter& TrueTypeWriter::omit(const std::string& tag) {
    m_omitted.push_back(tag);
    return *this;
}

TrueTypeWriter& TrueTypeWriter::replace(const std::string& tag, const FontBytes& bytes) {
    m_replaced[tag] = bytes;
    return *this;
}

TrueTypeWriter& TrueTypeWriter::maxpGlyphs(int n) {
    m_maxpGlyphs = n;
    return *this;
}

FontBytes TrueTypeWriter::finish() const {
    std::map<std::string, FontBytes> tables;
    const int n = int(m_glyphs.size());

    FontBytes glyf, loca;
    for (const Glyph& g : m_glyphs) {
        // Short offsets are stored halved, so each record is padded to an even size. The glyphs of
        // simpleTestFont give 0, 0, 12, 25, 25 in short form and 0, 0, 24, 50, 50 in long form.
        m_longLoca ? u32(loca, uint32_t(glyf.size())) : u16(loca, int(glyf.size() / 2));
        glyf.insert(glyf.end(), g.record.begin(), g.record.end());
        pad(glyf, 2);
    }
    // One entry more than there are glyphs, since a glyph's length is the distance to the next
    // offset.
    m_longLoca ? u32(loca, uint32_t(glyf.size())) : u16(loca, int(glyf.size() / 2));
    tables["glyf"] = glyf;
    tables["loca"] = loca;

    FontBytes head(54, 0);
    put32(head, 0, 0x00010000);
    put32(head, 12, 0x5F0F3CF5);
    put16(head, 18, m_ascent - m_descent);
    put16(head, 50, m_longLoca ? 1 : 0);
    tables["head"] = head;

    // Negative means all glyphs. Those past this count store only their bearing in hmtx, and
    // readers give them the last advance written.
    const int longCount = m_longMetrics < 0 ? n : std::min(m_longMetrics, n);
    FontBytes hhea(36, 0);
    put32(hhea, 0, 0x00010000);
    put16(hhea, 4, m_ascent);
    put16(hhea, 6, m_descent);
    put16(hhea, 8, m_lineGap);
    put16(hhea, 34, longCount);
    tables["hhea"] = hhea;

    FontBytes hmtx;
    for (int i = 0; i < n; ++i) {
        if (i < longCount)
            u16(hmtx, m_glyphs[size_t(i)].advance);
        u16(hmtx, m_glyphs[size_t(i)].leftSideBearing);
    }
    tables["hmtx"] = hmtx;

    FontBytes maxp;
    // Version 0.5 of the table holds nothing but the glyph count, which an override can make
    // differ from the real one.
    u32(maxp, 0x00005000);
    u16(maxp, m_maxpGlyphs < 0 ? n : m_maxpGlyphs);
    tables["maxp"] = maxp;

    FontBytes cmap;
    u16(cmap, 0);
    u16(cmap, int(m_subtables.size()));
    // Offsets count from the start of the cmap table, so a single subtable begins at 12.
    size_t offset = 4 + 8 * m_subtables.size();
    for (const auto& [ids, bytes] : m_subtables) {
        u16(cmap, ids.first);
        u16(cmap, ids.second);
        u32(cmap, uint32_t(offset));
        offset += bytes.size();
    }
    for (const auto& entry : m_subtables)
        cmap.insert(cmap.end(), entry.second.begin(), entry.second.end());
    tables["cmap"] = cmap;
    if (!m_kern.empty())
        tables["kern"] = m_kern;

    // A replacement may also add a table that was not built. Omissions come last, so a tag both
    // replaced and omitted is absent.
    for (const auto& [tag, bytes] : m_replaced)
        tables[tag] = bytes;
    for (const std::string& tag : m_omitted)
        tables.erase(tag);

    FontBytes font;
    u32(font, 0x00010000);
    u16(font, int(tables.size()));
    searchHeader(font, int(tables.size()), 16);
    size_t at = 12 + 16 * tables.size();
    // The map yields tags in ascending order, as the directory requires, and the data loop below
    // follows the same order, so the offsets match.
    for (const auto& [tag, bytes] : tables) {
        for (int i = 0; i < 4; ++i)
            u8(font, i < int(tag.size()) ? tag[size_t(i)] : ' ');
        u32(font, 0);
        u32(font, uint32_t(at));
        u32(font, uint32_t(bytes.size()));
        // Must round up just as the padding below does: 50 bytes are recorded as the length, but
        // the next table starts 52 further on.
        at += (bytes.size() + 3) & ~size_t(3);
    }
    for (const auto& entry : tables) {
        font.insert(font.end(), entry.second.begin(), entry.second.end());
        pad(font, 4);
    }
    return font;
}

// Compares four raw directory bytes, so a shorter tag must be given with its trailing spaces. The
// font must hold its full header and directory.
std::pair<int, int> TrueTypeWriter::table(const FontBytes& font, const std::string& tag) {
    const int count = font[4] << 8 | font[5];
    for (int i = 0; i < count; ++i) {
        const size_t r = 12 + 16 * size_t(i);
        if (std::string(font.begin() + long(r), font.begin() + long(r) + 4) == tag) {
            auto read32 = [&](size_t o) {
                return int(uint32_t(font[o]) << 24 | uint32_t(font[o + 1]) << 16 |
                           uint32_t(font[o + 2]) << 8 | font[o + 3]);
            };
            return {read32(r + 8), read32(r + 12)};
        }
    }
    return {-1, -1};
}

FontBytes simpleTestFont(bool longLoca) {
    TrueTypeWriter w;
    w.metrics(768, -256, 0).longLoca(longLoca);
    // Glyph 0 is what unmapped codes fall back to, so it is added first; the calls after it then
    // return 1, 2 and 3, the indices used in the maps below.
    w.emptyGlyph(500);
    w.simpleGlyph({{{0, 0}, {0, 512}, {512, 512}, {512, 0}}}, 600, 0);
    w.simpleGlyph({{{0, 0}, {256, 512}, {512, 0}}}, 600, 0);
    w.emptyGlyph(1000);
    w.cmap(4, {{32, 3}, {65, 1}, {66, 1}, {86, 2}, {160, 3}, {0x25A0, 1}});
    w.kern({{{1, 2}, -11}, {{1, 1}, -10}, {{2, 1}, -5}});
    return w.finish();
}

} // namespace qotest
