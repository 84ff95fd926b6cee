#pragma once

// Text layout: wraps a UCS-2 text in a box with a GUI font (spaces break Western lines, the
// Japanese rules break Japanese ones), aligns the lines, reports the extent, lays out
// bulleted lists and builds the glyph quads into a dynamic renderable. One shared instance
// lives in the GUI root; each layout replaces the previous one, and the lines point into the
// caller's text, which must stay unchanged until they are used.

#include "Qo/Array.h"
#include "Qo/Math.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class SimpleDynamicRenderable;
}

namespace GUI {

class cGUIBasicFont;

class cGUITextCreator {
public:
    // Quads are built for at most this many glyphs per text; list texts hold at most
    // MaxListCharacters characters and MaxBullets bullets.
    static constexpr int MaxGlyphs = 1600;
    static constexpr int MaxListCharacters = 2048;
    static constexpr int MaxBullets = 100;

    enum eAlign : int32_t {
        eAlign_Keep = 0,
        eAlign_Top = 1,
        eAlign_Center = 2,
        eAlign_Bottom = 3,
        eAlign_Left = 4,
        eAlign_Right = 5,
        eAlign_CenterBlock = 6,
        eAlign_List = 7,
    };

    struct sTextLine {
        const unsigned short* m_First;
        int32_t m_Count;
        float m_X; // left edge in the box
        float m_Y; // top edge, downwards from the box top
        float m_Width;
        float m_Height; // the line's advance
        bool m_ForcedBreak;
    };

    struct sTextInfo {
        float m_Left;
        float m_Top;
        float m_Width;
        float m_Height;
        int32_t m_LineCount;
        bool m_ForcedBreak;
    };

    // A glyph-quad vertex: position (z = 0), texture coordinates, then the TrueType glyph's
    // atlas channel mask and its RGBA colour (zero for bitmap glyphs).
    struct sVertex {
        float x, y, z;
        float s, t;
        uint32_t mask;
        uint32_t colour;
    };
    static_assert(sizeof(sVertex) == 28, "the text vertex is 28 bytes");

    // The target of quad building: a text object's renderable with its buffer capacities.
    class cRenderable {
    public:
        cRenderable(Qo::SimpleDynamicRenderable& renderable, int vertexCapacity, int indexCapacity)
            : m_Renderable(&renderable), m_VertexCapacity(vertexCapacity), m_IndexCapacity(indexCapacity) {}

        // Recreates the buffers on the host's graphics context when either is too small.
        void resize(int vertices, int indices);
        // Moves to the next of the three buffer sets and maps its streams.
        void lock();
        // Unmaps and draws the stored counts as triangles.
        void unlock();

        Qo::SimpleDynamicRenderable* m_Renderable;
        sVertex* m_Vertices = nullptr;
        unsigned short* m_Indices = nullptr;
        int32_t m_VertexCount = 0;
        int32_t m_IndexCount = 0;
        int32_t m_VertexCapacity;
        int32_t m_IndexCapacity;
    };

    cGUITextCreator();
    ~cGUITextCreator();
    cGUITextCreator(const cGUITextCreator&) = delete;
    cGUITextCreator& operator=(const cGUITextCreator&) = delete;

    // `spacing` does not change the layout; `height` does not limit it. Without
    // `absoluteSize` the size is scaled by the host's font scale first.
    void WrapText(const Qo::PureUcs2& text, cGUIBasicFont& font, int size, float width, float height,
                  float spacing, bool trimSpaces, float lineSpacing, bool absoluteSize);
    // The bullet and indent are used by the list alignment only.
    void SetAlign(eAlign vertical, eAlign horizontal, float boxWidth, float boxHeight,
                  Qo::PureUcs2 bullet = Qo::PureUcs2(), float indent = 0.0f);
    void CreateRenderable(cRenderable& renderable, cGUIBasicFont& font);
    void GetTextInfo(sTextInfo& info) const;
    sTextInfo GetTextInfo(const Qo::PureUcs2& text, cGUIBasicFont& font, int size, float width, float height,
                          eAlign vertical, eAlign horizontal, float spacing, bool trimSpaces,
                          float lineSpacing, bool absoluteSize);
    // A bulleted list, shrunk by 2 pixels at a time from `size` (font-scaled) until it fits
    // the box or reaches `minSize`, with its quads.
    void CreateListText(const Qo::PureUcs2& text, const Qo::PureUcs2& bullet, cRenderable& renderable,
                        cGUIBasicFont& font, int size, int minSize, float width, float height,
                        eAlign vertical, eAlign horizontal, bool trimSpaces, float lineSpacing);
    // The upper-case copy, as much as the output holds.
    static void MakeUpper(const Qo::PureUcs2& text, Qo::StaticUcs2& out);

    // May a line end after `c` (with `next` following it)?
    bool MayBreakBetween(unsigned short c, unsigned short next) const;

    Qo::DynamicArray<sTextLine> m_Lines;
    float m_LineSpacing = 0.0f;
    float m_SpaceWidth = 0.0f;
    float m_GlyphScale = 0.0f;
    int16_t m_PixelSize = 0;
    bool m_Japanese = false;
    bool m_TrimSpaces = false;

private:
    bool IsBreakPosition(const unsigned short* c, const unsigned short* end) const;
    float Advance(cGUIBasicFont& font, unsigned short c) const;
    float Measure(cGUIBasicFont& font, const unsigned short* first, int count) const;
    int OpenLine(const unsigned short* first);
    void CloseLine(cGUIBasicFont& font, int line);
    int BreakLine(cGUIBasicFont& font, int line, float maxWidth);
    int FindBreakPos(cGUIBasicFont& font, const sTextLine& line, float& carried) const;
    int FindBreakPos_Jpn(cGUIBasicFont& font, const sTextLine& line, float& carried) const;
    int BreakLineIfNeeded(cGUIBasicFont& font, int line, int remembered, float maxWidth);
    int BreakLineAt(cGUIBasicFont& font, int line, int position);
    void WrapBitmap(const Qo::PureUcs2& text, cGUIBasicFont& font, float width);
    void WrapTrueType(const Qo::PureUcs2& text, cGUIBasicFont& font, float width);
    // Appends a line's quads; false once the glyph limit is reached.
    bool CreateRenderableFromLine(const sTextLine& line, cGUIBasicFont& font);
    float Snap(float a) const;

    float m_LineHeight = 0.0f;
    // Quad work buffers (MaxGlyphs glyphs) and the list's work copy, made once.
    sVertex* m_WorkVertices;
    unsigned short* m_WorkIndices;
    int32_t m_WorkVertexCount = 0;
    int32_t m_WorkIndexCount = 0;
    unsigned short* m_ListWork;
    int32_t* m_BulletPositions;
};

} // namespace GUI
