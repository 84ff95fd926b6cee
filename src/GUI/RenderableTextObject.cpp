/*
 * Lays a text out in a box and keeps its quads in one renderable, drawn with a private clone of a
 * text material. Init supplies font, box and material and drops any earlier text, so it comes
 * before the text setters. Each setter lays out through the GUI's one text creator, builds quads
 * if the buffers exist, and records its arguments in m_Content. On upload, OnUpload replays that
 * record through Restore. The creator holds just the latest layout, so quads must be built before
 * another text is laid out.
 */
#include "GUI/RenderableTextObject.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/EffectMaterial.h"
#include "Qo/MaterialManager.h"
#include "Qo/Scene.h"
#include "Qo/TransformableKinds.h"

#include <cmath>
#include <cstring>

namespace {

// The order must match eParameter: Init_ stores the index found for name i in m_Parameters[i], and
// SetParameter reads that array by enum value.
const char* const kParameterNames[7] = {"alpha",
                                        "color",
                                        "fadeHorizontal",
                                        "fadeVertical",
                                        "outlineColor",
                                        "dropshadowOffsetX",
                                        "dropshadowOffsetY"};
const Qo::PureString kTextureSampler("textureSampler");

// Null while the GUI has no host, so callers test the result before using it.
Qo::GraphicsContext* HostContext() {
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetGraphicsContext() : nullptr;
}

GUI::cGUITextCreator& Creator() {
    return GUI::gGUI.m_TextCreator;
}

using eAlign = GUI::cGUITextCreator::eAlign;

// The 0.01 lets a text exactly as large as the box pass: a width of 100 in a box of 100 compares
// 99.99 < 100. A negative left or top means the aligned text sticks out on that side, and a forced
// break fails whatever the size.
bool Fits(const GUI::cGUITextCreator::sTextInfo& info, float width, float height) {
    return !info.m_ForcedBreak && info.m_Left >= 0 && info.m_Top >= 0 &&
           info.m_Left + info.m_Width - 0.01f < width && info.m_Top + info.m_Height - 0.01f < height;
}

// A name too wide for one line: the longest start of it that fits with an ellipsis after it (the
// font's, or three full stops where it has none), laid out into cut; the ellipsis alone when no
// start fits.
template <class LayOut>
void CutName(const GUI::cGUIBasicFont& font, const Qo::PureUcs2& name, Qo::Ucs2& cut, const LayOut& layOut) {
    static const unsigned short ellipsis[] = {0x2026};
    static const unsigned short stops[] = {'.', '.', '.'};
    const bool hasEllipsis = font.HasGlyph(0x2026);
    const unsigned short* mark = hasEllipsis ? ellipsis : stops;
    const int markLength = hasEllipsis ? 1 : 3;
    // the first n characters, without the spaces they end in, then the mark
    auto tryKeeping = [&](int n) {
        // Spaces before the mark are dropped, so keeping 5 characters of "Anna Bell" gives "Anna"
        // and the mark, with no gap between.
        while (n > 0 && name[n - 1] == ' ')
            --n;
        unsigned short* out = cut.allocate(n + markLength);
        if (n > 0)
            std::memcpy(out, name.getUnits(), size_t(n) * 2);
        std::memcpy(out + n, mark, size_t(markLength) * 2);
        return layOut(Qo::PureUcs2(cut.getUnits(), cut.getLength()));
    };
    // Binary search for the longest start that fits, relying on a longer start never being
    // narrower. low is the best length so far; high begins one below the full length because the
    // whole name has already failed.
    int low = 0;
    int high = name.getLength() - 1;
    while (low < high) {
        // Rounded up so that each step makes progress: with low 4 and high 5 the middle is 5,
        // while rounding down would give 4 and repeat forever when 4 fits.
        const int middle = (low + high + 1) / 2;
        if (tryKeeping(middle))
            low = middle;
        else
            high = middle - 1;
    }
    // The last try may have been a length that failed, so the chosen one is laid out again. This
    // leaves both cut and the creator's layout at the result that is to be drawn.
    tryKeeping(low);
}

} // namespace

// The result is a view into this record and holds only until the record changes.
Qo::PureUcs2 cRenderableTextObject::cContentInfo::GetText() const {
    if (m_Flags & Flag_Short)
        return Qo::PureUcs2(m_Short, m_ShortLength);
    return Qo::PureUcs2(m_Long.getUnits(), m_Long.getLength());
}

cRenderableTextObject::cRenderableTextObject(int textMaterial, bool poolFlag)
    : m_PoolFlag(poolFlag), m_TextMaterial(textMaterial) {
    // position, texture coordinates, then the glyph's channel mask and colour
    m_Renderable.addVertexElement(Qo::VertexElementType_Float3, Qo::VertexElementUsage_Position, 0);
    m_Renderable.addVertexElement(Qo::VertexElementType_Float2, Qo::VertexElementUsage_TexCoord, 0);
    m_Renderable.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_TexCoord, 1);
    m_Renderable.addVertexElement(Qo::VertexElementType_UByte4, Qo::VertexElementUsage_Color, 0);
    // The four elements take 12 + 8 + 4 + 4 bytes and must follow the order of sVertex, whose size
    // is the stride. A change to sVertex needs the same change here.
    m_Renderable.addStream(int(sizeof(GUI::cGUITextCreator::sVertex)));
    m_Renderable.indexType = 1;
    m_Renderable.visible = false;
    // embedded in this object: no counted pointer may delete it
    m_Renderable.addOwnerReference();
}

cRenderableTextObject::~cRenderableTextObject() {
    Qo::RenderableTextBase::release();
    InvalidateText();
    if (Qo::GraphicsContext* context = HostContext())
        RemoveFrom(*context);
    // The renderable lets go of the clone before this object drops its own pointer to it.
    m_Renderable.dynamicMaterial = nullptr;
    m_Material = nullptr;
}

// ---- set-up --------------------------------------------------------------------------------

void cRenderableTextObject::Init(GUI::cGUIBasicFont* font, Qo::Fp::Transformable_MaxRectangle* box,
                                 float size, Qo::Material* material, bool pixelSnapping) {
    m_BoxWidth = box ? box->width() : 0;
    m_BoxHeight = box ? box->height() : 0;
    // The box has its origin in the centre with y upwards, while text starts at the top left: a
    // box of 200 by 100 gives the offset (-100, 50).
    m_TextOffset = {-m_BoxWidth / 2, m_BoxHeight / 2};
    Init_(font, box, size, material, pixelSnapping);
}

void cRenderableTextObject::Init(GUI::cGUIBasicFont* font, Qo::Fp::Transformable_MaxRectangle* box,
                                 const Qo::Point2_float& origin, const Qo::Point2_float& extent, float size,
                                 Qo::Material* material, bool pixelSnapping) {
    const float width = box ? box->width() : 0;
    const float height = box ? box->height() : 0;
    // origin and extent are fractions of the box, with origin counted from its top left. For a box
    // of 200 by 100, origin (0.25, 0.5) and extent (0.5, 0.5) give an area of 100 by 50 at offset
    // (-50, 0).
    m_BoxWidth = width * extent.x;
    m_BoxHeight = height * extent.y;
    m_TextOffset = {width * (origin.x - 0.5f), height * (0.5f - origin.y)};
    Init_(font, box, size, material, pixelSnapping);
}

void cRenderableTextObject::Init_(GUI::cGUIBasicFont* font, Qo::Fp::Transformable_MaxRectangle* box,
                                  float size, Qo::Material* material, bool pixelSnapping) {
    auto* effect = dynamic_cast<Qo::EffectMaterial*>(material);
    // This exit does not set m_Initialised, and without that flag no quads are built and OnUpload
    // does nothing.
    if (!m_Material && !effect) {
        // an unresolved text material (logged by the library): the text draws nothing
        m_Font = font;
        m_Size = size;
        InvalidateText();
        return;
    }
    Qo::GraphicsContext* context = HostContext();
    if (m_Material) {
        // On a repeated Init the existing clone stays, and of the new material only its priority
        // is taken over.
        if (material)
            m_Material->priority = material->priority;
    } else {
        // Colour, alpha and fades are material parameters, so each text needs its own copy;
        // writing them to the shared material would change every text that uses it.
        auto* clone = static_cast<Qo::EffectMaterial*>(effect->clone());
        Qo::materialRepository.add(*clone, false);
        Qo::materialRepository.updateMaterialManagers(); // the context's entry for the clone
        // before the GUI can draw, the first upload of the object uploads its material
        if (context && GUI::gGUI.m_Initialised)
            clone->upload(*context, false);
        m_Material = clone;
        m_Renderable.setMaterial(*clone);
        // The indices are looked up once and kept. SetParameter ignores a negative one, so a
        // material need not have all seven parameters.
        for (int i = 0; i < 7; ++i)
            m_Parameters[i] = int8_t(clone->findParameterIndexByName(Qo::PureString(kParameterNames[i])));
    }
    m_PixelSnapping = pixelSnapping;
    m_Size = size;
    m_Font = font;
    // The offset is snapped before SetWorldMatrix below, which builds the text's position from it.
    m_TextOffset = {Snap(m_TextOffset.x), Snap(m_TextOffset.y)};
    const float white[3] = {1, 1, 1};
    SetParameter(eColor, white, 3);
    const float half = 0.5f;
    SetParameter(eAlpha, &half, 1);
    if (context && GUI::gGUI.m_Initialised) {
        GUI::cGUITextCreator::cRenderable target(m_Renderable, m_VertexCapacity, m_IndexCapacity);
        // Room for 20 quads at the start, with 4 vertices and 6 indices each. The capacities are
        // read back because the target may end up with other sizes than were asked for.
        target.resize(80, 120);
        m_VertexCapacity = int16_t(target.m_VertexCapacity);
        m_IndexCapacity = int16_t(target.m_IndexCapacity);
    } else {
        // no buffers yet: the first upload makes them at these sizes
        m_VertexCapacity = m_VertexCapacity > 80 ? m_VertexCapacity : int16_t(80);
        m_IndexCapacity = m_IndexCapacity > 120 ? m_IndexCapacity : int16_t(120);
    }
    SetSampler(font ? font->m_Texture : nullptr);
    if (box)
        SetWorldMatrix(box->currentWorldMatrix());
    SetDefaultBorder(box, -0.05f, 0, 1, 1.05f, -0.05f, 0, 1, 1.05f);
    // Marked uploaded once the GUI can draw; before, the library's first upload does it and
    // lays out what was recorded meanwhile.
    m_Initialised = false;
    if (context && GUI::gGUI.m_Initialised)
        Upload(*context); // initialised is still false, so this only marks it
    m_Initialised = true;
    // Any text from before is dropped, so callers set the text again after every Init.
    InvalidateText();
    Qo::RenderableTextBase::initialize();
}

// Cuts a coordinate towards zero to a whole pixel: at 2 pixels per unit, 3.7 becomes 7.4, then 7,
// then 3.5, and -3.7 becomes -3.5. A scale of zero or less leaves the value alone, which also
// avoids dividing by zero.
float cRenderableTextObject::Snap(float value) const {
    const float v = GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetVertexToPixelScale() : 1.0f;
    return v > 0 ? std::trunc(value * v) / v : value;
}

// ---- material parameters -------------------------------------------------------------------

void cRenderableTextObject::SetParameter(eParameter parameter, const float* values, int n) {
    const int index = m_Parameters[parameter];
    if (!m_Material || index < 0)
        return;
    // Copies raw floats straight into the parameter's words, so n must not exceed what that
    // parameter holds.
    std::memcpy(m_Material->parameters[index].words, values, size_t(n) * sizeof(float));
    // The copy above bypasses the material's own setter, so the hash has to be marked by hand or
    // it would still describe the old values.
    m_Material->setHashStale();
}

// A parameter the material lacks reads as 0, the same as one set to 0.
float cRenderableTextObject::GetParameterValue(eParameter parameter, int i) const {
    const int index = m_Parameters[parameter];
    return m_Material && index >= 0 ? m_Material->parameters[index].floatAt(i) : 0.0f;
}

void cRenderableTextObject::SetSampler(Qo::Texture* texture) {
    if (!m_Material)
        return;
    m_Material->setParameterValue(m_Material->findParameterIndexByName(kTextureSampler), texture);
}

void cRenderableTextObject::SetColor(const Qo::ColorRgb3f& colour) {
    const float values[3] = {colour.r, colour.g, colour.b};
    SetParameter(eColor, values, 3);
}

void cRenderableTextObject::SetAlpha(float alpha) {
    // Setting the same alpha again, as a caller may do each frame, leaves the material's hash
    // valid.
    if (GetParameterValue(eAlpha, 0) != alpha)
        SetParameter(eAlpha, &alpha, 1);
}

void cRenderableTextObject::SetWorldMatrix(const Qo::Matrix_float& matrix) {
    Qo::Matrix_float world = matrix;
    // Rotation and scale come from the box unchanged; only the translation is replaced, by the
    // point where the text's top left corner lands.
    Qo::Point3_float at = matrix.transform(Qo::Point3_float(m_TextOffset.x, m_TextOffset.y, 0));
    if (m_PixelSnapping) {
        at.x = Snap(at.x);
        at.y = Snap(at.y);
    }
    world.setTranslation(at);
    m_Renderable.setWorldMatrix(world);
}

void cRenderableTextObject::SetDefaultBorder(Qo::Fp::Transformable_MaxRectangle* box, float a, float b,
                                             float c, float d, float e, float f, float g, float h) {
    const float W = box ? box->width() : 0;
    const float H = box ? box->height() : 0;
    // Each fade band becomes a slope, one over the band's width, and an offset. With W 200 and the
    // defaults -0.05, 0, 1 and 1.05 the result is {0, 0.1, -0.1, -20}. The two edges of a band
    // must differ, since their distance is the divisor.
    const float horizontal[4] = {W * a / (W * b - W * a) + 1, 1 / (W * b - W * a), 1 / (W * c - W * d),
                                 W * d / (W * c - W * d) + 1};
    // Same scheme with the far band first: H 100 and the defaults give {-20, 0.2, -0.2, 0}.
    const float vertical[4] = {1 - H * h / (H * h - H * g), 1 / (H * h - H * g), 1 / (H * e - H * f),
                               1 - H * e / (H * e - H * f)};
    SetParameter(eFadeHorizontal, horizontal, 4);
    SetParameter(eFadeVertical, vertical, 4);
}

// ---- layouts -------------------------------------------------------------------------------

bool cRenderableTextObject::CanBuildQuads() const {
    // m_Uploading stands in for IsUploaded while OnUpload is still running, when the buffers exist
    // already and Restore has to fill them.
    return m_Initialised && m_Font && (IsUploaded() || m_Uploading) && GUI::gGUI.m_Initialised &&
           HostContext();
}

void cRenderableTextObject::BuildQuads() {
    // Not an error: the text is still recorded by the calling setter, and the next upload builds
    // its quads.
    if (!CanBuildQuads())
        return;
    GUI::cGUITextCreator::cRenderable target(m_Renderable, m_VertexCapacity, m_IndexCapacity);
    Creator().CreateRenderable(target, *m_Font);
    // Building may have enlarged the buffers; the new capacities are kept for the next build and
    // for OnUpload, which creates the buffers at these sizes.
    m_VertexCapacity = int16_t(target.m_VertexCapacity);
    m_IndexCapacity = int16_t(target.m_IndexCapacity);
}

void cRenderableTextObject::Show() {
    m_Renderable.visible = true;
    // The flag test avoids marking the renderable again while an earlier change is still pending.
    if (!(m_Renderable.dirtyFlags & Qo::Fp::Space::dirtyVisibility))
        m_Renderable.setDirty_(Qo::Fp::Space::dirtyVisibility);
}

void cRenderableTextObject::Record(int kind, const Qo::PureUcs2& text, int vertical, int horizontal,
                                   float startSize, float minSize, bool trimSpaces, float lineSpacing,
                                   uint16_t extraFlags, const Qo::PureUcs2& bullet) {
    // During a restore the text is a view into this very record, so writing here would copy the
    // record onto itself and could release the units being read.
    if (m_Content.m_Restoring)
        return;
    cContentInfo& c = m_Content;
    uint16_t flags = uint16_t(cContentInfo::Flag_Valid | extraFlags);
    // A text of exactly ShortCapacity units already goes to m_Long. Flag_Short tells GetText which
    // of the two holds the current text, as the other may keep an old one.
    if (text.getLength() < cContentInfo::ShortCapacity) {
        c.m_ShortLength = text.getLength();
        if (text.getLength() > 0)
            std::memcpy(c.m_Short, text.getUnits(), size_t(text.getLength()) * 2);
        flags |= cContentInfo::Flag_Short;
    } else {
        c.m_Long.set(text.getUnits(), text.getLength());
    }
    if (!trimSpaces)
        flags |= cContentInfo::Flag_KeepSpaces;
    // A longer bullet is cut to the capacity without notice.
    const int bulletLength =
        bullet.getLength() < cContentInfo::BulletCapacity ? bullet.getLength() : cContentInfo::BulletCapacity;
    c.m_BulletLength = bulletLength;
    if (bulletLength > 0)
        std::memcpy(c.m_Bullet, bullet.getUnits(), size_t(bulletLength) * 2);
    c.m_Kind = int8_t(kind);
    // Assigned, not combined, so that flags of the previous text do not carry over.
    c.m_Flags = flags;
    c.m_VAlign = int8_t(vertical);
    c.m_HAlign = int8_t(horizontal);
    c.m_StartSize = startSize;
    c.m_MinSize = minSize;
    c.m_LineSpacing = lineSpacing;
}

void cRenderableTextObject::SetText(const Qo::PureUcs2& text, int vertical, int horizontal, float spacing,
                                    bool trimSpaces, float lineSpacing) {
    m_TextInfo = {};
    m_HasText = true;
    if (m_Font) {
        GUI::cGUITextCreator& creator = Creator();
        // One layout at the fixed size m_Size, with no shrinking: a text too large for the box is
        // still drawn.
        creator.WrapText(text, *m_Font, int(m_Size), m_BoxWidth, m_BoxHeight, spacing, trimSpaces,
                         lineSpacing, false);
        // Alignment shifts the finished lines within the box, so it has to follow the wrapping.
        creator.SetAlign(eAlign(vertical), eAlign(horizontal), m_BoxWidth, m_BoxHeight);
        BuildQuads();
        // Read from the creator's current layout, which is there even when BuildQuads had no
        // buffers to fill.
        creator.GetTextInfo(m_TextInfo);
    }
    Record(0, text, vertical, horizontal, 0, 0, trimSpaces, lineSpacing, 0, Qo::PureUcs2());
    Show();
}

void cRenderableTextObject::SetScaleText(const Qo::PureUcs2& text, int vertical, int horizontal,
                                         float startSize, float minSize, float spacing, bool trimSpaces,
                                         float lineSpacing) {
    m_TextInfo = {};
    if (m_Font) {
        const float scale = GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetFontScale() : 1.0f;
        // The font scale applies to the start size only; the minimum is taken as given, in final
        // pixels.
        const int start = int(scale * startSize);
        const int minimum = int(minSize);
        // a start below the minimum lays out once at the minimum, so the creator's previous
        // layout (another caller's lines) is never drawn
        for (int size = start < minimum ? minimum : start; size >= minimum; size -= 2) {
            m_TextInfo = Creator().GetTextInfo(text, *m_Font, size, m_BoxWidth, m_BoxHeight, eAlign(vertical),
                                               eAlign(horizontal), spacing, trimSpaces, lineSpacing, true);
            // Sizes go down in steps of 2 until one fits. A start of 20 with minimum 15 tries 20,
            // 18 and 16, and if none fits, the layout at 16 is the one drawn.
            if (Fits(m_TextInfo, m_BoxWidth, m_BoxHeight))
                break;
        }
    }
    m_HasText = true;
    if (m_Font)
        BuildQuads();
    Record(1, text, vertical, horizontal, startSize, minSize, trimSpaces, lineSpacing, 0, Qo::PureUcs2());
    Show();
}

void cRenderableTextObject::SetPlayerName(const Qo::PureUcs2& text, int vertical, int horizontal,
                                          float startSize, float minSize, bool option1, bool option2,
                                          float spacing, bool trimSpaces, float lineSpacing) {
    m_TextInfo = {};
    // the shortened name the layout points into until the quads are built
    Qo::Ucs2 cut;
    if (m_Font) {
        const float scale = GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetFontScale() : 1.0f;
        float size = scale * startSize;
        auto layOut = [&](const Qo::PureUcs2& shown, int pixels) {
            m_TextInfo =
                Creator().GetTextInfo(shown, *m_Font, pixels, m_BoxWidth, m_BoxHeight, eAlign(vertical),
                                      eAlign(horizontal), spacing, trimSpaces, lineSpacing, true);
            // Stricter than in SetScaleText: a name must also stay on one line, even when two
            // lines would fit the box.
            return m_TextInfo.m_LineCount == 1 && Fits(m_TextInfo, m_BoxWidth, m_BoxHeight);
        };
        if (text.getLength() == 0 || size <= minSize) {
            // an empty name is an empty text; a start at or below the minimum lays out once there
            layOut(text, text.getLength() == 0 ? int(size) : int(minSize));
        } else {
            bool fits = false;
            int pixels = int(size);
            // pixels keeps the last size tried. With size 20 and minSize 15 that is 16, since 14
            // ends the loop, and the name is then cut at 16.
            for (; size > minSize && !fits; size -= 2) {
                pixels = int(size);
                fits = layOut(text, pixels);
            }
            if (!fits)
                CutName(*m_Font, text, cut, [&](const Qo::PureUcs2& shown) { return layOut(shown, pixels); });
        }
    }
    m_HasText = true;
    if (m_Font)
        BuildQuads();
    // the whole name is kept, so that a restore shortens it again for the font of that time
    const uint16_t flags = uint16_t((option1 ? cContentInfo::Flag_PlayerName1 : 0) |
                                    (option2 ? cContentInfo::Flag_PlayerName2 : 0));
    Record(2, text, vertical, horizontal, startSize, minSize, trimSpaces, lineSpacing, flags, Qo::PureUcs2());
    Show();
}

void cRenderableTextObject::SetListText(const Qo::PureUcs2& text, const Qo::PureUcs2& bullet, int vertical,
                                        int horizontal, float minSize, bool trimSpaces, float lineSpacing) {
    m_TextInfo = {};
    if (CanBuildQuads()) {
        GUI::cGUITextCreator& creator = Creator();
        GUI::cGUITextCreator::cRenderable target(m_Renderable, m_VertexCapacity, m_IndexCapacity);
        // Lays out and builds in a single call, so it needs the buffers at hand. Without them
        // m_TextInfo stays zeroed and the text is only recorded.
        creator.CreateListText(text, bullet, target, *m_Font, int(m_Size), int(minSize), m_BoxWidth,
                               m_BoxHeight, eAlign(vertical), eAlign(horizontal), trimSpaces, lineSpacing);
        m_VertexCapacity = int16_t(target.m_VertexCapacity);
        m_IndexCapacity = int16_t(target.m_IndexCapacity);
        creator.GetTextInfo(m_TextInfo);
    }
    m_HasText = true;
    Record(0, text, vertical, horizontal, 0, minSize, trimSpaces, lineSpacing, 0, bullet);
    Show();
}

// Drops the text but keeps font, material and buffers, so the next text needs no new Init.
void cRenderableTextObject::InvalidateText() {
    m_HasText = false;
    m_Content.Invalidate();
    m_Renderable.rangeCount = 0;
    m_Renderable.visible = false;
}

void cRenderableTextObject::ResetText() {
    // Releases the hold on the font's texture; Init_ and OnUpload set the sampler again.
    SetSampler(nullptr);
    InvalidateText();
}

void cRenderableTextObject::Restore() {
    if (!m_HasText || !(m_Content.m_Flags & cContentInfo::Flag_Valid) || !(IsUploaded() || m_Uploading))
        return;
    // The setters below end in Show, so the visibility is saved here and put back afterwards;
    // otherwise an upload would reveal a hidden text.
    const bool visible = m_Renderable.visible;
    const cContentInfo& c = m_Content;
    const Qo::PureUcs2 text = c.GetText();
    const bool trim = !(c.m_Flags & cContentInfo::Flag_KeepSpaces);
    // Must be set before any setter runs, because text points into m_Content and Record would
    // otherwise overwrite it.
    m_Content.m_Restoring = true;
    switch (c.m_Kind) {
    case 0:
        SetText(text, c.m_VAlign, c.m_HAlign, 1, trim, c.m_LineSpacing);
        break;
    case 1:
        SetScaleText(text, c.m_VAlign, c.m_HAlign, c.m_StartSize, c.m_MinSize, 1, trim, c.m_LineSpacing);
        break;
    case 2:
        SetPlayerName(text, c.m_VAlign, c.m_HAlign, c.m_StartSize, c.m_MinSize,
                      (c.m_Flags & cContentInfo::Flag_PlayerName1) != 0,
                      (c.m_Flags & cContentInfo::Flag_PlayerName2) != 0, 1, trim, c.m_LineSpacing);
        break;
    default:
        InvalidateText();
        break;
    }
    m_Content.m_Restoring = false;
    if (m_Renderable.visible != visible) {
        m_Renderable.visible = visible;
        if (!(m_Renderable.dirtyFlags & Qo::Fp::Space::dirtyVisibility))
            m_Renderable.setDirty_(Qo::Fp::Space::dirtyVisibility);
    }
}

// ---- the managed resource -------------------------------------------------------------------

void cRenderableTextObject::AddRenderableTo(Qo::Fp::Scene* scene) {
    if (scene)
        scene->addRenderable(m_Renderable);
}

void cRenderableTextObject::RemoveRenderableFrom(Qo::Fp::Scene* scene) {
    if (scene)
        scene->removeRenderable(m_Renderable);
}

void cRenderableTextObject::Release() {
    // The object leaves the resource system first, then drops text and font. It is handed back to
    // the library last, and no member is used after that.
    Qo::RenderableTextBase::release();
    ResetText();
    m_Font = nullptr;
    GUI::gGUI.m_GraphicsLib.ReleaseTextObject(this);
}

void cRenderableTextObject::OnUpload(Qo::GraphicsContext& context) {
    if (!m_Initialised)
        return;
    // Uses the capacities, not the counts of the present text, so the new buffers are as large as
    // the earlier ones had grown.
    m_Renderable.vertexCount = m_VertexCapacity;
    m_Renderable.indexCount = m_IndexCapacity;
    m_Renderable.upload(context, false);
    if (m_Material)
        m_Material->upload(context, false);
    // Set only after the renderable's upload, since it allows quads to be written, and cleared
    // again right after the restore.
    m_Uploading = true;
    if (m_HasText && (m_Content.m_Flags & cContentInfo::Flag_Valid))
        Restore();
    m_Uploading = false;
    // OnRemoveFrom cleared the sampler, so the texture is set again on each upload, with the
    // font's texture of this moment.
    SetSampler(m_Font ? m_Font->m_Texture : nullptr);
}

void cRenderableTextObject::OnRemoveFrom(Qo::GraphicsContext& context) {
    if (!m_Initialised)
        return;
    // With text present the record is kept through the removal, and that is what OnUpload restores
    // from later.
    if (!m_HasText)
        m_Content.Invalidate();
    // The material lets go of the font's texture while it is off the device, so it does not keep a
    // texture the font may replace meanwhile.
    SetSampler(nullptr);
    m_Renderable.removeFrom(context);
    if (m_Material)
        m_Material->removeFrom(context);
}
