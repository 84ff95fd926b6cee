#pragma once

// The player's persistent state: a table of sections saved as one file image ("/profile.dat"
// in the document folder), read once at start-up through a load process and written through
// save processes when something changed, after an autosave countdown or at once.
//
// File image, little-endian: u32 N (payload length), u32 CRC-32 of the N payload bytes, then
// the payload: u32 marker 0xFFFFFFFF and one record per section in table order. Older files
// hold a legacy payload (a version in place of the marker) or no header at all.

#include "App/UserProfileSection.h"

#include <stdint.h>

class DataBufferIOHandler;

class UserProfile {
public:
    // Section ids.
    enum : uint16_t {
        kTablesId = 0,
        kFlagsId = 2,
        kArcadeFXId = 3,
        kSFXId = 4,
        k3DSettingsId = 5,
        kTableHUDId = 7,
        kControlId = 8,
        kAAId = 16,
        kScoreListId = 12,
        kGameServerId = 17,
    };

    UserProfile();
    ~UserProfile();
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    // Starts the load once.
    void init();
    // Per frame, after rendering: consumes the load and save processes and runs the autosave.
    void process(float dt);
    // Marks a change for the autosave.
    void write();
    // Serialises at once, then asks the per-user handler to save.
    void forceWrite(bool unused = false);
    // Builds the file image and starts a save process for it when something changed.
    void write_(bool unused = false);
    // Writes at once, on the calling thread, what is waiting to be saved (a change or a save
    // still under way); true when nothing waited or the file was written. For the exit paths.
    bool writeNow();
    void setValuesFrom(const unsigned char* data, int length);
    // The layout before sections, from the reader's position.
    void LegacyLoad(uint32_t version, DataBufferIOHandler& reader);
    void setDefaultValues();
    // True once after a damaged load.
    bool isCorrupt();
    bool isCopied() const { return copied; }
    void AddLocalHighScore(int tableIndex, const Qo::PureUcs2& name, int64_t score);
    void SetDefaultLocalHighscores();

    sTableNodeBase* tableNode(int i);
    sTableNodeBase* tableNodeAlt(int i);
    int nTableNodes() const { return UserProfileTablesSection::kNodes; }

    UserProfileTablesSection& tablesSection() { return m_tables; }
    UserProfileFlagsSection<1>& flagsSection() { return m_flags; }
    // The sections in table order (the order of the records in the file).
    UserProfileSection* section(int i) const { return m_sectionTable.At(i); }
    int sectionCount() const { return m_sectionTable.Count(); }

    bool loadStarted;
    bool loaded;
    bool corrupt;
    bool copied;
    bool rewritePending;
    bool dirty;
    float autosaveCountdown;

private:
    // What a damaged load drops: sensitive data, pending scores; the next write_ writes.
    void dropSensitiveData();
    void notifyChanged();

    UserProfileSectionTable m_sectionTable;
    UserProfileTablesSection m_tables;
    UserProfileFlagsSection<1> m_flags;
    UserProfileOpaqueSection m_arcadeFX;
    UserProfileOpaqueSection m_sfx;
    UserProfileOpaqueSection m_3dSettings;
    UserProfileOpaqueSection m_tableHUD;
    UserProfileOpaqueSection m_control;
    UserProfileOpaqueSection m_aa;
    UserProfileOpaqueSection m_scoreList;
    UserProfileOpaqueSection m_gameServer;
};

extern UserProfile userProfile;

// A reader the main loop calls before the profile's process; it does nothing.
class UserProfileReader {
public:
    void process() {}
};

extern UserProfileReader userProfileReaders[4];
