/*
 * Builds a tree of GUI movie nodes from a config file, shows it in a scene, advances it step by
 * step, and hides or copies it as a whole. cGUIQOMovie owns the root and passes calls to it, while
 * cGUIQOMovieNode owns the child list and has the loops that carry a call on to the children. The
 * class records connect both to the serializer, naming nodes after their config groups. Initialize
 * has to come first, since without a root the other calls do nothing useful. A thread-local
 * pointer tells nodes which movie to name in their messages.
 */
#include "GUI/GUIQOMovie.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/Config.h"

// Created with new and not deleted here, so it can still be used while static objects are being
// destroyed. The 8 is the length of the name.
Qo::Log& log_guimovie = *new Qo::Log(Qo::log, Qo::PureString("guimovie", 8), Qo::LogLevel_NOTICE);

tAbstractClassRTI cGUIQOMovieNode::s_ClassRTI(Qo::PureString("cGUIQOMovieNode"));

namespace {

// The cfg of the movie being shown, for the one line a node logs about a missing part.
thread_local const cGUIQOMovie* t_ShowingMovie = nullptr;

// Restores the previous movie on every way out, so scopes can nest: if movie B is shown while A is
// being shown, messages name B and then A again.
struct ShowingScope {
    const cGUIQOMovie* previous;
    explicit ShowingScope(const cGUIQOMovie* movie) : previous(t_ShowingMovie) { t_ShowingMovie = movie; }
    ~ShowingScope() { t_ShowingMovie = previous; }
};

// An unchecked cast: the object must be known to be a movie node, either from the class policy or
// from an IsInstanceOf test.
cGUIQOMovieNode* NodeOf(cObjectPtr object) {
    return static_cast<cGUIQOMovieNode*>(object.object);
}

// Movie files create node classes only, nested nodes included.
const cClassRTIBase* const kMovieClasses[] = {&cGUIQOMovieNode::s_ClassRTI};

} // namespace

// ---- cGUIQOMovieNode ---------------------------------------------------------------------------

cGUIQOMovieNode::~cGUIQOMovieNode() {
    for (cGUIQOMovieNode* child : m_Children) {
        // a linked group attached here belongs to its own movie: it is only let go
        auto* linked = dynamic_cast<cGUIQOLinkedGroupNode*>(child);
        if (linked && linked->m_HostNode == this) {
            // Both links are cleared because the group outlives this node and would otherwise keep
            // pointers into a destroyed tree.
            linked->m_HostNode = nullptr;
            linked->m_ParentModelNode = nullptr;
            continue;
        }
        delete child;
    }
}

void cGUIQOMovieNode::SerializeCustom(const Qo::ConfigNode& entry, cConfigSerializer* serializer) {
    // Only struct entries can describe a child; plain values and calls without a serializer are
    // ignored.
    if (!entry.value.isStruct() || serializer == nullptr)
        return;
    // the serializer logs a child it cannot create
    const cObjectPtr child = serializer->CreateObject(entry);
    if (child.IsNull())
        return;
    if (!child.IsInstanceOf(&cGUIQOMovieNode::s_ClassRTI)) {
        GUILogMovie("movie node %n: child %n is not a node; skipped", m_Name.getPureString(), entry.name);
        // Nothing else takes over a rejected object, so it is freed here. An accepted one is owned
        // by this node from the moment it is added.
        cObjectPtr doomed = child;
        doomed.Delete();
        return;
    }
    m_Children.add(NodeOf(child));
}

// The path starts with this node's own name. For node "Root" and path "Root.Panel", n is 4,
// path[4] is the dot and the remaining "Panel" is offered to each child in turn. With several
// children of one name, the first whose subtree matches the whole rest wins.
cGUIQOMovieNode* cGUIQOMovieNode::GetNode(const Qo::PureString& path) {
    const Qo::PureString name = m_Name.getPureString();
    const int n = name.getLength();
    if (path.getLength() < n || !path.startsWith(name))
        return nullptr;
    if (path.getLength() == n)
        return this;
    // At least one character must follow the dot, so "Root." finds nothing; the length test also
    // keeps path[n] within the string.
    if (path.getLength() < n + 2 || path[n] != '.')
        return nullptr;
    const Qo::PureString rest = path.subString(n + 1, path.getLength() - n - 1);
    for (cGUIQOMovieNode* child : m_Children)
        if (cGUIQOMovieNode* found = child->GetNode(rest))
            return found;
    return nullptr;
}

// Only takes the node out of the list; it is not deleted, and the caller remains responsible for
// it.
void cGUIQOMovieNode::RemoveNode(cGUIQOMovieNode* node) {
    for (int i = 0; i < m_Children.getCount(); ++i)
        if (m_Children[i] == node) {
            m_Children.removeAt(i);
            return;
        }
}

// Each Clone call copies its own subtree, and the copies belong to the target through its child
// list.
void cGUIQOMovieNode::CloneNodesTo(cGUIQOMovieNode* target) const {
    for (const cGUIQOMovieNode* child : m_Children)
        target->m_Children.add(child->Clone(target));
}

void cGUIQOMovieNode::SetNodesVisibility(bool visible) {
    for (cGUIQOMovieNode* child : m_Children)
        if (!(child->m_Flags & Flag_KeepsOwnVisibility))
            child->SetVisibility(visible);
}

void cGUIQOMovieNode::ProcessNodes(float dt) {
    // a linked group may attach to or leave a child list while it is processed: by index
    for (int i = 0; i < m_Children.getCount(); ++i)
        if (m_Children[i]->m_Flags & Flag_Processed)
            m_Children[i]->Process(dt);
}

// Goes by the type code rather than a dynamic cast, so Type_Model may be set only on classes
// derived from cGUIQOModelNode.
cGUIQOModelNode* cGUIQOMovieNode::AsModelNode(cGUIQOMovieNode* node) {
    return node && node->m_TypeCode == Type_Model ? static_cast<cGUIQOModelNode*>(node) : nullptr;
}

void cGUIQOMovieNode::ReportMissing(const char* what, const Qo::PureString& name) {
    // A node reports only its first missing part, so showing a movie again and again does not
    // repeat the line. A different part missing later is not logged either.
    if (m_Reported)
        return;
    m_Reported = true;
    const Qo::PureString cfg = t_ShowingMovie ? t_ShowingMovie->m_CfgPath.getPureString() : Qo::PureString();
    GUILogMovie("movie %n: node %n finds no %n \"%n\"; it stays inert", cfg, m_Name.getPureString(),
                Qo::PureString(what), name);
}

void cGUIQOMovieNode::ShowNodes(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    for (int i = 0; i < m_Children.getCount(); ++i)
        m_Children[i]->Show(lib, scene);
}

void cGUIQOMovieNode::HideNodes(cGraphicsLib* lib, Qo::Fp::Scene& scene) {
    // a linked group leaves this list in its Hide: backwards, so no child is skipped
    for (int i = m_Children.getCount() - 1; i >= 0; --i)
        if (i < m_Children.getCount())
            m_Children[i]->Hide(lib, scene);
}

void cGUIQOMovieNode::ValidateNodes() {
    for (cGUIQOMovieNode* child : m_Children)
        child->ValidateWorldMatrix();
}

void cGUIQOMovieNode::PostInitializeNodes() {
    for (cGUIQOMovieNode* child : m_Children)
        child->PostInitialize();
}

// Children receive the parent the caller names, which need not be this node.
void cGUIQOMovieNode::InitializeNodes(cGUIQOMovieNode* parent, cGraphicsLib* lib) {
    for (cGUIQOMovieNode* child : m_Children)
        child->Initialize(parent, lib);
}

// ---- class records -------------------------------------------------------------------------------

void tGUIMovieNodeClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                                          cConfigSerializer* serializer) {
    // The name is set before the fields are read, because messages logged during reading use it.
    NodeOf(object)->m_Name = node.name;
    tClassRTI::SerializeFrom(object, node.value, split, serializer);
}

void tGUIMovieNodeClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                                          cConfigSerializer* serializer) {
    // the serializer applies a created object's group in this form: the group's name is the
    // name it pushed for the object
    if (serializer && serializer->m_ObjectStack.getCount() > 0 &&
        serializer->m_ObjectStack.getLast().object == object)
        NodeOf(object)->m_Name = serializer->m_ObjectStack.getLast().name.getPureString();
    tClassRTI::SerializeFrom(object, value, split, serializer);
}

void tGUIMovieNodeClassRTI::SerializeCustom(cObjectPtr object, const Qo::ConfigNode& node,
                                            cConfigSerializer* serializer) {
    NodeOf(object)->SerializeCustom(node, serializer);
}

void tGUIMovieDataNodeClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigNode& node, bool split,
                                              cConfigSerializer* serializer) {
    // Data nodes read their groups themselves, bypassing tClassRTI::SerializeFrom. The cast
    // requires that this record is used for cGUIQODataNode objects only.
    static_cast<cGUIQODataNode*>(NodeOf(object))->SerializeFrom(node, split, serializer);
}

void tGUIMovieDataNodeClassRTI::SerializeFrom(cObjectPtr object, const Qo::ConfigValue& value, bool split,
                                              cConfigSerializer* serializer) {
    static_cast<cGUIQODataNode*>(NodeOf(object))->SerializeFrom(value, split, serializer);
}

// ---- cGUIQOMovie -------------------------------------------------------------------------------

cGUIQOMovie::cGUIQOMovie(const Qo::PureString& name) {
    // The result can be ignored: a refused path is left empty, and Initialize loads nothing for an
    // empty path.
    SetCfgPath(name);
}

cGUIQOMovie::~cGUIQOMovie() {
    // Hiding walks the nodes and takes their models out of the scene, so it has to happen before
    // the tree is deleted.
    if (m_Shown)
        Hide();
    delete m_Root;
    m_Root = nullptr;
}

bool cGUIQOMovie::SetCfgPath(const Qo::PureString& name) {
    const Qo::PureString prefix = GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetConfigPath() : Qo::PureString();
    // A joined length equal to PathLength still fits. Without a host the prefix is empty and the
    // name is used alone.
    if (prefix.getLength() + name.getLength() > PathLength) {
        GUILogMovie("movie %n%n: the path is longer than 128 characters; the movie stays empty", prefix,
                    name);
        m_CfgPath.setLength(0);
        return false;
    }
    m_CfgPath.format(Qo::PureString("%n%n"), prefix, name);
    return true;
}

void cGUIQOMovie::Initialize(const Qo::PureString& name, Qo::LoadRepository& repository, cGraphicsLib* lib,
                             Qo::Fp::Scene* scene) {
    if (!SetCfgPath(name)) {
        // The library and scene are stored even when the path is refused; without a root, Show
        // then returns early.
        m_GraphicsLib = lib;
        m_Scene = scene;
        return;
    }
    Initialize(repository, lib, scene);
}

void cGUIQOMovie::Initialize(Qo::LoadRepository&, cGraphicsLib* lib, Qo::Fp::Scene* scene) {
    m_GraphicsLib = lib;
    m_Scene = scene;
    m_RootIsLinkedGroup = false;
    // An existing root is kept, so calling this on a loaded or cloned movie does not read the file
    // again.
    if (m_Root || m_CfgPath.getLength() == 0)
        return;
    cConfigSerializer serializer;
    cConfigPolicy policy;
    policy.allowedClasses = kMovieClasses;
    policy.allowedCount = 1;
    // The policy has to be in place before Create reads the file, because NodeOf below casts the
    // root without a check and relies on only node classes being created.
    serializer.SetPolicy(policy);
    serializer.Create(m_CfgPath.getPureString());
    const cObjectPtr root = serializer.GetObject(Qo::PureString("Root"));
    // the other objects at the top of the file are the movie's to free
    for (cObjectPtr object : serializer.m_CreatedObjects)
        if (!(object == root))
            object.Delete();
    if (root.IsNull()) {
        GUILogMovie("movie %n: no node \"Root\" (missing or unreadable file?); the movie stays empty",
                    m_CfgPath.getPureString());
        return;
    }
    m_Root = NodeOf(root);
    // Determined once here, as Show, Hide and Process treat a linked group at the root
    // differently.
    m_RootIsLinkedGroup = root.IsInstanceOf(&cGUIQOLinkedGroupNode::s_ClassRTI);
    m_Root->Initialize(nullptr, lib);
}

void cGUIQOMovie::PostInitialize() {
    if (m_Root)
        m_Root->PostInitialize();
}

void cGUIQOMovie::Show() {
    if (!m_Root || !m_Scene)
        return;
    ShowingScope scope(this);
    m_Shown = true;
    // The group must know its host movie before its Show runs.
    if (m_RootIsLinkedGroup)
        static_cast<cGUIQOLinkedGroupNode*>(m_Root)->m_HostMovie = m_Link;
    m_Root->Show(m_GraphicsLib, *m_Scene);
}

void cGUIQOMovie::Hide() {
    m_Shown = false;
    if (!m_Root || !m_Scene)
        return;
    // A linked group also sits in its host's child list and may have been hidden from there
    // already, in which case there is nothing left to do.
    if (m_RootIsLinkedGroup && !m_Root->IsShown())
        return;
    m_Root->Hide(m_GraphicsLib, *m_Scene);
}

void cGUIQOMovie::Process(float dt) {
    // A linked group is processed through the child list of the node it is attached to; doing it
    // here as well would advance it twice.
    if (!m_Root || m_RootIsLinkedGroup)
        return;
    ShowingScope scope(this);
    m_Root->Process(dt);
    // Runs after Process because animations invalidate matrices there, so models hanging on moved
    // dummies follow in the same step.
    m_Root->ValidateWorldMatrix();
}

cGUIQOMovie* cGUIQOMovie::Clone() const {
    cGUIQOMovie* movie = new cGUIQOMovie();
    movie->m_GraphicsLib = m_GraphicsLib;
    movie->m_Scene = m_Scene;
    // Copied as it is, since the path already contains the prefix and SetCfgPath would add it a
    // second time.
    movie->m_CfgPath.set(m_CfgPath.getPureString());
    movie->m_RootIsLinkedGroup = m_RootIsLinkedGroup;
    // The tree is copied from the nodes in memory, not read from the file, and the root gets no
    // parent. The new movie needs its own Show.
    if (m_Root)
        movie->m_Root = m_Root->Clone(nullptr);
    return movie;
}
