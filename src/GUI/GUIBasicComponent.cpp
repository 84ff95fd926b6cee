/*
 * Binds components to nodes of a GUI movie and rebinds them when the movie changes. A component
 * keeps either a name, looked up again in the new movie, or a null name, which pins it to the node
 * it was given. SetMovie ends in SetupNodes, where derived classes cache child nodes.
 */
#include "GUI/GUIBasicComponent.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"

tAbstractClassRTI cBasicGUIComponent::s_ClassRTI(Qo::PureString("cBasicGUIComponent"));
tAbstractClassRTI cBasicNavComponent::s_ClassRTI(Qo::PureString("cBasicNavComponent"));

cBasicGUIComponent::cBasicGUIComponent(GUI::cGUIComponentGroup* group,
                                       const Qo::SharedPointer<cGUIQOMovie>& movie,
                                       const Qo::PureString& nodeName, int id)
    : GUI::cGUIComponent(group, id), m_NodeName(nodeName) {
    m_NodeOwner.Set(movie, m_NodeName);
    m_Flags |= GUI::ComponentFlag_FollowsMovie;
}

cBasicGUIComponent::cBasicGUIComponent(GUI::cGUIComponentGroup* group,
                                       const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node,
                                       int id)
    : GUI::cGUIComponent(group, id) {
    // The name stays null here, which later makes SetMovie leave this node alone.
    m_NodeOwner.Set(movie, node);
}

cBasicGUIComponent::cBasicGUIComponent(GUI::cGUIComponentGroup* group, int id)
    : GUI::cGUIComponent(group, id), m_NodeName("") {}

cBasicGUIComponent::cBasicGUIComponent() : m_NodeName("") {
    m_Flags |= GUI::ComponentFlag_FollowsMovie;
}

void cBasicGUIComponent::SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    // A null name marks a binding by pointer, which keeps its node.
    if (!m_NodeName.isNull())
        m_NodeOwner.Set(movie, m_NodeName);
    // Runs for pointer bindings too, so SetupNodes has to stand repeated calls.
    SetupNodes();
}

void cBasicGUIComponent::SetNode(const Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node) {
    m_NodeOwner.Set(movie, node);
}

void cBasicGUIComponent::SetNode(const Qo::SharedPointer<cGUIQOMovie>& movie,
                                 const Qo::PureString& nodeName) {
    // The stored name decides what later SetMovie calls look up. Child nodes are not resolved
    // here.
    m_NodeName = nodeName;
    m_NodeOwner.Set(movie, m_NodeName);
}

const Qo::PureUcs2& cBasicGUIComponent::GetTooltip() {
    static const unsigned short none[1] = {0};
    // Static because the caller receives a reference.
    static const Qo::PureUcs2 empty(none, 0);
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetEmptyText() : empty;
}
