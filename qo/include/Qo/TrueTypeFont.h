#pragma once

// A TrueType font file held whole in memory, parsed in place: character-to-glyph mapping,
// horizontal metrics, kerning, glyph outlines and an antialiased rasteriser that writes
// coverage into one channel of an RGBA buffer. Every read of the file is checked against
// its size; a glyph whose data do not fit gives an empty outline.

#include <cstdint>

#include "Qo/FontManager.h"

namespace Qo {

class TrueTypeFont : public FontResource {
public:
    // Outlines, flattened points and edges are bounded; a glyph beyond them is not drawn.
    static constexpr int maxVertices = 256;
    static constexpr int maxContours = 256;
    static constexpr int maxPoints = 256;
    static constexpr int maxRasterPoints = 255;
    static constexpr int maxCompositeDepth = 8;

    enum VertexType : uint8_t { Vertex_Move = 1, Vertex_Line = 2, Vertex_Curve = 3 };
    struct Vertex {
        uint8_t type;
        int16_t x, y;   // end point
        int16_t cx, cy; // control point of a curve
    };
    struct Point {
        float x, y;
    };
    struct Edge {
        float x0, y0, x1, y1;
        bool invert;
    };
    struct ActiveEdge {
        ActiveEdge* next;
        int64_t x;  // 1/1024 pixel (wide: outside data may put points far off)
        int64_t dx; // 1/1024 pixel per subsample row
        float ey;
        int32_t direction; // +1 or -1, 0 once retired
    };

    const unsigned char* data = nullptr; // the whole file
    int32_t dataSize = 0;
    unsigned char* ownedData = nullptr; // what a load read, freed by destroy
    int32_t numGlyphs = 0;
    int32_t loca = 0, head = 0, glyf = 0, hhea = 0, hmtx = 0, kern = 0;
    int32_t locaLength = 0, glyfLength = 0, hmtxLength = 0, kernLength = 0;
    int32_t cmap = 0, cmapLength = 0;
    int32_t indexMap = 0;
    int32_t indexToLocFormat = 0;
    int32_t unitsPerHeight = 0;
    ActiveEdge activeEdges[256];
    int32_t activeEdgeCount = 0;

    TrueTypeFont(int glyphMargin, float renderScale) : FontResource(glyphMargin, renderScale) {}
    ~TrueTypeFont() override;

    bool loadableLoad(const PureString& path, InputStream& stream, LoadEvents* events) override;
    void loadableDestroy() override {}

    // Parses in place: the bytes must outlive the font's use (a load keeps its own).
    bool initialize(const unsigned char* data, int size) override;
    void destroy() override;
    float scaleForPixelHeight(float h) const override;
    int getKerningAdvance(uint32_t code1, uint32_t code2) const override;
    int findGlyphIndex(uint32_t code) const override;
    void getGlyphHM(int glyph, int& advance, int& leftSideBearing) const override;
    void getGlyphBitmapRect(int glyph, float sx, float sy, int& x0, int& y0, int& x1, int& y1) const override;
    void makeGlyphBitmap(unsigned char* out, int w, int h, int stride, float sx, float sy,
                         int glyph) override;
    Texture* getTexture() override;

    // The glyph's record in the file and its end, or -1 for an empty or missing glyph.
    int getGlyfOffset(int glyph, int* end = nullptr) const;
    // The outline into vertices (room for maxVertices); the count, 0 when empty or too big.
    int getGlyphShape(int glyph, Vertex* vertices) const;
    int getGlyphKernAdvance(int glyph1, int glyph2) const;
    void getGlyphBitmapRectSubpixel(int glyph, float sx, float sy, float shiftX, float shiftY, int& x0,
                                    int& y0, int& x1, int& y1) const;
    void makeGlyphBitmapSubpixel(unsigned char* out, int w, int h, int stride, float sx, float sy,
                                 float shiftX, float shiftY, int glyph);

    // Flattens an outline (font units) into points and contour lengths (room for
    // maxPoints and maxContours); the point count, 0 with nothing written when the outline
    // has maxContours contours or more, or more than maxPoints points.
    static int flattenCurves(const Vertex* vertices, int n, float flatness, Point* points,
                             int* contourLengths, int& contours);
    // The edges of the flattened contours in output pixels, y scaled by the subsample
    // count v; segments with both ends at one y make none. Room for totalPoints edges.
    static int buildEdges(const Point* points, const int* contourLengths, int contours, float sx, float sy,
                          float shiftX, float shiftY, int v, Edge* edges);
    // Adds the contours' coverage to the w x h target at the bitmap offset (offX, offY);
    // more than maxRasterPoints points draw nothing.
    void rasterizeCurves(unsigned char* out, int w, int h, int stride, const Point* points,
                         const int* contourLengths, int contours, int totalPoints, float sx, float sy,
                         float shiftX, float shiftY, int offX, int offY);

private:
    int glyphShape(int glyph, Vertex* vertices, int depth, int& budget) const;
};

} // namespace Qo
