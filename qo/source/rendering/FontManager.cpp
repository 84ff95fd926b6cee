/*
 * Turns text into textured quads and rasterises glyphs on demand into one shared RGBA texture. The
 * atlas is cut into quadrants, and each colour channel of a quadrant can serve as a separate glyph
 * cache with its own packer and hash table. Fonts register themselves in a static catalogue and
 * are looked up there by id or by file name. Measuring text leaves the atlas alone, while building
 * quads adds missing glyphs to a copy in main memory and, when no cache has room, empties one in
 * rotation. FontManager::step must then run to redraw registered texts after such an emptying and
 * to upload the changed pixels. construct has to come before any glyph can be added.
 */
#include "Qo/FontManager.h"

#include "Qo/BitmapManager.h"
#include "Qo/Log.h"
#include "Qo/TrueTypeFont.h"

#include <cmath>
#include <cstring>

namespace Qo {

FontManager fontManager;

int32_t FontResource::m_fontIdCnt = 0;
DynamicArray<FontResource*> FontResource::m_resourceCatalog;

namespace {

// The fonts that create made live for the whole run. They are never deleted, not even at
// exit (other static objects their destructors need may be gone by then); this list keeps
// them reachable.
DynamicArray<FontResource*>& createdFonts() {
    static DynamicArray<FontResource*>* fonts = new DynamicArray<FontResource*>;
    return *fonts;
}

} // namespace

// --- font resources ---

FontResource::FontResource(int margin, float scale)
    : id(m_fontIdCnt++), glyphMargin(margin), renderScale(scale) {
    // Ids come from a counter that only goes up, so the id of a deleted font is not handed to a
    // later one and glyphs cached under it cannot be mistaken for another font's.
    m_resourceCatalog.add(this);
}

FontResource::~FontResource() {
    for (int i = 0; i < m_resourceCatalog.count; ++i)
        if (m_resourceCatalog[i] == this) {
            m_resourceCatalog.removeAt(i);
            break;
        }
}

const CachedGlyph* FontResource::getGlyph(uint32_t code, int16_t size) {
    // With create false an uncached glyph comes back in the manager's single measuring entry, so
    // the result must be used before the next measuring call overwrites it.
    return fontManager.createGetCachedGlyph(*this, code, size, false);
}

Texture* FontResource::getTexture() {
    // The base class has no texture; TrueType fonts override this with the atlas they share.
    return nullptr;
}

Texture* TrueTypeFont::getTexture() {
    return &fontManager.atlasTexture;
}

namespace {

FontResource* createFont(LoadRepository& repository, const PureString& name, int glyphMargin,
                         float renderScale) {
    // A font already in the catalogue is returned as it is, so the margin and scale of the first
    // request stay in force and nothing is added to the repository.
    if (FontResource* existing = FontResource::get(name))
        return existing;
    if (!name.endsWith(".ttf")) {
        if (log_qo.isEnabled(LogLevel_ERROR))
            log_qo.log_(LogLevel_ERROR, "Font %n: only TrueType files (.ttf) can be read", name);
        return nullptr;
    }
    TrueTypeFont* font = new TrueTypeFont(glyphMargin, renderScale);
    createdFonts().add(font);
    repository.add(name, *font);
    return font;
}

} // namespace

int FontResource::create(LoadRepository& repository, const PureString& name, int glyphMargin,
                         float renderScale) {
    FontResource* font = createFont(repository, name, glyphMargin, renderScale);
    return font ? font->id : -1;
}

// Matches the full name or its tail after a '/' or '|'. For "a.ttf" against "fonts/a.ttf", before
// is 11 - 5 - 1 = 5, where the '/' stands. "xa.ttf" gives 0, where 'x' stands, and is passed over.
// Equal names give -1, and an empty name finds nothing. The first match in catalogue order wins.
FontResource* FontResource::get(const PureString& name) {
    const int n = name.getLength();
    if (n == 0)
        return nullptr;
    for (FontResource* font : m_resourceCatalog) {
        const PureString own = font->name.getPureString();
        if (!own.endsWith(name))
            continue;
        const int before = own.getLength() - n - 1;
        if (before < 0 || own[before] == '/' || own[before] == '|')
            return font;
    }
    return nullptr;
}

int FontResource::load(const PureString& name, int glyphMargin, float renderScale) {
    LoadRepository repository;
    FontResource* font = createFont(repository, name, glyphMargin, renderScale);
    if (!font)
        return -1;
    // The font's own loaded flag decides the outcome, which also covers a font that was found in
    // the catalogue and so is not in this repository. A font that failed to load stays catalogued
    // although the caller gets -1.
    repository.load_(nullptr, true);
    return font->loaded ? font->id : -1;
}

// --- text objects ---

void RenderableTextBase::initialize() {
    fontManager.registerRenderable(*this);
}

void RenderableTextBase::release() {
    fontManager.unRegisterRenderable(*this);
}

// Keeps plain pointers without owning them, so a text object must be released before it goes away.
// Registering twice has no further effect, and one removal is enough afterwards.
void RenderableRegister::registerRenderable(RenderableTextBase& renderable) {
    for (RenderableTextBase* known : renderables)
        if (known == &renderable)
            return;
    renderables.add(&renderable);
}

void RenderableRegister::unRegisterRenderable(RenderableTextBase& renderable) {
    for (int i = 0; i < renderables.count; ++i)
        if (renderables[i] == &renderable) {
            renderables.removeAt(i);
            return;
        }
}

// --- packing ---

void SkylineBinPacker16::init(int width, int height) {
    binWidth = width;
    binHeight = height;
    skyline.removeAll();
    skyline.reserve(256);
    // One flat node spans the whole bin. From here on the nodes run from left to right without
    // gaps, each holding the height already filled above its stretch.
    skyline.add(Node{0, 0, int16_t(width)});
}

// Tries the rectangle with its left edge at the start of each node and keeps the place where its
// far edge ends lowest, preferring the narrower node on a tie. With nodes {0,10,20} and {20,4,30}
// as x, y, width, a 15 by 8 rectangle would end at 18 or at 12, so it goes to x 20, y 4. On
// failure x and y are left untouched.
bool SkylineBinPacker16::addRect(int w, int h, int& x, int& y) {
    int bestIndex = -1, bestTop = 0, bestWidth = 0, bestY = 0;
    for (int i = 0; i < skyline.count; ++i) {
        const Node& node = skyline[i];
        if (node.x + w > binWidth)
            continue;
        int top = node.y;
        bool fits = top + h <= binHeight;
        // The rectangle may reach over several nodes and must rest on the highest of them, so top
        // rises while the remaining width is used up.
        for (int j = i, left = w; fits && left > 0; ++j) {
            if (j == skyline.count) {
                fits = false;
                break;
            }
            if (skyline[j].y > top)
                top = skyline[j].y;
            fits = top + h <= binHeight;
            left -= skyline[j].width;
        }
        if (!fits)
            continue;
        if (bestIndex < 0 || top + h < bestTop || (top + h == bestTop && node.width < bestWidth)) {
            bestIndex = i;
            bestTop = top + h;
            bestWidth = node.width;
            bestY = top;
        }
    }
    if (bestIndex < 0)
        return false;
    x = skyline[bestIndex].x;
    y = bestY;
    addSkylineLevel(bestIndex, x, y, w, h);
    return true;
}

void SkylineBinPacker16::addSkylineLevel(int index, int x, int y, int w, int h) {
    skyline.addAt(index, Node{int16_t(x), int16_t(y + h), int16_t(w)});
    // Nodes now under the new one lose their covered part. After inserting {20,12,15}, the old
    // {20,4,30} becomes {35,4,15} and the loop ends. A node left with no width is removed, and the
    // same index is looked at again.
    for (int j = index + 1; j < skyline.count && skyline[j].x < x + w;) {
        const int overlap = x + w - skyline[j].x;
        skyline[j].x = int16_t(skyline[j].x + overlap);
        skyline[j].width = int16_t(skyline[j].width - overlap);
        if (skyline[j].width > 0)
            break;
        skyline.removeAt(j);
    }
    // Neighbours of equal height become one node, so wide rectangles are tried from fewer starts.
    // The index stays put after a merge because the grown node may match the next one too.
    for (int j = 0; j + 1 < skyline.count;) {
        if (skyline[j].y == skyline[j + 1].y) {
            skyline[j].width = int16_t(skyline[j].width + skyline[j + 1].width);
            skyline.removeAt(j + 1);
        } else {
            ++j;
        }
    }
}

// --- glyph caches ---

namespace {

uint32_t ror(uint32_t v, int n) {
    return v >> n | v << (32 - n);
}

// Gives the channel's byte within a 32-bit word: channels 0, 1 and 2 lie at bits 16, 8 and 0,
// channel 3 at bit 24. This must agree with channelBytes in construct, which names the same bytes
// by their offset in memory.
uint32_t channelMaskOf(int channel) {
    return channel < 3 ? 255u << (16 - 8 * channel) : 255u << 24;
}

} // namespace

uint32_t GlyphAtlas::hash(uint32_t c) {
    uint32_t h = c - ror(c, 9);
    h ^= ror(h, 17);
    h += ror(h, 12);
    h ^= ror(h, 28);
    h -= ror(h, 14);
    h ^= ror(h, 25);
    // The mask keeps the result inside hashHeads only if hashSize is a power of two.
    return h & (hashSize - 1);
}

// Forgets the glyphs but leaves their pixels; whoever reuses the area has to blank it. Entry
// pointers obtained earlier are no longer valid.
void GlyphAtlas::clear() {
    packer.init(packer.binWidth, packer.binHeight);
    glyphs.removeAll();
    for (int32_t& head : hashHeads)
        head = -1;
}

// Reserves space and links a new entry into its hash chain; null means the packer found no room.
// The caller still has to fill in font id, size and metrics, without which find cannot match the
// entry.
CachedGlyph* GlyphAtlas::allocGlyph(uint32_t code, int w, int h) {
    int x = 0, y = 0;
    if (!packer.addRect(w, h, x, y))
        return nullptr;
    CachedGlyph& g = glyphs.add();
    std::memset(&g, 0, sizeof g);
    // The packer works from the corner of its own quadrant, so the origin turns its result into a
    // position in the whole atlas.
    g.rect[0] = x + originX;
    g.rect[1] = y + originY;
    g.rect[2] = g.rect[0] + w;
    g.rect[3] = g.rect[1] + h;
    // Both edges move by the same half texel, so the span is unchanged: a glyph 10 wide at 0 in a
    // 256 wide atlas runs from -0.5/256 to 9.5/256.
    g.uMin = (float(g.rect[0]) - 0.5f) * invWidth;
    g.vMin = (float(g.rect[1]) - 0.5f) * invHeight;
    g.uMax = (float(g.rect[2]) - 0.5f) * invWidth;
    g.vMax = (float(g.rect[3]) - 0.5f) * invHeight;
    g.code = code;
    const uint32_t chain = hash(code);
    // Chains link by index rather than by pointer, so they still hold if the glyph array moves
    // when it grows. -1 ends a chain.
    g.next = hashHeads[chain];
    hashHeads[chain] = glyphs.count - 1;
    return &g;
}

CachedGlyph* GlyphAtlas::find(int fontId, uint32_t code, int16_t size) {
    for (int32_t i = hashHeads[hash(code)]; i >= 0; i = glyphs[i].next) {
        CachedGlyph& g = glyphs[i];
        if (g.code == code && g.size == size && g.fontId == fontId)
            return &g;
    }
    return nullptr;
}

// --- the manager ---

FontManager::~FontManager() {
    delete[] pixels;
}

// Can be called again for another context or size: release first gives up the old texture, then
// caches and pixels start empty.
void FontManager::construct(GraphicsContext& ctx, int w, int h, bool reserveQuadrant) {
    release();
    cleared = locked = false;
    evictionIndex = 0;
    // Has to be worked out before width and height are overwritten. release keeps the pixel
    // buffer, so an equal size can use it again.
    const bool sameSize = pixels && w == width && h == height;
    context = &ctx;
    width = w;
    height = h;
    reserve = reserveQuadrant;
    maxGlyphWidth = w / 2;
    maxGlyphHeight = h / 2;
    invWidth = 1.0f / float(w);
    invHeight = 1.0f / float(h);
    // With a reserved quadrant only the first 12 caches take new glyphs and rotate. The thirteenth
    // covers the last quadrant, and the allocation and eviction loops never reach it.
    glyphCaches = reserve ? 12 : 16;

    caches.removeAll();
    caches.resize(reserve ? 13 : 16);
    for (int i = 0; i < caches.count; ++i) {
        GlyphAtlas& cache = caches[i];
        // Four caches in a row share a quadrant, one per channel. Index 6 gives quadrant 1 and
        // channel 2, so its origin is (w/2, 0) and its bytes lie at offset 0 of each pixel.
        const int quadrant = i == 12 && reserve ? 3 : i / 4, channel = i == 12 && reserve ? 0 : i % 4;
        static const int32_t channelBytes[4] = {2, 1, 0, 3};
        cache.channel = channel;
        cache.channelByte = channelBytes[channel];
        cache.originX = quadrant & 1 ? w / 2 : 0;
        cache.originY = quadrant & 2 ? h / 2 : 0;
        cache.invWidth = invWidth;
        cache.invHeight = invHeight;
        cache.packer.init(w / 2, h / 2);
        cache.clear();
        cache.glyphs.reserve(1024);
    }

    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (!sameSize) {
        delete[] pixels;
        pixels = new unsigned char[bytes];
    }
    std::memset(pixels, 0, bytes);

    atlasTexture.addOwnerReference(); // the manager's own: the repository never deletes it
    bitmapRepository.add(atlasTexture, true);
    atlasTexture.width = w;
    atlasTexture.height = h;
    atlasTexture.nMipmaps = 1;
    atlasTexture.format = PixelFormat_RGBA8888;
    atlasTexture.createOn(ctx);
    initialised = true;
}

void FontManager::release() {
    if (!initialised)
        return;
    // The texture must be destroyed while context is still set. The pixel buffer stays for a later
    // construct.
    atlasTexture.destroyOn(*context);
    bitmapRepository.remove(atlasTexture);
    atlasTexture.dropOwnerReference();
    initialised = false;
    locked = false;
    context = nullptr;
}

void FontManager::step() {
    // Emptying a cache invalidates texture coordinates already written into quads, so the texts
    // are redrawn. This comes before the upload so that glyphs added by the redraw go up in the
    // same step.
    if (cleared) {
        for (int i = 0; i < renderables.count; ++i)
            renderables[i]->redrawText();
        cleared = false;
    }
    if (!locked)
        return;
    // The master copy goes up as it is: a staging copy of the whole atlas for every frame that
    // adds glyphs would be a transient of the atlas's size each time.
    atlasTexture.setMipmap(*context, 0, pixels);
    locked = false;
}

FontResource* FontManager::getFont(int id) const {
    if (id < 0) // a failed font keeps -1
        return nullptr;
    for (FontResource* font : FontResource::m_resourceCatalog)
        if (font->id == id)
            return font;
    return nullptr;
}

int FontManager::addAndLoadFont(const PureString& name) {
    return FontResource::load(name, 1, 1.0f);
}

// Empties the next cache in rotation. Only one byte in four is zeroed within the quadrant, because
// the other channels there belong to caches whose glyphs stay valid.
GlyphAtlas& FontManager::clearOldestGlyphCache() {
    GlyphAtlas& cache = caches[evictionIndex];
    cache.clear();
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* row = pixels + (size_t(cache.originY + y) * size_t(width) + size_t(cache.originX)) * 4;
        for (int x = 0; x < width / 2; ++x)
            row[4 * x + cache.channelByte] = 0;
    }
    cleared = true;
    evictionIndex = (evictionIndex + 1) % glyphCaches;
    return cache;
}

// Looks the glyph up in the caches first, whatever create says. Otherwise it either fills the
// shared measuring entry or rasterises into the atlas. Null means that the font lacks the
// character, the image is too large, or there is no atlas or room to draw into; the text loops
// skip such characters.
CachedGlyph* FontManager::createGetCachedGlyph(FontResource& font, uint32_t code, int16_t size, bool create) {
    for (GlyphAtlas& cache : caches)
        if (CachedGlyph* found = cache.find(font.id, code, size))
            return found;
    const int glyph = font.findGlyphIndex(code);
    if (glyph == 0)
        return nullptr;
    // Images are made at whole pixel heights.
    const float scale = font.scaleForPixelHeight(float(size / 16)) * font.renderScale;
    int advance = 0, leftSideBearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    font.getGlyphHM(glyph, advance, leftSideBearing);
    font.getGlyphBitmapRect(glyph, scale, scale, x0, y0, x1, y1);
    // The margin widens the reserved cell, so a 9 pixel wide image with margin 1 takes 10. The
    // subtraction is done in 64 bits so that extreme boxes cannot overflow before the limit check.
    const int64_t w = int64_t(x1) - x0 + font.glyphMargin, h = int64_t(y1) - y0 + font.glyphMargin;
    if (w < 0 || h < 0 || w >= maxGlyphWidth || h >= maxGlyphHeight)
        return nullptr;

    CachedGlyph* entry = &measureEntry;
    if (!create) {
        std::memset(entry, 0, sizeof *entry);
        // In a measuring entry rect is the glyph's own box, not a place in the atlas, so only
        // differences between its edges mean the same in both kinds of entry.
        entry->rect[0] = x0;
        entry->rect[1] = y0;
        entry->rect[2] = x1;
        entry->rect[3] = y1;
        entry->code = code;
        entry->next = -1;
    } else {
        if (!initialised)
            return nullptr;
        GlyphAtlas* cache = nullptr;
        entry = nullptr;
        for (int i = 0; i < glyphCaches && !entry; ++i)
            if ((entry = caches[i].allocGlyph(code, int(w), int(h))))
                cache = &caches[i];
        // Reached only when each cache open to new glyphs has refused. The size check above keeps
        // the cell smaller than a quadrant, so it fits the emptied one.
        if (!entry) {
            cache = &clearOldestGlyphCache();
            entry = cache->allocGlyph(code, int(w), int(h));
            if (!entry)
                return nullptr;
        }
        entry->channelMask = channelMaskOf(cache->channel);
        // Marks the main memory copy as changed, which makes the next step upload it.
        locked = true;
        unsigned char* out = pixels + (size_t(entry->rect[1]) * size_t(width) + size_t(entry->rect[0])) * 4 +
                             cache->channelByte;
        font.makeGlyphBitmap(out, int(w), int(h), width * 4, scale, scale, glyph);
    }
    entry->fontId = font.id;
    entry->size = size;
    // Advance and bearing stay in font units and are scaled by the caller, while x0 and y0 are
    // already in pixels.
    entry->advance = float(advance);
    entry->leftSideBearing = float(leftSideBearing);
    entry->x0 = float(x0);
    entry->y0 = float(y0);
    return entry;
}

namespace {

// Sizes are kept in sixteenths of a pixel: 12.5 becomes 200. The negated test also turns NaN into
// 0, and large values stop at the int16_t limit.
int16_t sizeTimes16(float size) {
    const float s = std::trunc(size * 16);
    if (!(s > 0))
        return 0;
    return s > 32767 ? int16_t(32767) : int16_t(s);
}

int kerning(const FontResource& font, const uint16_t* text, int i, int length) {
    const int k = i + 1 < length ? font.getKerningAdvance(text[i], text[i + 1]) : 0;
    return k < -10 ? 0 : k; // larger pulls are taken for errors of the font
}

uint32_t colourByte(float component) {
    const float v = component * 255;
    if (!(v > 0))
        return 0;
    // Truncates rather than rounds: 0.5 gives 127. NaN and negative values ended as 0 above.
    return v >= 255 ? 255u : uint32_t(v);
}

} // namespace

// Lays the text out from a pen at 0 without drawing. An unknown or unloaded font gives metrics of
// zero. The extremes also start at 0, so the box includes the origin even if no glyph touches it.
TextMetrics FontManager::getTextMetrics(int fontId, float size, float scale, const uint16_t* text,
                                        int length) {
    TextMetrics m{};
    FontResource* font = getFont(fontId);
    if (!font || !font->loaded)
        return m;
    const float k = font->scaleForPixelHeight(size) * font->renderScale;
    const int16_t size16 = sizeTimes16(size);
    float pen = 0, minLeft = 0, maxRight = 0, minBottom = 0, maxTop = 0;
    bool first = true;
    for (int i = 0; i < length; ++i) {
        const CachedGlyph* entry = createGetCachedGlyph(*font, text[i], size16, false);
        if (!entry)
            continue;
        const float ascentPx = float(entry->size / 16) * font->ascent * scale;
        const float left = entry->x0 * scale + pen;
        const float top = -entry->y0 * scale - ascentPx;
        const float right = left + float(entry->rect[2] - entry->rect[0]) * scale;
        const float bottom = top - float(entry->rect[3] - entry->rect[1]) * scale;
        const int kern = kerning(*font, text, i, length);
        if (first)
            m.firstBearing = k * scale * entry->leftSideBearing;
        first = false;
        // Overwritten for each glyph found, so the value of the last one remains.
        m.lastTrailing = k * scale * (entry->advance - entry->leftSideBearing) + left - right;
        // The advance is floored to whole pixels before scaling: with k 0.02, advance 610 and
        // kerning -20 it is 11.8, then 11, and 22 at scale 2. createRenderable must step the same
        // way or measured and drawn widths drift apart.
        pen += std::floor(k * (entry->advance + float(kern) + font->letterSpacing)) * scale;
        minLeft = left < minLeft ? left : minLeft;
        maxRight = right > maxRight ? right : maxRight;
        minBottom = bottom < minBottom ? bottom : minBottom;
        maxTop = top > maxTop ? top : maxTop;
    }
    m.left = minLeft;
    // The pen can end beyond the last image, as after trailing spaces, and then it sets the right
    // edge.
    m.right = maxRight > pen ? maxRight : pen;
    m.bottom = minBottom;
    m.top = maxTop;
    m.width = m.right - m.left;
    m.height = m.top - m.bottom;
    return m;
}

float FontManager::getTextWidth(int fontId, float size, float scale, const uint16_t* text, int length) {
    return getTextMetrics(fontId, size, scale, text, length).width;
}

// Appends to the caller's arrays, starting at vertexCount, which must be a multiple of 4. The
// arrays need room for 4 vertices and 6 indices per character, and 16-bit indices reach at most
// 65536 vertices.
bool FontManager::createRenderable(int fontId, float size, float scale, const Point2_float& position,
                                   const uint16_t* text, int length, uint16_t* indices, GlyphVertex* vertices,
                                   int& indexCount, int& vertexCount, const ColorRgba4f& colour) {
    FontResource* font = getFont(fontId);
    if (!font || !font->loaded)
        return false;
    const uint32_t colourWord = colourByte(colour.r) | colourByte(colour.g) << 8 |
                                colourByte(colour.b) << 16 | colourByte(colour.a) << 24;
    // The pen snaps to whole texels; y grows upwards from here on.
    float penX = std::trunc(position.x / scale) * scale;
    const float lineTop = std::trunc(-position.y / scale) * scale;
    const int16_t size16 = sizeTimes16(size);
    const float k = font->scaleForPixelHeight(size) * font->renderScale;
    for (int i = 0; i < length; ++i) {
        const uint16_t c = text[i];
        const CachedGlyph* entry = createGetCachedGlyph(*font, c, size16, true);
        if (!entry)
            continue;
        // Space and no-break space move the pen but produce no quad.
        if (c != 32 && c != 160) {
            const float left = entry->x0 * scale + penX;
            const float top = lineTop - (float(entry->size / 16) * font->ascent * scale + entry->y0 * scale);
            const float right = left + float(entry->rect[2] - entry->rect[0]) * scale;
            const float bottom = top - float(entry->rect[3] - entry->rect[1]) * scale;
            GlyphVertex* v = vertices + vertexCount;
            v[0] = GlyphVertex{right, bottom, 0, entry->uMax, entry->vMax, entry->channelMask, colourWord};
            v[1] = GlyphVertex{right, top, 0, entry->uMax, entry->vMin, entry->channelMask, colourWord};
            v[2] = GlyphVertex{left, top, 0, entry->uMin, entry->vMin, entry->channelMask, colourWord};
            v[3] = GlyphVertex{left, bottom, 0, entry->uMin, entry->vMax, entry->channelMask, colourWord};
            // Each quad is two triangles sharing a diagonal. With 8 vertices present, the indices
            // go to position 12 as 8, 9, 10 and 11, 8, 10.
            const uint16_t b = uint16_t(vertexCount);
            uint16_t* q = indices + (vertexCount / 4) * 6;
            q[0] = b;
            q[1] = uint16_t(b + 1);
            q[2] = uint16_t(b + 2);
            q[3] = uint16_t(b + 3);
            q[4] = b;
            q[5] = uint16_t(b + 2);
            vertexCount += 4;
        }
        penX +=
            std::floor(k * (entry->advance + float(kerning(*font, text, i, length)) + font->letterSpacing)) *
            scale;
    }
    // Derived from the total, so it also counts quads that were there before the call.
    indexCount = (vertexCount / 4) * 6;
    return true;
}

} // namespace Qo
