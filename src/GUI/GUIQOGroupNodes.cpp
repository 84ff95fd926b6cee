// Group, linked group, dummy link, data, rectangle area and clip area nodes.

#include "GUI/GUIQOMovieNodes.h"

#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/Model.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Qo/TransformableKinds.h"

QO_MOVIE_NODE_RTI_DEFINE(cGUIQOGroupNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOLinkedGroupNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIDummyLinkNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQODataNode, tGUIMovieDataNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQORectangleAreaNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOClipAreaNode, tGUIMovieNodeClassRTI);

namespace {

// Looks up a named space in the parent's model; an empty name stands for the model's root. Null
// comes back when the parent is no model node, has no model or lacks the name. The nodes below
// keep the result only from Show to Hide.
Qo::Fp::Space* FindInParent(cGUIQOMovieNode* parent, const Qo::IString& name) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(parent);
    if (!model)
        return nullptr;
    if (name.getLength() == 0) {
        Qo::Fp::Model* m = model->GetModel();
        return m ? m->root : nullptr;
    }
    return model->FindSpaceByName(name.getPureString());
}

// False is the signal for child nodes to recompute, so they must be validated before the parent's
// flag returns to true. cGUIQOLinkedGroupNode::ValidateWorldMatrix keeps that order. A parent that
// is no model node counts as valid, leaving nothing to follow.
bool ParentWorldValid(cGUIQOMovieNode* parent) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(parent);
    return !model || model->m_WorldValid;
}

} // namespace

// ---- cGUIQOGroupNode ---------------------------------------------------------------------------

cGUIQOGroupNode::cGUIQOGroupNode() {
    m_TypeCode = Type_Group;
    m_Flags = Flag_Processed | Flag_Visible;
}

void cGUIQOGroupNode::Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) {
    m_Parent = parent;
    // The children get the group's parent, not the group: a plain group has no model of its own,
    // and names in the children are looked up in the model node above it.
    InitializeNodes(parent, lib);
}

void cGUIQOGroupNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    // Set before the children are shown and, in Hide, cleared after they are hidden, so the group
    // reads as shown throughout both passes.
    SetFlag(Flag_Shown, true);
    ShowNodes(lib, scene);
}

void cGUIQOGroupNode::Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (!IsShown())
        return;
    HideNodes(lib, scene);
    SetFlag(Flag_Shown, false);
}

cGUIQOMovieNode* cGUIQOGroupNode::Clone(const cGUIQOMovieNode* parent) const {
    // The clone starts with the constructor's flags, so it is not shown even when the source is.
    cGUIQOGroupNode* clone = new cGUIQOGroupNode();
    clone->m_Name = m_Name;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    // the children bind to the group's parent, as Initialize does
    for (const cGUIQOMovieNode* child : m_Children)
        clone->m_Children.add(child->Clone(parent));
    return clone;
}

// ---- cGUIQOLinkedGroupNode ---------------------------------------------------------------------

void cGUIQOLinkedGroupNode::Initialize(cGUIQOMovieNode*, cGraphicsLib* lib) {
    // The given parent is ignored and the children bind to this node, whose GetModel forwards to
    // the host found by Show. That way they can be initialized before the host is known.
    InitializeNodes(this, lib);
}

void cGUIQOLinkedGroupNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    // Set before the host lookup, so after a missing host the node still counts as shown: a
    // further Show does nothing until Hide has cleared the flag.
    SetFlag(Flag_Shown, true);
    cGUIQOMovieNode* host = m_HostMovie && m_HostMovie->m_Root
                                ? m_HostMovie->m_Root->GetNode(m_ParentNodePath.getPureString())
                                : nullptr;
    if (!host) {
        ReportMissing("host node", m_ParentNodePath.getPureString());
        return;
    }
    m_HostNode = host;
    m_ParentModelNode = AsModelNode(host);
    // Joins the host's children for as long as it is shown; Hide takes it out again through
    // RemoveNode.
    host->m_Children.add(this);
    m_OffsetMatrixSet = false;
    m_WorldValid = true;
    ShowNodes(lib, scene);
}

void cGUIQOLinkedGroupNode::Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (!IsShown())
        return;
    // Null when Show found no host; there is then nothing to leave.
    if (m_HostNode)
        m_HostNode->RemoveNode(this);
    HideNodes(lib, scene);
    m_HostNode = nullptr;
    m_ParentModelNode = nullptr;
    SetFlag(Flag_Shown, false);
}

void cGUIQOLinkedGroupNode::ValidateWorldMatrix() {
    // A valid group takes over the host's state, while one already invalid stays so even under a
    // valid host. The children then see the flag as it stands, and only afterwards is it set to
    // true. Setting it earlier would make clip areas and dummy links skip their update.
    if (m_WorldValid && m_ParentModelNode)
        m_WorldValid = m_ParentModelNode->m_WorldValid;
    ValidateNodes();
    m_WorldValid = true;
}

Qo::Fp::Model* cGUIQOLinkedGroupNode::GetModel() const {
    // Null before Show, after Hide and when the host is no model node.
    return m_ParentModelNode ? m_ParentModelNode->GetModel() : nullptr;
}

Qo::Fp::Model* cGUIQOLinkedGroupNode::GetModel(int index) const {
    return m_ParentModelNode ? m_ParentModelNode->GetModel(index) : nullptr;
}

cGUIQOMovieNode* cGUIQOLinkedGroupNode::Clone(const cGUIQOMovieNode*) const {
    cGUIQOLinkedGroupNode* clone = new cGUIQOLinkedGroupNode();
    clone->m_Name = m_Name;
    clone->m_HostMovie = m_HostMovie;
    clone->m_ParentNodePath = m_ParentNodePath;
    // the stored model keys travel too, unused as in the original
    clone->m_ModelIndex = m_ModelIndex;
    clone->m_PosDummyName = m_PosDummyName;
    clone->m_Abstract = m_Abstract;
    // The host node and parent model node are not copied; the clone finds its own in Show.
    CloneNodesTo(clone);
    return clone;
}

// ---- cGUIDummyLinkNode -------------------------------------------------------------------------

void cGUIDummyLinkNode::Show(cGraphicsLib*, Qo::Fp::Scene&) {
    SetFlag(Flag_Shown, true);
    // There is no check for an earlier Show, so a repeated call looks the space up afresh.
    m_DummySpace = FindInParent(m_Parent, m_DummyName);
    if (!m_DummySpace)
        ReportMissing("dummy", m_DummyName.getPureString());
}

void cGUIDummyLinkNode::ValidateWorldMatrix() {
    // Work is done only while the parent is invalid. A target linked under a valid parent is
    // therefore not placed here until the parent's next invalidation.
    if (ParentWorldValid(m_Parent) || !m_DummySpace)
        return;
    if (m_LinkedTransformable)
        m_LinkedTransformable->setWorldMatrix(m_DummySpace->currentWorldMatrix());
    if (m_LinkedNode) {
        // Invalidated first so that the validation has work to do even if the linked node still
        // counted as valid.
        m_LinkedNode->InvalidateWorldMatrix();
        m_LinkedNode->ValidateWorldMatrix();
    }
}

void cGUIDummyLinkNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    m_DummySpace = nullptr;
    // The links go along with the space, so whoever set them must set them again after the next
    // Show.
    m_LinkedTransformable = nullptr;
    m_LinkedNode = nullptr;
    SetFlag(Flag_Shown, false);
}

cGUIQOMovieNode* cGUIDummyLinkNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIDummyLinkNode* clone = new cGUIDummyLinkNode();
    clone->m_Name = m_Name;
    clone->m_DummyName = m_DummyName;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}

// ---- cGUIQODataNode ----------------------------------------------------------------------------

cGUIQODataNode::cGUIQODataNode() {
    m_TypeCode = Type_Data;
}

void cGUIQODataNode::SerializeFrom(const Qo::ConfigNode& entry, bool, cConfigSerializer*) {
    m_Name = entry.name;
    m_Data = entry.value;
}

// Accepts the value only when this node is the last object on the serializer's stack, since its
// name is taken from there. In other cases a message is logged and name and data stay as they
// were.
void cGUIQODataNode::SerializeFrom(const Qo::ConfigValue& value, bool, cConfigSerializer* serializer) {
    // The serializer hands a created object its group in this form (after a template's, which
    // the node's own group then replaces): the object's pushed name is the group's name.
    if (serializer && serializer->m_ObjectStack.getCount() > 0 &&
        serializer->m_ObjectStack.getLast().object.object == static_cast<cGUIQOMovieNode*>(this)) {
        m_Name = serializer->m_ObjectStack.getLast().name.getPureString();
        m_Data = value;
        // The check only logs: m_Data already holds the whole group, its "Template" entry
        // included.
        const Qo::Config* group = value.getStruct();
        if (group && group->findConfigValue(Qo::PureString("Template")))
            GUILogMovie("movie data node %n: a data node takes no template; its \"Template\" is ignored",
                        m_Name.getPureString());
        return;
    }
    GUILogMovie("movie data node %n: a data node takes no template; ignored", m_Name.getPureString());
}

cGUIQOMovieNode* cGUIQODataNode::Clone(const cGUIQOMovieNode*) const {
    cGUIQODataNode* clone = new cGUIQODataNode();
    clone->m_Name = m_Name;
    clone->m_Data = m_Data;
    return clone;
}

// ---- cGUIQORectangleAreaNode -------------------------------------------------------------------

cGUIQORectangleAreaNode::cGUIQORectangleAreaNode() {
    m_TypeCode = Type_RectangleArea;
}

void cGUIQORectangleAreaNode::Show(cGraphicsLib*, Qo::Fp::Scene&) {
    SetFlag(Flag_Shown, true);
    // A missing space and a space of another kind both end as null and give the same report. With
    // an empty name the model's root itself has to be the rectangle.
    m_Rectangle = dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(FindInParent(m_Parent, m_RectangleName));
    if (!m_Rectangle)
        ReportMissing("rectangle", m_RectangleName.getPureString());
}

void cGUIQORectangleAreaNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    m_Rectangle = nullptr;
    SetFlag(Flag_Shown, false);
}

float cGUIQORectangleAreaNode::GetWidth() const {
    return m_Rectangle ? m_Rectangle->width() : 0.0f;
}

float cGUIQORectangleAreaNode::GetHeight() const {
    return m_Rectangle ? m_Rectangle->height() : 0.0f;
}

float cGUIQORectangleAreaNode::IntersectSegmentMin(const Qo::Point3_float& start,
                                                   const Qo::Vector3_float& segment) const {
    // GetDistance puts the segment's end at t = 1, so 2 lies beyond it and reads as no hit within
    // the segment.
    return m_Rectangle ? m_Rectangle->intersectSegmentMin(start, segment) : 2.0f;
}

Qo::Point3_float cGUIQORectangleAreaNode::GetDistance(const Qo::Point3_float& start,
                                                      const Qo::Vector3_float& segment, float t) const {
    // The point at t along the segment: start z 10, segment z -20 and t 0.5 give z 0. The result
    // is this point in the rectangle's own space, not a length; without a rectangle it stays in
    // the space of the input.
    const Qo::Point3_float p{start.x + t * segment.x, start.y + t * segment.y, start.z + t * segment.z};
    if (!m_Rectangle)
        return p;
    Qo::Matrix_float inverse;
    m_Rectangle->currentWorldMatrix().getInverse(inverse);
    return inverse.transform(p);
}

cGUIQOMovieNode* cGUIQORectangleAreaNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQORectangleAreaNode* clone = new cGUIQORectangleAreaNode();
    clone->m_Name = m_Name;
    clone->m_RectangleName = m_RectangleName;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}

// ---- cGUIQOClipAreaNode ------------------------------------------------------------------------

cGUIQOClipAreaNode::cGUIQOClipAreaNode() {
    m_TypeCode = Type_ClipArea;
}

void cGUIQOClipAreaNode::Show(cGraphicsLib*, Qo::Fp::Scene&) {
    SetFlag(Flag_Shown, true);
    m_Rectangle = dynamic_cast<Qo::Fp::Transformable_MaxRectangle*>(FindInParent(m_Parent, m_RectangleName));
    if (!m_Rectangle) {
        ReportMissing("rectangle", m_RectangleName.getPureString());
        return;
    }
    // Computes the borders at once, as ValidateWorldMatrix would do nothing under a parent that is
    // already valid.
    OnWorldMatrixChanged();
}

void cGUIQOClipAreaNode::ValidateWorldMatrix() {
    if (!ParentWorldValid(m_Parent))
        OnWorldMatrixChanged();
}

// Turns the four u, v pairs of m_Coordinates into corners, first in the rectangle's space and then
// in the world. Without a rectangle the borders keep their last values.
void cGUIQOClipAreaNode::OnWorldMatrixChanged() {
    if (!m_Rectangle)
        return;
    const Qo::Matrix_float& m = m_Rectangle->currentWorldMatrix();
    const float w = m_Rectangle->width();
    const float l = m_Rectangle->height();
    for (int i = 0; i < 4; ++i) {
        const float u = m_Coordinates[2 * i];
        const float v = m_Coordinates[2 * i + 1];
        // u runs from left to right and v downwards, with the origin at the rectangle's centre.
        // For w 200 and l 100, the pair 0, 0 gives -100, 50 and the pair 1, 1 gives 100, -50.
        const float x = w * (u - 0.5f);
        const float y = l * (0.5f - v);
        m_LocalBorder[i] = Qo::Point3_float{x, y, 0.0f};
        // The point is multiplied as a row vector, with the translation in row 3. Row 2 is left
        // out because the local z is 0.
        m_WorldBorder[i] =
            Qo::Point3_float{x * m(0, 0) + y * m(1, 0) + m(3, 0), x * m(0, 1) + y * m(1, 1) + m(3, 1),
                             x * m(0, 2) + y * m(1, 2) + m(3, 2)};
    }
}

void cGUIQOClipAreaNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    m_Rectangle = nullptr;
    SetFlag(Flag_Shown, false);
}

cGUIQOMovieNode* cGUIQOClipAreaNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQOClipAreaNode* clone = new cGUIQOClipAreaNode();
    clone->m_Name = m_Name;
    clone->m_RectangleName = m_RectangleName;
    // Four u, v pairs. The borders are not copied, as the clone computes its own in Show.
    for (int i = 0; i < 8; ++i)
        clone->m_Coordinates[i] = m_Coordinates[i];
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}
