/*
 * Breaks UCS-2 text into lines, places the lines in a box and turns them into textured glyph
 * quads. WrapText fills m_Lines together with the metrics that belong to one font and size,
 * SetAlign gives the lines their positions, and GetTextInfo and CreateRenderable read the result,
 * so the calls go in that order and with the same font. Bitmap fonts are wrapped by adding up
 * character widths, while TrueType fonts have runs of text measured. CreateListText goes through
 * the whole chain itself, once per size it tries. Quads are collected in work buffers first and
 * then copied to the renderable.
 */
#include "GUI/GUITextCreator.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/Font/GUIFontLog.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/SimpleDynamicRenderable.h"

#include <cmath>
#include <cstring>

namespace GUI {

namespace {

// A glyph takes four corners and two triangles: 1600 glyphs make 6400 vertices and 9600 indices.
// The highest vertex number, 6399, fits the 16-bit indices.
constexpr int MaxVertices = cGUITextCreator::MaxGlyphs * 4;
constexpr int MaxIndices = cGUITextCreator::MaxGlyphs * 6;

float FontScale() {
    return gGUI.m_Host ? gGUI.m_Host->GetFontScale() : 1.0f;
}

float VertexToPixelScale() {
    return gGUI.m_Host ? gGUI.m_Host->GetVertexToPixelScale() : 1.0f;
}

// The no-break space, 160, is as wide as a space and is trimmed like one, but the break tests
// compare with 32, so in Western text it does not open a break.
bool IsSpace(unsigned short c) {
    return c == 32 || c == 160;
}

// Japanese line breaking: characters that must not start a line, must not end one, and
// must not be separated.
const unsigned short s_NoStart[] = {
    0x0029, 0x005D, 0xFF5D, 0x3015, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3019, 0x3017, 0x301F, 0x2019,
    0x201D, 0xFF60, 0x00BB, 0x30FD, 0x30FE, 0x30FC, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
    0x308E, 0x3095, 0x3096, 0x31F0, 0x31F1, 0x31F2, 0x31F3, 0x31F4, 0x31F5, 0x31F6, 0x31F7, 0x31F8, 0x31F9,
    0x31FA, 0x31FB, 0x31FC, 0x31FD, 0x31FE, 0x31FF, 0x3005, 0x2010, 0x30A0, 0x2013, 0x301C, 0x003F, 0x0021,
    0x203C, 0x2047, 0x2048, 0x2049, 0x30FB, 0x3001, 0x003A, 0x003B, 0x002C, 0x3002, 0x002E, 0x30C3};
const unsigned short s_NoEnd[] = {0x0028, 0x005B, 0xFF5B, 0x3014, 0x3008, 0x300A, 0x300C, 0x300E,
                                  0x3010, 0x3018, 0x3016, 0x301D, 0x2018, 0x201C, 0xFF5F, 0x00AB};
const unsigned short s_NoSeparate[] = {0x2014, 0x2026, 0x2025, 0x3033, 0x3034, 0x3035};
static_assert(sizeof(s_NoStart) / sizeof(s_NoStart[0]) == 77, "77 characters never start a line");

template <int N> bool In(const unsigned short (&table)[N], unsigned short c) {
    for (unsigned short t : table)
        if (t == c)
            return true;
    return false;
}

// The extent may exceed the box by just under 0.01, which absorbs rounding: a width of 100 passes
// in a box of 100 (99.99 < 100), 100.02 does not. A negative left or top edge fails, as happens
// when centred text is larger than its box.
bool Fits(const cGUITextCreator::sTextInfo& info, float width, float height) {
    return info.m_Left >= 0 && info.m_Top >= 0 && info.m_Left + info.m_Width - 0.01f < width &&
           info.m_Top + info.m_Height - 0.01f < height;
}

} // namespace

cGUITextCreator::cGUITextCreator()
    : m_WorkVertices(new sVertex[MaxVertices]), m_WorkIndices(new unsigned short[MaxIndices]),
      m_ListWork(new unsigned short[MaxListCharacters]), m_BulletPositions(new int32_t[MaxBullets]) {
    m_Lines.reserve(32);
}

cGUITextCreator::~cGUITextCreator() {
    delete[] m_WorkVertices;
    delete[] m_WorkIndices;
    delete[] m_ListWork;
    delete[] m_BulletPositions;
}

// Cuts a length to whole device pixels. With a scale of 2, 3.7 becomes 7.4, then 7, then 3.5. The
// cut goes towards zero, so -3.7 gives -3.5. A scale of zero or less returns the value unchanged
// and avoids the division.
float cGUITextCreator::Snap(float a) const {
    const float v = VertexToPixelScale();
    return v > 0 ? std::trunc(v * a) / v : a;
}

// ---- wrapping ----

bool cGUITextCreator::MayBreakBetween(unsigned short c, unsigned short next) const {
    // Western text may break in front of a space; BreakLineAt then drops that space from the start
    // of the next line.
    if (!m_Japanese)
        return next == 32;
    // The two tables are asked first, so they also win over a space: no break comes before a
    // comma, whatever precedes it.
    if (In(s_NoStart, next) || In(s_NoEnd, c))
        return false;
    // A pair of characters below 0x3000, such as two Latin letters inside a Japanese text, follows
    // the Western idea and parts at a space.
    if (c < 0x3000 && next < 0x3000)
        return c == 32 || next == 32;
    if (c >= 0x3000 && next >= 0x3000 && (In(s_NoSeparate, c) || In(s_NoSeparate, next)))
        return false;
    // What is left are two characters from 0x3000 up, or a mixed pair such as a Latin letter
    // followed by a kana; both may be parted.
    return true;
}

bool cGUITextCreator::IsBreakPosition(const unsigned short* c, const unsigned short* end) const {
    // The end of the text counts as a break position so that the last word is measured too. It is
    // tested first, which keeps c[1] from being read past the end.
    return c + 1 >= end || MayBreakBetween(c[0], c[1]);
}

float cGUITextCreator::Advance(cGUIBasicFont& font, unsigned short c) const {
    return IsSpace(c) ? m_SpaceWidth : font.GetGlyphInfo(c).width * m_GlyphScale;
}

float cGUITextCreator::Measure(cGUIBasicFont& font, const unsigned short* first, int count) const {
    return font.GetTextWidth(Qo::PureUcs2(first, count), m_PixelSize);
}

// Callers hold on to the returned index, not to a reference, because adding a line can move the
// array's elements.
int cGUITextCreator::OpenLine(const unsigned short* first) {
    m_Lines.add(sTextLine{first, 0, 0.0f, 0.0f, 0.0f, m_LineHeight, false});
    return m_Lines.count - 1;
}

// Strips the newline and, with m_TrimSpaces, the spaces at the end of a line, and brings its width
// in step. Bitmap lines lose m_SpaceWidth per space removed. TrueType lines are measured again
// once a visible character is reached, since their m_SpaceWidth is zero. Without trimming, the
// first space from the end stops the loop and the width stays as it was.
void cGUITextCreator::CloseLine(cGUIBasicFont& font, int index) {
    sTextLine& line = m_Lines[index];
    while (line.m_Count > 0) {
        const unsigned short c = line.m_First[line.m_Count - 1];
        if (c == 10) {
            --line.m_Count;
        } else if (IsSpace(c)) {
            if (!m_TrimSpaces)
                break;
            --line.m_Count;
            if (!font.m_TrueType)
                line.m_Width -= m_SpaceWidth;
        } else {
            if (font.m_TrueType)
                line.m_Width = Measure(font, line.m_First, line.m_Count);
            break;
        }
    }
    if (line.m_Count == 0)
        line.m_Width = 0.0f;
}

// Returns how many characters stay on the line, or -1 if there is no place to break, and adds up
// in `carried` the widths of those that move on. For "ab cd" it passes d and c, meets the space at
// index 2 and returns 3, with `carried` holding the widths of c and d. If the line ends in a
// space, nothing is carried.
int cGUITextCreator::FindBreakPos(cGUIBasicFont& font, const sTextLine& line, float& carried) const {
    if (m_Japanese)
        return FindBreakPos_Jpn(font, line, carried);
    for (int i = line.m_Count - 1; i >= 0; --i) {
        const unsigned short c = line.m_First[i];
        if (c == 32)
            return i + 1; // the space stays on the line
        carried += Advance(font, c);
    }
    return -1;
}

// Walks back over neighbouring pairs, so it starts at the second last character; a line of one
// character has no pair and gives -1.
int cGUITextCreator::FindBreakPos_Jpn(cGUIBasicFont& font, const sTextLine& line, float& carried) const {
    for (int i = line.m_Count - 2; i >= 0; --i) {
        const unsigned short c = line.m_First[i], d = line.m_First[i + 1];
        if (MayBreakBetween(c, d)) {
            if (d != 32)
                carried += Advance(font, d);
            return i + 1; // d starts the next line
        }
        carried += Advance(font, d);
    }
    return -1;
}

// Splits a bitmap line that has just grown too wide and returns the index of the new last line,
// which takes over the characters behind the break and their width. The unnamed width is not used.
int cGUITextCreator::BreakLine(cGUIBasicFont& font, int index, float) {
    float carried = 0.0f;
    const int position = FindBreakPos(font, m_Lines[index], carried);
    sTextLine& line = m_Lines[index];
    int keep = position;
    if (position < 0) {
        // A word wider than the box: its last character moves on alone, but the line keeps
        // at least one, so that a narrow box cannot chain empty lines.
        line.m_ForcedBreak = true;
        keep = line.m_Count > 1 ? line.m_Count - 1 : line.m_Count;
        carried = keep < line.m_Count ? Advance(font, line.m_First[keep]) : 0.0f;
    }
    // Taken before OpenLine, after which `line` may refer to an element that has moved.
    const unsigned short* split = line.m_First + keep;
    const int moved = line.m_Count - keep;
    line.m_Count = keep;
    // The carried width must come off before CloseLine, which subtracts trimmed spaces from what
    // remains.
    line.m_Width -= carried;
    CloseLine(font, index);
    const int next = OpenLine(split);
    m_Lines[next].m_Count = moved;
    m_Lines[next].m_Width = carried;
    return next;
}

// Splits a TrueType line after `position` characters and measures both parts. One space at the
// split belongs to neither: "ab cd" split at 2 leaves "ab" and opens a line at c with two
// characters. Further spaces stay at the start of the new line.
int cGUITextCreator::BreakLineAt(cGUIBasicFont& font, int index, int position) {
    sTextLine& line = m_Lines[index];
    // Kept aside because the count is overwritten below and CloseLine may shorten it further.
    const int total = line.m_Count;
    const unsigned short* first = line.m_First;
    line.m_Count = position;
    line.m_Width = Measure(font, first, position);
    CloseLine(font, index);
    int start = position;
    if (start < total && first[start] == 32)
        ++start;
    const int next = OpenLine(first + start);
    m_Lines[next].m_Count = total - start;
    m_Lines[next].m_Width = Measure(font, first + start, total - start);
    return next;
}

// Makes at most one split and returns the index of the new line, or -1 if the line fits.
// `remembered` is the character count at the last break position that still fitted, or -1 if there
// has been none since the line began.
int cGUITextCreator::BreakLineIfNeeded(cGUIBasicFont& font, int index, int remembered, float maxWidth) {
    const sTextLine& line = m_Lines[index];
    if (line.m_Width <= maxWidth)
        return -1;
    if (remembered >= 0)
        return BreakLineAt(font, index, remembered);
    // One word wider than the box: split it before the shortest overflowing prefix, two
    // characters back, keeping at least one character on the line.
    int position = line.m_Count;
    // If four characters of "abcdef" are the first prefix to overflow, position becomes 2: "ab"
    // stays and "cdef" moves on. An overflow at length 2 gives 0, which is raised to 1 below so
    // that the line is not left empty. A line of one character skips the loop and keeps it.
    for (int length = 2; length <= line.m_Count; ++length)
        if (Measure(font, line.m_First, length) > maxWidth) {
            position = length - 2;
            break;
        }
    if (position < 1)
        position = 1;
    m_Lines[index].m_ForcedBreak = true;
    return BreakLineAt(font, index, position);
}

// Adds one character at a time and breaks as soon as the sum passes the width. The comparison
// comes before trimming, so a space that sticks out also ends the line.
void cGUITextCreator::WrapBitmap(const Qo::PureUcs2& text, cGUIBasicFont& font, float width) {
    const unsigned short* units = text.getUnits();
    int line = OpenLine(units);
    for (int i = 0; i < text.getLength(); ++i) {
        const unsigned short c = units[i];
        // The newline belongs to neither line, as the next one opens behind it. "a\n\nb" therefore
        // gives "a", an empty line and "b".
        if (c == 10) {
            CloseLine(font, line);
            line = OpenLine(units + i + 1);
            continue;
        }
        sTextLine& current = m_Lines[line];
        current.m_Width += Advance(font, c);
        ++current.m_Count;
        if (current.m_Width > width)
            line = BreakLine(font, line, width);
    }
}

// Measures the line from its start at each break position, not after each character. A word that
// overflows sends the line back to the remembered position.
void cGUITextCreator::WrapTrueType(const Qo::PureUcs2& text, cGUIBasicFont& font, float width) {
    const unsigned short* units = text.getUnits();
    const unsigned short* end = units + text.getLength();
    int line = OpenLine(units);
    int remembered = -1;
    for (const unsigned short* p = units; p < end; ++p) {
        if (*p == 10) {
            // In Western text a newline is no break position, so the word before it has not been
            // measured yet. CloseLine measures a line that ends in a visible character, and the
            // overflow check depends on that width.
            CloseLine(font, line);
            const int split = BreakLineIfNeeded(font, line, remembered, width);
            // The newline also ends the part that was split off, so that part is closed here
            // before another line opens.
            if (split >= 0)
                CloseLine(font, split);
            line = OpenLine(p + 1);
            remembered = -1;
            continue;
        }
        ++m_Lines[line].m_Count;
        if (!IsBreakPosition(p, end))
            continue;
        m_Lines[line].m_Width = Measure(font, m_Lines[line].m_First, m_Lines[line].m_Count);
        const int split = BreakLineIfNeeded(font, line, remembered, width);
        if (split >= 0) {
            line = split;
            // A remembered count refers to the start of the old line and would point to the wrong
            // character in the new one.
            remembered = -1;
        } else {
            // Everything up to here fits; if the next word does not, the line is cut at this
            // count.
            remembered = m_Lines[line].m_Count;
        }
    }
}

void cGUITextCreator::WrapText(const Qo::PureUcs2& text, cGUIBasicFont& font, int size, float width, float,
                               float, bool trimSpaces, float lineSpacing, bool absoluteSize) {
    m_TrimSpaces = trimSpaces;
    // Emptied before the font is checked, so a font without a texture leaves no lines of an
    // earlier text behind.
    m_Lines.removeAll();
    // The scaled size is cut, not rounded: 15 at a font scale of 1.5 is 22.5 and becomes 22. The
    // limit below keeps the narrowing to 16 bits from wrapping round.
    int pixelSize = absoluteSize ? size : int(std::trunc(float(size) * FontScale()));
    pixelSize = pixelSize < -32768 ? -32768 : pixelSize > 32767 ? 32767 : pixelSize;
    m_PixelSize = int16_t(pixelSize);
    if (!font.m_Texture) {
        LogTo(log_guitext, "A text of %n characters is not laid out: its font has no glyphs",
              text.getLength());
        return;
    }
    // The font's multiplier is a percentage: 50 gives a scale of 0.5.
    const float scale = font.GetScaleMultiplier(m_PixelSize) * 0.01f;
    m_GlyphScale = scale;
    m_LineSpacing = scale * lineSpacing;
    m_SpaceWidth = 0.0f; // TrueType text measures its spaces itself
    if (font.m_TrueType)
        m_GlyphScale = scale * float(m_PixelSize);
    else
        m_SpaceWidth = font.GetGlyphInfo(32).width * m_GlyphScale;
    m_LineSpacing = Snap(m_LineSpacing);
    // Wrapping and the quads' pen both advance by this snapped width, so a bitmap line is drawn
    // with the spaces it was measured with.
    m_SpaceWidth = Snap(m_SpaceWidth);
    // With a scale of 0.5, a native size of 32 and a line spacing of 4, the spacing is 2 and a
    // line is 16 + 2 = 18 high.
    m_LineHeight = m_LineSpacing + m_GlyphScale * std::trunc(font.m_NativeSize);

    if (text.getLength() > 0 && text.getUnits()) {
        if (font.m_TrueType)
            WrapTrueType(text, font, width);
        else
            WrapBitmap(text, font, width);
    } else {
        // An empty text opens one line as well, so that the access to the last line below is
        // valid; the line is then removed and the text ends up with none.
        OpenLine(text.getUnits());
    }
    sTextLine& last = m_Lines[m_Lines.count - 1];
    // Wrapping closes a line at a newline or a break, which leaves the last one still to be
    // trimmed.
    if (last.m_Count > 0)
        CloseLine(font, m_Lines.count - 1);
    // Drops one empty line at the end: "a\n" gives a single line, while "a\n\n" keeps "a" and one
    // empty line.
    if (m_Lines[m_Lines.count - 1].m_Count == 0)
        m_Lines.remove();
    // No line follows the last one, so it gives up its spacing: two lines of 18 with a spacing of
    // 2 are 18 + 16 = 34 high in total.
    if (m_Lines.count > 0)
        m_Lines[m_Lines.count - 1].m_Height -= m_LineSpacing;
}

// ---- alignment and extent ----

void cGUITextCreator::SetAlign(eAlign vertical, eAlign horizontal, float boxWidth, float boxHeight,
                               Qo::PureUcs2 bullet, float indent) {
    // The full height decides where the first line starts. For 34 in a box of 100, centring starts
    // at 33 and bottom alignment at 66. Text taller than the box gets a negative start there and
    // sticks out above.
    float total = 0.0f;
    for (const sTextLine& line : m_Lines)
        total += line.m_Height;
    float y = 0.0f;
    switch (vertical) {
    // The lines keep their m_Y, which is 0 for all of them straight after wrapping.
    case eAlign_Keep:
        break;
    case eAlign_Top:
    case eAlign_Center:
    case eAlign_Bottom:
        y = vertical == eAlign_Top      ? 0.0f
            : vertical == eAlign_Center ? (boxHeight - total) * 0.5f
                                        : boxHeight - total;
        for (sTextLine& line : m_Lines) {
            line.m_Y = y;
            y += line.m_Height;
        }
        break;
    default:
        LogTo(log_guitext, "Vertical text alignment %n is not supported; the lines stay", int(vertical));
        break;
    }

    switch (horizontal) {
    case eAlign_Keep:
        break;
    case eAlign_Center:
        for (sTextLine& line : m_Lines)
            line.m_X = (boxWidth - line.m_Width) * 0.5f;
        break;
    case eAlign_Left:
        for (sTextLine& line : m_Lines)
            line.m_X = 0.0f;
        break;
    case eAlign_Right:
        for (sTextLine& line : m_Lines)
            line.m_X = boxWidth - line.m_Width;
        break;
    // The lines share one left edge, taken from the widest. Widths of 60 and 40 in a box of 100
    // both start at 20, where plain centring would put them at 20 and 30.
    case eAlign_CenterBlock: {
        float widest = 0.0f;
        for (const sTextLine& line : m_Lines)
            widest = line.m_Width > widest ? line.m_Width : widest;
        for (sTextLine& line : m_Lines)
            line.m_X = (boxWidth - widest) * 0.5f;
        break;
    }
    // A line that starts with the bullet begins at the left edge, and the lines after it hang at
    // the indent until an empty line ends the item. With an empty bullet, b is 0 and every line
    // counts as bulleted.
    case eAlign_List: {
        bool inItem = false;
        const int b = bullet.getLength();
        for (sTextLine& line : m_Lines) {
            const bool bulleted = line.m_Count >= b && (b == 0 || std::memcmp(line.m_First, bullet.getUnits(),
                                                                              size_t(b) * 2) == 0);
            if (bulleted) {
                line.m_X = 0.0f;
                // The width grows in place, so aligning the same lines as a list a second time
                // would add the indent again.
                line.m_Width += indent;
                inItem = true;
            } else {
                line.m_X = inItem && line.m_Count > 0 ? indent : 0.0f;
                if (line.m_Count == 0)
                    inItem = false;
            }
        }
        break;
    }
    default:
        LogTo(log_guitext, "Horizontal text alignment %n is not supported; the lines stay", int(horizontal));
        break;
    }
}

// The width runs from the leftmost line start to the furthest right edge: lines at 20 and 30 with
// widths 60 and 40 give a left of 20 and a width of 60. The top is that of the first line, and the
// height is the sum of the line heights. Without lines everything is zero.
void cGUITextCreator::GetTextInfo(sTextInfo& info) const {
    info = sTextInfo{0, 0, 0, 0, 0, false};
    if (m_Lines.count == 0)
        return;
    info.m_LineCount = m_Lines.count;
    info.m_Top = m_Lines[0].m_Y;
    info.m_Left = m_Lines[0].m_X;
    for (const sTextLine& line : m_Lines)
        info.m_Left = line.m_X < info.m_Left ? line.m_X : info.m_Left;
    for (const sTextLine& line : m_Lines) {
        info.m_Height += line.m_Height;
        const float right = line.m_X + line.m_Width - info.m_Left;
        info.m_Width = right > info.m_Width ? right : info.m_Width;
        info.m_ForcedBreak = info.m_ForcedBreak || line.m_ForcedBreak;
    }
}

// Leaves the wrapped and aligned lines in place, so CreateRenderable can follow without another
// layout.
cGUITextCreator::sTextInfo cGUITextCreator::GetTextInfo(const Qo::PureUcs2& text, cGUIBasicFont& font,
                                                        int size, float width, float height, eAlign vertical,
                                                        eAlign horizontal, float spacing, bool trimSpaces,
                                                        float lineSpacing, bool absoluteSize) {
    WrapText(text, font, size, width, height, spacing, trimSpaces, lineSpacing, absoluteSize);
    SetAlign(vertical, horizontal, width, height);
    sTextInfo info;
    GetTextInfo(info);
    return info;
}

// ---- quads ----

bool cGUITextCreator::CreateRenderableFromLine(const sTextLine& line, cGUIBasicFont& font) {
    if (font.m_TrueType) {
        // As much of the line as has room: spaces make no quads.
        int room = MaxGlyphs - m_WorkVertexCount / 4, count = 0;
        // Room is used up by visible characters alone. With room for two, "ab c" takes a, b and
        // the space and stops at c, so `count` is 3 and the shortfall is reported as false.
        for (; count < line.m_Count; ++count)
            if (!IsSpace(line.m_First[count]) && room-- == 0)
                break;
        font.CreateRenderable(m_PixelSize, Qo::PureUcs2(line.m_First, count),
                              Qo::Point2_float{line.m_X, line.m_Y}, m_WorkIndices, m_WorkVertices,
                              m_WorkIndexCount, m_WorkVertexCount);
        return count == line.m_Count;
    }
    // The start of a bitmap line falls on a whole device pixel; from there the pen advances by
    // unrounded glyph widths.
    const float left = Snap(line.m_X), top = Snap(line.m_Y);
    const float glyphHeight = font.m_NativeSize * m_GlyphScale;
    float pen = left;
    for (int i = 0; i < line.m_Count; ++i) {
        const unsigned short c = line.m_First[i];
        if (IsSpace(c)) {
            pen += m_SpaceWidth;
            continue;
        }
        // Tested after the space check, so spaces behind the last glyph that fits do not count as
        // a cut text.
        if (m_WorkVertexCount + 4 > MaxVertices)
            return false;
        const cGUIBasicFont::sGlyphInfo& g = font.GetGlyphInfo(c);
        const float w = g.width * m_GlyphScale;
        sVertex* v = m_WorkVertices + m_WorkVertexCount;
        // Line positions grow downwards and vertex y grows upwards, hence the minus signs. The
        // corners run top left, bottom left, bottom right, top right.
        v[0] = sVertex{pen, -top, 0, g.s0, g.t0, 0, 0};
        v[1] = sVertex{pen, -(top + glyphHeight), 0, g.s0, g.t1, 0, 0};
        v[2] = sVertex{pen + w, -(top + glyphHeight), 0, g.s1, g.t1, 0, 0};
        v[3] = sVertex{pen + w, -top, 0, g.s1, g.t0, 0, 0};
        // Both triangles turn the same way round, so they face the same side. The second glyph,
        // starting at vertex 4, gets the indices 5, 6, 4, 6, 7, 4.
        static const unsigned short order[6] = {1, 2, 0, 2, 3, 0};
        for (int k = 0; k < 6; ++k)
            m_WorkIndices[m_WorkIndexCount + k] = (unsigned short)(m_WorkVertexCount + order[k]);
        m_WorkVertexCount += 4;
        m_WorkIndexCount += 6;
        pen += w;
    }
    return true;
}

void cGUITextCreator::CreateRenderable(cRenderable& renderable, cGUIBasicFont& font) {
    m_WorkVertexCount = 0;
    m_WorkIndexCount = 0;
    for (const sTextLine& line : m_Lines)
        if (!CreateRenderableFromLine(line, font)) {
            LogTo(log_guitext, "A text is drawn up to its %nth glyph; the rest is left out", int(MaxGlyphs));
            break;
        }
    // The final counts are known by now. Resizing has to come before the lock, since it may
    // replace the buffers that the lock maps.
    renderable.resize(m_WorkVertexCount, m_WorkIndexCount);
    renderable.lock();
    if (renderable.m_Vertices && m_WorkVertexCount > 0)
        std::memcpy(renderable.m_Vertices, m_WorkVertices, size_t(m_WorkVertexCount) * sizeof(sVertex));
    if (renderable.m_Indices && m_WorkIndexCount > 0)
        std::memcpy(renderable.m_Indices, m_WorkIndices, size_t(m_WorkIndexCount) * sizeof(unsigned short));
    // Set before unlock, which takes the drawn range from these counts.
    renderable.m_VertexCount = m_WorkVertexCount;
    renderable.m_IndexCount = m_WorkIndexCount;
    renderable.unlock();
}

void cGUITextCreator::cRenderable::resize(int vertices, int indices) {
    if (vertices <= m_VertexCapacity && indices <= m_IndexCapacity)
        return;
    Qo::GraphicsContext* context = gGUI.m_Host ? gGUI.m_Host->GetGraphicsContext() : nullptr;
    const bool hadBuffers = m_VertexCapacity > 0 || m_IndexCapacity > 0;
    // The existing buffers leave the context before the counts they were made with are changed.
    if (context && hadBuffers)
        m_Renderable->removeFrom(*context);
    // Capacities only grow.
    m_VertexCapacity = vertices > m_VertexCapacity ? vertices : m_VertexCapacity;
    m_IndexCapacity = indices > m_IndexCapacity ? indices : m_IndexCapacity;
    m_Renderable->vertexCount = m_VertexCapacity;
    m_Renderable->indexCount = m_IndexCapacity;
    if (context)
        m_Renderable->upload(*context, false);
}

void cGUITextCreator::cRenderable::lock() {
    Qo::GraphicsContext* context = gGUI.m_Host ? gGUI.m_Host->GetGraphicsContext() : nullptr;
    m_Vertices = nullptr;
    m_Indices = nullptr;
    if (!context)
        return;
    // Writing to the next set spares the one filled last, which may still be in use for drawing.
    m_Renderable->currentSet = (m_Renderable->currentSet + 1) % Qo::SimpleDynamicRenderable::setCount;
    m_Vertices = static_cast<sVertex*>(m_Renderable->lockVertexStream(*context, 0));
    m_Indices = static_cast<unsigned short*>(m_Renderable->lockIndexStream(*context));
}

void cGUITextCreator::cRenderable::unlock() {
    Qo::GraphicsContext* context = gGUI.m_Host ? gGUI.m_Host->GetGraphicsContext() : nullptr;
    if (context) {
        if (m_Vertices)
            m_Renderable->unlockVertexStream(*context, 0);
        if (m_Indices)
            m_Renderable->unlockIndexStream(*context);
    }
    m_Vertices = nullptr;
    m_Indices = nullptr;
    Qo::SimpleDynamicRenderable& r = *m_Renderable;
    r.rangeCount = 1;
    // The range covers the part in use and not the capacity, so leftovers of a longer text further
    // back are not drawn.
    r.ranges[0] = Qo::SimpleDynamicRenderable::Range{3, 0, r.indexType != 0 ? m_IndexCount : m_VertexCount};
}

// ---- lists ----

void cGUITextCreator::CreateListText(const Qo::PureUcs2& text, const Qo::PureUcs2& bullet,
                                     cRenderable& renderable, cGUIBasicFont& font, int size, int minSize,
                                     float width, float height, eAlign vertical, eAlign horizontal,
                                     bool trimSpaces, float lineSpacing) {
    const int b = bullet.getLength();
    // The stored lines are cleared on this way out, but the renderable keeps what it held before.
    if (b < 2) {
        LogTo(log_guitext, "A list is not laid out: its bullet has %n characters, fewer than two", b);
        m_Lines.removeAll();
        return;
    }
    int length = text.getLength();
    if (length > MaxListCharacters) {
        LogTo(log_guitext, "A list text of %n characters is cut at %n", length, int(MaxListCharacters));
        length = MaxListCharacters;
    }
    const unsigned short* units = text.getUnits();
    // The work copy keeps only the last character of each bullet and records its position.
    int copied = 0, bullets = 0;
    bool reportedBullets = false;
    for (int i = 0; i < length; ++i) {
        // With the bullet "##", the text "##ab" is copied as "#ab" and position 1 is recorded. The
        // length test comes first, so the comparison does not run past the end of the text.
        if (i + b <= length && std::memcmp(units + i, bullet.getUnits(), size_t(b) * 2) == 0) {
            if (bullets < MaxBullets) {
                // Moves on to the bullet's last character, which the copy below then picks up.
                i += b - 1;
                m_BulletPositions[bullets++] = i;
            } else if (!reportedBullets) {
                LogTo(log_guitext, "A list has more than %n bullets; the rest stay text", int(MaxBullets));
                reportedBullets = true;
            }
        }
        m_ListWork[copied++] = units[i];
    }
    const Qo::PureUcs2 work(m_ListWork, copied);

    int pixelSize = int(std::trunc(float(size) * FontScale()));
    if (pixelSize < minSize)
        pixelSize = minSize;
    float bulletWidth = 0.0f;
    // Sizes below one pixel are not tried (unless the list starts there).
    for (int s = pixelSize; s >= minSize && (s >= 1 || s == pixelSize); s -= 2) {
        if (font.m_TrueType) {
            bulletWidth = font.GetTextWidth(bullet, s);
        } else {
            const float scale = font.GetScaleMultiplier(s) * 0.01f;
            bulletWidth = 0.0f;
            for (int k = 0; k < b; ++k)
                bulletWidth += font.GetGlyphInfo(bullet[k]).width * scale + scale * font.m_Spacing;
        }
        // The bullet's width is reserved up front, so the lines still fit once they are indented.
        // The size already includes the font scale, and the final `true` keeps it from being
        // applied twice.
        WrapText(work, font, s, width - bulletWidth, height, 0.0f, trimSpaces, lineSpacing, true);
        // A plain top-left placement is enough to judge the extent; the requested alignment
        // follows when the bullets are back.
        SetAlign(eAlign_Top, eAlign_Left, width, height);
        sTextInfo info;
        GetTextInfo(info);
        if (Fits(info, width, height))
            break;
    }

    // The bullets go back in front of the lines that start with their last character.
    int from = 0;
    // The lines point into the work copy, so a bullet's line is found by comparing its characters
    // with the caller's text at the recorded position. `from` moves forward past each match, so a
    // line takes one bullet at most.
    for (int k = 0; k < bullets; ++k) {
        const int position = m_BulletPositions[k];
        const int rest = length - position;
        int found = -1;
        for (int l = from; l < m_Lines.count && found < 0; ++l) {
            const sTextLine& line = m_Lines[l];
            if (line.m_Count > 0 && line.m_Count <= rest &&
                std::memcmp(line.m_First, units + position, size_t(line.m_Count) * 2) == 0)
                found = l;
        }
        if (found < 0) {
            from = m_Lines.count;
            continue;
        }
        // The line now points into the caller's text, with its bullet complete: "#ab" with
        // position 1 goes back to 0 and becomes "##ab". SetAlign needs the whole bullet to
        // recognise the line. Lines without one go on pointing into m_ListWork, which the next
        // list overwrites.
        m_Lines[found].m_First = units + position - (b - 1);
        m_Lines[found].m_Count += b - 1;
        from = found + 1;
    }
    SetAlign(vertical, horizontal, width, height, bullet, bulletWidth);
    CreateRenderable(renderable, font);
}

// ---- upper case ----

void cGUITextCreator::MakeUpper(const Qo::PureUcs2& text, Qo::StaticUcs2& out) {
    // Letters map one to one, so the length changes only when the output is too small and cuts the
    // text.
    const int n = text.getLength() < out.getCapacity() ? text.getLength() : out.getCapacity();
    unsigned short* target = out.getBuffer();
    for (int i = 0; i < n; ++i) {
        const unsigned short c = text[i];
        // Capitals lie 32 below their small letters: 0xE9 becomes 0xC9. The gap at 0xF7 is the
        // division sign, which would otherwise turn into the multiplication sign 0xD7.
        const bool latin1Lower = (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD);
        target[i] = latin1Lower || (c >= 'a' && c <= 'z') ? (unsigned short)(c - 32) : c;
    }
    out.setLength(n);
}

} // namespace GUI
