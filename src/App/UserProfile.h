#pragma once

// The player's persistent state: a table of sections saved as one file image ("/profile.dat"
// in the document folder), read once at start-up through a load process and written through
// save processes when something changed, after an autosave countdown or at once.
//
// File image, little-endian: u32 N (payload length), u32 CRC-32 of the N payload bytes, then
// the payload: u32 marker 0xFFFFFFFF and one record per section in table order. Older files
// hold a legacy payload (a version in place of the marker) or no header at all.

#include "App/ScoreListHandler.h"
#include "App/UserProfileSection.h"
#include "App/UserProfileSettingsSections.h"
#include "Qo/Log.h"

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
    // A save that fails, here or in process(), keeps the old file and marks the profile dirty;
    // the first of a run is said on standard error (the folder and the system's reason) and as
    // a notice box ("PROFILE_SAVE_FAILED") through the GUI frame's box channel.
    bool writeNow();
    void setValuesFrom(const unsigned char* data, int length);
    // The layout before sections, from the reader's position.
    void LegacyLoad(uint32_t version, DataBufferIOHandler& reader);
    void setDefaultValues();
    // True once after a damaged load.
    bool isCorrupt();
    bool isCopied() const { return copied; }
    // A new owner: the tables' and the AA section's sensitive data and the pending scores go,
    // and the game-server credentials when the profile had an owner before.
    void ChangeUserID(int64_t id);
    bool checkStartTip(int tip, int maxShows) { return m_aa.CheckStartTip(tip, maxShows); }
    void AddLocalHighScore(int tableIndex, const Qo::PureUcs2& name, int64_t score);
    void SetDefaultLocalHighscores();

    sTableNodeBase* tableNode(int i);
    sTableNodeBase* tableNodeAlt(int i);
    int nTableNodes() const { return UserProfileTablesSection::kNodes; }

    void setDefaultVolumes() { m_sfx.ResetToDefault(); }

    // Setting accessors: the per-user copy when its handler is valid, else these sections.
    // The setters only store; the caller asks for the save.
    float sfxVolume() const { return sfx().sfxVolume; }
    void setSfxVolume(float v) { sfx().sfxVolume = v; }
    float physicalSfxVolume() const { return sfx().physicalSfxVolume; }
    void setPhysicalSfxVolume(float v) { sfx().physicalSfxVolume = v; }
    float musicVolume() const { return sfx().musicVolume; }
    void setMusicVolume(float v) { sfx().musicVolume = v; }
    bool ballTrailEnabled() const { return arcadeFX().ballTrail; }
    void setBallTrailEnabled(bool on) { arcadeFX().ballTrail = on; }
    bool competitionNotifyEnabled() const { return arcadeFX().competitionNotify; }
    void setCompetitionNotifyEnabled(bool on) { arcadeFX().competitionNotify = on; }
    int popupScore() const { return arcadeFX().popupScore; }
    void setPopupScore(int v) { arcadeFX().popupScore = v; }
    int majorPopupScore() const { return arcadeFX().majorPopupScore; }
    void setMajorPopupScore(int v) { arcadeFX().majorPopupScore = v; }
    void resetArcadeFXToDefault(bool withNotices);
    int safeframeX() const { return tableHUD().safeframeX; }
    int safeframeY() const { return tableHUD().safeframeY; }
    int tableHudLayout() const { return tableHUD().tableHudLayout; }
    void setTableHudLayout(int layout) { tableHUD().tableHudLayout = layout; }
    void resetTableHudLayoutToDefault();
    uint8_t control_arms() const { return control().arms; }
    uint8_t control_nudge() const { return control().nudge; }
    void setControl_nudge(uint8_t mode) { control().nudge = mode; }
    uint8_t control_analogLaunch() const { return control().analogLaunch; }
    uint8_t control_digitalLaunch() const { return control().digitalLaunch; }
    uint8_t control_viewMode() const { return control().viewMode; }
    uint8_t control_slowMotion() const { return control().slowMotion; }
    uint8_t control_screenLayout() const { return control().screenLayout; }
    uint8_t control_touchNudgeFlags() const { return control().touchNudgeFlags; }
    float control_nudgeSensitivity() const { return control().nudgeSensitivity; }
    void SetControl_nudgeSensitivity(float v) { control().nudgeSensitivity = v; }
    float control_rumbleSensitivity() const { return control().rumbleSensitivity; }
    void SetControl_rumbleSensitivity(float v) { control().rumbleSensitivity = v; }
    float control_armSensitivity() const { return control().armSensitivity; }
    void SetControl_armSensitivity(float v) { control().armSensitivity = v; }
    bool useVibration() const { return control().useVibration; }
    bool useVibration(int) const { return control().useVibration; }
    void setUseVibration(bool on) { control().useVibration = on; }
    bool useRumble() const { return control().useRumble; }
    void setUseRumble(bool on) { control().useRumble = on; }

    ScoreListHandler& scoreList() { return m_scoreList; }
    UserProfileTablesSection& tablesSection() { return m_tables; }
    UserProfileFlagsSection<1>& flagsSection() { return m_flags; }
    UserProfileArcadeFXSection& arcadeFXSection() { return m_arcadeFX; }
    UserProfileSFXSection& sfxSection() { return m_sfx; }
    UserProfile3DSettingsSection& settings3DSection() { return m_3dSettings; }
    UserProfileTableHUDSection& tableHUDSection() { return m_tableHUD; }
    UserProfileControlSection& controlSection() { return m_control; }
    UserProfileAASection& aaSection() { return m_aa; }
    UserProfileGameServerSection& gameServerSection() { return m_gameServer; }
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
    // A save failed and the player was told (standard error at once, a notice box on the next
    // process): once a run, however often the save fails again.
    bool saveFailureSaid = false;
    bool saveNoticePending = false;

private:
    // A failed save with the system's reason (errno): said once, see saveFailureSaid.
    void saveFailed(int reason);
    UserProfileSFXSection::Values& sfx() const;
    UserProfileArcadeFXSection::Values& arcadeFX() const;
    UserProfileTableHUDSection::Values& tableHUD() const;
    UserProfileControlSection::Values& control() const;
    // Hands the volumes that differ to the sound manager.
    void pushVolumes();
    // What a damaged load drops: sensitive data, pending scores; the next write_ writes.
    void dropSensitiveData();
    void notifyChanged();

    // The first member, so that it outlives every other one.
    ScoreListHandler m_scoreList;
    UserProfileSectionTable m_sectionTable;
    UserProfileTablesSection m_tables;
    UserProfileFlagsSection<1> m_flags;
    // Mutable: the accessors hand out the section of whichever profile is active.
    mutable UserProfileArcadeFXSection m_arcadeFX;
    mutable UserProfileSFXSection m_sfx;
    UserProfile3DSettingsSection m_3dSettings;
    mutable UserProfileTableHUDSection m_tableHUD;
    mutable UserProfileControlSection m_control;
    UserProfileAASection m_aa;
    UserProfileGameServerSection m_gameServer;
};

extern UserProfile userProfile;
// The profile's own log: a damaged saved profile.
extern Qo::Log log_profile;

// A reader the main loop calls before the profile's process; it does nothing.
class UserProfileReader {
public:
    void process() {}
};

extern UserProfileReader userProfileReaders[4];
