/*
 * Ties a shared reference to a movie to a raw pointer to one node of its tree, and turns requests
 * on that node into changes to the model, plane, text or material behind it. Set picks the node,
 * and the shared reference keeps the tree that owns it alive until another Set or Invalidate. The
 * operations dispatch on the node's type code and then use static_cast, so they rely on m_TypeCode
 * matching the node's real class. A kind that an operation has no use for is either logged through
 * ReportKind or passed over, and the caller gets null or a neutral result. The matrix, border and
 * priority operations take the node as a parameter because they call themselves on its children.
 */
#include "GUI/GUIQOMovieNodeOwner.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GUITextCreator.h"
#include "GUI/RenderableTextObject.h"
#include "Qo/Config.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"

#include <cmath>
#include <cstring>

namespace {

typedef cGUIQOMovieNode N;

// The material flag that makes a material apply its parameters again.
const uint32_t kParametersChanged = 0x1000000u;

// The ramp ends a degenerate axis gets.
const float kDegenerate = 10000.0f;

// A null node yields -1, which matches no type code, so it lands in the default branch of the
// switches below and fails the single-kind tests without a null check of its own.
int Kind(const cGUIQOMovieNode* node) {
    return node ? node->m_TypeCode : -1;
}

// The four float values of an effect parameter.
void WriteFloats(Qo::EffectMaterial* material, int index, const float (&values)[4]) {
    // Copies each float's bit pattern into the parameter word with no numeric conversion, so 1.0f
    // is stored as 0x3F800000.
    for (int i = 0; i < 4; ++i)
        std::memcpy(&material->parameters[index].words[i], &values[i], sizeof(float));
    // The flag is or-ed in after the values are written, leaving the other flag bits as they were;
    // without it the material would not pick up the new values.
    material->flagWord |= kParametersChanged;
}

// Steps 3, 5, 6 and 7 of a fade border on local points; a material without both
// parameters is left alone.
void WriteBorder(Qo::Material* material, const Qo::Point2_float (&p)[4]) {
    // dynamic_cast of null gives null, so a null material ends here as well; SetBorder relies on
    // that for planes and text.
    auto* effect = dynamic_cast<Qo::EffectMaterial*>(material);
    if (effect == nullptr)
        return;
    const int horizontal = effect->findParameterIndexByName(Qo::PureString("fadeHorizontal"));
    const int vertical = effect->findParameterIndexByName(Qo::PureString("fadeVertical"));
    // Both indices are checked before anything is written, so a material never ends up with a
    // border on one axis only.
    if (horizontal < 0 || vertical < 0)
        return;
    // Each axis is handled on its own: one ramp runs from v0 to v1 and the other from v3 back to
    // v2. Points 0 and 3 therefore give the outer ends and points 1 and 2 the inner ends.
    for (int axis = 0; axis < 2; ++axis) {
        const float v0 = axis == 0 ? p[0].x : p[0].y;
        const float v1 = axis == 0 ? p[1].x : p[1].y;
        const float v2 = axis == 0 ? p[2].x : p[2].y;
        const float v3 = axis == 0 ? p[3].x : p[3].y;
        float a, b;
        // Coinciding ends would divide by zero, so the ramp becomes a very steep step whose sign
        // follows the direction from v0 to v3. With v0 = v1 = 0 and v3 = 100, a is 10000, the same
        // sign as an ordinary ramp in that direction.
        if (std::fabs(v1 - v0) < 1e-16f)
            a = (v3 - v0 < 0.0f) ? -kDegenerate : kDegenerate;
        else
            a = 1.0f / (v1 - v0);
        // This ramp runs against the first one, so its sign is opposite: with v2 = v3 = 100 and v0
        // = 0, b is -10000.
        if (std::fabs(v2 - v3) < 1e-16f)
            b = (v3 - v0 > -0.0f) ? -kDegenerate : kDegenerate;
        else
            b = 1.0f / (v2 - v3);
        // With v = 0, 10, 90, 100 the values are 1, 0.1, -0.1, -9. The first value minus a * x is
        // then 1 at v0 and 0 at v1, and the last value minus b * x is 1 at v3 and 0 at v2.
        const float values[4] = {v0 * a + 1.0f, a, b, v3 * b + 1.0f};
        WriteFloats(effect, axis == 0 ? horizontal : vertical, values);
    }
}

void ApplyPriority(Qo::Material* material, int priority) {
    if (material != nullptr)
        material->priority = uint32_t(priority);
}

} // namespace

// A null node is passed over quietly, so an owner that was never set or whose path found nothing
// does not fill the log. Any other mismatch is logged on each call, with no once-per-node limit.
void cGUIQOMovieNodeOwner::ReportKind(const char* operation, const cGUIQOMovieNode* node) const {
    if (node == nullptr)
        return;
    GUILogMovie("movie node owner: %n does not apply to node %n of kind %n", Qo::PureString(operation),
                node->m_Name.getPureString(), int(node->m_TypeCode));
}

// The path starts with the root's own name. If nothing matches, the movie is still held but m_Node
// is null, and the operations on it then do nothing or return their neutral result.
void cGUIQOMovieNodeOwner::Set(const Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& path) {
    m_Movie = movie;
    m_Node = movie ? movie->GetNode(path) : nullptr;
}

// The node must belong to the given movie, because only that movie is kept alive; this is not
// checked here.
void cGUIQOMovieNodeOwner::Set(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node) {
    m_Movie = movie;
    m_Node = node;
}

// The node pointer is cleared first, since dropping the last reference to the movie deletes the
// tree the node lives in.
void cGUIQOMovieNodeOwner::Invalidate() {
    m_Node = nullptr;
    m_Movie = Qo::SharedPointer<cGUIQOMovie>();
}

// The path starts with the name of a child, not of the held node: with the owner on
// "Root.Buttons", the path "Options" finds "Root.Buttons.Options". Children are tried in file
// order and the first match wins.
cGUIQOMovieNode* cGUIQOMovieNodeOwner::FindNodeByName(const Qo::PureString& path) const {
    if (m_Node == nullptr)
        return nullptr;
    for (int i = 0; i < m_Node->m_Children.getCount(); ++i)
        if (cGUIQOMovieNode* found = m_Node->m_Children[i]->GetNode(path))
            return found;
    return nullptr;
}

// The result can be null for a model node too, when the node has no model at the moment; that case
// is not logged.
Qo::Fp::Model* cGUIQOMovieNodeOwner::AsModel() const {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_Node);
    if (model == nullptr) {
        ReportKind("AsModel", m_Node);
        return nullptr;
    }
    return model->GetModel();
}

cGameGUIQOAnim* cGUIQOMovieNodeOwner::AsAnim() const {
    if (Kind(m_Node) != N::Type_Anim) {
        ReportKind("AsAnim", m_Node);
        return nullptr;
    }
    // The player is a member of the node, so the pointer is valid only as long as the node is.
    return &static_cast<cGUIQOAnimNode*>(m_Node)->m_Player;
}

cGUIQOPlaneNode* cGUIQOMovieNodeOwner::AsPlane() const {
    if (Kind(m_Node) != N::Type_Plane) {
        ReportKind("AsPlane", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQOPlaneNode*>(m_Node);
}

// For planes and space owners the result is also null, without a log entry, when the space is
// missing or is not a Transformable.
Qo::Fp::Transformable* cGUIQOMovieNodeOwner::AsSpace() const {
    switch (Kind(m_Node)) {
    case N::Type_RectangleArea:
        return static_cast<cGUIQORectangleAreaNode*>(m_Node)->m_Rectangle;
    case N::Type_Plane:
        return dynamic_cast<Qo::Fp::Transformable*>(static_cast<cGUIQOPlaneNode*>(m_Node)->m_PlaneSpace);
    case N::Type_SpaceOwner:
        return dynamic_cast<Qo::Fp::Transformable*>(static_cast<cGUIQOSpaceOwnerNode*>(m_Node)->m_Space);
    default:
        ReportKind("AsSpace", m_Node);
        return nullptr;
    }
}

cRenderableTextObject* cGUIQOMovieNodeOwner::AsText() const {
    if (Kind(m_Node) != N::Type_Text) {
        ReportKind("AsText", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQOTextNode*>(m_Node)->m_TextObject;
}

cGUIQORectangleAreaNode* cGUIQOMovieNodeOwner::AsArea() const {
    if (Kind(m_Node) != N::Type_RectangleArea) {
        ReportKind("AsArea", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQORectangleAreaNode*>(m_Node);
}

const Qo::Config* cGUIQOMovieNodeOwner::AsData() const {
    if (Kind(m_Node) != N::Type_Data) {
        ReportKind("AsData", m_Node);
        return nullptr;
    }
    return static_cast<cGUIQODataNode*>(m_Node)->m_Data.getStruct();
}

// The index matters only for space owners and planes; material and text nodes have a single
// material and ignore it. A plane is asked whether it has the surface first, and an absent one
// gives null without a log entry.
Qo::Material* cGUIQOMovieNodeOwner::AsMaterial(int index) const {
    switch (Kind(m_Node)) {
    case N::Type_SpaceOwner:
        return static_cast<cGUIQOSpaceOwnerNode*>(m_Node)->GetMaterial(index);
    case N::Type_Material:
        return static_cast<cGUIQOMaterialNode*>(m_Node)->m_Material;
    case N::Type_Plane: {
        auto* plane = static_cast<cGUIQOPlaneNode*>(m_Node);
        return plane->HasSurface(index) ? plane->GetMaterial(index) : nullptr;
    }
    case N::Type_Text:
        return static_cast<cGUIQOTextNode*>(m_Node)->GetTextMaterial();
    default:
        ReportKind("AsMaterial", m_Node);
        return nullptr;
    }
}

void cGUIQOMovieNodeOwner::Show() {
    if (m_Node != nullptr)
        m_Node->SetVisibility(true);
}

void cGUIQOMovieNodeOwner::Hide() {
    if (m_Node != nullptr)
        m_Node->SetVisibility(false);
}

// Needs both the movie and the node to be shown. It reads Flag_Shown, not Flag_Visible, so a node
// marked visible in a movie that is not shown still counts as not visible.
bool cGUIQOMovieNodeOwner::IsVisible() const {
    return m_Node != nullptr && m_Movie && m_Movie->m_Shown && m_Node->IsShown();
}

// Returns 2.0f when there is nothing to test against: no node, an unsuitable kind, no space or no
// renderable. Text and rectangle areas answer directly, while the other kinds only choose a space
// for the shared test at the end.
float cGUIQOMovieNodeOwner::IntersectSegmentMin(const Qo::Point3_float& start,
                                                const Qo::Vector3_float& segment) const {
    const Qo::Fp::Space* space = nullptr;
    switch (Kind(m_Node)) {
    case N::Type_SpaceOwner:
        space = static_cast<cGUIQOSpaceOwnerNode*>(m_Node)->m_Space;
        break;
    case N::Type_Plane:
        space = static_cast<cGUIQOPlaneNode*>(m_Node)->m_PlaneSpace;
        break;
    case N::Type_Text: {
        auto* rectangle = static_cast<cGUIQOTextNode*>(m_Node)->m_Rectangle;
        return rectangle ? rectangle->intersectSegmentMin(start, segment) : 2.0f;
    }
    case N::Type_RectangleArea:
        return static_cast<cGUIQORectangleAreaNode*>(m_Node)->IntersectSegmentMin(start, segment);
    case N::Type_ClipArea:
        space = static_cast<cGUIQOClipAreaNode*>(m_Node)->m_Rectangle;
        break;
    default:
        ReportKind("IntersectSegmentMin", m_Node);
        return 2.0f;
    }
    if (space == nullptr || !space->renderable)
        return 2.0f;
    const Qo::Fp::RenderableSurface* hit = nullptr;
    return space->renderable->intersectSegmentMin(*space, start, segment, hit);
}

// Places the node by its world matrix. Every child of a group receives the same matrix, so offsets
// between the children are not kept.
void cGUIQOMovieNodeOwner::SetWorldMatrix(cGUIQOMovieNode* node, const Qo::Matrix_float& m) {
    switch (Kind(node)) {
    case N::Type_Model: {
        Qo::Fp::Model* model = static_cast<cGUIQOModelNode*>(node)->GetModel();
        if (model != nullptr)
            if (auto* root = dynamic_cast<Qo::Fp::Transformable*>(model->root))
                root->setWorldMatrix(m);
        // Runs even when the model or its root is missing, so whatever the node derived from the
        // old matrix is marked stale in any case.
        node->InvalidateWorldMatrix();
        break;
    }
    case N::Type_Plane:
        if (auto* space =
                dynamic_cast<Qo::Fp::Transformable*>(static_cast<cGUIQOPlaneNode*>(node)->m_PlaneSpace))
            space->setWorldMatrix(m);
        break;
    case N::Type_RectangleArea:
        if (auto* rectangle = static_cast<cGUIQORectangleAreaNode*>(node)->m_Rectangle)
            rectangle->setWorldMatrix(m);
        break;
    case N::Type_Group:
        for (int i = 0; i < node->m_Children.getCount(); ++i)
            SetWorldMatrix(node->m_Children[i], m);
        break;
    default:
        ReportKind("SetWorldMatrix", node);
        break;
    }
}

// Reaches models directly or through nested groups. Other kinds end the descent quietly, so a
// mixed group causes no log entries.
void cGUIQOMovieNodeOwner::InvalidateWorldMatrix(cGUIQOMovieNode* node) {
    switch (Kind(node)) {
    case N::Type_Model:
        node->InvalidateWorldMatrix();
        break;
    case N::Type_Group:
        for (int i = 0; i < node->m_Children.getCount(); ++i)
            InvalidateWorldMatrix(node->m_Children[i]);
        break;
    default:
        break;
    }
}

// The clip owner supplies the four world points and this owner's node receives them. The surface
// number matters only if that node is a plane.
void cGUIQOMovieNodeOwner::SetWorldBorder(const cGUIQOMovieNodeOwner& clip, int surface) {
    if (Kind(clip.m_Node) != N::Type_ClipArea) {
        ReportKind("SetWorldBorder", clip.m_Node);
        return;
    }
    const Qo::Point3_float* border = static_cast<cGUIQOClipAreaNode*>(clip.m_Node)->m_WorldBorder;
    SetWorldBorder(m_Node, border[0], border[1], border[2], border[3], surface);
}

void cGUIQOMovieNodeOwner::SetWorldBorder(cGUIQOMovieNode* node, const Qo::Point3_float& p0,
                                          const Qo::Point3_float& p1, const Qo::Point3_float& p2,
                                          const Qo::Point3_float& p3, int surface) {
    Qo::Material* material = nullptr;
    const Qo::Fp::Space* space = nullptr;
    switch (Kind(node)) {
    case N::Type_Model:
    case N::Type_Group:
        // Children always get surface 0, whatever the caller passed.
        for (int i = 0; i < node->m_Children.getCount(); ++i)
            SetWorldBorder(node->m_Children[i], p0, p1, p2, p3, 0);
        return;
    case N::Type_SpaceOwner: {
        auto* owner = static_cast<cGUIQOSpaceOwnerNode*>(node);
        material = owner->GetMaterial(0);
        space = owner->m_Space;
        break;
    }
    case N::Type_Plane: {
        auto* plane = static_cast<cGUIQOPlaneNode*>(node);
        if (!plane->HasSurface(surface))
            return;
        material = plane->GetMaterial(surface);
        space = plane->m_PlaneSpace;
        break;
    }
    case N::Type_Text: {
        auto* text = static_cast<cGUIQOTextNode*>(node);
        material = text->GetTextMaterial();
        space = text->m_TextObject ? &text->m_TextObject->m_Renderable : nullptr;
        break;
    }
    // These kinds are skipped without a log entry, so a border can be set on a whole group that
    // contains them.
    case N::Type_Anim:
    case N::Type_Material:
    case N::Type_RectangleArea:
    case N::Type_ClipArea:
        return;
    default:
        ReportKind("SetWorldBorder", node);
        return;
    }
    if (material == nullptr || space == nullptr)
        return;
    // The effect parameters are in the space's own coordinates, so the world points go through the
    // inverse matrix and lose their z. For a space merely moved by 100 along x, world (110, 5, 0)
    // becomes local (10, 5). The result is fixed at this moment: if the space moves later, the
    // border moves with it until it is set again.
    Qo::Matrix_float inverse;
    space->currentWorldMatrix().getInverse(inverse);
    const Qo::Point3_float world[4] = {p0, p1, p2, p3};
    Qo::Point2_float local[4];
    for (int i = 0; i < 4; ++i) {
        const Qo::Point3_float l = inverse.transform(world[i]);
        local[i] = Qo::Point2_float{l.x, l.y};
    }
    WriteBorder(material, local);
}

// Takes points already in local coordinates and applies no matrix. The children of a group all get
// the same numbers, each reading them in its own space, whereas SetWorldBorder converts per child.
// A model node is not descended into here but logged.
void cGUIQOMovieNodeOwner::SetBorder(cGUIQOMovieNode* node, const Qo::Point2_float& p0,
                                     const Qo::Point2_float& p1, const Qo::Point2_float& p2,
                                     const Qo::Point2_float& p3, int surface) {
    const Qo::Point2_float local[4] = {p0, p1, p2, p3};
    switch (Kind(node)) {
    case N::Type_SpaceOwner:
        if (Qo::Material* material = static_cast<cGUIQOSpaceOwnerNode*>(node)->GetMaterial(0))
            WriteBorder(material, local);
        return;
    case N::Type_Material:
        return;
    case N::Type_Plane: {
        auto* plane = static_cast<cGUIQOPlaneNode*>(node);
        if (plane->HasSurface(surface))
            WriteBorder(plane->GetMaterial(surface), local);
        return;
    }
    case N::Type_Text:
        WriteBorder(static_cast<cGUIQOTextNode*>(node)->GetTextMaterial(), local);
        return;
    case N::Type_Group:
        for (int i = 0; i < node->m_Children.getCount(); ++i)
            SetBorder(node->m_Children[i], p0, p1, p2, p3, 0);
        return;
    default:
        ReportKind("SetBorder", node);
        return;
    }
}

// Sets the priority to the node's configured value plus delta, so repeated calls do not add up:
// with a configured 5, delta 10 gives 15 each time, and delta 0 restores 5.
void cGUIQOMovieNodeOwner::SetRenderPriority(cGUIQOMovieNode* node, int delta) {
    // The loop after the switch reads the children, so a null node has to leave before it.
    if (node == nullptr)
        return;
    switch (Kind(node)) {
    case N::Type_SpaceOwner: {
        auto* owner = static_cast<cGUIQOSpaceOwnerNode*>(node);
        ApplyPriority(owner->GetMaterial(0), owner->m_RenderPriority + delta);
        break;
    }
    case N::Type_Plane: {
        auto* plane = static_cast<cGUIQOPlaneNode*>(node);
        // Only surface 0 follows the delta; a plane's further surfaces keep their priority.
        if (plane->HasSurface(0))
            ApplyPriority(plane->GetMaterial(0), plane->m_RenderPriority + delta);
        break;
    }
    case N::Type_Text: {
        auto* text = static_cast<cGUIQOTextNode*>(node);
        ApplyPriority(text->GetTextMaterial(), int(text->m_RenderPriority) + delta);
        break;
    }
    case N::Type_Material: {
        auto* material = static_cast<cGUIQOMaterialNode*>(node);
        ApplyPriority(material->m_Material, material->m_RenderPriority + delta);
        return;
    }
    default:
        break;
    }
    for (int i = 0; i < node->m_Children.getCount(); ++i)
        SetRenderPriority(node->m_Children[i], delta);
}

// Gives the text setters one check for both conditions: the node is a text and its text object
// exists. A missing text object is not logged, so the setters then simply do nothing.
cGUIQOTextNode* cGUIQOMovieNodeOwner::TextNode(const char* operation) const {
    if (Kind(m_Node) != N::Type_Text) {
        ReportKind(operation, m_Node);
        return nullptr;
    }
    auto* text = static_cast<cGUIQOTextNode*>(m_Node);
    return text->m_TextObject ? text : nullptr;
}

void cGUIQOMovieNodeOwner::SetScaleText(const Qo::PureUcs2& text, float size, float minSize) {
    cGUIQOTextNode* node = TextNode("SetScaleText");
    if (node == nullptr)
        return;
    // A size of zero or less stands for the node's own font size.
    if (size <= 0.0f)
        size = node->m_FontSize;
    if (node->m_ToUpperCase) {
        unsigned short buffer[UpperCaseCapacity];
        Qo::StaticUcs2 upper(buffer, UpperCaseCapacity);
        GUI::cGUITextCreator::MakeUpper(text, upper);
        node->m_TextObject->SetScaleText(upper, node->m_VAlign, node->m_HAlign, size, minSize, 1.0f, true,
                                         0.0f);
    } else {
        node->m_TextObject->SetScaleText(text, node->m_VAlign, node->m_HAlign, size, minSize, 1.0f, true,
                                         0.0f);
    }
}

// Without withAlpha only the colour changes and the text keeps its current alpha, for instance one
// set by a running fade.
void cGUIQOMovieNodeOwner::SetDefaultTextColor(bool withAlpha) {
    if (cGUIQOTextNode* node = TextNode("SetDefaultTextColor")) {
        node->m_TextObject->SetColor(node->GetColor());
        if (withAlpha)
            node->m_TextObject->SetAlpha(node->m_Alpha);
    }
}

void cGUIQOMovieNodeOwner::SetSelectionTextColor(bool withAlpha) {
    if (cGUIQOTextNode* node = TextNode("SetSelectionTextColor")) {
        node->m_TextObject->SetColor(node->GetSelectionColor());
        if (withAlpha)
            node->m_TextObject->SetAlpha(node->m_SelectionAlpha);
    }
}

// Blends linearly from the default colour at t = 0 to the selection colour at t = 1: red 0.2 and
// 1.0 at t = 0.25 give 0.75 * 0.2 + 0.25 * 1.0 = 0.4. t is not clamped, so values outside 0 to 1
// go past the two colours.
void cGUIQOMovieNodeOwner::AnimateSelectionColor(float t, bool withAlpha) {
    cGUIQOTextNode* node = TextNode("AnimateSelectionColor");
    if (node == nullptr)
        return;
    const Qo::ColorRgb3f a = node->GetColor();
    const Qo::ColorRgb3f b = node->GetSelectionColor();
    const float u = 1.0f - t;
    node->m_TextObject->SetColor(Qo::ColorRgb3f{u * a.r + t * b.r, u * a.g + t * b.g, u * a.b + t * b.b});
    if (withAlpha)
        node->m_TextObject->SetAlpha(u * node->m_Alpha + t * node->m_SelectionAlpha);
}
