/*
 * Loads the player's profile, keeps it in sections and saves them as one image behind a length and
 * checksum header. init starts the load process; process then takes its result, collects finished
 * saves, pushes the volumes and counts down to the autosave. write marks a change for that
 * autosave, write_ builds the image and starts a save process, and writeNow completes a save
 * before returning. The dirty flag asks for a save, while rewritePending forces an image out even
 * when no section has changed. Settings and table nodes come from the profile handler's sections
 * while it is valid, otherwise from the ones here.
 */
#include "App/UserProfile.h"

#include "App/ShellSeams.h"
#include "App/UserProfileProcesses.h"
#include "App/UserProfileSeams.h"
#include "PlatformLib/ShellServices.h"
#include "Qo/Hash.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using PlatformLib::RCOReference;

namespace {
// Before the profile below (see MakeBufferPoolFirst).
[[maybe_unused]] const bool bufferPoolFirst = MakeBufferPoolFirst();
} // namespace

Qo::Log log_profile(Qo::log, "profile", Qo::LogLevel_NOTICE);

UserProfile userProfile;
UserProfileReader userProfileReaders[4];

namespace {

const int kHeader = 8;
const uint32_t kMarker = 0xFFFFFFFFu;
// A damaged file with a payload shorter than this is taken for a headerless old one.
const uint32_t kHeaderlessLimit = 256;
const float kAutosaveAfterStart = 5.0f;
const float kAutosaveAfterSave = 30.0f;
const float kAutosavePerChange = 1.0f;
// Load process error codes: a damaged file, a file copied from elsewhere.
const int kLoadErrorCorrupt = 2;
const int kLoadErrorCopied = 3;

// Needs a running save: the pointer is used unchecked, so callers test gSaveProcess first.
void cancelSave() {
    gSaveProcess->Cancel();
    gSaveProcess = nullptr;
}

void skipBytes(DataBufferIOHandler& reader, unsigned n) {
    // A skip past the end stops at the end: with 4 bytes left, skipping 10 moves to the full size.
    reader.SetPosition(n >= reader.GetBytesLeft() ? reader.GetSize() : reader.GetPosition() + n);
}

// A node of the layout before sections.
void legacyLoadNode(sTableNodeBase& node, DataBufferIOHandler& reader) {
    node.bestScore = reader.se_read<int64_t>();
    reader.se_read<int64_t>();
    node.flags = reader.se_read<uint32_t>();
    const int count = reader.se_read<uint8_t>();
    // A stored list replaces the current scores; with a count of zero the node keeps those it has.
    if (count > 0)
        node.highScoreCount = 0;
    // Every stored entry is consumed; the list keeps the first ten.
    for (int i = 0; i < count; ++i) {
        // The length is a single byte, so 255 bytes hold any stored name.
        unsigned char nameBytes[255];
        const unsigned length = reader.se_read<uint8_t>();
        reader.ReadBytes(nameBytes, length);
        unsigned short name[sTableLocalHighScoreEntry::kMaxName];
        // The stored length counts bytes, two per unit, low byte first; a longer name is cut to
        // kMaxName units although all its bytes were read.
        const int units = int(length / 2) < sTableLocalHighScoreEntry::kMaxName
                              ? int(length / 2)
                              : int(sTableLocalHighScoreEntry::kMaxName);
        for (int c = 0; c < units; ++c)
            name[c] = (unsigned short)(nameBytes[2 * c] | (nameBytes[2 * c + 1] << 8));
        const int64_t score = reader.se_read<int64_t>();
        node.AppendLocalHighScore(name, units, score);
    }
    const uint32_t stateLength = reader.se_read<uint32_t>();
    node.savedState = nullptr;
    node.ReadSavedState(reader, stateLength);
}

} // namespace

UserProfile::UserProfile()
    : loadStarted(false), loaded(false), corrupt(false), copied(false), rewritePending(false), dirty(false),
      autosaveCountdown(kAutosaveAfterStart), m_scoreList(kScoreListId, 4), m_tables(kTablesId, 3),
      m_flags(kFlagsId), m_arcadeFX(kArcadeFXId, 1), m_sfx(kSFXId, 1), m_3dSettings(k3DSettingsId, 1),
      m_tableHUD(kTableHUDId, 1), m_control(kControlId, 5), m_aa(kAAId, 7), m_gameServer(kGameServerId, 6) {
    // The order of the records in the file.
    m_sectionTable.Add(&m_tables);
    m_sectionTable.Add(&m_flags);
    m_sectionTable.Add(&m_arcadeFX);
    m_sectionTable.Add(&m_sfx);
    m_sectionTable.Add(&m_3dSettings);
    m_sectionTable.Add(&m_tableHUD);
    m_sectionTable.Add(&m_control);
    m_sectionTable.Add(&m_aa);
    m_sectionTable.Add(&m_scoreList);
    m_sectionTable.Add(&m_gameServer);
    // The sections hold defaults until a load result arrives, so the accessors work before that.
    setDefaultValues();
}

UserProfile::~UserProfile() {}

void UserProfile::init() {
    // A repeated call must not replace the load already started or reset its flags.
    if (loadStarted)
        return;
    loadStarted = true;
    loaded = false;
    gLoadProcess = cVudavivLoadProfileProcess::Create();
    rewritePending = false;
    corrupt = false;
    copied = false;
}

void UserProfile::notifyChanged() {
    ProfileSeams::telemetry().profileChanged();
}

// Clears what belongs to a player and leaves the settings alone. The pending rewrite makes the
// next write_ replace the file even if no section reports a change.
void UserProfile::dropSensitiveData() {
    m_tables.ClearSensitiveData();
    m_aa.ClearSensitiveData();
    m_scoreList.Clear();
    rewritePending = true;
}

void UserProfile::process(float dt) {
    if (gLoadProcess && gLoadProcess->GetState() == PlatformLib::eProcessState::Finished) {
        RCOReference<PlatformLib::DataBuffer> data = gLoadProcess->GetData();
        corrupt = false;
        if (gLoadProcess->HasError()) {
            const int code = gLoadProcess->GetErrorCode();
            // A copied file counts as corrupt too, so it also loses its sensitive data below; the
            // copied flag additionally records the cause.
            if (code == kLoadErrorCorrupt || code == kLoadErrorCopied)
                corrupt = true;
            if (code == kLoadErrorCopied)
                copied = true;
        }
        // Data can arrive together with an error and is still applied. This call can set corrupt
        // itself, so the check has to follow it.
        if (data)
            setValuesFrom(reinterpret_cast<const unsigned char*>(data->GetData()), data->GetLength());
        if (corrupt) {
            if (log_profile.isEnabled(Qo::LogLevel_WARNING))
                log_profile.logArray_(
                    Qo::LogLevel_WARNING,
                    "Profile: the saved profile is damaged; it is replaced by the values in use", 0, nullptr);
            dropSensitiveData();
        }
        gLoadProcess = nullptr;
        // Set after a failed load as well: it means that loading is over, not that a file was
        // read.
        loaded = true;
        notifyChanged();
    } else if (gSaveProcess && gSaveProcess->GetState() == PlatformLib::eProcessState::Finished) {
        if (gSaveProcess->HasError()) {
            // Its image refreshed the sections' snapshots: the next save writes even if
            // nothing changed since.
            dirty = true;
            rewritePending = true;
            saveFailed(gSaveProcess->GetFailureReason());
        }
        gSaveProcess = nullptr;
        notifyChanged();
    }
    if (saveNoticePending) {
        // The flag is raised by saveFailed, also on behalf of writeNow; the message box itself is
        // opened from here, once.
        saveNoticePending = false;
        Seams::current.guiFrame->showMessageBox(Qo::PureString("PROFILE_SAVE_FAILED"),
                                                Qo::PureString("MBOK"));
    }
    pushVolumes();
    autosaveCountdown -= dt;
    if (autosaveCountdown > 0)
        return;
    // Held at zero while idle. Otherwise the countdown would run far below zero and the second
    // added by write() would no longer delay the save.
    autosaveCountdown = 0;
    if (dirty) {
        dirty = false;
        write_();
        cUserProfileHandler::Get()->Save();
    }
}

// Starts no save itself. Each call postpones the autosave by a second: three calls from a
// countdown of 0 lead to one save about 3 seconds later, not three saves.
void UserProfile::write() {
    dirty = true;
    autosaveCountdown += kAutosavePerChange;
}

// Skips the dirty flag and the countdown, but write_ still writes nothing when no section has
// changed and no rewrite is pending.
void UserProfile::forceWrite(bool) {
    write_();
    cUserProfileHandler::Get()->Save();
}

void UserProfile::write_(bool) {
    // One save process exists at a time; a newer image replaces the one under way.
    if (gSaveProcess) {
        // The image it holds already refreshed the sections' snapshots: when it has not
        // reached the file, the new image must be written even if nothing changed since.
        if (!gSaveProcess->HasWritten() || gSaveProcess->HasError())
            rewritePending = true;
        cancelSave();
    }
    dirty = false;
    // Added even if nothing needs writing below, so the next autosave is put off either way.
    autosaveCountdown += kAutosaveAfterSave;
    bool changed = false;
    // The size pass also reports through changed whether any record needs saving.
    const int length = m_sectionTable.GetRecordsSize(changed);
    if (!changed && !rewritePending)
        return;
    // The 12 extra bytes are length, checksum and marker, 4 each. With 100 bytes of records the
    // image has 112 bytes, the length field says 104 and the checksum covers bytes 8 to 111.
    RCOReference<PlatformLib::DataBuffer> image(new PlatformLib::DataBuffer(length + 12, true));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(image->GetData());
    DataBufferIOHandler payload(bytes + kHeader, length + 4);
    payload.se_write<uint32_t>(kMarker);
    m_sectionTable.SaveRecords(payload);
    // The header is filled last because its checksum needs the finished payload.
    DataBufferIOHandler header(bytes, kHeader);
    header.se_write<uint32_t>(uint32_t(length + 4));
    header.se_write<uint32_t>(Qo::crc32(bytes + kHeader, length + 4));
    gSaveProcess = cVudavivSaveProfileProcess::Create(image);
    rewritePending = false;
}

// Returns true when no save is outstanding. A save that has already reached the file is left for
// process to collect; one still under way is written here and then dropped.
bool UserProfile::writeNow() {
    if (dirty) {
        dirty = false;
        write_();
    }
    if (!gSaveProcess || (gSaveProcess->HasWritten() && !gSaveProcess->HasError()))
        return true;
    const bool written = gSaveProcess->WriteNow();
    // Read before cancelSave, which lets go of the process that holds it.
    const int reason = gSaveProcess->GetFailureReason();
    cancelSave();
    if (!written) {
        // Both flags are needed for a retry: dirty makes the autosave call write_, and
        // rewritePending gets it past the check for changes.
        dirty = true;
        rewritePending = true;
        saveFailed(reason);
    }
    return written;
}

void UserProfile::saveFailed(int reason) {
    // The player and the error output are told once; later failures stay quiet, though the callers
    // still mark the profile for another try.
    if (saveFailureSaid)
        return;
    saveFailureSaid = true;
    saveNoticePending = true;
    Qo::String folder = getDocumentPath();
    // The text is printed as a C string below, so it needs a terminating zero.
    folder += '\0';
    std::fprintf(stderr, "pinball: the profile cannot be saved in %s: %s\n", folder.getText(),
                 std::strerror(reason != 0 ? reason : EIO));
}

// Tells a current image, an old one with a header and an old headerless one apart. Without any
// data the sections go back to defaults; the other damaged cases leave them as they are.
void UserProfile::setValuesFrom(const unsigned char* data, int length) {
    if (!data || length <= 0) {
        corrupt = true;
        setDefaultValues();
        return;
    }
    uint32_t n = 0;
    const bool valid = ProfileImageHeaderValid(data, length, n);
    // Compared in signed 64 bits because the file can be shorter than the header: at 5 bytes the
    // right side is -3, so even a length of 0 is too long. A 1000-byte file has room for 992.
    if (!valid && (long long)n > (long long)length - kHeader) {
        corrupt = true;
        return;
    }
    // The reader never writes: the handler takes a mutable pointer for both directions.
    DataBufferIOHandler reader(const_cast<unsigned char*>(data), length);
    if (valid) {
        reader.SetPosition(kHeader);
        const uint32_t first = reader.se_read<uint32_t>();
        // The marker announces sections; any other first word is the version number of the old
        // layout.
        if (first != kMarker)
            LegacyLoad(first, reader);
        else
            m_sectionTable.ReadRecords(reader);
        ProfileSeams::tableList().onProfileLoaded();
    } else if (n >= kHeaderlessLimit) {
        corrupt = true;
    } else {
        // Without a header the version stands at the very start, so reading begins again from
        // there.
        reader.SetPosition(0);
        const uint32_t version = reader.se_read<uint32_t>();
        LegacyLoad(version, reader);
    }
}

// Runs on every process call and compares, so code that changes a volume need not tell the sound
// system. The array index is the sound type, so the order of the three matters.
void UserProfile::pushVolumes() {
    ProfileSeams::Sound& sound = ProfileSeams::sound();
    const float volumes[3] = {sfxVolume(), physicalSfxVolume(), musicVolume()};
    for (int type = 0; type < 3; ++type)
        if (sound.volume(type) != volumes[type])
            sound.setVolume(type, volumes[type]);
}

// Expects the reader just behind the version word. The layout is fixed and has no field tags: each
// read or skip must stay in place, or every later field is taken from the wrong bytes.
void UserProfile::LegacyLoad(uint32_t version, DataBufferIOHandler& reader) {
    skipBytes(reader, 24);
    UserProfileControlSection::Values& control = m_control.values;
    control.arms = reader.se_read<uint8_t>();
    control.nudge = reader.se_read<uint8_t>();
    control.analogLaunch = reader.se_read<uint8_t>();
    control.digitalLaunch = reader.se_read<uint8_t>();
    control.viewMode = reader.se_read<uint8_t>();
    control.nudgeSensitivity = reader.se_read<float>();
    skipBytes(reader, 1);
    control.slowMotion = reader.se_read<uint8_t>();
    control.screenLayout = reader.se_read<uint8_t>();
    m_sfx.values.sfxVolume = reader.se_read<float>();
    m_sfx.values.physicalSfxVolume = reader.se_read<float>();
    m_sfx.values.musicVolume = reader.se_read<float>();
    skipBytes(reader, 1);
    // One word of packed switches. For example 0x00030014 has bits 2 and 4 set: vibration on,
    // arcade effects at their defaults, competition notices off, and 3 from the upper half as
    // flags.
    const uint32_t options = reader.se_read<uint32_t>();
    control.useVibration = (options & (1u << 2)) != 0;
    if (options & (1u << 4))
        m_arcadeFX.ResetToDefault();
    else
        m_arcadeFX.DisableArcadeFX();
    m_arcadeFX.values.competitionNotify = (options & (1u << 8)) != 0;
    m_flags.SetFlags(options >> 16);
    m_tableHUD.values.safeframeX = reader.se_read<uint8_t>();
    m_tableHUD.values.safeframeY = reader.se_read<uint8_t>();
    m_tableHUD.values.tableHudLayout = reader.se_read<uint16_t>();
    skipBytes(reader, 4 + 8 + 8);
    // Older versions do not store this value; reading it there would shift the owner id and all
    // nodes.
    if (version >= 11)
        m_aa.values.startTip = reader.se_read<uint64_t>();
    m_aa.values.ownerId = reader.se_read<int64_t>();
    skipBytes(reader, 32);
    // The old layout holds exactly 45 nodes, in the order of GetNodeAlt.
    for (int i = 0; i < 45; ++i)
        legacyLoadNode(*m_tables.GetNodeAlt(i), reader);
}

// Hands the profile to another player; an unchanged id keeps everything. Nothing here calls
// write(), so the change stays in memory until a save is started.
void UserProfile::ChangeUserID(int64_t id) {
    if (id == m_aa.values.ownerId)
        return;
    // The previous player's game-server account must not sign the new one in. Credentials
    // made before any player owned the profile are this device's guest and stay.
    // Clearing the section erases its key in the keychain too.
    if (m_aa.values.ownerId != -1)
        m_gameServer.ClearSensitiveData();
    m_tables.ClearSensitiveData();
    m_aa.ClearSensitiveData();
    m_scoreList.Clear();
    // Assigned after the sections are cleared, so that clearing cannot take the new id away.
    m_aa.values.ownerId = id;
}

void UserProfile::resetArcadeFXToDefault(bool withNotices) {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    (handler->IsValid() ? handler->arcadeFXSection() : m_arcadeFX).ResetToDefault(withNotices);
}

void UserProfile::resetTableHudLayoutToDefault() {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    (handler->IsValid() ? handler->tableHUDSection() : m_tableHUD).ResetToDefault();
}

// The reference points into whichever section is current, so fetch it again rather than keep it:
// the choice changes with the handler's validity.
UserProfileSFXSection::Values& UserProfile::sfx() const {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    return handler->IsValid() ? handler->sfxSection().values : m_sfx.values;
}

UserProfileArcadeFXSection::Values& UserProfile::arcadeFX() const {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    return handler->IsValid() ? handler->arcadeFXSection().values : m_arcadeFX.values;
}

UserProfileTableHUDSection::Values& UserProfile::tableHUD() const {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    return handler->IsValid() ? handler->tableHUDSection().values : m_tableHUD.values;
}

UserProfileControlSection::Values& UserProfile::control() const {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    return handler->IsValid() ? handler->controlSection().values : m_control.values;
}

void UserProfile::setDefaultValues() {
    m_sectionTable.ResetAll();
    m_scoreList.Clear();
    m_tables.ClearSensitiveData();
    // The default scores go in after the tables are cleared, so the clearing cannot touch them.
    m_tables.SetDefaultLocalHighscores();
}

// Reading resets the flag: a second call returns false until damage is found again, so a caller
// has to keep the answer.
bool UserProfile::isCorrupt() {
    const bool wasCorrupt = corrupt;
    corrupt = false;
    return wasCorrupt;
}

// A score without a name, or for a table that has no node, is dropped silently.
void UserProfile::AddLocalHighScore(int tableIndex, const Qo::PureUcs2& name, int64_t score) {
    if (name.isEmpty())
        return;
    if (sTableNodeBase* node = tableNode(tableIndex))
        node->AddLocalHighScore(name, score);
}

// Fills the tables held here, even while the handler is valid and tableNode reads from its
// section.
void UserProfile::SetDefaultLocalHighscores() {
    m_tables.SetDefaultLocalHighscores();
}

// The result can be null, so check it before use as AddLocalHighScore does.
sTableNodeBase* UserProfile::tableNode(int i) {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    return handler->IsValid() ? handler->tablesSection().GetNode(i) : m_tables.GetNode(i);
}

sTableNodeBase* UserProfile::tableNodeAlt(int i) {
    cUserProfileHandler* handler = cUserProfileHandler::Get();
    return handler->IsValid() ? handler->tablesSection().GetNodeAlt(i) : m_tables.GetNodeAlt(i);
}
