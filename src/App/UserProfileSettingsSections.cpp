/*
 * Loads and saves the profile's settings records and the game-server account. Each Load reads size
 * and version first and returns false for a record it can't accept. Where several versions are
 * accepted, the fields go into local copies and are committed only if the reader hasn't failed, so
 * a short record can't leave a mixture behind. The account's user key is moved from the record to
 * the keychain after it is loaded or set, stored behind the user id, and GetUserKey looks in both
 * places.
 */
#include "App/UserProfileSettingsSections.h"

#include "App/UserProfileSeams.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include "PlatformLib/LinuxPlatform.h"

#include "Qo/Log.h"
#include "Qo/SharedConstants.h"

#include <stdio.h>
#include <string.h>

namespace {

Qo::Log log_profilekey(Qo::log, "profilekey", Qo::LogLevel_NOTICE);
const char* const kUserKeyAccount = "user-key";

// A stored flag is on only when its byte is exactly 1.
bool readFlag(DataBufferIOHandler& reader) {
    return reader.se_read<uint8_t>() == 1;
}

void writeFlag(DataBufferIOHandler& writer, bool on) {
    writer.se_write<uint8_t>(on ? 1 : 0);
}

// The size and version that start every record.
struct RecordHead {
    int32_t size;
    uint16_t version;
};

RecordHead readHead(DataBufferIOHandler& reader) {
    RecordHead head;
    head.size = reader.se_read<int32_t>();
    head.version = reader.se_read<uint16_t>();
    return head;
}

// A text of the game-server record: a length byte and that many bytes. False when the
// record ends before them.
bool readText(DataBufferIOHandler& reader, Qo::String& out) {
    const unsigned length = reader.se_read<uint8_t>();
    char bytes[255];
    // A length of 5 with 3 bytes left reads short and returns false with out unchanged.
    if (reader.ReadBytes(bytes, length) != length)
        return false;
    out = length > 0 ? Qo::String(bytes, int(length)) : Qo::String();
    return true;
}

// Equal bytes: an empty text equals a null one.
bool sameText(const Qo::PureString& a, const Qo::PureString& b) {
    // The bytes are compared only for equal, positive lengths, so a null text pointer isn't passed
    // to memcmp.
    return a.getLength() == b.getLength() &&
           (a.getLength() <= 0 || memcmp(a.getText(), b.getText(), size_t(a.getLength())) == 0);
}

} // namespace

// ---- Arcade effects ------------------------------------------------------------------------

bool UserProfileArcadeFXSection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    if (!AcceptVersion1(reader, head.size, head.version))
        return false;
    values.ballTrail = readFlag(reader);
    values.competitionNotify = readFlag(reader);
    values.popupScore = reader.se_read<int32_t>();
    values.majorPopupScore = reader.se_read<int32_t>();
    // A stored 0 means no major pop-ups at all.
    if (values.majorPopupScore == 0)
        values.majorPopupScore = Values::kNoMajorPopups;
    TakeSnapshot();
    return true;
}

void UserProfileArcadeFXSection::WriteValues(DataBufferIOHandler& writer) const {
    writeFlag(writer, values.ballTrail);
    writeFlag(writer, values.competitionNotify);
    writer.se_write<int32_t>(values.popupScore);
    writer.se_write<int32_t>(values.majorPopupScore);
}

// competitionNotify is reset only on request, so a reset of the effects alone leaves the notice
// setting as it is.
void UserProfileArcadeFXSection::ResetToDefault(bool withNotices) {
    values.ballTrail = true;
    values.popupScore = 1;
    values.majorPopupScore = Values::kDefaultMajorPopupScore;
    if (withNotices)
        values.competitionNotify = true;
}

// Sets majorPopupScore to 0 in memory; once that is saved, the next Load turns the stored 0 into
// kNoMajorPopups.
void UserProfileArcadeFXSection::DisableArcadeFX() {
    values.ballTrail = false;
    values.competitionNotify = false;
    values.popupScore = 0;
    values.majorPopupScore = 0;
}

// ---- Volumes -------------------------------------------------------------------------------

bool UserProfileSFXSection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    if (!AcceptVersion1(reader, head.size, head.version))
        return false;
    // The record has no field tags, so the reading order here and the writing order in WriteValues
    // must match; moving a line in one needs the same move in the other.
    values.sfxVolume = reader.se_read<float>();
    values.physicalSfxVolume = reader.se_read<float>();
    values.musicVolume = reader.se_read<float>();
    TakeSnapshot();
    return true;
}

void UserProfileSFXSection::WriteValues(DataBufferIOHandler& writer) const {
    writer.se_write<float>(values.sfxVolume);
    writer.se_write<float>(values.physicalSfxVolume);
    writer.se_write<float>(values.musicVolume);
}

// ---- Stereo 3-D ----------------------------------------------------------------------------

bool UserProfile3DSettingsSection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    if (!AcceptVersion1(reader, head.size, head.version))
        return false;
    values.stereoFlag = readFlag(reader);
    values.stereoDepth = reader.se_read<float>();
    TakeSnapshot();
    return true;
}

void UserProfile3DSettingsSection::WriteValues(DataBufferIOHandler& writer) const {
    writeFlag(writer, values.stereoFlag);
    writer.se_write<float>(values.stereoDepth);
}

// ---- In-game HUD ---------------------------------------------------------------------------

bool UserProfileTableHUDSection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    if (!AcceptVersion1(reader, head.size, head.version))
        return false;
    values.safeframeX = reader.se_read<uint8_t>();
    values.safeframeY = reader.se_read<uint8_t>();
    values.tableHudLayout = reader.se_read<int16_t>();
    TakeSnapshot();
    return true;
}

void UserProfileTableHUDSection::WriteValues(DataBufferIOHandler& writer) const {
    writer.se_write<uint8_t>(uint8_t(values.safeframeX));
    writer.se_write<uint8_t>(uint8_t(values.safeframeY));
    writer.se_write<int16_t>(int16_t(values.tableHudLayout));
}

// ---- Controls ------------------------------------------------------------------------------

bool UserProfileControlSection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    // The number of fields each accepted version holds.
    int fields = 0;
    // The sizes are exact sums. Version 5 has 2 bytes of version, eight single bytes, a float, two
    // bytes, a float, a flag, a float and a last byte: 26. Version 4 lacks the last byte, and
    // version 3 lacks armSensitivity as well. Version 2 is accepted at any size and relies on the
    // failure test after reading.
    if (head.version == 5 && head.size == 26)
        fields = 15;
    else if (head.version == 4 && head.size == 25)
        fields = 14;
    else if (head.version == 3 && head.size == 21)
        fields = 13;
    else if (head.version == 2)
        fields = 11;
    if (fields == 0) {
        Refuse(reader, head.size);
        return false;
    }
    // Works on a copy, which also supplies the fields an older version lacks: version 3 leaves
    // armSensitivity and reserved2 as they were.
    Values read = values;
    read.arms = reader.se_read<uint8_t>();
    read.nudge = reader.se_read<uint8_t>();
    read.analogLaunch = reader.se_read<uint8_t>();
    read.digitalLaunch = reader.se_read<uint8_t>();
    read.viewMode = reader.se_read<uint8_t>();
    read.slowMotion = reader.se_read<uint8_t>();
    read.screenLayout = reader.se_read<uint8_t>();
    read.reserved1 = reader.se_read<uint8_t>();
    read.nudgeSensitivity = reader.se_read<float>();
    read.useVibration = readFlag(reader);
    read.touchNudgeFlags = reader.se_read<uint8_t>();
    if (fields == 11) {
        // Version 2 had no rumble settings: rumble starts off.
        read.rumbleSensitivity = 0.05f;
        read.useRumble = false;
    } else {
        read.rumbleSensitivity = reader.se_read<float>();
        read.useRumble = readFlag(reader);
        if (fields >= 14)
            read.armSensitivity = reader.se_read<float>();
        if (fields == 15)
            read.reserved2 = reader.se_read<uint8_t>();
    }
    // A version-2 record of any size may end before its fields.
    if (reader.HasFailed()) {
        Refuse(reader, head.size);
        return false;
    }
    values = read;
    TakeSnapshot();
    return true;
}

// These 24 bytes and the two version bytes are the 26 that Load demands of version 5, so adding a
// field here needs a new version and size there.
void UserProfileControlSection::WriteValues(DataBufferIOHandler& writer) const {
    writer.se_write<uint8_t>(values.arms);
    writer.se_write<uint8_t>(values.nudge);
    writer.se_write<uint8_t>(values.analogLaunch);
    writer.se_write<uint8_t>(values.digitalLaunch);
    writer.se_write<uint8_t>(values.viewMode);
    writer.se_write<uint8_t>(values.slowMotion);
    writer.se_write<uint8_t>(values.screenLayout);
    writer.se_write<uint8_t>(values.reserved1);
    writer.se_write<float>(values.nudgeSensitivity);
    writeFlag(writer, values.useVibration);
    writer.se_write<uint8_t>(values.touchNudgeFlags);
    writer.se_write<float>(values.rumbleSensitivity);
    writeFlag(writer, values.useRumble);
    writer.se_write<float>(values.armSensitivity);
    writer.se_write<uint8_t>(values.reserved2);
}

// ---- AA section ----------------------------------------------------------------------------

bool UserProfileAASection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    // Fields read per version (0: refused); versions 3 to 6 at any size.
    static const int fieldsOf[8] = {0, 3, 0, 6, 8, 9, 10, 11};
    // The bound keeps version 8 and later from indexing past the table; they are refused like
    // versions 0 and 2.
    int fields = head.version < 8 ? fieldsOf[head.version] : 0;
    // Version 1 must have 26 bytes, the version and three 8-byte fields, and version 7 must match
    // GetDataSize.
    if ((head.version == 7 && head.size != GetDataSize()) || (head.version == 1 && head.size != 26))
        fields = 0;
    if (fields == 0) {
        Refuse(reader, head.size);
        return false;
    }
    // Fields an older record lacks keep their values; the snapshot stays, so that values
    // that differ from it are written again.
    Values read = values;
    read.reserved1 = reader.se_read<int64_t>();
    read.startTip = reader.se_read<uint64_t>();
    read.ownerId = reader.se_read<int64_t>();
    // The counts are cumulative: a version 4 record has 8 fields, so it passes this test and the
    // next and stops before startupMessagePending.
    if (fields >= 6) {
        read.screenOrientation = reader.se_read<uint8_t>();
        read.ratingPrompt = reader.se_read<uint8_t>();
        read.reserved6 = reader.se_read<uint64_t>();
    }
    if (fields >= 8) {
        read.reserved7 = reader.se_read<uint8_t>();
        read.tutorialDone = reader.se_read<uint8_t>();
    }
    if (fields >= 9)
        read.startupMessagePending = reader.se_read<uint8_t>();
    if (fields >= 10)
        read.reserved10 = reader.se_read<uint8_t>();
    if (fields >= 11)
        read.reserved11 = reader.se_read<uint8_t>();
    if (reader.HasFailed()) {
        Refuse(reader, head.size);
        return false;
    }
    values = read;
    return true;
}

// Writes 39 bytes, 41 with the version. Load checks version 7 against GetDataSize, so that value
// has to follow any change here.
void UserProfileAASection::WriteValues(DataBufferIOHandler& writer) const {
    writer.se_write<int64_t>(values.reserved1);
    writer.se_write<uint64_t>(values.startTip);
    writer.se_write<int64_t>(values.ownerId);
    writer.se_write<uint8_t>(values.screenOrientation);
    writer.se_write<uint8_t>(values.ratingPrompt);
    writer.se_write<uint64_t>(values.reserved6);
    writer.se_write<uint8_t>(values.reserved7);
    writer.se_write<uint8_t>(values.tutorialDone);
    writer.se_write<uint8_t>(values.startupMessagePending);
    writer.se_write<uint8_t>(values.reserved10);
    writer.se_write<uint8_t>(values.reserved11);
}

// Decides whether to show a tip and records the showing in startTip, which holds the tip number in
// its low 32 bits and the times shown in the high 32. With maxShows 3 and tip 5 arriving after tip
// 4, the first call stores count 1, the next two raise it to 2 and 3, and the fourth returns
// false. A false result leaves startTip unchanged.
bool UserProfileAASection::CheckStartTip(int tip, int maxShows) {
    if (ProfileSeams::pushManager().lastMessageKeyIsStartTipKey())
        return false;
    const uint32_t storedTip = uint32_t(values.startTip);
    const uint32_t shown = uint32_t(values.startTip >> 32);
    // A higher tip number starts over at count 1 without looking at maxShows.
    if (uint32_t(tip) > storedTip) {
        values.startTip = (uint64_t(1) << 32) | uint32_t(tip);
        return true;
    }
    if (uint32_t(tip) < storedTip)
        return false;
    // A limit of -1 means no limit, and the count isn't advanced then.
    if (maxShows == -1)
        return true;
    // Compared as 64-bit signed values, so a large count doesn't turn negative and a negative
    // limit doesn't become a huge one.
    if (int64_t(shown) >= int64_t(maxShows))
        return false;
    values.startTip = (uint64_t(shown + 1) << 32) | storedTip;
    return true;
}

// ---- Game-server credentials ---------------------------------------------------------------

UserProfileGameServerSection::UserProfileGameServerSection(uint16_t id, uint16_t version)
    : UserProfileSection(id), m_version(version) {}

int UserProfileGameServerSection::GetDataSize() const {
    // The 34 is version 2, user id 8, three length bytes, byteValue 1, counter 4 and two 8-byte
    // values. Texts of 0, 4 and 6 bytes give 44.
    return 34 + m_texts[0].getLength() + m_texts[1].getLength() + m_texts[2].getLength();
}

bool UserProfileGameServerSection::IsChanged() const {
    if (m_userId != m_snapshotUserId)
        return true;
    for (int i = 0; i < 3; ++i)
        if (!sameText(m_texts[i], m_snapshotTexts[i]))
            return true;
    return false;
}

bool UserProfileGameServerSection::Load(DataBufferIOHandler& reader) {
    const RecordHead head = readHead(reader);
    // The oldest version whose minimum size the record reaches decides the fields; every
    // version from 6 on is read as 6.
    static const int32_t minimumSize[6] = {12, 13, 14, 18, 26, 34};
    // Version 9 is read as 6. Version 4 needs at least 18 bytes: 2 for the version, 8 for the id,
    // three length bytes of empty texts, 1 for byteValue and 4 for counter.
    const int version = head.version >= 6 ? 6 : head.version;
    if (version < 1 || head.size < minimumSize[version - 1]) {
        Refuse(reader, head.size);
        return false;
    }
    uint64_t userId = reader.se_read<uint64_t>();
    // Starts from the current texts, so a version 1 record, which has only two, leaves the third
    // as it was.
    Qo::String texts[3] = {m_texts[0], m_texts[1], m_texts[2]};
    bool whole = readText(reader, texts[0]) && readText(reader, texts[1]);
    if (version >= 2)
        whole = whole && readText(reader, texts[2]);
    uint8_t readByte = version >= 3 ? reader.se_read<uint8_t>() : byteValue;
    int32_t readCounter = version >= 4 ? reader.se_read<int32_t>() : counter;
    uint64_t read1 = version >= 5 ? reader.se_read<uint64_t>() : value1;
    uint64_t read2 = version >= 6 ? reader.se_read<uint64_t>() : value2;
    // Text lengths that run past the record leave nothing half read.
    if (!whole || reader.HasFailed()) {
        Refuse(reader, head.size);
        return false;
    }
    m_userId = userId;
    for (int i = 0; i < 3; ++i)
        m_texts[i] = texts[i];
    byteValue = readByte;
    counter = readCounter;
    value1 = read1;
    value2 = read2;
    // Comes after m_userId is set, because the key is stored together with that id. A key found in
    // the record moves to the keychain this way.
    MoveKeyOut();
    return true;
}

// Writes the first text too: it is empty once the keychain has taken the key and still holds the
// key when storing failed.
void UserProfileGameServerSection::Save(DataBufferIOHandler& writer) {
    SaveHeader(writer, m_version);
    writer.se_write<uint64_t>(m_userId);
    for (int i = 0; i < 3; ++i)
        writer.Write_str(m_texts[i]);
    writer.se_write<uint8_t>(byteValue);
    writer.se_write<int32_t>(counter);
    writer.se_write<uint64_t>(value1);
    writer.se_write<uint64_t>(value2);
    m_snapshotUserId = m_userId;
    for (int i = 0; i < 3; ++i)
        m_snapshotTexts[i] = m_texts[i];
}

void UserProfileGameServerSection::ClearSensitiveData() {
    ClearFields();
    EraseKeychainUserKey();
}

// value2 isn't touched here. ResetToDefault clears it separately, while ClearSensitiveData leaves
// it in place.
void UserProfileGameServerSection::ClearFields() {
    m_userId = 0;
    for (int i = 0; i < 3; ++i)
        m_texts[i] = Qo::String();
    byteValue = 0;
    counter = 0;
    value1 = 0;
}

void UserProfileGameServerSection::ResetToDefault() {
    // A fresh or replaced record: the keychain's key stays for the id a load brings back.
    ClearFields();
    value2 = 0;
}

// Rejects an over-long text instead of cutting it. Text 0 set this way stays in the record until
// MoveKeyOut runs.
bool UserProfileGameServerSection::SetText(int i, const Qo::PureString& text) {
    if (i < 0 || i > 2 || text.getLength() > kMaxText)
        return false;
    m_texts[i] = Qo::String(text);
    return true;
}

// The user id must be set before this call: MoveKeyOut puts the current m_userId in front of the
// key, and GetUserKey accepts the stored value only under the same id.
bool UserProfileGameServerSection::SetUserKey(const Qo::PureString& key) {
    if (key.getLength() > kMaxText)
        return false;
    m_texts[0] = Qo::String(key);
    MoveKeyOut();
    return true;
}

// Stores the key as id, colon, key, for example 42:abc, and empties the text only after the store
// succeeded. An empty text returns at once, so the keychain's entry isn't replaced by one without
// a key.
void UserProfileGameServerSection::MoveKeyOut() {
    if (m_texts[0].getLength() == 0)
        return;
    char value[32 + kMaxText];
    // The id has at most 20 digits, so with the colon and the terminator the prefix needs 22 bytes
    // and is never cut at 32.
    const int head = snprintf(value, 32, "%llu:", (unsigned long long)m_userId);
    memcpy(value + head, m_texts[0].getText(), size_t(m_texts[0].getLength()));
    if (PlatformLib::Linux::KeychainStore(Qo::Constants::keychainSigninService, kUserKeyAccount, value,
                                          head + m_texts[0].getLength())) {
        m_texts[0] = Qo::String();
        return;
    }
    // Nothing is lost: the profile keeps the key until a later save reaches the keychain.
    if (log_profilekey.isEnabled(Qo::LogLevel_WARNING))
        log_profilekey.log_(Qo::LogLevel_WARNING,
                            "the user key could not be kept in the keychain; the profile holds it", 0);
}

// A key still in the record wins over the keychain. With a user id of 0 the keychain isn't asked
// and the empty text is returned.
Qo::String UserProfileGameServerSection::GetUserKey() const {
    if (m_texts[0].getLength() > 0 || m_userId == 0)
        return m_texts[0];
    char value[32 + kMaxText];
    int length = 0;
    if (!PlatformLib::Linux::KeychainRead(Qo::Constants::keychainSigninService, kUserKeyAccount, value,
                                          int(sizeof(value)), length))
        return Qo::String();
    char head[32];
    const int n = snprintf(head, sizeof(head), "%llu:", (unsigned long long)m_userId);
    // The colon makes the match exact: the prefix 4: doesn't match 42:abc. A value shorter than
    // the prefix is turned away before memcmp would read bytes that weren't filled.
    if (length < n || memcmp(value, head, size_t(n)) != 0)
        return Qo::String();
    return Qo::String(value + n, length - n);
}

// Names the entry by service and account alone, so the erase doesn't depend on which user id the
// key was stored for.
void UserProfileGameServerSection::EraseKeychainUserKey() {
    PlatformLib::Linux::KeychainErase(Qo::Constants::keychainSigninService, kUserKeyAccount);
}
