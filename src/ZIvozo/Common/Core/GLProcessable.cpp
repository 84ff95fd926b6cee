#include "ZIvozo/Common/Core/GLProcessable.h"

#include "ZIvozo/Common/Core/GLEngine.h"

// ---- GLProcessableBase ------------------------------------------------------------------------

void GLProcessableBase::ResetProcess() {
    if (m_ResetGuard)
        return;
    m_ResetGuard = 1;
    GetProcessEnabledRef() = false;
    m_Queued = 0;
    if (GetOriginalProcessEnabledRef())
        EnableProcess();
    m_ResetGuard = 0;
}

void GLProcessableBase::RegisterProcessable() {
    GetOriginalProcessEnabledRef() = GetProcessEnabledRef();
    GLEngine* owner = GetEngine();
    if (owner)
        owner->AddPostLoadCallback(
            Qo::Delegate<void()>::create<GLProcessableBase, &GLProcessableBase::SpecPostLoad>(*this));
}

void GLProcessableBase::EnableProcessInternal() {
    GetProcessEnabledRef() = true;
    GLEngine* owner = GetEngine();
    // The flag is set after the insertion: an object still sitting in its queue keeps
    // its place.
    if (owner)
        owner->EnableProcessable(this);
    m_Queued = 1;
}

void GLProcessableBase::DisableProcessInternal() {
    GetProcessEnabledRef() = false;
    m_Queued = 0;
}

void GLProcessableBase::SpecPostLoad() {
    const bool loaded = GetProcessEnabledRef();
    // The inversion lets the class's override see a real change.
    m_Queued = loaded ? 0 : 1;
    GetProcessEnabledRef() = !loaded;
    if (loaded)
        EnableProcess();
    else
        DisableProcess();
}

// ---- ProcessableQueue ---------------------------------------------------------------------------

ProcessableQueue::ProcessableQueue(int reserve) {
    if (reserve > 0)
        m_Active.reserve(reserve);
}

void ProcessableQueue::Add(GLProcessableBase* p) {
    if (!p || p->m_Queued || p->m_QueuePosition >= 0)
        return;
    p->m_QueuePosition = m_Active.count;
    m_Active.add(p);
}

void ProcessableQueue::Process(float dt) {
    m_PendingRemoval.removeAll();
    // The length is read anew every step: objects enabled during the walk run in it.
    for (int i = 0; i < m_Active.count; ++i) {
        GLProcessableBase* p = m_Active[i];
        if (p->m_Queued)
            p->Process(dt);
        else
            m_PendingRemoval.add(p);
    }
    Compact();
    m_PendingRemoval.removeAll();
}

void ProcessableQueue::Compact() {
    if (m_PendingRemoval.count == 0)
        return;
    // Entries re-enabled during the walk stay; the others leave and the rest close up.
    for (int k = 0; k < m_PendingRemoval.count; ++k) {
        GLProcessableBase* p = m_PendingRemoval[k];
        if (!p->m_Queued)
            p->m_QueuePosition = -1;
    }
    int kept = 0;
    for (int i = 0; i < m_Active.count; ++i) {
        GLProcessableBase* p = m_Active[i];
        if (p->m_QueuePosition < 0)
            continue;
        p->m_QueuePosition = kept;
        m_Active[kept++] = p;
    }
    m_Active.resize(kept);
}

void ProcessableQueue::Clear() {
    for (int i = 0; i < m_Active.count; ++i)
        m_Active[i]->m_QueuePosition = -1;
    m_Active.removeAll();
    m_PendingRemoval.removeAll();
}
