#pragma once

// The owner of one table's logic. Every string the readers keep and every object of the
// table lives in the engine's 64 KiB blocks and goes with the engine.

#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

class GLEngine : public GLBlockAllocator {
public:
    // The object capacity, the compatibility version of the table's logic and its debug
    // version (above 1, object references are checked strictly).
    GLEngine(int objectCapacity, int diridVersion, int debugVersion);
    ~GLEngine() override;

    const GLStr& GetName() const { return m_Name; }
    void SetName(const GLStr& name) { m_Name = name; }
    int GetObjectCapacity() const { return m_ObjectCapacity; }
    int GetDiridVersion() const { return m_DiridVersion; }
    int GetDebugVersion() const { return m_DebugVersion; }
    unsigned GetSaveVersion() const { return m_SaveVersion; }
    void SetSaveVersion(unsigned version) { m_SaveVersion = version; }
    // Read by the score and number texts: set, they follow the player's localization
    // setting; clear, they ask for English.
    bool GetLocalizedTexts() const { return m_LocalizedTexts; }
    void SetLocalizedTexts(bool localized) { m_LocalizedTexts = localized; }

private:
    GLStr m_Name;
    int m_ObjectCapacity;
    int m_DiridVersion;
    int m_DebugVersion;
    unsigned m_SaveVersion;
    bool m_LocalizedTexts;
};
