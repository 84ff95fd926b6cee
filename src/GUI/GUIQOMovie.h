#pragma once

// GUI movies: trees of typed nodes read from a GUI configuration file (its object "Root")
// that bind named parts of the graphics library's models and are shown in an engine scene
// as a whole. Nodes are found by dotted paths ("Root.Buttons.Options"), the first match in
// file order winning. Showing and hiding load nothing: files are named while the file is
// read, and Show only takes pooled model instances that Hide gives back.

#include <cstdint>

#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Array.h"
#include "Qo/IString.h"
#include "Qo/Log.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

namespace Qo {
class ConfigNode;
class ConfigValue;
class LoadRepository;
namespace Fp {
class Scene;
class Space;
} // namespace Fp
} // namespace Qo

class cConfigSerializer;
class cGraphicsLib;
class cGUIQOMovie;
class cGUIQOModelNode;

// The "guimovie" log: movie files that cannot be used and nodes whose model lacks what they
// name. Never destroyed: a log destroyed after the root log at exit would unlink from a dead
// root.
extern Qo::Log& log_guimovie;

template <class... P> void GUILogMovie(const char* pattern, const P&... parameters) {
    if (log_guimovie.isEnabled(Qo::LogLevel_WARNING)) {
        const Qo::FormatParameter list[] = {Qo::FormatParameter(parameters)...};
        log_guimovie.logArray_(Qo::LogLevel_WARNING, Qo::PureString(pattern), int(sizeof...(P)), list);
    }
}

class cGUIQOMovieNode {
public:
    enum {
        Flag_Processed = 1,
        Flag_Shown = 2,
        Flag_Visible = 4,
        Flag_KeepsOwnVisibility = 8,
    };
    enum {
        Type_DummyLink = 0,
        Type_Model = 1,
        Type_Anim = 2,
        Type_SpaceOwner = 3,
        Type_Material = 4,
        Type_Plane = 5,
        Type_Text = 6,
        Type_TextGroup = 7,
        Type_Group = 8,
        Type_RectangleArea = 9,
        Type_ClipArea = 10,
        Type_Data = 11,
    };

    static tAbstractClassRTI s_ClassRTI;
    template <class D> static void InitClass(cClassRTIBase*, D*) {}

    int16_t m_TypeCode = Type_DummyLink;
    uint16_t m_Flags = Flag_Visible;
    Qo::IString m_Name;
    Qo::DynamicArray<cGUIQOMovieNode*> m_Children; // owned, in file order
    // A missing part was logged; the node stays quiet about it afterwards.
    bool m_Reported = false;

    cGUIQOMovieNode() {}
    cGUIQOMovieNode(const cGUIQOMovieNode&) = delete;
    cGUIQOMovieNode& operator=(const cGUIQOMovieNode&) = delete;

    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cGUIQOMovieNode();
    // A group entry becomes a child node; entries of other kinds are ignored.
    virtual void SerializeCustom(const Qo::ConfigNode& entry, cConfigSerializer* serializer);
    virtual void Initialize(cGUIQOMovieNode* parent, cGraphicsLib* lib) = 0;
    virtual cGUIQOMovieNode* Clone(const cGUIQOMovieNode* parent) const = 0;
    virtual void PostInitialize() = 0;
    virtual void Show(cGraphicsLib* lib, Qo::Fp::Scene& scene) = 0;
    virtual void Process(float dt) = 0;
    virtual void ValidateWorldMatrix() = 0;
    virtual void Hide(cGraphicsLib* lib, Qo::Fp::Scene& scene) = 0;
    virtual void SetVisibility(bool visible) = 0;
    virtual void InvalidateWorldMatrix() {}
    virtual void SetParent(cGUIQOMovieNode*) {}
    virtual cGUIQOMovieNode* GetParent() const { return nullptr; }

    // The node at a dotted path that starts with this node's own name, or null.
    cGUIQOMovieNode* GetNode(const Qo::PureString& path);
    // Takes the first occurrence out of the children (not deleted), keeping the order.
    void RemoveNode(cGUIQOMovieNode* node);
    void CloneNodesTo(cGUIQOMovieNode* target) const;
    void SetNodesVisibility(bool visible);
    void ProcessNodes(float dt);

    bool IsShown() const { return (m_Flags & Flag_Shown) != 0; }
    bool IsVisible() const { return (m_Flags & Flag_Visible) != 0; }
    void SetFlag(int flag, bool on) { m_Flags = uint16_t(on ? (m_Flags | flag) : (m_Flags & ~flag)); }
    // The model-like node (type code 1) the pointer is, else null.
    static cGUIQOModelNode* AsModelNode(cGUIQOMovieNode* node);

protected:
    // Logs once per node that a name its model lacks leaves it inert.
    void ReportMissing(const char* what, const Qo::PureString& name);
    void ShowNodes(cGraphicsLib* lib, Qo::Fp::Scene& scene);
    void HideNodes(cGraphicsLib* lib, Qo::Fp::Scene& scene);
    void ValidateNodes();
    void PostInitializeNodes();
    void InitializeNodes(cGUIQOMovieNode* parent, cGraphicsLib* lib);
};

// The record of a node class: the node takes its group's name; group entries that name no
// property become children.
class tGUIMovieNodeClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;

    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                         cConfigSerializer* serializer) override;
};

// The record of the data node: its group is kept whole as data.
class tGUIMovieDataNodeClassRTI : public tClassRTI {
public:
    using tClassRTI::tClassRTI;

    void SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                       cConfigSerializer* serializer) override;
    void SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                       cConfigSerializer* serializer) override;
};

// The per-class members of a node class with the record type R.
#define QO_MOVIE_NODE_RTI(Class, R)                                                                          \
    static R s_ClassRTI;                                                                                     \
    static void InitClassRTI(cClassRTIBase* record) {                                                        \
        InitClass(record, static_cast<Class*>(nullptr));                                                     \
    }                                                                                                        \
    static cObjectPtr CreateObject() {                                                                       \
        return cObjectPtr(static_cast<cGUIQOMovieNode*>(new Class()), &s_ClassRTI);                          \
    }                                                                                                        \
    static void DestroyObject(cObjectPtr& p) {                                                               \
        delete static_cast<cGUIQOMovieNode*>(p.object);                                                      \
        p = cObjectPtr();                                                                                    \
    }                                                                                                        \
    cClassRTIBase* GetClass() const override {                                                               \
        return &s_ClassRTI;                                                                                  \
    }

#define QO_MOVIE_NODE_RTI_DEFINE(Class, R)                                                                   \
    R Class::s_ClassRTI(Qo::PureString(#Class), &Class::InitClassRTI, &Class::CreateObject,                  \
                        &Class::DestroyObject)

class cGUIQOMovie : public Qo::SharedObject {
public:
    enum { PathLength = 128 };

    cGUIQOMovieNode* m_Root = nullptr; // owned
    cGraphicsLib* m_GraphicsLib = nullptr;
    Qo::Fp::Scene* m_Scene = nullptr;
    Qo::EmbeddedString<PathLength> m_CfgPath;
    bool m_Shown = false;
    bool m_RootIsLinkedGroup = false;
    // The host movie a linked-group root grafts itself into.
    Qo::SharedPointer<cGUIQOMovie> m_Link;

    cGUIQOMovie() {}
    // The cfg path is the host's GUI config path followed by the name.
    explicit cGUIQOMovie(const Qo::PureString& name);
    cGUIQOMovie(const cGUIQOMovie&) = delete;
    cGUIQOMovie& operator=(const cGUIQOMovie&) = delete;
    ~cGUIQOMovie();

    void Initialize(const Qo::PureString& name, Qo::LoadRepository& repository, cGraphicsLib* lib,
                    Qo::Fp::Scene* scene);
    // Builds the tree from the cfg file; a file that cannot be read or has no node "Root"
    // leaves the movie empty (logged), and an empty movie's Show, Hide and Process do nothing.
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* lib, Qo::Fp::Scene* scene);
    void PostInitialize();
    void Show();
    void Hide();
    void Process(float dt);
    // Not initialised again: it can be shown at once, with model instances of its own.
    cGUIQOMovie* Clone() const;
    void SetScene(Qo::Fp::Scene* scene) { m_Scene = scene; }

    cGUIQOMovieNode* GetNode(const Qo::PureString& path) const {
        return m_Root ? m_Root->GetNode(path) : nullptr;
    }

private:
    bool SetCfgPath(const Qo::PureString& name);
};
