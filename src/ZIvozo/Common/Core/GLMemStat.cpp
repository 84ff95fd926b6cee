/*
 * Keeps save-size counters in a tree in which a parent owns and deletes its children. GetChild
 * grows the tree on demand, and Add passes bytes up through the parent links.
 */
#include "ZIvozo/Common/Core/GLMemStat.h"

GLMemStat::GLMemStat() : m_Parent(nullptr), m_Count(0), m_Bytes(0), m_Total(0) {}

GLMemStat::~GLMemStat() {
    for (int i = 0; i < m_Children.GetCount(); ++i)
        delete m_Children[i].value;
}

GLMemStat* GLMemStat::FindChild(const GLStr& name) {
    const int index = m_Children.Find(name);
    return index >= 0 ? m_Children[index].value : nullptr;
}

GLMemStat* GLMemStat::GetChild(const GLStr& name) {
    if (GLMemStat* child = FindChild(name))
        return child;
    GLMemStat* child = new GLMemStat;
    // Owned copy: the names come from engines and descriptors that may go first.
    child->m_Name.Set(name.GetText(), unsigned(name.GetLength()));
    child->m_Parent = this;
    // Added after the name is set, because the map takes it as the key.
    m_Children.Add(child->m_Name, child);
    return child;
}

void GLMemStat::Add(int count, unsigned bytes) {
    m_Count += count;
    m_Bytes += bytes;
    // Starts at this node, so its total includes its own bytes; the count does not climb.
    for (GLMemStat* node = this; node; node = node->m_Parent)
        node->m_Total += bytes;
}
