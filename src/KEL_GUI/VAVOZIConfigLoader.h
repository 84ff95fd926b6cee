#pragma once

// The GUI configuration cache: a configuration asked for by name is parsed once and handed
// out to every reader (counted) until the cache is closed. The menu objects' loader thread
// and the main thread share it: every operation holds the cache mutex throughout, a load
// included, so a name is never read twice.

#include "GUI/RTISystem/ConfigSerializer.h"

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Thread.h"

class cVAVOZIConfigLoader : public cGUIDefaultConfigLoader {
public:
    struct sEntry {
        int refCount = 0;
        Qo::String name;
        Qo::Config* config = nullptr; // owned
    };

    cVAVOZIConfigLoader() {}
    ~cVAVOZIConfigLoader() override;
    cVAVOZIConfigLoader(const cVAVOZIConfigLoader&) = delete;
    cVAVOZIConfigLoader& operator=(const cVAVOZIConfigLoader&) = delete;

    // Not cached: a new configuration every time.
    Qo::Config* LoadConfig(const Qo::PureString& name, Qo::FileSystem* fs) override;
    // Cached: the held configuration (one more reader), else the default loader's result,
    // kept only when it loaded.
    int TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem* fs) override;
    // One reader less; the configuration stays cached. Unknown configurations: nothing.
    void ReleaseConfig(Qo::Config& config) override;
    // Frees every entry (all) or the entries nobody reads; the freed entries still counted
    // are logged.
    void CloseCached(bool all);
    // The entry of exactly that name (case-sensitive), -1 when none.
    int FindCFG(const Qo::PureString& name) const;

    // Inspection.
    int GetCount() const;
    int GetRefCount(int index) const;

private:
    Qo::DynamicArray<sEntry> m_Entries;
    mutable Qo::Mutex m_Mutex;
};
