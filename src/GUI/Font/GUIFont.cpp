/*
 * Provides glyph data, scales and GPU upload for three kinds of GUI font: bitmap fonts read from a
 * file, TrueType fonts that pass their work to Qo's font manager, and embedded fonts that forward
 * to an inner bitmap font. A bitmap font is first read and checked in main memory, then uploaded
 * with a graphics context, and its upload flag keeps removal matched to it. Lookups on a bitmap
 * font without glyphs, or on an embedded font without an inner one, return a shared empty glyph,
 * so callers need no null check.
 */
#include "GUI/Font/GUIFont.h"

#include "GUI/Font/GUIFontLog.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/FontManager.h"
#include "Qo/Graphics.h"
#include "Qo/InputStream.h"

#include <climits>
#include <cmath>

namespace GUI {

namespace {

float VertexToPixelScale() {
    // Without a host the scale is 1, which also keeps the divisions by it valid.
    return gGUI.m_Host ? gGUI.m_Host->GetVertexToPixelScale() : 1.0f;
}

// The result is always false, so a caller can log and fail in one return statement.
bool Refuse(const Qo::PureString& name, const char* reason) {
    LogTo(log_guifont, "GUI font %n refused: %n", name, Qo::PureString(reason));
    return false;
}

} // namespace

const cGUIBasicFont::sGlyphInfo cGUIBasicFont::s_EmptyGlyph = {0, 0, 0, 0, 0};

// ---- bitmap fonts ----

cGUIQOFont::~cGUIQOFont() {
    FreeGlyphs();
    DropTexture();
}

// The table points into the glyph array, so both go together. Clearing the pointers allows
// repeated calls, as from Destroy and then the destructor.
void cGUIQOFont::FreeGlyphs() {
    delete[] m_GlyphTable;
    delete[] m_Glyphs;
    m_GlyphTable = nullptr;
    m_Glyphs = nullptr;
    m_GlyphCount = 0;
}

void cGUIQOFont::DropTexture() {
    if (Qo::PlaneTexture* texture = m_PlaneTexture.get()) {
        const int slot = texture->repositoryIndex;
        // The slot may have been given to another texture meanwhile, so the entry is removed only
        // if it still holds this very one. The font's own reference is let go afterwards, which
        // keeps the texture alive during the check.
        if (slot >= 0 && Qo::bitmapRepository.hasTexture(slot) &&
            Qo::bitmapRepository.texture(slot) == texture)
            Qo::bitmapRepository.remove(*texture);
    }
    m_PlaneTexture = nullptr;
    m_Texture = nullptr;
}

int cGUIQOFont::PixelFormatOf(int code) {
    switch (code) {
    case 0:
        return Qo::PixelFormat_SwappedBC5;
    case 1:
        return Qo::PixelFormat_TiledETC1Alpha;
    case 2:
        return Qo::PixelFormat_RGBA8888;
    case 3:
        return Qo::PixelFormat_DXT5;
    case 5:
        return 88;
    default:
        // Read takes a negative value as an unknown code and refuses the file.
        return -1;
    }
}

bool cGUIQOFont::Create_NoUpload(Qo::Graphics&, const Qo::PureString& fullName) {
    Qo::FileSystem* fs = Qo::fileSystem ? Qo::fileSystem : &Qo::fileSystem_default;
    Qo::InputStream* stream = fs->eopen(fullName);
    if (!stream)
        return Refuse(fullName, "the file cannot be opened");
    // A font inside a package is an area of the package's file: its own bytes are what
    // remains of the area, not the whole file.
    const long long size = stream->remainingBytes();
    const bool ok =
        size >= 0 ? Read(*stream, size, fullName) : Refuse(fullName, "the file's size cannot be read");
    // The result is kept in a variable so that the stream is closed after a failed read as well.
    fs->close(*stream);
    return ok;
}

// The file holds three 16-bit values (format code, width, height), the pixels, the cell height and
// glyph count, then four 16-bit values per glyph. The old glyphs and texture go first, and the new
// ones stay in locals until all checks have passed, so a refused file leaves the font empty and
// not half filled.
bool cGUIQOFont::Read(Qo::InputStream& stream, long long size, const Qo::PureString& name) {
    FreeGlyphs();
    DropTexture();
    m_Uploaded = false;
    // Every size is checked against the file before anything is allocated or read.
    if (size < 6)
        return Refuse(name, "the file is truncated");
    const int code = stream.fread_u16();
    const int width = stream.fread_u16();
    const int height = stream.fread_u16();
    const int format = PixelFormatOf(code);
    if (format < 0)
        return Refuse(name, "unknown pixel format code");
    if (width == 0 || height == 0)
        return Refuse(name, "the texture has no pixels");
    const int64_t pixelBytes = Qo::Texture::levelSizeInBytes(format, width, height);
    // The upper bound keeps the later conversions to int in range, and the sum is done in 64 bits.
    // The 6 and 4 are the bytes before and after the pixels.
    if (pixelBytes <= 0 || pixelBytes > INT_MAX / 2 || 6 + pixelBytes + 4 > size)
        return Refuse(name, "the pixel data run past the end of the file");
    Qo::SharedPointer<Qo::PlaneTexture> texture = new Qo::PlaneTexture;
    texture->name = name;
    unsigned char* pixels = texture->createPixels(width, height, Qo::PixelFormat(format), 1, int(pixelBytes));
    stream.fread(pixels, int(pixelBytes));
    const int cell = stream.fread_u16();
    const int count = stream.fread_u16();
    if (cell == 0)
        return Refuse(name, "the glyph cells have no height");
    if (cell > height)
        return Refuse(name, "the glyph cells are taller than the texture");
    // The size must match exactly. For 64 by 64 RGBA pixels and 10 glyphs that is 6 + 16384 + 4 +
    // 80 = 16474 bytes.
    if (size - (6 + pixelBytes + 4) != int64_t(count) * 8)
        return Refuse(name, "the glyph entries do not match the file's size");

    // The extra entry is for the space. It also means that the first entry exists when the file
    // lists no glyphs.
    sGlyphInfo* glyphs = new sGlyphInfo[size_t(count) + 1];
    // Characters without an entry draw the file's first glyph.
    sGlyphInfo** table = new sGlyphInfo*[TableSize];
    for (int i = 0; i < TableSize; ++i)
        table[i] = &glyphs[0];
    for (int i = 0; i < count; ++i) {
        const int c = stream.fread_u16();
        const int x = stream.fread_u16();
        const int y = stream.fread_u16();
        const int w = stream.fread_u16();
        if (x + w > width || y + cell > height) {
            delete[] table;
            delete[] glyphs;
            return Refuse(name, "a glyph cell lies outside the texture");
        }
        // Texture coordinates are fractions of the texture: x 32 and width 16 in a texture 256
        // wide give 0.125 and 0.1875. The advance stays in pixels.
        glyphs[i] = sGlyphInfo{float(w), float(x) / float(width), float(y) / float(height),
                               float(x + w) / float(width), float(y + cell) / float(height)};
        // If a character is listed twice, the later entry wins.
        table[c] = &glyphs[i];
    }
    // One check after the loop covers all the reads above, and it has to come before the font
    // takes over the arrays.
    const char* failure = stream.hasFailed()                    ? "the file cannot be read"
                          : code == 0 && !texture->decompress() ? "the pixels cannot be decompressed"
                                                                : nullptr;
    if (failure) {
        delete[] table;
        delete[] glyphs;
        return Refuse(name, failure);
    }
    // The space and the no-break space advance by a third of the cell, whatever the file says.
    glyphs[count] = sGlyphInfo{std::trunc(float(cell) / 3.0f), 0, 0, 0, 0};
    table[32] = table[160] = &glyphs[count];

    m_Glyphs = glyphs;
    m_GlyphTable = table;
    m_GlyphCount = count + 1;
    m_PlaneTexture = texture;
    // The repository holds a reference of its own; the font's keeps cleanup from freeing it.
    Qo::bitmapRepository.add(*texture, true);
    m_Texture = texture.get();
    m_TextureWidth = float(width);
    m_TextureHeight = float(height);
    m_CellHeight = float(cell);
    m_NativeSize = float(cell);
    m_Spacing = 1.0f;
    m_TrueType = false;
    return true;
}

void cGUIQOFont::Upload(Qo::GraphicsContext& context, bool freeMainMemory) {
    if (!m_PlaneTexture)
        return;
    m_PlaneTexture->upload(context, freeMainMemory);
    m_Uploaded = true;
}

void cGUIQOFont::RemoveFrom(Qo::GraphicsContext& context) {
    if (!m_PlaneTexture || !m_Uploaded)
        return;
    m_PlaneTexture->removeFrom(context);
    m_Uploaded = false;
}

void cGUIQOFont::Destroy(Qo::Graphics& graphics) {
    if (m_Uploaded && m_PlaneTexture && graphics.context)
        m_PlaneTexture->removeFrom(*graphics.context);
    // Cleared even without a context, so a later RemoveFrom does nothing. The glyphs are freed
    // here, while the texture reference stays until the next read or the destructor.
    m_Uploaded = false;
    FreeGlyphs();
}

bool cGUIQOFont::HasGlyph(unsigned short c) const {
    return m_GlyphTable && m_GlyphTable[c] != &m_Glyphs[0];
}

const cGUIBasicFont::sGlyphInfo& cGUIQOFont::GetGlyphInfo(unsigned short c) const {
    return m_GlyphTable ? *m_GlyphTable[c] : s_EmptyGlyph;
}

float cGUIQOFont::GetScaleMultiplier(int size) const {
    // Size 24 with a native size of 32 and a vertex scale of 1 gives 0.0075.
    return float(size) / m_NativeSize * VertexToPixelScale() / 100.0f;
}

// ---- TrueType fonts ----

cGUIQOTTFFont::cGUIQOTTFFont(int fontId) : m_FontId(fontId), m_Resource(Qo::fontManager.getFont(fontId)) {
    // A font id without a resource leaves the texture null and the native size 0; HasGlyph then
    // returns false.
    m_Texture = m_Resource ? m_Resource->getTexture() : nullptr;
    m_NativeSize = m_Resource ? m_Resource->lineHeight : 0.0f;
    m_Spacing = 0.0f;
    m_TrueType = true;
}

bool cGUIQOTTFFont::IsUploaded() const {
    return Qo::fontManager.initialised;
}

void cGUIQOTTFFont::Destroy(Qo::Graphics&) {
    m_Texture = nullptr;
    m_Resource = nullptr;
}

bool cGUIQOTTFFont::HasGlyph(unsigned short c) const {
    // Glyph index 0 counts as not found.
    return m_Resource && m_Resource->findGlyphIndex(c) != 0;
}

float cGUIQOTTFFont::GetScaleMultiplier(int) const {
    // The size plays no part here, because the font manager already receives it when it measures
    // or builds the text.
    return 100.0f / VertexToPixelScale();
}

float cGUIQOTTFFont::GetTextWidth(const Qo::PureUcs2& text, int size) const {
    return Qo::fontManager.getTextWidth(m_FontId, float(size), 1.0f / VertexToPixelScale(), text.getUnits(),
                                        text.getLength());
}

bool cGUIQOTTFFont::CreateRenderable(int size, const Qo::PureUcs2& text, const Qo::Point2_float& position,
                                     unsigned short* indices, void* vertices, int& indexCount,
                                     int& vertexCount) {
    return Qo::fontManager.createRenderable(m_FontId, float(size), 1.0f / VertexToPixelScale(), position,
                                            text.getUnits(), text.getLength(), indices,
                                            static_cast<Qo::GlyphVertex*>(vertices), indexCount, vertexCount,
                                            Qo::ColorRgba4f{1, 1, 1, 1});
}

// ---- embedded fonts ----

cGUIEmbeddedFont::~cGUIEmbeddedFont() {
    if (m_OwnsInner)
        delete m_Inner;
}

void cGUIEmbeddedFont::SetInner(cGUIQOFont* font, bool owns) {
    // Setting the same font again must not delete it; only its ownership changes then.
    if (m_OwnsInner && m_Inner != font)
        delete m_Inner;
    m_Inner = font;
    m_OwnsInner = owns;
    if (font) {
        // These are copies taken once. If the inner font is read again later, SetInner has to be
        // called again to pick up its new texture and metrics.
        m_Texture = font->m_Texture;
        m_NativeSize = font->m_NativeSize;
        m_Spacing = font->m_Spacing;
        m_TrueType = font->m_TrueType;
    }
}

void cGUIEmbeddedFont::Upload(Qo::GraphicsContext& context, bool freeMainMemory) {
    // The inner font may be borrowed and already uploaded by its owner, so its own state decides.
    if (m_Inner && !m_Inner->IsUploaded())
        m_Inner->Upload(context, freeMainMemory);
}

void cGUIEmbeddedFont::RemoveFrom(Qo::GraphicsContext& context) {
    if (m_Inner && m_Inner->IsUploaded())
        m_Inner->RemoveFrom(context);
}

void cGUIEmbeddedFont::Destroy(Qo::Graphics& graphics) {
    // A borrowed font is only let go, since its owner still uses it. Clearing both members
    // afterwards keeps the destructor from deleting an owned font twice.
    if (m_Inner && m_OwnsInner) {
        m_Inner->Destroy(graphics);
        delete m_Inner;
    }
    m_Inner = nullptr;
    m_OwnsInner = false;
}

const cGUIBasicFont::sGlyphInfo& cGUIEmbeddedFont::GetGlyphInfo(unsigned short c) const {
    return m_Inner ? m_Inner->GetGlyphInfo(c) : s_EmptyGlyph;
}

float cGUIEmbeddedFont::GetScaleMultiplier(int size) const {
    // The native size is the divisor below, and it must be positive for the scale to mean
    // anything.
    if (m_NativeSize <= 0.0f)
        return 0.0f;
    return float(size) / m_NativeSize * VertexToPixelScale() / 100.0f;
}

float cGUIEmbeddedFont::GetTextWidth(const Qo::PureUcs2& text, int size) const {
    return m_Inner ? m_Inner->GetTextWidth(text, size) : 0.0f;
}

} // namespace GUI
