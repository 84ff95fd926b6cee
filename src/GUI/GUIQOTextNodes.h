#pragma once

// Text in GUI movies: a text node binds a flat rectangle of its parent model, takes a pooled
// text object from the graphics library while shown, and keeps it on the rectangle as the
// model moves. Static texts show a string-table text fitted into the rectangle, dynamic
// texts what code writes, and a text group lays its sub-texts out in parts of one rectangle
// with one font and text material.

#include <cstdint>

#include "GUI/GUIQOMovie.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Color.h"
#include "Qo/IString.h"
#include "Qo/Math.h"

namespace Qo {
class Material;
namespace Fp {
class Space;
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qo

namespace GUI {
class cGUIBasicFont;
}

class cRenderableTextObject;
class cGUIQOTextGroupNode;

class cGUIQOTextNode : public cGUIQOMovieNode {
public:
    static tAbstractClassRTI s_ClassRTI;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, float>("FontSize", &D::m_FontSize));
        record->AddProperty(new tManualRTIProperty<D, int>("Color", &D::SetColor, nullptr));
        record->AddProperty(new tManualRTIProperty<D, int>("SelectionColor", &D::SetSelectionColor, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, float>("Alpha", &D::m_Alpha));
        record->AddProperty(new tSimpleRTIProperty<D, float>("SelectionAlpha", &D::m_SelectionAlpha));
        record->AddProperty(new tSimpleRTIProperty<D, short>("VAlign", &D::m_VAlign));
        record->AddProperty(new tSimpleRTIProperty<D, short>("HAlign", &D::m_HAlign));
        record->AddProperty(new tSimpleRTIProperty<D, short>("RenderPriority", &D::m_RenderPriority));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("ToUpperCase", &D::m_ToUpperCase));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Large", &D::m_Large));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("CorrectPixels", &D::m_CorrectPixels));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("MaterialIndex", &D::m_MaterialIndex));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("LineSpacing", &D::m_LineSpacing));
    }

    float m_FontSize = -1.0f;
    short m_VAlign = 2;
    short m_HAlign = 4;
    short m_RenderPriority = -1;
    float m_Alpha = 0.5f;
    float m_SelectionAlpha = -1.0f;
    bool m_ToUpperCase = false;
    bool m_Large = false;
    bool m_CorrectPixels = true;
    signed char m_MaterialIndex = 0;
    signed char m_LineSpacing = 0;
    // The smallest size a text fitted into the box shrinks to; static and dynamic texts read it
    // from their cfg.
    short m_MinFontSize = 12;
    int32_t m_Color = -1;
    int32_t m_SelectionColor = -1;
    cRenderableTextObject* m_TextObject = nullptr;
    Qo::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    cGUIQOMovieNode* m_Parent = nullptr;

    cGUIQOTextNode() { m_TypeCode = Type_Text; }

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    void PostInitialize() override {}
    void Process(float) override {}
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    virtual GUI::cGUIBasicFont* GetFont() const = 0;
    // The shown text takes its rectangle's world matrix with its offset at once: code that moves a
    // text inside its box calls it, as a movie standing still computes no matrix again by itself.
    void PlaceText();

    Qo::ColorRgb3f GetColor() const { return Unpack(m_Color); }
    Qo::ColorRgb3f GetSelectionColor() const { return Unpack(m_SelectionColor); }
    void SetColor(int color) { m_Color = color; }
    void SetSelectionColor(int color) { m_SelectionColor = color; }
    // The text material of the object while shown.
    Qo::Material* GetTextMaterial() const;

protected:
    static Qo::ColorRgb3f Unpack(int32_t color);
    // The text properties shared by every text class.
    void CopyTextProperties(cGUIQOTextNode* clone, const cGUIQOMovieNode* parent) const;
    bool TakeTextObject(cGraphicsLib* lib, const Qo::IString& rectangleName);
    // Colours, alpha, priority, scene and visibility once the object holds its text.
    void FinishShow(cGraphicsLib* lib, Qo::Fp::Scene& scene);
    // Whether the parent's (or group's) placement is already applied.
    virtual bool PlacementValid() const;
};

class cGUIQODynamicTextNode : public cGUIQOTextNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQODynamicTextNode, tGUIMovieNodeClassRTI)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOTextNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Rectangle", &D::SetRectangle, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("Font", &D::SetFont, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, short>("MinFontSize", &D::m_MinFontSize));
    }

    Qo::IString m_RectangleName;
    int32_t m_FontIndex = 0;

    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    GUI::cGUIBasicFont* GetFont() const override;
    void SetRectangle(const Qo::PureString& name) { m_RectangleName = name; }
    void SetFont(const Qo::PureString& name);
};

class cGUIQOStaticTextNode : public cGUIQOTextNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOStaticTextNode, tGUIMovieNodeClassRTI)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOTextNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Rectangle", &D::SetRectangle, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Text", &D::SetTextKey, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("Font", &D::SetFont, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, short>("MinFontSize", &D::m_MinFontSize));
    }
    enum { UpperCaseCapacity = 256 };

    Qo::IString m_RectangleName;
    Qo::IString m_TextKey;
    short m_FontIndex = 0;

    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    GUI::cGUIBasicFont* GetFont() const override;
    void SetRectangle(const Qo::PureString& name) { m_RectangleName = name; }
    void SetTextKey(const Qo::PureString& key) { m_TextKey = key; }
    void SetFont(const Qo::PureString& name);
};

class cGUIQOSubTextNode : public cGUIQOTextNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOSubTextNode, tGUIMovieNodeClassRTI)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOTextNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, float>("OffsetX", &D::template SetPart<0>, nullptr));
        record->AddProperty(new tManualRTIProperty<D, float>("OffsetY", &D::template SetPart<1>, nullptr));
        record->AddProperty(new tManualRTIProperty<D, float>("SizeX", &D::template SetPart<2>, nullptr));
        record->AddProperty(new tManualRTIProperty<D, float>("SizeY", &D::template SetPart<3>, nullptr));
    }

    Qo::Point2_float m_Offset = {0, 0};
    Qo::Point2_float m_Size = {0, 0};
    // Which of OffsetX, OffsetY, SizeX, SizeY the cfg gave (bits 0 to 3).
    uint8_t m_Given = 0;

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    GUI::cGUIBasicFont* GetFont() const override;
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }
    cGUIQOTextGroupNode* GetGroup() const;
    template <int I> void SetPart(float value) {
        float* parts[4] = {&m_Offset.x, &m_Offset.y, &m_Size.x, &m_Size.y};
        *parts[I] = value;
        m_Given = uint8_t(m_Given | (1 << I));
    }

protected:
    bool PlacementValid() const override;
};

class cGUIQOTextGroupNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOTextGroupNode, tGUIMovieNodeClassRTI)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Rectangle", &D::SetRectangle, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("Font", &D::SetFont, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("MaterialIndex", &D::m_MaterialIndex));
    }

    signed char m_MaterialIndex = 0;
    signed char m_LineSpacing = 0;
    cGUIQOMovieNode* m_Parent = nullptr;
    Qo::IString m_RectangleName;
    int32_t m_FontIndex = 0;
    Qo::Fp::Space* m_Rectangle = nullptr;
    Qo::Material* m_TextMaterial = nullptr;
    bool m_WorldValid = false;

    cGUIQOTextGroupNode() { m_TypeCode = Type_TextGroup; }

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override { PostInitializeNodes(); }
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float dt) override { ProcessNodes(dt); }
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }
    void InvalidateWorldMatrix() override { m_WorldValid = false; }
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }
    void SetRectangle(const Qo::PureString& name) { m_RectangleName = name; }
    void SetFont(const Qo::PureString& name);
};
