#pragma once

// The option and bookkeeping sections of the user profile: arcade effects, volumes, stereo
// 3-D, the in-game HUD, controls, the AA section (owner id, start tips, prompts) and the
// game-server credentials. Each keeps its current values and a snapshot of the values last
// written (and, for the first five, last read); IsChanged compares the two.

#include "App/UserProfileSection.h"
#include "Qo/String.h"

#include <stdint.h>

// A section whose fields are one record of values V, Size bytes after the size field. Saving
// writes the header, then WriteValues, and takes the snapshot.
template <class V, int Size> class UserProfileValuesSection : public UserProfileSection {
public:
    using Values = V;

    int GetDataSize() const override { return Size; }
    bool IsChanged() const override { return !(values == m_snapshot); }
    void Save(DataBufferIOHandler& writer) override {
        SaveHeader(writer, m_version);
        WriteValues(writer);
        TakeSnapshot();
    }
    void ResetToDefault() override { values = Values(); }

    Values values;

protected:
    UserProfileValuesSection(uint16_t id, uint16_t version) : UserProfileSection(id), m_version(version) {}

    virtual void WriteValues(DataBufferIOHandler& writer) const = 0;
    void TakeSnapshot() { m_snapshot = values; }
    // Whether a record with this head is of version 1 and this section's size; any other
    // is refused.
    bool AcceptVersion1(DataBufferIOHandler& reader, int32_t size, uint16_t version) {
        if (version == 1 && size == Size)
            return true;
        Refuse(reader, size);
        return false;
    }

private:
    uint16_t m_version;
    Values m_snapshot;
};

struct UserProfileArcadeFXValues {
    enum : int32_t { kDefaultMajorPopupScore = 1000000, kNoMajorPopups = 2147483647 };
    bool ballTrail = true;
    bool competitionNotify = true;
    int32_t popupScore = 1;
    int32_t majorPopupScore = kDefaultMajorPopupScore;
    bool operator==(const UserProfileArcadeFXValues&) const = default;
};

class UserProfileArcadeFXSection : public UserProfileValuesSection<UserProfileArcadeFXValues, 12> {
public:
    explicit UserProfileArcadeFXSection(uint16_t id, uint16_t version = 1)
        : UserProfileValuesSection(id, version) {}

    bool Load(DataBufferIOHandler& reader) override;
    using UserProfileValuesSection::ResetToDefault;
    // Ball trail, pop-ups and threshold to their defaults; notices on only when asked.
    void ResetToDefault(bool withNotices);
    void DisableArcadeFX();

protected:
    void WriteValues(DataBufferIOHandler& writer) const override;
};

struct UserProfileSFXValues {
    float sfxVolume = 0.5f;
    float physicalSfxVolume = 0.5f;
    float musicVolume = 0.5f;
    bool operator==(const UserProfileSFXValues&) const = default;
};

class UserProfileSFXSection : public UserProfileValuesSection<UserProfileSFXValues, 14> {
public:
    explicit UserProfileSFXSection(uint16_t id, uint16_t version = 1)
        : UserProfileValuesSection(id, version) {}

    bool Load(DataBufferIOHandler& reader) override;

protected:
    void WriteValues(DataBufferIOHandler& writer) const override;
};

struct UserProfile3DSettingsValues {
    bool stereoFlag = true;
    float stereoDepth = 1.0f;
    bool operator==(const UserProfile3DSettingsValues&) const = default;
};

class UserProfile3DSettingsSection : public UserProfileValuesSection<UserProfile3DSettingsValues, 7> {
public:
    explicit UserProfile3DSettingsSection(uint16_t id, uint16_t version = 1)
        : UserProfileValuesSection(id, version) {}

    bool Load(DataBufferIOHandler& reader) override;

protected:
    void WriteValues(DataBufferIOHandler& writer) const override;
};

struct UserProfileTableHUDValues {
    // The packed table HUD layout of the fields (0, 2, 0, 2, 0, 1).
    enum { kDefaultLayout = 0x6010 };
    int safeframeX = 1;
    int safeframeY = 1;
    int tableHudLayout = kDefaultLayout;
    bool operator==(const UserProfileTableHUDValues&) const = default;
};

class UserProfileTableHUDSection : public UserProfileValuesSection<UserProfileTableHUDValues, 6> {
public:
    explicit UserProfileTableHUDSection(uint16_t id, uint16_t version = 1)
        : UserProfileValuesSection(id, version) {}

    bool Load(DataBufferIOHandler& reader) override;

protected:
    void WriteValues(DataBufferIOHandler& writer) const override;
};

struct UserProfileControlValues {
    // The defaults of the seven input bytes the device controller interprets.
    enum Default : uint8_t {
        kDefaultArms = 10,
        kDefaultNudge = 18,
        kDefaultAnalogLaunch = 12,
        kDefaultDigitalLaunch = 0,
        kDefaultViewMode = 2,
        kDefaultSlowMotion = 15,
        kDefaultScreenLayout = 15,
    };
    uint8_t arms = kDefaultArms;
    uint8_t nudge = kDefaultNudge;
    uint8_t analogLaunch = kDefaultAnalogLaunch;
    uint8_t digitalLaunch = kDefaultDigitalLaunch;
    uint8_t viewMode = kDefaultViewMode;
    uint8_t slowMotion = kDefaultSlowMotion;
    uint8_t screenLayout = kDefaultScreenLayout;
    uint8_t reserved1 = 0;
    float nudgeSensitivity = 0.6f;
    bool useVibration = true;
    uint8_t touchNudgeFlags = 0;
    float rumbleSensitivity = 0.05f;
    bool useRumble = true;
    float armSensitivity = 0.05f;
    uint8_t reserved2 = 0;
    bool operator==(const UserProfileControlValues&) const = default;
};

class UserProfileControlSection : public UserProfileValuesSection<UserProfileControlValues, 26> {
public:
    using enum UserProfileControlValues::Default;

    explicit UserProfileControlSection(uint16_t id, uint16_t version = 5)
        : UserProfileValuesSection(id, version) {}

    bool Load(DataBufferIOHandler& reader) override;

protected:
    void WriteValues(DataBufferIOHandler& writer) const override;
};

struct UserProfileAAValues {
    int64_t reserved1 = 0;
    uint64_t startTip = 0; // low 32 bits the tip id, high 32 bits how often it was shown
    int64_t ownerId = -1;
    uint8_t screenOrientation = 0;
    uint8_t ratingPrompt = 0;
    uint64_t reserved6 = 0;
    uint8_t reserved7 = 0;
    uint8_t tutorialDone = 0;
    uint8_t startupMessagePending = 1;
    uint8_t reserved10 = 0;
    uint8_t reserved11 = 1;
    bool operator==(const UserProfileAAValues&) const = default;
};

class UserProfileAASection : public UserProfileValuesSection<UserProfileAAValues, 41> {
public:
    explicit UserProfileAASection(uint16_t id, uint16_t version = 7)
        : UserProfileValuesSection(id, version) {}

    // Unlike the others, reading leaves the snapshot.
    bool Load(DataBufferIOHandler& reader) override;
    void ClearSensitiveData() { values.reserved1 = 0; }
    // Whether a start tip may show now; counts the showing.
    bool CheckStartTip(int tip, int maxShows);

protected:
    void WriteValues(DataBufferIOHandler& writer) const override;
};

class UserProfileGameServerSection : public UserProfileSection {
public:
    enum { kMaxText = 255 };

    explicit UserProfileGameServerSection(uint16_t id, uint16_t version = 6);

    int GetDataSize() const override;
    // Fields 1 to 4 only.
    bool IsChanged() const override;
    bool Load(DataBufferIOHandler& reader) override;
    void Save(DataBufferIOHandler& writer) override;
    void ResetToDefault() override;
    // Fields 1 to 7 to their defaults; the keychain's user key is erased.
    void ClearSensitiveData();

    uint64_t GetUserID() const { return m_userId; }
    void SetUserID(uint64_t id) { m_userId = id; }
    // The user key is a secret: never logged or shown. It lives in the keychain beside the
    // user id it belongs to, and is read back only for the id this record holds; the record's
    // own field holds a key only while the keychain cannot (or, from an older profile, until a
    // load moves it out).
    Qo::String GetUserKey() const;
    // False (nothing changed) for a key the record cannot hold.
    bool SetUserKey(const Qo::PureString& key);
    // The record's own key field (empty once the keychain holds the key).
    const Qo::String& GetStoredUserKey() const { return m_texts[0]; }
    // Removes the keychain's user key.
    static void EraseKeychainUserKey();
    const Qo::String& GetText(int i) const { return m_texts[i]; }
    bool SetText(int i, const Qo::PureString& text);

    uint8_t byteValue = 0;
    int32_t counter = 0;
    uint64_t value1 = 0;
    uint64_t value2 = 0;

private:
    void ClearFields();
    // Moves the record's key into the keychain; on failure the record keeps it.
    void MoveKeyOut();

    uint16_t m_version;
    uint64_t m_userId = 0;
    Qo::String m_texts[3];
    uint64_t m_snapshotUserId = 0;
    Qo::String m_snapshotTexts[3];
};
