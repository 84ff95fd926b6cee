#pragma once

// A node of the save-size statistics: one node per class, with a child per property name.
// Counts and byte totals are diagnostic only; nodes live on the heap, not in an engine.

#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLString.h"

class GLMemStat {
public:
    GLMemStat();
    ~GLMemStat();
    GLMemStat(const GLMemStat&) = delete;
    GLMemStat& operator=(const GLMemStat&) = delete;

    // The child under the name, made (empty) when there is none yet.
    GLMemStat* GetChild(const GLStr& name);
    // The child under the name or null; adds nothing.
    GLMemStat* FindChild(const GLStr& name);

    // count objects or values of bytes bytes: counted here, the bytes added to this node's
    // own bytes and to the totals of this node and every ancestor.
    void Add(int count, unsigned bytes);

    const GLStr& GetName() const { return m_Name; }
    GLMemStat* GetParent() const { return m_Parent; }
    int GetCount() const { return m_Count; }
    unsigned GetBytes() const { return m_Bytes; }
    unsigned GetTotal() const { return m_Total; }
    int GetChildCount() const { return m_Children.GetCount(); }

private:
    GLStr m_Name;
    GLMemStat* m_Parent;
    int m_Count;
    unsigned m_Bytes;
    unsigned m_Total;
    GLMap<GLStr, GLMemStat*> m_Children;
};
