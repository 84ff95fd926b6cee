#pragma once

// Text from TrueType fonts: the font resources with their catalogue, the glyph caches that
// share one RGBA atlas (a glyph's coverage in one channel of one quadrant), and the one
// global font manager that measures strings and builds their quads.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/Color.h"
#include "Qo/Loadable.h"
#include "Qo/Math.h"
#include "Qo/String.h"
#include "Qo/Texture.h"

namespace Qo {

class GraphicsContext;
class FontManager;

// One glyph image in an atlas cache, or the shared measuring entry.
struct CachedGlyph {
    int32_t fontId;
    uint32_t code;
    int16_t size; // pixel height x 16
    float uMin, vMin, uMax, vMax;
    float advance, leftSideBearing; // font units
    float x0, y0;                   // the image's top-left from the pen, pixels, y down
    uint32_t channelMask;
    int32_t rect[4]; // atlas texels x, y, x + w, y + h
    int32_t next;    // next entry of the hash chain, -1 at the end
};

// A font of the catalogue. Fonts are made by create and never leave the catalogue while
// they live; a failed load leaves id -1, which no id lookup finds.
class FontResource : public Loadable {
public:
    int32_t id;
    int32_t glyphMargin; // texels added to each glyph's width and height in the atlas
    float renderScale;
    float letterSpacing = 0; // font units added to every advance
    bool loaded = false;
    // Font metrics as fractions of the pixel height.
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
    // The drop shadow the text that uses the font is drawn with (colour in 0 to 1).
    bool dropShadowEnabled = false;
    ColorRgb3f dropShadowColour = {0, 0, 0};
    Point2_float dropShadowOffset = {0, 0};

    static int32_t m_fontIdCnt;
    static DynamicArray<FontResource*> m_resourceCatalog; // creation order

    FontResource(int glyphMargin, float renderScale);
    ~FontResource() override;

    // Parses a whole font file of `size` bytes that the font keeps; false for a file it
    // cannot use.
    virtual bool initialize(const unsigned char* data, int size) = 0;
    virtual void destroy() = 0;
    virtual float scaleForPixelHeight(float h) const = 0;
    virtual int getKerningAdvance(uint32_t code1, uint32_t code2) const = 0;
    virtual int findGlyphIndex(uint32_t code) const = 0;
    virtual void getGlyphHM(int glyph, int& advance, int& leftSideBearing) const = 0;
    virtual void getGlyphBitmapRect(int glyph, float sx, float sy, int& x0, int& y0, int& x1,
                                    int& y1) const = 0;
    // Adds coverage to one byte in four (an RGBA channel) of a zeroed w x h area.
    virtual void makeGlyphBitmap(unsigned char* out, int w, int h, int stride, float sx, float sy,
                                 int glyph) = 0;
    // The global manager's measuring entry for this font, or null.
    virtual const CachedGlyph* getGlyph(uint32_t code, int16_t size);
    virtual Texture* getTexture();

    // The id of the font already catalogued under the name, else of a new TrueType font
    // added to the repository (which loads it later); -1, logged, for a name that does not
    // end in ".ttf".
    static int create(LoadRepository& repository, const PureString& name, int glyphMargin, float renderScale);
    // The first font whose name ends with `name` at a whole path part (after "/", "|" or
    // nothing), or null.
    static FontResource* get(const PureString& name);
    // Creates and loads the font at once; its id, -1 when the load failed.
    static int load(const PureString& name, int glyphMargin, float renderScale);
};

// Skyline rectangle packing with 16-bit nodes, bottom-left rule.
class SkylineBinPacker16 {
public:
    struct Node {
        int16_t x, y, width;
    };

    int32_t binWidth = 0;
    int32_t binHeight = 0;
    DynamicArray<Node> skyline;

    void init(int width, int height);
    bool addRect(int w, int h, int& x, int& y);
    void addSkylineLevel(int index, int x, int y, int w, int h);
};

// One (quadrant, channel) cache of the atlas.
class GlyphAtlas {
public:
    static constexpr int hashSize = 1024;

    SkylineBinPacker16 packer;
    DynamicArray<CachedGlyph> glyphs; // an entry stays put until the next one is added here
    int32_t hashHeads[hashSize];
    int32_t channel = 0;
    int32_t channelByte = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    float invWidth = 0; // of the whole atlas
    float invHeight = 0;

    static uint32_t hash(uint32_t code);
    // Empty: one skyline node, no entries, every chain empty.
    void clear();
    CachedGlyph* allocGlyph(uint32_t code, int w, int h);
    CachedGlyph* find(int fontId, uint32_t code, int16_t size);
};

// A text object that keeps geometry built from atlas entries.
class RenderableTextBase {
public:
    virtual ~RenderableTextBase() {}
    virtual void initialize();
    virtual void release();
    // Rebuilds the object's geometry after glyph caches were emptied.
    virtual void redrawText() = 0;
};

class RenderableRegister {
public:
    DynamicArray<RenderableTextBase*> renderables; // not owned, registration order

    void registerRenderable(RenderableTextBase& renderable);
    void unRegisterRenderable(RenderableTextBase& renderable);
};

// One vertex of text geometry (28 bytes).
struct GlyphVertex {
    float x, y, z;
    float u, v;
    uint32_t channelMask;
    uint32_t colour; // red in the lowest byte
};

struct TextMetrics {
    float left, right, bottom, top, width, height, firstBearing, lastTrailing;
};

class FontManager : public RenderableRegister {
public:
    bool cleared = false;
    bool reserve = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t maxGlyphWidth = 0;
    int32_t maxGlyphHeight = 0;
    int32_t glyphCaches = 0; // caches that receive glyphs
    float invWidth = 0;
    float invHeight = 0;
    int32_t evictionIndex = 0;
    DynamicArray<GlyphAtlas> caches; // 13 with reserve (the last never filled), else 16
    PlaneTexture atlasTexture;
    unsigned char* pixels = nullptr; // the master copy, width x height x 4
    GraphicsContext* context = nullptr;
    bool locked = false; // glyphs drawn into the master copy since the last upload
    bool initialised = false;
    CachedGlyph measureEntry{};

    FontManager() {}
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    void construct(GraphicsContext& context, int width, int height, bool reserve);
    // Takes the atlas off its context and out of the bitmap repository while both live.
    void release();
    // Rebuilds the registered text after evictions, then sends the atlas if glyphs were added.
    void step();

    FontResource* getFont(int id) const;
    int addAndLoadFont(const PureString& name);

    CachedGlyph* createGetCachedGlyph(FontResource& font, uint32_t code, int16_t size, bool create);
    GlyphAtlas& clearOldestGlyphCache();

    TextMetrics getTextMetrics(int fontId, float size, float scale, const uint16_t* text, int length);
    float getTextWidth(int fontId, float size, float scale, const uint16_t* text, int length);
    // The caller gives room for 4 vertices and 6 indices per code after vertexCount.
    bool createRenderable(int fontId, float size, float scale, const Point2_float& position,
                          const uint16_t* text, int length, uint16_t* indices, GlyphVertex* vertices,
                          int& indexCount, int& vertexCount, const ColorRgba4f& colour);
};

extern FontManager fontManager;

} // namespace Qo
