// Model, model interface, anim, space owner, material and plane nodes.

#include "GUI/GUIQOMovieNodes.h"

#include "GUI/GUI.h"
#include "Qo/Animation.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/Renderable.h"
#include "Qo/Scene.h"
#include "Qo/Space.h"
#include "Qo/Transformable.h"

#include <cstring>

// The record class named here decides how a node is read: tGUIMovieNodeClassRTI names the node
// after its config group and hands custom entries to the node's SerializeCustom, which turns
// nested groups into child nodes.
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOModelNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIModelInterfaceNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOAnimNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOSpaceOwnerNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOMaterialNode, tGUIMovieNodeClassRTI);
QO_MOVIE_NODE_RTI_DEFINE(cGUIQOPlaneNode, tGUIMovieNodeClassRTI);

namespace {

// Reserved space name. It stands for a model's root, but only when no space found in the search
// bears that name, see cGUIQOModelNode::FindSpaceByName.
const Qo::PureString kParentRoot("ParentRoot");

// The space a node names in its effective parent's model: the root for an empty name.
Qo::Fp::Space* SpaceOfParent(cGUIQOMovieNode* parent, const Qo::IString& name) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(parent);
    if (!model)
        return nullptr;
    if (name.getLength() == 0) {
        Qo::Fp::Model* m = model->GetModel();
        return m ? m->root : nullptr;
    }
    return model->FindSpaceByName(name.getPureString());
}

// Returns null if the space, its renderable, the surface or its material is missing, so callers
// need only test the result. Valid surfaces run from 0 to nSurfaces() - 1: with two surfaces, -1
// and 2 both give null.
Qo::Material* SurfaceMaterial(Qo::Fp::Space* space, int surface) {
    if (!space || !space->renderable || surface < 0 || surface >= space->renderable->nSurfaces())
        return nullptr;
    Qo::Fp::RenderableSurface* s = space->renderable->surface(surface);
    return s ? s->material() : nullptr;
}

// The unset priority is taken from the material, a set one written into it.
void ApplyRenderPriority(int& priority, int threshold, Qo::Material* material) {
    if (!material)
        return;
    // The priority is a reference to the node's own member, so a value taken from the material
    // stays with the node and Hide can write it back. With threshold 1, a node priority of 0 and a
    // material priority of 7, the node becomes 7 and the material is left as it is; a node
    // priority of 5 sets the material to 5.
    if (priority < threshold)
        priority = int(material->priority);
    else
        material->priority = uint32_t(priority);
}

// Copies the raw floats over the parameter's words. The caller must pass an index that was found
// and no more floats than the parameter holds. The words are changed directly, so the material's
// hash has to be marked stale afterwards.
void WriteFloats(Qo::EffectMaterial& material, int index, const float* values, int n) {
    std::memcpy(material.parameters[index].words, values, size_t(n) * sizeof(float));
    material.setHashStale();
}

} // namespace

void GUISetSpaceVisibility(Qo::Fp::Space* space, bool visible) {
    // An unchanged state returns early, so repeated calls with the same value do not mark the
    // space dirty. A null space is accepted, which lets nodes that found no space call this
    // unchecked.
    if (!space || space->visible == visible)
        return;
    space->visible = visible;
    // The flag is set once and stays until it is cleared elsewhere; a second change before that
    // only needs the new value in visible.
    if (!(space->dirtyFlags & Qo::Fp::Space::dirtyVisibility))
        space->setDirty_(Qo::Fp::Space::dirtyVisibility);
}

// ---- cGUIQOModelNode ---------------------------------------------------------------------------

cGUIQOModelNode::cGUIQOModelNode() {
    m_TypeCode = Type_Model;
    // Flag_Processed is what makes the parent's ProcessNodes call Process on this node.
    // Flag_Visible makes the first Show display the model unless SetVisibility(false) came before
    // it.
    m_Flags = Flag_Processed | Flag_Visible;
}

// Only the index is stored; the model itself is fetched in Show. The index comes from the global
// graphics library but is looked up in the library passed to Show, so both must number their
// models alike.
void cGUIQOModelNode::SetFile(const Qo::PureString& name) {
    m_ModelIndex = GUI::gGUI.m_GraphicsLib.FindModelNode(name);
}

// A null or non-model parent leaves m_ParentModelNode null, which ends the upward searches here.
// The children get this node as their parent.
void cGUIQOModelNode::Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) {
    m_ParentModelNode = AsModelNode(parent);
    InitializeNodes(this, lib);
}

// Unlike Initialize, a null or non-model argument keeps the present parent.
void cGUIQOModelNode::SetParent(cGUIQOMovieNode* node) {
    if (cGUIQOModelNode* model = AsModelNode(node))
        m_ParentModelNode = model;
}

// Show fills m_ModelRef and Hide resets it, so a hidden node has no model here and callers must
// test for null.
Qo::Fp::Model* cGUIQOModelNode::GetModel() const {
    return m_ModelRef.m_Instance ? m_ModelRef.m_Instance->m_Model : nullptr;
}

// Finds the nearest node, from this one up through its model parents, that has this library index
// and a model loaded. A matching index without a model does not end the search. For a node of
// index 3 under a parent of index 5, GetModel(5) is answered by the parent and GetModel(9) gives
// null.
Qo::Fp::Model* cGUIQOModelNode::GetModel(int index) const {
    if (m_ModelIndex == index)
        if (Qo::Fp::Model* model = GetModel())
            return model;
    return m_ParentModelNode ? m_ParentModelNode->GetModel(index) : nullptr;
}

// Searches this node's model first, then the parents upwards, so a space in a nearer model hides
// one of the same name further up.
Qo::Fp::Space* cGUIQOModelNode::FindSpaceByName(const Qo::PureString& name) const {
    Qo::Fp::Model* model = GetModel();
    if (model && model->root)
        if (Qo::Fp::Space* space = model->findSpaceByName(name))
            return space;
    if (m_ParentModelNode)
        if (Qo::Fp::Space* space = m_ParentModelNode->FindSpaceByName(name))
            return space;
    // This test comes after the recursion, so the topmost ancestor with a model root answers
    // first. In a chain A under B under C, all with models and no space of that name, A gets the
    // root of C. It gets its own root only if no ancestor supplies one.
    if (model && name == kParentRoot)
        return model->root;
    return nullptr;
}

void cGUIQOModelNode::FindPosSpace() {
    m_PosSpace = nullptr;
    // An empty dummy name means the node is not attached to a dummy, which is normal and not
    // reported.
    if (!m_ParentModelNode || m_PosDummyName.getLength() == 0)
        return;
    m_PosSpace = m_ParentModelNode->FindSpaceByName(m_PosDummyName.getPureString());
    if (!m_PosSpace)
        ReportMissing("dummy", m_PosDummyName.getPureString());
}

// Before Show there is no model and only the name is stored, as Show resolves it. On a loaded
// model the dummy is looked up and the model moved at once; the invalidate has to come first
// because ValidateWorldMatrix rewrites the root only while m_WorldValid is false.
void cGUIQOModelNode::SetPositionDummyName(const Qo::PureString& name) {
    m_PosDummyName = name;
    if (GetModel() && m_ParentModelNode) {
        FindPosSpace();
        InvalidateWorldMatrix();
        ValidateWorldMatrix();
    }
}

// The offset takes effect at the next ValidateWorldMatrix and only on a node with a dummy. Show
// clears m_OffsetMatrixSet, so the offset has to be set again after each Show.
void cGUIQOModelNode::SetOffsetMatrix(const Qo::Matrix_float& m) {
    m_OffsetMatrix = m;
    m_OffsetMatrixSet = true;
    InvalidateWorldMatrix();
}

void cGUIQOModelNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    if (lib)
        m_ModelRef = lib->GetModel(m_ModelIndex);
    // Set even if the model turns out to be missing: the children are still shown, and Hide, which
    // returns early for a node that is not shown, can undo them.
    SetFlag(Flag_Shown, true);
    Qo::Fp::Model* model = GetModel();
    if (!model || !model->root)
        ReportMissing("model", Qo::PureString("\"File\""));
    // The lookup needs the parent's model to be loaded. That holds when showing from the top down,
    // since a model node shows its children only after taking its own model.
    FindPosSpace();
    if (model && model->root) {
        GUISetSpaceVisibility(model->root, IsVisible());
        if (m_PosSpace)
            if (auto* root = dynamic_cast<Qo::Fp::Transformable*>(model->root))
                root->setWorldMatrix(m_PosSpace->currentWorldMatrix());
    }
    m_OffsetMatrixSet = false;
    m_WorldValid = true;
    // Children look up spaces and materials in this node's model, so they are shown only once it
    // is loaded and placed.
    ShowNodes(lib, scene);
    // An abstract node loads its model and serves its children but does not enter the scene. The
    // others are added last, after the children have applied their visibility, priorities and
    // textures. Hide makes the same test before removing the model.
    if (!m_Abstract && model && model->root) {
        // The GUI's effects show a picture at its surface's texture coordinates as they are: the
        // renderer may then skip the mip levels of a picture drawn at its size or larger.
        for (Qo::Fp::Space* space : model->nodes)
            if (space && space->renderable)
                for (int i = 0; i < space->renderable->nSurfaces(); ++i)
                    if (auto* effect =
                            dynamic_cast<Qo::EffectMaterial*>(space->renderable->surface(i)->material()))
                        effect->samplesAtTexCoords = true;
        scene.add(*model);
    }
}

// Children are processed even while this node is not shown, and before the model's own
// processables, so animation nodes below it have already advanced when those run.
void cGUIQOModelNode::Process(float dt) {
    ProcessNodes(dt);
    if (!IsShown())
        return;
    if (Qo::Fp::Model* model = GetModel())
        for (Qo::Fp::Processable* processable : model->processables)
            processable->process(dt);
}

void cGUIQOModelNode::ValidateWorldMatrix() {
    // Takes over a parent's invalid state, since a moved parent also moves the dummy this model
    // hangs on.
    if (m_ParentModelNode && !m_ParentModelNode->m_WorldValid)
        m_WorldValid = false;
    Qo::Fp::Model* model = GetModel();
    if (m_PosSpace && !m_WorldValid && model && model->root)
        if (auto* root = dynamic_cast<Qo::Fp::Transformable*>(model->root)) {
            const Qo::Matrix_float& w = m_PosSpace->currentWorldMatrix();
            if (m_OffsetMatrixSet) {
                // offset x W: the offset applies in the dummy's frame
                Qo::Matrix_float product;
                Qo::multiply(&product, &w, &m_OffsetMatrix);
                root->setWorldMatrix(product);
            } else {
                root->setWorldMatrix(w);
            }
        }
    // The children are visited while m_WorldValid may still be false, because that is how they
    // learn that this model moved. Setting it to true before this call would leave them at the old
    // place of their dummies.
    ValidateNodes();
    m_WorldValid = true;
}

void cGUIQOModelNode::Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (!IsShown())
        return;
    Qo::Fp::Model* model = GetModel();
    // The model leaves the scene before its reference goes back to the library. An abstract model
    // was not added by Show, so it is not removed either.
    if (!m_Abstract && model && model->root)
        scene.remove(*model);
    if (lib)
        lib->ReleaseModel(m_ModelRef);
    m_ModelRef = cGraphicsLib::sModelRef();
    m_PosSpace = nullptr;
    HideNodes(lib, scene);
    SetFlag(Flag_Shown, false);
}

// The flag is stored for a hidden node too and applied by its next Show. Children with
// Flag_KeepsOwnVisibility are passed over in SetNodesVisibility.
void cGUIQOModelNode::SetVisibility(bool visible) {
    SetFlag(Flag_Visible, visible);
    if (IsShown())
        if (Qo::Fp::Model* model = GetModel())
            GUISetSpaceVisibility(model->root, visible);
    SetNodesVisibility(visible);
}

// Copies setup, not show state: the model reference and the dummy space stay behind, and the clone
// takes its own in Show. The parent is set here directly, and the children are cloned with the
// clone as their parent.
cGUIQOMovieNode* cGUIQOModelNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQOModelNode* clone = new cGUIQOModelNode();
    clone->m_Name = m_Name;
    clone->m_ModelIndex = m_ModelIndex;
    clone->m_PosDummyName = m_PosDummyName;
    clone->m_ParentModelNode = AsModelNode(const_cast<cGUIQOMovieNode*>(parent));
    CloneNodesTo(clone);
    return clone;
}

// ---- cGUIModelInterfaceNode ----------------------------------------------------------------------

cGUIQOMovieNode* cGUIModelInterfaceNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIModelInterfaceNode* clone = new cGUIModelInterfaceNode();
    clone->m_Name = m_Name;
    clone->m_PosDummyName = m_PosDummyName;
    clone->m_ParentModelNode = AsModelNode(const_cast<cGUIQOMovieNode*>(parent));
    CloneNodesTo(clone);
    return clone;
}

// Takes no model from the library, unlike the base Show; it only resolves the dummy in the
// parent's models and shows the children.
void cGUIModelInterfaceNode::Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    if (m_ParentModelNode && m_PosDummyName.getLength() > 0)
        m_PosSpace = m_ParentModelNode->FindSpaceByName(m_PosDummyName.getPureString());
    m_OffsetMatrixSet = false;
    m_WorldValid = true;
    ShowNodes(lib, scene);
}

// Marks itself invalid on every call, so child model nodes that have it as m_ParentModelNode are
// placed anew each time, whether or not anything was reported as moved. With no model of its own,
// it has no root to place.
void cGUIModelInterfaceNode::ValidateWorldMatrix() {
    m_WorldValid = false;
    ValidateNodes();
    m_WorldValid = true;
}

void cGUIModelInterfaceNode::Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    if (!IsShown())
        return;
    m_PosSpace = nullptr;
    HideNodes(lib, scene);
    SetFlag(Flag_Shown, false);
}

// ---- cGUIQOAnimNode ----------------------------------------------------------------------------

cGUIQOAnimNode::cGUIQOAnimNode() {
    m_TypeCode = Type_Anim;
    m_Flags = Flag_Processed | Flag_Visible;
}

// Like the target below, the animation is kept as a library index and resolved in Show.
void cGUIQOAnimNode::SetFile(const Qo::PureString& name) {
    m_AnimIndex = GUI::gGUI.m_GraphicsLib.FindAnimNode(name);
}

void cGUIQOAnimNode::SetTarget(const Qo::PureString& name) {
    m_TargetModelIndex = GUI::gGUI.m_GraphicsLib.FindModelNode(name);
}

void cGUIQOAnimNode::Show(cGraphicsLib* lib, Qo::Fp::Scene&) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    cGUIQOModelNode* parent = AsModelNode(m_Parent);
    Qo::Fp::Model* model = nullptr;
    // Index -1 means no target was named, and the animation plays on the parent's own model.
    // Another index goes through GetModel(int), which also looks further up the chain of model
    // nodes.
    if (parent)
        model = m_TargetModelIndex == -1 ? parent->GetModel() : parent->GetModel(m_TargetModelIndex);
    Qo::Fp::Animation* animation = lib ? lib->GetAnimation(m_AnimIndex) : nullptr;
    if (!model || !model->root || !animation) {
        ReportMissing(model && model->root ? "animation" : "model",
                      Qo::PureString(!animation ? "File" : "Target"));
        // With m_Playing false, Process does nothing, so a node without a model or animation stays
        // idle while still counting as shown.
        m_Player.m_Playing = false;
        return;
    }
    m_Player.Init(*model, animation);
    // Without auto loop the player is now bound to the model but not started here.
    if (!m_AutoLoop)
        return;
    // A negative clip index plays the whole animation as one clip. Its end is the length divided
    // by the speed: a length of 60 at speed 30 gives a clip from 0 to 2. A speed of 0 gives an end
    // of 0 instead of a division by zero.
    if (m_ClipIndex < 0) {
        m_Player.m_ClipStart = 0;
        m_Player.m_ClipEnd = animation->speed != 0 ? animation->length / animation->speed : 0;
        m_Player.m_Iterator.setToAndApply(0);
    } else if (m_ClipIndex < m_Player.GetClipCount()) {
        m_Player.ActivateClip(m_ClipIndex);
    } else {
        // Valid indices run from 0 to the clip count minus 1, so index 3 of three clips ends here
        // and the loop is not started.
        ReportMissing("clip", Qo::PureString("ClipIndex"));
        return;
    }
    m_Player.m_Loop = true;
    m_Player.m_Playing = true;
}

void cGUIQOAnimNode::Process(float dt) {
    if (!m_Player.m_Playing)
        return;
    // The correction scales the step: 0.5 with a dt of 0.04 advances the player by 0.02.
    m_Player.Update(m_TimeCorrection * dt);
    // The animation may have moved dummies that child models hang on. Invalidating the parent
    // makes the ValidateWorldMatrix pass after Process put those models in their new places.
    if (m_Parent)
        m_Parent->InvalidateWorldMatrix();
}

void cGUIQOAnimNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    m_Player.m_Playing = false;
    // The loop flag is cleared only where Show sets it, under auto loop; a loop set otherwise
    // survives the Hide.
    if (m_AutoLoop)
        m_Player.m_Loop = false;
    SetFlag(Flag_Shown, false);
}

// The player is not copied. The clone binds its own in Show, to the model found through its new
// parent.
cGUIQOMovieNode* cGUIQOAnimNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQOAnimNode* clone = new cGUIQOAnimNode();
    clone->m_Name = m_Name;
    clone->m_AnimIndex = m_AnimIndex;
    clone->m_AutoLoop = m_AutoLoop;
    clone->m_ClipIndex = m_ClipIndex;
    clone->m_TargetModelIndex = m_TargetModelIndex;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}

// ---- cGUIQOSpaceOwnerNode ----------------------------------------------------------------------

cGUIQOSpaceOwnerNode::cGUIQOSpaceOwnerNode() {
    m_TypeCode = Type_SpaceOwner;
}

void cGUIQOSpaceOwnerNode::PostInitialize() {
    // Flag_KeepsOwnVisibility makes a parent's SetNodesVisibility skip this node, so making the
    // whole model visible does not reveal it. A direct SetVisibility call still does.
    if (m_Hidden) {
        SetFlag(Flag_Visible, false);
        SetFlag(Flag_KeepsOwnVisibility, true);
    }
}

// The space's type id decides what the index means: for 0x1002 it picks the surface, for 0x4001 it
// is ignored and surface 0 is used. GetMaterial(2) on the latter therefore gives the first
// surface's material. Other types give null.
Qo::Material* cGUIQOSpaceOwnerNode::GetMaterial(int index) const {
    if (!m_Space)
        return nullptr;
    switch (m_Space->getTypeInfo().typeId) {
    case 0x1002:
        return SurfaceMaterial(m_Space, index);
    case 0x4001:
        return SurfaceMaterial(m_Space, 0);
    default:
        return nullptr;
    }
}

void cGUIQOSpaceOwnerNode::Show(cGraphicsLib*, Qo::Fp::Scene&) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    m_Space = SpaceOfParent(m_Parent, m_SpaceName);
    if (!m_Space) {
        ReportMissing("space", m_SpaceName.getPureString());
        return;
    }
    // Threshold 1 makes a priority of 0 or less count as unset. GetMaterial reads m_Space, so the
    // space has to be found first.
    ApplyRenderPriority(m_RenderPriority, 1, GetMaterial(0));
    GUISetSpaceVisibility(m_Space, IsVisible());
}

void cGUIQOSpaceOwnerNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    // Writes the node's priority back, replacing any value the material was given while shown.
    // This must come before m_Space is cleared, since GetMaterial depends on it.
    if (m_Space)
        if (Qo::Material* material = GetMaterial(0))
            material->priority = uint32_t(m_RenderPriority);
    m_Space = nullptr;
    // A node configured as hidden returns to invisible, so visibility granted while it was shown
    // does not carry over to the next Show.
    if (m_Hidden)
        SetFlag(Flag_Visible, false);
    SetFlag(Flag_Shown, false);
}

void cGUIQOSpaceOwnerNode::SetVisibility(bool visible) {
    SetFlag(Flag_Visible, visible);
    if (IsShown())
        GUISetSpaceVisibility(m_Space, visible);
}

// The space is not copied; the clone finds it by name under its own parent when shown.
cGUIQOMovieNode* cGUIQOSpaceOwnerNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQOSpaceOwnerNode* clone = new cGUIQOSpaceOwnerNode();
    clone->m_Name = m_Name;
    clone->m_SpaceName = m_SpaceName;
    clone->m_RenderPriority = m_RenderPriority;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}

// ---- cGUIQOMaterialNode ------------------------------------------------------------------------

cGUIQOMaterialNode::cGUIQOMaterialNode() {
    m_TypeCode = Type_Material;
}

void cGUIQOMaterialNode::Show(cGraphicsLib*, Qo::Fp::Scene&) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    cGUIQOModelNode* parent = AsModelNode(m_Parent);
    Qo::Fp::Model* model = parent ? parent->GetModel() : nullptr;
    m_Material = model && model->root ? model->findMaterialByName(m_MaterialName.getPureString()) : nullptr;
    if (!m_Material) {
        ReportMissing("material", m_MaterialName.getPureString());
        return;
    }
    // Threshold 0 makes a priority of 0 count as set here, unlike in the space owner and plane
    // nodes, where it means take the material's value.
    ApplyRenderPriority(m_RenderPriority, 0, m_Material);
    auto* effect = dynamic_cast<Qo::EffectMaterial*>(m_Material);
    // Colour and saturation are effect parameters, so other material types receive the priority
    // only.
    if (!effect)
        return;
    // -1 means no colour is set. Otherwise the low 24 bits are red, green and blue from high to
    // low, scaled to 0..1: 0xFF8000 becomes 1.0, about 0.502 and 0.0. Higher bits are ignored.
    if (m_Color != -1) {
        const int index = effect->findParameterIndexByName(Qo::PureString("color"));
        if (index >= 0) {
            const float rgb[3] = {float((m_Color >> 16) & 0xFF) / 255.0f,
                                  float((m_Color >> 8) & 0xFF) / 255.0f, float(m_Color & 0xFF) / 255.0f};
            WriteFloats(*effect, index, rgb, 3);
        } else {
            ReportMissing("parameter", Qo::PureString("color"));
        }
    }
    // 0 is a usable saturation, so unset is expressed by a value of -0.5 or lower. Both parameter
    // names are tried, and a missing one is not reported.
    if (m_Saturation > -0.5f)
        for (const char* name : {"textureSaturation", "saturation"}) {
            const int index = effect->findParameterIndexByName(Qo::PureString(name));
            // An equal value is not written again, which keeps the material's hash valid.
            if (index >= 0 && effect->parameters[index].floatAt(0) != m_Saturation)
                WriteFloats(*effect, index, &m_Saturation, 1);
        }
}

void cGUIQOMaterialNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    // Only the priority is written back; the colour and saturation set by Show remain in the
    // material.
    if (m_Material)
        m_Material->priority = uint32_t(m_RenderPriority);
    m_Material = nullptr;
    SetFlag(Flag_Shown, false);
}

cGUIQOMovieNode* cGUIQOMaterialNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQOMaterialNode* clone = new cGUIQOMaterialNode();
    clone->m_Name = m_Name;
    clone->m_Color = m_Color;
    clone->m_MaterialName = m_MaterialName;
    clone->m_RenderPriority = m_RenderPriority;
    clone->m_Saturation = m_Saturation;
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}

// ---- cGUIQOPlaneNode ---------------------------------------------------------------------------

cGUIQOPlaneNode::cGUIQOPlaneNode() {
    m_TypeCode = Type_Plane;
    m_Flags = Flag_Processed | Flag_Visible;
}

// The default texture is owned by the node and freed here. The custom texture is only borrowed, so
// whoever passed it to SetTexture must keep it alive while it is in use.
cGUIQOPlaneNode::~cGUIQOPlaneNode() {
    if (m_DefaultTexture) {
        // the library's pending uploads must not keep a texture that is gone
        if (m_PendingIn)
            m_PendingIn->RemovePendingTextureUpload(m_DefaultTexture);
        delete m_DefaultTexture;
    }
}

void cGUIQOPlaneNode::SetDefaultTextureName(const Qo::PureString& name) {
    // A later call reuses the same texture object, so a pointer already queued in the library
    // stays valid.
    if (!m_DefaultTexture)
        m_DefaultTexture = new cGUIQOTexture();
    m_DefaultTexture->Create(name, true);
}

void cGUIQOPlaneNode::Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) {
    m_Parent = parent;
    if (m_DefaultTexture && lib) {
        lib->AddPendingTextureUpload(m_DefaultTexture);
        // Remembered so that the destructor can withdraw the texture from the library it was
        // queued in.
        m_PendingIn = lib;
    }
}

void cGUIQOPlaneNode::PostInitialize() {
    if (m_DefaultTexture)
        m_DefaultTexture->Upload();
    // Only the visible flag is cleared. Without Flag_KeepsOwnVisibility, which the space owner
    // node sets in this case, a parent made visible also reveals this plane.
    if (m_Hidden)
        SetFlag(Flag_Visible, false);
}

Qo::Material* cGUIQOPlaneNode::GetMaterial(int surface) const {
    return SurfaceMaterial(m_PlaneSpace, surface);
}

bool cGUIQOPlaneNode::HasSurface(int surface) const {
    return m_PlaneSpace && m_PlaneSpace->renderable && surface < m_PlaneSpace->renderable->nSurfaces();
}

void cGUIQOPlaneNode::Show(cGraphicsLib*, Qo::Fp::Scene&) {
    if (IsShown())
        return;
    SetFlag(Flag_Shown, true);
    m_PlaneSpace = SpaceOfParent(m_Parent, m_PlaneName);
    // The state records which texture is on the plane, and a freshly found plane carries its
    // original. It must be right before SetTexture below, whose helpers skip work based on it.
    m_TextureState = State_Original;
    if (!m_PlaneSpace) {
        ReportMissing("plane", m_PlaneName.getPureString());
        return;
    }
    // Has to happen before SetTexture can replace the texture, as Hide puts this reference back on
    // the plane.
    m_OriginalTexture.CreateRef(m_PlaneSpace, 0);
    GUISetSpaceVisibility(m_PlaneSpace, IsVisible());
    ApplyRenderPriority(m_RenderPriority, 1, GetMaterial(0));
    // Applies a texture that was handed over while the node was hidden. With none, the default
    // texture is used, or the original if there is no default.
    SetTexture(m_CustomTexture);
}

void cGUIQOPlaneNode::SetTexture(cGUIQOTexture* texture) {
    // Stored before the shown test, so a texture given to a hidden node is not lost but applied by
    // Show.
    m_CustomTexture = texture;
    if (!IsShown() || !m_PlaneSpace)
        return;
    if (!texture) {
        SetDefaultTexture(false);
    } else if (texture->IsLoaded()) {
        texture->SetPlane(m_PlaneSpace, 0);
        m_TextureState = State_Custom;
    } else {
        SetDefaultTexture(false);
        // SetDefaultTexture clears m_CustomTexture, so the pointer is stored again. Process needs
        // it to swap the texture in once it has loaded.
        m_CustomTexture = texture;
    }
}

// Drops the custom texture in any case, then falls back to the original if no default exists.
// Unless forced, a plane already in State_Default is not written again.
void cGUIQOPlaneNode::SetDefaultTexture(bool force) {
    m_CustomTexture = nullptr;
    if (!m_DefaultTexture) {
        SetOriginalTexture(force);
        return;
    }
    if (!force && m_TextureState == State_Default)
        return;
    if (IsShown() && m_PlaneSpace)
        m_DefaultTexture->SetPlane(m_PlaneSpace, 0);
    m_TextureState = State_Default;
}

// State_Original is also the state right after Show, so an unforced call then leaves the plane
// untouched. Force writes the reference regardless of the recorded state.
void cGUIQOPlaneNode::SetOriginalTexture(bool force) {
    m_CustomTexture = nullptr;
    if (!force && m_TextureState == State_Original)
        return;
    if (IsShown() && m_PlaneSpace)
        m_OriginalTexture.SetPlane(m_PlaneSpace, 0);
    m_TextureState = State_Original;
}

void cGUIQOPlaneNode::Process(float) {
    // A custom texture together with a state other than State_Custom means it is still loading.
    // Once it is on the plane the state changes, and this test ends the polling.
    if (!IsShown() || !m_PlaneSpace || !m_CustomTexture || m_TextureState == State_Custom)
        return;
    if (m_CustomTexture->IsLoaded()) {
        m_CustomTexture->SetPlane(m_PlaneSpace, 0);
        m_TextureState = State_Custom;
    }
}

void cGUIQOPlaneNode::Hide(cGraphicsLib*, Qo::Fp::Scene&) {
    if (IsShown() && m_PlaneSpace) {
        if (Qo::Material* material = GetMaterial(0))
            material->priority = uint32_t(m_RenderPriority);
        m_CustomTexture = nullptr;
        // The original goes back before its reference is destroyed and m_PlaneSpace is cleared,
        // since this call needs both. The resets below also run for a node that never found its
        // plane.
        m_OriginalTexture.SetPlane(m_PlaneSpace, 0);
    }
    m_TextureState = State_Original;
    m_CustomTexture = nullptr;
    m_PlaneSpace = nullptr;
    m_OriginalTexture.Destroy();
    if (m_Hidden)
        SetFlag(Flag_Visible, false);
    SetFlag(Flag_Shown, false);
}

void cGUIQOPlaneNode::SetVisibility(bool visible) {
    SetFlag(Flag_Visible, visible);
    if (IsShown())
        GUISetSpaceVisibility(m_PlaneSpace, visible);
}

// The default texture is copied rather than shared because each node deletes its own. The custom
// texture and the plane are not carried over.
cGUIQOMovieNode* cGUIQOPlaneNode::Clone(const cGUIQOMovieNode* parent) const {
    cGUIQOPlaneNode* clone = new cGUIQOPlaneNode();
    clone->m_Name = m_Name;
    clone->m_PlaneName = m_PlaneName;
    if (m_DefaultTexture) {
        // the copy uploads itself when the original was uploaded
        clone->m_DefaultTexture = new cGUIQOTexture(*m_DefaultTexture);
    }
    clone->m_Parent = const_cast<cGUIQOMovieNode*>(parent);
    return clone;
}
