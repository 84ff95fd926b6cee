/*
 * Keeps parsed configurations in a list with a reader count for each, so that a repeated request
 * by name returns the same object. TryLoadConfig adds readers and ReleaseConfig takes them away,
 * but only CloseCached deletes. TryLoadConfig calls FindCFG with the mutex already held, so the
 * mutex has to be re-entrant for its own thread.
 */
#include "KEL_GUI/VAVOZIConfigLoader.h"

#include "KEL_GUI/KELGUILog.h"

#include "Qo/Config.h"

// Allocated and not deleted here, so the log still exists for code that runs during static
// destruction.
Qo::Log& log_kelgui = *new Qo::Log(Qo::log, Qo::PureString("kelgui", 6), Qo::LogLevel_NOTICE);

cVAVOZIConfigLoader::~cVAVOZIConfigLoader() {
    CloseCached(true);
}

Qo::Config* cVAVOZIConfigLoader::LoadConfig(const Qo::PureString& name, Qo::FileSystem* fs) {
    // The default's LoadConfig goes through the (cached) TryLoadConfig: load directly.
    Qo::Config* config = nullptr;
    cGUIDefaultConfigLoader::TryLoadConfig(name, config, fs);
    return config;
}

// The index stays good only until an entry is removed, so a caller that goes on to use it must
// hold the mutex across both steps, as TryLoadConfig does.
int cVAVOZIConfigLoader::FindCFG(const Qo::PureString& name) const {
    Qo::MutexLock lock(m_Mutex);
    for (int i = 0; i < m_Entries.count; ++i)
        if (Qo::PureString(m_Entries[i].name) == name)
            return i;
    return -1;
}

int cVAVOZIConfigLoader::TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem* fs) {
    Qo::MutexLock lock(m_Mutex);
    out = nullptr;
    const int found = FindCFG(name);
    if (found >= 0) {
        ++m_Entries[found].refCount;
        out = m_Entries[found].config;
        return Result_Loaded;
    }
    Qo::Config* config = nullptr;
    const int result = cGUIDefaultConfigLoader::TryLoadConfig(name, config, fs);
    // A failed load leaves no entry behind and out stays null, so the next request for the name
    // tries the load again.
    if (result != Result_Loaded || config == nullptr)
        return result;
    sEntry& entry = m_Entries.add();
    entry.refCount = 1;
    entry.name = Qo::String(name);
    entry.config = config;
    out = config;
    return Result_Loaded;
}

// Matches by address, not by name.
void cVAVOZIConfigLoader::ReleaseConfig(Qo::Config& config) {
    Qo::MutexLock lock(m_Mutex);
    for (int i = 0; i < m_Entries.count; ++i)
        if (m_Entries[i].config == &config) {
            --m_Entries[i].refCount;
            return;
        }
}

void cVAVOZIConfigLoader::CloseCached(bool all) {
    Qo::MutexLock lock(m_Mutex);
    if (all) {
        // Walks backwards so that a removal doesn't shift the entries still to be visited.
        for (int i = m_Entries.count - 1; i >= 0; --i) {
            if (m_Entries[i].refCount != 0)
                KELGUILogWarning("configuration %n closed while %n readers still hold it",
                                 Qo::PureString(m_Entries[i].name), m_Entries[i].refCount);
            delete m_Entries[i].config;
            m_Entries.removeAt(i);
        }
        return;
    }
    for (int i = 0; i < m_Entries.count;) {
        if (m_Entries[i].refCount == 0) {
            delete m_Entries[i].config;
            m_Entries.removeAt(i);
        } else {
            ++i;
        }
    }
}

int cVAVOZIConfigLoader::GetCount() const {
    Qo::MutexLock lock(m_Mutex);
    return m_Entries.count;
}

int cVAVOZIConfigLoader::GetRefCount(int index) const {
    Qo::MutexLock lock(m_Mutex);
    return m_Entries[index].refCount;
}
