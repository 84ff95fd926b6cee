#pragma once

// GUI fonts: one interface over two glyph sources. Bitmap fonts (`cGUIQOFont`) keep fixed
// glyph cells in one texture of their own; TrueType fonts (`cGUIQOTTFFont`) are drawn by the
// engine's font manager from its shared glyph atlas. An embedded font (`cGUIEmbeddedFont`) is
// a named slot that may hold a bitmap font.

#include "Qo/Math.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class FontResource;
class Graphics;
class GraphicsContext;
class InputStream;
} // namespace Qo

namespace GUI {

class cGUIBasicFont {
public:
    // One glyph of a bitmap font: its advance in pixels and its cell's texture coordinates.
    struct sGlyphInfo {
        float width;
        float s0, t0, s1, t1; // left, top, right, bottom
    };

    cGUIBasicFont() {}
    virtual ~cGUIBasicFont() {}
    cGUIBasicFont(const cGUIBasicFont&) = delete;
    cGUIBasicFont& operator=(const cGUIBasicFont&) = delete;

    virtual bool IsUploaded() const = 0;
    virtual void Upload(Qo::GraphicsContext& context, bool freeMainMemory) = 0;
    virtual void RemoveFrom(Qo::GraphicsContext& context) = 0;
    virtual void Destroy(Qo::Graphics& graphics) = 0;
    virtual bool HasGlyph(unsigned short c) const = 0;
    // Bitmap glyph sources only; the others answer an empty record.
    virtual const sGlyphInfo& GetGlyphInfo(unsigned short c) const = 0;
    virtual float GetScaleMultiplier(int size) const = 0;
    // TrueType only; the others answer 0.
    virtual float GetTextWidth(const Qo::PureUcs2& text, int size) const = 0;
    // TrueType only: appends the text's quads (4 vertices of 28 bytes and 6 indices per
    // visible glyph); the others build nothing and answer false.
    virtual bool CreateRenderable(int size, const Qo::PureUcs2& text, const Qo::Point2_float& position,
                                  unsigned short* indices, void* vertices, int& indexCount,
                                  int& vertexCount) = 0;

    Qo::Texture* m_Texture = nullptr; // what the glyph quads sample
    // Bitmap: the cell height in pixels. TrueType: the line-height ratio.
    float m_NativeSize = 0.0f;
    // Extra advance per bullet character of a list, in glyph pixels.
    float m_Spacing = 0.0f;
    bool m_TrueType = false;

protected:
    static const sGlyphInfo s_EmptyGlyph;
};

// A bitmap font read from the engine's glyph-sheet file.
class cGUIQOFont : public cGUIBasicFont {
public:
    static constexpr int TableSize = 65536;

    cGUIQOFont() {}
    ~cGUIQOFont() override;

    bool IsUploaded() const override { return m_Uploaded; }
    void Upload(Qo::GraphicsContext& context, bool freeMainMemory) override;
    void RemoveFrom(Qo::GraphicsContext& context) override;
    void Destroy(Qo::Graphics& graphics) override;
    bool HasGlyph(unsigned short c) const override;
    const sGlyphInfo& GetGlyphInfo(unsigned short c) const override;
    float GetScaleMultiplier(int size) const override;
    float GetTextWidth(const Qo::PureUcs2&, int) const override { return 0.0f; }
    bool CreateRenderable(int, const Qo::PureUcs2&, const Qo::Point2_float&, unsigned short*, void*, int&,
                          int&) override {
        return false;
    }

    // Reads the file through the global file system; nothing is uploaded. A file that is
    // not a valid font is refused with one log line and leaves the font empty.
    bool Create_NoUpload(Qo::Graphics& graphics, const Qo::PureString& fullName);
    // The same from an open stream of `size` bytes (the name only labels the log line).
    bool Read(Qo::InputStream& stream, long long size, const Qo::PureString& name);

    // The engine pixel format of a file's format code, -1 for a code that is not valid.
    static int PixelFormatOf(int code);

    Qo::SharedPointer<Qo::PlaneTexture> m_PlaneTexture; // owned; also held by the repository
    bool m_Uploaded = false;
    float m_TextureWidth = 0.0f;
    float m_TextureHeight = 0.0f;
    float m_CellHeight = 0.0f;
    sGlyphInfo** m_GlyphTable = nullptr; // TableSize entries, one per UCS-2 code
    sGlyphInfo* m_Glyphs = nullptr;      // the file's records and the space record
    int32_t m_GlyphCount = 0;            // records, the space record included

private:
    void FreeGlyphs();
    void DropTexture();
};

// A TrueType font of the engine's font manager.
class cGUIQOTTFFont : public cGUIBasicFont {
public:
    explicit cGUIQOTTFFont(int fontId);

    bool IsUploaded() const override;
    void Upload(Qo::GraphicsContext&, bool) override {}
    void RemoveFrom(Qo::GraphicsContext&) override {}
    void Destroy(Qo::Graphics& graphics) override;
    bool HasGlyph(unsigned short c) const override;
    const sGlyphInfo& GetGlyphInfo(unsigned short) const override { return s_EmptyGlyph; }
    float GetScaleMultiplier(int size) const override;
    float GetTextWidth(const Qo::PureUcs2& text, int size) const override;
    bool CreateRenderable(int size, const Qo::PureUcs2& text, const Qo::Point2_float& position,
                          unsigned short* indices, void* vertices, int& indexCount,
                          int& vertexCount) override;

    int32_t m_FontId;
    Qo::FontResource* m_Resource;
};

// A named slot holding the bitmap font of a default file, or nothing.
class cGUIEmbeddedFont : public cGUIBasicFont {
public:
    cGUIEmbeddedFont() {}
    ~cGUIEmbeddedFont() override;

    bool IsUploaded() const override { return m_Inner && m_Inner->IsUploaded(); }
    void Upload(Qo::GraphicsContext& context, bool freeMainMemory) override;
    void RemoveFrom(Qo::GraphicsContext& context) override;
    void Destroy(Qo::Graphics& graphics) override;
    bool HasGlyph(unsigned short c) const override { return m_Inner && m_Inner->HasGlyph(c); }
    const sGlyphInfo& GetGlyphInfo(unsigned short c) const override;
    float GetScaleMultiplier(int size) const override;
    float GetTextWidth(const Qo::PureUcs2& text, int size) const override;
    bool CreateRenderable(int, const Qo::PureUcs2&, const Qo::Point2_float&, unsigned short*, void*, int&,
                          int&) override {
        return false;
    }

    // Takes the font (owned or not) and copies its texture, sizes and kind.
    void SetInner(cGUIQOFont* font, bool owns);

    cGUIQOFont* m_Inner = nullptr;
    bool m_OwnsInner = false;
};

} // namespace GUI
