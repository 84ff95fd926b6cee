/*
 * Each class registers its cfg properties in InitClass, so loading fills in plain values and
 * names. Initialize then records the parent, Show turns the names into pointers to spaces,
 * materials or textures, Process and ValidateWorldMatrix serve the shown node, and Hide ends that
 * state. Containers pass these calls on to their children, while leaf nodes leave the ones they
 * have no use for empty. Names are kept apart from the pointers found through them, so a node can
 * be cloned or shown again from its names alone; the pointers start null.
 */
#pragma once

// The node classes of GUI movies (the text nodes aside): model, model interface, anim, space
// owner, material and plane nodes bind a movie to the graphics library's models; group,
// linked group, dummy link, data, rectangle area and clip area nodes structure a movie and
// give code geometry. Model-like nodes (type code 1) are the parents the others look their
// spaces, materials and planes up in; a group passes its own parent on to its children.

#include <cstdint>

#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/GraphicsLib.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Config.h"
#include "Qo/Math.h"

namespace Qo {
class Material;
class EffectMaterial;
namespace Fp {
class Model;
class Transformable;
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qo

// Sets a space's visibility; a change marks the space's visibility out of date.
void GUISetSpaceVisibility(Qo::Fp::Space* space, bool visible);

// Stands for one model of the graphics library and is where the nodes below it look up spaces by
// name. Its parent is kept as a model node too, so a search can climb from model to model.
class cGUIQOModelNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOModelNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        // D is the class being registered, which may derive from this one, so the setters and
        // members below are named through D.
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("File", &D::SetFile, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "PosDummy", &D::SetPosDummy, nullptr));
        // Bound to the member itself: the value is stored without a setter, unlike the two names
        // above.
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Abstract", &D::m_Abstract));
    }

    bool m_Abstract = false;
    int32_t m_ModelIndex = -1;
    cGraphicsLib::sModelRef m_ModelRef;
    // Null for the outermost model, where a walk up the chain ends.
    cGUIQOModelNode* m_ParentModelNode = nullptr;
    Qo::IString m_PosDummyName;
    // Belongs to the parent's model, not to this node's own, so it depends on the parent being
    // shown.
    Qo::Fp::Space* m_PosSpace = nullptr;
    Qo::Matrix_float m_OffsetMatrix = Qo::Matrix_float::identity;
    // Tells an offset that was given from the identity m_OffsetMatrix starts with.
    bool m_OffsetMatrixSet = false;
    // Text nodes below read this flag when they are validated and move their text only while it is
    // false. It may therefore turn true only after the children have been validated; set earlier,
    // it would leave their texts at the old place.
    bool m_WorldValid = false;

    cGUIQOModelNode();

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override { PostInitializeNodes(); }
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float dt) override;
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    // Computes nothing: clearing the flag leaves the work to the next ValidateWorldMatrix, so
    // several changes in a row cost one update.
    void InvalidateWorldMatrix() override { m_WorldValid = false; }
    void SetParent(cGUIQOMovieNode* node) override;
    cGUIQOMovieNode* GetParent() const override { return m_ParentModelNode; }
    // Virtual because the derived kinds get their model elsewhere: from code, or by way of the
    // host movie.
    virtual Qo::Fp::Model* GetModel() const;
    // The nearest model-like node of the chain (this one first) whose "File" is that model.
    virtual Qo::Fp::Model* GetModel(int index) const;

    // In the node's own model, else up the chain of model nodes; "ParentRoot" ends at the
    // outermost model's root. Only while shown.
    Qo::Fp::Space* FindSpaceByName(const Qo::PureString& name) const;
    void SetPositionDummyName(const Qo::PureString& name);
    void SetOffsetMatrix(const Qo::Matrix_float& m);
    void SetFile(const Qo::PureString& name);
    // Only stores the name; m_PosSpace keeps its value until FindPosSpace runs.
    void SetPosDummy(const Qo::PureString& name) { m_PosDummyName = name; }

protected:
    // Takes the position space from the parent model node (Show and a new dummy name).
    void FindPosSpace();
};

// A model-like node whose model code supplies (SetModel); it takes nothing from the graphics
// library and adds nothing to the scene.
class cGUIModelInterfaceNode : public cGUIQOModelNode {
public:
    QO_MOVIE_NODE_RTI(cGUIModelInterfaceNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        // Registers the plain movie node as parent although the class derives from
        // cGUIQOModelNode, so "File", "PosDummy" and "Abstract" are not added here.
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
    }

    // Whoever supplies the model must keep it alive for as long as the node refers to it.
    Qo::Fp::Model* m_Model = nullptr; // not owned

    // Swaps the pointer and nothing more. Children such as text nodes look up their rectangle
    // once, in Show, so the model has to be set before they are shown; a later call leaves them on
    // the spaces they already found.
    void SetModel(Qo::Fp::Model* model) { m_Model = model; }

    // Clones hold no model: code supplies it again.
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    // Replaces the model node's own processing: the supplier drives the model, and only the
    // children are processed here.
    void Process(float dt) override { ProcessNodes(dt); }
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }
    Qo::Fp::Model* GetModel() const override { return m_Model; }
    // A supplied model has no library index, so a lookup by index that reaches this node ends in
    // null instead of climbing further.
    Qo::Fp::Model* GetModel(int) const override { return nullptr; }
};

// Plays an animation file on a target model, both kept as indices that start at -1. It has no
// geometry, so validation and visibility changes do nothing here.
class cGUIQOAnimNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOAnimNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("File", &D::SetFile, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Target", &D::SetTarget, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, float>("TimeCorrection", &D::m_TimeCorrection));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("AutoLoop", &D::m_AutoLoop));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("ClipIndex", &D::m_ClipIndex));
    }

    float m_TimeCorrection = 1.0f;
    bool m_AutoLoop = false;
    // A signed char, so 127 is the highest clip that can be named; the default of -1 is no valid
    // index.
    signed char m_ClipIndex = -1;
    int32_t m_AnimIndex = -1;
    int32_t m_TargetModelIndex = -1;
    // Held by value, so a pointer to the player is good only as long as this node exists.
    cGameGUIQOAnim m_Player;
    cGUIQOMovieNode* m_Parent = nullptr;

    cGUIQOAnimNode();

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override {}
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float dt) override;
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    void SetFile(const Qo::PureString& name);
    void SetTarget(const Qo::PureString& name);
};

// Binds one named space of the parent's model, so that a movie can hide it, set its render
// priority and reach its materials.
class cGUIQOSpaceOwnerNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOSpaceOwnerNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "SpaceName", &D::SetSpaceName, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, int>("RenderPriority", &D::m_RenderPriority));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Hidden", &D::m_Hidden));
    }

    // Stays at -1 when the cfg gives no "RenderPriority".
    int m_RenderPriority = -1;
    bool m_Hidden = false;
    cGUIQOMovieNode* m_Parent = nullptr;
    Qo::IString m_SpaceName;
    // Starts null, so code that reads it has to allow for a node that was not shown or whose name
    // was not found.
    Qo::Fp::Space* m_Space = nullptr;

    cGUIQOSpaceOwnerNode();

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    // A mesh space's surface material, a particle emitter's material; null for other spaces.
    Qo::Material* GetMaterial(int index) const;
    void SetSpaceName(const Qo::PureString& name) { m_SpaceName = name; }
};

// Binds a material by name and carries a colour, a saturation and a render priority for it.
class cGUIQOMaterialNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOMaterialNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, int>("Color", &D::SetColor, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, int>("RenderPriority", &D::m_RenderPriority));
        record->AddProperty(new tSimpleRTIProperty<D, float>("Saturation", &D::m_Saturation));
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Material", &D::SetMaterial, nullptr));
    }

    int m_RenderPriority = -1;
    cGUIQOMovieNode* m_Parent = nullptr;
    Qo::IString m_MaterialName;
    Qo::Material* m_Material = nullptr;
    // -1 has the bit pattern 0xFFFFFFFF, so a cfg that gives exactly that colour cannot be told
    // from one that gives none.
    int32_t m_Color = -1;
    // The default is negative so that 0, a fully grey material, remains a value the cfg can ask
    // for.
    float m_Saturation = -1.0f;

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override {}
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    // Only records the flag; a material has no space of its own to show or hide.
    void SetVisibility(bool visible) override { SetFlag(Flag_Visible, visible); }
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    void SetColor(int color) { m_Color = color; }
    void SetMaterial(const Qo::PureString& name) { m_MaterialName = name; }

    cGUIQOMaterialNode();
};

// Puts textures on a named space of the parent's model. It switches between the texture the model
// came with, a default named in the cfg and one supplied by code; m_TextureState says which of the
// three is in use.
class cGUIQOPlaneNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOPlaneNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>("Plane", &D::SetPlane, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "DefaultTextureName", &D::SetDefaultTextureName, nullptr));
        record->AddProperty(new tSimpleRTIProperty<D, int>("RenderPriority", &D::m_RenderPriority));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Hidden", &D::m_Hidden));
    }

    // The values follow the three texture members below: m_OriginalTexture, m_DefaultTexture,
    // m_CustomTexture.
    enum { State_Original = 0, State_Default = 1, State_Custom = 2 };

    int m_RenderPriority = -1;
    bool m_Hidden = false;
    Qo::IString m_PlaneName;
    Qo::Fp::Space* m_PlaneSpace = nullptr;
    cGUIQOMovieNode* m_Parent = nullptr;
    cGUIQOTexture m_OriginalTexture;
    // Two nodes must never share this pointer, since each would delete it; a clone needs a texture
    // object of its own.
    cGUIQOTexture* m_DefaultTexture = nullptr; // owned
    // The caller that passes it to SetTexture keeps it alive until the plane has another texture
    // or is gone.
    cGUIQOTexture* m_CustomTexture = nullptr;  // not owned
    int32_t m_TextureState = State_Original;
    // The library whose pending uploads may still hold the default texture.
    cGraphicsLib* m_PendingIn = nullptr;

    cGUIQOPlaneNode();
    // The default texture may still wait among the uploads of m_PendingIn, so it has to leave that
    // list before it is deleted.
    ~cGUIQOPlaneNode() override;

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float dt) override;
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override;
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    Qo::Material* GetMaterial(int surface) const;
    bool HasSurface(int surface) const;
    void SetTexture(cGUIQOTexture* texture);
    void SetDefaultTexture(bool force);
    void SetOriginalTexture(bool force);
    // Never null: without a default texture it gives the address of m_OriginalTexture, which lives
    // inside the node, so the result must not be deleted or kept beyond the node's life.
    cGUIQOTexture* GetDefaultTexture() { return m_DefaultTexture ? m_DefaultTexture : &m_OriginalTexture; }
    void SetPlane(const Qo::PureString& name) { m_PlaneName = name; }
    void SetDefaultTextureName(const Qo::PureString& name);
};

// A transparent container: its children bind to the group's own parent.
class cGUIQOGroupNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOGroupNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
    }

    cGUIQOMovieNode* m_Parent = nullptr;

    cGUIQOGroupNode();

    // The children must receive the group's parent, not the group: they look up their spaces
    // through a model-like parent, and a group is not one.
    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override { PostInitializeNodes(); }
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float dt) override { ProcessNodes(dt); }
    // Passes straight on, since a group has no valid flag of its own; the children ask the model
    // node above it.
    void ValidateWorldMatrix() override { ValidateNodes(); }
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }
};

// The root of a movie that, while shown, is the last child of a node of its host movie (the
// movie's link). "File", "PosDummy" and "Abstract" are accepted and stored, and not used.
class cGUIQOLinkedGroupNode : public cGUIQOModelNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOLinkedGroupNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        // Here the model node is the registered parent, which is why its properties are accepted
        // as well.
        tChildRTIClass::AddParent<cGUIQOModelNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "ParentNode", &D::SetParentNode, nullptr));
    }

    // A shared pointer, so the host movie, and with it the node m_HostNode points at, stays alive
    // while it is held.
    Qo::SharedPointer<cGUIQOMovie> m_HostMovie;
    Qo::IString m_ParentNodePath;
    // The node it is attached to while shown.
    cGUIQOMovieNode* m_HostNode = nullptr;

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) override;
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float dt) override { ProcessNodes(dt); }
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool visible) override { SetNodesVisibility(visible); }
    // Returns the host node and not m_ParentModelNode, so a walk upwards crosses from this movie
    // into its host. It gives null while the movie is not attached.
    cGUIQOMovieNode* GetParent() const override { return m_HostNode; }
    Qo::Fp::Model* GetModel() const override;
    Qo::Fp::Model* GetModel(int index) const override;

    void SetParentNode(const Qo::PureString& path) { m_ParentNodePath = path; }
};

// Ties something outside the model to a named dummy space: a transformable, a movie node or both
// follow the dummy's position.
class cGUIDummyLinkNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIDummyLinkNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "DummyName", &D::SetDummyName, nullptr));
    }

    Qo::IString m_DummyName;
    Qo::Fp::Space* m_DummySpace = nullptr;
    Qo::Fp::Transformable* m_LinkedTransformable = nullptr;
    cGUIQOMovieNode* m_LinkedNode = nullptr;
    cGUIQOMovieNode* m_Parent = nullptr;

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override {}
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float) override {}
    // Process is empty, so whatever follows the dummy is moved in the validation pass and not once
    // per time step.
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    void SetDummyName(const Qo::PureString& name) { m_DummyName = name; }
    // What follows the dummy while shown; Hide forgets both.
    void SetLinked(Qo::Fp::Transformable* transformable, cGUIQOMovieNode* node) {
        // One transformable and one node at most: a second call replaces the first. Since Hide
        // drops both, code has to link again after the node has been hidden.
        m_LinkedTransformable = transformable;
        m_LinkedNode = node;
    }
};

// Keeps its whole cfg group ("Class" and nested groups included) as data for code.
class cGUIQODataNode : public cGUIQOMovieNode {
public:
    // Uses a record type of its own, unlike the other nodes, because its group is taken over whole
    // instead of property by property.
    QO_MOVIE_NODE_RTI(cGUIQODataNode, tGUIMovieDataNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
    }

    Qo::ConfigValue m_Data;

    virtual void SerializeFrom(const Qo::ConfigNode& entry, bool split, cConfigSerializer* serializer);
    // A data node takes no template: only its own group counts.
    virtual void SerializeFrom(const Qo::ConfigValue& value, bool split, cConfigSerializer* serializer);

    // The parent is dropped: the class neither stores it nor overrides GetParent.
    void Initialize(cGUIQOMovieNode*, cGraphicsLib*) override {}
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override {}
    // Needs neither library nor scene, so showing cannot fail and only sets the flag.
    void Show(cGraphicsLib*, Qo::Fp::Scene&) override { SetFlag(Flag_Shown, true); }
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib*, Qo::Fp::Scene&) override { SetFlag(Flag_Shown, false); }
    void SetVisibility(bool) override {}

    cGUIQODataNode();
};

// Gives code a named rectangle of the parent's model to measure and hit-test. It draws nothing.
class cGUIQORectangleAreaNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQORectangleAreaNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Rectangle", &D::SetRectangle, nullptr));
    }

    Qo::IString m_RectangleName;
    // A maximum rectangle and not just any space, since the size and hit queries need its extents.
    Qo::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    cGUIQOMovieNode* m_Parent = nullptr;

    cGUIQORectangleAreaNode();

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override {}
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override {}
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    // Ignored, so making the movie invisible leaves the area as it is; only Hide ends its shown
    // state.
    void SetVisibility(bool) override {}
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    // While shown; 0 (and a miss, 2) without a rectangle.
    float GetWidth() const;
    float GetHeight() const;
    // Hits lie between 0 and 1 along the segment, so a miss of 2 loses every comparison: the
    // smaller of 0.4 and 2 is 0.4, and callers can take the minimum over several areas without a
    // special case.
    float IntersectSegmentMin(const Qo::Point3_float& start, const Qo::Vector3_float& segment) const;
    // start + t x segment in the rectangle's local frame.
    Qo::Point3_float GetDistance(const Qo::Point3_float& start, const Qo::Vector3_float& segment,
                                 float t) const;
    void SetRectangle(const Qo::PureString& name) { m_RectangleName = name; }
};

// Describes the border at which other nodes fade out: a rectangle of the parent's model plus eight
// coordinates, which give four points, kept in local and in world space.
class cGUIQOClipAreaNode : public cGUIQOMovieNode {
public:
    QO_MOVIE_NODE_RTI(cGUIQOClipAreaNode, tGUIMovieNodeClassRTI)

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIQOMovieNode>(record, p);
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Rectangle", &D::SetRectangle, nullptr));
        // The order must match m_Coordinates, because a name's position is the index its setter
        // writes. "TopLeftToX" is names[2] and sets m_Coordinates[2], 0 by default;
        // "BottomRightToY" is names[7] and sets the last one, 1.05 by default.
        const char* names[8] = {"TopLeftFromX",     "TopLeftFromY",     "TopLeftToX",     "TopLeftToY",
                                "BottomRightFromX", "BottomRightFromY", "BottomRightToX", "BottomRightToY"};
        // A property setter takes only the value, so the index is built into the function: one
        // instance of SetCoordinate for each element.
        void (D::*setters[8])(float) = {&D::template SetCoordinate<0>, &D::template SetCoordinate<1>,
                                        &D::template SetCoordinate<2>, &D::template SetCoordinate<3>,
                                        &D::template SetCoordinate<4>, &D::template SetCoordinate<5>,
                                        &D::template SetCoordinate<6>, &D::template SetCoordinate<7>};
        for (int i = 0; i < 8; ++i)
            record->AddProperty(new tManualRTIProperty<D, float>(names[i], setters[i], nullptr));
    }

    Qo::Fp::Transformable_MaxRectangle* m_Rectangle = nullptr;
    cGUIQOMovieNode* m_Parent = nullptr;
    Qo::IString m_RectangleName;
    // Top-left from, top-left to, bottom-right from, bottom-right to; x, y each.
    float m_Coordinates[8] = {-0.05f, -0.05f, 0.0f, 0.0f, 1.0f, 1.0f, 1.05f, 1.05f};
    // One point for each x, y pair of m_Coordinates: eight numbers, four points.
    Qo::Point3_float m_LocalBorder[4] = {};
    // Unlike the local points, these go out of date whenever the rectangle moves.
    Qo::Point3_float m_WorldBorder[4] = {};

    cGUIQOClipAreaNode();

    void Initialize(cGUIQOMovieNode* parent, cGraphicsLib*) override { m_Parent = parent; }
    cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const override;
    void PostInitialize() override {}
    void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void Process(float) override {}
    void ValidateWorldMatrix() override;
    void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) override;
    void SetVisibility(bool) override {}
    cGUIQOMovieNode* GetParent() const override { return m_Parent; }

    void OnWorldMatrixChanged();
    void SetRectangle(const Qo::PureString& name) { m_RectangleName = name; }
    template <int I> void SetCoordinate(float value) { m_Coordinates[I] = value; }
};
