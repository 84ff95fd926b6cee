/*
 * Puts text on rectangles of a movie's models. Show looks up the rectangle, font and text
 * material, borrows a text object from the graphics library and adds it to the scene; validation
 * moves the text along with its rectangle, and Hide gives the object back. Static texts fetch
 * their string by key, while the other kinds start without one and wait for code to supply it.
 * Sub-texts take all three resources from their text group, which must find them before it shows
 * its children. A node whose lookup failed still counts as shown but has no text object, so later
 * steps test for null.
 */
#include "GUI/GUIQOTextNodes.h"

#include "GUI/Font/GUIFont.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUITextCreator.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Space.h"
#include "Qo/TransformableKinds.h"
#include "Qo/Ucs2.h"

tAbstractClassRTI cGUIQOTextNode::s_ClassRTI(Qo::PureString("cGUIQOTextNode"));
QO_MOVIE_NODE_RTI_DEFINE(cGUIQODynamicTextNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOStaticTextNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOSubTextNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOTextGroupNode, tGUIMovieNodeClassRTI);

namespace {

// The font index of a name in the GUI's font storage; -1 when it is unknown.
int ClaimIndex(const Qo::PureString& name) {
    return GUI::gGUI.m_GraphicsLib.m_FontStorage.ClaimFontIndex(name);
}

// Gives null for -1, the index of an unknown name, and for indices past the end: with 3 fonts only
// 0 to 2 are served.
GUI::cGUIBasicFont* FontAt(int index) {
    const GUI::cGUIFontStorage& storage = GUI::gGUI.m_GraphicsLib.m_FontStorage;
    return index >= 0 && index < storage.GetCount() ? storage.ClaimFont(index) : nullptr;
}

Qo::Material* TextMaterialAt(cGraphicsLib* lib, int index) {
    return lib && index >= 0 && index < lib->m_TextMaterials.getCount()
               ? lib->m_TextMaterials[index].m_Material
               : nullptr;
}

// Null in three cases: the parent is not model-like, the name is not found, or the space is no
// maximum rectangle. The model finds spaces only while shown, so it has to be shown before its
// texts.
Qo::Fp::Transformable_MaxRectangle* RectangleIn(cGUIQOMovieNode* parent, const Qo::IString& name) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(parent);
    if (model == nullptr)
        return nullptr;
    return dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(model->FindSpaceByName(name.getPureString()));
}

void SetObjectVisibility(cRenderableTextObject* object, bool visible) {
    if (object != nullptr)
        GUISetSpaceVisibility(&object->m_Renderable, visible);
}

const Qo::PureUcs2& EmptyText() {
    // Static, because the function returns a reference; the buffer and the string must outlive the
    // call.
    static const unsigned short none[1] = {0};
    static const Qo::PureUcs2 empty(none, 0);
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetEmptyText() : empty;
}

} // namespace

// ---- cGUIQOTextNode ---------------------------------------------------------------------------

Qo::ColorRgb3f cGUIQOTextNode::Unpack(int32_t color) {
    // Unsigned, so the shifts bring in no sign bits. The top byte is ignored: 0xFF8000 gives red
    // 1, green 128 / 255 = 0.502 and blue 0.
    const uint32_t c = uint32_t(color);
    return Qo::ColorRgb3f{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                          float(c & 0xFF) / 255.0f};
}

void cGUIQOTextNode::Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) {
    m_Parent = parent;
    // A negative value means no selection alpha was given, and the normal one is used: with -1 and
    // an alpha of 0.8, both become 0.8. A given 0 is kept.
    if (m_SelectionAlpha < -0.5f)
        m_SelectionAlpha = m_Alpha;
}

Qo::Material* cGUIQOTextNode::GetTextMaterial() const {
    return m_TextObject ? m_TextObject->m_Material.get() : nullptr;
}

void cGUIQOTextNode::CopyTextProperties(cGUIQOTextNode* clone, const cGUIQOMovieNode* parent) const {
    clone->m_Name = m_Name;
    // A clone of a shown node must start as not shown, or its Show would return at once and never
    // take a text object.
    clone->m_Flags = uint16_t(m_Flags & ~(Flag_Shown | Flag_Processed));
    clone->m_FontSize = m_FontSize;
    clone->m_VAlign = m_VAlign;
    clone->m_HAlign = m_HAlign;
    clone->m_RenderPriority = m_RenderPriority;
    clone->m_Alpha = m_Alpha;
    clone->m_SelectionAlpha = m_SelectionAlpha;
    clone->m_ToUpperCase = m_ToUpperCase;
    clone->m_Large = m_Large;
    clone->m_CorrectPixels = m_CorrectPixels;
    clone->m_MaterialIndex = m_MaterialIndex;
    clone->m_LineSpacing = m_LineSpacing;
    clone->m_Color = m_Color;
    clone->m_SelectionColor = m_SelectionColor;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
}

void cGUIQOTextNode::FinishShow(cGraphicsLib*, Qo::Fp::Scene& scene) {
    m_TextObject->SetAlpha(m_Alpha);
    m_TextObject->SetColor(GetColor());
    if (Qo::Material* material = GetTextMaterial()) {
        // Below 1 the node has no priority of its own and remembers the material's, which Hide
        // writes back later. With -1 and a material at 40 the node keeps 40; with 7 the material
        // is set to 7.
        if (m_RenderPriority < 1)
            m_RenderPriority = short(int32_t(material->priority));
        else
            material->priority = uint32_t(int32_t(m_RenderPriority));
    }
    m_TextObject->AddRenderableTo(&scene);
}

// True means the text already stands where the model is. Without a model-like parent the answer is
// false, so the text is placed at each validation.
bool cGUIQOTextNode::PlacementValid() const {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_Parent);
    return model != nullptr && model->m_WorldValid;
}

void cGUIQOTextNode::ValidateWorldMatrix() {
    if (!PlacementValid())
        PlaceText();
}

void cGUIQOTextNode::PlaceText() {
    if (m_TextObject != nullptr && m_Rectangle != nullptr)
        m_TextObject->SetWorldMatrix(m_Rectangle->currentWorldMatrix());
}

void cGUIQOTextNode::Hide(cGraphicsLib*, Qo::Fp::Scene& scene) {
    if (m_TextObject != nullptr) {
        // Undoes changes made to the priority while the node was shown. The material is reached
        // through the text object, so this has to come before Release.
        if (Qo::Material* material = GetTextMaterial())
            material->priority = uint32_t(int32_t(m_RenderPriority));
        m_TextObject->RemoveRenderableFrom(&scene);
        m_TextObject->Release();
    }
    m_TextObject = nullptr;
    m_Rectangle = nullptr;
    SetFlag(Flag_Shown, false);
}

void cGUIQOTextNode::SetVisibility(bool visible) {
    // The flag is kept even while the node is not shown; Show applies it to the new text object at
    // its end.
    SetFlag(Flag_Visible, visible);
    if (IsShown())
        SetObjectVisibility(m_TextObject, visible);
}

// ---- dynamic and static texts -----------------------------------------------------------------

void cGUIQODynamicTextNode::SetFont(const Qo::PureString& name) {
    m_FontIndex = ClaimIndex(name);
}

GUI::cGUIBasicFont* cGUIQODynamicTextNode::GetFont() const {
    return FontAt(m_FontIndex);
}

cGUIQOMovieNode* cGUIQODynamicTextNode::Clone(const cGUIQOMovieNode* parent) const {
    auto* clone = new cGUIQODynamicTextNode();
    CopyTextProperties(clone, parent);
    clone->m_RectangleName = m_RectangleName;
    clone->m_FontIndex = m_FontIndex;
    clone->m_MinFontSize = m_MinFontSize;
    return clone;
}

// Marks the node shown and takes a text object set up on the named rectangle, the font and
// the text material; false, logged, when one of them is missing.
bool cGUIQOTextNode::TakeTextObject(cGraphicsLib* lib, const Qo::IString& rectangleName) {
    // Set before the lookups, so a node with a missing resource is reported once and not again at
    // each Show; Hide clears the flag and allows a new try.
    SetFlag(Flag_Shown, true);
    m_Rectangle = RectangleIn(m_Parent, rectangleName);
    GUI::cGUIBasicFont* font = GetFont();
    Qo::Material* material = TextMaterialAt(lib, m_MaterialIndex);
    if (m_Rectangle == nullptr || font == nullptr || material == nullptr) {
        ReportMissing(m_Rectangle == nullptr ? "rectangle"
                      : font == nullptr      ? "font"
                                             : "text material",
                      rectangleName.getPureString());
        // Both pointers are now null, which makes PlaceText and Hide skip the node.
        m_Rectangle = nullptr;
        return false;
    }
    const float size = m_FontSize > 0.0f ? m_FontSize : font->m_NativeSize;
    m_TextObject = lib->GetTextObject(m_MaterialIndex, m_Large);
    m_TextObject->Init(font, m_Rectangle, size, material, m_CorrectPixels);
    return true;
}

void cGUIQODynamicTextNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    if (!TakeTextObject(lib, m_RectangleName))
        return;
    FinishShow(lib, scene);
    // Starts empty: the text of a dynamic node comes from code after it is shown.
    m_TextObject->SetText(EmptyText(), 1, 4, 1.0f, true, 0.0f);
    SetObjectVisibility(m_TextObject, IsVisible());
}

void cGUIQOStaticTextNode::SetFont(const Qo::PureString& name) {
    // Stored as a short: -1 survives the narrowing, but an index above 32767 would not.
    m_FontIndex = short(ClaimIndex(name));
}

GUI::cGUIBasicFont* cGUIQOStaticTextNode::GetFont() const {
    return FontAt(m_FontIndex);
}

cGUIQOMovieNode* cGUIQOStaticTextNode::Clone(const cGUIQOMovieNode* parent) const {
    auto* clone = new cGUIQOStaticTextNode();
    CopyTextProperties(clone, parent);
    clone->m_RectangleName = m_RectangleName;
    clone->m_FontIndex = m_FontIndex;
    clone->m_TextKey = m_TextKey;
    // a clone starts again at the default smallest size
    clone->m_MinFontSize = 12;
    return clone;
}

void cGUIQOStaticTextNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    if (!TakeTextObject(lib, m_RectangleName))
        return;
    if (m_TextKey.getLength() == 0 || GUI::gGUI.m_Host == nullptr) {
        m_TextObject->SetScaleText(EmptyText(), m_VAlign, m_HAlign, m_FontSize, m_MinFontSize, 1.0f, true,
                                   m_LineSpacing);
    } else {
        const Qo::PureUcs2& text = GUI::gGUI.m_Host->GetText(m_TextKey.getPureString());
        if (m_ToUpperCase) {
            // The upper-cased copy is written into this buffer, which lives only to the end of the
            // block, so the text has to be set inside it.
            unsigned short buffer[UpperCaseCapacity];
            Qo::StaticUcs2 upper(buffer, UpperCaseCapacity);
            GUI::cGUITextCreator::MakeUpper(text, upper);
            m_TextObject->SetScaleText(upper, m_VAlign, m_HAlign, m_FontSize, m_MinFontSize, 1.0f, true,
                                       m_LineSpacing);
        } else {
            m_TextObject->SetScaleText(text, m_VAlign, m_HAlign, m_FontSize, m_MinFontSize, 1.0f, true,
                                       m_LineSpacing);
        }
    }
    FinishShow(lib, scene);
    SetObjectVisibility(m_TextObject, IsVisible());
}

// ---- sub-texts and text groups ----------------------------------------------------------------

cGUIQOTextGroupNode* cGUIQOSubTextNode::GetGroup() const {
    // The type code is checked first, so the static_cast is reached only for a text group.
    return m_Parent && m_Parent->m_TypeCode == Type_TextGroup ? static_cast<cGUIQOTextGroupNode*>(m_Parent)
                                                              : nullptr;
}

void cGUIQOSubTextNode::Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) {
    cGUIQOTextNode::Initialize(parent, lib);
    // One bit for each of the four values, 0xF when all are there. A gap is only logged and
    // loading goes on.
    if (m_Given != 0xF)
        GUILogMovie("movie sub-text %n: OffsetX, OffsetY, SizeX and SizeY must all be given; the missing "
                    "ones are 0",
                    m_Name.getPureString());
}

GUI::cGUIBasicFont* cGUIQOSubTextNode::GetFont() const {
    cGUIQOTextGroupNode* group = GetGroup();
    return group ? FontAt(group->m_FontIndex) : nullptr;
}

// Asks the group instead of a model node, since a sub-text's parent is the text group itself.
bool cGUIQOSubTextNode::PlacementValid() const {
    cGUIQOTextGroupNode* group = GetGroup();
    return group != nullptr && group->m_WorldValid;
}

cGUIQOMovieNode* cGUIQOSubTextNode::Clone(const cGUIQOMovieNode* parent) const {
    auto* clone = new cGUIQOSubTextNode();
    CopyTextProperties(clone, parent);
    // Nothing is lost once the clone is shown, because Show reads the spacing from the group
    // again.
    clone->m_LineSpacing = 0; // clones drop their line spacing
    clone->m_Offset = m_Offset;
    clone->m_Size = m_Size;
    clone->m_Given = m_Given;
    return clone;
}

void cGUIQOSubTextNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    cGUIQOTextGroupNode* group = GetGroup();
    m_Rectangle = group ? dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(group->m_Rectangle) : nullptr;
    GUI::cGUIBasicFont* font = GetFont();
    Qo::Material* material = group ? group->m_TextMaterial : nullptr;
    if (m_Rectangle == nullptr || font == nullptr || material == nullptr) {
        ReportMissing(m_Rectangle == nullptr ? "rectangle"
                      : font == nullptr      ? "font"
                                             : "text material",
                      group ? group->m_RectangleName.getPureString() : Qo::PureString());
        m_Rectangle = nullptr;
        return;
    }
    // The group cannot be null from here on: without one m_Rectangle would be null and the
    // function would have returned.
    m_LineSpacing = group->m_LineSpacing;
    const float size = m_FontSize > 0.0f ? m_FontSize : font->m_NativeSize;
    m_TextObject = lib->GetTextObject(group->m_MaterialIndex, m_Large);
    m_TextObject->Init(font, m_Rectangle, m_Offset, m_Size, size, material, m_CorrectPixels);
    FinishShow(lib, scene);
    SetObjectVisibility(m_TextObject, IsVisible());
}

void cGUIQOTextGroupNode::SetFont(const Qo::PureString& name) {
    m_FontIndex = ClaimIndex(name);
}

void cGUIQOTextGroupNode::Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) {
    m_Parent = parent;
    // Passes itself as the parent, unlike a plain group, because the sub-texts read their font,
    // rectangle and material from it.
    InitializeNodes(this, lib);
}

cGUIQOMovieNode* cGUIQOTextGroupNode::Clone(const cGUIQOMovieNode* parent) const {
    auto* clone = new cGUIQOTextGroupNode();
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    clone->m_RectangleName = m_RectangleName;
    clone->m_FontIndex = m_FontIndex;
    clone->m_MaterialIndex = m_MaterialIndex;
    clone->m_LineSpacing = m_LineSpacing;
    CloneNodesTo(clone);
    return clone;
}

void cGUIQOTextGroupNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_Parent);
    // Rectangle and material must be set before ShowNodes, since each sub-text reads them in its
    // own Show. A missing one is not reported here but by the sub-texts.
    m_Rectangle = model ? model->FindSpaceByName(m_RectangleName.getPureString()) : nullptr;
    m_TextMaterial = TextMaterialAt(lib, m_MaterialIndex);
    ShowNodes(lib, scene);
    m_WorldValid = false;
}

void cGUIQOTextGroupNode::ValidateWorldMatrix() {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_Parent);
    // The sub-texts read this flag during ValidateNodes, so it is cleared before and set after.
    // When the model has moved, the flag goes false, the sub-texts are placed, and it turns true;
    // while the model stays valid, they are left alone.
    if (model == nullptr || !model->m_WorldValid)
        m_WorldValid = false;
    ValidateNodes();
    m_WorldValid = true;
}

void cGUIQOTextGroupNode::Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    // Sub-texts hold their own rectangle pointers and clear them in their own Hide, so they do not
    // need this one any more.
    m_Rectangle = nullptr;
    HideNodes(lib, scene);
    SetFlag(Flag_Shown, false);
}
