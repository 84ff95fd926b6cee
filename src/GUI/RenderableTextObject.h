#pragma once

// The drawable of one GUI text: a dynamic renderable whose glyph quads the text creator
// fills, drawn with its own copy of a text material and placed in a text box given by a
// rectangle node. It remembers what it was last asked to show, so that it can lay the text
// out again when its buffers are recreated or the engine's glyph cache changes. Pooled by
// the graphics library.

#include <cstdint>

#include "GUI/GUIManagedGraphicsResource.h"
#include "GUI/GUITextCreator.h"
#include "Qo/FontManager.h"
#include "Qo/Math.h"
#include "Qo/SharedPointer.h"
#include "Qo/SimpleDynamicRenderable.h"
#include "Qo/Ucs2.h"

namespace Qo {
class EffectMaterial;
class Material;
struct ColorRgb3f;
namespace Fp {
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qo

namespace GUI {
class cGUIBasicFont;
} // namespace GUI

class cRenderableTextObject : public cGUIManagedGraphicsResource, public Qo::RenderableTextBase {
public:
    // What the object was last asked to show.
    class cContentInfo {
    public:
        enum : uint16_t {
            Flag_Valid = 1,
            Flag_Short = 2,
            Flag_PlayerName1 = 4,
            Flag_PlayerName2 = 8,
            Flag_KeepSpaces = 0x10,
        };
        static constexpr int ShortCapacity = 100; // texts of up to 99 characters stay inline
        static constexpr int BulletCapacity = 5;

        int32_t m_ShortLength = 0;
        unsigned short m_Short[ShortCapacity] = {};
        int32_t m_BulletLength = 0;
        unsigned short m_Bullet[BulletCapacity] = {};
        Qo::Ucs2 m_Long;
        int8_t m_Kind = -1; // -1 nothing, 0 plain (and list), 1 scaled, 2 player name
        bool m_Restoring = false;
        uint16_t m_Flags = 0;
        int8_t m_VAlign = 0;
        int8_t m_HAlign = 0;
        float m_MinSize = 0;
        float m_StartSize = 0;
        float m_LineSpacing = 0;

        Qo::PureUcs2 GetText() const;
        void Invalidate() { m_Flags = uint16_t(m_Flags & ~Flag_Valid); }
    };

    enum eParameter {
        eAlpha,
        eColor,
        eFadeHorizontal,
        eFadeVertical,
        eOutlineColor,
        eDropShadowX,
        eDropShadowY
    };

    GUI::cGUIBasicFont* m_Font = nullptr; // null while in the pool
    float m_Size = 0;
    Qo::Point2_float m_TextOffset = {0, 0}; // the box's top-left corner from the rectangle's centre, y up
    float m_BoxWidth = 0;
    float m_BoxHeight = 0;
    Qo::SharedPointer<Qo::EffectMaterial> m_Material; // the object's own clone
    Qo::SimpleDynamicRenderable m_Renderable;
    int16_t m_VertexCapacity = 0;
    int16_t m_IndexCapacity = 0;
    int8_t m_Parameters[7] = {-1, -1, -1, -1, -1, -1, -1};
    bool m_Initialised = false;
    bool m_PoolFlag;
    bool m_InUse = false;
    bool m_PixelSnapping = true;
    int32_t m_TextMaterial;
    bool m_HasText = false;
    cContentInfo m_Content;
    GUI::cGUITextCreator::sTextInfo m_TextInfo = {};

    cRenderableTextObject(int textMaterial, bool poolFlag);
    ~cRenderableTextObject() override;

    bool IsInstanceOf(int textMaterial, bool poolFlag) const {
        return textMaterial == m_TextMaterial && poolFlag == m_PoolFlag;
    }

    // The text box is the whole rectangle.
    void Init(GUI::cGUIBasicFont* font, Qo::Fp::Transformable_MaxRectangle* box, float size,
              Qo::Material* material, bool pixelSnapping);
    // A part of the rectangle in fractions of it (origin from its top-left corner, y down).
    void Init(GUI::cGUIBasicFont* font, Qo::Fp::Transformable_MaxRectangle* box,
              const Qo::Point2_float& origin, const Qo::Point2_float& extent, float size,
              Qo::Material* material, bool pixelSnapping);

    void SetText(const Qo::PureUcs2& text, int vertical, int horizontal, float spacing, bool trimSpaces,
                 float lineSpacing);
    // Shrunk by 2 pixels at a time from the start size until it fits the box.
    void SetScaleText(const Qo::PureUcs2& text, int vertical, int horizontal, float startSize, float minSize,
                      float spacing, bool trimSpaces, float lineSpacing);
    // Shrunk until it fits the box on one line; cut with an ellipsis at the smallest size tried when
    // it never does. The two options are recorded and act as off.
    void SetPlayerName(const Qo::PureUcs2& text, int vertical, int horizontal, float startSize, float minSize,
                       bool option1, bool option2, float spacing, bool trimSpaces, float lineSpacing);
    void SetListText(const Qo::PureUcs2& text, const Qo::PureUcs2& bullet, int vertical, int horizontal,
                     float minSize, bool trimSpaces, float lineSpacing);

    void SetColor(const Qo::ColorRgb3f& colour);
    void SetAlpha(float alpha);
    void SetWorldMatrix(const Qo::Matrix_float& matrix);
    void SetDefaultBorder(Qo::Fp::Transformable_MaxRectangle* box, float a, float b, float c, float d,
                          float e, float f, float g, float h);
    void InvalidateText();
    void ResetText();
    // Lays the recorded content out again when there is one and the object is uploaded.
    void Restore();

    void AddRenderableTo(Qo::Fp::Scene* scene) override;
    void RemoveRenderableFrom(Qo::Fp::Scene* scene) override;
    // Back to the pool: unregistered from the font manager, text reset, font cleared.
    void Release() override;
    void redrawText() override { Restore(); }

    // Value i of a material parameter; 0 when the material lacks it.
    float GetParameterValue(eParameter parameter, int i) const;

protected:
    void OnUpload(Qo::GraphicsContext& context) override;
    void OnRemoveFrom(Qo::GraphicsContext& context) override;

private:
    void Init_(GUI::cGUIBasicFont* font, Qo::Fp::Transformable_MaxRectangle* box, float size,
               Qo::Material* material, bool pixelSnapping);
    bool CanBuildQuads() const;
    void BuildQuads();
    void Record(int kind, const Qo::PureUcs2& text, int vertical, int horizontal, float startSize,
                float minSize, bool trimSpaces, float lineSpacing, uint16_t extraFlags,
                const Qo::PureUcs2& bullet);
    void Show();
    void SetParameter(eParameter parameter, const float* values, int n);
    void SetSampler(Qo::Texture* texture);
    float Snap(float value) const;

    bool m_Uploading = false; // inside OnUpload: the buffers exist already
};
